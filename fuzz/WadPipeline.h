// Everything a user can do with a loaded WAD, run in one go over a record:
// the tree in full and quick mode, dump, rebuild, frames export of every
// animation, optimiser, the consistency check and, with full support, every
// mesh tool update with valid working lists. Shared by the WAD fuzz target
// and the hostile-file tests. Returns the rebuilt record.
#pragma once

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "main_window/Frames.h"
#include "main_window/Optimizer.h"
#include "main_window/WadTree.h"
#include "mesh_tool/MeshUpdates.h"
#include "platform/TreeView.h"
#include "wad/WadCheck.h"

namespace pellmar::fuzz {

struct TPipelineResult {
    TWad Rebuilt;
    std::string FullDump, QuickDump;
    int32_t TreeNodes = 0;
    size_t Findings = 0;
    bool MeshToolRan = false;
};

inline std::string BuildTreeText(TWad& w, bool quick, int32_t* nodes = nullptr) {
    TTreeView tree;
    TTreeBuildHooks hooks;
    if (quick) hooks.QuickMode = [] { return true; };
    BuildWadTreeNodes(w, tree, hooks);
    std::string text;
    tree.SaveToString(text);
    if (nodes) *nodes = tree.Count();
    return text;
}

// The tool window's three update kinds, each with working lists the window
// could have made: mesh 0 first and the rest reversed with every pop
// toggled, a copy of mesh 0, the last mesh deleted, the first animation
// deleted and a copy of the last appended (then rebuilt, as the user would).
inline void RunMeshToolUpdates(const TWad& L) {
    const int32_t n = MovableMeshCount(L);
    std::vector<int32_t> order(static_cast<size_t>(std::max(n, 0)));
    std::iota(order.begin(), order.end(), 0);
    if (n > 2) std::reverse(order.begin() + 1, order.end());
    std::vector<int32_t> work = L.MeshTree;
    for (size_t i = 0; i < work.size(); i += 4) work[i] ^= 1;
    (void)ApplyMeshTreeChanges(L, order, work);

    std::string why;
    TWad added, removed;
    if (n > 0) (void)ApplyMeshAddition(L, 0, added, why);
    if (n > 1) (void)ApplyMeshDeletion(L, n - 1, removed, why);

    const int32_t anims = static_cast<int32_t>(L.Animations.size());
    std::vector<int32_t> animOrder(static_cast<size_t>(anims));
    std::iota(animOrder.begin(), animOrder.end(), 0);
    if (anims > 0) {
        animOrder.push_back(-(anims - 1));
        animOrder[0] = DeletedAnimation;
    }
    TWad animated = ApplyAnimationChanges(L, animOrder);
    RebuildWad(animated);
}

// exportLimit bounds how many animations are exported (a hostile file may
// hold tens of thousands).
inline TPipelineResult RunWadPipeline(TWad& w, int32_t exportLimit = INT32_MAX) {
    TPipelineResult r;
    r.Findings = CheckWad(w).Findings.size();
    const std::vector<int32_t> meshPointerList = w.MeshPointers;  // as the window keeps them
    r.FullDump = BuildTreeText(w, false, &r.TreeNodes);
    r.QuickDump = BuildTreeText(w, true);

    r.Rebuilt = CopyWad(w);
    RebuildWad(r.Rebuilt);

    const int32_t anims = static_cast<int32_t>(std::min<size_t>(w.Animations.size(), static_cast<size_t>(exportLimit)));
    TWad exported = CopyWad(w);  // one after the other, as the user would
    for (int32_t a = 0; a < anims; ++a) {
        (void)ExportAnimationText(exported, a);
        RepairExportedFrameEnd(exported, a);
    }

    TWad optimised = CopyWad(w);
    OptimizeMeshData(optimised, meshPointerList);

    if (w.NumMovables == 1 && w.NumStaticMeshes == 0) {
        RunMeshToolUpdates(w);
        r.MeshToolRan = true;
    }
    return r;
}

}  // namespace pellmar::fuzz
