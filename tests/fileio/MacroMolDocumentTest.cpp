// The macromolecule import (tree to XML model document) and the converter back (document to tree): the
// document's shape for chains, segments, ligands and solvent, a bond met before its atoms, and the pieces and
// segments the model makes of a chain.
#include <gtest/gtest.h>

#include <sstream>

#include "fileio/macromol/MacroMolImport.h"
#include "fileio/macromol/VrxToMacroMol.h"
#include "xmlmodel/VrxAtom.h"
#include "xmlmodel/VrxAtomProperty.h"
#include "xmlmodel/VrxBond.h"
#include "xmlmodel/VrxDataItem.h"
#include "xmlmodel/VrxDocument.h"
#include "xmlmodel/VrxGroup.h"
#include "xmlmodel/VrxModel.h"

namespace {

std::string Atom(int serial, const char* name, const char* residue, char chain, int number, double x,
                 const char* record = "ATOM", char insertion = ' ') {
    char line[100];
    std::snprintf(line, sizeof line, "%-6s%5d %-4s %3s %c%4d%c   %8.3f%8.3f%8.3f%22s%2s\n", record, serial,
                  name, residue, chain, number, insertion, x, 0.0, 0.0, "", "C");
    return line;
}

// The element tree as indented "tag name id" lines (groups and fragments), atoms counted per group.
void Outline(const PLXObject& element, int depth, std::string& out) {
    int atoms = 0;
    for (const auto& [tag, child] : element.children) {
        if (tag == VrxAtom::kTag) {
            ++atoms;
            continue;
        }
        if (tag != VrxGroup::kTag && tag != VrxFragment::kTag) continue;
        const auto* g = static_cast<const VrxGroup*>(child);
        out += std::string(depth * 2, ' ') + (tag == VrxFragment::kTag ? "fragment " : "group ") +
               g->groupName + " [" + g->groupID + "]\n";
        Outline(*child, depth + 1, out);
    }
    if (atoms) out += std::string(depth * 2, ' ') + std::to_string(atoms) + " atoms\n";
}

// A group or fragment element added to the parent.
template <class T>
T* Group(PLXObject& parent, std::uint32_t id, const char* name, const std::string& groupID) {
    auto* g = new T(id);
    g->groupName = name;
    g->groupID = groupID;
    parent.AddChild(g);
    return g;
}

void Member(PLXObject& parent, std::uint32_t id, const char* symbol, const char* pdbName,
            std::uint32_t serial = 0) {
    auto* a = new VrxAtom(id);
    a->symbol = symbol;
    a->pdbSymbol = pdbName;
    a->userNum = serial;
    parent.AddChild(a);
}

// The chains of a tree with their residues and atoms in child order: "A: MET1 N CA H1; GLN2 N".
std::string ChainsOutline(const ExGroup& tree) {
    std::string out;
    for (const ExObject* c : tree.Children()) {
        if (c->GetKind() != kExChain) continue;
        const auto& chain = *static_cast<const ExChain*>(c);
        out += (out.empty() ? "" : " | ") + std::string(1, chain.Identifier()) + ":";
        for (const ExObject* r : chain.Children()) {
            if (r->GetKind() != kExGroup) continue;
            const auto& residue = *static_cast<const ExGroup*>(r);
            out += " " + residue.name + std::to_string(residue.number);
            for (const ExObject* a : residue.Children())
                if (a->GetKind() == kExAtom) out += " " + static_cast<const ExAtom*>(a)->name;
            out += ";";
        }
    }
    return out;
}

TEST(MacroMolImportTest, DocumentShape) {
    // Chain A: residues 12 and 13 bonded, a break, a lone residue 20; a water and a sulfate; a ligand in B.
    const std::string text = Atom(1, " N", "GLY", 'A', 12, 0.0) + Atom(2, " CA", "GLY", 'A', 12, 1.45) +
                             Atom(3, " C", "GLY", 'A', 12, 2.9) + Atom(4, " N", "GLY", 'A', 13, 4.2) +
                             Atom(5, " CA", "GLY", 'A', 13, 5.6) + Atom(6, " C", "GLY", 'A', 13, 7.0) +
                             Atom(7, " N", "ALA", 'A', 20, 30.0) +
                             Atom(8, " O", "HOH", 'A', 90, 50.0, "HETATM") +
                             Atom(9, " S", "SO4", 'A', 91, 60.0, "HETATM") + "TITLE     A TITLE\n";
    std::istringstream in(text);
    MacroMolImport import(in, "chemical/x-pdb", false, false);
    ASSERT_TRUE(import.GetDocument()) << import.errorText;
    EXPECT_EQ(import.GetDocument()->GetID(), 1u);
    VrxModel* model = FindFirstVrxModel(import.GetDocument());
    ASSERT_TRUE(model);
    EXPECT_EQ(model->GetID(), 2u);
    EXPECT_TRUE(model->macroMol);
    std::string outline;
    Outline(*model, 0, outline);
    EXPECT_EQ(outline, "fragment Ligands []\n"
                       "  group SO4 [91 ]\n"
                       "    1 atoms\n"
                       "fragment Solvent []\n"
                       "  group HOH [90 ]\n"
                       "    1 atoms\n"
                       "group Backbone []\n"
                       "group Main []\n"
                       "  group Chain [A]\n"
                       "    fragment Fragment [12-13]\n"
                       "      group GLY [12 ]\n"
                       "        group Backbone []\n"
                       "          3 atoms\n"
                       "      group GLY [13 ]\n"
                       "        group Backbone []\n"
                       "          3 atoms\n"
                       "    fragment Ligand []\n"
                       "      group ALA [20 ]\n"
                       "        group Backbone []\n"
                       "          1 atoms\n");
    auto [first, last] = model->GetChildrenByTag(VrxDataItem::kTag);
    ASSERT_NE(first, last);
    EXPECT_EQ(static_cast<VrxDataItem*>(first->second)->value, "A TITLE");
    std::istringstream other("x\n");
    MacroMolImport none(other, "text/plain", false, false);
    EXPECT_FALSE(none.GetDocument());
    EXPECT_EQ(none.errorText, "");
}

// The tree made from a document keeps a bond whose atoms come after it in the walk (a "Ligands" bond to a
// residue atom), numbers sub-models from 1, reads insertion codes from group IDs and values in full.
TEST(VrxToMacroMolTest, AtomsBeforeBondsAndFullPrecision) {
    VrxDocument document(1);
    auto* model = new VrxModel(2);
    document.AddChild(model);
    // A bond under the model's first fragment names an atom of a later group.
    auto* ligands = Group<VrxFragment>(*model, 3, "Ligands", "");
    Member(*Group<VrxGroup>(*ligands, 4, "LIG", "7A"), 5, "C", " C1 ");
    auto* bond = new VrxBond(6);
    bond->bondAtom1 = 5;
    bond->bondAtom2 = 12;
    bond->bondOrder = 5; // not an order: single
    ligands->AddChild(bond);
    auto* main = Group<VrxGroup>(*model, 7, "Main", "");
    main->isCollapsed = true; // as the model writes its main group
    for (std::uint32_t k = 0; k < 2; ++k) {
        auto* sub = Group<VrxGroup>(*main, 8 + k, "SubModel", std::to_string(k + 1));
        sub->isSubModel = true;
        if (k != 0) continue;
        auto* cys = Group<VrxGroup>(*Group<VrxGroup>(*sub, 10, "Chain", "A"), 11, "CYS", "52A");
        Member(*cys, 12, "S", " SG ");
        auto* item = new VrxDataItem(13);
        item->name = "weight";
        item->type = "Double";
        item->value = "0.12345678901234567";
        cys->AddChild(item);
    }
    VrxToMacroMol converter(&document);
    ExMacroMol* tree = converter.GetResult();
    ASSERT_TRUE(tree);
    std::vector<ExObject*> models;
    tree->GetChildrenOfKind(models, kExMacroMol);
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models[0]->number, 1);
    EXPECT_EQ(models[1]->number, 2);
    ExChain* chain = static_cast<ExGroup*>(models[0])->FindChildChain('A');
    ASSERT_TRUE(chain);
    ExGroup* cys = chain->FindChildGroup(52, 'A');
    ASSERT_TRUE(cys) << "the insertion code comes back from the group ID";
    double weight = 0;
    ASSERT_TRUE(cys->values.GetValue("weight")->ToDouble(weight));
    EXPECT_EQ(weight, 0.12345678901234567);
    // The bond between the ligand and the cysteine was met before the cysteine's atom: it is kept.
    ExGroup* ligandGroup = nullptr;
    for (ExObject* c : tree->Children())
        if (c->GetKind() == kExGroup && static_cast<ExGroup*>(c)->name == "Ligands")
            ligandGroup = static_cast<ExGroup*>(c);
    ASSERT_TRUE(ligandGroup);
    std::vector<ExObject*> bonds;
    ligandGroup->GetChildrenOfKind(bonds, kExBond);
    ASSERT_EQ(bonds.size(), 1u);
    EXPECT_EQ(static_cast<ExBond*>(bonds[0])->second->name, " SG ");
    EXPECT_EQ(static_cast<ExBond*>(bonds[0])->Order(), 1);
}

// The model keeps atoms without bonds to their chain (hydrogens without template bonds) in pieces named after
// the chain's fragment or segment ("A.1", "2.1"), with copies of their residues; it names the segments of a
// chain with breaks by their sizes. The tree has the pieces' atoms back in their residues, in their numbers'
// order, and the segments in the order of their atoms; a chain labelled with more than one character is no
// piece.
TEST(VrxToMacroMolTest, ChainPiecesRejoinTheirResiduesAndSegmentsKeepTheFileOrder) {
    VrxDocument document(1);
    auto* model = new VrxModel(2);
    document.AddChild(model);
    auto* main = Group<VrxGroup>(*model, 3, "Main", "");
    main->isCollapsed = true;
    Member(*Group<VrxGroup>(*Group<VrxFragment>(*main, 4, "Chain", "A.1"), 5, "MET", "1 "), 6, "H", " H1 ",
           3);
    Member(*Group<VrxGroup>(*Group<VrxFragment>(*main, 7, "Chain", "A.1.1"), 8, "GLN", "2 "), 9, "H", " H  ",
           5);
    auto* chainA = Group<VrxFragment>(*main, 10, "Chain", "A");
    auto* met = Group<VrxGroup>(*chainA, 11, "MET", "1 ");
    Member(*met, 12, "N", " N  ", 1);
    Member(*met, 13, "C", " CA ", 2);
    Member(*Group<VrxGroup>(*chainA, 14, "GLN", "2 "), 15, "N", " N  ", 4);
    auto* chainB = Group<VrxGroup>(*main, 16, "Chain", "B");
    Member(*Group<VrxGroup>(*Group<VrxFragment>(*chainB, 17, "Fragment", "1"), 18, "ALA", "10 "), 19, "N",
           " N  ", 20);
    Member(*Group<VrxGroup>(*Group<VrxFragment>(*chainB, 20, "Fragment", "2"), 21, "GLY", "5 "), 22, "N",
           " N  ", 10);
    Member(*Group<VrxGroup>(*Group<VrxFragment>(*main, 23, "Chain", "AB"), 24, "SER", "7 "), 25, "N", " N  ",
           30);
    Member(*Group<VrxGroup>(*Group<VrxFragment>(*main, 26, "Fragment", "2.1"), 27, "GLY", "5 "), 28, "H",
           " H  ", 11);
    VrxToMacroMol converter(&document);
    ASSERT_TRUE(converter.GetResult());
    EXPECT_EQ(ChainsOutline(*converter.GetResult()),
              "A: MET1  N    CA   H1 ; GLN2  N    H  ; |  : SER7  N  ; | B: GLY5  N    H  ; ALA10  N  ;");
}

} // namespace
