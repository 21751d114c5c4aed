#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GroupTestModel.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/groups/BioChain.h"
#include "model/groups/BioChainManager.h"
#include "model/groups/BioUnit.h"
#include "model/records/ModelFileRecord.h"
#include "model/standins/ResidueColorLookup.h"

namespace {

// A peptide built residue by residue: N, CA, C, O and side-chain atoms per residue, the peptide bond
// C(i)-N(i+1), and an amide hydrogen on every N that no residue record lists. The records list the atoms
// by their position in the model's atom list, and one "Backbone" record lists N, CA, C, O of all residues.
struct Peptide {
    struct Residue {
        const char* name;
        std::vector<const char*> sideChain;
    };

    Peptide(GroupTestModel& m, const std::vector<Residue>& sequence, const std::string& chain) {
        ModelFileResidue backbone{"Backbone", {}, "", ""};
        Atom* previousC = nullptr;
        int number = 1;
        for (const Residue& residue : sequence) {
            ModelFileResidue record{residue.name, {}, std::to_string(number++), chain};
            const std::vector<Atom*> bb = m.Chain({"N", "C", "C"}); // N - CA - C
            Atom* o = m.Add("O");
            m.Join(bb[2], o);
            if (previousC) m.Join(previousC, bb[0]);
            previousC = bb[2];
            for (Atom* atom : {bb[0], bb[1], bb[2], o}) {
                record.atoms.push_back(atom->GetIndex());
                backbone.atoms.push_back(atom->GetIndex());
            }
            Atom* attach = bb[1];
            for (const char* symbol : residue.sideChain) {
                Atom* side = m.Add(symbol);
                m.Join(attach, side);
                record.atoms.push_back(side->GetIndex());
                attach = side;
            }
            Atom* h = m.Add("H");
            m.Join(bb[0], h);
            amideHydrogens.push_back(h);
            records.push_back(record);
        }
        records.push_back(backbone);
    }

    std::vector<ModelFileResidue> records;
    std::vector<Atom*> amideHydrogens;
};

std::vector<std::string> FullNames(const std::vector<ModelGroup*>& groups) {
    std::vector<std::string> names;
    for (const ModelGroup* group : groups)
        names.push_back(group->GetFullName());
    return names;
}

ModelGroup* ChildNamed(ModelGroup* group, const std::string& name) {
    for (ModelObject* child : group->GetChildren())
        if (auto* g = dynamic_cast<ModelGroup*>(child); g && g->GetName() == name) return g;
    return nullptr;
}

// One carbon per chain identifier, each its own fragment.
std::vector<ModelFileResidue> OneAtomChains(GroupTestModel& m, const std::string& ids) {
    std::vector<ModelFileResidue> records;
    for (char id : ids) {
        Atom* atom = m.Add("C");
        records.push_back({"GLY", {atom->GetIndex()}, "1", std::string(1, id)});
    }
    m.Perceive();
    return records;
}

class TableLookup : public ResidueColorLookup {
public:
    bool FindRecordColor(const std::string& name, ResidueRecordColor& color) const override {
        if (name == "ALA")
            color = {10, 20, 30, 0};
        else if (name == "HOH")
            color = {0, 0, 0, 255}; // a record without colour
        else
            return false;
        return true;
    }
};

TEST(ResidueGroupingTest, PeptideChainAndResidueNumberingFollowTheSequence) {
    GroupTestModel m;
    Peptide peptide(m, {{"GLY", {}}, {"ALA", {"C"}}, {"SER", {"C", "O"}}, {"LYS", {"C", "C", "C", "C", "N"}}},
                    "A");
    m.Perceive();
    ASSERT_EQ(m.Fragments().size(), 1u);
    ModelGroupHierarchy& tree = m.Tree();
    tree.BuildResidueGroups(peptide.records);

    // The single-chain fragment is turned around: main > "Chain" A > fragment > residues.
    ModelGroup* chain = ChildNamed(m.Main(), "Chain");
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->GetLabel(), "A");
    ASSERT_EQ(chain->GetChildren().size(), 1u);
    auto* fragment = dynamic_cast<ModelFragment*>(chain->GetChildren()[0]);
    ASSERT_NE(fragment, nullptr);
    std::size_t residueGroups = 0; // the peptide bonds sit beside them in the fragment
    for (ModelObject* child : fragment->GetChildren())
        residueGroups += dynamic_cast<ModelGroup*>(child) ? 1 : 0;
    EXPECT_EQ(residueGroups, 4u);

    // Residue order and numbering match the sequence.
    const std::vector<std::string> expected{"GLY 1", "ALA 2", "SER 3", "LYS 4"};
    const std::vector<ModelGroup*> residues = tree.GetResidueGroups(nullptr);
    EXPECT_EQ(FullNames(residues), expected);
    for (std::size_t i = 0; i < residues.size(); ++i)
        EXPECT_EQ(residues[i]->GetNumber(), int(i) + 1);

    // Each residue keeps its backbone in a pass-through group shown through the top backbone group; its
    // members still include the backbone atoms and the amide hydrogen that no record listed.
    const std::size_t sizes[] = {5, 6, 7, 10}; // N CA C O H + side chain
    for (std::size_t i = 0; i < residues.size(); ++i) {
        SCOPED_TRACE(residues[i]->GetFullName());
        ModelGroup* backbone = ChildNamed(residues[i], "Backbone");
        ASSERT_NE(backbone, nullptr);
        EXPECT_TRUE(backbone->GetPassThrough());
        EXPECT_EQ(backbone->GetSourceGroup(), tree.GetBackboneGroup());
        std::size_t backboneAtoms = 0;
        for (ModelObject* child : backbone->GetChildren())
            backboneAtoms += dynamic_cast<Atom*>(child) ? 1 : 0;
        EXPECT_EQ(backboneAtoms, 4u);
        std::vector<ModelObject*> members;
        residues[i]->CollectMembers(members);
        std::size_t atoms = 0;
        for (ModelObject* member : members)
            atoms += dynamic_cast<Atom*>(member) ? 1 : 0;
        EXPECT_EQ(atoms, sizes[i]);
        EXPECT_EQ(peptide.amideHydrogens[i]->GetParent(), residues[i]);
    }
    EXPECT_EQ(tree.GetBackboneGroup()->GetParent(), tree.GetRoot());
    EXPECT_EQ(tree.GetBackboneAtoms(nullptr).size(), 16u);
    EXPECT_EQ(chain->GetOwnDisplayProperties().color, (RGBBytes{255, 68, 0}));
    EXPECT_EQ(chain->GetOwnDisplayProperties().defaultColor, (RGBBytes{255, 68, 0}));

    // The biopolymer perception reads the same chain: one chain, residues in sequence order.
    BioChainManager* chains = m.model.GetBioChainManager();
    chains->BuildBiopolymers();
    ASSERT_EQ(chains->GetChains().size(), 1u);
    const BioChain* bio = chains->GetChains()[0];
    ASSERT_EQ(bio->GetCount(), 4);
    const int types[] = {GetResidueTypeIndex("GLY"), GetResidueTypeIndex("ALA"), GetResidueTypeIndex("SER"),
                         GetResidueTypeIndex("LYS")};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bio->GetResidue(i)->residueType, types[i]) << i;
}

TEST(ResidueGroupingTest, ChainColoursFollowTheColourTable) {
    GroupTestModel m;
    m.Tree().BuildResidueGroups(OneAtomChains(m, "ABCDEFGH"));
    struct Case {
        const char* label;
        RGBBytes color;
    };
    const Case cases[] = {
        {"A", {255, 68, 0}}, {"B", {255, 136, 0}}, {"D", {222, 255, 0}}, {"H", {255, 32, 0}}};
    for (const Case& c : cases) {
        ModelGroup* chain = m.Tree().FindGroup("Chain", c.label);
        ASSERT_NE(chain, nullptr) << c.label;
        EXPECT_EQ(chain->GetParent(), m.Main()) << c.label;
        EXPECT_EQ(chain->GetOwnDisplayProperties().color, c.color) << c.label;
    }
}

TEST(ResidueGroupingTest, ChainlessRecordsSplitResiduesAndStrayAtoms) {
    GroupTestModel m;
    // Fragment 1: C1-C2-H3, lone H4 bonded to nothing; fragment 2: C5-C6; water O7.
    std::vector<Atom*> first = m.Chain({"C", "C", "H"});
    Atom* loneH = m.Add("H");
    std::vector<Atom*> second = m.Chain({"C", "C"});
    Atom* water = m.Add("O");
    m.Perceive();
    const std::int32_t count = m.model.GetNumAtoms();
    const std::vector<ModelFileResidue> records = {
        // One residue spread over two fragments, plus indices outside the atom list.
        {"ALA", {first[0]->GetIndex(), second[0]->GetIndex(), -1, count, 1 << 30}, "7", ""},
        {"HOH", {water->GetIndex()}, "8", ""},
        {"GLY", {-5, count + 3}, "9", ""}, // nothing of it exists
    };
    TableLookup lookup;
    SetResidueColorLookup(&lookup);
    m.Tree().BuildResidueGroups(records);
    SetResidueColorLookup(nullptr);

    EXPECT_FALSE(m.Tree().HasChainGroups());
    std::vector<ModelGroup*> alas;
    m.Tree().FindGroups(alas, "ALA", "7", m.Main());
    ASSERT_EQ(alas.size(), 2u); // one per fragment, same name and label
    EXPECT_NE(alas[0]->GetFragment(), alas[1]->GetFragment());
    for (ModelGroup* ala : alas) {
        EXPECT_TRUE(dynamic_cast<ModelFragment*>(ala->GetParent()));
        EXPECT_EQ(ala->GetOwnDisplayProperties().color, (RGBBytes{10, 20, 30}));
    }
    EXPECT_EQ(first[0]->GetParent()->GetFullName(), "ALA 7");
    EXPECT_EQ(second[0]->GetParent()->GetFullName(), "ALA 7");
    // The hydrogen bonded to a grouped carbon stays in its fragment: its first bond leads to C2, which
    // no record listed. The hydrogen bonded to nothing stays too.
    EXPECT_EQ(first[2]->GetParent(), first[1]->GetParent());
    EXPECT_EQ(loneH->GetParent(), loneH->GetFragment());
    // A chainless record whose table colour word marks "no colour" keeps the inherited colour.
    ModelGroup* hoh = m.Tree().FindGroup("HOH", "8");
    ASSERT_NE(hoh, nullptr);
    EXPECT_TRUE(hoh->GetOwnDisplayProperties().IsDefault());
    EXPECT_EQ(m.Tree().FindGroup("GLY", "9"), nullptr);
    // Without a backbone record the top backbone group stays parked.
    EXPECT_EQ(m.Tree().GetBackboneGroup()->GetParent(), m.Tree().GetParkingGroup());
}

TEST(ResidueGroupingTest, FragmentsOfOneChainEndInOneChainGroupAndUndoTogether) {
    GroupTestModel m;
    const std::vector<ModelFileResidue> records = OneAtomChains(m, "AA");
    const std::string before = m.DescribeMain();
    m.Undo().BeginCommand("Read");
    m.Tree().BuildResidueGroups(records);
    m.Undo().EndCommand(false);

    std::vector<ModelGroup*> chains;
    m.Tree().FindGroups(chains, "Chain", "A", m.Tree().GetRoot());
    ASSERT_EQ(chains.size(), 1u);
    EXPECT_EQ(chains[0]->GetParent(), m.Main());
    ASSERT_EQ(chains[0]->GetChildren().size(), 2u);
    for (ModelObject* child : chains[0]->GetChildren())
        EXPECT_TRUE(dynamic_cast<ModelFragment*>(child));

    m.Undo().Undo(1);
    EXPECT_EQ(m.DescribeMain(), before);
}

} // namespace
