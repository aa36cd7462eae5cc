// WAD bytes through everything a user can do with a loaded file: load, the
// tree in full and quick mode, dump, rebuild, frames export of every
// animation, optimiser, every mesh tool update, save and load again.
#include <cstdint>
#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "main_window/Frames.h"
#include "main_window/Optimizer.h"
#include "main_window/WadTree.h"
#include "mesh_tool/MeshUpdates.h"
#include "platform/TreeView.h"
#include "wad/WadCheck.h"

using namespace pellmar;

namespace {

constexpr int64_t kMaxWork = 400000;

void BuildTree(TWad& w, bool quick) {
    TTreeView tree;
    TTreeBuildHooks hooks;
    if (quick) hooks.QuickMode = [] { return true; };
    int fixes = 0;
    hooks.ReportQuickFix = [&] { ++fixes; };
    BuildWadTreeNodes(w, tree, hooks);
    std::string text;
    tree.SaveToString(text);
    if (tree.Count() > 0 && text.empty()) __builtin_trap();
}

void RunMeshTool(const TWad& L) {
    const int32_t n = MovableMeshCount(L);
    // Reorder: keep mesh 0 first, reverse the rest; toggle pop on every link.
    std::vector<int32_t> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    if (n > 2) std::reverse(order.begin() + 1, order.end());
    std::vector<int32_t> work = L.MeshTree;
    for (size_t i = 0; i < work.size(); i += 4) work[i] ^= 1;
    TWad reordered = ApplyMeshTreeChanges(L, order, work);
    (void)reordered;

    std::string why;
    TWad added;
    if (n > 0) (void)ApplyMeshAddition(L, 0, added, why);
    TWad removed;
    if (n > 1) (void)ApplyMeshDeletion(L, n - 1, removed, why);

    // Animation list: all in order, a copy of the last one, the first deleted.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TWad w;
    InitWad(w);
    if (!fuzz::LoadFromBytes(w, data, size)) return 0;
    if (fuzz::WorkUnits(w) > kMaxWork) return 0;

    (void)CheckWad(w);
    const std::vector<int32_t> meshPointerList = w.MeshPointers;  // as the window keeps them
    BuildTree(w, false);
    BuildTree(w, true);
    (void)DumpWadText(w, false);

    TWad rebuilt = CopyWad(w);
    RebuildWad(rebuilt);
    if (fuzz::WorkUnits(rebuilt) > 4 * kMaxWork) return 0;

    for (int32_t a = 0; a < static_cast<int32_t>(w.Animations.size()); ++a) {
        TWad exported = CopyWad(w);
        (void)ExportAnimationText(exported, a);
        RepairExportedFrameEnd(exported, a);
    }

    TWad optimised = CopyWad(w);
    OptimizeMeshData(optimised, meshPointerList);

    const bool fullSupport = w.NumMovables == 1 && w.NumStaticMeshes == 0;
    if (fullSupport) RunMeshTool(w);

    const std::string path = fuzz::ScratchDir() + "/out.wad";
    if (!SaveWad(rebuilt, path)) __builtin_trap();
    TWad again;
    InitWad(again);
    if (!LoadWad(again, path)) __builtin_trap();
    return 0;
}
