#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "model/containers/ViewableModel.h"
#include "model/objects/AtomSet.h"
#include "tests/model/ModelCoreTestUtil.h"

using modeltest::Molecule;

namespace {

// Ethanol-like chain with a hydrogen on each end: h0 - c1 - c2 - o3 - h4, plus a ring c5-c6-c7 bonded to c2.
struct Chain {
    Molecule m;
    std::vector<Atom*> a;
    Chain() {
        for (const char* s : {"H", "C", "C", "O", "H", "C", "C", "C"})
            a.push_back(m.Add(s));
        m.Join(a[0], a[1]);
        m.Join(a[1], a[2]);
        m.Join(a[2], a[3]);
        m.Join(a[3], a[4]);
        m.Join(a[2], a[5]);
        m.Join(a[5], a[6]);
        m.Join(a[6], a[7]);
        m.Join(a[7], a[5]);
    }
};

// Refuses bonds to oxygen.
class NoOxygenSet : public AtomSet {
public:
    NoOxygenSet() : AtomSet(nullptr) {}
    bool AcceptBond(Bond* bond) const override {
        return !bond->GetAtom1()->IsOxygen() && !bond->GetAtom2()->IsOxygen();
    }
};

std::set<Atom*> Members(const AtomSet& set) {
    return std::set<Atom*>(set.GetMembers().begin(), set.GetMembers().end());
}

} // namespace

TEST(AtomSet, MembershipAndFills) {
    Chain c;
    AtomSet all(nullptr);
    all.AddConnected(c.a[0]);
    EXPECT_EQ(all.Size(), 8u);

    // A member put in beforehand is a barrier: the fill from o3 stops at c2 and does not add it twice.
    AtomSet side(nullptr);
    side.SetMember(c.a[2], true);
    side.AddConnected(c.a[3]);
    EXPECT_EQ(Members(side), (std::set<Atom*>{c.a[2], c.a[3], c.a[4]}));
    EXPECT_TRUE(side.Contains(c.a[4]));
    side.SetMember(c.a[4], false);
    EXPECT_FALSE(side.Contains(c.a[4]));

    // The fill asks the set's bond test; the full fill does not.
    NoOxygenSet noOxygen;
    noOxygen.AddConnected(c.a[0]);
    EXPECT_EQ(Members(noOxygen), (std::set<Atom*>{c.a[0], c.a[1], c.a[2], c.a[5], c.a[6], c.a[7]}));
    NoOxygenSet everything;
    everything.AddConnectedAll(c.a[0]);
    EXPECT_EQ(everything.Size(), 8u);
}

TEST(AtomSet, WalkerOverWorkMarks) {
    Chain c;
    for (Atom* atom : c.a)
        atom->workMark = 0;
    c.a[3]->workMark = 1; // already marked: not revisited, and the walk does not pass it
    c.a[0]->workMark = 1; // the caller marks the start
    AtomFloodWalker walker;
    walker.Push(c.a[0]);
    walker.Run(nullptr, nullptr);
    std::vector<int> marks;
    for (Atom* atom : c.a)
        marks.push_back(atom->workMark);
    EXPECT_EQ(marks, (std::vector<int>{1, 1, 1, 1, 0, 1, 1, 1}));

    // A bond filter keeps the walk out of the ring.
    for (Atom* atom : c.a)
        atom->workMark = 0;
    c.a[0]->workMark = 1;
    AtomFloodWalker filtered;
    filtered.Push(c.a[0]);
    filtered.RunWithFunction(
        [](Bond* b) { return b->GetAtom1()->GetIndex() < 5 && b->GetAtom2()->GetIndex() < 5; }, nullptr);
    marks.clear();
    for (Atom* atom : c.a)
        marks.push_back(atom->workMark);
    EXPECT_EQ(marks, (std::vector<int>{1, 1, 1, 1, 1, 0, 0, 0}));
}

TEST(AtomSet, ThreeOrFourAtomsBecomeAChain) {
    Molecule m;
    std::vector<Atom*> a;
    for (int i = 0; i < 4; ++i)
        a.push_back(m.Add("C"));
    using Pairs = std::set<std::pair<int, int>>;
    auto joinedBy = [&a](const Pairs& pairs) {
        return [&a, pairs](Atom* x, Atom* y) {
            const int i = static_cast<int>(std::find(a.begin(), a.end(), x) - a.begin());
            const int j = static_cast<int>(std::find(a.begin(), a.end(), y) - a.begin());
            return pairs.count({std::min(i, j), std::max(i, j)}) != 0;
        };
    };
    auto order = [&a](std::vector<int> idx) {
        std::vector<Atom*> out;
        for (int i : idx)
            out.push_back(a[i]);
        return out;
    };
    struct Case {
        const char* name;
        std::vector<int> input;
        Pairs joined;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {"chain kept", {0, 1, 2}, {{0, 1}, {1, 2}}, {0, 1, 2}},
        {"no closing pair kept", {0, 1, 2}, {{1, 2}}, {0, 1, 2}},
        {"first two swapped", {0, 1, 2}, {{0, 2}, {0, 1}}, {1, 0, 2}},
        {"last two swapped", {0, 1, 2}, {{0, 2}, {1, 2}}, {0, 2, 1}},
        {"four in a chain kept", {0, 1, 2, 3}, {{0, 1}, {1, 2}, {2, 3}}, {0, 1, 2, 3}},
        {"two atoms left alone", {1, 0}, {}, {1, 0}},
    };
    for (const Case& c : cases) {
        std::vector<Atom*> atoms = order(c.input);
        OrderAtomsAsChain(atoms, joinedBy(c.joined));
        EXPECT_EQ(atoms, order(c.expected)) << c.name;
    }

    // Selected bonds forming the path A2-A4-A1-A3: the result is a path through all four.
    const Pairs path = {{1, 3}, {0, 3}, {0, 2}};
    std::vector<Atom*> atoms = order({0, 1, 2, 3});
    OrderAtomsAsChain(atoms, joinedBy(path));
    const auto joined = joinedBy(path);
    EXPECT_TRUE(joined(atoms[0], atoms[1]) && joined(atoms[1], atoms[2]) && joined(atoms[2], atoms[3]));
    // Without any path the list stays a permutation of the four.
    atoms = order({0, 1, 2, 3});
    OrderAtomsAsChain(atoms, joinedBy({{0, 1}}));
    EXPECT_EQ(std::set<Atom*>(atoms.begin(), atoms.end()), std::set<Atom*>(a.begin(), a.end()));
}

TEST(AtomSet, SelectedAtomBufferShowsOnlyTheSelectionForItsLifetime) {
    ViewableModel model;
    std::vector<Atom*> a;
    const std::vector<std::uint8_t> visibility = {0, 1, 0,
                                                  1}; // atom 0 selected and hidden, 3 selected and shown
    for (std::uint8_t v : visibility) {
        Atom* atom = model.CreateAtom();
        atom->SetSymbol("C");
        atom->GetDisplayProperties().visibility = v;
        a.push_back(atom);
    }
    model.SelectAtom(a[0], true);
    model.SelectAtom(a[3], true);
    auto visibilities = [&a] {
        std::vector<std::uint8_t> out;
        for (Atom* atom : a)
            out.push_back(atom->GetDisplayProperties().visibility);
        return out;
    };
    {
        SelectedAtomBuffer buffer(&model, true, true);
        EXPECT_EQ(visibilities(), (std::vector<std::uint8_t>{1, 0, 0, 1}));
        EXPECT_EQ(buffer.GetSaved().size(), 2u);     // only the atoms it changed
        a[2]->GetDisplayProperties().visibility = 1; // a later edit of an atom the buffer left alone
    }
    EXPECT_EQ(visibilities(), (std::vector<std::uint8_t>{0, 1, 1, 1}));

    {
        SelectedAtomBuffer onlyShow(&model, false, true);
        EXPECT_EQ(visibilities(), (std::vector<std::uint8_t>{1, 1, 1, 1}));
    }
    EXPECT_EQ(visibilities()[0], 0);
}
