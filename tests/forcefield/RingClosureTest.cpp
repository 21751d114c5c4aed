// The ring-block optimiser over its copies of a block, and the ring closure by minimisation: rings of the
// z-matrix closed to their ideal lengths and angles, chairs for six rings of sp3 carbons, the starts and
// the gradient of the closure's objective.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "forcefield/build/MinRingClosure.h"
#include "forcefield/build/RingBlockOpter.h"
#include "hvutil/PeriodicTable.h"
#include "tests/forcefield/RingShapes.h"
#include "tests/support/BuildFolders.h"
#include "tests/support/RingBlockFixture.h"

namespace {

using ringblock::AtomSpec;
using ringblock::Block;
using ringblock::BondSpec;
using ringblock::Polygon;
using ringblock::RingBonds;

// Flat drawings of small ring systems become blocks with an optimiser, and the tests drive that
// optimiser at two depths. Some call Run and measure the finished coordinates; the others call
// BuildZMatrix and then Solve on a closure of their own, to look at its starts, variables and
// gradient. BuildZMatrix has to come first there, since the closure varies dihedrals that the
// z-matrix holds. The element table and the force-field parameters are global state, set up once
// for the suite, and the parameters are destroyed after its last test.
class RingClosureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        hv::gPeriodicTable->EnsureLoaded();
        CqvParamters::Initialize(testsupport::DataFolder(), true, nullptr);
    }
    static void TearDownTestSuite() { DestroyParameterSet(); }
};

// Both vectors start at the middle atom v, so a straight a-v-c gives 180 degrees and not 0. The
// factor turns radians into degrees, the unit of the tolerances below.
double Angle(const vrtAtom* a, const vrtAtom* v, const vrtAtom* c) {
    return AngleBetweenVectors(a->GetXYZ() - v->GetXYZ(), c->GetXYZ() - v->GetXYZ()) * 57.29577951308232;
}

// Two hexagons sharing the bond 0-5 (a decalin drawn flat): atoms 0-5 the first ring, 6-9 the second.
std::vector<AtomSpec> FusedHexagons(const std::string& type) {
    std::vector<AtomSpec> atoms = Polygon(6, "C", type);
    // The second ring is made of atoms 1 to 4 again, moved along x only. They become atoms 6 to 9
    // in that order, which the bond list relies on. Atoms 0 and 5 are not repeated, because both
    // rings share them.
    const double dx = 2 * atoms[1].x;
    for (int i : {1, 2, 3, 4})
        atoms.push_back(
            {"C", atoms[static_cast<std::size_t>(i)].x + dx, atoms[static_cast<std::size_t>(i)].y, type});
    return atoms;
}

std::vector<BondSpec> FusedHexagonBonds() {
    // The first ring already holds the shared bond 0-5, so the second ring adds five bonds and not
    // six: 11 in all. Adding 5-0 again would give that pair of atoms a double entry.
    std::vector<BondSpec> bonds = RingBonds(6);
    for (const BondSpec& b : std::vector<BondSpec>{{0, 6, 1}, {6, 7, 1}, {7, 8, 1}, {8, 9, 1}, {9, 5, 1}})
        bonds.push_back(b);
    return bonds;
}

// Every bond of the block near its length from the tables, every angle at a ring atom near the ideal, and
// no pair of atoms closer than a bond.
void ExpectClosed(Block& block, double angleTolerance, const std::string& label) {
    // This second z-matrix serves only as a source of ideal lengths and angles for the optimiser's
    // atoms; the positions measured are those the run left.
    vrtZMatrix tables(block.opter.get());
    std::vector<vrtBond*> all;
    block.opter->CollectBonds(all);
    // An empty list would let the loop below pass without checking a bond. A failed ASSERT leaves
    // this helper only, not the test that called it.
    ASSERT_FALSE(all.empty()) << label;
    for (vrtBond* bond : all) {
        const double d = bond->atom1->GetXYZ().DistanceTo(bond->atom2->GetXYZ());
        EXPECT_NEAR(d, tables.BondLengthFromTables(bond->atom1, bond->atom2), 0.05)
            << label << ": bond " << bond->atom1->serialNumber << "-" << bond->atom2->serialNumber;
    }
    for (vrtAtom* v : block.opter->atoms) {
        // Taking j above i meets each pair of bonds at v once: one angle for an atom with two
        // bonds, three angles for a fusion atom of decalin, which has three.
        for (std::size_t i = 0; i < v->bonds.size(); ++i)
            for (std::size_t j = i + 1; j < v->bonds.size(); ++j) {
                vrtAtom* a = v->bonds[i]->Other(v);
                vrtAtom* c = v->bonds[j]->Other(v);
                EXPECT_NEAR(Angle(a, v, c), tables.BondAngle(a, v, c, false), angleTolerance)
                    << label << ": angle at " << v->serialNumber;
            }
        // The limit of 1.2 lies below the C-C and C-O single bond lengths, so bonded atoms pass
        // it, while a ring folded onto itself fails even where its bonds and angles look right.
        for (vrtAtom* w : block.opter->atoms)
            if (w != v) EXPECT_GT(v->GetXYZ().DistanceTo(w->GetXYZ()), 1.2) << label;
    }
}

TEST_F(RingClosureTest, CopiesTheBlockAndLeavesItsSourcesAsTheyWere) {
    // A six ring (block 0) with a methyl in another block.
    std::vector<AtomSpec> atoms = Polygon(6, "C", "C Alkane");
    // The last field puts the methyl in block 1, outside the ring's block 0, so the bond 0-6
    // crosses from one block to the other.
    atoms.push_back({"C", 0.0, 4.0, "C Alkane", 1});
    std::vector<BondSpec> bonds = RingBonds(6);
    bonds.push_back({0, 6, 1});
    Block block(atoms, bonds);
    // bondCount gives the six ring bonds, while the bonds container holds twice as many entries.
    // Its size must not be taken for the number of bonds.
    EXPECT_EQ(block.opter->bondCount, 6);
    EXPECT_EQ(block.opter->bonds.size(), 12u);
    EXPECT_EQ(block.opter->atoms.size(), 6u);
    for (vrtAtom* copy : block.opter->atoms)
        EXPECT_EQ(copy->bonds.size(), 2u) << "the methyl's bond is not copied";
    // The methyl's position and the bond lists of the source atoms are taken before the run, to be
    // compared once it is over.
    const Point3D methyl = block.converter.atoms[6]->GetXYZ();
    std::vector<std::vector<vrtBond*>> sourceBonds;
    for (vrtAtom* a : block.converter.atoms)
        sourceBonds.push_back(a->bonds);

    block.opter->Run();
    const Point3D moved = block.converter.atoms[3]->GetXYZ();
    // The optimiser is destroyed before the source atoms are checked, so what they hold afterwards
    // has to stand without it.
    block.opter.reset();
    for (std::size_t i = 0; i < block.converter.atoms.size(); ++i) {
        const vrtAtom* a = block.converter.atoms[i];
        EXPECT_EQ(a->bonds, sourceBonds[i]);
        // These are the z-matrix fields. The run fills them on the copies, so on the source atoms
        // they must still have their unset values.
        EXPECT_EQ(a->distanceAtom, nullptr);
        EXPECT_EQ(a->dihedral, kZMatrixUnset);
        EXPECT_EQ(a->placed, 0);
    }
    const Point3D methylAfter = block.converter.atoms[6]->GetXYZ();
    // Exact equality is meant: the methyl belongs to another block, so not even a rounding
    // difference is allowed.
    EXPECT_EQ(methylAfter.x, methyl.x);
    EXPECT_EQ(methylAfter.y, methyl.y);
    EXPECT_NE(moved.z, 0.0) << "the core atoms hold the ring's new positions";
}

TEST_F(RingClosureTest, ClosesRingsToTheirIdealGeometry) {
    struct Case {
        std::string label;
        std::vector<AtomSpec> atoms;
        std::vector<BondSpec> bonds;
        // Rings to be tested as chairs, as atom indices in ring order, since the torsions are
        // taken over neighbours in the list. It is empty where no chair is expected, as for the
        // five and seven rings.
        std::vector<std::vector<int>> chairs;
        double angleTolerance;
    };
    std::vector<Case> cases;
    cases.push_back({"cyclohexane", Polygon(6, "C", "C Alkane"), RingBonds(6), {{0, 1, 2, 3, 4, 5}}, 4.0});
    {
        // With every atom at the origin the drawing gives no shape at all, so the same chair
        // within the same 4 degrees shows that the closure does not depend on the starting
        // coordinates.
        std::vector<AtomSpec> none = Polygon(6, "C", "C Alkane");
        for (AtomSpec& a : none)
            a.x = a.y = 0.0;
        cases.push_back({"cyclohexane without coordinates", none, RingBonds(6), {{0, 1, 2, 3, 4, 5}}, 4.0});
    }
    // A flat pentagon has angles of 108 degrees and puckering lowers their mean, so a five ring
    // cannot bring all its angles to a wider ideal. Its tolerance is therefore 8 degrees and not
    // 4.
    cases.push_back({"cyclopentane", Polygon(5, "C", "C Alkane"), RingBonds(5), {}, 8.0});
    cases.push_back({"cycloheptane", Polygon(7, "C", "C Alkane"), RingBonds(7), {}, 8.0});
    {
        std::vector<AtomSpec> atoms = Polygon(6, "C", "C Alkane");
        atoms[3] = {"O", atoms[3].x, atoms[3].y, "O Ether"};
        cases.push_back({"oxane", atoms, RingBonds(6), {{0, 1, 2, 3, 4, 5}}, 6.0});
    }
    // The second chair is listed as 0, 6, 7, 8, 9, 5 because that follows its bonds round and
    // closes over the shared bond 5-0.
    cases.push_back({"decalin",
                     FusedHexagons("C Alkane"),
                     FusedHexagonBonds(),
                     {{0, 1, 2, 3, 4, 5}, {0, 6, 7, 8, 9, 5}},
                     6.0});
    for (Case& c : cases) {
        SCOPED_TRACE(c.label);
        Block block(c.atoms, c.bonds);
        block.opter->Run();
        ExpectClosed(block, c.angleTolerance, c.label);
        for (const std::vector<int>& ring : c.chairs) {
            std::vector<Point3D> positions;
            for (int i : ring)
                positions.push_back(block[i]->GetXYZ());
            ring_shapes::ExpectShape(positions, 'c', c.label);
        }
    }
}

// A closure that records its starts and runs.
class CountingClosure : public vrtMinRingClosure {
public:
    using vrtMinRingClosure::vrtMinRingClosure;
    // The base class fills the set, so it has to run before the size is read.
    void AddStaggeredStarts(ClosureStartSet& set) override {
        vrtMinRingClosure::AddStaggeredStarts(set);
        starts = static_cast<int>(set.starts.size());
    }
    // Counting only iteration 1 adds one for a minimisation however many iterations it reports.
    // Whether bentAngles is empty at that moment decides which of the two counters it goes to.
    void Report(int iteration, double, double, int, double, double) override {
        if (iteration == 1) ++(bentAngles.empty() ? runs : bendingRuns);
    }
    int starts = 0;
    int runs = 0;
    int bendingRuns = 0; // runs that bend angles too, after the starts left the rings open
};

TEST_F(RingClosureTest, StartsComeInPowersOfThreeAndOnlyBridgedBlocksTryMore) {
    // Norbornane: atoms 0-5 a six ring, 6 bridging 0 and 3.
    std::vector<AtomSpec> norbornane = Polygon(6, "C", "C Alkane");
    norbornane.push_back({"C", 0.0, 0.0, "C Alkane"});
    std::vector<BondSpec> bridged = RingBonds(6);
    // Atom 6 joins opposite corners of the six ring, which makes two five rings over the bridge:
    // 0-1-2-3-6 and 0-5-4-3-6.
    bridged.push_back({0, 6, 1});
    bridged.push_back({6, 3, 1});
    const struct {
        const char* label;
        std::vector<AtomSpec> atoms;
        std::vector<BondSpec> bonds;
        bool bridgedBlock;
    } cases[] = {
        {"cyclohexane", Polygon(6, "C", "C Alkane"), RingBonds(6), false},
        {"norbornane", norbornane, bridged, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Block block(c.atoms, c.bonds);
        block.opter->BuildZMatrix();
        CountingClosure closure(block.opter.get());
        closure.Solve();
        ASSERT_FALSE(closure.variables.empty());
        ASSERT_FALSE(closure.closureBonds.empty());
        // The loop stops at the smallest power of three that is not below the number of starts, so
        // the two are equal only for a true power: 9 starts stop at 9, but 6 would also stop at 9
        // and fail, and 0 would fail against 1.
        int power = 1;
        while (power < closure.starts)
            power *= 3;
        EXPECT_EQ(power, closure.starts);
        if (c.bridgedBlock) {
            EXPECT_GT(closure.starts, 1);
            EXPECT_GE(closure.runs, 2) << "a second start is always minimised";
        } else {
            EXPECT_EQ(closure.starts, 1);
            EXPECT_EQ(closure.runs, 1);
        }
        // Runs that bend angles are counted apart, so norbornane may reach three plain runs and
        // one bending run.
        EXPECT_LE(closure.runs, 3);
        // Norbornane cannot close at ideal tetrahedral angles: one more run bends them.
        EXPECT_EQ(closure.bendingRuns, c.bridgedBlock ? 1 : 0);
        // The first three atoms of the order never vary; every variable has a true dihedral.
        for (vrtAtom* q : closure.variables) {
            // In a z-matrix the first atom has no reference, the second only a distance and the
            // third a distance and an angle. A dihedral first appears at index 3.
            const auto& list = block.opter->atoms;
            EXPECT_GE(std::find(list.begin(), list.end(), q) - list.begin(), 3);
            EXPECT_EQ(q->dihedralKind, 0);
        }
    }
}

// Only true dihedrals about single bonds with a single bond beside them vary: never about a double bond.
TEST_F(RingClosureTest, DihedralsAboutDoubleBondsStayAsBuilt) {
    const struct {
        const char* label;
        std::vector<BondSpec> bonds;
    } cases[] = {
        {"cyclohexene", {{0, 1, 2}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}, {5, 0, 1}}},
        {"1,4-cyclohexadiene", {{0, 1, 2}, {1, 2, 1}, {2, 3, 1}, {3, 4, 2}, {4, 5, 1}, {5, 0, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // All atoms keep the alkane type in both cases, so only the orders in the bond list tell
        // the closure where the double bonds are.
        Block block(Polygon(6, "C", "C Alkane"), c.bonds);
        block.opter->BuildZMatrix();
        vrtMinRingClosure closure(block.opter.get());
        closure.Solve();
        // The six ring has three atoms past the first three, each with a true dihedral; those about the
        // double bond or between two non-single bonds are left out.
        EXPECT_LT(closure.variables.size(), 3u);
        for (vrtAtom* q : closure.variables) {
            // The dihedral runs q, distanceAtom, angleAtom, dihedralAtom, so the bond it turns
            // about lies between the second and the third.
            const vrtBond* central = block.opter->FindBond(static_cast<vrtAtom*>(q->distanceAtom),
                                                           static_cast<vrtAtom*>(q->angleAtom));
            ASSERT_NE(central, nullptr);
            EXPECT_EQ(central->coreBond->m_order, 1);
            const vrtBond* first = block.opter->FindBond(q, static_cast<vrtAtom*>(q->distanceAtom));
            const vrtBond* last = block.opter->FindBond(static_cast<vrtAtom*>(q->angleAtom),
                                                        static_cast<vrtAtom*>(q->dihedralAtom));
            // One single bond beside the central one is enough. In 1,4-cyclohexadiene the dihedral
            // 0-1-2-3 may vary: it turns about the single bond 1-2, with the double bond 0-1 on
            // one side and the single bond 2-3 on the other.
            EXPECT_TRUE(first->coreBond->m_order == 1 || last->coreBond->m_order == 1);
        }
    }
}

TEST_F(RingClosureTest, GradientIsTheObjectivesSlopeByDihedralDegreeTimes64) {
    for (const char* label : {"cyclohexane", "decalin"}) {
        SCOPED_TRACE(label);
        const bool fused = std::string(label) == "decalin";
        Block block(fused ? FusedHexagons("C Alkane") : Polygon(6, "C", "C Alkane"),
                    fused ? FusedHexagonBonds() : RingBonds(6));
        block.opter->BuildZMatrix();
        vrtMinRingClosure closure(block.opter.get());
        closure.Solve();
        const int n = static_cast<int>(closure.variables.size());
        ASSERT_GT(n, 0);
        // Away from the minimum, so that the slopes are not all zero.
        std::vector<double> point(closure.values.begin(), closure.values.begin() + n);
        // The shifts alternate, +17, -17, +17 degrees and so on, starting from the solved values.
        for (int k = 0; k < n; ++k)
            point[static_cast<std::size_t>(k)] += 17.0 * (k % 2 ? -1 : 1);
        std::vector<double> gradient(static_cast<std::size_t>(n));
        // Evaluate is given the closure's own value array, so the shifted point is copied into its
        // first n places. EvaluateObjective gets a separate array and must agree on the objective.
        std::copy(point.begin(), point.end(), closure.values.begin());
        double f = 0.0;
        ASSERT_EQ(closure.Evaluate(closure.values.data(), gradient.data(), n, f), 0);
        EXPECT_NEAR(f, closure.EvaluateObjective(point.data()), 1e-9);
        for (int k = 0; k < n; ++k) {
            // A fresh copy for each variable keeps the steps of earlier ones out. The value goes
            // up by 1e-4 and then down by 2e-4, so the two samples lie 1e-4 on either side of the
            // point.
            std::vector<double> p = point;
            p[static_cast<std::size_t>(k)] += 1e-4;
            const double up = closure.EvaluateObjective(p.data());
            p[static_cast<std::size_t>(k)] -= 2e-4;
            const double down = closure.EvaluateObjective(p.data());
            // Central difference over the 2e-4 degrees between the samples, scaled as the gradient
            // is: a difference of 2e-6 is a slope of 0.01 per degree and an expected entry of
            // 0.64.
            const double slope = 64.0 * (up - down) / 2e-4;
            // The tolerance is 5 percent of the slope plus a fixed 1e-3, which keeps slopes near
            // zero testable: a slope of 2 may be off by 0.101, a slope of 0 by 0.001.
            EXPECT_NEAR(gradient[static_cast<std::size_t>(k)], slope, 0.05 * std::fabs(slope) + 1e-3)
                << "variable " << k;
        }
    }
}

} // namespace
