// The two windows on screen: the main window's layout (load button, file
// group, quick-load toggle, tree, status bar) and the tool window (a tree
// above an empty status bar).
#pragma once

#include <QGroupBox>
#include <QLabel>

#include "main_window/Main.h"
#include "qt/Components.h"
#include "qt/FormView.h"
#include "qt/TreeWidget.h"

namespace pellmar::qt {

class MainWindowView : public FormView {
    Q_OBJECT
public:
    MainWindowView(QtHost& host, TPellmarMain& main);

    TreeWidget* Tree() { return tree_; }
    StatusBarView* StatusBar() { return status_; }
    SpeedButton* LoadButton() { return load_; }
    SpeedButton* QuickButton() { return quick_; }
    QGroupBox* FileGroup() { return group_; }
    QLabel* FileLabel() { return label_; }

protected:
    void SyncComponents(bool pumping) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TPellmarMain& main_;
    SpeedButton* load_;
    SpeedButton* quick_;
    QGroupBox* group_;
    QLabel* label_;
    TreeWidget* tree_;
    StatusBarView* status_;
};

class ToolWindowView : public FormView {
    Q_OBJECT
public:
    ToolWindowView(QtHost& host, TForm& form, TTreeView& tree, TStatusBar& statusBar, QWidget* parent);

    TreeWidget* Tree() { return tree_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TreeWidget* tree_;
    StatusBarView* status_;
};

// The fixed-pitch font of the trees.
QFont TreeFont();

}  // namespace pellmar::qt
