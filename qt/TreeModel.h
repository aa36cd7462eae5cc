// Item model over the platform tree's node store. It keeps no item per node:
// an index carries the node id, and every question goes to the store, so a
// tree of millions of nodes costs nothing until rows are shown.
#pragma once

#include <QAbstractItemModel>
#include <cstdint>

#include "platform/TreeView.h"

namespace pellmar::qt {

class TreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TreeModel(TTreeView& tree, QObject* parent = nullptr);

    TTreeView& Tree() { return tree_; }
    QModelIndex IndexOf(TNodeId node) const;
    static TNodeId NodeOf(const QModelIndex& index);

    enum class TChange { None, Text, Structure };
    // Compares the store's revisions with what the view last saw. A changed
    // structure resets the model; with defer it resets to no rows at all
    // instead (cheap while a long build is still adding nodes) and stays
    // stale until a refresh without defer.
    TChange Refresh(bool defer = false);
    bool ShowsEmpty() const { return empty_; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    bool Valid(TNodeId node) const { return node >= 0 && node < tree_.Count(); }
    TTreeView& tree_;
    uint64_t structure_ = 0, text_ = 0;
    bool empty_ = false;
};

}  // namespace pellmar::qt
