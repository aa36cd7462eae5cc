// Hand-built one-movable WADs for the mesh tool's tests, and readers that
// take a keyframe's rotations and a mesh's data apart again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/WadBuilders.h"
#include "wad/Wad.h"

namespace pellmar::tooltest {

using TRotation = std::vector<uint16_t>;          // one or two words
using TKeyframe = std::vector<TRotation>;         // one rotation per mesh
using TAnimationFrames = std::vector<TKeyframe>;  // keyframes of one animation

// Mesh i's data is MeshBytes[i] bytes of MeshByte(i, k); link of mesh m has
// flags LinkFlags[m - 1] and offset (1000 + m, 2000 + m, 3000 + m).
// Each animation's FrameSize fits its longest keyframe; shorter keyframes are
// padded with 0xEEEE. Box and offset words are BoxWord(a, f, j).
struct TToolWadLayout {
    std::vector<int32_t> MeshBytes;
    std::vector<int32_t> LinkFlags;
    std::vector<TAnimationFrames> Animations;
};

inline uint8_t MeshByte(int32_t mesh, int32_t k) { return static_cast<uint8_t>(mesh * 37 + k * 3 + 1); }
inline uint16_t BoxWord(int32_t a, int32_t f, int32_t j) { return static_cast<uint16_t>(0x1000 + a * 256 + f * 16 + j); }
constexpr uint16_t Filler = 0xEEEE;

inline TWad MakeToolWad(const TToolWadLayout& layout) {
    TWad w;
    w.Loaded = true;
    w.Version = 0x10;
    w.TextureTable.resize(2);
    w.TextureTable[1].Bytes[3] = 7;
    w.TextureBitmap = {1, 2, 3, 4, 5};
    for (size_t i = 0; i < layout.MeshBytes.size(); ++i) {
        w.MeshPointers.push_back(static_cast<int32_t>(w.MeshData.size()));
        for (int32_t k = 0; k < layout.MeshBytes[i]; ++k) w.MeshData.push_back(MeshByte(static_cast<int32_t>(i), k));
    }
    if (w.MeshData.size() % 2) w.MeshData.push_back(0);
    for (size_t m = 1; m < layout.MeshBytes.size(); ++m) {
        const int32_t flags = m - 1 < layout.LinkFlags.size() ? layout.LinkFlags[m - 1] : 0;
        const int32_t id = static_cast<int32_t>(m);
        w.MeshTree.insert(w.MeshTree.end(), {flags, 1000 + id, 2000 + id, 3000 + id});
    }
    for (size_t a = 0; a < layout.Animations.size(); ++a) {
        const TAnimationFrames& frames = layout.Animations[a];
        size_t longest = 0;
        for (const TKeyframe& kf : frames) {
            size_t words = 0;
            for (const TRotation& r : kf) words += r.size();
            longest = std::max(longest, words);
        }
        TWadAnimation anim = test::MakeAnimation(0, static_cast<uint16_t>(frames.empty() ? 0 : frames.size() - 1), 1,
                                                 static_cast<uint8_t>(9 + longest));
        anim.FrameOffset = static_cast<int32_t>(w.FrameData.size() * 2);
        anim.StateId = static_cast<uint16_t>(a + 1);
        for (size_t f = 0; f < frames.size(); ++f) {
            for (int j = 0; j < 9; ++j)
                w.FrameData.push_back(BoxWord(static_cast<int32_t>(a), static_cast<int32_t>(f), j));
            size_t words = 0;
            for (const TRotation& r : frames[f]) {
                w.FrameData.insert(w.FrameData.end(), r.begin(), r.end());
                words += r.size();
            }
            for (; words < longest; ++words) w.FrameData.push_back(Filler);
        }
        w.Animations.push_back(anim);
    }
    w.StateChanges = {{1, 1, 0}};
    w.AnimDispatches = {{0, 3, 0, 0}};
    w.AnimCommands = {1, 5, 6, 9};
    TWadMovable mov;
    mov.ObjectId = 42;
    mov.NumMeshes = static_cast<uint16_t>(layout.MeshBytes.size());
    mov.FrameOffset = 0;
    mov.Animation = layout.Animations.empty() ? -1 : 0;
    w.Movables = {mov};
    test::SyncCounts(w);
    return w;
}

// The rotations of `meshes` meshes of keyframe f, read by the one-or-two-word rule.
inline TKeyframe ReadKeyframe(const TWad& w, int32_t anim, int32_t f, int32_t meshes) {
    const TWadAnimation& a = w.Animations.at(anim);
    int64_t pos = KeyframeWord(a, f) + 9;
    TKeyframe kf;
    for (int32_t i = 0; i < meshes; ++i) {
        const uint16_t first = SafeAt(w.FrameData, pos);
        if (IsTwoWordRotation(first)) {
            kf.push_back({first, SafeAt(w.FrameData, pos + 1)});
            pos += 2;
        } else {
            kf.push_back({first});
            pos += 1;
        }
    }
    return kf;
}

// Mesh i's data as the next pointer (or the end of the data) bounds it.
inline std::vector<uint8_t> MeshDataOf(const TWad& w, size_t i) {
    const size_t from = static_cast<size_t>(w.MeshPointers.at(i));
    const size_t to = i + 1 < w.MeshPointers.size() ? static_cast<size_t>(w.MeshPointers[i + 1]) : w.MeshData.size();
    return std::vector<uint8_t>(w.MeshData.begin() + from, w.MeshData.begin() + to);
}

inline std::vector<uint8_t> ExpectedMeshData(int32_t mesh, int32_t bytes) {
    std::vector<uint8_t> out;
    for (int32_t k = 0; k < bytes; ++k) out.push_back(MeshByte(mesh, k));
    return out;
}

// Every section count matches its array, as a record must to be saved.
inline bool CountsMatch(const TWad& w) {
    return CountOf(w.NumTextures) == w.TextureTable.size() && CountOf(w.TextureSize) == w.TextureBitmap.size() &&
           CountOf(w.NumMeshPointers) == w.MeshPointers.size() && CountOf(w.MeshDataSize) * 2 == w.MeshData.size() &&
           CountOf(w.NumAnimations) == w.Animations.size() && CountOf(w.NumStateChanges) == w.StateChanges.size() &&
           CountOf(w.NumAnimDispatches) == w.AnimDispatches.size() &&
           CountOf(w.NumAnimCommands) == w.AnimCommands.size() && CountOf(w.NumMeshTree) == w.MeshTree.size() &&
           CountOf(w.NumFrameWords) == w.FrameData.size() && CountOf(w.NumMovables) == w.Movables.size() &&
           CountOf(w.NumStaticMeshes) == w.StaticMeshes.size();
}

}  // namespace pellmar::tooltest
