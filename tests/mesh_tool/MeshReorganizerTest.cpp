// The tool window driven as a person would: opened through the main window's
// menu keys, nodes selected, popup menus prepared, items clicked or their
// shortcut keys pressed, the window closed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "main_window/Main.h"
#include "mesh_tool/MeshReorganizer.h"
#include "mesh_tool/MeshUpdates.h"
#include "tests/mesh_tool/ToolWads.h"
#include "tests/support/ScriptedHost.h"

namespace pellmar {
namespace {

using namespace tooltest;

// Four meshes of 6, 10, 4 and 8 bytes, joined by three links with flags 0, push (2) and pop (1),
// and three animations whose keyframes give one rotation per mesh, each one or two words long; the
// list texts and mesh numbers the tests expect come from this layout.
TToolWadLayout FourMeshes() {
    TToolWadLayout s;
    s.MeshBytes = {6, 10, 4, 8};
    s.LinkFlags = {0, 2, 1};
    s.Animations = {
        {{{0x4010}, {0x1234, 0x5678}, {0x8020}, {0xC030}}, {{0x0001, 0x0002}, {0x4444}, {0x0003, 0x0004}, {0x8888}}},
        {{{0x0100, 0x0200}, {0x4300}, {0x8500}, {0xC700}}},
        {{{0xC000}, {0xC001}, {0xC002}, {0xC003}}},
    };
    return s;
}

// The scripted host receives the modal shows, beeps and message pumps; the main window loads a
// saved WAD file, and the tool window is built against that main window.
class ToolWindow : public testing::Test {
protected:
    ScriptedHost host;
    TApplication app{host};
    test::TTempDir dir;
    std::unique_ptr<TPellmarMain> main;
    std::unique_ptr<TPellmarMeshReorganizer> tool;

    // The file is saved first and passed as the only parameter so the main window loads it as it
    // would at start-up; the tests require FullSupport to be on.
    void Start(const TWad& wad) {
        const std::string path = dir.File("tool.wad");
        ASSERT_TRUE(SaveWad(wad, path));
        app.ExeName = dir.File("pellmar");
        app.Params = {path};
        main = std::make_unique<TPellmarMain>(app);
        tool = std::make_unique<TPellmarMeshReorganizer>(app, *main);
        ASSERT_TRUE(main->FullSupport);
    }
    // Presses the main window's key for a tool mode (F7, F8, F9) and runs the
    // script while the tool window is shown; its first paint fills the list.
    void Open(TKey key, const std::function<void()>& script) {
        // This runs inside the modal show, so the script sees the window open; it is cleared
        // afterwards so that later shows run no script.
        host.OnShowModal = [&](TForm& form) {
            ASSERT_EQ(&form, tool.get());
            form.Paint();
            script();
        };
        main->KeyDown({key, false});
        host.OnShowModal = nullptr;
    }
    // Gives the text of every node in absolute-index order.
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (int32_t i = 0; i < tool->TreeView.Count(); ++i)
            out.emplace_back(tool->TreeView.Text(tool->TreeView.NodeAtAbsoluteIndex(i)));
        return out;
    }
    void SelectAt(int32_t index) {
        const TNodeId node = tool->TreeView.NodeAtAbsoluteIndex(index);
        ASSERT_NE(node, NoNode) << index;
        tool->TreeView.Select(node);
    }
    int32_t Selected() const { return tool->TreeView.AbsoluteIndex(tool->TreeView.Selected()); }
    // The right click: select, then the menu prepares itself.
    void RightClick(int32_t index) {
        SelectAt(index);
        // Prepare sets each item's Enabled and Checked state for the selected node, as a real
        // right click would.
        tool->PopupMenu->Prepare();
    }
    // Returns KeyDown's result; the second flag of the key is the Ctrl modifier.
    bool Press(TKey key, bool ctrl = false) { return tool->KeyDown({key, ctrl}); }
    // Builds a string with one '1' or '0' per item, read from Enabled, or from Checked when
    // checked is true, e.g. "1101".
    static std::string States(std::initializer_list<const TMenuItem*> items, bool checked = false) {
        std::string s;
        for (const TMenuItem* i : items) s += (checked ? i->Checked : i->Enabled) ? '1' : '0';
        return s;
    }
    // Tests compare this value before and after an action to see whether the main tree was
    // rebuilt.
    uint64_t MainTreeRevision() const { return main->TreeView.StructureRevision(); }
    // Returns the text of the first main-tree node that begins with the prefix, or an empty string
    // when none does.
    std::string MainNodeStarting(std::string_view prefix) const {
        for (int32_t i = 0; i < main->TreeView.Count(); ++i) {
            const std::string_view text = main->TreeView.Text(main->TreeView.NodeAtAbsoluteIndex(i));
            if (text.substr(0, prefix.size()) == prefix) return std::string(text);
        }
        return "";
    }
};

TEST_F(ToolWindow, FormAndMenusAreBuiltAsDesigned) {
    Start(MakeToolWad(FourMeshes()));
    EXPECT_EQ(tool->Caption, "Mesh Tree Modification Tool");
    // The active popup starts out as the mesh-tree menu.
    EXPECT_EQ(tool->PopupMenu, &tool->PopupMenu0);
    EXPECT_EQ(std::tie(tool->Left, tool->Top, tool->Width, tool->Height), std::make_tuple(420, 31, 333, 569));
    EXPECT_TRUE(tool->StayOnTop);
    EXPECT_TRUE(tool->TreeView.ReadOnly);
    EXPECT_TRUE(tool->StatusBar.Panels.empty());
    struct TItemRow {
        const TMenuItem* Item;
        const char* Caption;
        int Tag;
        TShortCut Key;
    };
    // Tag -1 marks each Cancel item; the other tags number their menu: 1 to 5 for the mesh tree,
    // 11 to 13 for addition and deletion, 21 to 25 for animations.
    const TItemRow rows[] = {
        {&tool->MenuItem01, "P&op", 1, {LetterKey('O'), true}},
        {&tool->MenuItem02, "P&ush", 2, {LetterKey('U'), true}},
        {&tool->MenuItem03, "U&p", 3, {TKey::Up, true}},
        {&tool->MenuItem04, "&Down", 4, {TKey::Down, true}},
        {&tool->MenuItem05, "Update Loaded &Wad", 5, {TKey::F5, false}},
        {&tool->MenuItem06, "&Cancel", -1, {TKey::Escape, false}},
        {&tool->MenuItem11, "&Add Selected Mesh", 11, {TKey::Insert, false}},
        {&tool->MenuItem12, "&Delete Selected Mesh", 12, {TKey::Delete, false}},
        {&tool->MenuItem13, "Update Loaded &Wad", 13, {TKey::F5, false}},
        {&tool->MenuItem14, "&Cancel", -1, {TKey::Escape, false}},
        {&tool->MenuItem21, "&Add", 21, {TKey::Insert, false}},
        {&tool->MenuItem22, "&Delete", 22, {TKey::Delete, false}},
        {&tool->MenuItem23, "U&p", 23, {TKey::Up, true}},
        {&tool->MenuItem24, "&Down", 24, {TKey::Down, true}},
        {&tool->MenuItem25, "Update Loaded &Wad", 25, {TKey::F5, false}},
        {&tool->MenuItem26, "&Cancel", -1, {TKey::Escape, false}},
    };
    for (const TItemRow& row : rows) {
        SCOPED_TRACE(row.Item->Name);
        EXPECT_EQ(row.Item->Caption, row.Caption);
        EXPECT_EQ(row.Item->Tag, row.Tag);
        EXPECT_EQ(row.Item->ShortCut, row.Key);
    }
    // Separators after Push and Down; after Delete Selected Mesh; after Delete and Down.
    auto layout = [](const TPopupMenu& menu) {
        std::string s;
        for (const TMenuItem& i : menu.Items()) s += i.IsSeparator() ? '-' : 'i';
        return s;
    };
    EXPECT_EQ(layout(tool->PopupMenu0), "ii-ii-ii");
    EXPECT_EQ(layout(tool->PopupMenu1), "ii-ii");
    EXPECT_EQ(layout(tool->PopupMenu2), "ii-ii-ii");
}

TEST_F(ToolWindow, OpensInEachModeFromTheMainMenu) {
    Start(MakeToolWad(FourMeshes()));
    struct TModeRow {
        TKey Key;
        const char* Caption;
        TPopupMenu* Menu;
        std::vector<std::string> List;
    };
    // Mesh 0 has no link; every other mesh shows its link's four words, flag first, as built by
    // FourMeshes.
    const std::vector<std::string> meshes = {"Mesh 00", "Mesh 01: (0,1001,2001,3001)", "Mesh 02: (2,1002,2002,3002)",
                                             "Mesh 03: (1,1003,2003,3003)"};
    const TModeRow rows[] = {
        {TKey::F7, "Mesh Tree Modification Tool", &tool->PopupMenu0, meshes},
        {TKey::F8, "Mesh Addition/Deletion Tool", &tool->PopupMenu1, meshes},
        {TKey::F9, "Animation Modification Tool", &tool->PopupMenu2,
         {"Animation 01 ==> Animation 00", "Animation 02 ==> Animation 01", "Animation 03 ==> Animation 02"}},
    };
    for (const TModeRow& row : rows) {
        SCOPED_TRACE(row.Caption);
        bool shown = false;
        Open(row.Key, [&] {
            shown = true;
            EXPECT_EQ(tool->Caption, row.Caption);
            EXPECT_EQ(tool->PopupMenu, row.Menu);
            EXPECT_EQ(Texts(), row.List);
            // Each mode opens with the first node selected, no tint, all three Update items
            // disabled and WadChanged false.
            EXPECT_EQ(Selected(), 0);
            EXPECT_EQ(tool->TreeView.Color, clWindow);
            EXPECT_EQ(States({&tool->MenuItem05, &tool->MenuItem13, &tool->MenuItem25}), "000");
            EXPECT_FALSE(tool->WadChanged);
        });
        EXPECT_TRUE(shown);
        EXPECT_EQ(host.ModalCaptions.back(), row.Caption);
    }
    // The mesh list is a tree: push puts mesh 2 under mesh 1, pop takes mesh 3 back up a level.
    Open(TKey::F7, [&] {
        const TTreeView& t = tool->TreeView;
        EXPECT_EQ(t.Parent(t.NodeAtAbsoluteIndex(1)), t.NodeAtAbsoluteIndex(0));
        EXPECT_EQ(t.Parent(t.NodeAtAbsoluteIndex(2)), t.NodeAtAbsoluteIndex(1));
        EXPECT_EQ(t.Parent(t.NodeAtAbsoluteIndex(3)), t.NodeAtAbsoluteIndex(1));
        // A node that is expanded, or that has no children, gets image 2; collapsing gives image
        // 1.
        EXPECT_EQ(tool->TreeViewGetImageIndex(t.NodeAtAbsoluteIndex(1)), 2);  // expanded
        EXPECT_EQ(tool->TreeViewGetImageIndex(t.NodeAtAbsoluteIndex(3)), 2);  // no children
        tool->TreeView.Collapse(t.NodeAtAbsoluteIndex(1));
        EXPECT_EQ(tool->TreeViewGetImageIndex(t.NodeAtAbsoluteIndex(1)), 1);
    });
}

TEST_F(ToolWindow, MeshTreeModeEnablesAndChecksByPosition) {
    Start(MakeToolWad(FourMeshes()));
    Open(TKey::F7, [&] {
        struct TRow {
            int32_t Node;
            const char* Enabled;  // Pop, Push, Up, Down
            const char* Checked;  // Pop, Push
        };
        // Worked rows: mesh 0 allows nothing; mesh 1 (flag 0) can pop, push and move down but not
        // up past mesh 0; mesh 2's link shows Push checked (flag 2); mesh 3, the last, cannot move
        // down and shows Pop checked (flag 1).
        for (const TRow& row : {TRow{0, "0000", "00"}, TRow{1, "1101", "00"}, TRow{2, "1111", "01"},
                                TRow{3, "1010", "10"}}) {
            SCOPED_TRACE(row.Node);
            RightClick(row.Node);
            auto& t = *tool;
            EXPECT_EQ(States({&t.MenuItem01, &t.MenuItem02, &t.MenuItem03, &t.MenuItem04}), row.Enabled);
            EXPECT_EQ(States({&t.MenuItem01, &t.MenuItem02}, true), row.Checked);
        }
        // A key whose item is disabled for the selection does nothing.
        SelectAt(1);
        // Ctrl+Up is disabled on node 1, so the key changes neither the order, the tint nor the
        // Update item.
        Press(TKey::Up, true);
        EXPECT_EQ(tool->MeshOrder, (std::vector<int32_t>{0, 1, 2, 3}));
        EXPECT_EQ(tool->TreeView.Color, clWindow);
        EXPECT_FALSE(tool->MenuItem05.Enabled);
    });
}

TEST_F(ToolWindow, PopPushUpDownEditTheListAndUpdateRewritesTheWad) {
    const TWad loaded = MakeToolWad(FourMeshes());
    Start(loaded);
    const uint64_t before = MainTreeRevision();
    Open(TKey::F7, [&] {
        SelectAt(1);
        Press(LetterKey('U'), true);  // push
        // Push sets flag 2, adding Pop gives 3, and pressing each one again brings the flag back
        // to 0, so the two items toggle separate bits.
        EXPECT_EQ(Texts()[1], "Mesh 01: (2,1001,2001,3001)");
        EXPECT_EQ(Selected(), 1);
        EXPECT_EQ(tool->TreeView.Color, TPellmarMeshReorganizer::TintColor);
        EXPECT_TRUE(tool->MenuItem05.Enabled);
        Press(LetterKey('O'), true);  // pop as well
        EXPECT_EQ(Texts()[1], "Mesh 01: (3,1001,2001,3001)");
        RightClick(1);
        EXPECT_EQ(States({&tool->MenuItem01, &tool->MenuItem02}, true), "11");
        Press(LetterKey('O'), true);
        Press(LetterKey('U'), true);  // both toggled back
        EXPECT_EQ(Texts()[1], "Mesh 01: (0,1001,2001,3001)");

        SelectAt(2);
        Press(TKey::Up, true);  // mesh 2 moves up, its link with it
        EXPECT_EQ(tool->MeshOrder, (std::vector<int32_t>{0, 2, 1, 3}));
        EXPECT_EQ(Selected(), 1);
        EXPECT_EQ(Texts()[1], "Mesh 02: (2,1002,2002,3002)");
        SelectAt(2);
        // Ctrl+Down on position 2, which now holds mesh 1, swaps it with mesh 3 to give 0, 2, 3,
        // 1, and the selection follows it to position 3.
        Press(TKey::Down, true);
        EXPECT_EQ(tool->MeshOrder, (std::vector<int32_t>{0, 2, 3, 1}));
        EXPECT_EQ(Selected(), 3);
        SelectAt(3);
        Press(LetterKey('O'), true);  // pop on mesh 1, now at position 3

        // Update writes the work into the main window's record and renumbers the list back to 0 to
        // 3; afterwards the Update item is disabled but the tint remains and WadChanged is set.
        Press(TKey::F5);
        EXPECT_TRUE(tool->WadChanged);
        EXPECT_EQ(tool->MeshOrder, (std::vector<int32_t>{0, 1, 2, 3}));
        EXPECT_FALSE(tool->MenuItem05.Enabled);
        EXPECT_EQ(tool->TreeView.Color, TPellmarMeshReorganizer::TintColor);
        EXPECT_EQ(Texts(), (std::vector<std::string>{"Mesh 00", "Mesh 01: (2,1002,2002,3002)",
                                                     "Mesh 02: (1,1003,2003,3003)", "Mesh 03: (1,1001,2001,3001)"}));
        // The expected record applies the same reordering to the loaded one, with MeshTree word 0,
        // the flag of mesh 1's link, set to 1 by the final pop.
        const TWad expected = ApplyMeshTreeChanges(loaded, {0, 2, 3, 1}, [&] {
            std::vector<int32_t> work = loaded.MeshTree;
            work[0] = 1;
            return work;
        }());
        EXPECT_EQ(test::WadBytes(main->Wad), test::WadBytes(expected));
        // The main window's MeshPointerList follows the rewritten pointers.
        EXPECT_EQ(main->MeshPointerList, main->Wad.MeshPointers);
        EXPECT_EQ(MainTreeRevision(), before);  // rebuilt only when the window closes
        Press(TKey::Escape);
    });
    // Closing the window after an update is what rebuilds the main tree.
    EXPECT_NE(MainTreeRevision(), before);
}

TEST_F(ToolWindow, CancelDropsEditsAndRebuildsOnlyAfterAnUpdate) {
    const TWad loaded = MakeToolWad(FourMeshes());
    Start(loaded);
    for (TKey key : {TKey::F7, TKey::F8, TKey::F9}) {
        const uint64_t before = MainTreeRevision();
        Open(key, [&] {
            SelectAt(2);
            // Insert, Delete and Ctrl+Up are tried in each mode, then Escape closes the window;
            // neither the record nor the main tree changes.
            for (TKey edit : {TKey::Insert, TKey::Delete}) Press(edit);
            Press(TKey::Up, true);
            Press(TKey::Escape);
            EXPECT_FALSE(tool->Visible);
        });
        EXPECT_EQ(test::WadBytes(main->Wad), test::WadBytes(loaded));
        EXPECT_EQ(MainTreeRevision(), before);
    }
    // The window's close box after an update rebuilds the main tree.
    const uint64_t before = MainTreeRevision();
    Open(TKey::F8, [&] {
        SelectAt(1);
        Press(TKey::Delete);
        Press(TKey::F5);
    });
    // Deleting mesh 1 and updating leaves three of the four meshes, and ending the script closes
    // the window with a rebuild.
    EXPECT_EQ(main->Wad.Movables[0].NumMeshes, 3);
    EXPECT_NE(MainTreeRevision(), before);
}

TEST_F(ToolWindow, AddAndDeleteSelectedMeshOneEditPerUpdate) {
    const TWad loaded = MakeToolWad(FourMeshes());
    Start(loaded);
    Open(TKey::F8, [&] {
        RightClick(0);
        // On mesh 0 only Add is enabled.
        EXPECT_EQ(States({&tool->MenuItem11, &tool->MenuItem12}), "10");  // mesh 0 cannot go
        SelectAt(2);
        Press(TKey::Insert);
        // Insert appends a copy of mesh 2 at the end with an all-zero link and selects it at
        // position 4.
        EXPECT_EQ(Texts().back(), "Mesh 02: (0,0,0,0)");
        EXPECT_EQ(Selected(), 4);
        EXPECT_EQ(tool->TreeView.Color, TPellmarMeshReorganizer::TintColor);
        RightClick(1);
        // While an edit is pending, Add and Delete are disabled and only Update is enabled, so the
        // Delete key that follows is ignored.
        EXPECT_EQ(States({&tool->MenuItem11, &tool->MenuItem12, &tool->MenuItem13}), "001");
        Press(TKey::Delete);  // a second edit waits for the update
        EXPECT_EQ(tool->MeshOrder, (std::vector<int32_t>{0, 1, 2, 3, 2}));

        Press(TKey::F5);
        EXPECT_EQ(main->Wad.Movables[0].NumMeshes, 5);
        EXPECT_EQ(MeshDataOf(main->Wad, 4), ExpectedMeshData(2, 4));
        EXPECT_EQ(main->MeshPointerList, main->Wad.MeshPointers);
        EXPECT_EQ(tool->TreeView.Color, clWindow);
        EXPECT_EQ(Texts().size(), 5u);
        // After the update the movable has five meshes, the tint is gone and the copy is
        // renumbered as mesh 04.
        EXPECT_EQ(Texts().back(), "Mesh 04: (0,0,0,0)");
        RightClick(2);
        EXPECT_EQ(States({&tool->MenuItem11, &tool->MenuItem12, &tool->MenuItem13}), "110");

        // Deleting a middle mesh: the next one takes its place in the list.
        SelectAt(2);
        Press(TKey::Delete);
        EXPECT_EQ(Texts()[2], "Mesh 03: (1,1003,2003,3003)");
        EXPECT_EQ(Selected(), 2);
        Press(TKey::F5);
        EXPECT_EQ(main->Wad.Movables[0].NumMeshes, 4);
        EXPECT_EQ(Texts()[2], "Mesh 02: (1,1003,2003,3003)");  // renumbered
        EXPECT_EQ(MeshDataOf(main->Wad, 2), ExpectedMeshData(3, 8));

        // Deleting the last mesh selects the new last node.
        SelectAt(3);
        Press(TKey::Delete);
        // Deleting the last of four meshes selects position 2, the new last node.
        EXPECT_EQ(Selected(), 2);
        Press(TKey::F5);
        EXPECT_EQ(main->Wad.Movables[0].NumMeshes, 3);
    });
}

TEST_F(ToolWindow, AnAdditionPastFrameSize255LeavesTheRecordAsItWas) {
    TWad loaded = MakeToolWad(FourMeshes());
    // Adding a mesh would take animation 2's FrameSize past 255; the update then beeps once,
    // clears the pending edit and leaves the record, the list and WadChanged as they were.
    loaded.Animations[2].FrameSize = 255;
    loaded.FrameData.resize(loaded.FrameData.size() + 255);
    // Counts are synced so the saved file matches the enlarged frame data.
    test::SyncCounts(loaded);
    Start(loaded);
    const std::string bytes = test::WadBytes(main->Wad);
    const int beeps = host.Beeps;
    Open(TKey::F8, [&] {
        SelectAt(1);
        Press(TKey::Insert);
        Press(TKey::F5);
        EXPECT_EQ(test::WadBytes(main->Wad), bytes);
        EXPECT_EQ(host.Beeps, beeps + 1);
        EXPECT_EQ(tool->PendingMeshEdit, 0);
        EXPECT_FALSE(tool->MenuItem13.Enabled);
        EXPECT_EQ(Texts().size(), 4u);
        EXPECT_FALSE(tool->WadChanged);
    });
}

TEST_F(ToolWindow, AnimationAddAndDeleteAndUpdate) {
    const TWad loaded = MakeToolWad(FourMeshes());
    Start(loaded);
    uint64_t atUpdate = 0;
    Open(TKey::F9, [&] {
        SelectAt(1);
        Press(TKey::Insert);
        // Insert copies the selected animation to a new last line, with source 01, and keeps the
        // selection on the original line.
        EXPECT_EQ(Texts().back(), "Animation 04 ==> Animation 01");
        EXPECT_EQ(Selected(), 1);
        EXPECT_TRUE(tool->MenuItem25.Enabled);
        SelectAt(0);
        Press(TKey::Delete);
        EXPECT_EQ(Texts(), (std::vector<std::string>{std::string(12, ' ') + " ==> Animation -deleted-", "Animation 01 ==> Animation 01",
                                                     "Animation 02 ==> Animation 02", "Animation 03 ==> Animation 01"}));
        RightClick(0);
        // On a deleted line every animation item is disabled, so Insert does nothing and the count
        // stays at 4.
        EXPECT_EQ(States({&tool->MenuItem21, &tool->MenuItem22, &tool->MenuItem23, &tool->MenuItem24}), "0000");
        Press(TKey::Insert);  // nothing on a deleted line
        EXPECT_EQ(tool->AnimationCount, 4);
        SelectAt(3);
        Press(TKey::Insert);  // a copy of a copy: the same source
        EXPECT_EQ(Texts().back(), "Animation 04 ==> Animation 01");

        const uint64_t before = MainTreeRevision();
        Press(TKey::F5);
        atUpdate = MainTreeRevision();
        // In animation mode, Update rebuilds the main tree at once and closes the window.
        EXPECT_NE(atUpdate, before);  // rebuilt at once
        EXPECT_FALSE(tool->Visible);
        EXPECT_FALSE(tool->WadChanged);
    });
    EXPECT_EQ(MainTreeRevision(), atUpdate);  // not a second time on closing
    ASSERT_EQ(main->Wad.NumAnimations, 4);
    // The four animations come from loaded animations 1, 2, 1 and 1: animation 0 was deleted, and
    // animation 1 was copied twice, the second time from the first copy.
    const int32_t sources[] = {1, 2, 1, 1};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(main->Wad.Animations[k].StateId, loaded.Animations[sources[k]].StateId);
    EXPECT_EQ(MainNodeStarting("# Animations: "), "# Animations: 4");
}

TEST_F(ToolWindow, MoreThanAHundredMeshes) {
    TToolWadLayout layout;
    layout.MeshBytes.assign(130, 2);
    // 130 meshes, every link a push, so the tool's tree must cap its depth.
    layout.LinkFlags.assign(129, 2);  // a push chain far past level 100
    // One keyframe with a one-word rotation for each of the 130 meshes.
    TKeyframe kf(130, TRotation{0xC000});
    layout.Animations = {{kf}};
    Start(MakeToolWad(layout));
    Open(TKey::F7, [&] {
        ASSERT_EQ(Texts().size(), 130u);
        // Labels keep two digits, so mesh 105 reads "Mesh 05", but its link words carry 105.
        EXPECT_EQ(Texts()[105], "Mesh 05: (2,1105,2105,3105)");
        EXPECT_LE(tool->TreeView.Level(tool->TreeView.NodeAtAbsoluteIndex(129)), 101);
        SelectAt(105);
        Press(LetterKey('O'), true);  // acts on mesh 105, not mesh 5
        // Mesh 105's link is link 104, starting at word 104 * 4; its flag goes from 2 to 3, while
        // mesh 5's link at word 16 keeps flag 2.
        EXPECT_EQ(tool->WorkMeshTree[104 * 4], 3);
        EXPECT_EQ(tool->WorkMeshTree[4 * 4], 2);
        Press(TKey::F5);
        EXPECT_EQ(main->Wad.MeshTree[104 * 4], 3);
    });
}

TEST_F(ToolWindow, CommandsWaitWhileTheMainTreeIsBuilt) {
    TToolWadLayout layout = FourMeshes();
    // An extra animation of 3000 keyframes makes the main tree build long enough for commands to
    // arrive while it runs.
    layout.Animations.push_back(TAnimationFrames(3000, layout.Animations[0][0]));  // a long tree build
    Start(MakeToolWad(layout));
    int tries = 0;
    Open(TKey::F8, [&] {
        SelectAt(1);
        Press(TKey::Delete);
        Press(TKey::F5);
        ASSERT_TRUE(tool->WadChanged);
        // During the rebuild, each message pump tries an Insert and an Update, and tries counts
        // those attempts.
        host.OnProcessMessages = [&] {
            if (!main->TreeBuilding()) return;
            ++tries;
            SelectAt(1);
            Press(TKey::Insert);
            Press(TKey::F5);
        };
        Press(TKey::Escape);  // closing rebuilds the main tree
    });
    host.OnProcessMessages = nullptr;
    EXPECT_GT(tries, 0);
    // None of these commands took effect: no edit is pending, and the mesh count stays at the
    // three left by the first update.
    EXPECT_EQ(tool->PendingMeshEdit, 0);
    EXPECT_EQ(main->Wad.Movables[0].NumMeshes, 3);
}

}  // namespace
}  // namespace pellmar
