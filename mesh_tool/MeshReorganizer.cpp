/*
 * Tool window that edits the first movable of the main window's WAD through working copies: the
 * mesh order, the mesh tree links and the animation order. Menu commands change these copies and
 * the tree view redraws them. Only the "Update Loaded Wad" items pass them to the update routines
 * and replace the main window's record. Each opening goes through main_.OnOpenTool, which calls
 * SetMode to reset the copies from main_.Wad and then shows the form modally. Painting redraws the
 * list, and MenuItemClick dispatches on each item's Tag. After an update, SetMode with a negated
 * mode reloads the copies and keeps WadChanged set, so closing rebuilds the main window's tree.
 */
#include "mesh_tool/MeshReorganizer.h"

#include <algorithm>
#include <array>
#include <exception>
#include <numeric>
#include <string>

#include "common/Common.h"
#include "mesh_tool/MeshUpdates.h"

namespace pellmar {

namespace {

// Ctrl pairs the key with true and Key with false; the menus below use them for the Ctrl+
// shortcuts and for the plain keys.
TShortCut Ctrl(TKey key) { return {key, true}; }
TShortCut Key(TKey key) { return {key, false}; }

// Parent table of the mesh listing: levels -100 .. +100; a level outside it
// has no parent node, and push and pop stop at its ends.
constexpr int32_t DeepestLevel = 100;

}  // namespace

// Members initialize in declaration order, so PopupMenu0 to PopupMenu2 exist before the item
// references bind to what Add returns. The comma operator adds each separator just before the next
// item. Tag -1 marks Cancel.
TPellmarMeshReorganizer::TPellmarMeshReorganizer(TApplication& app, TPellmarMain& main)
    : TForm(app),
      MenuItem01(PopupMenu0.Add("MenuItem01", 1, "P&op", Ctrl(LetterKey('O')))),
      MenuItem02(PopupMenu0.Add("MenuItem02", 2, "P&ush", Ctrl(LetterKey('U')))),
      MenuItem03((PopupMenu0.AddSeparator("N1"), PopupMenu0.Add("MenuItem03", 3, "U&p", Ctrl(TKey::Up)))),
      MenuItem04(PopupMenu0.Add("MenuItem04", 4, "&Down", Ctrl(TKey::Down))),
      MenuItem05((PopupMenu0.AddSeparator("N2"), PopupMenu0.Add("MenuItem05", 5, "Update Loaded &Wad", Key(TKey::F5)))),
      MenuItem06(PopupMenu0.Add("MenuItem06", -1, "&Cancel", Key(TKey::Escape))),
      MenuItem11(PopupMenu1.Add("MenuItem11", 11, "&Add Selected Mesh", Key(TKey::Insert))),
      MenuItem12(PopupMenu1.Add("MenuItem12", 12, "&Delete Selected Mesh", Key(TKey::Delete))),
      MenuItem13((PopupMenu1.AddSeparator("N3"), PopupMenu1.Add("MenuItem13", 13, "Update Loaded &Wad", Key(TKey::F5)))),
      MenuItem14(PopupMenu1.Add("MenuItem14", -1, "&Cancel", Key(TKey::Escape))),
      MenuItem21(PopupMenu2.Add("MenuItem21", 21, "&Add", Key(TKey::Insert))),
      MenuItem22(PopupMenu2.Add("MenuItem22", 22, "&Delete", Key(TKey::Delete))),
      MenuItem23((PopupMenu2.AddSeparator("N4"), PopupMenu2.Add("MenuItem23", 23, "U&p", Ctrl(TKey::Up)))),
      MenuItem24(PopupMenu2.Add("MenuItem24", 24, "&Down", Ctrl(TKey::Down))),
      MenuItem25((PopupMenu2.AddSeparator("N5"), PopupMenu2.Add("MenuItem25", 25, "Update Loaded &Wad", Key(TKey::F5)))),
      MenuItem26(PopupMenu2.Add("MenuItem26", -1, "&Cancel", Key(TKey::Escape))),
      main_(main) {
    Name = "PellmarMeshReorganizer";
    Caption = "Mesh Tree Modification Tool";
    Left = 420;
    Top = 31;
    Width = 333;
    Height = 569;
    StayOnTop = true;
    PopupMenu = &PopupMenu0;
    OnClose = [this] { FormClose(); };
    OnPaint = [this] { FormPaint(); };

    TreeView.ReadOnly = true;
    TreeView.OnGetImageIndex = [this](TNodeId node) { return TreeViewGetImageIndex(node); };

    const std::pair<TPopupMenu*, const char*> menus[] = {
        {&PopupMenu0, "PopupMenu0"}, {&PopupMenu1, "PopupMenu1"}, {&PopupMenu2, "PopupMenu2"}};
    // Every non-separator item of all three menus shares MenuItemClick, which tells them apart
    // only by Tag.
    for (auto [menu, name] : menus) {
        menu->Name = name;
        menu->OnPopup = [this] { PopupMenuPopup(); };
        for (TMenuItem& item : menu->Items())
            if (!item.IsSeparator()) item.OnClick = [this](TMenuItem& chosen) { MenuItemClick(chosen); };
    }
    // The tool offers no reordering of animations.
    MenuItem23.Enabled = false;
    MenuItem24.Enabled = false;

    // The mode passed in picks the tool. A negative value means a reload after an update and is
    // handled by SetMode.
    main_.OnOpenTool = [this](int mode) {
        SetMode(mode);
        ShowModal();
    };
}

// Clearing the hook keeps the main window from calling into a destroyed form.
TPellmarMeshReorganizer::~TPellmarMeshReorganizer() { main_.OnOpenTool = nullptr; }

int32_t TPellmarMeshReorganizer::Selection() const {
    const TNodeId node = TreeView.Selected();
    // AbsoluteIndex counts every node in display order. Where every position gets one node, this
    // equals the position in MeshOrder or AnimationOrder.
    return node == NoNode ? -1 : TreeView.AbsoluteIndex(node);
}

// An index with no node leaves the selection unchanged.
void TPellmarMeshReorganizer::SelectNode(int32_t index) {
    const TNodeId node = TreeView.NodeAtAbsoluteIndex(index);
    if (node != NoNode) TreeView.Select(node);
}

// A negative mode reloads after an update: the selection is kept and WadChanged is set. A positive
// mode is a fresh open that forgets both. For example, SetMode(-2) gives Mode 2 and WadChanged
// true, and keeps SelectedIndex.
void TPellmarMeshReorganizer::SetMode(int32_t mode) {
    TreeView.Color = clWindow;
    if (mode < 0) {
        mode = -mode;
        WadChanged = true;
    } else {
        SelectedIndex = -1;
        WadChanged = false;
    }
    Mode = static_cast<uint8_t>(mode);
    PendingMeshEdit = 0;
    switch (mode) {
        case 1: Caption = "Mesh Tree Modification Tool"; PopupMenu = &PopupMenu0; break;
        case 2: Caption = "Mesh Addition/Deletion Tool"; PopupMenu = &PopupMenu1; break;
        case 3: Caption = "Animation Modification Tool"; PopupMenu = &PopupMenu2; break;
        default: break;
    }
    // The update items start disabled, and each edit enables its menu's one.
    MenuItem05.Enabled = false;
    MenuItem13.Enabled = false;
    MenuItem25.Enabled = false;
    LoadedWad = &main_.Wad;

    if (mode == 1 || mode == 2) {
        MeshCount = MovableMeshCount(*LoadedWad);
        MeshOrder.resize(static_cast<size_t>(MeshCount));
        std::iota(MeshOrder.begin(), MeshOrder.end(), 0);
        // Every mesh gets a link to edit, also where the section is short.
        WorkMeshTree = LoadedWad->MeshTree;
        // Mesh 0 has no link, and each mesh m from 1 takes the four words starting at (m-1)*4. For
        // example, 5 meshes need 16 words.
        const size_t links = static_cast<size_t>(std::max(MeshCount - 1, 0)) * 4;
        if (WorkMeshTree.size() < links) WorkMeshTree.resize(links, 0);
    } else if (mode == 3) {
        AnimationCount = static_cast<int32_t>(LoadedWad->Animations.size());
        AnimationOrder.resize(static_cast<size_t>(AnimationCount));
        std::iota(AnimationOrder.begin(), AnimationOrder.end(), 0);
    }
}

void TPellmarMeshReorganizer::RefreshList() {
    if (Mode == 1 || Mode == 2)
        ListMeshes();
    else if (Mode == 3)
        ListAnimations();
}

void TPellmarMeshReorganizer::ListMeshes() {
    const int32_t selected = Selection();
    // -1 means a fresh open, so the list starts on the root. Otherwise the user's current
    // selection is kept.
    if (SelectedIndex == -1)
        SelectedIndex = 0;
    else if (selected >= 0)
        SelectedIndex = selected;
    TreeView.Clear();

    // Slot level+100 holds the last node added at that level, and a new node hangs under the slot
    // its flags pick. Take mesh 1 with flags 0, mesh 2 with flags 2 and mesh 3 with flags 1. Mesh
    // 1 goes under Mesh 00 and fills slot 0. Mesh 2 goes to level 1 under slot 0, which is mesh 1.
    // Mesh 3 returns to level 0 and also goes under mesh 1.
    std::array<TNodeId, 2 * DeepestLevel + 1> parents;
    parents.fill(NoNode);
    auto parentAt = [&](int32_t level) {
        return level < -DeepestLevel || level > DeepestLevel ? NoNode : parents[level + DeepestLevel];
    };
    int32_t level = 0;
    parents[DeepestLevel] = TreeView.AddChild(NoNode, "Mesh 00", 0);

    std::string text;
    for (int32_t p = 1; p < MeshCount; ++p) {
        const int32_t m = MeshOrder[p];
        // When the selection was the last position, it moves up one, because the list is one node
        // shorter.
        if (m == -1) {  // the mesh marked for deletion gets no node
            if (SelectedIndex == MeshCount - 1) --SelectedIndex;
            continue;
        }
        text = "Mesh ";
        AppendPadNumber(text, m, 2, '0');
        text += ": (";
        // The copy appended by an addition has no link yet. It is always the last position, so it
        // ends the list.
        if (p == MeshCount - 1 && PendingMeshEdit == 1) {  // the appended copy
            text += "0,0,0,0)";
            parents[level + DeepestLevel] = TreeView.AddChild(parentAt(level), text, m);
            break;
        }
        // The link is looked up by the mesh number, not the position, so links travel with their
        // meshes when the order changes.
        const int64_t link = (static_cast<int64_t>(m) - 1) * 4;
        const int32_t flags = SafeAt(WorkMeshTree, link);
        for (int k = 0; k < 4; ++k) {
            AppendDecimal(text, SafeAt(WorkMeshTree, link + k));
            text += k < 3 ? "," : ")";
        }
        TNodeId parent;
        switch (flags) {
            case 0: parent = parentAt(level); break;
            case 1:
                level = std::max(level - 1, -DeepestLevel);
                parent = parentAt(level);
                break;
            case 2:
                level = std::min(level + 1, DeepestLevel);
                parent = parentAt(level - 1);
                break;
            case 3: parent = parentAt(level - 1); break;
            default: continue;  // no node for flags outside 0 to 3
        }
        parents[level + DeepestLevel] = TreeView.AddChild(parent, text, m);
    }
    // This expands the whole tree from the root, so every mesh node is visible.
    TreeView.Expand(TreeView.FirstChild(NoNode), true);
    SelectNode(SelectedIndex);
}

// Deleted entries still get a node, so node index equals position. Live entries are numbered
// consecutively and show their source by absolute value, since copies are stored negated. For
// example, {0, deleted, 1, -1} shows 01 ==> 00, then the deleted row, then 02 ==> 01 and 03 ==>
// 01.
void TPellmarMeshReorganizer::ListAnimations() {
    TreeView.Clear();
    const std::string deleted = RepeatChar(12, ' ') + " ==> Animation -deleted-";
    int32_t k = 0;
    std::string text;
    for (int32_t p = 0; p < AnimationCount; ++p) {
        const int32_t entry = AnimationOrder[p];
        if (entry == DeletedAnimation) {
            TreeView.AddChild(NoNode, deleted, p);
            continue;
        }
        text = "Animation ";
        AppendPadNumber(text, ++k, 2, '0');
        text += " ==> Animation ";
        AppendPadNumber(text, entry < 0 ? -entry : entry, 2, '0');
        TreeView.AddChild(NoNode, text, p);
    }
    SelectNode(0);
}

// Each paint rebuilds the list from the working copies.
void TPellmarMeshReorganizer::FormPaint() { RefreshList(); }

// The main tree is rebuilt only when an update replaced the record.
void TPellmarMeshReorganizer::FormClose() {
    if (WadChanged) main_.BuildWadTree();
}

int TPellmarMeshReorganizer::TreeViewGetImageIndex(TNodeId node) const {
    // Image 1 marks a collapsed node that has children; every other node gets image 2.
    return TreeView.HasChildren(node) && !TreeView.Expanded(node) ? 1 : 2;
}

void TPellmarMeshReorganizer::PopupMenuPopup() {
    // A right click has already made the node under the mouse the selected one.
    const int32_t s = Selection();
    switch (Mode) {
        case 1: {
            const int32_t pointers = LoadedWad ? LoadedWad->NumMeshPointers : 0;
            // The root (s = 0) has no link, so it reads flags 0. Bit 1 checks Pop and bit 2 checks
            // Push.
            const int32_t flags = s > 0 ? SafeAt(WorkMeshTree, (int64_t{SafeAt(MeshOrder, s)} - 1) * 4) : 0;
            MenuItem01.Enabled = s > 0;
            MenuItem01.Checked = s > 0 && (flags & 1);
            MenuItem02.Enabled = s > 0 && s < pointers - 1;
            MenuItem02.Checked = s > 0 && (flags & 2);
            MenuItem03.Enabled = s > 1 && s < MeshCount;
            MenuItem04.Enabled = s > 0 && s < pointers - 1 && s + 1 < MeshCount;
            break;
        }
        case 2:
            // Once an edit is pending, which is when Update is enabled, Add and Delete stay off
            // until the update. Delete is always off on the root.
            MenuItem11.Enabled = !MenuItem13.Enabled && s >= 0;
            MenuItem12.Enabled = !MenuItem13.Enabled && s > 0;
            break;
        case 3: {
            // A deleted row can be neither copied nor deleted again.
            const bool live = s >= 0 && s < AnimationCount && AnimationOrder[s] != DeletedAnimation;
            MenuItem21.Enabled = live;
            MenuItem22.Enabled = live;
            break;
        }
        default: break;
    }
}

void TPellmarMeshReorganizer::MenuItemClick(TMenuItem& item) {
    // The main window's tree build lets messages through; no edit or update
    // may start inside it.
    if (main_.TreeBuilding()) return;
    // With nothing selected, commands work on position 0.
    const int32_t s = std::max(Selection(), 0);
    const TNodeId node = TreeView.Selected();
    // The mesh a node stands for travels with it, so meshes numbered past 99
    // are found although their texts show two digits.
    const int32_t nodeMesh = node == NoNode ? 0 : TreeView.Data(node);
    try {
        switch (item.Tag) {
            case 1:
            case 2:
                TreeView.Color = TintColor;
                if (nodeMesh >= 1) {
                    const int64_t at = (int64_t{nodeMesh} - 1) * 4;
                    // XOR with the Tag toggles one flag bit: Pop toggles bit 1 and Push toggles
                    // bit 2. For example, flags 2 become 3 after Pop.
                    SafePut(WorkMeshTree, at, SafeAt(WorkMeshTree, at) ^ item.Tag);
                }
                RefreshList();
                SelectNode(s);
                MenuItem05.Enabled = true;
                break;
            case 3:
                if (s < 1 || s >= MeshCount) break;
                TreeView.Color = TintColor;
                std::swap(MeshOrder[s - 1], MeshOrder[s]);
                RefreshList();
                SelectNode(s - 1);
                MenuItem05.Enabled = true;
                break;
            case 4:
                if (s + 1 >= MeshCount) break;
                TreeView.Color = TintColor;
                std::swap(MeshOrder[s], MeshOrder[s + 1]);
                RefreshList();
                SelectNode(s + 1);
                MenuItem05.Enabled = true;
                break;
            case 5: UpdateMeshTree(); break;
            case 11: {
                TreeView.Color = TintColor;
                PendingMeshEdit = 1;
                MenuItem11.Enabled = false;
                MenuItem12.Enabled = false;
                MenuItem13.Enabled = true;
                // The selected mesh number is appended as the source of the copy. The four link
                // words of the new last position are zeroed so that it starts with no flags.
                MeshOrder.push_back(nodeMesh);
                MeshCount = static_cast<int32_t>(MeshOrder.size());
                const size_t links = static_cast<size_t>(MeshCount - 1) * 4;
                // The working tree grows to the larger of the record's tree count plus four and
                // the links the new count needs.
                WorkMeshTree.resize(std::max(CountOf(LoadedWad->NumMeshTree) + 4, links), 0);
                for (int64_t k = 0; k < 4; ++k) SafePut(WorkMeshTree, int64_t{MeshCount - 2} * 4 + k, 0);
                RefreshList();
                SelectNode(TreeView.Count() - 1);
                break;
            }
            case 12:
                if (nodeMesh < 1 || nodeMesh >= MeshCount) break;
                TreeView.Color = TintColor;
                PendingMeshEdit = 2;
                MenuItem11.Enabled = false;
                MenuItem12.Enabled = false;
                MenuItem13.Enabled = true;
                MeshOrder[nodeMesh] = -1;  // mode 2 lists the meshes in their own order
                RefreshList();
                break;
            case 13:
                UpdateMeshes();
                TreeView.Color = clWindow;
                break;
            case 21: {
                if (s >= AnimationCount || AnimationOrder[s] == DeletedAnimation) break;
                const int32_t entry = AnimationOrder[s];
                // A copy is stored negated so the list can tell it from an original. A source that
                // is already negative stays negative.
                AnimationOrder.push_back(entry < 0 ? entry : -entry);
                AnimationCount = static_cast<int32_t>(AnimationOrder.size());
                RefreshList();
                SelectNode(s);
                MenuItem25.Enabled = true;
                break;
            }
            case 22:
                if (s >= AnimationCount) break;
                // The delete is only marked, so every later position keeps its index.
                AnimationOrder[s] = DeletedAnimation;
                RefreshList();
                SelectNode(s);
                MenuItem25.Enabled = true;
                break;
            case 25: UpdateAnimations(); break;
            case -1: Close(); break;
            default: break;
        }
    } catch (const std::exception& e) {
        // As the platform does for any command: the loaded WAD stays as it was.
        Application.ShowError(e.what());
    }
}

void TPellmarMeshReorganizer::UpdateMeshTree() {
    // SetMode(-1) reloads the working copies from the replaced record and keeps the selection. The
    // tint stays on to show the record was changed.
    main_.ReplaceWad(ApplyMeshTreeChanges(*LoadedWad, MeshOrder, WorkMeshTree));
    WadChanged = true;
    SetMode(-1);
    RefreshList();
    TreeView.Color = TintColor;
}

void TPellmarMeshReorganizer::UpdateMeshes() {
    TWad updated;
    std::string why;
    bool done = false;
    if (PendingMeshEdit == 1) {
        // An addition passes its source, the last entry. A deletion passes the position of the -1
        // mark, which is the mesh number because mode 2 never reorders.
        done = ApplyMeshAddition(*LoadedWad, MeshOrder.back(), updated, why);
    } else if (PendingMeshEdit == 2) {
        const auto q = std::find(MeshOrder.begin(), MeshOrder.end(), -1);
        done = ApplyMeshDeletion(*LoadedWad, static_cast<int32_t>(q - MeshOrder.begin()), updated, why);
    } else {
        return;
    }
    if (!done) {
        // The record stays as it was (an animation's FrameSize is already
        // 255); the edit is dropped so the list shows the record again.
        Application.Beep();
        // SetMode with a negative mode would set WadChanged, so the saved value is put back. A
        // refused edit alone then causes no rebuild on close.
        const bool changed = WadChanged;
        SetMode(-static_cast<int32_t>(Mode));
        WadChanged = changed;
        RefreshList();
        return;
    }
    main_.ReplaceWad(updated);
    WadChanged = true;
    // Reloading from the new record also clears PendingMeshEdit and disables the update item.
    SetMode(-2);
    RefreshList();
}

void TPellmarMeshReorganizer::UpdateAnimations() {
    // WadChanged is not set here, so closing rebuilds the tree a second time only if an earlier
    // update set it.
    main_.ReplaceWad(ApplyAnimationChanges(*LoadedWad, AnimationOrder));
    main_.BuildWadTree();
    Close();
}

}  // namespace pellmar
