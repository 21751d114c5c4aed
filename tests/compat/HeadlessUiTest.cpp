/*
 * Runs dialogs and message boxes without a screen. A test queues answers in the backend, starts a
 * dialog or box, then checks the result, the calls its handler received and the record the backend
 * kept. Answers are used up in order, and with none left the backend falls back to default
 * buttons. The backend and the resource overlay are shared by the whole process, so the fixture
 * clears both.
 */
#include "compat/ui/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/resources/LastError.h"
#include "compat/resources/Resources.h"

namespace res = compat::res;
namespace ui = compat::ui;

namespace {

class HeadlessUi : public ::testing::Test {
protected:
    void SetUp() override { ui::Headless().Reset(); }
    void TearDown() override {
        ui::Headless().Reset();
        // The overlay belongs to the resources and not to the backend, so it is cleared
        // separately; otherwise a test's template would still be found by later tests.
        res::SetOverlay({});
    }
    // A reference to the shared backend, the same object that RunModalDialog uses while no other
    // is installed.
    ui::HeadlessBackend& backend = ui::Headless();
};

// A handler that never ends the dialog by itself.
class Stubborn : public ui::DialogHandler {
public:
    // Records the id without calling End, so it is left to the backend to close the dialog.
    void OnCommand(ui::Dialog&, int id) override { commands.push_back(id); }
    std::vector<int> commands;
};

TEST_F(HeadlessUi, DialogFromTemplateIsBuiltInPixelsAndRecorded) {
    ui::WindowHandle owner = backend.AddWindow({100, 50, 500, 450});
    // Scripts a press of button 2; the plain handler then ends the dialog with that id.
    backend.answers.push_back({2});
    ui::DialogHandler handler;
    EXPECT_EQ(ui::RunModalDialog(31000, owner, handler), 2);

    ASSERT_EQ(backend.dialogs.size(), 1u);
    const ui::ShownDialog& d = backend.dialogs[0];
    EXPECT_EQ(d.templateId, 31000);
    EXPECT_EQ(d.owner, owner);
    EXPECT_EQ(d.caption, u"");
    // A horizontal unit is 1.5 pixels and a vertical one 13/8: 216 gives 324, and 87 gives
    // 141.375, cut to 141. The dialog starts at its owner's top left corner.
    EXPECT_EQ(d.rect, (ui::Rect{100, 50, 100 + 324, 50 + 141})); // 216 x 87 dialog units
    ASSERT_EQ(d.controls.size(), 3u);
    EXPECT_EQ(d.controls[0].text, u"Sorry, an error occurred^2 (^0).");
    EXPECT_EQ(d.controls[1].text, u"&Proceed");
    EXPECT_EQ(d.controls[1].kind, res::ControlKind::DefButton);
    // Relative to the dialog, without the owner's offset: 140 gives 210 and 69 gives 112. The
    // width 32 gives 48, and the height 12 gives 19.5, which must count as 20 to reach 132.
    EXPECT_EQ(d.controls[2].rect, (ui::Rect{210, 112, 258, 132})); // (140, 69) sized 32 by 12
    EXPECT_EQ(d.icon, 0);
    EXPECT_EQ(d.endCode, 2);
    EXPECT_TRUE(backend.answers.empty());
}

TEST_F(HeadlessUi, UnscriptedDialogPressesItsDefaultButtonThenCloses) {
    ui::DialogHandler handler;
    EXPECT_EQ(ui::RunModalDialog(31000, ui::kNoWindow, handler), 1);
    EXPECT_EQ(backend.dialogs.back().rect.left, 0); // placed on the desktop without owner

    Stubborn stubborn;
    backend.answers.push_back({7});
    // The scripted 7 and then the default button 1 both reach the handler, and neither ends the
    // dialog. The backend then closes it with IDCANCEL, which is not reported as a command, so a
    // handler that never ends cannot hang a test.
    EXPECT_EQ(ui::RunModalDialog(510, ui::kNoWindow, stubborn), ui::IDCANCEL);
    EXPECT_EQ(stubborn.commands, (std::vector<int>{7, 1}));
    EXPECT_EQ(backend.dialogs.back().caption, u"Alert");
}

TEST_F(HeadlessUi, MissingTemplateFailsWithTheSystemError) {
    ui::DialogHandler handler;
    // 9 has no template, while 0 and 70000 lie outside the range of 1 to 65535 for resource
    // numbers. All must fail alike, without 70000 being cut to 16 bits.
    for (int id : {9, 0, 70000}) {
        // Cleared in each round so that the error checked below comes from this call and not from
        // the one before.
        compat::SetLastError(0);
        EXPECT_EQ(ui::RunModalDialog(id, ui::kNoWindow, handler), -1);
        EXPECT_EQ(compat::LastError(), res::kErrResourceNameNotFound);
    }
    EXPECT_TRUE(backend.dialogs.empty());
}

TEST_F(HeadlessUi, ScriptedAnswerTicksCheckBoxes) {
    // Static because the overlay entry points to the template and the template to these controls,
    // and the overlay stays installed until TearDown, after the test body has ended.
    static const res::DialogControl kControls[] = {
        {res::ControlKind::CheckBox, 10, 0, 0, 50, 10, "Tick"},
        {res::ControlKind::Button, 1, 0, 20, 30, 12, "OK"},
    };
    static const res::DialogTemplate kTemplate = {100, 40, "Check", kControls, 2};
    static const res::ResourceEntry kOverlay[] = {{res::kTypeDialog, 42, nullptr, nullptr, 0, &kTemplate}};
    res::SetOverlay(kOverlay);

    // The second value ticks the check boxes before button 1 is pressed.
    backend.answers.push_back({1, true});
    ui::DialogHandler handler;
    EXPECT_EQ(ui::RunModalDialog(42, ui::kNoWindow, handler), 1);
    EXPECT_TRUE(backend.dialogs.back().controls[0].checked);

    backend.answers.push_back({1, false});
    ui::RunModalDialog(42, ui::kNoWindow, handler);
    EXPECT_FALSE(backend.dialogs.back().controls[0].checked);
}

// A scripted drag moves the slider through its positions, held in its range, each move reported while the
// thumb is held, and lets go once at the last; a page's slider reports with its page.
TEST_F(HeadlessUi, AScriptedDragReportsEachMoveThenTheLetGo) {
    struct Recorder : ui::DialogHandler {
        void OnCommand(ui::Dialog& d, int id) override {
            events.push_back("command " + std::to_string(id));
            // Only Cancel ends the dialog, so the three drag answers before it are all played in a
            // single run.
            if (id == ui::IDCANCEL) d.End(id);
        }
        void OnPageCommand(ui::Dialog&, int page, int id) override {
            events.push_back("page " + std::to_string(page) + " command " + std::to_string(id));
        }
        void OnTrack(ui::Dialog& d, int page, int id) override {
            // Page -1 means the dialog itself; other values are an index into its pages. The
            // position is read during the call, so the event shows that the control was updated
            // before the handler ran.
            ui::Dialog& holder = page < 0 ? d : *d.pages[static_cast<std::size_t>(page)];
            events.push_back(std::to_string(page) + "/" + std::to_string(id) + " at " +
                             std::to_string(holder.FindControl(id)->position));
        }
        std::vector<std::string> events;
    } recorder;
    // Built by hand, without a template, and run directly on the backend. The dialog keeps only a
    // pointer to the page, so the page must live until the run is over.
    ui::Dialog dialog(0, ui::kNoWindow), page(0, ui::kNoWindow);
    ui::Control slider;
    slider.kind = res::ControlKind::TrackBar;
    slider.id = 5;
    slider.minimum = 10;
    slider.maximum = 20;
    dialog.controls.push_back(slider);
    // push_back stored a copy, so changing the id here makes a second slider with the same range
    // and leaves the first alone.
    slider.id = 6;
    page.controls.push_back(slider);
    dialog.pages.push_back(&page);
    // No control has the id 7, so that answer must pass without an event.
    ui::ScriptedAnswer own{5}, onPage{6}, missing{7};
    // With a range of 10 to 20, 12 stays and 30 becomes 20. On the page, 0 becomes 10 and 15
    // stays.
    own.drag = {12, 30};
    onPage.page = 0;
    onPage.drag = {0, 15};
    missing.drag = {1};
    backend.answers = {own, onPage, missing, {ui::IDCANCEL}};
    backend.RunModal(dialog, recorder);
    // Each slider reports its moves first and then a single command when it is let go. The final
    // "command 2" is the Cancel that ends the run.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"-1/5 at 12", "-1/5 at 20", "command 5", "0/6 at 10",
                                                         "0/6 at 15", "page 0 command 6", "command 2"}));
    EXPECT_EQ(page.controls[0].position, 15);
}

// A dialog that works while its user waits: one step per idle call until it is done, ending itself; the
// scripted Cancel arrives after the given number of steps.
class Worker : public ui::DialogHandler {
public:
    explicit Worker(int steps) : steps_(steps) {}
    bool OnIdle(ui::Dialog& dialog) override {
        // The test for cancelled comes first and skips the increment, so done counts only steps
        // really taken. Returning true asks for another call; false follows End.
        if (cancelled || ++done == steps_) {
            dialog.End(cancelled ? ui::IDCANCEL : ui::IDOK);
            return false;
        }
        return true;
    }
    // Only notes the Cancel; the dialog ends at the next idle call, so a step is never broken off
    // halfway.
    void OnCommand(ui::Dialog&, int id) override { cancelled = id == ui::IDCANCEL; }
    int done = 0;
    bool cancelled = false;

private:
    int steps_;
};

TEST_F(HeadlessUi, IdleCallsRunUntilTheDialogEndsOrTheScriptedAnswerIsDue) {
    // With no answer queued, the idle calls go on: four steps return true and the fifth ends the
    // dialog with IDOK.
    Worker all(5);
    EXPECT_EQ(ui::RunModalDialog(31000, ui::kNoWindow, all), ui::IDOK);
    EXPECT_EQ(all.done, 5);

    ui::ScriptedAnswer cancel{ui::IDCANCEL};
    // Cancel is due after two idle calls. The third call sees the flag and ends the dialog without
    // counting, so done stays at 2 of 5.
    cancel.afterIdle = 2;
    backend.answers.push_back(cancel);
    Worker interrupted(5);
    EXPECT_EQ(ui::RunModalDialog(31000, ui::kNoWindow, interrupted), ui::IDCANCEL);
    EXPECT_EQ(interrupted.done, 2);
    EXPECT_TRUE(backend.answers.empty());
}

TEST_F(HeadlessUi, MessageBoxDefaultButtons) {
    struct Case {
        unsigned style;
        int expected;
    };
    // The default button is picked by its place in the set: the second of Abort, Retry, Ignore is
    // Retry. Retry and Cancel are only two buttons, so asking for the fourth gives the first.
    const Case cases[] = {
        {ui::MB_OK, ui::IDOK},
        {ui::MB_OKCANCEL | ui::MB_ICONQUESTION, ui::IDOK},
        {ui::MB_YESNO, ui::IDYES},
        {ui::MB_YESNO | ui::MB_DEFBUTTON2, ui::IDNO},
        {ui::MB_YESNOCANCEL | ui::MB_DEFBUTTON3, ui::IDCANCEL},
        {ui::MB_ABORTRETRYIGNORE | ui::MB_DEFBUTTON2, ui::IDRETRY},
        {ui::MB_RETRYCANCEL | ui::MB_DEFBUTTON4, ui::IDRETRY}, // out of range: the first
        {ui::MB_CANCELTRYCONTINUE | ui::MB_DEFBUTTON3, ui::IDCONTINUE},
        {0xF, ui::IDOK}, // unknown button set
    };
    for (const Case& c : cases) {
        ui::MessageBoxRequest request;
        request.style = c.style;
        EXPECT_EQ(ui::RunMessageBox(request).button, c.expected) << std::hex << c.style;
    }
    // Boxes answered by default are recorded just like scripted ones.
    EXPECT_EQ(backend.messageBoxes.size(), std::size(cases));
}

TEST_F(HeadlessUi, MessageBoxScriptedAnswersAndRecord) {
    ui::MessageBoxRequest request;
    request.text = u"Save?";
    request.caption = u"Cap";
    request.style = ui::MB_YESNO | ui::MB_ICONQUESTION;
    backend.answers.push_back({ui::IDNO, true}); // no check box: the tick is dropped
    ui::MessageBoxAnswer a = ui::RunMessageBox(request);
    EXPECT_EQ(a.button, ui::IDNO);
    EXPECT_FALSE(a.checked);

    // The same request now has a check box, so the scripted tick is passed on this time.
    request.checkBoxText = u"Don't show me this again";
    backend.answers.push_back({ui::IDYES, true});
    a = ui::RunMessageBox(request);
    EXPECT_EQ(a.button, ui::IDYES);
    EXPECT_TRUE(a.checked);

    ASSERT_EQ(backend.messageBoxes.size(), 2u);
    EXPECT_EQ(backend.messageBoxes[1].request.text, u"Save?");
    EXPECT_EQ(backend.messageBoxes[1].request.caption, u"Cap");
    EXPECT_EQ(backend.messageBoxes[1].request.style, ui::MB_YESNO | ui::MB_ICONQUESTION);
    EXPECT_TRUE(backend.messageBoxes[1].answer.checked);
}

TEST_F(HeadlessUi, WindowsAndInstalledBackend) {
    EXPECT_EQ(backend.DesktopRect(), (ui::Rect{0, 0, 1024, 768}));
    ui::WindowHandle w = backend.AddWindow({1, 2, 3, 4});
    EXPECT_EQ(backend.WindowRect(w), (ui::Rect{1, 2, 3, 4}));
    // No window was added under this handle, so the result is empty and not a default rectangle.
    EXPECT_FALSE(backend.WindowRect(w + 1));
    EXPECT_FALSE(backend.WindowRect(ui::kNoWindow));

    ui::HeadlessBackend other;
    ui::SetBackend(&other);
    ui::RunMessageBox({});
    // A null backend brings back the standard one. This must happen before "other" goes out of
    // scope, as it was installed by its address.
    ui::SetBackend(nullptr);
    EXPECT_EQ(other.messageBoxes.size(), 1u);
    EXPECT_TRUE(backend.messageBoxes.empty());
}

} // namespace
