// The on-screen tree: a QTreeView over TreeModel that mirrors the store's
// expansion, selection and label editor, and hands a person's expand,
// collapse, selection, right click and typed label back to the store.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QTreeView>
#include <functional>
#include <string>

#include "platform/TreeView.h"
#include "qt/TreeModel.h"

namespace pellmar::qt {

class TreeWidget : public QTreeView {
    Q_OBJECT
public:
    TreeWidget(TTreeView& tree, QWidget* parent = nullptr);

    TTreeView& Tree() { return tree_; }
    TreeModel& Model() { return model_; }
    // Mirrors the store. While pumping inside a long command a changed
    // structure is shown at most about once a second (an empty list between).
    void Sync(bool pumping = false);
    // The open label editor, if any.
    QLineEdit* Editor() const { return editor_; }
    void reset() override;
    // Raised after the tree delivered an event to the store.
    std::function<void()> OnDelivered;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void Delivered();
    void StoreChange(const std::function<void()>& change);
    void NodeExpanded(const QModelIndex& index);
    void NodeCollapsed(const QModelIndex& index);
    // Matches Qt's expansion to the store below parent, descending only
    // into nodes the store shows expanded.
    void SyncExpansion(TNodeId parent, const QModelIndex& parentIndex);
    void SyncSelection();
    void SyncEditor();
    bool AncestorsExpanded(TNodeId node) const;

    TTreeView& tree_;
    TreeModel model_;
    bool syncing_ = false;
    bool inEditorCallback_ = false;
    QPointer<QLineEdit> editor_;
    std::string editorStartText_;
    qint64 lastReset_ = 0;
    uint64_t viewSeen_ = 0;
    bool viewDirty_ = true;
};

}  // namespace pellmar::qt
