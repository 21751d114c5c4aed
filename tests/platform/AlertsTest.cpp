/*
 * Runs the alert and message box functions against a headless backend that plays scripted answers
 * and records what would have been shown. A test queues its answers, calls the function, then
 * checks the recorded dialogs or boxes together with the returned code. An overlay adds small
 * dialog and string resources beside the program's own. Alert parameters, backend, overlay and
 * registry folder are shared by the whole process, so the fixtures set them before a test and
 * restore them after it.
 */
#include "platform/Alerts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "compat/resources/Resources.h"
#include "compat/ui/HeadlessBackend.h"
#include "compat/ui/MessageBox.h"
#include "platform/RegistryTool.h"
#include "tests/support/RunRegistry.h"

namespace res = compat::res;
namespace ui = compat::ui;

namespace {

// A one-button alert that uses all four parameters, and string-table texts with "%APP%".
const res::DialogControl kParamControls[] = {
    {res::ControlKind::Static, -1, 0, 0, 100, 20, "[^0|^1|^2|^3|^4|^^0]"},
    {res::ControlKind::DefButton, 1, 0, 30, 30, 12, "OK ^1"},
};
const res::DialogTemplate kParamDialog = {120, 50, "Caption ^0", kParamControls, 2};
// The entries below pass these texts with sizeof minus 1, which leaves the terminating zero out of
// the resource.
const unsigned char kAppText[] = "Welcome to %APP%.";
const unsigned char kFlagName[] = "Flag from table";
const res::ResourceEntry kOverlay[] = {
    {res::kTypeDialog, 700, nullptr, nullptr, 0, &kParamDialog},
    {res::kTypeStringTable, 701, nullptr, kAppText, sizeof kAppText - 1, nullptr},
    {res::kTypeStringTable, 702, nullptr, kFlagName, sizeof kFlagName - 1, nullptr},
};

class Alerts : public ::testing::Test {
protected:
    // Alert parameters outlive the call that set them and the backend is one shared object, so
    // both are cleared before a test as well as after it. A test that ran earlier can't add texts
    // or dialogs to this one.
    void SetUp() override {
        ResetAlertParams();
        backend.Reset();
        res::SetOverlay(kOverlay);
    }
    void TearDown() override {
        ResetAlertParams();
        backend.Reset();
        // Also removes the overlay that a test may have put in place of kOverlay.
        res::SetOverlay({});
    }
    const std::u16string& Text(std::size_t dialog = 0) {
        // With at(), a dialog or control that was never recorded throws and fails the test, where
        // plain indexing would read past the end.
        return backend.dialogs.at(dialog).controls.at(0).text;
    }

    ui::HeadlessBackend& backend = ui::Headless();
};

TEST_F(Alerts, ParametersReplaceThePlaceHolders) {
    SetAlertParamTexts(u"a", std::nullopt, u"b");
    // The stored text has ^2 directly after "occurred" and ^0 in the brackets. The skipped second
    // parameter counts as empty, and the returned 0 means that the alert was shown.
    ASSERT_EQ(ShowStopAlert(31000, false), 0);
    EXPECT_EQ(Text(), u"Sorry, an error occurredb (a).");

    // A new call empties the parameters it does not give.
    SetAlertParamTexts(u"x");
    ShowStopAlert(31000, false);
    EXPECT_EQ(Text(1), u"Sorry, an error occurred (x).");

    // Later alerts without a new call substitute the same texts; substituted texts are not substituted again.
    SetAlertParamTexts(u"^1", u"one", std::nullopt, u"three");
    ShowAlert(nullptr, 700, false, 0);
    EXPECT_EQ(Text(2), u"[^1|one||three|^4|^^1]");
    EXPECT_EQ(backend.dialogs[2].controls[1].text, u"OK one");
    EXPECT_EQ(backend.dialogs[2].caption, u"Caption ^0"); // the caption is left alone
    ShowAlert(nullptr, 700, false, 0);
    EXPECT_EQ(Text(3), u"[^1|one||three|^4|^^1]");
}

TEST_F(Alerts, WithoutParametersTextsStayAsTheyAre) {
    ShowAlert(nullptr, 700, false, 0);
    EXPECT_EQ(Text(), u"[^0|^1|^2|^3|^4|^^0]");
    // Four absent texts are the same as no parameters at all, so the placeholders stay visible.
    SetAlertParamTexts(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    ShowAlert(nullptr, 700, false, 0);
    EXPECT_EQ(Text(1), u"[^0|^1|^2|^3|^4|^^0]");
    // One given text is enough to switch substitution on, even an empty one: ^0 to ^3 all vanish
    // and "^^0" shrinks to "^".
    SetAlertParamTexts(u"");
    ShowAlert(nullptr, 700, false, 0);
    EXPECT_EQ(Text(2), u"[||||^4|^]");
}

TEST_F(Alerts, LongChildTextsAreReadUpTo1023Characters) {
    SetAlertParamTexts(u"y");
    // The text is 1022 + 4 = 1026 characters long. Reading stops after 1023, in the middle of the
    // first "^0", so a lone "^" is left and "y" appears nowhere. These objects are static because
    // the overlay points at them until TearDown, when locals of the test body would already be
    // gone.
    static const std::string source = std::string(1022, 'z') + "^0^0";
    static const res::DialogControl controls[] = {{res::ControlKind::Static, -1, 0, 0, 1, 1, source.c_str()}};
    static const res::DialogTemplate dialog = {10, 10, nullptr, controls, 1};
    static const res::ResourceEntry overlay[] = {{res::kTypeDialog, 703, nullptr, nullptr, 0, &dialog}};
    res::SetOverlay(overlay);
    ShowAlert(nullptr, 703, false, 0);
    EXPECT_EQ(Text(), std::u16string(1022, u'z') + u"^");
}

TEST_F(Alerts, EndCodesAndIcons) {
    struct Case {
        int button;
        std::int16_t expected;
    };
    // Button 5 is reported as 2. The item has 16 bits, so 65536 + 1 comes out as 1.
    const Case cases[] = {{1, 1}, {2, 2}, {5, 2}, {65536 + 1, 1}};
    for (const Case& c : cases) {
        backend.answers.push_back({c.button});
        // A value that no case expects, so an item the alert failed to write would be noticed.
        std::int16_t item = -7;
        EXPECT_EQ(ShowCautionAlert(31000, false, &item), 0);
        EXPECT_EQ(item, c.expected) << c.button;
    }
    EXPECT_EQ(backend.dialogs[0].icon, ui::kIconExclamation);
    // The icon is an additional control, found after the dialog's own ones.
    const ui::Control& icon = backend.dialogs[0].controls.back();
    EXPECT_EQ(icon.rect, (ui::Rect{20, 10, 40, 28}));
    EXPECT_TRUE(icon.visible);

    ShowStopAlert(510, false);
    EXPECT_EQ(backend.dialogs.back().icon, ui::kIconHand);
    // Icon kind 0 gives a dialog with no icon. The count of 2 shows that no icon control is left
    // among the visible texts and buttons.
    ShowAlert(nullptr, 510, false, 0);
    EXPECT_EQ(backend.dialogs.back().icon, 0);
    EXPECT_EQ(backend.dialogs.back().controls.size(), 2u);
}

TEST_F(Alerts, MissingDialogGivesTheSystemError) {
    std::int16_t item = -7;
    // The return value carries the error, while the item keeps its -7. A caller must check the
    // return value before it uses the item.
    EXPECT_EQ(ShowAlert(&item, 9, true, 0), 1814);
    EXPECT_EQ(item, -7);
    EXPECT_TRUE(backend.dialogs.empty());
}

TEST_F(Alerts, CentringOnTheParentStaysInsideTheDesktop) {
    // The dialog 31000 is 324 by 141 pixels; the desktop 1024 by 768.
    struct Case {
        ui::Rect parent;
        bool centre;
        ui::Rect expected;
    };
    // First case: left is 100 + (400 - 324) / 2 = 138 and top is 100 + (300 - 141) / 2 = 179, the
    // half pixel being dropped. In the second, left would be 738 and the right edge 1062, past
    // 1024, so the dialog moves to 1024 - 324 = 700. In the fourth, top would be 729 and is moved
    // to 768 - 141 = 627.
    const std::vector<Case> cases = {
        {{100, 100, 500, 400}, true, {138, 179, 462, 320}},
        {{800, 600, 1000, 760}, true, {700, 609, 1024, 750}}, // flush with the right edge
        {{-300, -200, 0, 0}, true, {0, 0, 324, 141}},         // pushed right and down
        {{900, 700, 1100, 900}, true, {700, 627, 1024, 768}}, // flush right and bottom
        {{100, 100, 500, 400}, false, {100, 100, 424, 241}},  // not centred: at the owner
    };
    for (const Case& c : cases) {
        backend.Reset();
        // The alert takes no window argument here; it uses the active window as its parent.
        backend.SetActiveWindow(backend.AddWindow(c.parent));
        ShowStopAlert(31000, c.centre);
        EXPECT_EQ(backend.dialogs.at(0).rect, c.expected) << c.parent.left << "," << c.parent.top;
    }
    backend.Reset();
    ShowStopAlert(31000, true); // no active window: no parent to centre on
    EXPECT_EQ(backend.dialogs.at(0).rect, (ui::Rect{0, 0, 324, 141}));
    EXPECT_EQ(backend.dialogs.at(0).owner, ui::kNoWindow);
}

TEST_F(Alerts, ExpandAppName) {
    EXPECT_EQ(ExpandAppName(u"%APP% and %APP%"), u"Veranth ActiveX Control and Veranth ActiveX Control");
    // The mark is matched with case and needs both percent signs.
    EXPECT_EQ(ExpandAppName(u"%app% %APP"), u"%app% %APP");
    EXPECT_EQ(ExpandAppName(701), u"Welcome to Veranth ActiveX Control.");
    // This text isn't in the overlay, so the overlay adds to the program's own strings and does
    // not replace the whole table.
    EXPECT_EQ(ExpandAppName(20129), u" while ");
    // An id without a string gives an empty text and no error, and so does 70000, which does not
    // fit in 16 bits.
    EXPECT_EQ(ExpandAppName(4), u"");
    EXPECT_EQ(ExpandAppName(70000), u"");
}

TEST_F(Alerts, MessageBoxesExpandTextAndCaption) {
    // One answer is queued for two boxes. The first box uses it up; the second, with OK as its
    // button, returns IDOK without one.
    backend.answers.push_back({ui::IDNO});
    EXPECT_EQ(ShowMessageBox(ui::kNoWindow, 701, u"%APP% asks", ui::MB_YESNO, 0), ui::IDNO);
    EXPECT_EQ(ShowErrorMessage(u"%APP% failed", ui::MB_OK | ui::MB_ICONERROR), ui::IDOK);

    ASSERT_EQ(backend.messageBoxes.size(), 2u);
    EXPECT_EQ(backend.messageBoxes[0].request.text, u"Welcome to Veranth ActiveX Control.");
    EXPECT_EQ(backend.messageBoxes[0].request.caption, u"Veranth ActiveX Control asks");
    EXPECT_EQ(backend.messageBoxes[1].request.text, u"Veranth ActiveX Control failed");
    // The caller gives no caption to ShowErrorMessage; it is built from the application name.
    EXPECT_EQ(backend.messageBoxes[1].request.caption, u"Veranth ActiveX Control Error");
    EXPECT_EQ(backend.messageBoxes[1].request.style, ui::MB_OK | ui::MB_ICONERROR);
}

TEST_F(Alerts, CheckMessageBoxCheckBoxes) {
    struct Case {
        unsigned style;
        ui::ScriptedAnswer answer;
        int result;
        std::u16string checkBox;
    };
    // A ticked box comes back as the same flag bit that asked for it, added to the button, so
    // callers must mask it off before comparing with IDOK or IDNO. Where no check box was
    // requested, the scripted tick has no effect on the result.
    const std::vector<Case> cases = {
        {ui::MB_OK | kMbDontShowAgain,
         {ui::IDOK, true},
         ui::IDOK | static_cast<int>(kMbDontShowAgain),
         u"Don't show me this again"},
        {ui::MB_OK | kMbDontShowAgain, {ui::IDOK, false}, ui::IDOK, u"Don't show me this again"},
        {ui::MB_YESNO | kMbDontAskAgain,
         {ui::IDNO, true},
         ui::IDNO | static_cast<int>(kMbDontAskAgain),
         u"Don't ask me this again"},
        {ui::MB_OK, {ui::IDOK, true}, ui::IDOK, u""},
        // Error icon and system-modal: the plain box, without check box.
        {ui::MB_OK | ui::MB_ICONERROR | ui::MB_SYSTEMMODAL | kMbDontShowAgain,
         {ui::IDOK, true},
         ui::IDOK,
         u""},
    };
    for (const Case& c : cases) {
        // Starts the records afresh, so index 0 below is the box of this case.
        backend.Reset();
        backend.answers.push_back(c.answer);
        EXPECT_EQ(CheckMessageBox(ui::kNoWindow, u"t", u"", c.style, 7), c.result) << std::hex << c.style;
        ASSERT_EQ(backend.messageBoxes.size(), 1u);
        EXPECT_EQ(backend.messageBoxes[0].request.checkBoxText, c.checkBox);
        EXPECT_EQ(backend.messageBoxes[0].request.caption, u"Error"); // the default caption
        // The two check box flags are private to CheckMessageBox and have to be removed before the
        // style reaches the message box.
        EXPECT_EQ(backend.messageBoxes[0].request.style & (kMbDontShowAgain | kMbDontAskAgain), 0u);
    }
    backend.Reset();
    // No answer is queued, and what comes back is the second button, which MB_DEFBUTTON2 makes the
    // default.
    EXPECT_EQ(PlainMessageBox(u"plain", ui::MB_OKCANCEL | ui::MB_DEFBUTTON2, u"Cap"), ui::IDCANCEL);
    EXPECT_EQ(backend.messageBoxes[0].request.owner, ui::kNoWindow);
    EXPECT_EQ(backend.messageBoxes[0].request.caption, u"Cap");
}

class ShowInfoOnceTest : public Alerts {
protected:
    void SetUp() override {
        Alerts::SetUp();
        // An array and not a pointer to a literal, because mkdtemp writes the generated name over
        // the X characters in place.
        char pattern[] = "/tmp/alerts-registry-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        // The variable belongs to the whole process, so flags are stored in the new folder from
        // here on and TearDown has to undo it.
        setenv("VERANTH_REGISTRY_DIR", folder_.c_str(), 1);
    }
    void TearDown() override {
        // The run's own registry is put back first, so that nothing points at the folder when it
        // is deleted.
        testsupport::RestoreRunRegistry();
        std::filesystem::remove_all(folder_);
        Alerts::TearDown();
    }
    // Returns nothing when the section or the value is missing, which keeps "never stored" apart
    // from a stored 0. The distinction matters because 0 is the value that stops a message.
    std::optional<std::int32_t> StoredFlag(const std::u16string& name) {
        RegistryTool tool;
        std::int32_t value = -1;
        if (!tool.OpenSection(u"General\\Dont Show Dialog", true) || !tool.ReadInt(name, value))
            return std::nullopt;
        return value;
    }
    std::string folder_;
};

TEST_F(ShowInfoOnceTest, ShownUntilTheUserTicksTheBox) {
    const std::u16string text = u"Note: building tools are disabled for perspective viewing.";
    const std::u16string flag = u"Building disabled for perspective viewing";

    backend.answers.push_back({ui::IDOK, false});
    ShowInfoOnce(text, flag);
    ASSERT_EQ(backend.messageBoxes.size(), 1u);
    // Refers to the backend's own record, so it is used only before the next box is added.
    const ui::MessageBoxRequest& r = backend.messageBoxes[0].request;
    EXPECT_EQ(r.text, text);
    EXPECT_EQ(r.caption, u"Veranth ActiveX Control Info");
    EXPECT_EQ(r.style, ui::MB_ICONINFORMATION);
    EXPECT_EQ(r.checkBoxText, u"Don't show me this again");
    // Tests that no value exists. A stored 0 would make the optional non-empty and fail here.
    EXPECT_FALSE(StoredFlag(flag));

    backend.answers.push_back({ui::IDOK, true});
    ShowInfoOnce(text, flag);
    EXPECT_EQ(backend.messageBoxes.size(), 2u);
    // Ticking the box stores 0, not 1: the value says whether to go on showing the message.
    EXPECT_EQ(StoredFlag(flag), 0);

    ShowInfoOnce(text, flag);
    EXPECT_EQ(backend.messageBoxes.size(), 2u); // no longer shown

    // Another flag, named by a string-table entry, is independent.
    backend.answers.push_back({ui::IDOK, true});
    // Text and flag name can both be given by string id. The application name is expanded in the
    // text, and the flag is stored under the string's content, "Flag from table".
    ShowInfoOnce(701, 702);
    EXPECT_EQ(backend.messageBoxes.size(), 3u);
    EXPECT_EQ(backend.messageBoxes[2].request.text, u"Welcome to Veranth ActiveX Control.");
    EXPECT_EQ(StoredFlag(u"Flag from table"), 0);
}

TEST_F(ShowInfoOnceTest, AStoredTrueKeepsShowing) {
    {
        // The inner block destroys the tool, and with it this use of the section, before
        // ShowInfoOnce opens the registry itself.
        RegistryTool tool;
        ASSERT_TRUE(tool.OpenSection(u"General\\Dont Show Dialog", false));
        ASSERT_TRUE(tool.WriteInt(u"Keep", 1));
    }
    // A value other than 0 does not suppress the message. Neither call has a ticked answer, so
    // both show the box and the stored 1 stays as it was.
    ShowInfoOnce(u"x", u"Keep");
    ShowInfoOnce(u"x", u"Keep");
    EXPECT_EQ(backend.messageBoxes.size(), 2u);
    EXPECT_EQ(StoredFlag(u"Keep"), 1);
}

} // namespace
