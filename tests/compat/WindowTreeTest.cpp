/*
 * Checks the headless window tree, the selection messages of list controls, and palettes with
 * screen device contexts. The tree, backend and screen are shared objects reached through
 * functions, so the fixture resets the backend on both sides of a test. Windows are made under a
 * top window that the backend adds, then examined through the tree or by sending messages.
 */
#include "compat/ui/Windows.h"

#include <gtest/gtest.h>

#include "compat/resources/LastError.h"
#include "compat/ui/Display.h"
#include "compat/ui/HeadlessBackend.h"

namespace ui = compat::ui;

namespace {

class WindowTree : public ::testing::Test {
protected:
    void SetUp() override { ui::Headless().Reset(); }
    void TearDown() override { ui::Headless().Reset(); }
    // Bound while the fixture is constructed, before SetUp runs, so Reset must leave the tree
    // object itself in place.
    ui::WindowTree& t = ui::Windows();
};

TEST_F(WindowTree, ChildrenInZOrderAndDestroyedWithTheirParent) {
    const ui::WindowHandle top = ui::Headless().AddWindow({100, 50, 500, 450});
    const ui::WindowHandle a = t.Create(top, ui::WindowClass::Button, 1, {10, 20, 30, 40});
    const ui::WindowHandle b = t.Create(top, ui::WindowClass::Window, 2, {5, 5, 200, 200});
    const ui::WindowHandle inner = t.Create(b, ui::WindowClass::Edit, 1, {1, 2, 3, 4});
    EXPECT_EQ(t.Children(top), (std::vector<ui::WindowHandle>{a, b}));
    EXPECT_EQ(t.Child(top, 1), a); // the direct child, not the grandchild of the same id
    EXPECT_EQ(t.Child(top, 9), ui::kNoWindow);
    // Child rectangles are relative to the parent: b starts at 100+5, 50+5, so inner runs from
    // 105+1, 55+2 to 105+3, 55+4.
    EXPECT_EQ(ui::Headless().WindowRect(inner), (ui::Rect{106, 57, 108, 59}));
    // The focus sits inside the subtree about to go, so destroying b must also clear it.
    t.SetFocus(inner);
    t.Destroy(b);
    EXPECT_EQ(t.Find(b), nullptr);
    EXPECT_EQ(t.Find(inner), nullptr);
    EXPECT_EQ(t.Focus(), ui::kNoWindow);
    EXPECT_EQ(t.Children(top), std::vector<ui::WindowHandle>{a});
    // Handles are not reused, and messages to gone windows answer 0.
    EXPECT_GT(t.Create(top, ui::WindowClass::Button, 3, {}), inner);
    EXPECT_EQ(t.Send(b, ui::BM_GETCHECK), 0);
}

TEST_F(WindowTree, SelectionMessagesOfListsAndCombos) {
    const ui::WindowHandle top = ui::Headless().AddWindow({0, 0, 100, 100});
    const ui::WindowHandle list = t.Create(top, ui::WindowClass::ListBox, 1, {});
    // Selection is checked against this count, so valid indexes here are 0 to 2.
    t.Find(list)->itemCount = 3;
    struct Step {
        unsigned message;
        std::intptr_t wParam, lParam, answer;
        int selection;
    };
    // The steps share one list and build on each other. An lParam of -1 in LB_SETSEL addresses all
    // items, and the single selection stays at -1 while items are marked one by one.
    const Step steps[] = {
        {ui::LB_SETCURSEL, 2, 0, 2, 2},
        {ui::LB_SETCURSEL, 3, 0, -1, -1}, // beyond the items: cleared, error answer
        {ui::CB_SETCURSEL, 0, 0, 0, 0},
        {ui::CB_SETCURSEL, -1, 0, -1, -1},
        {ui::LB_SETSEL, 1, -1, 0, -1}, // every item selected
        {ui::LB_SETSEL, 0, 1, 0, -1},
        {ui::LB_SETSEL, 1, 7, -1, -1},
    };
    for (const Step& s : steps) {
        // The cast turns a wParam of -1 into the largest unsigned value, which the receiver has to
        // read as -1 again.
        EXPECT_EQ(t.Send(list, s.message, static_cast<std::uintptr_t>(s.wParam), s.lParam), s.answer)
            << s.message;
        EXPECT_EQ(t.Send(list, ui::LB_GETCURSEL), s.selection) << s.message;
    }
    // What the steps leave behind: all three items were selected, then item 1 was cleared. Index 3
    // is past the end and answers 0.
    EXPECT_EQ(t.Send(list, ui::LB_GETSEL, 0), 1);
    EXPECT_EQ(t.Send(list, ui::LB_GETSEL, 1), 0);
    EXPECT_EQ(t.Send(list, ui::LB_GETSEL, 2), 1);
    EXPECT_EQ(t.Send(list, ui::LB_GETSEL, 3), 0);
}

TEST_F(WindowTree, PalettesAndScreenContexts) {
    ui::Palette p;
    EXPECT_FALSE(p.Create({}));
    EXPECT_EQ(compat::LastError(), ui::kErrInvalidParameter);
    ASSERT_TRUE(p.Create({{1, 2, 3, 0}, {4, 5, 6, 0}}));
    ui::PaletteEntry out[4] = {};
    EXPECT_EQ(p.GetEntries(1, 4, out), 1u); // only what the palette has
    EXPECT_EQ(out[0], (ui::PaletteEntry{4, 5, 6, 0}));
    EXPECT_EQ(p.GetEntries(2, 1, out), 0u);
    // A refused resize leaves the size as it was.
    EXPECT_FALSE(p.Resize(ui::Palette::kMaxEntries + 1));
    EXPECT_EQ(p.Size(), 2u);
    ASSERT_TRUE(p.Resize(3));
    EXPECT_EQ(p.SetEntries(2, 5, out), 1u);

    ui::Display& screen = ui::Screen();
    screen.systemPalette = {{9, 9, 9, 0}};
    const ui::DeviceContext dc = screen.GetDC(ui::kNoWindow);
    ASSERT_NE(dc, ui::kNoDeviceContext);
    // The size follows the one entry placed in systemPalette, which also limits the request for
    // four below.
    EXPECT_EQ(screen.GetDeviceCaps(dc, ui::SIZEPALETTE), 1);
    EXPECT_EQ(screen.GetSystemPaletteEntries(dc, 0, 4, out), 1u);
    screen.ReleaseDC(ui::kNoWindow, dc);
    EXPECT_EQ(screen.OpenDeviceContexts(), 0);
    EXPECT_EQ(screen.GetDeviceCaps(dc, ui::BITSPIXEL), 0); // a released context answers nothing
    EXPECT_EQ(screen.GetSystemPaletteEntries(dc, 0, 4, out), 0u);
}

} // namespace
