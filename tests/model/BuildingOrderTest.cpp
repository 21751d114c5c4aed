#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ModelSetTestModel.h"
#include "model/building/CalcSortBuilder.h"
#include "model/geometry/PointGeometry.h"
#include "model/geometry/RingPerception.h"

namespace {

class BuildingOrderTest : public ::testing::Test {
protected:
    // Atoms with serial numbers from 1 at the given positions, then the bonds.
    void Build(std::initializer_list<const char*> symbols, std::initializer_list<std::pair<int, int>> bonds,
               std::initializer_list<Point3D> at) {
        model.Build(symbols, bonds);
        int i = 0;
        for (const Point3D& p : at)
            model.GetAtom(i++)->SetXYZ(p);
        MarkRingsDirty(model);
    }
    Atom* BySerial(int serial) {
        for (Atom* atom : model.GetAtoms())
            if (atom->GetSerialNumber() == serial) return atom;
        return nullptr;
    }
    std::vector<int> Serials() {
        std::vector<int> out;
        for (const Atom* atom : model.GetAtoms())
            out.push_back(atom->GetSerialNumber());
        return out;
    }
    // Every atom's references stand before it.
    void ExpectReferencesBefore() {
        for (const Atom* atom : model.GetAtoms())
            for (const Atom* reference :
                 {atom->GetDistanceAtom(), atom->GetAngleAtom(), atom->GetDihedralAtom()})
                if (reference) EXPECT_LT(reference->GetIndex(), atom->GetIndex()) << atom->GetSerialNumber();
    }

    TestTable model;
};

TEST_F(BuildingOrderTest, AnEmptySetOrAStartAtTheEndChangesNothing) {
    CalcSortBuilder empty(model, 0);
    EXPECT_EQ(empty.BuildZMatrixOrder(0), nullptr);
    Build({"C", "O"}, {{0, 1}}, {{0, 0, 0}, {1.4, 0, 0}});
    Atom* o = model.GetAtom(1);
    o->SetDistanceAtom(nullptr);
    o->SetZMatrixDistance(7.0);
    CalcSortBuilder builder(model, 0);
    EXPECT_EQ(builder.BuildZMatrixOrder(2), nullptr);
    EXPECT_EQ(o->GetDistanceAtom(), nullptr);
    EXPECT_EQ(o->GetZMatrixDistance(), 7.0);
}

// A-B-C-D: the order starts inside the chain (B), the first three atoms refer to the atoms before them, and
// D is defined from C, B and A by a dihedral; the values equal Open Babel's z-matrix of the same chain.
TEST_F(BuildingOrderTest, AChainsInternalCoordinatesMatchOpenBabelsZMatrix) {
    std::ifstream in(std::string(VERANTH_TEST_DATA) + "/building_order_peer.txt");
    ASSERT_TRUE(in) << "building_order_peer.txt";
    std::string line;
    int chains = 0;
    while (std::getline(in, line)) {
        if (line.rfind("chain ", 0) != 0) continue;
        const std::string name = line.substr(6);
        SCOPED_TRACE(name);
        TestTable chain;
        double zmat[6] = {};
        while (std::getline(in, line) && line != "end") {
            std::istringstream row(line);
            std::string tag;
            row >> tag;
            if (tag == "xyz") {
                std::string symbol;
                Point3D p;
                row >> symbol >> p.x >> p.y >> p.z;
                chain.Add(symbol.c_str(), chain.GetNumAtoms() + 1)->SetXYZ(p);
            } else if (tag == "zmat") {
                for (double& v : zmat)
                    row >> v;
            }
        }
        ASSERT_EQ(chain.GetNumAtoms(), 4);
        for (int i = 0; i < 3; ++i)
            chain.CreateBond(chain.GetAtom(i), chain.GetAtom(i + 1));
        Atom* a = chain.GetAtom(0);
        Atom* b = chain.GetAtom(1);
        Atom* c = chain.GetAtom(2);
        Atom* d = chain.GetAtom(3);
        EXPECT_EQ(SortAtomsForZMatrix(chain, chain.GetAtom(0), 0), nullptr);
        // B (internal, lowest serial) first, then C, then the two ends.
        EXPECT_EQ(chain.GetAtom(0), b);
        EXPECT_EQ(chain.GetAtom(1), c);
        EXPECT_EQ(b->GetDistanceAtom(), nullptr);
        EXPECT_EQ(c->GetDistanceAtom(), b);
        EXPECT_EQ(c->GetAngleAtom(), nullptr);
        EXPECT_EQ(a->GetDistanceAtom(), b); // bonded to the first atom
        EXPECT_EQ(a->GetAngleAtom(), c);
        EXPECT_EQ(d->GetDistanceAtom(), c);
        EXPECT_EQ(d->GetAngleAtom(), b);
        EXPECT_EQ(d->GetDihedralAtom(), a);
        EXPECT_EQ(d->GetDihedralKind(), 0);
        EXPECT_NEAR(a->GetZMatrixDistance(), zmat[0], 1e-4);
        EXPECT_NEAR(c->GetZMatrixDistance(), zmat[1], 1e-4);
        EXPECT_NEAR(a->GetZMatrixAngle(), zmat[2], 0.01);
        EXPECT_NEAR(d->GetZMatrixDistance(), zmat[3], 1e-4);
        EXPECT_NEAR(d->GetZMatrixAngle(), zmat[4], 0.01);
        EXPECT_NEAR(std::remainder(d->GetZMatrixDihedral() - zmat[5], 360.0), 0.0, 0.01);
        ++chains;
    }
    EXPECT_EQ(chains, 3);
}

TEST_F(BuildingOrderTest, TheSecondPlacedNeighbourOfABranchPointBecomesASecondAngleReference) {
    // Isobutane's skeleton: C1 centre with C2, C3, C4; the third neighbour is defined by two angles.
    Build({"C", "C", "C", "C"}, {{0, 1}, {0, 2}, {0, 3}},
          {{0, 0, 0}, {1.5, 0, 0}, {-0.5, 1.4, 0}, {-0.5, -0.7, 1.2}});
    EXPECT_EQ(SortAtomsForZMatrix(model, model.GetAtom(0), 0), nullptr);
    Atom* last = model.GetAtom(3);
    ASSERT_NE(last->GetDihedralAtom(), nullptr);
    EXPECT_EQ(last->GetDistanceAtom(), BySerial(1));
    EXPECT_EQ(last->GetDihedralKind() == 0, false);
    EXPECT_NE(FindBondBetween(last->GetDihedralAtom(), BySerial(1)), nullptr);
    EXPECT_NEAR(last->GetZMatrixDihedral(), AtomAngleDegrees(last, BySerial(1), last->GetDihedralAtom()),
                1e-9);
    ExpectReferencesBefore();
}

TEST_F(BuildingOrderTest, EqualCandidatesGoByLowerSerialNumber) {
    // Ethane-like C-C with two equal terminal oxygens on each side, serials out of list order.
    model.Add("C", 5);
    model.Add("O", 9);
    model.Add("O", 3);
    model.CreateBond(model.GetAtom(0), model.GetAtom(1));
    model.CreateBond(model.GetAtom(0), model.GetAtom(2));
    model.GetAtom(1)->SetXYZ({1.4, 0, 0});
    model.GetAtom(2)->SetXYZ({-0.5, 1.3, 0});
    EXPECT_EQ(SortAtomsForZMatrix(model, model.GetAtom(0), 0), nullptr);
    EXPECT_EQ(Serials(), (std::vector<int>{5, 3, 9}));
}

TEST_F(BuildingOrderTest, ASecondMoleculeStartsFromTheNearestPlacedHeavyAtomBeforeIt) {
    Build({"C", "O", "N", "C"}, {{0, 1}, {2, 3}}, {{0, 0, 0}, {1.4, 0, 0}, {5, 0, 0}, {6.4, 0.3, 0}});
    EXPECT_EQ(SortAtomsForZMatrix(model, model.GetAtom(0), 0), nullptr);
    // The first molecule, then the second; its first atom is defined from a heavy atom of the first.
    EXPECT_EQ(model.GetAtom(0)->GetFragment(), model.GetAtom(1)->GetFragment());
    Atom* start = model.GetAtom(2);
    ASSERT_NE(start->GetDistanceAtom(), nullptr);
    EXPECT_TRUE(start->GetDistanceAtom()->IsHeavyAtom());
    EXPECT_LT(start->GetDistanceAtom()->GetIndex(), 2);
    EXPECT_EQ(FindBondBetween(start, start->GetDistanceAtom()), nullptr);
    ExpectReferencesBefore();
}

TEST_F(BuildingOrderTest, InModeRectifyingHydrogensFollowTheOtherAtoms) {
    // Methanol: C1, O2, H3 (rectifying mark: stands for an open valence), H4 on O.
    Build({"C", "H", "O", "H"}, {{0, 1}, {0, 2}, {2, 3}},
          {{0, 0, 0}, {-0.4, 1.0, 0}, {1.4, 0, 0}, {1.7, 0.9, 0}});
    model.GetAtom(1)->rectifyingMark = 1;
    EXPECT_EQ(SortAtomsForZMatrix(model, model.GetAtom(0), 1), nullptr);
    EXPECT_EQ(model.GetAtom(3)->GetSerialNumber(), 2);
    // Without the mode the rectifying hydrogen is an ordinary terminal hydrogen.
    TestTable plain;
    plain.Build({"C", "H", "O", "H"}, {{0, 1}, {0, 2}, {2, 3}});
    plain.GetAtom(1)->rectifyingMark = 1;
    EXPECT_EQ(SortAtomsForZMatrix(plain, plain.GetAtom(0), 0), nullptr);
    EXPECT_NE(plain.GetAtom(3)->GetSerialNumber(), 2);
}

TEST_F(BuildingOrderTest, ASecondRunKeepsTheDefinitionsThatStillHold) {
    Build({"C", "C", "C", "C", "O"}, {{0, 1}, {1, 2}, {2, 3}, {3, 4}},
          {{0, 0, 0}, {1.5, 0, 0}, {2, 1.4, 0}, {3.5, 1.4, 0.3}, {4.1, 2.6, 0.2}});
    EXPECT_EQ(SortAtomsForZMatrix(model, model.GetAtom(0), 0), nullptr);
    ExpectReferencesBefore();
    std::vector<double> values;
    for (Atom* atom : model.GetAtoms()) {
        // A value the second run would overwrite if it defined the atom afresh.
        atom->SetZMatrixDihedral(atom->GetZMatrixDihedral() + 0.5);
        values.push_back(atom->GetZMatrixDihedral());
    }
    const std::vector<int> order = Serials();
    EXPECT_EQ(SortAtomsForZMatrix(model, model.GetAtom(0), 0), nullptr);
    EXPECT_EQ(Serials(), order);
    for (int i = 0; i < model.GetNumAtoms(); ++i)
        EXPECT_EQ(model.GetAtom(i)->GetZMatrixDihedral(), values[static_cast<std::size_t>(i)]);
}

TEST_F(BuildingOrderTest, RingAtomsComeFirstAndEveryAtomFollowsItsReferences) {
    // Methylcyclopentane with a hydroxyl: the ring is ordered before the substituents.
    Build({"O", "C", "C", "C", "C", "C", "C"}, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 2}},
          {{-2.2, 0, 0},
           {-1.2, 0.8, 0},
           {0, 0, 0},
           {0.4, -1.3, 0.4},
           {1.9, -1.3, 0.3},
           {2.2, 0.1, -0.2},
           {1.0, 0.9, 0.1}});
    EXPECT_EQ(SortAtomsForZMatrix(model, model.GetAtom(0), 0), nullptr);
    for (int i = 0; i < 5; ++i)
        EXPECT_GT(model.GetAtom(i)->GetRingState(), 0) << i;
    ExpectReferencesBefore();
    // Every definition reproduces the positions.
    std::vector<Point3D> before;
    for (Atom* atom : model.GetAtoms())
        before.push_back(atom->GetXYZ());
    for (int i = 3; i < model.GetNumAtoms(); ++i)
        model.GetAtom(i)->PlaceFromInternalCoordinates();
    for (int i = 0; i < model.GetNumAtoms(); ++i)
        EXPECT_NEAR((model.GetAtom(i)->GetXYZ() - before[static_cast<std::size_t>(i)]).Length(), 0.0, 1e-6)
            << i;
}

} // namespace
