/*
 * Checks the molecule as a container of atom and bond slots and as the owner of results computed
 * from them. Slots are filled, emptied, replaced and resized first, then copies are compared with
 * their source. The cache tests ask for a result twice and compare pointers to see that it was
 * built once, edit the molecule, and look for the result again. A result refers back to its
 * molecule, so copying and swapping must also set that link. The recursion test shares two global
 * pointers and the error hook, which have to be set before the request and cleared after it.
 */
#include "chemcore/objects/mkMolecule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkVal.h"
#include "chemcore/perception/mkPercep.h"
#include "chemcore/perception/mkTautomer.h"
#include "chemcore/rgroup/mkRGroup.h"
#include "chemcore/stereo/mkGraphicalStereo.h"
#include "chemcore/stereo/mkStereo.h"
#include "mkMoleculeTestSupport.h"

namespace {

// Asks the target molecule for one of its perceptions from inside the next error made, once: an error made
// while a perception is being built asks for it again from inside the build.
mkMolecule* g_target = nullptr;
// A plain function pointer next to a plain global, because the error hook is a bare function and
// can carry no context of its own.
void (*g_ask)(mkMolecule&) = nullptr;
void AskFromInsideTheError(mkErr*) {
    // Taken off first: the request below makes an error of its own, which would call this hook
    // again and never end.
    mkErrCreatedHook = nullptr;
    g_ask(*g_target);
}

// Ethane and ethylene with a delocalised-system atom over one bond of each: the delocalisation perception
// finds the system's bonds disjoint, an error it makes while it is being built.
mkMolecule DisjointDelocalisedSystem() {
    mkMolecule mol;
    BuildMolecule(mol, {6, 6, 6, 6}, {{0, 1, kmkOrderSingle}, {2, 3, kmkOrderDouble}});
    // Bonds 0-1 and 2-3 share no atom. Adding the system succeeds all the same; the error arises
    // only when the delocalisation is perceived.
    mol.AddDelocSystem(SetOf({0, 1}, 2), 0, kmkErrDest_Throw);
    return mol;
}

// Atoms 0 to 2 are plain and atom 3 is a list of elements 7 and 8; bonds 0 and 1 are plain and
// bond 2, from 0 to 3, allows order 1 or 2. Tests rely on these numbers to reach a plain or a
// query object.
mkMolecule MakeEthanolWithQueries() {
    mkMolecule mol;
    mol.AppendAtom(mkNewAtom(6, 0, 0, 0));
    mol.AppendAtom(mkNewAtom(6, 1.5, 0, 0));
    mol.AppendAtom(mkNewAtom(8, 2.0, 1.0, 0));
    auto* query = new mkQueryAtom(kmkElemList);
    mkSet list(219);
    list.SetMember(7);
    list.SetMember(8);
    query->SetElementList(list);
    mol.AppendAtom(query);
    mol.AppendBond(mkNewBond(0, 1, kmkOrderSingle));
    mol.AppendBond(mkNewBond(1, 2, kmkOrderSingle));
    auto* qbond = new mkQueryBond(0, 3, kmkOrderList);
    qbond->m_qOrders.SetMember(1);
    qbond->m_qOrders.SetMember(2);
    mol.AppendBond(qbond);
    return mol;
}

} // namespace

TEST(mkMoleculeContainer, NewMoleculeIsEmpty) {
    // Being const, it shows that these questions can be asked without changing the molecule.
    const mkMolecule mol;
    EXPECT_EQ(mol.GetNA(), 0);
    EXPECT_EQ(mol.GetNB(), 0);
    EXPECT_TRUE(mol.m_name.empty());
    EXPECT_EQ(mol.MolFlags, 0u);
    EXPECT_EQ(mol.GetObjectType(), kmkTypeMolecule);
    EXPECT_FALSE(mol.IsReaction());
    EXPECT_FALSE(mol.HasAtomMap());
    EXPECT_EQ(mol.GetMappedAtom(3), -1);
    EXPECT_TRUE(mol.IsReactionCenterPerceived());
    // A side number with no meaning, such as 7, gets an empty set like the valid ones and not an
    // error.
    for (int side : {0, 1, 7}) {
        EXPECT_TRUE(mol.GetSideAtoms(side).IsEmpty());
        EXPECT_TRUE(mol.GetSideBonds(side).IsEmpty());
        EXPECT_TRUE(mol.GetCenterAtoms(side).IsEmpty());
        EXPECT_TRUE(mol.GetCenterBonds(side).IsEmpty());
    }
    EXPECT_TRUE(mol.GetMappedAtoms(0).IsEmpty());
    EXPECT_EQ(mkEmptyMolecule().GetNA(), 0);
}

TEST(mkMoleculeContainer, SlotEditsOfEveryKind) {
    mkMolecule mol = MakeEthanolWithQueries();
    ASSERT_EQ(mol.GetNA(), 4);
    ASSERT_EQ(mol.GetNB(), 3);
    EXPECT_TRUE(mol.GetAtom(3)->IsQuery());
    EXPECT_TRUE(mol.GetBond(2)->IsQuery());
    EXPECT_EQ(mol.GetAtomXYZ(1).x, 1.5);
    // AtomXYZ gives a reference into the atom, so writing one coordinate changes the stored
    // position.
    mol.AtomXYZ(1).y = 4.0;
    EXPECT_EQ(mol.GetAtom(1)->GetXYZ().y, 4.0);

    // Deleting empties the slot and closes nothing: the count stays 4 and the other atoms keep
    // their numbers. Bond 1 still names atom 2 until it is deleted below.
    mol.DeleteAtom(2);
    EXPECT_EQ(mol.GetAtom(2), nullptr);
    mol.DeleteAtom(2); // an empty slot stays empty
    EXPECT_EQ(mol.GetNA(), 4);
    EXPECT_EQ(mol.GetAtom(2), nullptr);
    mol.DeleteBond(1);
    EXPECT_EQ(mol.GetBond(1), nullptr);

    // The call returns the new atom, not the one it replaced.
    mkAtom* nitrogen = mol.ReplaceAtom(0, mkNewAtom(7, 0, 0, 0));
    EXPECT_EQ(mol.GetAtom(0), nitrogen);
    mol.ReplaceBond(0, mkNewBond(0, 1, kmkOrderDouble));
    EXPECT_EQ(mol.GetBond(0)->m_order, kmkOrderDouble);

    // PutAtom hands the old occupant back to the caller.
    std::unique_ptr<mkAtom> taken(mol.GetAtom(1));
    // Unlike DeleteAtom, this doesn't destroy the occupant, so the caller must have taken hold of
    // it beforehand or it is lost.
    mol.PutAtom(1, nullptr);
    EXPECT_EQ(mol.GetAtom(1), nullptr);

    // Growing adds empty slots, not default atoms; the new entries read as null.
    mol.SetNumAtoms(6);
    EXPECT_EQ(mol.GetNA(), 6);
    EXPECT_EQ(mol.GetAtom(5), nullptr);
    // Shrinking drops the slots without destroying their occupants.
    std::unique_ptr<mkBond> dropped(mol.GetBond(2));
    mol.SetNumBonds(1);
    EXPECT_EQ(mol.GetNB(), 1);
}

TEST(mkMoleculeContainer, CopiesShareNothing) {
    mkMolecule mol = MakeEthanolWithQueries();
    mol.m_name = "ethanol";
    mol.MolFlags = kmkMolChiral;
    mol.m_constraints.emplace_back(-9);
    mol.m_constraints.back().m_basis[0] = 2;
    // The source needs a table of its own, or its absence from the plain clone would prove
    // nothing.
    ASSERT_NE(mol.GetAdj(), nullptr);

    std::unique_ptr<mkMolecule> clone(mol.Clone(0));
    EXPECT_EQ(clone->m_name, "ethanol");
    EXPECT_EQ(clone->MolFlags, kmkMolChiral);
    ASSERT_EQ(clone->GetNA(), 4);
    ASSERT_EQ(clone->m_constraints.size(), 1u);
    EXPECT_EQ(clone->m_constraints[0].m_basis[0], 2);
    EXPECT_EQ(clone->CachedAdj(), nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(clone->GetAtom(i), mol.GetAtom(i));
    EXPECT_TRUE(clone->GetAtom(3)->IsQuery());
    // The order list belongs to the query class alone, so finding it shows that the clone kept the
    // bond's real type and not just the members of a plain bond.
    EXPECT_TRUE(static_cast<const mkQueryBond*>(clone->GetBond(2))->m_qOrders.IsMember(2));

    std::unique_ptr<mkMolecule> withTable(mol.Clone(kmkCloneWithAdj));
    ASSERT_NE(withTable->CachedAdj(), nullptr);
    EXPECT_NE(withTable->CachedAdj(), mol.CachedAdj());
    // The copied table must point to the clone; a link to the source would be left dangling once
    // the source is gone.
    EXPECT_EQ(withTable->CachedAdj()->GetMolecule(), withTable.get());
    // Atom 1 has the neighbours 0 and 2 in bond order, so the one at index 1 is 2.
    EXPECT_EQ(withTable->CachedAdj()->GetNeighbor(1, 1), 2);
    // The flag copies what the source has already built and builds nothing more; no ring
    // information had been asked for.
    EXPECT_FALSE(withTable->HasRingInfo());
}

TEST(mkMoleculeContainer, ClearKeepsPlainFlagsOnly) {
    mkMolecule mol = MakeEthanolWithQueries();
    mol.m_name = "x";
    mol.m_constraints.emplace_back(-10);
    mol.MolFlags =
        kmkMolChiral | kmkMolValidated | kmkMolNormalized | kmkMolPerceived | kmkMolHasOpenValences;
    mol.Clear();
    EXPECT_EQ(mol.GetNA(), 0);
    EXPECT_EQ(mol.GetNB(), 0);
    EXPECT_TRUE(mol.m_name.empty());
    EXPECT_TRUE(mol.m_constraints.empty());
    // The validated, normalized and perceived marks say what was done to contents that no longer
    // exist, so they go. The other two stay although the atoms are gone.
    EXPECT_EQ(mol.MolFlags, kmkMolChiral | kmkMolHasOpenValences);
}

TEST(mkMoleculeCaches, EveryEditDropsTheCaches) {
    struct Edit {
        const char* name;
        void (*apply)(mkMolecule&);
    };
    const Edit edits[] = {
        {"append atom", [](mkMolecule& m) { m.AppendAtom(mkNewAtom(6, 0, 0, 0)); }},
        {"append bond", [](mkMolecule& m) { m.AppendBond(mkNewBond(0, 2, kmkOrderSingle)); }},
        {"grow atoms", [](mkMolecule& m) { m.SetNumAtoms(m.GetNA() + 1); }},
        {"shrink bonds",
         [](mkMolecule& m) {
             // The last bond is deleted before its slot is dropped, because shrinking the list
             // doesn't destroy what stands in it.
             m.DeleteBond(m.GetNB() - 1);
             m.SetNumBonds(m.GetNB() - 1);
         }},
        {"delete atom",
         [](mkMolecule& m) {
             // DeleteAtom is paired with an explicit call to drop the caches, so this entry tests
             // the pair and not DeleteAtom alone.
             m.DeleteAtom(2);
             m.InvalidatePerception();
         }},
        {"clear", [](mkMolecule& m) { m.Clear(); }},
    };
    for (const Edit& edit : edits) {
        // A fresh molecule for each edit, so one edit can't hide what the next fails to drop.
        mkMolecule mol = MakeEthanolWithQueries();
        mol.MolFlags = kmkMolValidated | kmkMolChiral;
        ASSERT_NE(mol.GetAlf(), nullptr) << edit.name;
        ASSERT_NE(mol.GetVal(), nullptr);
        ASSERT_TRUE(mol.HasAlf());
        edit.apply(mol);
        EXPECT_EQ(mol.CachedAdj(), nullptr) << edit.name;
        EXPECT_FALSE(mol.HasAlf()) << edit.name;
        EXPECT_FALSE(mol.HasRingInfo()) << edit.name;
        EXPECT_FALSE(mol.HasPercep()) << edit.name;
        // The validated mark has to go together with the caches, as it vouches for the molecule
        // before the edit; the chiral flag stays.
        EXPECT_EQ(mol.MolFlags, kmkMolChiral) << edit.name;
        // The caches are built again on request over the edited molecule.
        if (const mkAdj* rebuilt = mol.GetAdj(kmkErrDest_Discard, kmkErrDest_Discard, kmkAdj_SkipHoles)) {
            // Checked only if there is a table: after the atom deletion bond 1 still names the
            // emptied slot 2, and a null result is allowed there.
            EXPECT_EQ(rebuilt->GetNumAtoms(), mol.GetNA()) << edit.name;
        }
    }
    // Resizing to the present count is no edit.
    mkMolecule mol = MakeEthanolWithQueries();
    mkAdj* table = mol.GetAdj();
    mol.SetNumAtoms(mol.GetNA());
    mol.SetNumBonds(mol.GetNB());
    EXPECT_EQ(mol.CachedAdj(), table);
}

TEST(mkMoleculeCaches, TableIsBuiltOnceAndWarningsDeliveredOnce) {
    mkMolecule mol;
    // Bond 0 has atom 0 at both ends. That earns a warning and not an error, so a table is still
    // made.
    BuildMolecule(mol, {6, 6}, {{0, 0, 1}, {0, 1, 1}});
    mkErr* errors = nullptr;
    mkErr* warnings = nullptr;
    mkAdj* first = mol.GetAdj(mkHolderDest(errors), mkHolderDest(warnings), 0, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(errors, nullptr);
    ASSERT_NE(warnings, nullptr);
    EXPECT_NE(warnings->m_message.find("bonded to itself"), std::string::npos);
    // The holder must be empty before the second request, which has to return the cached table
    // without reporting the warning again.
    mkDeleteError(&warnings);
    EXPECT_EQ(mol.GetAdj(mkHolderDest(errors), mkHolderDest(warnings), 0, nullptr), first);
    EXPECT_EQ(warnings, nullptr);
    EXPECT_EQ(errors, nullptr);
}

TEST(mkMoleculeCaches, FailedTableHeadsTheChainWith2016) {
    mkMolecule mol;
    BuildMolecule(mol, {6, 6}, {{0, 5, 1}});
    mkErr* errors = nullptr;
    mkErr* warnings = nullptr;
    // Bond 0 names atom 5 in a list of two, which no table can represent. The holders receive the
    // errors in place of an exception, so the null result can be looked at.
    EXPECT_EQ(mol.GetAdj(mkHolderDest(errors), mkHolderDest(warnings), 0, nullptr), nullptr);
    ASSERT_NE(errors, nullptr);
    EXPECT_EQ(errors->m_code, kmkErrCouldNotMakeSense);
    // The general error stands first and the actual cause hangs behind it, so code that looks only
    // at the head doesn't see which check failed.
    ASSERT_NE(errors->m_next, nullptr);
    EXPECT_EQ(errors->m_next->m_code, kmkErrBondAtomNumber);
    EXPECT_EQ(errors->m_next->m_principal, 1);
    EXPECT_EQ(warnings, nullptr);
    // A failed build leaves nothing in the cache, so a later request tries again.
    EXPECT_EQ(mol.CachedAdj(), nullptr);
    mkDeleteError(&errors);

    // The usual destinations throw; every cache built over the table fails the same way.
    try {
        mol.GetVal();
        FAIL() << "no exception";
    } catch (const mkErr2& e) {
        EXPECT_EQ(e.GetError()->m_code, kmkErrCouldNotMakeSense);
    }
    EXPECT_THROW(mol.GetAlf(), mkErr2);

    // The check repairs what it can and answers whether a table exists.
    mkMolecule holes;
    BuildMolecule(holes, {6, -1, 6}, {{0, 2, 1}});
    mkErr* report = nullptr;
    EXPECT_TRUE(holes.CheckConnectionTable(4, mkHolderDest(report)));
    ASSERT_NE(report, nullptr);
    EXPECT_NE(report->m_message.find("missing"), std::string::npos);
    // The hole was filled with an atom, so this check can change the molecule it is given.
    EXPECT_NE(holes.GetAtom(1), nullptr);
    mkDeleteError(&report);
    // A bond to an atom number outside the list can't be repaired, so the answer is false and the
    // report holds errors.
    EXPECT_FALSE(mol.CheckConnectionTable(0, mkHolderDest(report)));
    EXPECT_NE(report, nullptr);
    mkDeleteError(&report);
}

TEST(mkMoleculeCaches, PerceptionResultsAreBuiltOnFirstRequestAndDroppedByEdits) {
    mkMolecule mol = MakeEthanolWithQueries();
    mol.Dump();
    // Dump must not trigger a perception, or writing a molecule out would change its state.
    EXPECT_FALSE(mol.HasPercep());
    mkPercep* percep = mol.GetPercep();
    ASSERT_NE(percep, nullptr);
    // The same pointer on a second request means the result was kept and not built again; the
    // requests below are checked in the same way.
    EXPECT_EQ(mol.GetPercep(), percep);
    EXPECT_TRUE(mol.HasPercep());
    mkSymmetry* symmetry = mol.GetSymmetry(0, 0);
    ASSERT_NE(symmetry, nullptr);
    EXPECT_EQ(mol.GetSymmetry(0, 0), symmetry);
    mkGraphicalStereo* graphical = mol.GetGraphicalStereo();
    ASSERT_NE(graphical, nullptr);
    EXPECT_EQ(mol.GetGraphicalStereo(), graphical);
    mkStereo* stereo = mol.GetStereo();
    ASSERT_NE(stereo, nullptr);
    EXPECT_EQ(mol.GetStereo(), stereo);
    mkTautomerAnalysis* tautomers = mol.GetTautomerAnalysis(false);
    ASSERT_NE(tautomers, nullptr);
    EXPECT_EQ(mol.GetTautomerAnalysis(false), tautomers);
    mkRGroupTable* rgroups = mol.GetRGroupTable();
    ASSERT_NE(rgroups, nullptr);
    EXPECT_EQ(mol.GetRGroupTable(), rgroups);
    ASSERT_NE(mol.GetRingInfo(), nullptr);
    EXPECT_TRUE(mol.HasRingInfo());
    std::unique_ptr<mkMolecule> clone(mol.Clone(kmkCloneWithAdj));
    // The adjacency flag brings the ring information along now that the source has it, but not the
    // perception.
    EXPECT_TRUE(clone->HasRingInfo());
    EXPECT_FALSE(clone->HasPercep());
    EXPECT_NE(clone->CachedRGroupTable(), nullptr) << "the R-group table is contents, not a cache";
    mol.AppendAtom(mkNewAtom(1, 0, 0, 0));
    EXPECT_FALSE(mol.HasPercep());
    EXPECT_FALSE(mol.HasRingInfo());
    // The same edit that drops the perception and the ring information leaves the R-group table as
    // the very same object.
    EXPECT_EQ(mol.CachedRGroupTable(), rgroups);
}

TEST(mkMoleculeCaches, AskingForAPerceptionWhileItIsBeingBuiltThrowsAtOnce) {
    // The names are more than labels: each must occur in the message of the error that its request
    // raises.
    const struct {
        const char* name;
        void (*ask)(mkMolecule&);
    } cases[] = {
        {"perception", [](mkMolecule& m) { m.GetPercep(); }},
        // The stereo perception builds the delocalisation perception first, which makes the error.
        {"stereo", [](mkMolecule& m) { m.GetStereo(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mkMolecule mol = DisjointDelocalisedSystem();
        g_target = &mol;
        g_ask = c.ask;
        mkErrCreatedHook = &AskFromInsideTheError;
        const auto start = std::chrono::steady_clock::now();
        try {
            // The path is the request, the build, the error about the disjoint system, the hook,
            // and the same request again, which must throw out through the unfinished build.
            c.ask(mol);
            ADD_FAILURE() << "no exception";
        } catch (const mkErr2& e) {
            EXPECT_EQ(e.GetError()->m_code, kmkErrRecursing);
            EXPECT_NE(e.GetError()->m_message.find(c.name), std::string::npos) << e.GetError()->m_message;
        }
        // Cleared here too in case no error was made; a hook left behind would fire in a later
        // test with a pointer to a destroyed molecule.
        mkErrCreatedHook = nullptr;
        // The bound catches a refusal that comes only after a wait or after many nested rounds.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
        // The exception leaves through code that had marked itself as busy. A mark left standing
        // would make every later request look recursive.
        EXPECT_FALSE(mol.GetVal()->m_busy);
        EXPECT_FALSE(mol.HasPercep());
        // The marks are put back: a later request builds.
        EXPECT_NE(mol.GetStereo(), nullptr);
        // The stereo perception builds this one on its way, and it is kept although its own build
        // makes the disjoint-system error.
        EXPECT_TRUE(mol.HasPercep());
    }
}

TEST(mkMoleculeCaches, SwapMovesAndRebindsTheCaches) {
    mkMolecule a = MakeEthanolWithQueries();
    mkMolecule b;
    // This molecule has no caches, so after the swap the other one must have none either.
    BuildMolecule(b, {8}, {});
    a.m_name = "a";
    mkAdj* table = a.GetAdj();
    mkAlf* alf = a.GetAlf();
    mkVal* val = a.GetVal();
    mkPercep* percep = a.GetPercep();
    mkGraphicalStereo* graphical = a.GetGraphicalStereo();
    mkStereo* stereo = a.GetStereo();
    mkTautomerAnalysis* tautomers = a.GetTautomerAnalysis(false);
    a.Swap(b);
    EXPECT_EQ(a.GetNA(), 1);
    EXPECT_EQ(b.GetNA(), 4);
    EXPECT_EQ(b.m_name, "a");
    EXPECT_EQ(b.CachedAdj(), table);
    // The table moves without being rebuilt, so its link must change too. Left on a, it would
    // describe four atoms while pointing to a molecule with one.
    EXPECT_EQ(table->GetMolecule(), &b);
    EXPECT_EQ(val->GetMolecule(), &b);
    // GetAlf would build a new object if the old one had been lost, so the equal pointer shows
    // that the cached one came along.
    EXPECT_EQ(b.GetAlf(), alf);
    EXPECT_EQ(a.CachedAdj(), nullptr);
    EXPECT_EQ(b.GetPercep(), percep);
    EXPECT_EQ(percep->GetMolecule(), &b);
    EXPECT_EQ(b.GetGraphicalStereo(), graphical);
    EXPECT_EQ(graphical->m_pMolecule, &b);
    EXPECT_EQ(b.GetStereo(), stereo);
    EXPECT_EQ(stereo->m_pMolecule, &b);
    EXPECT_EQ(b.GetTautomerAnalysis(false), tautomers);
    EXPECT_FALSE(a.HasPercep());
}
