// The picture and movie filters' options: their settings values, the resolution presets, and the options
// panels 753 and 757 built from their templates as the save dialog builds them.
#include <gtest/gtest.h>

#include <functional>

#include "compat/ui/Dialog.h"
#include "compat/ui/HeadlessBackend.h"
#include "fileio/HVWFilter.h"
#include "platform/RegistryTool.h"
#include "tests/support/ScratchRegistry.h"

namespace {

// Every test begins with the base class's registry set up and a reset headless backend, so beep
// counts can be compared as plain numbers.
class PictureFilterOptions : public ScratchRegistryTest {
protected:
    void SetUp() override {
        ScratchRegistryTest::SetUp();
        compat::ui::Headless().Reset();
    }
    // Runs the panel with `work` done inside it.
    void InPanel(int id, const std::function<void(compat::ui::Dialog&)>& work) {
        // OnInit runs the work and then ends the dialog with 1, so the modal call returns without
        // any user input. A panel whose OnInit did not run could not give that result.
        struct Panel : compat::ui::DialogHandler {
            const std::function<void(compat::ui::Dialog&)>* work;
            void OnInit(compat::ui::Dialog& dialog) override {
                (*work)(dialog);
                dialog.End(1);
            }
        } panel;
        // The handler keeps a pointer to the caller's function, which stays alive because
        // RunModalDialog returns before InPanel does.
        panel.work = &work;
        // A failed ASSERT here leaves InPanel but not the test that called it.
        ASSERT_EQ(compat::ui::RunModalDialog(id, {}, panel), 1);
    }
    int Beeps() const { return compat::ui::Headless().beeps; }
};

TEST_F(PictureFilterOptions, ResolutionStepsAlongThePresets) {
    // A negative delta moves to a higher resolution and a positive one to a lower. From 96 the
    // neighbours are 120 and 90. A value between presets goes to the next one in that direction,
    // so 100 gives 120 or 96. At the ends, 1200 and 72, the value stays and the result is false.
    struct Case {
        std::int32_t from;
        int delta;
        std::int32_t to;
        bool changed;
    } cases[] = {{96, -1, 120, true}, {96, 1, 90, true},    {1200, -1, 1200, false},
                 {72, 1, 72, false},  {100, -1, 120, true}, {100, 1, 96, true}};
    for (const Case& c : cases) {
        std::int32_t dpi = c.from;
        EXPECT_EQ(StepResolution(dpi, c.delta), c.changed) << c.from << " " << c.delta;
        EXPECT_EQ(dpi, c.to) << c.from << " " << c.delta;
    }
    EXPECT_EQ(AnimationAxis(u"Rotate About Z"), u'Z');
    EXPECT_EQ(AnimationAxis(u"Rotate About X"), u'X');
    EXPECT_EQ(AnimationAxis(u"No Frame"), 0);
    EXPECT_EQ(AnimationAxis(u" Y"), 0) << "an axis only after the first character";
}

TEST_F(PictureFilterOptions, SettingsLoadAtConstructionAndTheMovieKeepsItsOwn) {
    {
        // The store lives in its own block, so it is gone before the filters below are constructed
        // and read their sections.
        RegistryTool store(false, {}, {});
        ASSERT_TRUE(store.OpenSection(u"FileDialog\\GIF Compressed Picture", false));
        store.WriteInt(u"DPI", 144);
        store.WriteInt(u"NumFrames", 12);
        store.WriteString(u"Animation", u"Rotate About X");
        store.WriteInt(u"Transparent", 0);
        ASSERT_TRUE(store.OpenSection(u"FileDialog\\Windows AVI Movie", false));
        store.WriteInt(u"DPI", 300);
        store.WriteInt(u"Length", 7);
        store.WriteString(u"Axis", u"Z");
        store.WriteInt(u"Speed", 100000);
        ASSERT_TRUE(store.OpenSection(u"FileDialog\\PNG", false));
        // Both PNG values are out of range, so the filter for kind 50 keeps its defaults of 20
        // frames and 96 dpi.
        store.WriteInt(u"NumFrames", 1000000);
        store.WriteInt(u"DPI", -5);
    }
    ImageFilter gif(46);
    EXPECT_EQ(gif.dpi, 144);
    EXPECT_EQ(gif.frameCount, 12);
    EXPECT_EQ(gif.animation, u"Rotate About X");
    EXPECT_EQ(gif.transparent, 0);
    EXPECT_EQ(gif.fixedScale, 36) << "a value the section lacks keeps its default";
    // The test writes no section for this kind, so 300 is its own default, unlike the 96 of GIF
    // and PNG.
    ImageFilter tiff(49);
    EXPECT_EQ(tiff.dpi, 300);
    AVIFilter movie;
    EXPECT_EQ(movie.length, 7);
    EXPECT_EQ(movie.axisText, u"Z");
    EXPECT_EQ(movie.dpi, 96) << "the movie stores only its four values";
    EXPECT_EQ(movie.speed, 20) << "a value outside the panel's range is not taken";
    ImageFilter png(50);
    EXPECT_EQ(png.frameCount, 20);
    EXPECT_EQ(png.dpi, 96);
    // With true both filters return 0, which stands for no options panel. The panels below are
    // opened with the ids given for false.
    EXPECT_EQ(gif.GetOptionsDialogId(true), 0);
    EXPECT_EQ(gif.GetOptionsDialogId(false), 753);
    EXPECT_EQ(movie.GetOptionsDialogId(true), 0);
    EXPECT_EQ(movie.GetOptionsDialogId(false), 757);
}

TEST_F(PictureFilterOptions, ThePicturePanelShowsWhatTheKindTakesAndStepsWithinRange) {
    ImageFilter gif(46), jpeg(47);
    InPanel(753, [&](compat::ui::Dialog& dialog) {
        // InitOptionControls fits the shared template to the filter kind: for JPEG it enables the
        // quality field 1165 and hides the animation list.
        jpeg.InitOptionControls(dialog, false);
        EXPECT_FALSE(dialog.FindControl(1233)->visible) << "no animation for JPEG";
        EXPECT_TRUE(dialog.FindControl(1165)->enabled);
        EXPECT_FALSE(dialog.FindControl(1164)->enabled);
        EXPECT_FALSE(dialog.FindControl(1232)->enabled);
        jpeg.jpegQuality = 100;
        const int before = Beeps();
        // Stepping past the limit still counts as handled and returns 1; the refusal shows in the
        // beep and the unchanged value.
        EXPECT_EQ(jpeg.OnOptionCommand(dialog, 1166, -1, false), 1);
        EXPECT_EQ(jpeg.jpegQuality, 100);
        EXPECT_EQ(Beeps(), before + 1) << "100 stepped up beeps";
        EXPECT_EQ(jpeg.OnOptionCommand(dialog, 1166, 1, false), 1);
        EXPECT_EQ(dialog.FindControl(1165)->text, u"99");
        // The member is set directly to the highest preset, so the step up is refused. The total
        // of two beeps also shows that the step from 100 to 99 made none.
        jpeg.dpi = 1200;
        jpeg.OnOptionCommand(dialog, 1168, -1, false);
        EXPECT_EQ(Beeps(), before + 2);
        EXPECT_EQ(jpeg.OnOptionCommand(dialog, 9999, 0, false), 0) << "not a control of the panel";
    });
    InPanel(753, [&](compat::ui::Dialog& dialog) {
        gif.InitOptionControls(dialog, false);
        EXPECT_EQ(dialog.FindControl(1242)->text, u"Animation");
        ASSERT_EQ(dialog.FindControl(1233)->items.size(), 4u);
        EXPECT_TRUE(dialog.FindControl(1164)->enabled);
        // Setting the selection alone does not tell the filter anything; the command that follows
        // makes it read the list and enable or disable the frame count.
        dialog.FindControl(1233)->selection = 3;
        gif.OnOptionCommand(dialog, 1233, 0, false);
        EXPECT_EQ(gif.animation, u"Rotate About Z");
        EXPECT_TRUE(dialog.FindControl(1170)->enabled);
        dialog.FindControl(1233)->selection = 0;
        gif.OnOptionCommand(dialog, 1233, 0, false);
        EXPECT_FALSE(dialog.FindControl(1170)->enabled) << "\"No Frame\" takes no frame count";
        // Shown, edited, taken back: a number out of range keeps the member.
        FilterOptionExchange show{dialog, false};
        // An exchange built with false copies the members to the controls, one built with true
        // copies the controls back.
        gif.ExchangeOptions(show, false);
        EXPECT_EQ(dialog.FindControl(1167)->text, u"96");
        dialog.FindControl(1167)->text = u"5000";
        dialog.FindControl(1170)->text = u"30";
        dialog.FindControl(1172)->checked = true;
        // No command is sent for this selection, so the animation checked at the end comes from
        // the exchange itself. The member still said "No Frame" from the step before.
        dialog.FindControl(1233)->selection = 2;
        FilterOptionExchange take{dialog, true};
        gif.ExchangeOptions(take, false);
    });
    EXPECT_EQ(gif.dpi, 96);
    EXPECT_EQ(gif.frameCount, 30);
    EXPECT_EQ(gif.useFixedScale, 1);
    EXPECT_EQ(gif.animation, u"Rotate About X");
}

TEST_F(PictureFilterOptions, TheMoviePanelLabelsItsBarsAndBoundsTheLength) {
    AVIFilter movie;
    InPanel(757, [&](compat::ui::Dialog& dialog) {
        movie.InitOptionControls(dialog, false);
        EXPECT_EQ(dialog.FindControl(1237)->maximum, 20);
        EXPECT_EQ(dialog.FindControl(1239)->maximum, 60);
        // The list order is Y, X, Z, so selection 2 below means Z.
        EXPECT_EQ(dialog.FindControl(1240)->items, (std::vector<std::u16string>{u"Y", u"X", u"Z"}));
        EXPECT_EQ(dialog.FindControl(1254)->text, u"Smoothness(5)");
        // Moving the bar and sending its command rewrites the label with the new value, here from
        // the bar's position 42 within its maximum of 60.
        dialog.FindControl(1239)->position = 42;
        EXPECT_EQ(movie.OnOptionCommand(dialog, 1239, 0, false), 1);
        EXPECT_EQ(dialog.FindControl(1253)->text, u"Speed(42\u00B0/sec)");
        // 1800 is the longest length, so the step up is refused. This is the one beep of the whole
        // panel; the speed change made none.
        movie.length = 1800;
        movie.OnOptionCommand(dialog, 1171, -1, false);
        EXPECT_EQ(movie.length, 1800);
        EXPECT_EQ(Beeps(), 1);
        dialog.FindControl(1240)->selection = 2;
        // Control 1170 holds the movie's length here, while panel 753 uses the same id for the
        // frame count.
        dialog.FindControl(1170)->text = u"12";
        FilterOptionExchange take{dialog, true};
        movie.ExchangeOptions(take, false);
    });
    EXPECT_EQ(movie.speed, 42);
    EXPECT_EQ(movie.length, 12);
    EXPECT_EQ(movie.axisText, u"Z");
    // What the panel chose goes back to the settings and comes back with the next filter.
    {
        RegistryTool store(false, {}, {});
        ASSERT_TRUE(store.OpenSection(u"FileDialog\\Windows AVI Movie", false));
        // The section must be open before the filter writes to it. The new filter below then reads
        // the values in its constructor.
        movie.SerializeOptions(store, false);
    }
    AVIFilter next;
    EXPECT_EQ(next.speed, 42);
    EXPECT_EQ(next.axisText, u"Z");
}

} // namespace
