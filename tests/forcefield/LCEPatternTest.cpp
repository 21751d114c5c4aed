// Environment patterns: which symbols a pattern atom admits, which bonds a pattern bond accepts, and the
// matcher on small molecules (wildcards, terminal substituents, ring sizes, ring closure, charges).
#include <gtest/gtest.h>

#include "tests/forcefield/LCETestModel.h"

namespace {

// Checks pattern matching from the inside out: first which symbols an atom admits, then which
// bonds a pattern bond accepts, then whole environments on small molecules. The matcher tests
// build a pattern and an LCETestModel and call this helper, which starts MatchEnvironment at one
// chosen pattern atom and one chosen model atom. Each call gets a fresh vector with one -1 for
// each pattern atom, so no result depends on an earlier match. Atoms are named by index on both
// sides, which makes the order of the Add and AddPatternAtom calls part of every test.
bool Matches(const VrtFFAtomTypeLCE& lce, int root, const LCETestModel& model, int atom) {
    return MatchEnvironment(lce, *lce.GetLCEAtom(root), model, *model.GetAtom(atom),
                            std::vector<int>(static_cast<std::size_t>(lce.GetNumAtoms()), -1));
}

TEST(LCEPatternAtom, AdmitsTheSymbolsOfItsWildcardOrList) {
    struct Case {
        const char* pattern;
        const char* symbol;
        bool admitted;
    };
    // The near misses matter most: A refuses H but takes D, Q refuses both C and H, and M takes Al
    // and Sb but not Si or Te. The unknown symbol Zz passes only under R. C and Cl are tried both
    // ways round, so comparing only the first letter would fail.
    const Case cases[] = {
        {"A", "D", true},  {"A", "H", false}, {"Q", "O", true},   {"Q", "C", false},  {"Q", "H", false},
        {"X", "Br", true}, {"X", "I", true},  {"X", "H", false},  {"M", "Na", true},  {"M", "Al", true},
        {"M", "Fe", true}, {"M", "Sb", true}, {"M", "Si", false}, {"M", "Te", false}, {"M", "Zz", false},
        {"R", "H", true},  {"R", "Zz", true}, {"C", "C", true},   {"C", "Cl", false}, {"Cl", "C", false},
    };
    for (const Case& c : cases) {
        VrtLCEAtom atom;
        atom.SetSymbol(c.pattern);
        EXPECT_EQ(atom.MatchesSymbol(c.symbol), c.admitted) << c.pattern << " / " << c.symbol;
    }

    VrtLCEAtom listed;
    listed.SetSymbol("C");
    listed.AddListElement("N");
    listed.AddListElement("O");
    EXPECT_TRUE(listed.MatchesSymbol("O"));
    EXPECT_FALSE(listed.MatchesSymbol("C")) << "a list admits only its symbols, whatever the atom's own";
    // The symbol alone, C, is specific; it is the list that makes this atom generic.
    EXPECT_TRUE(listed.IsGeneric());
    EXPECT_TRUE(listed.HasElementList());
}

TEST(LCEPatternAtom, ALongListIsGenericAndIgnoresTheCharge) {
    VrtFFAtomTypeLCE shortList, longList;
    for (VrtFFAtomTypeLCE* lce : {&shortList, &longList})
        AddStar(*lce, "C", {"L", "H"});
    // Atom 1 is the L, because AddStar creates the centre as atom 0. Six symbols still count as a
    // list, while the ten given to the other pattern do not.
    for (const char* s : {"F", "Cl", "Br", "I", "O", "S"})
        shortList.GetLCEAtom(1)->AddListElement(s);
    for (const char* s : {"F", "Cl", "Br", "I", "O", "S", "N", "P", "Se", "Te"})
        longList.GetLCEAtom(1)->AddListElement(s);
    EXPECT_TRUE(longList.GetLCEAtom(1)->IsGeneric());
    EXPECT_FALSE(longList.GetLCEAtom(1)->HasElementList()) << "ten symbols are not a list";

    // H-C-O(-) with O's extra bond: the listed O carries a charge the pattern does not ask for.
    LCETestModel model;
    // The oxygen is in both lists and the hydrogen fits both patterns, so the charge of -1 against
    // the pattern's 0 is the only thing that can separate the two results.
    const int c = model.Add("C"), o = model.Add("O", -1);
    model.Join(c, o);
    model.AddHydrogens(c, 1);
    EXPECT_FALSE(Matches(shortList, 0, model, c)) << "a short list compares charges";
    EXPECT_TRUE(Matches(longList, 0, model, c)) << "a long list does not";
}

TEST(LCEPatternBond, AcceptsOrdersFromItsSetAndDelocalisedBonds) {
    LCETestModel model;
    const int a = model.Add("C"), b = model.Add("C");
    // Three bonds join the same two atoms, which does no harm because each one is tested by
    // itself. The references stay valid while more are added, since the model keeps every bond in
    // its own allocation.
    const VrtBondImpl& dbl = model.Join(a, b, 2);
    const VrtBondImpl& deloc = model.Join(a, b, 1, true);
    const VrtBondImpl& delocDouble = model.Join(a, b, 2, true);

    VrtLCEBond single, withTwo, any, withSix;
    // Order 1 is the common start; AllowOrder adds to what a bond accepts and does not replace its
    // order.
    for (VrtLCEBond* w : {&single, &withTwo, &any, &withSix})
        w->SetOrder(1);
    withTwo.AllowOrder(2);
    any.AllowOrder(VrtLCEBond::kAnyBond);
    withSix.AllowOrder(VrtLCEBond::kDelocalizedCode);

    EXPECT_FALSE(PatternBondMatches(single, dbl));
    EXPECT_TRUE(PatternBondMatches(withTwo, dbl));
    EXPECT_TRUE(PatternBondMatches(any, dbl));
    EXPECT_TRUE(PatternBondMatches(withSix, deloc));
    EXPECT_TRUE(PatternBondMatches(single, deloc)) << "not accepted as delocalised, judged by its order 1";
    // Without kDelocalizedCode in the set, a delocalised bond is judged by its stored order: 2
    // fails against 1 here and passes below, where 2 is allowed.
    EXPECT_FALSE(PatternBondMatches(single, delocDouble));
    EXPECT_TRUE(PatternBondMatches(withTwo, delocDouble));
}

TEST(LCEMatcher, AtomsWithoutBondsAndTerminalWildcards) {
    LCETestModel methanol;
    const int c = methanol.Add("C"), o = methanol.Add("O");
    methanol.Join(c, o);
    methanol.AddHydrogens(c, 3);
    methanol.AddHydrogens(o, 1);

    VrtFFAtomTypeLCE bareO, bareR;
    AddPatternAtom(bareO, "O", 1);
    AddPatternAtom(bareR, "R", 1);
    EXPECT_TRUE(Matches(bareO, 0, methanol, o)) << "a specific atom without bonds, whatever its neighbours";
    EXPECT_FALSE(Matches(bareR, 0, methanol, o)) << "a generic atom without bonds matches nothing";

    // H-O-R: the terminal R stands for the whole methyl group.
    VrtFFAtomTypeLCE hydroxyl;
    AddStar(hydroxyl, "O", {"H", "R"});
    EXPECT_TRUE(Matches(hydroxyl, 0, methanol, o));
    // The result holds positions in the centre's bond list: 0 is the bond to H and 1 the bond to
    // R.
    EXPECT_EQ(OrderPatternBonds(*hydroxyl.GetLCEAtom(0), 2), (std::vector<int>{0, 1}));

    // R first in attachment order is still tried last.
    VrtFFAtomTypeLCE reversed;
    AddStar(reversed, "O", {"R", "H"});
    // Bond 0 leads to R and bond 1 to H, so 1 comes first. If R were tried first it could take the
    // hydrogen and leave only the carbon for H.
    EXPECT_EQ(OrderPatternBonds(*reversed.GetLCEAtom(0), 2), (std::vector<int>{1, 0}));
    EXPECT_TRUE(Matches(reversed, 0, methanol, o)) << "the H must not be taken by the R";

    // R-O-R-R: an inner wildcard (two bonds) takes methanol's carbon but never a terminal hydrogen.
    VrtFFAtomTypeLCE inner;
    // Atom 1 is the inner wildcard, bonded to atoms 0 and 3, while 2 and 3 are terminal. On
    // methanol atom 1 must be the carbon, atom 3 one of its hydrogens and atom 2 the hydroxyl
    // hydrogen. In water both neighbours have a single bond, so atom 1 finds no place.
    AddPatternAtom(inner, "O", 1);
    AddPatternAtom(inner, "R");
    AddPatternAtom(inner, "R");
    AddPatternAtom(inner, "R");
    JoinPattern(inner, 0, 1);
    JoinPattern(inner, 0, 2);
    JoinPattern(inner, 1, 3);
    EXPECT_TRUE(Matches(inner, 0, methanol, o));
    LCETestModel water;
    const int w = water.Add("O");
    water.AddHydrogens(w, 2);
    EXPECT_FALSE(Matches(inner, 0, water, w));
}

TEST(LCEMatcher, RingSizeOfTheRootAndRingJunctions) {
    // Root: a carbon with three ring bonds; each case gives the model atom's ring marks and bond kinds.
    struct Case {
        const char* what;
        int ringState, ringSize;
        bool firstBondsDelocalized, lastBondDelocalized;
        bool matches;
    };
    // The pattern asks for ring size 6. A mark of 5 is accepted only in ring state 2 with
    // delocalised and localised bonds mixed; the last two rows show that either kind alone is not
    // enough.
    const Case cases[] = {
        {"six-ring atom", 1, 6, false, false, true},
        {"five-ring atom", 1, 5, false, false, false},
        {"atom in no ring", 0, 0, false, false, false},
        {"5-6 junction with mixed bonds", 2, 5, true, false, true},
        {"5-6 junction, all localised", 2, 5, false, false, false},
        {"5-6 junction, all delocalised", 2, 5, true, true, false},
    };
    VrtFFAtomTypeLCE lce;
    VrtLCEAtom* root = AddPatternAtom(lce, "C", 1);
    root->SetRingSize(6);
    for (int i = 0; i < 3; ++i) {
        AddPatternAtom(lce, "C");
        VrtLCEBond* w = JoinPattern(lce, 0, i + 1);
        // With any bond allowed, the bond kinds cannot cause a mismatch by themselves, so they act
        // only through the ring test of the root.
        w->AllowOrder(VrtLCEBond::kAnyBond);
    }
    for (const Case& c : cases) {
        LCETestModel model;
        const int a = model.Add("C", 0, c.ringState, c.ringSize);
        // Bonds 0 and 1 take the first flag and bond 2 the last, so {true, false} gives two
        // delocalised bonds and one localised.
        for (int i = 0; i < 3; ++i)
            model.Join(a, model.Add("C"), 1, i < 2 ? c.firstBondsDelocalized : c.lastBondDelocalized);
        EXPECT_EQ(Matches(lce, 0, model, a), c.matches) << c.what;
    }
}

TEST(LCEMatcher, ChargesAndBondCountsOfTheRoot) {
    LCETestModel acetate;
    const int c = acetate.Add("C"), o1 = acetate.Add("O"), o2 = acetate.Add("O", -1), me = acetate.Add("C");
    acetate.Join(c, o1, 2);
    acetate.Join(c, o2);
    acetate.Join(c, me);
    acetate.AddHydrogens(me, 3);

    VrtFFAtomTypeLCE oxide;
    AddPatternAtom(oxide, "O", 1, -1);
    AddPatternAtom(oxide, "R");
    JoinPattern(oxide, 0, 1);
    EXPECT_TRUE(Matches(oxide, 0, acetate, o2));
    EXPECT_FALSE(Matches(oxide, 0, acetate, o1)) << "charge -1 never matches a neutral atom";

    // O=C(-O)-C: the double bond picks the carbonyl oxygen, the charge the other.
    VrtFFAtomTypeLCE carboxylate;
    // Atom 1 gets the double bond and fits only o1, atom 2 has charge -1 and fits only o2, and the
    // terminal R is left with the methyl carbon.
    AddPatternAtom(carboxylate, "C", 1);
    AddPatternAtom(carboxylate, "O");
    AddPatternAtom(carboxylate, "O", 0, -1);
    AddPatternAtom(carboxylate, "R");
    JoinPattern(carboxylate, 0, 1, 2);
    JoinPattern(carboxylate, 0, 2);
    JoinPattern(carboxylate, 0, 3);
    EXPECT_TRUE(Matches(carboxylate, 0, acetate, c));
    // The methyl carbon is bonded to c and to three hydrogens, while the pattern's root has three
    // bonds.
    EXPECT_FALSE(Matches(carboxylate, 0, acetate, me)) << "four bonds against three";
}

TEST(LCEMatcher, ARingClosesOnlyOntoAtomsOfThePath) {
    // A three-ring pattern of bare carbons against a three-ring and a four-ring.
    VrtFFAtomTypeLCE triangle;
    for (int i = 0; i < 3; ++i)
        AddPatternAtom(triangle, "C", i == 0 ? 1 : 0);
    JoinPattern(triangle, 0, 1);
    JoinPattern(triangle, 1, 2);
    // This bond closes the ring. In the three-ring the third atom is bonded to atom 0; in the
    // four-ring the path 0, 1, 2 goes on to 3, so the closure fails.
    JoinPattern(triangle, 2, 0);
    for (int size : {3, 4}) {
        LCETestModel ring;
        for (int i = 0; i < size; ++i)
            ring.Add("C");
        for (int i = 0; i < size; ++i)
            ring.Join(i, (i + 1) % size);
        EXPECT_EQ(Matches(triangle, 0, ring, 0), size == 3) << size << "-membered ring";
    }
}

TEST(LCEMatcher, AWildcardChainOverADenseMoleculeStopsWithinItsBudget) {
    // A carbon with four chains of fourteen inner wildcards each ending in an oxygen, against five carbons
    // all bonded to each other: every path through the wildcards fails only at its end, and there are
    // about 3^14 of them per chain.
    VrtFFAtomTypeLCE lce;
    AddPatternAtom(lce, "C", 1);
    // Each chain adds 15 atoms, which makes 61 with the root. The root's four bonds equal those of
    // a clique atom, so the bond count does not end the search early.
    for (int chain = 0; chain < 4; ++chain) {
        int previous = 0;
        for (int i = 0; i < 14; ++i) {
            AddPatternAtom(lce, "R");
            JoinPattern(lce, previous, lce.GetNumAtoms() - 1);
            previous = lce.GetNumAtoms() - 1;
        }
        AddPatternAtom(lce, "O");
        JoinPattern(lce, previous, lce.GetNumAtoms() - 1);
    }
    LCETestModel clique;
    for (int i = 0; i < 5; ++i)
        clique.Add("C");
    // Starting j at i + 1 joins every pair once: ten bonds, four on each atom.
    for (int i = 0; i < 5; ++i)
        for (int j = i + 1; j < 5; ++j)
            clique.Join(i, j);
    // False is the true answer as well, since the clique has no oxygen to end a chain; the test is
    // that it comes in reasonable time.
    EXPECT_FALSE(Matches(lce, 0, clique, 0));
}

TEST(LCEPattern, CopiesKeepEveryValueAndTheEnvironmentOwnsItsParts) {
    VrtFFAtomTypeLCE lce;
    VrtLCEAtom* a = AddPatternAtom(lce, "N", 3, 1);
    AddPatternAtom(lce, "C");
    a->AddListElement("N");
    a->SetRingState(1);
    a->SetRingSize(5);
    VrtLCEBond* w = JoinPattern(lce, 0, 1, 2);
    w->AllowOrder(6);
    w->SetDelocalized(true);

    VrtLCEAtom atomCopy;
    atomCopy.CopyValues(*a);
    EXPECT_EQ(atomCopy.GetSymbol(), "N");
    EXPECT_EQ(atomCopy.GetSerialNumber(), 3);
    EXPECT_EQ(atomCopy.GetFormalCharge(), 1);
    EXPECT_EQ(atomCopy.GetRingSize(), 5);
    EXPECT_EQ(atomCopy.GetElementList(), std::vector<std::string>{"N"});
    ASSERT_EQ(atomCopy.GetNumBonds(), 1);
    // The copy shares the bond and does not duplicate it; the bond still belongs to lce.
    EXPECT_EQ(atomCopy.GetLCEBond(0), w) << "the same bond pointers";

    VrtLCEBond bondCopy;
    bondCopy.CopyValues(*w);
    // A copied bond still points at the atoms of the original pattern.
    EXPECT_EQ(bondCopy.GetLCEAtom1(), a);
    EXPECT_EQ(bondCopy.GetOrder(), 2);
    EXPECT_TRUE(bondCopy.IsDelocalized());
    EXPECT_TRUE(bondCopy.GetAllowedOrders().IsMember(6));

    // Only the copy's bond list shrinks. The pattern keeps its bond, which the last check still
    // reads.
    atomCopy.RemoveBond(w);
    atomCopy.RemoveBond(w);
    EXPECT_EQ(atomCopy.GetNumBonds(), 0) << "removing an absent bond changes nothing";
    EXPECT_EQ(lce.GetLCEAtom(1)->GetIndex(), 1);
    EXPECT_EQ(lce.GetBond(0)->GetOtherAtom(lce.GetAtom(0)), lce.GetAtom(1));
}

} // namespace
