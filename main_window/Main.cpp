/*
 * Runs the main window over one record, Wad: loading it, showing it as a tree and dispatching the
 * popup menu's commands for saving, dumping, field edits, frames export and import, rebuild and
 * optimising. Long commands are wrapped in BeginBusy and a TFinally that calls EndBusy, so the
 * window is re-enabled on every way out. Idle, building_ and FramesDialogOpen keep a load, a drop
 * or a menu command from starting while another one holds the record or the tree. Field edits run
 * in two steps: CaptureEdit stores the node's kind, index, label and value, and TreeViewEdited
 * applies the edited text through ApplyFieldEdit. MeshPointerList holds the pointer list that
 * edits and the optimiser check against.
 */
#include "main_window/Main.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <utility>

#include "main_window/FieldEdit.h"
#include "main_window/Frames.h"
#include "main_window/Optimizer.h"
#include "main_window/WadTree.h"

namespace pellmar {
namespace {

const char* const kCaption = "Pellmar v1.0";
const char* const kStartText = "  Select file or right click to start";
const char* const kWadFilter = "Wad files (*.wad)|*.WAD";
const char* const kFramesFilter = "Animation Type 1 (*.txt)|*.TXT";

// Runs its action when the scope ends, on every path out.
template <class F>
class TFinally {
public:
    explicit TFinally(F f) : f_(std::move(f)) {}
    ~TFinally() { f_(); }
    // Copying is deleted so the action can run only once, from the one object's destructor.
    TFinally(const TFinally&) = delete;
    TFinally& operator=(const TFinally&) = delete;

private:
    F f_;
};

// substr clamps at the end, so a text shorter than the prefix just compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Status codes that sound the beep.
bool Beeps(uint8_t code) {
    // Success codes 3 and 5, the busy codes and 0 never beep.
    switch (code) {
    case 1: case 2: case 4: case 6: case 8: case 9: case 10: case 11: case 12: case 14: return true;
    default: return false;
    }
}

// A frames command lends the window's file dialog its own folder, filter and
// file name, and takes the dialog's back when it ends.
class TFramesDialogSettings {
public:
    // Marking the frames dialog open first makes Idle false, so a drop or load during the dialog
    // is ignored.
    TFramesDialogSettings(TPellmarMain& w, TFileDialog& d)
        : w_(w), d_(d), dir_(d.InitialDir), filter_(d.Filter), name_(d.FileName) {
        w_.SetFramesDialogOpen(true);
        w_.ShowStatus(0);
        d_.InitialDir = w_.FramesDir;
        d_.Filter = w_.FramesFilter;
        d_.FileName = w_.FramesFileName;
    }
    ~TFramesDialogSettings() {
        // The user's choices are saved into the frames fields before the dialog's own settings are
        // put back, so the next frames command starts where this one ended.
        w_.FramesDir = d_.InitialDir;
        w_.FramesFilter = d_.Filter;
        w_.FramesFileName = d_.FileName;
        d_.InitialDir = dir_;
        d_.Filter = filter_;
        d_.FileName = name_;
        w_.SetFramesDialogOpen(false);
    }
    TFramesDialogSettings(const TFramesDialogSettings&) = delete;
    TFramesDialogSettings& operator=(const TFramesDialogSettings&) = delete;

private:
    TPellmarMain& w_;
    TFileDialog& d_;
    std::string dir_, filter_, name_;
};

}  // namespace

TPellmarMain::TPellmarMain(TApplication& app) : TForm(app), OpenDialog(app), SaveDialog(app) {
    Application.Title = kCaption;
    Name = "PellmarMain";
    Caption = kCaption;
    Width = 475;
    Height = 582;
    MinWidth = 475;
    MinHeight = 200;
    TForm::PopupMenu = &PopupMenu;
    OnClose = [this] { FormClose(); };

    LoadFileSB.Hint = "Load Wad File";
    LoadFileSB.Flat = true;
    LoadFileSB.OnClick = [this] { LoadDialog(); };
    InFileG.Caption = "Input Wad File";
    InFileG.FontColor = clGrayText;
    InFileT.Caption = "None";
    InFileT.FontColor = clGrayText;
    QuickLoadSB.Hint = "Quick Wad Load";
    QuickLoadSB.Flat = true;
    // The Down state of this button is what the tree build reads as quick mode.
    QuickLoadSB.GroupIndex = 1;
    QuickLoadSB.AllowAllUp = true;
    QuickLoadSB.OnClick = [this] { QuickLoadSBClick(); };

    TreeView.ReadOnly = true;
    TreeView.Color = clScrollBar;
    TreeView.OnEditing = [this](TNodeId node, bool& allow) { TreeViewEditing(node, allow); };
    TreeView.OnEdited = [this](TNodeId node, std::string& text) { TreeViewEdited(node, text); };
    TreeView.OnChanging = [this](TNodeId node, bool& allow) { TreeViewChanging(node, allow); };
    TreeView.OnGetImageIndex = [this](TNodeId node) { return TreeViewGetImageIndex(node); };

    // Panel 1 carries the status texts written by ShowStatus and ReportQuickFix.
    StatusBar.Panels = {{"  Pellmar v1.0", 144}, {kStartText, 0}};
    StatusBar.SizeGrip = false;
    StatusBar.SimplePanel = false;
    StatusBar.SimpleText = "  Pellmar v1.0 - WAD inspector and editor";
    StatusBar.Color = clMenu;

    OpenDialog.OnFolderChange = [this](const std::string& folder) { FolderChange(folder); };
    SaveDialog.OnFolderChange = [this](const std::string& folder) { FolderChange(folder); };

    Timer.Enabled = false;
    Timer.Interval = 500;
    Timer.OnTimer = [this] { TimerTimer(); };

    PopupMenu.Name = "PopupMenu";
    PopupMenu.OnPopup = [this] { PopupMenuPopup(); };
    // Every item routes to MenuItemClick, which switches on the tag, so each tag given below must
    // match a case there.
    auto item = [this](const char* name, int tag, const char* caption, TShortCut key) {
        TMenuItem* it = &PopupMenu.Add(name, tag, caption, key);
        it->OnClick = [this](TMenuItem& i) { MenuItemClick(i); };
        return it;
    };
    auto ctrl = [](char letter) { return TShortCut{LetterKey(letter), true}; };
    MenuItem01 = item("MenuItem01", 1, "&Load Wad File", {TKey::F3});
    MenuItem02 = item("MenuItem02", 2, "Save &Wad File", ctrl('S'));
    MenuItem03 = item("MenuItem03", 3, "Dump Wad to &Text File", {TKey::F4});
    N1 = &PopupMenu.AddSeparator("N1");
    MenuItem04 = item("MenuItem04", 4, "&Mesh Tree Modification Tool", {TKey::F7});
    MenuItem05 = item("MenuItem05", 5, "Mesh Addition/&Deletion Tool", {TKey::F8});
    MenuItem06 = item("MenuItem06", 6, "&Animation  Modification Tool", {TKey::F9});
    N2 = &PopupMenu.AddSeparator("N2");
    MenuItem07 = item("MenuItem07", 7, "&Export Animation Frames", ctrl('E'));
    MenuItem08 = item("MenuItem08", 8, "&Import Animation Frames", ctrl('I'));
    N3 = &PopupMenu.AddSeparator("N3");
    MenuItem09 = item("MenuItem09", 9, "Update &Field", {TKey::F2});
    N4 = &PopupMenu.AddSeparator("N4");
    MenuItem10 = item("MenuItem10", 10, "&Rebuild Wad", {TKey::F10});
    MenuItem11 = item("MenuItem11", 11, "Optimize Mesh &Pointers && Data", {TKey::F11});

    // Runs last, so the dialogs, tree and menu exist before a file named on the command line is
    // loaded.
    FormCreate();
}

TPellmarMain::~TPellmarMain() = default;

// --- shell ------------------------------------------------------------------

void TPellmarMain::FormCreate() {
    // Makes a second call a no-op.
    if (created_) return;
    created_ = true;
    PumpCounter = 0;
    FullSupport = false;
    FramesDialogOpen = false;
    AcceptsDroppedFiles = true;
    OnDropFiles = [this](const std::vector<std::string>& files) { WMDropFiles(files); };
    const std::string folder = Application.ExeFolder();
    OpenDialog.InitialDir = folder;
    OpenDialog.Filter = kWadFilter;
    SaveDialog.InitialDir = folder;
    SaveDialog.Filter = kWadFilter;
    FramesDir = folder;
    FramesFilter = kFramesFilter;
    FramesFileName.clear();
    // The record is initialised before the optional command-line load, so a failed load still
    // leaves a valid empty record.
    InitWad(Wad);
    if (!Application.Params.empty()) LoadWadFile(Application.Params[0]);
}

void TPellmarMain::FormClose() { ReleaseWad(Wad); }

void TPellmarMain::FolderChange(const std::string& folder) {
    // Both dialogs start where the user last was, in either of them.
    OpenDialog.InitialDir = folder;
    SaveDialog.InitialDir = folder;
}

bool TPellmarMain::Idle() const { return !building_ && Enabled && !FramesDialogOpen; }

void TPellmarMain::LoadDialog() {
    if (!Idle()) return;
    if (OpenDialog.Execute()) LoadWadFile(OpenDialog.FileName);
}

void TPellmarMain::LoadWadFile(const std::string& path) {
    // A load inside a build, busy command or frames command would pull the
    // record from under it.
    if (!Idle()) return;
    // Both dialogs take the path even when the load fails, so the next open and save start from
    // it.
    OpenDialog.FileName = path;
    SaveDialog.FileName = path;
    // Busy kind 1 shows code 91, "Loading Wad". The TFinally below ends the busy state on every
    // return and on exceptions.
    BeginBusy(1);
    TFinally endBusy([this] { EndBusy(); });
    QuickFixCount = 0;

    // With the wrong extension, the tree is cleared and the record released, unlike a failed load,
    // which keeps the old tree.
    if (!HasExtension(path, ".wad")) {
        InFileG.FontColor = clGrayText;
        InFileT.FontColor = clGrayText;
        InFileT.Caption = "Invalid File";
        TreeView.Clear();
        ReleaseWad(Wad);
        FullSupport = false;
        ShowStatus(1);
        return;
    }
    InFileG.FontColor = clWindowText;
    InFileT.FontColor = clWindowText;
    InFileT.Caption = path;
    try {
        if (!LoadWad(Wad, path)) {
            FullSupport = false;
            ShowStatus(6);
            return;
        }
    } catch (const std::exception& e) {
        // A truncated or unreadable file: the tree keeps the previous WAD.
        FullSupport = false;
        Application.ShowError(e.what());
        return;
    }
    // The new record's pointer list becomes the reference, and the edited flag is cleared.
    ResetMeshPointerList();
    // Only one movable with no static meshes counts as full support. Otherwise quick mode is
    // forced on, and status 2 tells the user.
    FullSupport = Wad.NumMovables == 1 && Wad.NumStaticMeshes == 0;
    if (!FullSupport) QuickLoadSB.Down = true;
    BuildWadTree();
    ShowStatus(FullSupport ? 0 : 2);
}

void TPellmarMain::SaveWadFile() {
    // "Yes" clears the flag so the question is asked once; "No" leaves it set and abandons the
    // save.
    if (MeshPointersChanged) {
        if (Application.ConfirmYesNo("You have updated the Mesh Pointer List. It is recommended to run "
                                     "\"Optimize Mesh &Pointers && Data\" first. Are you sure you want to "
                                     "Save the Wad now?"))
            MeshPointersChanged = false;
        if (MeshPointersChanged) return;
    }
    QuickFixCount = 0;
    ShowStatus(0);
    if (SaveDialog.Execute()) {
        // For example, "out" becomes "out.wad", while "OUT.WAD" is kept as it is.
        if (!HasExtension(SaveDialog.FileName, ".wad")) SaveDialog.FileName += ".wad";
        const std::string name = SaveDialog.FileName;
        bool saved = false;
        try {
            saved = SaveWad(Wad, name);
        } catch (const std::exception& e) {
            Application.ShowError(e.what());
        }
        if (!saved) {
            ShowStatus(4);
        } else {
            // After a save, the caption and the open dialog follow the new file, so a dump is
            // written next to it.
            InFileT.Caption = name;
            OpenDialog.FileName = name;
        }
    }
    QuickFixCount = 0;
}

void TPellmarMain::DumpWadToTextFile() {
    std::string name = OpenDialog.FileName;
    // Replaces the last three characters: "a.wad" becomes "a.txt". A name shorter than three
    // characters becomes just "txt".
    name.resize(name.size() >= 3 ? name.size() - 3 : 0);
    name += "txt";
    try {
        TreeView.SaveToFile(name);
    } catch (const std::exception& e) {
        Application.ShowError(e.what());
    }
}

void TPellmarMain::WMDropFiles(const std::vector<std::string>& files) {
    // Only the first file counts; a drop while a command runs is ignored.
    if (files.empty() || files[0].empty() || !Idle()) return;
    LoadWadFile(files[0]);
}

void TPellmarMain::ShowStatus(uint8_t code) {
    // Codes 0..14 with a text, or 0 to clear, go to panel 1. Codes 91, 92 and 94 go to the busy
    // text. Other codes change nothing but still pump.
    if (code <= 14) {
        const std::string text = StatusText(code);
        if (code == 0 || !text.empty()) {
            StatusBar.Panels[1].Text = text;
            if (Beeps(code)) Application.Beep();
        }
    } else if (code == 91 || code == 92 || code == 94) {
        StatusBar.SimpleText = StatusText(code);
    }
    PumpMessages();
}

void TPellmarMain::BeginBusy(uint8_t kind) {
    Enabled = false;
    // Timer.Tag keeps the busy kind for TimerTimer. kind+90 gives 91, 92 or 94 for kinds 1, 2 and
    // 4.
    Timer.Tag = kind;
    StatusBar.SimplePanel = true;
    StatusBar.Color = clActiveCaption;
    ShowStatus(static_cast<uint8_t>(kind + 90));
    Timer.Interval = 500;
    Timer.Enabled = true;
}

void TPellmarMain::EndBusy() {
    StatusBar.SimplePanel = false;
    StatusBar.Color = clMenu;
    Timer.Enabled = false;
    Enabled = true;
}

void TPellmarMain::TimerTimer() {
    // The tag flips sign on each tick: positive ticks show the busy text again, negative ticks
    // clear panel 1.
    Timer.Tag = -Timer.Tag;
    if (Timer.Tag > 0) ShowStatus(static_cast<uint8_t>(Timer.Tag + 90));
    else ShowStatus(0);
}

void TPellmarMain::PumpMessages() {
    // Messages are processed only on every 501st call, so hooks called per node or per keyframe
    // stay cheap.
    if (PumpCounter < 500) {
        ++PumpCounter;
    } else {
        Application.ProcessMessages();
        PumpCounter = 0;
    }
}

void TPellmarMain::ReportQuickFix() {
    // The count runs from the last load or save, both of which reset it.
    ++QuickFixCount;
    StatusBar.Panels[1].Text = "  Quick Fix applied (" + std::to_string(QuickFixCount) + ")";
    Application.Beep();
}

void TPellmarMain::ResetMeshPointerList() {
    // Copies at most the declared count and at most the vector's length.
    const size_t n = std::min(CountOf(Wad.NumMeshPointers), Wad.MeshPointers.size());
    MeshPointerList.assign(Wad.MeshPointers.begin(), Wad.MeshPointers.begin() + static_cast<std::ptrdiff_t>(n));
    MeshPointersChanged = false;
}

void TPellmarMain::ReplaceWad(const TWad& wad) {
    Wad = CopyWad(wad);
    // Field editing and the optimiser must match the record they work on;
    // the edited flag stays, so the save still warns.
    const size_t n = std::min(CountOf(Wad.NumMeshPointers), Wad.MeshPointers.size());
    MeshPointerList.assign(Wad.MeshPointers.begin(), Wad.MeshPointers.begin() + static_cast<std::ptrdiff_t>(n));
}

void TPellmarMain::SetFramesDialogOpen(bool open) {
    // Turns off the popup menu and both load buttons while a frames dialog is shown.
    FramesDialogOpen = open;
    PopupMenu.AutoPopup = !open;
    LoadFileSB.Enabled = !open;
    QuickLoadSB.Enabled = !open;
}

// --- tree ---------------------------------------------------------------------

bool TPellmarMain::TreeBuilding() const { return building_; }

void TPellmarMain::BuildWadTree() {
    // The running build still holds nodes a new one would delete.
    if (building_) return;
    building_ = true;
    TFinally done([this] { building_ = false; });
    TTreeBuildHooks hooks;
    // Asked during the build, so the button's state at that moment decides the mode.
    hooks.QuickMode = [this] { return QuickLoadSB.Down; };
    hooks.PumpMessages = [this] { PumpMessages(); };
    hooks.ReportQuickFix = [this] { ReportQuickFix(); };
    // A false result from the build is reported with the limit text.
    if (!BuildWadTreeNodes(Wad, TreeView, hooks)) Application.ShowError(TreeLimitText());
}

void TPellmarMain::QuickLoadSBClick() {
    if (Wad.Loaded && !building_) BuildWadTree();
}

int TPellmarMain::TreeViewGetImageIndex(TNodeId node) {
    // Image 1 for a collapsed node that has children, image 2 otherwise.
    return TreeView.HasChildren(node) && !TreeView.Expanded(node) ? 1 : 2;
}

// Any selection change makes the tree read-only again, so only UpdateField can open an editor.
void TPellmarMain::TreeViewChanging(TNodeId, bool&) { TreeView.ReadOnly = true; }

// --- field editing -----------------------------------------------------------

bool TPellmarMain::CaptureEdit(TNodeId node) {
    if (node == NoNode) return false;
    const std::string text(TreeView.Text(node));
    const int32_t level = TreeView.Level(node);
    const TNodeId parent = TreeView.Parent(node);
    const TNodeId grandparent = parent == NoNode ? NoNode : TreeView.Parent(parent);
    // NoNode gives an empty prefix, which matches none of the section names.
    auto prefix = [this](TNodeId n) { return n == NoNode ? std::string_view() : TreeView.Text(n).substr(0, 8); };

    if (level == 3 && prefix(grandparent) == "# Animat") {
        for (int kind = 1; kind <= 20; ++kind) {
            const std::string_view label = AnimationFieldLabel(kind);
            if (!StartsWith(text, label)) continue;
            EditKind = kind;
            EditIndex = TreeView.Data(node);
            EditLabel = label;
            EditValue = text.substr(label.size());
            EditSuffix.clear();
            return true;
        }
        return false;
    }
    if (level == 2 && prefix(parent) == "# Mesh P") {
        EditKind = kEditMeshPointer;
        EditIndex = TreeView.Data(node);
        EditLabel = text.substr(0, 12);
        EditValue = text.size() > 12 ? text.substr(12) : std::string();
        EditSuffix.clear();
        return true;
    }
    // Any deeper node outside the mesh pointer section is taken as a MeshTree flags word.
    if (level >= 3 && prefix(parent) != "# Mesh P") {
        EditKind = kEditMeshTreeFlags;
        EditIndex = TreeView.Data(node);
        EditLabel = text.substr(0, 13);
        const std::string rest = text.size() > 13 ? text.substr(13) : std::string();
        // Only the text before the first comma is edited; for example, rest "3, 40" gives value
        // "3" and suffix ", 40".
        const size_t comma = rest.find(',');
        EditValue = rest.substr(0, comma);
        EditSuffix = comma == std::string::npos ? std::string() : rest.substr(comma);
        return true;
    }
    return false;
}

void TPellmarMain::UpdateField() {
    const TNodeId node = TreeView.Selected();
    // Beeps and leaves the node as it was when the selected node is not an editable field.
    if (!CaptureEdit(node)) {
        Application.Beep();
        return;
    }
    TreeView.ReadOnly = false;
    TreeView.SetText(node, EditValue);  // the editor opens on the bare value
    // The flag is set only around BeginEdit, so TreeViewEditing can tell this edit from one the
    // tree starts itself.
    updateFieldEditing_ = true;
    const bool began = TreeView.BeginEdit(node);
    updateFieldEditing_ = false;
    // If no editor opened, the node gets its full text back.
    if (!began) TreeView.SetText(node, EditLabel + EditValue + EditSuffix);
}

void TPellmarMain::TreeViewEditing(TNodeId node, bool& allowEdit) {
    // An edit the tree begins by itself (a click on the selected node) starts
    // afresh from the node's present text.
    if (!updateFieldEditing_ && (!StartsWith(TreeView.Text(node), "~") || !CaptureEdit(node))) {
        allowEdit = false;
        return;
    }
    TreeView.SetText(node, EditLabel + EditValue + EditSuffix);
}

void TPellmarMain::TreeViewEdited(TNodeId node, std::string& text) {
    // A flags edit re-reads the index from the node when the edit ends; other kinds keep the index
    // captured at the start.
    if (EditKind == kEditMeshTreeFlags) EditIndex = TreeView.Data(node);
    const uint8_t status = ApplyFieldEdit(Wad, EditKind, EditIndex, text, MeshPointerList, MeshPointersChanged);
    if (status == 0) {
        text = EditLabel + text + EditSuffix;
        return;
    }
    // No-such-element has no status text, so it only beeps. Every failure restores the node's old
    // value.
    if (status == kStatusNoSuchElement) Application.Beep();
    else ShowStatus(status);
    text = EditLabel + EditValue + EditSuffix;
}

// --- frames --------------------------------------------------------------------

void TPellmarMain::ExportAnimationFrames() {
    const TNodeId node = TreeView.Selected();
    if (node == NoNode || !StartsWith(TreeView.Text(node), "Animation ")) return;
    // The index is read once, from the node, before any file is touched.
    const int32_t anim = TreeView.Data(node);
    if (anim < 0 || anim >= Wad.NumAnimations || static_cast<size_t>(anim) >= Wad.Animations.size()) return;
    // Scoped, so the dialog settings are swapped back on every return.
    TFramesDialogSettings settings(*this, SaveDialog);
    if (!SaveDialog.Execute()) return;
    if (!HasExtension(SaveDialog.FileName, ".txt")) SaveDialog.FileName += ".txt";
    ShowStatus(ExportAnimationFile(Wad, anim, SaveDialog.FileName, [this] { PumpMessages(); }));
}

void TPellmarMain::ImportAnimationFrames() {
    const TNodeId node = TreeView.Selected();
    if (node == NoNode || !StartsWith(TreeView.Text(node), "Animation ")) return;
    const int32_t anim = TreeView.Data(node);
    if (anim < 0 || anim >= Wad.NumAnimations || static_cast<size_t>(anim) >= Wad.Animations.size()) return;
    TFramesDialogSettings settings(*this, OpenDialog);
    if (!OpenDialog.Execute()) return;
    const std::string name = OpenDialog.FileName;
    // Unlike export, a missing .txt extension is not added; the import is refused with status 1.
    if (!HasExtension(name, ".txt")) {
        ShowStatus(1);
        return;
    }
    TFramesImport frames;
    {
        std::string bytes;
        if (!ReadWholeFile(name, bytes)) {
            ShowStatus(6);
            return;
        }
        if (const uint8_t status = ReadAnimationFrames(bytes, FramesMeshCount(Wad), frames, [this] { PumpMessages(); })) {
            ShowStatus(status);
            return;
        }
    }
    if (!Application.ConfirmYesNo("Do you want to replace current Animation by " + std::to_string(frames.Keyframes) +
                                  " Frames?"))
        return;
    // Remembered by absolute position, since the rebuilt tree has new nodes. The node is selected
    // again only if that position still exists.
    const int32_t at = TreeView.AbsoluteIndex(TreeView.Selected());
    // A false result shows status 8. A throw from the rebuild reaches MenuItemClick, which shows
    // the error.
    if (!ApplyAnimationFrames(Wad, anim, frames, [this] { PumpMessages(); })) {
        ShowStatus(8);
        return;
    }
    BuildWadTree();
    const TNodeId again = TreeView.NodeAtAbsoluteIndex(at);
    if (again != NoNode) TreeView.Select(again);
    ShowStatus(5);
}

// --- optimiser and rebuild -------------------------------------------------------

void TPellmarMain::OptimizeMeshPointers(std::vector<int32_t>& blockStarts) {
    // Busy kind 4 shows code 94, "Optimizing Meshes".
    BeginBusy(4);
    TFinally endBusy([this] { EndBusy(); });
    // The optimiser works on a copy, so an exception leaves Wad as it was.
    TWad work = CopyWad(Wad);
    PumpMessages();
    OptimizeMeshData(work, blockStarts, [this] { PumpMessages(); });
    ReplaceWad(work);
    ReleaseWad(work);
    // After optimising, the list is taken again from the new record and the edited flag is
    // cleared.
    ResetMeshPointerList();
    BuildWadTree();
}

void TPellmarMain::RebuildLoadedWad() {
    // Busy kind 2 shows code 92, "Rebuilding Wad". The rebuild works in place on Wad.
    BeginBusy(2);
    TFinally endBusy([this] { EndBusy(); });
    RebuildWad(Wad);
    BuildWadTree();
}

// --- menu --------------------------------------------------------------------------

void TPellmarMain::PopupMenuPopup() {
    // The right-clicked node is made the selected one by the tree itself.
    if (!FramesDialogOpen) ShowStatus(0);
    // f: no frames dialog is open; l: a record is loaded; s: full support.
    const bool f = !FramesDialogOpen;
    const bool l = Wad.Loaded;
    const bool s = FullSupport;
    const TNodeId node = TreeView.Selected();
    const std::string_view t = node == NoNode ? std::string_view() : TreeView.Text(node);
    const bool animation = node != NoNode && StartsWith(t, "Animation ");
    const bool field = node != NoNode && StartsWith(t, "~");
    MenuItem01->Enabled = f;
    MenuItem02->Enabled = f && l;
    MenuItem03->Enabled = f && l;
    // The mesh tree tool also needs a first movable with at least one mesh.
    MenuItem04->Enabled = f && s && Wad.NumMovables > 0 && SafeAt(Wad.Movables, 0).NumMeshes > 0;
    MenuItem05->Enabled = f && s;
    MenuItem06->Enabled = f && s;
    MenuItem07->Enabled = f && s && animation;
    MenuItem08->Enabled = f && s && animation;
    MenuItem09->Enabled = f && l && field;
    MenuItem10->Enabled = f && l;
    MenuItem11->Enabled = f && l;
}

void TPellmarMain::MenuItemClick(TMenuItem& item) {
    // Guards against a command starting inside a running build.
    if (building_) return;  // no command inside a running build
    try {
        switch (item.Tag) {
        case 1: LoadDialog(); break;
        case 2: SaveWadFile(); break;
        case 3: DumpWadToTextFile(); break;
        case 4: case 5: case 6:
            // Tags 4..6 open tool 1..3, and only when a handler is set.
            if (OnOpenTool) OnOpenTool(item.Tag - 3);
            break;
        case 7: ExportAnimationFrames(); break;
        case 8: ImportAnimationFrames(); break;
        case 9: UpdateField(); break;
        case 10: RebuildLoadedWad(); break;
        case 11: OptimizeMeshPointers(MeshPointerList); break;
        default: break;
        }
    } catch (const std::exception& e) {
        Application.ShowError(e.what());
    }
}

}  // namespace pellmar
