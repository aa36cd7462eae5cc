// Node store of the tree view. Trees of several million nodes are normal
// (every keyframe word of a WAD gets a node), so a node is a slot in a few
// flat arrays and its text a run of bytes in one arena; nothing is allocated
// per node and every query is O(1) or O(depth) after at most one linear pass.
#include "platform/TreeView.h"


#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "common/AtomicFile.h"
#include "wad/Wad.h"

namespace pellmar {

namespace {

constexpr uint32_t kExpanded = 0x80000000u;
constexpr uint32_t kOffsetMask = 0x7FFFFFFFu;
constexpr size_t kArenaLimit = kOffsetMask;  // offsets share a word with the expanded bit

std::string CreateErrorText(const std::string& path, int err) {
    return "Cannot create file \"" + path + "\". " + std::strerror(err);
}

bool Valid(const TPodArray<int32_t>& parent, TNodeId node) { return node >= 0 && size_t(node) < parent.size(); }

}  // namespace

struct TTreeView::Impl {
    static TNodeId First(const TTreeView& t, TNodeId parent) {
        TNodeId last = parent == NoNode ? t.lastTop_ : t.lastChild_[parent];
        return last == NoNode ? NoNode : ~t.next_[last];
    }
    static TNodeId Next(const TTreeView& t, TNodeId node) {
        int32_t n = t.next_[node];
        return n >= 0 ? n : NoNode;
    }
    // Visits root's subtree (root NoNode: the whole tree) in tree order with
    // each node's level below root (absolute levels for the whole tree).
    template <class Fn>
    static void Walk(const TTreeView& t, TNodeId root, Fn&& visit) {
        TNodeId n = First(t, root);
        int32_t level = 0;
        if (root != NoNode) {
            visit(root, 0);
            level = 1;
        }
        while (n != NoNode) {
            visit(n, level);
            TNodeId child = First(t, n);
            if (child != NoNode) {
                n = child;
                ++level;
                continue;
            }
            for (;;) {
                TNodeId sibling = Next(t, n);
                if (sibling != NoNode) {
                    n = sibling;
                    break;
                }
                n = t.parent_[n];
                --level;
                if (n == root) {
                    n = NoNode;
                    break;
                }
            }
        }
    }
    // Rewrites the arena in id order with every current text, so replaced
    // texts leave the side table and the arena holds no dead bytes.
    static void Compact(TTreeView& t, size_t extra) {
        size_t live = 0;
        for (size_t n = 0; n < t.text_.size(); ++n) live += t.TextOf(TNodeId(n)).size();
        if (live > kArenaLimit) throw std::length_error("tree view texts exceed 2 GB");
        TPodArray<char> packed;  // sized up front: nothing below can fail halfway
        packed.reserve(std::min(live + extra, kArenaLimit));
        for (size_t n = 0; n < t.text_.size(); ++n) {
            std::string_view old = t.TextOf(TNodeId(n));  // reads text_[n + 1] before it is rewritten
            size_t at = packed.size();
            packed.resize(at + old.size());
            if (!old.empty()) std::memcpy(packed.data() + at, old.data(), old.size());
            t.text_[n] = (t.text_[n] & kExpanded) | uint32_t(at);
        }
        t.arena_.swap(packed);
        t.moved_.clear();
        t.movedBytes_ = 0;
    }
    static void SetExpanded(TTreeView& t, TNodeId node, bool on) {
        if (on && t.lastChild_[node] == NoNode) return;  // only a parent opens
        if (on) t.text_[node] |= kExpanded;
        else t.text_[node] &= ~kExpanded;
    }
};

// --- node store ---------------------------------------------------------------

std::string_view TTreeView::TextOf(TNodeId node) const {
    if (!moved_.empty()) {
        auto it = moved_.find(node);
        if (it != moved_.end()) return it->second;
    }
    size_t begin = text_[size_t(node)] & kOffsetMask;
    size_t end = size_t(node) + 1 < text_.size() ? text_[size_t(node) + 1] & kOffsetMask : arena_.size();
    return {arena_.data() + begin, end - begin};
}

uint32_t TTreeView::StoreText(std::string_view text) {
    // A view into the arena would dangle once the arena grows.
    if (!text.empty() && std::less_equal<const char*>()(arena_.data(), text.data()) &&
        std::less<const char*>()(text.data(), arena_.data() + arena_.size()))
        return StoreText(std::string(text));
    if (arena_.size() + text.size() > kArenaLimit) {
        if (!moved_.empty()) Impl::Compact(*this, text.size());  // only replaced texts free room
        if (arena_.size() + text.size() > kArenaLimit) throw std::length_error("tree view texts exceed 2 GB");
    }
    size_t at = arena_.size();
    arena_.resize(at + text.size());
    if (!text.empty()) std::memcpy(arena_.data() + at, text.data(), text.size());
    return uint32_t(at);
}

TNodeId TTreeView::AddChild(TNodeId parent, std::string_view text, int32_t data) {
    size_t n = parent_.size();
    if (parent != NoNode && !Valid(parent_, parent)) throw std::out_of_range("TTreeView::AddChild: no such parent");
    if (n >= size_t(INT32_MAX)) throw std::length_error("tree view holds too many nodes");
    for (auto* v : {&parent_, &lastChild_, &next_, &row_, &data_}) v->grow_for(n + 1);
    text_.grow_for(n + 1);
    if (orderValid_) {
        order_.grow_for(n + 1);
        orderPos_.grow_for(n + 1);
    }
    // Last step that can fail: bytes stored past the last node would read as
    // part of its text.
    uint32_t slot = StoreText(text);
    TNodeId node = TNodeId(n);

    // The new node is last in tree order when its parent lies on the path to
    // the current last node; then id order (or the built index) stays right.
    if (inOrder_ || orderValid_) {
        TNodeId x = tail_;
        if (parent != NoNode)
            while (x != NoNode && x != parent) x = parent_[x];
        if (parent == NoNode || x == parent) {
            tail_ = node;
            if (orderValid_) {
                orderPos_.push_back(int32_t(order_.size()));
                order_.push_back(node);
            }
        } else {
            inOrder_ = false;
            orderValid_ = false;
            order_.release();
            orderPos_.release();
        }
    }

    parent_.push_back(parent);
    lastChild_.push_back(NoNode);
    data_.push_back(data);
    text_.push_back(slot);
    TNodeId& last = parent == NoNode ? lastTop_ : lastChild_[parent];
    if (last == NoNode) {
        next_.push_back(~node);
        row_.push_back(0);
    } else {
        TNodeId first = ~next_[last];
        next_[last] = node;
        next_.push_back(~first);
        row_.push_back(row_[last] + 1);
    }
    last = node;
    ++structureRevision_;
    return node;
}

void TTreeView::Reserve(int32_t nodes, size_t textBytes) {
    if (nodes > 0) {
        for (auto* v : {&parent_, &lastChild_, &next_, &row_, &data_}) v->reserve(size_t(nodes));
        text_.reserve(size_t(nodes));
    }
    arena_.reserve(std::min(kArenaLimit, textBytes));
}

void TTreeView::ShrinkToFit() {
    for (auto* v : {&parent_, &lastChild_, &next_, &row_, &data_}) v->shrink_to_fit();
    text_.shrink_to_fit();
    arena_.shrink_to_fit();
}

void TTreeView::Clear() {
    for (auto* v : {&parent_, &lastChild_, &next_, &row_, &data_}) v->clear();
    text_.clear();
    arena_.clear();
    moved_.clear();
    movedBytes_ = 0;
    lastTop_ = selected_ = editing_ = tail_ = NoNode;
    inOrder_ = true;
    orderValid_ = false;
    order_.release();
    orderPos_.release();
    cursorParent_ = cursorNode_ = NoNode;
    cursorRow_ = -1;
    ++structureRevision_;
    ++textRevision_;
    ++viewRevision_;
}

int32_t TTreeView::Count() const { return int32_t(parent_.size()); }

std::string_view TTreeView::Text(TNodeId node) const {
    if (!Valid(parent_, node)) return {};
    return TextOf(node);
}

void TTreeView::SetText(TNodeId node, std::string_view text) {
    if (!Valid(parent_, node)) return;
    ++textRevision_;
    std::string_view old = TextOf(node);
    if (text.size() == old.size()) {
        // Same length: overwrite where it is. The text may be a view into
        // its own slot; memmove copes.
        if (!text.empty()) std::memmove(const_cast<char*>(old.data()), text.data(), text.size());
        return;
    }
    // Lengths come from where the next node's text starts, so a text of
    // another length lives in the side table until the next compaction.
    std::string copy(text);  // text may point into the table or the arena
    auto [it, added] = moved_.try_emplace(node);
    movedBytes_ += copy.size() - it->second.size();
    it->second = std::move(copy);
    if (moved_.size() > 4096 && moved_.size() * 16 > text_.size()) Impl::Compact(*this, 0);
}

int32_t TTreeView::Data(TNodeId node) const { return Valid(parent_, node) ? data_[node] : -1; }

TNodeId TTreeView::Parent(TNodeId node) const { return Valid(parent_, node) ? parent_[node] : NoNode; }

int32_t TTreeView::Level(TNodeId node) const {
    if (!Valid(parent_, node)) return 0;
    int32_t level = 0;
    for (TNodeId p = parent_[node]; p != NoNode; p = parent_[p]) ++level;
    return level;
}

bool TTreeView::HasChildren(TNodeId node) const {
    return Valid(parent_, node) && lastChild_[node] != NoNode;
}

TNodeId TTreeView::FirstChild(TNodeId node) const {
    if (node != NoNode && !Valid(parent_, node)) return NoNode;
    return Impl::First(*this, node);
}

TNodeId TTreeView::NextSibling(TNodeId node) const {
    return Valid(parent_, node) ? Impl::Next(*this, node) : NoNode;
}

int32_t TTreeView::ChildCount(TNodeId parent) const {
    if (parent != NoNode && !Valid(parent_, parent)) return 0;
    TNodeId last = parent == NoNode ? lastTop_ : lastChild_[parent];
    return last == NoNode ? 0 : row_[last] + 1;
}

int32_t TTreeView::Row(TNodeId node) const { return Valid(parent_, node) ? row_[node] : -1; }

TNodeId TTreeView::Child(TNodeId parent, int32_t row) const {
    int32_t count = ChildCount(parent);
    if (row < 0 || row >= count) return NoNode;
    TNodeId last = parent == NoNode ? lastTop_ : lastChild_[parent];
    if (row == count - 1) return last;
    constexpr int32_t kWalk = 32;
    TNodeId node = NoNode;
    if (cursorNode_ != NoNode && cursorParent_ == parent && row >= cursorRow_ && row - cursorRow_ <= kWalk) {
        node = cursorNode_;
        for (int32_t r = cursorRow_; r < row; ++r) node = next_[node];
    } else if (row <= kWalk) {
        node = ~next_[last];
        for (int32_t r = 0; r < row; ++r) node = next_[node];
    } else {
        // The children and their subtrees fill one run of tree positions in
        // row order: bisect it, lifting each probe to its child of parent.
        int32_t lo = Position(~next_[last]), hi = Position(last);
        for (;;) {
            TNodeId c = AtPosition(lo + (hi - lo) / 2);
            while (parent_[c] != parent) c = parent_[c];
            if (row_[c] == row) {
                node = c;
                break;
            }
            if (row_[c] < row) lo = Position(next_[c]);
            else hi = Position(c) - 1;
        }
    }
    cursorParent_ = parent;
    cursorNode_ = node;
    cursorRow_ = row;
    return node;
}

void TTreeView::BuildOrder() const {
    order_.clear();
    order_.reserve(parent_.size());
    orderPos_.assign(parent_.size(), 0);
    Impl::Walk(*this, NoNode, [&](TNodeId n, int32_t) {
        orderPos_[n] = int32_t(order_.size());
        order_.push_back(n);
    });
    orderValid_ = true;
    tail_ = order_.empty() ? NoNode : order_.back();
}

int32_t TTreeView::Position(TNodeId node) const {
    if (inOrder_) return node;
    if (!orderValid_) BuildOrder();
    return orderPos_[node];
}

TNodeId TTreeView::AtPosition(int32_t pos) const {
    if (inOrder_) return pos;
    if (!orderValid_) BuildOrder();
    return order_[pos];
}

int32_t TTreeView::AbsoluteIndex(TNodeId node) const {
    return Valid(parent_, node) ? Position(node) : -1;
}

TNodeId TTreeView::NodeAtAbsoluteIndex(int32_t index) const {
    return index >= 0 && index < Count() ? AtPosition(index) : NoNode;
}

size_t TTreeView::MemoryUsage() const {
    size_t words = parent_.capacity() + lastChild_.capacity() + next_.capacity() + row_.capacity() +
                   data_.capacity() + text_.capacity() + order_.capacity() + orderPos_.capacity();
    // A replaced text: its bytes plus roughly a hash node and a bucket.
    size_t moved = movedBytes_ + moved_.size() * (sizeof(std::pair<const TNodeId, std::string>) + 24);
    return words * 4 + arena_.capacity() + moved;
}

// --- view state -------------------------------------------------------------------

bool TTreeView::Expanded(TNodeId node) const {
    return Valid(parent_, node) && (text_[node] & kExpanded);
}

void TTreeView::Expand(TNodeId node, bool recurse) {
    if (!Valid(parent_, node)) return;
    if (recurse) Impl::Walk(*this, node, [&](TNodeId n, int32_t) { Impl::SetExpanded(*this, n, true); });
    else Impl::SetExpanded(*this, node, true);
    ++viewRevision_;
}

void TTreeView::Collapse(TNodeId node, bool recurse) {
    if (!Valid(parent_, node)) return;
    if (recurse) Impl::Walk(*this, node, [&](TNodeId n, int32_t) { Impl::SetExpanded(*this, n, false); });
    else Impl::SetExpanded(*this, node, false);
    ++viewRevision_;
}

void TTreeView::FullCollapse() {
    for (uint32_t& slot : text_) slot &= ~kExpanded;
    ++viewRevision_;
}

TNodeId TTreeView::Selected() const { return selected_; }

void TTreeView::Select(TNodeId node) {
    if (node != NoNode && !Valid(parent_, node)) return;
    if (node == selected_) return;
    bool allow = true;
    if (OnChanging) OnChanging(node, allow);
    if (!allow) return;
    if (node != NoNode && !Valid(parent_, node)) return;  // the handler cleared the tree
    selected_ = node;
    // As on the desktop, selecting a node opens the parents that hide it.
    if (node != NoNode)
        for (TNodeId p = parent_[node]; p != NoNode; p = parent_[p]) text_[p] |= kExpanded;
    ++viewRevision_;
}

uint64_t TTreeView::StructureRevision() const { return structureRevision_; }
uint64_t TTreeView::TextRevision() const { return textRevision_; }
uint64_t TTreeView::ViewRevision() const { return viewRevision_; }

int TTreeView::ImageIndex(TNodeId node) const {
    if (node == selected_ && node != NoNode) return 0;
    return OnGetImageIndex ? OnGetImageIndex(node) : 0;
}

// --- label editing ------------------------------------------------------------------

bool TTreeView::BeginEdit(TNodeId node) {
    // A read-only tree has no label editor at all, so nothing is raised.
    if (ReadOnly || !Valid(parent_, node)) return false;
    editing_ = NoNode;  // an editor still open elsewhere is dropped
    bool allow = true;
    if (OnEditing) OnEditing(node, allow);
    if (!allow || !Valid(parent_, node)) return false;
    editing_ = node;
    ++viewRevision_;
    return true;
}

TNodeId TTreeView::EditingNode() const { return editing_; }

void TTreeView::EndEdit(const std::string& typed, bool cancelled) {
    TNodeId node = editing_;
    if (node == NoNode) return;
    editing_ = NoNode;
    ++viewRevision_;
    if (cancelled) return;
    std::string text = typed;
    uint64_t structure = structureRevision_;
    if (OnEdited) OnEdited(node, text);
    if (structure == structureRevision_) SetText(node, text);  // the node is still the same
}

// --- save to file ---------------------------------------------------------------------

void TTreeView::SaveToString(std::string& out) const {
    size_t total = 0;
    Impl::Walk(*this, NoNode, [&](TNodeId n, int32_t level) {
        total += size_t(level) + TextOf(n).size() + 2;
    });
    out.clear();
    out.resize(total);
    char* p = out.data();
    Impl::Walk(*this, NoNode, [&](TNodeId n, int32_t level) {
        std::memset(p, '\t', size_t(level));
        p += level;
        std::string_view t = TextOf(n);
        if (!t.empty()) std::memcpy(p, t.data(), t.size());
        p += t.size();
        *p++ = '\r';
        *p++ = '\n';
    });
}

void TTreeView::SaveToFile(const std::string& fileName) const {
    TAtomicFile file;
    if (!file.Open(fileName)) throw EInOutError(CreateErrorText(fileName, errno));
    SaveToSink([&file](const char* data, size_t size) { file.Write(data, size); });
    file.Commit();
}

void TTreeView::SaveToSink(const std::function<void(const char* data, size_t size)>& sink) const {
    constexpr size_t kChunk = size_t(1) << 20;
    std::vector<char> buf(kChunk);
    size_t used = 0;
    auto put = [&](const char* data, size_t size) {
        if (used + size > kChunk) {
            sink(buf.data(), used);
            used = 0;
            if (size > kChunk) {
                sink(data, size);
                return;
            }
        }
        std::memcpy(buf.data() + used, data, size);
        used += size;
    };
    static const std::string tabs(256, '\t');
    Impl::Walk(*this, NoNode, [&](TNodeId n, int32_t level) {
        for (size_t left = size_t(level); left > 0;) {
            size_t k = std::min(left, tabs.size());
            put(tabs.data(), k);
            left -= k;
        }
        std::string_view t = TextOf(n);
        put(t.data(), t.size());
        put("\r\n", 2);
    });
    if (used > 0) sink(buf.data(), used);
}

}  // namespace pellmar
