// A platform host for headless tests: every answer a person would give comes
// from a script the test fills in beforehand, and every question, error,
// beep and message pump is counted so the test can check it afterwards.
//
//   ScriptedHost host;
//   TApplication app(host);
//   host.AnswerDialog(dir + "/a.wad");        // next file dialog confirms this
//   host.CancelDialog();                      // the one after that is cancelled
//   host.YesNoAnswers.push_back(true);        // next confirmation says Yes
//   host.OnShowModal = [&](TForm& f) { ...; f.Close(); };
//
// Nothing here touches the process's current directory or the screen.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/Controls.h"

namespace pellmar {

class ScriptedHost : public TPlatformHost {
public:
    // --- file dialogs ---------------------------------------------------------
    struct DialogAnswer {
        bool Confirm = true;      // false: the user cancels
        std::string FileName;     // set on the dialog when confirmed
        std::string Folder;       // non-empty: reported through OnFolderChange first
    };
    // Consumed one per RunFileDialog; an empty queue cancels the dialog.
    std::deque<DialogAnswer> DialogAnswers;
    void AnswerDialog(const std::string& fileName, const std::string& folder = "") {
        DialogAnswers.push_back({true, fileName, folder});
    }
    void CancelDialog(const std::string& folder = "") { DialogAnswers.push_back({false, "", folder}); }

    // What each dialog looked like when it was run (before the answer).
    struct DialogRun {
        TFileDialog::TKind Kind;
        std::string InitialDir, Filter, FileName;
    };
    std::vector<DialogRun> DialogsRun;

    // --- confirmation box -----------------------------------------------------
    std::deque<bool> YesNoAnswers;      // consumed one per question
    bool DefaultAnswer = false;         // when the queue is empty: No
    std::vector<std::string> Questions; // every text asked, in order

    // --- error box, beep, message pump -----------------------------------------
    std::vector<std::string> Errors;    // every text shown in the error box
    int Beeps = 0;
    int ProcessMessagesCount = 0;
    // Run on each ProcessMessages (not re-entered while it runs), e.g. to
    // click a button or tick a timer in the middle of a long loop.
    std::function<void()> OnProcessMessages;

    // --- modal forms ------------------------------------------------------------
    // Called inside ShowModal with the form shown (Visible and Modal set); the
    // test drives the form here and normally closes it. A form still open
    // when it returns is closed as by the window's close box.
    std::function<void(TForm&)> OnShowModal;
    std::vector<std::string> ModalCaptions;  // caption of each form shown modally

    // TPlatformHost
    bool RunFileDialog(TFileDialog& dialog) override;
    bool ConfirmYesNo(const std::string& text) override;
    void ShowError(const std::string& text) override;
    void Beep() override { ++Beeps; }
    void ProcessMessages() override;
    void ShowModal(TForm& form) override;

private:
    bool inProcessMessages_ = false;
};

}  // namespace pellmar
