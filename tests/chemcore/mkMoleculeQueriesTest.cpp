// Molecule queries and coordinate measures: neighbourhoods agree with and without neighbourhood tables,
// element searches look into element lists and superatoms, bond-length statistics and the bounding box.
#include <gtest/gtest.h>

#include <vector>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkConstraint.h"
#include "chemcore/objects/mkMeasures.h"
#include "chemcore/objects/mkSuperatom.h"
#include "mkMoleculeTestSupport.h"

namespace {

using Ints = std::vector<int>;

void Place(mkMolecule& mol, int atom, double x, double y = 0.0, double z = 0.0) {
    mol.AtomXYZ(atom) = Point3D(x, y, z);
}

} // namespace

TEST(mkMoleculeQueries, NeighbourhoodsAgreeWithAndWithoutTables) {
    // Chain 0-1-2, a branch 1-3, a hole at 4, an isolated atom 5.
    mkMolecule mol;
    // The hole in the atom list and the empty bond slot 3 are there because both ways of answering
    // have to step over them.
    BuildMolecule(mol, {6, 6, 8, 7, -1, 6}, {{0, 1, 1}, {1, 2, 2}, {1, 3, 1}, {0, 0, -1}});
    struct Answers {
        Ints neighbours1, bonds1, ofSet01, bondsOf2, atomsOfBonds02, ends2;
    };
    // Asks the same questions in both rounds, so any difference comes from the presence of the
    // tables alone.
    auto ask = [&] {
        return Answers{SetMembers(mol.GetNeighborAtoms(1)),
                       SetMembers(mol.GetAtomBonds(1)),
                       SetMembers(mol.GetNeighborAtomsOfSet(SetOf({0, 1}))),
                       SetMembers(mol.GetBondsOfAtoms(SetOf({2}))),
                       SetMembers(mol.GetAtomsOfBonds(SetOf({0, 2}))),
                       SetMembers(mol.GetBondEnds(2))};
    };
    // Atoms 0 and 1 are in their own set's neighbourhood because each is a neighbour of the other.
    // Bonds 0 and 2 are 0-1 and 1-3, which share atom 1 and give {0, 1, 3}.
    const Answers expected{{0, 2, 3}, {0, 1, 2}, {0, 1, 2, 3}, {1}, {0, 1, 3}, {1, 3}};
    for (bool withTables : {false, true}) {
        SCOPED_TRACE(withTables ? "with tables" : "by scanning");
        // Each round starts without cached tables, or the scanning path might not be the one under
        // test.
        mol.InvalidatePerception();
        // The skip flag lets the table be built in spite of the hole at 4.
        if (withTables)
            mol.GetAdj(kmkErrDest_Throw, kmkErrDest_Discard, kmkAdj_SkipHoles, nullptr), mol.GetAlf();
        EXPECT_EQ(mol.HasAlf(), withTables);
        const Answers got = ask();
        EXPECT_EQ(got.neighbours1, expected.neighbours1);
        EXPECT_EQ(got.bonds1, expected.bonds1);
        EXPECT_EQ(got.ofSet01, expected.ofSet01);
        EXPECT_EQ(got.bondsOf2, expected.bondsOf2);
        EXPECT_EQ(got.atomsOfBonds02, expected.atomsOfBonds02);
        EXPECT_EQ(got.ends2, expected.ends2);
        // The set is sized by the atom count, holes included, and not by its largest member, 3.
        EXPECT_EQ(mol.GetNeighborAtoms(1).Size(), 6u);
        EXPECT_EQ(mol.HasAlf(), withTables); // nothing was built
    }
}

TEST(mkMoleculeQueries, ElementSearchLooksIntoListsAndSuperatoms) {
    // The inside of the superatom appended below: its oxygen can be found only by a search that
    // looks into it.
    mkMolecule hydroxy;
    BuildMolecule(hydroxy, {8, 243}, {{0, 1, 1}});
    mkMolecule mol;
    BuildMolecule(mol, {6, 8, 6}, {{0, 1, 1}});
    auto* list = new mkQueryAtom(kmkElemList);
    // The atom's own type is the list code, so it answers to 7 or 8 only through this set.
    list->SetElementList(SetOf({7, 8}, 219));
    mol.AppendAtom(list);
    mol.AppendAtom(new mkSuperatom(hydroxy, 4, false));

    // The second argument opens superatoms: with true the superatom in slot 4 counts for its
    // oxygen, with false it doesn't. The list atom in slot 3 is found either way.
    EXPECT_EQ(SetMembers(mol.GetAtomsOfElement(8, true)), (Ints{1, 3, 4}));
    EXPECT_EQ(SetMembers(mol.GetAtomsOfElement(8, false)), (Ints{1, 3}));
    EXPECT_EQ(SetMembers(mol.GetAtomsOfElement(7, true)), (Ints{3}));
    // Element 9 occurs nowhere and 6 isn't in the list, so only the two carbons are left.
    EXPECT_EQ(SetMembers(mol.GetAtomsOfElements(SetOf({6, 9}, 219), false)), (Ints{0, 2}));
    EXPECT_EQ(SetMembers(mol.GetAtomsOfElements(SetOf({7}, 219), true)), (Ints{3}));
    EXPECT_EQ(SetMembers(mol.GetAtomsOfElements(SetOf({8}, 219), true)), (Ints{1, 3, 4}));
}

TEST(mkMoleculeQueries, QueryFeatures) {
    mkMolecule mol;
    BuildMolecule(mol, {6, 6}, {{0, 1, 1}});
    EXPECT_FALSE(mol.HasQueryFeatures());
    // The new bond has the same ends and order as the old one and no query condition set, so being
    // a query object is enough to count.
    mol.ReplaceBond(0, new mkQueryBond(0, 1, 1));
    EXPECT_TRUE(mol.HasQueryFeatures());
}

TEST(mkMoleculeQueries, BondLengthStatistics) {
    struct Case {
        const char* name;
        std::vector<double> lengths; // chain bonds along x
        double mean, median;
    };
    // Sorted, the four lengths are 1, 1.5, 2 and 3; the median is the entry at index 4 / 2, which
    // is 2.0, not the average 1.75 of the middle two. The mean is 7.5 / 4 = 1.875.
    const Case cases[] = {
        {"four bonds: upper median", {1.0, 3.0, 1.5, 2.0}, 1.875, 2.0},
        {"three bonds", {2.0, 0.5, 1.0}, 3.5 / 3, 1.0},
        {"all bonds of length 0: median falls back to the mean", {0.0, 0.0}, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mkMolecule mol;
        mol.AppendAtom(mkNewAtom(6, 0, 0, 0));
        // A running sum along x, so that the bond from atom a-1 to a has exactly the listed
        // length.
        double x = 0;
        for (double length : c.lengths) {
            x += length;
            const int a = mol.AppendAtom(mkNewAtom(6, x, 0, 0));
            mol.AppendBond(mkNewBond(a - 1, a, 1));
        }
        EXPECT_DOUBLE_EQ(mol.MeanBondLength(nullptr), c.mean);
        EXPECT_DOUBLE_EQ(mol.MedianBondLength(nullptr), c.median);
    }

    // Without bonds: the mean is "no length" and the median the mean nearest-neighbour distance.
    mkMolecule atoms;
    BuildMolecule(atoms, {6, 6, -1, 6}, {});
    Place(atoms, 0, 0);
    Place(atoms, 1, 1);
    Place(atoms, 3, 3);
    EXPECT_EQ(atoms.MeanBondLength(nullptr), kmkNoLength);
    // The hole in slot 2 is passed over. The gaps between neighbours on the line are 1 and 2, with
    // the mean 1.5.
    EXPECT_DOUBLE_EQ(atoms.MedianBondLength(nullptr), 1.5);
    const mkSet one = SetOf({3});
    // A single atom has no partner to measure to, so the answer is the "no length" value and not
    // 0.
    EXPECT_EQ(mkMeanNeighborSpacing(atoms, &one, true, nullptr), kmkNoLength);
}

TEST(mkMoleculeQueries, ScaleAndBoundingBox) {
    mkMolecule mol;
    BuildMolecule(mol, {6, 6, 6}, {{0, 1, 1}, {1, 2, 1}});
    Place(mol, 0, 1, 2, 3);
    Place(mol, 1, -1, 4, 0);
    Place(mol, 2, 2, -2, 1);

    const mkSet first = SetOf({0}), firstTwo = SetOf({0, 1}), second = SetOf({1}), none = SetOf({});
    double box[6];
    mol.GetBoundingBox(box, nullptr);
    // The six values are lowest y, lowest x, highest y, highest x, lowest z, highest z: y comes
    // before x, and the z pair stands last. Here y runs from -2 to 4, x from -1 to 2 and z from 0
    // to 3.
    EXPECT_EQ(std::vector<double>(box, box + 6), (std::vector<double>{-2, -1, 4, 2, 0, 3}));
    mol.GetBoundingBox(box, &first);
    EXPECT_EQ(std::vector<double>(box, box + 6), (std::vector<double>{2, 1, 2, 1, 3, 3}));
    // An empty set is not the same as a null one: null means the whole molecule, while an empty
    // set gives six zeros.
    mol.GetBoundingBox(box, &none);
    EXPECT_EQ(std::vector<double>(box, box + 6), (std::vector<double>(6, 0.0)));

    // A sphere constraint around atom 0 counts for the whole molecule only.
    mkConstraint sphere(-16);
    sphere.m_basis[0] = 0;
    // The radius of the sphere. Around atom 0 at (1, 2, 3) it reaches y from -3 to 7, x from -4 to
    // 6 and z from -2 to 8, beyond every atom.
    sphere.m_rangeLow = 5;
    mol.m_constraints.push_back(sphere);
    mol.GetBoundingBox(box, nullptr);
    EXPECT_EQ(std::vector<double>(box, box + 6), (std::vector<double>{-3, -4, 7, 6, -2, 8}));
    mol.GetBoundingBox(box, &firstTwo);
    // Lowest y of atoms 0 and 1. The sphere would have brought -3, although its centre, atom 0, is
    // in the set.
    EXPECT_EQ(box[0], 2);

    // Scaling is about the origin: y of atom 1 goes from 4 to 8, where scaling about the set's own
    // centre would leave a single atom in place. Atoms outside the set stay.
    mol.ScaleCoordinates(2.0, &second);
    EXPECT_EQ(mol.GetAtomXYZ(1).y, 8);
    EXPECT_EQ(mol.GetAtomXYZ(0).y, 2);
}
