// Reactions: the scheme read from the role bits, components and their molecules, building by appending,
// fragments and components (copied, taken over, subsets), editing (deletion, compaction, renumbering,
// delocalised systems), copying and exchange, and the atom-to-atom map with its numbers and step extraction.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkDelocAtom.h"
#include "chemcore/objects/mkLogger.h"
#include "chemcore/objects/mkNicknameExpansion.h"
#include "chemcore/objects/mkSuperatom.h"
#include "mkReactionTestSupport.h"

namespace {

using Ints = std::vector<int>;
using Ranges = std::vector<std::pair<int, int>>;

// A range is a pair of its first and last component, both inclusive. An empty range has its last
// one below its first: {0, -1} stands before the first component, {1, 0} after a single one.
Ranges AllRanges(const mkReaction& r) {
    Ranges ranges;
    for (int i = 0; i < r.NumRanges(); ++i)
        ranges.push_back(r.GetRange(i));
    return ranges;
}

// A named chain of carbons.
void Chain(mkMolecule& mol, int atoms, const char* name) {
    // Clearing first lets a caller refill a molecule it has already used. Bonds start from atom 1,
    // so a one-atom chain gets none.
    mol.Clear();
    for (int i = 0; i < atoms; ++i)
        mol.AppendAtom(mkNewAtom(6, i, 0, 0));
    for (int i = 1; i < atoms; ++i)
        mol.AppendBond(mkNewBond(i - 1, i, 1));
    mol.m_name = name;
}

// Captures the core log.
class mkReactionLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        mkCoreLog().Reset();
        mkCoreLog().Fork().AddOutput(&log);
    }
    // The logger holds a pointer to the log member, so it is reset before the fixture and its
    // buffer go away.
    void TearDown() override { mkCoreLog().Reset(); }
    std::stringbuf log;
};

} // namespace

TEST(mkReaction, NewReactionIsEmpty) {
    mkReaction r;
    EXPECT_EQ(r.GetObjectType(), kmkTypeReaction);
    EXPECT_EQ(r.NComponents(), 0);
    EXPECT_TRUE(r.IsReaction());
    EXPECT_FALSE(r.HasAtomMap());
    EXPECT_FALSE(r.IsReactionCenterPerceived());
    // This flag starts out true although no centre has been perceived yet, so it says nothing
    // about whether perception has run.
    EXPECT_TRUE(r.m_centerIsSuitableForScreening);
    EXPECT_EQ(r.m_rxnCenterFlags, 0u);
    ExpectInvariants(r, "empty");
}

TEST(mkReaction, SchemeFollowsFromTheRoleBits) {
    struct Case {
        const char* name;
        // Role bits: 1 is reactant, 2 is product, 4 is a plus sign in front of the component. So 5
        // is a further reactant, 6 a further product, and 3 an intermediate that one step makes
        // and the next consumes.
        std::vector<std::uint8_t> roles;
        // One entry more than there are components: entry p stands before component p and the last
        // one after the final component. -3 is an open end, -2 a plus and -1 an arrow; a reaction
        // without components still has its arrow.
        Ints separators;
        Ranges ranges;
        // With one side of the arrow empty, firstProduct and lastReactant both give the index of
        // the empty range: 0 for "-> A", 1 for "A ->". With an intermediate they meet on its
        // range, and without components both are -1.
        int steps, firstProduct, lastReactant, reactants, products;
    };
    const Case cases[] = {
        {"A + B -> C + D", {1, 5, 2, 6}, {-3, -2, -1, -2, -3}, {{0, 1}, {2, 3}}, 1, 1, 0, 2, 2},
        {"A -> B -> C", {1, 3, 2}, {-3, -1, -1, -3}, {{0, 0}, {1, 1}, {2, 2}}, 2, 1, 1, 2, 2},
        {"-> A", {2}, {-1, -3}, {{0, -1}, {0, 0}}, 1, 0, 0, 0, 1},
        {"A ->", {1}, {-3, -1}, {{0, 0}, {1, 0}}, 1, 1, 1, 1, 0},
        {"nothing", {}, {-1}, {{0, -1}, {0, -1}}, 1, -1, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mkReaction r;
        BuildScheme(r, c.roles);
        Ints separators;
        // The bound is inclusive because the separator after the last component is read too.
        for (int p = 0; p <= r.NComponents(); ++p)
            separators.push_back(r.GetSeparator(p));
        EXPECT_EQ(separators, c.separators);
        EXPECT_EQ(AllRanges(r), c.ranges);
        EXPECT_EQ(r.NumSteps(), c.steps);
        EXPECT_EQ(r.FirstProductRange(), c.firstProduct);
        EXPECT_EQ(r.LastReactantRange(), c.lastReactant);
        EXPECT_EQ(r.CountComponentsWithRole(kRxnReactant), c.reactants);
        EXPECT_EQ(r.CountComponentsWithRole(kRxnProduct), c.products);
    }
    mkReaction r;
    BuildScheme(r, {1, 3, 2});
    EXPECT_TRUE(r.IsIntermediateComponent(1));
    EXPECT_FALSE(r.IsIntermediateComponent(0));
}

TEST(mkReaction, SidesAndComponentLookups) {
    mkReaction r;
    // A + B -> C + D with two, one, two and one atoms; bonds inside A and C.
    BuildReaction(r, {{{6, 8}, {{0, 1, 1}}}, {{7}, {}}, {{6, 8}, {{0, 1, 2}}}, {{1}, {}}}, {1, 5, 2, 6});
    // Atoms are numbered through the components in order: A has 0 and 1, B has 2, C has 3 and 4, D
    // has 5. The bond in A is bond 0 and the one in C is bond 1.
    EXPECT_EQ(SetMembers(r.GetSideAtoms(0)), (Ints{0, 1, 2}));
    EXPECT_EQ(SetMembers(r.GetSideAtoms(1)), (Ints{3, 4, 5}));
    // A side number above 1 is accepted here: 5 reads as the product side.
    EXPECT_TRUE(r.GetSideAtoms(5).IsEqual(r.GetSideAtoms(1)));
    EXPECT_EQ(SetMembers(r.GetSideBonds(0)), (Ints{0}));
    EXPECT_EQ(SetMembers(r.GetSideBonds(1)), (Ints{1}));
    EXPECT_EQ(SetMembers(r.GetRangeAtoms(1)), (Ints{3, 4, 5}));
    EXPECT_EQ(SetMembers(r.GetLeadingComponents()), (Ints{0, 1}));
    EXPECT_EQ(SetMembers(r.GetTrailingComponents()), (Ints{2, 3}));
    EXPECT_EQ(r.FindComponent(4), 2);
    // Component 2 holds atoms 3 and 4, so atom 4 is its local atom 1. The reverse lookup below
    // gives 4 again, and local number 2, one past the end, gives -1.
    EXPECT_EQ(r.LookupComponentAtom(4), std::make_pair(2, 1));
    EXPECT_EQ(r.LookupReactionAtom(2, 1), 4);
    EXPECT_EQ(r.LookupReactionAtom(2, 2), -1);
    // An atom added to the molecule part alone belongs to no component.
    r.AppendAtom(mkNewAtom(6, 0, 0, 0));
    EXPECT_EQ(r.FindComponent(6), -1);
    EXPECT_EQ(r.LookupComponentAtom(6), std::make_pair(-1, -1));
}

TEST(mkReaction, ComponentMoleculesAreBuiltOnRequestAndDroppedByEdits) {
    mkReaction r;
    BuildReaction(r, {{{6, 8}, {{0, 1, 1}}}, {{7, 6, 17}, {{0, 1, 1}, {1, 2, 1}}}}, {1, 2});
    // The name is written straight into the reaction's name list, before any molecule exists for
    // the component, so the molecule built later has to take it from there.
    mkReactionTestAccess::Names(r)[1] = "chloroethylamine";
    EXPECT_FALSE(r.HasComponentMolecule(1));
    mkMolecule& product = r.GetComponent(1);
    EXPECT_TRUE(r.HasComponentMolecule(1));
    // A second request returns the same object: the molecule is kept once built, not made anew for
    // each call.
    EXPECT_EQ(&r.GetComponent(1), &product);
    EXPECT_EQ(product.m_name, "chloroethylamine");
    ASSERT_EQ(product.GetNA(), 3);
    ASSERT_EQ(product.GetNB(), 2);
    for (int l = 0; l < 3; ++l)
        EXPECT_EQ(product.GetAtom(l)->m_type, r.GetAtom(r.LookupReactionAtom(1, l))->m_type);
    // Bond ends are renumbered to the component's own atoms: this bond joins atoms 3 and 4 of the
    // reaction, which are local atoms 1 and 2 because the reactant takes the first two numbers.
    EXPECT_EQ(product.GetBond(1)->m_iatm1, 1);
    EXPECT_EQ(product.GetBond(1)->m_iatm2, 2);
    ExpectInvariants(r, "with a component molecule");
    r.GetAtom(0)->m_charge = 1;
    // After a direct write to an atom the caller has to announce the change. This drops the built
    // molecule of component 1 although the edited atom lies in component 0, so the reference
    // obtained above must not be used past this point.
    r.InvalidatePerception();
    EXPECT_FALSE(r.HasComponentMolecule(1));
}

TEST(mkReaction, ConstructionOverAMoleculeCopiesOrTakesItOver) {
    mkMolecule mol;
    BuildMolecule(mol, {6, 8, 7}, {{0, 1, 1}});
    // One set of atoms per component, each sized for the three atoms of the molecule. The role
    // list passed to the constructor runs parallel to the sets.
    mkSetArray sets(2, 3);
    sets[0].SetMember(0);
    sets[0].SetMember(1);
    sets[1].SetMember(2);
    {
        // The copying form comes first because the source must still be whole for the construction
        // that takes it over.
        mkReaction copy(mol, sets, {1, 2}, false);
        EXPECT_EQ(mol.GetNA(), 3);
        EXPECT_EQ(copy.GetNA(), 3);
        EXPECT_EQ(copy.LookupComponentAtom(2), std::make_pair(1, 0));
        ExpectInvariants(copy, "copied");
    }
    // With the last argument true the atoms and bonds move into the reaction and the source is
    // left empty, instead of both holding a copy.
    mkReaction taken(mol, sets, {1, 2}, true);
    EXPECT_EQ(mol.GetNA(), 0);
    EXPECT_EQ(mol.GetNB(), 0);
    EXPECT_EQ(taken.GetNA(), 3);
    ExpectInvariants(taken, "taken over");
}

TEST(mkReaction, CopiesExchangesAndExtraction) {
    mkReaction r;
    BuildReaction(r, {{{6}, {}}, {{8}, {}}, {{6, 8}, {{0, 1, 1}}}}, {1, 5, 2});
    mkReactionTestAccess::Names(r) = {"a", "b", "c"};
    // Atoms 0 and 1 are the two reactants; 2 and 3 are the atoms of the product, so each reactant
    // maps to one product atom.
    r.MapAtoms(0, 2);
    r.MapAtoms(1, 3);
    // Asking for the centre atoms triggers the perception, so the assignment below has a perceived
    // centre to carry over.
    r.GetCenterAtoms(2);
    ASSERT_TRUE(r.IsReactionCenterPerceived());

    mkReaction assigned;
    assigned.Assign(r);
    EXPECT_EQ(RoleList(assigned), (Ints{1, 5, 2}));
    EXPECT_EQ(assigned.GetComponentName(2), "c");
    EXPECT_EQ(SetMembers(assigned.GetMappedAtoms(2)), (Ints{0}));
    EXPECT_TRUE(assigned.IsReactionCenterPerceived());
    EXPECT_EQ(assigned.GetComponent(2).GetNA(), 2);
    ExpectInvariants(assigned, "assigned");

    std::unique_ptr<mkMolecule> extracted = r.Extract();
    ASSERT_TRUE(extracted->IsReaction());
    // The cast relies on the check above: Extract returns a plain molecule pointer, and IsReaction
    // tells that a reaction is behind it.
    auto& moved = static_cast<mkReaction&>(*extracted);
    EXPECT_EQ(moved.NComponents(), 3);
    EXPECT_EQ(SetMembers(moved.GetMappedAtoms(3)), (Ints{1}));
    ExpectInvariants(moved, "extracted");
    // Extraction moves the contents out, so the source has to end as a valid empty reaction and
    // not with components that point at missing atoms.
    EXPECT_EQ(r.NComponents(), 0);
    EXPECT_EQ(r.GetNA(), 0);
    ExpectInvariants(r, "left after extraction");

    // A plain molecule becomes one reactant component.
    mkMolecule plain;
    Chain(plain, 3, "propane");
    mkReaction single;
    single.Assign(plain);
    EXPECT_EQ(RoleList(single), (Ints{1}));
    EXPECT_EQ(single.GetComponentAtoms(0).Count(), 3);
    EXPECT_EQ(plain.GetNA(), 3);
    ExpectInvariants(single, "assigned from a molecule");
    // Swapping with a plain molecule: its atoms become the single component, it gets the drawing.
    Chain(plain, 4, "butane");
    // Before the swap the reaction holds propane's three atoms and the plain molecule butane's
    // four. The name travels with the atoms, and the reaction still has one reactant component
    // afterwards.
    single.Swap(plain);
    EXPECT_EQ(single.GetNA(), 4);
    EXPECT_EQ(RoleList(single), (Ints{1}));
    EXPECT_EQ(single.m_name, "butane");
    EXPECT_EQ(plain.GetNA(), 3);
    ExpectInvariants(single, "swapped with a molecule");

    // A clone asked for the connection table gets its own copy.
    single.GetAdj();
    std::unique_ptr<mkMolecule> clone(single.Clone(kmkCloneWithAdj));
    ASSERT_TRUE(clone->IsReaction());
    ASSERT_NE(clone->CachedAdj(), nullptr);
    EXPECT_NE(clone->CachedAdj(), single.CachedAdj());
    // The table keeps a pointer to the molecule it describes. In the clone it must lead to the
    // clone, or the table would go on referring to the source.
    EXPECT_EQ(clone->CachedAdj()->GetMolecule(), clone.get());
}

TEST(mkReaction, InvalidationKeepsMapComponentsAndMarks) {
    mkReaction r;
    BuildReaction(r, {{{6, 6}, {{0, 1, 1}}}, {{6, 6}, {{0, 1, 2}}}}, {1, 2});
    r.MapAtoms(0, 2);
    r.MapAtoms(1, 3);
    // The mapped bond is single in the reactant and double in the product, so perception marks it
    // as changed.
    r.GetCenterAtoms(2);
    ASSERT_TRUE(r.IsReactionCenterPerceived());
    r.InvalidatePerception();
    EXPECT_FALSE(r.IsReactionCenterPerceived());
    EXPECT_TRUE(r.HasAtomMap());
    // The mark is stored on the bond itself, so it outlives the invalidation although the reaction
    // no longer counts its centre as perceived.
    EXPECT_EQ(r.GetBond(1)->rxnCtrStatus, mkBond::kRxnChanged);
    EXPECT_EQ(AllRanges(r), (Ranges{{0, 0}, {1, 1}}));
    r.Clear();
    EXPECT_EQ(r.NComponents(), 0);
    EXPECT_FALSE(r.HasAtomMap());
}

TEST_F(mkReactionLogTest, AppendedMoleculesFollowTheScheme) {
    struct Case {
        const char* name;
        int pendingBefore; // index of the append that an arrow precedes, -1 none
        Ints roles;
    };
    // The first molecule appended becomes a reactant and the second a product, with later ones
    // joined by a plus: 1, 2, 6. An arrow set before the third turns the second into an
    // intermediate: 1, 3, 2. An arrow set before the first leaves the reactant side empty, so that
    // molecule is a product.
    const Case cases[] = {
        {"A -> B + C", -1, {1, 2, 6}},
        {"A -> B -> C", 2, {1, 3, 2}},
        {"-> A", 0, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mkReaction r;
        const int count = static_cast<int>(c.roles.size());
        for (int i = 0; i < count; ++i) {
            // The flag stands for one arrow waiting for the next append, which uses it up; the
            // check after the loop finds it cleared.
            if (i == c.pendingBefore) r.m_pendingArrow = true;
            mkMolecule mol;
            Chain(mol, 2, "");
            r.AppendMolecule(mol, 0);
            ExpectInvariants(r, "append " + std::to_string(i));
        }
        EXPECT_EQ(RoleList(r), c.roles);
        EXPECT_FALSE(r.m_pendingArrow);
    }
    mkReaction r;
    r.m_pendingArrow = true;
    mkMolecule mol;
    Chain(mol, 1, "");
    r.AppendMolecule(mol, 0);
    EXPECT_EQ(r.GetSeparator(0), kRxnArrowSep);
    EXPECT_TRUE(log.str().empty()) << log.str();
}

TEST_F(mkReactionLogTest, ComponentNamesJoinTheReactionName) {
    // The name of each appended molecule and the reaction's name after it.
    const std::pair<const char*, const char*> steps[] = {{"", ""}, {"A", "A"}, {"B", "A B"}, {"", "A B"}};
    mkReaction r;
    for (const auto& [name, joined] : steps) {
        mkMolecule mol;
        Chain(mol, 1, name);
        r.AppendMolecule(mol, 0);
        EXPECT_EQ(r.m_name, joined);
    }
    EXPECT_EQ(r.GetComponentName(2), "B");
}

TEST_F(mkReactionLogTest, ReactionsAndEmptyMoleculesAreRefused) {
    mkReaction r;
    mkMolecule mol;
    Chain(mol, 2, "ethane");
    r.AppendMolecule(mol, 0);
    mkReaction other;
    // The other reaction gets a component of its own so that it is refused for being a reaction
    // and not for being empty.
    other.AppendMolecule(mol, 0);
    r.AppendMolecule(other, 0);
    EXPECT_EQ(log.str(), "$>Rxn component is itself a rxn\n");
    // The log is emptied after each check, so that the next comparison sees just the line of the
    // refusal that follows.
    log.str("");
    mkMolecule empty;
    r.AppendMolecule(empty, 0);
    EXPECT_EQ(log.str(), "$>Rxn component is empty\n");
    log.str("");
    // A subset that selects no atom adds no (empty) component.
    mkSet none(2);
    r.AddComponent(mol, 0, nullptr, nullptr, &none, 0, false, true, false);
    EXPECT_EQ(log.str(), "$>Rxn component is empty\n");
    // After the refusals the reaction still has its first component with two atoms, so no refused
    // call left part of its input behind.
    EXPECT_EQ(r.NComponents(), 1);
    EXPECT_EQ(r.GetNA(), 2);
    ExpectInvariants(r, "after refusals");
}

// A reaction holds at most 100 components: the next one is refused with a log line and the reaction stays
// as it was, whichever way the component comes.
TEST_F(mkReactionLogTest, ComponentsPastTheLimitAreRefused) {
    mkReaction r;
    mkMolecule mol;
    for (int k = 0; k < kmkMaxRxnComponents; ++k) {
        Chain(mol, 1, "");
        r.AppendMolecule(mol, 0);
    }
    ASSERT_EQ(r.NComponents(), kmkMaxRxnComponents);
    // The log is still empty here, so the hundredth component itself is accepted and the limit is
    // inclusive.
    EXPECT_EQ(log.str(), "");
    Chain(mol, 2, "ethane");
    r.AppendMolecule(mol, 0);
    // With -1 as its last argument AddFragment asks for a new component, so it meets the same
    // limit as AppendMolecule and writes the same line.
    r.AddFragment(mol, 0, nullptr, nullptr, nullptr, 0, -1);
    EXPECT_EQ(log.str(),
              "$>Rxn has too many components (at most 100)\n$>Rxn has too many components (at most 100)\n");
    EXPECT_EQ(r.NComponents(), kmkMaxRxnComponents);
    // Each component so far has one atom, so the atom count equals the component count. Any atom
    // of the refused two-atom molecule would raise it, and the next check does the same for its
    // name.
    EXPECT_EQ(r.GetNA(), kmkMaxRxnComponents);
    EXPECT_EQ(r.m_name.find("ethane"), std::string::npos);
    ExpectInvariants(r, "after the refusal");
}

TEST(mkReaction, FragmentsAddProductsOrGrowTheirComponent) {
    mkReaction r;
    BuildScheme(r, {1});
    mkMolecule mol;
    Chain(mol, 2, "");
    // The last argument names an atom whose component is to grow; -1 makes a new product component
    // instead. The first such product follows the arrow (2), the next one gets a plus (6).
    r.AddFragment(mol, 0, nullptr, nullptr, nullptr, 0, -1);
    EXPECT_EQ(RoleList(r), (Ints{1, 2}));
    r.AddFragment(mol, 0, nullptr, nullptr, nullptr, 0, -1);
    EXPECT_EQ(RoleList(r), (Ints{1, 2, 6}));
    ExpectInvariants(r, "products added");

    // Atom 2 belongs to component 1 (atoms 1 and 2): three more atoms join it after the existing ones.
    Chain(mol, 3, "");
    mkNumberTable table;
    r.AddFragment(mol, 0, &table, nullptr, nullptr, 0, 2);
    EXPECT_EQ(r.NComponents(), 3);
    EXPECT_EQ(table, (mkNumberTable{5, 6, 7}));
    // New atoms go to the end of the reaction, so a component need not be a run of consecutive
    // numbers. Here atoms 3 and 4 of component 2 lie between, yet local atom 2 is reaction atom 5
    // and local atom 4 is atom 7.
    EXPECT_EQ(SetMembers(r.GetComponentAtoms(1)), (Ints{1, 2, 5, 6, 7}));
    EXPECT_EQ(r.LookupReactionAtom(1, 2), 5);
    EXPECT_EQ(r.LookupReactionAtom(1, 4), 7);
    ExpectInvariants(r, "component grown");
}

TEST(mkReaction, AddedComponentsCopyTakeOverOrTakeASubset) {
    mkReaction r;
    mkMolecule mol;
    Chain(mol, 4, "butane");
    // The three closing flags are reactant, product and plus, in that order.
    r.AddComponent(mol, 0, nullptr, nullptr, nullptr, 0, true, false, false);
    EXPECT_EQ(mol.GetNA(), 4);
    ExpectInvariants(r, "copied");

    // Taken over: the name survives and the component's molecule holds the atoms, not the emptied source.
    mkMolecule taken;
    Chain(taken, 3, "propane");
    r.AddComponent(taken, kmkFragmentMove, nullptr, nullptr, nullptr, 0, false, true, false);
    EXPECT_EQ(taken.GetNA(), 0);
    EXPECT_EQ(r.GetComponentName(1), "propane");
    EXPECT_EQ(r.m_name, "butane propane");
    EXPECT_EQ(r.GetComponent(1).GetNA(), 3);
    EXPECT_EQ(r.GetComponent(1).m_name, "propane");
    ExpectInvariants(r, "taken over");

    // A subset with a gap: local numbers are dense and the component's molecule is the subset only.
    mkMolecule source;
    Chain(source, 5, "pentane");
    mkSet subset = SetOf({0, 1, 3}, 5);
    mkNumberTable table;
    r.AddComponent(source, 0, &table, nullptr, &subset, 0, false, true, true);
    // The table has an entry per source atom, -1 for those left out. Seven atoms are already
    // present, so the chosen ones become 7, 8 and 9. Of the four chain bonds just the one between
    // source atoms 0 and 1 has both ends in the subset.
    EXPECT_EQ(table, (mkNumberTable{7, 8, -1, 9, -1}));
    EXPECT_EQ(r.LookupComponentAtom(9), std::make_pair(2, 2));
    EXPECT_EQ(r.GetComponent(2).GetNA(), 3);
    EXPECT_EQ(r.GetComponent(2).GetNB(), 1);
    ExpectInvariants(r, "subset");

    // A subset taken over leaves the rest in the source.
    mkSet firstTwo = SetOf({0, 1}, 5);
    r.AddComponent(source, kmkFragmentMove, nullptr, nullptr, &firstTwo, 0, false, true, true);
    // The earlier subset was copied, so the source still had its five atoms; moving two leaves
    // three.
    EXPECT_EQ(source.GetNA(), 3);
    EXPECT_EQ(r.GetComponent(3).GetNA(), 2);
    ExpectInvariants(r, "subset taken over");
}

TEST(mkReaction, DeletionRemovesLinksAndEmptiedComponents) {
    mkReaction r;
    // A + B -> C + D, one bond in each of A and C.
    BuildReaction(r, {{{6, 6}, {{0, 1, 1}}}, {{8}, {}}, {{6, 6}, {{0, 1, 1}}}, {{8}, {}}}, {1, 5, 2, 6});
    r.MapAtoms(0, 3);
    r.MapAtoms(1, 4);
    r.MapAtoms(2, 5);
    // Every atom of C goes: D follows the arrow.
    mkNumberTable atoms;
    // The selection is sized for the six atoms present and the empty set names no bonds to delete.
    // The table gives the new number of each old atom, so D's atom 5 becomes 3, and its role goes
    // from 6 to 2 because no product is left in front of it.
    r.DeleteAtomsAndBonds(SetOf({3, 4}, 6), mkSet(0), true, true, &atoms);
    EXPECT_EQ(RoleList(r), (Ints{1, 5, 2}));
    EXPECT_EQ(atoms, (mkNumberTable{0, 1, 2, -1, -1, 3}));
    EXPECT_TRUE(r.GetMappedAtoms(0).IsEmpty());
    EXPECT_TRUE(r.GetMappedAtoms(1).IsEmpty());
    EXPECT_EQ(SetMembers(r.GetMappedAtoms(2)), (Ints{3}));
    EXPECT_EQ(r.GetNB(), 1);
    ExpectInvariants(r, "component deleted");

    // Without compaction the slot belongs to no component (reported) until Compact closes it.
    r.DeleteAtomsAndBonds(SetOf({1}, 4), mkSet(0), true, false);
    EXPECT_FALSE(r.GetComponentAtoms(0).IsMember(1));
    EXPECT_TRUE(r.GetMappedAtoms(1).IsEmpty());
    mkErr* errors = nullptr;
    EXPECT_FALSE(r.Validate(0, mkHolderDest(errors), kmkErrDest_Discard));
    ASSERT_NE(errors, nullptr);
    // The open slot is reported as an error that can be patched, which is what Compact then does.
    // The caller owns the error and has to delete it.
    EXPECT_EQ(errors->m_code, kmkErrPatchable);
    mkDeleteError(&errors);
    EXPECT_TRUE(r.Compact());
    EXPECT_EQ(r.GetNA(), 3);
    // The map has one entry per atom, so it shrinks with the atoms. Closing slot 1 moves atoms 2
    // and 3 to 1 and 2, and the link between them is renumbered with them.
    EXPECT_EQ(mkReactionTestAccess::Map(r).Count(), 3u);
    EXPECT_EQ(SetMembers(r.GetMappedAtoms(1)), (Ints{2}));
    ExpectInvariants(r, "compacted");

    // A component whose atoms all go is removed at once, also without compaction.
    r.DeleteAtomsAndBonds(SetOf({0}, 3), mkSet(0), true, false);
    EXPECT_TRUE(r.Compact());
    EXPECT_EQ(RoleList(r), (Ints{5, 2}));
    EXPECT_EQ(r.GetNA(), 2);
    EXPECT_EQ(mkReactionTestAccess::Frags(r).SetSize(), 2u);
}

TEST(mkReaction, ReorderRenumbersMapComponentsAndIndexes) {
    mkReaction r;
    BuildReaction(r, {{{6, 8}, {{0, 1, 1}}}, {{6, 8}, {{0, 1, 2}}}}, {1, 2});
    r.MapAtoms(0, 2);
    r.MapAtoms(1, 3);
    // Reverse the atoms.
    r.Reorder({3, 2, 1, 0}, nullptr, false);
    EXPECT_EQ(SetMembers(r.GetComponentAtoms(0)), (Ints{2, 3}));
    EXPECT_EQ(SetMembers(r.GetComponentAtoms(1)), (Ints{0, 1}));
    EXPECT_EQ(SetMembers(r.GetMappedAtoms(3)), (Ints{1}));
    EXPECT_EQ(SetMembers(r.GetMappedAtoms(2)), (Ints{0}));
    // Local numbers follow the ascending atom numbers within a component, so the carbon that was
    // local atom 0 is now local atom 1.
    EXPECT_EQ(r.LookupComponentAtom(3), std::make_pair(0, 1));
    EXPECT_EQ(r.GetAtom(3)->m_type, 6);
    ExpectInvariants(r, "reordered");
}

TEST(mkReaction, DelocalisedSystemJoinsItsComponent) {
    mkReaction r;
    BuildReaction(r, {{{6, 6}, {{0, 1, 2}}}, {{6, 6, 6}, {{0, 1, 1}, {1, 2, 2}}}}, {1, 2});
    // The set selects bonds, not atoms: bonds 1 and 2 both lie in the product. The atom made for
    // the system takes the next free number, 5, and becomes local atom 3 of that component.
    const int atom = r.AddDelocSystem(SetOf({2, 1}, 3), 0, kmkErrDest_Discard);
    ASSERT_EQ(atom, 5);
    EXPECT_EQ(r.FindComponent(5), 1);
    EXPECT_EQ(r.LookupComponentAtom(5), std::make_pair(1, 3));
    ExpectInvariants(r, "delocalised system");
    // With no bonds selected there is no system to build, and -1 comes back instead of an atom
    // number.
    EXPECT_EQ(r.AddDelocSystem(mkSet(0), 0, kmkErrDest_Discard), -1);
}

TEST(mkReaction, ExpandedNicknameJoinsItsComponent) {
    // C-C-[NO] -> C-C: the nickname (atom 2) holds N-O bonded to atom 1 through a connection point.
    mkMolecule group;
    group.AppendAtom(mkNewAtom(7, 0, 0, 0));
    group.AppendAtom(mkNewAtom(8, 1, 0, 0));
    group.AppendBond(mkNewBond(0, 1, 1));
    auto* nickname = new mkSuperatom(group, -1, true);
    // The connection point is an atom of the nickname's inner molecule, bonded to the nitrogen,
    // and the link below ties it to atom 1 outside. It is not an atom of the expanded result.
    const int point = nickname->GetMolecule().AppendAtom(mkNewAtom(kmkElemConnectionPoint, 2, 1, 0));
    nickname->GetMolecule().AppendBond(mkNewBond(point, 0, 1));
    nickname->AddLink({1, point, 0});
    nickname->XYZ() = Point3D(3, 0, 0);
    nickname->m_aExternalAnchorAtom = 2;
    mkMolecule mol;
    mol.AppendAtom(mkNewAtom(6, 0, 0, 0));
    mol.AppendAtom(mkNewAtom(6, 1.5, 0, 0));
    mol.AppendAtom(nickname);
    mol.AppendAtom(mkNewAtom(6, 0, 5, 0));
    mol.AppendAtom(mkNewAtom(6, 1.5, 5, 0));
    mol.AppendBond(mkNewBond(0, 1, 1));
    mol.AppendBond(mkNewBond(1, 2, 1));
    mol.AppendBond(mkNewBond(3, 4, 1));
    mkSetArray sets(2, 5);
    sets[0] = SetOf({0, 1, 2}, 5);
    sets[1] = SetOf({3, 4}, 5);
    mkReaction r(mol, sets, {1, 2}, true);
    r.MapAtoms(0, 3);
    // This link sits on the nickname itself, which the expansion removes, unlike the link 0-3,
    // whose ends both survive.
    r.MapAtoms(2, 4);
    mkNumberTable atoms;
    mkExpandNicknameRequest request;
    request.superatom = 2;
    request.atomTable = &atoms;
    r.ExpandNickname(request);
    ASSERT_EQ(r.GetNA(), 6);
    // The nickname has no successor (-1). Nitrogen and oxygen take numbers 2 and 3, so the
    // product's atoms move from 3 and 4 to 4 and 5, and one atom replaced by two makes six.
    EXPECT_EQ(atoms, (mkNumberTable{0, 1, -1, 4, 5}));
    EXPECT_EQ(r.GetAtom(2)->m_type, 7);
    EXPECT_EQ(SetMembers(r.GetComponentAtoms(0)), (Ints{0, 1, 2, 3}));
    EXPECT_EQ(SetMembers(r.GetComponentAtoms(1)), (Ints{4, 5}));
    EXPECT_EQ(SetMembers(r.GetMappedAtoms(0)), (Ints{4}));
    // The nickname's own link went with it.
    EXPECT_TRUE(r.GetMappedAtoms(5).IsEmpty());
    ExpectInvariants(r, "expanded");
}

// ---- atom-to-atom map
// ---------------------------------------------------------------------------------------------

TEST(mkReaction, MappingJoinsEarlierPartners) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> links;
        std::vector<Ints> sets; // map sets of atoms 0, 1, 5, 6
    };
    // MapAtoms gives each end the other's earlier partners too. After 0-5 and 1-6, linking 0-1
    // gives atom 0 the set 1, 5, 6 and atom 1 the set 0, 5, 6, while 5 and 6 do not become
    // partners of each other. An atom paired with itself, a negative number or one past the end (8
    // of 8 atoms) changes nothing.
    const Case cases[] = {
        {"0-5 then 1-5", {{0, 5}, {1, 5}}, {{1, 5}, {0, 5}, {0, 1}, {}}},
        {"0-5 then 0-6", {{0, 5}, {0, 6}}, {{5, 6}, {}, {0, 6}, {0, 5}}},
        {"0-5, 1-6, 0-1", {{0, 5}, {1, 6}, {0, 1}}, {{1, 5, 6}, {0, 5, 6}, {0, 1}, {0, 1}}},
        {"bad arguments", {{3, 3}, {-1, 2}, {2, 8}}, {{}, {}, {}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mkReaction r;
        BuildScheme(r, {1, 5, 5, 5, 2, 6, 6, 6});
        for (const auto& [i, j] : c.links)
            r.MapAtoms(i, j);
        std::vector<Ints> sets;
        for (int a : {0, 1, 5, 6})
            sets.push_back(SetMembers(r.GetMappedAtoms(a)));
        EXPECT_EQ(sets, c.sets);
        EXPECT_TRUE(SetMembers(r.GetMappedAtoms(3)).empty());
    }
}

// A new map partner replaces every former one, on both sides of each former link, so the map stays
// symmetric; the component helper unites the atoms of the components asked for.
TEST(mkReaction, MapPartnerReplacesFormerPartnersAndComponentsUniteTheirAtoms) {
    mkReaction r;
    BuildScheme(r, {1, 5, 5, 5, 2, 6, 6, 6});
    r.MapAtoms(0, 5);
    r.MapAtoms(1, 5);
    // The two calls above left 0, 1 and 5 linked to one another. Giving 0 the partner 6 takes 0
    // out of the sets of both 1 and 5, and the link between those two stays.
    r.SetMapPartner(0, 6);
    EXPECT_EQ(SetMembers(r.GetMappedAtoms(0)), (Ints{6}));
    EXPECT_EQ(SetMembers(r.GetMappedAtoms(6)), (Ints{0}));
    EXPECT_EQ(SetMembers(r.GetMappedAtoms(5)), (Ints{1}));
    EXPECT_EQ(SetMembers(r.GetMappedAtoms(1)), (Ints{5}));
    // Invalid pairs must leave the former partners in place, so the arguments have to be checked
    // before any old link is removed.
    for (const auto& [atom, partner] : std::vector<std::pair<int, int>>{{0, 0}, {-1, 2}, {2, 8}})
        r.SetMapPartner(atom, partner);
    EXPECT_EQ(SetMembers(r.GetMappedAtoms(0)), (Ints{6}));
    ExpectInvariants(r, "after new partners");

    mkSet components(r.NComponents());
    EXPECT_TRUE(r.GetComponentsAtoms(components).IsEmpty());
    // BuildScheme gives each component one atom here, so component and atom numbers coincide.
    components.SetMember(1);
    components.SetMember(6);
    EXPECT_EQ(SetMembers(r.GetComponentsAtoms(components)), (Ints{1, 6}));
    EXPECT_EQ(SetMembers(r.GetComponentsAtoms(r.GetLeadingComponents())), (Ints{0, 1, 2, 3}));
}

TEST(mkReaction, MappedAtomOnTheOtherSide) {
    mkReaction r;
    BuildScheme(r, {1, 5, 2, 6});
    EXPECT_FALSE(r.HasAtomMap());
    for (int a = 0; a < 4; ++a)
        EXPECT_EQ(r.GetMappedAtom(a), -1);
    // Atom 0 (range 0) is linked to atom 1 of its own range and atom 3 of the last range.
    r.LinkAtoms(0, 1);
    r.LinkAtoms(0, 3);
    EXPECT_TRUE(r.HasAtomMap());
    // The partner in the atom's own range is passed over although it has the lower number, so 3 is
    // returned and not 1.
    EXPECT_EQ(r.GetMappedAtom(0), 3);
    EXPECT_EQ(r.GetMappedAtom(3), 0);
    r.LinkAtoms(3, 1);
    // Atom 3 now has two partners on the other side, 0 and 1, and the answer stays 0.
    EXPECT_EQ(r.GetMappedAtom(3), 0);
    r.UnlinkAtoms(0, 1);
    // The link was made as 3-1 and is removed as 1-3: the order of the ends does not matter.
    // HasAtomMap turns false once the last link is gone.
    r.UnlinkAtoms(1, 3);
    r.UnlinkAtoms(0, 3);
    EXPECT_FALSE(r.HasAtomMap());
}

TEST(mkReaction, MapNumbersRoundTrip) {
    mkReaction r;
    BuildScheme(r, {1, 2, 6});
    // Writing to the map directly means setting both ends by hand, since a link is stored in the
    // set of each of its atoms.
    mkReactionTestAccess::Map(r)[0].SetMember(1);
    mkReactionTestAccess::Map(r)[1].SetMember(0);
    std::vector<std::int32_t> numbers;
    mkReactionAtomMapNumbers(r, numbers);
    EXPECT_EQ(numbers, (std::vector<std::int32_t>{1, 1, 0}));

    mkReaction four;
    BuildScheme(four, {1, 5, 2, 6});
    // Atoms with the same nonzero number are linked. The 7 occurs once and therefore links
    // nothing, just like 0.
    mkSetAtomMapFromNumbers({4, 0, 4, 7}, four);
    EXPECT_EQ(SetMembers(four.GetMappedAtoms(0)), (Ints{2}));
    EXPECT_EQ(SetMembers(four.GetMappedAtoms(2)), (Ints{0}));
    EXPECT_TRUE(four.GetMappedAtoms(3).IsEmpty());
    // Groups of three; numbers come back in the order of each group's lowest atom.
    mkSetAtomMapFromNumbers({9, 3, 9, 9}, four);
    EXPECT_EQ(SetMembers(four.GetMappedAtoms(2)), (Ints{0, 3}));
    mkReactionAtomMapNumbers(four, numbers);
    // The second set of numbers replaced the first map. The numbers themselves are not kept: the
    // group read as 9 comes back as 1, and the lone 3 comes back as 0.
    EXPECT_EQ(numbers, (std::vector<std::int32_t>{1, 0, 1, 1}));
    ExpectInvariants(four, "from numbers");
}

TEST(mkReaction, MapVectorReadings) {
    struct Case {
        std::vector<std::int32_t> values;
        bool result, noMap;
        bool kinds[3];
    };
    // The result is true if exactly one of the three kinds fits or if the vector maps nothing. {1,
    // 0} fits two kinds and {3, 7, 3} fits none, so both give false, while {0, 0, 0} fits two but
    // is accepted because it holds no map.
    const Case cases[] = {
        {{2, 1}, true, false, {false, false, true}},
        {{5, 5}, true, false, {true, false, false}},
        {{1, 0}, false, false, {false, true, true}},
        {{-1, -1}, true, true, {false, true, false}},
        {{}, true, true, {true, true, true}},
        {{0, 0, 0}, true, true, {true, false, true}},
        {{3, 7, 3}, false, false, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.values));
        bool noMap = false;
        // The array starts without values, so the call has to fill all three entries, also for an
        // empty vector.
        bool kinds[3];
        EXPECT_EQ(mkClassifyAtomMapVector(c.values, noMap, kinds), c.result);
        EXPECT_EQ(noMap, c.noMap);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(kinds[k], c.kinds[k]) << "kind " << k;
    }
}

TEST(mkReaction, StepExtraction) {
    mkReaction r;
    // A -> B -> C: two atoms each, A and B bonded inside, C with a double bond.
    BuildReaction(r, {{{6, 8}, {{0, 1, 1}}}, {{6, 8}, {{0, 1, 1}}}, {{6, 8}, {{0, 1, 2}}}}, {1, 3, 2});
    r.MapAtoms(0, 2);
    // Atom 2 already has partner 0, so this call links 0 with 4 as well. Atom 4 thus enters the
    // step with one partner inside it and one outside.
    r.MapAtoms(2, 4);
    r.MapAtoms(1, 3);
    mkReaction step;
    mkNumberTable atoms, bonds;
    r.ExtractStep(1, step, &atoms, &bonds);
    // Step 1 runs from B to C. The atoms of A get -1, and those of B and C are numbered afresh
    // from 0; bonds are treated the same way.
    EXPECT_EQ(atoms, (mkNumberTable{-1, -1, 0, 1, 2, 3}));
    EXPECT_EQ(bonds, (mkNumberTable{-1, 0, 1}));
    // B is an intermediate (3) in the whole reaction but just the reactant of this step, so its
    // product bit is dropped.
    EXPECT_EQ(RoleList(step), (Ints{1, 2}));
    EXPECT_EQ(step.GetBond(1)->m_order, 2);
    // Links to atoms outside the step are dropped.
    EXPECT_EQ(SetMembers(step.GetMappedAtoms(0)), (Ints{2}));
    EXPECT_EQ(SetMembers(step.GetMappedAtoms(2)), (Ints{0}));
    ExpectInvariants(step, "step 1");

    // Components within a step keep their plus bits; a step of two empty ranges leaves the output clear.
    mkReaction two;
    BuildScheme(two, {1, 5, 2, 6});
    // The output still holds the previous step, which has to be replaced and not added to.
    two.ExtractStep(0, step);
    EXPECT_EQ(RoleList(step), (Ints{1, 5, 2, 6}));
    mkReaction none;
    none.ExtractStep(0, step);
    EXPECT_EQ(step.NComponents(), 0);
    EXPECT_EQ(step.GetNA(), 0);
}

TEST(mkReaction, SubstructureCopyKeepsOnlyTheBondsAsked) {
    mkMolecule source, target;
    BuildMolecule(source, {6, 6, 6}, {{0, 1, 1}, {1, 2, 2}, {0, 2, 1}});
    // The last two tables start with an entry each, so that finding them empty at the end shows
    // that the call cleared them.
    mkNumberTable atoms, bonds, third{1}, fourth{2};
    mkSet keep = SetOf({2}, 3);
    mkCopySubstructure(target, source, SetOf({0, 1, 2}, 3), &keep, &atoms, &bonds, &third, &fourth);
    EXPECT_EQ(atoms, (mkNumberTable{0, 1, 2}));
    // The bond set narrows the copy further than the atoms do: all three bonds have both ends
    // among the chosen atoms, but just bond 2 is kept, and it becomes bond 0.
    EXPECT_EQ(bonds, (mkNumberTable{-1, -1, 0}));
    ASSERT_EQ(target.GetNB(), 1);
    EXPECT_EQ(target.GetBond(0)->m_iatm2, 2);
    EXPECT_TRUE(third.empty() && fourth.empty());
}
