/*
 * Implements the scripted host's overrides: each one first logs what it was asked into a public
 * vector, then takes its answer from the front of a queue. Tests therefore fill the queues before
 * acting and read the logs afterwards.
 */
#include "tests/support/ScriptedHost.h"

namespace pellmar {

bool ScriptedHost::RunFileDialog(TFileDialog& dialog) {
    DialogsRun.push_back({dialog.Kind, dialog.InitialDir, dialog.Filter, dialog.FileName});
    // The dialog is logged before this check, so a dialog cancelled by an empty queue still
    // appears in DialogsRun.
    if (DialogAnswers.empty()) return false;
    DialogAnswer answer = DialogAnswers.front();
    DialogAnswers.pop_front();
    // A real dialog reports folder changes while the user browses, before the
    // choice is confirmed or cancelled.
    if (!answer.Folder.empty() && dialog.OnFolderChange) dialog.OnFolderChange(answer.Folder);
    if (!answer.Confirm) return false;
    dialog.FileName = answer.FileName;
    return true;
}

bool ScriptedHost::ConfirmYesNo(const std::string& text) {
    Questions.push_back(text);
    if (YesNoAnswers.empty()) return DefaultAnswer;
    bool answer = YesNoAnswers.front();
    YesNoAnswers.pop_front();
    return answer;
}

void ScriptedHost::ShowError(const std::string& text) { Errors.push_back(text); }

void ScriptedHost::ProcessMessages() {
    ++ProcessMessagesCount;
    // The count rises even with no callback set or while one is running; the flag only stops the
    // callback from nesting when it pumps messages itself.
    if (!OnProcessMessages || inProcessMessages_) return;
    inProcessMessages_ = true;
    // Reset clears the flag when the scope ends, even if OnProcessMessages throws, so later pumps
    // still run the callback.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{inProcessMessages_};
    OnProcessMessages();
}

void ScriptedHost::ShowModal(TForm& form) {
    ModalCaptions.push_back(form.Caption);
    if (OnShowModal) OnShowModal(form);
    // A test that never closes the form still leaves ShowModal with the form closed.
    if (form.Visible) form.Close();
}

}  // namespace pellmar
