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

class TPellmarMain : public TForm {
public:
    explicit TPellmarMain(TApplication& app);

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

    // --- state --------------------------------------------------------------
    TWad Wad;
    std::vector<int32_t> MeshPointerList;
    bool MeshPointersChanged = false;
    bool FullSupport = false;
    bool FramesDialogOpen = false;
    int32_t QuickFixCount = 0;
    int32_t PumpCounter = 0;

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

    // Opens the tool window in mode 1, 2 or 3 and returns when it closes;
    // set by the tool window, which depends on this window and not the other
    // way round.
    std::function<void(int mode)> OnOpenTool;
};

}  // namespace pellmar
