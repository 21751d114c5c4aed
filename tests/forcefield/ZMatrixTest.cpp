// The ring-block optimiser's atom set, the placement order of a block's atoms with their reference atoms,
// and the z-matrix built over them: values, sides and the geometry placed from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <stdlib.h>

#include "forcefield/build/vrtZMatrix.h"
#include "parameters/CqvTblElement.h"
#include "parameters/ForceFieldTables.h"
#include "tests/support/BuildFolders.h"
#include "tests/support/RingBlockFixture.h"

namespace {

using ringblock::AtomSpec;
using ringblock::Block;
using ringblock::BondSpec;
using ringblock::Polygon;
using ringblock::RingBonds;

class ZMatrixTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CqvParamters::Initialize(testsupport::DataFolder(), true, nullptr); }
    static void TearDownTestSuite() { DestroyParameterSet(); }
};

double Distance(vrtAtom* a, vrtAtom* b) {
    return a->GetXYZ().DistanceTo(b->GetXYZ());
}

double Torsion(vrtAtom* a, vrtAtom* b, vrtAtom* c, vrtAtom* d) {
    return DihedralAngle(a->GetXYZ(), b->GetXYZ(), c->GetXYZ(), d->GetXYZ()) * 57.29577951308232;
}

// Orders the block as the z-matrix builder does and checks that every atom comes once, that every
// reference stands before its atom and that each distance atom is bonded to its atom when the block is
// connected.
void ExpectSoundOrder(Block& block, bool connected, const std::string& label) {
    vrtZMatrix zmatrix(block.opter.get());
    zmatrix.BuildZMatrix();
    const auto& list = block.opter->atoms;
    ASSERT_EQ(static_cast<int>(list.size()), block.size()) << label;
    std::set<vrtAtom*> seen(list.begin(), list.end());
    EXPECT_EQ(static_cast<int>(seen.size()), block.size()) << label;
    auto position = [&list](const VrtAtom* atom) {
        return static_cast<int>(std::find(list.begin(), list.end(), atom) - list.begin());
    };
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        vrtAtom* x = list[static_cast<std::size_t>(i)];
        const int references = (x->distanceAtom ? 1 : 0) + (x->angleAtom ? 1 : 0) + (x->dihedralAtom ? 1 : 0);
        EXPECT_EQ(references, std::min(i, 3)) << label << " atom " << x->serialNumber << " at " << i;
        for (const VrtAtom* r : {x->distanceAtom, x->angleAtom, x->dihedralAtom})
            if (r) EXPECT_LT(position(r), i) << label << " atom " << x->serialNumber;
        if (connected && x->distanceAtom)
            EXPECT_NE(x->FindBondTo(x->distanceAtom), nullptr) << label << " atom " << x->serialNumber;
        if (x->angleAtom) EXPECT_NE(x->distanceAtom, x->angleAtom) << label;
        if (x->dihedralAtom) EXPECT_NE(x->dihedralAtom, x->angleAtom) << label;
    }
    if (!list.empty() && block.opter->atoms.size() > 1) {
        const bool anyRing =
            std::any_of(list.begin(), list.end(), [](vrtAtom* a) { return a->ringState > 0; });
        if (anyRing) EXPECT_GT(list.front()->ringState, 0) << label << ": the first atom is a ring atom";
    }
}

TEST_F(ZMatrixTest, OrderingPlacesEveryAtomOnceAfterItsReferences) {
    struct Case {
        std::string label;
        std::vector<AtomSpec> atoms;
        std::vector<BondSpec> bonds;
        bool connected;
    };
    std::vector<Case> cases;
    cases.push_back({"one atom", {{"C", 0, 0, ""}}, {}, true});
    cases.push_back({"cyclopropane", Polygon(3, "C", "C Cyclopropane"), RingBonds(3), true});
    cases.push_back({"cyclohexane", Polygon(6, "C", "C Alkane"), RingBonds(6), true});
    // A ring with a chain on it, the chain atoms listed first so that the ring must still lead.
    {
        std::vector<AtomSpec> atoms{{"C", 0, 4, "C Alkane"}, {"O", 0, 2.6, "O Ether"}};
        for (const AtomSpec& a : Polygon(5, "C", "C Alkane"))
            atoms.push_back(a);
        std::vector<BondSpec> bonds{{0, 1, 1}, {1, 2, 1}};
        for (const BondSpec& b : RingBonds(5, 2))
            bonds.push_back(b);
        cases.push_back({"methoxycyclopentane", atoms, bonds, true});
    }
    // Two fused six-rings (decalin) and a bridged bicycle (norbornane).
    {
        std::vector<AtomSpec> atoms = Polygon(6, "C", "C Alkane");
        const double w = atoms[1].x - atoms[5].x;
        for (int i : {1, 2, 3, 4})
            atoms.push_back({"C", atoms[static_cast<std::size_t>(i == 1 ? 1 : i)].x + w,
                             atoms[static_cast<std::size_t>(i)].y, "C Alkane"});
        std::vector<BondSpec> bonds = RingBonds(6);
        for (const BondSpec& b : std::vector<BondSpec>{{1, 6, 1}, {6, 7, 1}, {7, 8, 1}, {8, 9, 1}, {9, 2, 1}})
            bonds.push_back(b);
        cases.push_back({"decalin", atoms, bonds, true});
        std::vector<AtomSpec> nb = Polygon(6, "C", "C Alkane");
        nb.push_back({"C", 0, 0, "C Alkane"});
        std::vector<BondSpec> nbBonds = RingBonds(6);
        nbBonds.push_back({0, 6, 1});
        nbBonds.push_back({3, 6, 1});
        cases.push_back({"norbornane", nb, nbBonds, true});
    }
    cases.push_back({"butane",
                     {{"C", 0, 0, ""}, {"C", 1.3, 0.75, ""}, {"C", 2.6, 0, ""}, {"C", 3.9, 0.75, ""}},
                     {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}},
                     true});
    // Two pieces that no bond joins: the second is still ordered.
    cases.push_back({"two pieces",
                     {{"C", 0, 0, ""}, {"C", 1.5, 0, ""}, {"O", 5, 0, ""}, {"O", 6.2, 0, ""}},
                     {{0, 1, 1}, {2, 3, 2}},
                     false});
    // The same behind four atoms of another block: the block's atoms stand beyond their list's length in
    // the converter's list, where no search for a hint may go.
    cases.push_back({"two pieces behind another block",
                     {{"N", 0, 5, "", 1},
                      {"N", 1, 5, "", 1},
                      {"N", 2, 5, "", 1},
                      {"N", 3, 5, "", 1},
                      {"C", 0, 0, ""},
                      {"C", 1.5, 0, ""},
                      {"O", 5, 0, ""},
                      {"O", 6.2, 0, ""}},
                     {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}, {6, 7, 2}},
                     false});
    for (Case& c : cases) {
        Block block(c.atoms, c.bonds);
        ExpectSoundOrder(block, c.connected, c.label);
    }
}

TEST_F(ZMatrixTest, ReferencesOfTheFirstThreeAtoms) {
    // The third atom takes position 0 as its distance atom only when bonded to it.
    for (bool thirdOnFirst : {true, false}) {
        Block block({{"C", 0, 0, ""}, {"C", 1.5, 0, ""}, {"C", 0, 1.5, ""}},
                    {{0, 1, 1}, {thirdOnFirst ? 0 : 1, 2, 1}});
        vrtGetNextAtom order(block.opter.get());
        auto& list = block.opter->atoms;
        for (vrtAtom* atom : list)
            atom->placed = 1;
        order.AssignReferenceAtoms(list[0], nullptr);
        order.AssignReferenceAtoms(list[1], nullptr);
        order.AssignReferenceAtoms(list[2], nullptr);
        EXPECT_EQ(list[0]->distanceAtom, nullptr);
        EXPECT_EQ(list[1]->distanceAtom, list[0]);
        EXPECT_EQ(list[1]->angleAtom, nullptr);
        EXPECT_EQ(list[2]->distanceAtom, thirdOnFirst ? list[0] : list[1]);
        EXPECT_EQ(list[2]->angleAtom, thirdOnFirst ? list[1] : list[0]);
        EXPECT_EQ(list[2]->dihedralKind, 0);
    }
}

TEST_F(ZMatrixTest, QueueTakesNeighboursInReverseBondOrderBehindEqualPriorities) {
    // A centre with three chain neighbours, one of them already queued from another placed atom.
    Block block({{"C", 0, 0, ""}, {"C", 1, 0, ""}, {"C", 0, 1, ""}, {"C", -1, 0, ""}, {"C", 2, 1, ""}},
                {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {1, 4, 1}, {2, 4, 1}});
    vrtGetNextAtom order(block.opter.get());
    block[4]->placed = 1;
    order.InitQueue();
    ASSERT_EQ(order.candidates.size(), 2u); // atoms 1 and 2, each from atom 4
    block[0]->placed = 0;
    order.UpdateQueue(block[0]);
    std::vector<int> serials, anchors;
    for (const auto& entry : order.candidates) {
        serials.push_back(entry.atom->serialNumber);
        anchors.push_back(entry.anchor->serialNumber);
    }
    // Ring atoms (1, 2: on the 0-1-4-2 ring) lead; 0's neighbours enter last-bond first behind them.
    EXPECT_EQ(serials, (std::vector<int>{2, 3, 3, 2, 4}));
    EXPECT_EQ(anchors, (std::vector<int>{5, 5, 1, 1, 1}));
    // Choosing an atom drops both of its entries.
    order.UpdateQueue(block[2]);
    for (const auto& entry : order.candidates)
        EXPECT_NE(entry.atom, block[2]);
}

TEST_F(ZMatrixTest, TiesGoToTheLowerSerialNumber) {
    Block block({{"C", 0, 0, ""}, {"C", 1, 0, ""}, {"C", -1, 0, ""}}, {{0, 1, 1}, {0, 2, 1}});
    vrtGetNextAtom order(block.opter.get());
    vrtAtom* best = nullptr;
    vrtAtom* anchor = nullptr;
    int bestClass = 18;
    bool closes = false;
    order.Consider(12, block[2], block[0], bestClass, best, anchor, closes, true);
    order.Consider(12, block[1], block[0], bestClass, best, anchor, closes, true);
    EXPECT_EQ(best, block[1]);
    order.Consider(12, block[2], block[0], bestClass, best, anchor, closes, true);
    EXPECT_EQ(best, block[1]);
}

TEST_F(ZMatrixTest, AtomSetOperations) {
    Block block(Polygon(3, "C", ""), RingBonds(3));
    RingBlockOpter& set = *block.opter;
    vrtAtom* a = block[0];
    vrtAtom* b = block[1];
    vrtAtom* c = block[2];
    std::vector<vrtBond*> collected;
    set.CollectBonds(collected);
    EXPECT_EQ(collected.size(), 3u);
    EXPECT_EQ(set.bondCount, 3);
    EXPECT_EQ(set.bonds.size(), 6u);

    b->distanceAtom = a;
    EXPECT_FALSE(set.IsClosureBond(a, b)); // a is b's distance atom
    EXPECT_FALSE(set.IsClosureBond(b, a));
    EXPECT_TRUE(set.IsClosureBond(b, c));
    EXPECT_EQ(set.FindSourceAtom(b), block.converter.atoms[1]);
    EXPECT_EQ(set.FindSourceAtom(block.converter.atoms[1]), nullptr);

    // Swapping: the same atom twice changes nothing; otherwise the slot holds the second atom.
    vrtAtom* same = a;
    set.SwapAtoms(set.atoms[0], same);
    EXPECT_EQ(set.atoms, (std::vector<vrtAtom*>{a, b, c}));
    vrtAtom* chosen = c;
    set.SwapAtoms(set.atoms[0], chosen);
    EXPECT_EQ(set.atoms, (std::vector<vrtAtom*>{c, b, a}));
    EXPECT_EQ(chosen, c);

    // Placing all atoms leaves the first atom alone when it has no distance atom.
    const Point3D before = c->GetXYZ();
    b->distanceAtom = c;
    b->distance = 2.0;
    a->distanceAtom = c;
    a->angleAtom = b;
    a->distance = 1.0;
    a->angle = 90.0;
    set.PlaceAllAtoms();
    EXPECT_EQ(c->GetXYZ().x, before.x);
    EXPECT_NEAR(Distance(b, c), 2.0, 1e-9);
    EXPECT_NEAR(Distance(a, c), 1.0, 1e-9);
    EXPECT_NEAR(AngleBetweenVectors(a->GetXYZ() - c->GetXYZ(), b->GetXYZ() - c->GetXYZ()) * 57.29577951308232,
                90.0, 1e-6);
}

TEST_F(ZMatrixTest, RingPathSearch) {
    // Cyclohexane with a methyl on atom 0, and one atom of another block.
    std::vector<AtomSpec> atoms = Polygon(6, "C", "");
    atoms.push_back({"C", 0, 3, ""});
    atoms.push_back({"C", 0, 4.5, ""});
    std::vector<BondSpec> bonds = RingBonds(6);
    bonds.push_back({0, 6, 1});
    bonds.push_back({6, 7, 1});
    Block block(atoms, bonds);
    block[7]->block = 1;
    struct Case {
        std::vector<int> path;
        int maxSize;
        bool found;
        int size;
        int closing;
    };
    const Case cases[] = {
        {{0, 1, 2}, 0, true, 6, 5},          {{0, 1, 2}, 6, true, 6, 5},
        {{0, 1, 2}, 5, false, 0, -1},        // stops before an atom numbered 6 is expanded
        {{5, 0, 1, 2, 3, 4}, 0, true, 6, 4}, // the path closes the ring at once
        {{2, 1, 0, 6}, 0, false, 0, -1},     // the methyl is in no ring
        {{6, 7, 0}, 0, false, 0, -1},        // an atom of another block
    };
    for (const Case& c : cases) {
        std::vector<vrtAtom*> path;
        for (int i : c.path)
            path.push_back(block[i]);
        int size = 0;
        vrtAtom* closing = nullptr;
        EXPECT_EQ(block.opter->FindRingPath(path, c.maxSize, &size, &closing), c.found) << c.path.size();
        if (!c.found) continue;
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(closing, block[c.closing]);
    }
}

TEST_F(ZMatrixTest, PlaceAtomEdgeCases) {
    Block block({{"C", 3, 4, ""}, {"C", 1, 1, ""}}, {{0, 1, 1}});
    vrtAtom* d = block[0];
    vrtAtom* x = block[1];
    vrtZMatrix::PlaceAtom(x); // no distance atom: the origin
    EXPECT_EQ(x->GetXYZ().SquaredLength(), 0.0);
    x->distanceAtom = d;
    x->distance = 0.003;
    vrtZMatrix::PlaceAtom(x); // a near-zero distance: on the distance atom
    EXPECT_EQ(x->GetXYZ().DistanceTo(d->GetXYZ()), 0.0);
    x->SetXYZ(3, 0, 0);
    x->distance = 1.5;
    vrtZMatrix::PlaceAtom(x); // distance only: along the current direction
    EXPECT_NEAR(x->GetXYZ().y, 2.5, 1e-12);
    EXPECT_NEAR(x->GetXYZ().x, 3.0, 1e-12);
}

TEST_F(ZMatrixTest, BondLengthsWithoutStretchingRecordsComeFromCovalentRadii) {
    Block block({{"C", 0, 0, ""}, {"C", 1, 0, ""}, {"C", 2, 0, ""}, {"C", 3, 0, ""}, {"C", 9, 9, ""}},
                {{0, 1, 1}, {1, 2, 2}, {2, 3, 3}});
    vrtZMatrix zmatrix(block.opter.get());
    const double sum = 2.0 * gElementTable->GetCovRad("C");
    EXPECT_NEAR(zmatrix.BondLengthFromTables(block[0], block[1]), sum, 1e-12);
    EXPECT_NEAR(zmatrix.BondLengthFromTables(block[1], block[2]), sum * 0.86, 1e-12);
    EXPECT_NEAR(zmatrix.BondLengthFromTables(block[2], block[3]), sum * 0.78, 1e-12);
    EXPECT_NEAR(zmatrix.BondLengthFromTables(block[0], block[4]), sum, 1e-12); // not bonded
}

TEST_F(ZMatrixTest, RingAnglesAreCappedAndPlanarAnglesAddUpTo360) {
    // A planar centre whose three angles are z-matrix values of 125 each, in no small ring.
    Block planar({{"C", 0, 0, "C Alkene"}, {"C", 1, 0, ""}, {"C", -1, 1, ""}, {"C", -1, -1, ""}},
                 {{0, 1, 2}, {0, 2, 1}, {0, 3, 1}});
    vrtAtom* q = planar[0];
    vrtAtom* p[3] = {planar[1], planar[2], planar[3]};
    for (int i = 0; i < 3; ++i) {
        p[i]->distanceAtom = q;
        p[i]->angleAtom = p[(i + 1) % 3];
        p[i]->angle = 125.0;
    }
    vrtZMatrix(planar.opter.get()).PlanarAngleSum(q);
    for (vrtAtom* atom : p)
        EXPECT_NEAR(atom->angle, 120.0, 1e-12);

    struct Case {
        int ring;
        std::string type;
        double cap;
    };
    const Case cases[] = {
        {3, "C Cyclopropane", 60}, {4, "C Cyclobutane", 90}, {5, "C Alkane", 104}, {6, "C Alkane", 130}};
    for (const Case& c : cases) {
        Block ring(Polygon(c.ring, "C", c.type), RingBonds(c.ring));
        vrtZMatrix zmatrix(ring.opter.get());
        EXPECT_EQ(zmatrix.CapRingAngle(ring[0], ring[1], ring[2], 130.0), c.cap) << c.ring << " " << c.type;
        EXPECT_EQ(zmatrix.CapRingAngle(ring[0], ring[1], ring[2], 50.0), 50.0) << c.ring;
    }
    // A planar atom of a five-ring: 111 beside one other planar atom (cyclopentene); 108 with three or
    // more, which at 111 would add up to more than a flat pentagon's 540; and in a ring flat all round the
    // angle of the flat pentagon of its bond lengths: 108 when all five are equal.
    for (int planarAtoms : {2, 3, 5}) {
        std::vector<AtomSpec> atoms = Polygon(5, "C", "C Alkane");
        for (int i = 0; i < planarAtoms; ++i)
            atoms[static_cast<std::size_t>(i)].type = "C Alkene";
        Block ring(atoms, RingBonds(5));
        vrtZMatrix zmatrix(ring.opter.get());
        EXPECT_NEAR(zmatrix.CapRingAngle(ring[0], ring[1], ring[2], 130.0), planarAtoms == 2 ? 111.0 : 108.0,
                    1e-9)
            << planarAtoms << " planar atoms";
    }
}

// The ring torsions of the built ring, in ring order.
std::vector<double> RingTorsions(Block& block, int n) {
    std::vector<double> out;
    for (int i = 0; i < n; ++i)
        out.push_back(Torsion(block[i], block[(i + 1) % n], block[(i + 2) % n], block[(i + 3) % n]));
    return out;
}

TEST_F(ZMatrixTest, CyclohexaneBecomesAChairAndBenzeneStaysFlat) {
    {
        Block block(Polygon(6, "C", "C Alkane"), RingBonds(6));
        block.opter->BuildZMatrix();
        const double ideal = vrtZMatrix(block.opter.get()).BondLengthFromTables(block[0], block[1]);
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(Distance(block[i], block[(i + 1) % 6]), ideal, 0.05) << i;
        const std::vector<double> torsions = RingTorsions(block, 6);
        for (int i = 0; i < 6; ++i) {
            EXPECT_GE(std::fabs(torsions[static_cast<std::size_t>(i)]), 40.0) << i;
            EXPECT_LE(std::fabs(torsions[static_cast<std::size_t>(i)]), 75.0) << i;
            EXPECT_LT(torsions[static_cast<std::size_t>(i)] * torsions[static_cast<std::size_t>((i + 1) % 6)],
                      0.0)
                << "torsions alternate at " << i;
        }
        // The z-matrix values themselves: tetrahedral angles and 60-degree ring torsions.
        for (vrtAtom* x : block.opter->atoms) {
            if (x->angleAtom) EXPECT_NEAR(x->angle, 109.5, 1.0) << x->serialNumber;
            if (x->dihedralAtom && x->dihedralKind == 0) EXPECT_NEAR(std::fabs(x->dihedral), 60.0, 1e-9);
        }
    }
    {
        std::vector<BondSpec> bonds = RingBonds(6);
        for (int i = 0; i < 6; i += 2)
            bonds[static_cast<std::size_t>(i)].order = 2;
        Block block(Polygon(6, "C", "C Benzene"), bonds);
        block.opter->BuildZMatrix();
        for (double t : RingTorsions(block, 6))
            EXPECT_LE(std::fabs(t), 5.0);
        // Every ring bond, the one that no z-matrix link holds included, at its ideal length.
        vrtZMatrix zmatrix(block.opter.get());
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(Distance(block[i], block[(i + 1) % 6]),
                        zmatrix.BondLengthFromTables(block[i], block[(i + 1) % 6]), 0.05)
                << i;
        for (vrtAtom* x : block.opter->atoms)
            if (x->angleAtom) EXPECT_NEAR(x->angle, 120.0, 1e-9) << x->serialNumber;
    }
}

TEST_F(ZMatrixTest, ADecalinDrawnFlatBecomesTwoChairs) {
    // Two hexagons sharing the bond 0-5: the junction atoms' second-ring neighbours are placed by two angles,
    // and the second ring's references must stay inside that ring.
    std::vector<AtomSpec> atoms = Polygon(6, "C", "C Alkane");
    const double dx = 2 * atoms[1].x;
    for (int i : {1, 2, 3, 4})
        atoms.push_back({"C", atoms[static_cast<std::size_t>(i)].x + dx, atoms[static_cast<std::size_t>(i)].y,
                         "C Alkane"});
    std::vector<BondSpec> bonds = RingBonds(6);
    for (const BondSpec& b : std::vector<BondSpec>{{0, 6, 1}, {6, 7, 1}, {7, 8, 1}, {8, 9, 1}, {9, 5, 1}})
        bonds.push_back(b);
    Block block(atoms, bonds);
    block.opter->BuildZMatrix();
    vrtZMatrix tables(block.opter.get());
    for (const std::vector<int>& ring :
         {std::vector<int>{0, 1, 2, 3, 4, 5}, std::vector<int>{0, 6, 7, 8, 9, 5}}) {
        for (int i = 0; i < 6; ++i) {
            vrtAtom* a = block[ring[static_cast<std::size_t>(i)]];
            vrtAtom* b = block[ring[static_cast<std::size_t>((i + 1) % 6)]];
            const double t = Torsion(a, b, block[ring[static_cast<std::size_t>((i + 2) % 6)]],
                                     block[ring[static_cast<std::size_t>((i + 3) % 6)]]);
            const double next = Torsion(b, block[ring[static_cast<std::size_t>((i + 2) % 6)]],
                                        block[ring[static_cast<std::size_t>((i + 3) % 6)]],
                                        block[ring[static_cast<std::size_t>((i + 4) % 6)]]);
            EXPECT_GE(std::fabs(t), 40.0) << "ring " << ring[1] << " torsion " << i;
            EXPECT_LE(std::fabs(t), 75.0) << "ring " << ring[1] << " torsion " << i;
            EXPECT_LT(t * next, 0.0) << "ring " << ring[1] << ": torsions alternate at " << i;
            EXPECT_NEAR(Distance(a, b), tables.BondLengthFromTables(a, b), 0.05)
                << "ring " << ring[1] << " bond " << i;
        }
    }
}

TEST_F(ZMatrixTest, ChainTorsionsFollowTheDrawing) {
    // Butane drawn zigzag is anti; butadiene drawn s-cis keeps 0 degrees, drawn s-trans 180.
    // Torsions about the bond 1-2 are measured over atoms 0-1-2-3.
    struct Case {
        std::string label;
        std::vector<AtomSpec> atoms;
        std::vector<BondSpec> bonds;
        double torsion;
    };
    const Case cases[] = {
        {"butane zigzag",
         {{"C", 0, 0, "C Alkane"},
          {"C", 1.3, 0.75, "C Alkane"},
          {"C", 2.6, 0, "C Alkane"},
          {"C", 3.9, 0.75, "C Alkane"}},
         {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}},
         180.0},
        {"butadiene s-trans",
         {{"C", 0, 0, "C Alkene"},
          {"C", 1.3, 0.75, "C Alkene"},
          {"C", 2.6, 0, "C Alkene"},
          {"C", 3.9, 0.75, "C Alkene"}},
         {{0, 1, 2}, {1, 2, 1}, {2, 3, 2}},
         180.0},
        {"butadiene s-cis",
         {{"C", 0, 0, "C Alkene"},
          {"C", 0.75, 1.3, "C Alkene"},
          {"C", 2.25, 1.3, "C Alkene"},
          {"C", 3.0, 0, "C Alkene"}},
         {{0, 1, 2}, {1, 2, 1}, {2, 3, 2}},
         0.0},
        // A single bond beside a double one, drawn anti, whose inner end has no pi bond: 120.
        {"but-1-ene",
         {{"C", 0, 0, "C Alkane"},
          {"C", 1.3, 0.75, "C Alkane"},
          {"C", 2.6, 0, "C Alkene"},
          {"C", 3.9, 0.75, "C Alkene"}},
         {{0, 1, 1}, {1, 2, 1}, {2, 3, 2}},
         120.0},
    };
    for (const Case& c : cases) {
        Block block(c.atoms, c.bonds);
        vrtZMatrix zmatrix(block.opter.get());
        zmatrix.BuildZMatrix();
        EXPECT_NEAR(std::fabs(Torsion(block[0], block[1], block[2], block[3])), c.torsion, 1.0) << c.label;
    }
}

TEST_F(ZMatrixTest, BridgeheadParityTurnsTheSideOnlyWhenARankedAtomTellsIt) {
    // Norbornane: bridgeheads 0 and 3; X = 1, A = 5, T = 6 around bridgehead 0, whose paths to 3 end at
    // 2, 4 and 6. Atom 2, with angle and dihedral atoms 4 and 6, decides X's side when its own kind is a
    // side, whatever X's side was; without a ranked teller X keeps its side.
    struct Case {
        int predecessorKind;
        int kind;
        int expected;
    };
    const Case cases[] = {{0, 1, 1}, {0, -1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, 1, 1}, {-1, -1, 1}};
    for (const Case& c : cases) {
        std::vector<AtomSpec> atoms = Polygon(6, "C", "C Alkane");
        atoms.push_back({"C", 0, 0, "C Alkane"});
        std::vector<BondSpec> bonds = RingBonds(6);
        bonds.push_back({0, 6, 1});
        bonds.push_back({3, 6, 1});
        Block block(atoms, bonds);
        vrtAtom* x = block[1];
        x->distanceAtom = block[0];
        x->angleAtom = block[5];
        x->dihedralAtom = block[6];
        x->dihedralKind = c.kind;
        vrtAtom* teller = block[2];
        teller->angleAtom = block[4];
        teller->dihedralAtom = block[6];
        teller->dihedralKind = c.predecessorKind;
        vrtZMatrix(block.opter.get()).ApplyBridgeheadParity(x);
        EXPECT_EQ(x->dihedralKind, c.expected) << "teller kind " << c.predecessorKind << ", kind " << c.kind;
    }
}

TEST_F(ZMatrixTest, JunctionSideFollowsARankedTellerOnly) {
    // Bicyclo[3.3.0]octane: fusion bond 0-1. X = 2 takes D = 0, A = 5 and the fusion partner J = 1 as a
    // second-angle atom; the paths to J end at 4 (from X) and 7 (from A). Atom 4 tells the side when its
    // angle and dihedral atoms (7 and 0) are ranked and its kind is a side.
    auto build = [](int tellerKind, int kind) {
        std::vector<AtomSpec> atoms{{"C", 0, 0.7, "C Alkane"},     {"C", 0, -0.7, "C Alkane"},
                                    {"C", -1.2, 1.2, "C Alkane"},  {"C", -2, 0, "C Alkane"},
                                    {"C", -1.2, -1.2, "C Alkane"}, {"C", 1.2, 1.2, "C Alkane"},
                                    {"C", 2, 0, "C Alkane"},       {"C", 1.2, -1.2, "C Alkane"}};
        Block block(atoms, {{0, 1, 1},
                            {0, 2, 1},
                            {2, 3, 1},
                            {3, 4, 1},
                            {4, 1, 1},
                            {0, 5, 1},
                            {5, 6, 1},
                            {6, 7, 1},
                            {7, 1, 1}});
        for (int i = 0; i < 8; ++i)
            block[i]->ringSize = 5;
        vrtAtom* x = block[2];
        x->distanceAtom = block[0];
        x->angleAtom = block[5];
        x->dihedralAtom = block[1];
        x->dihedralKind = kind;
        vrtAtom* teller = block[4];
        teller->angleAtom = block[7];
        teller->dihedralAtom = block[0];
        teller->dihedralKind = tellerKind;
        vrtZMatrix(block.opter.get()).ApplyJunctionStereo(x);
        return x->dihedralKind;
    };
    for (int kind : {1, -1})
        EXPECT_EQ(build(0, kind), kind) << "no teller keeps " << kind;
    for (int kind : {1, -1}) {
        EXPECT_EQ(std::abs(build(1, kind)), 1);
        EXPECT_EQ(build(1, kind), -build(-1, kind)) << "the teller's side decides, kind " << kind;
    }
}

TEST_F(ZMatrixTest, PolyhedralAnglesFollowTheLigandsPlacedBefore) {
    // Pt with four ligands in bond order L0 (+x), L1 (+y), L2 (-x), L3 (-y): L0 and L2 are trans.
    Block block(
        {{"Pt", 0, 0, ""}, {"Cl", 2.3, 0, ""}, {"Cl", 0, 2.3, ""}, {"Cl", -2.3, 0, ""}, {"Cl", 0, -2.3, ""}},
        {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}});
    AtomTypeEntry squarePlanar;
    squarePlanar.Geometry = kGeometrySquarePlanar;
    block[0]->atomType = &squarePlanar;
    vrtZMatrix zmatrix(block.opter.get());
    struct Case {
        int x, a;
        double expected;
    };
    const Case cases[] = {
        {2, 1, 90},  // L1 beside L0
        {3, 1, 180}, // L2 against L0, no trans pair yet among L0, L1
        {3, 2, 90},  // L2 beside L1
        {4, 1, 90},  // L3 next to a member of the trans pair L0-L2
        {4, 2, 180}, // L3 against L1, outside the trans pair
        {1, 2, 90},  // L0: the measured angle
    };
    for (const Case& c : cases)
        EXPECT_EQ(zmatrix.BondAngle(block[c.x], block[0], block[c.a], false), c.expected)
            << c.x << " " << c.a;
    // Octahedral: L0 +x, L1 +y, L2 -x, L3 -y placed in the plane, then L4 +z and L5 -z.
    std::vector<AtomSpec> octahedron{{"Pt", 0, 0, ""}};
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{
             {2.3, 0}, {0, 2.3}, {-2.3, 0}, {0, -2.3}, {0.01, 0.01}, {-0.01, -0.01}})
        octahedron.push_back({"Cl", x, y, ""});
    Block octa(octahedron, {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}, {0, 5, 1}, {0, 6, 1}});
    octa[5]->SetXYZ(0, 0, 2.3);
    octa[6]->SetXYZ(0, 0, -2.3);
    AtomTypeEntry octahedral;
    octahedral.Geometry = kGeometryOctahedral;
    octa[0]->atomType = &octahedral;
    vrtZMatrix octaMatrix(octa.opter.get());
    const Case octaCases[] = {{2, 1, 90}, {3, 1, 180}, {5, 1, 90}, {6, 5, 180}, {6, 2, 90}};
    for (const Case& c : octaCases)
        EXPECT_EQ(octaMatrix.BondAngle(octa[c.x], octa[0], octa[c.a], false), c.expected)
            << "octahedral " << c.x << " " << c.a;
    // A three-membered ring at a polyhedral centre: 60.
    Block ring({{"Pt", 0, 0, ""}, {"C", 1, 1, ""}, {"C", 1, -1, ""}}, {{0, 1, 1}, {0, 2, 1}, {1, 2, 1}});
    ring[0]->atomType = &squarePlanar;
    EXPECT_EQ(vrtZMatrix(ring.opter.get()).BondAngle(ring[1], ring[0], ring[2], false), 60.0);
}

TEST_F(ZMatrixTest, AngleRecordsOfZeroOrMinus181GiveTheDefaultAngle) {
    const AtomTypeEntry* alkane = gBuildingAtomTypeTable->FindByName("C Alkane");
    const AtomTypeEntry* ether = gBuildingAtomTypeTable->FindByName("O Ether");
    ASSERT_TRUE(alkane && ether);
    const int c = alkane->TypeNumber, o = ether->TypeNumber;
    char folder[] = "/tmp/veranth-angles-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/angles.xml";
    {
        std::ofstream out(path);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XmlTable version=\"1\"><data_dict>"
               "<column label=\"Angle_Type\"/><column label=\"KB\"/><column label=\"_XR2_\"/>"
               "<column label=\"_XH2_\"/><column label=\"_XRH_\"/><column "
               "label=\"Quality\"/></data_dict><row_data>";
        auto row = [&](int a, int b, int d, const char* xr2) {
            out << "<row><Angle_Type>" << a << "-" << b << "-" << d << "</Angle_Type><KB>0.4</KB><_XR2_>"
                << xr2 << "</_XR2_><_XH2_>0</_XH2_><_XRH_>0</_XRH_><Quality>4</Quality></row>";
        };
        row(c, c, c, "0");
        row(c, c, o, "-181");
        row(o, c, o, "100.5");
        out << "</row_data></XmlTable>\n";
    }
    CqvTblAngleBend table(path);
    CqvTblAngleBend* installed = gAngleBendTable;
    gAngleBendTable = &table;
    Block block({{"C", 0, 0, "C Alkane"},
                 {"C", 1, 0, "C Alkane"},
                 {"C", 2, 0, "C Alkane"},
                 {"O", 1, 1, "O Ether"},
                 {"O", 1, -1, "O Ether"}},
                {{0, 1, 1}, {1, 2, 1}, {1, 3, 1}, {1, 4, 1}});
    vrtZMatrix zmatrix(block.opter.get());
    const double ideal = alkane->GetIdealBondAngle();
    EXPECT_EQ(zmatrix.BondAngle(block[0], block[1], block[2], false), ideal);
    EXPECT_EQ(zmatrix.BondAngle(block[0], block[1], block[3], false), ideal);
    EXPECT_EQ(zmatrix.BondAngle(block[3], block[1], block[4], false), 100.5);
    gAngleBendTable = installed;
    std::filesystem::remove_all(folder);
}

TEST_F(ZMatrixTest, TheOrderingStopsWhenTheTimeIsSpent) {
    Block block(Polygon(6, "C", "C Alkane"), RingBonds(6));
    double now = 0.0;
    block.converter.SetOptions({1.0, [&now]() { return now; }});
    now = 2.0;
    EXPECT_THROW(block.opter->BuildZMatrix(), ConversionTimeLimit);
}

} // namespace
