// The model settings dialog on a loaded control: each page's controls against the record fields they stand
// for, Apply, OK, Cancel, Preview, Restore Default Settings and Set as Default, and the undo of "Change
// setting" (building options included); the background page's picture pick held inside the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <unistd.h>

#include "ControlViewFixture.h"
#include "compat/clock/Clock.h"
#include "compat/imaging/Image.h"
#include "compat/text/Text.h"
#include "compat/ui/Balloon.h"
#include "compat/ui/HeadlessToolkit.h"
#include "compat/ui/Timers.h"
#include "control/ui/SettingsDialog.h"
#include "control/view/PartModelView.h"
#include "platform/RegistryTool.h"
#include "render/DrawingPort.h"
#include "render/PortFonts.h"

namespace {

using namespace controltest;

// Works the model settings dialog as a user would, on a control with a loaded model and a view.
// Most tests build a CguiSetting, let OnInitDialog load its pages from the model's records, edit a
// control, tell its page, and then read the records back after Apply, OK or Cancel. Others run
// DoModal with answers queued in the headless toolkit. With Preview on, page changes reach the
// model at once; with it off they wait for Apply. The dialog reads the records when it is
// initialised, so a test that writes a record directly needs a new dialog to see the effect.
class SettingsDialog : public ControlViewFixture {
protected:
    void SetUp() override {
        ControlViewFixture::SetUp();
        EmbedWithView();
        // The remembered Preview state outlives a dialog, so a test that closes one with OK would
        // otherwise open the first dialog of the next test with Preview on.
        CguiSetting::RememberedPreview() = false;
    }
    void TearDown() override {
        CguiSetting::RememberedPreview() = false;
        ControlViewFixture::TearDown();
    }
    // Control ids are unique within a page only, so a lookup needs both numbers: 1013 is the bond
    // proximity on page 1, the dots on page 2 and the helix colour on page 3. An unknown id fails
    // the test and yields one shared blank control, so that the caller can go on without a null
    // pointer.
    static compat::ui::Control& C(CguiSetting& d, int page, int id) {
        compat::ui::Control* c = d.Page(page).Find(id);
        EXPECT_NE(c, nullptr) << page << ": " << id;
        static compat::ui::Control none;
        return c ? *c : none;
    }
    // The user changes a control and the page reacts.
    static void Change(CguiSetting& d, int page, int id,
                       const std::function<void(compat::ui::Control&)>& edit) {
        // The new state goes in first and the notice follows, because the page reads the control
        // when it is told of the change.
        edit(C(d, page, id));
        d.Page(page).OnControl(id);
    }
    // Refers to the model's own record, not a copy. Writing through it, or through Settings()
    // below, changes the model directly, without the dialog and without an undo command.
    ModelDisplayProperties& Own() { return *model->GetDisplayProperties(); }
    ModelDisplaySettings& Settings() { return model->GetDisplaySettings(); }
};

// Every page control against its record field: change the control, apply, read the model.
TEST_F(SettingsDialog, EachControlMapsToItsSetting) {
    // These three helpers make the edits of the table. Each returned function keeps its own copy
    // of the number or tick, so it stays valid after the helper has returned.
    auto row = [](int r) { return [r](compat::ui::Control& c) { c.selection = r; }; };
    auto tick = [](bool on) { return [on](compat::ui::Control& c) { c.checked = on; }; };
    auto pos = [](int p) { return [p](compat::ui::Control& c) { c.position = p; }; };
    // A case names a control, the edit and a check of the model. The stored code is often not the
    // row: row 1 of the model types is stored as mode 4, the ligands' row 5 as -1, and row 10 of
    // the label sizes as 20 points. A colour button carries its colour in position.
    struct Case {
        const char* name;
        int page, id;
        std::function<void(compat::ui::Control&)> edit;
        std::function<bool(PartModel&)> holds;
    } cases[] = {
        {"model type Sticks", 0, 1005, row(1),
         [](PartModel& m) { return m.GetDisplayProperties()->displayMode == 4; }},
        {"model type Cartoons", 0, 1005, row(6),
         [](PartModel& m) { return m.GetDisplayProperties()->displayMode == 6; }},
        {"ligands None", 0, 1006, row(5),
         [](PartModel& m) { return m.GetDisplaySettings().ligandsModelType == -1; }},
        {"solvent Space Filling", 0, 1053, row(4),
         [](PartModel& m) { return m.GetDisplaySettings().solventModelType == 3; }},
        {"hydrogens polar", 0, 1135, row(1),
         [](PartModel& m) { return m.GetDisplaySettings().hydrogenAtomDisplay == 1; }},
        {"hydrogens none chosen", 0, 1135, row(-1),
         [](PartModel& m) { return m.GetDisplaySettings().hydrogenAtomDisplay == 2; }},
        {"hydrogen bonds all", 0, 1133, row(2),
         [](PartModel& m) { return m.GetDisplaySettings().hydrogenBondDisplay == 2; }},
        {"lone pairs hidden", 0, 1134, row(0),
         [](PartModel& m) { return m.GetDisplaySettings().lonePairDisplay == 0; }},
        {"delocalised plain", 0, 1070, tick(false),
         [](PartModel& m) { return m.GetDisplaySettings().displayDelocalizedSystems == 0; }},
        {"symbols", 0, 1008, tick(true),
         [](PartModel& m) { return m.GetDisplayProperties()->symbolLabel == 1; }},
        {"serial numbers", 0, 1009, tick(true),
         [](PartModel& m) { return m.GetDisplayProperties()->serialLabel == 1; }},
        {"clean-up off", 1, 1021, tick(false),
         [](PartModel& m) { return m.GetBuildingOptionsRecord().autoCleanup == 0; }},
        {"rectify off", 1, 1022, tick(false),
         [](PartModel& m) { return m.GetBuildingOptionsRecord().autoRectify == 0; }},
        {"standards off", 1, 1023, tick(false),
         [](PartModel& m) { return m.GetBuildingOptionsRecord().autoApplyStandards == 0; }},
        {"centre off", 1, 1024, tick(false),
         [](PartModel& m) { return m.GetBuildingOptionsRecord().autoCenter == 0; }},
        {"bond proximity", 1, 1013, pos(35),
         [](PartModel& m) { return m.GetBuildingOptionsRecord().bondProx == 35; }},
        {"atom size", 2, 1016, pos(44), [](PartModel& m) { return m.GetDisplaySettings().atomScale == 44; }},
        {"bond size", 2, 1017, pos(12),
         [](PartModel& m) { return m.GetDisplaySettings().widthMultiple == 12; }},
        {"dots", 2, 1013, tick(true), [](PartModel& m) { return m.GetDisplayProperties()->atomDots == 1; }},
        {"dot density", 2, 1006, pos(70),
         [](PartModel& m) { return m.GetDisplaySettings().vdwDotDensity == 70; }},
        {"coloured by group", 3, 1007, tick(true),
         [](PartModel& m) { return m.GetDisplaySettings().colorByType == 2; }},
        {"coloured by depth", 3, 1032, tick(true),
         [](PartModel& m) { return m.GetDisplaySettings().colorByType == 5; }},
        {"selection colour", 3, 1012, pos(0x00010203),
         [](PartModel& m) { return m.GetDisplaySettings().highlightedColor == 0x010203u; }},
        {"helix colour", 3, 1013, pos(0x00040506),
         [](PartModel& m) { return m.GetDisplaySettings().helixColor == 0x040506u; }},
        {"sheet colour", 3, 1031, pos(7),
         [](PartModel& m) { return m.GetDisplaySettings().sheetsColor == 7u; }},
        {"coil colour", 3, 1015, pos(8), [](PartModel& m) { return m.GetDisplaySettings().turnColor == 8u; }},
        {"nucleic acid colour", 3, 1016, pos(9),
         [](PartModel& m) { return m.GetDisplaySettings().nucleoColor == 9u; }},
        {"label colour", 3, 1039, pos(0x00FF0000),
         [](PartModel& m) { return m.GetDisplaySettings().labelColor == 0xFF0000u; }},
        {"label size 20", 3, 1127, row(10),
         [](PartModel& m) { return m.GetDisplaySettings().labelFontSize == 20; }},
        {"red and blue", 4, 1068, tick(true),
         [](PartModel& m) { return m.GetDisplaySettings().showStereoView == 3; }},
        {"eye separation", 4, 1018, pos(80),
         [](PartModel& m) { return m.GetDisplaySettings().stereoOffset == 80; }},
        {"pair separation", 4, 1019, pos(9),
         [](PartModel& m) { return m.GetDisplaySettings().stereoSeparation == 9; }},
        {"depth fading", 4, 1033, tick(true),
         [](PartModel& m) { return m.GetDisplaySettings().depthFading == 1; }},
        {"field of view 0 as 1", 4, 1035, pos(0),
         [](PartModel& m) {
             // Each step of the slider is pi / 200, so 100 steps would be a right angle. Position
             // 0 counts as 1, which keeps the angle above zero. The tolerance allows for
             // floating-point rounding.
             return std::fabs(m.GetDisplaySettings().fieldOfView - std::numbers::pi / 200) < 1e-12;
         }},
        {"background colour", 5, 1227, pos(0x00332211),
         [](PartModel& m) { return m.GetDisplaySettings().backgroundColor == 0x332211u; }},
        {"background shape", 5, 1128, row(3),
         [](PartModel& m) { return m.GetDisplaySettings().backgroundShape == 3; }},
        {"brightness grey", 5, 1195, pos(77),
         [](PartModel& m) {
             // One slider position fills red, green and blue alike, so the result is a grey.
             return m.GetDisplaySettings().backgroundShapeColor == MakeColorRef(77, 77, 77);
         }},
    };
    for (const Case& c : cases) {
        // A copy, not a reference: it is compared with the live record to show that the edit has
        // not reached the model yet.
        const ModelDisplaySettings before = Settings();
        CguiSetting d(model, view, 0);
        d.OnInitDialog();
        Change(d, c.page, c.id, c.edit);
        EXPECT_TRUE(d.IsApplyEnabled()) << c.name;
        EXPECT_EQ(Settings(), before) << c.name << ": preview off, the model waits for Apply";
        d.OnApply();
        EXPECT_TRUE(c.holds(*model)) << c.name;
        EXPECT_FALSE(d.IsApplyEnabled()) << c.name;
        // Each page loads back what it stored.
        CguiSetting again(model, view, 0);
        again.OnInitDialog();
        // Compares just the ticks of the two dialogs; rows and positions are covered by the check
        // of the model above.
        if (c.page != 5 && c.id != 1035 && c.id != 1135)
            EXPECT_EQ(C(again, c.page, c.id).checked, C(d, c.page, c.id).checked) << c.name;
        // One Apply makes one undo command, so a single step back gives the next case the model it
        // expects.
        model->GetUndoSystem().Undo(1);
    }
    // The stereo mode and the field of view read back as stated.
    Settings().showStereoView = 2;
    // pi / 4 divided by the step of pi / 200 gives the position 50 expected below.
    Settings().fieldOfView = std::numbers::pi / 4;
    CguiSetting d(model, view, 0);
    d.OnInitDialog();
    EXPECT_TRUE(C(d, 4, 1067).checked);
    EXPECT_TRUE(C(d, 4, 1002).checked);
    EXPECT_FALSE(C(d, 4, 1001).checked);
    EXPECT_EQ(C(d, 4, 1035).position, 50);
    EXPECT_FALSE(C(d, 4, 1035).enabled) << "perspective off";
    // Sticks enables the bond size only; Space Filling neither.
    Own().displayMode = 4;
    CguiSetting sticks(model, view, 0);
    sticks.OnInitDialog();
    EXPECT_FALSE(C(sticks, 2, 1016).enabled);
    EXPECT_TRUE(C(sticks, 2, 1017).enabled);
    Own().displayMode = 3;
    CguiSetting filling(model, view, 0);
    filling.OnInitDialog();
    EXPECT_FALSE(C(filling, 2, 1016).enabled);
    EXPECT_FALSE(C(filling, 2, 1017).enabled);
}

// Sliders while their thumbs move (preview on, so the model's records are the target): every value text
// follows the thumb; the eye separation and the field of view change their setting at once, every other
// slider only when let go.
TEST_F(SettingsDialog, SlidersActWhileTheirThumbsMove) {
    const double pi = std::numbers::pi;
    struct Case {
        const char* name;
        // A textId of 0 marks a slider whose value text this test does not check.
        int page, id, to, textId;
        std::u16string text;
        // True for a slider that stores its value during the drag, false for one that waits until
        // the thumb is let go.
        bool live;
        std::function<bool(PartModel&)> stored;
    } cases[] = {
        {"bond proximity", 1, 1013, 40, 1123, u"40%", false,
         [](PartModel& m) { return m.GetBuildingOptionsRecord().bondProx == 40; }},
        {"atom size", 2, 1016, 60, 1085, u"Size:60%", false,
         [](PartModel& m) { return m.GetDisplaySettings().atomScale == 60; }},
        {"bond size", 2, 1017, 33, 1087, u"Size:33%", false,
         [](PartModel& m) { return m.GetDisplaySettings().widthMultiple == 33; }},
        {"dot density", 2, 1006, 70, 1086, u"Density:70%", false,
         [](PartModel& m) { return m.GetDisplaySettings().vdwDotDensity == 70; }},
        {"pair separation", 4, 1019, 12, 1125, u"12%", false,
         [](PartModel& m) { return m.GetDisplaySettings().stereoSeparation == 12; }},
        {"eye separation", 4, 1018, 80, 0, u"", true,
         [](PartModel& m) { return m.GetDisplaySettings().stereoOffset == 80; }},
        {"field of view", 4, 1035, 30, 0, u"", true,
         [pi](PartModel& m) {
             // Position 30 is 30 * pi / 200, about 0.471 radians or 27 degrees.
             return std::fabs(m.GetDisplaySettings().fieldOfView - 30 * pi / 200) < 1e-12;
         }},
        {"field of view at 0 as 1", 4, 1035, 0, 0, u"", true,
         [pi](PartModel& m) { return std::fabs(m.GetDisplaySettings().fieldOfView - pi / 200) < 1e-12; }},
        {"brightness", 5, 1195, 90, 0, u"", false,
         [](PartModel& m) {
             return m.GetDisplaySettings().backgroundShapeColor == MakeColorRef(90, 90, 90);
         }},
    };
    for (const Case& c : cases) {
        const ModelDisplaySettings settings = Settings();
        const BuildingOptions building = model->GetBuildingOptionsRecord();
        CguiSetting d(model, view, 0);
        d.OnInitDialog();
        // With Preview off neither kind of slider would touch the model before Apply, and the
        // difference between them could not be seen.
        d.OnPreview(true);
        C(d, c.page, c.id).position = c.to;
        // OnTrack stands for the thumb still being held, and OnControl further down for letting it
        // go.
        d.Page(c.page).OnTrack(c.id);
        if (c.textId != 0) EXPECT_EQ(C(d, c.page, c.textId).text, c.text) << c.name;
        EXPECT_EQ(c.stored(*model), c.live) << c.name << ": while the thumb is held";
        EXPECT_EQ(d.IsApplyEnabled(), c.live) << c.name;
        // Whole records are compared, so a held slider may not change a neighbouring field either.
        if (!c.live) {
            EXPECT_EQ(Settings(), settings) << c.name;
            EXPECT_EQ(model->GetBuildingOptionsRecord(), building) << c.name;
        }
        d.Page(c.page).OnControl(c.id); // let go
        EXPECT_TRUE(c.stored(*model)) << c.name << ": after the let-go";
        EXPECT_TRUE(d.IsApplyEnabled()) << c.name;
        d.OnCancel();
        EXPECT_EQ(Settings(), settings) << c.name << ": Cancel puts the model back";
    }
    // A slider holds a loaded value in its range, as the one on the screen does.
    Settings().atomScale = 150;
    Settings().stereoOffset = -4;
    CguiSetting d(model, view, 0);
    d.OnInitDialog();
    EXPECT_EQ(C(d, 2, 1016).position, 100);
    EXPECT_EQ(C(d, 2, 1085).text, u"Size:100%");
    EXPECT_EQ(C(d, 4, 1018).position, 0);
    // Through the dialog's own run: a scripted drag beyond the end stops there, and Apply keeps it.
    auto& headless = compat::ui::Headless();
    compat::ui::ScriptedAnswer drag{1018};
    drag.page = 4;
    // The second position, 150, lies beyond the end of the slider at 100.
    drag.drag = {60, 150};
    // The answers must be queued before DoModal, which plays them in turn. Cancel comes after
    // Apply here, so it closes the dialog but leaves the applied 100 in the model.
    headless.answers = {drag, {CguiSetting::kApply}, {CguiSetting::kCancel}};
    d.DoModal();
    EXPECT_EQ(Settings().stereoOffset, 100);
    EXPECT_EQ(model->GetUndoSystem().GetUndoName(), "Change setting");
}

// A model mode the list has no row for, and an empty list, leave the mode as it was.
TEST_F(SettingsDialog, AnEmptyModelTypeLeavesTheModeAlone) {
    // The list has no row for mode 7, so it opens with the selection -1.
    Own().displayMode = 7;
    CguiSetting d(model, view, 0);
    d.OnInitDialog();
    EXPECT_EQ(C(d, 0, 1005).selection, -1);
    // Changes something else on the same page, so that Apply has work to do and the page is stored
    // with its empty list. Cut to a byte, the -1 would become 255.
    Change(d, 0, 1008, [](compat::ui::Control& c) { c.checked = true; });
    d.OnApply();
    EXPECT_EQ(Own().displayMode, 7) << "no 255 written into the mode byte";
    EXPECT_EQ(Own().symbolLabel, 1);
}

// The font lists: installed names without "System"; a size the list lacks shows first; a colouring without
// a button keeps its value.
TEST_F(SettingsDialog, TheColourAndFontPageLists) {
    // Neither value has a place on the page: 13 is not among the usual sizes, and colouring 3 has
    // no button.
    Settings().labelFontSize = 13;
    Settings().colorByType = 3;
    CguiSetting d(model, view, 0);
    d.OnInitDialog();
    const compat::ui::Control& sizes = C(d, 3, 1127);
    ASSERT_FALSE(sizes.items.empty());
    EXPECT_EQ(sizes.items.front(), u"13");
    EXPECT_EQ(sizes.selection, 0);
    // 18 usual sizes and the extra 13. The extra row comes first and moves the usual sizes down by
    // one.
    EXPECT_EQ(sizes.items.size(), 6u + 9u + 3u + 1u);
    for (int id : {1001, 1006, 1007, 1009, 1032, 1033})
        EXPECT_FALSE(C(d, 3, id).checked) << id;
    const compat::ui::Control& fonts = C(d, 3, 1126);
    for (const std::u16string& name : fonts.items)
        EXPECT_NE(name, u"System");
    // The order is that of the character codes, so capitals come before small letters.
    EXPECT_TRUE(std::is_sorted(fonts.items.begin(), fonts.items.end()));
    // Any change on this page would do: it makes Apply store the page while none of the colouring
    // buttons is chosen.
    Change(d, 3, 1012, [](compat::ui::Control& c) { c.position = 0x00112233; });
    d.OnApply();
    EXPECT_EQ(Settings().colorByType, 3) << "no colouring button chosen: kept";
    EXPECT_EQ(Settings().labelFontSize, 13);
    EXPECT_EQ(Settings().highlightedColor, 0x112233u);
    Settings().SetDefaults();
    CguiSetting defaults(model, view, 0);
    defaults.OnInitDialog();
    EXPECT_TRUE(C(defaults, 3, 1006).checked) << "by element";
    EXPECT_EQ(C(defaults, 3, 1012).position, static_cast<int>(MakeColorRef(255, 255, 0)));
    // Reads the text of the selected row and not its number, because row numbers shift when the
    // list carries an extra size.
    EXPECT_EQ(C(defaults, 3, 1127).items[static_cast<std::size_t>(C(defaults, 3, 1127).selection)], u"12");
}

TEST_F(SettingsDialog, ApplyOkCancelPreviewAndUndo) {
    UndoRedoSys3D& undo = model->GetUndoSystem();
    // Copies of the opening state and the command count. The blocks below are measured against
    // them, so each block has to leave the model and the undo position as it found them.
    const ModelDisplaySettings opening = Settings();
    const BuildingOptions openingBuilding = model->GetBuildingOptionsRecord();
    const std::size_t commands = undo.GetUndoCount();
    { // OK without changes: nothing.
        CguiSetting d(model, view, 0);
        d.OnInitDialog();
        d.OnOK();
        EXPECT_EQ(undo.GetUndoCount(), commands);
        EXPECT_EQ(Settings(), opening);
    }
    { // Preview off, change, Cancel: nothing.
        CguiSetting d(model, view, 0);
        d.OnInitDialog();
        Change(d, 2, 1016, [](compat::ui::Control& c) { c.position = 60; });
        d.OnCancel();
        EXPECT_EQ(Settings(), opening);
        EXPECT_EQ(undo.GetUndoCount(), commands);
    }
    { // Preview on: the change shows at once; Cancel takes it back.
        CguiSetting d(model, view, 0);
        d.OnInitDialog();
        d.OnPreview(true);
        Change(d, 2, 1016, [](compat::ui::Control& c) { c.position = 60; });
        EXPECT_EQ(Settings().atomScale, 60);
        // The page keeps 60 while the record goes back, which is why turning Preview on again
        // brings 60 without a new edit.
        d.OnPreview(false);
        EXPECT_EQ(Settings(), opening) << "preview off restores the model, the change stays in the pages";
        d.OnPreview(true);
        EXPECT_EQ(Settings().atomScale, 60);
        d.OnCancel();
        EXPECT_EQ(Settings(), opening);
    }
    { // Preview on, change, Apply, change again, Cancel: the applied state, one command; undo gives the
        // opening back, the building options included.
        CguiSetting d(model, view, 0);
        d.OnInitDialog();
        d.OnPreview(true);
        Change(d, 2, 1016, [](compat::ui::Control& c) { c.position = 61; });
        // The second change sits on another page and in another record, the building options. One
        // Apply must still make a single command that covers both.
        Change(d, 1, 1022, [](compat::ui::Control& c) { c.checked = false; });
        d.OnApply();
        // Previewed after the Apply and never applied. Cancel must take this 5 back but keep the
        // 61, so it returns to the last applied state and not to the opening one.
        Change(d, 2, 1017, [](compat::ui::Control& c) { c.position = 5; });
        d.OnCancel();
        EXPECT_EQ(Settings().atomScale, 61);
        EXPECT_EQ(Settings().widthMultiple, opening.widthMultiple);
        EXPECT_EQ(model->GetBuildingOptionsRecord().autoRectify, 0);
        EXPECT_EQ(undo.GetUndoCount(), commands + 1);
        EXPECT_EQ(undo.GetUndoName(), "Change setting");
        undo.Undo(1);
        EXPECT_EQ(Settings(), opening);
        EXPECT_EQ(model->GetBuildingOptionsRecord(), openingBuilding) << "the building options come back too";
        undo.Redo(1);
        EXPECT_EQ(Settings().atomScale, 61);
        EXPECT_EQ(model->GetBuildingOptionsRecord().autoRectify, 0);
        // Steps back after the redo, so that the blocks below begin with the opening values again.
        undo.Undo(1);
    }
    // The Preview state of a dialog closed with OK opens the next one; Cancel does not pass it on.
    {
        CguiSetting d(model, view, 0);
        d.OnInitDialog();
        d.OnPreview(true);
        d.OnCancel();
    }
    EXPECT_FALSE(CguiSetting::RememberedPreview());
    {
        CguiSetting d(model, view, 0);
        d.OnInitDialog();
        d.OnPreview(true);
        // Nothing was edited, so OK makes no command here; the one thing it passes on is the
        // Preview state.
        d.OnOK();
    }
    CguiSetting next(model, view, 0);
    next.OnInitDialog();
    EXPECT_TRUE(next.IsPreviewOn());
}

TEST_F(SettingsDialog, RestoreDefaultsAndSetAsDefault) {
    // Four values away from their defaults, so that the reset can be seen. The frame increment
    // stands for settings that no page holds and that a reset of the controls alone would miss.
    Settings().atomScale = 77;
    Settings().backgroundColor = 0x123456;
    model->GetMovieSettings().frameIncrement = 3;
    Own().displayMode = 3;
    CguiSetting d(model, view, 0);
    d.OnInitDialog();
    // Fills the pages with the defaults but leaves the model alone, because Preview is off. The
    // model follows at OnSetAsDefault, which also writes the values to the registry.
    d.OnRestoreDefaults();
    EXPECT_TRUE(d.IsApplyEnabled());
    EXPECT_EQ(C(d, 0, 1005).selection, 2) << "Ball & Stick";
    EXPECT_EQ(C(d, 0, 1053).selection, 5) << "solvent None";
    EXPECT_EQ(C(d, 0, 1135).selection, 2) << "all hydrogens";
    EXPECT_EQ(C(d, 0, 1134).selection, 1) << "lone pairs shown";
    EXPECT_TRUE(C(d, 0, 1070).checked);
    EXPECT_EQ(C(d, 0, 1005).items.size(), 7u) << "the lists keep exactly their rows";
    EXPECT_EQ(C(d, 1, 1013).position, 10);
    EXPECT_EQ(C(d, 2, 1016).position, 25);
    EXPECT_EQ(C(d, 2, 1017).position, 30);
    EXPECT_EQ(C(d, 4, 1035).position, 50);
    EXPECT_EQ(C(d, 4, 1019).position, 5);
    EXPECT_EQ(Settings().atomScale, 77) << "preview off: nothing yet";
    d.OnSetAsDefault();
    EXPECT_EQ(Settings().atomScale, 25);
    EXPECT_EQ(Settings().backgroundColor, MakeColorRef(0, 128, 255));
    EXPECT_EQ(model->GetMovieSettings().frameIncrement, 20) << "the movie settings, which no page shows";
    // The list row and the stored mode differ: Ball & Stick is row 2 on the page and mode 1 in the
    // record.
    EXPECT_EQ(Own().displayMode, 1);
    // Reads the section back through the registry itself, to show that the default was stored
    // there and not just in the model.
    RegistryTool registry;
    std::int16_t scale = 0;
    ASSERT_TRUE(registry.OpenSection(u"General\\Model Display", true));
    EXPECT_TRUE(registry.ReadShort(u"Atom Scale", scale));
    EXPECT_EQ(scale, 25);
}

TEST_F(SettingsDialog, TheBackgroundPageHoldsItsValuesInRange) {
    Settings().backgroundPicture.Clear();
    CguiSetting d(model, view, 0);
    d.OnInitDialog();
    EXPECT_FALSE(C(d, 5, 1204).enabled) << "no picture";
    // Transparency beyond 0 to 255 is held at the end instead of wrapping through its low byte.
    for (const auto& [typed, alpha] : std::vector<std::pair<std::u16string, int>>{
             {u"300", 0}, {u"-5", 255}, {u"100", 155}, {u"abc", 255}}) {
        // The picture box has to be ticked first, because without it the transparency field is
        // disabled.
        Change(d, 5, 1215, [](compat::ui::Control& c) { c.checked = true; });
        const std::u16string text = typed;
        Change(d, 5, 1204, [&text](compat::ui::Control& c) { c.text = text; });
        d.OnApply();
        EXPECT_EQ(Settings().backgroundPictureAlpha, alpha) << std::string(typed.begin(), typed.end());
    }
    // The picture pixel under a click: inside the picture, rows from the bottom; the top row is h - 1.
    const compat::ui::Rect r = PictureRectangle({0, 0, 200, 100}, 40, 40);
    EXPECT_EQ(r, (compat::ui::Rect{50, 0, 150, 100}));
    // One picture pixel covers 2.5 screen pixels. Screen row 2 gives 2 / 2.5 = 0.8, still the top
    // row, 39; row 3 gives 1.2 and so row 38. At column 149, 99 / 2.5 = 39.6 is cut to 39, the
    // last column.
    EXPECT_EQ(PicturePixelAt(r, 40, 40, {50, 0}), (compat::ui::Point{0, 39}));
    EXPECT_EQ(PicturePixelAt(r, 40, 40, {50, 2}), (compat::ui::Point{0, 39})) << "the row drawn there";
    EXPECT_EQ(PicturePixelAt(r, 40, 40, {50, 3}), (compat::ui::Point{0, 38}));
    EXPECT_EQ(PicturePixelAt(r, 40, 40, {149, 99}), (compat::ui::Point{39, 0}));
    EXPECT_EQ(PicturePixelAt(r, 40, 40, {100, 50}), (compat::ui::Point{20, 19}));
    // The scales are 10 and 5; 5 is taken, which gives 50 x 100 and leaves 25 at each side.
    EXPECT_EQ(PictureRectangle({0, 0, 100, 100}, 10, 20), (compat::ui::Rect{25, 0, 75, 100})) << "enlarged";
}

// Ticking "Transparent" asks for the colour in a balloon over the picture; unticking asks nothing.
TEST_F(SettingsDialog, TickingTransparentShowsTheChooseColourBalloon) {
    // With a clock set by hand the two seconds of the balloon pass in the run loop and the test
    // need not wait. The clock is declared before the scope that installs it, so it is destroyed
    // after that scope has ended.
    compat::clock::ManualSource clock;
    compat::clock::ScopedSource scoped{clock};
    auto& balloons = compat::ui::HeadlessBalloonHost();
    balloons.Reset();
    CguiSetting d(model, view, 0);
    d.OnInitDialog();
    Change(d, 5, 1215, [](compat::ui::Control& c) { c.checked = true; });
    Change(d, 5, 1214, [](compat::ui::Control& c) { c.checked = true; });
    ASSERT_EQ(balloons.shown.size(), 1u);
    EXPECT_EQ(balloons.shown[0].titleText, u"Choose Transparent Color");
    EXPECT_EQ(balloons.shown[0].contentText, u"Please choose a color by clicking on the picture.");
    EXPECT_GT(balloons.shown[0].icon.Width(), 0) << "the information icon";
    Change(d, 5, 1214, [](compat::ui::Control& c) { c.checked = false; });
    EXPECT_EQ(balloons.shown.size(), 1u);
    compat::ui::RunLoopFor(2100); // it closes after its two seconds
    compat::ui::RunLoopFor(0);
    // Compares window handles, so it must be the balloon shown above that closed, and it must have
    // closed just once.
    EXPECT_EQ(balloons.hidden, std::vector<compat::ui::WindowHandle>{balloons.shown[0].window});
    balloons.Reset();
}

// The view's label font follows the model's record after Cancel, undo and redo.
TEST_F(SettingsDialog, TheLabelFontFollowsTheRecord) {
    // The drawing port holds the font that the view really uses, so the test has to have one.
    ASSERT_NE(view->GetGLPort(), nullptr);
    // Reads the size anew at each call. A port without a font gives -1, which matches no size, so
    // the check fails instead of following a null pointer.
    auto viewSize = [this] { return view->GetGLPort()->GetFont() ? view->GetGLPort()->GetFont()->size : -1; };
    const std::int16_t opening = Settings().labelFontSize;
    EXPECT_EQ(viewSize(), opening);
    {
        CguiSetting d(model, view, 0);
        d.OnInitDialog();
        d.OnPreview(true);
        Change(d, 3, 1127, [](compat::ui::Control& c) { c.selection = 12; }); // 24 points
        d.OnApply();
        // Cancel after Apply returns to the applied record, so the view must stay at 24 points and
        // not fall back to the opening font.
        d.OnCancel();
    }
    EXPECT_EQ(Settings().labelFontSize, 24);
    EXPECT_EQ(viewSize(), 24);
    model->GetUndoSystem().Undo(1);
    EXPECT_EQ(Settings().labelFontSize, opening);
    EXPECT_EQ(viewSize(), opening) << "undo gives the view the restored font";
    model->GetUndoSystem().Redo(1);
    EXPECT_EQ(viewSize(), 24);
}

// Every page lays its controls out within the page area below the tabs, none of them empty and none over
// another (group boxes frame others; a list counts with its closed height); every control a page works
// is laid out, and the dialog shows the six pages under its tab control.
TEST_F(SettingsDialog, EveryPageLaysOutItsControlsApart) {
    using compat::ui::Rect, compat::res::ControlKind;
    CguiSetting d(model, view, 0);
    d.OnInitDialog();
    // Converted from dialog units in the same way as the pages' controls are measured, so the
    // comparison holds for any base size of the dialog font. The tab control found at the end must
    // have exactly this rectangle.
    const Rect tabs{compat::ui::DialogUnitsToPixelsX(8), compat::ui::DialogUnitsToPixelsY(3),
                    compat::ui::DialogUnitsToPixelsX(255), compat::ui::DialogUnitsToPixelsY(259)};
    const Rect area = compat::ui::Dialog::PageRect(tabs);
    ASSERT_EQ(d.PageCount(), 6u);
    for (std::size_t p = 0; p < d.PageCount(); ++p) {
        const std::vector<compat::ui::Control>& controls = d.Page(static_cast<int>(p)).page.controls;
        ASSERT_GT(controls.size(), 5u) << p;
        std::vector<Rect> shown;
        for (const compat::ui::Control& c : controls) {
            Rect r = c.rect;
            // The height of a combo box in a dialog template includes its dropped list, which
            // would reach over the controls below it.
            if (c.kind == ControlKind::ComboBox) r.bottom = r.top + compat::ui::DialogUnitsToPixelsY(12);
            EXPECT_GT(r.Width(), 0) << p << ": " << c.id;
            EXPECT_GT(r.Height(), 0) << p << ": " << c.id;
            // Control rectangles count from the corner of the page, so they are held against the
            // size of the area and not against its place in the dialog.
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= area.Width() && r.bottom <= area.Height())
                << "page " << p << ", control " << c.id << " leaves the page area";
            // A group box must fit in the page like the others, but it is left out of the overlap
            // check, since it lies around other controls on purpose.
            if (c.kind == ControlKind::GroupBox) continue;
            // Two rectangles overlap when each begins before the other ends, in both directions.
            // The comparisons are strict, so controls that merely touch pass. Comparing with the
            // earlier controls is enough to meet each pair once.
            for (const Rect& o : shown)
                EXPECT_FALSE(r.left < o.right && o.left < r.right && r.top < o.bottom && o.top < r.bottom)
                    << "page " << p << ", control " << c.id << " lies over another";
            shown.push_back(r);
        }
    }
    // The kinds come from the templates: colour buttons, radio buttons, the arrows beside an edit.
    EXPECT_EQ(C(d, 3, 1012).kind, ControlKind::ColourButton);
    EXPECT_EQ(C(d, 5, 1227).kind, ControlKind::ColourButton);
    EXPECT_EQ(C(d, 4, 1066).kind, ControlKind::Radio);
    EXPECT_EQ(C(d, 5, 1205).kind, ControlKind::UpDown);
    auto& headless = compat::ui::Headless();
    // DoModal needs an answer that closes the dialog; Cancel does so without changing the model.
    headless.answers = {{CguiSetting::kCancel}};
    d.DoModal();
    ASSERT_FALSE(headless.dialogs.empty());
    const compat::ui::Control* strip = nullptr;
    for (const compat::ui::Control& c : headless.dialogs.back().controls)
        if (c.kind == ControlKind::Tabs) strip = &c;
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->rect, tabs);
    // A single & in a caption marks a shortcut letter, so the visible one is written twice.
    EXPECT_EQ(strip->items,
              (std::vector<std::u16string>{u"Model Display", u"Model Building", u"Atom && Bond",
                                           u"Colors && Fonts", u"Stereo && Depth", u"Background"}));
}

// The background page's arrows step the transparency and the offsets by one within their bounds and beep
// beyond them; the upper arrow raises the value.
TEST_F(SettingsDialog, TheBackgroundArrowsStepWithinBounds) {
    // The three values start at a bound, so that one step outwards is refused and one step inwards
    // is taken.
    Settings().backgroundPictureAlpha = 0; // transparency 255
    Settings().backgroundPictureOffset.x = 1000;
    Settings().backgroundPictureOffset.y = -1000;
    CguiSetting d(model, view, 0);
    d.OnInitDialog();
    Change(d, 5, 1215, [](compat::ui::Control& c) { c.checked = true; });
    auto& headless = compat::ui::Headless();
    // The beeps are counted from here, so earlier ones do not matter.
    const int beeps = headless.beeps;
    // The step travels in position as a signed number. -1 stands for the upper arrow and raises
    // the value, so the value changes by the opposite of delta.
    const auto press = [&](int id, int delta) {
        Change(d, 5, id, [delta](compat::ui::Control& c) { c.position = delta; });
    };
    press(1205, -1); // 256: beyond
    press(1210, -1); // 1001: beyond
    press(1208, 1);  // -1001: beyond
    EXPECT_EQ(headless.beeps, beeps + 3);
    EXPECT_EQ(C(d, 5, 1204).text, u"255");
    // The same three fields stepped inwards: 255 to 254, 1000 to 999 and -1000 to -999. The record
    // then holds 255 - 254 = 1 for the picture's alpha.
    press(1205, 1);
    press(1210, 1);
    press(1208, -1);
    EXPECT_EQ(C(d, 5, 1204).text, u"254");
    EXPECT_EQ(C(d, 5, 1209).text, u"999");
    EXPECT_EQ(C(d, 5, 1207).text, u"-999");
    d.OnApply();
    EXPECT_EQ(Settings().backgroundPictureAlpha, 1);
    EXPECT_EQ(Settings().backgroundPictureOffset.y, -999);
    EXPECT_EQ(headless.beeps, beeps + 3);
}

// "Load Picture" loads the chosen picture file into the record; a file that is no picture leaves none, and
// choosing nothing changes nothing.
TEST_F(SettingsDialog, LoadPictureTakesTheChosenFile) {
    Settings().backgroundPicture.Clear();
    auto& kit = compat::ui::HeadlessWidgets();
    kit.Reset();
    const std::u16string png =
        compat::text::FromUtf8(std::string(VERANTH_TEST_DATA) + "/host/charged_ethanol.png");
    CguiSetting d(model, view, 0);
    d.OnInitDialog();
    EXPECT_EQ(C(d, 5, 1212).text, u"No Picture");
    Change(d, 5, 1215, [](compat::ui::Control& c) { c.checked = true; });
    // An empty answer is a file dialog closed without a choice. The request is recorded all the
    // same, so its filters can be checked.
    kit.fileAnswers = {std::nullopt};
    d.Page(5).OnControl(1206);
    EXPECT_TRUE(kit.fileRequests.back().filters.at(0).pattern.find(u"*.png") != std::u16string::npos);
    kit.fileAnswers = {png};
    d.Page(5).OnControl(1206);
    EXPECT_EQ(C(d, 5, 1212).text, u"");
    d.OnApply();
    EXPECT_TRUE(Settings().backgroundPicture.IsValid());
    EXPECT_EQ(Settings().backgroundPictureFile, png);
    // An existing file that is not a picture. The page must drop the picture it had and show its
    // text again, and Apply must carry the empty picture into the record.
    kit.fileAnswers = {compat::text::FromUtf8(std::string(VERANTH_TEST_DATA) + "/host/caffeine.vrt")};
    d.Page(5).OnControl(1206);
    EXPECT_EQ(C(d, 5, 1212).text, u"No Picture");
    d.OnApply();
    EXPECT_FALSE(Settings().backgroundPicture.IsValid());
    kit.Reset();
}

// The preview shows the background colour with the loaded picture fitted and centred over it; with
// "Transparent" ticked a click on the picture takes the colour drawn under it (the top row included), a
// click beside it takes nothing, and the preview then leaves that colour out.
TEST_F(SettingsDialog, ThePreviewShowsThePictureAndAClickPicksItsTransparentColour) {
    // A picture of 2 x 2 pixels: red, green over blue, yellow (rows of the image count from the bottom).
    compat::imaging::Image image;
    ASSERT_TRUE(image.Create(2, 2, 24));
    // Takes red, green and blue in the usual order and turns them round, because RGBQuad stores
    // blue first.
    const auto quad = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return compat::imaging::RGBQuad{b, g, r, 0};
    };
    // Row 1 is the upper one here, so red and green must appear at the top of the preview.
    image.SetPixelColor(0, 1, quad(255, 0, 0));
    image.SetPixelColor(1, 1, quad(0, 255, 0));
    image.SetPixelColor(0, 0, quad(0, 0, 255));
    image.SetPixelColor(1, 0, quad(255, 255, 0));
    // The process id in the name keeps test runs at the same time from writing to one file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("settings_preview_" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(image.Save(file.string(), compat::imaging::kFormatPng));
    compat::clock::ManualSource clock; // the balloon that ticking "Transparent" shows closes on its own time
    compat::clock::ScopedSource scoped{clock};
    Settings().backgroundPicture.Clear();
    // Three different parts, so that a mix-up of red and blue would show: the preview pixel must
    // be 0x0A141E, with red in the highest of its three bytes.
    Settings().backgroundColor = MakeColorRef(10, 20, 30);
    Settings().backgroundPictureTransparent = 0;
    auto& kit = compat::ui::HeadlessWidgets();
    kit.Reset();
    CguiSetting d(model, view, 0);
    d.OnInitDialog();
    // A reference to the page's own control, so the later checks see each new drawing without
    // another lookup.
    compat::ui::Control& preview = C(d, 5, 1212);
    EXPECT_TRUE(preview.picture.empty());
    EXPECT_EQ(preview.text, u"No Picture");
    Change(d, 5, 1215, [](compat::ui::Control& c) { c.checked = true; });
    kit.fileAnswers = {compat::text::FromUtf8(file.string())};
    d.Page(5).OnControl(1206);
    const int w = preview.rect.Width(), h = preview.rect.Height();
    ASSERT_EQ(preview.pictureWidth, w);
    ASSERT_EQ(preview.picture.size(), static_cast<std::size_t>(w) * h);
    EXPECT_EQ(preview.text, u"");
    // Works out where the picture should lie with the function tested above, so the points below
    // follow the size of the preview.
    const compat::ui::Rect r = PictureRectangle({0, 0, w, h}, 2, 2);
    // The mask drops the top byte, which holds no part of the colour.
    const auto at = [&](int x, int y) {
        return preview.picture[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF;
    };
    // A quarter in from each side lies in the middle of a picture column. The first and last rows
    // are taken on purpose, since an error of one row shows there first.
    const int left = r.left + r.Width() / 4, right = r.right - r.Width() / 4, top = r.top,
              bottom = r.bottom - 1;
    EXPECT_EQ(at(left, top), 0xFF0000u);
    EXPECT_EQ(at(right, top), 0x00FF00u);
    EXPECT_EQ(at(left, bottom), 0x0000FFu);
    EXPECT_EQ(at(right, bottom), 0xFFFF00u);
    // Without room at the sides, the point beside the picture and the click at r.left - 1 below
    // would have no meaning, so the test stops here.
    ASSERT_GT(r.left, 0) << "a square picture in a wider preview leaves room at the sides";
    EXPECT_EQ(at(0, h / 2), 0x0A141Eu) << "the background colour beside the picture";
    // Clicks: with "Transparent" off nothing is taken; on, beside the picture nothing; on it, its colour.
    const auto click = [&](compat::ui::Point p) {
        Change(d, 5, 1212, [p](compat::ui::Control& c) { c.clicked = p; });
    };
    const std::uint32_t before = Settings().backgroundPictureTransColor;
    click({left, top});
    d.OnApply();
    EXPECT_EQ(Settings().backgroundPictureTransColor, before) << "Transparent is off";
    Change(d, 5, 1214, [](compat::ui::Control& c) { c.checked = true; });
    click({r.left - 1, top});
    d.OnApply();
    EXPECT_EQ(Settings().backgroundPictureTransColor, before) << "beside the picture";
    EXPECT_EQ(Settings().backgroundPictureTransparent, 1);
    // The four points lie in the four picture pixels. The second and third are the last row of the
    // upper half and the first of the lower one, so a boundary shifted by a row would pick the
    // wrong colour.
    for (const auto& [p, colour] : std::vector<std::pair<compat::ui::Point, std::uint32_t>>{
             {{left, top}, MakeColorRef(255, 0, 0)},
             {{right, r.top + r.Height() / 2 - 1}, MakeColorRef(0, 255, 0)},
             {{left, r.top + r.Height() / 2}, MakeColorRef(0, 0, 255)},
             {{right, bottom}, MakeColorRef(255, 255, 0)}}) {
        click(p);
        EXPECT_TRUE(d.IsApplyEnabled());
        d.OnApply();
        EXPECT_EQ(Settings().backgroundPictureTransColor, colour) << p.x << "," << p.y;
    }
    // Yellow was picked last, so its quarter now shows the background colour, while the blue one
    // beside it is still drawn.
    EXPECT_EQ(at(right, bottom), 0x0A141Eu) << "the transparent colour shows the background";
    EXPECT_EQ(at(left, bottom), 0x0000FFu);
    // Unticking the picture empties it, and the preview says so.
    Change(d, 5, 1215, [](compat::ui::Control& c) { c.checked = false; });
    EXPECT_TRUE(preview.picture.empty());
    EXPECT_EQ(preview.text, u"No Picture");
    kit.Reset();
    // Lets the balloon's two seconds pass while the manual clock is still installed, so that its
    // timer does not remain for a later test.
    compat::ui::RunLoopFor(2100);
    compat::ui::RunLoopFor(0);
    compat::ui::HeadlessBalloonHost().Reset();
    std::filesystem::remove(file);
}

// The view's command opens the dialog (OK from the script).
TEST_F(SettingsDialog, TheViewCommandRunsTheDialog) {
    auto& headless = compat::ui::Headless();
    // Restore Default Settings does not close the dialog; the OK after it applies the restored
    // pages and ends the run.
    headless.answers = {{CguiSetting::kRestoreDefaults}, {CguiSetting::kOK}};
    // Differs from the default of 25, so OK has a change to store and makes the undo command
    // checked below.
    Settings().atomScale = 90;
    EXPECT_TRUE(view->OnCommand(33035));
    ASSERT_FALSE(headless.dialogs.empty());
    EXPECT_EQ(headless.dialogs.back().caption, u"Model Settings");
    EXPECT_EQ(Settings().atomScale, 25);
    EXPECT_EQ(model->GetUndoSystem().GetUndoName(), "Change setting");
}

} // namespace
