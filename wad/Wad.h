// WadUnit: the in-memory WAD record, the file reader and writer, copy,
// keyframe count, quick fix and rebuild.
#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/InOutError.h"  // EInOutError

namespace pellmar {

struct TWadTexture {  // 8 bytes, carried unchanged
    uint8_t Bytes[8] = {};
};

struct TWadAnimation {  // 40 bytes in the file
    int32_t FrameOffset = 0;
    uint8_t FrameRate = 0;
    uint8_t FrameSize = 0;
    uint16_t StateId = 0;
    uint16_t Unknown0 = 0;
    uint16_t Speed = 0;
    uint16_t AccelLo = 0;
    uint16_t AccelHi = 0;
    uint16_t Unknown1 = 0;
    uint16_t Unknown2 = 0;
    uint16_t Unknown3 = 0;
    uint16_t Unknown4 = 0;
    uint16_t FrameStart = 0;
    uint16_t FrameEnd = 0;
    uint16_t NextAnimation = 0;
    uint16_t NextFrame = 0;
    uint16_t NumStateChanges = 0;
    uint16_t StateChange = 0;
    uint16_t NumAnimCom = 0;
    uint16_t AnimCom = 0;
};

struct TWadStateChange {  // 6 bytes
    uint16_t StateId = 0;
    uint16_t NumAnimDispatch = 0;
    uint16_t AnimDispatch = 0;
};

struct TWadAnimDispatch {  // 8 bytes
    uint16_t Low = 0;
    uint16_t High = 0;
    uint16_t NextAnimation = 0;
    uint16_t NextFrame = 0;
};

struct TWadMovable {  // 18 bytes
    uint32_t ObjectId = 0;
    uint16_t NumMeshes = 0;
    uint16_t StartMesh = 0;
    uint32_t MeshTree = 0;
    uint32_t FrameOffset = 0;
    int16_t Animation = 0;
};

struct TWadStaticMesh {  // 32 bytes
    int32_t IdObj = 0;
    uint16_t Mesh = 0;
    int16_t VX1 = 0, VX2 = 0, VY1 = 0, VY2 = 0, VZ1 = 0, VZ2 = 0;
    int16_t CX1 = 0, CX2 = 0, CY1 = 0, CY2 = 0, CZ1 = 0, CZ2 = 0;
    uint16_t Flag = 0;
};

// Every section is a signed count and an array. The array always holds
// max(count, 0) elements; a count of zero or less is an empty section whose
// count is still written back as it was read.
struct TWad {
    bool Loaded = false;
    int32_t Version = 0;
    int32_t NumTextures = 0;
    std::vector<TWadTexture> TextureTable;
    int32_t TextureSize = 0;
    std::vector<uint8_t> TextureBitmap;
    int32_t NumMeshPointers = 0;
    std::vector<int32_t> MeshPointers;
    int32_t MeshDataSize = 0;            // in 16-bit words
    std::vector<uint8_t> MeshData;       // 2 * MeshDataSize bytes
    int32_t NumAnimations = 0;
    std::vector<TWadAnimation> Animations;
    int32_t NumStateChanges = 0;
    std::vector<TWadStateChange> StateChanges;
    int32_t NumAnimDispatches = 0;
    std::vector<TWadAnimDispatch> AnimDispatches;
    int32_t NumAnimCommands = 0;
    std::vector<uint16_t> AnimCommands;
    int32_t NumMeshTree = 0;
    std::vector<int32_t> MeshTree;
    int32_t NumFrameWords = 0;
    std::vector<uint16_t> FrameData;
    int32_t NumMovables = 0;
    std::vector<TWadMovable> Movables;
    int32_t NumStaticMeshes = 0;
    std::vector<TWadStaticMesh> StaticMeshes;
};

// Number of elements a section count stands for.
inline size_t CountOf(int32_t count) { return count > 0 ? static_cast<size_t>(count) : 0; }

// The one bounded accessor for every reader of the record: an element outside
// the section reads as a zero element, a write outside it is dropped.
template <class T>
inline T SafeAt(const std::vector<T>& section, int64_t index) {
    return (index >= 0 && static_cast<uint64_t>(index) < section.size()) ? section[static_cast<size_t>(index)] : T{};
}
template <class T>
inline void SafePut(std::vector<T>& section, int64_t index, const T& value) {
    if (index >= 0 && static_cast<uint64_t>(index) < section.size()) section[static_cast<size_t>(index)] = value;
}

// Appends count elements of section from index start on; elements outside
// the section are appended as zero elements. For bulk copies by reference.
template <class T>
inline void AppendSafeRange(std::vector<T>& out, const std::vector<T>& section, int64_t start, int64_t count) {
    if (count <= 0) return;
    const int64_t size = static_cast<int64_t>(section.size());
    const int64_t lo = std::clamp<int64_t>(start, 0, size), hi = std::clamp<int64_t>(start + count, 0, size);
    const int64_t leading = std::clamp<int64_t>(lo - start, 0, count), inside = hi - lo;
    out.insert(out.end(), static_cast<size_t>(leading), T{});
    out.insert(out.end(), section.begin() + lo, section.begin() + hi);
    out.insert(out.end(), static_cast<size_t>(count - leading - inside), T{});
}

// Returns false when the file cannot be opened; throws EInOutError when a
// read fails or the file ends before its counts say.
bool LoadWad(TWad& wad, const std::string& fileName);
// Returns false when the file cannot be created; throws EInOutError when a
// write fails. Written atomically: an existing file is replaced only when
// every byte is on disk.
bool SaveWad(const TWad& wad, const std::string& fileName);
void InitWad(TWad& wad);
void ReleaseWad(TWad& wad);
TWad CopyWad(const TWad& wad);
// Stored keyframes of an animation; a FrameRate of 0 gives 1.
int32_t KeyframeCount(int32_t frameStart, int32_t frameEnd, int32_t frameRate);
inline int32_t KeyframeCount(const TWadAnimation& a) { return KeyframeCount(a.FrameStart, a.FrameEnd, a.FrameRate); }

int32_t QuickFixAnimations(TWad& wad);
void RebuildWad(TWad& wad);

// Word index in FrameData of keyframe f of an animation (may lie outside).
inline int64_t KeyframeWord(const TWadAnimation& a, int64_t f) {
    return static_cast<int64_t>(a.FrameOffset / 2) + f * a.FrameSize;
}
// A rotation whose first word has bits 15-14 clear takes two words.
inline bool IsTwoWordRotation(uint16_t first) { return (first & 0xC000u) == 0; }

}  // namespace pellmar
