// pellmar: the desktop window. Starts as the tool always has: the
// application titled "Pellmar v1.0", the main window (which loads the first
// argument), then the tool window, then the message loop until the main
// window closes.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "main_window/Main.h"
#include "mesh_tool/MeshReorganizer.h"
#include "qt/Images.h"
#include "qt/QtHost.h"
#include "qt/Windows.h"

using namespace pellmar;

namespace {

// Printed only for --help or -h; the three environment variables it lists are the ones main reads
// further down.
const char* const Usage =
    "Usage: pellmar [FILE.wad]\n"
    "Opens the WAD file in the Pellmar window (or an empty window).\n"
    "Right click anywhere in the window for the commands.\n"
    "\n"
    "Environment:\n"
    "  PELLMAR_SCREENSHOT=FILE.png  save a picture of the window once shown, then quit\n"
    "  PELLMAR_EXPAND='A|B'         before showing, expand the first node whose text\n"
    "                               starts with A, then B, ... and select the last\n"
    "  PELLMAR_TIME_TO_TREE=1       print the time from start to the first painted\n"
    "                               tree of the loaded file, then quit\n"
    "Without a display, run it under xvfb-run, or set QT_QPA_PLATFORM=offscreen.\n";

// Waits for the tree's first paint that shows the loaded nodes.
class FirstTreePaint : public QObject {
public:
    FirstTreePaint(qt::TreeWidget* tree, std::function<void()> done) : tree_(tree), done_(std::move(done)) {
        tree_->viewport()->installEventFilter(this);
    }
    // Fires at most once, and only on a paint after the model has stopped showing its empty state
    // and has at least one top-level row, so the paint of the empty window before the load doesn't
    // count. done_ is queued with a zero-delay timer so it runs after this paint finishes, and the
    // event is always passed on.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !fired_ && !tree_->Model().ShowsEmpty() &&
            tree_->Model().rowCount() > 0) {
            fired_ = true;
            QTimer::singleShot(0, this, done_);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    qt::TreeWidget* tree_;
    std::function<void()> done_;
    bool fired_ = false;
};

// Expands and selects the first node starting with each prefix, in turn.
void ExpandNodes(TTreeView& tree, const QByteArray& prefixes) {
    // Each prefix is looked for in node id order, and the first match is expanded with all its
    // ancestors and then selected, so with 'A|B' the node found for B ends up selected. An empty
    // prefix, as in 'A||B', matches nothing, and a prefix no node starts with leaves the expansion
    // and selection as they were.
    for (const QByteArray& prefix : prefixes.split('|')) {
        for (TNodeId node = 0; node < tree.Count(); ++node) {
            if (prefix.isEmpty() || !tree.Text(node).starts_with(std::string_view(prefix.constData(), prefix.size())))
                continue;
            // Walks from the node itself up to the top node, whose parent is NoNode, so the match
            // ends up both visible and open.
            for (TNodeId up = node; up != NoNode; up = tree.Parent(up)) tree.Expand(up);
            tree.Select(node);
            break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    // The help flags are checked before QApplication exists, so --help works with no display at
    // all.
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(Usage, stdout);
            return 0;
        }

    QApplication qapp(argc, argv);  // takes Qt's own options out of the arguments
    // Quitting is tied to the main view's Closed signal instead, so closing or hiding the tool
    // window never ends the loop.
    qapp.setQuitOnLastWindowClosed(false);
    qt::QtHost host;
    TApplication app(host);
    app.Title = "Pellmar v1.0";
    host.Title = QString::fromLatin1(app.Title.c_str());
    QApplication::setApplicationName(host.Title);
    QApplication::setWindowIcon(QIcon(qt::NodeImage(1)));
    app.ExeName = QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
    QStringList arguments = QCoreApplication::arguments();
    // Params are taken from Qt's list after QApplication has removed its own options, and are
    // encoded as local file names.
    for (qsizetype i = 1; i < arguments.size(); ++i) app.Params.push_back(QFile::encodeName(arguments[i]).toStdString());

    TPellmarMain main(app);  // loads the first argument while it is created
    TPellmarMeshReorganizer tool(app, main);
    qt::MainWindowView mainView(host, main);
    // Parented to the main view, so the tool window belongs to it.
    qt::ToolWindowView toolView(host, tool, tool.TreeView, tool.StatusBar, &mainView);
    QObject::connect(&mainView, &qt::FormView::Closed, &qapp, &QApplication::quit);

    QByteArray screenshot = qgetenv("PELLMAR_SCREENSHOT");
    std::unique_ptr<FirstTreePaint> timing;
    if (!qgetenv("PELLMAR_TIME_TO_TREE").isEmpty()) {
        // The lambda captures main's locals by reference, which stay alive because it can only run
        // inside qapp.exec below.
        timing = std::make_unique<FirstTreePaint>(mainView.Tree(), [&] {
            std::printf("first painted tree after %lld ms (%d nodes)\n", static_cast<long long>(sinceStart.elapsed()),
                        int(main.TreeView.Count()));
            std::fflush(stdout);
            qapp.quit();
        });
    }
    mainView.show();
    // Runs after show, and SyncAll then pushes the store's new expansion and selection to the
    // widgets.
    if (QByteArray expand = qgetenv("PELLMAR_EXPAND"); !expand.isEmpty()) {
        ExpandNodes(main.TreeView, expand);
        host.SyncAll();
    }
    if (!screenshot.isEmpty()) {
        // The 500 ms delay gives the window time to paint before it is grabbed. The exit code is 0
        // if the PNG was saved and 1 if it wasn't.
        QTimer::singleShot(500, &mainView, [&] {
            bool saved = mainView.grab().save(QFile::decodeName(screenshot), "PNG");
            if (!saved) std::fprintf(stderr, "pellmar: cannot save %s\n", screenshot.constData());
            qapp.exit(saved ? 0 : 1);
        });
    }
    int result = qapp.exec();
    if (main.Visible) main.Close();  // releases the loaded WAD
    return result;
}
