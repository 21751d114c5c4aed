// End to end on a live viewable model: a small peptide (ALA-PHE-GLY, the phenyl ring on PHE) with a water
// molecule hydrogen-bonded to the last amide hydrogen is built into fragments and residue groups, visited,
// ring-perceived, searched for hydrogen bonds and for its chain, then edited in several undo commands that
// are undone and redone step by step back to identical states, and finally destroyed with the removed atom
// still held by the history.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "GroupTestModel.h"
#include "model/geometry/HBondManager.h"
#include "model/geometry/RingPerception.h"
#include "model/groups/BioChain.h"
#include "model/groups/BioChainManager.h"
#include "model/groups/BioUnit.h"

namespace {

// Every destroyed atom, so that the test can show that each one goes exactly once.
std::multiset<const void*> g_destroyedAtoms;

class TrackedAtom : public Atom {
public:
    ~TrackedAtom() override { g_destroyedAtoms.insert(this); }
};

// The residue groups the macromolecule readers would list, so that chains are perceived from them.
class ResidueListHierarchy : public ModelGroupHierarchy {
public:
    using ModelGroupHierarchy::ModelGroupHierarchy;
    const std::vector<ModelGroup*>& GetResidueGroups(ModelGroup*) override { return residues; }
    std::vector<ModelGroup*> residues;
};

class ScenarioModel : public ViewableModel {
public:
    ScenarioModel() {
        m_undo.DiscardHistory();
        m_hierarchy = std::make_unique<ResidueListHierarchy>(this);
        m_hierarchy->Initialize();
        InitRootDisplayProperties();
    }
    ResidueListHierarchy& Tree() { return static_cast<ResidueListHierarchy&>(*m_hierarchy); }
};

// Counts the objects of the tree by kind, walking into every group.
class KindCounter : public ModelObjectVisitor {
public:
    int VisitFragment(ModelFragment& fragment) override {
        ++fragments;
        Children(fragment);
        return 0;
    }
    int VisitGroup(ModelGroup& group) override {
        ++groups;
        Children(group);
        return 0;
    }
    int VisitAtom(Atom& atom) override {
        atoms.insert(&atom);
        ++atomVisits;
        return 0;
    }
    int VisitBond(Bond& bond) override {
        bonds.insert(&bond);
        ++bondVisits;
        return 0;
    }
    int fragments = 0, groups = 0, atomVisits = 0, bondVisits = 0;
    std::set<const Atom*> atoms;
    std::set<const Bond*> bonds;

private:
    void Children(ModelGroup& group) {
        for (ModelObject* child : std::vector<ModelObject*>(group.GetChildren()))
            child->Accept(*this);
    }
};

std::string BondKey(const Bond* bond) {
    int a = bond->GetAtom1()->GetSerialNumber(), b = bond->GetAtom2()->GetSerialNumber();
    if (a > b) std::swap(a, b);
    return std::to_string(a) + "-" + std::to_string(b);
}

// What an undo must bring back, keyed by serial numbers and group paths rather than addresses; the
// addresses ride along to show that the same objects come back.
struct Snapshot {
    // serial -> object, symbol, position, partial charge, parent path
    std::map<int, std::tuple<const Atom*, std::string, double, double, double, double, std::string>> atoms;
    // "s1-s2" -> object, type, parent path
    std::map<std::string, std::tuple<const Bond*, int, std::string>> bonds;
    // group path -> sorted members ("A<serial>", "B<s1-s2>", "G<full name>")
    std::map<std::string, std::vector<std::string>> groups;
    bool operator==(const Snapshot&) const = default;
};

std::string PathOf(const ModelGroup* group) {
    std::string path;
    for (; group; group = group->GetParent())
        path = "/" + group->GetFullName() + path;
    return path;
}

void SnapGroup(const ModelGroup* group, Snapshot& snap) {
    std::vector<std::string>& members = snap.groups[PathOf(group)];
    for (ModelObject* child : group->GetChildSet()) {
        if (auto* atom = dynamic_cast<Atom*>(child))
            members.push_back("A" + std::to_string(atom->GetSerialNumber()));
        else if (auto* bond = dynamic_cast<Bond*>(child))
            members.push_back("B" + BondKey(bond));
        else if (auto* sub = dynamic_cast<ModelGroup*>(child)) {
            members.push_back("G" + sub->GetFullName());
            SnapGroup(sub, snap);
        }
    }
    std::sort(members.begin(), members.end());
}

Snapshot Snap(ViewableModel& model) {
    Snapshot snap;
    for (const Atom* atom : model.GetAtoms()) {
        const Point3D& p = atom->GetXYZ();
        snap.atoms[atom->GetSerialNumber()] = {
            atom, atom->GetSymbol(), p.x, p.y, p.z, atom->GetPartialCharge(), PathOf(atom->GetParent())};
    }
    for (const Bond* bond : model.GetBonds())
        snap.bonds[BondKey(bond)] = {bond, bond->GetBondType(), PathOf(bond->GetParent())};
    SnapGroup(model.GetGroupHierarchy()->GetRoot(), snap);
    return snap;
}

std::vector<int> RingSizes(ViewableModel& model) {
    MarkRingsDirty(model);
    PerceiveRingAtoms(model);
    std::vector<int> sizes;
    for (Atom* atom : model.GetAtoms())
        if (atom->GetRingState() != 0) sizes.push_back(atom->GetRingSize());
    return sizes;
}

class ModelScenarioTest : public ::testing::Test {
protected:
    void SetUp() override { g_destroyedAtoms.clear(); }

    Atom* Add(ModelGroup* group, const char* symbol, const char* name, double x, double y, double z) {
        Atom* atom = new TrackedAtom;
        atom->SetSymbol(symbol);
        atom->nameText = name;
        atom->SetXYZ(x, y, z);
        atom->SetSerialNumber(++serial);
        model->AddAtom(atom);
        group->AddChild(atom);
        created.push_back(atom);
        return atom;
    }
    ModelGroup* Residue(ModelGroup* parent, const char* name, const char* label) {
        auto* group = new ModelGroup(&model->Tree(), parent, name, label);
        parent->AddChild(group);
        model->Tree().residues.push_back(group);
        return group;
    }

    std::unique_ptr<ScenarioModel> model = std::make_unique<ScenarioModel>();
    int serial = 0;
    std::vector<Atom*> created;

    // The peptide and the water, built outside any command.
    void BuildScene() {
        ResidueListHierarchy& tree = model->Tree();
        tree.MarkFragmentsDirty();
        tree.UpdateFragments(); // the empty model's perception, so that the hand-built tree stays as built

        // Residues 4 A apart along x, carbonyl O up (+z), amide H down (-z).
        peptide = tree.CreateFragment("", "", false);
        for (int i = 0; i < 3; ++i) {
            const double x = 4.0 * i;
            ModelGroup* g = Residue(peptide, names[i], std::to_string(i + 1).c_str());
            residues.push_back(g);
            Backbone b{Add(g, "N", " N  ", x, 0, 0), Add(g, "C", " CA ", x + 1.2, 0.8, 0),
                       Add(g, "C", " C  ", x + 2.4, 0, 0), Add(g, "O", " O  ", x + 2.4, 0, 1.2),
                       Add(g, "H", " H  ", x, 0, -1.0)};
            model->CreateBond(b.n, b.ca);
            model->CreateBond(b.ca, b.c);
            model->CreateBond(b.c, b.o)->SetBondType(kBondDouble);
            model->CreateBond(b.n, b.h);
            if (i > 0) model->CreateBond(bb.back().c, b.n);
            if (i == 0) {
                alaCB = Add(g, "C", " CB ", x + 1.2, 2.2, 0);
                model->CreateBond(b.ca, alaCB);
            } else if (i == 1) {
                Atom* cb = Add(g, "C", " CB ", x + 1.2, 2.2, 0);
                model->CreateBond(b.ca, cb);
                // Hexagon of radius 1.4 about (x + 1.2, 5.0), CG at the bottom.
                const char* ringNames[] = {" CG ", " CD1", " CE1", " CZ ", " CE2", " CD2"};
                const double dx[] = {0, 1.212, 1.212, 0, -1.212, -1.212};
                const double dy[] = {-1.4, -0.7, 0.7, 1.4, 0.7, -0.7};
                for (int k = 0; k < 6; ++k) {
                    ring[k] = Add(g, "C", ringNames[k], x + 1.2 + dx[k], 5.0 + dy[k], 0);
                    if (k > 0)
                        model->CreateBond(ring[k - 1], ring[k])
                            ->SetBondType(k % 2 ? kBondDouble : kBondSingle);
                }
                model->CreateBond(ring[5], ring[0])->SetBondType(kBondDouble);
                model->CreateBond(cb, ring[0]);
            } else {
                model->CreateBond(b.c, Add(g, "O", " OXT", x + 3.4, 0.6, 0));
            }
            bb.push_back(b);
        }
        // The water 2.0 below the last amide hydrogen, its hydrogens pointing away at 120 degrees.
        water = tree.CreateFragment("HOH", "", true);
        ow = Add(water, "O", " O  ", 8.0, 0, -3.0);
        hw1 = Add(water, "H", " H1 ", 8.83, 0, -3.48);
        hw2 = Add(water, "H", " H2 ", 7.17, 0, -3.48);
        model->CreateBond(ow, hw1);
        model->CreateBond(ow, hw2);
        tree.UpdateBondParents();
    }

    struct Backbone {
        Atom *n, *ca, *c, *o, *h;
    };
    static constexpr const char* names[] = {"ALA", "PHE", "GLY"};
    ModelFragment* peptide = nullptr;
    ModelFragment* water = nullptr;
    std::vector<Backbone> bb;
    std::vector<ModelGroup*> residues;
    Atom* ring[6] = {};
    Atom* alaCB = nullptr;
    Atom *ow = nullptr, *hw1 = nullptr, *hw2 = nullptr;
};

TEST_F(ModelScenarioTest, PeptideWithWaterIsPerceivedEditedUndoneRedoneAndDestroyed) {
    ResidueListHierarchy& tree = model->Tree();
    BuildScene();
    ASSERT_EQ(model->GetNumAtoms(), 27);
    ASSERT_EQ(model->GetNumBonds(), 26);
    ASSERT_EQ(model->GetUndoSystem().GetUndoCount(), 0u) << "building outside a command records nothing";

    // --- visit: every atom and bond once, filed in the groups ---
    KindCounter counter;
    tree.GetRoot()->Accept(counter);
    EXPECT_EQ(counter.fragments, 2);
    EXPECT_EQ(counter.groups, 6); // Root, Main, Solvent and the three residues
    EXPECT_EQ(counter.atomVisits, 27);
    EXPECT_EQ(counter.bondVisits, 26);
    EXPECT_EQ(counter.atoms, std::set<const Atom*>(model->GetAtoms().begin(), model->GetAtoms().end()));
    EXPECT_EQ(counter.bonds, std::set<const Bond*>(model->GetBonds().begin(), model->GetBonds().end()));
    EXPECT_EQ(ring[3]->GetParent(), residues[1]);
    EXPECT_EQ(FindBondBetween(bb[0].c, bb[1].n)->GetParent(), peptide) << "a peptide bond joins two residues";
    EXPECT_EQ(FindBondBetween(ring[0], ring[1])->GetParent(), residues[1]);

    // --- perceive: the 6-ring, the hydrogen bond, the chain ---
    auto checkPerception = [&](const char* state, const std::vector<int>& ringSizes, std::size_t hbonds) {
        SCOPED_TRACE(state);
        EXPECT_EQ(RingSizes(*model), ringSizes);
        HBondManager& manager = *model->GetHBondManager();
        manager.FindHBonds(HBondManager::kAllPairs);
        ASSERT_EQ(manager.GetHBonds().size(), hbonds);
        if (hbonds) {
            EXPECT_EQ(manager.GetHBonds()[0].hydrogen, bb[2].h);
            EXPECT_EQ(manager.GetHBonds()[0].acceptor, ow);
            EXPECT_EQ(manager.GetHBonds()[0].grade, 0);
        }
        manager.FindHBonds(HBondManager::kIntermolecular);
        EXPECT_EQ(manager.GetHBonds().size(), hbonds);
        manager.ClearHBonds();

        BioChainManager& chains = *model->GetBioChainManager();
        chains.BuildBiopolymers();
        ASSERT_EQ(chains.GetChains().size(), 1u);
        BioChain* chain = chains.GetChains()[0];
        ASSERT_EQ(chain->GetCount(), 3);
        EXPECT_EQ(chain->ownerGroup, peptide);
        for (int i = 0; i < 3; ++i) {
            auto* unit = dynamic_cast<AminoAcidUnit*>(chain->GetResidue(i));
            ASSERT_NE(unit, nullptr);
            EXPECT_EQ(unit->residueGroup, residues[i]);
            EXPECT_EQ(unit->residueType, GetResidueTypeIndex(names[i]));
            EXPECT_EQ(unit->ca, bb[i].ca);
            EXPECT_EQ(unit->n, bb[i].n);
        }
    };
    checkPerception("built", {6, 6, 6, 6, 6, 6}, 1);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(ring[k]->GetRingState(), 1);

    // --- edit in five commands, a snapshot after each ---
    UndoRedoSys3D& undo = model->GetUndoSystem();
    std::vector<Snapshot> states{Snap(*model)};
    auto command = [&](const char* name, auto edit) {
        ASSERT_TRUE(undo.BeginCommand(name));
        edit();
        ASSERT_TRUE(undo.EndCommand(false));
        states.push_back(Snap(*model));
        EXPECT_NE(states.back(), states[states.size() - 2]) << name << " changed nothing";
    };
    command("Move water", [&] {
        for (Atom* atom : {ow, hw1, hw2}) {
            model->WillMoveAtom(atom);
            Point3D p = atom->GetXYZ();
            p.z -= 5.0;
            atom->SetXYZ(p);
        }
    });
    command("Change atom", [&] {
        model->WillModifyAtom(alaCB);
        alaCB->SetSymbol("N");
        alaCB->SetPartialCharge(-0.375);
    });
    Atom* removed = ring[3];
    command("Delete", [&] { model->RemoveAtom(removed); });
    EXPECT_EQ(model->GetNumAtoms(), 26);
    EXPECT_EQ(model->GetNumBonds(), 24) << "the atom's two bonds went with it";
    EXPECT_TRUE(g_destroyedAtoms.empty()) << "the removed atom belongs to the undo action";
    command("Close ring", [&] { model->CreateBond(ring[2], ring[4]); });
    command("Regroup", [&] { tree.MoveObject(alaCB, residues[2]); });
    ASSERT_EQ(undo.GetUndoCount(), 5u);
    const Snapshot edited = states.back();
    EXPECT_EQ(std::get<6>(edited.atoms.at(alaCB->GetSerialNumber())), PathOf(residues[2]));
    checkPerception("edited", {5, 5, 5, 5, 5}, 0);

    // --- undo step by step to the built state, redo step by step to the edited one, twice ---
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (std::size_t k = states.size() - 1; k > 0; --k) {
            undo.Undo(1);
            EXPECT_EQ(Snap(*model), states[k - 1])
                << "after undoing step " << k << ": " << GroupTestModel::Describe(tree.GetMainGroup());
        }
        EXPECT_EQ(undo.GetUndoCount(), 0u);
        EXPECT_EQ(removed->GetParent(), residues[1]);
        EXPECT_EQ(removed->GetNumBonds(), 2);
        checkPerception("undone", {6, 6, 6, 6, 6, 6}, 1);
        for (std::size_t k = 1; k < states.size(); ++k) {
            undo.Redo(1);
            EXPECT_EQ(Snap(*model), states[k]) << "after redoing step " << k;
        }
        EXPECT_EQ(undo.GetRedoCount(), 0u);
        checkPerception("redone", {5, 5, 5, 5, 5}, 0);
    }
    // All at once, both ways.
    undo.Undo(5);
    EXPECT_EQ(Snap(*model), states.front());
    undo.Redo(5);
    EXPECT_EQ(Snap(*model), edited);
    EXPECT_TRUE(g_destroyedAtoms.empty());

    // --- destroy in the redone state: the removed atom is the history's, every atom goes once ---
    model.reset();
    EXPECT_EQ(g_destroyedAtoms.size(), created.size());
    for (Atom* atom : created)
        EXPECT_EQ(g_destroyedAtoms.count(atom), 1u);
}

} // namespace
