// Tree view: a node store built for millions of nodes (flat arrays, texts in
// one arena, no allocation per node) plus the view state and the events the
// windows hook. A front end draws it; tests read it directly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/PodArray.h"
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
    // Bytes held by the store (texts and per-node arrays), for benchmarks:
    // 24 bytes a node plus its text, and up to an eighth more of growth room
    // until ShrinkToFit; a tree built out of tree order adds 8 bytes a node
    // once AbsoluteIndex or Child needs the order index.
    size_t MemoryUsage() const;
    // Room for this many nodes and text bytes in all, so a large build does
    // not grow its arrays step by step.
    void Reserve(int32_t nodes, size_t textBytes);
    // Hands back the growth room once a build is done.
    void ShrinkToFit();

    // --- view state -------------------------------------------------------
    bool Expanded(TNodeId node) const;
    void Expand(TNodeId node, bool recurse = false);
    void Collapse(TNodeId node, bool recurse = false);
    void FullCollapse();
    TNodeId Selected() const;
    // Raises OnChanging first (not when node is already selected); the change
    // goes ahead unless it says no. Like the desktop control, selecting a node
    // expands the parents that hide it. NoNode clears the selection.
    void Select(TNodeId node);
    bool ReadOnly = true;
    TColor Color = clWindow;
    // Bumped whenever nodes are added, deleted or texts change, so a front
    // end knows when to refresh its view of the store.
    uint64_t StructureRevision() const;
    uint64_t TextRevision() const;
    // Bumped when the selection or an expanded state changes.
    uint64_t ViewRevision() const;

    // --- label editing ----------------------------------------------------
    // Starts an in-place edit of node's label. A read-only tree has no label
    // editor: nothing is raised and false returned. Otherwise raises
    // OnEditing; when it allows the edit, the node becomes the editing node
    // and the front end opens its editor. Returns whether an edit began.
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
    // Written atomically (temporary file beside it, then renamed over it);
    // throws EInOutError ("Cannot create file "NAME". reason", "Disk full",
    // ...) and leaves an existing file as it was when that fails.
    void SaveToFile(const std::string& fileName) const;
    // The same text handed to sink in pieces of at most about 1 MB, so a
    // dump far larger than memory can be streamed.
    void SaveToSink(const std::function<void(const char* data, size_t size)>& sink) const;

private:
    struct Impl;
    // Per node, indexed by id: 24 bytes a node. Siblings form a ring: the
    // last child's next_ holds ~first child (negative), so a parent needs
    // only its last child for O(1) append and first-child lookup.
    TPodArray<int32_t> parent_, lastChild_, next_, row_, data_;
    TPodArray<uint32_t> text_;     // arena offset of the text; top bit: expanded
    // Texts back to back in id order: a text ends where the next node's
    // begins, so no length is stored.
    TPodArray<char> arena_;
    // Texts SetText gave another length, by node, until a compaction folds
    // them back into the arena.
    std::unordered_map<TNodeId, std::string> moved_;
    size_t movedBytes_ = 0;
    TNodeId lastTop_ = NoNode;
    TNodeId selected_ = NoNode, editing_ = NoNode;
    uint64_t structureRevision_ = 0, textRevision_ = 0, viewRevision_ = 0;
    // Tree order equals id order until a node is added under an earlier
    // parent; only then is an explicit order index built, on demand.
    bool inOrder_ = true;
    mutable TNodeId tail_ = NoNode;  // last node in tree order, while tracked
    mutable TPodArray<int32_t> order_, orderPos_;
    mutable bool orderValid_ = false;
    // Last Child() answer, so walking the rows of a parent costs O(1) a row.
    mutable TNodeId cursorParent_ = NoNode, cursorNode_ = NoNode;
    mutable int32_t cursorRow_ = -1;
    void BuildOrder() const;
    int32_t Position(TNodeId node) const;
    TNodeId AtPosition(int32_t pos) const;
    uint32_t StoreText(std::string_view text);
    std::string_view TextOf(TNodeId node) const;  // node must be valid
};

}  // namespace pellmar
