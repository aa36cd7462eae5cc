// A platform form on screen: caption, enabled state and size mirrored on a
// top-level Qt window, its popup menu on a right click anywhere in it, its
// shortcut keys, dropped files, timers and modal display.
#pragma once

#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <vector>

#include "platform/Controls.h"

class QMenu;

namespace pellmar::qt {

class QtHost;
class TreeWidget;

class FormView : public QDialog {
    Q_OBJECT
public:
    FormView(QtHost& host, TForm& form, QWidget* parent = nullptr);
    ~FormView() override;

    TForm& Form() { return form_; }
    QtHost& Host() { return host_; }
    // Mirrors the form and its components; pumping: called from inside a
    // long command's message pump.
    void Sync(bool pumping = false);
    // Shows the form modally; returns once TForm::Close was called.
    void RunModal();
    // The right click: prepares the form's popup menu and shows it.
    // Returns false when the form has none or it does not pop up now.
    bool ShowPopup(const QPoint& globalPos);
    // A key press for the form's popup menu; true when some item has the key.
    bool DeliverKey(const QKeyEvent& event);
    // The size the form asks for, in Qt's client pixels.
    static QSize ClientSize(int width, int height);

signals:
    // The form was closed through TForm::Close (a command or the close box).
    void Closed();

protected:
    virtual void SyncComponents(bool pumping) { (void)pumping; }
    void AddTree(TreeWidget* tree);
    void AddTimer(TTimer& timer);
    // After a command ran: mirror everything the command may have changed.
    void Delivered();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    QtHost& host_;
    TForm& form_;
    std::vector<TreeWidget*> trees_;
    std::vector<std::pair<QTimer*, TTimer*>> timers_;
    QSize formSize_, formMinSize_;
    QPoint formPos_{-1, -1};
    QPointer<QEventLoop> modalLoop_;
    bool painting_ = false;
};

}  // namespace pellmar::qt
