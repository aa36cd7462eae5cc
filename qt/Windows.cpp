/*
 * Builds the main window and the tool window from Qt widgets placed by hand. Each constructor
 * creates child widgets over the form's components, registers its tree (and, for the main window,
 * its timer) with FormView, then calls Sync. resizeEvent recomputes absolute geometry from the
 * window size. SyncComponents copies captions and colours onto the widgets on each sync, setting
 * text only when it differs.
 */
#include "qt/Windows.h"

#include <QResizeEvent>

#include "qt/Images.h"

namespace pellmar::qt {

// If Courier New is missing, the TypeWriter hint and fixed pitch let Qt fall back to another
// monospace font.
QFont TreeFont() {
    QFont font("Courier New");
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(11);
    return font;
}

MainWindowView::MainWindowView(QtHost& host, TPellmarMain& main) : FormView(host, main), main_(main) {
    setWindowFlags(Qt::Window);
    QFont font = this->font();
    font.setPixelSize(11);
    setFont(font);
    // Speed-button clicks run FormView's after-command mirroring.
    auto delivered = [this] { Delivered(); };
    load_ = new SpeedButton(main.LoadFileSB, LoadFileIcon(), delivered, this);
    quick_ = new SpeedButton(main.QuickLoadSB, QuickLoadIcon(), delivered, this);
    group_ = new QGroupBox(this);
    label_ = new QLabel(group_);
    label_->setTextFormat(Qt::PlainText);
    tree_ = new TreeWidget(main.TreeView, this);
    tree_->setFont(TreeFont());
    status_ = new StatusBarView(main.StatusBar, this);
    AddTree(tree_);
    AddTimer(main.Timer);
    Sync();
}

void MainWindowView::SyncComponents(bool) {
    load_->Sync();
    quick_->Sync();
    QString title = FromAnsi(main_.InFileG.Caption);
    // Comparing first avoids a relayout when nothing changed.
    if (group_->title() != title) group_->setTitle(title);
    SetTextColour(group_, main_.InFileG.FontColor);
    SetBackground(group_, clMenu);
    QString file = FromAnsi(main_.InFileT.Caption);
    if (label_->text() != file) label_->setText(file);
    SetTextColour(label_, main_.InFileT.FontColor);
    SetTextColour(tree_, clMenuText);
    status_->Sync();
}

void MainWindowView::resizeEvent(QResizeEvent* event) {
    FormView::resizeEvent(event);
    // Anchored as designed for a 467 x 553 client area.
    int w = width(), h = height();
    load_->move(8, 13);
    group_->setGeometry(40, 8, qMax(0, w - 78), 33);
    label_->setGeometry(16, 15, qMax(0, w - 78 - 24), 15);
    quick_->move(w - 34, 13);
    // qMax keeps heights and widths at zero or more when the window shrinks below the fixed parts.
    tree_->setGeometry(0, 48, w, qMax(0, h - 48 - 21));
    status_->setGeometry(0, h - 21, w, 21);
}

ToolWindowView::ToolWindowView(QtHost& host, TForm& form, TTreeView& tree, TStatusBar& statusBar, QWidget* parent)
    : FormView(host, form, parent) {
    tree_ = new TreeWidget(tree, this);
    tree_->setFont(TreeFont());
    status_ = new StatusBarView(statusBar, this);
    AddTree(tree_);
    Sync();
}

void ToolWindowView::resizeEvent(QResizeEvent* event) {
    FormView::resizeEvent(event);
    int w = width(), h = height();
    // The tree takes everything above the 21-pixel status bar.
    tree_->setGeometry(0, 0, w, qMax(0, h - 21));
    status_->setGeometry(0, h - 21, w, 21);
}

}  // namespace pellmar::qt
