// Molecule validation: the passes with their repairs and reports, the failures with their chains, the
// Validated mark, suspension, and where reports and errors go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chemcore/objects/mkConstraint.h"
#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkGlobals.h"
#include "chemcore/objects/mkValidation.h"
#include "mkMoleculeTestSupport.h"

namespace {

// Walks from the head along m_next, so the wrapping error comes first and its cause after it. A
// null chain gives an empty vector, which is how the case tables below express that nothing was
// reported.
std::vector<std::string> Messages(const mkErr* chain) {
    std::vector<std::string> out;
    for (const mkErr* e = chain; e; e = e->m_next)
        out.push_back(e->m_message);
    return out;
}

// Holders for the error and repair destinations, emptied at the end.
struct Destinations {
    mkErr* errors = nullptr;
    mkErr* repairs = nullptr;
    // Frees whatever chains the calls left behind, also when a failed ASSERT leaves the test
    // early.
    ~Destinations() {
        mkDeleteError(&errors);
        mkDeleteError(&repairs);
    }
    // The destination refers to the member itself, so this object has to outlive the Validate call
    // that it is passed to.
    mkErrDest E() { return mkHolderDest(errors); }
    mkErrDest R() { return mkHolderDest(repairs); }
};

// Sets the global m_nonInteractive for the enclosing scope and puts the old value back afterwards.
// The argument is the non-interactive count, so 0 makes the scope interactive and 1 makes it
// non-interactive.
struct Interactive {
    explicit Interactive(int count) : restore(mkGetGlobals().m_nonInteractive, count) {}
    ValueRestorer<std::int32_t> restore;
};

const std::string k2017 = "Bonds 0 and 1 both connect atoms 0 and 1.";
const std::string k2063 = "Molecule is faulty or too complex.";

} // namespace

// Bonds 0 and 1 join the same two atoms. With repair, orders 1 and 2 merge into one bond of order
// 3, while 2 and 3 would give 5, so the first bond keeps its 2; both leave two of the three bonds.
// Without repair the molecule stays as built and the call fails.
TEST(mkMoleculeValidate, DuplicateBondsAreMergedOrReported) {
    struct Case {
        const char* name;
        int order1, order2;
        bool repair;
        bool result;
        std::vector<std::string> errors, repairs;
        int bonds, keptOrder;
    };
    const Case cases[] = {
        {"orders add up", 1, 2, true, true, {}, {"Patched", k2017}, 2, 3},
        {"orders above 4 keep the first", 2, 3, true, true, {}, {"Patched", k2017}, 2, 2},
        {"without permission", 1, 2, false, false, {k2063, k2017}, {}, 3, 1},
    };
    Interactive interactive(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mkMolecule mol;
        // The second bond names its ends in reverse, so duplicates must be recognised whatever the
        // direction.
        BuildMolecule(mol, {6, 6, 8}, {{0, 1, c.order1}, {1, 0, c.order2}, {1, 2, 1}});
        Destinations d;
        bool patched = false;
        EXPECT_EQ(mol.Validate(c.repair ? kmkValidateRepair : 0, d.E(), d.R(), &patched), c.result);
        EXPECT_EQ(Messages(d.errors), c.errors);
        EXPECT_EQ(Messages(d.repairs), c.repairs);
        EXPECT_EQ(patched, c.repair);
        EXPECT_EQ(mol.GetNB(), c.bonds);
        EXPECT_EQ(mol.GetBond(0)->m_order, c.keptOrder);
        // The error holder is filled only in the failing case; in the others d.errors is null and
        // must not be dereferenced.
        if (!c.result) {
            EXPECT_EQ(d.errors->m_severity, kmkSevError);
        }
    }
}

TEST(mkMoleculeValidate, ConstraintsAndFlagsNeedRepairPermission) {
    Interactive interactive(0);
    // The message counts basis entries from 1: its 2'th atom is m_basis[1], set to 9 below in a
    // molecule that has only atoms 0 and 1.
    const std::string badBasis = "Constraint's 2'th atom number [9] is non-existent";
    // 65792 is 0x10100, so the report shows the whole flag word, the known chiral bit included,
    // and not just the unknown bit 0x10000.
    const std::string unknownFlags = "Structure has unknown flags 65792";
    struct Case {
        const char* name;
        bool badConstraint;
        bool repair;
        bool result;
        std::vector<std::string> errors, repairs;
    };
    const Case cases[] = {
        {"bad constraint removed", true, true, true, {}, {"Patched", badBasis}},
        {"bad constraint without permission", true, false, false, {k2063, badBasis}, {}},
        {"unknown flags cleared", false, true, true, {}, {"Patched", unknownFlags}},
        {"unknown flags without permission", false, false, false, {k2063, unknownFlags}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mkMolecule mol;
        BuildMolecule(mol, {6, 6}, {{0, 1, 1}});
        if (c.badConstraint) {
            mkConstraint distance(-9);
            distance.m_basis[0] = 0;
            distance.m_basis[1] = 9;
            mol.m_constraints.push_back(distance);
        } else {
            // One unknown and one known bit together, so that the checks below can tell clearing
            // the unknown flag from wiping the whole word.
            mol.MolFlags = 0x10000 | kmkMolChiral;
        }
        Destinations d;
        bool patched = false;
        EXPECT_EQ(mol.Validate(c.repair ? kmkValidateRepair : 0, d.E(), d.R(), &patched), c.result);
        EXPECT_EQ(Messages(d.errors), c.errors);
        EXPECT_EQ(Messages(d.repairs), c.repairs);
        EXPECT_EQ(patched, c.repair);
        // The constraint survives only where there was one and repair was not allowed. Likewise
        // the unknown bit stays only in the last case, whereas the chiral bit stays in both flag
        // cases.
        EXPECT_EQ(mol.m_constraints.size(), c.badConstraint && !c.repair ? 1u : 0u);
        EXPECT_EQ(mol.MolFlags & 0xFFFF0000u, c.badConstraint || c.repair ? 0u : 0x10000u);
        EXPECT_EQ(mol.MolFlags & kmkMolChiral, c.badConstraint ? 0u : kmkMolChiral);
    }
}

TEST(mkMoleculeValidate, ValidatedMarkAndSuspension) {
    mkMolecule mol;
    BuildMolecule(mol, {6, 6}, {{0, 1, 1}});
    Destinations d;
    EXPECT_TRUE(mol.Validate(kmkValidateRepair, d.E(), d.R()));
    // A successful run in repair mode does not set the mark; the plain run after it does.
    EXPECT_FALSE(mol.MolFlags & kmkMolValidated);
    EXPECT_FALSE(mol.CachedAdj()); // began without a table and leaves none
    EXPECT_TRUE(mol.Validate(0, d.E(), d.R()));
    EXPECT_TRUE(mol.MolFlags & kmkMolValidated);

    // Marked: true at once, whatever the molecule holds.
    mol.MolFlags |= 0x10000;
    EXPECT_TRUE(mol.Validate(0, d.E(), d.R()));
    // Drops the mark but not the stray flag 0x10000, so the next call really checks the molecule
    // and fails on it.
    mol.InvalidatePerception();
    EXPECT_FALSE(mol.Validate(0, d.E(), d.R()));
    // Empties the holder so that the null check after the suspended call can only see what that
    // call reported.
    mkDeleteError(&d.errors);

    // Suspended: true at once, nothing reported.
    mol.MolFlags = 0;
    // The flags were zeroed first, which removes both the mark and the stray bit. The true result
    // below therefore comes from the suspension alone, despite the bad atom type.
    mol.GetAtom(0)->m_type = 300;
    {
        ValueRestorer<bool> suspend(mkGetGlobals().m_validationSuspended, true);
        EXPECT_TRUE(mol.Validate(0, d.E(), d.R()));
    }
    EXPECT_EQ(d.errors, nullptr);
    EXPECT_EQ(d.repairs, nullptr);

    // A table present at the start is kept.
    mol.GetAtom(0)->m_type = 6;
    // Builds the adjacency table before validating; the first call of this test started without
    // one and left none.
    mol.GetAdj();
    EXPECT_TRUE(mol.Validate(kmkValidateRepair, d.E(), d.R()));
    EXPECT_TRUE(mol.CachedAdj());
}

TEST(mkMoleculeValidate, StorageCheckRejectsQueryFeatures) {
    mkMolecule mol;
    BuildMolecule(mol, {6, 6}, {{0, 1, 1}});
    auto* query = new mkQueryAtom(6);
    query->m_qUnsaturation = 4;
    mol.ReplaceAtom(1, query);
    Destinations d;
    // The query atom passes an ordinary repair run, so the failure that follows is due to the
    // storage flag. This run leaves no Validated mark that would let the next call return early.
    EXPECT_TRUE(mol.Validate(kmkValidateRepair, d.E(), d.R()));
    EXPECT_FALSE(mol.Validate(kmkValidateStorage, d.E(), d.R()));
    EXPECT_EQ(Messages(d.errors),
              (std::vector<std::string>{
                  k2063, "Molecule contains query features; may not be stored in a database."}));
}

// The molecule has two defects, a charge of 5000 and a bond status of 9, reported by different
// passes. Each block loses at least one report, yet the values it checks are reset to 0.
TEST(mkMoleculeValidate, ReportsAreDroppedButRepairsStillHappen) {
    auto build = [](mkMolecule& mol) {
        BuildMolecule(mol, {6, 6}, {{0, 1, 1}});
        mol.GetAtom(0)->m_charge = 5000;
        mol.GetBond(0)->rxnCtrStatus = 9;
    };
    {
        SCOPED_TRACE("repair holder already holds an error");
        Interactive interactive(0);
        mkMolecule mol;
        build(mol);
        Destinations d;
        // An occupied holder is left as it is: neither report is added, but patched still tells
        // the caller that something changed.
        d.repairs = new mkErr("earlier");
        bool patched = false;
        EXPECT_TRUE(mol.Validate(kmkValidateRepair, d.E(), d.R(), &patched));
        EXPECT_EQ(Messages(d.repairs), std::vector<std::string>{"earlier"});
        EXPECT_TRUE(patched);
        EXPECT_EQ(mol.GetAtom(0)->m_charge, 0);
        EXPECT_EQ(mol.GetBond(0)->rxnCtrStatus, 0);
    }
    {
        SCOPED_TRACE("non-interactive");
        Interactive batch(1);
        mkMolecule mol;
        build(mol);
        Destinations d;
        EXPECT_TRUE(mol.Validate(kmkValidateRepair, d.E(), d.R()));
        EXPECT_EQ(d.repairs, nullptr);
        EXPECT_EQ(mol.GetAtom(0)->m_charge, 0);
    }
    {
        SCOPED_TRACE("a holder keeps the first pass's report");
        Interactive interactive(0);
        mkMolecule mol;
        build(mol);
        Destinations d;
        EXPECT_TRUE(mol.Validate(kmkValidateRepair, d.E(), d.R()));
        // Only the charge report arrives, because it fills the holder; the bond status is repaired
        // without a trace in the chain.
        EXPECT_EQ(Messages(d.repairs),
                  (std::vector<std::string>{"Patched", "Atom 0 has illegal charge 5000"}));
        EXPECT_EQ(mol.GetBond(0)->rxnCtrStatus, 0);
    }
}

TEST(mkMoleculeValidate, FailuresReachTheErrorDestination) {
    mkMolecule mol;
    // The bond names atom 3, but the molecule has only atoms 0 and 1.
    BuildMolecule(mol, {6, 6}, {{0, 3, 1}});
    Destinations d;
    EXPECT_FALSE(mol.Validate(0, d.E(), d.R()));
    // An ASSERT, since the next lines index the list. The third message, the underlying cause, is
    // required to exist but its text is left open.
    ASSERT_GE(Messages(d.errors).size(), 3u);
    EXPECT_EQ(Messages(d.errors)[0], k2063);
    EXPECT_EQ(Messages(d.errors)[1], "Could not make sense of molecule.");
    EXPECT_FALSE(mol.CachedAdj());

    // Destination 32 throws; the caches are gone before.
    try {
        mol.Validate(0, kmkErrDest_Throw, kmkErrDest_Discard);
        ADD_FAILURE() << "no exception";
    } catch (const mkErr2& e) {
        EXPECT_EQ(e.GetError()->m_message, k2063);
    }
    EXPECT_FALSE(mol.CachedAdj());
}
