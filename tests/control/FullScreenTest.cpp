// Full-screen mode: the view's window lifted over the screen and put back, one view at a time, the title bar
// made afresh on every entry and sliding in, its Close leaving, and a control destroyed while full screen
// leaving first.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "control/ui/FullScreen.h"
#include "control/view/PartModelView.h"

namespace {

using namespace controltest;

class FullScreenMode : public ControlFixture {
protected:
    void TearDown() override {
        LeaveFullScreen();
        ControlFixture::TearDown();
    }
};

TEST_F(FullScreenMode, EntersAndLeavesOneViewAtATime) {
    ComPtr<CVeranthCtrl> c = Embed({{u"SRC", u"caffeine.vrt"}});
    ComPtr<CVeranthCtrl> other = Embed({{u"SRC", u"caffeine.vrt"}});
    HVWView* view = c->GetView();
    compat::ui::WindowTree& tree = compat::ui::Windows();
    const compat::ui::WindowState before = *tree.Find(view->GetWindow());
    ASSERT_NE(before.parent, compat::ui::kNoWindow);

    EXPECT_TRUE(view->OnCommand(kFullScreenCommand));
    ASSERT_TRUE(IsFullScreen());
    EXPECT_TRUE(c->GetFullscreen());
    const compat::ui::WindowState& lifted = *tree.Find(view->GetWindow());
    EXPECT_EQ(lifted.parent, compat::ui::kNoWindow);
    EXPECT_EQ(lifted.rect, (compat::ui::Rect{-2, -2, 1024 + 4, 768 + 4})) << "over the whole screen";
    EXPECT_EQ(lifted.style & 0x40000000u, 0u) << "no longer a child";
    EXPECT_FALSE(EnterFullScreen(other->GetView())) << "one view at a time";
    EXPECT_FALSE(other->GetFullscreen());

    // The title bar hangs from the top edge and slides down to y 0.
    CTitleBar* bar = FullScreen().TitleBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(tree.Find(bar->Window())->rect, (compat::ui::Rect{262, -19, 762, 1}));
    EXPECT_EQ(bar->Target(), view->GetWindow());
    compat::ui::RunLoopFor(1000);
    EXPECT_EQ(tree.Find(bar->Window())->rect.top, 0);

    // Close on the bar leaves: the view is back in its control as it was.
    bar->Click(CTitleBar::kClose);
    EXPECT_FALSE(IsFullScreen());
    const compat::ui::WindowState& back = *tree.Find(view->GetWindow());
    EXPECT_EQ(back.parent, before.parent);
    EXPECT_EQ(back.rect, before.rect);
    EXPECT_EQ(back.style, before.style);
    EXPECT_EQ(FullScreen().TitleBar(), nullptr);

    // The other control's view enters with a bar of its own (the first one went with its leaving).
    other->SetFullscreen(true);
    ASSERT_TRUE(other->GetFullscreen());
    ASSERT_NE(FullScreen().TitleBar(), nullptr);
    EXPECT_EQ(FullScreen().TitleBar()->Target(), other->GetView()->GetWindow());
    EXPECT_TRUE(other->GetView()->OnCommand(kLeaveFullScreenCommand));
    EXPECT_FALSE(IsFullScreen());
}

TEST_F(FullScreenMode, AControlClosedWhileFullScreenLeavesFirst) {
    ComPtr<CVeranthCtrl> c = Embed({{u"SRC", u"caffeine.vrt"}});
    ASSERT_TRUE(EnterFullScreen(c->GetView()));
    const compat::ui::WindowHandle window = c->GetView()->GetWindow();
    const compat::ui::WindowHandle bar = FullScreen().TitleBar()->Window();
    c->Close();
    EXPECT_FALSE(IsFullScreen());
    EXPECT_EQ(FullScreen().View(), nullptr);
    EXPECT_EQ(compat::ui::Windows().Find(window), nullptr) << "no top-level view left behind";
    EXPECT_EQ(compat::ui::Windows().Find(bar), nullptr);
}

} // namespace
