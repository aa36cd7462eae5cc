// The Qt binding against plain platform objects: model, expansion,
// selection, label editor, popup menu, keys, timer and drops.
#include <QApplication>
#include <QContextMenuEvent>
#include <QSignalSpy>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "qt/Components.h"
#include "qt/QtHost.h"
#include "qt/Windows.h"
#include "qt/tests/TestClasses.h"

using namespace pellmar;
using namespace pellmar::qt;

namespace {

// A form with a tree, a status bar and a popup menu, shown through the
// tool window's view (which needs nothing else).
struct Fixture {
    // Members are built in declaration order, so host comes before app and app before form. view
    // is declared last, so it is destroyed before the tree, status bar and form it points to.
    QtHost host;
    TApplication app{host};
    TForm form{app};
    TTreeView tree;
    TStatusBar status;
    TPopupMenu menu;
    std::unique_ptr<ToolWindowView> view;
    TNodeId root = NoNode, a = NoNode, a1 = NoNode, b = NoNode;

    // Builds root with children a and b, and a1 under a with a1x under it. Nothing is expanded, so
    // only root shows until a test expands it.
    Fixture() {
        form.Caption = "Test form";
        form.Width = 333;
        form.Height = 569;
        form.PopupMenu = &menu;
        root = tree.AddChild(NoNode, "root");
        a = tree.AddChild(root, "a");
        a1 = tree.AddChild(a, "a1");
        tree.AddChild(a1, "a1x");
        b = tree.AddChild(root, "b");
        // A null parent makes the tool view a top-level window of its own.
        view = std::make_unique<ToolWindowView>(host, form, tree, status, nullptr);
        view->show();
        // The store changes nothing on screen by itself; SyncAll copies its state into the
        // widgets, which is why the tests call it after each store change.
        host.SyncAll();
    }
    TreeWidget* widget() { return view->Tree(); }
    QModelIndex index(TNodeId node) { return widget()->Model().IndexOf(node); }
    // The point is in viewport coordinates and only lands on the node when all its ancestors are
    // expanded.
    QPoint centre(TNodeId node) { return widget()->visualRect(index(node)).center(); }
};

// Runs `inspect` on the popup menu as soon as it shows, then closes it or
// triggers the action whose text starts with `choose`.
void OnNextMenu(std::function<void(QMenu*)> inspect, QString choose = {}) {
    // The popup blocks the call that opens it, so a 5 ms timer started beforehand finds the menu
    // once it is visible. The timer then stops and deletes itself, so it acts on one menu only.
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, inspect, choose] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        inspect(menu);
        // With an empty choose, or with no action text starting with it, the loop finds nothing
        // and the menu is closed untouched. Otherwise Return triggers the action made active.
        for (QAction* action : menu->actions())
            if (!choose.isEmpty() && action->text().startsWith(choose)) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        menu->close();
    });
    poll->start();
}

// Sends the context-menu event by hand between the press and the release, so the widget sees the
// same order of events as a real right click.
void RightClick(QWidget* widget, QPoint pos) {
    QTest::mousePress(widget, Qt::RightButton, {}, pos);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &event);
    QTest::mouseRelease(widget, Qt::RightButton, {}, pos);
}

}  // namespace

class BindingTests : public QObject {
    Q_OBJECT
private slots:
    // FilterToQt takes description|pattern pairs and puts each pattern into its description's
    // brackets: "Wad files (*.wad)|*.WAD" becomes "Wad files (*.wad *.WAD)", and "(*.*)" with
    // pattern "*.*" stays as it is. Pairs are joined with ";;". ShortCutOf turns key events back
    // into the same TShortCut values.
    void conversions() {
        QCOMPARE(FilterToQt("Wad files (*.wad)|*.WAD"), QString("Wad files (*.wad *.WAD)"));
        QCOMPARE(FilterToQt("Animation Type 1 (*.txt)|*.TXT|All (*.*)|*.*"),
                 QString("Animation Type 1 (*.txt *.TXT);;All (*.*)"));
        QCOMPARE(ShortCutText({TKey::F2, false}), QString("F2"));
        QCOMPARE(ShortCutText({LetterKey('S'), true}), QString("Ctrl+S"));
        QCOMPARE(ShortCutText({TKey::Up, true}), QString("Ctrl+Up"));
        QCOMPARE(ShortCutText({TKey::Insert, false}), QString("Ins"));
        QKeyEvent ctrlE(QEvent::KeyPress, Qt::Key_E, Qt::ControlModifier);
        QVERIFY((ShortCutOf(ctrlE) == TShortCut{LetterKey('E'), true}));
        QKeyEvent f11(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier);
        QVERIFY((ShortCutOf(f11) == TShortCut{TKey::F11, false}));
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QVERIFY((ShortCutOf(del) == TShortCut{TKey::Delete, false}));
        QCOMPARE(ToQColor(RGBColor(255, 235, 215), QPalette()), QColor(255, 235, 215));
    }

    // The model reads the store directly: rows are the children of a node, and NodeOf maps an
    // index back to its node id.
    void modelReadsTheStore() {
        Fixture f;
        TreeModel& model = f.widget()->Model();
        QCOMPARE(model.rowCount(), 1);
        QModelIndex root = model.index(0, 0);
        QCOMPARE(root.data().toString(), QString("root"));
        QCOMPARE(model.rowCount(root), 2);
        QModelIndex a = model.index(0, 0, root);
        QCOMPARE(TreeModel::NodeOf(a), f.a);
        QCOMPARE(model.parent(a), root);
        QCOMPARE(model.index(1, 0, root).data().toString(), QString("b"));
        QVERIFY(model.hasChildren(a));
        QVERIFY(!model.hasChildren(model.index(1, 0, root)));
        QVERIFY(!model.index(2, 0, root).isValid());
        // Node images come from the store's image index.
        f.tree.OnGetImageIndex = [&](TNodeId node) { return f.tree.HasChildren(node) ? 1 : 2; };
        // OnGetImageIndex is set after the view exists and is still used, so the image is looked
        // up each time the decoration is read.
        QCOMPARE(a.data(Qt::DecorationRole).value<QPixmap>().size(), QSize(16, 16));
        QVERIFY(!model.index(0, 0, a).data(Qt::DecorationRole).isNull());

        // A changed text repaints without a reset; a new node resets.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // A rename keeps the row structure, so no reset is emitted (the count stays 0), while the
        // new child "c" below causes exactly one reset.
        f.tree.SetText(f.b, "b renamed");
        f.host.SyncAll();
        QCOMPARE(resets.count(), 0);
        QCOMPARE(model.index(1, 0, root).data().toString(), QString("b renamed"));
        f.tree.AddChild(f.root, "c");
        f.host.SyncAll();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(model.rowCount(model.index(0, 0)), 3);
        // Cleared store: no stale rows.
        f.tree.Clear();
        f.host.SyncAll();
        QCOMPARE(model.rowCount(), 0);
    }

    void expansionAndSelectionBothWays() {
        Fixture f;
        TreeWidget* w = f.widget();
        // Store -> view, kept through a reset.
        f.tree.Expand(f.root);
        f.tree.Expand(f.a);
        f.tree.Select(f.a1);
        f.host.SyncAll();
        QVERIFY(w->isExpanded(f.index(f.root)));
        QVERIFY(w->isExpanded(f.index(f.a)));
        QCOMPARE(TreeModel::NodeOf(w->currentIndex()), f.a1);
        // This new child resets the model, yet a stays expanded and a1 stays current, while b
        // stays closed because the store never expanded it.
        f.tree.AddChild(f.b, "b1");
        f.host.SyncAll();
        QVERIFY(w->isExpanded(f.index(f.a)));
        QVERIFY(!w->isExpanded(f.index(f.b)));
        QCOMPARE(TreeModel::NodeOf(w->currentIndex()), f.a1);
        // View -> store.
        w->collapse(f.index(f.a));
        QVERIFY(!f.tree.Expanded(f.a));
        w->expand(f.index(f.b));
        QVERIFY(f.tree.Expanded(f.b));
        // A child the store had expanded shows expanded when its parent opens.
        f.tree.Expand(f.a1);
        w->expand(f.index(f.a));
        QVERIFY(w->isExpanded(f.index(f.a1)));

        // "*" would expand a whole subtree; here it does nothing.
        w->collapse(f.index(f.a));
        w->setCurrentIndex(f.index(f.root));
        // Qt's expand-all key on root must reach neither the store nor the view.
        QTest::keyClick(w, Qt::Key_Asterisk);
        QVERIFY(!f.tree.Expanded(f.a));
        QVERIFY(!w->isExpanded(f.index(f.a)));

        int changing = 0;
        bool allow = true;
        // OnChanging runs once before each selection change, and setting ok to false cancels it.
        f.tree.OnChanging = [&](TNodeId, bool& ok) {
            ++changing;
            ok = allow;
        };
        QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, f.centre(f.b));
        QCOMPARE(f.tree.Selected(), f.b);
        QCOMPARE(changing, 1);
        // A refused change leaves both on the old node.
        allow = false;
        QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, f.centre(f.a));
        QCOMPARE(f.tree.Selected(), f.b);
        QCOMPARE(TreeModel::NodeOf(w->currentIndex()), f.b);
    }

    void rightClickSelectsThenPopsUpPreparedMenu() {
        Fixture f;
        f.tree.Expand(f.root);
        f.host.SyncAll();
        TNodeId selectedAtPopup = NoNode;
        int clicked = 0;
        // "&&" in the caption must survive, and the shortcut is shown after a tab, as in "&Run &&
        // stop\tF3".
        TMenuItem& run = f.menu.Add("MenuItem01", 1, "&Run && stop", {TKey::F3, false});
        f.menu.AddSeparator("N1");
        TMenuItem& off = f.menu.Add("MenuItem02", 2, "&Off", {LetterKey('S'), true});
        // Tag tells the items apart: choosing "&Run" sets clicked to 1.
        run.OnClick = off.OnClick = [&](TMenuItem& item) { clicked = item.Tag; };
        // OnPopup runs before the menu shows. It already sees b selected by the right click, and
        // its Enabled and Checked changes show in this same popup.
        f.menu.OnPopup = [&] {
            selectedAtPopup = f.tree.Selected();
            off.Enabled = false;
            off.Checked = true;
        };
        QStringList texts;
        QList<bool> enabled;
        OnNextMenu(
            [&](QMenu* menu) {
                for (QAction* action : menu->actions()) {
                    texts << (action->isSeparator() ? "-" : action->text());
                    enabled << action->isEnabled();
                }
            },
            "&Run");
        RightClick(f.widget()->viewport(), f.centre(f.b));
        QCOMPARE(selectedAtPopup, f.b);
        QCOMPARE(texts, QStringList({"&Run && stop\tF3", "-", "&Off\tCtrl+S"}));
        // The separator counts as enabled, so only "&Off", disabled in OnPopup, reads false.
        QCOMPARE(enabled, QList<bool>({true, true, false}));
        QCOMPARE(clicked, 1);

        // Without AutoPopup nothing opens and nothing is prepared.
        f.menu.AutoPopup = false;
        selectedAtPopup = NoNode;
        // ShowPopup returns false and OnPopup never runs.
        QVERIFY(!f.view->ShowPopup(QPoint(10, 10)));
        QCOMPARE(selectedAtPopup, NoNode);
    }

    void shortcutKeysPrepareThenRunEnabledItems() {
        Fixture f;
        std::vector<std::string> log;
        TMenuItem& edit = f.menu.Add("MenuItem09", 9, "Update &Field", {TKey::F2, false});
        TMenuItem& up = f.menu.Add("MenuItem03", 3, "U&p", {TKey::Up, true});
        edit.OnClick = up.OnClick = [&](TMenuItem& item) { log.push_back("click " + std::to_string(item.Tag)); };
        bool enable = true;
        // A shortcut key first runs OnPopup, then clicks the item only if it is still enabled, so
        // OnPopup decides each time.
        f.menu.OnPopup = [&] {
            log.push_back("popup");
            edit.Enabled = up.Enabled = enable;
        };
        f.widget()->setFocus();
        QTest::keyClick(f.widget(), Qt::Key_F2);
        QTest::keyClick(f.widget(), Qt::Key_Up, Qt::ControlModifier);
        // F2 and Ctrl+Up each give one popup then one click, in key order.
        QCOMPARE(log, (std::vector<std::string>{"popup", "click 9", "popup", "click 3"}));
        log.clear();
        enable = false;
        QTest::keyClick(f.widget(), Qt::Key_F2);
        // A disabled item gets its popup call but no click.
        QCOMPARE(log, (std::vector<std::string>{"popup"}));
        // Keys no item has go to the tree as usual.
        log.clear();
        // Down belongs to no item, so OnPopup isn't called and the tree moves as usual.
        QTest::keyClick(f.widget(), Qt::Key_Down);
        QVERIFY(log.empty());
    }

    void labelEditorCommitsAndCancels() {
        Fixture f;
        f.tree.Expand(f.root);
        f.tree.ReadOnly = false;
        // As field editing does: the editor opens on the bare value while the
        // node behind it shows the full text again.
        f.tree.SetText(f.b, "30");
        // The editor shows "30", the text the node had when editing began, while OnEditing puts
        // the full text back on the node underneath.
        f.tree.OnEditing = [&](TNodeId node, bool&) { f.tree.SetText(node, "~FrameRate: 30"); };
        std::string edited;
        // OnEdited gets the typed value and may rewrite it; the rewritten text is stored, so
        // typing "12" stores "~FrameRate: 12".
        f.tree.OnEdited = [&](TNodeId, std::string& text) {
            edited = text;
            text = "~FrameRate: " + text;
        };
        // The tree view wraps OnEditing when it is made; re-made here.
        f.view = std::make_unique<ToolWindowView>(f.host, f.form, f.tree, f.status, nullptr);
        f.view->show();
        QVERIFY(f.tree.BeginEdit(f.b));
        f.host.SyncAll();
        QLineEdit* editor = f.widget()->Editor();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QString("30"));
        QCOMPARE(f.tree.Text(f.b), std::string_view("~FrameRate: 30"));
        editor->selectAll();
        QTest::keyClicks(editor, "12");
        QTest::keyClick(editor, Qt::Key_Return);  // Qt commits on the next turn of the loop
        // QTRY polls until the queued commit has reached OnEdited.
        QTRY_COMPARE(QString::fromStdString(edited), QString("12"));
        QCOMPARE(f.tree.Text(f.b), std::string_view("~FrameRate: 12"));
        QCOMPARE(f.tree.EditingNode(), NoNode);
        QVERIFY(!f.widget()->Editor());

        // Escape closes without OnEdited.
        edited.clear();
        // OnEditing writes "~FrameRate: 30" again when this edit begins, so after Escape the node
        // shows that text rather than "12", and OnEdited never runs.
        f.tree.SetText(f.b, "12");
        QVERIFY(f.tree.BeginEdit(f.b));
        f.host.SyncAll();
        editor = f.widget()->Editor();
        QVERIFY(editor);
        QTest::keyClicks(editor, "99");
        QTest::keyClick(editor, Qt::Key_Escape);
        QTRY_VERIFY(!f.widget()->Editor());
        QVERIFY(edited.empty());
        QCOMPARE(f.tree.EditingNode(), NoNode);
        QCOMPARE(f.tree.Text(f.b), std::string_view("~FrameRate: 30"));
        // F2 never opens Qt's own editor.
        f.widget()->setFocus();
        // No menu item here has F2, so the key reaches the tree, and the tree still opens no
        // editor.
        QTest::keyClick(f.widget(), Qt::Key_F2);
        QVERIFY(!f.widget()->Editor());
    }

    void formStateTimerAndDrops() {
        Fixture f;
        QCOMPARE(f.view->windowTitle(), QString("Test form"));
        // The form's Width and Height (333 by 569) give the window size through ClientSize.
        QCOMPARE(f.view->size(), FormView::ClientSize(333, 569));
        f.form.Caption = "Renamed";
        f.form.Enabled = false;
        f.host.SyncAll();
        QCOMPARE(f.view->windowTitle(), QString("Renamed"));
        QVERIFY(!f.view->isEnabled());

        TTimer timer;
        int ticks = 0;
        timer.OnTimer = [&] { ++ticks; };
        timer.Interval = 10;
        timer.Enabled = true;
        // A timer belongs to a form view; the main window view owns one.
        struct TimedView : ToolWindowView {
            TimedView(Fixture& f, TTimer& t) : ToolWindowView(f.host, f.form, f.tree, f.status, nullptr) { AddTimer(t); }
        } timed(f, timer);
        // Interval 10 means ticks every 10 ms once synced. After Enabled is set to false and
        // synced, a 50 ms wait (five intervals) must add no tick.
        f.host.SyncAll();
        QTRY_VERIFY(ticks >= 2);
        timer.Enabled = false;
        f.host.SyncAll();
        int stopped = ticks;
        QTest::qWait(50);
        QCOMPARE(ticks, stopped);

        // The form is enabled again before the drop test, which checks that it receives the drop.
        f.form.Enabled = true;
        std::vector<std::string> dropped;
        f.form.OnDropFiles = [&](const std::vector<std::string>& files) { dropped = files; };
        // AcceptsDroppedFiles reaches the widget's acceptDrops only through SyncAll.
        f.form.AcceptsDroppedFiles = true;
        f.host.SyncAll();
        QVERIFY(f.view->acceptDrops());
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile("/x/one.wad"), QUrl::fromLocalFile("/x/two.wad")});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(f.view.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(f.view.get(), &drop);
        // The dropped URLs become local paths, in the order they were dropped.
        QCOMPARE(dropped, (std::vector<std::string>{"/x/one.wad", "/x/two.wad"}));
    }

    void modalFormReturnsWhenClosed() {
        Fixture f;
        f.view->hide();
        int closes = 0;
        f.form.OnClose = [&] { ++closes; };
        // The Escape shortcut closes the form through its menu item, which is how the modal run
        // below ends.
        TMenuItem& cancel = f.menu.Add("MenuItem06", -1, "&Cancel", {TKey::Escape, false});
        cancel.OnClick = [&](TMenuItem&) { f.form.Close(); };
        bool wasModal = false;
        // ShowModal doesn't return until the form closes, so this zero-delay timer runs inside its
        // loop, checks the modal state, then presses Escape.
        QTimer::singleShot(0, [&] {
            wasModal = f.view->isVisible() && f.view->isModal() && f.form.Modal;
            QTest::keyClick(f.widget(), Qt::Key_Escape);
        });
        f.form.ShowModal();
        QVERIFY(wasModal);
        QCOMPARE(closes, 1);
        QVERIFY(!f.view->isVisible());
        QVERIFY(!f.form.Visible);
        // The close box closes through the form too.
        QTimer::singleShot(0, [&] { f.view->close(); });
        f.form.ShowModal();
        QCOMPARE(closes, 2);
    }
};

// Runs during static initialisation, so the class is in the list before TestMain's main runs every
// entry.
static const bool registered = pellmar::qt::test::Register<BindingTests>();

#include "BindingTests.moc"
