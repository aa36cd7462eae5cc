/*
 * Drives the main window, TPellmarMain, through ScriptedHost. The host counts beeps and message
 * pumps, records errors, questions and the dialogs run, and returns answers queued before each
 * command. Each test writes WADs into a temporary folder and starts a fresh window with Start or
 * StartSmall. It then acts through key presses, button clicks, tree selection and in-place edits,
 * and checks the status panel, the tree, the menu's enabled items and the WAD bytes. Many checks
 * run inside OnProcessMessages, which fires when the window pumps messages during long work, to
 * see what is locked at that moment.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>

#include "main_window/Main.h"
#include "tests/main_window/MainTestWads.h"
#include "tests/support/ScriptedHost.h"

namespace pellmar::test {
namespace {

// The WAD filter stays on the window's own dialogs; the frames filter is used only by the dialogs
// that the frames commands run.
const char* const kWadFilter = "Wad files (*.wad)|*.WAD";
const char* const kFramesFilter = "Animation Type 1 (*.txt)|*.TXT";

// Holds one host, application and temporary folder per test; w is replaced on each Start.
class MainWindow : public testing::Test {
protected:
    // Declared before app so that it exists when app is built with it, since members are built in
    // declaration order.
    ScriptedHost host;
    TApplication app{host};
    TTempDir dir;
    // Owned through unique_ptr so that Start can make a new window and drop the previous one.
    std::unique_ptr<TPellmarMain> w;

    // Saves through SaveWad; a failed save is reported, but the path is returned anyway.
    std::string Write(const TWad& wad, const std::string& name = "small.wad") {
        const std::string path = dir.File(name);
        EXPECT_TRUE(SaveWad(wad, path));
        return path;
    }
    void Start(std::vector<std::string> params = {}) {
        // ExeName sets the folder that the new window uses for its dialogs and frames files, which
        // the start-up test reads back through ExeFolder().
        app.ExeName = dir.File("pellmar");
        app.Params = std::move(params);
        w = std::make_unique<TPellmarMain>(app);
    }
    // Starts with the small WAD as the command-line argument.
    std::string StartSmall(const TWad& wad = SmallWad()) {
        std::string path = Write(wad);
        Start({path});
        return path;
    }
    std::string Panel() const { return w->StatusBar.Panels[1].Text; }
    // Searching after the first node that matches `after` tells apart a name repeated in several
    // sections, as with Animation 0001 under # Frames.
    TNodeId Select(std::string_view prefix, std::string_view after = "") {
        TNodeId from = after.empty() ? NoNode : FindNode(w->TreeView, after);
        TNodeId node = FindNode(w->TreeView, prefix, from);
        EXPECT_NE(node, NoNode) << prefix;
        if (node != NoNode) w->TreeView.Select(node);
        return node;
    }
    // Returns whether the window took the key.
    bool Key(TKey key, bool ctrl = false) { return w->KeyDown({key, ctrl}); }
    bool Ctrl(char letter) { return w->KeyDown({LetterKey(letter), true}); }
    // Starts an edit with F2 on the node and confirms the typed text.
    TNodeId Edit(std::string_view prefix, const std::string& typed) {
        TNodeId node = Select(prefix);
        Key(TKey::F2);
        EXPECT_EQ(w->TreeView.EditingNode(), node) << prefix;
        w->TreeView.EndEdit(typed, false);
        return node;
    }
    // One 0 or 1 per item, from MenuItem01 to MenuItem11. The states are set by PopupMenu.Prepare,
    // so the tests call it first.
    std::string Enabled() {
        std::string s;
        for (TMenuItem* i : {w->MenuItem01, w->MenuItem02, w->MenuItem03, w->MenuItem04, w->MenuItem05, w->MenuItem06,
                             w->MenuItem07, w->MenuItem08, w->MenuItem09, w->MenuItem10, w->MenuItem11})
            s += i->Enabled ? '1' : '0';
        return s;
    }
};

TEST_F(MainWindow, StartsWithFileArgumentAndIgnoresTheRest) {
    const std::string path = StartSmall();
    // A second argument is ignored even though it names no file.
    EXPECT_TRUE(w->Wad.Loaded);
    EXPECT_TRUE(w->FullSupport);
    EXPECT_EQ(w->InFileT.Caption, path);
    EXPECT_EQ(w->InFileT.FontColor, clWindowText);
    EXPECT_EQ(w->InFileG.FontColor, clWindowText);
    EXPECT_EQ(Panel(), "");
    // Animation 1's FrameEnd of 0xFFFF is repaired on load; the repair is counted once and marked
    // by one beep.
    EXPECT_EQ(w->QuickFixCount, 1);
    EXPECT_EQ(host.Beeps, 1);
    EXPECT_TRUE(w->Enabled);
    EXPECT_FALSE(w->StatusBar.SimplePanel);
    EXPECT_FALSE(w->Timer.Enabled);
    EXPECT_EQ(w->OpenDialog.FileName, path);
    EXPECT_EQ(w->SaveDialog.FileName, path);
    EXPECT_EQ(w->MeshPointerList, (std::vector<int32_t>{0, 400, 400, 1000}));
    EXPECT_EQ(w->TreeView.Text(w->TreeView.Selected()), "WAD");
    // The root is selected and has sixteen section children.
    EXPECT_EQ(w->TreeView.ChildCount(w->TreeView.Selected()), 16);
    EXPECT_FALSE(w->QuickLoadSB.Down);
}

TEST_F(MainWindow, StartsEmptyWithItsComponentSettings) {
    Start();
    EXPECT_EQ(w->Caption, "Pellmar v1.0");
    EXPECT_EQ(app.Title, "Pellmar v1.0");
    EXPECT_EQ(w->Width, 475);
    EXPECT_EQ(w->Height, 582);
    EXPECT_EQ(w->MinWidth, 475);
    EXPECT_EQ(w->MinHeight, 200);
    EXPECT_EQ(w->InFileT.Caption, "None");
    EXPECT_EQ(w->InFileT.FontColor, clGrayText);
    EXPECT_EQ(w->InFileG.Caption, "Input Wad File");
    EXPECT_EQ(w->LoadFileSB.Hint, "Load Wad File");
    EXPECT_EQ(w->QuickLoadSB.Hint, "Quick Wad Load");
    EXPECT_EQ(Panel(), "  Select file or right click to start");
    EXPECT_EQ(w->StatusBar.Panels[0].Width, 144);
    EXPECT_FALSE(w->StatusBar.Panels[0].Text.empty());
    EXPECT_FALSE(w->StatusBar.SimpleText.empty());
    EXPECT_EQ(w->Timer.Interval, 500);
    EXPECT_FALSE(w->Timer.Enabled);
    EXPECT_TRUE(w->TreeView.ReadOnly);
    EXPECT_EQ(w->OpenDialog.Filter, kWadFilter);
    EXPECT_EQ(w->SaveDialog.Filter, kWadFilter);
    EXPECT_EQ(w->OpenDialog.InitialDir, app.ExeFolder());
    EXPECT_EQ(w->SaveDialog.InitialDir, app.ExeFolder());
    EXPECT_EQ(w->FramesDir, app.ExeFolder());
    EXPECT_EQ(w->FramesFilter, kFramesFilter);
    EXPECT_EQ(w->FramesFileName, "");
    EXPECT_TRUE(w->AcceptsDroppedFiles);
    EXPECT_FALSE(w->Wad.Loaded);
    EXPECT_EQ(w->TreeView.Count(), 0);
    // The form's own PopupMenu points at the window's menu component.
    EXPECT_EQ(w->TForm::PopupMenu, &w->PopupMenu);
}

TEST_F(MainWindow, MenuHasItsItemsInOrder) {
    Start();
    struct TItem {
        const char* name;
        int tag;
        const char* caption;
        TShortCut key;
    };
    // Separators N1 to N4 have tag 0 and caption "-", and every other item's tag equals its
    // number.
    const TItem items[] = {
        {"MenuItem01", 1, "&Load Wad File", {TKey::F3}},
        {"MenuItem02", 2, "Save &Wad File", {LetterKey('S'), true}},
        {"MenuItem03", 3, "Dump Wad to &Text File", {TKey::F4}},
        {"N1", 0, "-", {}},
        {"MenuItem04", 4, "&Mesh Tree Modification Tool", {TKey::F7}},
        {"MenuItem05", 5, "Mesh Addition/&Deletion Tool", {TKey::F8}},
        {"MenuItem06", 6, "&Animation  Modification Tool", {TKey::F9}},
        {"N2", 0, "-", {}},
        {"MenuItem07", 7, "&Export Animation Frames", {LetterKey('E'), true}},
        {"MenuItem08", 8, "&Import Animation Frames", {LetterKey('I'), true}},
        {"N3", 0, "-", {}},
        {"MenuItem09", 9, "Update &Field", {TKey::F2}},
        {"N4", 0, "-", {}},
        {"MenuItem10", 10, "&Rebuild Wad", {TKey::F10}},
        {"MenuItem11", 11, "Optimize Mesh &Pointers && Data", {TKey::F11}},
    };
    const auto& menu = w->PopupMenu.Items();
    ASSERT_EQ(menu.size(), std::size(items));
    for (size_t i = 0; i < menu.size(); ++i) {
        EXPECT_EQ(menu[i].Name, items[i].name);
        EXPECT_EQ(menu[i].Tag, items[i].tag) << items[i].name;
        EXPECT_EQ(menu[i].Caption, items[i].caption);
        EXPECT_EQ(menu[i].ShortCut, items[i].key) << items[i].name;
    }
}

TEST_F(MainWindow, QuickLoadButtonRebuildsInTheOtherMode) {
    Start();
    w->QuickLoadSB.Click();  // nothing loaded: only the button changes
    EXPECT_TRUE(w->QuickLoadSB.Down);
    EXPECT_EQ(w->TreeView.Count(), 0);
    w->QuickLoadSB.Click();

    w->LoadWadFile(Write(SmallWad()));
    // Rebuilds create new nodes, so the frames section is looked up each time.
    auto frameChildren = [&] { return w->TreeView.ChildCount(FindNode(w->TreeView, "# Frames")); };
    EXPECT_EQ(frameChildren(), 2);
    w->QuickLoadSB.Click();
    EXPECT_TRUE(w->QuickLoadSB.Down);
    // Quick mode leaves the frames entries without children, while the animations are still
    // listed.
    EXPECT_EQ(frameChildren(), 0);
    EXPECT_EQ(w->TreeView.ChildCount(FindNode(w->TreeView, "# Animations")), 2);
    EXPECT_TRUE(w->Enabled);
    w->QuickLoadSB.Click();
    EXPECT_EQ(frameChildren(), 2);
}

TEST_F(MainWindow, QuickFixIsCountedAndShown) {
    StartSmall();
    // ReplaceWad followed by a rebuild repairs the FrameEnd again, and the panel shows the running
    // count with a beep.
    w->ReplaceWad(SmallWad());  // FrameEnd 0xFFFF again
    w->QuickLoadSB.Click();
    EXPECT_EQ(Panel(), "  Quick Fix applied (2)");
    EXPECT_EQ(host.Beeps, 2);
}

TEST_F(MainWindow, WadWithoutFullSupportOpensInQuickMode) {
    TWad two = SmallWad();
    // Two movables, or any static mesh, take away full support.
    two.Movables.push_back(two.Movables[0]);
    SyncCounts(two);
    TWad withStatic = SmallWad();
    withStatic.StaticMeshes.resize(1);
    SyncCounts(withStatic);
    for (const TWad* wad : {&two, &withStatic}) {
        Start({Write(*wad)});
        EXPECT_TRUE(w->QuickLoadSB.Down);
        EXPECT_FALSE(w->FullSupport);
        EXPECT_EQ(Panel(), " This version do not full support multiple objects WADs.");
        EXPECT_EQ(w->TreeView.ChildCount(FindNode(w->TreeView, "# Frames")), 0);
    }
}

TEST_F(MainWindow, InvalidExtensionClearsEverything) {
    StartSmall();
    const int beeps = host.Beeps;
    const std::string bak = dir.File("level.wad.bak");
    std::filesystem::copy_file(dir.File("small.wad"), bak);
    // A name ending in .wad.bak fails the extension check before anything is read: the tree is
    // cleared, the WAD dropped, the captions greyed, and one beep sounds.
    w->LoadWadFile(bak);
    EXPECT_EQ(w->InFileT.Caption, "Invalid File");
    EXPECT_EQ(w->InFileT.FontColor, clGrayText);
    EXPECT_EQ(w->InFileG.FontColor, clGrayText);
    EXPECT_EQ(w->TreeView.Count(), 0);
    EXPECT_FALSE(w->Wad.Loaded);
    EXPECT_FALSE(w->FullSupport);
    EXPECT_EQ(Panel(), " Invalid file or incorrect Extension.");
    EXPECT_EQ(host.Beeps, beeps + 1);
    EXPECT_TRUE(w->Enabled);
    EXPECT_FALSE(w->StatusBar.SimplePanel);
    // Upper case is a WAD all the same.
    const std::string upper = dir.File("LEVEL.WAD");
    std::filesystem::copy_file(dir.File("small.wad"), upper);
    w->LoadWadFile(upper);
    EXPECT_TRUE(w->Wad.Loaded);
}

TEST_F(MainWindow, FileThatCannotBeOpenedKeepsTheTree) {
    StartSmall();
    const int32_t nodes = w->TreeView.Count();
    // A file that cannot be opened drops the WAD but leaves the old tree on screen.
    w->LoadWadFile(dir.File("missing.wad"));
    EXPECT_EQ(Panel(), " I/O Error: File not Loaded.");
    EXPECT_FALSE(w->Wad.Loaded);
    EXPECT_FALSE(w->FullSupport);
    EXPECT_EQ(w->TreeView.Count(), nodes);
    EXPECT_TRUE(w->Enabled);
}

TEST_F(MainWindow, ReadOnlyFileLoadsAndUnreadableFileDoesNot) {
    // A WAD is only read, so a read-only file loads.
    const std::string path = Write(SmallWad(), "ro.wad");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    Start({path});
    EXPECT_TRUE(w->Wad.Loaded);
    EXPECT_EQ(Panel(), "");

    // Running as root ignores permission bits, so the second half cannot fail there.
    if (geteuid() == 0) GTEST_SKIP() << "root reads files without read permission";
    std::filesystem::permissions(path, std::filesystem::perms::none);
    w->LoadWadFile(path);
    EXPECT_EQ(Panel(), " I/O Error: File not Loaded.");
    EXPECT_FALSE(w->Wad.Loaded);
}

TEST_F(MainWindow, TruncatedFileShowsTheErrorText) {
    StartSmall();
    const std::string panel = Panel();
    const std::string path = dir.File("short.wad");
    // Four bytes with embedded NULs need the length-taking constructor, and the loader then reads
    // past the end.
    WriteFileBytes(path, std::string("\x03\0\0\0", 4));
    w->LoadWadFile(path);
    // The loader's error reaches the host, the panel keeps its earlier text, and the window leaves
    // busy mode.
    ASSERT_EQ(host.Errors.size(), 1u);
    EXPECT_EQ(host.Errors[0], "Read beyond end of file");
    EXPECT_FALSE(w->Wad.Loaded);
    EXPECT_FALSE(w->FullSupport);
    EXPECT_EQ(Panel(), panel);
    EXPECT_TRUE(w->Enabled);
    EXPECT_FALSE(w->Timer.Enabled);
    EXPECT_FALSE(w->StatusBar.SimplePanel);
}

TEST_F(MainWindow, DropLoadsOnlyTheFirstFile) {
    Start();
    const std::string a = Write(SmallWad(), "a.wad");
    ASSERT_TRUE(w->OnDropFiles);
    // Only the first of several dropped files is loaded, and an empty drop leaves it in place.
    w->OnDropFiles({a, dir.File("b.wad"), dir.File("c.txt")});
    EXPECT_EQ(w->InFileT.Caption, a);
    EXPECT_TRUE(w->Wad.Loaded);
    w->WMDropFiles({});
    EXPECT_EQ(w->InFileT.Caption, a);
}

TEST_F(MainWindow, LoadDialogAndFolderChange) {
    Start();
    const std::string path = Write(SmallWad());
    const std::string folder = dir.File("elsewhere");
    // The dialog answers with a file and a folder, and the folder becomes the starting folder of
    // both dialogs.
    host.AnswerDialog(path, folder);
    w->LoadFileSB.Click();
    EXPECT_TRUE(w->Wad.Loaded);
    EXPECT_EQ(w->OpenDialog.InitialDir, folder);
    EXPECT_EQ(w->SaveDialog.InitialDir, folder);
    // Cancelling the second load keeps the current WAD.
    host.CancelDialog();
    Key(TKey::F3);
    EXPECT_EQ(host.DialogsRun.size(), 2u);
    EXPECT_TRUE(w->Wad.Loaded);
}

struct TEditCase {
    const char* node;
    const char* typed;
    const char* panel;
    const char* text;  // node text afterwards
    // Reads back the field that the case edits, to show whether the WAD was written.
    std::function<int64_t(const TWad&)> field;
    int64_t value;
};

TEST_F(MainWindow, FieldEditsCheckAndWrite) {
    auto rate = [](const TWad& w) { return int64_t(w.Animations[0].FrameRate); };
    auto start = [](const TWad& w) { return int64_t(w.Animations[0].FrameStart); };
    auto offset = [](const TWad& w) { return int64_t(w.Animations[0].FrameOffset); };
    auto pointer = [](const TWad& w) { return int64_t(w.MeshPointers[1]); };
    auto flags1 = [](const TWad& w) { return int64_t(w.MeshTree[0]); };
    auto flags2 = [](const TWad& w) { return int64_t(w.MeshTree[4]); };
    // Mesh tree nodes show a link as (flags,x,y,z) and take a new flags value that replaces the
    // first of the four; a value outside 0..3 is refused.
    const TEditCase cases[] = {
        {"~FrameRate: 1", "0", "", "~FrameRate: 0", rate, 0},
        {"~FrameRate: 1", "256", " Input Error: Value is not in the 0..255 range.", "~FrameRate: 1", rate, 1},
        {"~FrameStart: 0", "65536", " Input Error: Value is not in the 0..65535 range.", "~FrameStart: 0", start, 0},
        {"~FrameStart: 0", "-1", " Input Error: Value is not in the 0..65535 range.", "~FrameStart: 0", start, 0},
        {"~FrameStart: 0", "1x", " Input Error: Invalid value.", "~FrameStart: 0", start, 0},
        {"~FrameStart: 0", "", " Input Error: Invalid value.", "~FrameStart: 0", start, 0},
        {"~FrameStart: 0", "  5", "", "~FrameStart:   5", start, 5},
        {"~FrameOffset: 0", "$FFFFFFFF", "", "~FrameOffset: $FFFFFFFF", offset, -1},
        {"~Mesh 0001: 400", "1000", "", "~Mesh 0001: 1000", pointer, 1000},
        {"~Mesh 0001: 400", "401", " Input Error: Invalid Mesh Pointer.", "~Mesh 0001: 400", pointer, 400},
        {"~Mesh 0001: (", "3", "", "~Mesh 0001: (3,0,-120,4)", flags1, 3},
        {"~Mesh 0002: (", "4", " Input Error: Invalid Pop/Push value [0..3].", "~Mesh 0002: (2,1,2,3)", flags2, 2},
    };
    // Each case starts a fresh window, so earlier edits do not carry over.
    for (const auto& c : cases) {
        StartSmall();
        const int beeps = host.Beeps;
        TNodeId node = Edit(c.node, c.typed);
        EXPECT_EQ(Panel(), c.panel) << c.node << " <- " << c.typed;
        // On success the node shows its label and the text as typed, spaces and $ kept; on failure
        // it keeps its old text.
        EXPECT_EQ(w->TreeView.Text(node), c.text);
        EXPECT_EQ(c.field(w->Wad), c.value) << c.node << " <- " << c.typed;
        // Failures beep once; successes do not.
        EXPECT_EQ(host.Beeps, beeps + (c.panel[0] ? 1 : 0));
        // Only an accepted mesh pointer edit marks the pointers as changed.
        EXPECT_EQ(w->MeshPointersChanged, c.panel[0] == 0 && std::string(c.node) == "~Mesh 0001: 400");
    }
}

TEST_F(MainWindow, EditorOpensOnTheBareValueAndEscapeKeepsEverything) {
    StartSmall();
    const std::string before = WadBytes(w->Wad);
    TNodeId node = Select("~Speed: 7");
    Key(TKey::F2);
    EXPECT_FALSE(w->TreeView.ReadOnly);
    // Speed is kind 6 and animation 0 is index 0. The label and the bare value are split apart for
    // the editor.
    EXPECT_EQ(w->EditKind, 6);
    EXPECT_EQ(w->EditIndex, 0);
    EXPECT_EQ(w->EditLabel, "~Speed: ");
    EXPECT_EQ(w->EditValue, "7");
    EXPECT_EQ(w->TreeView.Text(node), "~Speed: 7");  // full text behind the editor
    // Cancelling leaves both the node and the WAD as they were.
    w->TreeView.EndEdit("99", true);
    EXPECT_EQ(w->TreeView.Text(node), "~Speed: 7");
    EXPECT_EQ(WadBytes(w->Wad), before);
    // Changing the selection makes the tree read-only again.
    Select("~StateId");
    EXPECT_TRUE(w->TreeView.ReadOnly);
}

TEST_F(MainWindow, SecondEditBegunByTheTreeStartsAfresh) {
    StartSmall();
    TNodeId node = Edit("~Speed: 7", "5");
    // The new edit opens on the value just written, 5.
    ASSERT_TRUE(w->TreeView.BeginEdit(node));  // the tree is still editable
    EXPECT_EQ(w->EditValue, "5");
    // Unreadable text keeps the previous value in the node.
    w->TreeView.EndEdit("x", false);
    EXPECT_EQ(w->TreeView.Text(node), "~Speed: 5");
    ASSERT_TRUE(w->TreeView.BeginEdit(node));
    w->TreeView.EndEdit("8", false);
    EXPECT_EQ(w->TreeView.Text(node), "~Speed: 8");
    EXPECT_EQ(w->Wad.Animations[0].Speed, 8);
}

TEST_F(MainWindow, FlagsEditWritesTheSelectedLinkAfterANodelessOne) {
    // Link 1 pops to depth 1 (a child of the section), link 2 (flags 3) gets
    // no node, link 3 lands under link 1.
    StartSmall(LinkWad({1, 3, 0}));
    // Writing flags 2 into the third link changes only its first integer, MeshTree[8].
    TNodeId third = Edit("~Mesh 0003: (", "2");
    EXPECT_EQ(Panel(), "");
    EXPECT_EQ(w->Wad.MeshTree, (std::vector<int32_t>{1, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0}));
    EXPECT_EQ(w->TreeView.Text(third), "~Mesh 0003: (2,0,0,0)");
    // The first link sits directly under the section node: only a beep.
    const int beeps = host.Beeps;
    Select("~Mesh 0001: (");
    Key(TKey::F2);
    EXPECT_EQ(w->TreeView.EditingNode(), NoNode);
    EXPECT_EQ(host.Beeps, beeps + 1);
}

TEST_F(MainWindow, LargeAnimationIndicesComeFromTheNode) {
    TWad wad = SmallWad();
    // Animations 2 to 10001 are copies of animation 0.
    wad.Animations.resize(10002, wad.Animations[0]);
    SyncCounts(wad);
    StartSmall(wad);
    w->QuickLoadSB.Click();  // the frames list of 10,002 animations is not needed
    Edit("~Speed", "9");  // animation 0 ...
    // The label keeps only four digits, so animation 10001 reads "Animation 0001". The search
    // therefore starts after Animation 9999, and the edit must take its index from the node's
    // place, not its text.
    TNodeId anim = Select("Animation 0001", "Animation 9999");  // ... and animation 10001
    // Child 5 is the sixth field, Speed, which matches kind 6.
    TNodeId speed = w->TreeView.Child(anim, 5);
    w->TreeView.Select(speed);
    Key(TKey::F2);
    w->TreeView.EndEdit("11", false);
    EXPECT_EQ(w->Wad.Animations[10001].Speed, 11);
    EXPECT_EQ(w->Wad.Animations[1].Speed, 0);
    EXPECT_EQ(w->Wad.Animations[0].Speed, 9);
}

TEST_F(MainWindow, F2OnAPlainNodeOnlyClearsTheMessage) {
    StartSmall();
    w->StatusBar.Panels[1].Text = "x";
    const int beeps = host.Beeps;
    Select("# Animations");
    // F2 on a node without a value is still taken: it clears the message, opens no editor and does
    // not beep.
    EXPECT_TRUE(Key(TKey::F2));
    EXPECT_EQ(Panel(), "");
    EXPECT_EQ(w->TreeView.EditingNode(), NoNode);
    EXPECT_EQ(host.Beeps, beeps);
}

TEST_F(MainWindow, DumpWritesTheTreeBesideTheFile) {
    StartSmall();
    // F4 writes the tree beside the WAD, with .wad replaced by .txt, exactly as SaveToString
    // renders it: CR LF lines indented by tabs.
    Key(TKey::F4);
    const std::string dump = ReadFileBytes(dir.File("small.txt"));
    std::string expected;
    w->TreeView.SaveToString(expected);
    EXPECT_EQ(dump, expected);
    EXPECT_EQ(dump.substr(0, 19), "WAD\r\n\tVersion: 3\r\n\t");
    EXPECT_NE(dump.find("\r\n\t\t\t~FrameStart: 0\r\n"), std::string::npos);
    EXPECT_TRUE(host.Errors.empty());
    // An edited node is dumped as typed.
    Edit("~Speed: 7", "$1F");
    Key(TKey::F4);
    // The dump uses the node texts, so the edited node appears as typed.
    EXPECT_NE(ReadFileBytes(dir.File("small.txt")).find("\t\t\t~Speed: $1F\r\n"), std::string::npos);
}

TEST_F(MainWindow, DumpThatCannotBeWrittenShowsAnError) {
    StartSmall();
    // A folder at the dump's path makes the write fail; the error goes to the host and the folder
    // stays.
    std::filesystem::create_directory(dir.File("small.txt"));
    Key(TKey::F4);
    EXPECT_EQ(host.Errors.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("small.txt")));
}

TEST_F(MainWindow, ExportAndImportRoundTrip) {
    const std::string path = StartSmall();
    TNodeId anim = Select("Animation 0000");
    // The answered name has no extension, so .txt is added.
    host.AnswerDialog(dir.File("anim"));
    EXPECT_TRUE(Ctrl('E'));
    EXPECT_EQ(Panel(), " Animation Saved.");
    ASSERT_EQ(host.DialogsRun.size(), 1u);
    // The frames dialog runs as a save dialog with the frames filter and no name, while the
    // window's own save dialog keeps its WAD filter and file.
    EXPECT_EQ(host.DialogsRun[0].Kind, TFileDialog::TKind::Save);
    EXPECT_EQ(host.DialogsRun[0].Filter, kFramesFilter);
    EXPECT_EQ(host.DialogsRun[0].FileName, "");
    EXPECT_EQ(w->SaveDialog.Filter, kWadFilter);
    EXPECT_EQ(w->SaveDialog.FileName, path);
    EXPECT_EQ(w->FramesFileName, dir.File("anim.txt"));
    // After the command the frames lock is lifted: the menu pops up again and the load buttons are
    // enabled.
    EXPECT_FALSE(w->FramesDialogOpen);
    EXPECT_TRUE(w->PopupMenu.AutoPopup);
    EXPECT_TRUE(w->LoadFileSB.Enabled);
    EXPECT_TRUE(w->QuickLoadSB.Enabled);
    const std::string text = ReadFileBytes(dir.File("anim.txt"));
    EXPECT_EQ(text.substr(0, 15), "FrameOffset\t0\r\n");
    EXPECT_EQ(w->TreeView.Selected(), anim);

    // Import into animation 1 (node in the frames section this time).
    TNodeId target = Select("Animation 0001", "# Frames");
    const int32_t at = w->TreeView.AbsoluteIndex(target);
    host.AnswerDialog(dir.File("anim.txt"));
    // Yes to the replace question, which counts the keyframes in the file.
    host.YesNoAnswers.push_back(true);
    EXPECT_TRUE(Ctrl('I'));
    EXPECT_EQ(host.Questions.back(), "Do you want to replace current Animation by 3 Frames?");
    EXPECT_EQ(Panel(), " Animation Loaded.");
    EXPECT_EQ(host.DialogsRun.back().Kind, TFileDialog::TKind::Open);
    EXPECT_EQ(host.DialogsRun.back().FileName, dir.File("anim.txt"));  // remembered from the export
    EXPECT_EQ(w->OpenDialog.FileName, path);
    EXPECT_EQ(w->OpenDialog.Filter, kWadFilter);
    // The tree is rebuilt, and the selection returns to the same absolute position, now showing 3
    // frames.
    EXPECT_EQ(w->TreeView.AbsoluteIndex(w->TreeView.Selected()), at);
    EXPECT_EQ(w->TreeView.Text(w->TreeView.Selected()), "Animation 0001:   3 Real frames");
    const TWadAnimation& a0 = w->Wad.Animations[0];
    const TWadAnimation& a1 = w->Wad.Animations[1];
    // Three keyframes at FrameRate 1 span FrameStart to FrameStart + 2.
    EXPECT_EQ(a1.FrameEnd - a1.FrameStart, 2);
    std::vector<uint16_t> k0(w->Wad.FrameData.begin() + a0.FrameOffset / 2, w->Wad.FrameData.begin() + a0.FrameOffset / 2 + 48);
    std::vector<uint16_t> k1(w->Wad.FrameData.begin() + a1.FrameOffset / 2, w->Wad.FrameData.begin() + a1.FrameOffset / 2 + 48);
    // Both animations now hold the same three 16-word keyframes, 48 words in all.
    EXPECT_EQ(k0, k1);
}

TEST_F(MainWindow, ImportAcceptsLineFeedEndingsAndUpperCaseExtension) {
    StartSmall();
    Select("Animation 0000");
    host.AnswerDialog(dir.File("anim.txt"));
    Ctrl('E');
    std::string text = ReadFileBytes(dir.File("anim.txt")), lf;
    for (char c : text)
        if (c != '\r') lf += c;
    WriteFileBytes(dir.File("LF.TXT"), lf);
    Select("Animation 0001");
    host.AnswerDialog(dir.File("LF.TXT"));
    host.YesNoAnswers.push_back(true);
    Ctrl('I');
    EXPECT_EQ(Panel(), " Animation Loaded.");
    EXPECT_EQ(host.Questions.back(), "Do you want to replace current Animation by 3 Frames?");
}

struct TImportFailure {
    const char* file;
    const char* contents;  // nullptr: no such file
    const char* panel;
};

TEST_F(MainWindow, ImportFailuresChangeNothing) {
    // A non-.txt name, a missing file, a file without keyframe lines, and a line too short for six
    // meshes; none of them reaches the question.
    const TImportFailure cases[] = {
        {"frames.dat", "0\t0", " Invalid file or incorrect Extension."},
        {"missing.txt", nullptr, " I/O Error: File not Loaded."},
        {"empty.txt", "FrameOffset\t0\r\n", " Animation can not be loaded."},
        {"short.txt", "0\t1\t2\t3\t4\t5\t6\t7\t8\t9\t0\t0\t0\r\n", " Animation can not be loaded."},
    };
    for (const auto& c : cases) {
        StartSmall();
        if (c.contents) WriteFileBytes(dir.File(c.file), c.contents);
        const std::string before = WadBytes(w->Wad);
        Select("Animation 0000");
        host.AnswerDialog(dir.File(c.file));
        Ctrl('I');
        EXPECT_EQ(Panel(), c.panel) << c.file;
        // In every case the WAD is unchanged and the frames lock is released.
        EXPECT_EQ(WadBytes(w->Wad), before);
        EXPECT_TRUE(host.Questions.empty());
        EXPECT_FALSE(w->FramesDialogOpen);
    }
}

TEST_F(MainWindow, ImportAnsweredNoChangesNothing) {
    StartSmall();
    Select("Animation 0000");
    host.AnswerDialog(dir.File("anim.txt"));
    Ctrl('E');
    const std::string before = WadBytes(w->Wad);
    const int32_t nodes = w->TreeView.Count();
    host.AnswerDialog(dir.File("anim.txt"));
    // Answering no leaves the WAD and the tree as they were after the export, and clears the
    // panel.
    host.YesNoAnswers.push_back(false);
    Ctrl('I');
    EXPECT_EQ(WadBytes(w->Wad), before);
    EXPECT_EQ(w->TreeView.Count(), nodes);
    EXPECT_EQ(Panel(), "");
}

TEST_F(MainWindow, FramesCommandLocksTheWindowWhileItPumps) {
    StartSmall();
    Select("Animation 0000");
    host.AnswerDialog(dir.File("anim.txt"));
    bool checked = false;
    // Runs while the export dialog pumps messages. The frames lock disables the menu's popup, both
    // load buttons and every menu item, and a key for a disabled item leaves the panel as it is.
    host.OnProcessMessages = [&] {
        checked = true;
        EXPECT_TRUE(w->FramesDialogOpen);
        EXPECT_FALSE(w->PopupMenu.AutoPopup);
        EXPECT_FALSE(w->LoadFileSB.Enabled);
        EXPECT_FALSE(w->QuickLoadSB.Enabled);
        w->StatusBar.Panels[1].Text = "kept";
        Key(TKey::F10);  // disabled: no rebuild, and the message stays
        EXPECT_EQ(Panel(), "kept");
        w->PopupMenu.Prepare();
        EXPECT_EQ(Enabled(), "00000000000");
    };
    w->PumpCounter = 499;  // the menu's own clearing counts one
    Ctrl('E');
    EXPECT_TRUE(checked);
    EXPECT_EQ(Panel(), " Animation Saved.");
}

TEST_F(MainWindow, OptimiserAfterPointerEdits) {
    StartSmall();
    // Pointers 1 and 2 both move to 0, which leaves the data at 1000 as the only other block in
    // use.
    Edit("~Mesh 0001: 400", "0");
    Edit("~Mesh 0002: 400", "0");
    EXPECT_TRUE(w->MeshPointersChanged);
    bool busy = false;
    host.OnProcessMessages = [&] {
        busy = !w->Enabled && w->StatusBar.SimpleText == "   --- Optimizing Meshes ---";
    };
    w->PumpCounter = 499;  // the menu's own clearing counts one
    Key(TKey::F11);
    EXPECT_TRUE(busy);
    // After optimising, 0 stays, 1000 moves down to 400, and MeshDataSize becomes 400.
    EXPECT_EQ(w->Wad.MeshPointers, (std::vector<int32_t>{0, 0, 0, 400}));
    EXPECT_EQ(w->Wad.MeshDataSize, 400);
    // The window's pointer list follows the new pointers, and the changed mark is cleared.
    EXPECT_EQ(w->MeshPointerList, w->Wad.MeshPointers);
    EXPECT_FALSE(w->MeshPointersChanged);
    EXPECT_TRUE(w->Enabled);
    EXPECT_NE(FindNode(w->TreeView, "~Mesh 0003: 400"), NoNode);
    // Nothing to ask on saving now.
    host.AnswerDialog(dir.File("opt.wad"));
    Ctrl('S');
    EXPECT_TRUE(host.Questions.empty());
    EXPECT_TRUE(std::filesystem::exists(dir.File("opt.wad")));
}

TEST_F(MainWindow, OptimiserWithoutMeshPointersChangesNothing) {
    TWad wad = SmallWad();
    wad.MeshPointers.clear();
    SyncCounts(wad);
    StartSmall(wad);
    const std::string before = WadBytes(w->Wad);
    // Without pointers, F11 changes nothing and leaves no busy state behind.
    Key(TKey::F11);
    EXPECT_EQ(WadBytes(w->Wad), before);
    EXPECT_TRUE(w->Enabled);
    EXPECT_FALSE(w->Timer.Enabled);
    EXPECT_FALSE(w->StatusBar.SimplePanel);
}

TEST_F(MainWindow, SaveWarnsAboutEditedMeshPointers) {
    StartSmall();
    w->MeshPointersChanged = true;
    host.YesNoAnswers.push_back(false);
    // With the mark set, saving asks first; answering no stops before the dialog and keeps the
    // mark.
    Ctrl('S');
    ASSERT_EQ(host.Questions.size(), 1u);
    EXPECT_EQ(host.Questions[0],
              "You have updated the Mesh Pointer List. It is recommended to run \"Optimize Mesh &Pointers && Data\" "
              "first. Are you sure you want to Save the Wad now?");
    EXPECT_TRUE(host.DialogsRun.empty());
    EXPECT_TRUE(w->MeshPointersChanged);
    host.YesNoAnswers.push_back(true);
    host.CancelDialog();
    // Answering yes goes on to the dialog and clears the mark even though the dialog is cancelled.
    Ctrl('S');
    EXPECT_EQ(host.DialogsRun.size(), 1u);
    EXPECT_FALSE(w->MeshPointersChanged);
}

TEST_F(MainWindow, SaveAppendsTheExtension) {
    // .wad is added unless the name already ends in it, in any case, so x.txt becomes x.txt.wad.
    const struct {
        const char* typed;
        const char* saved;
    } cases[] = {{"x", "x.wad"}, {"x.txt", "x.txt.wad"}, {"x.WAD", "x.WAD"}};
    StartSmall();
    for (const auto& c : cases) {
        host.AnswerDialog(dir.File(c.typed));
        Ctrl('S');
        // The file holds the WAD's bytes, and the caption and the open dialog follow the new name.
        EXPECT_EQ(WadBytes(w->Wad), ReadFileBytes(dir.File(c.saved))) << c.typed;
        EXPECT_EQ(w->InFileT.Caption, dir.File(c.saved));
        EXPECT_EQ(w->OpenDialog.FileName, dir.File(c.saved));
        EXPECT_EQ(Panel(), "");
    }
    // The quick fix made by the load is saved.
    TWad reread;
    ASSERT_TRUE(LoadWad(reread, dir.File("x.wad")));
    // The file holds the FrameEnd of 3 repaired on load.
    EXPECT_EQ(reread.Animations[1].FrameEnd, 3);
}

TEST_F(MainWindow, SaveThatCannotCreateTheFile) {
    const std::string path = StartSmall();
    host.AnswerDialog(dir.File("no/such/x.wad"));
    Ctrl('S');
    EXPECT_EQ(Panel(), " I/O Error: File not Saved.");
    // A failed save leaves the caption and the dialog name on the old file.
    EXPECT_EQ(w->InFileT.Caption, path);
    EXPECT_EQ(w->OpenDialog.FileName, path);
}

struct TMenuCase {
    const char* name;
    int movables;       // 0: nothing loaded
    int meshes;
    const char* node;   // selected node prefix, "" for the root
    const char* enabled;
};

TEST_F(MainWindow, MenuEnablingTable) {
    // Digits follow MenuItem01 to MenuItem11. With nothing loaded only Load is on, and on the root
    // the frames and field items are off. An animation node adds export and import, and a field
    // node adds Update Field. Two movables turn off the tools and the frames items, and no meshes
    // turns off the mesh tree tool.
    const TMenuCase cases[] = {
        {"NothingLoaded", 0, 6, "", "10000000000"},
        {"Root", 1, 6, "WAD", "11111100011"},
        {"AnimationNode", 1, 6, "Animation 0000", "11111111011"},
        {"FieldNode", 1, 6, "~Speed", "11111100111"},
        {"TwoMovables", 2, 6, "Animation 0000", "11100000011"},
        {"TwoMovablesField", 2, 6, "~Speed", "11100000111"},
        {"NoMeshes", 1, 0, "WAD", "11101100011"},
    };
    for (const auto& c : cases) {
        if (c.movables == 0) {
            Start();
        } else {
            TWad wad = SmallWad();
            wad.Movables[0].NumMeshes = static_cast<uint16_t>(c.meshes);
            if (c.movables == 2) wad.Movables.push_back(wad.Movables[0]);
            SyncCounts(wad);
            StartSmall(wad);
            Select(c.node);
        }
        w->StatusBar.Panels[1].Text = "x";
        w->PopupMenu.Prepare();
        EXPECT_EQ(Enabled(), c.enabled) << c.name;
        // Preparing the menu clears the message panel.
        EXPECT_EQ(Panel(), "") << c.name;
    }
    // While the frames lock is on, every item is off and the panel keeps its text.
    w->SetFramesDialogOpen(true);
    w->StatusBar.Panels[1].Text = "x";
    w->PopupMenu.Prepare();
    EXPECT_EQ(Enabled(), "00000000000");
    EXPECT_EQ(Panel(), "x");
}

TEST_F(MainWindow, ShortcutsOfDisabledItemsDoNothing) {
    Start();
    // With nothing loaded, the keys of disabled items open nothing and do not beep.
    for (TKey k : {TKey::F2, TKey::F4, TKey::F7, TKey::F10, TKey::F11}) Key(k);
    Ctrl('S');
    Ctrl('E');
    EXPECT_TRUE(host.DialogsRun.empty());
    EXPECT_EQ(host.Beeps, 0);
    EXPECT_FALSE(w->Wad.Loaded);

    TWad two = SmallWad();
    two.Movables.push_back(two.Movables[0]);
    SyncCounts(two);
    StartSmall(two);
    int tools = 0;
    w->OnOpenTool = [&](int) { ++tools; };
    Select("Animation 0000");
    Ctrl('E');
    Ctrl('I');
    // Two movables disable export, import and the tools, so neither dialogs nor tools open.
    Key(TKey::F8);
    EXPECT_TRUE(host.DialogsRun.empty());
    EXPECT_EQ(tools, 0);
    // A disabled (busy) window takes no keys at all.
    w->Enabled = false;
    EXPECT_FALSE(Key(TKey::F3));
}

TEST_F(MainWindow, ToolItemsOpenTheToolInTheirMode) {
    StartSmall();
    std::vector<int> modes;
    // F7, F8 and F9 open the tool in modes 1, 2 and 3.
    w->OnOpenTool = [&](int mode) { modes.push_back(mode); };
    Key(TKey::F7);
    Key(TKey::F8);
    Key(TKey::F9);
    EXPECT_EQ(modes, (std::vector<int>{1, 2, 3}));
    // An exception thrown by the tool is caught, and its message is handed to the host.
    w->OnOpenTool = [](int) { throw std::runtime_error("tool failed"); };
    Key(TKey::F7);
    ASSERT_EQ(host.Errors.size(), 1u);
    EXPECT_EQ(host.Errors[0], "tool failed");
}

TEST_F(MainWindow, BusyModeAndTimerAlternation) {
    StartSmall();
    // Busy mode 2 disables the window, switches the status bar to its coloured simple text for
    // Rebuilding Wad, and starts the 500 ms timer tagged 2.
    w->BeginBusy(2);
    EXPECT_FALSE(w->Enabled);
    EXPECT_TRUE(w->StatusBar.SimplePanel);
    EXPECT_EQ(w->StatusBar.Color, clActiveCaption);
    EXPECT_EQ(w->StatusBar.SimpleText, "   --- Rebuilding Wad ---");
    EXPECT_TRUE(w->Timer.Enabled);
    EXPECT_EQ(w->Timer.Interval, 500);
    EXPECT_EQ(w->Timer.Tag, 2);
    for (int tick = 0; tick < 4; ++tick) {
        w->StatusBar.Panels[1].Text = "p";
        w->StatusBar.SimpleText = "s";
        // Ticks alternate: one clears the message panel, and the next puts the busy text back.
        w->Timer.Tick();
        if (tick % 2 == 0) {  // odd ticks clear the message panel
            EXPECT_EQ(Panel(), "");
            EXPECT_EQ(w->StatusBar.SimpleText, "s");
        } else {
            EXPECT_EQ(Panel(), "p");
            EXPECT_EQ(w->StatusBar.SimpleText, "   --- Rebuilding Wad ---");
        }
    }
    w->EndBusy();
    EXPECT_TRUE(w->Enabled);
    EXPECT_FALSE(w->StatusBar.SimplePanel);
    EXPECT_EQ(w->StatusBar.Color, clMenu);
    EXPECT_FALSE(w->Timer.Enabled);
    w->StatusBar.SimpleText = "s";
    w->Timer.Tick();  // a stopped timer does nothing
    EXPECT_EQ(w->StatusBar.SimpleText, "s");
}

TEST_F(MainWindow, EveryFiveHundredAndFirstPumpProcessesMessages) {
    Start();
    w->PumpCounter = 0;
    const int before = host.ProcessMessagesCount;
    // Each call counts once; the 501st call processes messages once and resets the counter to 0.
    for (int i = 0; i < 500; ++i) w->PumpMessages();
    EXPECT_EQ(host.ProcessMessagesCount, before);
    EXPECT_EQ(w->PumpCounter, 500);
    w->PumpMessages();
    EXPECT_EQ(host.ProcessMessagesCount, before + 1);
    EXPECT_EQ(w->PumpCounter, 0);
    for (int i = 0; i < 501; ++i) w->PumpMessages();
    EXPECT_EQ(host.ProcessMessagesCount, before + 2);
}

TEST_F(MainWindow, StatusTableSetsPanelOrSimpleText) {
    Start();
    const struct {
        uint8_t code;
        const char* panel;
        const char* simple;
        bool beep;
    } cases[] = {
        {0, "", "s", false},
        {1, " Invalid file or incorrect Extension.", "s", true},
        {3, " Animation Saved.", "s", false},
        {5, " Animation Loaded.", "s", false},
        {7, "p", "s", false},
        {13, "p", "s", false},
        {91, "p", "   --- Loading Wad ---", false},
        {94, "p", "   --- Optimizing Meshes ---", false},
        {200, "p", "s", false},
    };
    // Code 0 clears the panel, 1 sets its text and beeps, and 91 and 94 set the simple text. Codes
    // without text, such as 7, 13 and 200, change nothing.
    for (const auto& c : cases) {
        w->StatusBar.Panels[1].Text = "p";
        w->StatusBar.SimpleText = "s";
        const int beeps = host.Beeps;
        w->ShowStatus(c.code);
        EXPECT_EQ(Panel(), c.panel) << int(c.code);
        EXPECT_EQ(w->StatusBar.SimpleText, c.simple) << int(c.code);
        EXPECT_EQ(host.Beeps, beeps + (c.beep ? 1 : 0)) << int(c.code);
    }
}

TEST_F(MainWindow, RebuildShowsNoMessage) {
    TWad wad = SmallWad();
    // The rebuild moves keyframes that start at 10 to 0.
    wad.Animations[0].FrameStart = 10;
    wad.Animations[0].FrameEnd = 12;
    StartSmall(wad);
    bool busy = false;
    host.OnProcessMessages = [&] { busy = !w->Enabled && w->StatusBar.SimpleText == "   --- Rebuilding Wad ---"; };
    w->PumpCounter = 499;  // the menu's own clearing counts one
    w->StatusBar.Panels[1].Text = "x";
    // F10 rebuilds in busy mode, clears the panel, selects and expands the root, and leaves the
    // sections collapsed.
    Key(TKey::F10);
    EXPECT_TRUE(busy);
    EXPECT_EQ(Panel(), "");
    EXPECT_EQ(w->Wad.Animations[0].FrameStart, 0);
    EXPECT_NE(FindNode(w->TreeView, "~FrameStart: 0"), NoNode);
    TNodeId root = w->TreeView.FirstChild(NoNode);
    EXPECT_EQ(w->TreeView.Selected(), root);
    EXPECT_TRUE(w->TreeView.Expanded(root));
    EXPECT_FALSE(w->TreeView.Expanded(FindNode(w->TreeView, "# Animations")));
    EXPECT_TRUE(w->Enabled);
}

TEST_F(MainWindow, NoBuildStartsInsideABuild) {
    StartSmall();
    const std::string other = Write(LinkWad({0}), "other.wad");
    int pumps = 0;
    host.OnProcessMessages = [&] {
        ++pumps;
        // During the quick build's single pump, a rebuild, a drop and a load each start nothing,
        // while the click only flips the mode.
        EXPECT_TRUE(w->TreeBuilding());
        w->QuickLoadSB.Click();   // flips the mode the running build reads
        Key(TKey::F10);
        w->WMDropFiles({other});
        w->LoadWadFile(other);
    };
    // 500 makes the build's first pump process messages at once.
    w->PumpCounter = 500;
    w->QuickLoadSB.Click();  // down: a quick build, pumped right away
    EXPECT_EQ(pumps, 1);
    EXPECT_FALSE(w->TreeBuilding());
    EXPECT_FALSE(w->QuickLoadSB.Down);
    TNodeId root = w->TreeView.FirstChild(NoNode);
    // Only one root remains, with its sixteen sections, and the caption still names small.wad.
    EXPECT_EQ(w->TreeView.NextSibling(root), NoNode);
    EXPECT_EQ(w->TreeView.ChildCount(root), 16);
    EXPECT_EQ(w->TreeView.ChildCount(FindNode(w->TreeView, "# Frames")), 2);  // the click turned quick mode off
    EXPECT_EQ(w->InFileT.Caption, dir.File("small.wad"));
}

TEST_F(MainWindow, ReplaceWadRenewsTheMeshPointerList) {
    StartSmall();
    TWad other = SmallWad();
    other.MeshPointers = {5, 6};
    SyncCounts(other);
    w->ReplaceWad(other);
    EXPECT_EQ(w->MeshPointerList, (std::vector<int32_t>{5, 6}));
    other.MeshPointers[0] = 9;
    EXPECT_EQ(w->Wad.MeshPointers[0], 5);  // a deep copy
}

TEST_F(MainWindow, CloseReleasesTheWad) {
    StartSmall();
    w->Close();
    // Closing drops the loaded WAD.
    EXPECT_FALSE(w->Wad.Loaded);
}

TEST_F(MainWindow, NodeImages) {
    // Image 1 marks a collapsed node with children, and image 2 an expanded node or a leaf.
    StartSmall();
    TNodeId root = w->TreeView.FirstChild(NoNode);
    TNodeId anims = FindNode(w->TreeView, "# Animations");
    TNodeId leaf = FindNode(w->TreeView, "Version");
    EXPECT_EQ(w->TreeViewGetImageIndex(root), 2);   // expanded
    EXPECT_EQ(w->TreeViewGetImageIndex(anims), 1);  // collapsed with children
    EXPECT_EQ(w->TreeViewGetImageIndex(leaf), 2);
    w->TreeView.Expand(anims);
    EXPECT_EQ(w->TreeViewGetImageIndex(anims), 2);
    EXPECT_EQ(w->TreeView.ImageIndex(root), 0);     // selected
}

}  // namespace
}  // namespace pellmar::test
