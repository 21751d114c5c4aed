// Reaction centres: the flags of a supplied map, supplied marks and the mapper; marks of changed, made and
// broken bonds; lost hydrogens; one-sided schemes; delocalised bonds; multi-step schemes; and the dump.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkOutput.h"
#include "chemcore/perception/mkPercep.h"
#include "mkReactionTestSupport.h"

namespace {

using Ints = std::vector<int>;

// Whether the mapper ran: it marks the map as its own.
bool MappedByTheMapper(const mkReaction& r) {
    return (r.MolFlags & kmkMolAutoAaMap) != 0;
}

Ints Marks(const mkReaction& r) {
    Ints marks;
    for (int b = 0; b < r.GetNB(); ++b)
        marks.push_back(r.GetBond(b)->rxnCtrStatus);
    return marks;
}

// C=C + H-Br -> H-C-C-Br: atoms 0 1 | 2 3 || 4 5 6 7; bonds 0 (C=C), 1 (H-Br) || 2 (C-C), 3 (C-H), 4 (C-Br).
void Hydrobromination(mkReaction& r, bool mapped) {
    BuildReaction(
        r,
        {{{6, 6}, {{0, 1, 2}}}, {{1, 35}, {{0, 1, 1}}}, {{6, 6, 1, 35}, {{0, 1, 1}, {0, 2, 1}, {1, 3, 1}}}},
        {1, 5, 2});
    if (mapped)
        for (int a = 0; a < 4; ++a)
            r.MapAtoms(a, a + 4);
}

// C=C + H-Br -> N-N(-F)-Cl, bonded as the hydrobromination's product: no atom has a partner of its element,
// so the mapper links none.
void UnmappableScheme(mkReaction& r) {
    BuildReaction(
        r,
        {{{6, 6}, {{0, 1, 2}}}, {{1, 35}, {{0, 1, 1}}}, {{7, 7, 9, 17}, {{0, 1, 1}, {0, 2, 1}, {1, 3, 1}}}},
        {1, 5, 2});
}

} // namespace

TEST(mkReactionCenterTest, CentreFromASuppliedMap) {
    mkReaction r;
    Hydrobromination(r, true);
    EXPECT_EQ(SetMembers(r.GetCenterAtoms(0)), (Ints{0, 1, 2, 3}));
    EXPECT_EQ(SetMembers(r.GetCenterAtoms(1)), (Ints{4, 5, 6, 7}));
    EXPECT_EQ(SetMembers(r.GetCenterAtoms(2)), (Ints{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(SetMembers(r.GetCenterBonds(0)), (Ints{0, 1}));
    EXPECT_EQ(SetMembers(r.GetCenterBonds(1)), (Ints{2, 3, 4}));
    // The double bond became single (changed); H-Br broke, C-H and C-Br were made.
    EXPECT_EQ(Marks(r), (Ints{3, 2, 3, 2, 2}));
    EXPECT_FALSE(MappedByTheMapper(r));
    EXPECT_EQ(r.m_rxnCenterFlags, 274u);
    EXPECT_EQ(r.GetCenterOrigin(), kmkRxnOriginGenerated);
    EXPECT_EQ(r.m_rxnCenterVersion, 64);
    EXPECT_TRUE(r.m_centerIsSuitableForScreening);
    ExpectInvariants(r, "perceived");
}

TEST(mkReactionCenterTest, MapperRunsOnceWhenThereIsNoMap) {
    // The mapper finds the hydrobromination's map, and the centre is the supplied map's.
    mkReaction r;
    Hydrobromination(r, false);
    r.PerceiveReactionCenter();
    EXPECT_TRUE(MappedByTheMapper(r));
    EXPECT_EQ(r.m_rxnCenterFlags, 275u);
    EXPECT_EQ(r.m_rxnCenterVersion, 64);
    EXPECT_EQ(Marks(r), (Ints{3, 2, 3, 2, 2}));

    mkReaction unmappable;
    UnmappableScheme(unmappable);
    unmappable.PerceiveReactionCenter();
    EXPECT_TRUE(MappedByTheMapper(unmappable));
    EXPECT_EQ(unmappable.m_rxnCenterFlags, 275u);
    // Nothing mapped: every bond of the step is unmapped.
    EXPECT_EQ(Marks(unmappable), (Ints{7, 7, 7, 7, 7}));
    EXPECT_TRUE(unmappable.GetCenterAtoms(2).IsEmpty());
    // A later question is answered from the step records: the mapper does not run again.
    unmappable.MolFlags &= ~kmkMolAutoAaMap;
    unmappable.GetCenterAtoms(2);
    EXPECT_FALSE(MappedByTheMapper(unmappable));
}

TEST(mkReactionCenterTest, SuppliedMarksAreKept) {
    mkReaction r;
    Hydrobromination(r, true);
    const Ints supplied{3, 4, 0, 1, 5};
    for (int b = 0; b < 5; ++b)
        r.GetBond(b)->rxnCtrStatus = supplied[static_cast<std::size_t>(b)];
    r.PerceiveReactionCenter();
    EXPECT_EQ(Marks(r), supplied);
    EXPECT_EQ(r.m_rxnCenterFlags, 294u);
    // Reacting marks are 1, 2, 3 and 5 (not the 4 of H-Br); the atoms are those of the bonds (0 1 4 5 6 7)
    // and their partners (2 and 3 by the hydrogen and the bromine).
    EXPECT_EQ(SetMembers(r.GetCenterBonds(2)), (Ints{0, 3, 4}));
    EXPECT_EQ(SetMembers(r.GetCenterAtoms(2)), (Ints{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(r.CurrentCenterRecord().marks, supplied);

    // Marks without a map: the mapper runs first and the flags stay as it left them.
    mkReaction unmapped;
    Hydrobromination(unmapped, false);
    unmapped.GetBond(0)->rxnCtrStatus = mkBond::kRxnChanged;
    unmapped.PerceiveReactionCenter();
    EXPECT_TRUE(MappedByTheMapper(unmapped));
    EXPECT_EQ(unmapped.m_rxnCenterFlags, 1u);
    EXPECT_EQ(SetMembers(unmapped.GetCenterBonds(2)), (Ints{0}));
}

TEST(mkReactionCenterTest, OneSidedSchemeUsesTheMarksAsTheyAre) {
    mkReaction r;
    BuildReaction(r, {{{6, 6}, {{0, 1, 1}}}}, {1});
    r.PerceiveReactionCenter();
    EXPECT_TRUE(r.IsReactionCenterPerceived());
    EXPECT_EQ(Marks(r), (Ints{0}));
    EXPECT_TRUE(r.GetCenterAtoms(2).IsEmpty());
    EXPECT_TRUE(r.GetCenterBonds(2).IsEmpty());
}

TEST(mkReactionCenterTest, ExplicitHydrogenTakenUpAsImplicitIsNoCentre) {
    mkReaction r;
    // H3C-H (one explicit hydrogen) -> CH4 (all implicit): the hydrogen is lost, not broken off.
    BuildReaction(r, {{{6, 1}, {{0, 1, 1}}}, {{6}, {}}}, {1, 2});
    r.MapAtoms(0, 2);
    r.PerceiveReactionCenter();
    EXPECT_EQ(SetMembers(r.CurrentStepRecord().lostHydrogenAtoms), (Ints{1}));
    EXPECT_EQ(SetMembers(r.CurrentStepRecord().lostHydrogenBonds), (Ints{0}));
    EXPECT_EQ(Marks(r), (Ints{7}));
    EXPECT_TRUE(r.GetCenterAtoms(2).IsEmpty());
    EXPECT_TRUE(r.GetCenterBonds(2).IsEmpty());

    // The same hydrogen leaving a carbon that does not gain it breaks its bond.
    mkReaction leaving;
    BuildReaction(leaving, {{{6, 1}, {{0, 1, 1}}}, {{6, 6}, {{0, 1, 1}}}}, {1, 2});
    leaving.MapAtoms(0, 2);
    leaving.PerceiveReactionCenter();
    EXPECT_TRUE(leaving.CurrentStepRecord().lostHydrogenAtoms.IsEmpty());
    EXPECT_EQ(Marks(leaving), (Ints{2, 2}));
    EXPECT_EQ(SetMembers(leaving.GetCenterAtoms(2)), (Ints{0, 1, 2, 3}));
}

TEST(mkReactionCenterTest, StepsAndTheWholeScheme) {
    mkReaction r;
    // A -> B -> C: C-C, then C=C, then C-C again.
    BuildReaction(r, {{{6, 6}, {{0, 1, 1}}}, {{6, 6}, {{0, 1, 2}}}, {{6, 6}, {{0, 1, 1}}}}, {1, 3, 2});
    r.MapAtoms(0, 2);
    r.MapAtoms(2, 4);
    r.MapAtoms(1, 3);
    r.MapAtoms(3, 5);
    r.PerceiveReactionCenter();
    ASSERT_EQ(r.NumStepRecords(), 3);
    ASSERT_EQ(r.NumCenterRecords(), 3);
    EXPECT_EQ(SetMembers(r.GetCenterRecord(0).bonds), (Ints{0, 1}));
    EXPECT_EQ(SetMembers(r.GetCenterRecord(1).bonds), (Ints{1, 2}));
    // A against C: nothing changed, and the marks are the whole scheme's.
    EXPECT_TRUE(r.GetCenterRecord(2).bonds.IsEmpty());
    EXPECT_EQ(Marks(r), (Ints{0, 0, 0}));
}

// ---- delocalised bonds
// ---------------------------------------------------------------------------------------------

TEST(mkReactionCenterTest, DelocalisedBondsMatchOnlyEachOther) {
    mkReaction r;
    // Benzene's bonds 0 (single) and 1 (double) are delocalised; bonds 6 and 7 are the plain doubles of two
    // ethylenes.
    BuildReaction(
        r,
        {{{6, 6, 6, 6, 6, 6, 6, 6, 6, 6},
          {{0, 1, 1}, {1, 2, 2}, {2, 3, 1}, {3, 4, 2}, {4, 5, 1}, {5, 0, 2}, {6, 7, 2}, {8, 9, 2}}}},
        {1});
    mkPercep* percep = r.GetPercep();
    ASSERT_TRUE(percep->m_bsDelocalized.IsMember(0) && percep->m_bsDelocalized.IsMember(1));
    struct Case {
        int b1, b2;
        bool withPercep, same;
    };
    const Case cases[] = {
        {0, 1, true, true},   {1, 6, true, false}, {6, 7, true, true},
        {0, 1, false, false}, {1, 6, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.SameBondOrder(c.withPercep ? percep : nullptr, c.b1, c.b2), c.same)
            << c.b1 << " " << c.b2 << " " << c.withPercep;

    // Through the perception: benzene's two Kekule forms mapped atom to atom change no bond, while the
    // ethylene that becomes ethane changes its bond.
    mkReaction kekule;
    BuildReaction(kekule,
                  {{{6, 6, 6, 6, 6, 6}, {{0, 1, 1}, {1, 2, 2}, {2, 3, 1}, {3, 4, 2}, {4, 5, 1}, {5, 0, 2}}},
                   {{6, 6, 6, 6, 6, 6}, {{0, 1, 2}, {1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 2}, {5, 0, 1}}}},
                  {1, 2});
    for (int a = 0; a < 6; ++a)
        kekule.MapAtoms(a, a + 6);
    kekule.PerceiveReactionCenter();
    EXPECT_EQ(Marks(kekule), (Ints{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    mkReaction ethylene;
    BuildReaction(ethylene, {{{6, 6}, {{0, 1, 2}}}, {{6, 6}, {{0, 1, 1}}}}, {1, 2});
    ethylene.MapAtoms(0, 2);
    ethylene.MapAtoms(1, 3);
    ethylene.PerceiveReactionCenter();
    EXPECT_EQ(Marks(ethylene), (Ints{3, 3}));
}

// ---- dump
// ---------------------------------------------------------------------------------------------

namespace {

class mkReactionDumpTest : public ::testing::Test {
protected:
    void SetUp() override { mkCoreOutput().Attach(&out); }
    void TearDown() override { mkCoreOutput().Attach(std::cerr.rdbuf()); }
    std::string Take() {
        std::string text = out.str();
        out.str("");
        return text;
    }
    // The reaction's own lines; the molecule's table dump that follows them is kept in `table`.
    std::string TakeReaction() {
        std::string text = Take();
        const std::size_t start = text.find("$Start_Structure_Dump");
        table = start == std::string::npos ? std::string() : text.substr(start);
        return text.substr(0, start);
    }
    std::string table;
    std::stringbuf out;
};

const char* const kRule = "---------------------------------\n$Start_Reaction_Dump (version 2)\n";
const char* const kEnd = " - - - - - - - -\n";

} // namespace

TEST_F(mkReactionDumpTest, SchemeLines) {
    struct Case {
        std::vector<std::uint8_t> roles;
        std::string body;
    };
    const Case cases[] = {
        {{}, "Rxn Structure: 0 comps, (0 react, 0 prod) []\n->\n"},
        {{1, 5, 2, 6},
         "Rxn Structure: 4 comps, (2 react, 2 prod) [ 1 5 2 6]\nComp  0 (r): 0\n+\nComp  1 (r): 1\n->\n"
         "Comp  2 (p): 2\n+\nComp  3 (p): 3\n"},
        // Two-digit roles run into the one before them.
        {{1, 3, 11},
         "Rxn Structure: 3 comps, (3 react, 2 prod) [ 1 311]\nComp  0 (r): 0\n->\nComp  1 (rp): 1\n"
         "->\nComp  2 (Rrp): 2\n->\n"},
        {{18}, "Rxn Structure: 1 comps, (0 react, 1 prod) [18]\n->\nComp  0 (Pp): 0\n"},
    };
    for (const Case& c : cases) {
        mkReaction r;
        BuildScheme(r, c.roles);
        r.Dump();
        EXPECT_EQ(TakeReaction(), std::string(kRule) + c.body +
                                      "m_centerIsSuitableForScreening = T; flags = (unperceived)\n" + kEnd);
        EXPECT_TRUE(table.ends_with("$End_Structure_Dump\n")) << table;
    }
}

TEST_F(mkReactionDumpTest, CentreLinesAfterPerception) {
    mkReaction r;
    Hydrobromination(r, true);
    r.GetCenterAtoms(0);
    r.Dump();
    EXPECT_EQ(
        TakeReaction(),
        std::string(kRule) +
            "Rxn Structure: 3 comps, (2 react, 1 prod) [ 1 5 2]\nComp  0 (r): 0,1\n+\nComp  1 (r): 2,3\n"
            "->\nComp  2 (p): 4-7\nAtoms in reactant's rxn center: 0-3\n"
            "Atoms in product 's rxn center: 4-7\nBonds in reactant's rxn center: 0,1\n"
            "Bonds in product 's rxn center: 2-4\nm_centerIsSuitableForScreening = T; flags = 274\n"
            "Reaction center origin = Hvk-generated\n" +
            kEnd);
    // The table that follows maps every reactant atom to its product atom (the centre's perception left the
    // graphical column).
    EXPECT_NE(table.find("AutoGenMap=F\nAtm Type RDGHMap   X'   Y'  Attachments\n  0         2  4 "),
              std::string::npos)
        << table;

    mkReaction byMapper;
    Hydrobromination(byMapper, false);
    byMapper.PerceiveReactionCenter();
    byMapper.DumpReaction();
    const std::string text = Take();
    EXPECT_NE(text.find("flags = 275\nReaction center origin = Hvk-generated\n"), std::string::npos) << text;

    // Nothing is written while the core output is suppressed.
    mkCoreOutput().Suppress();
    byMapper.Dump();
    mkCoreOutput().Unsuppress();
    EXPECT_EQ(Take(), "");
}

TEST_F(mkReactionDumpTest, UnsignedInsertion) {
    mkCoreOutput().PutUInt(4000000000u).NewLine();
    mkCoreOutput().SetFormat("[%5u]");
    mkCoreOutput().PutUInt(42);
    EXPECT_EQ(Take(), "4000000000\n[   42]");
}
