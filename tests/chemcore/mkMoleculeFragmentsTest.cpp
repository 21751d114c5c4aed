// Adding fragments: numbering tables, subsets, moving versus copying, rescaling, the chiral flag, and the
// atom and bond numbers held inside added objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "chemcore/objects/mkDelocAtom.h"
#include "chemcore/objects/mkVarAttachAtom.h"
#include "mkMoleculeTestSupport.h"

namespace {

using Ints = std::vector<int>;

// Two entries per bond slot, with -9 for an empty one. Bonds added behind n present ones therefore
// begin at entry 2n.
Ints BondAtoms(const mkMolecule& mol) {
    Ints out;
    for (int b = 0; b < mol.GetNB(); ++b) {
        out.push_back(mol.GetBond(b) ? mol.GetBond(b)->m_iatm1 : -9);
        out.push_back(mol.GetBond(b) ? mol.GetBond(b)->m_iatm2 : -9);
    }
    return out;
}

void Five(mkMolecule& mol) {
    // Five atoms and four bonds, so what a test adds first is numbered from 5 for atoms and from 4
    // for bonds.
    BuildMolecule(mol, {6, 6, 6, 6, 6}, {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}});
}

} // namespace

TEST(mkMoleculeFragments, TablesForWholeSourcesAndSubsets) {
    struct Case {
        const char* name;
        // Says whether the set is passed at all: the call gets a null pointer for a whole source,
        // which isn't the same as passing an empty set.
        bool useSubset;
        mkSet subset;
        std::initializer_list<int> sourceAtoms; // -1: empty slot
        std::initializer_list<TestBond> sourceBonds;
        mkNumberTable atomTable, bondTable;
        Ints addedBondAtoms;
    };
    // A bond is added only if both its ends are. Subset {0, 2} leaves out atom 1, the middle of
    // the chain, so both bonds get -1; subset {1, 2} keeps bond 1 alone, which becomes bond 4
    // between atoms 5 and 6.
    const Case cases[] = {
        {"whole chain", false, mkSet(), {8, 6, 7}, {{0, 1, 1}, {1, 2, 2}}, {5, 6, 7}, {4, 5}, {5, 6, 6, 7}},
        {"subset without its bond",
         true,
         SetOf({0, 2}),
         {8, 6, 7},
         {{0, 1, 1}, {1, 2, 2}},
         {5, -1, 6},
         {-1, -1},
         {}},
        {"subset with one bond",
         true,
         SetOf({1, 2}),
         {8, 6, 7},
         {{0, 1, 1}, {1, 2, 2}},
         {-1, 5, 6},
         {-1, 4},
         {5, 6}},
        // Empty slots of a whole source are skipped and the atoms after them renumbered.
        {"whole source with holes",
         false,
         mkSet(),
         {8, -1, 7},
         {{0, 2, 1}, {0, 0, -1}},
         {5, -1, 6},
         {4, -1},
         {5, 6}},
        {"a bond to a missing atom is left out", false, mkSet(), {8, -1}, {{0, 1, 1}}, {5, -1}, {-1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mkMolecule target, source;
        Five(target);
        BuildMolecule(source, c.sourceAtoms, c.sourceBonds);
        mkNumberTable atoms, bonds;
        target.AddFragment(source, 0, &atoms, &bonds, c.useSubset ? &c.subset : nullptr, 0);
        EXPECT_EQ(atoms, c.atomTable);
        EXPECT_EQ(bonds, c.bondTable);
        const Ints all = BondAtoms(target);
        // The first eight entries are the target's own four bonds.
        EXPECT_EQ(Ints(all.begin() + 8, all.end()), c.addedBondAtoms);
        // Left-out atoms have -1 in the table, so the entries from 0 up count the atoms that were
        // added, and no hole of the source reaches the target.
        EXPECT_EQ(target.GetNA(), 5 + static_cast<int>(std::count_if(atoms.begin(), atoms.end(),
                                                                     [](int v) { return v >= 0; })));
        EXPECT_EQ(source.GetNA(), static_cast<int>(c.sourceAtoms.size())); // copied: the source stays
    }
}

TEST(mkMoleculeFragments, MovingEmptiesOrCompactsTheSource) {
    mkMolecule target, source;
    Five(target);
    BuildMolecule(source, {8, 6, 7}, {{0, 1, 1}, {1, 2, 2}});
    // Kept to tell a move from a copy: after the move the very same object must stand in slot 5 of
    // the target.
    mkAtom* oxygen = source.GetAtom(0);
    target.AddFragment(source, kmkFragmentMove, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(source.GetNA(), 0);
    EXPECT_EQ(source.GetNB(), 0);
    EXPECT_EQ(target.GetAtom(5), oxygen);

    BuildMolecule(source, {8, 6, 7}, {{0, 1, 1}, {1, 2, 2}});
    // The one atom outside the subset. Moving atoms 0 and 1 away leaves holes in the source, and
    // closing them brings this atom from slot 2 to slot 0.
    mkAtom* nitrogen = source.GetAtom(2);
    const mkSet subset = SetOf({0, 1});
    // Bond 1 joins a moved atom to one that stays, so it is neither added to the target nor kept
    // in the source.
    target.AddFragment(source, kmkFragmentMove, nullptr, nullptr, &subset, 0);
    ASSERT_EQ(source.GetNA(), 1);
    EXPECT_EQ(source.GetAtom(0), nitrogen);
    EXPECT_EQ(source.GetNB(), 0); // the bond to a moved atom went with the compaction
    // The five atoms of the chain, three from the first move and two from the second.
    EXPECT_EQ(target.GetNA(), 10);
}

TEST(mkMoleculeFragments, RescalingAndTheChiralFlag) {
    // Target drawn with bond length 1.5, source with 1.0.
    mkMolecule target, source;
    BuildMolecule(target, {6, 6}, {{0, 1, 1}});
    target.AtomXYZ(1) = Point3D(1.5, 0, 0);
    BuildMolecule(source, {6, 6}, {{0, 1, 1}});
    source.AtomXYZ(0) = Point3D(2, 2, 0);
    source.AtomXYZ(1) = Point3D(3, 2, 0);
    // The factor is 1.5 / 1.0 and applies to the coordinates themselves, not to offsets from the
    // fragment's centre: the source atoms at (2, 2) and (3, 2) arrive at (3, 3) and (4.5, 3).
    target.AddFragment(source, 0, nullptr, nullptr, nullptr, kmkFragmentRescale);
    EXPECT_EQ(target.GetAtomXYZ(2).x, 3);
    EXPECT_EQ(target.GetAtomXYZ(3).x, 4.5);
    EXPECT_EQ(target.GetAtomXYZ(3).y, 3);

    // A single source atom has no length to compare: its position stays.
    mkMolecule single;
    BuildMolecule(single, {8}, {});
    single.AtomXYZ(0) = Point3D(1, 1, 0);
    target.AddFragment(single, 0, nullptr, nullptr, nullptr, kmkFragmentRescale);
    EXPECT_EQ(target.GetAtomXYZ(4).x, 1);

    struct Case {
        const char* name;
        bool targetHasAtoms;
        std::uint32_t targetFlags, sourceFlags, expected;
    };
    // The source's flag is taken over only by a target without atoms. A target that has some keeps
    // its flag off, or loses it when the added fragment isn't chiral.
    const Case cases[] = {
        {"empty target takes the flag", false, 0, kmkMolChiral, kmkMolChiral},
        {"chiral target loses it", true, kmkMolChiral, 0, 0},
        {"plain target with atoms stays plain", true, 0, kmkMolChiral, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mkMolecule to, from;
        if (c.targetHasAtoms) BuildMolecule(to, {6}, {});
        BuildMolecule(from, {6}, {});
        to.MolFlags = c.targetFlags;
        from.MolFlags = c.sourceFlags;
        to.AddFragment(from, 0, nullptr, nullptr, nullptr, 0);
        // Masked, so that other flags the call may set or clear don't matter here.
        EXPECT_EQ(to.MolFlags & kmkMolChiral, c.expected);
    }
}

TEST(mkMoleculeFragments, AddedObjectsFollowTheirNewNumbers) {
    mkMolecule target, source;
    Five(target);
    // With the two atoms appended below, source atoms 0 to 4 become 5 to 9 and bonds 0 and 1
    // become 4 and 5.
    BuildMolecule(source, {6, 6, 6}, {{0, 1, 2}, {1, 2, 1}});
    source.AppendAtom(new mkVarAttachAtom(SetOf({0, 2})));
    source.AppendAtom(new mkDelocAtom(SetOf({0, 1}), 0));
    // Built first, so that the check for its absence after the addition means something.
    target.GetAlf();
    target.AddFragment(source, 0, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(SetMembers(static_cast<mkVarAttachAtom*>(target.GetAtom(8))->m_asAtoms), (Ints{5, 7}));
    // This set holds bond numbers and follows the bond table: {0, 1} becomes {4, 5}, where the
    // atom table would give {5, 6}.
    EXPECT_EQ(SetMembers(static_cast<mkDelocAtom*>(target.GetAtom(9))->m_bsBonds), (Ints{4, 5}));
    // The source's objects are untouched copies.
    EXPECT_EQ(SetMembers(static_cast<mkVarAttachAtom*>(source.GetAtom(3))->m_asAtoms), (Ints{0, 2}));
    EXPECT_FALSE(target.HasAlf());

    target.GetAlf();
    // With this flag the cached tables outlive the addition and still describe the molecule before
    // it. The caller has to drop them, as the last line does, before anything relies on them.
    target.AddFragment(source, 0, nullptr, nullptr, nullptr, kmkFragmentKeepPerception);
    EXPECT_TRUE(target.HasAlf());
    target.InvalidatePerception();
}
