#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GroupTestModel.h"
#include "model/containers/ModelObjectSet.h"
#include "model/records/ModelFileRecord.h"

namespace {

ModelGroup* NewGroup(ModelGroupHierarchy& tree, ModelGroup* parent, const std::string& name,
                     const std::string& label = "") {
    auto* group = new ModelGroup(&tree, parent, name, label);
    parent->AddChild(group);
    return group;
}

void Unbond(GroupTestModel& m, Atom* a, Atom* b) {
    Bond* bond = FindBondBetween(a, b);
    ASSERT_NE(bond, nullptr);
    m.model.RemoveBond(bond);
}

TEST(FragmentPerceptionTest, ComponentsBecomeFragmentsLargestFirst) {
    GroupTestModel m;
    m.Chain({"C", "C", "C"});                                          // 1-3
    std::vector<Atom*> ring = m.Chain({"C", "C", "C", "C", "C", "C"}); // 4-9
    m.Join(ring.back(), ring.front());
    Atom* lone = m.Add("N"); // 10
    m.Perceive();
    const std::string picture = "Main [<Fragment 1>(4,5,6,7,8,9) <Fragment 2>(1,2,3) <Fragment 3>(10)]";
    EXPECT_EQ(m.DescribeMain(), picture);
    EXPECT_FALSE(m.Tree().AreFragmentsDirty());
    ModelFragment* ringFragment = m.FragmentLabelled("1");
    ASSERT_NE(ringFragment, nullptr);
    EXPECT_EQ(lone->GetFragment(), m.FragmentLabelled("3"));
    EXPECT_EQ(ringFragment->GetFirstSerialNumber(), 4);

    // Without a new mark the run does nothing; with one it finds the same fragments again.
    m.Tree().UpdateFragments();
    m.Perceive();
    EXPECT_EQ(m.DescribeMain(), picture);
    EXPECT_EQ(m.FragmentLabelled("1"), ringFragment);
}

// Pieces of one size are numbered by their lowest serial number and, where serial numbers repeat (the models
// of one file), by their atoms' places; serial numbers close together or far apart.
TEST(FragmentPerceptionTest, EqualPiecesAreNumberedBySerialNumberThenPlace) {
    for (const int far : {0, 1000000}) {
        GroupTestModel m;
        const std::vector<Atom*> a = m.Chain({"C", "C"}), b = m.Chain({"C", "C"}), c = m.Chain({"C", "C"});
        const int serials[][2] = {{5, 6 + far}, {2, 1}, {5, 6}};
        for (int k = 0; k < 2; ++k) {
            a[static_cast<std::size_t>(k)]->SetSerialNumber(serials[0][k]);
            b[static_cast<std::size_t>(k)]->SetSerialNumber(serials[1][k]);
            c[static_cast<std::size_t>(k)]->SetSerialNumber(serials[2][k]);
        }
        m.Perceive();
        EXPECT_EQ(b[0]->GetFragment(), m.FragmentLabelled("1")) << far;
        EXPECT_EQ(a[0]->GetFragment(), m.FragmentLabelled("2")) << far;
        EXPECT_EQ(c[1]->GetFragment(), m.FragmentLabelled("3")) << far;
    }
}

TEST(FragmentPerceptionTest, RemovingABridgingAtomSplitsTheFragment) {
    GroupTestModel m;
    std::vector<Atom*> big = m.Chain({"C", "C", "C", "C", "C", "C", "C", "C", "C", "C"}); // 1-10
    Atom* bridge = m.Add("C");                                                            // 11
    std::vector<Atom*> small = m.Chain({"C", "C", "C"});                                  // 12-14
    m.Join(big.back(), bridge);
    m.Join(bridge, small.front());
    m.Perceive();
    ASSERT_EQ(m.Tree().CountFragments(), 1);
    ModelFragment* fragment = m.Fragments().front();
    fragment->SetName("LIG");
    fragment->SetLabel("4");

    m.model.RemoveAtom(bridge); // two bonds, no ring: marks the fragments dirty
    EXPECT_TRUE(m.Tree().AreFragmentsDirty());
    m.Tree().UpdateFragments();
    m.Tree().UpdateBondParents();
    EXPECT_EQ(m.DescribeMain(), "Main [<LIG 4.1>(12,13,14) <LIG 4>(1,2,3,4,5,6,7,8,9,10)]");
    EXPECT_EQ(big.front()->GetFragment(), fragment); // the larger piece keeps the fragment object
}

TEST(FragmentPerceptionTest, WaterLikePiecesGoToTheSolventGroup) {
    struct Case {
        std::vector<const char*> symbols;
        bool solvent;
    };
    const Case cases[] = {
        {{"O", "H", "H"}, true}, {{"H", "O", "H", "H"}, false}, {{"N"}, false}, {{"O"}, true},
        {{"O", "O"}, true},      {{"O", "C"}, false},
    };
    for (const Case& c : cases) {
        GroupTestModel m;
        std::vector<Atom*> atoms = m.Chain(c.symbols);
        m.Perceive();
        ModelFragment* fragment = atoms.front()->GetFragment();
        ASSERT_NE(fragment, nullptr);
        EXPECT_EQ(fragment->IsSolvent(), c.solvent) << c.symbols.size();
        EXPECT_EQ(fragment->GetParent()->GetName(), c.solvent ? "Solvent" : "Main");
        std::vector<ModelFragment*> solvent;
        m.Tree().GetSolventFragments(solvent);
        EXPECT_EQ(solvent.size(), c.solvent ? 1u : 0u);
    }
}

TEST(FragmentPerceptionTest, BondsFollowTheAtomsThatMoved) {
    GroupTestModel m;
    std::vector<Atom*> a = m.Chain({"C", "C", "C", "C"}); // 1-4
    m.Perceive();
    ModelFragment* fragment = a.front()->GetFragment();
    ModelGroup* first = NewGroup(m.Tree(), fragment, "GLY", "1");
    ModelGroup* second = NewGroup(m.Tree(), fragment, "ALA", "2");
    for (Atom* atom : {a[0], a[1]})
        fragment->MoveChild(atom, first);
    m.Tree().UpdateBondParents();
    ASSERT_EQ(FindBondBetween(a[0], a[1])->GetParent(), first);

    // Only the later atom of the first bond moves, so its earlier atom waits for nothing; both atoms of the
    // last bond move.
    first->MoveChild(a[1], second);
    for (Atom* atom : {a[2], a[3]})
        fragment->MoveChild(atom, second);
    m.Tree().UpdateBondParents();
    EXPECT_EQ(FindBondBetween(a[0], a[1])->GetParent(), fragment);
    EXPECT_EQ(FindBondBetween(a[1], a[2])->GetParent(), second);
    EXPECT_EQ(FindBondBetween(a[2], a[3])->GetParent(), second);
    for (const Atom* atom : a)
        EXPECT_FALSE(atom->AreBondParentsPending());
}

TEST(FragmentPerceptionTest, JoinedFragmentsKeepTheirGroupsAndSplitAgain) {
    GroupTestModel m;
    std::vector<Atom*> a = m.Chain({"C", "C", "C"}); // 1-3
    std::vector<Atom*> b = m.Chain({"N", "N"});      // 4-5
    m.Perceive();
    ModelFragment* keep = a.front()->GetFragment();
    ModelFragment* gone = b.front()->GetFragment();
    keep->SetName("LIG");
    ModelGroup* residue = NewGroup(m.Tree(), gone, "GLY", "7");
    for (Atom* atom : b)
        gone->MoveChild(atom, residue);
    m.Tree().UpdateBondParents();

    Bond* link = m.Join(a.back(), b.front());
    m.Perceive();
    EXPECT_EQ(m.DescribeMain(), "Main [<LIG 1>(1,2,3)[GLY 7(4,5)]]");
    EXPECT_EQ(b.front()->GetFragment(), keep);
    // Bonds sit under the lowest group their atoms share.
    EXPECT_EQ(FindBondBetween(b[0], b[1])->GetParent()->GetFullName(), "GLY 7");
    EXPECT_EQ(link->GetParent(), keep);
    EXPECT_EQ(FindBondBetween(a[0], a[1])->GetParent(), keep);

    // Split again: the smaller piece is named after the fragment that kept the larger one.
    Unbond(m, a.back(), b.front());
    m.Perceive();
    EXPECT_EQ(m.DescribeMain(), "Main [<LIG 1.1>[GLY 7(4,5)] <LIG 1>(1,2,3)]");
    EXPECT_EQ(a.front()->GetFragment(), keep);
}

// A piece split off a chain (an alternate location of a residue, unbonded from the rest) keeps the chain's
// colours, and its part of a residue the residue's, so that colouring by chain or group draws it as before.
TEST(FragmentPerceptionTest, APieceSplitOffKeepsTheColoursOfItsFragmentAndGroups) {
    GroupTestModel m;
    std::vector<Atom*> chain = m.Chain({"C", "C", "C", "C", "C"}); // 1-5
    Atom* bridge = m.Add("C");                                     // 6
    std::vector<Atom*> piece = m.Chain({"O", "N"});                // 7-8
    m.Join(chain.back(), bridge);
    m.Join(bridge, piece.front());
    m.Perceive();
    ModelFragment* fragment = chain.front()->GetFragment();
    fragment->SetName("Chain");
    fragment->SetLabel("A");
    const RGBBytes chainColour{255, 68, 0}, residueColour{200, 100, 50};
    fragment->GetOwnDisplayProperties().color = fragment->GetOwnDisplayProperties().defaultColor =
        chainColour;
    ModelGroup* residue = NewGroup(m.Tree(), fragment, "GLU", "5");
    residue->GetOwnDisplayProperties().color = residue->GetOwnDisplayProperties().defaultColor =
        residueColour;
    for (Atom* atom : piece)
        fragment->MoveChild(atom, residue);
    m.Tree().UpdateBondParents();

    m.model.RemoveAtom(bridge);
    m.Perceive();
    ModelFragment* split = piece.front()->GetFragment();
    ASSERT_NE(split, fragment);
    EXPECT_EQ(split->GetFullName(), "Chain A.1");
    EXPECT_EQ(split->GetOwnDisplayProperties().color, chainColour);
    EXPECT_EQ(split->GetOwnDisplayProperties().defaultColor, chainColour);
    ModelGroup* mirrored = piece.front()->GetParent();
    ASSERT_NE(mirrored, residue);
    EXPECT_EQ(mirrored->GetFullName(), "GLU 5");
    EXPECT_EQ(mirrored->GetOwnDisplayProperties().color, residueColour);
    EXPECT_EQ(mirrored->GetOwnDisplayProperties().defaultColor, residueColour);
}

TEST(FragmentPerceptionTest, APieceTouchingTwoFragmentsThatKeepsNeitherGetsANewNumber) {
    GroupTestModel m;
    std::vector<Atom*> f1 = m.Chain({"C", "C", "C", "C", "C", "C"}); // 1-6
    std::vector<Atom*> f2 = m.Chain({"C", "C", "C", "C", "C", "C"}); // 7-12
    m.Perceive();
    ASSERT_EQ(m.DescribeMain(), "Main [<Fragment 1>(1,2,3,4,5,6) <Fragment 2>(7,8,9,10,11,12)]");

    Unbond(m, f1[3], f1[4]);
    Unbond(m, f2[3], f2[4]);
    m.Join(f1[5], f2[4]);
    m.Perceive();
    EXPECT_EQ(m.DescribeMain(),
              "Main [<Fragment 1>(1,2,3,4) <Fragment 2>(7,8,9,10) <Fragment 3>(5,6,11,12)]");
}

TEST(FragmentPerceptionTest, NewAtomsAreNumberedAfterTheKeptFragments) {
    GroupTestModel m;
    m.Chain({"C", "C"}); // 1-2
    m.Perceive();
    m.Fragments().front()->SetLabel("5");
    m.Add("C");          // 3
    m.Chain({"N", "N"}); // 4-5
    m.Perceive();
    EXPECT_EQ(m.DescribeMain(), "Main [<Fragment 5>(1,2) <Fragment 6>(4,5) <Fragment 7>(3)]");

    // A model without atoms keeps no fragment and no empty group.
    GroupTestModel empty;
    empty.Tree().CreateFragment("", "", false);
    NewGroup(empty.Tree(), empty.Tree().CreateFragment("", "", true), "ALA", "1");
    empty.Perceive();
    EXPECT_EQ(empty.DescribeMain(), "Main ");
}

TEST(FragmentPerceptionTest, KeptFragmentsMoveBetweenMainAndSolventButStayInOtherGroups) {
    GroupTestModel m;
    std::vector<Atom*> water = m.Chain({"O", "H"}); // 1-2
    m.Perceive();
    ModelFragment* fragment = water.front()->GetFragment();
    EXPECT_TRUE(fragment->IsSolvent());

    Atom* carbon = m.Add("C"); // 3
    m.Join(water.front(), carbon);
    m.Perceive();
    EXPECT_EQ(water.front()->GetFragment(), fragment);
    EXPECT_EQ(fragment->GetParent(), m.Main());
    EXPECT_EQ(m.DescribeMain(), "Main [<Fragment 1>(1,2,3)]"); // the empty solvent group is pruned

    m.model.RemoveAtom(carbon);
    m.Perceive();
    EXPECT_EQ(fragment->GetParent()->GetName(), "Solvent");

    // Inside a molecule group the fragment stays, whatever it becomes.
    ModelGroup* molecule = NewGroup(m.Tree(), m.Main(), "MOL", "M001");
    fragment->GetParent()->MoveChild(fragment, molecule);
    m.Join(water.back(), m.Add("N"));
    m.Perceive();
    EXPECT_EQ(fragment->GetParent(), molecule);
    EXPECT_EQ(m.DescribeMain(), "Main [MOL M001[<Fragment 1>(1,2,4)]]");
}

TEST(FragmentPerceptionTest, GroupFragmentsByMoleculeNamesThemAfterTheFile) {
    GroupTestModel m;
    m.Chain({"C", "C"}); // 1-2, molecule X
    m.Add("N");          // 3, molecule X
    m.Add("C");          // 4, molecule Y
    m.Chain({"O", "C"}); // 5-6, molecule Z
    m.Perceive();

    ModelFileRecord record;
    record.moleculeNames = {""};
    record.atomMolecules = {0, 0, 0, 0, 0, 0};
    const std::string before = m.DescribeMain();
    m.Tree().GroupFragmentsByMolecule(record, 0, 0);
    EXPECT_EQ(m.DescribeMain(), before);

    record.moleculeNames = {"X", "Y", "Z"};
    // Indexes from the file are checked: an unknown molecule is skipped, atoms beyond the model end it.
    record.atomMolecules = {0, 0, 0, 1, 2, 2, 7, 0, 0};
    m.Tree().GroupFragmentsByMolecule(record, 0, 0);
    EXPECT_EQ(m.DescribeMain(), "Main [<Y M002>(4) <Z M003>(5,6) X M001[<Fragment 1>(1,2) <Fragment 2>(3)]]");
    ModelGroup* x = m.Tree().GetMainGroup();
    for (ModelObject* child : x->GetChildren()) {
        auto* group = dynamic_cast<ModelGroup*>(child);
        ASSERT_NE(group, nullptr);
        EXPECT_TRUE(group->GetMoleculeFlag()) << group->GetFullName();
    }
}

TEST(FragmentPerceptionTest, ARunInsideACommandIsUndoneWithIt) {
    GroupTestModel m;
    std::vector<Atom*> a = m.Chain({"C", "C", "C"});
    std::vector<Atom*> b = m.Chain({"N", "N"});
    m.Perceive();
    ModelGroup* residue = NewGroup(m.Tree(), b.front()->GetFragment(), "GLY", "7");
    for (Atom* atom : b)
        atom->GetParent()->MoveChild(atom, residue);
    m.Tree().UpdateBondParents();
    const std::string before = m.DescribeMain();

    m.Undo().BeginCommand("Bond");
    m.Join(a.back(), b.front());
    m.Perceive();
    m.Undo().EndCommand(false);
    const std::string joined = m.DescribeMain();
    EXPECT_EQ(joined, "Main [<Fragment 1>(1,2,3)[GLY 7(4,5)]]");

    m.Undo().Undo(1);
    EXPECT_EQ(m.DescribeMain(), before);
    EXPECT_EQ(FindBondBetween(a.back(), b.front()), nullptr);
    EXPECT_EQ(b.front()->GetFragment()->GetLabel(), "2");
    m.Undo().Redo(1);
    EXPECT_EQ(m.DescribeMain(), joined);
}

// Atoms appended to a model whose fragments are current get their fragments from the new atoms alone, as
// the whole-model perception makes them; an appended atom bonded to an old one, or fragments already due
// for perception, leave it to the whole-model run.
TEST(FragmentPerceptionTest, AppendedAtomsGetTheFragmentsTheWholeRunGives) {
    // Before: a named fragment, a record group of two fragments taken out of main and the solvent group
    // (left empty), then the appended pieces.
    auto build = [](GroupTestModel& m, bool withWater) {
        std::vector<Atom*> first = m.Chain({"C", "C", "C"}); // 1-3
        std::vector<Atom*> pair = m.Chain({"N", "C"});       // 4-5
        std::vector<Atom*> water = m.Chain({"O", "H"});      // 6-7
        m.Perceive();
        first.front()->GetFragment()->SetName("LIG");
        first.front()->GetFragment()->SetLabel("7");
        ModelGroup* record = NewGroup(m.Tree(), m.Main(), "MOL", "M001");
        m.Tree().MoveObject(pair.front()->GetFragment(), record);
        m.Tree().MoveObject(water.front()->GetFragment(), record);
        std::vector<Atom*> appended = m.Chain({"C", "C"}); // 8-9
        for (Atom* atom : m.Chain({"C", "O", "C", "C"}))
            appended.push_back(atom);   // 10-13
        appended.push_back(m.Add("N")); // 14
        if (withWater)
            for (Atom* atom : m.Chain({"O", "H", "H"}))
                appended.push_back(atom); // 15-17
        return appended;
    };
    for (const bool withWater : {false, true}) {
        SCOPED_TRACE(withWater ? "with water" : "without water");
        GroupTestModel fast, whole;
        const std::vector<Atom*> appended = build(fast, withWater);
        build(whole, withWater);
        ASSERT_TRUE(fast.Tree().AddFragmentsOfAppendedAtoms(appended));
        EXPECT_FALSE(fast.Tree().AreFragmentsDirty());
        whole.Perceive();
        EXPECT_EQ(fast.DescribeMain(), whole.DescribeMain());
        EXPECT_EQ(fast.DescribeMain(),
                  withWater ? "Main [<Fragment 10>(8,9) <Fragment 11>(14) <Fragment 8>(10,11,12,13) "
                              "<LIG 7>(1,2,3) MOL M001[<Fragment 2>(4,5) <Fragment 3>(6,7)] "
                              "Solvent [<Fragment 9>(15,16,17)]]"
                            : "Main [<Fragment 10>(14) <Fragment 8>(10,11,12,13) <Fragment 9>(8,9) "
                              "<LIG 7>(1,2,3) MOL M001[<Fragment 2>(4,5) <Fragment 3>(6,7)]]");
        for (Atom* atom : appended)
            for (int i = 0; i < atom->GetNumBonds(); ++i)
                EXPECT_EQ(atom->GetBond(i)->GetParent(), atom->GetFragment());
    }

    GroupTestModel bonded;
    std::vector<Atom*> old = bonded.Chain({"C", "C"});
    bonded.Perceive();
    const std::string before = bonded.DescribeMain();
    std::vector<Atom*> more = bonded.Chain({"N", "N"});
    bonded.Join(old.back(), more.front());
    EXPECT_FALSE(bonded.Tree().AddFragmentsOfAppendedAtoms(more));
    EXPECT_EQ(bonded.DescribeMain(), before);
    EXPECT_EQ(more.front()->GetFragment(), nullptr);

    GroupTestModel dirty;
    std::vector<Atom*> atoms = dirty.Chain({"C"});
    dirty.Tree().MarkFragmentsDirty();
    EXPECT_FALSE(dirty.Tree().AddFragmentsOfAppendedAtoms(atoms));
}

// Appends one after another, with what a reader does to the new fragments in between (relabelling them,
// which lowers or raises the highest fragment number, moving them into a record group, which leaves the
// solvent group empty, adding an empty group, deleting a group, taking a fragment out of main): each append
// numbers and prunes as the whole-model run does, though after the first it no longer walks the fragments
// already there.
TEST(FragmentPerceptionTest, SuccessiveAppendsNumberAndPruneAsTheWholeRunDoes) {
    using Edit = void (*)(GroupTestModel&, const std::vector<Atom*>&);
    const Edit edits[] = {
        [](GroupTestModel&, const std::vector<Atom*>& made) {
            made.front()->GetFragment()->SetLabel("M001");
        },
        [](GroupTestModel& m, const std::vector<Atom*>& made) {
            ModelGroup* record = NewGroup(m.Tree(), m.Main(), "MOL", "M002");
            std::vector<ModelFragment*> water;
            m.Tree().GetSolventFragments(water);
            for (ModelFragment* fragment : water)
                m.Tree().MoveObject(fragment, record);
            for (Atom* atom : made)
                if (atom->GetFragment()->GetParent() != record)
                    m.Tree().MoveObject(atom->GetFragment(), record);
        },
        [](GroupTestModel&, const std::vector<Atom*>& made) { made.back()->GetFragment()->SetLabel("40"); },
        [](GroupTestModel& m, const std::vector<Atom*>&) { NewGroup(m.Tree(), m.Main(), "Empty", "5"); },
        [](GroupTestModel& m, const std::vector<Atom*>&) {
            ModelGroup* gone = NewGroup(m.Tree(), m.Main(), "Gone", "60");
            NewGroup(m.Tree(), gone, "Inner", "61");
            m.Tree().DiscardGroup(gone);
        },
        [](GroupTestModel& m, const std::vector<Atom*>&) { m.FragmentLabelled("40")->SetLabel("M003"); },
        [](GroupTestModel& m, const std::vector<Atom*>&) {
            ModelFragment* away = m.Tree().CreateFragment("Away", "90", false); // out of main again at once
            m.Tree().MoveObject(away, m.Tree().GetRoot());
        },
    };
    GroupTestModel fast, whole;
    std::vector<Atom*> made[2];
    auto append = [&](bool water) {
        for (int side = 0; side < 2; ++side) {
            GroupTestModel& m = side == 0 ? fast : whole;
            made[side] = m.Chain({"C", "N", "C"});
            if (water)
                for (Atom* atom : m.Chain({"O", "H", "H"}))
                    made[side].push_back(atom);
            made[side].push_back(m.Add("S"));
        }
        ASSERT_TRUE(fast.Tree().AddFragmentsOfAppendedAtoms(made[0]));
        whole.Perceive();
        ASSERT_EQ(fast.DescribeMain(), whole.DescribeMain());
    };
    for (GroupTestModel* m : {&fast, &whole}) {
        m->Chain({"C", "C"});
        m->Perceive();
    }
    int round = 0;
    for (const Edit edit : edits) {
        SCOPED_TRACE(++round);
        append(round != 3); // no water after the solvent group was emptied, so that it goes
        edit(fast, made[0]);
        edit(whole, made[1]);
        ASSERT_EQ(fast.DescribeMain(), whole.DescribeMain());
    }
    append(true);
    const std::string picture = fast.DescribeMain();
    EXPECT_NE(picture.find("<Fragment 41>"), std::string::npos) << picture;
    EXPECT_EQ(picture.find("Empty"), std::string::npos) << picture;
    EXPECT_EQ(picture.find("Gone"), std::string::npos) << picture;
}

} // namespace
