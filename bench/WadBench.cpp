// pellmar_bench: every operation on big WADs, timed on the large synthetic
// samples at scale 1 and 4 (written to a temporary folder at start and
// removed at exit). Each benchmark reports bytes or nodes per second and
// peak_MB, the process's peak resident memory while it ran (the peak is
// reset before each benchmark, so it includes the sample held in memory).
// Runs three repetitions and shows their medians unless told otherwise.
// Blocks of 1 MB and more are mapped fresh for every allocation, so each
// operation pays for first touching the memory of its result at any scale.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "main_window/Frames.h"
#include "main_window/Optimizer.h"
#include "main_window/WadTree.h"
#include "mesh_tool/MeshUpdates.h"
#include "platform/TreeView.h"
#include "wad/Wad.h"
#include "wad/WadSample.h"

using namespace pellmar;
namespace fs = std::filesystem;

namespace {

// --- samples ------------------------------------------------------------------

class TempFolder {
public:
    const fs::path& Path() {
        if (path_.empty()) {
            std::string pattern = (fs::temp_directory_path() / "pellmar-bench-XXXXXX").string();
            if (!mkdtemp(pattern.data())) {
                std::perror("pellmar_bench: cannot create a temporary folder");
                std::exit(1);
            }
            path_ = pattern;
        }
        return path_;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }

private:
    fs::path path_;
};
TempFolder temp;

struct Sample {
    TWad Wad;
    std::string Path;      // the sample saved as a file
    int64_t FileBytes = 0;
    int32_t Longest = 0;   // the animation with the most keyframes
};

const Sample& GetSample(int scale) {
    static std::map<int, std::unique_ptr<Sample>> samples;
    auto& slot = samples[scale];
    if (!slot) {
        slot = std::make_unique<Sample>();
        slot->Wad = MakeSampleWad(TSampleKind::Large, scale);
        slot->Path = (temp.Path() / ("large-" + std::to_string(scale) + ".wad")).string();
        if (!SaveWad(slot->Wad, slot->Path)) {
            std::fprintf(stderr, "pellmar_bench: cannot write %s\n", slot->Path.c_str());
            std::exit(1);
        }
        slot->FileBytes = static_cast<int64_t>(fs::file_size(slot->Path));
        int32_t best = -1;
        for (size_t a = 0; a < slot->Wad.Animations.size(); ++a) {
            int32_t k = KeyframeCount(slot->Wad.Animations[a]);
            if (k > best) best = k, slot->Longest = static_cast<int32_t>(a);
        }
    }
    return *slot;
}

std::string OutPath(const char* name) { return (temp.Path() / name).string(); }

// --- memory -------------------------------------------------------------------

// Forgets the peak so far, so each benchmark reports its own.
void ResetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

void ReportPeakMemory(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Wraps a benchmark body: resets the peak first, reports it last.
#define PELLMAR_BENCH(name)                                                  \
    void name##Body(benchmark::State& state, const Sample& sample);          \
    void name(benchmark::State& state) {                                     \
        const Sample& sample = GetSample(static_cast<int>(state.range(0)));  \
        ResetPeakMemory();                                                   \
        name##Body(state, sample);                                           \
        ReportPeakMemory(state);                                             \
    }                                                                        \
    void name##Body(benchmark::State& state, const Sample& sample)

void BytesPerIteration(benchmark::State& state, int64_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}

// --- WAD data -----------------------------------------------------------------

PELLMAR_BENCH(BM_LoadWad) {
    for (auto _ : state) {
        TWad wad;
        if (!LoadWad(wad, sample.Path)) state.SkipWithError("cannot open the sample");
        benchmark::DoNotOptimize(wad.FrameData.data());
    }
    BytesPerIteration(state, sample.FileBytes);
}

PELLMAR_BENCH(BM_SaveWad) {
    const std::string out = OutPath("save.wad");
    for (auto _ : state)
        if (!SaveWad(sample.Wad, out)) state.SkipWithError("cannot create the output");
    BytesPerIteration(state, sample.FileBytes);
}

PELLMAR_BENCH(BM_CopyWad) {
    for (auto _ : state) {
        TWad copy = CopyWad(sample.Wad);
        benchmark::DoNotOptimize(copy.FrameData.data());
    }
    BytesPerIteration(state, sample.FileBytes);
}

PELLMAR_BENCH(BM_RebuildWad) {
    TWad copy;
    for (auto _ : state) {
        state.PauseTiming();
        copy = CopyWad(sample.Wad);
        state.ResumeTiming();
        RebuildWad(copy);
        benchmark::DoNotOptimize(copy.FrameData.data());
    }
    BytesPerIteration(state, sample.FileBytes);
}

// --- tree and dump ------------------------------------------------------------

size_t TextBytes(const TTreeView& tree) {
    size_t bytes = 0;
    for (TNodeId n = 0; n < tree.Count(); ++n) bytes += tree.Text(n).size();
    return bytes;
}

void BuildTree(benchmark::State& state, const Sample& sample, bool quick) {
    TWad wad = CopyWad(sample.Wad);  // the build repairs FrameEnd in place
    TTreeBuildHooks hooks;
    if (quick) hooks.QuickMode = [] { return true; };
    int64_t nodes = 0;
    size_t memory = 0, texts = 0;
    for (auto _ : state) {
        TTreeView tree;
        BuildWadTreeNodes(wad, tree, hooks);
        state.PauseTiming();
        nodes = tree.Count();
        memory = tree.MemoryUsage();
        texts = TextBytes(tree);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * nodes);
    state.counters["nodes"] = static_cast<double>(nodes);
    // The store's bytes beyond the texts themselves, per node.
    state.counters["B/node"] = nodes ? static_cast<double>(memory - texts) / static_cast<double>(nodes) : 0.0;
    state.counters["text_MB"] = static_cast<double>(texts) / 1048576.0;
}

PELLMAR_BENCH(BM_TreeFull) { BuildTree(state, sample, false); }
PELLMAR_BENCH(BM_TreeQuick) { BuildTree(state, sample, true); }

// A built full tree, saved as the dump text.
PELLMAR_BENCH(BM_DumpSaveToString) {
    TWad wad = CopyWad(sample.Wad);
    TTreeView tree;
    BuildWadTreeNodes(wad, tree, {});
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text;
        tree.SaveToString(text);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    BytesPerIteration(state, static_cast<int64_t>(bytes));
}

PELLMAR_BENCH(BM_DumpSaveToFile) {
    TWad wad = CopyWad(sample.Wad);
    TTreeView tree;
    BuildWadTreeNodes(wad, tree, {});
    const std::string out = OutPath("dump.txt");
    for (auto _ : state) tree.SaveToFile(out);
    BytesPerIteration(state, static_cast<int64_t>(fs::file_size(out)));
}

// What the command line's dump does: build the tree, then its text.
PELLMAR_BENCH(BM_DumpWadText) {
    TWad wad = CopyWad(sample.Wad);
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = DumpWadText(wad, false);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    BytesPerIteration(state, static_cast<int64_t>(bytes));
}

// --- frames -------------------------------------------------------------------

PELLMAR_BENCH(BM_ExportFrames) {
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = ExportAnimationText(sample.Wad, sample.Longest);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    BytesPerIteration(state, static_cast<int64_t>(bytes));
    state.counters["keyframes"] = KeyframeCount(sample.Wad.Animations[static_cast<size_t>(sample.Longest)]);
}

// Reads the exported text back and applies it (which rebuilds the record).
PELLMAR_BENCH(BM_ImportFrames) {
    const std::string text = ExportAnimationText(sample.Wad, sample.Longest);
    TWad copy;
    for (auto _ : state) {
        state.PauseTiming();
        copy = CopyWad(sample.Wad);
        state.ResumeTiming();
        TFramesImport frames;
        if (ReadAnimationFrames(text, FramesMeshCount(copy), frames) != 0 ||
            !ApplyAnimationFrames(copy, sample.Longest, frames))
            state.SkipWithError("import refused");
        benchmark::DoNotOptimize(copy.FrameData.data());
    }
    BytesPerIteration(state, sample.FileBytes);
}

// --- optimiser and tool updates -----------------------------------------------

// Handing back a result's memory is not part of making it.
void FreeUntimed(benchmark::State& state, TWad& wad) {
    state.PauseTiming();
    wad = TWad{};
    state.ResumeTiming();
}

// Every second mesh pointer is pointed at its predecessor's data, so half the
// blocks fall out; the blocks are cut at the pointers as loaded.
PELLMAR_BENCH(BM_Optimizer) {
    const std::vector<int32_t> blockStarts = sample.Wad.MeshPointers;
    TWad copy;
    for (auto _ : state) {
        state.PauseTiming();
        copy = CopyWad(sample.Wad);
        for (size_t p = 1; p < copy.MeshPointers.size(); p += 2) copy.MeshPointers[p] = copy.MeshPointers[p - 1];
        state.ResumeTiming();
        OptimizeMeshData(copy, blockStarts);
        benchmark::DoNotOptimize(copy.MeshData.data());
    }
    // It reads and packs the mesh data only.
    BytesPerIteration(state, static_cast<int64_t>(sample.Wad.MeshData.size()));
}

// Root first, then the other meshes in reverse order.
PELLMAR_BENCH(BM_MeshReorder) {
    const int32_t meshes = MovableMeshCount(sample.Wad);
    std::vector<int32_t> order(static_cast<size_t>(meshes));
    std::iota(order.begin(), order.end(), 0);
    if (meshes > 1) std::reverse(order.begin() + 1, order.end());
    for (auto _ : state) {
        TWad out = ApplyMeshTreeChanges(sample.Wad, order, sample.Wad.MeshTree);
        benchmark::DoNotOptimize(out.FrameData.data());
        FreeUntimed(state, out);
    }
    BytesPerIteration(state, sample.FileBytes);
    state.counters["meshes"] = meshes;
}

PELLMAR_BENCH(BM_MeshAddition) {
    for (auto _ : state) {
        TWad out;
        std::string why;
        if (!ApplyMeshAddition(sample.Wad, 1, out, why)) state.SkipWithError(why.c_str());
        benchmark::DoNotOptimize(out.FrameData.data());
        FreeUntimed(state, out);
    }
    BytesPerIteration(state, sample.FileBytes);
}

PELLMAR_BENCH(BM_MeshDeletion) {
    for (auto _ : state) {
        TWad out;
        std::string why;
        if (!ApplyMeshDeletion(sample.Wad, 1, out, why)) state.SkipWithError(why.c_str());
        benchmark::DoNotOptimize(out.FrameData.data());
        FreeUntimed(state, out);
    }
    BytesPerIteration(state, sample.FileBytes);
}

// Every animation kept, plus a copy of the longest one appended.
PELLMAR_BENCH(BM_AnimationCopy) {
    std::vector<int32_t> order(sample.Wad.Animations.size());
    std::iota(order.begin(), order.end(), 0);
    order.push_back(-sample.Longest);
    for (auto _ : state) {
        TWad out = ApplyAnimationChanges(sample.Wad, order);
        benchmark::DoNotOptimize(out.Animations.data());
        FreeUntimed(state, out);
    }
    BytesPerIteration(state, sample.FileBytes);
}

void Scales(benchmark::internal::Benchmark* b) {
    b->Arg(1)->Arg(4)->ArgName("scale")->Unit(benchmark::kMillisecond)->UseRealTime();
}
// In-place operations copy the sample outside the timing before each run; a
// fixed count keeps the untimed copies from dominating a fast operation.
void InPlace(benchmark::internal::Benchmark* b) { Scales(b->Iterations(10)); }

BENCHMARK(BM_LoadWad)->Apply(Scales);
BENCHMARK(BM_SaveWad)->Apply(Scales);
BENCHMARK(BM_CopyWad)->Apply(Scales);
BENCHMARK(BM_RebuildWad)->Apply(InPlace);
BENCHMARK(BM_TreeFull)->Apply(Scales);
BENCHMARK(BM_TreeQuick)->Apply(Scales);
BENCHMARK(BM_DumpSaveToString)->Apply(Scales);
BENCHMARK(BM_DumpSaveToFile)->Apply(Scales);
BENCHMARK(BM_DumpWadText)->Apply(Scales);
BENCHMARK(BM_ExportFrames)->Apply(Scales);
BENCHMARK(BM_ImportFrames)->Apply(InPlace);
BENCHMARK(BM_Optimizer)->Apply(InPlace);
BENCHMARK(BM_MeshReorder)->Apply(Scales);
BENCHMARK(BM_MeshAddition)->Apply(Scales);
BENCHMARK(BM_MeshDeletion)->Apply(Scales);
BENCHMARK(BM_AnimationCopy)->Apply(Scales);

// Shows only the medians of repeated runs (single runs as they are).
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration ? run.repetitions <= 1 : run.aggregate_name == "median")
                shown.push_back(run);
        if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Big blocks always come fresh from the system, as in a one-shot command.
    // Left alone, malloc raises its threshold after the first free and then
    // recycles scale-1 records (under 32 MB) warm while scale-4 ones stay
    // fresh, which skews the comparison of the two scales.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // Three repetitions by default: the machine is small and often shared.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=3";
    bool given = std::any_of(args.begin() + 1, args.end(), [](const char* a) {
        return std::string(a).rfind("--benchmark_repetitions", 0) == 0;
    });
    if (!given) args.push_back(repetitions.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
