// What a person and the desktop answer, through Qt: file dialogs, message
// boxes, the beep, pending events and the modal display of forms.
#pragma once

#include <QWidget>
#include <vector>

#include "platform/Controls.h"

namespace pellmar::qt {

class FormView;

class QtHost : public TPlatformHost {
public:
    bool RunFileDialog(TFileDialog& dialog) override;
    bool ConfirmYesNo(const std::string& text) override;
    void ShowError(const std::string& text) override;
    void Beep() override;
    void ProcessMessages() override;
    void ShowModal(TForm& form) override;

    void Register(FormView* view);
    void Unregister(FormView* view);
    FormView* ViewOf(const TForm& form) const;
    // Mirrors every form's state onto its window.
    void SyncAll();
    bool Pumping() const { return pumpDepth_ > 0; }
    // Title of message boxes (the application's title).
    QString Title;

private:
    QWidget* ActiveWindow() const;
    std::vector<FormView*> views_;
    int pumpDepth_ = 0;
    bool syncing_ = false;
};

}  // namespace pellmar::qt
