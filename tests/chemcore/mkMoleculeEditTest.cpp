// Molecule editing: numbering-table routines, deletion with and without compaction, renumbering of every
// stored reference, stereo codes carried over a reorder, and handing the contents over.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkConstraint.h"
#include "chemcore/objects/mkDelocAtom.h"
#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkGlobals.h"
#include "chemcore/objects/mkNumberTable.h"
#include "chemcore/objects/mkVarAttachAtom.h"
#include "mkMoleculeTestSupport.h"

namespace {

using Ints = std::vector<int>;

// Bond slot b fills entries 2b and 2b+1. An empty slot reads -9, so it can't be taken for a bond
// that holds -1 as an atom number, which a compaction can produce.
Ints BondAtoms(const mkMolecule& mol) {
    Ints out;
    for (int b = 0; b < mol.GetNB(); ++b) {
        const mkBond* bond = mol.GetBond(b);
        out.push_back(bond ? bond->m_iatm1 : -9);
        out.push_back(bond ? bond->m_iatm2 : -9);
    }
    return out;
}

// Chain 0-1-2-3-4 of carbons.
void Chain5(mkMolecule& mol) {
    // Bond i joins atoms i and i+1, so the expected tables below can be worked out by hand; the
    // third number of each triple is the bond order.
    BuildMolecule(mol, {6, 6, 6, 6, 6}, {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}});
}

} // namespace

TEST(mkNumberTables, RoutinesFollowTheirRules) {
    // The index is the old number and the value the new one, with -1 for a removed entry. Here 0
    // becomes 2, 2 becomes 0 and 3 becomes 5, while 1 is dropped for its -1 and 7 because the
    // table ends before it.
    const mkNumberTable table = {2, -1, 0, 5};
    EXPECT_EQ(SetMembers(mkMapSet(SetOf({0, 1, 2, 3, 7}), table)), (Ints{0, 2, 5}));
    // The third argument sets the size of the result, here 40, although its largest member is only
    // 2.
    EXPECT_EQ(mkMapSet(SetOf({0}), table, 40).Size(), 40u);

    // In the copying form a member survives only if the map gives it a number: 1 becomes 4 and 3
    // becomes 0, while 2 (mapped to -1) and 6 (not in the map) are dropped.
    const mkNumberMap map = {{1, 4}, {2, -1}, {3, 0}};
    EXPECT_EQ(SetMembers(mkMapSetByMap(SetOf({1, 2, 3, 6}), map)), (Ints{0, 4}));
    // The in-place form differs: 1 becomes 4, but 2 and 6 have no new number and stay as they are.
    mkSet inPlace = SetOf({1, 2, 6});
    mkRenumberSetByMap(inPlace, map);
    EXPECT_EQ(SetMembers(inPlace), (Ints{2, 4, 6}));
    EXPECT_EQ(mkRenumberByMap(1, map), 4);
    EXPECT_EQ(mkRenumberByMap(5, map), 5);
    // A negative number means no atom and is handed back unchanged, even when the map has an entry
    // for it.
    EXPECT_EQ(mkRenumberByMap(-1, {{-1, 3}}), -1);
    EXPECT_EQ(SetMembers(mkTableValueSet(table)), (Ints{0, 2, 5}));

    mkNumberTable order = {0, 1, 2, 3, 4};
    // The second argument is a present number, not an index. The entry numbered 3 gets 0 and those
    // numbered 0 to 2 move up by one.
    mkMoveInOrderTable(order, 3, true);
    EXPECT_EQ(order, (mkNumberTable{1, 2, 3, 0, 4}));
    // Number 1 now belongs to entry 0, which goes to the end as 4; the entries numbered 2, 3 and 4
    // move down by one. Reading the argument as an index would move entry 1 instead.
    mkMoveInOrderTable(order, 1, false);
    EXPECT_EQ(order, (mkNumberTable{4, 1, 2, 0, 3}));

    mkNumberTable permuted = {10, 11, 12};
    // Slot i takes the old value at the index given for it: slot 0 reads old slot 2, which is 12.
    // Index 7 lies past the end and -1 before the start, so both slots get the filler -5.
    mkPermuteTable(permuted, {2, 7, -1}, -5);
    EXPECT_EQ(permuted, (mkNumberTable{12, -5, -5}));
}

TEST(mkMoleculeEdit, CompactWithoutHolesChangesNothing) {
    mkMolecule mol;
    Chain5(mol);
    // Built beforehand to show that a compaction with nothing to close keeps the cached tables;
    // the numbering tables are still filled in, as identities.
    mol.GetAlf();
    mkNumberTable atoms, bonds;
    EXPECT_FALSE(mol.Compact(&atoms, &bonds));
    EXPECT_EQ(atoms, (mkNumberTable{0, 1, 2, 3, 4}));
    EXPECT_EQ(bonds, (mkNumberTable{0, 1, 2, 3}));
    EXPECT_TRUE(mol.HasAlf());
}

TEST(mkMoleculeEdit, DeletionTables) {
    struct Case {
        const char* name;
        mkSet atoms, bonds;
        bool incident, compact;
        mkNumberTable atomTable, bondTable;
        Ints bondAtoms;
        int na, nb;
    };
    // Removing atom 2 takes bonds 1 and 2 with it; atoms 3 and 4 become 2 and 3, so the old bond 3
    // ends as bond 1 between them. Left as a hole, the tables are identities even for the removed
    // numbers, since they report renumbering and not deletion.
    const Case cases[] = {
        {"atom 2 compacted",
         SetOf({2}),
         mkSet(),
         true,
         true,
         {0, 1, -1, 2, 3},
         {0, -1, -1, 1},
         {0, 1, 2, 3},
         4,
         2},
        {"atom 2 left as a hole",
         SetOf({2}),
         mkSet(),
         true,
         false,
         {0, 1, 2, 3, 4},
         {0, 1, 2, 3},
         {0, 1, -9, -9, -9, -9, 3, 4},
         5,
         4},
        {"a bond alone",
         mkSet(),
         SetOf({3}),
         false,
         true,
         {0, 1, 2, 3, 4},
         {0, 1, 2, -1},
         {0, 1, 1, 2, 2, 3},
         5,
         3},
        // Without incident bonds the compaction still destroys the bonds to the removed atom.
        {"atom 4 without its bonds",
         SetOf({4}),
         mkSet(),
         false,
         true,
         {0, 1, 2, 3, -1},
         {0, 1, 2, -1},
         {0, 1, 1, 2, 2, 3},
         4,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mkMolecule mol;
        Chain5(mol);
        mkNumberTable atomTable, bondTable;
        mol.DeleteAtomsAndBonds(c.atoms, c.bonds, c.incident, c.compact, &atomTable, &bondTable);
        EXPECT_EQ(atomTable, c.atomTable);
        EXPECT_EQ(bondTable, c.bondTable);
        EXPECT_EQ(BondAtoms(mol), c.bondAtoms);
        EXPECT_EQ(mol.GetNA(), c.na);
        EXPECT_EQ(mol.GetNB(), c.nb);
    }
}

TEST(mkMoleculeEdit, EmptyDeletionKeepsHolesEvenWhenCompacting) {
    mkMolecule mol;
    BuildMolecule(mol, {6, -1, 6}, {{0, 2, 1}});
    mkNumberTable atomTable;
    // With nothing to delete, the compact argument has no effect: the hole stays in slot 1, and
    // the table gives it 1 rather than -1. A null table pointer is accepted.
    mol.DeleteAtomsAndBonds(mkSet(), mkSet(), true, true, &atomTable, nullptr);
    EXPECT_EQ(atomTable, (mkNumberTable{0, 1, 2}));
    EXPECT_EQ(mol.GetNA(), 3);
    EXPECT_EQ(mol.GetAtom(1), nullptr);
}

TEST(mkMoleculeEdit, CompactCarriesEveryStoredReference) {
    // Holes at 0 and 2; atoms 1, 3, 4; a variable attachment over {3, 4} at 5; a delocalised system over
    // bonds {1, 2} at 6; a constraint on atoms 4 and 1 with an atom set {3}.
    mkMolecule mol;
    // An atom type of -1 or a bond order of -1 leaves that slot empty, so both lists start with a
    // hole and atom and bond numbers shift by different amounts.
    BuildMolecule(mol, {-1, 6, -1, 6, 6}, {{0, 1, -1}, {1, 3, 1}, {3, 4, 2}});
    mol.AppendAtom(new mkVarAttachAtom(SetOf({3, 4})));
    mol.AppendAtom(new mkDelocAtom(SetOf({1, 2}), -1));
    mkConstraint constraint(-16);
    constraint.m_basis[0] = 4;
    constraint.m_basis[1] = 1;
    constraint.m_atoms = SetOf({3});
    mol.m_constraints.push_back(constraint);

    mkNumberTable atoms, bonds;
    ASSERT_TRUE(mol.Compact(&atoms, &bonds));
    // Atoms 1, 3, 4, 5 and 6 close up to 0 to 4. The references below must follow this table,
    // apart from the bond set.
    EXPECT_EQ(atoms, (mkNumberTable{-1, 0, -1, 1, 2, 3, 4}));
    EXPECT_EQ(bonds, (mkNumberTable{-1, 0, 1}));
    EXPECT_EQ(BondAtoms(mol), (Ints{0, 1, 1, 2}));
    EXPECT_EQ(SetMembers(static_cast<mkVarAttachAtom*>(mol.GetAtom(3))->m_asAtoms), (Ints{1, 2}));
    // This set holds bond numbers and goes through the bond table: {1, 2} becomes {0, 1}. The atom
    // table would have turned it into {0}.
    EXPECT_EQ(SetMembers(static_cast<mkDelocAtom*>(mol.GetAtom(4))->m_bsBonds), (Ints{0, 1}));
    EXPECT_EQ(mol.m_constraints[0].m_basis[0], 2);
    EXPECT_EQ(mol.m_constraints[0].m_basis[1], 0);
    EXPECT_EQ(SetMembers(mol.m_constraints[0].m_atoms), (Ints{1}));
    // The switch is global, so one left on here would reach beyond this molecule.
    EXPECT_FALSE(mkGetGlobals().m_validationSuspended);
}

TEST(mkMoleculeEdit, BondToAMissingAtomSurvivesCompaction) {
    mkMolecule mol;
    BuildMolecule(mol, {6, -1, 6}, {{0, 7, 1}, {2, 0, 1}});
    ASSERT_TRUE(mol.Compact());
    // Atom 7 was never in the list, so its end becomes -1 and the bond stays, unlike a bond to a
    // removed atom, which is destroyed. The second bond is renumbered from 2-0 to 1-0.
    EXPECT_EQ(BondAtoms(mol), (Ints{0, -1, 1, 0}));
}

TEST(mkMoleculeEdit, ReorderRefusesBadTables) {
    mkMolecule mol;
    Chain5(mol);
    mkAtom* first = mol.GetAtom(0);
    EXPECT_THROW(mol.Reorder({0, 1, 2}, nullptr, false), mkErr2);       // too short
    EXPECT_THROW(mol.Reorder({0, 0, 1, 2, 3}, nullptr, false), mkErr2); // two atoms to one slot
    EXPECT_THROW(mol.Reorder({0, 1, 2, 3, 5}, nullptr, false), mkErr2); // outside the list
    // A refused table must leave the list as it was, so the checks have to come before any atom
    // moves.
    EXPECT_EQ(mol.GetAtom(0), first);
    // Atom i goes to slot 4-i. The bonds keep their slots and the order of their ends: bond 0
    // changes from 0-1 to 4-3.
    mol.Reorder({4, 3, 2, 1, 0}, nullptr, false);
    EXPECT_EQ(mol.GetAtom(4), first);
    EXPECT_EQ(BondAtoms(mol), (Ints{4, 3, 3, 2, 2, 1, 1, 0}));
}

TEST(mkMoleculeEdit, ReorderKeepingStereoFollowsTheLigandOrder) {
    // Centre 0 with ligands 1, 2, 3, 4 and a stored parity; with two fluorines it is no centre.
    struct Case {
        const char* name;
        int secondLigand;
        mkNumberTable table;
        bool keep;
        int expected;
    };
    // Exchanging ligands 1 and 2 is one swap, an odd permutation, so the parity flips from P1 to
    // P2. The rotation 1 to 2, 2 to 3, 3 to 1 equals two swaps and leaves it. Without keep the
    // stored code isn't touched, and a centre with two equal ligands loses it.
    const Case cases[] = {
        {"two ligands exchange", 17, {0, 2, 1, 3, 4}, true, kmkSterP2},
        {"three ligands rotate", 17, {0, 2, 3, 1, 4}, true, kmkSterP1},
        {"without keep stereo", 17, {0, 2, 1, 3, 4}, false, kmkSterP1},
        {"not a centre", 9, {0, 2, 1, 3, 4}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mkMolecule mol;
        BuildMolecule(mol, {6, 9, c.secondLigand, 35, 1}, {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}});
        mol.GetAtom(0)->SetNonGSter(kmkSterP1);
        mol.Reorder(c.table, nullptr, c.keep);
        EXPECT_EQ(mol.GetAtom(0)->GetNonGSter(), c.expected);
    }
}

TEST(mkMoleculeEdit, ExtractHandsOverEverything) {
    mkMolecule mol;
    Chain5(mol);
    mol.m_name = "pentane";
    mol.MolFlags = kmkMolChiral;
    mkAtom* first = mol.GetAtom(0);
    // The atoms are handed over and not copied, as the unchanged pointer shows; the emptied
    // molecule can still be asked for its counts.
    std::unique_ptr<mkMolecule> taken = mol.Extract();
    EXPECT_EQ(mol.GetNA(), 0);
    EXPECT_EQ(mol.GetNB(), 0);
    EXPECT_EQ(taken->GetAtom(0), first);
    EXPECT_EQ(taken->m_name, "pentane");
    EXPECT_EQ(taken->MolFlags, kmkMolChiral);
}

TEST(mkMoleculeEdit, QueryObjectsKeepTheMembers) {
    mkMolecule mol;
    BuildMolecule(mol, {7, 6}, {{0, 1, 2}});
    mol.GetAtom(0)->m_charge = 1;
    mol.GetBond(0)->m_gstereo = kmkGStereoEither;
    // The plain atom can't become a query atom in place, so a new object takes over the slot and
    // the old members are carried across. Fetch the atom again after such a call.
    mkQueryAtom* query = mol.MakeQueryAtom(0);
    ASSERT_TRUE(query);
    EXPECT_EQ(mol.GetAtom(0), query);
    EXPECT_EQ(query->m_type, 7);
    EXPECT_EQ(query->m_charge, 1);
    // An atom that is already a query is returned as it is, not wrapped or rebuilt.
    EXPECT_EQ(mol.MakeQueryAtom(0), query);
    mkQueryBond* qbond = mol.MakeQueryBond(0);
    EXPECT_EQ(qbond->m_order, 2);
    EXPECT_EQ(qbond->m_gstereo, kmkGStereoEither);
    EXPECT_EQ(qbond->m_iatm2, 1);

    // A list names no single element, so the plain replacement becomes type 6 with charge 0; the
    // 4095 stored on the query atom must not come through as a charge.
    query->m_type = kmkElemList;
    query->m_charge = 4095;
    mkAtom* plain = mkReplaceQueryAtomByPlainAtom(mol, 0);
    EXPECT_FALSE(plain->IsQuery());
    EXPECT_EQ(plain->m_type, 6);
    EXPECT_EQ(plain->m_charge, 0);
}
