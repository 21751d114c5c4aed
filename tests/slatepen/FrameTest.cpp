// The application and its frame on the headless widget layer: start-up, the bars, the popup menu, the hot
// key and its failure, the font bar and the playback window.
#include "SlatepenTestSupport.h"
#include "compat/ui/HeadlessToolkit.h"
#include "slatepen/MainFrame.h"
#include "tests/support/RunRegistry.h"

namespace slatepen::testing {
namespace {

class FakeDesktop : public DesktopServices {
public:
    bool WindowExists(const std::u16string& title) override {
        return std::find(windows.begin(), windows.end(), title) != windows.end();
    }
    bool CaptureScreen(Bitmap& into, std::string&) override {
        ++captures;
        into = screen;
        return true;
    }
    // The request is noted before the outcome is decided, so a test can look at it even when
    // registration fails. An error text is set only in that case.
    bool RegisterHotKey(int id, unsigned modifiers, unsigned key, std::string& error) override {
        registered = {id, static_cast<int>(modifiers), static_cast<int>(key)};
        if (hotKeyTaken) error = "the hot key is held by another program";
        return !hotKeyTaken;
    }
    void UnregisterHotKey(int id) override { unregistered = id; }
    // The exchange empties the list as it returns it, so each press is delivered once, however
    // often the frame asks.
    std::vector<int> TakeHotKeys() override { return std::exchange(pressed, {}); }

    std::vector<std::u16string> windows;
    Bitmap screen = SyntheticDesktop(1024, 768);
    int captures = 0;
    bool hotKeyTaken = false;
    std::vector<int> registered;
    int unregistered = 0;
    std::vector<int> pressed;
};

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, which is why this is a writable array and
        // not a pointer to a literal. The registry variable is set from it before any test builds
        // the application.
        char folder[] = "/tmp/slatepen-registry-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        registry = folder;
        ::setenv("VERANTH_REGISTRY_DIR", folder, 1);
        // Timers, widgets, draw states and records are shared by the whole process. Without these
        // resets a timer or a record left by one test would turn up in the next.
        compat::ui::ResetTimers();
        compat::ui::Headless().Reset();
        kit().Reset();
        ResetDrawStates();
        Records().MarkAllEmpty();
    }
    void TearDown() override {
        // The application goes first, while the toolkit and the timers it uses still exist. The
        // registry setting is put back before its folder is deleted, and the error code keeps a
        // failed deletion from throwing.
        app.reset();
        kit().Reset();
        compat::ui::ResetTimers();
        compat::ui::Headless().Reset();
        testsupport::RestoreRunRegistry();
        std::error_code ec;
        std::filesystem::remove_all(registry, ec);
    }
    std::string registry;
    compat::ui::HeadlessToolkit& kit() { return compat::ui::HeadlessWidgets(); }
    // Runs the second that passes before the first capture and then the posted work, so callers
    // find the bars shown and a picture in place. False means that InitInstance refused to start.
    bool Start() {
        app = std::make_unique<CSlatepenApp>(desktop);
        if (!app->InitInstance()) return false;
        compat::ui::RunLoopFor(1000);
        kit().RunPosted();
        return true;
    }
    // Valid only once InitInstance has succeeded; before that there is no application or frame to
    // refer to.
    CMainFrame& frame() { return *app->frame; }

    // The order of these members matters: the clock must exist before the scope that installs it,
    // and the desktop before the application that refers to it. Destruction runs the other way
    // round.
    compat::clock::ManualSource clock;
    compat::clock::ScopedSource scoped{clock};
    FakeDesktop desktop;
    std::unique_ptr<CSlatepenApp> app;
};

TEST_F(FrameTest, StartsOverTheWholeScreenAndCapturesASecondLater) {
    app = std::make_unique<CSlatepenApp>(desktop);
    ASSERT_TRUE(app->InitInstance());
    EXPECT_TRUE(app->showAboutAtStart);
    EXPECT_EQ(desktop.captures, 0);
    // One millisecond short of the second nothing may be captured yet; the next millisecond brings
    // the capture.
    compat::ui::RunLoopFor(999);
    EXPECT_EQ(desktop.captures, 0);
    compat::ui::RunLoopFor(1);
    EXPECT_EQ(desktop.captures, 1);
    EXPECT_TRUE(app->Started());
    EXPECT_EQ(frame().window->GetRect(), (compat::ui::Rect{0, 0, 1024, 768}));
    EXPECT_EQ(frame().window->GetText(), u"Draw");
    EXPECT_TRUE(frame().window->IsShown());
    EXPECT_FALSE(frame().barsHidden) << "the first capture shows the bars";
    EXPECT_TRUE(frame().drawBarWindow->IsShown());
    EXPECT_TRUE(frame().paletteWindow->IsShown());
    EXPECT_FALSE(frame().fontBar->IsShown());
    EXPECT_EQ(desktop.registered, (std::vector<int>{2001, 1, '1'}));
    EXPECT_EQ(Differences(frame().canvas->firstPicture, desktop.screen), 0);
    const auto& keys = frame().window->Accelerators();
    EXPECT_TRUE(std::any_of(keys.begin(), keys.end(), [](const compat::ui::Accelerator& a) {
        // Eleven keys after F1 is F12, which exits when pressed without Ctrl.
        return a.key == compat::ui::kKeyF1 + 11 && a.command == cmd::kExit && !a.ctrl;
    }));
}

TEST_F(FrameTest, OtherProgramsWindowsDecideTheStart) {
    // The two titles have different effects: the first prevents the start altogether, while the
    // second lets the program start and only drops the about box.
    desktop.windows = {u"Corvane_Penslate"};
    app = std::make_unique<CSlatepenApp>(desktop);
    EXPECT_FALSE(app->InitInstance()) << "the classroom's own pointer program is running";
    desktop.windows = {u"Corvane多媒体网络教室"};
    app = std::make_unique<CSlatepenApp>(desktop);
    EXPECT_TRUE(app->InitInstance());
    EXPECT_FALSE(app->showAboutAtStart);
}

TEST_F(FrameTest, BarsFloatTogetherAndTheMenuOpensBesideTheToolbar) {
    ASSERT_TRUE(Start());
    const compat::ui::Rect bar = frame().drawBarWindow->GetRect();
    EXPECT_EQ(bar.left, 10);
    EXPECT_EQ(bar.top, 50);
    const compat::ui::Rect palette = frame().paletteWindow->GetRect();
    EXPECT_EQ(palette.left, bar.left - 2);
    // The palette may overlap the lower edge of the toolbar's window by up to 17 pixels, so
    // comparing the windows is not enough. The loop below checks each button against the palette's
    // top.
    EXPECT_GE(palette.top, bar.bottom - 17);
    // It covers no button of the toolbar.
    const compat::ui::Point origin = frame().drawBarArea->ClientToScreen({0, 0});
    for (std::size_t i = 0; i < kDrawingTools.size(); ++i) {
        if (kDrawingTools[i].id == 0) continue;
        const Rect r = frame().drawBar.EntryRect(i);
        EXPECT_GE(origin.y + r.bottom, bar.top);
        EXPECT_LE(origin.y + r.bottom, palette.top) << "entry " << i;
    }
    frame().ToggleToolBars();
    EXPECT_FALSE(frame().drawBarWindow->IsShown());
    EXPECT_FALSE(frame().paletteWindow->IsShown());
    frame().ToggleToolBars();

    // The answer has to be waiting before the menu opens, because the choice is taken while the
    // command runs.
    kit().popupAnswers.push_back(cmd::kStartItem);
    frame().OnCmdMsg(cmd::kRelatedMenu);
    ASSERT_EQ(kit().popups.size(), 1u);
    // With the toolbar at (10, 50) the menu opens at (7, 75).
    EXPECT_EQ(kit().popups[0].at, (compat::ui::Point{bar.left - 3, bar.top + 25}));
    EXPECT_EQ(kit().popups[0].popup.items.size(), 6u);
    EXPECT_FALSE(frame().canvas->startChecked) << "the chosen item ran";
}

TEST_F(FrameTest, DrawingToolbarWrapsEveryFifthEntry) {
    ASSERT_TRUE(Start());
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < kDrawingTools.size(); ++i)
        if (frame().drawBar.Wrapped(i)) ends.push_back(i);
    // The listed entries are the last ones of their rows, counted from 0. Entry 5 therefore begins
    // the second row, one button height below entry 0, and entry 12 is the third button of the
    // third row.
    EXPECT_EQ(ends, (std::vector<std::size_t>{4, 9, 14, 19, 24}));
    EXPECT_EQ(frame().drawBar.EntryRect(5).top,
              frame().drawBar.EntryRect(0).top + CWrapToolBar::kButtonHeight);
    // A click on the pen's button selects the pen.
    const Rect pen = frame().drawBar.EntryRect(12);
    ASSERT_EQ(kDrawingTools[12].id, cmd::kPen);
    frame().drawBarArea->Mouse(compat::ui::MouseInput::Kind::LeftDown, {pen.left + 5, pen.top + 5}, 1);
    frame().drawBarArea->Mouse(compat::ui::MouseInput::Kind::LeftUp, {pen.left + 5, pen.top + 5}, 0);
    EXPECT_EQ(frame().canvas->tool, cmd::kPen);
    // A move with no button held sets the tool tip for the entry under the cursor.
    frame().drawBarArea->Mouse(compat::ui::MouseInput::Kind::Move, {pen.left + 5, pen.top + 5}, 0);
    EXPECT_EQ(frame().drawBarArea->ToolTip(), u"画笔");
}

// A refused hot key does not stop the program: Start() still succeeds, the first message names the
// key, and only the command that depends on the key is disabled.
TEST_F(FrameTest, AHotKeyThatCannotBeRegisteredIsReportedAndTheTemporaryExitIsOff) {
    desktop.hotKeyTaken = true;
    ASSERT_TRUE(Start());
    ASSERT_FALSE(compat::ui::Headless().messageBoxes.empty());
    EXPECT_NE(compat::ui::Headless().messageBoxes[0].request.text.find(u"Alt+1"), std::u16string::npos);
    EXPECT_FALSE(frame().OnUpdateCmd(cmd::kTemporaryExit)->enabled);
}

TEST_F(FrameTest, HotKeyRecapturesOnlyAfterTheExitThatGaveThePictureUp) {
    ASSERT_TRUE(Start());
    compat::ui::Headless().answers.push_back({compat::ui::IDNO});
    frame().OnCmdMsg(cmd::kTemporaryExit);
    EXPECT_FALSE(frame().window->IsShown());
    EXPECT_TRUE(frame().recaptureOnHotKey);
    // The changed pixel tells the second capture from the first, which a count alone could not do.
    desktop.screen.SetPixel(5, 5, 0x00ABCDEF);
    desktop.pressed = {kHotKeyId};
    kit().AdvanceTime(50); // the hot keys are looked at every 50 ms
    EXPECT_EQ(desktop.captures, 2);
    // The flag is used up by the capture. The second press below finds it false and the frame
    // visible, so the count stays at 2.
    EXPECT_FALSE(frame().recaptureOnHotKey);
    EXPECT_TRUE(frame().window->IsShown());
    EXPECT_EQ(frame().canvas->firstPicture.GetPixel(5, 5), 0x00ABCDEFu);
    desktop.pressed = {kHotKeyId};
    kit().AdvanceTime(50);
    EXPECT_EQ(desktop.captures, 2) << "shown already: only brought to the front";
}

TEST_F(FrameTest, FontBarHoldsTheFacesAndSizes) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(frame().sizeBox->Count(), 32);
    EXPECT_EQ(frame().sizeBox->Selection(), kDefaultSizeEntry);
    EXPECT_EQ(frame().fontNameBox->ItemText(frame().fontNameBox->Selection()), u"宋体");
    const compat::ui::Rect bar = frame().fontBar->GetRect();
    // On a screen 1024 wide the bar starts at 554, and 768 / 30 is cut to 25.
    EXPECT_EQ(bar.left, 1024 - 470);
    EXPECT_EQ(bar.top, 768 / 30);
    frame().OnCmdMsg(cmd::kText);
    EXPECT_TRUE(frame().fontBar->IsShown());
    // Choosing the entry must pass through the box's change handler to reach the canvas, where
    // entry 18 gives a height of 16.
    frame().sizeBox->Choose(18);
    EXPECT_EQ(frame().canvas->logFont.lfHeight, 16);
    std::vector<std::uint32_t> pixels;
    // The box draws its own items, so the handler is called directly; it must fill one value per
    // pixel, 160 x 18 = 2880.
    frame().fontNameBox->onDrawItem(0, 160, 18, true, pixels);
    EXPECT_EQ(pixels.size(), 160u * 18u);
}

TEST_F(FrameTest, PlaybackWindowFollowsTheDialog) {
    ASSERT_TRUE(Start());
    // The record is placed by hand and the count raised before the replay is opened, because the
    // slider takes its range from the count: one record gives positions 0 and 1.
    Records()[0] = {kind::kLine, {0, 0, 0}, 100, 100, 10, 10, 0};
    frame().canvas->count = 1;
    frame().OnCmdMsg(cmd::kReplay);
    ASSERT_NE(frame().playbackWindow, nullptr);
    EXPECT_EQ(frame().playbackWindow->GetText(), u"复习控制 - 播放时按ESC键暂停");
    EXPECT_EQ(frame().playbackSlider->Maximum(), 1);
    frame().canvas->playbackDlg->OnCommand(cmd::kToEnd);
    EXPECT_EQ(frame().playbackSlider->Position(), 1);
    frame().canvas->playbackDlg->OnCommand(cmd::kClosePlayback);
    // Posted work and the loop are both run first, so that a closing put off until after the
    // command is finished when the pointers are checked.
    kit().RunPosted();
    compat::ui::RunLoopFor(0);
    EXPECT_EQ(frame().playbackWindow, nullptr);
    EXPECT_EQ(frame().canvas->playbackDlg, nullptr);
}

TEST_F(FrameTest, ExitLetsTheHotKeyGo) {
    ASSERT_TRUE(Start());
    frame().OnCmdMsg(cmd::kExit);
    // Hot keys are shared by the whole desktop, so the key is given back under the id it was
    // registered with.
    EXPECT_EQ(desktop.unregistered, kHotKeyId);
    EXPECT_TRUE(frame().closed);
    EXPECT_TRUE(kit().quitRequested);
}

} // namespace
} // namespace slatepen::testing
