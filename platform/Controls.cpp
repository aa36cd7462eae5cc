// Behaviour of the plain components: what a click, a key or a modal show does.
#include "platform/Controls.h"

namespace pellmar {

void TSpeedButton::Click() {
    if (!Enabled) return;
    // A grouped button stays down; with AllowAllUp the next press releases it.
    if (GroupIndex != 0) Down = AllowAllUp ? !Down : true;
    if (OnClick) OnClick();
}

bool TFileDialog::Execute() { return app_.Host().RunFileDialog(*this); }

void TMenuItem::Click() {
    if (Enabled && !IsSeparator() && OnClick) OnClick(*this);
}

TMenuItem& TPopupMenu::Add(const std::string& name, int tag, const std::string& caption, TShortCut shortCut) {
    TMenuItem& item = items_.emplace_back();
    item.Name = name;
    item.Tag = tag;
    item.Caption = caption;
    item.ShortCut = shortCut;
    return item;
}

TMenuItem& TPopupMenu::AddSeparator(const std::string& name) { return Add(name, 0, "-"); }

TMenuItem* TPopupMenu::FindByTag(int tag) {
    for (TMenuItem& item : items_)
        if (!item.IsSeparator() && item.Tag == tag) return &item;
    return nullptr;
}

TMenuItem* TPopupMenu::FindByShortCut(TShortCut key) {
    if (key.Key == TKey::None) return nullptr;
    for (TMenuItem& item : items_)
        if (!item.IsSeparator() && item.ShortCut == key) return &item;
    return nullptr;
}

void TPopupMenu::Prepare() {
    if (OnPopup) OnPopup();
}

bool TPopupMenu::HandleShortCut(TShortCut key) {
    TMenuItem* item = FindByShortCut(key);
    if (!item) return false;
    // The menu sets its enabled states on opening, so a key must see them
    // exactly as a mouse click would.
    Prepare();
    item->Click();
    return true;
}

void TForm::ShowModal() {
    Modal = true;
    Visible = true;
    struct Reset {
        TForm& f;
        ~Reset() { f.Modal = false; f.Visible = false; }
    } reset{*this};
    Application.Host().ShowModal(*this);
}

void TForm::Close() {
    if (OnClose) OnClose();
    Visible = false;
}

std::string TApplication::ExeFolder() const {
    size_t slash = ExeName.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : ExeName.substr(0, slash + 1);
}

}  // namespace pellmar
