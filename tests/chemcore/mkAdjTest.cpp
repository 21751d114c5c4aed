/*
 * Exercises the constructor, copy and queries of mkAdj, the table that lists each atom's
 * neighbours and the bonds leading to them. Each construction test fills an mkMolecule, lets Make
 * build a table into a Build holder, and then reads the table, the error, the warning and the
 * modified flag from that holder. The flags passed to Make decide whether holes and duplicate
 * bonds fail, pass or get repaired, and some builds rewrite atoms of the molecule itself. The
 * query test instead takes the table from the molecule through GetAdj.
 */
#include "chemcore/objects/mkAdj.h"

#include <gtest/gtest.h>

#include <memory>

#include "chemcore/objects/mkGlobals.h"
#include "mkMoleculeTestSupport.h"

namespace {

struct Build {
    std::unique_ptr<mkAdj> table;
    mkErr* error = nullptr;
    mkErr* warning = nullptr;
    // Starts at a value no test expects, so a later 0 or 1 proves that the constructor wrote the
    // flag.
    std::uint8_t modified = 7;
    ~Build() {
        mkDeleteError(&error);
        mkDeleteError(&warning);
    }
};

// Takes the holder by reference because the constructor reports through its fields: error and
// warning stay null when there is nothing to report.
void Make(Build& b, mkMolecule& mol, unsigned flags) {
    b.table =
        std::make_unique<mkAdj>(&mol, mkHolderDest(b.error), mkHolderDest(b.warning), flags, &b.modified);
}

// Keeps the order in which the table stores the neighbours, so a comparison checks order, length
// and repeats together.
std::vector<int> Neighbors(const mkAdj& t, int atom) {
    std::vector<int> out;
    for (int i = 0; i < t.GetNumNeighbors(atom); ++i)
        out.push_back(t.GetNeighbor(atom, i));
    return out;
}

} // namespace

TEST(mkAdjBuild, ListsAreSortedAndGrowByHalf) {
    // With no atoms the build still succeeds, and modified goes from 7 to 0.
    mkMolecule empty;
    Build e;
    Make(e, empty, 0);
    EXPECT_EQ(e.error, nullptr);
    EXPECT_EQ(e.warning, nullptr);
    EXPECT_EQ(e.modified, 0);
    EXPECT_EQ(e.table->GetNumAtoms(), 0);

    struct Case {
        int neighbours;
        int capacity;
    };
    // Four neighbours fit without heap storage. Beyond that the capacity grows by half, rounded
    // down: 4 + 2 = 6, 6 + 3 = 9, 9 + 4 = 13, so 7 neighbours need capacity 9 and 10 need 13.
    for (const Case c : {Case{4, 4}, Case{5, 6}, Case{6, 6}, Case{7, 9}, Case{10, 13}}) {
        mkMolecule mol;
        mol.AppendAtom(mkNewAtom(6, 0, 0, 0));
        // Bonds in descending neighbour order.
        for (int i = 0; i < c.neighbours; ++i)
            mol.AppendAtom(mkNewAtom(1, 0, 0, 0));
        // Neighbour i gets bond index neighbours - i. With five neighbours, atom 5 has bond 0 and
        // atom 1 has bond 4, so sorting the neighbours must move the bond indices along with them.
        for (int i = c.neighbours; i >= 1; --i)
            mol.AppendBond(mkNewBond(0, i, kmkOrderSingle));
        Build b;
        Make(b, mol, 0);
        ASSERT_EQ(b.error, nullptr);
        const mkAdj::AtomEntry& entry = b.table->GetEntry(0);
        EXPECT_EQ(entry.Count(), c.neighbours);
        EXPECT_EQ(entry.Capacity(), c.capacity) << c.neighbours;
        EXPECT_EQ(entry.IsOnHeap(), c.neighbours > 4);
        for (int i = 0; i < c.neighbours; ++i) {
            EXPECT_EQ(b.table->GetNeighbor(0, i), i + 1);
            EXPECT_EQ(b.table->GetNeighborBond(0, i), c.neighbours - 1 - i);
            // Asks from the neighbour's side, so the lookup must not depend on the order of the
            // two atoms.
            EXPECT_EQ(b.table->FindBond(i + 1, 0), c.neighbours - 1 - i);
        }
        // A copy shares nothing with its source.
        mkMolecule other;
        auto copy = std::make_unique<mkAdj>(*b.table, &other);
        // The source goes away before the copy is read; a copy still relying on the source's heap
        // storage for 5 or more neighbours would be left with released memory.
        b.table.reset();
        EXPECT_EQ(copy->GetMolecule(), &other);
        EXPECT_EQ(copy->GetNeighbor(0, c.neighbours - 1), c.neighbours);
        // Atoms 1 and 2 are both bonded to atom 0 but not to each other, and -1 reports that no
        // bond joins them.
        EXPECT_EQ(copy->FindBond(1, 2), -1);
    }
}

TEST(mkAdjBuild, StructureFaults) {
    struct Case {
        const char* name;
        std::initializer_list<int> atoms;
        std::initializer_list<TestBond> bonds;
        unsigned flags;
        long errorCode;   // 0: the build succeeds
        const char* text; // part of the error or warning message
        bool modified;
    };
    // An element or a bond order of -1 leaves that slot empty. The duplicate case puts four other
    // bonds between the two that clash, and the message names the atoms as 2 and 1, the order in
    // which bond 5 gives them. Skipping holes does not excuse a bond that ends at one.
    const Case cases[] = {
        {"self bond", {6, 6, 6, 6}, {{3, 3, 1}}, 0, 0, "Atom 3 is bonded to itself (via bond 0)", false},
        {"duplicate",
         {6, 6, 6, 6, 6},
         {{1, 2, 1}, {0, 1, 1}, {0, 3, 1}, {0, 4, 1}, {3, 4, 1}, {2, 1, 2}},
         0,
         kmkErrDuplicateBond,
         "Bonds 0 and 5 both connect atoms 2 and 1",
         false},
        {"duplicate allowed",
         {6, 6, 6},
         {{1, 2, 1}, {2, 1, 2}},
         kmkAdj_AllowDuplicateBonds,
         0,
         "Bonds 0 and 1",
         false},
        {"atom hole", {6, -1, 6}, {{0, 2, 1}}, 0, kmkErrTextOnly, "Atom 1 is missing", false},
        {"atom hole skipped", {6, -1, 6}, {{0, 2, 1}}, kmkAdj_SkipHoles, 0, nullptr, false},
        {"bond to hole",
         {6, -1, 6},
         {{0, 1, 1}},
         kmkAdj_SkipHoles,
         kmkErrBondAtomNumber,
         "Bond 0 attaches to nonsensical atom number (1)",
         false},
        {"bond out of range", {6, 6}, {{0, 1, 1}, {-2, 1, 1}}, 0, kmkErrBondAtomNumber, "(-2)", false},
        {"bond hole", {6, 6}, {{0, 1, -1}}, 0, kmkErrTextOnly, "Bond 0 is undefined", false},
        {"bond hole skipped", {6, 6}, {{0, 1, -1}}, kmkAdj_SkipHoles, 0, nullptr, false},
        {"repaired hole", {6, -1, 6}, {{0, 1, 1}}, kmkAdj_Repair, 0, "Atom 1 is missing", true},
        {"unknown type",
         {6, 300},
         {},
         0,
         kmkErrUnrecognizedAtomType,
         "Atom 1 has unrecognized type 300",
         false},
    };
    for (const Case& c : cases) {
        mkMolecule mol;
        BuildMolecule(mol, c.atoms, c.bonds);
        Build b;
        Make(b, mol, c.flags);
        if (c.errorCode) {
            ASSERT_NE(b.error, nullptr) << c.name;
            EXPECT_EQ(b.error->m_code, c.errorCode) << c.name;
            EXPECT_NE(b.error->m_message.find(c.text), std::string::npos)
                << c.name << ": " << b.error->m_message;
            // A failed build still leaves a table object that reports the molecule's atom count,
            // including the holes.
            EXPECT_EQ(b.table->GetNumAtoms(), static_cast<int>(c.atoms.size())) << c.name;
            EXPECT_EQ(b.warning, nullptr) << c.name;
            continue;
        }
        EXPECT_EQ(b.error, nullptr) << c.name;
        EXPECT_EQ(b.modified != 0, c.modified) << c.name;
        // A null text means that the build must finish without a warning.
        if (c.text) {
            ASSERT_NE(b.warning, nullptr) << c.name;
            EXPECT_NE(b.warning->m_message.find(c.text), std::string::npos)
                << c.name << ": " << b.warning->m_message;
        } else {
            EXPECT_EQ(b.warning, nullptr) << c.name;
        }
    }
}

// A molecule of more atoms or bonds than the core's sets hold gets no table: the error names the limit, and
// the molecule's own table request carries it under "Could not make sense of molecule".
TEST(mkAdjBuild, StructureLargerThanTheSetsHoldNamesTheLimit) {
    // A limit of 4 lets five atoms or five bonds exceed it. The last case has exactly four of each
    // and must succeed, so the limit itself is still allowed.
    ValueRestorer<std::uint32_t> limit(mkSet::s_maxSize, 4);
    const struct {
        std::initializer_list<int> atoms;
        std::initializer_list<TestBond> bonds;
        const char* text;
    } cases[] = {
        {{6, 6, 6, 6, 6}, {}, "The structure has 5 atoms; the chemistry core holds at most 4"},
        {{6, 6, 6, 6},
         {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 0, 1}, {0, 2, 1}},
         "The structure has 5 bonds; the chemistry core holds at most 4"},
        {{6, 6, 6, 6}, {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 0, 1}}, nullptr},
    };
    for (const auto& c : cases) {
        mkMolecule mol;
        BuildMolecule(mol, c.atoms, c.bonds);
        Build b;
        Make(b, mol, 0);
        mkErr* error = nullptr;
        // Asks the molecule for its own table, apart from the one in b, to see how the same
        // failure is passed on: a null table, an outer error, and the cause in m_next.
        const mkAdj* table = mol.GetAdj(mkHolderDest(error));
        if (!c.text) {
            EXPECT_EQ(b.error, nullptr);
            EXPECT_NE(table, nullptr);
            continue;
        }
        ASSERT_NE(b.error, nullptr) << c.text;
        EXPECT_EQ(b.error->m_message, c.text);
        EXPECT_EQ(table, nullptr);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->m_code, kmkErrCouldNotMakeSense);
        ASSERT_NE(error->m_next, nullptr);
        EXPECT_EQ(error->m_next->m_message, c.text);
        // This pointer is not part of Build, whose destructor releases only its own two errors.
        mkDeleteError(&error);
    }
}

TEST(mkAdjBuild, EntriesAfterRepairsAndNormalisation) {
    mkMolecule mol;
    BuildMolecule(mol, {6, 6, 6, 6, 225, 226, 230}, {{3, 3, 1}, {1, 2, 1}, {2, 1, 2}});
    // Deleting leaves an empty slot, so atom 3 keeps its index. Bonds 1 and 2 must go as well,
    // because a bond to a hole is an error even with kmkAdj_SkipHoles.
    mol.DeleteAtom(1);
    mol.DeleteBond(1);
    mol.DeleteBond(2);
    Build holes;
    Make(holes, mol, kmkAdj_SkipHoles);
    ASSERT_EQ(holes.error, nullptr);
    EXPECT_EQ(holes.table->GetNumNeighbors(1), 0);
    // Bond 0 joins atom 3 to itself and adds one entry to its list, not one for each end.
    EXPECT_EQ(Neighbors(*holes.table, 3), std::vector<int>{3});
    EXPECT_EQ(holes.table->GetNeighborBond(3, 0), 0);
    // The build rewrites the molecule's own atoms: types 225 and 226 become hydrogen with mass 2
    // and 3.
    EXPECT_EQ(mol.GetAtom(4)->m_type, 1);
    EXPECT_EQ(mol.GetAtom(4)->m_mass, 2);
    EXPECT_EQ(mol.GetAtom(5)->m_type, 1);
    EXPECT_EQ(mol.GetAtom(5)->m_mass, 3);
    EXPECT_EQ(mol.GetAtom(6)->m_type, 6); // element 230 on a plain atom
    // Rewriting these types does not count as a modification; only the repairs below set the flag.
    EXPECT_EQ(holes.modified, 0);

    mol.SetNumBonds(1); // the bond slots 1 and 2 are empty
    Build repaired;
    Make(repaired, mol, kmkAdj_Repair);
    ASSERT_EQ(repaired.error, nullptr);
    EXPECT_EQ(repaired.modified, 1);
    ASSERT_NE(mol.GetAtom(1), nullptr);
    EXPECT_EQ(mol.GetAtom(1)->m_type, 6);
    EXPECT_EQ(mol.GetAtom(1)->GetXYZ().x, 0.0);

    // Repair turns an unknown type into carbon (the question's default answer) and labels it.
    ValueRestorer<std::int32_t> batch(mkGetGlobals().m_nonInteractive, 1);
    mkMolecule unknown;
    BuildMolecule(unknown, {6, 300}, {{0, 1, 1}});
    Build fixed;
    Make(fixed, unknown, kmkAdj_Repair);
    EXPECT_EQ(fixed.error, nullptr);
    EXPECT_EQ(fixed.modified, 1);
    // The atom becomes carbon, while its label keeps the old type number, 300.
    EXPECT_EQ(unknown.GetAtom(1)->m_type, 6);
    EXPECT_EQ(unknown.GetAtom(1)->m_label, "?300?");
}

TEST(mkAdjQueries, SetsOfAtomsAndBonds) {
    // 0-1-2-3 chain with a branch 1-4.
    mkMolecule mol;
    BuildMolecule(mol, {6, 6, 6, 6, 8}, {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {1, 4, 2}});
    mkAdj* table = mol.GetAdj();
    // The first pass queries before mol.GetAlf() has been called here and the second after it;
    // both must give the same sets.
    for (bool withAlf : {false, true}) {
        if (withAlf) mol.GetAlf();
        // One set serves all four calls. Each result replaces the previous one: members 2 and 4
        // from the first call are gone in the second.
        mkSet s(0);
        EXPECT_EQ(SetMembers(table->GetNeighborAtoms(s, 1)), (std::vector<int>{0, 2, 4})) << withAlf;
        EXPECT_EQ(SetMembers(table->GetAtomBonds(s, 1)), (std::vector<int>{0, 1, 3}));
        EXPECT_EQ(SetMembers(table->GetBondAtoms(s, 3)), (std::vector<int>{1, 4}));
        // Bond 1 joins atoms 1 and 2. Bonds 0 and 3 touch it at atom 1 and bond 2 at atom 2; the
        // bond itself is left out.
        EXPECT_EQ(SetMembers(table->GetNeighborBonds(s, 1)), (std::vector<int>{0, 2, 3}));
    }
    mkSet atoms(5), bonds(4), out(0);
    atoms.SetMember(1);
    atoms.SetMember(2);
    atoms.SetMember(4);
    // Both ends must be in the set: bonds 1-2 and 1-4 qualify, while 0-1 and 2-3 have one end
    // outside.
    EXPECT_EQ(SetMembers(table->GetBondsOfAtoms(out, atoms)), (std::vector<int>{1, 3}));
    bonds.SetMember(0);
    bonds.SetMember(1);
    bonds.SetMember(2);
    // An atom counts when at least two of the given bonds meet there. Atoms 0 and 3 end the chain
    // and are touched once.
    EXPECT_EQ(SetMembers(table->GetSharedAtoms(out, bonds)), (std::vector<int>{1, 2}));
    EXPECT_EQ(table->FindBond(0, 3), -1);
}
