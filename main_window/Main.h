// Main: the main window. Owns the loaded WAD, shows it as a tree, and runs
// the file commands, field editing, frames export and import, the rebuild
// and the mesh data optimiser from its popup menu.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/TreeView.h"
#include "wad/Wad.h"

namespace pellmar {

// The form raises its create event while it is constructed, as the desktop
// platform does: the constructor sets up the components and runs FormCreate
// (which loads Application.Params[0] when there is one). Calling FormCreate
// again later does nothing.
class TPellmarMain : public TForm {
public:
    explicit TPellmarMain(TApplication& app);
    ~TPellmarMain() override;

    // --- components ---------------------------------------------------------
    TSpeedButton LoadFileSB;
    TGroupBox InFileG;
    TLabel InFileT;
    TSpeedButton QuickLoadSB;
    TTreeView TreeView;
    TStatusBar StatusBar;
    TOpenDialog OpenDialog;
    TSaveDialog SaveDialog;
    TPopupMenu PopupMenu;
    TTimer Timer;
    // Items of PopupMenu, in menu order (owned by the menu).
    TMenuItem* MenuItem01 = nullptr;  // &Load Wad File
    TMenuItem* MenuItem02 = nullptr;  // Save &Wad File
    TMenuItem* MenuItem03 = nullptr;  // Dump Wad to &Text File
    TMenuItem* N1 = nullptr;
    TMenuItem* MenuItem04 = nullptr;  // &Mesh Tree Modification Tool
    TMenuItem* MenuItem05 = nullptr;  // Mesh Addition/&Deletion Tool
    TMenuItem* MenuItem06 = nullptr;  // &Animation  Modification Tool
    TMenuItem* N2 = nullptr;
    TMenuItem* MenuItem07 = nullptr;  // &Export Animation Frames
    TMenuItem* MenuItem08 = nullptr;  // &Import Animation Frames
    TMenuItem* N3 = nullptr;
    TMenuItem* MenuItem09 = nullptr;  // Update &Field
    TMenuItem* N4 = nullptr;
    TMenuItem* MenuItem10 = nullptr;  // &Rebuild Wad
    TMenuItem* MenuItem11 = nullptr;  // Optimize Mesh &Pointers && Data

    // --- state --------------------------------------------------------------
    TWad Wad;
    std::vector<int32_t> MeshPointerList;
    bool MeshPointersChanged = false;
    bool FullSupport = false;
    bool FramesDialogOpen = false;
    int32_t QuickFixCount = 0;
    int32_t PumpCounter = 0;

    // The edit in progress (kept after it ends, until the next UpdateField).
    // EditIndex comes from the node's data, not from its text.
    int32_t EditKind = 0;
    int32_t EditIndex = 0;
    std::string EditLabel, EditValue, EditSuffix;

    // What the frames dialogs remember for the run.
    std::string FramesDir, FramesFilter, FramesFileName;

    // --- services other windows use ------------------------------------------
    void ShowStatus(uint8_t code);
    void BeginBusy(uint8_t kind);
    void EndBusy();
    void PumpMessages();
    void ReportQuickFix();
    void ResetMeshPointerList();
    void ReplaceWad(const TWad& wad);
    void BuildWadTree();
    bool TreeBuilding() const;  // true while BuildWadTree runs

    // --- commands and handlers ------------------------------------------------
    void FormCreate();
    void FormClose();
    void LoadDialog();
    void LoadWadFile(const std::string& path);
    void SaveWadFile();
    void DumpWadToTextFile();
    void WMDropFiles(const std::vector<std::string>& files);
    void PopupMenuPopup();
    void MenuItemClick(TMenuItem& item);
    void FolderChange(const std::string& folder);
    void TimerTimer();
    void SetFramesDialogOpen(bool open);

    // Tree.
    void QuickLoadSBClick();
    int TreeViewGetImageIndex(TNodeId node);
    void TreeViewChanging(TNodeId node, bool& allowChange);

    // Field editing.
    void UpdateField();
    void TreeViewEditing(TNodeId node, bool& allowEdit);
    void TreeViewEdited(TNodeId node, std::string& text);

    // Frames export and import of the selected animation node.
    void ExportAnimationFrames();
    void ImportAnimationFrames();

    // Optimiser (blockStarts: normally MeshPointerList) and rebuild.
    void OptimizeMeshPointers(std::vector<int32_t>& blockStarts);
    void RebuildLoadedWad();

    // Opens the tool window in mode 1, 2 or 3 and returns when it closes;
    // set by the tool window, which depends on this window and not the other
    // way round.
    std::function<void(int mode)> OnOpenTool;

private:
    bool created_ = false;
    bool building_ = false;
    bool updateFieldEditing_ = false;  // the label edit was begun by UpdateField
    bool CaptureEdit(TNodeId node);
    bool Idle() const;  // no build, busy mode or frames command running
};

}  // namespace pellmar
