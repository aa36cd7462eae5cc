// Node store of the tree view. Trees of several million nodes are normal
// (every keyframe word of a WAD gets a node), so a node is a slot in a few
// flat arrays and its text a run of bytes in one arena; nothing is allocated
// per node and every query is O(1) or O(depth) after at most one linear pass.
#include "platform/TreeView.h"


#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "common/AtomicFile.h"
#include "wad/Wad.h"

namespace pellmar {

namespace {

constexpr uint32_t kExpanded = 0x80000000u;
constexpr uint32_t kOffsetMask = 0x7FFFFFFFu;
constexpr size_t kArenaLimit = kOffsetMask;  // offsets share a word with the expanded bit

size_t PrefixSize(size_t len) {
    size_t n = 1;
    while (len >= 0x80) len >>= 7, ++n;
    return n;
}

char* PutPrefix(char* p, size_t len) {
    while (len >= 0x80) {
        *p++ = char(0x80 | (len & 0x7F));
        len >>= 7;
    }
    *p++ = char(len);
    return p;
}

std::string_view ReadText(const TPodArray<char>& arena, uint32_t slot) {
    const char* p = arena.data() + (slot & kOffsetMask);
    size_t len = 0;
    for (int shift = 0;; shift += 7) {
        unsigned char b = static_cast<unsigned char>(*p++);
        len |= size_t(b & 0x7F) << shift;
        if (!(b & 0x80)) break;
    }
    return {p, len};
}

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
    // Rewrites the arena with the live texts only, dropping replaced ones.
    static void Compact(TTreeView& t, size_t extra) {
        TPodArray<char> packed;
        packed.reserve(t.arena_.size() - std::min(t.garbage_, t.arena_.size()) + extra);
        for (uint32_t& slot : t.text_) {
            std::string_view old = ReadText(t.arena_, slot);
            size_t at = packed.size();
            packed.resize(at + PrefixSize(old.size()) + old.size());
            char* p = PutPrefix(packed.data() + at, old.size());
            if (!old.empty()) std::memcpy(p, old.data(), old.size());
            slot = (slot & kExpanded) | uint32_t(at);
        }
        t.arena_.swap(packed);
        t.garbage_ = 0;
    }
    static void SetExpanded(TTreeView& t, TNodeId node, bool on) {
        if (on && t.lastChild_[node] == NoNode) return;  // only a parent opens
        if (on) t.text_[node] |= kExpanded;
        else t.text_[node] &= ~kExpanded;
    }
};

// --- node store ---------------------------------------------------------------

uint32_t TTreeView::StoreText(std::string_view text) {
    size_t need = PrefixSize(text.size()) + text.size();
    bool full = arena_.size() + need > kArenaLimit;
    if (full || (garbage_ > (size_t(1) << 20) && garbage_ * 2 > arena_.size())) {
        Impl::Compact(*this, need);
        if (arena_.size() + need > kArenaLimit) throw std::length_error("tree view texts exceed 2 GB");
    }
    arena_.grow_for(arena_.size() + need);
    size_t at = arena_.size();
    arena_.resize(at + need);
    char* p = PutPrefix(arena_.data() + at, text.size());
    if (!text.empty()) std::memcpy(p, text.data(), text.size());
    return uint32_t(at);
}

TNodeId TTreeView::AddChild(TNodeId parent, std::string_view text, int32_t data) {
    size_t n = parent_.size();
    if (parent != NoNode && !Valid(parent_, parent)) throw std::out_of_range("TTreeView::AddChild: no such parent");
    if (n >= size_t(INT32_MAX)) throw std::length_error("tree view holds too many nodes");
    uint32_t slot = StoreText(text);
    for (auto* v : {&parent_, &lastChild_, &next_, &row_, &data_}) v->grow_for(n + 1);
    text_.grow_for(n + 1);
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
                order_.grow_for(n + 1);
                orderPos_.grow_for(n + 1);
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
    arena_.reserve(std::min(kArenaLimit, textBytes + size_t(std::max(nodes, 0))));
}

void TTreeView::Clear() {
    for (auto* v : {&parent_, &lastChild_, &next_, &row_, &data_}) v->clear();
    text_.clear();
    arena_.clear();
    garbage_ = 0;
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
    return ReadText(arena_, text_[node]);
}

void TTreeView::SetText(TNodeId node, std::string_view text) {
    if (!Valid(parent_, node)) return;
    uint32_t slot = text_[node];
    std::string_view old = ReadText(arena_, slot);
    size_t oldSize = PrefixSize(old.size()) + old.size();
    size_t newSize = PrefixSize(text.size()) + text.size();
    ++textRevision_;
    if (newSize <= oldSize) {
        // The text may be a view into its own slot; memmove copes.
        char* at = arena_.data() + (slot & kOffsetMask);
        std::string_view src = text;
        char* p = at + PrefixSize(text.size());
        std::memmove(p, src.data(), src.size());
        PutPrefix(at, text.size());
        garbage_ += oldSize - newSize;
        return;
    }
    // Copy first: text may point into the arena, which may move.
    std::string copy(text);
    garbage_ += oldSize;
    uint32_t fresh = StoreText(copy);
    text_[node] = (text_[node] & kExpanded) | fresh;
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
    return words * 4 + arena_.capacity();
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
        total += size_t(level) + ReadText(arena_, text_[n]).size() + 2;
    });
    out.clear();
    out.resize(total);
    char* p = out.data();
    Impl::Walk(*this, NoNode, [&](TNodeId n, int32_t level) {
        std::memset(p, '\t', size_t(level));
        p += level;
        std::string_view t = ReadText(arena_, text_[n]);
        if (!t.empty()) std::memcpy(p, t.data(), t.size());
        p += t.size();
        *p++ = '\r';
        *p++ = '\n';
    });
}

void TTreeView::SaveToFile(const std::string& fileName) const {
    TAtomicFile file;
    if (!file.Open(fileName)) throw EInOutError(CreateErrorText(fileName, errno));
    constexpr size_t kChunk = size_t(1) << 20;
    std::vector<char> buf(kChunk);
    size_t used = 0;
    auto put = [&](const char* data, size_t size) {
        if (used + size > kChunk) {
            file.Write(buf.data(), used);
            used = 0;
            if (size > kChunk) {
                file.Write(data, size);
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
        std::string_view t = ReadText(arena_, text_[n]);
        put(t.data(), t.size());
        put("\r\n", 2);
    });
    file.Write(buf.data(), used);
    file.Commit();
}

}  // namespace pellmar
