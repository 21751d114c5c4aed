/*
 * Tests the member-by-member comparison of atoms, bonds, molecules and reactions. A test sets
 * options in an mkCompareContext, calls CompareMembers, then checks the signed result and what the
 * context collected: the report text and a list of differences, each a kind number with an index.
 * A molecule's comparison descends into its atoms and bonds, whose reports then gain a prefix such
 * as "atom 2: ". The context accumulates results, so each comparison here gets a new one. Later
 * tests cover comparison by canonical code and the R-group tables.
 */
#include "chemcore/objects/mkCompare.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CoreObjectSamples.h"
#include "PerceptionTestSupport.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkConstraint.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkReaction.h"
#include "chemcore/perception/mkCanonicalCode.h"
#include "chemcore/rgroup/mkRGroup.h"
#include "hvutil/TextUtil.h"
#include "mkReactionTestSupport.h"
#include "tests/support/MiniSmiles.h"

namespace {

using Records = std::vector<mkCompareDifference>;

// One comparison of two atoms. The atoms are made by functions, not stored, so that each run of
// the loop gets new objects and can own and delete them.
struct AtomCase {
    const char* what;
    std::function<mkAtom*()> self;
    std::function<mkAtom*()> other;
    // With a report the comparison stops at the first difference; without one it goes on and
    // records the later differences too.
    bool report;
    std::uint32_t options;
    // The value of the first difference. For the numeric members here it is self minus other, as
    // in 2 - (-1) = 3 for the label hydrogens, so it is not limited to -1, 0 and 1.
    int result;
    const char* text;
    Records records;
};

// Returns a new atom that the caller must own. The defaults give two atoms without differences, so
// a case sets only the members it is about.
mkAtom* Carbon(int charge = 0, const char* label = "") {
    auto* a = mkNewAtom(6, 0.0, 0.0, 0.0);
    a->m_charge = charge;
    a->m_label = label;
    return a;
}

// Like Carbon, but with an element list; the caller owns the result. The list is filled completely
// before it is handed to the atom.
mkQueryAtom* QueryCarbon(std::initializer_list<int> types, int charge = 0) {
    auto* q = new mkQueryAtom(6);
    mkSet list(kmkElementListSize);
    for (int t : types)
        list.SetMember(t);
    q->SetElementList(list);
    q->m_charge = charge;
    return q;
}

TEST(mkCompareAtoms, MembersInOrderWithAndWithoutReport) {
    // The first two cases use the same atoms and differ only in the report flag. Charge comes
    // before label, so the result is 1 in both, although "x" against "y" alone would give -1; the
    // run without a report adds the label as a second record.
    const AtomCase cases[] = {
        {"charge and label, report",
         [] { return Carbon(1, "x"); },
         [] { return Carbon(0, "y"); },
         true,
         0,
         1,
         "m_charge: <1> vs. <0>",
         {{3, 5}}},
        {"charge and label, no report",
         [] { return Carbon(1, "x"); },
         [] { return Carbon(0, "y"); },
         false,
         0,
         1,
         "",
         {{3, 5}, {11, 5}}},
        {"label only",
         [] { return Carbon(0, "b"); },
         [] { return Carbon(0, "a"); },
         true,
         0,
         1,
         "m_label: <b> vs. <a>",
         {{11, 5}}},
        {"mass",
         [] {
             auto* a = Carbon();
             a->m_mass = 12;
             return a;
         },
         [] {
             auto* a = Carbon();
             a->m_mass = 13;
             return a;
         },
         true,
         0,
         -1,
         "m_mass: <12> vs. <13>",
         {{5, 5}}},
        {"flags, structure only",
         [] {
             // These flags differ from the default atom's, but kmkCompareStructureOnly leaves them
             // out, so the atoms count as equal.
             auto* a = Carbon();
             a->AtomFlags = 0x102;
             return a;
         },
         [] { return Carbon(); },
         true,
         kmkCompareStructureOnly,
         0,
         "",
         {}},
        {"label hydrogens only with their option",
         [] {
             // The same edit appears in the next case with kmkCompareLabelHCount set; only there
             // does it count as a difference.
             auto* a = Carbon();
             a->m_labelHCount = 2;
             return a;
         },
         [] { return Carbon(); },
         true,
         0,
         0,
         "",
         {}},
        {"label hydrogens",
         [] {
             auto* a = Carbon();
             a->m_labelHCount = 2;
             return a;
         },
         [] { return Carbon(); },
         true,
         kmkCompareLabelHCount,
         3,
         "m_labelHCount: <2> vs. <-1>",
         {{8, 5}}},
        {"kind",
         [] { return Carbon(); },
         [] { return QueryCarbon({6}); },
         true,
         0,
         -1,
         "object type: <mkAtom> vs. <mkQueryAtom>",
         {{0, 5}}},
        {"kind, no report, common members go on",
         [] { return Carbon(2); },
         [] { return QueryCarbon({6}); },
         false,
         0,
         -1,
         "",
         {{0, 5}, {3, 5}}},
        {"query element list",
         [] {
             return QueryCarbon({6, 7});
         },
         [] { return QueryCarbon({6}); },
         true,
         0,
         8,
         "m_qTypes: <6,7> vs. <6>",
         {{12, 5}}},
        {"query atom's charge keeps the atom number",
         [] { return QueryCarbon({6}, 1); },
         [] { return QueryCarbon({6}); },
         false,
         0,
         1,
         "",
         {{3, 5}}},
    };
    for (const AtomCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The factories return raw pointers; the unique_ptrs delete both atoms at the end of each
        // pass, also when an expectation fails.
        std::unique_ptr<mkAtom> a(c.self()), b(c.other());
        mkCompareContext context;
        context.m_wantReport = c.report;
        context.m_options = c.options;
        // The 5 is an arbitrary index. These atoms belong to no molecule, and the number only has
        // to come back as the second value of each record.
        EXPECT_EQ(a->CompareMembers(b.get(), context, 5), c.result);
        EXPECT_EQ(context.m_result, c.result);
        EXPECT_EQ(context.m_report, c.text);
        EXPECT_EQ(context.m_differences, c.records);
        // The index passed to the atom comparison goes into the records and does not touch
        // m_index.
        EXPECT_EQ(context.m_index, -1);
    }
}

TEST(mkCompareAtoms, CoordinatesWithinTheScaleAreEqual) {
    struct Case {
        double x;
        double scale;
        int result;
    };
    // A difference is judged relative to the scale: 0.0005 is about 0.00033 of 1.5 and passes,
    // while 0.002 is about 0.0013 of it and counts. The last case has no scale and no difference
    // to derive one from, and must still come out equal.
    for (const Case& c :
         {Case{1.0005, 1.5, 0}, Case{1.002, 1.5, -1}, Case{0.998, 1.5, 1}, Case{1.0, 0.0, 0}}) {
        SCOPED_TRACE(c.x);
        mkAtom a(6, 1.0, 0.0, 0.0), b(6, c.x, 0.0, 0.0);
        mkCompareContext context;
        context.m_options = kmkCompareCoordinates;
        context.m_avgBondLength = c.scale;
        EXPECT_EQ(a.CompareMembers(&b, context, 0), c.result);
        // Coordinate differences raise a flag of their own in addition to the result.
        EXPECT_EQ(context.m_coordsDiffer, c.result != 0);
        if (c.result != 0) {
            // 1.5 can be written out because both cases with a nonzero result use that scale. The
            // numbers after the prefix are left open, so their formatting is not pinned here.
            EXPECT_TRUE(
                context.m_report.starts_with("[avgBndLen=" + hv::DoubleToString(1.5) + "]/m_xyz.x: <"))
                << context.m_report;
        }
    }
    // Without a scale the larger of the y and z differences becomes it: 1.0 against 1.002 in y then is a
    // difference of one scale.
    mkAtom a(6, 0.0, 1.0, 0.0), b(6, 0.0, 1.002, 0.0);
    mkCompareContext context;
    context.m_options = kmkCompareCoordinates;
    EXPECT_EQ(a.CompareMembers(&b, context, 0), -1);
    // 1.002 - 1.0 is not exactly 0.002 in floating point, hence the tolerance.
    EXPECT_NEAR(context.m_avgBondLength, 0.002, 1e-12);
}

TEST(mkCompareHelpers, NamesBytesAndReals) {
    // A leading "Get" and a trailing "()" are removed, and "GetXYZ().x" keeps only what follows
    // the call. The dot in "m_involvedAs.size()" does not cut, since no call precedes it. The
    // prefix is case-sensitive, a bare "()" stays as it is, and "Get" alone leaves an empty name.
    const std::pair<const char*, const char*> names[] = {
        {"GetNA()", "NA"},
        {"NumLinks()", "NumLinks"},
        {"m_involvedAs.size()", "m_involvedAs.size"},
        {"GetXYZ().x", "x"},
        {"()", "()"},
        {"getNA()", "getNA"},
        {"Get", ""},
    };
    for (const auto& [in, out] : names)
        EXPECT_EQ(mkCleanMemberName(in), out) << in;
    // The byte is printed as an unsigned decimal number, neither as a character nor as -56.
    EXPECT_EQ(mkByteToString(200), "200");
    const double scale = 1.0;
    EXPECT_EQ(mkCompareDouble(2.0, 2.0005, scale), 0);
    // The difference of 0.01 is beyond the tolerance that 0.0005 passed above, and the first value
    // is the larger, so the sign is positive.
    EXPECT_EQ(mkCompareDouble(2.0, 1.99, scale), 1);
    mkCompareContext context;
    // The given result is passed through unchanged, which lets a caller report and return in one
    // expression. The member name is cleaned on its way into the text.
    EXPECT_EQ(mkReportDifference(context, 7, "GetNB()", "3", "4"), 7);
    EXPECT_EQ(context.m_report, "NB: <3> vs. <4>");
}

TEST(mkCompareBonds, MembersAndTheirSkipOptions) {
    struct Case {
        const char* what;
        std::function<void(mkBond&)> edit;
        std::uint32_t options;
        const char* text;
        // The kind number expected in the record, or -1 when the option must hide the edit and no
        // difference may be found.
        int kind;
    };
    const Case cases[] = {
        {"order", [](mkBond& b) { b.m_order = 1; }, 0, "m_order: <2> vs. <1>", 27},
        {"atom", [](mkBond& b) { b.m_iatm2 = 3; }, 0, "m_iatm2: <1> vs. <3>", 26},
        {"atom skipped", [](mkBond& b) { b.m_iatm2 = 3; }, kmkCompareSkipAtomNumbers, "", -1},
        {"wedge", [](mkBond& b) { b.m_gstereo = 1; }, 0, "m_gstereo: <0> vs. <1>", 28},
        {"wedge skipped", [](mkBond& b) { b.m_gstereo = 1; }, kmkCompareSkipGStereo, "", -1},
        {"centre skipped", [](mkBond& b) { b.rxnCtrStatus = 2; }, kmkCompareSkipRxnCenters, "", -1},
        {"centre skipped by structure only", [](mkBond& b) { b.rxnCtrStatus = 2; }, kmkCompareStructureOnly,
         "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both bonds join atoms 0 and 1 with order 2, so the edit to b is the only difference
        // between them.
        mkBond a(0, 1, 2), b(0, 1, 2);
        c.edit(b);
        mkCompareContext context;
        context.m_options = c.options;
        const int result = a.CompareMembers(&b, context, 4);
        EXPECT_EQ(context.m_report, c.text);
        // Only whether there is a difference is checked here, not its sign; the atom tests cover
        // signs.
        EXPECT_EQ(result != 0, c.kind >= 0);
        if (c.kind >= 0) {
            // The extra parentheses are needed: without them the preprocessor would split the
            // braced list at its comma into two macro arguments.
            EXPECT_EQ(context.m_differences, (Records{{c.kind, 4}}));
        }
    }
    // Both query bonds have the same kmkOrderList order, so the comparison has to reach the order
    // lists to tell them apart.
    mkQueryBond q(0, 1, kmkOrderList), r(0, 1, kmkOrderList);
    q.m_qOrders = SetOf({1, 2}, 8);
    r.m_qOrders = SetOf({1}, 8);
    mkCompareContext context;
    EXPECT_GT(q.CompareMembers(&r, context, 0), 0);
    EXPECT_EQ(context.m_differences, (Records{{32, 0}}));
}

// A 2-atom chain, or the same 3-atom chain twice.
mkMolecule Chain(std::initializer_list<int> orders, double stretch = 1.0) {
    // Each order adds one atom and one bond, so {1, 1, 1} gives four atoms. They lie on the x axis
    // 1.5 * stretch apart, with atom 0 at the origin whatever the stretch.
    mkMolecule mol;
    int n = 0;
    mol.AppendAtom(mkNewAtom(6, 0.0, 0.0, 0.0));
    for (int order : orders) {
        // n is incremented here and used by the bond below, which therefore joins the previous
        // atom to the new one.
        mol.AppendAtom(mkNewAtom(6, 1.5 * stretch * ++n, 0.0, 0.0));
        mol.AppendBond(mkNewBond(n - 1, n, order));
    }
    return mol;
}

TEST(mkCompareMolecules, AnotherDifferenceOutranksTheCoordinates) {
    // The molecules differ twice: atom 1 lies at x = 1.5 against 1.65, and bond 2 has order 1
    // against 2. Although atom 1 differs too, the report must name the bond, so a coordinate
    // difference may not end the comparison early.
    mkMolecule a = Chain({1, 1, 1});
    mkMolecule b = Chain({1, 1, 2}, 1.1);
    mkCompareContext context;
    context.m_options = kmkCompareCoordinates;
    EXPECT_EQ(a.CompareMembers(&b, context), -1);
    EXPECT_EQ(context.m_report, "bond 2: m_order: <1> vs. <2>");

    // With equal orders only the stretch is left, and now it is reported. Atom 1 is the first to
    // differ because atom 0 is at the origin in both chains.
    mkMolecule c = Chain({1, 1, 1}, 1.1);
    mkCompareContext coordinates;
    coordinates.m_options = kmkCompareCoordinates;
    EXPECT_EQ(a.CompareMembers(&c, coordinates), -1);
    EXPECT_TRUE(coordinates.m_report.starts_with("atom 1: [avgBndLen=")) << coordinates.m_report;
}

TEST(mkCompareMolecules, CountsNamesAndEmptyMolecules) {
    struct Case {
        const char* what;
        std::function<void(mkMolecule&)> edit;
        std::uint32_t options;
        int result;
        const char* text;
        // An empty list means that the records are not checked, not that there must be none.
        Records records;
    };
    // Differences of the molecule as a whole are recorded with index -1, since they belong to no
    // atom or bond. The flag edit appears twice: perceived flags are ignored unless
    // kmkCompareKeepPerceivedFlags is set.
    const Case cases[] = {
        {"one atom more",
         [](mkMolecule& m) { m.AppendAtom(mkNewAtom(6, 9.0, 0.0, 0.0)); },
         0,
         -1,
         "NA: <5> vs. <6>",
         {{36, -1}}},
        {"name", [](mkMolecule& m) { m.m_name = "b"; }, 0, -1, "m_name: <a> vs. <b>", {{38, -1}}},
        {"name skipped", [](mkMolecule& m) { m.m_name = "b"; }, kmkCompareSkipName, 0, "", {}},
        {"atom charge",
         [](mkMolecule& m) { m.GetAtom(2)->m_charge = -1; },
         0,
         1,
         "atom 2: m_charge: <0> vs. <-1>",
         {}},
        {"perceived atom flag",
         [](mkMolecule& m) { m.GetAtom(2)->AtomFlags |= kmkAtomMstRing; },
         0,
         0,
         "",
         {}},
        {"kept perceived atom flag",
         [](mkMolecule& m) { m.GetAtom(2)->AtomFlags |= kmkAtomMstRing; },
         kmkCompareKeepPerceivedFlags,
         -1,
         "atom 2: AtomFlags: <",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mkMolecule a = Chain({1, 1, 1, 1});
        a.m_name = "a";
        // Copied after the name is set, so both start as "a" and the edit is the only difference.
        mkMolecule b = a;
        c.edit(b);
        mkCompareContext context;
        context.m_options = c.options | kmkCompareSkipStereo;
        context.m_molFlagMask = 0x30;
        EXPECT_EQ(a.CompareMembers(&b, context), c.result);
        EXPECT_TRUE(context.m_report.starts_with(c.text)) << context.m_report;
        // Any text starts with an empty string, so the check above proves nothing for an empty
        // expectation and this one is needed.
        if (c.text[0] == '\0') {
            EXPECT_EQ(context.m_report, "");
        }
        if (!c.records.empty()) {
            EXPECT_EQ(context.m_differences, c.records);
        }
    }
    // Against an empty molecule the atom count difference is recorded and gives the sign, but no
    // text is written: the earlier report must survive. Swapping the two turns -1 into 1.
    mkMolecule empty, some = Chain({1});
    mkCompareContext context;
    context.m_report = "earlier";
    EXPECT_EQ(empty.CompareMembers(&some, context), -1);
    EXPECT_EQ(context.m_differences, (Records{{36, -1}}));
    EXPECT_EQ(context.m_report, "earlier");
    mkCompareContext reversed;
    EXPECT_EQ(some.CompareMembers(&empty, reversed), 1);
}

// Edits one member of each special atom or bond kind and expects it in the report. The casts rely
// on the positions at which BuildEveryKind places the kinds, such as a superatom at atom 2 and a
// query bond at bond 3. If that order changes, the indices here must follow, because static_cast
// checks nothing.
TEST(mkCompareMolecules, EveryAtomKindComparesItsOwnMembers) {
    struct Case {
        const char* what;
        std::function<void(mkMolecule&)> edit;
        const char* text;
    };
    const Case cases[] = {
        {"superatom inner molecule",
         [](mkMolecule& m) {
             // The inner molecule is compared by the same route, so the prefixes stack: "atom 2:
             // atom 0: " names the outer atom first and the inner one second.
             static_cast<mkSuperatom*>(m.GetAtom(2))->GetMolecule().GetAtom(0)->m_type = 16;
         },
         "atom 2: atom 0: m_type: <8> vs. <16>"},
        {"superatom link",
         [](mkMolecule& m) { static_cast<mkSuperatom*>(m.GetAtom(2))->GetLink(0).aInternalAnchorAtom = 1; },
         "atom 2: aInternalAnchorAtom: <0> vs. <1>"},
        {"superatom links", [](mkMolecule& m) { static_cast<mkSuperatom*>(m.GetAtom(2))->AddLink({}); },
         "atom 2: NumLinks: <1> vs. <2>"},
        {"delocalised bonds",
         [](mkMolecule& m) { static_cast<mkDelocAtom*>(m.GetAtom(4))->m_bsBonds.SetMember(3); },
         "atom 4: m_bsBonds: <0,1> vs. <0,1,3>"},
        {"attachment atoms",
         [](mkMolecule& m) { static_cast<mkVarAttachAtom*>(m.GetAtom(5))->m_asAtoms.SetMember(1); },
         "atom 5: m_asAtoms: <0,3> vs. <0,1,3>"},
        {"centroid atoms",
         [](mkMolecule& m) { static_cast<mkGeom3d*>(m.GetAtom(6))->m_varAttach.m_asAtoms.SetMember(1); },
         "atom 6: m_asAtoms: <0,3> vs. <0,1,3>"},
        {"geometry value", [](mkMolecule& m) { static_cast<mkGeom3d*>(m.GetAtom(6))->m_val = 2.0; },
         "atom 6: m_val: <"},
        {"geometry basis", [](mkMolecule& m) { static_cast<mkGeom3d*>(m.GetAtom(7))->m_a_1 = 1; },
         "atom 7: m_a_1: <3> vs. <1>"},
        {"query bond topology",
         [](mkMolecule& m) { static_cast<mkQueryBond*>(m.GetBond(3))->m_qBondTopology = 0; },
         "bond 3: m_qBondTopology: <2> vs. <0>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mkMolecule a, b;
        // Both molecules are built from scratch, so the result does not depend on how copying
        // treats these kinds.
        BuildEveryKind(a);
        BuildEveryKind(b);
        c.edit(b);
        mkCompareContext context;
        context.m_options = kmkCompareSkipStereo;
        context.m_molFlagMask = 0x30;
        EXPECT_NE(a.CompareMembers(&b, context), 0);
        // Only the start is compared, since some expected texts end at "<" to leave the format of
        // a real number open.
        EXPECT_TRUE(context.m_report.starts_with(c.text)) << context.m_report;
    }
}

TEST(mkCompareReactions, ComponentsRolesAndKinds) {
    mkReaction two, three, other;
    BuildScheme(two, {1, 2});
    BuildScheme(three, {1, 5, 2});
    BuildScheme(other, {1, 1, 2});
    mkCompareContext context;
    // The numbers of components are compared before the roles, so the result is 2 - 3 = -1.
    EXPECT_EQ(two.CompareMembers(&three, context), -1);
    EXPECT_EQ(context.m_report, "NComponents: <2> vs. <3>");
    mkCompareContext roles;
    // Both have three components; the roles at position 1 differ, and 5 - 1 = 4 is returned.
    EXPECT_EQ(three.CompareMembers(&other, roles), 4);
    EXPECT_EQ(roles.m_report, "m_involvedAs [1]: <5> vs. <1>");
    mkMolecule plain = Chain({1});
    mkCompareContext kinds;
    EXPECT_NE(two.CompareMembers(&plain, kinds), 0);
    EXPECT_EQ(kinds.m_report, "object type: <mkReaction> vs. <mkMolecule>");
    mkCompareContext same;
    mkReaction copy;
    // Built separately with the same roles, so equality comes from the contents and not from a
    // shared object.
    BuildScheme(copy, {1, 5, 2});
    EXPECT_EQ(three.CompareMembers(&copy, same), 0) << same.m_report;
}

TEST(mkCompareMolecules, CanonicalCodesIgnoreTheNumbering) {
    mkMolecule a = minismiles::Molecule("CC(=O)Nc1ccccc1");
    mkMolecule renumbered = a;
    // Reverses the numbering: atom i is paired with n - 1 - i. A reversal is its own inverse, so
    // the test holds whichever direction Reorder reads the table in.
    mkNumberTable table(static_cast<std::size_t>(a.GetNA()));
    for (int i = 0; i < a.GetNA(); ++i)
        table[static_cast<std::size_t>(i)] = a.GetNA() - 1 - i;
    renumbered.Reorder(table, nullptr, false);
    mkCompareContext members;
    // Shows first that the new numbering does count as a difference member by member; otherwise
    // the equality below would prove nothing about the codes.
    EXPECT_NE(a.CompareMembers(&renumbered, members), 0);
    mkCompareContext codes;
    codes.m_options = kmkCompareCanonicalCodes;
    EXPECT_EQ(a.CompareMembers(&renumbered, codes), 0) << codes.m_report;

    mkMolecule b = minismiles::Molecule("CC(=O)Oc1ccccc1");
    mkCompareContext different;
    different.m_options = kmkCompareCanonicalCodes;
    const int result = a.CompareMembers(&b, different);
    // The expected text and sign are taken from codes built here, so no code text is written out
    // as a literal. This has to happen before the constraints are added to a below.
    mkCanonicalCode ca(&a, 0, nullptr, nullptr, 0, nullptr, 7), cb(&b, 0, nullptr, nullptr, 0, nullptr, 7);
    EXPECT_EQ(different.m_report, "Canonical mols differ: " + ca.GetText() + " vs " + cb.GetText());
    EXPECT_EQ(result, ca.m_serCt < cb.m_serCt ? -1 : 1);
    EXPECT_EQ(different.m_differences, (Records{{37, -1}}));

    // Codes that are refused identify nothing: the molecules are compared member by member.
    for (mkMolecule* m : {&a, &renumbered}) {
        mkConstraint c(-17);
        c.m_atoms = SetOf({0, 1}, m->GetNA());
        // Both molecules get the same constraint, changed in place through the pointer, so the
        // checks above must come first.
        m->m_constraints.push_back(c);
    }
    mkCompareContext refused;
    refused.m_options = kmkCompareCanonicalCodes;
    EXPECT_NE(a.CompareMembers(&renumbered, refused), 0);
    // A report that starts with "Canonical" would mean the codes had decided the result.
    EXPECT_FALSE(refused.m_report.starts_with("Canonical")) << refused.m_report;
    EXPECT_FALSE(refused.m_report.empty());
}

TEST(mkCompareMolecules, RGroupTablesEitherWay) {
    struct Case {
        bool first, second;
        std::uint32_t options;
        int result;
        const char* text;
    };
    const Case cases[] = {
        {true, false, kmkCompareRGroupTables, 1, "First has R-group table; second does not"},
        {false, true, kmkCompareRGroupTables, -1, "Second has R-group table; first does not"},
        {true, true, kmkCompareRGroupTables, 0, ""},
        {true, false, 0, 0, ""},
    };
    for (const Case& c : cases) {
        mkMolecule a = Chain({1}), b = Chain({1});
        // Called for its effect only: the table comes into being on request, and the returned
        // value is not needed.
        if (c.first) a.GetRGroupTable();
        if (c.second) b.GetRGroupTable();
        mkCompareContext context;
        context.m_options = c.options | kmkCompareSkipStereo;
        context.m_molFlagMask = 0x30;
        EXPECT_EQ(a.CompareMembers(&b, context), c.result);
        EXPECT_EQ(context.m_report, c.text);
        if (c.result != 0) {
            // The checks are the same in both directions: kind 40 is recorded whichever molecule
            // has the table, and only the sign tells which.
            EXPECT_EQ(context.m_differences, (Records{{40, -1}}));
        }
    }
}

} // namespace
