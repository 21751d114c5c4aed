// The commands of the view's own menu and toolbar: every item has a handler; the camera commands (focus,
// centring, fitting, aligning, resetting) move the view and not the atoms, each as one undo step; the
// selection commands, the picture copies and the demo axis choices do what their items say, reached by the
// menu id and by the keys of the accelerator table.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ControlViewFixture.h"
#include "compat/ui/DataClipboard.h"
#include "compat/ui/Input.h"
#include "control/ctrl/OcxToolbar.h"
#include "model/undo/UndoRedoSystem.h"
#include "render/ModelDynView.h"

namespace {

using namespace controltest;
namespace ui = compat::ui;

class ViewMenuCommands : public ControlViewFixture {
protected:
    void SetUp() override {
        ControlViewFixture::SetUp();
        ui::ResetInput();
        EmbedWithView();
        ui::RunPendingTasks();
    }
    void TearDown() override {
        ui::ResetInput();
        ControlViewFixture::TearDown();
    }
    // Selects the atoms (by index), in that order.
    void Select(const std::vector<int>& atoms) {
        model->ClearSelection();
        for (int i : atoms)
            model->ToggleAtomSelection(model->GetAtoms()[static_cast<std::size_t>(i)], false);
    }
    Point3D InView(int atom) {
        return view->GetMainDynView()->GetTransform().TransformPoint(
            model->GetAtoms()[static_cast<std::size_t>(atom)]->GetXYZ());
    }
    std::vector<std::array<double, 3>> Positions() {
        std::vector<std::array<double, 3>> out;
        for (const Atom* a : model->GetAtoms())
            out.push_back({a->GetXYZ().x, a->GetXYZ().y, a->GetXYZ().z});
        return out;
    }
};

std::array<double, 3> Xyz(const Point3D& p) {
    return {p.x, p.y, p.z};
}

void CollectIds(const ui::MenuItem& menu, std::vector<std::uint32_t>& ids) {
    for (const ui::MenuItem& item : menu.items) {
        if (item.kind == ui::MenuKind::Popup)
            CollectIds(item, ids);
        else if (item.kind != ui::MenuKind::Separator && item.id != 0)
            ids.push_back(static_cast<std::uint32_t>(item.id));
    }
}

TEST_F(ViewMenuCommands, EveryItemOfTheViewsMenuAndToolbarHasAHandler) {
    std::vector<std::uint32_t> ids;
    CollectIds(view->BuildViewMenu(), ids);
    ASSERT_GT(ids.size(), 100u);
    for (std::uint32_t id : OcxToolbar::Buttons())
        if (id != 0) ids.push_back(id);
    for (std::uint32_t id : ids) {
        // The orbital menu's placeholder stands, disabled, where the orbitals are listed when there are any.
        if (id == 34070) continue;
        // Everything selected, so that the selection's commands act (and fitting it keeps the zoom modest).
        model->ClearSelection();
        for (Atom* atom : model->GetAtoms())
            model->SelectAtom(atom, true);
        EXPECT_TRUE(control->OnCmdMsg(id)) << "the control has no command " << id;
    }
}

// Each camera command is one undo step that leaves every atom where it was; undo puts the view back.
TEST_F(ViewMenuCommands, TheCameraCommandsMoveTheViewAndUndoPutsItBack) {
    const double fitted = view->zoom;
    struct Case {
        std::uint32_t id;
        std::vector<int> selection;
        const char* step;
        std::function<void()> prepare;
        std::function<void()> check;
    };
    const auto inWindowCentre = [&](const std::vector<int>& atoms) {
        Point3D c;
        for (int i : atoms)
            c += model->GetAtoms()[static_cast<std::size_t>(i)]->GetXYZ();
        c *= 1.0 / static_cast<double>(atoms.size());
        const compat::gdi::Point p = view->ModelToWindowPoint(c, false);
        const PortRect r = view->GetViewport(false);
        EXPECT_NEAR(p.x, (r.left + r.right) / 2.0, 2);
        EXPECT_NEAR(p.y, (r.top + r.bottom) / 2.0, 2);
    };
    const auto coordinate = [](const Point3D& p, int axis) {
        return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
    };
    // The two selected atoms lie along the view's axis.
    const auto along = [&](int axis) {
        return [&, axis] {
            const Point3D d = InView(5) - InView(0);
            EXPECT_NEAR(std::fabs(coordinate(d, axis)), std::sqrt(d.SquaredLength()), 1e-3)
                << "axis " << axis;
        };
    };
    // The first eight atoms share their coordinate along the view's axis: the plane stands across it.
    const auto flatAcross = [&](int axis) {
        return [&, axis] {
            for (int i = 1; i < 8; ++i)
                EXPECT_NEAR(coordinate(InView(i), axis), coordinate(InView(0), axis), 0.05) << i;
        };
    };
    const Case cases[] = {
        {33830, {0, 1, 2}, "Set view focus", {}, [&] { EXPECT_FALSE(view->IsWholeModelInFocus()); }},
        {33831,
         {0, 1, 2},
         "Reset view focus",
         [&] {
             const IsAtomSelectedF selected(model, 1);
             view->SetFocusAtoms(selected);
         },
         [&] { EXPECT_TRUE(view->IsWholeModelInFocus()); }},
        {33833,
         {0, 1},
         "Center view on selection",
         {},
         [&] {
             inWindowCentre({0, 1});
         }},
        {33832,
         {},
         "Center view",
         [&] { view->SetViewOffset(Point3D(3, 1, 0)); },
         [&] { EXPECT_EQ(Xyz(view->translation), Xyz(Point3D())); }},
        {33799,
         {},
         "Fit To Window",
         [&] { view->ZoomTo(static_cast<std::int16_t>(fitted * 3)); },
         [&] { EXPECT_NEAR(view->zoom, fitted, 0.05 * fitted); }},
        {33800,
         {0, 1},
         "Fit To Window",
         {},
         [&] {
             EXPECT_GT(view->zoom, 1.5 * fitted) << "two atoms fill the window";
             inWindowCentre({0, 1});
         }},
        {33837,
         {},
         "Reset view",
         [&] {
             view->SetViewOffset(Point3D(3, 1, 0));
             view->ZoomTo(static_cast<std::int16_t>(fitted / 2));
         },
         [&] {
             EXPECT_EQ(Xyz(view->translation), Xyz(Point3D()));
             EXPECT_NEAR(view->zoom, fitted, 0.05 * fitted);
         }},
        {33802, {0, 5}, "Align view", {}, along(0)},
        {33804, {0, 5}, "Align view", {}, along(2)},
        // Caffeine is flat: its plane turned 30 degrees about x faces the viewer again (every atom at one
        // depth), or stands edge-on to x.
        {33805, {0, 1, 2, 3, 4, 5, 6, 7}, "Align Model", [&] { view->RotateViewBy(0, 30); }, flatAcross(2)},
        {33807, {0, 1, 2, 3, 4, 5, 6, 7}, "Align Model", [&] { view->RotateViewBy(0, 30); }, flatAcross(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        view->ResetFocus();
        Select(c.selection);
        if (c.prepare) c.prepare();
        ASSERT_TRUE(view->UpdateCommandState(c.id).value_or(ui::CommandState{false, false}).enabled);
        const std::vector<std::array<double, 3>> atoms = Positions();
        const hv::MatrixTemplate3D<double> turn = view->GetMainDynView()->GetTransform();
        const Point3D offset = view->translation;
        const double zoom = view->zoom;
        const std::size_t undos = model->GetUndoSystem().GetUndoCount();
        ASSERT_TRUE(control->OnCmdMsg(c.id));
        c.check();
        EXPECT_EQ(Positions(), atoms) << "no atom moves";
        EXPECT_EQ(model->GetUndoSystem().GetUndoName(), c.step);
        EXPECT_EQ(model->GetUndoSystem().GetUndoCount(), undos + 1);
        model->GetUndoSystem().Undo(1);
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(view->GetMainDynView()->GetTransform()[static_cast<std::size_t>(k)],
                        turn[static_cast<std::size_t>(k)], 1e-9);
        EXPECT_EQ(Xyz(view->translation), Xyz(offset));
        if (c.id != 33830 && c.id != 33831) EXPECT_NEAR(view->zoom, zoom, 1e-9);
    }
}

TEST_F(ViewMenuCommands, TheCommandsAreOfferedWhenTheyCanAct) {
    struct Case {
        std::uint32_t id;
        std::vector<int> selection;
        bool enabled;
    } cases[] = {
        {33830, {}, false},       {33833, {}, false},        {33800, {}, false},    {33831, {}, false},
        {33802, {0}, false},      {33802, {0, 1, 2}, false}, {33802, {0, 1}, true}, {33805, {0, 1}, false},
        {33805, {0, 1, 2}, true}, {33291, {}, false},        {33291, {4}, true},    {33596, {}, true},
        {33599, {}, true},
    };
    for (const Case& c : cases) {
        Select(c.selection);
        EXPECT_EQ(view->UpdateCommandState(c.id).value_or(ui::CommandState{false, false}).enabled, c.enabled)
            << c.id << " with " << c.selection.size() << " atoms selected";
    }
    // Three atoms on one line give no plane.
    Select({0, 1, 2});
    for (int i = 0; i < 3; ++i)
        model->GetAtoms()[static_cast<std::size_t>(i)]->SetXYZ(1.5 * i, 0, 0);
    EXPECT_FALSE(view->UpdateCommandState(33805)->enabled);
}

// Select Fragment (Ctrl+F) widens one selected atom to its molecule; Invert Selection takes the rest; the
// picture copies (Ctrl+Shift+C, Shift+Alt+C) put a bitmap, or an enhanced metafile and a metafile picture,
// on the clipboard.
TEST_F(ViewMenuCommands, SelectionAndPictureCommandsByMenuAndKeys) {
    const std::int32_t all = static_cast<std::int32_t>(model->GetAtoms().size());
    const auto press = [&](std::vector<int> held, int key) {
        for (int k : held)
            ui::SetKeyDown(k, true);
        ui::SendKey(view->GetWindow(), key, true);
        ui::SendKey(view->GetWindow(), key, false);
        for (int k : held)
            ui::SetKeyDown(k, false);
    };
    Select({4});
    press({ui::VK_CONTROL}, 'F');
    EXPECT_EQ(model->GetNumAtomsSelected(true), all);
    Select({4, 5});
    ASSERT_TRUE(control->OnCmdMsg(33295));
    EXPECT_EQ(model->GetNumAtomsSelected(true), all - 2);
    EXPECT_FALSE(model->IsAtomSelected(model->GetAtoms()[4], true));

    ui::DataClipboard& clipboard = ui::SystemDataClipboard();
    struct Case {
        std::vector<int> held;
        std::uint32_t command;
        std::vector<std::uint32_t> formats;
    } cases[] = {
        {{ui::VK_CONTROL, ui::VK_SHIFT}, 33287, {ui::CF_DIB}},
        {{ui::VK_SHIFT, ui::VK_MENU}, 33293, {ui::CF_ENHMETAFILE, ui::CF_METAFILEPICT}},
    };
    for (const Case& c : cases) {
        for (bool byKeys : {false, true}) {
            ASSERT_TRUE(clipboard.Open(ui::kNoWindow) && clipboard.Empty() && clipboard.Close());
            if (byKeys)
                press(c.held, 'C');
            else
                ASSERT_TRUE(control->OnCmdMsg(c.command));
            for (std::uint32_t format : c.formats) {
                const std::optional<std::string> data = clipboard.GetData(format);
                EXPECT_TRUE(data && data->size() > 40)
                    << c.command << " format " << format << " keys " << byKeys;
            }
        }
    }
}

// The demo axis commands choose the axis a spin starts about; the selected pair falls back to Y when it is
// gone, and Choose Demo Axis cycles X, Y, Z, the pair.
TEST_F(ViewMenuCommands, TheDemoAxisCommandsChooseTheAxis) {
    for (std::uint32_t id : {33596u, 33597u, 33598u}) {
        ASSERT_TRUE(control->OnCmdMsg(id));
        EXPECT_EQ(view->demo.axisCommand, static_cast<std::int32_t>(id));
        EXPECT_TRUE(view->UpdateCommandState(id)->checked);
    }
    Select({0, 1});
    ASSERT_TRUE(control->OnCmdMsg(33599));
    EXPECT_TRUE(view->UpdateCommandState(33599)->checked);
    model->ClearSelection();
    EXPECT_FALSE(view->UpdateCommandState(33599)->checked);
    EXPECT_EQ(view->demo.axisCommand, 33597) << "back to Y";
    std::vector<std::int32_t> cycle;
    Select({0, 1});
    view->demo.axisCommand = 0;
    for (int k = 0; k < 5; ++k) {
        ASSERT_TRUE(control->OnCmdMsg(33595));
        cycle.push_back(view->demo.axisCommand);
    }
    EXPECT_EQ(cycle, (std::vector<std::int32_t>{33596, 33597, 33598, 33599, 33596}));
    // A spin started now turns about the X axis.
    ASSERT_TRUE(control->OnCmdMsg(33593));
    EXPECT_TRUE(view->IsDemoRunning());
    EXPECT_EQ(Xyz(view->demo.axisEnd - view->demo.axisStart), Xyz(Point3D(1, 0, 0)));
    EXPECT_FALSE(view->UpdateCommandState(33596)->enabled) << "no axis change while a demo runs";
    ASSERT_TRUE(control->OnCmdMsg(33602));
}

} // namespace
