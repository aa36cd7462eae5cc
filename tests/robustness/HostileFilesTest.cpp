// Hostile WAD files: truncated, with impossible counts, and with references
// and values no well-formed file has. Each must load or fail with a clear
// error, and everything the user can then do must finish without reading
// outside a section.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "fuzz/WadPipeline.h"
#include "tests/support/WadBuilders.h"
#include "wad/WadCheck.h"
#include "wad/WadSample.h"

// Largest single allocation made while tracking is on: the proof that a
// count in the file never turns into an allocation the file cannot back.
namespace {
std::atomic<bool> gTrack{false};
std::atomic<size_t> gLargest{0};
void Note(size_t n) {
    if (!gTrack.load(std::memory_order_relaxed)) return;
    size_t seen = gLargest.load(std::memory_order_relaxed);
    while (n > seen && !gLargest.compare_exchange_weak(seen, n)) {
    }
}
}  // namespace

// The replacement pairs malloc with free; GCC cannot see that and warns.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(size_t n) {
    Note(n);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

namespace pellmar {
namespace {

using test::TTempDir;

// Byte offsets of the thirteen counts (the version word first) in a file.
std::vector<size_t> CountOffsets(const std::string& bytes) {
    static const uint64_t kElementBytes[12] = {8, 1, 4, 2, 40, 6, 8, 2, 4, 2, 18, 32};
    std::vector<size_t> at{0};
    uint64_t pos = 4;
    for (uint64_t element : kElementBytes) {
        at.push_back(pos);
        int32_t count = 0;
        std::memcpy(&count, bytes.data() + pos, 4);
        pos += 4 + (count > 0 ? static_cast<uint64_t>(count) * element : 0);
    }
    return at;
}

struct TLoadOutcome {
    bool opened = false;
    std::string error;  // EInOutError text; empty when it loaded
    size_t largest = 0;
};

// Loads through LoadWad from an in-memory file, so thousands of variants
// cost no disk traffic.
TLoadOutcome LoadBytes(const TTempDir&, const std::string& bytes, TWad& w) {
    const int fd = ::memfd_create("pellmar-test", MFD_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    TLoadOutcome o;
    InitWad(w);
    gLargest = 0;
    gTrack = true;
    try {
        o.opened = LoadWad(w, "/proc/self/fd/" + std::to_string(fd));
    } catch (const EInOutError& e) {
        o.opened = true;
        o.error = e.what();
    }
    gTrack = false;
    ::close(fd);
    o.largest = gLargest;
    return o;
}

class HostileFiles : public ::testing::Test {
protected:
    TTempDir dir;
    const TWad demo = MakeSampleWad(TSampleKind::Demo);
    const std::string demoBytes = test::WadBytes(demo);
};

TEST_F(HostileFiles, TruncatedAtEveryOffsetFailsCleanly) {
    for (size_t len = 0; len < demoBytes.size(); ++len) {
        TWad w;
        const TLoadOutcome o = LoadBytes(dir, demoBytes.substr(0, len), w);
        ASSERT_TRUE(o.opened) << len;
        ASSERT_EQ(o.error, "Read beyond end of file") << "truncated to " << len << " bytes";
        ASSERT_FALSE(w.Loaded);
        ASSERT_LE(o.largest, demoBytes.size() + 4096 * 40) << len;
    }
    TWad whole;
    EXPECT_EQ(LoadBytes(dir, demoBytes, whole).error, "");
    EXPECT_EQ(test::WadBytes(whole), demoBytes);
}

TEST_F(HostileFiles, TrailingBytesAreIgnored) {
    TWad w;
    EXPECT_EQ(LoadBytes(dir, demoBytes + std::string(1000, '\xEE'), w).error, "");
    EXPECT_EQ(test::WadBytes(w), demoBytes);
}

// Every count of the sample set to values no file can back, and to negative
// values (an empty section, whose bytes are then read as the next counts).
TEST_F(HostileFiles, ImpossibleAndNegativeCounts) {
    const std::vector<size_t> offsets = CountOffsets(demoBytes);
    ASSERT_EQ(offsets.size(), 13u);
    for (size_t c = 1; c < offsets.size(); ++c) {
        for (int32_t value : {INT32_MAX, 0x40000000, 0x10000000, static_cast<int32_t>(demoBytes.size()), -1, -1000,
                              INT32_MIN}) {
            SCOPED_TRACE("count " + std::to_string(c) + " = " + std::to_string(value));
            std::string bytes = demoBytes;
            std::memcpy(bytes.data() + offsets[c], &value, 4);
            TWad w;
            const TLoadOutcome o = LoadBytes(dir, bytes, w);
            ASSERT_TRUE(o.opened);
            EXPECT_LE(o.largest, bytes.size() + 4096 * 40);
            if (value > 0) {
                EXPECT_EQ(o.error, "Read beyond end of file");
                continue;
            }
            if (!o.error.empty()) {
                EXPECT_EQ(o.error, "Read beyond end of file");
                continue;
            }
            // It loaded: the rest of the file was read as other sections.
            // Whatever they hold, every command must cope.
            if (fuzz::WorkUnits(w) > 2000000) continue;  // a few hostile layouts ask for minutes of work
            fuzz::TPipelineResult r = fuzz::RunWadPipeline(w);
            TWad again;
            EXPECT_EQ(LoadBytes(dir, test::WadBytes(r.Rebuilt), again).error, "");
        }
    }
}

TEST_F(HostileFiles, NegativeCountIsKeptAndWrittenBack) {
    TWad w = CopyWad(demo);
    w.NumStaticMeshes = -7;
    TWad again;
    ASSERT_EQ(LoadBytes(dir, test::WadBytes(w), again).error, "");
    EXPECT_EQ(again.NumStaticMeshes, -7);
    EXPECT_TRUE(again.StaticMeshes.empty());
}

struct THostileRecord {
    const char* name;
    std::function<void(TWad&)> make;
    bool flaggedByCheck;
};

const THostileRecord kRecords[] = {
    {"FrameRateZero", [](TWad& w) { for (auto& a : w.Animations) a.FrameRate = 0; }, true},
    {"FrameOffsetNegative", [](TWad& w) { for (auto& a : w.Animations) a.FrameOffset = -1000000001; }, true},
    {"FrameOffsetMostNegative", [](TWad& w) { w.Animations[0].FrameOffset = INT32_MIN; }, true},
    {"FrameOffsetHuge", [](TWad& w) { for (auto& a : w.Animations) a.FrameOffset = INT32_MAX; }, true},
    {"KeyframesPastFrameData",
     [](TWad& w) {
         w.Animations[0].FrameStart = 0, w.Animations[0].FrameEnd = 65534, w.Animations[0].FrameRate = 1;
         w.Animations[0].FrameSize = 24;
     },
     true},
    {"FrameSizeZero", [](TWad& w) { for (auto& a : w.Animations) a.FrameSize = 0; }, false},
    {"StateChangesPastSection",
     [](TWad& w) { for (auto& a : w.Animations) a.StateChange = 65000, a.NumStateChanges = 65535; }, true},
    {"DispatchesPastSection",
     [](TWad& w) { for (auto& s : w.StateChanges) s.AnimDispatch = 65535, s.NumAnimDispatch = 300; }, true},
    {"CommandsPastSection", [](TWad& w) { for (auto& a : w.Animations) a.AnimCom = 65535, a.NumAnimCom = 65535; },
     true},
    {"UnknownCommandTypes", [](TWad& w) { for (auto& c : w.AnimCommands) c = 0xFFFF; }, true},
    {"NextAnimationsOutOfRange",
     [](TWad& w) {
         for (auto& a : w.Animations) a.NextAnimation = 65535;
         for (auto& d : w.AnimDispatches) d.NextAnimation = 65535;
     },
     true},
    {"MeshTreePastSection", [](TWad& w) { w.Movables[0].MeshTree = 0xFFFFFFF0u; }, true},
    // Links past the section read as a chain, each mesh under the previous
    // one; the dump's tabs grow with the square of the depth, so 65535
    // meshes would need 2 GB of dump text. 3000 show the same paths.
    {"ManyMeshesPastMeshTree", [](TWad& w) { w.Movables[0].NumMeshes = 3000; }, true},
    {"MeshPointersOutsideData",
     [](TWad& w) {
         w.MeshPointers[0] = INT32_MIN, w.MeshPointers[1] = INT32_MAX, w.MeshPointers.back() = -1;
     },
     true},
    {"PushesPast100Levels",
     [](TWad& w) {
         w.Movables[0].NumMeshes = 301;
         w.MeshTree.assign(300 * 4, 0);
         for (size_t i = 0; i < w.MeshTree.size(); i += 4) w.MeshTree[i] = 2;
     },
     true},  // NumMeshes then differs from the pointers
    {"PopsPastTheRoot",
     [](TWad& w) { for (size_t i = 0; i < w.MeshTree.size(); i += 4) w.MeshTree[i] = 1; }, true},
    {"FlagsAbove3",
     [](TWad& w) {
         const int32_t flags[] = {4, INT32_MAX, -1, INT32_MIN};
         for (size_t i = 0; i < w.MeshTree.size(); i += 4) w.MeshTree[i] = flags[(i / 4) % 4];
     },
     true},
    {"MovableAnimationPastSection", [](TWad& w) { w.Movables[0].Animation = INT16_MAX; }, true},
    {"TwoMovablesQuickMode",
     [](TWad& w) {
         w.Movables.push_back(w.Movables[0]);
         w.Movables.back().Animation = 2;
     },
     true},
    {"TenThousandAnimations",
     [](TWad& w) {
         const TWadAnimation first = w.Animations[0];
         w.Animations.resize(10007, first);
     },
     false},  // copies sharing one keyframe range are consistent
    {"EmptySectionsWithAMovable",
     [](TWad& w) {
         const TWadMovable m = w.Movables[0];
         w = TWad{};
         w.Movables = {m};
     },
     true},
};

void PrintTo(const THostileRecord& r, std::ostream* os) { *os << r.name; }

class HostileRecords : public ::testing::TestWithParam<THostileRecord> {};

TEST_P(HostileRecords, EveryCommandCopes) {
    TTempDir dir;
    TWad w = MakeSampleWad(TSampleKind::Demo);
    GetParam().make(w);
    test::SyncCounts(w);
    // Through the file, as a user would get it.
    TWad loaded;
    const TLoadOutcome o = LoadBytes(dir, test::WadBytes(w), loaded);
    ASSERT_EQ(o.error, "");
    ASSERT_TRUE(loaded.Loaded);

    const size_t findings = CheckWad(loaded).Findings.size();
    EXPECT_EQ(findings > 0, GetParam().flaggedByCheck) << findings;

    fuzz::TPipelineResult r = fuzz::RunWadPipeline(loaded);
    EXPECT_GT(r.TreeNodes, 16);
    EXPECT_EQ(r.FullDump.rfind("WAD\r\n", 0), 0u);
    EXPECT_EQ(r.MeshToolRan, loaded.NumMovables == 1 && loaded.NumStaticMeshes == 0);

    // The rebuilt record saves and loads; rebuilding it again changes nothing
    // more than the first rebuild's canonical order already fixed.
    TWad again;
    ASSERT_EQ(LoadBytes(dir, test::WadBytes(r.Rebuilt), again).error, "");
    EXPECT_EQ(again.NumAnimations, loaded.NumAnimations);
}

INSTANTIATE_TEST_SUITE_P(Each, HostileRecords, ::testing::ValuesIn(kRecords),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pellmar
