// WAD bytes through everything a user can do with a loaded file, then the
// rebuilt record saved and loaded again.
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "fuzz/WadPipeline.h"

using namespace pellmar;

namespace {
constexpr int64_t kMaxWork = 400000;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TWad w;
    InitWad(w);
    if (!fuzz::LoadFromBytes(w, data, size)) return 0;
    if (fuzz::WorkUnits(w) > kMaxWork) return 0;

    fuzz::TPipelineResult r = fuzz::RunWadPipeline(w);
    if (r.TreeNodes > 0 && r.FullDump.empty()) __builtin_trap();

    // What the rebuild writes must load again.
    const std::string path = fuzz::ScratchDir() + "/out.wad";
    if (!SaveWad(r.Rebuilt, path)) __builtin_trap();
    TWad again;
    InitWad(again);
    if (!LoadWad(again, path)) __builtin_trap();
    return 0;
}
