// Atom, bond and constraint checks: each problem's message and repair, checks that pass, the repair
// permission, and the repairs that replace or remove the object.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "chemcore/objects/mkConstraint.h"
#include "chemcore/objects/mkDelocAtom.h"
#include "chemcore/objects/mkGeom3d.h"
#include "chemcore/objects/mkValidation.h"
#include "chemcore/objects/mkVarAttachAtom.h"
#include "mkMoleculeTestSupport.h"

namespace {

// The messages of a chain, head first.
std::vector<std::string> Messages(const mkErr* chain) {
    std::vector<std::string> out;
    // A null chain gives an empty vector, which the tests read as no problem found.
    for (const mkErr* e = chain; e; e = e->m_next)
        out.push_back(e->m_message);
    return out;
}

// A five-atom chain 0-1-2-3-4 whose atom 0 or bond 0 the cases change.
void Chain(mkMolecule& mol) {
    // Bond k joins atoms k and k + 1. Atom 1 thus has two single bonds, and the special-valence
    // case depends on that sum of 2.
    BuildMolecule(mol, {6, 6, 6, 6, 6}, {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}});
}

// Holds what one check returned, whether it reported a change to the molecule, and its messages as
// copied strings, so that nothing here points into the context's error chain.
struct Outcome {
    bool result;
    bool patched;
    std::vector<std::string> messages;
};

// Runs one atom's own check in a fresh context. The context writes through the pointer to the
// local flag, which must start false and is read only after Validate returns. A repair may replace
// the atom, so callers should fetch it again from the molecule instead of keeping an earlier
// pointer.
Outcome CheckAtom(mkMolecule& mol, int number, bool repair) {
    bool patched = false;
    mkValidationContext context(0, &mol, repair, &patched);
    const bool result = mol.GetAtom(number)->Validate(context, number);
    return {result, patched, Messages(context.errors)};
}

// Works like CheckAtom for a bond. The repair may even remove the bond, so its number need not be
// valid afterwards.
Outcome CheckBond(mkMolecule& mol, int number, bool repair) {
    bool patched = false;
    mkValidationContext context(0, &mol, repair, &patched);
    const bool result = mol.GetBond(number)->Validate(context, number);
    return {result, patched, Messages(context.errors)};
}

} // namespace

TEST(mkValidationChecks, AtomProblemsAndRepairs) {
    struct Case {
        const char* name;
        std::function<void(mkMolecule&)> spoil;
        std::string message; // empty: the check passes
        // Tested on the atom fetched after the check. It may be null only in rows with an empty
        // message, because the loop leaves those before calling it.
        std::function<bool(const mkAtom&)> repaired;
    };
    // Some messages carry derived numbers. The flags message shows 262160, which is the added
    // 0x40000 (262144) plus the 16 already set. The special-valence row stores 2, meaning valence
    // 1, which is below atom 1's bond-order sum of 2. In the last row the repair puts a query atom
    // in place of the plain one, so its predicate asks for the kind of object and not for a field
    // value.
    const Case cases[] = {
        {"query charge marker", [](mkMolecule& m) { m.GetAtom(0)->m_charge = 4095; }, "", nullptr},
        {"charge below the range", [](mkMolecule& m) { m.GetAtom(0)->m_charge = -4096; },
         "Atom 0 has illegal charge -4096", [](const mkAtom& a) { return a.m_charge == 0; }},
        {"label hydrogens", [](mkMolecule& m) { m.GetAtom(0)->m_labelHCount = 31; },
         "Atom 0 has illegal label-H count 31", [](const mkAtom& a) { return a.m_labelHCount == -1; }},
        {"non-graphical stereo code", [](mkMolecule& m) { m.GetAtom(0)->SetNonGSter(5); },
         "Atom[X] 0 has illegal stereo code 5.", [](const mkAtom& a) { return a.GetNonGSter() == 0; }},
        {"unknown flags", [](mkMolecule& m) { m.GetAtom(0)->AtomFlags |= 0x40000; },
         "Atom 0 has unknown flags 262160",
         [](const mkAtom& a) { return a.AtomFlags == kmkAtomDefaultFlags; }},
        {"perceived stereo code", [](mkMolecule& m) { m.GetAtom(0)->SetMstSter(9); },
         "Atom 0 has illegal stereo code 9.",
         [](const mkAtom& a) { return a.GetMstSter() == kmkSterUnperceived; }},
        {"delocalised type on a plain atom", [](mkMolecule& m) { m.GetAtom(0)->m_type = kmkElemDeloc; },
         "(Program Error) Atom 0 thought it was a delocalized region -- changed to carbon",
         [](const mkAtom& a) { return a.m_type == 6; }},
        {"special valence below the bond orders", [](mkMolecule& m) { m.GetAtom(1)->m_valenceOverride = 2; },
         "Atom 1 has nonsensical special-valence setting (less than bond orders): 1",
         [](const mkAtom& a) { return a.m_valenceOverride == 0; }},
        {"geometry type on a plain atom", [](mkMolecule& m) { m.GetAtom(0)->m_type = kmkElemGeom; },
         "(Program Error) Atom 0 had unexpected type (240).",
         [](const mkAtom& a) { return a.m_type == 229; }},
        {"element list on a plain atom", [](mkMolecule& m) { m.GetAtom(0)->m_type = kmkElemList; },
         "(Program Error) Atom 0 had query type (221).", [](const mkAtom& a) { return a.IsQuery(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row's name selects the atom: a name containing "valence" checks atom 1, any other
        // checks atom 0. A new or renamed row must keep to this, or the check looks at an atom
        // that was not spoiled.
        const int number = std::string(c.name).find("valence") != std::string::npos ? 1 : 0;
        for (bool repair : {false, true}) {
            // Each pass spoils a new molecule, so the repairing pass does not start from what the
            // first one left.
            mkMolecule mol;
            Chain(mol);
            c.spoil(mol);
            const Outcome out = CheckAtom(mol, number, repair);
            if (c.message.empty()) {
                EXPECT_TRUE(out.result);
                EXPECT_TRUE(out.messages.empty());
                continue;
            }
            // Without permission the special-valence problem is only reported; the check passes.
            const bool reportedOnly = !repair && number == 1;
            // For atom 1 without permission the list is expected to be empty, the result true and
            // the override still in place. The other rows give their message in both passes.
            EXPECT_EQ(out.messages,
                      reportedOnly ? std::vector<std::string>{} : std::vector<std::string>{c.message});
            // A problem that was repaired counts as passed, so the result follows the permission.
            EXPECT_EQ(out.result, repair || reportedOnly);
            EXPECT_EQ(out.patched, repair);
            // This also proves the reverse: without permission the bad value must still be there.
            EXPECT_EQ(c.repaired(*mol.GetAtom(number)), repair);
        }
    }
}

TEST(mkValidationChecks, QueryAtoms) {
    // Puts a carbon query atom in place of atom 0 and returns it for further setup. The pointer
    // serves only as long as the check does not replace the atom.
    auto query = [](mkMolecule& mol) {
        auto* q = new mkQueryAtom(6);
        mol.ReplaceAtom(0, q);
        return q;
    };
    {
        SCOPED_TRACE("only a label-H count: demoted");
        mkMolecule mol;
        Chain(mol);
        mkQueryAtom* q = query(mol);
        // A label count is not a query property, so the atom becomes a plain one. The repair
        // replaces the object, which is why the lines below read through the molecule and not
        // through q; the count of 2 must survive the change.
        q->m_labelHCount = 2;
        const Outcome out = CheckAtom(mol, 0, true);
        EXPECT_EQ(out.messages,
                  (std::vector<std::string>{"(Program Error) Query atom 0 had no query properties."}));
        EXPECT_TRUE(out.result && out.patched);
        EXPECT_FALSE(mol.GetAtom(0)->IsQuery());
        EXPECT_EQ(mol.GetAtom(0)->m_labelHCount, 2);
    }
    // Gives the label count going in, and the label text and element type expected after the
    // check.
    struct LinkCase {
        int labelH;
        std::string label;
        int element;
    };
    // Three hydrogens give the label "(CH3)" and one gives "(C)", both with the type changed to
    // carbon. With none, the label stays empty and the type remains 229.
    for (const LinkCase& c : {LinkCase{3, "(CH3)", 6}, LinkCase{1, "(C)", 6}, LinkCase{0, "", 229}}) {
        SCOPED_TRACE(c.labelH);
        mkMolecule mol;
        Chain(mol);
        mkQueryAtom* q = query(mol);
        q->m_type = 229;
        // The second bound is below the first. The check raises it to give {5, 5}; it does not
        // swap the two into {3, 5}.
        q->m_repeatCount = {5, 3};
        q->m_labelHCount = c.labelH;
        const Outcome out = CheckAtom(mol, 0, true);
        // These adjustments are made without any message, so an empty list does not mean that the
        // atom was left alone.
        EXPECT_TRUE(out.messages.empty());
        EXPECT_EQ(q->m_repeatCount, (mkRange{5, 5}));
        EXPECT_EQ(q->m_label, c.label);
        EXPECT_EQ(q->m_type, c.element);
        EXPECT_EQ(q->m_labelHCount, -1);
        // The hydrogens move from the label count, now back at -1, into the query range, which is
        // defined only if there were some.
        EXPECT_EQ(q->m_qHCountRange.IsDefined(), c.labelH > 0);
    }
    {
        SCOPED_TRACE("element list with pseudo members");
        mkMolecule mol;
        Chain(mol);
        mkQueryAtom* q = query(mol);
        q->m_type = kmkElemList;
        q->m_qTypes = SetOf({0, 7, 8, 222}, 230);
        // Both passes use the same atom, so the order matters: the pass without permission must
        // come first and leave the set whole, then the repairing pass drops 0 and 222. Neither
        // reports a message.
        for (bool repair : {false, true}) {
            const Outcome out = CheckAtom(mol, 0, repair);
            EXPECT_TRUE(out.messages.empty());
            EXPECT_EQ(SetMembers(q->m_qTypes),
                      repair ? (std::vector<int>{7, 8}) : (std::vector<int>{0, 7, 8, 222}));
        }
    }
}

TEST(mkValidationChecks, BondProblemsAndRepairs) {
    struct Case {
        const char* name;
        std::function<void(mkBond&)> spoil;
        std::string message;
        std::function<bool(const mkBond&)> repaired;
    };
    // Whether a graphical code is allowed depends on the order: a double bond may carry "either"
    // but no wedge, while a dative bond, order 5, may carry one. An illegal order falls back to
    // single, and bad stereo or reaction-centre codes to 0, except for the perceived stereo, which
    // returns to its unperceived state. The flags message shows 0x10000 (65536) plus the 16
    // already set.
    const Case cases[] = {
        {"either on a double bond", [](mkBond& b) { b.m_order = 2, b.m_gstereo = kmkGStereoEither; }, "",
         nullptr},
        {"wedge on a dative bond", [](mkBond& b) { b.m_order = 5, b.m_gstereo = kmkGStereoUp; }, "", nullptr},
        {"wedge on a double bond", [](mkBond& b) { b.m_order = 2, b.m_gstereo = kmkGStereoUp; },
         "Bond 0 (order 2) has incompatible graphical stereo code [1]",
         [](const mkBond& b) { return b.m_gstereo == 0; }},
        {"illegal order", [](mkBond& b) { b.m_order = 9; }, "Bond 0 has illegal order/type 9.",
         [](const mkBond& b) { return b.m_order == 1; }},
        {"graphical code out of range", [](mkBond& b) { b.m_gstereo = 12; },
         "Bond 0 has illegal graphical stereo code [12/?]", [](const mkBond& b) { return b.m_gstereo == 0; }},
        {"reaction-centre mark", [](mkBond& b) { b.rxnCtrStatus = 8; },
         "Bond 0's Reaction Center value [8] out of range",
         [](const mkBond& b) { return b.rxnCtrStatus == 0; }},
        {"non-graphical stereo", [](mkBond& b) { b.SetNonGSter(4); }, "Bond[X] 0 has illegal stereo code 4.",
         [](const mkBond& b) { return b.GetNonGSter() == 0; }},
        {"unknown flags", [](mkBond& b) { b.BondFlags |= 0x10000; }, "Bond 0 has unknown flags 65552",
         [](const mkBond& b) { return b.BondFlags == kmkBondDefaultFlags; }},
        {"perceived stereo", [](mkBond& b) { b.SetMstSter(7); }, "Bond 0 has illegal stereo code 7.",
         [](const mkBond& b) { return b.GetMstSter() == kmkSterUnperceived; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool repair : {false, true}) {
            mkMolecule mol;
            Chain(mol);
            c.spoil(*mol.GetBond(0));
            const Outcome out = CheckBond(mol, 0, repair);
            if (c.message.empty()) {
                EXPECT_TRUE(out.result && out.messages.empty());
                continue;
            }
            EXPECT_EQ(out.messages, std::vector<std::string>{c.message});
            // No bond row is exempt when permission is missing, unlike the special-valence case
            // for atoms, so result and patched both simply equal the permission.
            EXPECT_EQ(out.result, repair);
            EXPECT_EQ(out.patched, repair);
            EXPECT_EQ(c.repaired(*mol.GetBond(0)), repair);
        }
    }
}

TEST(mkValidationChecks, BondRepairsThatReplaceOrRemoveTheBond) {
    {
        SCOPED_TRACE("a bond from atom 4 to itself");
        mkMolecule mol;
        Chain(mol);
        // The chain uses bonds 0 to 3, so this one gets number 4. A count of 4 after the check
        // shows that the repair removed it, and bond 4 must not be fetched again.
        mol.AppendBond(mkNewBond(4, 4, 1));
        const Outcome out = CheckBond(mol, 4, true);
        EXPECT_EQ(out.messages, std::vector<std::string>{"Atom 4 is bonded to itself (bond 4)"});
        EXPECT_EQ(mol.GetNB(), 4);
    }
    // Describes a query bond by its order, its list of allowed orders and its topology; demoted
    // tells whether the check turns it into a plain bond.
    struct QueryCase {
        const char* name;
        int order;
        std::initializer_list<int> flex;
        int topology;
        std::string message;
        bool demoted;
    };
    // Order 7 is the flex type and goes together with a filled list. A mismatch in either
    // direction is reported, but the bond remains a query bond. Topology 1 counts as a query
    // property by itself, while 5 with an empty list does not, so the last row is demoted.
    const QueryCase cases[] = {
        {"flex list", 7, {1, 2}, 0, "", false},
        {"ring topology", 1, {}, 1, "", false},
        {"flex without a list", 7, {}, 1, "(Query) bond 0 is flex, but its flex list was empty", false},
        {"list without flex", 2, {1}, 0, "(Query) bond 0 is not flex, but its flex list was defined", false},
        {"no query property", 2, {}, 5, "(Program Error) Query bond 0 had no query properties.", true},
    };
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(c.name);
        mkMolecule mol;
        Chain(mol);
        auto* q = new mkQueryBond(0, 1, c.order);
        for (int o : c.flex)
            q->m_qOrders.SetMember(o);
        q->m_qBondTopology = c.topology;
        mol.ReplaceBond(0, q);
        const Outcome out = CheckBond(mol, 0, true);
        EXPECT_EQ(out.messages,
                  c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
        // The bond is read from the molecule because a demotion replaces the object q points to.
        // The second end must still be atom 1 afterwards.
        EXPECT_EQ(mol.GetBond(0)->IsQuery(), !c.demoted);
        EXPECT_EQ(mol.GetBond(0)->m_iatm2, 1);
    }
}

// All the blocks share one molecule, and atoms are appended in a fixed order: after chain atoms 0
// to 4 come the plane as 5, the point on a plane as 6, the variable attachment as 7 and the
// delocalised atom as 8. The expected messages and the constraint rows use these numbers, so
// inserting or reordering an atom changes them.
TEST(mkValidationChecks, SpecialAtomsAndConstraints) {
    mkMolecule mol;
    Chain(mol);
    // Appends the atom, then checks it under the number it was given, so every call makes the
    // shared molecule one atom longer.
    auto checkAtom = [&](mkAtom* atom, bool repair) {
        const int number = mol.AppendAtom(atom);
        return CheckAtom(mol, number, repair).messages;
    };
    auto* plane = new mkGeom3d(kmkGeomPlaneFromPoints);
    // Two points do not fix a plane, so this geometry is reported. It is checked without repair
    // and remains as atom 5 for the constraints below.
    plane->m_asMisc = SetOf({0, 1});
    EXPECT_EQ(checkAtom(plane, false), std::vector<std::string>{"Geometry must reference atoms"});
    auto* onPlane = new mkGeom3d(kmkGeomPointOnPlane);
    // Both references are ordinary chain atoms, which count as points, whereas this geometry needs
    // a plane as one of them.
    onPlane->m_a_0 = 0;
    onPlane->m_a_1 = 1;
    EXPECT_EQ(
        checkAtom(onPlane, false),
        std::vector<std::string>{"Expected type 'plane' for geometry's 1'st basis atom, but it is 'point'"});
    // At the time of the check the molecule holds atoms 0 to 7, so 9 does not exist. The repair
    // drops only that member and keeps 2.
    auto* attach = new mkVarAttachAtom(SetOf({2, 9}, 16));
    EXPECT_EQ(checkAtom(attach, true),
              std::vector<std::string>{"Variable attachment atom [7] references non-existent atom 9"});
    EXPECT_EQ(SetMembers(attach->m_asAtoms), std::vector<int>{2});
    auto* deloc = new mkDelocAtom(SetOf({1, 6}), 0);
    EXPECT_EQ(checkAtom(deloc, true),
              std::vector<std::string>{"(Prog Err) Deloc Rep node 8 had nonsensical a/b list"});
    // Here the repair leaves the bond set empty, whereas the variable attachment above kept its
    // valid member.
    EXPECT_TRUE(deloc->m_bsBonds.IsEmpty());

    // Gives the constraint's kind, its basis atoms and its range. An empty message means that the
    // constraint passes, and repaired marks a problem the check can put right.
    struct ConstraintCase {
        int kind;
        std::vector<int> basis;
        double low, high;
        std::string message;
        bool repaired;
    };
    // The molecule now has atoms 0 to 8, so 17 does not exist. The -14 row pairs the plane, atom
    // 5, with chain atom 0. Only the inverted range is repaired; a missing atom, an unknown kind
    // or a basis of the wrong type stays an error.
    const ConstraintCase cases[] = {
        {-12, {0, 1, 2}, 1, 2, "", false},
        {-12, {0, 1, 17}, 1, 2, "Constraint's 3'th atom number [17] is non-existent", false},
        {-20, {}, 0, 0, "Constraint has nonsensical type -20", false},
        {-9, {0, 1}, 2, 1, "Constraint's range was inverted: 2.000000 - 1.000000", true},
        {-14, {5, 0}, 0, 0, "Expected type plane for constraint's 1'th basis atom, but it is point", false},
        {-10, {0, 1}, 0, 0, "Expected type line for constraint's 1'th basis atom, but it is point", false},
    };
    for (const ConstraintCase& c : cases) {
        SCOPED_TRACE(c.message);
        mkConstraint constraint(c.kind);
        // Fills only as many basis entries as the row lists; the others keep what the constructor
        // gave them.
        for (std::size_t k = 0; k < c.basis.size(); ++k)
            constraint.m_basis[k] = c.basis[k];
        constraint.m_rangeLow = c.low;
        constraint.m_rangeHigh = c.high;
        bool patched = false;
        // Repair is permitted in every row, so a row expecting patched to be false shows that its
        // problem cannot be repaired, not that permission was missing.
        mkValidationContext context(0, &mol, true, &patched);
        const bool result = mkValidateConstraint(context, constraint);
        EXPECT_EQ(Messages(context.errors),
                  c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
        EXPECT_EQ(result, c.message.empty() || c.repaired);
        EXPECT_EQ(patched, c.repaired);
    }
}
