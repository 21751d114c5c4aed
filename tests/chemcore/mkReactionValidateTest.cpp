// Reaction validation: fatal corruption, each check reported without repairs and repaired with them, the
// empty-component warning, leaking components, coverage, the component index, roles and the atom map.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "chemcore/objects/mkGlobals.h"
#include "mkReactionTestSupport.h"

namespace {

using Ints = std::vector<int>;

// The messages of a chain, joined by " / ".
std::string Messages(const mkErr* chain) {
    // The separator goes in only once there is text, so a null chain gives an empty string and a
    // single message stands without a slash.
    std::string text;
    for (const mkErr* e = chain; e; e = e->m_next)
        text += (text.empty() ? "" : " / ") + e->m_message;
    return text;
}

// Holds copies of the messages, so that the error chains can be deleted before a test looks at the
// result.
struct Outcome {
    bool result = false;
    bool changed = false;
    std::string errors;
    std::string repairs;
};

// Runs one validation and collects its two message chains apart: problems left standing arrive in
// errors, repaired ones in repairs. Both chains belong to the caller of Validate and are deleted
// here after copying.
Outcome Validated(mkReaction& r, std::uint32_t flags) {
    mkErr* errors = nullptr;
    mkErr* repairs = nullptr;
    Outcome out;
    out.result = r.Validate(flags, mkHolderDest(errors), mkHolderDest(repairs), &out.changed);
    out.errors = Messages(errors);
    out.repairs = Messages(repairs);
    mkDeleteError(&errors);
    mkDeleteError(&repairs);
    return out;
}

// A + B -> C: atoms 0 1 | 2 || 3 4, bonds inside A and C.
void Small(mkReaction& r) {
    // Bonds are given in component numbering, so C's double bond 0-1 becomes 3-4 in the reaction.
    // In the role bytes the bit of value 2 marks a product: 1 and 5 lack it, 2 has it.
    BuildReaction(r, {{{6, 8}, {{0, 1, 1}}}, {{7}, {}}, {{6, 8}, {{0, 1, 2}}}}, {1, 5, 2});
}

} // namespace

TEST(mkReactionValidate, SoundReactionsPass) {
    mkReaction r;
    Small(r);
    // One link gives the atom map check something to look at; MapAtoms must leave it sound from
    // both sides.
    r.MapAtoms(0, 3);
    const Outcome out = Validated(r, kmkValidateRepair);
    EXPECT_TRUE(out.result);
    EXPECT_FALSE(out.changed);
    EXPECT_EQ(out.errors, "");
    EXPECT_EQ(out.repairs, "");
}

// Each corruption is tried with and without the repair flag. Both runs must fail with the same
// single message and leave the component count alone.
TEST(mkReactionValidate, FatalCorruptionIsNeverRepaired) {
    struct Case {
        const char* name;
        std::function<void(mkReaction&)> corrupt;
    };
    const Case cases[] = {
        {"a role byte short", [](mkReaction& r) { mkReactionTestAccess::Roles(r).pop_back(); }},
        {"a name too many", [](mkReaction& r) { mkReactionTestAccess::Names(r).push_back("x"); }},
        {"101 components", [](mkReaction& r) { BuildScheme(r, std::vector<std::uint8_t>(101, 1)); }},
        {"atoms without components",
         [](mkReaction& r) {
             // Sets, roles and names are emptied together, so their lengths still agree and the
             // five atoms without a component are what is wrong.
             mkReactionTestAccess::Frags(r).Resize(0, -1, true);
             mkReactionTestAccess::Roles(r).clear();
             mkReactionTestAccess::Names(r).clear();
         }},
        {"two components share an atom",
         [](mkReaction& r) { mkReactionTestAccess::Frags(r)[1].SetMember(0); }},
        {"a stale component molecule",
         [](mkReaction& r) {
             // Asking for the component first makes the reaction build its molecule from atoms 0
             // and 1. Taking atom 1 out of the set afterwards leaves that molecule one atom too
             // large.
             r.GetComponent(0);
             mkReactionTestAccess::Frags(r)[0].SetMember(1, false);
         }},
    };
    for (const Case& c : cases) {
        for (std::uint32_t flags : {0u, kmkValidateRepair}) {
            SCOPED_TRACE(std::string(c.name) + (flags ? " with repairs" : ""));
            mkReaction r;
            Small(r);
            c.corrupt(r);
            // Counted after the corruption, since some cases change the number themselves, to 101
            // or to 0.
            const int components = r.NComponents();
            const Outcome out = Validated(r, flags | kmkValidateRxnLenient);
            EXPECT_FALSE(out.result);
            EXPECT_EQ(out.errors, "Structure is fatally corrupt.");
            EXPECT_EQ(r.NComponents(), components);
        }
    }
    // With validation suspended even a corrupt reaction passes.
    mkReaction r;
    Small(r);
    mkReactionTestAccess::Roles(r).pop_back();
    // The flag is global. The restorer keeps it set just for this scope, otherwise later tests in
    // the same process would run with validation suspended.
    ValueRestorer<bool> suspend(mkGetGlobals().m_validationSuspended, true);
    EXPECT_TRUE(Validated(r, 0).result);
}

// Every case corrupts a fresh reaction twice. Without repairs the validation fails and names the
// problem; with them it succeeds, reports the change and leaves a reaction that passes
// ExpectInvariants.
TEST(mkReactionValidate, ChecksReportOrRepair) {
    struct Case {
        const char* name;
        std::function<void(mkReaction&)> corrupt;
        std::string problem;
        std::function<void(mkReaction&)> expectRepaired;
    };
    const Case cases[] = {
        {"component sets too narrow",
         [](mkReaction& r) { mkReactionTestAccess::Frags(r).Resize(3, 4, true); },
         "Reaction frags were 4 atoms wide, but there are 5 atoms",
         [](mkReaction& r) { EXPECT_EQ(mkReactionTestAccess::Frags(r).SetSize(), 5u); }},
        {"centre version", [](mkReaction& r) { r.m_rxnCenterVersion = 30; },
         "Reaction center version not quantized (30)",
         [](mkReaction& r) { EXPECT_EQ(r.m_rxnCenterVersion, 23); }},
        {"centre atoms",
         [](mkReaction& r) {
             // With 0-3 and 1-4 mapped, the single bond 0-1 turns into the double bond 3-4, so
             // both ends belong to the centre. GetCenterAtoms fills the record, from which atom 4
             // is then removed.
             r.MapAtoms(0, 3);
             r.MapAtoms(1, 4);
             r.GetCenterAtoms(2);
             mkReactionTestAccess::CenterRecords(r)[0].atoms.SetMember(4, false);
         },
         "Atoms adjacent to reaction center (RC) bonds should be in RC also",
         [](mkReaction& r) { EXPECT_TRUE(r.CurrentCenterRecord().atoms.IsMember(4)); }},
        {"atom in no component",
         [](mkReaction& r) {
             // The new oxygen is atom 5. Sets and map are widened to six atoms by hand, so the
             // width checks stay quiet and only the missing membership is left to find.
             r.AppendAtom(mkNewAtom(8, 0, 0, 0));
             mkReactionTestAccess::Frags(r).Resize(3, 6, true);
             mkReactionTestAccess::Map(r).Resize(6, 6, true);
         },
         "Molecule is corrupt, but patchable.",
         [](mkReaction& r) {
             // The loose atom has no bond that would point to a component, and it ends up in
             // component 0.
             EXPECT_EQ(SetMembers(r.GetComponentAtoms(0)), (Ints{0, 1, 5}));
         }},
        {"component index",
         [](mkReaction& r) {
             // Atom 4 is the second atom of component 2, so its entry should be (2, 1); (2, 0) is
             // the place of atom 3.
             mkReactionTestAccess::AtomCompIndex(r)[4] = {2, 0};
         },
         "Invalid rxn comp map",
         [](mkReaction& r) { EXPECT_EQ(r.LookupComponentAtom(4), std::make_pair(2, 1)); }},
        {"product without its bit", [](mkReaction& r) { mkReactionTestAccess::Roles(r)[2] = 0; },
         "Reaction component 2 should be labelled as product",
         [](mkReaction& r) {
             // The repair sets the product bit: 0 becomes 2.
             EXPECT_EQ(RoleList(r), (Ints{1, 5, 2}));
         }},
        {"reactant labelled product", [](mkReaction& r) { mkReactionTestAccess::Roles(r)[1] = 7; },
         "Reaction component 1 should not be labelled as product",
         [](mkReaction& r) {
             // Only the product bit is cleared: 7 loses 2 and gives 5, so the other bits of the
             // role survive.
             EXPECT_EQ(RoleList(r), (Ints{1, 5, 2}));
         }},
        {"map too wide", [](mkReaction& r) { mkReactionTestAccess::Map(r).Resize(5, 7, true); },
         "Bad atom map (size)", [](mkReaction& r) { EXPECT_EQ(mkReactionTestAccess::Map(r).SetSize(), 5u); }},
        {"one-sided link", [](mkReaction& r) { mkReactionTestAccess::Map(r)[0].SetMember(3); },
         "Atom 0's map to atom 3 is not reciprocated.",
         [](mkReaction& r) { EXPECT_EQ(SetMembers(r.GetMappedAtoms(3)), (Ints{0})); }},
        {"link seen from the other side", [](mkReaction& r) { mkReactionTestAccess::Map(r)[4].SetMember(1); },
         "Atom 4's map to atom 1 is not reciprocated.",
         [](mkReaction& r) { EXPECT_EQ(SetMembers(r.GetMappedAtoms(1)), (Ints{4})); }},
        {"self link", [](mkReaction& r) { mkReactionTestAccess::Map(r)[2].SetMember(2); },
         "Atom 2 is mapped to itself.", [](mkReaction& r) { EXPECT_TRUE(r.GetMappedAtoms(2).IsEmpty()); }},
    };
    for (const Case& c : cases) {
        {
            SCOPED_TRACE(c.name);
            mkReaction r;
            Small(r);
            c.corrupt(r);
            const Outcome out = Validated(r, 0);
            EXPECT_FALSE(out.result);
            EXPECT_EQ(out.errors, c.problem);
        }
        {
            SCOPED_TRACE(std::string(c.name) + " with repairs");
            mkReaction r;
            Small(r);
            c.corrupt(r);
            const Outcome out = Validated(r, kmkValidateRepair);
            EXPECT_TRUE(out.result);
            EXPECT_TRUE(out.changed);
            // A repair chain starts with its heading, and the text of the problem follows
            // unchanged.
            EXPECT_EQ(out.repairs, "Patched / " + c.problem);
            c.expectRepaired(r);
            ExpectInvariants(r, "repaired");
        }
    }
}

TEST(mkReactionValidate, OnlyTheFirstMapProblemIsReportedButAllAreRepaired) {
    mkReaction r;
    Small(r);
    // Three separate faults: two one-sided links and a self link. The single message names the
    // lowest atom, while ExpectInvariants below shows that the other two were mended as well.
    mkReactionTestAccess::Map(r)[0].SetMember(3);
    mkReactionTestAccess::Map(r)[1].SetMember(4);
    mkReactionTestAccess::Map(r)[2].SetMember(2);
    const Outcome out = Validated(r, kmkValidateRepair);
    EXPECT_TRUE(out.result);
    EXPECT_EQ(out.repairs, "Patched / Atom 0's map to atom 3 is not reciprocated.");
    ExpectInvariants(r, "repaired");
    // Lenient: a self link is let through; the option bit of value 64 skips the map entirely.
    mkReactionTestAccess::Map(r)[2].SetMember(2);
    EXPECT_TRUE(Validated(r, kmkValidateRxnLenient).result);
    // A map of two atoms for a reaction of five would fail the size check if the map were looked
    // at.
    mkReactionTestAccess::Map(r).Resize(2, 2, true);
    EXPECT_TRUE(Validated(r, kmkValidateRxnNoMap).result);
}

TEST(mkReactionValidate, EmptyComponentIsAWarningOrDeleted) {
    mkReaction r;
    Small(r);
    // Atom 2 moves from component 1 to component 0, so component 1 is empty while every atom still
    // has exactly one component. The index is rebuilt to match, which leaves the emptiness as the
    // only finding.
    mkReactionTestAccess::Frags(r)[1].SetMember(2, false);
    mkReactionTestAccess::Frags(r)[0].SetMember(2);
    r.RebuildComponentIndex();
    Outcome out = Validated(r, 0);
    // The result stays true although a message is reported; without the repair flag the empty
    // component is kept.
    EXPECT_TRUE(out.result);
    EXPECT_EQ(out.errors, "Reaction contains empty starting material or product.");
    EXPECT_EQ(r.NComponents(), 3);
    out = Validated(r, kmkValidateRepair);
    EXPECT_TRUE(out.result);
    EXPECT_EQ(out.repairs, "Deleted / Reaction contains empty starting material or product.");
    // The role 5 goes with the deleted component, and the other two keep their roles in order.
    EXPECT_EQ(RoleList(r), (Ints{1, 2}));
    ExpectInvariants(r, "deleted");
}

TEST(mkReactionValidate, LeakingComponents) {
    // A bond from component 0 into component 1: reported, and not repairable by absorbing the atom.
    for (std::uint32_t flags : {0u, kmkValidateRepair}) {
        mkReaction r;
        Small(r);
        // Atom 1 lies in component 0 and atom 2 in component 1. Absorbing atom 2 would make the
        // two components overlap, so the repair run fails too and the sets stay as they were.
        r.AppendBond(mkNewBond(1, 2, 1));
        const Outcome out = Validated(r, flags);
        EXPECT_FALSE(out.result);
        EXPECT_EQ(out.errors, "Reaction is leaking atoms");
        EXPECT_EQ(SetMembers(r.GetComponentAtoms(0)), (Ints{0, 1}));
        // Lenient: only coverage and overlap are checked.
        EXPECT_TRUE(Validated(r, flags | kmkValidateRxnLenient).result);
    }
    // A bonded atom of no component is taken in.
    mkReaction r;
    Small(r);
    const int extra = r.AppendAtom(mkNewAtom(8, 0, 0, 0));
    r.AppendBond(mkNewBond(4, extra, 1));
    mkReactionTestAccess::Frags(r).Resize(3, 6, true);
    mkReactionTestAccess::Map(r).Resize(6, 6, true);
    // This run has no repair flag and changes nothing, so the same reaction can go through the
    // repair run next.
    EXPECT_EQ(Validated(r, 0).errors, "Reaction is leaking atoms");
    const Outcome out = Validated(r, kmkValidateRepair);
    EXPECT_TRUE(out.result);
    EXPECT_EQ(out.repairs, "Patched / Reaction is leaking atoms");
    // The atom joins the component of its neighbour, atom 4, unlike an unbonded atom, which goes
    // to component 0.
    EXPECT_EQ(SetMembers(r.GetComponentAtoms(2)), (Ints{3, 4, 5}));
    ExpectInvariants(r, "absorbed");
}
