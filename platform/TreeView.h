// Tree view: a node store built for millions of nodes (flat arrays, texts in
// one arena, no allocation per node) plus the view state and the events the
// windows hook. A front end draws it; tests read it directly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Types.h"

namespace pellmar {

using TNodeId = int32_t;
constexpr TNodeId NoNode = -1;

class TTreeView {
public:
    // --- node store -------------------------------------------------------
    // Adds a node as the last child of parent (NoNode: a top-level node).
    // Data is an integer of the caller's (for example an element index).
    TNodeId AddChild(TNodeId parent, std::string_view text, int32_t data = -1);
    void Clear();                                  // deletes every node
    int32_t Count() const;                         // number of nodes
    std::string_view Text(TNodeId node) const;
    void SetText(TNodeId node, std::string_view text);
    int32_t Data(TNodeId node) const;
    TNodeId Parent(TNodeId node) const;            // NoNode for top-level nodes
    int32_t Level(TNodeId node) const;             // 0 for top-level nodes
    bool HasChildren(TNodeId node) const;
    TNodeId FirstChild(TNodeId node) const;        // node NoNode: first top-level node
    TNodeId NextSibling(TNodeId node) const;
    // Row access for a model/view front end (parent NoNode: top level).
    int32_t ChildCount(TNodeId parent) const;
    TNodeId Child(TNodeId parent, int32_t row) const;
    int32_t Row(TNodeId node) const;
    // Position in tree order (node, its subtree, then its next sibling),
    // counting every node whether expanded or not.
    int32_t AbsoluteIndex(TNodeId node) const;
    TNodeId NodeAtAbsoluteIndex(int32_t index) const;  // NoNode when out of range
    // Bytes held by the store (texts and per-node arrays), for benchmarks.
    size_t MemoryUsage() const;

    // --- view state -------------------------------------------------------
    bool Expanded(TNodeId node) const;
    void Expand(TNodeId node, bool recurse = false);
    void Collapse(TNodeId node, bool recurse = false);
    void FullCollapse();
    TNodeId Selected() const;
    // Raises OnChanging first; the change goes ahead unless it says no.
    void Select(TNodeId node);
    bool ReadOnly = true;
    TColor Color = clWindow;
    // Bumped whenever nodes are added, deleted or texts change, so a front
    // end knows when to refresh its view of the store.
    uint64_t StructureRevision() const;
    uint64_t TextRevision() const;

    // --- label editing ----------------------------------------------------
    // Starts an in-place edit of node's label: raises OnEditing; when it
    // allows the edit and the tree is not read-only, the node becomes the
    // editing node and the front end opens its editor. Returns whether an
    // edit began.
    bool BeginEdit(TNodeId node);
    TNodeId EditingNode() const;                   // NoNode when no editor is open
    // Closes the editor. Unless cancelled (Escape), raises OnEdited with the
    // typed text and then sets the node's text to what OnEdited left in it.
    void EndEdit(const std::string& typed, bool cancelled);

    // --- events -----------------------------------------------------------
    std::function<void(TNodeId node, bool& allowEdit)> OnEditing;
    std::function<void(TNodeId node, std::string& text)> OnEdited;
    std::function<void(TNodeId node, bool& allowChange)> OnChanging;
    std::function<int(TNodeId node)> OnGetImageIndex;   // image index to draw
    // Image the tree shows for a node: 0 when selected, else OnGetImageIndex.
    int ImageIndex(TNodeId node) const;

    // --- save to file -----------------------------------------------------
    // One line per node in tree order: Level() tabs, the text, CR LF.
    void SaveToString(std::string& out) const;
    // Written atomically; throws EInOutError-like std::runtime_error with the
    // failure text when the file cannot be written.
    void SaveToFile(const std::string& fileName) const;

private:
    struct Impl;
    // Flat arrays, indexed by node id; see TreeView.cpp.
    std::vector<int32_t> parent_, firstChild_, lastChild_, nextSibling_, data_;
    std::vector<uint32_t> textStart_;
    std::vector<uint16_t> textLength_;
    std::vector<uint8_t> flags_;
    std::string arena_;
    TNodeId firstTop_ = NoNode, lastTop_ = NoNode;
    TNodeId selected_ = NoNode, editing_ = NoNode;
    uint64_t structureRevision_ = 0, textRevision_ = 0;
    // Lazily built tree-order and row indexes; dropped when the store changes.
    mutable std::vector<int32_t> order_, orderPos_, rowIndex_;
    mutable bool indexValid_ = false;
    void BuildIndex() const;
};

}  // namespace pellmar
