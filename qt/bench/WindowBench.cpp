// pellmar_window_bench FILE.wad: the desktop window with every node of the
// loaded file's tree on show. Starts the windows as the program does, waits
// for the first painted tree, expands the whole tree, then scrolls it from
// top to bottom in 200 steps, painting each, and prints the times and the
// longest pause. Run it with QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "main_window/Main.h"
#include "mesh_tool/MeshReorganizer.h"
#include "qt/QtHost.h"
#include "qt/Windows.h"

using namespace pellmar;

namespace {

class FirstPaint : public QObject {
public:
    explicit FirstPaint(qt::TreeWidget* tree) : tree_(tree) { tree_->viewport()->installEventFilter(this); }
    bool Painted() const { return painted_; }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !tree_->Model().ShowsEmpty() && tree_->Model().rowCount() > 0)
            painted_ = true;
        return QObject::eventFilter(watched, event);
    }

private:
    qt::TreeWidget* tree_;
    bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    if (argc < 2) {
        std::fputs("usage: pellmar_window_bench FILE.wad\n", stderr);
        return 2;
    }
    QApplication qapp(argc, argv);
    qapp.setQuitOnLastWindowClosed(false);
    qt::QtHost host;
    TApplication app(host);
    app.Title = "Pellmar v1.0";
    app.Params.push_back(QFile::encodeName(QCoreApplication::arguments().value(1)).toStdString());

    TPellmarMain main(app);
    TPellmarMeshReorganizer tool(app, main);
    qt::MainWindowView mainView(host, main);
    qt::ToolWindowView toolView(host, tool, tool.TreeView, tool.StatusBar, &mainView);
    qt::TreeWidget* tree = mainView.Tree();
    FirstPaint paint(tree);
    mainView.show();
    while (!paint.Painted()) qapp.processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 firstPaint = clock.elapsed();

    // Every node of the tree on show, expanded in the view as a person's
    // expand-all does; the widget hands each expansion to the store.
    QElapsedTimer step;
    step.start();
    tree->expandAll();
    tree->viewport()->repaint();
    qapp.processEvents();
    const qint64 expandAll = step.elapsed();

    QScrollBar* bar = tree->verticalScrollBar();
    const int steps = 200;
    std::vector<qint64> pauses;
    step.start();
    for (int i = 1; i <= steps; ++i) {
        QElapsedTimer one;
        one.start();
        bar->setValue(static_cast<int>(static_cast<int64_t>(bar->maximum()) * i / steps));
        tree->viewport()->repaint();
        qapp.processEvents();
        pauses.push_back(one.nsecsElapsed() / 1000);
    }
    const qint64 scroll = step.elapsed();
    std::sort(pauses.begin(), pauses.end());

    std::printf("  nodes in the tree: %d; rows on show after expanding all: %d scroll positions\n",
                int(main.TreeView.Count()), bar->maximum() + 1);
    std::printf("  start to first painted tree: %lld ms\n", static_cast<long long>(firstPaint));
    std::printf("  expand the whole tree and paint it: %lld ms\n", static_cast<long long>(expandAll));
    std::printf("  scroll top to bottom in %d painted steps: %lld ms (median step %.1f ms, longest %.1f ms)\n", steps,
                static_cast<long long>(scroll), pauses[pauses.size() / 2] / 1000.0, pauses.back() / 1000.0);
    std::fflush(stdout);
    if (main.Visible) main.Close();
    return 0;
}
