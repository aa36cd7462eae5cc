#include "qt/FormView.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include "qt/Components.h"
#include "qt/QtHost.h"
#include "qt/TreeWidget.h"

namespace pellmar::qt {

namespace {
// Form sizes count the frame and caption of the window; Qt sizes its client
// area, so the frame is taken off to keep the client layout as designed.
constexpr int FrameWidth = 8;
constexpr int FrameHeight = 29;
}  // namespace

FormView::FormView(QtHost& host, TForm& form, QWidget* parent) : QDialog(parent), host_(host), form_(form) {
    setSizeGripEnabled(false);
    host_.Register(this);
}

FormView::~FormView() { host_.Unregister(this); }

QSize FormView::ClientSize(int width, int height) {
    return QSize(qMax(0, width - FrameWidth), qMax(0, height - FrameHeight));
}

void FormView::AddTree(TreeWidget* tree) {
    trees_.push_back(tree);
    tree->installEventFilter(this);
    tree->OnDelivered = [this] { Delivered(); };
}

void FormView::AddTimer(TTimer& timer) {
    auto* qtimer = new QTimer(this);
    connect(qtimer, &QTimer::timeout, this, [this, &timer] {
        timer.Tick();
        Delivered();
    });
    timers_.emplace_back(qtimer, &timer);
}

void FormView::Delivered() { host_.SyncAll(); }

void FormView::Sync(bool pumping) {
    QString caption = FromAnsi(form_.Caption);
    if (windowTitle() != caption) setWindowTitle(caption);
    if (isEnabled() != form_.Enabled) setEnabled(form_.Enabled);
    if (acceptDrops() != form_.AcceptsDroppedFiles) setAcceptDrops(form_.AcceptsDroppedFiles);
    // Sizes and position follow the form only when the form changes them,
    // so a person's resizing is kept.
    QSize minSize(form_.MinWidth, form_.MinHeight);
    if (minSize != formMinSize_) {
        formMinSize_ = minSize;
        setMinimumSize(ClientSize(minSize.width(), minSize.height()));
    }
    QSize size(form_.Width, form_.Height);
    if (size != formSize_ && size.width() > 0 && size.height() > 0) {
        formSize_ = size;
        resize(ClientSize(size.width(), size.height()));
    }
    QPoint pos(form_.Left, form_.Top);
    if (pos != formPos_) {
        formPos_ = pos;
        if (pos.x() >= 0 && pos.y() >= 0) move(pos);
    }
    for (auto& [qtimer, timer] : timers_) {
        if (qtimer->interval() != timer->Interval) qtimer->setInterval(timer->Interval);
        if (timer->Enabled != qtimer->isActive()) timer->Enabled ? qtimer->start() : qtimer->stop();
    }
    for (TreeWidget* tree : trees_) tree->Sync(pumping);
    SyncComponents(pumping);
    if (!form_.Visible && isVisible()) {
        hide();
        if (modalLoop_) modalLoop_->quit();
        emit Closed();
    }
}

void FormView::RunModal() {
    Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (form_.StayOnTop) flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    setWindowModality(Qt::ApplicationModal);
    form_.Visible = true;
    host_.SyncAll();
    show();
    raise();
    activateWindow();
    if (!trees_.empty()) trees_.front()->setFocus();
    QEventLoop loop;
    modalLoop_ = &loop;
    if (form_.Visible && isVisible()) loop.exec();
    modalLoop_ = nullptr;
    hide();
    Delivered();
}

bool FormView::ShowPopup(const QPoint& globalPos) {
    TPopupMenu* menu = form_.PopupMenu;
    if (!menu || !menu->AutoPopup || !form_.Enabled) return false;
    menu->Prepare();
    Delivered();
    QMenu qmenu(this);
    for (TMenuItem& item : menu->Items()) {
        if (item.IsSeparator()) {
            qmenu.addSeparator();
            continue;
        }
        // "&" marks the access key and "&&" shows "&" in both conventions.
        QString text = FromAnsi(item.Caption);
        QString keys = ShortCutText(item.ShortCut);
        if (!keys.isEmpty()) text += "\t" + keys;
        QAction* action = qmenu.addAction(text);
        action->setEnabled(item.Enabled);
        action->setCheckable(item.Checked);
        action->setChecked(item.Checked);
        action->setData(QVariant::fromValue(static_cast<void*>(&item)));
    }
    QAction* chosen = qmenu.exec(globalPos);
    if (chosen) {
        // Items live in a deque and keep their addresses.
        static_cast<TMenuItem*>(chosen->data().value<void*>())->Click();
    }
    Delivered();
    return true;
}

bool FormView::DeliverKey(const QKeyEvent& event) {
    TShortCut key = ShortCutOf(event);
    if (key.Key == TKey::None) return false;
    bool handled = form_.KeyDown(key);
    if (handled) Delivered();
    return handled;
}

bool FormView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* tree = qobject_cast<TreeWidget*>(watched);
        // Keys typed into the label editor stay there.
        if (tree && !tree->Editor() && DeliverKey(*static_cast<QKeyEvent*>(event))) return true;
    }
    return QDialog::eventFilter(watched, event);
}

void FormView::keyPressEvent(QKeyEvent* event) {
    if (DeliverKey(*event)) return;
    // Escape and Enter do only what the form's menu says.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FormView::contextMenuEvent(QContextMenuEvent* event) {
    if (ShowPopup(event->globalPos())) event->accept();
    else event->ignore();
}

void FormView::dragEnterEvent(QDragEnterEvent* event) {
    if (!form_.AcceptsDroppedFiles || !event->mimeData()->hasUrls()) return;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            return;
        }
}

void FormView::dropEvent(QDropEvent* event) {
    std::vector<std::string> files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) files.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    if (files.empty() || !form_.AcceptsDroppedFiles) return;
    event->acceptProposedAction();
    if (form_.OnDropFiles) form_.OnDropFiles(files);
    Delivered();
}

void FormView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    form_.Visible = true;
    // The form paints when it appears; never from inside a Qt paint event,
    // since the form's paint may rebuild its list.
    if (!painting_) {
        painting_ = true;
        form_.Paint();
        painting_ = false;
    }
    Delivered();
}

void FormView::reject() {
    // Escape never gets here (see keyPressEvent): this is the close box.
    // Inside a running command (it pumps messages) closing would pull the
    // record from under it, so the close box does nothing until it ends.
    if (host_.Pumping() || !form_.Enabled) return;
    if (form_.Visible) form_.Close();
    Delivered();
}

}  // namespace pellmar::qt
