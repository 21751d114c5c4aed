#include "model/geometry/MeasurementList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "compat/ui/HeadlessBackend.h"
#include "model/containers/ViewableModel.h"
#include "model/geometry/PointGeometry.h"
#include "model/objects/Atom.h"
#include "platform/ErrorCodes.h"

namespace {

// A four-atom chain 0-1-2-3, a hydrogen 4 on atom 2, and an unconnected atom 5.
class MeasurementTest : public ::testing::Test {
protected:
    void SetUp() override {
        compat::ui::Headless().Reset();
        ResetStoredError();
        const Point3D at[] = {{0, 0, 0},       {1.5, 0, 0},     {2.0, 1.4, 0},
                              {3.5, 1.4, 0.6}, {1.6, 2.2, 0.5}, {9, 1, 2}};
        const char* symbols[] = {"C", "C", "C", "C", "H", "O"};
        for (int i = 0; i < 6; ++i) {
            Atom* atom = model.CreateAtom();
            atom->SetSymbol(symbols[i]);
            atom->SetXYZ(at[i]);
            atom->SetSerialNumber(i + 1);
            a.push_back(atom);
        }
        for (auto [x, y] : {std::pair{0, 1}, {1, 2}, {2, 3}, {2, 4}})
            model.CreateBond(a[x], a[y]);
    }
    std::vector<Point3D> Positions() const {
        std::vector<Point3D> out;
        for (Atom* atom : a)
            out.push_back(atom->GetXYZ());
        return out;
    }
    static void ExpectSame(const std::vector<Point3D>& p, const std::vector<Point3D>& q) {
        ASSERT_EQ(p.size(), q.size());
        for (std::size_t i = 0; i < p.size(); ++i) {
            EXPECT_EQ(p[i].x, q[i].x) << i;
            EXPECT_EQ(p[i].y, q[i].y) << i;
            EXPECT_EQ(p[i].z, q[i].z) << i;
        }
    }
    ViewableModel model;
    std::vector<Atom*> a;
};

TEST_F(MeasurementTest, FindMatchesEitherDirectionAndAddRefusesDuplicates) {
    MeasurementList& list = model.GetMeasurements();
    ASSERT_TRUE(list.AddShown(model, a[0], a[1]));
    ASSERT_TRUE(list.AddShown(model, a[0], a[1], a[2]));
    ASSERT_TRUE(list.AddShown(model, a[0], a[1], a[2], a[3]));
    EXPECT_FALSE(list.AddShown(model, a[1], a[0]));                    // duplicate, reversed
    EXPECT_FALSE(list.Add(model, nullptr, a[1], a[2], nullptr, true)); // first atom missing
    EXPECT_FALSE(list.Add(model, a[0], a[1], nullptr, a[3], true));    // a gap before the fourth atom
    ASSERT_EQ(list.records.size(), 3u);

    struct Case {
        std::vector<int> atoms;
        int record; // -1: none
    };
    const std::vector<Case> cases = {
        {{1, 0}, 0},  {{0, 1}, 0},     {{2, 1, 0}, 1},     {{3, 2, 1, 0}, 2},
        {{0, 2}, -1}, {{1, 0, 2}, -1}, {{0, 1, 3, 2}, -1},
    };
    for (const Case& c : cases) {
        Atom* t[4] = {nullptr, nullptr, nullptr, nullptr};
        for (std::size_t i = 0; i < c.atoms.size(); ++i)
            t[i] = a[c.atoms[i]];
        const MeasurementRecord* found = list.Find(t[0], t[1], t[2], t[3]);
        EXPECT_EQ(found, c.record < 0 ? nullptr : &list.records[c.record])
            << c.atoms.size() << " " << c.atoms[0];
    }
    EXPECT_TRUE(list.records[0].visible);
    EXPECT_NEAR(list.records[0].value, 1.5, 1e-12);
}

TEST_F(MeasurementTest, RecordTargetsAndValues) {
    MeasurementRecord r;
    r.SetAtoms(a[0], nullptr, a[1]);
    EXPECT_EQ(r.atoms.size(), 2u);
    EXPECT_EQ(r.target, -1.0);
    r.SetAtoms(a[0], a[1], a[2]);
    EXPECT_EQ(r.target, 181.0);
    r.SetAtoms(a[0], a[1], a[2], a[3]);
    EXPECT_EQ(r.target, 181.0);
    r.atoms.resize(1);
    r.value = 7.0;
    EXPECT_FALSE(r.UpdateValue());
    EXPECT_EQ(r.value, 7.0);

    // Four atoms: reversed when serial(A3) < serial(A2), or equal with serial(A4) < serial(A1).
    EXPECT_TRUE(NeedsReversal(a[3], a[2], a[1], a[0]));
    EXPECT_FALSE(NeedsReversal(a[0], a[1], a[2], a[3]));
    EXPECT_TRUE(NeedsReversal(a[2], a[1], a[0], nullptr));
    EXPECT_TRUE(NeedsReversal(a[1], a[0], nullptr, nullptr));
}

// Sets each kind of measurement inside an undo command: the value is reached, only the atoms on the far
// side move, and one undo restores every position exactly.
TEST_F(MeasurementTest, SettingValuesMovesTheRightAtomsAndUndoesExactly) {
    struct Case {
        const char* name;
        std::vector<int> atoms;
        double value;
        std::vector<int> moved;
    };
    const std::vector<Case> cases = {
        // A distance moves A2's side and every unconnected molecule.
        {"distance", {0, 1}, 2.2, {1, 2, 3, 4, 5}},
        {"angle", {0, 1, 2}, 100.0, {2, 3, 4}},
        {"dihedral", {0, 1, 2, 3}, -60.0, {2, 3, 4}},
        {"dihedral through 180", {0, 1, 2, 3}, 175.0, {2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Point3D> before = Positions();
        MeasurementRecord r;
        Atom* t[4] = {nullptr, nullptr, nullptr, nullptr};
        for (std::size_t i = 0; i < c.atoms.size(); ++i)
            t[i] = a[c.atoms[i]];
        r.SetAtoms(t[0], t[1], t[2], t[3]);

        UndoRedoSys3D& undo = model.GetUndoSystem();
        undo.BeginCommand("Set");
        r.ApplyValue(model, c.value);
        undo.EndCommand(false);
        EXPECT_NEAR(r.value, c.value, 1e-9);

        const std::vector<Point3D> after = Positions();
        for (int i = 0; i < 6; ++i) {
            const bool expectMoved = std::find(c.moved.begin(), c.moved.end(), i) != c.moved.end();
            const bool moved = (after[i] - before[i]).Length() > 1e-12;
            // The rotation axis passes through A3 for a dihedral: A3 stays where it is.
            if (c.atoms.size() == 4 && i == 2) continue;
            EXPECT_EQ(moved, expectMoved) << "atom " << i;
        }
        // Bond lengths on the moving side are kept.
        EXPECT_NEAR(AtomDistance(a[2], a[4]), (before[2] - before[4]).Length(), 1e-9);

        undo.Undo(1);
        ExpectSame(Positions(), before);
        undo.Redo(1);
        ExpectSame(Positions(), after);
        undo.Undo(1);
    }
}

TEST_F(MeasurementTest, DihedralAboutABondAlongTheZAxisReachesItsValue) {
    // The central bond points along +Z and along -Z; either way the dihedral becomes what was asked.
    for (double up : {1.0, -1.0}) {
        SCOPED_TRACE(up);
        a[0]->SetXYZ(1.4, 0, 0);
        a[1]->SetXYZ(0, 0, 0);
        a[2]->SetXYZ(0, 0, 1.5 * up);
        a[3]->SetXYZ(1.0, 1.0, 2.0 * up);
        a[4]->SetXYZ(-1.0, 0.2, 1.9 * up);
        for (double target : {60.0, -120.0}) {
            MoveToDihedral(model, a[0], a[1], a[2], a[3], target);
            EXPECT_NEAR(DihedralAngleDegrees(a[0], a[1], a[2], a[3]), target, 1e-9);
        }
    }
}

TEST_F(MeasurementTest, DegenerateOrNonFiniteRequestsMoveNothing) {
    const std::vector<Point3D> before = Positions();
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    UndoRedoSys3D& undo = model.GetUndoSystem();
    undo.BeginCommand("Set");
    MoveToDistance(model, a[0], a[1], inf);
    MoveToDistance(model, a[0], a[1], nan);
    MoveToAngle(model, a[0], a[1], a[2], nan);
    MoveToDihedral(model, a[0], a[1], a[2], a[3], inf);
    MoveToAngle(model, a[0], a[1], a[2], AtomAngleDegrees(a[0], a[1], a[2])); // already there
    EXPECT_EQ(undo.GetOpenActionCount(), 0u);
    undo.EndCommand(false);
    ExpectSame(Positions(), before);

    // Collinear atoms give no rotation axis.
    a[2]->SetXYZ(3.0, 0, 0);
    const std::vector<Point3D> collinear = Positions();
    MoveToAngle(model, a[0], a[1], a[2], 90.0);
    ExpectSame(Positions(), collinear);

    // Coincident atoms: the distance grows along x.
    a[1]->SetXYZ(0, 0, 0);
    MoveToDistance(model, a[0], a[1], 1.25);
    EXPECT_NEAR(a[1]->GetXYZ().x, 1.25, 1e-12);
    EXPECT_NEAR(AtomDistance(a[0], a[1]), 1.25, 1e-12);
}

TEST_F(MeasurementTest, DistanceInARingMovesOnlyTheSecondAtomAndOtherMolecules) {
    model.CreateBond(a[3], a[0]); // ring 0-1-2-3
    const std::vector<Point3D> before = Positions();
    MoveToDistance(model, a[0], a[1], 1.9);
    EXPECT_NEAR(AtomDistance(a[0], a[1]), 1.9, 1e-12);
    for (int i : {0, 2, 3, 4})
        EXPECT_EQ((Positions()[i] - before[i]).Length(), 0.0) << i;
    EXPECT_GT((Positions()[5] - before[5]).Length(), 0.0);
}

// Finite targets whose moves would overflow a coordinate never leave a coordinate that is not finite; a
// move that cannot be made finitely moves nothing and records nothing.
TEST_F(MeasurementTest, MovesThatWouldOverflowACoordinateMoveNothing) {
    a[5]->SetXYZ(1.7e308, 0, 0);
    a[3]->SetXYZ(3.5, 1.4, 1.7e308);
    const std::vector<Point3D> before = Positions();
    UndoRedoSys3D& undo = model.GetUndoSystem();
    undo.BeginCommand("Set");
    MoveToDistance(model, a[0], a[1], 1.7e308); // the unconnected atom would leave the doubles
    EXPECT_EQ(undo.GetOpenActionCount(), 0u);
    ExpectSame(Positions(), before);
    MoveToAngle(model, a[0], a[1], a[2], 10.0);
    MoveToDihedral(model, a[0], a[1], a[2], a[3], 100.0);
    MoveToDihedral(model, a[3], a[2], a[1], a[0], -100.0);
    undo.EndCommand(false);
    for (const Point3D& p : Positions())
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    undo.Undo(1);
    ExpectSame(Positions(), before);
}

} // namespace
