#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "ModelSetTestModel.h"
#include "model/containers/SimpleModel.h"
#include "model/groups/BioChain.h"
#include "model/groups/BioChainManager.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/ModelFragment.h"
#include "model/objects/ModelGroup.h"

namespace {

// A hierarchy whose residue-group and backbone queries answer what the test lists.
class ListedHierarchy : public ModelGroupHierarchy {
public:
    ListedHierarchy() : ModelGroupHierarchy(nullptr) { Initialize(); }
    const std::vector<ModelGroup*>& GetResidueGroups(ModelGroup*) override { return residues; }
    const std::vector<ModelObject*>& GetBackboneAtoms(ModelGroup*) override { return backbone; }
    std::vector<ModelGroup*> residues;
    std::vector<ModelObject*> backbone;
};

// The hierarchy goes before the model, so that its groups let go of atoms that still exist.
struct BioModel {
    TestModelOf<SimpleModel> model;
    ListedHierarchy tree;

    BioModel() { model.hierarchy = &tree; }
    BioChainManager& Chains() { return *model.GetBioChainManager(); }

    Atom* Add(const char* symbol, const char* name, double x, double y, double z, ModelGroup* parent) {
        Atom* atom = model.Add(symbol, model.GetNumAtoms() + 1);
        atom->nameText = name;
        atom->SetXYZ(x, y, z);
        if (parent) parent->AddChild(atom);
        return atom;
    }
    ModelGroup* Group(ModelGroup* parent, const std::string& name, const std::string& label) {
        auto* group = new ModelGroup(&tree, nullptr, name, label);
        parent->AddChild(group);
        return group;
    }
    ModelFragment* Fragment() { return tree.CreateFragment("", "", false); }

    std::vector<std::int32_t> ChainSizes() {
        std::vector<std::int32_t> sizes;
        for (BioChain* chain : Chains().GetChains())
            sizes.push_back(chain->GetCount());
        return sizes;
    }
};

struct Residue {
    const char* name;
    bool bondedToPrevious = true;
    bool pdbNames = true;
    const char* chainLabel = ""; // "" puts the residue group straight into the fragment
};

struct PeptideAtoms {
    Atom* n;
    Atom* ca;
    Atom* c;
    Atom* o;
};

// One residue group per residue (backbone N, CA, C, O, a side-chain CB and the amide H, 3.8 A apart along
// x), with peptide bonds where asked and a terminal OXT; "HOH" and "UNK" residues get a lone oxygen.
std::vector<PeptideAtoms> BuildPeptide(BioModel& m, ModelFragment* fragment,
                                       const std::vector<Residue>& residues, double y = 0.0) {
    std::vector<PeptideAtoms> out;
    std::map<std::string, ModelGroup*> chainGroups;
    Atom* previousC = nullptr;
    for (std::size_t i = 0; i < residues.size(); ++i) {
        const Residue& r = residues[i];
        ModelGroup* parent = fragment;
        if (*r.chainLabel) {
            ModelGroup*& chain = chainGroups[r.chainLabel];
            if (!chain) chain = m.Group(fragment, "Chain", r.chainLabel);
            parent = chain;
        }
        ModelGroup* group = m.Group(parent, r.name, std::to_string(i + 1));
        m.tree.residues.push_back(group);
        const double x = 3.8 * static_cast<double>(i);
        if (std::string(r.name) == "HOH" || std::string(r.name) == "UNK") {
            m.Add("O", " O  ", x, y + 5, 0, group);
            out.push_back({});
            continue;
        }
        auto name = [&](const char* pdb) { return r.pdbNames ? pdb : ""; };
        PeptideAtoms a;
        a.n = m.Add("N", name(" N  "), x, y, 0, group);
        a.ca = m.Add("C", name(" CA "), x + 1.2, y + 0.8, 0, group);
        a.c = m.Add("C", name(" C  "), x + 2.4, y, 0, group);
        a.o = m.Add("O", name(" O  "), x + 2.4, y - 1.2, 0, group);
        Atom* cb = m.Add("C", name(" CB "), x + 1.2, y + 2.2, 0, group);
        Atom* h = m.Add("H", name(" H  "), x - 0.4, y - 0.9, 0, group);
        m.model.CreateBond(a.n, a.ca);
        m.model.CreateBond(a.ca, a.c);
        m.model.CreateBond(a.c, a.o)->SetBondType(kBondDouble);
        m.model.CreateBond(a.ca, cb);
        m.model.CreateBond(a.n, h);
        if (previousC && r.bondedToPrevious) m.model.CreateBond(previousC, a.n);
        if (i + 1 == residues.size())
            m.model.CreateBond(a.c, m.Add("O", name(" OXT"), x + 3.4, y + 0.6, 0, group));
        previousC = a.c;
        out.push_back(a);
    }
    return out;
}

TEST(BioChainTest, ResidueTypeIndex) {
    const std::vector<std::pair<const char*, std::int32_t>> cases = {
        {"ALA", 0},  {"ala", 0},  {"TPO", 5}, {"tpo", 43}, {"SEP", 3},  {"A", 24},   {"+U", 29},  {"  u", 28},
        {"ALA1", 0}, {"XYZ", 43}, {"", 43},   {"HOH", 46}, {"COA", 51}, {"HYP", 23}, {"PSU", 42},
    };
    for (const auto& [name, index] : cases)
        EXPECT_EQ(GetResidueTypeIndex(name), index) << '"' << name << '"';
}

// The nucleotide names the protein-structure writers mark ATOM, padded or not, in any case, with their 5'-
// and 3'-terminal forms; other names of the same shapes are not nucleotides.
TEST(BioChainTest, StandardNucleotideNames) {
    for (const char* name : {"DA", " DC", "dg", "DT", "DU", "  A", "C", "g", "U", "DA5", "DT3", "A5", "U3 "})
        EXPECT_TRUE(IsStandardNucleotideName(name)) << '"' << name << '"';
    for (const char* name : {"", " ", "D", "DX", "DA7", "ALA", "HOH", "ADE", "5", "DDA", "1MA"})
        EXPECT_FALSE(IsStandardNucleotideName(name)) << '"' << name << '"';
}

TEST(BioChainTest, PeptideChainsFromResidueGroups) {
    struct Case {
        const char* name;
        std::vector<Residue> residues;
        std::vector<std::int32_t> chainSizes;
        std::size_t firstInChains = 0; // residues before it stand alone and make no chain
    };
    const std::vector<Case> cases = {
        {"one bonded peptide", {{"ALA"}, {"GLY"}, {"SER"}}, {3}},
        {"missing peptide bond splits", {{"ALA"}, {"GLY"}, {"SER", false}, {"ALA"}}, {2, 2}},
        {"a lone residue is no chain", {{"ALA"}, {"GLY", false}, {"SER"}}, {2}, 1},
        {"water and unknown residues are no residues", {{"ALA"}, {"HOH"}, {"GLY"}, {"UNK"}}, {2}},
        {"bonds show the backbone without PDB names", {{"ALA"}, {"gly", true, false}, {"SER"}}, {3}},
        {"different chain groups split",
         {{"ALA", true, true, "A"},
          {"GLY", true, true, "A"},
          {"SER", true, true, "B"},
          {"ALA", true, true, "B"}},
         {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BioModel m;
        ModelFragment* fragment = m.Fragment();
        const std::vector<PeptideAtoms> atoms = BuildPeptide(m, fragment, c.residues);
        m.Chains().BuildBiopolymers();
        EXPECT_EQ(m.ChainSizes(), c.chainSizes);

        for (std::size_t k = 0; k < c.firstInChains; ++k)
            EXPECT_EQ(m.Chains().GetBiopolymerGroups().count(m.tree.residues[k]), 0u) << "lone residue " << k;
        // Every accepted residue points at its own backbone atoms and group, in residue order.
        std::size_t next = c.firstInChains;
        for (BioChain* chain : m.Chains().GetChains()) {
            EXPECT_FALSE(chain->IsNucleicAcid());
            EXPECT_EQ(chain->ownerGroup, fragment);
            EXPECT_EQ(m.Chains().GetChainsByGroup().count(fragment), 1u);
            for (std::int32_t i = 0; i < chain->GetCount(); ++i) {
                while (!atoms[next].ca)
                    ++next; // groups that are no residues
                auto* unit = dynamic_cast<AminoAcidUnit*>(chain->GetResidue(i));
                ASSERT_NE(unit, nullptr);
                EXPECT_EQ(unit->ca, atoms[next].ca);
                EXPECT_EQ(unit->n, atoms[next].n);
                EXPECT_EQ(unit->c, atoms[next].c);
                EXPECT_EQ(unit->o, atoms[next].o);
                EXPECT_EQ(unit->GetTraceAtom(), unit->ca);
                EXPECT_EQ(unit->GetAtom(BioUnit::kAtomP), nullptr);
                EXPECT_EQ(unit->residueGroup, m.tree.residues[next]);
                EXPECT_EQ(unit->structureFlags, BioUnit::kAminoAcidMark);
                EXPECT_EQ(unit->previous, i ? chain->GetResidue(i - 1) : nullptr);
                EXPECT_EQ(unit->next, chain->GetResidue(i + 1));
                EXPECT_TRUE(m.Chains().GetBiopolymerGroups().count(unit->residueGroup));
                ++next;
            }
        }
        if (std::string(c.name).find("chain groups") != std::string::npos) {
            EXPECT_EQ(m.Chains().GetChains()[0]->chainGroup->GetLabel(), "A");
            EXPECT_EQ(m.Chains().GetChains()[1]->chainGroup->GetLabel(), "B");
        }
    }
}

// A nucleotide with the backbone P-O5'-C5'-C4', the sugar ring and four base carbons (five oxygens, nine
// carbons), its P at x.
void AddNucleotide(BioModel& m, ModelFragment* fragment, const char* name, double x, bool pdbNames, Atom*& p,
                   Atom*& c4) {
    ModelGroup* group = m.Group(fragment, name, "1");
    m.tree.residues.push_back(group);
    auto nm = [&](const char* pdb) { return pdbNames ? pdb : ""; };
    p = m.Add("P", nm(" P  "), x, 0, 0, group);
    Atom* op1 = m.Add("O", nm(" OP1"), x, 1.5, 0, group);
    Atom* op2 = m.Add("O", nm(" OP2"), x, -1.5, 0, group);
    Atom* o5 = m.Add("O", nm(" O5 "), x + 1.5, 0, 0, group);
    Atom* c5 = m.Add("C", nm(" C5 "), x + 2.5, 0.5, 0, group);
    c4 = m.Add("C", nm(" C4 "), x + 3.5, 0, 0, group);
    Atom* o4 = m.Add("O", nm(" O4 "), x + 3.5, 0, 1.4, group);
    Atom* c3 = m.Add("C", nm(" C3 "), x + 4.5, 0, -0.5, group);
    Atom* o3 = m.Add("O", nm(" O3 "), x + 5.5, 0, -1.0, group);
    Atom* c2 = m.Add("C", nm(" C2 "), x + 4.5, 0, 1.0, group);
    Atom* c1 = m.Add("C", nm(" C1 "), x + 4.0, 0, 2.0, group);
    m.model.CreateBond(p, op1);
    m.model.CreateBond(p, op2);
    m.model.CreateBond(p, o5);
    m.model.CreateBond(o5, c5);
    m.model.CreateBond(c5, c4);
    m.model.CreateBond(c4, o4);
    m.model.CreateBond(c4, c3);
    m.model.CreateBond(c3, o3);
    m.model.CreateBond(c3, c2);
    m.model.CreateBond(c2, c1);
    m.model.CreateBond(c1, o4);
    Atom* previous = c1;
    for (int b = 0; b < 4; ++b) {
        Atom* base = m.Add("C", nm(" CX "), x + 4.0, 0, 3.0 + b, group);
        m.model.CreateBond(previous, base);
        previous = base;
    }
}

TEST(BioChainTest, NucleicAcidChains) {
    struct Case {
        const char* name;
        std::vector<double> phosphateX;
        bool pdbNames;
        std::vector<std::int32_t> chainSizes;
    };
    const std::vector<Case> cases = {
        {"phosphates 6 A apart", {0, 6, 12}, true, {3}},
        {"8 A gap splits, and the lone nucleotide is no chain", {0, 6, 14}, true, {2}},
        {"backbone found from bonds", {0, 6}, false, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BioModel m;
        ModelFragment* fragment = m.Fragment();
        const char* names[] = {"A", "C", "G"};
        std::vector<Atom*> ps, c4s;
        for (std::size_t i = 0; i < c.phosphateX.size(); ++i) {
            Atom *p = nullptr, *c4 = nullptr;
            AddNucleotide(m, fragment, names[i], c.phosphateX[i], c.pdbNames, p, c4);
            ps.push_back(p);
            c4s.push_back(c4);
        }
        m.Chains().BuildBiopolymers();
        EXPECT_EQ(m.ChainSizes(), c.chainSizes);
        std::size_t k = 0;
        for (BioChain* chain : m.Chains().GetChains()) {
            EXPECT_TRUE(chain->IsNucleicAcid());
            for (std::int32_t i = 0; i < chain->GetCount(); ++i, ++k) {
                auto* unit = dynamic_cast<NucleicAcidUnit*>(chain->GetResidue(i));
                ASSERT_NE(unit, nullptr);
                EXPECT_EQ(unit->residueType, 24 + static_cast<std::int32_t>(k));
                EXPECT_EQ(unit->p, ps[k]);
                EXPECT_EQ(unit->c4, c4s[k]);
                EXPECT_EQ(unit->GetSecondAtom(), unit->o5);
                EXPECT_EQ(unit->structureFlags, 3u);
            }
        }
        // Nucleotides start with both helix flags, so the secondary-structure list marks their groups "H".
        std::map<ModelGroup*, char> structure;
        m.Chains().CollectSecondaryStructure(structure);
        EXPECT_EQ(static_cast<std::int32_t>(structure.size()),
                  std::accumulate(c.chainSizes.begin(), c.chainSizes.end(), 0));
        for (const auto& [group, code] : structure)
            EXPECT_EQ(code, 'H');
    }
}

// Without residue groups the chains come from the bonds; they list the atoms they stand for and leave every
// group of the model as it was (a display mode must not change what is saved or undone).
TEST(BioChainTest, ChainsFromBondsAloneLeaveTheGroupsAsTheyWere) {
    BioModel m;
    ModelGroup* leftover = m.Group(m.tree.GetMainGroup(), "Chain", "Z"); // an empty group the user made
    ModelFragment* first = m.Fragment();
    ModelFragment* second = m.Fragment();
    const auto peptide1 = BuildPeptide(m, first, {{"ALA"}, {"GLY"}, {"SER"}});
    const auto peptide2 = BuildPeptide(m, second, {{"ALA"}, {"GLY"}, {"SER"}}, 30.0);
    m.tree.residues.clear(); // no residue groups: chains come from the bonds
    for (ModelGroup* f : {static_cast<ModelGroup*>(first), static_cast<ModelGroup*>(second)})
        for (ModelObject* child : std::vector<ModelObject*>(f->GetChildren()))
            if (auto* g = dynamic_cast<ModelGroup*>(child)) g->SetName("X"); // plain groups, not residues
    std::vector<ModelObject*> parents;
    for (Atom* atom : m.model.GetAtoms())
        parents.push_back(atom->GetParent());
    const std::size_t children[2] = {first->GetChildren().size(), second->GetChildren().size()};

    m.Chains().BuildBiopolymers();
    // The scan stops at the first residue too far from the last one; that residue starts no chain.
    ASSERT_EQ(m.ChainSizes(), (std::vector<std::int32_t>{3, 2}));
    EXPECT_TRUE(m.tree.GetMainGroup()->HasChild(leftover));
    EXPECT_EQ(first->GetChildren().size(), children[0]);
    EXPECT_EQ(second->GetChildren().size(), children[1]);
    for (std::size_t i = 0; i < parents.size(); ++i)
        EXPECT_EQ(m.model.GetAtoms()[i]->GetParent(), parents[i]) << i;
    EXPECT_TRUE(m.Chains().GetBiopolymerGroups().empty()) << "no group is drawn as a chain only";

    for (std::size_t k = 0; k < 2; ++k) {
        BioChain* chain = m.Chains().GetChains()[k];
        ModelFragment* fragment = k == 0 ? first : second;
        EXPECT_EQ(chain->chainGroup, nullptr);
        EXPECT_EQ(chain->ownerGroup, fragment) << "drawn where its fragment is";
        ASSERT_EQ(m.Chains().GetChainsByGroup().count(fragment), 1u);
        EXPECT_EQ(m.Chains().GetChainsByGroup().at(fragment), BioChainManager::ChainList{chain});
        for (std::int32_t i = 0; i < chain->GetCount(); ++i) {
            auto* unit = dynamic_cast<AminoAcidUnit*>(chain->GetResidue(i));
            EXPECT_EQ(unit->residueType, kUnknownResidueType);
            EXPECT_EQ(unit->residueGroup, nullptr);
            // The residue's atoms stand for the chain, the amide hydrogen and side chain with them.
            for (Atom* atom : {unit->n, unit->ca, unit->c, unit->o})
                EXPECT_EQ(m.Chains().FindConnectedChain(atom), chain);
            for (int b = 0; b < unit->ca->GetNumBonds(); ++b)
                EXPECT_EQ(m.Chains().FindConnectedChain(unit->ca->GetNeighbour(b)), chain);
        }
    }
    EXPECT_FALSE(m.Chains().GetChains()[0]->color == m.Chains().GetChains()[1]->color)
        << "a colour per chain";
    EXPECT_EQ(m.Chains().FindConnectedChain(peptide2[0].ca), nullptr) << "the residue left out of the chains";
    EXPECT_EQ(m.Chains().GetChains()[0]->GetResidue(0)->GetAtom(BioUnit::kAtomCA), peptide1[0].ca);
    EXPECT_EQ(m.Chains().GetChains()[1]->GetResidue(0)->GetAtom(BioUnit::kAtomCA), peptide2[1].ca);

    // Detached with its fragment (as undo takes a group out), a chain's atoms stand for nothing until it is
    // back.
    bool flag = false;
    BioChain* chain1 = m.Chains().GetChains()[0];
    ASSERT_TRUE(m.Chains().DetachGroupChains(first, first->GetChainStash(), flag));
    EXPECT_EQ(m.Chains().FindConnectedChain(peptide1[0].ca), nullptr);
    ASSERT_TRUE(m.Chains().ReattachGroupChains(first, first->GetChainStash(), flag));
    EXPECT_EQ(m.Chains().FindConnectedChain(peptide1[0].ca), chain1);
    m.Chains().OnStructureChanged();
    EXPECT_EQ(m.Chains().FindConnectedChain(peptide1[0].ca), nullptr);
}

TEST(BioChainTest, PerceivesOnceDetachesAndReattaches) {
    BioModel m;
    ModelFragment* first = m.Fragment();
    ModelFragment* second = m.Fragment();
    BuildPeptide(m, first, {{"ALA"}, {"GLY"}});
    BuildPeptide(m, second, {{"SER"}, {"VAL"}}, 30.0);
    BioChainManager& chains = m.Chains();
    chains.BuildBiopolymers();
    ASSERT_EQ(chains.GetChains().size(), 2u);
    BioChain* chain1 = chains.GetChains()[0];
    BioChain* chain2 = chains.GetChains()[1];
    chains.BuildBiopolymers(); // perceives once
    EXPECT_EQ(chains.GetChains(), (BioChainManager::ChainList{chain1, chain2}));

    // Detach into the fragment's stash (which owns the chains meanwhile), reattach at the end.
    bool flag = true;
    EXPECT_TRUE(chains.DetachGroupChains(first, first->GetChainStash(), flag));
    EXPECT_FALSE(flag); // a fragment is no biopolymer group
    EXPECT_EQ(first->GetChainStash(), BioChainManager::ChainList{chain1});
    EXPECT_EQ(chains.GetChains(), BioChainManager::ChainList{chain2});
    // Detaching a group without chains empties the stash: the chain it held is deleted, not dropped.
    EXPECT_FALSE(chains.DetachGroupChains(first, first->GetChainStash(), flag));
    EXPECT_TRUE(first->GetChainStash().empty());

    chains.ClearChains(); // perceive again, now with both chains in the manager
    chains.BuildBiopolymers();
    ASSERT_EQ(chains.GetChains().size(), 2u);
    chain1 = chains.GetChains()[0];
    chain2 = chains.GetChains()[1];
    ASSERT_TRUE(chains.DetachGroupChains(first, first->GetChainStash(), flag));
    EXPECT_TRUE(chains.ReattachGroupChains(first, first->GetChainStash(), flag));
    EXPECT_TRUE(first->GetChainStash().empty());
    EXPECT_EQ(chains.GetChains(), (BioChainManager::ChainList{chain2, chain1}));
    EXPECT_EQ(chains.GetChainsByGroup().at(first), BioChainManager::ChainList{chain1});

    // A stash that cannot come back (the group already has chains) is deleted, not leaked.
    ASSERT_TRUE(chains.DetachGroupChains(second, second->GetChainStash(), flag));
    auto* stray = new BioChain();
    first->GetChainStash().push_back(stray);
    EXPECT_FALSE(chains.ReattachGroupChains(first, first->GetChainStash(), flag));
    EXPECT_TRUE(first->GetChainStash().empty());

    // After a structural change the stashed chains are out of date: refused and deleted.
    chains.OnStructureChanged();
    EXPECT_TRUE(chains.GetChains().empty());
    EXPECT_FALSE(chains.ReattachGroupChains(second, second->GetChainStash(), flag));
    EXPECT_TRUE(second->GetChainStash().empty());
    chains.BuildBiopolymers();
    EXPECT_EQ(m.ChainSizes(), (std::vector<std::int32_t>{2, 2}));
}

// A C(=O)-C-N motif of a small molecule, or two that no peptide bond joins, is no chain: perception from
// bonds leaves the model's groups as they were.
TEST(BioChainTest, MotifsWithoutALinkedNeighbourMakeNoChain) {
    const std::vector<std::pair<const char*, std::vector<Residue>>> cases = {
        {"one motif", {{"ALA"}}},
        {"two motifs without a peptide bond", {{"ALA"}, {"GLY", false}}},
    };
    for (const auto& [name, residues] : cases) {
        SCOPED_TRACE(name);
        BioModel m;
        ModelFragment* fragment = m.Fragment();
        BuildPeptide(m, fragment, residues);
        m.tree.residues.clear();
        std::vector<ModelObject*> parents;
        for (ModelObject* child : std::vector<ModelObject*>(fragment->GetChildren()))
            if (auto* g = dynamic_cast<ModelGroup*>(child)) g->SetName("X");
        for (Atom* atom : m.model.GetAtoms())
            parents.push_back(atom->GetParent());
        const std::size_t children = fragment->GetChildren().size();

        m.Chains().BuildBiopolymers();
        EXPECT_TRUE(m.ChainSizes().empty());
        EXPECT_TRUE(m.Chains().GetBiopolymerGroups().empty());
        EXPECT_EQ(fragment->GetChildren().size(), children) << "no group made";
        for (std::size_t i = 0; i < parents.size(); ++i)
            EXPECT_EQ(m.model.GetAtoms()[i]->GetParent(), parents[i]) << i;
    }
}

// Chains hold plain pointers to residue atoms: removing an atom drops them, and the next perception no
// longer sees the atom.
TEST(BioChainTest, RemovingAnAtomDropsTheChains) {
    BioModel m;
    ModelFragment* fragment = m.Fragment();
    const auto atoms = BuildPeptide(m, fragment, {{"ALA"}, {"GLY"}, {"SER"}});
    BioChainManager& chains = m.Chains();
    chains.BuildBiopolymers();
    ASSERT_EQ(m.ChainSizes(), std::vector<std::int32_t>{3});

    Atom* removed = atoms[1].ca;
    m.model.RemoveAtom(removed);
    EXPECT_TRUE(chains.GetChains().empty());
    EXPECT_TRUE(chains.GetChainsByGroup().empty());
    EXPECT_TRUE(chains.GetBiopolymerGroups().empty());

    chains.BuildBiopolymers();
    // The middle residue lost its CA and is no residue any more; the other two are no longer joined, and a
    // lone residue is no chain.
    EXPECT_TRUE(m.ChainSizes().empty());
    EXPECT_TRUE(chains.GetBiopolymerGroups().empty());
    std::map<ModelGroup*, char> structure;
    chains.CollectSecondaryStructure(structure);
    EXPECT_TRUE(structure.empty());
}

} // namespace
