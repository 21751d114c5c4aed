// The drag loops' message pump: a left drag ends on its own button's release (waiting in the queue, the
// button let go without one, or the capture lost), and meanwhile the waiting system commands, system keys
// and keys are dispatched in that order, translated, with the pre-translation first.
#include <gtest/gtest.h>

#include <vector>

#include "compat/ui/Input.h"
#include "compat/ui/Windows.h"
#include "control/ui/DragPump.h"

namespace {

using namespace compat::ui;

class Recorder : public MessageTarget {
public:
    std::intptr_t OnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t) override {
        got.push_back({message, wParam});
        return 0;
    }
    std::vector<std::pair<unsigned, std::uintptr_t>> got;
};

class DragPump : public ::testing::Test {
protected:
    void SetUp() override {
        ResetInput();
        ClearMessageQueue();
        SetMessageTarget(kWindow, &target);
        SetKeyDown(VK_LBUTTON, true);
    }
    void TearDown() override {
        ResetInput();
        ClearMessageQueue();
    }
    static constexpr WindowHandle kWindow = 7;
    Recorder target;
};

TEST_F(DragPump, KeysAreDispatchedSystemCommandsFirstAndTheDragGoesOn) {
    EXPECT_TRUE(PumpKeysWhileDragging(false)) << "nothing waiting: at once";
    PostMessage(kWindow, WM_KEYDOWN, 'A');
    PostMessage(kWindow, WM_MOUSEMOVE, 0);
    PostMessage(kWindow, WM_SYSKEYDOWN, 'X');
    PostMessage(kWindow, WM_SYSCOMMAND, 0xF060);
    PostMessage(kWindow, WM_RBUTTONUP, 0);
    EXPECT_TRUE(PumpKeysWhileDragging(false)) << "a right release does not end a left drag";
    using P = std::pair<unsigned, std::uintptr_t>;
    EXPECT_EQ(target.got, (std::vector<P>{{WM_SYSCOMMAND, 0xF060}, {WM_SYSKEYDOWN, 'X'}, {WM_KEYDOWN, 'A'}}));
    // Left for the loop's caller: the mouse messages and the characters the keys typed.
    EXPECT_TRUE(PeekMessage(WM_MOUSEMOVE, WM_MOUSEMOVE, false));
    EXPECT_TRUE(PeekMessage(WM_RBUTTONUP, WM_RBUTTONUP, false));
    const auto typed = PeekMessage(WM_CHAR, WM_CHAR, false);
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->wParam, static_cast<std::uintptr_t>('a'));
    EXPECT_TRUE(PeekMessage(WM_SYSCHAR, WM_SYSCHAR, false));
}

TEST_F(DragPump, ThePreTranslationTakesMessagesFirst) {
    PostMessage(kWindow, WM_KEYDOWN, 'B');
    PostMessage(kWindow, WM_KEYUP, 'B');
    int taken = 0;
    EXPECT_TRUE(PumpKeysWhileDragging(
        false, [&](const QueuedMessage& m) { return m.message == WM_KEYDOWN && ++taken; }));
    EXPECT_EQ(taken, 1);
    ASSERT_EQ(target.got.size(), 1u);
    EXPECT_EQ(target.got[0].first, WM_KEYUP);
    EXPECT_FALSE(PeekMessage(WM_CHAR, WM_CHAR, false)) << "a taken key is not translated";
}

TEST_F(DragPump, TheDragEndsOnItsButtonsRelease) {
    // The release waiting: false, and the keys behind it stay queued for after the drag.
    PostMessage(kWindow, WM_KEYDOWN, 'C');
    PostMessage(kWindow, WM_LBUTTONUP, 0);
    EXPECT_FALSE(PumpKeysWhileDragging(false));
    EXPECT_TRUE(target.got.empty());
    EXPECT_EQ(CountQueuedMessages(), 2u);
    SetKeyDown(VK_MBUTTON, true);
    EXPECT_TRUE(PumpKeysWhileDragging(true)) << "a middle drag goes on past a left release";
    ClearMessageQueue();
    PostMessage(kWindow, WM_MBUTTONUP, 0);
    EXPECT_FALSE(PumpKeysWhileDragging(true));
    ClearMessageQueue();
    // No release ever queued: the button's state and the capture end the drag all the same.
    SetKeyDown(VK_LBUTTON, false);
    EXPECT_FALSE(PumpKeysWhileDragging(false));
    SetKeyDown(VK_LBUTTON, true);
    PostMessage(kWindow, WM_CAPTURECHANGED, 0);
    EXPECT_FALSE(PumpKeysWhileDragging(false));
}

} // namespace
