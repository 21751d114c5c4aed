// Ring-system blocks of the converter set up from line notations (every atom at one point): the template
// lookup over a block, the ring systems the template writer cuts being the converter's, and the ring-block
// optimiser building chairs where no template is asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "chemcore/objects/mkAtom.h"
#include "forcefield/build/MinRingClosure.h"
#include "forcefield/build/RingBlockOpter.h"
#include "forcefield/build/RingTemplate.h"
#include "forcefield/convert/ConverterAtom.h"
#include "forcefield/convert/Vrt2DStructureConverter.h"
#include "forcefield/library/SubstructureTable.h"
#include "hvutil/Superposition.h"
#include "tests/forcefield/ConverterSamples.h"
#include "tests/forcefield/ModelSamples.h"
#include "tests/forcefield/RingShapes.h"
#include "tests/formats/CoreHooksScope.h"
#include "tests/support/BuildFolders.h"
#include "tests/support/KekuleSamples.h"

namespace {

using converter_samples::Smiles;

class RingBlockConverterTest : public converter_samples::ConverterFixture {};

// Options without a time limit: these tests check shapes, not speed, and the sanitizers or a loaded machine
// slow the larger closures past the product's limit.
ConvertOptions Unlimited() {
    ConvertOptions options;
    options.timeLimitSeconds = 0.0;
    return options;
}

// The positions of the given core atoms of the converter.
std::vector<Point3D> Positions(const Vrt2DStructureConverter& converter, const std::vector<int>& atoms) {
    std::vector<Point3D> out;
    for (int i : atoms)
        out.push_back(converter.atoms[static_cast<std::size_t>(i)]->GetXYZ());
    return out;
}

// Sets the converter up over the molecule and runs the ring-block optimiser alone on the block of the
// given core atom; answers that block, or -1 when the set-up fails.
int OptimiseBlockOf(Vrt2DStructureConverter& converter, mkMolecule* molecule, int atom) {
    if (!converter.Setup(molecule, false)) return -1;
    const int block = converter.atoms[static_cast<std::size_t>(atom)]->block;
    RingBlockOpter opter(&converter, block);
    opter.Run();
    return block;
}

// The shortest distance between two atoms of the converter that are neither bonded nor share a neighbour.
double ClosestUnrelatedPair(const Vrt2DStructureConverter& converter) {
    const auto bonded = [](const vrtAtom* a, const vrtAtom* b) {
        for (const vrtBond* bond : a->bonds)
            if (bond->Other(a) == b) return true;
        return false;
    };
    double closest = 1e9;
    for (const vrtAtom* a : converter.atoms)
        for (const vrtAtom* b : converter.atoms) {
            if (a >= b || bonded(a, b)) continue;
            bool shared = false;
            for (const vrtBond* bond : a->bonds)
                shared = shared || bonded(bond->Other(a), b);
            if (!shared) closest = std::min(closest, a->GetXYZ().DistanceTo(b->GetXYZ()));
        }
    return closest;
}

// Calls visit(first, centre, third, degrees) for every bond angle whose three atoms are all in the block.
template <typename Visit>
void ForEachBlockAngle(const Vrt2DStructureConverter& converter, int block, Visit visit) {
    for (const vrtAtom* centre : converter.atoms) {
        if (centre->block != block) continue;
        std::vector<vrtAtom*> around;
        centre->GetNeighbours(around, nullptr);
        for (std::size_t j = 1; j < around.size(); ++j)
            for (std::size_t k = 0; k < j; ++k) {
                if (around[j]->block != block || around[k]->block != block) continue;
                visit(around[j], centre, around[k],
                      AngleBetweenVectors(around[j]->GetXYZ() - centre->GetXYZ(),
                                          around[k]->GetXYZ() - centre->GetXYZ()) *
                          57.29577951308232);
            }
    }
}

// Converts every molecule of the SD fixture whole: no two atoms (hydrogens included) that are neither bonded
// nor share a neighbour come within 0.5 A, and every bond keeps its ideal length within `bondTolerance` A.
void ExpectClosedWithoutOverlap(const std::string& fixture, int expected, double bondTolerance = 0.1) {
    int converted = 0;
    for (const auto& molecule :
         samples::ReadSDFile(std::string(VERANTH_TEST_DATA) + "/molecules/" + fixture)) {
        SCOPED_TRACE(molecule->m_name);
        Vrt2DStructureConverter converter(nullptr, Unlimited());
        ASSERT_TRUE(converter.Setup(molecule.get(), false) && converter.Convert(true, false))
            << converter.GetFailure();
        EXPECT_GT(ClosestUnrelatedPair(converter), 0.5);
        for (const vrtBond* bond : converter.bonds)
            EXPECT_NEAR(bond->atom1->GetXYZ().DistanceTo(bond->atom2->GetXYZ()),
                        converter.IdealBondLength(bond->atom1, bond->atom2), bondTolerance)
                << "bond " << bond->atom1->index + 1 << "-" << bond->atom2->index + 1;
        ++converted;
    }
    EXPECT_EQ(converted, expected);
}

// Converts the molecule whole: each of the given rings (core atoms in ring order) is flat and every bond,
// hydrogens' included, keeps its ideal length within `tolerance` (A).
void ExpectFlatConvertedWhole(const char* smiles, const std::vector<std::vector<int>>& rings,
                              double tolerance) {
    auto molecule = Smiles(smiles);
    Vrt2DStructureConverter whole(nullptr, Unlimited());
    ASSERT_TRUE(whole.Setup(molecule.get(), false) && whole.Convert(true, false)) << whole.GetFailure();
    for (const std::vector<int>& ring : rings)
        ring_shapes::ExpectShape(Positions(whole, ring), 'f', smiles);
    for (const vrtBond* bond : whole.bonds)
        EXPECT_NEAR(bond->atom1->GetXYZ().DistanceTo(bond->atom2->GetXYZ()),
                    whole.IdealBondLength(bond->atom1, bond->atom2), tolerance)
            << "converted, bond " << bond->atom1->index + 1 << "-" << bond->atom2->index + 1;
}

struct Sample {
    const char* smiles;
    std::vector<int> ring;      // core atoms of one six ring, in ring order
    char shape;                 // 'c' chair, 'f' flat
    bool optimiserShape = true; // the optimiser alone gives the shape too
};

const Sample kSamples[] = {
    {"C1CCCCC1", {0, 1, 2, 3, 4, 5}, 'c'},
    {"CC(C)C1CCC(C)CC1O", {3, 4, 5, 6, 8, 9}, 'c'},
    {"OCC1OC(O)C(O)C(O)C1O", {2, 3, 4, 6, 8, 10}, 'c'},
    {"C1CCC2CCCCC2C1", {0, 1, 2, 3, 8, 9}, 'c'},
    {"C1CC[C@@H]2CCCC[C@H]2C1", {0, 1, 2, 3, 8, 9}, 'c'},
    // Cholesterol: the steroid's C ring, six sp3 carbons between the B and D rings.
    {"C[C@H](CCCC(C)C)[C@H]1CC[C@@H]2[C@@]1(CC[C@H]3[C@H]2CC=C4[C@@]3(CC[C@@H](C4)O)C)C",
     {13, 14, 15, 16, 11, 12},
     'c'},
    // A cage: its chairs come from the template; the optimiser closes it without them.
    {"C1C2CC3CC1CC(C2)C3", {0, 1, 2, 3, 4, 5}, 'c', false},
    {"Oc1ccccc1", {1, 2, 3, 4, 5, 6}, 'f'},
};

TEST_F(RingBlockConverterTest, TemplatesFitTheConvertersRingSystems) {
    // The control's own parameter set makes the store over its folder's files, as the control's start-up
    // does.
    CqvParamters::Initialize(testsupport::DataFolder(), true, CreateVrtParameters);
    ASSERT_NE(gRingTemplates, nullptr);
    vrtRingTemplate& store = *gRingTemplates;
    ASSERT_FALSE(store.GetPrimaryKeys().empty());
    for (const Sample& s : kSamples) {
        SCOPED_TRACE(s.smiles);
        auto molecule = Smiles(s.smiles);
        Vrt2DStructureConverter converter(nullptr, Unlimited());
        ASSERT_TRUE(converter.Setup(molecule.get(), false)) << converter.GetFailure();
        // The writer's ring systems are the converter's ring-system blocks.
        std::set<std::set<int>> blocks, systems;
        for (const auto& block : converter.blocks) {
            if (block.kind != Vrt2DStructureConverter::kRingSystemBlock) continue;
            std::set<int> atoms;
            for (const vrtAtom* a : block.atoms)
                atoms.insert(a->index);
            blocks.insert(atoms);
        }
        for (const auto& system : vrtRingTemplate::DescribeRingSystems(*molecule)) {
            std::set<int> atoms;
            for (const RingSystemAtom& a : system)
                atoms.insert(a.coreAtom);
            systems.insert(atoms);
        }
        EXPECT_EQ(blocks, systems);
        const int block = converter.atoms[static_cast<std::size_t>(s.ring.front())]->block;
        ASSERT_TRUE(store.ApplyTemplate(&converter, block));
        ring_shapes::ExpectShape(Positions(converter, s.ring), s.shape, s.smiles);
        // A chain atom keeps its place.
        for (const vrtAtom* a : converter.atoms)
            if (a->block != block) EXPECT_EQ(a->GetXYZ().x, 0.0);
    }
    // A block number outside the converter and a chain block find nothing.
    auto molecule = Smiles("CCO");
    Vrt2DStructureConverter converter(nullptr, Unlimited());
    ASSERT_TRUE(converter.Setup(molecule.get(), false));
    for (int block : {-1, 0, 5})
        EXPECT_FALSE(store.ApplyTemplate(&converter, block)) << block;
}

TEST_F(RingBlockConverterTest, OptimiserBuildsChairsAndFlatRingsWithoutTemplates) {
    for (const Sample& s : kSamples) {
        SCOPED_TRACE(s.smiles);
        auto molecule = Smiles(s.smiles);
        Vrt2DStructureConverter converter(nullptr, Unlimited());
        const int block = OptimiseBlockOf(converter, molecule.get(), s.ring.front());
        ASSERT_GE(block, 0) << converter.GetFailure();
        for (const vrtAtom* a : converter.atoms) {
            const Point3D& p = a->GetXYZ();
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        }
        if (s.optimiserShape) ring_shapes::ExpectShape(Positions(converter, s.ring), s.shape, s.smiles);
    }
}

// Fused saturated systems whose junction sides the stereo centres turn, or whose five-ring's small torsions
// leave the six-ring beside it twisted: without templates every six-ring of sp3 carbons is a chair
// (trans-hydrindane, trans-decalin). A junction without descriptors turned trans keeps a piperidine beside
// it a chair as well (a decahydroquinoline). A bridged ring that the chair search pulls into a chair, but
// whose plain closure searched afresh from its staggered starts went back to the twisted boat its ideal
// angles fit better, stays a chair (a bicyclo[4.3.1]decane fused to a furanone).
TEST_F(RingBlockConverterTest, OptimiserBuildsFusedSixRingsAsChairs) {
    const struct {
        const char* smiles;
        std::vector<std::vector<int>> rings; // core atoms of each six-ring of sp3 carbons, in ring order
    } cases[] = {
        {"C1CC[C@@H]2CCC[C@H]2C1", {{0, 8, 7, 3, 2, 1}}},
        {"C1CC[C@@H]2CCCC[C@H]2C1", {{0, 9, 8, 3, 2, 1}, {4, 5, 6, 7, 8, 3}}},
        {"C1CCC2NCCCC2C1", {{0, 1, 2, 3, 8, 9}, {3, 4, 5, 6, 7, 8}}},
        {"O=C1OC(=O)C2=C1C[C@@H](O)[C@H]1CCC[C@@H]2[C@H]1O", {{10, 11, 12, 13, 14, 15}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.smiles);
        auto molecule = Smiles(c.smiles);
        Vrt2DStructureConverter converter(nullptr, Unlimited());
        ASSERT_GE(OptimiseBlockOf(converter, molecule.get(), c.rings.front().front()), 0)
            << converter.GetFailure();
        for (const std::vector<int>& ring : c.rings)
            ring_shapes::ExpectShape(Positions(converter, ring), 'c', c.smiles);
    }
}

// A five-ring flat all round has angles adding up to 540 degrees exactly; at 111 degrees for each planar
// atom it could not close, and at 108 a sulphur's long bonds left it open; two fused five-rings took the
// envelope's angle at their junction as a ring angle of its own (120, not 360 less the two ring angles).
// Without templates the optimiser closes each at the ring bonds' ideal lengths and keeps it flat.
TEST_F(RingBlockConverterTest, AromaticFiveRingsCloseFlatWithoutTemplates) {
    const struct {
        const char* smiles;
        std::vector<int> ring;
    } cases[] = {
        {"c1cnc[nH]1", {0, 1, 2, 3, 4}},
        {"c1cocn1", {0, 1, 2, 3, 4}},
        {"c1cc[nH]n1", {0, 1, 2, 3, 4}},
        {"c1cscn1", {0, 1, 2, 3, 4}},
        {"Cc1ccc(C)s1", {1, 2, 3, 4, 6}},
        {"c1ccc2[nH]cnc2c1", {3, 4, 5, 6, 7}},
        {"O=C(O)c1ccco1", {3, 4, 5, 6, 7}},
        // Two fused five-rings: the junction's third angle runs along their common eight-atom envelope.
        {"s1ccc2sccc12", {4, 3, 7, 6, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.smiles);
        auto molecule = Smiles(c.smiles);
        Vrt2DStructureConverter converter(nullptr, Unlimited());
        const int block = OptimiseBlockOf(converter, molecule.get(), c.ring.front());
        ASSERT_GE(block, 0) << converter.GetFailure();
        ring_shapes::ExpectShape(Positions(converter, c.ring), 'f', c.smiles);
        for (const vrtBond* bond : converter.bonds) {
            if (bond->atom1->block != block || bond->atom2->block != block) continue;
            EXPECT_NEAR(bond->atom1->GetXYZ().DistanceTo(bond->atom2->GetXYZ()),
                        converter.IdealBondLength(bond->atom1, bond->atom2), 0.03)
                << "bond " << bond->atom1->index + 1 << "-" << bond->atom2->index + 1;
        }
    }
}

// A saturated ring drawn flat beside an aromatic one is built flat; there the closure's objective is
// mirror-symmetric in every dihedral and has no gradient, so the minimiser never left the plane and a
// ring bond stayed 0.9 A long. Puckered starts close it.
TEST_F(RingBlockConverterTest, SaturatedRingsBuiltFlatPuckerToClose) {
    const struct {
        const char* smiles;
        std::vector<int> ring; // the saturated ring, in ring order
    } cases[] = {
        {"C1CCC2=C(C1)C=CC=C2", {0, 1, 2, 3, 4, 5}},
        {"C1CCC2=C(C1)C=CC3=C2CCCC3", {0, 1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.smiles);
        auto molecule = Smiles(c.smiles);
        Vrt2DStructureConverter converter(nullptr, Unlimited());
        const int block = OptimiseBlockOf(converter, molecule.get(), c.ring.front());
        ASSERT_GE(block, 0) << converter.GetFailure();
        for (const vrtBond* bond : converter.bonds)
            EXPECT_NEAR(bond->atom1->GetXYZ().DistanceTo(bond->atom2->GetXYZ()),
                        converter.IdealBondLength(bond->atom1, bond->atom2), 0.15)
                << "bond " << bond->atom1->index + 1 << "-" << bond->atom2->index + 1;
        const std::vector<Point3D> ring = Positions(converter, c.ring);
        double largest = 0.0;
        for (std::size_t i = 0; i < ring.size(); ++i)
            largest =
                std::max(largest, std::fabs(ring_shapes::TorsionDegrees(
                                      ring[i], ring[(i + 1) % 6], ring[(i + 2) % 6], ring[(i + 3) % 6])));
        EXPECT_GT(largest, 40.0) << "the saturated ring is puckered";
    }
}

// A bridged ring system cannot close at its atoms' own ideal angles (norbornane's bridge opens to about 94
// degrees): turning dihedrals alone left two ring bonds 2 A long. The closure then bends the angles at its
// non-planar ring atoms as well, against their ideal values, and closes every ring bond.
TEST_F(RingBlockConverterTest, BridgedRingsCloseByBendingTheirAngles) {
    for (const char* smiles : {"C1CC2CCC1C2", "O=C1CC2CCC1C2", "CC1(C)C2CCC1(C)C(=O)C2", "C1CC2CCC1O2",
                               "C1C2CCC1C=C2", "C1CC2CCC(C1)C2"}) {
        SCOPED_TRACE(smiles);
        auto molecule = Smiles(smiles);
        Vrt2DStructureConverter converter(nullptr, Unlimited());
        const int block = OptimiseBlockOf(converter, molecule.get(), 1);
        ASSERT_GE(block, 0) << converter.GetFailure();
        for (const vrtBond* bond : converter.bonds) {
            if (bond->atom1->block != block || bond->atom2->block != block) continue;
            EXPECT_NEAR(bond->atom1->GetXYZ().DistanceTo(bond->atom2->GetXYZ()),
                        converter.IdealBondLength(bond->atom1, bond->atom2), 0.08)
                << "bond " << bond->atom1->index + 1 << "-" << bond->atom2->index + 1;
        }
        ForEachBlockAngle(converter, block,
                          [](const vrtAtom*, const vrtAtom* centre, const vrtAtom*, double angle) {
                              EXPECT_GT(angle, 88.0) << "angle at " << centre->index + 1;
                              EXPECT_LT(angle, 128.0) << "angle at " << centre->index + 1;
                          });
    }
}

// Fused and bridged blocks whose closure by turning dihedrals alone closed every bond but left an angle at a
// closure bond's end far off its target (an epoxide-fused ring system's junction at 92 degrees, a
// cyclopropane-fused cyclohexene's at 94, a merocyanine's thiazolidinone carbon at 80, a dithiazole's
// sulphur at 69): the closure bends their angles too, and no angle of the block is one the quality check
// rejects.
TEST_F(RingBlockConverterTest, ClosuresLeaveNoRejectedAngleAtTheirEnds) {
    const std::pair<const char*, int> cases[] = {
        {"COc1nc(C)cc2cc3c(c(OC)c12)[C@]12O[C@@]1(CC3)CC[C@@H]2OC(=O)C1C(=O)C2(C)CCC1C2(C)C", 2},
        {"CCCCOC1C=CC2C(C1)C2CN(CI)CC/C=C/C(=O)C1CC=CCC1", 5},
        {"O=C1COC(=O)/C1=C1/SSN=C1Cl", 8},
        {"CCN1/C(=C/C2=[N+](CC)C(=O)/C(=C/C=C3/Sc4ccccc4N3CC)S2)N(CC)c2cc(S(=O)(=O)C(F)(F)F)ccc21", 6},
    };
    for (const auto& [smiles, atom] : cases) {
        SCOPED_TRACE(smiles);
        auto molecule = Smiles(smiles);
        Vrt2DStructureConverter converter(nullptr, Unlimited());
        const int block = OptimiseBlockOf(converter, molecule.get(), atom);
        ASSERT_GE(block, 0) << converter.GetFailure();
        ForEachBlockAngle(converter, block,
                          [](const vrtAtom* a, const vrtAtom* centre, const vrtAtom* c, double angle) {
                              EXPECT_FALSE(Vrt2DStructureConverter::IsWrongAngle(a, centre, c, angle))
                                  << "angle " << a->index + 1 << "-" << centre->index + 1 << "-"
                                  << c->index + 1 << " of " << angle;
                          });
    }
}

// Rings that lie flat close flat without templates, each bond at its ideal length: the written single
// bonds of an aromatic ring are delocalised, so the ring neither turns about them nor takes a ring torsion
// of 60 degrees across them; a flat ring takes the angles of the flat polygon of its bond lengths (a ring
// carbonyl's 122.5 degrees or a ring oxygen's 109.5 left chromones and quinolones puckered); and a fused
// system with no bond to turn about closes by bending its angles in their plane.
TEST_F(RingBlockConverterTest, FlatRingSystemsCloseFlatWithoutTemplates) {
    const struct {
        const char* smiles;
        std::vector<std::vector<int>> rings; // each flat ring, in ring order
    } cases[] = {
        {"O=c1ccoc2ccccc12", {{1, 2, 3, 4, 5, 10}, {5, 6, 7, 8, 9, 10}}},     // chromone
        {"O=c1ccn(C)c2ccccc12", {{1, 2, 3, 4, 6, 11}, {6, 7, 8, 9, 10, 11}}}, // N-methyl-4-quinolone
        {"O=c1ccsc2ccccc12", {{1, 2, 3, 4, 5, 10}}},                          // thiochromone
        {"O=c1cccc[nH]1", {{1, 2, 3, 4, 5, 6}}},                              // 2-pyridone
        {"C1=Cc2ccccc2C1", {{0, 1, 2, 7, 8}}},                                // indene
        {"O=C1Cc2ccccc2N1", {{1, 2, 3, 8, 9}}},                               // oxindole
        {"c1csc2nccn12", {{0, 1, 2, 3, 7}, {3, 4, 5, 6, 7}}},                 // imidazo[2,1-b]thiazole
        {"c1ccc2nccn2c1", {{3, 4, 5, 6, 7}, {0, 1, 2, 3, 7, 8}}},             // imidazo[1,2-a]pyridine
        {"O=C1c2ccccc2-c2[nH]ncc21", {{1, 2, 7, 8, 12}, {8, 9, 10, 11, 12}}}, // indeno[1,2-c]pyrazol-4-one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.smiles);
        auto molecule = Smiles(c.smiles);
        Vrt2DStructureConverter converter(nullptr, Unlimited());
        const int block = OptimiseBlockOf(converter, molecule.get(), c.rings.front().front());
        ASSERT_GE(block, 0) << converter.GetFailure();
        for (const std::vector<int>& ring : c.rings)
            ring_shapes::ExpectShape(Positions(converter, ring), 'f', c.smiles);
        for (const vrtBond* bond : converter.bonds) {
            if (bond->atom1->block != block || bond->atom2->block != block) continue;
            EXPECT_NEAR(bond->atom1->GetXYZ().DistanceTo(bond->atom2->GetXYZ()),
                        converter.IdealBondLength(bond->atom1, bond->atom2), 0.05)
                << "bond " << bond->atom1->index + 1 << "-" << bond->atom2->index + 1;
        }
        // The whole conversion, hydrogens typed with their atoms (an NH of a pyrazole), closes them too.
        ExpectFlatConvertedWhole(c.smiles, c.rings, 0.05);
    }
}

// Aromatic rings fused to rings that fold or pucker stay flat: a benzene atom placed by two angles from a
// neighbour the closure moves (a dithiin's sulphur, a lactam's carbon whose angle it bent) followed that
// neighbour out of the plane, and the middle atom of a naphthalene peri-fused with a sultam took ring
// angles adding up to 348 degrees, which bent the second benzene ring by 25 to 80 degrees. Converted whole,
// every aromatic ring is flat and every bond stays closed (the dithiin's C-S bonds meet its 109.5-degree
// sulphur angles 0.09 A short).
TEST_F(RingBlockConverterTest, AromaticRingsStayFlatBesideFoldedRings) {
    const struct {
        const char* smiles;
        std::vector<std::vector<int>> rings; // each aromatic ring, in ring order
    } cases[] = {
        {"S1C2=CC=CC=C2SC3=C1C=CC=C3", {{1, 2, 3, 4, 5, 6}, {8, 9, 10, 11, 12, 13}}}, // thianthrene
        {"O=S1(=O)Nc2cccc3cccc1c23", {{4, 5, 6, 7, 8, 13}, {8, 9, 10, 11, 12, 13}}},  // naphthosultam
        {"O=C1Nc2cccc3cccc1c23", {{3, 4, 5, 6, 7, 12}, {7, 8, 9, 10, 11, 12}}},       // benz[cd]indolone
        {"O=C1N2CCC[C@H]2c2ccccc12", {{7, 8, 9, 10, 11, 12}}},                        // fused isoindolinone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.smiles);
        ExpectFlatConvertedWhole(c.smiles, c.rings, 0.1);
    }
}

// The ends of the double bond a-b (core atoms) and all their neighbours lie in one plane, as the quality
// check asks (0.01 A RMS).
void ExpectFlatDoubleBond(const Vrt2DStructureConverter& converter, int a, int b) {
    const vrtAtom* ends[] = {converter.atoms[static_cast<std::size_t>(a)],
                             converter.atoms[static_cast<std::size_t>(b)]};
    ASSERT_TRUE(ends[0]->FindBondTo(ends[1])) << a << "-" << b;
    std::vector<Point3D> points;
    for (const vrtAtom* end : ends) {
        points.push_back(end->GetXYZ());
        for (const vrtBond* bond : end->bonds)
            if (bond->Other(end) != ends[0] && bond->Other(end) != ends[1])
                points.push_back(bond->Other(end)->GetXYZ());
    }
    Point3D centroid, normal;
    EXPECT_LE(hv::FitPlane(points, centroid, normal), 0.01) << "double bond " << a << "-" << b;
}

// Rings fused to saturated rings, as drawn in 2D. Benzenes closed at one of their own bonds: the closure
// bent the angle of a saturated ring's atom at a junction, and the benzene carbon placed by two angles
// there kept the sum of the unbent ones and left the plane, bending the ring by 20 to 43 degrees (a
// tetrahydroquinoline fused to a tetrahydrofuran, estradiol's A ring). A cyclopentene whose double bond
// ends where its ring closes: the closure twisted the double bond by 13 degrees.
TEST_F(RingBlockConverterTest, FusedRingsStayFlatWhereJunctionAnglesBend) {
    const struct {
        std::vector<std::vector<int>> benzenes; // core atoms in ring order
        std::vector<std::pair<int, int>> doubleBonds;
    } expected[] = {
        {{{1, 2, 3, 4, 5, 6}}, {}},
        {{{5, 6, 7, 8, 10, 11}}, {}},
        {{{2, 3, 4, 5, 6, 7}}, {{9, 10}}},
    };
    const auto molecules =
        samples::ReadSDFile(std::string(VERANTH_TEST_DATA) + "/molecules/fused_aromatic_2d.sdf");
    ASSERT_EQ(molecules.size(), std::size(expected));
    for (std::size_t m = 0; m < molecules.size(); ++m) {
        SCOPED_TRACE(molecules[m]->m_name);
        Vrt2DStructureConverter whole(nullptr, Unlimited());
        ASSERT_TRUE(whole.Setup(molecules[m].get(), false) && whole.Convert(true, false))
            << whole.GetFailure();
        for (const std::vector<int>& ring : expected[m].benzenes)
            ring_shapes::ExpectShape(Positions(whole, ring), 'f', molecules[m]->m_name);
        for (const auto& [a, b] : expected[m].doubleBonds)
            ExpectFlatDoubleBond(whole, a, b);
    }
}

// A double bond of a ring system that the z-matrix leaves as a closure bond has its two ends placed from
// different paths: the angles at its ends keep each end flat, but the closure twisted the bond itself by
// 36 degrees to close a dihydropyridine fused to a cyclohexenone. Converted whole, each listed double
// bond is flat.
TEST_F(RingBlockConverterTest, RingDoubleBondsCloseUntwisted) {
    const struct {
        const char* smiles;
        std::vector<std::pair<int, int>> doubleBonds; // core atoms
    } cases[] = {
        {"CC1=C(C#N)CC2=C(CCCC2=O)N1", {{1, 2}, {6, 7}}},
        {"CC1=C(C(=O)OC)C(c2ccncc2)C2=C(CCCC2=O)N1", {{1, 2}, {14, 15}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.smiles);
        auto molecule = Smiles(c.smiles);
        Vrt2DStructureConverter whole(nullptr, Unlimited());
        ASSERT_TRUE(whole.Setup(molecule.get(), false) && whole.Convert(true, false)) << whole.GetFailure();
        for (const auto& [a, b] : c.doubleBonds)
            ExpectFlatDoubleBond(whole, a, b);
    }
}

// Converts the SMILES whole with the converter's own check on, and answers its report.
std::string ConvertedReport(const std::string& smiles, Vrt2DStructureConverter& converter,
                            std::unique_ptr<mkMolecule>& molecule) {
    CoreHooksScope hooks; // the line notation's stereo, as the product reads it
    molecule = Smiles(smiles);
    GetProcessSwitches().checkConversionQuality = true;
    const bool converted = converter.Setup(molecule.get(), false) && converter.Convert(true, false);
    GetProcessSwitches().checkConversionQuality = false;
    EXPECT_TRUE(converted) << smiles << ": " << converter.GetFailure();
    return converter.message;
}

// Double bonds of medium rings with their configuration given. The z-matrix took a double bond of a ring
// of more than eight atoms for an open chain's, trans when nothing was drawn, and one of a smaller ring as
// cis whatever its descriptor: (Z)-cyclononene and (Z)-cyclododecene came back (E), trans-cyclooctene (Z).
// Each listed torsion (core atoms) stands on its side, and the report finds no stereo error.
TEST_F(RingBlockConverterTest, MediumRingDoubleBondsKeepTheirConfiguration) {
    const struct {
        const char* smiles;
        std::vector<std::pair<std::array<int, 4>, bool>> torsions; // x, a, b, y; cis
    } cases[] = {
        {"C1/C=C\\CCCCCC1", {{{0, 1, 2, 3}, true}}},
        {"C1/C=C\\CCCCCCCCC1", {{{0, 1, 2, 3}, true}}},
        {"C1/C=C\\CCCCCCCCCCC1", {{{0, 1, 2, 3}, true}}},
        {"C1CCCC/C=C\\C=C\\C1", {{{4, 5, 6, 7}, true}, {{6, 7, 8, 9}, false}}},
        {"C1/C=C/CCCCC1", {{{0, 1, 2, 3}, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.smiles);
        std::unique_ptr<mkMolecule> molecule;
        Vrt2DStructureConverter whole(nullptr, Unlimited());
        const std::string report = ConvertedReport(c.smiles, whole, molecule);
        EXPECT_EQ(report.find("StereoError"), std::string::npos) << report;
        for (const auto& [atoms, cis] : c.torsions) {
            const std::vector<Point3D> p = Positions(whole, {atoms[0], atoms[1], atoms[2], atoms[3]});
            const double torsion = std::fabs(DihedralAngle(p[0], p[1], p[2], p[3])) * 180.0 / M_PI;
            if (cis)
                EXPECT_LT(torsion, 30.0) << "atoms " << atoms[1] << "=" << atoms[2];
            else
                EXPECT_GT(torsion, 120.0) << "atoms " << atoms[1] << "=" << atoms[2];
        }
    }
}

// Fused ring systems whose junctions carry their configuration, each written in two atom orders. The ring
// template's key was made from the junctions' descriptors as the line notation numbered their ligands, so
// one order found the template of the other configuration and a fusion centre came out inverted. Both
// orders now build the configuration asked, with no stereo error in the report.
TEST_F(RingBlockConverterTest, RingFusionsDoNotDependOnAtomOrder) {
    CqvParamters::Initialize(testsupport::DataFolder(), true, CreateVrtParameters);
    ASSERT_NE(gRingTemplates, nullptr);
    const char* const molecules[][2] = {
        {"Cl[C@]12CCCC[C@@]1(CC[C@@H](C2)F)O", "O[C@]12CCCC[C@]1(Cl)C[C@@H](F)CC2"},
        {"Cl[C@@]12CCCC[C@@]1(CCCC2)O", "O[C@]12CCCC[C@@]1(Cl)CCCC2"},
        {"C[C@]12CCCC[C@@H]1CCCC2", "[C@H]12[C@@](C)(CCCC1)CCCC2"},
        {"C[C@@]12CCCC[C@@H]1CCCC2", "[C@H]12[C@](C)(CCCC1)CCCC2"},
    };
    for (const auto& orders : molecules)
        for (const char* smiles : orders) {
            SCOPED_TRACE(smiles);
            std::unique_ptr<mkMolecule> molecule;
            Vrt2DStructureConverter whole(nullptr, Unlimited());
            const std::string report = ConvertedReport(smiles, whole, molecule);
            EXPECT_EQ(report.find("StereoError"), std::string::npos) << report;
        }
}

// Flat-atom systems that cannot lie in a plane: fused strips that wind round onto themselves close as
// helices (hexa- and heptahelicene built flat lay their far rings on their first), and a bowl's rim closes
// (corannulene's rim bonds were left 11 % long). Converted whole, no two atoms (hydrogens included) that
// are neither bonded nor share a neighbour come within 2 A, and every bond keeps its ideal length.
TEST_F(RingBlockConverterTest, CurvedFlatSystemsCloseWithoutOverlap) {
    for (const char* smiles :
         {"c1ccc2c(c1)ccc1ccc3ccc4ccc5ccccc5c4c3c12", "c1ccc2c(c1)ccc1ccc3ccc4ccc5ccc6ccccc6c5c4c3c21",
          "c12c3c4c5c1c1ccc2ccc3ccc4ccc5cc1"}) {
        SCOPED_TRACE(smiles);
        auto molecule = Smiles(smiles);
        Vrt2DStructureConverter converter(nullptr, Unlimited());
        ASSERT_TRUE(converter.Setup(molecule.get(), false) && converter.Convert(true, false))
            << converter.GetFailure();
        const double closest = ClosestUnrelatedPair(converter);
        EXPECT_GT(closest, 2.0);
        for (const vrtBond* bond : converter.bonds)
            EXPECT_NEAR(bond->atom1->GetXYZ().DistanceTo(bond->atom2->GetXYZ()),
                        converter.IdealBondLength(bond->atom1, bond->atom2), 0.05)
                << "bond " << bond->atom1->index + 1 << "-" << bond->atom2->index + 1;
    }
}

// Large rings and spiro-fused ring systems drawn in 2D close by their dihedrals alone and could do so with
// one side laid over the other (cyclic peptides' backbones, crown ethers' strands, a spiroketal's side ring
// on a steroid nucleus). Converted whole, no two atoms (hydrogens included) that are neither bonded nor
// share a neighbour come within 0.5 A, and every bond keeps its ideal length.
TEST_F(RingBlockConverterTest, LargeRingsCloseWithoutOverlap) {
    ExpectClosedWithoutOverlap("folded_rings_2d.sdf", 5);
}

// Cages and fused systems whose closure by dihedrals alone stayed open or laid atoms on atoms, because a
// two-angle placement sent a ring the wrong way: brucine's cage (a bond 11 % long), a bornyl ester whose
// bridgeheads are given the configuration no bicycle has (two bonds at 3.2 A), an ergoline, a spiro
// adamantane and a bridged tetracyanide. Converted whole, no two atoms that are neither bonded nor share a
// neighbour come within 0.5 A, and every bond keeps its ideal length.
TEST_F(RingBlockConverterTest, CagesCloseWhenTheirSidesAreTurned) {
    ExpectClosedWithoutOverlap("open_cages_2d.sdf", 5);
}

// A large ring closes without seeing its substituents and hydrogens, which then can lie on ring atoms
// across the ring (a cyclic peptide's side chains and hydrogens on its backbone). Such a ring gives way by
// its torsions when crowded atoms relax, where its whole system stayed rigid, and atoms lying on each other
// may bend angles further than mere crowding does. Converted whole, no two atoms that are neither bonded
// nor share a neighbour come within 0.5 A, and every bond keeps its ideal length.
TEST_F(RingBlockConverterTest, LargeRingsGiveWayToTheirSubstituents) {
    ExpectClosedWithoutOverlap("crowded_rings_2d.sdf", 2);
}

// An adamantane with a dioxetane spiro-fused at a methylene: its first closure leaves it open with every
// six-ring a chair, and a turned side that left a bond less far open twisted the cage (one chair of four, a
// bridgehead flat, a hydrogen laid on its neighbour). An open block keeps its chairs through the side
// search and then relaxes in space: converted whole, nothing lies on anything and every bond keeps its
// ideal length.
TEST_F(RingBlockConverterTest, SideSearchKeepsTheChairsOfAnOpenCage) {
    ExpectClosedWithoutOverlap("spiro_cage_2d.sdf", 1);
}

// Triterpenes whose drawings give no descriptor at some six-ring junctions: the z-matrix gave such a
// junction's side as the drawing or the alternation of sides fell, and two of them fused cis about one ring
// fold the system back onto itself (a methyl of the first ring on a hydrogen of the third, a ring's methylene
// on another's hydrogen); fused trans, they lie apart. Converted whole, no two atoms that are neither bonded
// nor share a neighbour come within 0.5 A, and every bond keeps its ideal length.
TEST_F(RingBlockConverterTest, UndescribedJunctionsFuseSixRingsTrans) {
    ExpectClosedWithoutOverlap("undescribed_junctions_2d.sdf", 2);
}

// Blocks that no closure of internal coordinates mends: a metacyclophane whose inner methyls need its
// aromatic rings to bend (held flat, its rings lie across each other and each methyl on the other ring) and
// a tetrabromo cage that stays open after closure (a bond 3.1 A long). Relaxed in space, both close:
// converted whole, no two atoms that are neither bonded nor share a neighbour come within 0.5 A, and every
// bond keeps its ideal length within 0.15 A (the cage is strained: a force field stretches some of its
// bonds to 1.67 A).
TEST_F(RingBlockConverterTest, StrainedBlocksRelaxInSpace) {
    ExpectClosedWithoutOverlap("strained_blocks_2d.sdf", 2, 0.15);
}

// Large rings whose atoms lay on atoms: a macrolactam's conjugated dienone, drawn s-cis, runs round onto
// itself unless the dihedrals about its single bonds turn as the ring closes, and a bridged trisaccharide
// ring's hydrogens meet across the ring, where pushing them apart stretches a bond unless stiffer springs
// take it back. Converted whole, no two atoms that are neither bonded nor share a neighbour come within
// 0.5 A, and every bond keeps its ideal length.
TEST_F(RingBlockConverterTest, FoldedLargeRingsComeApart) {
    ExpectClosedWithoutOverlap("folded_chains_2d.sdf", 2);
}

// A macrocycle whose conjugated dienes lay on each other as first closed is closed again with its chains
// free to turn, and those turns twisted the saturated ring of the decalin beside it into a boat (a
// spirotetronate glycoside). Converted whole, nothing lies on anything and that ring stays a chair.
TEST_F(RingBlockConverterTest, FreedChainsKeepTheChairsBesideThem) {
    const auto molecules =
        samples::ReadSDFile(std::string(VERANTH_TEST_DATA) + "/molecules/chains_beside_chairs_2d.sdf");
    ASSERT_EQ(molecules.size(), 1u);
    Vrt2DStructureConverter whole(nullptr, Unlimited());
    ASSERT_TRUE(whole.Setup(molecules[0].get(), false) && whole.Convert(true, false)) << whole.GetFailure();
    EXPECT_GT(ClosestUnrelatedPair(whole), 0.5);
    ring_shapes::ExpectShape(Positions(whole, {50, 52, 53, 55, 19, 20}), 'c', molecules[0]->m_name);
}

// A porphyrin or a chlorin built from ideal angles runs its path over itself, pyrrole on pyrrole, and no
// closure parts them; the drawing, relaxed in its plane to the tables' lengths and angles, closes it flat.
// Converted whole, no two atoms that are neither bonded nor share a neighbour come within 0.5 A, and every
// bond keeps its ideal length.
TEST_F(RingBlockConverterTest, FlatMacrocyclesCloseFromTheirDrawing) {
    ExpectClosedWithoutOverlap("flat_macrocycles_2d.sdf", 2);
}

// Protoporphyrin from its line notation, the pyrroles' N-H written as amines: atoms placed by two angles at
// the pyrroles' carbons beside them keep the angles the z-matrix gave, which lay no atom on another.
TEST_F(RingBlockConverterTest, PorphyrinFromLineNotationClosesWithoutOverlap) {
    auto molecule =
        Smiles("CC1=C2NC(=C1CCC(O)=O)C=C3N=C(C=C4NC(=CC5=NC(=C2)C(=C5C)C=C)C(=C4C)C=C)C(=C3CCC(O)=O)C");
    Vrt2DStructureConverter whole(nullptr, Unlimited());
    ASSERT_TRUE(whole.Setup(molecule.get(), false) && whole.Convert(true, false)) << whole.GetFailure();
    EXPECT_GT(ClosestUnrelatedPair(whole), 0.5);
}

// Enediyne rings: a run of linear atoms (C-C#C-C) puts the atoms before and after it on one line, so a
// dihedral about it measured against the run's own atoms has no plane and the closure nothing to turn.
// Measured against a neighbour of the run's far end, it turns the ring across the run: a ten-membered
// enediyne ring and a cage that carries one close. Converted whole, no two atoms that are neither bonded
// nor share a neighbour come within 0.5 A, and every bond keeps its ideal length.
TEST_F(RingBlockConverterTest, RingsWithLinearRunsClose) {
    ExpectClosedWithoutOverlap("enediyne_rings_2d.sdf", 2);
}

// Fullerenes: every bond delocalised and every atom at one point, nothing to turn about and no plane to lie
// in. C20 and C60 close as cages: every bond near its ideal length, every atom at one distance from the
// centre.
TEST_F(RingBlockConverterTest, FullerenesCloseAsCages) {
    for (int level : {0, 1}) {
        auto molecule = std::make_unique<mkMolecule>();
        kekulesample::Build(kekulesample::Fullerene(level), *molecule);
        for (int i = 0; i < molecule->GetNA(); ++i)
            molecule->GetAtom(i)->XYZ() = Point3D(0.0, 0.0, 0.0);
        SCOPED_TRACE(molecule->GetNA());
        Vrt2DStructureConverter converter(nullptr, Unlimited());
        const int block = OptimiseBlockOf(converter, molecule.get(), 0);
        ASSERT_GE(block, 0) << converter.GetFailure();
        Point3D centre;
        for (const vrtAtom* atom : converter.atoms)
            centre += atom->GetXYZ();
        centre *= 1.0 / static_cast<double>(converter.atoms.size());
        double nearest = 1e9, farthest = 0.0;
        for (const vrtAtom* atom : converter.atoms) {
            nearest = std::min(nearest, atom->GetXYZ().DistanceTo(centre));
            farthest = std::max(farthest, atom->GetXYZ().DistanceTo(centre));
        }
        EXPECT_LT(farthest - nearest, 0.05 * farthest) << "a sphere";
        int open = 0;
        for (const vrtBond* bond : converter.bonds) {
            const double length = bond->atom1->GetXYZ().DistanceTo(bond->atom2->GetXYZ());
            if (std::fabs(length - converter.IdealBondLength(bond->atom1, bond->atom2)) > 0.03) ++open;
        }
        EXPECT_EQ(open, 0);
    }
}

// While angles bend or atoms are pushed apart, the gradient goes back through the placement of the atoms. It
// is the slope of the objective by each dihedral and bend in degrees, as central differences give it: for a
// bridged system (bends apart at tetrahedral centres), a flat fused one (bends in the plane of planar
// centres, second angles the placement cannot meet) and a fullerene built as a cage (second angles out of the
// plane).
TEST_F(RingBlockConverterTest, BendingGradientIsTheObjectivesSlope) {
    for (const char* smiles :
         {"C1CC2CCC1C2", "c1ccc2nccn2c1",
          "c12c3c4c5c1c1c6c7c2c2c8c3c3c9c4c4c%10c5c5c1c1c6c6c%11c7c2c2c7c8c3c3c8c9c4c4c9c%10c5c5c1c1c6c6c%"
          "11c2c2c7c3c3c8c4c4c9c5c1c1c6c2c3c41"}) {
        const bool cage = std::string(smiles).size() > 40;
        SCOPED_TRACE(cage ? "C60" : smiles);
        auto molecule = Smiles(smiles);
        // The slopes are checked, not the speed (the sanitizers slow C60's closure past the limit).
        Vrt2DStructureConverter converter(nullptr, Unlimited());
        ASSERT_TRUE(converter.Setup(molecule.get(), false)) << converter.GetFailure();
        RingBlockOpter opter(&converter, converter.atoms.front()->block);
        opter.BuildZMatrix();
        opter.FixTwoAngleSigns();
        if (cage) {
            ASSERT_TRUE(opter.OrientCurvedSides());
            opter.PlaceAllAtoms();
        }
        vrtMinRingClosure closure(&opter);
        closure.turnDelocalized = cage;
        closure.Solve();
        closure.CollectBentAngles();
        ASSERT_FALSE(closure.bentAngles.empty());
        // The pushed-apart pairs' share goes back through the placement too, and so does that of ring
        // torsions pulled towards a chair's.
        if (!cage) closure.clashPairs = opter.OverlappingPairs(vrtMinRingClosure::kClashDistance);
        for (const std::vector<vrtAtom*>& ring : opter.SaturatedSixRings())
            for (std::size_t i = 0; i < 6; ++i)
                closure.pulledTorsions.push_back(
                    {{ring[i], ring[(i + 1) % 6], ring[(i + 2) % 6], ring[(i + 3) % 6]},
                     i % 2 ? -56.0 : 56.0});
        if (std::string(smiles) == "C1CC2CCC1C2") EXPECT_FALSE(closure.pulledTorsions.empty());
        const std::size_t dihedrals = closure.variables.size();
        const int n = static_cast<int>(dihedrals + closure.bentAngles.size());
        // Away from the minimum, so that the slopes are not all zero.
        std::vector<double> point(static_cast<std::size_t>(n));
        for (std::size_t k = 0; k < point.size(); ++k)
            point[k] = k < dihedrals
                           ? closure.variables[k]->dihedral + 7.0 * (static_cast<double>(k % 3) - 1.0)
                           : 2.5 * (static_cast<double>(k % 5) - 2.0);
        closure.values.assign(point.begin(), point.end());
        std::vector<double> gradient(point.size());
        double f = 0.0;
        ASSERT_EQ(closure.Evaluate(closure.values.data(), gradient.data(), n, f), 0);
        EXPECT_NEAR(f, closure.EvaluateObjective(point.data()), 1e-9)
            << "the positions of the point are kept";
        double largest = 0.0;
        for (std::size_t k = 0; k < point.size(); ++k) {
            std::vector<double> p = point;
            p[k] += 1e-4;
            const double up = closure.EvaluateObjective(p.data());
            p[k] -= 2e-4;
            const double down = closure.EvaluateObjective(p.data());
            const double slope = (up - down) / 2e-4;
            largest = std::max(largest, std::fabs(slope));
            EXPECT_NEAR(gradient[k], slope, 1e-3 * std::fabs(slope) + 1e-6)
                << "value " << k << (k < dihedrals ? " (dihedral)" : " (bend)");
        }
        EXPECT_GT(largest, 1e-3);
    }
}

// Every start of the closure is a checkpoint of the conversion's time limit, as the ordering is: a clock that
// runs out after the set-up stops the closure at its first start and the optimiser at its ordering.
TEST_F(RingBlockConverterTest, ClosureStopsWhenTheTimeLimitIsSpent) {
    double now = 0.0;
    ConvertOptions options;
    options.timeLimitSeconds = 5.0;
    options.clock = [&now] { return now; };
    auto molecule = Smiles("C1CCCCC1");
    Vrt2DStructureConverter converter(nullptr, options);
    ASSERT_TRUE(converter.Setup(molecule.get(), false)) << converter.GetFailure();
    RingBlockOpter opter(&converter, converter.atoms.front()->block);
    opter.BuildZMatrix();
    now = 6.0;
    for (const char* stage : {"ring closure", "ordering"}) {
        try {
            if (std::string(stage) == "ordering") {
                opter.Run();
            } else {
                vrtMinRingClosure closure(&opter);
                closure.Run();
            }
            ADD_FAILURE() << stage << " ran past the time limit";
        } catch (const ConversionTimeLimit& limit) {
            EXPECT_EQ(limit.GetStage(), stage);
            EXPECT_GE(limit.GetElapsed(), 6.0);
        }
    }
}

// A closure's minimisation of a large block runs hundreds of evaluations: every one is a checkpoint, so that
// a limit spent inside the first minimisation stops it there (it ran to its end, half a second past a limit
// of half a second for 90 nested rings).
TEST_F(RingBlockConverterTest, EveryClosureEvaluationChecksTheTimeLimit) {
    struct CountingClosure : vrtMinRingClosure {
        using vrtMinRingClosure::vrtMinRingClosure;
        int Evaluate(const double* values, double* gradient, int n, double& objective) override {
            ++evaluations;
            return vrtMinRingClosure::Evaluate(values, gradient, n, objective);
        }
        int evaluations = 0;
    };
    int readings = 0;
    int spentAfter = 1 << 30;
    ConvertOptions options;
    options.timeLimitSeconds = 5.0;
    options.clock = [&] { return ++readings > spentAfter ? 6.0 : 0.0; };
    auto molecule = Smiles("C1CCCCC1");
    Vrt2DStructureConverter converter(nullptr, options);
    ASSERT_TRUE(converter.Setup(molecule.get(), false)) << converter.GetFailure();
    RingBlockOpter opter(&converter, converter.atoms.front()->block);
    opter.BuildZMatrix();
    CountingClosure whole(&opter);
    whole.Run();
    ASSERT_GT(whole.evaluations, 3);
    // The limit is spent at the clock's reading after the closure's first start.
    spentAfter = readings + 1;
    CountingClosure stopped(&opter);
    try {
        stopped.Run();
        ADD_FAILURE() << "the closure ran past the time limit";
    } catch (const ConversionTimeLimit& limit) {
        EXPECT_EQ(limit.GetStage(), "ring closure");
    }
    EXPECT_EQ(stopped.evaluations, 1);
}

} // namespace
