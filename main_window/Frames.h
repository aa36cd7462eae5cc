// The "Animation Type 1" frames file: export of one animation's keyframes as
// tab-separated text, and import of such a file into an animation. Free
// functions over a record, shared by the window and the command line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "wad/Wad.h"

namespace pellmar {

using TPump = std::function<void()>;

// Meshes of the first movable (0 when there is none): the rotation columns.
int32_t FramesMeshCount(const TWad& wad);

// The whole file text of animation anim, CR LF lines. Line 14 shows FrameEnd
// as stored; the keyframe count uses the repaired value. Keyframe words
// outside FrameData are written as 0. Pumps once per keyframe line and
// rotation. anim must be an index of Animations.
std::string ExportAnimationText(const TWad& wad, int32_t anim, const TPump& pump = {});

// The export's own repair: FrameEnd 0xFFFF or below FrameStart becomes
// FrameStart in the record.
void RepairExportedFrameEnd(TWad& wad, int32_t anim);

// Export to a file, written atomically; repairs FrameEnd once the file is
// written. Returns status 3 (saved) or 4 (not saved; record unchanged).
uint8_t ExportAnimationFile(TWad& wad, int32_t anim, const std::string& fileName, const TPump& pump = {});

// Keyframes read from a frames file: Count = 3M + 9 values per keyframe.
struct TFramesImport {
    int32_t Count = 0;
    int32_t Keyframes = 0;
    int32_t FrameSize = 0;           // largest word count a keyframe needs
    std::vector<uint16_t> Values;    // Keyframes * Count values
};

// Reads the file bytes: CR, CR LF and LF end a line, Ctrl+Z ends the file;
// every line ParseFrameLine accepts is a keyframe. Pumps once per line.
// Returns 0, or 8 when no keyframe was read or a keyframe needs more than 255
// words (FrameSize cannot hold it).
uint8_t ReadAnimationFrames(std::string_view bytes, int32_t meshes, TFramesImport& out, const TPump& pump = {});

// Replaces the keyframes of animation anim by the imported ones (appended to
// FrameData), sets FrameSize, FrameOffset and FrameEnd, then rebuilds the
// record. Pumps once per keyframe. False, with the record unchanged, when anim
// is no index of Animations or FrameData would grow past 2^30 words.
bool ApplyAnimationFrames(TWad& wad, int32_t anim, const TFramesImport& frames, const TPump& pump = {});

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& fileName, std::string& bytes);

// Last four characters, lower-cased, equal ext (".wad", ".txt").
bool HasExtension(std::string_view name, std::string_view ext);

}  // namespace pellmar
