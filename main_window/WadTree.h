// The WAD tree: every section, element and field of a record as tree nodes.
// A free function over a TWad and a TTreeView, so the window and the command
// line's dump share one builder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/TreeView.h"
#include "wad/Wad.h"

namespace pellmar {

// A hostile record could ask for billions of nodes (65536 keyframes per
// animation, 65535 meshes per movable); lists stop once the tree holds this
// many nodes, so the build never exhausts memory.
constexpr int32_t kMaxTreeNodes = 1 << 25;
struct TTreeBuildHooks {
    // Asked at each of the four quick-mode sections and per animation in the
    // frames section; empty means full mode.
    std::function<bool()> QuickMode;
    // Called once per step of the long loops.
    std::function<void()> PumpMessages;
    // Called once per FrameEnd the builder repairs.
    std::function<void()> ReportQuickFix;
    // Lists stop once the tree holds this many nodes.
    int32_t MaxNodes = kMaxTreeNodes;
};

// Data carried by the nodes: animation nodes and their "~" fields hold the
// animation index, "~Mesh" pointer nodes the pointer index, mesh tree link
// nodes the index of the link's flags word in MeshTree; all others hold -1.
// Clears the tree, builds it, expands and selects the root. Repairs FrameEnd
// values of the record in place (the quick fix).
// Returns false when the lists stopped at hooks.MaxNodes.
bool BuildWadTreeNodes(TWad& wad, TTreeView& tree, const TTreeBuildHooks& hooks);

// The dump text of a record as the window writes it: builds the tree (with its
// quick fix) and returns the tree's save-to-file text.
// complete, when given, tells whether the tree held everything.
std::string DumpWadText(TWad& wad, bool quick, bool* complete = nullptr);
// What the window and the command line say when the tree stopped at its limit.
std::string TreeLimitText();

}  // namespace pellmar
