// The drop-downs of popup items: the popup bar's layout, the slider drop-down (texts, thumb, let-go
// committing the value and running the command once), the colour button's table and the context popup
// that turns slider and colour items into drop-downs.
#include <gtest/gtest.h>

#include "compat/ui/DropDown.h"
#include "compat/ui/HeadlessToolkit.h"
#include "control/ui/PopupFrame.h"
#include "control/ui/SliderButton.h"

namespace ui = compat::ui;

namespace {

// Runs the popup bar, the slider drop-down, the colour button and the context popup without a
// screen. A test queues what the user will do in the headless hosts, as scripts for drop-downs and
// as answers for popups and colour pickers, and then makes the call that plays it. Afterwards it
// compares what was shown, the command ids gathered in routed and the values left in the slider
// and colour tables. The hosts and tables are shared by the tests of the process, so they are
// emptied before and after each test.
class PopupFrameTest : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    // Also called at the start of each round of the let-go test, so that shown.at(0) there is the
    // drop-down of the current case. It leaves routed alone, which that loop empties itself.
    static void Clear() {
        ui::HeadlessDropDownHost().Reset();
        ui::HeadlessWidgets().Reset();
        ClearSliderValues();
        ClearCommandColors();
    }
    // The callback holds a pointer to the fixture, so it must not be kept beyond the test. It
    // answers true for whatever id it is given.
    PopupCommandRoute Record() {
        return [this](std::uint32_t id) {
            routed.push_back(id);
            return true;
        };
    }
    std::vector<std::uint32_t> routed;
};

TEST_F(PopupFrameTest, TheBarLaysOutTheStripsAndTheHostedBandAndIgnoresTinySizes) {
    // With a margin of 5, a bar of 160 x 115 has the inner area 5..155 by 5..110. The caption
    // takes 5..23, the value strip 92..110, and the hosted band gets the 69 rows between.
    CguiPopupBar bar(16); // strips 18 high
    ASSERT_TRUE(bar.OnSize(160, 115));
    EXPECT_EQ(bar.Layout().caption, (ui::Rect{5, 5, 155, 23}));
    EXPECT_EQ(bar.Layout().hosted, (ui::Rect{5, 23, 155, 92}));
    EXPECT_EQ(bar.Layout().value, (ui::Rect{5, 92, 155, 110}));
    // 9 is less than the two margins of 5 together, so no inner area would be left.
    EXPECT_FALSE(bar.OnSize(9, 115));
    EXPECT_FALSE(bar.OnSize(160, 9));
    EXPECT_EQ(bar.Layout().hosted, (ui::Rect{5, 23, 155, 92})) << "a tiny size leaves the layout";
    bar.captionStrip = false;
    bar.valueStrip = false;
    ASSERT_TRUE(bar.OnSize(160, 115));
    EXPECT_EQ(bar.Layout().hosted, (ui::Rect{5, 5, 155, 110}));
    EXPECT_EQ(bar.Layout().caption, ui::Rect{});
}

TEST_F(PopupFrameTest, LettingGoOfTheThumbCommitsTheValueAndRunsTheCommandOnce) {
    struct Case {
        const char16_t* caption;
        double minimum, maximum, start;
        std::int32_t decimals;
        int moveTo;
        double committed;
        const char16_t *openedValue, *openedMinimum, *openedMaximum;
    };
    // The thumb runs from 0 to 100, so position 50 commits the middle of the range: 10 + 90 * 0.5
    // = 55. The decimals shape the texts alone: 0.0001 with three decimals shows as 0.000, yet the
    // committed value still counts from 0.0001.
    const Case cases[] = {
        {u"Resolution", 10, 100, 30, 0, 50, 55, u"[30]", u"10", u"100"},
        {u"Radius", 0.1, 10, 2.5, 1, 50, 0.1 + 9.9 * 0.5, u"[2.5]", u"[0.1]", u"[10.0]"}, // not rounded
        {u"Iso", 0.0001, 0.1, 0.05, 3, 50, 0.0001 + (0.1 - 0.0001) * 0.5, u"[0.050]", u"[0.000]", u"[0.100]"},
    };
    for (const Case& c : cases) {
        Clear();
        routed.clear();
        CguiSliderButton button(34068, c.caption);
        SetSliderButtonState(&button, c.start, c.minimum, c.maximum, c.decimals);
        button.SetValue(c.start, true);
        // Queued before the drop-down opens, because the script is played inside
        // OpenSliderDropDown. It refers to button and c of this round, so it has to be used up
        // before the round ends.
        ui::HeadlessDropDownHost().scripts.push_back([&](ui::TrackDropDown& d) {
            d.Hold();
            d.MoveThumb(c.moveTo);
            SetSliderButtonState(&button, c.start, 1, 0, -1); // an update while held moves nothing
            d.LetGo();
        });
        EXPECT_TRUE(OpenSliderDropDown(button, {40, 50}, Record())) << c.minimum;
        const auto& shown = ui::HeadlessDropDownHost().shown.at(0);
        EXPECT_EQ(shown.opened.captionText, c.caption);
        EXPECT_EQ(shown.opened.valueText, c.openedValue) << c.minimum;
        EXPECT_EQ(shown.opened.minimumText, c.openedMinimum);
        EXPECT_EQ(shown.opened.maximumText, c.openedMaximum);
        // The cast cuts the fraction off: 30 in 10 to 100 is 22.2, which opens the thumb at 22.
        EXPECT_EQ(shown.opened.position,
                  static_cast<int>(100 * (c.start - c.minimum) / (c.maximum - c.minimum)));
        EXPECT_TRUE(shown.closed.closed);
        EXPECT_EQ(routed, std::vector<std::uint32_t>{34068});
        double value = 0;
        ASSERT_TRUE(TakeSliderValue(34068, value));
        EXPECT_DOUBLE_EQ(value, c.committed) << c.minimum;
        EXPECT_FALSE(button.IsDragging());
    }
}

TEST_F(PopupFrameTest, ADismissedDropDownOrOneWithoutAHoldCommitsNothing) {
    CguiSliderButton button(34055, u"Radius");
    SetSliderButtonState(&button, 1, 0.1, 10, 1);
    EXPECT_FALSE(OpenSliderDropDown(button, {}, Record())) << "no script: dismissed";
    ui::HeadlessDropDownHost().scripts.push_back([](ui::TrackDropDown& d) {
        d.MoveThumb(80); // moved by the wheel or a program: no hold, so no let-go counts
        d.LetGo();
    });
    EXPECT_FALSE(OpenSliderDropDown(button, {}, Record()));
    EXPECT_TRUE(routed.empty());
    EXPECT_FALSE(HasSliderValue(34055));
}

TEST_F(PopupFrameTest, OnlyAPickedColourReachesTheCommandColourTable) {
    CguiColorPopupBtn button(34077, u"Surface Color");
    std::uint32_t colour = 0;
    SetColorButtonFromUpdate(&button, 0x00FF00);
    EXPECT_EQ(button.GetColor(), 0x00FF00u);
    EXPECT_FALSE(GetCommandColor(34077, colour)) << "an update handler's colour is not the user's";
    // colour started as 0, so the failed lookup itself wrote this value.
    EXPECT_EQ(colour, 0xFFFFFFFFu);
    ui::HeadlessWidgets().colourAnswers.push_back(std::nullopt); // cancelled
    EXPECT_FALSE(button.OnClick(Record()));
    ui::HeadlessWidgets().colourAnswers.push_back(0x123456u);
    EXPECT_TRUE(button.OnClick(Record()));
    ASSERT_TRUE(GetCommandColor(34077, colour));
    EXPECT_EQ(colour, 0x123456u);
    EXPECT_EQ(routed, std::vector<std::uint32_t>{34077});
    // A picked colour also waits as a number in the slider table under the same id, here 0x123456,
    // or 1193046 as a double.
    double waiting = 0;
    EXPECT_TRUE(TakeSliderValue(34077, waiting));
    EXPECT_EQ(waiting, 0x123456);
}

TEST_F(PopupFrameTest, AContextPopupTurnsSliderAndColourItemsIntoDropDowns) {
    const ui::MenuItem menu{ui::MenuKind::Popup,
                            0,
                            u"",
                            {},
                            {{ui::MenuKind::Normal, 34068, u"Resolution", {}, {}},
                             {ui::MenuKind::Normal, 34072, u"Positive Color", {}, {}},
                             {ui::MenuKind::Normal, 32889, u"Select Atom Size", {}, {}},
                             {ui::MenuKind::Normal, 7, u"Plain", {}, {}}}};
    const ui::UpdateHandler enabled = [](int) { return ui::CommandState{}; };
    auto& kit = ui::HeadlessWidgets();
    auto& drops = ui::HeadlessDropDownHost();
    // Names 32889 as a further slider item. The later calls leave this argument out, and 34072 and
    // 7 do not need it.
    const ContextPopupSliders sliders{32889, 0, u"Select Atom Size", u""};
    // No drop-down script is queued, so both drop-downs are dismissed, but the host still records
    // how they opened. The update states a minimum of 1 above a maximum of 0, and the ranges
    // checked below do not come from it.
    for (int id : {34068, 32889}) {
        kit.popupAnswers.push_back(id);
        ShowPopupWithControls(menu, {10, 20}, enabled, Record(), sliders,
                              [](CguiSliderButton& b) { SetSliderButtonState(&b, 30, 1, 0, -1); });
    }
    ASSERT_EQ(drops.shown.size(), 2u);
    EXPECT_EQ(drops.shown[0].opened.captionText, u"Resolution");
    EXPECT_EQ(drops.shown[0].opened.size, (ui::Size{160, 80}));
    EXPECT_EQ(drops.shown[0].opened.valueText, u"[30]") << "whole numbers from 10 to 100";
    EXPECT_EQ(drops.shown[0].opened.minimumText, u"10");
    EXPECT_EQ(drops.shown[0].opened.maximumText, u"100");
    EXPECT_EQ(drops.shown[1].opened.captionText, u"Select Atom Size");
    EXPECT_EQ(drops.shown[1].opened.maximumText, u"100");
    // The value 30 at position 30 fits a range of 0 to 100; in the 10 to 100 of the first
    // drop-down it would stand at 22.
    EXPECT_EQ(drops.shown[1].opened.position, 30);
    EXPECT_TRUE(routed.empty()) << "dismissed drop-downs run nothing";

    // Answers are taken in the order they were queued: the first popup picks the colour item,
    // which uses the colour answer, and the second picks the plain item, which runs its command
    // directly.
    kit.popupAnswers.push_back(34072);
    kit.colourAnswers.push_back(0x0000FFu);
    kit.popupAnswers.push_back(7);
    ShowPopupWithControls(menu, {}, enabled, Record());
    ShowPopupWithControls(menu, {}, enabled, Record());
    EXPECT_EQ(routed, (std::vector<std::uint32_t>{34072, 7}));
    EXPECT_EQ(drops.shown.size(), 2u);
}

} // namespace
