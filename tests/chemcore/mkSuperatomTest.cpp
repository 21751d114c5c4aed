/*
 * Exercises a superatom, an atom that carries an inner molecule and a list of links, each naming
 * an outer atom, an inner connection point and the inner atom that point hangs on. The small
 * builders at the top make a hydroxy group and an outer chain holding it. Tests then break one
 * reference at a time and check what is refused, reported or repaired. Outer and inner atom
 * numbers are separate numberings, so a bare number means nothing until its molecule is known.
 * Errors are gathered through an error holder, a validation context or a global report hook, and
 * tests that replace global state put it back.
 */
#include "chemcore/objects/mkSuperatom.h"

#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkOutput.h"
#include "chemcore/objects/mkValidation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Gives back the number AppendAtom assigned. The tests rely on atoms being numbered 0, 1, 2 in the
// order they are added.
int AddAtom(mkMolecule& mol, std::int32_t element, double x, double y) {
    return mol.AppendAtom(mkNewAtom(element, x, y, 0.0));
}
void AddBond(mkMolecule& mol, int a, int b) {
    mol.AppendBond(mkNewBond(a, b, kmkOrderSingle));
}

// A hydroxy group: O (0) at the origin, its connection point (1) at (0, 2).
mkSuperatom* NewHydroxy(int anchor) {
    mkMolecule inner;
    AddAtom(inner, 8, 0, 0);
    AddAtom(inner, kmkElemConnectionPoint, 0, 2);
    AddBond(inner, 0, 1);
    // The flag true moves the atoms out of the local molecule instead of copying them, so inner is
    // empty afterwards.
    auto* sa = new mkSuperatom(inner, anchor, true);
    // Link values come in the order outer atom, inner connection point, inner anchor. Here the
    // outer atom is still unknown (-1), point 1 is the connection point and oxygen 0 is the
    // anchor.
    sa->AddLink({-1, 1, 0});
    return sa;
}

// Outer chain C0 (0,0) - C1 (1.5,0) - Su2 (3,0), the superatom linked to C1.
struct Chain {
    // The order of the steps fixes the numbers: the two carbons take 0 and 1, so the superatom,
    // told beforehand that it is atom 2, really becomes atom 2 when it is appended.
    Chain() {
        AddAtom(mol, 6, 0, 0);
        AddAtom(mol, 6, 1.5, 0);
        sa = NewHydroxy(2);
        sa->XYZ() = Point3D(3, 0, 0);
        sa->GetLink(0).aExternalConnectingAtom = 1;
        // From here the molecule owns the superatom. The sa member is only a shortcut to it and
        // must not be deleted.
        mol.AppendAtom(sa);
        AddBond(mol, 0, 1);
        AddBond(mol, 1, 2);
    }
    mkMolecule mol;
    mkSuperatom* sa;
};

std::string Message(mkErr* error) {
    std::string text = error ? error->m_message : std::string("<none>");
    delete error;
    return text;
}

// Filled by Collect across calls, so a test has to clear it before installing the hook.
std::vector<std::string> g_reported;
// Keeps only the text and hands back the answer it was given, so reporting goes on as it would
// with that default.
int Collect(mkErr* error, unsigned, int answer, void*) {
    g_reported.push_back(error->m_message);
    return answer;
}

TEST(mkSuperatomData, ConstructionCopiesOrTakesOverAndClonesAreDeep) {
    mkMolecule group;
    AddAtom(group, 8, 0, 0);
    mkSuperatom copy(group, 4, false);
    EXPECT_EQ(group.GetNA(), 1);
    EXPECT_EQ(copy.GetMolecule().GetNA(), 1);
    EXPECT_EQ(copy.m_aExternalAnchorAtom, 4);
    EXPECT_EQ(copy.m_type, kmkElemSuperatom);
    EXPECT_TRUE(copy.IsSuperatom());
    EXPECT_EQ(copy.GetObjectType(), kmkTypeSuperatom);

    // Taking over empties the source, whereas the copy above left its atom in place.
    mkSuperatom taken(group, -1, true);
    EXPECT_EQ(group.GetNA(), 0);
    EXPECT_EQ(taken.GetMolecule().GetNA(), 1);

    taken.AddLink({3, 1, 0});
    std::unique_ptr<mkAtom> clone(taken.Clone());
    auto* sa = static_cast<mkSuperatom*>(clone.get());
    ASSERT_EQ(sa->NumLinks(), 1);
    EXPECT_EQ(sa->GetLink(0), (mkSuperatomLink{3, 1, 0}));
    // Moving an atom in the clone must not show in the original, which proves that the inner
    // molecule was duplicated and not shared.
    sa->GetMolecule().AtomXYZ(0).x = 9;
    EXPECT_EQ(taken.GetMolecule().GetAtom(0)->GetXYZ().x, 0.0);

    // Swap exchanges the links, the outer anchor and the inner molecule together: copy had anchor
    // 4 and no links, the clone had anchor -1, one link and its atom at x = 9.
    copy.Swap(*sa);
    EXPECT_EQ(copy.NumLinks(), 1);
    EXPECT_EQ(copy.m_aExternalAnchorAtom, -1);
    EXPECT_EQ(sa->m_aExternalAnchorAtom, 4);
    EXPECT_EQ(copy.GetMolecule().GetAtom(0)->GetXYZ().x, 9.0);
}

TEST(mkSuperatomData, ReferencesFollowRenumbering) {
    mkSuperatom sa;
    sa.m_aExternalAnchorAtom = 2;
    sa.AddLink({1, 5, 4});
    sa.AddLink({3, -1, 4});
    // The table is indexed by the old number: 2 becomes 8, 1 becomes 7, and 3 becomes -1 because
    // that atom is gone. The inner numbers 5 and 4 must stay as they are.
    sa.RenumberAtomRefs(mkNumberTable{0, 7, 8, -1});
    EXPECT_EQ(sa.m_aExternalAnchorAtom, 8);
    EXPECT_EQ(sa.GetLink(0).aExternalConnectingAtom, 7);
    EXPECT_EQ(sa.GetLink(1).aExternalConnectingAtom, -1);
    // Unlike the table, a map leaves numbers it doesn't mention alone: 8 becomes 2, while the
    // link's 7 is kept.
    sa.RenumberAtomRefsByMap({{8, 2}});
    EXPECT_EQ(sa.m_aExternalAnchorAtom, 2);
    EXPECT_EQ(sa.GetLink(0).aExternalConnectingAtom, 7);
    mkSet replacement(16);
    replacement.SetMember(11);
    replacement.SetMember(12);
    // One reference can hold only one atom, so of the replacements 11 and 12 the lower is taken.
    // The anchor 2 isn't the replaced atom and stays.
    sa.ReplaceAtomRef(7, replacement);
    EXPECT_EQ(sa.GetLink(0).aExternalConnectingAtom, 11);
    EXPECT_EQ(sa.m_aExternalAnchorAtom, 2);
    // Inner references follow only the inner renumbering.
    sa.RenumberInnerRefs(mkNumberTable{0, 1, 2, 3, 0, 1});
    // Old inner atoms 5 and 4 become 1 and 0. The outer atom 11 is untouched, and an inner
    // reference of -1 remains -1.
    EXPECT_EQ(sa.GetLink(0), (mkSuperatomLink{11, 1, 0}));
    EXPECT_EQ(sa.GetLink(1), (mkSuperatomLink{-1, -1, 0}));
}

TEST(mkSuperatomInner, EnsureConnectionPointsAddsWhatIsMissing) {
    // An empty group with two links gets two connection points 0 and 1.
    mkSuperatom empty;
    empty.AddLink({3, -1, -1});
    empty.AddLink({4, -1, -1});
    EXPECT_TRUE(empty.EnsureConnectionPoints());
    ASSERT_EQ(empty.GetMolecule().GetNA(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(empty.GetMolecule().GetAtom(i)->m_type, kmkElemConnectionPoint);
        EXPECT_EQ(empty.GetLink(i).aInternalConnectingAtom, i);
    }
    EXPECT_FALSE(empty.EnsureConnectionPoints()); // holds connection points now

    // A real group: a missing connection point is bonded to the anchor with a wavy bond.
    std::unique_ptr<mkSuperatom> sa(NewHydroxy(-1));
    // Only the link forgets its connection point; atom 1 stays in the group. The new point is
    // therefore appended as atom 2 and atom 1 is not reused.
    sa->GetLink(0).aInternalConnectingAtom = -1;
    mkMolecule& inner = sa->GetMolecule();
    EXPECT_TRUE(sa->EnsureConnectionPoints());
    ASSERT_EQ(inner.GetNA(), 3);
    EXPECT_EQ(sa->GetLink(0).aInternalConnectingAtom, 2);
    EXPECT_EQ(inner.GetAtom(2)->m_type, kmkElemConnectionPoint);
    ASSERT_EQ(inner.GetNB(), 2);
    const mkBond* bond = inner.GetBond(1);
    // The new connection point is the first atom of the bond and the anchor the second.
    EXPECT_EQ(bond->m_iatm1, 2);
    EXPECT_EQ(bond->m_iatm2, 0);
    EXPECT_EQ(bond->m_order, kmkOrderSingle);
    EXPECT_EQ(bond->m_gstereo, kmkGStereoWavyCut);
    EXPECT_FALSE(sa->EnsureConnectionPoints());
}

TEST(mkSuperatomInner, InternalValidityNamesTheFirstBadLink) {
    struct Case {
        mkSuperatomLink link;
        std::int32_t pointElement;
        const char* message; // null: valid
    };
    // Starting from a valid hydroxy group, the rows point the anchor or the connection point at a
    // number the group lacks. The last row keeps the numbers right but turns atom 1 into carbon,
    // so the link no longer ends at a connection point.
    const Case cases[] = {
        {{1, 1, 0}, kmkElemConnectionPoint, nullptr},
        {{1, 1, 5}, kmkElemConnectionPoint, "Nickname references non-existent atom (5)."},
        {{1, 7, 0}, kmkElemConnectionPoint, "Nickname references non-existent atom (7)."},
        {{1, -1, 0}, kmkElemConnectionPoint, "Nickname references non-existent atom (-1)."},
        {{1, 1, 0}, 6, "Internal connecting atom [1] not typed correctly [6]"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<mkSuperatom> sa(NewHydroxy(2));
        sa->GetLink(0) = c.link;
        sa->GetMolecule().GetAtom(1)->m_type = c.pointElement;
        mkErr* errors = nullptr;
        const bool ok = sa->IsInternallyValid(mkHolderDest(errors));
        EXPECT_EQ(ok, c.message == nullptr) << c.link.aInternalAnchorAtom;
        if (c.message)
            EXPECT_NE(Message(errors).find(c.message), std::string::npos) << c.message;
        else
            EXPECT_EQ(errors, nullptr);
    }
    // A group of connection points only is always consistent.
    mkSuperatom points;
    // Neither inner number 9 exists here, yet the check passes because the group holds no real
    // atoms.
    points.AddLink({1, 9, 9});
    EXPECT_TRUE(points.IsInternallyValid(kmkErrDest_Throw));
}

TEST(mkSuperatomBinding, CheckBindingReportsEachWayOfBeingUnbound) {
    struct Case {
        const char* name;
        void (*prepare)(Chain&);
        bool allowFix;
        const char* message; // null: bound
        bool fixed;
    };
    // Rows that fail although allowFix is true mark the limits of repair. An outer atom of -1 can
    // be filled in from the sole neighbour, but a wrong known atom, such as C0, which isn't bonded
    // to the superatom, is reported and not replaced.
    const Case cases[] = {
        {"bound", [](Chain&) {}, false, nullptr, false},
        {"not rooted", [](Chain& c) { c.sa->m_aExternalAnchorAtom = -1; }, true,
         "Nickname not rooted in external mol", false},
        {"anchor outside", [](Chain& c) { c.sa->m_aExternalAnchorAtom = 9; }, true,
         "Nickname references non-existent atom (9).", false},
        {"anchor not a superatom", [](Chain& c) { c.sa->m_aExternalAnchorAtom = 1; }, true, "Nickname lost",
         false},
        {"three neighbours, two links",
         [](Chain& c) {
             AddAtom(c.mol, 6, 3, 1.5);
             AddBond(c.mol, 2, 3);
             // With this bond the superatom has the three neighbours 1, 3 and 0 against its two
             // links.
             AddBond(c.mol, 0, 2);
             c.sa->AddLink({3, 1, 0});
         },
         true, "Nickname has wrong number of connections", false},
        {"external atom unknown", [](Chain& c) { c.sa->GetLink(0).aExternalConnectingAtom = -1; }, false,
         "Nickname lacks external connection point", false},
        {"external atom repaired", [](Chain& c) { c.sa->GetLink(0).aExternalConnectingAtom = -1; }, true,
         nullptr, true},
        {"unlinked, bound to its sole neighbour", [](Chain& c) { c.sa->Links().clear(); }, true, nullptr,
         true},
        {"external atom not bonded", [](Chain& c) { c.sa->GetLink(0).aExternalConnectingAtom = 0; }, true,
         "Nickname does not bind correctly to outside molecule.", false},
    };
    for (const Case& c : cases) {
        Chain chain;
        c.prepare(chain);
        // The rows alter the molecule after it was built, so perceived data is dropped before the
        // neighbours are looked up.
        chain.mol.InvalidatePerception();
        mkErr* errors = nullptr;
        // Starts as the opposite of the expected value, so the comparison passes only if
        // CheckBinding writes the flag in both outcomes.
        bool fixed = !c.fixed;
        const bool ok = chain.sa->CheckBinding(chain.mol, c.allowFix, mkHolderDest(errors), &fixed);
        EXPECT_EQ(ok, c.message == nullptr) << c.name;
        EXPECT_EQ(fixed, c.fixed) << c.name;
        if (c.message)
            EXPECT_NE(Message(errors).find(c.message), std::string::npos) << c.name;
        else
            EXPECT_EQ(Message(errors), "<none>") << c.name;
        if (c.fixed) {
            // The sole neighbour is C1. In the unlinked row this also shows that a link was added,
            // since the list had been cleared.
            EXPECT_EQ(chain.sa->GetLink(0).aExternalConnectingAtom, 1) << c.name;
        }
    }
}

TEST(mkSuperatomBinding, RootAtChecksTheNumberAndTheNeighbourCount) {
    Chain chain;
    chain.sa->m_aExternalAnchorAtom = -1;
    chain.sa->GetLink(0).aExternalConnectingAtom = -1;
    // Rooting sets the anchor and, with one link and one neighbour, also fills in the link's outer
    // atom.
    EXPECT_TRUE(chain.sa->RootAt(chain.mol, 2));
    EXPECT_EQ(chain.sa->m_aExternalAnchorAtom, 2);
    EXPECT_EQ(chain.sa->GetLink(0).aExternalConnectingAtom, 1);

    // Two links but one neighbour, or a number outside the molecule: refused, nothing changed.
    chain.sa->AddLink({-1, 1, 0});
    EXPECT_FALSE(chain.sa->RootAt(chain.mol, 2));
    EXPECT_FALSE(chain.sa->RootAt(chain.mol, -1));
    EXPECT_FALSE(chain.sa->RootAt(chain.mol, 7));
    EXPECT_EQ(chain.sa->m_aExternalAnchorAtom, 2);
    EXPECT_EQ(chain.sa->GetLink(1).aExternalConnectingAtom, -1);
}

TEST(mkSuperatomBinding, BindToSoleNeighbourNeedsOneUnambiguousConnectionPoint) {
    Chain chain;
    chain.sa->Links().clear();
    EXPECT_TRUE(chain.sa->BindToSoleNeighbour(chain.mol, 2));
    ASSERT_EQ(chain.sa->NumLinks(), 1);
    // The outer atom is the neighbour C1; the inner point 1 and its anchor 0 are found from the
    // group's only connection point.
    EXPECT_EQ(chain.sa->GetLink(0), (mkSuperatomLink{1, 1, 0}));
    EXPECT_FALSE(chain.sa->BindToSoleNeighbour(chain.mol, 2)); // already linked

    Chain twoPoints;
    twoPoints.sa->Links().clear();
    // A second connection point on the oxygen leaves no way to tell which one the neighbour
    // belongs to, so binding must be refused without adding a link.
    AddAtom(twoPoints.sa->GetMolecule(), kmkElemConnectionPoint, 1, 1);
    AddBond(twoPoints.sa->GetMolecule(), 0, 2);
    EXPECT_FALSE(twoPoints.sa->BindToSoleNeighbour(twoPoints.mol, 2));
    EXPECT_FALSE(twoPoints.sa->BindToSoleNeighbour(twoPoints.mol, 1)); // two neighbours
    EXPECT_EQ(twoPoints.sa->NumLinks(), 0);
}

TEST(mkSuperatomFit, GroupIsScaledMovedAndTurnedOntoItsPlace) {
    Chain chain;
    // The factor is 1.5 / 2 = 0.75. With the oxygen at (3, 0) the connection point would lie at
    // (3, 1.5), and a quarter turn brings it to (1.5, 0).
    ASSERT_TRUE(chain.sa->FitToOuterMolecule(chain.mol));
    const mkMolecule& inner = chain.sa->GetMolecule();
    // Scaled from bond length 2 to 1.5, the anchor moved onto the superatom at (3, 0), the connection point
    // turned to point at the external atom C1 at (1.5, 0).
    EXPECT_NEAR(inner.GetAtom(0)->GetXYZ().x, 3.0, 1e-9);
    EXPECT_NEAR(inner.GetAtom(0)->GetXYZ().y, 0.0, 1e-9);
    EXPECT_NEAR(inner.GetAtom(1)->GetXYZ().x, 1.5, 1e-9);
    EXPECT_NEAR(inner.GetAtom(1)->GetXYZ().y, 0.0, 1e-9);
}

TEST(mkSuperatomFit, SingleAtomGroupTakesTheSuperatomPosition) {
    mkMolecule outer;
    AddAtom(outer, 6, 0, 0);
    mkMolecule group;
    AddAtom(group, 17, 8, 8);
    auto* sa = new mkSuperatom(group, 1, true);
    sa->XYZ() = Point3D(2, 3, 4);
    outer.AppendAtom(sa);
    // With one atom there is no bond to scale by and no direction to turn, so the position, z
    // included, is taken over exactly.
    EXPECT_TRUE(sa->FitToOuterMolecule(outer));
    const Point3D p = sa->GetMolecule().GetAtom(0)->GetXYZ();
    EXPECT_EQ(p.x, 2.0);
    EXPECT_EQ(p.y, 3.0);
    EXPECT_EQ(p.z, 4.0);
}

TEST(mkSuperatomFit, UnrootedOrMisrootedSuperatomIsNotFitted) {
    // The anchors stand for not rooted, a number beyond the molecule, and the slot emptied below.
    // In each case the group must keep its coordinates.
    for (int anchor : {-1, 5, 0}) {
        mkMolecule outer;
        AddAtom(outer, 6, 0, 0);
        outer.DeleteAtom(0); // an empty slot
        AddAtom(outer, 6, 1, 0);
        mkMolecule group;
        AddAtom(group, 17, 8, 8);
        auto* sa = new mkSuperatom(group, anchor, true);
        outer.AppendAtom(sa);
        EXPECT_FALSE(sa->FitToOuterMolecule(outer)) << anchor;
        EXPECT_EQ(sa->GetMolecule().GetAtom(0)->GetXYZ().x, 8.0) << anchor;
    }
}

TEST(mkSuperatomFit, GroupWithoutBondsIsScatteredRepeatably) {
    const auto saved = mkSuperatom::s_seedSource;
    // Scattering draws random offsets; a fixed seed makes both runs give identical coordinates,
    // which the exact comparisons below need.
    mkSuperatom::s_seedSource = [] { return std::uint32_t{12345}; };
    std::vector<Point3D> runs[2];
    for (auto& run : runs) {
        Chain chain;
        mkMolecule group;
        for (int i = 0; i < 3; ++i)
            AddAtom(group, 8, 0, 0);
        // This superatom is not part of the chain's molecule. Its anchor 2 refers to the superatom
        // already there, whose place it is fitted to.
        mkSuperatom sa(group, 2, true);
        ASSERT_TRUE(sa.FitToOuterMolecule(chain.mol));
        for (int i = 0; i < 3; ++i)
            run.push_back(sa.GetMolecule().GetAtom(i)->GetXYZ());
    }
    mkSuperatom::s_seedSource = saved;
    // Scattered 100 apart (plus up to 20) and then scaled to bond length 1.5: factor 0.015.
    for (int i = 0; i < 3; ++i) {
        const Point3D& p = runs[0][static_cast<std::size_t>(i)];
        EXPECT_EQ(p.x, runs[1][static_cast<std::size_t>(i)].x);
        EXPECT_EQ(p.y, runs[1][static_cast<std::size_t>(i)].y);
        EXPECT_GE(p.x, 1.5 * i - 1e-9);
        EXPECT_LE(p.x, 1.5 * i + 0.3 + 1e-9);
        // The sign alternates with the atom number: atom 1 has y from 1.5 to 1.8, atom 2 from -3.0
        // to -2.7, and atom 0 from 0 to 0.3.
        const double base = (i % 2 == 1 ? 1.5 : -1.5) * i;
        EXPECT_GE(p.y, base - 1e-9);
        EXPECT_LE(p.y, base + 0.3 + 1e-9);
    }
}

TEST(mkSuperatomValidity, IsValidReportsAWrongElementAtOnce) {
    g_reported.clear();
    mkErrReportHook = &Collect;
    std::unique_ptr<mkSuperatom> sa(NewHydroxy(-1));
    // Being unrooted is no fault for IsValid: the anchor is -1 here and nothing is reported.
    EXPECT_TRUE(sa->IsValid());
    EXPECT_TRUE(g_reported.empty());
    sa->m_type = 6;
    EXPECT_FALSE(sa->IsValid());
    // Removed before the ASSERT below, which would leave the test at once and keep the hook
    // installed for later tests.
    mkErrReportHook = nullptr;
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_NE(g_reported[0].find("Nickname [atom -1] has wrong type [6]."), std::string::npos);
}

TEST(mkSuperatomValidity, ValidateChecksAndRepairsAsAllowed) {
    struct Case {
        const char* name;
        void (*prepare)(Chain&);
        std::uint32_t flags;
        int number;
        bool repair;
        bool result;
        const char* message; // null: no error
        bool patched;
        std::int32_t anchorAfter;
    };
    // A message and a true result can go together, since a repaired fault is still recorded,
    // except for the filled-in outer atom, which only sets patched. Skipping the binding checks
    // also skips the element check. A bad inner link is not repaired even when repair is allowed.
    const Case cases[] = {
        {"bound", [](Chain&) {}, 0, 2, false, true, nullptr, false, 2},
        {"binding checks skipped", [](Chain& c) { c.sa->m_type = 6; }, kmkValidateNoBinding, 2, false, true,
         nullptr, false, 2},
        {"wrong element", [](Chain& c) { c.sa->m_type = 6; }, 0, 2, false, false,
         "Nickname [atom 2] has wrong type [6].", false, 2},
        {"wrong element repaired", [](Chain& c) { c.sa->m_type = 6; }, 0, 2, true, true,
         "Nickname [atom 2] has wrong type [6].", true, 2},
        {"bad link", [](Chain& c) { c.sa->GetLink(0).aInternalAnchorAtom = 4; }, 0, 2, true, false,
         "Nickname references non-existent atom (4).", false, 2},
        {"unrooted passes", [](Chain& c) { c.sa->m_aExternalAnchorAtom = -1; }, 0, 2, false, true, nullptr,
         false, -1},
        {"unrooted with rooting", [](Chain& c) { c.sa->m_aExternalAnchorAtom = -1; }, kmkValidateRooting, 2,
         false, false, "Nickname is not bound", false, -1},
        {"rooted by repair", [](Chain& c) { c.sa->m_aExternalAnchorAtom = -1; }, kmkValidateRooting, 2, true,
         true, "Nickname 2 not rooted in its outside mol", true, 2},
        {"binding repaired", [](Chain& c) { c.sa->GetLink(0).aExternalConnectingAtom = -1; }, 0, 2, true,
         true, nullptr, true, 2},
        {"binding broken", [](Chain& c) { c.sa->GetLink(0).aExternalConnectingAtom = -1; }, 0, 2, false,
         false, "Nickname lacks external connection point", false, 2},
    };
    for (const Case& c : cases) {
        Chain chain;
        c.prepare(chain);
        bool patched = false;
        // The context keeps the flags, the outer molecule and the place for patched, and gathers
        // the errors that are read after Validate.
        mkValidationContext context(c.flags, &chain.mol, c.repair, &patched);
        EXPECT_EQ(chain.sa->Validate(context, c.number), c.result) << c.name;
        EXPECT_EQ(patched, c.patched) << c.name;
        EXPECT_EQ(chain.sa->m_aExternalAnchorAtom, c.anchorAfter) << c.name;
        if (c.message) {
            // Must be an ASSERT, because the next check reads through the pointer.
            ASSERT_NE(context.errors, nullptr) << c.name;
            EXPECT_NE(context.errors->m_message.find(c.message), std::string::npos)
                << c.name << ": " << context.errors->m_message;
        } else {
            EXPECT_EQ(context.errors, nullptr) << c.name;
        }
        // Limited to successful repairs, as the row that skips the binding checks succeeds with
        // the type still 6.
        if (c.repair && c.result) {
            EXPECT_EQ(chain.sa->m_type, kmkElemSuperatom) << c.name;
        }
    }
}

TEST(mkSuperatomDump, WritesValidityAnchorLinksAndInnerMolecule) {
    std::stringstream buffer;
    mkCoreOutput().Attach(buffer.rdbuf());
    Chain chain;
    chain.sa->Dump(0, 0);
    mkSuperatom unlinked;
    unlinked.Dump(0, 0);
    // The output is shared and buffer is local, so it is detached from the buffer before the test
    // ends.
    mkCoreOutput().Attach(std::cerr.rdbuf());
    const std::string text = buffer.str();
    // Comparing the position with 0 requires the dump to begin with this text; the link row lists
    // anchor 0, outer atom 1 and connection point 1.
    EXPECT_EQ(text.find("IsInternallyValid = T;  External anchor atom = 2\n"
                        "Link#  Intern_Anchor  External_Conn  (Internal_Conn)\n"
                        "   0             0             1              1\n"),
              0u)
        << text;
    EXPECT_NE(text.find("IsInternallyValid = T;  External anchor atom = -1\n(No links)\n"), std::string::npos)
        << text;
}

} // namespace
