#include "qt/TreeWidget.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include "qt/Components.h"

namespace pellmar::qt {

namespace {

// The label editor: a plain line edit that starts on the text the store's
// edit began with, and never writes into the model itself.
class LabelDelegate : public QStyledItemDelegate {
public:
    LabelDelegate(std::function<QString()> startText, std::function<void(QLineEdit*)> created, QObject* parent)
        : QStyledItemDelegate(parent), startText_(std::move(startText)), created_(std::move(created)) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* editor = new QLineEdit(parent);
        created_(editor);
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex&) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (line && !line->isModified()) {
            line->setText(startText_());
            line->selectAll();
        }
    }
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

private:
    std::function<QString()> startText_;
    std::function<void(QLineEdit*)> created_;
};

}  // namespace

TreeWidget::TreeWidget(TTreeView& tree, QWidget* parent) : QTreeView(parent), tree_(tree), model_(tree) {
    setModel(&model_);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Edits start only from the store (the window's Update Field command);
    // F2 belongs to the popup menu.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIndentation(19);
    setIconSize(QSize(16, 16));
    setAnimated(false);
    setAutoScroll(false);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setItemDelegate(new LabelDelegate([this] { return FromAnsi(editorStartText_); },
                                      [this](QLineEdit* editor) { editor_ = editor; }, this));

    // The editor opens on the text the node had when the edit began, before
    // OnEditing may have changed the node behind it.
    // The hook outlives this view inside the store, so it checks for it.
    auto windowEditing = std::make_shared<std::function<void(TNodeId, bool&)>>(std::move(tree_.OnEditing));
    QPointer<TreeWidget> self(this);
    TTreeView& store = tree_;
    tree_.OnEditing = [self, windowEditing, &store](TNodeId node, bool& allow) {
        if (self) self->editorStartText_ = std::string(store.Text(node));
        if (*windowEditing) (*windowEditing)(node, allow);
    };

    connect(this, &QTreeView::expanded, this, &TreeWidget::NodeExpanded);
    connect(this, &QTreeView::collapsed, this, &TreeWidget::NodeCollapsed);
    Sync();
}

void TreeWidget::reset() {
    QTreeView::reset();
    // Qt also resets on its own (a delayed reset after setModel), which
    // forgets the expansion; the store still knows it.
    viewDirty_ = true;
    if (!syncing_) Sync();
}

void TreeWidget::Delivered() {
    if (OnDelivered) OnDelivered();
    else Sync();
}

void TreeWidget::Sync(bool pumping) {
    if (syncing_) return;
    syncing_ = true;
    if (editor_ && tree_.EditingNode() == NoNode && !inEditorCallback_) {
        QWidget* editor = editor_;
        editor_ = nullptr;
        QTreeView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    // A long build pumps every few hundred nodes; showing every stage would
    // make it quadratic, so while pumping a new structure is shown at most
    // about once a second, and the list stays empty in between.
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    TreeModel::TChange change = model_.Refresh(pumping && now - lastReset_ < 1000);
    if (change == TreeModel::TChange::Structure && !model_.ShowsEmpty()) lastReset_ = now;
    if (change == TreeModel::TChange::Text) viewport()->update();
    QPalette colours = palette();
    QColor base = ToQColor(tree_.Color, QApplication::palette());
    if (colours.color(QPalette::Base) != base) {
        colours.setColor(QPalette::Base, base);
        setPalette(colours);
    }
    // Expansion, selection and the editor follow the store when it changed
    // them, or when the view went its own way (a refused selection).
    if (!model_.ShowsEmpty() &&
        (change == TreeModel::TChange::Structure || tree_.ViewRevision() != viewSeen_ || viewDirty_)) {
        viewSeen_ = tree_.ViewRevision();
        viewDirty_ = false;
        SyncExpansion(NoNode, QModelIndex());
        SyncSelection();
        SyncEditor();
    }
    syncing_ = false;
}

bool TreeWidget::AncestorsExpanded(TNodeId node) const {
    for (TNodeId p = tree_.Parent(node); p != NoNode; p = tree_.Parent(p))
        if (!tree_.Expanded(p)) return false;
    return true;
}

void TreeWidget::SyncExpansion(TNodeId parent, const QModelIndex& parentIndex) {
    int row = 0;
    for (TNodeId child = tree_.FirstChild(parent); child != NoNode; child = tree_.NextSibling(child), ++row) {
        if (!tree_.HasChildren(child)) continue;
        bool want = tree_.Expanded(child);
        QModelIndex index = model_.index(row, 0, parentIndex);
        if (isExpanded(index) != want) setExpanded(index, want);
        if (want) SyncExpansion(child, index);
    }
}

void TreeWidget::SyncSelection() {
    TNodeId selected = tree_.Selected();
    if (TreeModel::NodeOf(currentIndex()) == selected && (selected == NoNode || selectionModel()->isSelected(currentIndex())))
        return;
    bool was = syncing_;
    syncing_ = true;
    if (selected == NoNode) {
        selectionModel()->clear();
    } else {
        QModelIndex index = model_.IndexOf(selected);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        if (AncestorsExpanded(selected)) scrollTo(index);
    }
    syncing_ = was;
}

void TreeWidget::SyncEditor() {
    TNodeId editing = tree_.EditingNode();
    if (editing == NoNode || editor_ || inEditorCallback_) return;
    QModelIndex index = model_.IndexOf(editing);
    if (!index.isValid()) return;
    if (AncestorsExpanded(editing)) scrollTo(index);
    bool was = syncing_;
    syncing_ = true;
    edit(index, QAbstractItemView::AllEditTriggers, nullptr);  // the delegate sets editor_
    syncing_ = was;
    if (editor_) editor_->setFocus();
}

void TreeWidget::StoreChange(const std::function<void()>& change) {
    // The view made this change itself; when it was the only one, the next
    // sync need not walk the whole tree to find it.
    uint64_t before = tree_.ViewRevision();
    change();
    if (viewSeen_ == before && tree_.ViewRevision() == before + 1) viewSeen_ = before + 1;
}

void TreeWidget::NodeExpanded(const QModelIndex& index) {
    TNodeId node = TreeModel::NodeOf(index);
    if (node == NoNode) return;
    if (syncing_) return;
    if (!tree_.Expanded(node)) StoreChange([&] { tree_.Expand(node); });
    syncing_ = true;
    SyncExpansion(node, index);
    syncing_ = false;
    Delivered();
}

void TreeWidget::NodeCollapsed(const QModelIndex& index) {
    TNodeId node = TreeModel::NodeOf(index);
    if (node == NoNode || syncing_) return;
    if (tree_.Expanded(node)) StoreChange([&] { tree_.Collapse(node); });
    Delivered();
}

void TreeWidget::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    if (syncing_) return;
    TNodeId node = TreeModel::NodeOf(current);
    if (node != NoNode && node != tree_.Selected()) tree_.Select(node);
    viewDirty_ = true;
    Delivered();
}

void TreeWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // A right click selects the node under the mouse before the popup.
        TNodeId node = TreeModel::NodeOf(indexAt(event->position().toPoint()));
        if (node != NoNode && node != tree_.Selected()) {
            tree_.Select(node);
            Delivered();
        }
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void TreeWidget::keyPressEvent(QKeyEvent* event) {
    // Qt's own edit key stays unused: F2 is a menu shortcut. "*" (expand
    // everything below) is left out: a WAD tree can hold millions of nodes.
    if (event->key() == Qt::Key_F2 || event->key() == Qt::Key_Asterisk) {
        event->ignore();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TreeWidget::commitData(QWidget* editor) {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line || tree_.EditingNode() == NoNode || inEditorCallback_) return;
    inEditorCallback_ = true;
    tree_.EndEdit(line->text().toLatin1().toStdString(), false);
    inEditorCallback_ = false;
}

void TreeWidget::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (line && tree_.EditingNode() != NoNode && !inEditorCallback_) {
        // Closed without a commit: Escape cancels.
        inEditorCallback_ = true;
        tree_.EndEdit(line->text().toLatin1().toStdString(), true);
        inEditorCallback_ = false;
    }
    if (editor == editor_) editor_ = nullptr;
    QTreeView::closeEditor(editor, hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem
                                       ? QAbstractItemDelegate::NoHint
                                       : hint);
    setFocus();
    Delivered();
}

}  // namespace pellmar::qt
