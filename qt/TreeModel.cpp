/*
 * Presents the tree store as a one-column Qt item model without creating an object per node. Each
 * index's internal id is the node id times an odd constant, and NodeOf multiplies by the inverse
 * to get the node back. Rows, parents, text and images are all asked of the store. Refresh
 * compares the saved revision counters with the store's and then resets the model, signals a text
 * change for the selected row, or does nothing. While empty_ is set, every query reports no rows.
 */
#include "qt/TreeModel.h"

#include "qt/Images.h"

namespace pellmar::qt {

namespace {
// Qt hashes an index as (row << 4) + column + internal id, so plain node ids
// (tree order) collide all the time in its persistent-index tables (every
// expanded node is one). An invertible odd multiplier spreads the ids.
constexpr quintptr Spread = sizeof(quintptr) == 8 ? quintptr(0x9E3779B97F4A7C15ull) : quintptr(0x9E3779B9u);
// Each Newton step doubles the number of correct low bits. An odd a satisfies a * a ≡ 1 mod 8, so
// starting at x = Spread gives 3 bits, and six steps give 192 bits, more than any quintptr has.
constexpr quintptr Inverse() {
    quintptr x = Spread;  // Newton's iteration for the inverse modulo 2^bits
    for (int i = 0; i < 6; ++i) x *= 2 - Spread * x;
    return x;
}
static_assert(quintptr(Spread * Inverse()) == 1);
// The node is cut to 32 bits before spreading, matching the quint32 cast in NodeOf, so the round
// trip returns the same id.
quintptr IdOf(TNodeId node) { return quintptr(quint32(node)) * Spread; }
}  // namespace

TreeModel::TreeModel(TTreeView& tree, QObject* parent)
    : QAbstractItemModel(parent), tree_(tree), structure_(tree.StructureRevision()), text_(tree.TextRevision()) {}

QModelIndex TreeModel::IndexOf(TNodeId node) const {
    // The bounds check rejects ids beyond the store's current Count.
    if (empty_ || !Valid(node)) return {};
    return createIndex(tree_.Row(node), 0, IdOf(node));
}

TNodeId TreeModel::NodeOf(const QModelIndex& index) {
    return index.isValid() ? TNodeId(quint32(index.internalId() * Inverse())) : NoNode;
}

TreeModel::TChange TreeModel::Refresh(bool defer) {
    // For example, while a build runs and structure changes with defer set, the model resets to
    // empty and returns Structure. Further deferred calls then return None without another reset,
    // and the next call without defer resets again and shows the rows.
    if (empty_ || tree_.StructureRevision() != structure_) {
        if (defer && empty_) return TChange::None;
        beginResetModel();
        empty_ = defer;
        structure_ = tree_.StructureRevision();
        // The text revision is taken too, since a reset redraws every row.
        text_ = tree_.TextRevision();
        endResetModel();
        return TChange::Structure;
    }
    if (tree_.TextRevision() != text_) {
        text_ = tree_.TextRevision();
        // Only the selected row is signalled; TreeWidget::Sync repaints its whole viewport on a
        // Text change anyway.
        QModelIndex selected = IndexOf(tree_.Selected());
        if (selected.isValid()) emit dataChanged(selected, selected);
        return TChange::Text;
    }
    return TChange::None;
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex& parent) const {
    // The root is the invalid index, whose NodeOf is NoNode, so ChildCount(NoNode) gives the
    // number of top-level nodes.
    if (empty_ || column != 0 || row < 0) return {};
    TNodeId parentNode = NodeOf(parent);
    if (parentNode != NoNode && !Valid(parentNode)) return {};
    if (row >= tree_.ChildCount(parentNode)) return {};
    TNodeId child = tree_.Child(parentNode, row);
    if (!Valid(child)) return {};
    return createIndex(row, 0, IdOf(child));
}

QModelIndex TreeModel::parent(const QModelIndex& index) const {
    TNodeId node = NodeOf(index);
    if (empty_ || !Valid(node)) return {};
    TNodeId parentNode = tree_.Parent(node);
    if (!Valid(parentNode)) return {};
    // Qt wants the parent's row within its own parent, which the store's Row gives.
    return createIndex(tree_.Row(parentNode), 0, IdOf(parentNode));
}

int TreeModel::rowCount(const QModelIndex& parent) const {
    if (empty_ || parent.column() > 0) return 0;
    TNodeId node = NodeOf(parent);
    if (node != NoNode && !Valid(node)) return 0;
    return tree_.ChildCount(node);
}

int TreeModel::columnCount(const QModelIndex&) const { return 1; }

bool TreeModel::hasChildren(const QModelIndex& parent) const {
    if (empty_) return false;
    TNodeId node = NodeOf(parent);
    // For the root, the store's node count stands in for listing the top level.
    if (node == NoNode) return tree_.Count() > 0;
    return Valid(node) && tree_.HasChildren(node);
}

QVariant TreeModel::data(const QModelIndex& index, int role) const {
    TNodeId node = NodeOf(index);
    if (empty_ || !Valid(node)) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        std::string_view text = tree_.Text(node);  // 8-bit ANSI
        // Latin-1 maps each byte to the code point of the same value, so any byte gives a
        // character, and TreeWidget's toLatin1 turns it back.
        return QString::fromLatin1(text.data(), qsizetype(text.size()));
    }
    case Qt::DecorationRole: {
        QPixmap image = NodeImage(tree_.ImageIndex(node));
        return image.isNull() ? QVariant() : QVariant(image);
    }
    default:
        return {};
    }
}

Qt::ItemFlags TreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Editable only so the view can host the label editor the store opens.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

}  // namespace pellmar::qt
