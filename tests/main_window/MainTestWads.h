// Hand-built WADs for the main window tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/TreeView.h"
#include "tests/support/WadBuilders.h"
#include "wad/Wad.h"

namespace pellmar::test {

// One keyframe of the small WAD: bounding box, offset, then six rotations:
// mesh 0 three-axis (0x1008 0x0300), mesh 1 about X (0x4400), meshes 2..5
// about Z, angle 0 (0xC000). 16 words.
inline std::vector<uint16_t> SmallKeyframe(int16_t shift) {
    std::vector<uint16_t> k = {uint16_t(-10 + shift), uint16_t(10 + shift), uint16_t(-20), 20, uint16_t(-30), 30,
                               1, uint16_t(-2), uint16_t(3 + shift)};
    for (uint16_t w : {0x1008, 0x0300, 0x4400, 0xC000, 0xC000, 0xC000, 0xC000}) k.push_back(w);
    return k;
}

// One movable of six meshes linked with the flags 0, 2, 0, 1, 0 (the first
// link's offsets 0, -120, 4), two animations (the second with FrameEnd
// 0xFFFF to repair), one state change, dispatch and command, mesh pointers
// 0, 400, 400, 1000 into 1400 bytes of mesh data.
inline TWad SmallWad() {
    TWad w;
    w.Loaded = true;
    w.Version = 3;
    w.TextureTable.resize(1);
    w.TextureBitmap = {1, 2, 3, 4};
    w.MeshPointers = {0, 400, 400, 1000};
    w.MeshData.resize(1400);
    for (size_t i = 0; i < w.MeshData.size(); ++i) w.MeshData[i] = static_cast<uint8_t>(i * 7 + i / 256);

    TWadAnimation a0 = MakeAnimation(0, 2, 1, 16);
    a0.FrameOffset = 0;
    a0.StateId = 5;
    a0.Speed = 7;
    a0.NumStateChanges = 1;
    a0.StateChange = 0;
    a0.NumAnimCom = 1;
    a0.AnimCom = 0;
    a0.NextAnimation = 1;
    a0.NextFrame = 3;
    TWadAnimation a1 = MakeAnimation(3, 0xFFFF, 1, 16);
    a1.FrameOffset = 96;
    a1.NextAnimation = 0;
    a1.NextFrame = 0;
    w.Animations = {a0, a1};
    w.StateChanges = {{2, 1, 0}};
    w.AnimDispatches = {{0, 2, 1, 3}};
    w.AnimCommands = {3};
    w.MeshTree = {0, 0, -120, 4, 2, 1, 2, 3, 0, 5, 6, 7, 1, 8, 9, 10, 0, 11, 12, 13};
    for (int k = 0; k < 4; ++k) {
        auto frame = SmallKeyframe(static_cast<int16_t>(k));
        w.FrameData.insert(w.FrameData.end(), frame.begin(), frame.end());
    }
    TWadMovable m;
    m.ObjectId = 0;
    m.NumMeshes = 6;
    m.MeshTree = 0;
    m.Animation = 0;
    w.Movables = {m};
    SyncCounts(w);
    w.MeshDataSize = 700;
    w.TextureSize = 4;
    return w;
}

// A WAD of one movable whose mesh tree links carry the given flags (offsets
// 0) and nothing else of note.
inline TWad LinkWad(const std::vector<int32_t>& flags) {
    TWad w;
    w.Loaded = true;
    for (int32_t f : flags) w.MeshTree.insert(w.MeshTree.end(), {f, 0, 0, 0});
    TWadMovable m;
    m.NumMeshes = static_cast<uint16_t>(flags.size() + 1);
    w.Movables = {m};
    SyncCounts(w);
    return w;
}

// First node in tree order whose text begins with prefix (NoNode if none).
inline TNodeId FindNode(const TTreeView& tree, std::string_view prefix, TNodeId after = NoNode) {
    const int32_t start = after == NoNode ? 0 : tree.AbsoluteIndex(after) + 1;
    for (int32_t i = start; i < tree.Count(); ++i) {
        TNodeId n = tree.NodeAtAbsoluteIndex(i);
        if (tree.Text(n).substr(0, prefix.size()) == prefix) return n;
    }
    return NoNode;
}

inline std::vector<std::string> ChildTexts(const TTreeView& tree, TNodeId node) {
    std::vector<std::string> out;
    for (TNodeId c = tree.FirstChild(node); c != NoNode; c = tree.NextSibling(c)) out.emplace_back(tree.Text(c));
    return out;
}

}  // namespace pellmar::test
