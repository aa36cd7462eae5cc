// Frames file bytes imported into one animation of the demo sample, then the
// result exported, rebuilt and listed again.
#include <cstdint>
#include <string_view>

#include "main_window/Frames.h"
#include "main_window/WadTree.h"
#include "wad/WadSample.h"

using namespace pellmar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const TWad sample = MakeSampleWad(TSampleKind::Demo);
    if (sample.Animations.empty()) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The first byte picks the animation, so every one of them gets inputs.
    const int32_t anim = size > 0 ? data[0] % static_cast<int32_t>(sample.Animations.size()) : 0;

    TFramesImport frames;
    if (ReadAnimationFrames(bytes, FramesMeshCount(sample), frames) != 0) return 0;
    if (frames.Keyframes < 0 || frames.Count < 0 ||
        static_cast<int64_t>(frames.Values.size()) != int64_t{frames.Keyframes} * frames.Count)
        __builtin_trap();
    TWad w = CopyWad(sample);
    if (!ApplyAnimationFrames(w, anim, frames)) return 0;
    (void)ExportAnimationText(w, anim);
    RebuildWad(w);
    (void)DumpWadText(w, false);
    return 0;
}
