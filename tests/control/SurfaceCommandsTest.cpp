// The view's Surfaces commands on a model's real surfaces: the current surface and its toggling, the
// "Surface Multiple Surface" preference, hiding and removing, display modes and their cycle, colour mappings
// and their cycle, the slider and colour values, the update states and texts, and undo of a step.
#include <gtest/gtest.h>

#include "ControlViewFixture.h"
#include "control/ui/SliderButton.h"
#include "control/view/PartModelView.h"
#include "model/containers/PartModel.h"
#include "platform/PreferenceSettings.h"
#include "surfaces/ModelSurfaces.h"
#include "surfaces/SurfaceServices.h"

namespace {

using namespace controltest;

class SurfaceCommands : public ControlViewFixture {
protected:
    void SetUp() override {
        ControlViewFixture::SetUp();
        InstallSurfaceServices();
        ClearSliderValues();
        EmbedWithView();
        ASSERT_GT(model->GetAtoms().size(), 0u);
        surfaces = GetModelSurfaces(*model);
        ASSERT_NE(surfaces, nullptr);
    }
    void TearDown() override {
        GetPreferenceSettings()->surfaceMultipleSurface = false;
        ClearSliderValues();
        ControlViewFixture::TearDown();
    }
    SolventAccessSurface& Solvent() { return surfaces->GetSolventSurface(); }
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
    view->OnCommand(34049);
    EXPECT_TRUE(Solvent().IsVisible());
    GetPreferenceSettings()->surfaceMultipleSurface = true;
    view->OnCommand(34054);
    EXPECT_TRUE(Solvent().IsVisible()) << "Surface Multiple Surface keeps it";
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
    EXPECT_FALSE(State(34067).enabled);
    view->OnCommand(34049);
    EXPECT_TRUE(Solvent().IsVisible()) << "the hidden current surface chosen again is shown";
    EXPECT_EQ(view->GetCurrentSurface(), 34049);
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
    const std::size_t steps = model->GetUndoSystem().GetUndoCount();
    view->OnCommand(34057);
    EXPECT_EQ(model->GetUndoSystem().GetUndoCount(), steps) << "the same mode records no step";
    for (std::int32_t expected : {IVeranthSurface::kDots, IVeranthSurface::kTranslucent, IVeranthSurface::kSolid}) {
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
    view->OnCommand(34055);
    EXPECT_EQ(model->GetUndoSystem().GetUndoCount(), before);
    AddSliderValue(34068, 40);
    view->OnCommand(34068);
    EXPECT_EQ(Solvent().GetResolution(), 40);

    // Monochrome with a colour picked: mapping 0 and the first colour, one step.
    AddSliderValue(34077, 0x00FF00);
    view->OnCommand(34077);
    EXPECT_EQ(Solvent().GetColorMapping(), 0);
    EXPECT_EQ(Solvent().GetColor(false), 0x00FF00u);
    EXPECT_EQ(model->GetUndoSystem().GetUndoName(), "Change Surface Color");

    EXPECT_EQ(view->SurfaceCommandText(34071), u"Iso ...");
    EXPECT_EQ(view->SurfaceCommandText(34072), u"Color A");
    EXPECT_FALSE(view->SurfaceCommandState(1234).has_value());
}

TEST_F(SurfaceCommands, AModelThatShowsASurfaceMakesItCurrent) {
    view->OnCommand(34049);
    EXPECT_EQ(GetShownSurfaceCommand(*model), 34049);
    view->OnCommand(34049);
    EXPECT_EQ(GetShownSurfaceCommand(*model), 0);
}

} // namespace
