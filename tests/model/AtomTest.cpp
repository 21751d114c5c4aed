/*
 * Exercises Atom both alone and inside small molecules, from the values of a fresh atom to the
 * answers it derives from its symbol, bonds and atom type. Tests that need bonds build them
 * through Molecule, whose Add and Join hand back the atoms and bonds to check; the others use
 * atoms on the stack. Tests that depend on element or type data install their own tables through
 * ScopedParameterTables before the atom looks anything up. Copy construction, assignment and Clone
 * are checked apart, because they differ in what they do with bonds, index, copy marker and
 * display owner.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/standins/ISubstructure.h"
#include "model/standins/VrtStaticVector.h"
#include "parameters/ParameterSet.h"
#include "tests/model/ModelCoreTestUtil.h"
#include "tests/support/ScopedParameterTables.h"

using modeltest::Molecule;

namespace {

// Turns AddRef and Release into steps on a counter held by the test, so the count can still be
// read after the atoms are gone. It does not delete itself at zero, which lets it live on the
// stack; the counter must outlive it.
class CountedSubstructure : public ISubstructure {
public:
    explicit CountedSubstructure(int* count) : m_count(count) {}
    void AddRef() override { ++*m_count; }
    void Release() override { --*m_count; }

private:
    int* m_count;
};

// Reads the bonds through the atom's own index access, so comparing the result with a vector
// checks number, order and identity of the bonds whichever storage holds them.
std::vector<Bond*> BondsOf(const Atom& atom) {
    std::vector<Bond*> out;
    for (int i = 0; i < atom.GetNumBonds(); ++i)
        out.push_back(atom.GetBond(i));
    return out;
}

} // namespace

TEST(Atom, NewAtomHasNeutralValues) {
    Atom atom;
    EXPECT_EQ(atom.GetIndex(), -1);
    EXPECT_EQ(atom.GetSerialNumber(), -1);
    EXPECT_EQ(atom.GetZMatrixDistance(), 181.0);
    EXPECT_EQ(atom.GetZMatrixAngle(), 181.0);
    EXPECT_EQ(atom.GetZMatrixDihedral(), 181.0);
    EXPECT_FALSE(atom.IsFormalChargeSet());
    EXPECT_EQ(atom.GetNumBonds(), 0);
    EXPECT_EQ(atom.secondCode, -1);
    EXPECT_EQ(atom.typePiWeight, -1);
    EXPECT_EQ(atom.GetParent(), nullptr);
    EXPECT_EQ(atom.GetFragment(), nullptr);
    EXPECT_FALSE(atom.HasCopyMarker());
    EXPECT_FALSE(atom.CanHaveChildren());
    EXPECT_TRUE(atom.GetDisplayProperties().IsDefault());
    // The display properties point back at their atom. Clone leaves this pointer null and
    // assignment keeps it on the target, as later tests check.
    EXPECT_EQ(atom.GetDisplayProperties().GetOwner(), &atom);
}

TEST(Atom, KindQueriesCompareWholeSymbolsCaseSensitively) {
    struct Case {
        const char* symbol;
        bool hydrogen, lonePair, dummy, real, heavy;
    };
    // Symbols that match none of the special ones exactly count as real heavy atoms: "h" is no
    // hydrogen, and "LP" and "Lpx" are no lone pairs. "D" is treated as hydrogen.
    const std::vector<Case> cases = {
        {"H", true, false, false, true, false},   {"D", true, false, false, true, false},
        {"C", false, false, false, true, true},   {"Lp", false, true, false, false, false},
        {"Du", false, false, true, false, false}, {"LP", false, false, false, true, true},
        {"Lpx", false, false, false, true, true}, {"h", false, false, false, true, true},
    };
    for (const Case& c : cases) {
        Atom atom;
        atom.SetSymbol(c.symbol);
        EXPECT_EQ(atom.IsHydrogen(), c.hydrogen) << c.symbol;
        EXPECT_EQ(atom.IsLonePair(), c.lonePair) << c.symbol;
        EXPECT_EQ(atom.IsDummy(), c.dummy) << c.symbol;
        EXPECT_EQ(atom.IsRealAtom(), c.real) << c.symbol;
        EXPECT_EQ(atom.IsHeavyAtom(), c.heavy) << c.symbol;
    }
}

TEST(Atom, BondListSpillsToTheHeapBeyondTwelveAndKeepsOrder) {
    Molecule m;
    Atom* centre = m.Add("C");
    std::vector<Bond*> expected;
    // Twelve bonds fill the inline storage exactly, so the list must not have spilled yet. The
    // three bonds added afterwards bring it to 15 and force the move to the heap, which has to
    // keep the order.
    for (int i = 0; i < 12; ++i)
        expected.push_back(m.Join(centre, m.Add("H")));
    EXPECT_FALSE(centre->GetBondList().IsSpilled());
    EXPECT_EQ(BondsOf(*centre), expected);

    for (int i = 0; i < 3; ++i)
        expected.push_back(m.Join(centre, m.Add("H")));
    EXPECT_TRUE(centre->GetBondList().IsSpilled());
    EXPECT_EQ(BondsOf(*centre), expected);

    // Erase in heap storage: the fifth and the last.
    centre->RemoveBondFromList(expected[4]);
    expected.erase(expected.begin() + 4);
    // The last bond is read from expected before pop_back takes it away there; the other order
    // would remove the wrong bond from the atom.
    centre->RemoveBondFromList(expected.back());
    expected.pop_back();
    // 15 bonds less the two erased leave 13, so index 12 used below is the last valid one.
    EXPECT_EQ(centre->GetNumBonds(), 13);
    EXPECT_EQ(BondsOf(*centre), expected);
    // The centre was passed first to each Join, so the neighbour is the second atom of the bond.
    EXPECT_EQ(centre->GetNeighbour(12), expected[12]->GetAtom2());
    EXPECT_EQ(centre->CountRealBonds(), 13);

    // Removing an absent bond changes nothing.
    Bond* stranger = m.Join(m.Add("O"), m.Add("O"));
    centre->RemoveBondFromList(stranger);
    EXPECT_EQ(BondsOf(*centre), expected);

    // A copy of a spilled atom has the same bonds; clearing returns to inline storage.
    Atom copy(*centre);
    // The copy lists the same Bond objects rather than duplicates, which is why the pointers
    // compare equal.
    EXPECT_EQ(BondsOf(copy), expected);
    copy.GetBondList().Clear();
    EXPECT_FALSE(copy.GetBondList().IsSpilled());
    EXPECT_EQ(copy.GetNumBonds(), 0);
    // Clearing the copy must not reach the original, so the two lists cannot share heap storage.
    EXPECT_EQ(centre->GetNumBonds(), 13);
}

TEST(Atom, StaticVectorOperationsInBothStorages) {
    using List = VrtStaticVectorWithBackup<int, 12>;
    // The sizes lie on both sides of the inline capacity of 12: 5 is well inside, 12 fills it, 13
    // is one past it and 20 is well past it.
    for (int count : {5, 12, 13, 20}) {
        List list;
        std::vector<int> model;
        for (int i = 0; i < count; ++i) {
            // Values start at 1, so a zero found later can only come from Resize.
            list.Add(i + 1);
            model.push_back(i + 1);
        }
        // With count 5 the list goes from 1 2 3 4 5 to 2 3 4 after the erase and the pop, and to 2
        // 3 4 0 0 after the resize. With count 13 it shrinks to 11, below the inline capacity, and
        // grows back to 13.
        list.Erase(0);
        model.erase(model.begin());
        list.PopBack();
        model.pop_back();
        // ASSERT rather than EXPECT, because the loop below indexes model by the list's size and
        // would read past its end if the sizes differed.
        ASSERT_EQ(list.Size(), static_cast<int>(model.size())) << count;
        for (int i = 0; i < list.Size(); ++i)
            EXPECT_EQ(list.At(i), model[i]) << count << " at " << i;
        EXPECT_EQ(list.Back(), model.back());

        // Growing by resize fills with zero, in either storage.
        list.Resize(list.Size() + 2);
        EXPECT_EQ(list.At(list.Size() - 1), 0);
        EXPECT_EQ(list.At(list.Size() - 2), 0);

        VrtStaticVectorWithBackup<int, 12> other;
        other.Assign(list); // element by element through the source's access
        EXPECT_EQ(other.Size(), list.Size());
        for (int i = 0; i < list.Size(); ++i)
            EXPECT_EQ(other.At(i), list.At(i));

        // Resizing to nothing also gives up the heap storage, as Clear does for a bond list.
        list.Resize(0);
        EXPECT_TRUE(list.IsEmpty());
        EXPECT_FALSE(list.IsSpilled());
    }
}

// Clone takes over symbol, position, charge and name but not the bonds, the index or the display
// owner. This differs from the copy constructor, which keeps the bonds.
TEST(Atom, CloneMarksOnlyTheCopy) {
    Molecule m;
    Atom* source = m.Add("N", {1, 2, 3});
    m.Join(source, m.Add("H"));
    source->SetFormalCharge(1);
    source->nameText = "amine";

    Atom* clone = source->Clone();
    EXPECT_TRUE(clone->HasCopyMarker());
    EXPECT_FALSE(source->HasCopyMarker());
    EXPECT_EQ(clone->GetNumBonds(), 0);
    EXPECT_EQ(source->GetNumBonds(), 1);
    EXPECT_EQ(clone->GetSymbol(), "N");
    EXPECT_EQ(clone->GetXYZ().z, 3.0);
    EXPECT_EQ(clone->GetFormalCharge(), 1);
    EXPECT_EQ(clone->nameText, "amine");
    EXPECT_EQ(clone->GetIndex(), -1); // the index is not copied
    EXPECT_EQ(clone->GetDisplayProperties().GetOwner(), nullptr);
    // The clone belongs to the caller and is not part of the molecule, so the test has to delete
    // it.
    delete clone;
}

TEST(Atom, AssignmentKeepsTargetIndexAndCopyMarker) {
    Atom source;
    source.SetSymbol("O");
    source.SetIndex(7);
    source.SetSerialNumber(42);
    source.MarkChanged();
    source.workMark = 3;
    source.workIntegers[4] = 9;

    Atom target;
    target.SetIndex(2);
    target = source;
    // The index stays 2 although the source has 7, while symbol, serial number and work values are
    // taken over.
    EXPECT_EQ(target.GetIndex(), 2);
    EXPECT_FALSE(target.HasCopyMarker());
    EXPECT_EQ(target.GetSymbol(), "O");
    EXPECT_EQ(target.GetSerialNumber(), 42);
    EXPECT_EQ(target.workMark, 3);
    EXPECT_EQ(target.workIntegers[4], 9);
    // Copying the display properties member by member would leave the owner pointing at source, so
    // assignment has to keep it on the target.
    EXPECT_EQ(target.GetDisplayProperties().GetOwner(), &target);
}

TEST(Atom, SubstructureReferenceIsCountedExactly) {
    // Starting at 1 means that a correct sequence does not bring a count down to zero, and that
    // one release too many shows up as 0.
    int countA = 1, countB = 1; // the table's own reference
    CountedSubstructure a(&countA), b(&countB);
    {
        Atom atom;
        atom.SetSubstructure(&a);
        EXPECT_EQ(countA, 2);
        {
            Atom copy(atom);
            EXPECT_EQ(countA, 3);
            // A goes from 3 to 2 and B from 1 to 2: replacing a substructure takes one reference
            // and gives one back.
            copy.SetSubstructure(&b); // the old one is released
            EXPECT_EQ(countA, 2);
            EXPECT_EQ(countB, 2);
            copy = atom; // assignment retains the new and releases the old
            EXPECT_EQ(countA, 3);
            EXPECT_EQ(countB, 1);
            // A clone holds a reference of its own, which its destructor gives back.
            Atom* clone = copy.Clone();
            EXPECT_EQ(countA, 4);
            delete clone;
            EXPECT_EQ(countA, 3);
        }
        // The inner copy has been destroyed here, which takes the count from 3 to 2.
        EXPECT_EQ(countA, 2);
        // Detach gives up the reference and also clears the pointer. If the pointer stayed, the
        // destructor would release a second time and the count would end at 0.
        atom.Detach();
        EXPECT_EQ(atom.GetSubstructure(), nullptr);
        EXPECT_EQ(countA, 1);
    } // destruction after Detach releases nothing more
    EXPECT_EQ(countA, 1);
    EXPECT_EQ(countB, 1);

    // The all-ones value means none and is never called.
    Atom marked;
    marked.SetSubstructure(reinterpret_cast<ISubstructure*>(UINTPTR_MAX));
    // There is nothing to compare here: the check is that copying, detaching and destroying such
    // atoms runs without a call through the pointer, which refers to no object.
    Atom copy(marked);
    marked.Detach();
}

// An explicit formal charge comes first, then a partial charge that is a whole number fitting an
// int, and last the valence worked out from the bonds.
TEST(Atom, ChargeFromFormalPartialOrValence) {
    struct Case {
        const char* name;
        const char* symbol;
        std::vector<int> orders; // bonds to carbon atoms
        // Tells a formal charge that was set from one left at its default, since the value 0 alone
        // cannot show the difference.
        bool formalSet;
        int formal;
        double partial;
        int expected;
    };
    // In the first case the partial charge -1.0 is whole too, yet the formal -2 wins. For
    // ammonium, 0.35 is not whole, so the four single bonds on nitrogen decide and give +1. 1e30
    // has no fraction but does not fit an int, and converting it would be undefined behaviour; the
    // two bonds on oxygen give 0 instead.
    const std::vector<Case> cases = {
        {"formal wins", "N", {1, 1, 1}, true, -2, -1.0, -2},
        {"integral partial", "C", {1}, false, 0, -1.0, -1},
        {"ammonium from bonds", "N", {1, 1, 1, 1}, false, 0, 0.35, 1},
        {"alkoxide from bonds", "O", {1}, false, 0, 0.35, -1},
        {"neutral carbonyl O", "O", {2}, false, 0, 0.2, 0},
        {"lone pair is 0", "Lp", {}, false, 0, 0.5, 0},
        {"huge partial is not an int", "O", {1, 1}, false, 0, 1e30, 0},
    };
    for (const Case& c : cases) {
        Molecule m;
        Atom* atom = m.Add(c.symbol);
        for (int order : c.orders)
            m.Join(atom, m.Add("C"), order);
        if (c.formalSet) atom->SetFormalCharge(c.formal);
        atom->SetPartialCharge(c.partial);
        EXPECT_EQ(atom->GetCharge(), c.expected) << c.name;
    }
}

TEST(Atom, ValenceSumPassedToTheChargeRules) {
    // A double bond (4 half-units), a delocalised bond of order below 1 (3) and a bond to a lone pair
    // (nothing): the sum 7 half-units is truncated to 3 bonds, which makes carbon -1 (3.5 rounded up would
    // make it neutral).
    Molecule m;
    Atom* c = m.Add("C");
    m.Join(c, m.Add("C"), 2);
    Bond* aromatic = m.Join(c, m.Add("C"));
    aromatic->SetStoredOrder(-1);
    aromatic->SetDelocalized(true);
    m.Join(c, m.Add("Lp"));
    // A partial charge that is not whole is passed over, so the bonds decide the result.
    c->SetPartialCharge(0.1);
    EXPECT_EQ(c->GetCharge(), -1);
    m.Join(c, m.Add("C")); // 9 half-units: 4 bonds, neutral
    EXPECT_EQ(c->GetCharge(), 0);
}

TEST(Atom, SymbolSetsElementColourOnlyWhenKnown) {
    ScopedParameterTables tables;
    // Three different bytes in the colour make a swap of red, green and blue visible.
    tables.InstallElements({{"Zq", "1.5", "#112233", "0"}});
    Atom known;
    // SetSymbol looks up the element and writes both colours at once, so the table has to be
    // installed before this call.
    known.SetSymbol("Zq");
    // The extra parentheses stop the preprocessor from splitting the macro arguments at the commas
    // inside the braces.
    EXPECT_EQ(known.GetDisplayProperties().color, (RGBBytes{0x11, 0x22, 0x33}));
    EXPECT_EQ(known.GetDisplayProperties().defaultColor, (RGBBytes{0x11, 0x22, 0x33}));
    EXPECT_EQ(known.GetTypeRadius(), 1.5 * 1.72430698);

    known.SetSymbol("Xx"); // unknown: symbol stored, colours unchanged
    EXPECT_EQ(known.GetSymbol(), "Xx");
    EXPECT_EQ(known.GetDisplayProperties().color, (RGBBytes{0x11, 0x22, 0x33}));
    // Without a table entry the radius is the bare factor, as if the element's radius were 1; the
    // known element above gives 1.5 times the same factor.
    EXPECT_DOUBLE_EQ(known.GetTypeRadius(), 1.72430698);
}

TEST(Atom, AtomTypeIsTakenOnlyFromTheBuildingTable) {
    AtomTypeEntry type = TestAtomType("C Alkane", "C", kGeometryTetrahedral);
    type.VDW = 1.9;
    ScopedParameterTables tables;
    // The table keeps its own copy of the entry, so listed and unlisted describe the same type at
    // different addresses. SetAtomType goes by the address: a pointer to an equal entry outside
    // the table is ignored.
    const AtomTypeEntry* listed = tables.InstallBuildingTypes({type}).GetEntries()[0];
    const AtomTypeEntry* unlisted = &type;

    Atom atom;
    EXPECT_EQ(atom.GetTypeBoundToOrder(), 1); // neutral answers without a type
    EXPECT_EQ(atom.GetTypeLigandCount(), 0);
    EXPECT_EQ(atom.GetRectificationType(), nullptr);
    atom.SetAtomType(unlisted);
    EXPECT_EQ(atom.GetAtomType(), nullptr);
    atom.SetAtomType(listed);
    EXPECT_EQ(atom.GetAtomType(), listed);
    EXPECT_EQ(atom.GetTypeLigandCount(), 4);
    EXPECT_EQ(atom.GetTypeIdealBondAngle(), 109.5);
    // With a type set, the radius is the type's VDW as it stands, without the factor applied to
    // element radii.
    EXPECT_EQ(atom.GetTypeRadius(), 1.9);
    EXPECT_TRUE(atom.HasTypeCommonGeometry());
    atom.SetAtomType(unlisted); // ignored, the type stays
    EXPECT_EQ(atom.GetAtomType(), listed);
    // Null is accepted and clears the type, unlike an unlisted pointer, which leaves the old one
    // in place.
    atom.SetAtomType(nullptr);
    EXPECT_EQ(atom.GetAtomType(), nullptr);
}

TEST(Atom, AtomTypeEntryGeometryTables) {
    struct Case {
        int geometry;
        int ligands;
        double angle;
        bool polyhedral, common, planar;
    };
    // Codes 0 and 17 show the fallback of no ligands, 90 degrees and no class. Code 16 has ten
    // ligands but belongs to no class either, and code 6 is both polyhedral and planar.
    const std::vector<Case> cases = {
        {0, 0, 90, false, false, false},   {1, 1, 180, false, true, false},   {2, 2, 180, false, true, false},
        {4, 3, 120, false, true, true},    {5, 3, 109.5, false, true, false}, {6, 4, 90, true, false, true},
        {7, 4, 109.5, false, true, false}, {8, 5, 90, true, false, false},    {11, 6, 90, true, false, false},
        {16, 10, 90, false, false, false}, {17, 0, 90, false, false, false},
    };
    for (const Case& c : cases) {
        AtomTypeEntry e;
        e.Geometry = c.geometry;
        EXPECT_EQ(e.GetNumLigands(), c.ligands) << c.geometry;
        EXPECT_EQ(e.GetIdealBondAngle(), c.angle) << c.geometry;
        EXPECT_EQ(e.IsPolyhedralGeometry(), c.polyhedral) << c.geometry;
        EXPECT_EQ(e.IsSimpleGeometry(), c.common) << c.geometry;
        EXPECT_EQ(e.IsPlanarGeometry(), c.planar) << c.geometry;
    }
    // Bent follows the pi weight: above 3 linear, below 2 tetrahedral, else trigonal.
    AtomTypeEntry bent = TestAtomType("O Ether", "O", kGeometryBent);
    // No multiple bonds give a weight below 2, hence the tetrahedral angle.
    EXPECT_EQ(bent.GetIdealBondAngle(), 109.5);
    bent.Double = 1;
    // One double bond weighs 2, which is neither below 2 nor above 3, so the angle becomes
    // trigonal.
    EXPECT_EQ(bent.GetPiBondWeight(), 2);
    EXPECT_EQ(bent.GetIdealBondAngle(), 120.0);
    bent.Triple = 1;
    EXPECT_EQ(bent.GetIdealBondAngle(), 180.0);
}

TEST(Atom, RectificationAtomNeedsExactlyOneRealBond) {
    ScopedParameterTables tables;
    // The second list enters H under 1, which makes the H type the rectification type that the
    // carbon asks for below.
    CqvTblAtomType& types = tables.InstallBuildingTypes(
        {TestAtomType("H", "H", kGeometryOneLigand), TestAtomType("C", "C", kGeometryTetrahedral)},
        {{1, "H"}});
    const AtomTypeEntry* hydrogenType = types.GetEntries()[0];
    const AtomTypeEntry* carbonType = types.GetEntries()[1];

    Molecule m;
    Atom* c = m.Add("C");
    Atom* h = m.Add("H");
    m.Join(c, h);
    EXPECT_FALSE(h->IsRectificationAtom());
    // The mark alone is enough while the atom has one real bond; no types are set yet.
    h->rectifyingMark = 1;
    EXPECT_TRUE(h->IsRectificationAtom());
    // The mark is cleared so that the next positive answer can only come from the types of the two
    // atoms.
    h->rectifyingMark = 0;
    h->SetAtomType(hydrogenType);
    c->SetAtomType(carbonType);
    EXPECT_TRUE(h->IsRectificationAtom()); // the neighbour's rectification type is this type
    EXPECT_TRUE(c->CanBeRectified());
    EXPECT_TRUE(c->HasFreeValenceFor(carbonType));

    m.Join(h, m.Add("C")); // two real bonds
    // The mark is set again to show that it does not outweigh the number of real bonds.
    h->rectifyingMark = 1;
    EXPECT_FALSE(h->IsRectificationAtom());
    m.Join(h, m.Add("Lp")); // a bond to a lone pair is not real and does not count
    EXPECT_FALSE(h->IsRectificationAtom());
}

TEST(Atom, NeighbourCountsAndMultiplicity) {
    Molecule m;
    Atom* n = m.Add("N");
    m.Join(n, m.Add("C"), 2);
    m.Join(n, m.Add("H"));
    m.Join(n, m.Add("Lp"));
    Bond* aromatic = m.Join(n, m.Add("C"));
    // The flag is set without touching the stored order, which is why the two multiplicity counts
    // below differ.
    aromatic->SetDelocalized(true);
    Atom* dummy = m.Add("Du");
    m.Join(n, dummy);

    EXPECT_EQ(n->GetNumBonds(), 5);
    // Of the five bonds, those to the lone pair and the dummy are not real. The hydrogen is real
    // but not heavy, so only the two carbons remain for the heavy count.
    EXPECT_EQ(n->CountRealBonds(), 3);
    EXPECT_EQ(n->CountRealNeighbours(), 3);
    EXPECT_EQ(n->CountHeavyNeighbours(), 2);
    EXPECT_EQ(n->CountLonePairNeighbours(), 1);
    EXPECT_EQ(n->CountMultipleBonds(), 2);             // the double and the aromatic bond
    EXPECT_EQ(n->CountBondMultiplicity(false), 2 + 1); // double 2, delocalised 1
    EXPECT_EQ(n->CountBondMultiplicity(true), 2);      // by order: only the double bond
    EXPECT_EQ(n->GetFirstRealBond(), n->GetBond(0));
    // This query takes any bonded partner, even a dummy that the real counts leave out.
    EXPECT_TRUE(n->SharesBondWith(dummy));
    EXPECT_FALSE(n->SharesBondWith(m.Add("O")));
    // The nitrogen was added first and so has serial number 1.
    EXPECT_EQ(n->GetNameWithSerial(), "N(1)");
}

// What a file says of an atom beyond its element (an isotope's mass number, the pseudo atom a dummy stands
// for) goes with the atom's copies and with its element: the same symbol again (an atom type applied) keeps
// it, another element takes it away.
TEST(Atom, MassNumberAndPseudoAtomTextGoWithTheElement) {
    Atom carbon;
    carbon.SetSymbol("C");
    carbon.SetMassNumber(13);
    Atom dummy;
    dummy.SetSymbol("Du");
    // Also writes the text to nameText, as the last check on this atom shows.
    dummy.SetPseudoAtomText("R1");
    Atom copy;
    copy = carbon;
    EXPECT_EQ(copy.GetMassNumber(), 13);
    Atom* clone = dummy.Clone();
    EXPECT_EQ(clone->GetPseudoAtomText(), "R1");
    delete clone;
    // Setting the same symbol again must not count as a change of element, or applying an atom
    // type would lose both values.
    carbon.SetSymbol("C");
    dummy.SetSymbol("Du");
    EXPECT_EQ(carbon.GetMassNumber(), 13);
    EXPECT_EQ(dummy.GetPseudoAtomText(), "R1");
    carbon.SetSymbol("N");
    dummy.SetSymbol("C");
    EXPECT_EQ(carbon.GetMassNumber(), 0);
    EXPECT_EQ(dummy.GetPseudoAtomText(), "");
    EXPECT_EQ(dummy.nameText, "R1") << "the name stays; it no longer says what the atom is";
    // A name of another kind (a PDB atom name) is no pseudo atom's text.
    Atom named;
    named.SetSymbol("Du");
    named.nameText = " DU1";
    EXPECT_EQ(named.GetPseudoAtomText(), "");
    // Zero, a negative value and 65536, one more than 16 unsigned bits can hold, all leave the
    // atom without a mass number.
    for (int mass : {0, -5, 65536}) {
        carbon.SetMassNumber(mass);
        EXPECT_EQ(carbon.GetMassNumber(), 0) << mass;
    }
}
