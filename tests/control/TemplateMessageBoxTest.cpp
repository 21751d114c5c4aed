// The control's message box written as an in-memory dialog template: the template read back gives the
// stated buttons, default, pixel layout and styles; the result carries the check box's bit; Escape and the
// close box follow the button set.
#include <gtest/gtest.h>

#include "compat/ui/HeadlessBackend.h"
#include "control/ui/TemplateMessageBox.h"

namespace {

using namespace tmb;

std::vector<int> ButtonIds(const std::vector<DialogItem>& items) {
    std::vector<int> ids;
    for (const DialogItem& i : items)
        if (i.classAtom == kClassButton && (i.style & 0xF) != BS_AUTOCHECKBOX) ids.push_back(i.id);
    return ids;
}

int DefaultId(const std::vector<DialogItem>& items) {
    for (const DialogItem& i : items)
        if (i.classAtom == kClassButton && (i.style & 0xF) == BS_DEFPUSHBUTTON) return i.id;
    return 0;
}

TEST(TemplateMessageBoxTest, TheTemplateReadsBackAsLaidOut) {
    struct Case {
        std::uint32_t type;
        std::vector<int> buttons;
        int defaultId;
    } cases[] = {
        {0x0, {1}, 1},
        {0x1, {1, 2}, 1},
        {0x2, {3, 4, 5}, 3},
        {0x3, {6, 7, 2}, 6},
        {0x4 | 0x100, {6, 7}, 7},
        {0x4 | 0x300, {6, 7}, 6}, // the fourth of two: the first
        {0x5, {4, 2}, 4},
        {0x8, {11, 3}, 11},
        {0x9, {1}, 1}, // an unknown set: OK
        {0x3 | kYesToAll | kNoToAll, {6, 11, 7, 12, 2}, 6},
        {0x0 | kYesToAll, {1}, 1}, // Yes to All only beside Yes
        {0x1 | kHelpButton | 0x200, {1, 2, 300}, 300},
    };
    MessageBoxMetrics m;
    for (const Case& c : cases) {
        CDialogTemplate t(u"Hello", c.type, m);
        std::uint32_t style = 0;
        std::u16string caption;
        std::int16_t frame[4];
        std::vector<DialogItem> items;
        const std::string bytes = t.Write(u"Title");
        ASSERT_TRUE(CDialogTemplate::Read(bytes, style, caption, frame, items)) << c.type;
        EXPECT_EQ(caption, u"Title");
        EXPECT_EQ(style, kBoxStyle);
        EXPECT_EQ(ButtonIds(items), c.buttons) << std::hex << c.type;
        EXPECT_EQ(DefaultId(items), c.defaultId) << std::hex << c.type;
        EXPECT_EQ(t.focusId, c.defaultId);
        // The row is centred: equal margins (to a pixel) on both sides.
        const int n = static_cast<int>(c.buttons.size());
        const int w = 88 * n - 6;
        EXPECT_EQ(t.dialogPixels.Width(), std::max(114, w + 32)) << c.type;
        // Every item is 4-byte aligned and the header holds the frame in dialog units.
        EXPECT_EQ(frame[2], t.dialogPixels.Width() * 4 / 6);
        EXPECT_EQ(frame[3], t.dialogPixels.Height() * 8 / 13);
    }
}

TEST(TemplateMessageBoxTest, PixelLayoutIconAndCheckBox) {
    MessageBoxMetrics m; // 1024 wide screen, 6 by 13 characters, 32 pixel icons, base units 6 and 13
    CDialogTemplate ok(u"Hello", 0, m);
    ASSERT_EQ(ok.items.size(), 2u);
    // Text (16, 16, 58, 34); dialog 114 by 75; OK at (16, 42) 82 by 23.
    const DialogItem& text = ok.items[0];
    EXPECT_EQ(text.id, kIdText);
    EXPECT_EQ(text.x, 16 * 4 / 6);
    EXPECT_EQ(text.cx, 42 * 4 / 6);
    EXPECT_EQ(ok.dialogPixels, (compat::ui::Rect{0, 0, 114, 75}));
    const DialogItem& button = ok.items[1];
    EXPECT_EQ(button.x, 16 * 4 / 6);
    EXPECT_EQ(button.y, 42 * 8 / 13);
    EXPECT_EQ(button.cx, 82 * 4 / 6);
    EXPECT_EQ(button.cy, 23 * 8 / 13);
    EXPECT_TRUE(ok.okOnly);

    // An information icon shifts the text by the icon and 8; the check box sits below the row.
    CDialogTemplate info(u"Hello", 0x40 | kDontShowAgain, m);
    ASSERT_EQ(info.items[0].id, kIdIcon);
    EXPECT_EQ(info.items[0].cx, 34 * 4 / 6) << "(8, 8) to (42, 42)";
    EXPECT_EQ(info.items[1].x, (16 + 40) * 4 / 6);
    const DialogItem& box = info.items.back();
    EXPECT_EQ(box.id, kIdCheckBox);
    EXPECT_EQ(box.text, u"Don't show me this again");
    EXPECT_EQ(box.style & 0xF, BS_AUTOCHECKBOX);
    const int y0 = 42 + 8; // the icon's bottom (42) is below the text's (34)
    EXPECT_EQ(box.y, (y0 + 35) * 8 / 13);
    EXPECT_EQ(info.dialogPixels.bottom, y0 + 51 + 8);
    EXPECT_EQ(info.checkMode, CDialogTemplate::CheckMode::Show);
    CDialogTemplate ask(u"Hello", kDontAskAgain | kDontShowAgain, m);
    EXPECT_EQ(ask.items.back().text, u"Don't ask me this again");

    // A text longer than the limit is cut to 1023 units; a long line wraps within half the screen + 100.
    CDialogTemplate longText(std::u16string(3000, u'x'), 0, m);
    EXPECT_EQ(longText.items[0].text.size(), kMaxText);
    std::u16string words;
    for (int i = 0; i < 300; ++i)
        words += u"word ";
    CDialogTemplate wrapped(words, 0, m);
    EXPECT_LE(wrapped.dialogPixels.Width(), 1024 / 2 + 100 + 28);
    EXPECT_GT(wrapped.dialogPixels.Height(), 5 * 13);
    CDialogTemplate modal(u"x", 0x1000, m);
    EXPECT_EQ(modal.style, kBoxStyle | DS_SYSMODAL);
}

TEST(TemplateMessageBoxTest, ResultsEscapeAndTheSystemBox) {
    auto& headless = compat::ui::Headless();
    headless.Reset();
    struct Case {
        std::uint32_t type;
        int press;
        bool check;
        int result;
    } cases[] = {
        {0x40 | kDontShowAgain, 1, true, 0x2000001},
        {0x40 | kDontShowAgain, 1, false, 1},
        {0x4 | kDontAskAgain, 7, true, 0x1000007},
        {0x8, 11, false, 11},
        {0x8, 3, false, 3},
        {0x0, 2, false, 1}, // Escape on OK alone: 1
        {0x1, 2, false, 2},
        {0x3 | kYesToAll, 11, false, 11},
    };
    for (const Case& c : cases) {
        headless.answers = {{c.press, c.check}};
        EXPECT_EQ(TemplateMessageBox(compat::ui::kNoWindow, u"Question?", u"", c.type, 0), c.result)
            << std::hex << c.type;
        ASSERT_FALSE(headless.dialogs.empty());
        EXPECT_EQ(headless.dialogs.back().caption, u"Error") << "an empty caption";
    }
    // Yes, No: Escape does nothing; the box waits for a button.
    headless.answers = {{2, false}, {6, false}};
    EXPECT_EQ(TemplateMessageBox(compat::ui::kNoWindow, u"Go?", u"Ask", 0x4, 0), 6);
    // Help keeps the box up.
    headless.answers = {{kIdHelp, false}, {1, false}};
    EXPECT_EQ(TemplateMessageBox(compat::ui::kNoWindow, u"Help?", u"Ask", kHelpButton, 17), 1);
    EXPECT_EQ(LastTemplateMessageBox().helpRequests, 1);
    EXPECT_EQ(LastTemplateMessageBox().helpContext, 17u);
    // The beep, and its suppression.
    headless.answers = {{1, false}};
    TemplateMessageBox(compat::ui::kNoWindow, u"x", u"", kNoBeep, 0);
    EXPECT_FALSE(LastTemplateMessageBox().beeped);
    // An error box that is system modal is the system's own.
    const std::size_t boxes = headless.messageBoxes.size();
    TemplateMessageBox(compat::ui::kNoWindow, u"Failed", u"", 0x10 | 0x1000, 0);
    EXPECT_EQ(headless.messageBoxes.size(), boxes + 1);
    headless.Reset();
}

} // namespace
