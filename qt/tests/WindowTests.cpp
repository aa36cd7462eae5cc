// The real windows on Qt's offscreen platform, as a person uses them.
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "main_window/Main.h"
#include "mesh_tool/MeshReorganizer.h"
#include "qt/QtHost.h"
#include "qt/Windows.h"
#include "qt/tests/TestClasses.h"
#include "wad/WadSample.h"

using namespace pellmar;
using namespace pellmar::qt;

namespace {

// Both windows as the program makes them, with the given arguments.
struct Program {
    // host is declared first so it outlives app. The other parts are held in unique_ptrs so the
    // destructor can take them down in an explicit order.
    QtHost host;
    TApplication app{host};
    std::unique_ptr<TPellmarMain> main;
    std::unique_ptr<TPellmarMeshReorganizer> tool;
    std::unique_ptr<MainWindowView> view;
    std::unique_ptr<ToolWindowView> toolView;

    // Sets up the program as main.cpp does, with a fixed ExeName. TPellmarMain is built with
    // Params already set, so a first parameter is loaded before the views exist.
    explicit Program(std::vector<std::string> params = {}) {
        app.Title = "Pellmar v1.0";
        app.ExeName = "pellmar";
        app.Params = std::move(params);
        main = std::make_unique<TPellmarMain>(app);
        tool = std::make_unique<TPellmarMeshReorganizer>(app, *main);
        view = std::make_unique<MainWindowView>(host, *main);
        toolView = std::make_unique<ToolWindowView>(host, *tool, tool->TreeView, tool->StatusBar, view.get());
        view->show();
        host.SyncAll();
    }
    // Views go first, then the tool window, and main is closed while it still exists if it is
    // still visible, which releases its loaded WAD.
    ~Program() {
        toolView.reset();
        view.reset();
        tool.reset();
        if (main->Visible) main->Close();
    }
    TreeModel& model() { return view->Tree()->Model(); }
    QModelIndex root() { return model().index(0, 0); }
    // Top-level sections are the children of the single root row: section(0) is the first one
    // under "WAD".
    QModelIndex section(int row) { return model().index(row, 0, root()); }
    // First child of parent whose text starts with prefix.
    QModelIndex child(const QModelIndex& parent, const QString& prefix) {
        for (int row = 0; row < model().rowCount(parent); ++row) {
            QModelIndex index = model().index(row, 0, parent);
            if (index.data().toString().startsWith(prefix)) return index;
        }
        return {};
    }
    void expand(const QModelIndex& index) { view->Tree()->expand(index); }
    // Scrolls first so that the rectangle is on screen and a click at its centre hits the row.
    QPoint centre(const QModelIndex& index) {
        view->Tree()->scrollTo(index);
        return view->Tree()->visualRect(index).center();
    }
    // value(i) gives an empty string when there is no panel i.
    QString panel(int i) { return view->StatusBar()->ShownTexts().value(i); }
};

// Writes the demo sample into the temporary folder. It returns an empty string if saving fails,
// and callers check for that.
QString SampleWad(const QTemporaryDir& dir, const char* name = "demo.wad") {
    QString path = dir.filePath(name);
    if (!SaveWad(MakeSampleWad(TSampleKind::Demo), QFile::encodeName(path).toStdString())) return {};
    return path;
}

std::string Std(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Opens the popup menu at a point of the tree and returns the enabled state
// of each item by its text (access keys and shortcut text dropped).
QMap<QString, bool> MenuAt(Program& p, QPoint pos, QWidget* target = nullptr) {
    QMap<QString, bool> items;
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, &items] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) items[action->text().section('\t', 0, 0).replace("&&", "\x01").remove('&').replace('\x01', '&')] = action->isEnabled();
        menu->close();
    });
    poll->start();
    QWidget* viewport = target ? target : p.view->Tree()->viewport();
    QTest::mousePress(viewport, Qt::RightButton, {}, pos);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
    QApplication::sendEvent(viewport, &event);
    QTest::mouseRelease(viewport, Qt::RightButton, {}, pos);
    return items;
}

// Calls answer with the next modal window of type T once it shows.
template <class T>
void OnNextModal(std::function<void(T*)> answer) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        auto* box = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        answer(box);
    });
    poll->start();
}

}  // namespace

class WindowTests : public QObject {
    Q_OBJECT
private slots:
    void startUpTexts() {
        Program p;
        QCOMPARE(p.view->windowTitle(), QString("Pellmar v1.0"));
        QCOMPARE(p.view->FileGroup()->title(), QString("Input Wad File"));
        QCOMPARE(p.view->FileLabel()->text(), QString("None"));
        QCOMPARE(p.view->LoadButton()->toolTip(), QString("Load Wad File"));
        QCOMPARE(p.view->QuickButton()->toolTip(), QString("Quick Wad Load"));
        QVERIFY(p.view->QuickButton()->isCheckable());
        QVERIFY(!p.view->QuickButton()->isChecked());
        QCOMPARE(p.view->LoadButton()->size(), QSize(28, 28));
        QCOMPARE(p.panel(1), QString("  Select file or right click to start"));
        // The window opens at the client size 475 by 582, with a minimum of 475 by 200.
        QCOMPARE(p.view->size(), FormView::ClientSize(475, 582));
        QCOMPARE(p.view->minimumSize(), FormView::ClientSize(475, 200));
        // The tree's font must come out fixed-pitch.
        QVERIFY(QFontInfo(p.view->Tree()->font()).fixedPitch());
        QCOMPARE(p.model().rowCount(), 0);
        // The grey file label: the palette's disabled text colour.
        QCOMPARE(p.view->FileLabel()->palette().color(QPalette::WindowText),
                 QApplication::palette().color(QPalette::Disabled, QPalette::WindowText));
    }

    void closeBoxClosesTheProgramAndReleasesTheWad() {
        QTemporaryDir dir;
        Program p({Std(SampleWad(dir))});
        QVERIFY(p.main->Wad.Loaded);
        QSignalSpy closed(p.view.get(), &FormView::Closed);
        // close must succeed, emit Closed once, mark main as not visible and unload the WAD.
        QVERIFY(p.view->close());
        QCOMPARE(closed.count(), 1);
        QVERIFY(!p.main->Visible);
        QVERIFY(!p.main->Wad.Loaded);
        QVERIFY(!p.view->isVisible());
    }

    void loadsTheFileFromTheCommandLine() {
        QTemporaryDir dir;
        QString wad = SampleWad(dir);
        QVERIFY(!wad.isEmpty());
        // Only the first parameter is loaded; the second is ignored.
        Program p({Std(wad), "ignored.wad"});
        QCOMPARE(p.view->FileLabel()->text(), wad);
        QCOMPARE(p.model().rowCount(), 1);
        QCOMPARE(p.root().data().toString(), QString("WAD"));
        // The sample gives 16 sections, from "Version: " at row 0 to "# StaticMesh: " at row 15.
        QCOMPARE(p.model().rowCount(p.root()), 16);
        QVERIFY(p.section(0).data().toString().startsWith("Version: "));
        QVERIFY(p.section(15).data().toString().startsWith("# StaticMesh: "));
        // Only the root is expanded, and it is selected.
        QVERIFY(p.view->Tree()->isExpanded(p.root()));
        QVERIFY(!p.view->Tree()->isExpanded(p.section(8)));
        QCOMPARE(p.view->Tree()->currentIndex(), p.root());
        // After a load the message panel is empty, where at start it shows the hint.
        QCOMPARE(p.panel(1), QString());
        QVERIFY(!p.view->isHidden() && p.view->isEnabled());
    }

    void rightClickOnAnimationEnablesExportAndImport() {
        QTemporaryDir dir;
        Program p({Std(SampleWad(dir))});
        QModelIndex animations = p.child(p.root(), "# Animations: ");
        p.expand(animations);
        QModelIndex animation = p.child(animations, "Animation 0001");
        QVERIFY(animation.isValid());
        QMap<QString, bool> items = MenuAt(p, p.centre(animation));
        QCOMPARE(p.main->TreeView.Selected(), TreeModel::NodeOf(animation));
        // The popup has 11 items. On an animation node the frame export and import are enabled and
        // "Update Field" isn't.
        QCOMPARE(items.size(), 11);
        QVERIFY(items["Export Animation Frames"]);
        QVERIFY(items["Import Animation Frames"]);
        QVERIFY(!items["Update Field"]);
        QVERIFY(items["Rebuild Wad"]);
        QVERIFY(items["Optimize Mesh Pointers & Data"]);
        items = MenuAt(p, p.centre(p.section(0)));
        QVERIFY(!items["Export Animation Frames"]);
        QVERIFY(!items["Import Animation Frames"]);
        QVERIFY(items["Load Wad File"]);
        // Anywhere in the window: the status bar too.
        items = MenuAt(p, QPoint(5, 5), p.view->StatusBar());
        QCOMPARE(items.size(), 11);
        QVERIFY(items["Save Wad File"]);
        // While a frames dialog runs the right click opens nothing.
        p.main->SetFramesDialogOpen(true);
        p.host.SyncAll();
        QVERIFY(!p.view->ShowPopup(QPoint(5, 5)));
        QVERIFY(!p.view->LoadButton()->isEnabled());
        p.main->SetFramesDialogOpen(false);
    }

    void f2EditsAFieldInPlace() {
        QTemporaryDir dir;
        Program p({Std(SampleWad(dir))});
        QModelIndex animations = p.child(p.root(), "# Animations: ");
        p.expand(animations);
        QModelIndex animation = p.child(animations, "Animation 0000");
        p.expand(animation);
        QModelIndex rate = p.child(animation, "~FrameRate: ");
        QVERIFY(rate.isValid());
        QString before = rate.data().toString();
        QWidget* viewport = p.view->Tree()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, p.centre(rate));
        QCOMPARE(p.main->TreeView.Selected(), TreeModel::NodeOf(rate));
        // F2 opens the editor on the bare value: the node's text with its "~FrameRate: " prefix
        // removed.
        QTest::keyClick(p.view->Tree(), Qt::Key_F2);
        QLineEdit* editor = p.view->Tree()->Editor();
        QVERIFY(editor);
        QCOMPARE(editor->text(), before.mid(QString("~FrameRate: ").size()));
        editor->selectAll();
        QTest::keyClicks(editor, "7");
        QTest::keyClick(editor, Qt::Key_Return);  // Qt commits on the next turn of the loop
        QTRY_VERIFY(!p.view->Tree()->Editor());
        // The committed value reaches the loaded WAD, and the node shows it again with its prefix.
        QCOMPARE(int(p.main->Wad.Animations[0].FrameRate), 7);
        QCOMPARE(rate.data().toString(), QString("~FrameRate: 7"));
        QVERIFY(!p.view->Tree()->Editor());

        // A value out of range is refused with its status text; Escape keeps all.
        QTest::keyClick(p.view->Tree(), Qt::Key_F2);
        editor = p.view->Tree()->Editor();
        QVERIFY(editor);
        editor->selectAll();
        // 256 is one above the 0..255 range, so the edit is refused: the message panel shows the
        // error and FrameRate stays 7.
        QTest::keyClicks(editor, "256");
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!p.view->Tree()->Editor());
        QCOMPARE(p.panel(1), QString(" Input Error: Value is not in the 0..255 range."));
        QCOMPARE(int(p.main->Wad.Animations[0].FrameRate), 7);
        QTest::keyClick(p.view->Tree(), Qt::Key_F2);
        editor = p.view->Tree()->Editor();
        QVERIFY(editor);
        QTest::keyClicks(editor, "9");
        QTest::keyClick(editor, Qt::Key_Escape);
        QTRY_VERIFY(!p.view->Tree()->Editor());
        QCOMPARE(rate.data().toString(), QString("~FrameRate: 7"));
        QCOMPARE(int(p.main->Wad.Animations[0].FrameRate), 7);

        // F2 on a section header does not edit.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, p.centre(animations));
        QTest::keyClick(p.view->Tree(), Qt::Key_F2);
        QVERIFY(!p.view->Tree()->Editor());
    }

    void aDroppedFileLoads() {
        QTemporaryDir dir;
        QString first = SampleWad(dir, "first.wad");
        Program p;
        QMimeData data;
        // Two files are dropped, a saved WAD and a .txt name that was never written, and the file
        // label shows the WAD, which is loaded.
        data.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(dir.filePath("second.txt"))});
        QDragEnterEvent enter(QPoint(50, 100), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(p.view.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(50, 100), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(p.view.get(), &drop);
        QCOMPARE(p.view->FileLabel()->text(), first);
        QCOMPARE(p.root().data().toString(), QString("WAD"));
        QCOMPARE(p.model().rowCount(p.root()), 16);
    }

    void toolWindowOpensModallyInEachMode() {
        QTemporaryDir dir;
        Program p({Std(SampleWad(dir))});
        struct Mode {
            Qt::Key key;
            QString caption, firstNode;
        };
        // Each key opens the tool window in one mode, shown by the caption and the first node of
        // its tree.
        const Mode modes[] = {{Qt::Key_F7, "Mesh Tree Modification Tool", "Mesh 00"},
                              {Qt::Key_F8, "Mesh Addition/Deletion Tool", "Mesh 00"},
                              {Qt::Key_F9, "Animation Modification Tool", "Animation 01 ==> Animation 00"}};
        for (const Mode& mode : modes) {
            bool seen = false;
            QString caption, firstNode;
            bool modal = false, onTop = false;
            QMap<QString, bool> menu;
            auto* poll = new QTimer;
            poll->setInterval(5);
            // The key press blocks while the modal tool window runs, so this poll inspects the
            // window from inside its loop, then presses Escape to close it and let keyClick
            // return.
            QObject::connect(poll, &QTimer::timeout, [&, poll] {
                if (!p.toolView->isVisible()) return;
                poll->stop();
                poll->deleteLater();
                seen = true;
                caption = p.toolView->windowTitle();
                modal = p.toolView->isModal() && QApplication::activeModalWidget() == p.toolView.get();
                onTop = p.toolView->windowFlags() & Qt::WindowStaysOnTopHint;
                firstNode = p.toolView->Tree()->Model().index(0, 0).data().toString();
                if (mode.key == Qt::Key_F8) {
                    // The tool window's own menu on a right click at its first node.
                    TreeWidget* tree = p.toolView->Tree();
                    menu = MenuAt(p, tree->visualRect(tree->Model().index(0, 0)).center(), tree->viewport());
                }
                QTest::keyClick(p.toolView->Tree(), Qt::Key_Escape);
            });
            poll->start();
            p.view->Tree()->setFocus();
            QTest::keyClick(p.view->Tree(), mode.key);
            QVERIFY2(seen, qPrintable(mode.caption));
            QCOMPARE(caption, mode.caption);
            QVERIFY(modal);
            QVERIFY(onTop);
            QCOMPARE(firstNode, mode.firstNode);
            if (mode.key == Qt::Key_F8) {
                // QMap keys come out in sorted order, so the four tool-window items are listed
                // alphabetically.
                QCOMPARE(menu.keys(), QStringList({"Add Selected Mesh", "Cancel", "Delete Selected Mesh", "Update Loaded Wad"}));
                QVERIFY(menu["Add Selected Mesh"]);
                QVERIFY(!menu["Delete Selected Mesh"]);  // mesh 0 stays
                QVERIFY(!menu["Update Loaded Wad"]);
            }
            QVERIFY(!p.toolView->isVisible());
            QVERIFY(!p.tool->Visible);
        }
    }

    void dumpWritesWhatTheCommandLineDumps() {
        QTemporaryDir dir;
        QString wad = SampleWad(dir);
        Program p({Std(wad)});
        p.view->Tree()->setFocus();
        // F4 writes the dump next to the loaded file with a .txt extension (demo.wad gives
        // demo.txt), using CRLF line ends and tab indents.
        QTest::keyClick(p.view->Tree(), Qt::Key_F4);
        QFile windowDump(dir.filePath("demo.txt"));
        QVERIFY(windowDump.open(QIODevice::ReadOnly));
        QByteArray fromWindow = windowDump.readAll();
        QVERIFY(fromWindow.startsWith("WAD\r\n\tVersion: "));
        QString cliOut = dir.filePath("cli.txt");
        QProcess cli;
        // The command-line program's dump of the same file must match the window's byte for byte;
        // it gets up to 60 s to finish.
        cli.start(PELLMAR_CLI, {"dump", wad, "-o", cliOut});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 0);
        QFile cliDump(cliOut);
        QVERIFY(cliDump.open(QIODevice::ReadOnly));
        QVERIFY(fromWindow == cliDump.readAll());
    }

    void saveAsksWithTheFileDialogAndErrorsShowInABox() {
        QTemporaryDir dir;
        QString wad = SampleWad(dir);
        Program p({Std(wad)});
        QStringList filters;
        QString folder;
        OnNextModal<QFileDialog>([&](QFileDialog* box) {
            filters = box->nameFilters();
            folder = box->directory().absolutePath();
            // The file is chosen without an extension and ends up as copy.wad. It is
            // byte-identical to the original, and the file label switches to it.
            box->selectFile(dir.filePath("copy"));
            QMetaObject::invokeMethod(box, "accept");
        });
        p.view->Tree()->setFocus();
        // Ctrl+S opens the save dialog with the Wad filter, in the loaded file's folder.
        QTest::keyClick(p.view->Tree(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(filters, QStringList({"Wad files (*.wad *.WAD)"}));
        QCOMPARE(folder, QFileInfo(wad).absolutePath());  // the loaded file's folder
        QFile original(wad), copy(dir.filePath("copy.wad"));
        QVERIFY(original.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
        QVERIFY(original.readAll() == copy.readAll());
        QCOMPARE(p.view->FileLabel()->text(), dir.filePath("copy.wad"));

        // A truncated file: the read error's text in the error box.
        QFile cut(dir.filePath("cut.wad"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        // Ten bytes are too short to read as a WAD, so the load fails and the reader's error text
        // appears in a message box.
        cut.write(QByteArray(10, '\1'));
        cut.close();
        QString error;
        OnNextModal<QMessageBox>([&](QMessageBox* box) {
            error = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        p.main->LoadWadFile(Std(cut.fileName()));
        p.host.SyncAll();
        QCOMPARE(error, QString("Read beyond end of file"));
        QVERIFY(p.view->isEnabled());  // busy mode ended
    }

    void framesExportAndImportRunThroughTheDialogs() {
        QTemporaryDir dir;
        Program p({Std(SampleWad(dir))});
        QModelIndex animations = p.child(p.root(), "# Animations: ");
        p.expand(animations);
        QModelIndex animation = p.child(animations, "Animation 0001");
        // Selecting an animation first enables the frames export that Ctrl+E runs below.
        QTest::mouseClick(p.view->Tree()->viewport(), Qt::LeftButton, {}, p.centre(animation));
        QStringList filters;
        bool locked = false;
        OnNextModal<QFileDialog>([&](QFileDialog* box) {
            filters = box->nameFilters();
            // While the frames dialog is open the menu and buttons are locked.
            locked = !p.view->ShowPopup(QPoint(5, 5)) && !p.view->LoadButton()->isEnabled();
            box->selectFile(dir.filePath("anim1"));
            QMetaObject::invokeMethod(box, "accept");
        });
        QTest::keyClick(p.view->Tree(), Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(filters, QStringList({"Animation Type 1 (*.txt *.TXT)"}));
        QVERIFY(locked);
        // "anim1" is saved as anim1.txt; after the dialog closes the load button is enabled again.
        QVERIFY(QFile::exists(dir.filePath("anim1.txt")));
        QCOMPARE(p.panel(1), QString(" Animation Saved."));
        QVERIFY(p.view->LoadButton()->isEnabled());

        QString question;
        // The import first takes the file from the dialog, then asks whether to replace the
        // animation; the nested watcher answers Yes.
        OnNextModal<QFileDialog>([&](QFileDialog* box) {
            OnNextModal<QMessageBox>([&](QMessageBox* ask) {
                question = ask->text();
                ask->button(QMessageBox::Yes)->click();
            });
            box->selectFile(dir.filePath("anim1.txt"));
            QMetaObject::invokeMethod(box, "accept");
        });
        QTest::keyClick(p.view->Tree(), Qt::Key_I, Qt::ControlModifier);
        QVERIFY(question.startsWith("Do you want to replace current Animation by "));
        QCOMPARE(p.panel(1), QString(" Animation Loaded."));
    }

    void busyModeAndQuickLoadShowOnScreen() {
        QTemporaryDir dir;
        Program p({Std(SampleWad(dir))});
        // In busy mode the window is disabled, and the status bar shows one panel with the busy
        // text on the palette's highlight colour.
        p.main->BeginBusy(2);
        p.host.SyncAll();
        QVERIFY(!p.view->isEnabled());
        QCOMPARE(p.view->StatusBar()->ShownTexts(), QStringList({"   --- Rebuilding Wad ---"}));
        QCOMPARE(p.view->StatusBar()->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Highlight));
        // The busy timer runs on a 500 ms QTimer and clears the message panel.
        p.main->StatusBar.Panels[1].Text = "x";
        // The wait allows up to 2000 ms for the 500 ms busy timer to clear the panel.
        QTRY_COMPARE_WITH_TIMEOUT(p.main->StatusBar.Panels[1].Text, std::string(), 2000);
        p.main->EndBusy();
        p.host.SyncAll();
        QVERIFY(p.view->isEnabled());
        // EndBusy enables the window again and brings back both panels.
        QCOMPARE(p.view->StatusBar()->ShownTexts().size(), 2);

        // The quick-load toggle rebuilds without the four long lists.
        QModelIndex frames = p.child(p.root(), "# Frames: ");
        QVERIFY(p.model().rowCount(frames) > 0);
        // Pressing the toggle sets QuickLoadSB.Down and rebuilds the tree with an empty frames
        // list; pressing it again fills the list again.
        QTest::mouseClick(p.view->QuickButton(), Qt::LeftButton);
        QVERIFY(p.main->QuickLoadSB.Down);
        QVERIFY(p.view->QuickButton()->isChecked());
        frames = p.child(p.root(), "# Frames: ");
        QCOMPARE(p.model().rowCount(frames), 0);
        QTest::mouseClick(p.view->QuickButton(), Qt::LeftButton);
        QVERIFY(!p.view->QuickButton()->isChecked());
        QVERIFY(p.model().rowCount(p.child(p.root(), "# Frames: ")) > 0);
    }

    // In the mesh tree tool window, Ctrl+O on mesh 01 changes the list, which tints the tree
    // background to 255,235,215 and enables MenuItem05. Escape then cancels the change.
    void toolWindowEditsTintTheList() {
        QTemporaryDir dir;
        Program p({Std(SampleWad(dir))});
        QStringList items;
        QColor tint;
        bool updateEnabled = false;
        auto* poll = new QTimer;
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            if (!p.toolView->isVisible()) return;
            poll->stop();
            poll->deleteLater();
            TreeWidget* tree = p.toolView->Tree();
            QModelIndex mesh1 = tree->Model().index(0, 0, tree->Model().index(0, 0));
            QVERIFY(mesh1.data().toString().startsWith("Mesh 01: ("));
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(mesh1).center());
            QTest::keyClick(tree, Qt::Key_O, Qt::ControlModifier);  // Pop
            tint = tree->palette().color(QPalette::Base);
            updateEnabled = p.tool->MenuItem05.Enabled;
            QTest::keyClick(tree, Qt::Key_Escape);
        });
        poll->start();
        QTest::keyClick(p.view->Tree(), Qt::Key_F7);
        QCOMPARE(tint, QColor(255, 235, 215));
        QVERIFY(updateEnabled);
        // Cancel dropped the edit: the loaded WAD is as it was.
        QVERIFY(!p.tool->Visible);
        // The mesh tree still equals a freshly made sample's.
        QCOMPARE(p.main->Wad.MeshTree[0], MakeSampleWad(TSampleKind::Demo).MeshTree[0]);
    }
};

// Registered at static initialisation like BindingTests, so the same test program runs both
// classes.
static const bool registered = pellmar::qt::test::Register<WindowTests>();

#include "WindowTests.moc"
