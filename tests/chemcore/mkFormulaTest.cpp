/*
 * Checks formula texts, element counts, masses, formula queries and reaction summaries against
 * small structures built by hand. Most tests build a molecule or reaction, construct an mkFormula
 * over it and compare GetText with a literal; others feed atoms or residues straight into a
 * formula, or a text into ParseQuery. A formula constructed with true works on the caller's
 * molecule, so that molecule has to outlive it, while false gives it a private copy. Dump output
 * is read by attaching a buffer to the shared core output, which is detached again before the text
 * is compared.
 */
#include "chemcore/formula/mkFormula.h"

#include "chemcore/formula/mkProteinAnalyzer.h"
#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkOutput.h"
#include "chemcore/objects/mkReaction.h"
#include "chemcore/objects/mkVarAttachAtom.h"
#include "mkMoleculeTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>

namespace {

// GetText returns a reference to a string, so the text is returned by value and outlives the local
// formula. A reaction can be passed as well and yields the reaction's text.
std::string TextOf(mkMolecule& mol, int flags = 0) {
    mkFormula formula(mol, true);
    return formula.GetText(flags);
}

// Expected masses are taken from the formula's own element table, so the tests check how masses
// are summed and not the table's values.
double Mass(int element) {
    return mkFormula::GetElementMass(element).GetValue();
}

// The function pointer accepts a lambda without captures, which is why the object travels
// separately as a void pointer. Detach comes before the return so that the shared output does not
// keep pointing at a local buffer.
std::string CoreOutputOf(void (*write)(const void*), const void* object) {
    std::stringbuf buffer;
    mkCoreOutput().Attach(&buffer);
    write(object);
    mkCoreOutput().Detach();
    return buffer.str();
}

TEST(mkFormula, TextOfMoleculesInHillOrder) {
    // Elements are atomic numbers and bonds are begin atom, end atom and order. Hydrogens are not
    // listed but filled in from the valences: ethanol's two carbons and oxygen take 3 + 2 + 1 = 6.
    // With carbon present, C and H lead the text; without it, hydrogen takes its alphabetical
    // place, as in BrH.
    struct Case {
        std::initializer_list<int> elements;
        std::initializer_list<TestBond> bonds;
        const char* text;
    } cases[] = {
        {{6, 6, 8}, {{0, 1, 1}, {1, 2, 1}}, "C2H6O"}, // ethanol
        {{35}, {}, "BrH"},                            // no carbon: every symbol in order
        {{8}, {}, "H2O"},
        {{16, 8, 8, 8, 8}, {{0, 1, 2}, {0, 2, 2}, {0, 3, 1}, {0, 4, 1}}, "H2O4S"},
        {{}, {}, ""},
        {{6, 17}, {{0, 1, 1}}, "CH3Cl"},
    };
    for (const Case& c : cases) {
        mkMolecule mol;
        BuildMolecule(mol, c.elements, c.bonds);
        EXPECT_EQ(TextOf(mol), c.text);
    }
    mkMolecule nitrate;
    BuildMolecule(nitrate, {7, 8, 8, 8}, {{0, 1, 2}, {0, 2, 1}, {0, 3, 1}});
    // The charges add up to 1 - 1 - 1 = -1, printed as a bare minus. Asking for kmkFormulaPositive
    // alone leaves the charge out.
    nitrate.GetAtom(0)->m_charge = 1;
    nitrate.GetAtom(2)->m_charge = -1;
    nitrate.GetAtom(3)->m_charge = -1;
    EXPECT_EQ(TextOf(nitrate), "NO3-");
    EXPECT_EQ(TextOf(nitrate, kmkFormulaPositive), "NO3");
}

TEST(mkFormula, IsotopesChargesAndRadicals) {
    // Dideuteriomethane: C 1, H 4 of which D 2, two extra neutrons.
    mkMolecule cd2;
    BuildMolecule(cd2, {6, 1, 1}, {{0, 1, 1}, {0, 2, 1}});
    // Deuterium can be given as a hydrogen atom of mass 2 or as its own element type, and both
    // must count alike. The other two hydrogens are filled in on the carbon.
    cd2.GetAtom(1)->m_mass = 2;
    cd2.GetAtom(2)->m_type = kmkElemDeuterium;
    mkFormula formula(cd2, true);
    EXPECT_EQ(formula.GetCount(6), 1);
    EXPECT_EQ(formula.GetCount(1), 4);
    EXPECT_EQ(formula.GetCount(kmkElemDeuterium), 2);
    EXPECT_EQ(formula.GetCount(kmkElemNeutron), 2);
    EXPECT_EQ(formula.GetText(), "CH2D2");
    // The neutron count of 2 adds no mass here, because the deuterium mass already contains those
    // neutrons. For 13C below, the extra neutron does add 1.009.
    EXPECT_NEAR(formula.GetMolecularMass().GetValue(), Mass(6) + 2 * Mass(1) + 2 * 2.014101778, 1e-9);

    // The arguments are element, charge, radical code, isotope mass and attached hydrogens. The
    // three calls add 0 + 1 + 2 = 3 radical electrons and, with the query charge ignored, a total
    // charge of -1.
    mkFormula atoms;
    atoms.AddAtom(6, 0, 0, 13, 4);   // 13C adds a neutron and prints nothing extra
    atoms.AddAtom(8, 4095, 1, 0, 0); // a query charge adds nothing; radical code 1 adds one electron
    atoms.AddAtom(7, -1, 2, 0, 0);   // radical codes 2 and 3 add two
    EXPECT_EQ(atoms.GetCount(kmkElemNeutron), 1);
    EXPECT_EQ(atoms.GetCharge(), -1);
    EXPECT_EQ(atoms.GetRadicals(), 3);
    EXPECT_EQ(atoms.GetText(), "CH4NO 3*-");
    EXPECT_EQ(atoms.GetText(kmkFormulaPositive | kmkFormulaCharge), "CH4NO-");
    EXPECT_NEAR(atoms.GetMolecularMass().GetValue(), Mass(6) + 1.009 + 4 * Mass(1) + Mass(8) + Mass(7), 1e-9);

    mkFormula bare;
    bare.AddAtom(kmkElemDeloc, 2, 0, 0, 5); // a delocalised system brings its charge only
    // Emptiness is judged without the charge, so a formula can be empty and still print one.
    EXPECT_TRUE(bare.IsEmpty());
    EXPECT_EQ(bare.GetText(), "+2");
    EXPECT_EQ(mkFormula::ChargeSuffix(-2, false), "-2");
    // The second argument reverses the sign, so +1 gives a minus, and a magnitude of 1 is not
    // written out.
    EXPECT_EQ(mkFormula::ChargeSuffix(1, true), "-");
}

TEST(mkFormula, DifferencesByFlagsAndCachedText) {
    mkFormula difference;
    mkFormula ethylene;
    ethylene.AddAtom(6, 0, 0, 0, 2);
    ethylene.AddAtom(6, 0, 0, 0, 2);
    // Passing true subtracts, so the empty formula goes to C -2 and H -4. The negative flag alone
    // prints or weighs such counts as positive amounts, the positive flag alone finds nothing, and
    // both together keep the sign.
    difference.Add(ethylene, true);
    EXPECT_EQ(difference.GetText(kmkFormulaNegative), "C2H4");
    EXPECT_EQ(difference.GetText(7), "C-2H-4");
    EXPECT_EQ(difference.GetText(kmkFormulaPositive), "");
    EXPECT_NEAR(difference.GetMolecularMass(2).GetValue(), 2 * Mass(6) + 4 * Mass(1), 1e-9);
    EXPECT_EQ(difference.GetMolecularMass(1).GetValue(), 0.0);
    EXPECT_NEAR(difference.GetMolecularMass(3).GetValue(), -(2 * Mass(6) + 4 * Mass(1)), 1e-9);

    const std::string& first = ethylene.GetText(0);
    // Comparing addresses shows that flags 0 and 7 are served by one stored string, not by two
    // equal ones.
    EXPECT_EQ(&first, &ethylene.GetText(7));
    EXPECT_EQ(ethylene.GetText(1), "C2H4");

    std::string dump =
        CoreOutputOf([](const void* f) { static_cast<const mkFormula*>(f)->Dump(); }, &ethylene);
    // Dump puts hydrogen (1) before carbon (6), unlike the Hill order of GetText.
    EXPECT_EQ(dump, "mkFormula = H(4)C(2)\n");
}

TEST(mkFormula, VariableAttachmentsAndLinkNodes) {
    // A variable attachment bonded to a methyl takes a hydrogen from one of the ring atoms it names (and,
    // numbered above 229, prints nothing itself).
    mkMolecule mol;
    // Atoms 0 to 5 form the benzene ring and atom 6 is a separate methyl carbon. The attachment is
    // appended next, so it is atom 7 in the bond below. The ring keeps 5 of its 6 hydrogens and
    // the methyl has 3, which gives H8.
    BuildMolecule(mol, {6, 6, 6, 6, 6, 6, 6},
                  {{0, 1, 2}, {1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 2}, {5, 0, 1}});
    mkSet ring(7);
    ring.SetRange(0, 5);
    mol.AppendAtom(new mkVarAttachAtom(ring));
    mol.AppendBond(mkNewBond(7, 6, 1));
    EXPECT_EQ(TextOf(mol), "C7H8");

    // An optional link node adds nothing; its bond still takes a hydrogen from the carbon.
    mkMolecule linked;
    BuildMolecule(linked, {6}, {});
    auto* node = new mkQueryAtom(6);
    // The lower bound of 0 is what makes the node optional. The lone carbon would be CH4, and the
    // bond to the node brings it down to CH3.
    node->m_repeatCount = {0, 3};
    linked.AppendAtom(node);
    linked.AppendBond(mkNewBond(0, 1, 1));
    EXPECT_EQ(TextOf(linked), "CH3");
}

// ---- residues

// Residue atoms of the given element numbers in a row (x = 0, 1.5, 3, ...), then the caps bonded to the ends.
void ResidueChain(mkMolecule& mol, std::initializer_list<int> residues) {
    mol.Clear();
    double x = 0;
    for (int r : residues) {
        mol.AppendAtom(mkNewAtom(r, x, 0, 0));
        x += 1.5;
    }
    // Bonds run from each residue to the next, so a single residue gets none and two residues get
    // the bond 0-1.
    for (int i = 1; i < mol.GetNA(); ++i)
        mol.AppendBond(mkNewBond(i - 1, i, 1));
}

TEST(mkFormula, PeptidesFromResidueAtomsAndFromAtoms) {
    mkMolecule glyGly;
    ResidueChain(glyGly, {128, 128});
    // Two glycines of C2H5NO2 make C4H10N2O4, and the peptide bond removes one H2O. The residue
    // note is printed only for residue atoms, so the same peptide drawn atom by atom below has the
    // same counts without it.
    EXPECT_EQ(TextOf(glyGly), "C4H8N2O3 Gly2");

    // Gly-Gly drawn atom by atom: H2N-CH2-C(=O)-NH-CH2-COOH.
    mkMolecule drawn;
    BuildMolecule(drawn, {7, 6, 6, 8, 7, 6, 6, 8, 8},
                  {{0, 1, 1}, {1, 2, 1}, {2, 3, 2}, {2, 4, 1}, {4, 5, 1}, {5, 6, 1}, {6, 7, 2}, {6, 8, 1}});
    EXPECT_EQ(TextOf(drawn), "C4H8N2O3");

    // cyclo(Gly-Gly): two residues joined by both peptide bonds; the connection table takes the second bond.
    mkMolecule cyclo;
    ResidueChain(cyclo, {128, 128});
    cyclo.AppendBond(mkNewBond(1, 0, 1));
    // Bonds 0-1 and 1-0 join the same pair of atoms, so the table is requested with duplicate
    // bonds allowed, before the formula reads the molecule. Two bonds remove two waters: C4H10N2O4
    // becomes C4H6N2O2.
    ASSERT_NE(cyclo.GetAdj(kmkErrDest_Throw, kmkErrDest_Discard, kmkAdj_AllowDuplicateBonds), nullptr);
    mkFormula ring(cyclo, true);
    EXPECT_EQ(ring.GetText(kmkFormulaPositive | kmkFormulaNegative), "C4H6N2O2 Gly2");
    ASSERT_NE(ring.GetProteinAnalyzer(), nullptr);
    EXPECT_TRUE(ring.GetProteinAnalyzer()->GetChains().at(0).cyclic);

    mkMolecule diketopiperazine;
    BuildMolecule(diketopiperazine, {8, 6, 6, 7, 6, 8, 6, 7},
                  {{0, 1, 2}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 2}, {4, 6, 1}, {6, 7, 1}, {7, 1, 1}});
    EXPECT_EQ(TextOf(diketopiperazine), "C4H6N2O2");

    // A residue number without a composition has no connection table to join it: nothing is subtracted.
    mkMolecule unknown;
    ResidueChain(unknown, {128, 200});
    // No element counts appear, not even glycine's; only the residue note is left, with its
    // leading space.
    EXPECT_EQ(TextOf(unknown), " ?Gly");
}

TEST(mkFormula, CopiesShareASharedMoleculeAndCloneAPrivateOne) {
    mkMolecule glyGly;
    ResidueChain(glyGly, {128, 128});
    const mkFormula shared(glyGly, true), owned(glyGly, false);
    ASSERT_NE(owned.GetMolecule(), &glyGly);
    for (const mkFormula* source : {&shared, &owned}) {
        const bool sharing = source == &shared;
        SCOPED_TRACE(sharing ? "shared" : "owned");
        mkFormula copy(*source);
        mkFormula assigned(glyGly, false); // holds a private molecule that the assignment gives up
        assigned = *source;
        for (mkFormula* f : {&copy, &assigned}) {
            EXPECT_EQ(f->GetText(), "C4H8N2O3 Gly2");
            // A copy of a sharing formula points at the same caller's molecule. A copy of an
            // owning one must have a third molecule, neither its source's nor the original, or two
            // formulas would hold the same private molecule.
            if (sharing)
                EXPECT_EQ(f->GetMolecule(), &glyGly);
            else
                EXPECT_TRUE(f->GetMolecule() != source->GetMolecule() && f->GetMolecule() != &glyGly);
            ASSERT_NE(f->GetProteinAnalyzer(), nullptr);
            // The analyzer is separate for each formula in both modes, but has to carry the same
            // correction as its source.
            EXPECT_NE(f->GetProteinAnalyzer(), source->GetProteinAnalyzer());
            EXPECT_EQ(f->GetProteinAnalyzer()->GetFormulaCorrection(),
                      source->GetProteinAnalyzer()->GetFormulaCorrection());
        }
        EXPECT_EQ(copy.GetMolecule()->GetNA(), 2);
    }
    mkFormula self(glyGly, false);
    const mkMolecule* before = self.GetMolecule();
    mkFormula& alias = self;
    // An assignment that gave up its private molecule before copying would destroy its own source,
    // so the pointer must be unchanged afterwards.
    self = alias;
    EXPECT_EQ(self.GetMolecule(), before);
}

TEST(mkFormula, ResidueCompositionsComeFromTheirFormulaTexts) {
    struct Case {
        int residue;
        const char* text;
    } cases[] = {{128, "C2H5NO2 Gly"}, {147, "C3H7NO2S Cys"}, {146, "C15H11I4NO4 Thy"}, {151, "C5H9NO3 Hyp"}};
    for (const Case& c : cases) {
        mkFormula formula;
        // A single residue counts as the complete amino acid, with the water that a peptide bond
        // would remove still in it.
        EXPECT_TRUE(formula.AddResidue(c.residue, 1));
        EXPECT_EQ(formula.GetText(), c.text);
    }
    mkFormula none;
    // Residue 152 has no composition, so the call returns false and leaves the formula untouched.
    EXPECT_FALSE(none.AddResidue(152, 1));
    EXPECT_TRUE(none.IsEmpty());
}

// ---- queries

TEST(mkFormulaQuery, ReadsCountsRangesAndBounds) {
    // An open upper end is 99999, so H>6 is stored as 7 to 99999 and O<2 as 0 to 1.
    struct Range {
        int element, low, high;
    };
    // Elements with a low count of at least 1 are required, those with a high count of 0 are
    // excluded, and a range such as 0 to 1 is neither. Group factors multiply: [C(H2)2]3 holds 2 *
    // 2 * 3 = 12 hydrogens. Repeated elements add up across a comma, so CCl,CH has two carbons. A
    // dash between numbers is a range in either order, while the one ending C2H3O2- is a charge.
    struct Case {
        const char* text;
        bool exact;
        int charge;
        std::vector<Range> ranges;
        std::vector<int> required, excluded;
    } cases[] = {
        {"=C6H12O6", true, 0, {{6, 6, 6}, {1, 12, 12}, {8, 6, 6}}, {1, 6, 8}, {}},
        {"C2-4 H>6 N<=1 S0", false, 0, {{6, 2, 4}, {1, 7, 99999}, {7, 0, 1}, {16, 0, 0}}, {1, 6}, {16}},
        {"C4-2", false, 0, {{6, 2, 4}}, {6}, {}},
        {"C 2", false, 0, {{6, 2, 2}}, {6}, {}},
        {"H>=3 O<2", false, 0, {{1, 3, 99999}, {8, 0, 1}}, {1}, {}},
        {"(CH3)2O", false, 0, {{6, 2, 2}, {1, 6, 6}, {8, 1, 1}}, {1, 6, 8}, {}},
        {"[CH2]3", false, 0, {{6, 3, 3}, {1, 6, 6}}, {1, 6}, {}},
        {"[C(H2)2]3", false, 0, {{6, 3, 3}, {1, 12, 12}}, {1, 6}, {}},
        {"(CH2)0", false, 0, {{6, 0, 0}, {1, 0, 0}}, {}, {1, 6}},
        {"C2H3O2-", false, -1, {{6, 2, 2}, {1, 3, 3}, {8, 2, 2}}, {1, 6, 8}, {}},
        {"CCl,CH", false, 0, {{6, 2, 2}, {17, 1, 1}, {1, 1, 1}}, {1, 6, 17}, {}},
        {"Co", false, 0, {{27, 1, 1}}, {27}, {}},
        {"CO", false, 0, {{6, 1, 1}, {8, 1, 1}}, {6, 8}, {}},
        {"co", false, 0, {{6, 1, 1}, {8, 1, 1}}, {6, 8}, {}},
        {"cl", false, 0, {{17, 1, 1}}, {17}, {}},
        {"  =NaCl", true, 0, {{11, 1, 1}, {17, 1, 1}}, {11, 17}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        mkFormulaQuery query;
        ASSERT_TRUE(query.ParseQuery(c.text, false, false, kmkErrDest_Throw));
        EXPECT_EQ(query.IsExactMatch(), c.exact);
        EXPECT_EQ(query.GetCharge(), c.charge);
        for (const Range& r : c.ranges) {
            EXPECT_TRUE(query.IsCited(r.element)) << r.element;
            EXPECT_EQ(query.GetMinCount(r.element), r.low) << r.element;
            EXPECT_EQ(query.GetMaxCount(r.element), r.high) << r.element;
        }
        // Comparing the number of cited elements catches an element that the parser added beyond
        // the listed ranges.
        EXPECT_EQ(query.GetCitedElements().Count(), static_cast<int>(c.ranges.size()));
        EXPECT_EQ(SetMembers(query.GetRequiredElements()), c.required);
        EXPECT_EQ(SetMembers(query.GetExcludedElements()), c.excluded);
    }
}

TEST(mkFormulaQuery, FoldsAndWidensHydrogenIsotopes) {
    mkFormulaQuery query;
    // The first flag folds deuterium and tritium into the hydrogen count; the second also lets
    // them stand in for hydrogen, so up to all 6 may be either isotope and the neutron count is
    // left open.
    ASSERT_TRUE(query.ParseQuery("C2H6O", true, true, kmkErrDest_Throw));
    EXPECT_EQ(query.GetMinCount(1), 6);
    EXPECT_EQ(query.GetMaxCount(1), 6);
    for (int isotope : {kmkElemDeuterium, kmkElemTritium}) {
        EXPECT_TRUE(query.IsCited(isotope));
        EXPECT_EQ(query.GetMinCount(isotope), 0);
        EXPECT_EQ(query.GetMaxCount(isotope), 6);
    }
    EXPECT_EQ(query.GetMinCount(kmkElemNeutron), -99999);
    EXPECT_EQ(query.GetMaxCount(kmkElemNeutron), 99999);

    // The folded hydrogen count is 3 + 1 = 4, and the deuterium brings one neutron. The object is
    // reused, so tritium being uncited also shows that a new parse drops the previous query.
    ASSERT_TRUE(query.ParseQuery("CH3D", true, false, kmkErrDest_Throw));
    EXPECT_EQ(query.GetMinCount(1), 4);
    EXPECT_EQ(query.GetMinCount(kmkElemNeutron), 1);
    EXPECT_FALSE(query.IsCited(kmkElemTritium));

    // Folded counts that leave the 32-bit range stay at its end.
    ASSERT_TRUE(query.ParseQuery("T1111111111U", true, true, kmkErrDest_Throw));
    EXPECT_EQ(query.GetMinCount(1), 1111111111);
    // The folded hydrogen count would be 4000000000, above the 32-bit limit of 2147483647, so it
    // stops there instead of wrapping to a negative number.
    ASSERT_TRUE(query.ParseQuery("T2000000000D2000000000", true, false, kmkErrDest_Throw));
    EXPECT_EQ(query.GetMinCount(1), INT32_MAX);
    EXPECT_EQ(query.GetMinCount(kmkElemNeutron), INT32_MAX);

    std::stringbuf buffer;
    mkCoreOutput().Attach(&buffer);
    query.ParseQuery("=CS0", false, false, kmkErrDest_Throw);
    query.Dump();
    mkCoreOutput().Detach();
    EXPECT_EQ(buffer.str(), "C(1-1)S(0-0)\n   Exact match = T\n   Any & all query elements cited 6,16\n"
                            "   Elements that must be present  6\n   Elements that must be absent   16\n");
}

TEST(mkFormulaQuery, BadTextsFailNamingTheText) {
    // Counts written too large are refused and not capped: 2147483648 is one past the limit, and a
    // group factor or a repeated element may not push a count past it either. The percent signs
    // check that the message carries the text literally and does not read it as a format.
    const char* invalid[] = {"%s%n",          "C$",          "CH3COO-",
                             "Xq2",           "CL",          "C2->",
                             "C99999999999",  "C2147483648", "(C2147483647)2",
                             "C2147483647C1", "C<",          "(CH2",
                             "CH2)",          "(CH2]",       "C-H"};
    for (const char* text : invalid) {
        mkErr* held = nullptr;
        mkFormulaQuery query;
        EXPECT_FALSE(query.ParseQuery(text, false, false, mkHolderDest(held))) << text;
        ASSERT_NE(held, nullptr) << text;
        EXPECT_EQ(held->m_message, std::string("Invalid token in formula: ") + text);
        mkDeleteError(&held);
    }
    // These texts contain no bad token but also no element, so they get a different message.
    for (const char* text : {"", " , ", "()"}) {
        mkErr* held = nullptr;
        mkFormulaQuery query;
        EXPECT_FALSE(query.ParseQuery(text, false, false, mkHolderDest(held))) << text;
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->m_message, "Non-sensical formula");
        mkDeleteError(&held);
    }
    // Deeply nested groups are refused, not followed to the bottom.
    const std::string deep = std::string(100, '(') + "C" + std::string(100, ')');
    mkFormulaQuery query;
    EXPECT_FALSE(query.ParseQuery(deep, false, false, kmkErrDest_Discard));
}

// ---- reactions

// A reaction of the molecules in order; the arrow stands before component `arrow`.
void BuildReaction(mkReaction& rxn, std::vector<mkMolecule*> parts, int arrow) {
    for (int i = 0; i < static_cast<int>(parts.size()); ++i) {
        // With three parts and arrow 2, parts 0 and 1 are reactants and part 2 is the product.
        // Only part 1 gets a plus, because the first part on either side has nothing before it to
        // join.
        const bool product = i >= arrow;
        const bool plus = i != 0 && i != arrow;
        rxn.AddComponent(*parts[static_cast<std::size_t>(i)], 0, nullptr, nullptr, nullptr, 0, !product,
                         product, plus);
    }
}

TEST(mkFormula, ReactionTextShowsWhatEachStepGainsAndLoses) {
    mkMolecule ethanol, acid, ester, water, ethane;
    BuildMolecule(ethanol, {6, 6, 8}, {{0, 1, 1}, {1, 2, 1}});
    BuildMolecule(acid, {6, 6, 8, 8}, {{0, 1, 1}, {1, 2, 2}, {1, 3, 1}});
    BuildMolecule(ester, {6, 6, 8, 8, 6, 6}, {{0, 1, 1}, {1, 2, 2}, {1, 3, 1}, {3, 4, 1}, {4, 5, 1}});
    BuildMolecule(water, {8}, {});
    BuildMolecule(ethane, {6, 6}, {{0, 1, 1}});

    mkReaction unbalanced;
    BuildReaction(unbalanced, {&ethanol, &acid, &ester}, 2);
    // The left side sums to C4H10O3 and the ester is C4H8O2, so the missing H2O is noted after the
    // products. A gain, like the O in the oxidation below, is noted before the reactants.
    EXPECT_EQ(TextOf(unbalanced), "C2H6O + C2H4O2  -> C4H8O2  [+ H2O]");
    mkReaction balanced;
    BuildReaction(balanced, {&ethanol, &acid, &ester, &water}, 2);
    EXPECT_EQ(TextOf(balanced), "C2H6O + C2H4O2  -> C4H8O2 + H2O");
    mkReaction oxidation;
    BuildReaction(oxidation, {&ethane, &ethanol}, 1);
    EXPECT_EQ(TextOf(oxidation), " [O +]  C2H6  -> C2H6O");
    mkReaction one;
    BuildReaction(one, {&ethane}, 0);
    EXPECT_EQ(TextOf(one), "-> C2H6");

    // Three steps: ethane -> ethanol -> chloroethane -> ethylamine. The middle step gains Cl and loses HO,
    // and its two notes join into one bracket across the arrow; the last step's loss follows the last side.
    mkMolecule chloroethane, ethylamine;
    BuildMolecule(chloroethane, {6, 6, 17}, {{0, 1, 1}, {1, 2, 1}});
    BuildMolecule(ethylamine, {6, 6, 7}, {{0, 1, 1}, {1, 2, 1}});
    mkReaction steps;
    // The two middle molecules are marked as both product and reactant, which chains the steps;
    // ethane is only a reactant and ethylamine only a product.
    for (mkMolecule* part : {&ethane, &ethanol, &chloroethane, &ethylamine})
        steps.AddComponent(*part, 0, nullptr, nullptr, nullptr, 0, part != &ethylamine, part != &ethane,
                           false);
    EXPECT_EQ(TextOf(steps), " [O +]  C2H6  -> C2H6O  [+ Cl -> HO +]  C2H5Cl  [+ H2N]  -> C2H7N  [+ Cl]");

    // A step that changes only the charge shows nothing.
    mkMolecule ferrous, ferric;
    BuildMolecule(ferrous, {26}, {});
    BuildMolecule(ferric, {26}, {});
    ferrous.GetAtom(0)->m_charge = 2;
    ferric.GetAtom(0)->m_charge = 3;
    mkReaction charged;
    BuildReaction(charged, {&ferrous, &ferric}, 1);
    EXPECT_EQ(TextOf(charged), "Fe+2  -> Fe+3");
}

} // namespace
