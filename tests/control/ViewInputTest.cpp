// The model view under the mouse and the keyboard: synthetic presses, moves, releases, wheel turns and keys
// sent to the view's window reach the drag trackers (trackball, axis, translation, zoom), selection, the key
// table and the display commands; each gesture moves the view or the atoms by its stated amount and leaves
// its undo step, and undo puts the native file back byte for byte. The hover popup's texts are checked
// against RDKit's measures of the same coordinates (tests/data/view/hover_measures.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>

#include "ControlTestSupport.h"
#include "compat/ui/Input.h"
#include "compat/ui/Windows.h"
#include "control/view/HoverText.h"
#include "control/view/PartModelView.h"
#include "control/view/ViewTrackers.h"
#include "fileio/FilterReadWrite.h"
#include "fileio/VrtFilter.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/display/ModelDisplaySettings.h"
#include "platform/PreferenceSettings.h"
#include "render/ModelDynView.h"

namespace {

using namespace controltest;
namespace ui = compat::ui;
using compat::gdi::Point;

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadian = kPi / 180;

class ViewInput : public ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        ui::ResetInput();
        control_ = Embed({{u"SRC", u"caffeine.tbl"}});
        view_ = dynamic_cast<PartModelView*>(control_->GetView());
        ASSERT_NE(view_, nullptr);
        model_ = control_->GetModel();
        ASSERT_NE(model_, nullptr);
        window_ = view_->GetWindow();
        ui::RunPendingTasks();
    }
    void TearDown() override {
        ui::ResetInput();
        ControlFixture::TearDown();
    }
    hv::MatrixTemplate3D<double> Transform() const { return view_->GetMainDynView()->GetTransform(); }
    std::string Native() {
        VrtFilter filter(45);
        std::string bytes;
        EXPECT_EQ(WriteDocumentToString(*control_->GetDocument(), filter, bytes), 0);
        return bytes;
    }
    // A left-button drag from a to b through the points between, released at b.
    void Drag(Point a, Point b, int steps = 1, unsigned down = ui::WM_LBUTTONDOWN,
              unsigned up = ui::WM_LBUTTONUP) {
        ui::SendMouse(window_, down, a.x, a.y);
        for (int i = 1; i <= steps; ++i)
            ui::SendMouse(window_, ui::WM_MOUSEMOVE, a.x + (b.x - a.x) * i / steps,
                          a.y + (b.y - a.y) * i / steps);
        ui::SendMouse(window_, up, b.x, b.y);
    }
    Point Centre() { return view_->ModelToScreen(view_->center, false); }
    Atom* AtomAt(int i) { return model_->GetAtoms()[static_cast<std::size_t>(i)]; }
    std::vector<Point3D> Positions() {
        std::vector<Point3D> p;
        for (Atom* a : model_->GetAtoms())
            if (a) p.push_back(a->GetXYZ());
        return p;
    }
    std::string UndoName() { return model_->GetUndoSystem().GetUndoName(); }
    std::size_t UndoCount() { return model_->GetUndoSystem().GetUndoCount(); }

    ComPtr<CVeranthCtrl> control_;
    PartModelView* view_ = nullptr;
    PartModel* model_ = nullptr;
    ui::WindowHandle window_ = ui::kNoWindow;
};

// The view's transform turns v as a rotation by `angle` about `axis` would (right-handed).
void ExpectTurned(const hv::MatrixTemplate3D<double>& before, const hv::MatrixTemplate3D<double>& after,
                  const Point3D& axis, double angle) {
    hv::MatrixTemplate3D<double> expected = before;
    expected.RotateAboutLine(Point3D(), axis, angle);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(after[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)], 1e-9)
            << "element " << i;
}

TEST(ViewTrackerMath, TrackballAxisAngleAndIdentity) {
    // A horizontal step from the ball's centre by 20 pixels on a ball of radius 250: the sphere of 1.1 R
    // (275) gives a turn about y of atan(20 / trunc(sqrt(275^2 - 20^2))) = atan(20 / 274), none about x.
    double ax = 0, ay = 0;
    TrackballAngles({-20, 0}, {0, 0}, 250, ax, ay);
    EXPECT_NEAR(ax, 0, 1e-12);
    EXPECT_NEAR(ay, std::atan2(20.0, 274.0), 1e-12);
    // Vertically: about x.
    TrackballAngles({0, -30}, {0, 0}, 250, ax, ay);
    EXPECT_NEAR(ax, std::atan2(273.0, -30.0) - kPi / 2, 1e-12) << "t = trunc(sqrt(275^2 - 30^2)) = 273";
    EXPECT_NEAR(ay, 0, 1e-12);
    // A previous offset outside R turns nothing; a cursor beyond 1.1 R is pulled onto the sphere's rim.
    TrackballAngles({10, 10}, {260, 0}, 250, ax, ay);
    EXPECT_EQ(ax, 0);
    EXPECT_EQ(ay, 0);
    // On the rim t is 0, and an arc tangent with x = 0 and y not above 0 is 3 pi / 2: -3 pi / 2, a quarter
    // turn the other way round.
    TrackballAngles({-400, 0}, {0, 0}, 250, ax, ay);
    EXPECT_NEAR(ay, -1.5 * kPi, 1e-12);

    struct Case {
        Point cursor;
        int mode;
        double degrees;
    } cases[] = {{{30, 0}, 1, 15},   {{30, 0}, 3, -15}, {{0, 40}, 2, 20},
                 {{0, -40}, 4, -20}, {{0, 8}, 5, 4},    {{9, 9}, 0, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(AxisAngle(c.cursor, {0, 0}, c.mode), c.degrees * kRadian, 1e-12) << "mode " << c.mode;

    hv::MatrixTemplate3D<double> m;
    m[12] = 5;
    EXPECT_TRUE(IsIdentity(m)) << "the translation is not looked at";
    m.RotateZ(0.1);
    EXPECT_FALSE(IsIdentity(m));
}

TEST_F(ViewInput, ATrackballDragTurnsTheViewSixTimesTheBallsStepAndUndoes) {
    ASSERT_EQ(view_->GetTool(), 3);
    const hv::MatrixTemplate3D<double> before = Transform();
    const std::string native = Native();
    const Point c = Centre();
    // The press at the ball's centre, one step of 20 pixels to the right.
    ui::SendMouse(window_, ui::WM_LBUTTONDOWN, c.x, c.y);
    ui::SendMouse(window_, ui::WM_MOUSEMOVE, c.x + 20, c.y);
    auto* ball = dynamic_cast<CRotationTrackBall*>(view_->GetActiveTracker());
    ASSERT_NE(ball, nullptr) << "a drag with the rotate tool and no axis key is the trackball";
    const PortRect r = view_->GetViewRect();
    const double R = std::trunc(
        std::max(std::hypot(c.x - r.left, c.y - r.top), std::hypot(c.x - r.right, c.y - r.bottom)));
    EXPECT_EQ(ball->GetBallRadius(), static_cast<int>(R));
    const double m = 1.1 * R;
    const double t = std::trunc(std::sqrt(m * m - 400));
    ui::SendMouse(window_, ui::WM_LBUTTONUP, c.x + 20, c.y);
    EXPECT_EQ(view_->GetActiveTracker(), nullptr);
    ExpectTurned(before, Transform(), Point3D(0, 1, 0), 6 * std::atan2(20.0, t));
    EXPECT_EQ(UndoName(), "Rotate structure");
    view_->OnCommand(57643);
    for (int i = 0; i < 16; ++i)
        EXPECT_DOUBLE_EQ(Transform()[static_cast<std::size_t>(i)], before[static_cast<std::size_t>(i)]);
    EXPECT_TRUE(Native() == native) << "undo puts the stored view back";
    view_->OnCommand(57644);
    ExpectTurned(before, Transform(), Point3D(0, 1, 0), 6 * std::atan2(20.0, t));
}

TEST_F(ViewInput, AxisKeysTurnHalfADegreePerPixel) {
    struct Case {
        int key;
        Point by;
        Point3D axis;
        double degrees;
    } cases[] = {
        {'X', {0, 40}, {1, 0, 0}, 20}, {'Y', {30, 0}, {0, 1, 0}, 15}, {'Z', {30, 0}, {0, 0, 1}, -15}};
    for (const Case& k : cases) {
        const hv::MatrixTemplate3D<double> before = Transform();
        ui::SendKey(window_, k.key, true);
        const Point c = Centre();
        Drag(c, {c.x + k.by.x, c.y + k.by.y}, 4);
        ui::SendKey(window_, k.key, false);
        // The axis goes through the centroid of the atoms: the rotation part is the turn about the axis.
        hv::MatrixTemplate3D<double> after = Transform();
        after[12] = after[13] = after[14] = 0;
        ExpectTurned(before, after, k.axis, k.degrees * kRadian);
        EXPECT_EQ(UndoName(), "Rotate structure");
    }
}

TEST_F(ViewInput, AShiftDragTurnsTheAtomsAboutTheirCentroidAndUndoRestoresTheFile) {
    const std::string native = Native();
    const std::vector<Point3D> before = Positions();
    Point3D centroid;
    for (const Point3D& p : before)
        centroid += p;
    centroid.DivideBy(static_cast<double>(before.size()));
    const hv::MatrixTemplate3D<double> view = Transform();
    ui::SendKey(window_, 'X', true);
    ui::SendKey(window_, ui::VK_SHIFT, true);
    const Point c = Centre();
    Drag(c, {c.x, c.y + 60}, 3);
    ui::SendKey(window_, ui::VK_SHIFT, false);
    ui::SendKey(window_, 'X', false);
    // 30 degrees about the view's x axis through the centroid, seen in model space.
    const Point3D axis =
        view.Inverse().TransformPoint(Point3D(1, 0, 0)) - view.Inverse().TransformPoint(Point3D());
    hv::MatrixTemplate3D<double> turn;
    turn.RotateAboutLine(centroid, centroid + axis, 30 * kRadian);
    const std::vector<Point3D> after = Positions();
    for (std::size_t i = 0; i < before.size(); ++i) {
        const Point3D expected = turn.TransformPoint(before[i]);
        EXPECT_NEAR(after[i].x, expected.x, 1e-6) << i;
        EXPECT_NEAR(after[i].y, expected.y, 1e-6) << i;
        EXPECT_NEAR(after[i].z, expected.z, 1e-6) << i;
    }
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(Transform()[static_cast<std::size_t>(i)], view[static_cast<std::size_t>(i)], 1e-12)
            << "the view stays";
    EXPECT_EQ(UndoName(), "Rotate structure");
    view_->OnCommand(57643);
    EXPECT_TRUE(Native() == native);
}

// Shift with B over a selected bond turns one side of the bond about it, half a degree per pixel of upward
// or downward drag: a methyl group's hydrogens turn 20 degrees for 40 pixels and nothing else moves.
TEST_F(ViewInput, ABondDragTurnsOneSideAboutTheBond) {
    Bond* axis = nullptr;
    for (Atom* a : model_->GetAtoms())
        for (int i = 0; a && a->GetSymbol() == "N" && !axis && i < a->GetNumBonds(); ++i) {
            Atom* c = a->GetBond(i)->GetOtherAtom(a);
            int hydrogens = 0;
            for (int k = 0; k < c->GetNumBonds(); ++k)
                hydrogens += c->GetBond(k)->GetOtherAtom(c)->GetSymbol() == "H";
            if (c->GetSymbol() == "C" && hydrogens == 3) axis = a->GetBond(i);
        }
    ASSERT_NE(axis, nullptr) << "caffeine's methyl groups";
    // Selected last, the methyl carbon or the bond is the current object: either way the methyl side turns.
    Atom* carbon = axis->GetAtom1()->GetSymbol() == "C" ? axis->GetAtom1() : axis->GetAtom2();
    model_->ToggleAtomSelection(axis->GetOtherAtom(carbon), false);
    model_->ToggleAtomSelection(carbon, false);
    model_->ToggleBondSelection(axis);
    ASSERT_EQ(view_->GetSelectedRotationBond(nullptr, nullptr, nullptr), axis);
    const std::string native = Native();
    const std::vector<Point3D> before = Positions();
    const Point3D n = axis->GetAtom1()->GetXYZ();
    Point3D u = axis->GetAtom2()->GetXYZ() - n;
    u.SetLength(1);
    ui::SendKey(window_, ui::VK_SHIFT, true);
    ui::SendKey(window_, 'B', true);
    const Point c = Centre();
    Drag(c, {c.x, c.y + 40}, 4);
    ui::SendKey(window_, 'B', false);
    ui::SendKey(window_, ui::VK_SHIFT, false);
    const std::vector<Point3D> after = Positions();
    int moved = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if ((after[i] - before[i]).Length() < 1e-9) continue;
        ++moved;
        // Same distance along and from the axis, turned about it by 20 degrees.
        const Point3D d0 = before[i] - n, d1 = after[i] - n;
        const double along0 = d0.Dot(u), along1 = d1.Dot(u);
        const Point3D r0 = d0 - Point3D(u.x * along0, u.y * along0, u.z * along0);
        const Point3D r1 = d1 - Point3D(u.x * along1, u.y * along1, u.z * along1);
        EXPECT_NEAR(along1, along0, 1e-6) << i;
        EXPECT_NEAR(r1.Length(), r0.Length(), 1e-6) << i;
        EXPECT_NEAR(std::acos(std::clamp(r0.Dot(r1) / (r0.Length() * r1.Length()), -1.0, 1.0)), 20 * kRadian,
                    1e-6)
            << i;
    }
    EXPECT_EQ(moved, 3) << "the methyl's hydrogens, the smaller side";
    EXPECT_EQ(UndoName(), "Rotate structure");
    view_->OnCommand(57643);
    EXPECT_TRUE(Native() == native);
}

TEST_F(ViewInput, TranslationOfTheViewOrOfTheAtoms) {
    const std::string native = Native();
    const double z = view_->zoom;
    const Point3D offset = view_->translation;
    view_->SetTool(2);
    Drag({100, 100}, {130, 80}, 3);
    EXPECT_NEAR(view_->translation.x, offset.x - 30 / z, 1e-9);
    EXPECT_NEAR(view_->translation.y, offset.y - 20 / z, 1e-9);
    EXPECT_EQ(UndoName(), "Translate View");
    view_->OnCommand(57643);
    EXPECT_NEAR(view_->translation.x, offset.x, 1e-12);
    EXPECT_TRUE(Native() == native);

    // The middle button translates whatever the tool.
    view_->SetTool(1);
    Drag({100, 100}, {100, 140}, 2, ui::WM_MBUTTONDOWN, ui::WM_MBUTTONUP);
    EXPECT_NEAR(view_->translation.y, offset.y + 40 / z, 1e-9);
    EXPECT_EQ(UndoName(), "Translate View");
    view_->OnCommand(57643);

    // Shift with a selection: the atoms move, 30 pixels to the right on the screen.
    view_->SetTool(2);
    model_->ToggleAtomSelection(AtomAt(0), false);
    const std::vector<Point3D> before = Positions();
    const Point p0 = view_->ModelToScreen(before[0], false);
    ui::SendKey(window_, ui::VK_SHIFT, true);
    view_->SetTool(
        3); // the tracker route: Shift over a selection with the translate tool drags the model out
    ui::SendMouse(window_, ui::WM_MBUTTONDOWN, 100, 100);
    ui::SendMouse(window_, ui::WM_MOUSEMOVE, 130, 100);
    ui::SendMouse(window_, ui::WM_MBUTTONUP, 130, 100);
    ui::SendKey(window_, ui::VK_SHIFT, false);
    EXPECT_EQ(UndoName(), "Translate");
    const Point p1 = view_->ModelToScreen(AtomAt(0)->GetXYZ(), false);
    EXPECT_NEAR(p1.x - p0.x, 30, 1);
    EXPECT_NEAR(p1.y, p0.y, 1);
    view_->OnCommand(57643);
    EXPECT_TRUE(Native() == native) << "every atom back, to the bit";
}

TEST_F(ViewInput, AZoomDragScalesByTheExponentOfTheDistanceAndReturnsToTheRotateTool) {
    view_->SetTool(4);
    const double z0 = view_->zoom;
    Drag({200, 200}, {200, 150}, 5);
    EXPECT_NEAR(view_->zoom, z0 * std::exp(0.5), 1e-9);
    EXPECT_EQ(UndoName(), "Zoom");
    EXPECT_EQ(view_->GetTool(), 3);
    view_->OnCommand(57643);
    EXPECT_DOUBLE_EQ(view_->zoom, std::trunc(z0)) << "the undo step keeps whole pixels per angstrom";
}

TEST_F(ViewInput, ShortPressesAndPressesNoTrackerTakes) {
    const std::size_t steps = UndoCount();
    const hv::MatrixTemplate3D<double> before = Transform();
    // One pixel each way is within the threshold (squared distance 2 <= 3): no tracker.
    Drag({200, 150}, {201, 151});
    EXPECT_EQ(UndoCount(), steps);
    // Both buttons in one press: ignored.
    ui::SetKeyDown(ui::VK_MBUTTON, true);
    ui::SendMouse(window_, ui::WM_LBUTTONDOWN, 200, 150);
    ui::SendMouse(window_, ui::WM_MOUSEMOVE, 260, 150);
    EXPECT_EQ(view_->GetActiveTracker(), nullptr);
    ui::SendMouse(window_, ui::WM_LBUTTONUP, 260, 150);
    ui::SetKeyDown(ui::VK_MBUTTON, false);
    // A middle press with the select tool whose button is up again when the drag begins: no tracker row
    // applies, and the press ends without one.
    view_->SetTool(1);
    ui::SendMouse(window_, ui::WM_MBUTTONDOWN, 200, 150);
    ui::SetKeyDown(ui::VK_MBUTTON, false);
    ui::SendMouse(window_, ui::WM_MOUSEMOVE, 260, 150);
    EXPECT_EQ(view_->GetActiveTracker(), nullptr);
    ui::SendMouse(window_, ui::WM_MOUSEMOVE, 300, 150);
    ui::SendMouse(window_, ui::WM_MBUTTONUP, 300, 150);
    EXPECT_EQ(UndoCount(), steps);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Transform()[static_cast<std::size_t>(i)], before[static_cast<std::size_t>(i)]);
}

TEST_F(ViewInput, TheWheelZoomsByNotchesOrTurnsAboutAHeldAxis) {
    const double z0 = view_->zoom;
    ui::SendMouse(window_, ui::WM_MOUSEWHEEL, 200, 150, 360);
    EXPECT_NEAR(view_->zoom, z0 * 1.15, 1e-9) << "three notches are 15 %, not 1.05 cubed";
    ui::SendMouse(window_, ui::WM_MOUSEWHEEL, 200, 150, 60);
    EXPECT_NEAR(view_->zoom, z0 * 1.15, 1e-9) << "half a notch zooms nothing";
    const hv::MatrixTemplate3D<double> before = Transform();
    const std::size_t steps = UndoCount();
    ui::SendKey(window_, 'X', true);
    ui::SendMouse(window_, ui::WM_MOUSEWHEEL, 200, 150, 120);
    ui::SendKey(window_, 'X', false);
    ExpectTurned(before, Transform(), Point3D(1, 0, 0), 1 * kRadian);
    EXPECT_EQ(UndoCount(), steps + 1);
    EXPECT_EQ(UndoName(), "Rotate structure");
}

TEST_F(ViewInput, ClicksAndTheRubberBandSelect) {
    view_->SetTool(1);
    Atom* a = AtomAt(0);
    Atom* b = AtomAt(1);
    view_->RenderFrame();
    const Point pa = view_->ModelToScreen(a->GetXYZ(), false), pb = view_->ModelToScreen(b->GetXYZ(), false);
    Drag(pa, pa);
    EXPECT_TRUE(model_->IsAtomSelected(a, true));
    EXPECT_EQ(model_->GetNumAtomsSelected(true), 1);
    // Shift adds; a plain click leaves only the clicked atom.
    ui::SendKey(window_, ui::VK_SHIFT, true);
    Drag(pb, pb);
    ui::SendKey(window_, ui::VK_SHIFT, false);
    EXPECT_EQ(model_->GetNumAtomsSelected(true), 2);
    Drag(pb, pb);
    EXPECT_EQ(model_->GetNumAtomsSelected(true), 1);
    EXPECT_TRUE(model_->IsAtomSelected(b, true));
    // A band over the whole view selects every visible atom.
    Drag({1, 1}, {398, 298}, 3);
    EXPECT_EQ(model_->GetNumAtomsSelected(true), static_cast<std::int32_t>(model_->GetAtoms().size()));
    // The right button selects the atom under it unless it is selected already.
    model_->ClearSelection();
    ui::SendMouse(window_, ui::WM_RBUTTONDOWN, pa.x, pa.y);
    ui::SendMouse(window_, ui::WM_RBUTTONUP, pa.x, pa.y);
    EXPECT_TRUE(model_->IsAtomSelected(a, true));
}

TEST_F(ViewInput, TheKeyTable) {
    // The arrows: 5 degrees about y (left and right) and x (up and down); about z while Z is held. A run of
    // arrow keys is one undo step.
    struct Case {
        int key;
        bool z;
        Point3D axis;
        double degrees;
    } cases[] = {{39, false, {0, 1, 0}, 5},  {37, false, {0, 1, 0}, -5}, {40, false, {1, 0, 0}, 5},
                 {38, false, {1, 0, 0}, -5}, {39, true, {0, 0, 1}, 5},   {38, true, {0, 0, 1}, -5}};
    const std::size_t steps = UndoCount();
    for (const Case& c : cases) {
        const hv::MatrixTemplate3D<double> before = Transform();
        if (c.z) ui::SendKey(window_, 'Z', true);
        ui::SendKey(window_, c.key, true);
        ui::SendKey(window_, c.key, false);
        if (c.z) ui::SendKey(window_, 'Z', false);
        ExpectTurned(before, Transform(), c.axis, c.degrees * kRadian);
    }
    EXPECT_EQ(UndoCount(), steps + 1) << "merged";
    // Plus and minus: the integer part of z x 10 / 9 and of z x 9 / 10.
    view_->ZoomTo(100);
    ui::SendKey(window_, 187, true);
    EXPECT_EQ(view_->zoom, 111);
    ui::SendKey(window_, 189, true);
    EXPECT_EQ(view_->zoom, 99);
    EXPECT_EQ(UndoName(), "Zoom");
    // Temporary tools while a key is held.
    ASSERT_EQ(view_->GetTool(), 3);
    ui::SendKey(window_, 'S', true);
    EXPECT_EQ(view_->GetTool(), 1);
    ui::SendKey(window_, 'A', true);
    EXPECT_EQ(view_->GetTool(), 1) << "one temporary tool at a time";
    ui::SendKey(window_, 'A', false);
    ui::SendKey(window_, 'S', false);
    EXPECT_EQ(view_->GetTool(), 3);
    ui::SendKey(window_, ui::VK_CONTROL, true);
    EXPECT_EQ(view_->GetTool(), 2);
    ui::SendKey(window_, ui::VK_CONTROL, false);
    EXPECT_EQ(view_->GetTool(), 3);
    ui::SendKey(window_, 'V', true);
    EXPECT_EQ(view_->GetTool(), 3) << "V needs two selected atoms";
    ui::SendKey(window_, 'V', false);
    // Space cycles the display mode: ball and stick, cylinders, space filling, ribbons and cartoons
    // (caffeine's nitrogens keep it from counting as a small molecule), wire frame, sticks, and ball and
    // stick again.
    const int cycle[] = {2, 3, 5, 6, 0, 4, 1};
    ModelDisplayProperties* root = model_->GetDisplayProperties();
    ASSERT_EQ(root->displayMode, 1);
    for (int mode : cycle) {
        ui::SendKey(window_, 32, true);
        ui::SendKey(window_, 32, false);
        EXPECT_EQ(root->displayMode, mode);
    }
    EXPECT_EQ(UndoName(), "Change Model Type");
    // Ctrl+K: the delocalised-bond style.
    const std::uint8_t style = model_->GetDisplaySettings().displayDelocalizedSystems;
    ui::SendKey(window_, ui::VK_CONTROL, true);
    ui::SendKey(window_, 'K', true);
    ui::SendKey(window_, 'K', false);
    ui::SendKey(window_, ui::VK_CONTROL, false);
    EXPECT_NE(model_->GetDisplaySettings().displayDelocalizedSystems, style);
}

TEST_F(ViewInput, DisplayCommandsAreUndoableStepsThatChangeOneSetting) {
    ModelDisplaySettings& s = model_->GetDisplaySettings();
    ModelDisplayProperties* root = model_->GetDisplayProperties();
    struct Case {
        std::uint32_t id;
        const char* step;
        std::function<int()> value;
        int expected;
    };
    const Case cases[] = {
        {33551, "Change Model Type", [&] { return int(root->displayMode); }, 0},
        {33555, "Change Model Type", [&] { return int(root->displayMode); }, 3},
        {33559, "Show/Hide Atom Label", [&] { return int(root->symbolLabel); }, 1},
        {33560, "Show/Hide Serial Number", [&] { return int(root->serialLabel); }, 1},
        {33561, "Show/Hide VDW dots", [&] { return int(root->atomDots); }, 1},
        {33592, "Show/Hide Residue Label", [&] { return int(s.residueLabelDisplay); }, 1},
        {33567, "Use Perspective", [&] { return int(s.perspective); }, 1},
        {33568, "Use Depth Fading", [&] { return int(s.depthFading); }, 1},
        {33569, "Show Model Axes", [&] { return int(s.modelAxes); }, 1},
        {33570, "Show View Axes", [&] { return int(s.viewAxes); }, 1},
        {33566, "Change Stereo View", [&] { return int(s.showStereoView); }, 1},
        {33620, "Change Background Shape", [&] { return s.backgroundShape; }, 5},
        {33542, "Change Background Shape", [&] { return s.backgroundShape; }, 6},
        {33584, "Show/Hide Hydrogen atoms", [&] { return s.hydrogenAtomDisplay; }, 0},
        {33588, "Show/Hide Hydrogen bonds", [&] { return s.hydrogenBondDisplay; }, 1},
        {33590, "Show/Hide lone pairs", [&] { return s.lonePairDisplay; }, 0},
        {33572, "Change setting", [&] { return s.colorByType; }, 0},
        {32513, "", [&] { return view_->GetTool(); }, 1},
    };
    for (const Case& c : cases) {
        const int old = c.value();
        const std::size_t steps = UndoCount();
        EXPECT_TRUE(view_->OnCommand(c.id));
        EXPECT_EQ(c.value(), c.expected) << c.id;
        if (c.id != 33542) EXPECT_TRUE(view_->IsCommandChecked(c.id)) << c.id;
        if (!*c.step) continue;
        EXPECT_EQ(UndoCount(), steps + 1) << c.id;
        EXPECT_EQ(UndoName(), c.step) << c.id;
        view_->OnCommand(57643);
        EXPECT_EQ(c.value(), old) << "undo of " << c.id;
        view_->OnCommand(57644);
        EXPECT_EQ(c.value(), c.expected) << "redo of " << c.id;
    }
    // A value already set records no step.
    const std::size_t steps = UndoCount();
    view_->OnCommand(33555);
    EXPECT_EQ(UndoCount(), steps);
    // Ribbons are offered to a model that is not a small molecule; mode 7 has no command.
    view_->OnCommand(33556);
    EXPECT_EQ(root->displayMode, 5);
    view_->OnCommand(33558);
    EXPECT_EQ(root->displayMode, 5);
}

TEST_F(ViewInput, LeavingRedAndBlueStereoGivesTheBackgroundBackOnce) {
    ModelDisplaySettings& s = model_->GetDisplaySettings();
    const std::uint32_t user = s.backgroundColor;
    view_->OnCommand(33564);
    EXPECT_EQ(s.showStereoView, 3);
    EXPECT_EQ(s.backgroundColor, 0u) << "red and blue on black";
    view_->OnCommand(33564);
    EXPECT_EQ(s.backgroundColor, user);
    // A colour chosen afterwards survives later stereo changes.
    s.backgroundColor = 0x123456;
    view_->OnCommand(33566);
    view_->OnCommand(33566);
    EXPECT_EQ(s.backgroundColor, 0x123456u);
}

TEST_F(ViewInput, UndoAndRedoItemsNameTheStepAndRunIt) {
    bool enabled = true;
    model_->GetUndoSystem().Clear();
    EXPECT_EQ(view_->UndoItemText(false, enabled), u"&Undo\tCtrl+Z");
    EXPECT_FALSE(enabled);
    ui::SendKey(window_, 39, true);
    EXPECT_EQ(view_->UndoItemText(false, enabled), u"&Undo \"Rotate structure\"\tCtrl+Z");
    EXPECT_TRUE(enabled);
    const hv::MatrixTemplate3D<double> turned = Transform();
    // Ctrl+Z through the accelerators: the model's undo runs.
    ui::SendKey(window_, ui::VK_CONTROL, true);
    ui::SendKey(window_, 'Z', true);
    ui::SendKey(window_, 'Z', false);
    ui::SendKey(window_, ui::VK_CONTROL, false);
    EXPECT_NE(Transform()[0], turned[0]);
    EXPECT_EQ(view_->UndoItemText(true, enabled), u"&Redo \"Rotate structure\"\tCtrl+Shift+Z");
    EXPECT_TRUE(enabled);
    view_->OnCommand(57644);
    EXPECT_DOUBLE_EQ(Transform()[0], turned[0]);
}

TEST_F(ViewInput, HoverTextsNameTheAtomOrBondAndMeasureAgainstTheSelection) {
    // Atoms 1 C, 2 N, 3 C, 16 H of the caffeine table; figures by RDKit (tests/data/view/hover_measures.py).
    Atom* c1 = AtomAt(0);
    Atom* n2 = AtomAt(1);
    Atom* c3 = AtomAt(2);
    Atom* h16 = AtomAt(15);
    std::int32_t widest = 0;
    GetPreferenceSettings()->popupAtomType = false;
    EXPECT_EQ(BuildAtomHoverText(*model_, *n2, widest, nullptr), "N(2)");
    EXPECT_GT(widest, 0);
    model_->ToggleAtomSelection(c1, false);
    EXPECT_EQ(BuildAtomHoverText(*model_, *n2, widest, nullptr), "N(2)\r\nC-N: 1.441\xC3\x85");
    EXPECT_EQ(BuildAtomHoverText(*model_, *c3, widest, nullptr), "C(3)\r\nC,C: 2.507\xC3\x85");
    model_->ToggleAtomSelection(n2, false);
    EXPECT_EQ(BuildAtomHoverText(*model_, *c3, widest, nullptr), "C(3)\r\nC-N-C: 126.2\xC2\xB0");
    model_->ClearSelection();
    model_->ToggleAtomSelection(h16, false);
    model_->ToggleAtomSelection(c1, false);
    model_->ToggleAtomSelection(n2, false);
    EXPECT_EQ(BuildAtomHoverText(*model_, *c3, widest, nullptr),
              "C(3)\r\nH(16)-C(1)-N(2)-C(3): 119.7\xC2\xB0");
    // A bond: its name and length; with one more atom selected, the angle.
    Bond* bond = FindBondBetween(c1, n2);
    ASSERT_NE(bond, nullptr);
    model_->ClearSelection();
    EXPECT_EQ(BuildBondHoverText(*model_, *bond, widest, nullptr), "C(1)-N(2)\r\nLength: 1.441\xC3\x85");
    model_->ToggleAtomSelection(c3, false);
    EXPECT_EQ(BuildBondHoverText(*model_, *bond, widest, nullptr),
              "C(1)-N(2)\r\nLength: 1.441\xC3\x85\r\nC-N-C: 126.2\xC2\xB0");
    // Charges: a formal +1 alone, a partial charge beside a formal 0.
    c3->SetFormalCharge(1);
    c3->SetPartialCharge(1);
    model_->ClearSelection();
    EXPECT_EQ(BuildAtomHoverText(*model_, *c3, widest, nullptr), "C(3)\r\nFormal charge: +1");
    c3->SetFormalCharge(0);
    c3->SetPartialCharge(-0.25);
    EXPECT_EQ(BuildAtomHoverText(*model_, *c3, widest, nullptr),
              "C(3)\r\nFormal charge: 0\r\nDelocalized charge: -0.25");
    GetPreferenceSettings()->popupShow = false;
    EXPECT_EQ(BuildAtomHoverText(*model_, *c3, widest, nullptr), "");
    GetPreferenceSettings()->popupShow = true;
    GetPreferenceSettings()->popupAtomType = true;
    c3->SetPartialCharge(0);

    // Through the window: a move over an atom names it in the popup, once.
    ui::Windows().SetFocus(window_);
    view_->RenderFrame();
    const Point p = view_->ModelToScreen(n2->GetXYZ(), false);
    ui::SendMouse(window_, ui::WM_MOUSEMOVE, p.x, p.y);
    EXPECT_TRUE(view_->IsHoverPopupShown());
    EXPECT_EQ(view_->GetHoverText().substr(0, 4), "N(2)");
    const PortRect anchor = view_->GetHoverAnchor();
    EXPECT_EQ(anchor.top, anchor.bottom);
    EXPECT_GT(anchor.right, anchor.left);
    // Empty space takes the popup away.
    ui::SendMouse(window_, ui::WM_MOUSEMOVE, 1, 1);
    EXPECT_FALSE(view_->IsHoverPopupShown());
}

// The display-mode cycle of a small molecule skips ribbons and cartoons; ribbons while colouring by depth
// colour by element; the zoom keys' steps at their edges.
TEST_F(ViewInput, TheSmallMoleculesCycleRibbonsByDepthAndTheZoomStepsEdges) {
    WritePageFile("ethanol.mol", ReadWholeFile(std::string(VERANTH_TEST_DATA) + "/host/ethanol.mol"));
    ComPtr<CVeranthCtrl> small = Embed({{u"SRC", u"ethanol.mol"}});
    auto& view = *dynamic_cast<PartModelView*>(small->GetView());
    ModelDisplayProperties* root = small->GetModel()->GetDisplayProperties();
    ASSERT_TRUE(small->GetModel()->IsSmallMolecule());
    view.OnCommand(33551);
    ASSERT_EQ(root->displayMode, 0);
    for (int mode : {4, 1, 2, 3, 0}) {
        view.OnCommand(31746);
        EXPECT_EQ(root->displayMode, mode);
    }
    // Ribbons while colouring by depth: the colour scheme becomes by element.
    ModelDisplaySettings& s = model_->GetDisplaySettings();
    s.colorByType = 5;
    view_->OnCommand(33556);
    EXPECT_EQ(model_->GetDisplayProperties()->displayMode, 5);
    EXPECT_EQ(s.colorByType, 1);
    // Plus at 9.5: 10.555... truncates to 10; at 1: 1.11 truncates to 1, equal, so 2.
    struct Case {
        double from;
        int key;
        double to;
    } cases[] = {{9.5, 187, 10}, {1, 187, 2}, {100, 187, 111}, {100, 189, 90}, {10, 189, 9}};
    for (const Case& c : cases) {
        view_->SetZoom(c.from, true);
        ui::SendKey(window_, c.key, true);
        ui::SendKey(window_, c.key, false);
        EXPECT_EQ(view_->zoom, c.to) << c.from << " key " << c.key;
    }
}

// The measures of the hover texts against RDKit's on the same coordinates, run live: the bond length and a
// distance (GetBondLength), an angle (GetAngleDeg) and a dihedral (GetDihedralDeg), each as the popup rounds
// it.
TEST_F(ViewInput, HoverMeasuresEqualRdkitsOnTheSameCoordinates) {
    if (std::system("/usr/bin/python3 -c 'import rdkit' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "RDKit (Debian's python3-rdkit) is not installed";
    const std::string script = std::string(VERANTH_TEST_DATA) + "/view/hover_measures.py";
    FILE* pipe = ::popen(("/usr/bin/python3 '" + script + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::map<std::string, std::string> rdkit; // "angle 1-2-3" -> "126.2"
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        const std::size_t cut = text.rfind(' ');
        if (cut != std::string::npos) rdkit[text.substr(0, cut)] = text.substr(cut + 1);
    }
    ASSERT_EQ(::pclose(pipe), 0);
    ASSERT_EQ(rdkit.size(), 5u);
    // Serial numbers of the caffeine table, the hovered atom last; a bond's atoms as the first two.
    struct Case {
        std::vector<int> selected;
        int hovered;
        std::string measure, expected; // the RDKit line and the popup's measure line before the figure
    } cases[] = {
        {{1}, 2, "bond 1-2", "C-N: "},
        {{1}, 3, "distance 1,3", "C,C: "},
        {{1, 2}, 3, "angle 1-2-3", "C-N-C: "},
        {{2, 1}, 15, "angle 15-1-2", "H-C-N: "},
        {{1, 2}, 15, "angle 15-1-2", "H-C-N: "},
        {{2, 1}, 3, "angle 1-2-3", "C-N-C: "},
        {{16, 1, 2}, 3, "dihedral 16-1-2-3", "H(16)-C(1)-N(2)-C(3): "},
    };
    GetPreferenceSettings()->popupAtomType = false;
    std::int32_t widest = 0;
    for (const Case& c : cases) {
        model_->ClearSelection();
        for (int serial : c.selected)
            model_->ToggleAtomSelection(AtomAt(serial - 1), false);
        const std::string text = BuildAtomHoverText(*model_, *AtomAt(c.hovered - 1), widest, nullptr);
        const std::string unit =
            c.measure.starts_with("angle") || c.measure.starts_with("dihedral") ? "\xC2\xB0" : "\xC3\x85";
        EXPECT_NE(text.find("\r\n" + c.expected + rdkit.at(c.measure) + unit), std::string::npos)
            << c.measure << ": RDKit " << rdkit.at(c.measure) << ", the popup " << text;
    }
    // The bond's own popup: its length.
    model_->ClearSelection();
    Bond* bond = FindBondBetween(AtomAt(0), AtomAt(1));
    ASSERT_NE(bond, nullptr);
    EXPECT_NE(BuildBondHoverText(*model_, *bond, widest, nullptr).find("Length: " + rdkit.at("bond 1-2")),
              std::string::npos);
    GetPreferenceSettings()->popupAtomType = true;
}

} // namespace
