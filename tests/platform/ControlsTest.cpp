/*
 * Tests for the platform controls: speed buttons, popup menus and their shortcuts, forms, file
 * dialogs and the application. They run against a ScriptedHost that records what each control asks
 * of it and replays queued answers. A speed button's Click sets Down from GroupIndex, AllowAllUp
 * and Enabled before OnClick runs. A popup menu's HandleShortCut finds the item by exact key,
 * calls OnPopup and only then checks Enabled, and a form passes KeyDown to its attached menu.
 * ShowModal, file dialogs, yes/no questions, errors, beeps and message pumps all go through the
 * host, which the tests inspect afterwards.
 */
#include "platform/Controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ScriptedHost.h"

namespace pellmar {
namespace {

TEST(SpeedButton, ClickByKind) {
    struct Case {
        int group;
        bool allowAllUp, enabled, downBefore;
        bool downAfter, clicked;
    };
    // The columns are GroupIndex, AllowAllUp, Enabled, Down before, Down after, and whether
    // OnClick ran. A disabled button keeps whatever Down it had.
    const Case cases[] = {
        {0, false, true, false, false, true},  // plain button never stays down
        {1, true, true, false, true, true},    // toggle goes down
        {1, true, true, true, false, true},    // and comes up on the next press
        {1, false, true, true, true, true},    // grouped without AllowAllUp stays down
        {1, true, false, false, false, false}, // disabled: nothing at all
        {1, true, false, true, true, false},
    };
    for (const Case& c : cases) {
        TSpeedButton b;
        b.GroupIndex = c.group;
        b.AllowAllUp = c.allowAllUp;
        b.Enabled = c.enabled;
        b.Down = c.downBefore;
        // This starts opposite to the expected state, so the check below passes only if the
        // handler ran and saw Down already changed.
        bool downSeen = !c.downAfter;
        int clicks = 0;
        b.OnClick = [&] {
            ++clicks;
            downSeen = b.Down;  // the handler sees the new state
        };
        b.Click();
        EXPECT_EQ(b.Down, c.downAfter) << c.group << c.allowAllUp << c.enabled << c.downBefore;
        EXPECT_EQ(clicks, c.clicked ? 1 : 0);
        if (c.clicked) {
            EXPECT_EQ(downSeen, c.downAfter);
        }
    }
}

class PopupMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // There are four items in order: Load (F3), a separator, Update Field (F2) and Save
        // (Ctrl+S). Clicks log their Tag.
        load = &menu.Add("MenuItem01", 1, "&Load Wad File", {TKey::F3});
        menu.AddSeparator("N1");
        field = &menu.Add("MenuItem09", 9, "Update &Field", {TKey::F2});
        save = &menu.Add("MenuItem02", 2, "Save &Wad File", {LetterKey('S'), true});
        for (TMenuItem* item : {load, field, save})
            item->OnClick = [this](TMenuItem& i) { log.push_back("click " + std::to_string(i.Tag)); };
        // OnPopup sets Field's Enabled from fieldEnabledOnPopup, acting as a handler that
        // refreshes items before the menu shows.
        menu.OnPopup = [this] {
            log.push_back("popup");
            field->Enabled = fieldEnabledOnPopup;
        };
    }
    TPopupMenu menu;
    TMenuItem *load, *field, *save;
    std::vector<std::string> log;
    bool fieldEnabledOnPopup = true;
};

TEST_F(PopupMenuTest, ShortCutRunsPopupBeforeTheEnabledCheck) {
    field->Enabled = false;  // stale state from the last opening
    // Field was disabled, but the popup re-enables it before the check, so it clicks.
    EXPECT_TRUE(menu.HandleShortCut({TKey::F2}));
    EXPECT_EQ(log, (std::vector<std::string>{"popup", "click 9"}));
    log.clear();
    fieldEnabledOnPopup = false;  // stale enabled state, popup disables it
    // The key still counts as handled even though the now-disabled item does not click.
    EXPECT_TRUE(menu.HandleShortCut({TKey::F2}));
    EXPECT_EQ(log, std::vector<std::string>{"popup"});
}

TEST_F(PopupMenuTest, KeysMatchExactlyAndSeparatorsNever) {
    menu.Items()[1].ShortCut = {TKey::F4};   // even a separator given a key
    EXPECT_FALSE(menu.HandleShortCut({TKey::F4}));
    EXPECT_FALSE(menu.HandleShortCut({LetterKey('S')}));  // Ctrl missing
    EXPECT_FALSE(menu.HandleShortCut({}));
    EXPECT_TRUE(log.empty());  // no popup for a key nobody has
    EXPECT_TRUE(menu.HandleShortCut({LetterKey('S'), true}));
    EXPECT_EQ(log, (std::vector<std::string>{"popup", "click 2"}));
    EXPECT_EQ(menu.FindByShortCut({TKey::F3}), load);
    EXPECT_EQ(menu.FindByTag(9), field);
    EXPECT_EQ(menu.FindByTag(0), nullptr);  // separators carry tag 0 but are not items
    EXPECT_TRUE(menu.Items()[1].IsSeparator());
    // The separator counts among the items: four in all.
    EXPECT_EQ(menu.Items().size(), 4u);
}

TEST_F(PopupMenuTest, DisabledItemIgnoresClicks) {
    save->Enabled = false;
    save->Click();
    // Clicking the separator does nothing either.
    menu.Items()[1].Click();
    EXPECT_TRUE(log.empty());
    save->Enabled = true;
    save->Click();
    EXPECT_EQ(log, std::vector<std::string>{"click 2"});
}

TEST(Form, KeyDownGoesToAttachedEnabledMenu) {
    ScriptedHost host;
    TApplication app(host);
    TForm form(app);
    TPopupMenu menu;
    int clicks = 0;
    menu.Add("Cancel", -1, "&Cancel", {TKey::Escape}).OnClick = [&](TMenuItem&) { ++clicks; };
    EXPECT_FALSE(form.KeyDown({TKey::Escape}));  // no menu attached
    form.PopupMenu = &menu;
    form.Enabled = false;
    EXPECT_FALSE(form.KeyDown({TKey::Escape}));  // busy form takes no keys
    form.Enabled = true;
    EXPECT_TRUE(form.KeyDown({TKey::Escape}));
    EXPECT_EQ(clicks, 1);
}

TEST(Form, ShowModalRunsUntilClosed) {
    ScriptedHost host;
    TApplication app(host);
    TForm form(app);
    form.Caption = "Mesh Tree Modification Tool";
    std::vector<std::string> log;
    form.OnClose = [&] { log.push_back("close"); };
    // The host calls OnShowModal in place of a modal loop. Inside it the form is modal and
    // visible, and Close hides it and runs OnClose.
    host.OnShowModal = [&](TForm& f) {
        EXPECT_EQ(&f, &form);
        EXPECT_TRUE(f.Modal);
        EXPECT_TRUE(f.Visible);
        log.push_back("shown");
        f.Close();
        EXPECT_FALSE(f.Visible);
    };
    form.ShowModal();
    EXPECT_FALSE(form.Modal);
    EXPECT_FALSE(form.Visible);
    EXPECT_EQ(log, (std::vector<std::string>{"shown", "close"}));
    // A script that leaves the form open: the host closes it like the close box.
    host.OnShowModal = [&](TForm&) { log.push_back("left open"); };
    form.ShowModal();
    EXPECT_EQ(log.back(), "close");
    // The host records the caption of each modal run, two so far.
    EXPECT_EQ(host.ModalCaptions, (std::vector<std::string>{form.Caption, form.Caption}));
    // An exception from inside the modal loop still ends the modal state.
    host.OnShowModal = [](TForm&) { throw std::runtime_error("boom"); };
    EXPECT_THROW(form.ShowModal(), std::runtime_error);
    // Modal is reset even though the exception propagates.
    EXPECT_FALSE(form.Modal);
}

TEST(FileDialog, AnswersComeFromTheHostInOrder) {
    ScriptedHost host;
    TApplication app(host);
    TOpenDialog dialog(app);
    dialog.InitialDir = "start/";
    dialog.Filter = "Wad files (*.wad)|*.WAD";
    std::vector<std::string> folders;
    dialog.OnFolderChange = [&](const std::string& f) { folders.push_back(f); };
    // The queued answers are a chosen file in folder levels, then a cancel in folder other.
    host.AnswerDialog("levels/a.wad", "levels");
    host.CancelDialog("other");
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, "levels/a.wad");
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, "levels/a.wad");  // a cancel keeps the name
    EXPECT_FALSE(dialog.Execute());              // nothing scripted: cancel
    // Each scripted run reports its folder, the cancel too. The unscripted third run reports none.
    EXPECT_EQ(folders, (std::vector<std::string>{"levels", "other"}));
    ASSERT_EQ(host.DialogsRun.size(), 3u);
    EXPECT_EQ(host.DialogsRun[0].Kind, TFileDialog::TKind::Open);
    EXPECT_EQ(host.DialogsRun[0].InitialDir, "start/");
    EXPECT_EQ(host.DialogsRun[0].Filter, "Wad files (*.wad)|*.WAD");
    EXPECT_EQ(host.DialogsRun[0].FileName, "");
    // Each run is recorded with the dialog's settings. The second starts from the name the first
    // returned.
    EXPECT_EQ(host.DialogsRun[1].FileName, "levels/a.wad");
}

TEST(ScriptedHostTest, QuestionsErrorsBeepsAndPumps) {
    ScriptedHost host;
    TApplication app(host);
    host.YesNoAnswers = {true};
    EXPECT_TRUE(app.ConfirmYesNo("first?"));
    // Answers are used up in order.
    EXPECT_FALSE(app.ConfirmYesNo("second?"));  // default No
    EXPECT_EQ(host.Questions, (std::vector<std::string>{"first?", "second?"}));
    app.ShowError("Read beyond end of file");
    app.Beep();
    app.Beep();
    EXPECT_EQ(host.Errors, std::vector<std::string>{"Read beyond end of file"});
    EXPECT_EQ(host.Beeps, 2);
    int hooks = 0;
    host.OnProcessMessages = [&] {
        ++hooks;
        app.ProcessMessages();  // a nested pump counts but does not re-run the hook
    };
    app.ProcessMessages();
    // Both the outer and the nested pump count, but the hook ran only once.
    EXPECT_EQ(host.ProcessMessagesCount, 2);
    EXPECT_EQ(hooks, 1);
}

TEST(Application, ExeFolder) {
    ScriptedHost host;
    TApplication app(host);
    // ExeFolder keeps everything up to and including the last / or \, and is empty without one.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"pellmar", ""}, {"/opt/pellmar/bin/pellmar", "/opt/pellmar/bin/"},
        {"C:\\Tools\\Pellmar.exe", "C:\\Tools\\"}, {"/pellmar", "/"},
    };
    for (const auto& [exe, folder] : cases) {
        app.ExeName = exe;
        EXPECT_EQ(app.ExeFolder(), folder) << exe;
    }
}

}  // namespace
}  // namespace pellmar
