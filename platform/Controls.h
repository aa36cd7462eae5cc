// The windowing components the windows are written against. They are plain
// objects with state and events; what a person or the desktop answers (the
// file a dialog returns, Yes or No, painting while a loop pumps) comes from
// the host behind TApplication. A front end mirrors their state on screen.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/Types.h"

namespace pellmar {

class TApplication;
class TForm;
class TFileDialog;

// What a person or the desktop answers. The Qt front end implements it with
// real windows; tests implement it with scripted answers and counters.
class TPlatformHost {
public:
    virtual ~TPlatformHost() = default;
    // Runs a file dialog; on confirm sets dialog.FileName and returns true.
    // When the user changes folder the host calls dialog.OnFolderChange with it.
    virtual bool RunFileDialog(TFileDialog& dialog) = 0;
    // Confirmation box with Yes and No; true for Yes.
    virtual bool ConfirmYesNo(const std::string& text) = 0;
    // The standard error box.
    virtual void ShowError(const std::string& text) = 0;
    // The system's default message beep.
    virtual void Beep() = 0;
    // Process pending messages once (paint, timer, input).
    virtual void ProcessMessages() = 0;
    // Shows the form modally; returns when it has been closed.
    virtual void ShowModal(TForm& form) = 0;
};

struct TStatusPanel {
    std::string Text;
    int Width = 0;
};

class TStatusBar {
public:
    std::vector<TStatusPanel> Panels;
    bool SimplePanel = false;  // shows SimpleText instead of the panels
    std::string SimpleText;
    TColor Color = clMenu;
    bool SizeGrip = false;
};

class TSpeedButton {
public:
    std::string Hint;
    bool Flat = true;
    int GroupIndex = 0;       // non-zero with AllowAllUp: a toggle
    bool AllowAllUp = false;
    bool Down = false;
    bool Enabled = true;
    std::function<void()> OnClick;
    // A person's click: ignored while disabled; a toggle flips Down first.
    void Click();
};

class TLabel {
public:
    std::string Caption;
    TColor FontColor = clWindowText;
};

using TGroupBox = TLabel;  // caption and font colour are all that matter

class TFileDialog {
public:
    enum class TKind { Open, Save };
    explicit TFileDialog(TApplication& app, TKind kind) : Kind(kind), app_(app) {}
    TKind Kind;
    std::string InitialDir;
    std::string Filter;    // "Description (*.ext)|*.EXT"
    std::string FileName;
    std::function<void(const std::string& folder)> OnFolderChange;
    // Runs the dialog through the host; true when the user confirmed a file.
    bool Execute();

private:
    TApplication& app_;
};

class TOpenDialog : public TFileDialog {
public:
    explicit TOpenDialog(TApplication& app) : TFileDialog(app, TKind::Open) {}
};

class TSaveDialog : public TFileDialog {
public:
    explicit TSaveDialog(TApplication& app) : TFileDialog(app, TKind::Save) {}
};

class TMenuItem {
public:
    std::string Name;
    int Tag = 0;
    std::string Caption;   // "-" for a separator; "&" marks the access key
    TShortCut ShortCut;
    bool Enabled = true;
    bool Checked = false;
    std::function<void(TMenuItem& item)> OnClick;
    bool IsSeparator() const { return Caption == "-"; }
    // Runs OnClick when enabled.
    void Click();
};

class TPopupMenu {
public:
    std::string Name;
    bool AutoPopup = true;  // opens on a right click
    std::function<void()> OnPopup;
    // Items keep their addresses (deque), so windows may hold references.
    TMenuItem& Add(const std::string& name, int tag, const std::string& caption, TShortCut shortCut = {});
    TMenuItem& AddSeparator(const std::string& name);
    std::deque<TMenuItem>& Items() { return items_; }
    const std::deque<TMenuItem>& Items() const { return items_; }
    TMenuItem* FindByTag(int tag);
    TMenuItem* FindByShortCut(TShortCut key);
    // Preparation before the menu shows (runs OnPopup). A front end calls it
    // on a right click only when AutoPopup is on.
    void Prepare();
    // A shortcut key: when an item has it, runs OnPopup first, then the item
    // if it is then enabled. Returns whether some item has the key.
    bool HandleShortCut(TShortCut key);

private:
    std::deque<TMenuItem> items_;
};

class TTimer {
public:
    bool Enabled = false;
    int Interval = 1000;  // ms
    int Tag = 0;
    std::function<void()> OnTimer;
    // One tick, as the front end's timer or a test delivers it.
    void Tick() {
        if (Enabled && OnTimer) OnTimer();
    }
};

class TForm {
public:
    explicit TForm(TApplication& app) : Application(app) {}
    virtual ~TForm() = default;
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    TApplication& Application;
    std::string Name;
    std::string Caption;
    bool Enabled = true;
    bool Visible = false;
    bool Modal = false;         // true while shown modally
    bool StayOnTop = false;
    int Left = -1, Top = -1;    // -1: the system's default position
    int Width = 0, Height = 0, MinWidth = 0, MinHeight = 0;
    TPopupMenu* PopupMenu = nullptr;
    std::function<void()> OnClose;
    std::function<void()> OnPaint;
    std::function<void(const std::vector<std::string>& files)> OnDropFiles;
    bool AcceptsDroppedFiles = false;

    // Shows the form modally through the host; returns once it is closed.
    void ShowModal();
    // Closes the form: raises OnClose, then hides it.
    void Close();
    // A paint of the form (the front end calls it when the form is exposed).
    void Paint() {
        if (OnPaint) OnPaint();
    }
    // A shortcut key pressed in the form goes to its popup menu.
    bool KeyDown(TShortCut key) { return PopupMenu && Enabled && PopupMenu->HandleShortCut(key); }
};

class TApplication {
public:
    explicit TApplication(TPlatformHost& host) : host_(host) {}
    TPlatformHost& Host() { return host_; }
    std::string Title;
    std::string ExeName;                // path of the running executable
    std::vector<std::string> Params;    // command-line arguments after the program name

    void ProcessMessages() { host_.ProcessMessages(); }
    void ShowError(const std::string& text) { host_.ShowError(text); }
    bool ConfirmYesNo(const std::string& text) { return host_.ConfirmYesNo(text); }
    void Beep() { host_.Beep(); }
    // Folder of ExeName with a trailing separator ("" when unknown).
    std::string ExeFolder() const;

private:
    TPlatformHost& host_;
};

}  // namespace pellmar
