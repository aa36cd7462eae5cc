// MeshReorganizer: the modal tool window. Mode 1 changes the mesh tree (pop
// and push flags, mesh order), mode 2 adds or deletes one mesh, mode 3 adds
// and deletes animations. Edits go to working lists; "Update Loaded &Wad"
// runs an update routine (MeshUpdates.h) and hands the result to the main
// window.
#pragma once

#include <cstdint>
#include <vector>

#include "main_window/Main.h"
#include "platform/Controls.h"
#include "platform/TreeView.h"
#include "wad/Wad.h"

namespace pellmar {

class TPellmarMeshReorganizer : public TForm {
public:
    // Hooks itself into main.OnOpenTool: SetMode(mode), then ShowModal().
    TPellmarMeshReorganizer(TApplication& app, TPellmarMain& main);
    ~TPellmarMeshReorganizer() override;

    // --- components ---------------------------------------------------------
    TTreeView TreeView;
    TStatusBar StatusBar;
    TPopupMenu PopupMenu0, PopupMenu1, PopupMenu2;
    TMenuItem &MenuItem01, &MenuItem02, &MenuItem03, &MenuItem04, &MenuItem05, &MenuItem06;
    TMenuItem &MenuItem11, &MenuItem12, &MenuItem13, &MenuItem14;
    TMenuItem &MenuItem21, &MenuItem22, &MenuItem23, &MenuItem24, &MenuItem25, &MenuItem26;

    // --- state --------------------------------------------------------------
    std::vector<int32_t> MeshOrder;       // loaded mesh number per position; -1: to be deleted
    std::vector<int32_t> AnimationOrder;  // source animation per position; DeletedAnimation; added: negated
    std::vector<int32_t> WorkMeshTree;    // links by loaded mesh number
    int32_t MeshCount = 0;
    int32_t AnimationCount = 0;
    int32_t SelectedIndex = -1;
    bool WadChanged = false;
    uint8_t Mode = 0;
    uint8_t PendingMeshEdit = 0;          // 0 none, 1 addition, 2 deletion
    const TWad* LoadedWad = nullptr;      // the main window's Wad, not owned

    static constexpr TColor TintColor = RGBColor(255, 235, 215);

    void SetMode(int32_t mode);
    void RefreshList();
    void ListMeshes();
    void ListAnimations();

    // --- handlers -------------------------------------------------------------
    void FormPaint();
    void FormClose();
    void PopupMenuPopup();
    void MenuItemClick(TMenuItem& item);
    int TreeViewGetImageIndex(TNodeId node) const;

private:
    TPellmarMain& main_;
    int32_t Selection() const;  // absolute index of the selected node, -1 for none
    void SelectNode(int32_t index);
    void UpdateMeshTree();
    void UpdateMeshes();
    void UpdateAnimations();
};

}  // namespace pellmar
