// The view's Surfaces commands on a model's real surfaces: the current surface and its toggling, the
// "Surface Multiple Surface" preference, hiding and removing, display modes and their cycle, colour mappings
// and their cycle, the slider and colour values, the update states and texts, and undo of a step.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <utility>

#include "ControlViewFixture.h"
#include "compat/text/Text.h"
#include "compat/ui/DropDown.h"
#include "compat/ui/HeadlessToolkit.h"
#include "compat/ui/Input.h"
#include "control/ui/PopupFrame.h"
#include "control/ui/SliderButton.h"
#include "control/view/PartModelView.h"
#include "model/containers/PartModel.h"
#include "model/records/ESCalcResults.h"
#include "platform/PreferenceSettings.h"
#include "surfaces/ModelSurfaces.h"
#include "surfaces/SurfaceServices.h"
#include "surfaces/calc/CalcSurfaceSet.h"

namespace {

using namespace controltest;

// Drives the view by command id, as the menu and toolbar would, and checks the result on the
// model's own surfaces, the undo system and the state and text the view reports for a command.
// SetUp embeds a model with atoms in a view and keeps a pointer to that model's surfaces. The
// tests then send commands in sequence, so most expectations depend on the current surface,
// mapping and undo steps left by the lines above them.
class SurfaceCommands : public ControlViewFixture {
protected:
    void SetUp() override {
        ControlViewFixture::SetUp();
        InstallSurfaceServices();
        // A value left under a command id would be taken by the next command with that id, so the
        // values are cleared before and after every test.
        ClearSliderValues();
        EmbedWithView();
        // A fatal failure here makes GoogleTest skip the test body, so the tests can use the model
        // and surfaces without checking them again.
        ASSERT_GT(model->GetAtoms().size(), 0u);
        surfaces = GetModelSurfaces(*model);
        ASSERT_NE(surfaces, nullptr);
    }
    void TearDown() override {
        // The settings object outlives the fixture, and one test turns this preference on. Left
        // on, it would stop a newly chosen surface from hiding the previous one in later tests.
        GetPreferenceSettings()->surfaceMultipleSurface = false;
        ClearSliderValues();
        ControlViewFixture::TearDown();
    }
    SolventAccessSurface& Solvent() { return surfaces->GetSolventSurface(); }
    // ASSERT macros need a function returning void, so a command without a state is recorded with
    // EXPECT and a default state is returned, which lets the test run on.
    compat::ui::CommandState State(std::uint32_t id) {
        std::optional<compat::ui::CommandState> s = view->SurfaceCommandState(id);
        EXPECT_TRUE(s.has_value()) << id;
        return s.value_or(compat::ui::CommandState{});
    }

    ModelSurfaces* surfaces = nullptr;
};

TEST_F(SurfaceCommands, ChoosingASurfaceShowsItAndChoosingItAgainHidesIt) {
    EXPECT_EQ(view->GetCurrentSurface(), 0);
    EXPECT_FALSE(State(34067).enabled) << "nothing to hide";
    EXPECT_TRUE(State(34049).enabled);
    EXPECT_FALSE(State(34051).enabled) << "no calculation result";
    EXPECT_EQ(view->GetSurfaceForCommand(34051), nullptr);

    // The toolbar button without a current surface shows the solvent-accessible one.
    view->OnCommand(31489);
    EXPECT_EQ(view->GetCurrentSurface(), 34049);
    EXPECT_TRUE(Solvent().IsVisible());
    EXPECT_TRUE(Solvent().IsShown()) << "computed on showing";
    EXPECT_EQ(model->GetUndoSystem().GetUndoName(), "Show/Hide Surface");
    EXPECT_TRUE(State(34049).checked);

    // Another surface hides the current one, unless several may be shown.
    view->OnCommand(34054);
    EXPECT_FALSE(Solvent().IsVisible());
    EXPECT_EQ(view->GetCurrentSurface(), 34054);
    // Brings the solvent surface back as the current one, so that the next switch to 34054 differs
    // from the earlier one by the preference alone.
    view->OnCommand(34049);
    EXPECT_TRUE(Solvent().IsVisible());
    GetPreferenceSettings()->surfaceMultipleSurface = true;
    view->OnCommand(34054);
    EXPECT_TRUE(Solvent().IsVisible()) << "Surface Multiple Surface keeps it";
    // At this point 34054 is current while the solvent surface is still visible. Choosing 34049
    // therefore makes it current instead of hiding it, and it takes the next identical command to
    // toggle it off.
    view->OnCommand(34049);

    // The current surface chosen again: hidden, no current surface, the commands disabled.
    view->OnCommand(34049);
    EXPECT_FALSE(Solvent().IsVisible());
    EXPECT_EQ(view->GetCurrentSurface(), 0);
    EXPECT_FALSE(State(34056).enabled);
    EXPECT_FALSE(State(34079).enabled);

    // Undo of the step brings the surface back.
    view->OnCommand(57643);
    EXPECT_TRUE(Solvent().IsVisible());
}

TEST_F(SurfaceCommands, HideAndRemoveKeepTheComputedSurface) {
    view->OnCommand(34049);
    ASSERT_TRUE(Solvent().IsShown());
    view->OnCommand(34067);
    EXPECT_FALSE(Solvent().IsVisible());
    EXPECT_EQ(view->GetCurrentSurface(), 34049) << "hiding keeps the current surface";
    EXPECT_EQ(model->GetUndoSystem().GetUndoName(), "Hide Surfaces");
    // The hide command depends on something being visible, not on a current surface: 34049 is
    // still current here, yet there is nothing left to hide.
    EXPECT_FALSE(State(34067).enabled);
    view->OnCommand(34049);
    EXPECT_TRUE(Solvent().IsVisible()) << "the hidden current surface chosen again is shown";
    EXPECT_EQ(view->GetCurrentSurface(), 34049);
    // Unlike hiding, removing also clears the current surface, while the computed geometry stays
    // valid.
    view->OnCommand(34079);
    EXPECT_FALSE(Solvent().IsVisible());
    EXPECT_TRUE(Solvent().IsGeometryValid()) << "nothing is deleted";
    EXPECT_EQ(view->GetCurrentSurface(), 0);
    EXPECT_EQ(model->GetUndoSystem().GetUndoName(), "Remove Surfaces");
}

TEST_F(SurfaceCommands, DisplayModesMappingsAndValues) {
    view->OnCommand(34049);
    // Display modes and the toolbar's cycle.
    view->OnCommand(34057);
    EXPECT_EQ(Solvent().GetDisplayMode(), IVeranthSurface::kWireMesh);
    EXPECT_TRUE(State(34057).checked);
    EXPECT_FALSE(State(34056).checked);
    EXPECT_EQ(model->GetUndoSystem().GetUndoName(), "Change Surface Display Mode");
    // The count is taken after the first mode change, so choosing the same mode again must leave
    // it as it is.
    const std::size_t steps = model->GetUndoSystem().GetUndoCount();
    view->OnCommand(34057);
    EXPECT_EQ(model->GetUndoSystem().GetUndoCount(), steps) << "the same mode records no step";
    // Starting from wire mesh, three presses of the toolbar button give dots, translucent and
    // solid. Each press is its own undo step, so the single undo below goes from solid back to
    // translucent.
    for (std::int32_t expected :
         {IVeranthSurface::kDots, IVeranthSurface::kTranslucent, IVeranthSurface::kSolid}) {
        view->OnCommand(31490);
        EXPECT_EQ(Solvent().GetDisplayMode(), expected);
    }
    view->OnCommand(57643);
    EXPECT_EQ(Solvent().GetDisplayMode(), IVeranthSurface::kTranslucent) << "undo of the last mode change";

    // Colour mappings: the commands, the update's check marks, the cycle.
    view->OnCommand(34062);
    EXPECT_EQ(Solvent().GetColorMapping(), IVeranthSurface::kElementColors);
    EXPECT_TRUE(State(34062).checked);
    EXPECT_FALSE(State(34074).enabled) << "spin density maps only onto the charge density";
    EXPECT_FALSE(State(34065).enabled) << "no numeric atom property";
    // Raw mapping values in the order the button gives them, starting from the element colours set
    // above. The order is not numeric, and 2 and 4 do not come up in these six presses. The loop
    // ends on mapping 1, which the monochrome check below relies on to see a change to 0.
    const std::int32_t cycle[] = {3, 5, 7, 0, 6, 1};
    for (std::int32_t expected : cycle) {
        view->OnCommand(31491);
        EXPECT_EQ(Solvent().GetColorMapping(), expected);
    }

    // Slider values: taken once, applied when they differ; nothing without a value.
    AddSliderValue(34055, 2.0);
    view->OnCommand(34055);
    EXPECT_DOUBLE_EQ(Solvent().GetProbeRadius(), 2.0);
    EXPECT_EQ(model->GetUndoSystem().GetUndoName(), "Change Surface Radius");
    EXPECT_FALSE(HasSliderValue(34055));
    const std::size_t before = model->GetUndoSystem().GetUndoCount();
    // The first command used up the value 2.0, so this one finds none and must record no step.
    view->OnCommand(34055);
    EXPECT_EQ(model->GetUndoSystem().GetUndoCount(), before);
    AddSliderValue(34068, 40);
    view->OnCommand(34068);
    EXPECT_EQ(Solvent().GetResolution(), 40);

    // Monochrome with a colour picked: mapping 0 and the first colour, one step.
    AddSliderValue(34077, 0x00FF00);
    view->OnCommand(34077);
    EXPECT_EQ(Solvent().GetColorMapping(), 0);
    // The argument picks the colour: false for the first, true for the second.
    EXPECT_EQ(Solvent().GetColor(false), 0x00FF00u);
    EXPECT_EQ(model->GetUndoSystem().GetUndoName(), "Change Surface Color");

    EXPECT_EQ(view->SurfaceCommandText(34071), u"Iso ...");
    EXPECT_EQ(view->SurfaceCommandText(34072), u"Color A");
    // An id that is not a surface command gives no state at all, rather than a disabled one.
    EXPECT_FALSE(view->SurfaceCommandState(1234).has_value());
}

TEST_F(SurfaceCommands, AModelThatShowsASurfaceMakesItCurrent) {
    view->OnCommand(34049);
    EXPECT_EQ(GetShownSurfaceCommand(*model), 34049);
    view->OnCommand(34049);
    EXPECT_EQ(GetShownSurfaceCommand(*model), 0);
}

// The radius, resolution and contour sliders and the two colour buttons of the view's menu, by current
// surface: each item enabled as the surface offers the value, the contour and colour items named after the
// surface, each slider dropping down at the surface's value (the contour within the surface's own range, with
// three decimals) and each colour button showing its colour.
TEST_F(SurfaceCommands, TheMenusSlidersAndColourButtonsFollowTheCurrentSurface) {
    InstallCalcSurfaces();
    // Without a calculation result 34051 is disabled and has no surface, so the rows for the
    // calculated surfaces need this before the loop starts.
    model->GetCalculationResults().Insert(-1, std::make_unique<ESCalcResults>(model));
    auto& kit = compat::ui::HeadlessWidgets();
    auto& drops = compat::ui::HeadlessDropDownHost();
    // Searches the menu tree depth first. The lambda receives itself as an argument because it
    // cannot name itself. Popup entries are searched but not matched by id, and an empty string
    // means the id was not found.
    auto textOf = [](const compat::ui::MenuItem& menu, int id, auto& self) -> std::u16string {
        for (const compat::ui::MenuItem& item : menu.items) {
            if (item.kind != compat::ui::MenuKind::Popup && item.id == id) return item.text;
            if (std::u16string found = self(item, id, self); !found.empty()) return found;
        }
        return u"";
    };
    struct Case {
        std::int32_t surface; // 0: none current
        bool radius, resolution, contour, colours;
        const char16_t *iso, *first, *second;
    } cases[] = {
        {0, false, false, false, false, u"Iso ...", u"Color A", u"Color B"},
        {34049, true, true, false, false, u"Iso ...", u"Color A", u"Color B"},
        {34051, false, true, true, false, u"Isocharge", u"Color A", u"Color B"},
        {34053, false, true, true, true, u"Isopotential", u"Positive Color", u"Negative Color"},
    };
    for (const Case& c : cases) {
        // Choosing the current surface again toggles it off, so each row starts with none current.
        // This works because the surface is still visible; a hidden current surface would be shown
        // again instead.
        if (view->GetCurrentSurface()) view->OnCommand(static_cast<std::uint32_t>(view->GetCurrentSurface()));
        if (c.surface) view->OnCommand(static_cast<std::uint32_t>(c.surface));
        ASSERT_EQ(view->GetCurrentSurface(), c.surface);
        IVeranthSurface* s = view->GetSurfaceForCommand(c.surface);
        kit.popups.clear();
        ASSERT_TRUE(view->OnWindowMessage(compat::ui::WM_CONTEXTMENU, 0, compat::ui::MakePointParam(1, 1)));
        ASSERT_FALSE(kit.popups.empty());
        // Copied, because the menus opened further down can change kit.popups while the checks
        // still need this one.
        const compat::ui::ShownPopup shown = kit.popups.back();
        auto enabled = [&](int id) {
            for (const auto& [cmd, state] : shown.states)
                if (cmd == id) return state.enabled;
            // Returning false alone would let a missing item pass in rows that expect it disabled,
            // so its absence is recorded as a failure.
            ADD_FAILURE() << "no item " << id;
            return false;
        };
        EXPECT_EQ(enabled(34055), c.radius) << c.surface;
        EXPECT_EQ(enabled(34068), c.resolution) << c.surface;
        EXPECT_EQ(enabled(34071), c.contour) << c.surface;
        EXPECT_EQ(enabled(34072), c.colours) << c.surface;
        EXPECT_EQ(enabled(34073), c.colours) << c.surface;
        EXPECT_EQ(textOf(shown.popup, 34071, textOf), c.iso) << c.surface;
        EXPECT_EQ(textOf(shown.popup, 34072, textOf), c.first) << c.surface;
        EXPECT_EQ(textOf(shown.popup, 34073, textOf), c.second) << c.surface;
        // Each slider chosen from the menu drops down at the surface's value; dismissed, it changes nothing.
        for (const auto& [id, offered] :
             {std::pair{34055u, c.radius}, {34068u, c.resolution}, {34071u, c.contour}}) {
            if (!offered) continue;
            // Emptying the host first makes the count of one below refer to this slider alone. The
            // script that does nothing stands for a user who dismisses the slider, and the queued
            // answer picks the item from the menu.
            drops.Reset();
            drops.scripts.push_back([](compat::ui::TrackDropDown&) {});
            kit.popupAnswers = {static_cast<int>(id)};
            view->OnWindowMessage(compat::ui::WM_CONTEXTMENU, 0, compat::ui::MakePointParam(1, 1));
            ASSERT_EQ(drops.shown.size(), 1u) << id << " on " << c.surface;
            const compat::ui::TrackDropDown& opened = drops.shown[0].opened;
            char value[64], low[64], high[64];
            // The text has one decimal for the radius, none for the resolution and three for the
            // contour, so a radius of 2.0 reads "[2.0]" and a contour of 0.05 reads "[0.050]".
            if (id == 34055) std::snprintf(value, sizeof value, "[%.1f]", s->GetProbeRadius());
            if (id == 34068) std::snprintf(value, sizeof value, "[%d]", static_cast<int>(s->GetResolution()));
            if (id == 34071) {
                std::snprintf(value, sizeof value, "[%.3f]", s->GetContour());
                std::snprintf(low, sizeof low, "[%.3f]", s->GetContourMinimum());
                std::snprintf(high, sizeof high, "[%.3f]", s->GetContourMaximum());
                EXPECT_EQ(opened.minimumText, compat::text::FromUtf8(low)) << c.surface;
                EXPECT_EQ(opened.maximumText, compat::text::FromUtf8(high)) << c.surface;
            }
            EXPECT_EQ(opened.valueText, compat::text::FromUtf8(value)) << id << " on " << c.surface;
        }
        // Leftover scripts or answers would act on the plain menu that the next row opens.
        drops.Reset();
        kit.popupAnswers.clear();
        for (const std::uint32_t id : {34072u, 34073u}) {
            CguiColorPopupBtn button(id, u"Color");
            // A marker colour shows whether the view touched the button: with no current surface
            // it must stay 0x123456. With one, the button takes the surface's colour even in rows
            // where the colour items are disabled, 34072 the first colour and 34073 the second.
            button.SetColor(0x123456, false);
            view->UpdateSurfaceColour(button);
            EXPECT_EQ(button.GetColor(), s ? s->GetColor(id == 34073) : 0x123456u)
                << id << " on " << c.surface;
        }
    }
}

} // namespace
