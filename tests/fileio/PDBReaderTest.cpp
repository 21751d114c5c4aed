// The PDB reader, residue bonding and writer on the macromolecule exchange tree: real entries against the
// tables python3-gemmi and RDKit give (tools/pdb/), the reader's rules on small texts, bad input, and round
// trips through the writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

#include "fileio/macromol/Hybrid36.h"
#include "fileio/macromol/PDBReader.h"
#include "fileio/macromol/PDBWriter.h"
#include "forcefield/library/SubstructureTable.h"
#include "hvutil/PeriodicTable.h"
#include "hvutil/TextUtil.h"
#include "model/groups/ResidueTemplate.h"
#include "parameters/ParameterSet.h"
#include "tests/fileio/FileioTestSupport.h"
#include "tests/support/Budget.h"
#include "tests/support/BuildFolders.h"

namespace {

const char* kPeerData = "/usr/share/RDKit/Contrib/CalcLigRMSD/data/";
const char* kFreesasaData = "/usr/share/freesasa/test-data/";

struct ReadResult {
    std::unique_ptr<ExMacroMol> tree;
    std::string error, log;
};

ReadResult ReadText(const std::string& text) {
    std::istringstream in(text);
    PDBReader reader(in);
    ReadResult r;
    r.tree = reader.ReadMacroMol();
    r.error = reader.GetErrorText();
    r.log = reader.GetMessageLog();
    return r;
}

std::string Slurp(const std::string& path) {
    return fileiotest::ReadFile(path);
}

bool Exists(const std::string& path) {
    return std::ifstream(path).good();
}

// Every atom of the subtree in child order.
void CollectAtoms(const ExGroup& g, std::vector<const ExAtom*>& out) {
    for (const ExObject* c : g.Children()) {
        if (c->GetKind() == kExAtom)
            out.push_back(static_cast<const ExAtom*>(c));
        else if (c->GetKind() >= kExGroup)
            CollectAtoms(*static_cast<const ExGroup*>(c), out);
    }
}
void CollectBonds(const ExGroup& g, std::vector<const ExBond*>& out) {
    for (const ExObject* c : g.Children()) {
        if (c->GetKind() == kExBond)
            out.push_back(static_cast<const ExBond*>(c));
        else if (c->GetKind() >= kExGroup)
            CollectBonds(*static_cast<const ExGroup*>(c), out);
    }
}

std::vector<const ExGroup*> Models(const ExMacroMol& tree) {
    std::vector<const ExGroup*> models;
    for (const ExObject* c : tree.Children())
        if (c->GetKind() == kExMacroMol) models.push_back(static_cast<const ExGroup*>(c));
    if (models.empty()) models.push_back(&tree);
    return models;
}

// An alternate-location group is a child group of a residue with the residue's name and the location
// character as its number (the writer gives it the residue's number).
bool IsAltGroup(const ExGroup* g) {
    const ExGroup* p = g->parent;
    return p && p->GetKind() == kExGroup && p->name == g->name;
}

// Our reading in the shape of tools/pdb/gemmi_tables.py.
std::string OurTable(const ExMacroMol& tree) {
    std::ostringstream out;
    const auto models = Models(tree);
    out << "models " << models.size() << "\n";
    for (std::size_t mi = 0; mi < models.size(); ++mi) {
        std::vector<const ExAtom*> atoms;
        CollectAtoms(*models[mi], atoms);
        std::stable_sort(atoms.begin(), atoms.end(), [](auto* a, auto* b) { return a->number < b->number; });
        for (const ExAtom* a : atoms) {
            const ExGroup* residue = a->parent;
            char alt = '0';
            if (IsAltGroup(residue)) {
                alt = static_cast<char>(residue->number);
                residue = residue->parent;
            }
            std::string name = a->name, resName = residue->name;
            std::replace(name.begin(), name.end(), ' ', '_');
            std::replace(resName.begin(), resName.end(), ' ', '_');
            // Waters and sulfates lie outside the chains and keep the chain they were read in.
            const ExChain* c = residue->GetChain();
            const char id = c ? c->Identifier() : StoredChainOf(*residue);
            const std::string chain(1, id != ' ' ? id : '_');
            const std::string number =
                std::to_string(residue->number) +
                std::string(1, residue->insertionCode == ' ' ? '_' : residue->insertionCode);
            out << "atom " << mi << " " << a->number << " " << name << " " << alt << " " << resName << " "
                << chain << " " << number << " " << a->Element() << "\n";
        }
    }
    return out.str();
}

void ExpectSameLines(const std::string& expected, const std::string& actual, const std::string& what) {
    std::istringstream e(expected), a(actual);
    std::string le, la;
    int line = 0, shown = 0, differing = 0;
    while (true) {
        const bool ge = static_cast<bool>(std::getline(e, le));
        const bool ga = static_cast<bool>(std::getline(a, la));
        if (!ge && !ga) break;
        ++line;
        if (ge && ga && le == la) continue;
        ++differing;
        if (shown++ < 5)
            ADD_FAILURE() << what << " line " << line << ": expected '" << le << "', got '" << la << "'";
    }
    EXPECT_EQ(differing, 0) << what;
}

// "<residue> <atom> <atom> <order>" for the bonds inside the residues, names trimmed, pairs and lines sorted.
std::string BondRows(const std::vector<const ExGroup*>& residues) {
    std::vector<std::string> rows;
    for (const ExGroup* res : residues)
        for (const ExObject* k : res->Children())
            if (k->GetKind() == kExBond) {
                auto* b = static_cast<const ExBond*>(k);
                std::string a1 = hv::Trim(b->first->name), a2 = hv::Trim(b->second->name);
                if (a2 < a1) std::swap(a1, a2);
                rows.push_back(res->name + " " + a1 + " " + a2 + " " + std::to_string(b->Order()));
            }
    std::sort(rows.begin(), rows.end());
    std::string out;
    for (const std::string& row : rows)
        out += row + "\n";
    return out;
}

// The atoms of a model as tools/pdb/peer_read.py prints a peer's reading: "name residue chain number Z x y z"
// (a residue without a number, written blank, as 0).
std::multiset<std::string> PeerRows(const ExGroup& model) {
    std::vector<const ExAtom*> atoms;
    CollectAtoms(model, atoms);
    auto coordinate = [](double v) {
        const std::string text = hv::DoubleToString(v, "%.3f");
        return text == "-0.000" ? std::string("0.000") : text;
    };
    auto field = [](const std::string& text) {
        const std::string trimmed = hv::Trim(text);
        return trimmed.empty() ? std::string("_") : trimmed;
    };
    std::multiset<std::string> rows;
    for (const ExAtom* a : atoms) {
        const ExGroup* residue = IsAltGroup(a->parent) ? a->parent->parent : a->parent;
        const ExChain* chain = residue->GetChain();
        const char c = chain ? chain->Identifier() : StoredChainOf(*residue);
        const Point3D& p = a->XYZ();
        rows.insert(field(a->name) + " " + field(residue->name) + " " + (c == ' ' ? "_" : std::string(1, c)) +
                    " " + std::to_string(std::max(residue->number, 0)) +
                    (residue->insertionCode == ' ' ? '_' : residue->insertionCode) + " " +
                    std::to_string(a->Element()) + " " + coordinate(p.x) + " " + coordinate(p.y) + " " +
                    coordinate(p.z));
    }
    return rows;
}

void ExpectSameRows(const std::multiset<std::string>& expected, const std::multiset<std::string>& actual,
                    const std::string& what) {
    std::vector<std::string> missing, extra;
    std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(),
                        std::back_inserter(missing));
    std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(),
                        std::back_inserter(extra));
    EXPECT_TRUE(missing.empty() && extra.empty())
        << what << ": " << missing.size() << " atoms not read, first '" << (missing.empty() ? "" : missing[0])
        << "'; " << extra.size() << " read otherwise, first '" << (extra.empty() ? "" : extra[0]) << "'";
}

std::string Pad(std::string s) {
    s.resize(80, ' ');
    return s;
}

// An ATOM or HETATM record with the fields in their columns.
std::string AtomLine(const char* record, int serial, const char* name, const char* res, char chain, int num,
                     double x, double y, double z, const char* element = "", char alt = ' ', char ins = ' ') {
    // Names shorter than four characters start in column 14, as element-aligned names do.
    const std::string field = std::strlen(name) < 4 ? " " + std::string(name) : std::string(name);
    char buffer[100];
    std::snprintf(buffer, sizeof buffer, "%-6s%5d %-4s%c%3s %c%4d%c   %8.3f%8.3f%8.3f%22s%2s", record, serial,
                  field.c_str(), alt, res, chain, num, ins, x, y, z, "", element);
    return buffer;
}

} // namespace

// Real entries read as gemmi reads them: atoms by serial with name, alternate location, residue, chain,
// number and insertion code, element; models. Every PDB file of rdkit-data, the NMR entry 1D3Z (ten models)
// and the antibody 1A0Q (insertion codes A to C) of freesasa's test data, and the fixtures.
TEST(PDBReaderTest, RealEntriesMatchGemmi) {
    std::vector<std::pair<std::string, std::string>> files = {
        {fileiotest::DataPath("fileio/pdb/two_models.pdb"), "two_models"},
    };
    for (const char* stem : {"1d3z", "1a0q"}) {
        const std::string path = std::string(kFreesasaData) + stem + ".pdb";
        if (Exists(path))
            files.emplace_back(path, stem);
        else
            std::printf("skipped %s: freesasa is not installed\n", path.c_str());
    }
    if (std::filesystem::is_directory(kPeerData)) {
        for (const auto& entry : std::filesystem::directory_iterator(kPeerData))
            if (entry.path().extension() == ".pdb")
                files.emplace_back(entry.path().string(), entry.path().stem().string());
    } else {
        std::printf("skipped the rdkit-data entries: rdkit-data is not installed\n");
    }
    EXPECT_GE(files.size(), 1u);
    for (const auto& [path, stem] : files) {
        ReadResult r = ReadText(Slurp(path));
        ASSERT_TRUE(r.tree) << path << ": " << r.error;
        ExpectSameLines(Slurp(fileiotest::DataPath("fileio/pdb/" + stem + ".gemmi.tsv")), OurTable(*r.tree),
                        stem);
    }
}

// Template bonds (with orders) of the first residue of each of the 20 amino acids equal RDKit's.
TEST(PDBReaderTest, TemplateBondsMatchRDKit) {
    const std::string path = std::string(kPeerData) + "6c83.pdb";
    if (!Exists(path)) GTEST_SKIP() << "rdkit-data is not installed";
    ReadResult r = ReadText(Slurp(path));
    ASSERT_TRUE(r.tree);
    std::map<std::string, const ExGroup*> first;
    for (const ExObject* c : r.tree->Children())
        if (c->GetKind() == kExChain)
            for (const ExObject* g : static_cast<const ExGroup*>(c)->Children())
                if (g->GetKind() == kExGroup) {
                    auto* res = static_cast<const ExGroup*>(g);
                    bool hasAlt = false;
                    for (const ExObject* k : res->Children())
                        hasAlt |= k->GetKind() == kExGroup;
                    if (!hasAlt && FindResidueTemplate(res->name) && res->name[0] != ' ')
                        first.emplace(res->name, res);
                }
    ASSERT_EQ(first.size(), 20u);
    std::vector<const ExGroup*> residues;
    for (const auto& entry : first)
        residues.push_back(entry.second);
    ExpectSameLines(Slurp(fileiotest::DataPath("fileio/pdb/6c83.rdkit_bonds.tsv")), BondRows(residues),
                    "template bonds");
}

// All bonds of all 20 amino acids, read from a peptide without CONECT records, equal RDKit's residue
// templates in their Kekule form, orders included (RDKit's PDB reader with proximity bonding off makes no
// bond inside a residue at all, only the CONECT bonds; its templates know no geometry).
TEST(PDBReaderTest, TemplateBondsMatchRDKitsResidueTemplates) {
    ReadResult r = ReadText(Slurp(fileiotest::DataPath("fileio/pdb/amino20.pdb")));
    ASSERT_TRUE(r.tree) << r.error;
    std::vector<const ExGroup*> residues;
    for (const ExObject* c : r.tree->Children())
        if (c->GetKind() == kExChain)
            for (const ExObject* g : static_cast<const ExGroup*>(c)->Children())
                if (g->GetKind() == kExGroup && static_cast<const ExGroup*>(g)->name != "...")
                    residues.push_back(static_cast<const ExGroup*>(g));
    ASSERT_EQ(residues.size(), 20u);
    // One difference, RDKit's: its sequence template hangs CD1 of isoleucine on CG2, where the wwPDB
    // component ILE and our template put it on CG1 (as RDKit's reading of a real entry does, above).
    std::string expected = Slurp(fileiotest::DataPath("fileio/pdb/amino20.rdkit_templates.tsv"));
    const std::size_t ile = expected.find("ILE CD1 CG2 1\n");
    ASSERT_NE(ile, std::string::npos);
    expected.replace(ile, 13, "ILE CD1 CG1 1");
    ExpectSameLines(expected, BondRows(residues), "template bonds");
}

// The reader's grouping and bonding rules, each on a small text.
TEST(PDBReaderTest, GroupingAndBondingRules) {
    // Two glycines 1.33 A apart at C-N, a water between them, a third residue 4 A away.
    const std::string peptide = AtomLine("ATOM", 1, "N", "GLY", 'A', 1, 0, 0, 0, "N") + "\n" +
                                AtomLine("ATOM", 2, "CA", "GLY", 'A', 1, 1.45, 0, 0, "C") + "\n" +
                                AtomLine("ATOM", 3, "C", "GLY", 'A', 1, 2.0, 1.4, 0, "C") + "\n" +
                                AtomLine("ATOM", 4, "O", "GLY", 'A', 1, 1.3, 2.4, 0, "O") + "\n" +
                                AtomLine("HETATM", 5, "O", "HOH", 'A', 90, 9, 9, 9, "O") + "\n" +
                                AtomLine("ATOM", 6, "N", "GLY", 'A', 2, 3.3, 1.5, 0, "N") + "\n" +
                                AtomLine("ATOM", 7, "CA", "GLY", 'A', 2, 4.0, 2.8, 0, "C") + "\n" +
                                AtomLine("ATOM", 8, "C", "GLY", 'A', 2, 5.5, 2.8, 0, "C") + "\n" +
                                AtomLine("ATOM", 9, "N", "GLY", 'A', 3, 9.5, 2.8, 0, "N") + "\n";
    ReadResult r = ReadText(peptide);
    ASSERT_TRUE(r.tree) << r.error;
    ExChain* chain = r.tree->FindChildChain('A');
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->JoinChildGroupNames(' ', false), "GLY GLY ... GLY");
    ExGroup* water = nullptr;
    for (ExObject* c : r.tree->Children())
        if (c->GetKind() == kExGroup) water = static_cast<ExGroup*>(c);
    ASSERT_TRUE(water);
    EXPECT_EQ(water->name, "HOH");
    EXPECT_EQ(water->number, 90); // a water keeps its residue number outside the chain
    // Glycine: O=C, C-CA, CA-N; one peptide link in the chain.
    std::vector<const ExBond*> bonds;
    CollectBonds(*static_cast<ExGroup*>(chain->Children()[0]), bonds);
    ASSERT_EQ(bonds.size(), 3u);
    EXPECT_EQ(bonds[0]->Order(), 2);
    int links = 0;
    for (ExObject* c : chain->Children())
        links += c->GetKind() == kExBond;
    EXPECT_EQ(links, 1);

    // A CONECT record between C of residue 1 and N of residue 2 counts as their link: no break.
    ReadResult conect = ReadText(peptide.substr(0, peptide.rfind("ATOM")) + "CONECT    3    6\n");
    ASSERT_TRUE(conect.tree);
    EXPECT_EQ(conect.tree->FindChildChain('A')->JoinChildGroupNames(' ', false), "GLY GLY");
    std::vector<const ExBond*> all;
    CollectBonds(*conect.tree, all);
    EXPECT_EQ(all.size(),
              3u + 2u + 1u); // two residues' backbones (CA-N, C-CA of the second) and the link once

    // Residues listed from C end to N end are still linked (the swapped test).
    ReadResult reversed = ReadText(AtomLine("ATOM", 1, "N", "GLY", 'A', 2, 3.3, 1.5, 0, "N") + "\n" +
                                   AtomLine("ATOM", 2, "C", "GLY", 'A', 1, 2.0, 1.4, 0, "C") + "\n");
    ASSERT_TRUE(reversed.tree);
    EXPECT_EQ(reversed.tree->FindChildChain('A')->JoinChildGroupNames(' ', false), "GLY GLY");
}

// Proximity bonding (the import's option): atoms closer than their covalent radii's sum times 1.1, only
// within one group and while valences allow; where they run out, the group's child order decides, not where
// the atoms lie in memory.
TEST(PDBReaderTest, ProximityBonding) {
    auto atom = [](int serial, int element, double x, double y = 0, double z = 0) {
        auto* a = new ExAtom();
        a->number = serial;
        a->core.m_type = element;
        a->core.m_xyz.Set(x, y, z);
        return a;
    };
    auto bonds = [](const ExGroup& g) {
        std::string out;
        for (const ExObject* c : g.Children())
            if (c->GetKind() == kExBond) {
                const auto* b = static_cast<const ExBond*>(c);
                out += std::to_string(b->first->number) + "-" + std::to_string(b->second->number) + " ";
            }
        return out;
    };
    {
        // Carbons 1.69 A apart are bonded (limit 1.694 A), 1.70 A apart not; element 0 and an atom of
        // another residue never.
        ExMacroMol m;
        ExGroup* ligand = m.Add(std::make_unique<ExGroup>("LIG", 1, ' '));
        ExGroup* other = m.Add(std::make_unique<ExGroup>("LIG", 2, ' '));
        for (ExAtom* a : {atom(1, 6, 0), atom(2, 6, 1.69), atom(3, 6, 3.39), atom(4, 0, 0, 1.0)})
            ligand->AddChild(a);
        other->AddChild(atom(5, 6, 0, -1.0));
        m.BondProximate(0.1);
        EXPECT_EQ(bonds(*ligand), "1-2 ");
        EXPECT_EQ(bonds(*other), "");
        EXPECT_EQ(bonds(m), "");
    }
    {
        // A carbon with four bonded hydrogens takes no fifth one 1.0 A away.
        ExGroup g("CH4", 1, ' ');
        ExAtom* c = atom(1, 6, 0);
        g.AddChild(c);
        const double at[5][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}};
        for (int i = 0; i < 5; ++i) {
            ExAtom* h = atom(2 + i, 1, at[i][0], at[i][1], at[i][2]);
            g.AddChild(h);
            if (i < 4) g.AddChild(new ExBond(c, h));
        }
        g.BondProximate(0.1);
        EXPECT_EQ(bonds(g), "1-2 1-3 1-4 1-5 ");
    }
    {
        // A hydrogen within reach of two carbons goes to the first of them in the group's children, whatever
        // order the atoms were made in.
        ExAtom* first = atom(1, 6, 0);
        ExAtom* h = atom(2, 1, 1.0);
        ExAtom* last = atom(3, 6, 2.0);
        ExGroup g("LIG", 1, ' ');
        for (ExAtom* a : {last, h, first})
            g.AddChild(a);
        g.BondProximate(0.1);
        EXPECT_EQ(bonds(g), "3-2 ");
    }
    {
        // A cloud of atoms makes the bonds a scan of every pair in child order makes (valences filling in
        // that order; an atom at no number's place bonds as that scan bonds it), and a large group costs in
        // step with its atoms, not their pairs.
        const int elements[] = {6, 6, 6, 1, 1, 7, 8};
        ExGroup g("UNL", 1, ' ');
        std::vector<ExAtom*> made;
        unsigned seed = 12345;
        auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) / 65536 % 32768 / 32768.0; };
        for (int i = 0; i < 1500; ++i)
            made.push_back(atom(i + 1, elements[i % 7], 14 * next(), 14 * next(), 14 * next()));
        made.push_back(atom(1501, 6, std::nan(""), 0, 0));
        for (ExAtom* a : made)
            g.AddChild(a);
        std::string expected;
        std::vector<std::set<const ExAtom*>> near(made.size());
        for (std::size_t a = 0; a < made.size(); ++a) {
            int free = GetMaxValence(made[a]) - static_cast<int>(near[a].size());
            for (std::size_t b = a + 1; b < made.size() && free > 0; ++b) {
                const double reach =
                    (ProximityRadius(made[a]->Element()) + ProximityRadius(made[b]->Element())) * 1.1;
                if (static_cast<int>(near[b].size()) >= GetMaxValence(made[b]) ||
                    made[a]->DistanceTo(*made[b]) >= reach)
                    continue;
                near[a].insert(made[b]);
                near[b].insert(made[a]);
                expected += std::to_string(a + 1) + "-" + std::to_string(b + 1) + " ";
                --free;
            }
        }
        g.BondProximate(0.1);
        EXPECT_EQ(bonds(g), expected);
        testsupport::Budget budget;
        budget.cpuSeconds = 10;
        EXPECT_EQ(testsupport::RunWithin(budget,
                                         [&] {
                                             ExGroup large("UNL", 1, ' ');
                                             const int side = 46; // 97,336 carbons 3 A apart: none in reach
                                             for (int x = 0; x < side; ++x)
                                                 for (int y = 0; y < side; ++y)
                                                     for (int z = 0; z < side; ++z)
                                                         large.AddChild(
                                                             atom(1, 6, 3.0 * x, 3.0 * y, 3.0 * z));
                                             large.BondProximate(0.1);
                                             std::size_t count = 0;
                                             for (const ExObject* c : large.Children())
                                                 count += c->GetKind() == kExBond;
                                             return count == 0;
                                         }),
                  "ok");
    }
}

// The reader types ligands with the atom-type tables, loaded as the control's start-up loads them.
class PDBLigandTest : public ::testing::Test {
protected:
    void SetUp() override {
        CqvParamters::Initialize(testsupport::DataFolder(), true, CreateVrtParameters);
        hv::gPeriodicTable->EnsureLoaded();
    }
    void TearDown() override { DestroyParameterSet(); }
};

// A ligand (acetone without hydrogens, as Open Babel builds it) whose bonds come without orders takes them
// from its geometry: from CONECT records that list each bond once, or by distance without any. Orders that
// repeated CONECT entries give are kept (here a deliberately wrong C=C), neither atom records of a residue
// nor waters are bonded, and orders no structure can have are not taken.
TEST_F(PDBLigandTest, LigandsWithoutBondOrdersTakeThemFromTheirGeometry) {
    auto acetone = [](const char* record, const char* residue) {
        return AtomLine(record, 1, "C1", residue, 'A', 1, 1.009, -0.012, -0.107, "C") + "\n" +
               AtomLine(record, 2, "C2", residue, 'A', 1, 2.513, -0.033, -0.079, "C") + "\n" +
               AtomLine(record, 3, "O3", residue, 'A', 1, 3.132, -0.675, 0.769, "O") + "\n" +
               AtomLine(record, 4, "C4", residue, 'A', 1, 3.235, 0.763, -1.132, "C") + "\n";
    };
    const std::string water = AtomLine("HETATM", 5, "O", "HOH", 'A', 2, 9, 9, 9, "O") + "\n" +
                              AtomLine("HETATM", 6, "H1", "HOH", 'A', 2, 9.96, 9, 9, "H") + "\n" +
                              AtomLine("HETATM", 7, "H2", "HOH", 'A', 2, 8.76, 9.93, 9, "H") + "\n";
    auto orders = [](const ExMacroMol& tree) {
        std::vector<const ExBond*> bonds;
        CollectBonds(tree, bonds);
        std::map<std::string, int> out;
        for (const ExBond* b : bonds)
            out[std::to_string(std::min(b->first->number, b->second->number)) + "-" +
                std::to_string(std::max(b->first->number, b->second->number))] = b->Order();
        return out;
    };
    const std::map<std::string, int> perceived = {{"1-2", 1}, {"2-3", 2}, {"2-4", 1}};
    struct Case {
        const char* what;
        std::string text;
        std::map<std::string, int> orders;
        int charge = 0; // the total of the formal charges
    };
    const Case cases[] = {
        {"CONECT once", acetone("HETATM", "ACN") + "CONECT    2    1    3    4\n", perceived},
        {"no CONECT", acetone("HETATM", "ACN") + water, perceived},
        {"repeated CONECT",
         acetone("HETATM", "ACN") + "CONECT    2    1    1    3    4\n",
         {{"1-2", 2}, {"2-3", 1}, {"2-4", 1}}},
        {"atom records", acetone("ATOM", "ACN"), {}},
        // A crystal sulphate without hydrogens, whose lengths alone give its sulphur three S=O: left as read.
        {"implausible orders",
         AtomLine("HETATM", 1, "S", "SO4", 'A', 614, 26.331, 8.711, 9.150, "S") + "\n" +
             AtomLine("HETATM", 2, "O1", "SO4", 'A', 614, 26.701, 8.935, 10.588, "O") + "\n" +
             AtomLine("HETATM", 3, "O2", "SO4", 'A', 614, 26.699, 9.797, 8.291, "O") + "\n" +
             AtomLine("HETATM", 4, "O3", "SO4", 'A', 614, 26.733, 7.371, 8.721, "O") + "\n" +
             AtomLine("HETATM", 5, "O4", "SO4", 'A', 614, 25.031, 8.133, 8.972, "O") + "\n",
         {{"1-2", 1}, {"1-3", 1}, {"1-4", 1}, {"1-5", 1}}},
        // A tetramethylammonium whose N+ the file marks takes four bonds by distance and keeps its charge.
        {"ammonium by distance",
         AtomLine("HETATM", 1, "C1", "NME", 'A', 1, 0.959, -0.052, -0.085, "C") + "\n" +
             AtomLine("HETATM", 2, "N", "NME", 'A', 1, 2.475, -0.052, -0.085, "N") + "1+\n" +
             AtomLine("HETATM", 3, "C2", "NME", 'A', 1, 2.980, -0.773, 1.148, "C") + "\n" +
             AtomLine("HETATM", 4, "C3", "NME", 'A', 1, 2.980, -0.759, -1.327, "C") + "\n" +
             AtomLine("HETATM", 5, "C4", "NME", 'A', 1, 2.980, 1.377, -0.077, "C") + "\n",
         {{"1-2", 1}, {"2-3", 1}, {"2-4", 1}, {"2-5", 1}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadResult r = ReadText(c.text + "END\n");
        ASSERT_TRUE(r.tree) << r.error;
        EXPECT_EQ(orders(*r.tree), c.orders);
        std::vector<const ExAtom*> atoms;
        CollectAtoms(*r.tree, atoms);
        int charge = 0;
        for (const ExAtom* a : atoms)
            charge += a->core.m_charge;
        EXPECT_EQ(charge, c.charge);
    }
}

// Coordinates read to the double nearest to what the columns say, whatever their form; CONECT records reach
// the first atom of a serial number, in files whose serials ascend and in files whose serials do not.
TEST(PDBReaderTest, CoordinatesAndSerials) {
    struct Coordinate {
        const char* field; // columns 31-38
        double x;
    };
    const Coordinate coordinates[] = {
        {"  12.345", 12.345}, {"-123.456", -123.456}, {"  -0.000", -0.0},     {"   1.5e2", 150.0},
        {"      .5", 0.5},    {"     -.5", -0.5},     {"   1.2.3", 1.2},      {"12345678", 12345678.0},
        {"  0.1234", 0.1234}, {"9999.999", 9999.999}, {"   +1.25", 1.25},     {"     inf", 0.0},
        {"     abc", 0.0},    {"       -", 0.0},      {"1.23e-01", 0.123},    {"  -7.10 ", -7.1},
        {" 1 2.345", 1.0},    {" --1.234", 0.0},      {"  12.34a", 12.34},    {"-   .123", 0.0},
        {"+  1.234", 0.0},    {"   0.001", 0.001},    {"-999.999", -999.999}, {" -12.3 5", -12.3},
    };
    for (const Coordinate& c : coordinates) {
        std::string line = AtomLine("HETATM", 1, "C1", "LIG", 'A', 1, 0, 0, 0, "C");
        line.replace(30, 8, c.field);
        ReadResult r = ReadText(line + "\n");
        ASSERT_TRUE(r.tree) << c.field;
        std::vector<const ExAtom*> atoms;
        CollectAtoms(*r.tree, atoms);
        ASSERT_EQ(atoms.size(), 1u);
        EXPECT_EQ(atoms[0]->XYZ().x, c.x) << c.field;
        EXPECT_EQ(std::signbit(atoms[0]->XYZ().x), std::signbit(c.x)) << c.field;
    }

    auto het = [](int serial, double x) {
        return AtomLine("HETATM", serial, "C1", "LIG", 'A', 1, x, 0, 0, "C") + "\n";
    };
    // The bond's ends by their x: ascending serials 1 2 3; then 1 3 2 3, where the second 3 is not reached.
    auto bondEnds = [](const ReadResult& r) {
        std::vector<const ExBond*> bonds;
        CollectBonds(*r.tree, bonds);
        std::string out;
        for (const ExBond* b : bonds)
            out += std::to_string(static_cast<int>(b->first->XYZ().x)) + "-" +
                   std::to_string(static_cast<int>(b->second->XYZ().x)) + " ";
        return out;
    };
    ReadResult ascending =
        ReadText(het(1, 10) + het(2, 20) + het(3, 30) + "CONECT    1    3\nCONECT    3    2\n");
    ASSERT_TRUE(ascending.tree);
    EXPECT_EQ(bondEnds(ascending), "10-30 30-20 ");
    ReadResult unordered =
        ReadText(het(1, 10) + het(3, 30) + het(2, 20) + het(3, 40) + "CONECT    3    2\nCONECT    1    3\n");
    ASSERT_TRUE(unordered.tree);
    EXPECT_EQ(bondEnds(unordered), "30-20 10-30 ");
}

TEST(PDBReaderTest, ElementsAndRecords) {
    struct Case {
        const char* name;
        const char* element;
        const char* residue;
        int z;
    };
    // A charge in the element columns names no element: the name's carbon stands.
    const Case cases[] = {
        {" CA ", "", "ALA", 6},   {"CA  ", "CA", "CA ", 20}, {" CAL", "", "XXX", 20},
        {" CAL", "C", "AKI", 6},  {" D1 ", "D", "ALA", 1},   {" AD1", "", "ASN", 8},
        {" AD2", "", "ASN", 7},   {" AE1", "", "GLU", 8},    {" QA ", "", "ALA", 0},
        {" C1 ", "1+", "LIG", 6}, {" FE ", "FE", "HEM", 26},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PDBReader::DeduceElement(c.name, c.element, c.residue), c.z) << c.name << "/" << c.element;

    // Hetero atoms without element columns take each its own element from its name's place: a name from
    // column 13 that is no two-letter element (C10, C1) is its first letter's, and one unknown name leaves
    // its neighbours alone.
    auto het = [](int serial, const char* name) {
        return AtomLine("HETATM", serial, "", "LIG", 'A', 1, serial, 0, 0).replace(12, 4, name) + "\n";
    };
    ReadResult ligand = ReadText(het(1, " C1 ") + het(2, " O1 ") + het(3, "CL1 ") + het(4, "C10 ") +
                                 het(5, "C2  ") + het(6, " X1 "));
    ASSERT_TRUE(ligand.tree);
    std::vector<const ExAtom*> atoms;
    CollectAtoms(*ligand.tree, atoms);
    std::vector<int> elements;
    for (const ExAtom* atom : atoms)
        elements.push_back(atom->Element());
    EXPECT_EQ(elements, (std::vector<int>{6, 8, 17, 6, 6, 0}));
    EXPECT_NE(ligand.log.find("Unknown atom: atom id=6 atom name= X1 "), std::string::npos) << ligand.log;
    EXPECT_EQ(ligand.log.find("Unknown atom: atom id=3"), std::string::npos) << ligand.log;

    // CONECT listed from both ends makes one bond and warns once; a CONECT to a missing serial warns.
    ReadResult conect =
        ReadText(het(1, " C1 ") + het(2, " O1 ") + "CONECT    1    2\nCONECT    2    1\nCONECT    1   77\n");
    ASSERT_TRUE(conect.tree);
    std::vector<const ExBond*> bonds;
    CollectBonds(*conect.tree, bonds);
    EXPECT_EQ(bonds.size(), 1u);
    EXPECT_NE(conect.log.find("Cannot create bond between: 2-1\n"), std::string::npos);
    EXPECT_NE(conect.log.find("Cannot create bond between: 1-77\n"), std::string::npos);

    // MODRES renames MSE to MET, which then gets methionine's bonds; header values are joined.
    const std::string mse =
        "HEADER    PROTEIN                                 01-JAN-00   1ABC              \n"
        "TITLE     FIRST\nTITLE    2 SECOND\n"
        "MODRES 1ABC MSE A    1  MET  SELENOMETHIONINE\n" +
        AtomLine("HETATM", 1, "CA", "MSE", 'A', 1, 0, 0, 0, "C") + "\n" +
        AtomLine("HETATM", 2, "CB", "MSE", 'A', 1, 1.5, 0, 0, "C") + "\n";
    ReadResult modres = ReadText(mse);
    ASSERT_TRUE(modres.tree);
    ExGroup* res = static_cast<ExGroup*>(modres.tree->FindChildChain('A')->Children()[0]);
    EXPECT_EQ(res->name, "MET");
    bonds.clear();
    CollectBonds(*res, bonds);
    EXPECT_EQ(bonds.size(), 1u);
    EXPECT_EQ(modres.tree->values.GetValue("title")->ToString(), "FIRSTSECOND");
    EXPECT_EQ(modres.tree->values.GetValue("pdbid")->ToString(), "1ABC");
}

// A read remembers the element of each combination of atom name, element columns, record and residue: many
// combinations (past any first table size), each met twice and in between others, keep their own elements.
TEST(PDBReaderTest, ElementsOfManyNameCombinations) {
    const char* elements[] = {"C", "N", "O", "S", "FE", "ZN", "CL", ""};
    const char* residues[] = {"LIG", "CAL", "CYS", "HEM"}; // CAL and CYS differ past their first letter
    std::string text;
    std::vector<int> expected;
    int serial = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int n = 0; n < 40; ++n)
            for (const char* element : elements)
                for (const char* residue : residues) {
                    const std::string name = std::string(element).substr(0, 1) + std::to_string(n);
                    const bool hetero = (n + serial) % 2 == 0 && pass == 0;
                    ++serial;
                    text += AtomLine(hetero ? "HETATM" : "ATOM  ", serial, name.c_str(), residue, 'A', serial,
                                     0, 0, 0, element) +
                            "\n";
                    const std::string line =
                        AtomLine("ATOM  ", 1, name.c_str(), residue, 'A', 1, 0, 0, 0, element);
                    expected.push_back(
                        PDBReader::DeduceElement(line.substr(12, 4), line.substr(76, 2), residue));
                }
    ReadResult r = ReadText(text);
    ASSERT_TRUE(r.tree);
    std::vector<const ExAtom*> atoms;
    CollectAtoms(*r.tree, atoms);
    ASSERT_EQ(atoms.size(), expected.size());
    int nonzero = 0;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        EXPECT_EQ(atoms[i]->Element(), expected[i]) << i;
        nonzero += expected[i] != 0;
    }
    EXPECT_GT(nonzero, 1000);
}

// Line ends, over-long lines, empty input, every truncation of a sample and a huge model-number claim:
// a sound read or an error naming the line, never a crash.
TEST(PDBReaderTest, LineEndsAndBadInput) {
    const std::string sample = Slurp(fileiotest::DataPath("fileio/pdb/two_models.pdb"));
    ReadResult lf = ReadText(sample);
    ASSERT_TRUE(lf.tree);
    const std::string expected = OurTable(*lf.tree);
    for (const char* end : {"\r", "\r\n"}) {
        std::string text;
        for (char c : sample)
            text += c == '\n' ? std::string(end) : std::string(1, c);
        ReadResult r = ReadText(text);
        ASSERT_TRUE(r.tree) << r.error;
        EXPECT_EQ(OurTable(*r.tree), expected) << "line end " << (end[1] ? "CR LF" : "CR");
    }
    // A short file with CR line ends only still reads line by line.
    ReadResult shortCr = ReadText(AtomLine("ATOM", 1, "CA", "ALA", 'A', 1, 0, 0, 0, "C") + "\rTER\r");
    ASSERT_TRUE(shortCr.tree);

    const std::string atom = AtomLine("ATOM", 1, "CA", "ALA", 'A', 1, 0, 0, 0, "C");
    struct Long {
        std::size_t length;
        bool ok;
    };
    for (const Long& l : {Long{255, true}, Long{256, false}, Long{100000, false}}) {
        std::string line = "REMARK";
        line.resize(l.length, 'x');
        ReadResult r = ReadText(atom + "\n" + line + "\n" + atom + "\n");
        EXPECT_EQ(static_cast<bool>(r.tree), l.ok) << l.length;
        if (!l.ok) {
            EXPECT_EQ(r.error, "Read failed (Line Number 2; \"REMARK" + std::string(114, 'x') + "...\")")
                << l.length;
        }
    }
    EXPECT_EQ(ReadText("").error, "Cannot recognize line return.");
    EXPECT_EQ(ReadText(std::string(300, 'x')).error, "Cannot recognize line return.");
    ReadResult remarks = ReadText("REMARK 1\nREMARK 2\n");
    EXPECT_FALSE(remarks.tree);
    EXPECT_EQ(remarks.error, "");

    ReadResult claim = ReadText("MODEL  9999999\n" + atom + "\nENDMDL\n");
    ASSERT_TRUE(claim.tree);
    EXPECT_EQ(Models(*claim.tree).size(), 1u);
    EXPECT_EQ(Models(*claim.tree)[0]->number, 9999);

    // Cut at every byte: each cut reads a part of the atoms (never more), or fails naming a line.
    const std::size_t whole = CountSubtreeAtoms(*lf.tree);
    for (std::size_t n = 0; n < sample.size(); ++n) {
        ReadResult r = ReadText(sample.substr(0, n));
        if (!r.tree) {
            EXPECT_TRUE(r.error.empty() || r.error.find(" (Line Number ") != std::string::npos ||
                        r.error == "Cannot recognize line return.")
                << n << ": " << r.error;
        } else {
            EXPECT_LE(CountSubtreeAtoms(*r.tree), whole) << n;
        }
    }
}

// Writer columns on the edge cases of the format.
TEST(PDBWriterTest, RecordLayout) {
    ExMacroMol tree;
    ExChain* chain = tree.Add(std::make_unique<ExChain>('A'));
    for (int i = 0; i < 14; ++i) {
        ExGroup* g = chain->Add(std::make_unique<ExGroup>("GLY", i + 1, i == 2 ? 'A' : ' '));
        g->ssCode = i < 2 ? 'H' : (i < 4 ? 'S' : ' ');
        auto* a = g->Add(std::make_unique<ExAtom>());
        a->name = i == 0 ? "CA" : (i == 1 ? "1HB" : " CA ");
        a->core.m_type = 6;
        a->core.m_xyz.Set(i == 0 ? -999.999 : 1.0, i == 0 ? 9999.999 : 2.0, 3.0);
    }
    ExGroup* water = tree.Add(std::make_unique<ExGroup>("HOH", -1, ' '));
    auto* o = water->Add(std::make_unique<ExAtom>());
    o->name = " O  ";
    o->core.m_type = 8;
    std::ostringstream out;
    ASSERT_TRUE(PDBWriter(out).Write(tree));
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    ASSERT_GE(lines.size(), 20u);
    EXPECT_EQ(lines[0], "REMARK   This PDB file is created by HV Veranth.");
    EXPECT_EQ(lines[1].substr(0, 20), "SEQRES   1 A   14  G");
    EXPECT_EQ(lines[1].size(), 19u + 52u);
    EXPECT_EQ(lines[2], "SEQRES   2 A   14  GLY");
    EXPECT_EQ(lines[3],
              Pad("HELIX    1   1 GLY A    1  GLY A    2 ").substr(0, 38) + std::string(38, ' ') + "1");
    EXPECT_EQ(lines[4], "SHEET    1   A 1 GLY A   3A GLY A   4  0");
    EXPECT_EQ(lines[5], "ATOM      1  CA  GLY A   1    -999.9999999.999   3.000                       C");
    EXPECT_EQ(lines[6].substr(12, 4), "1HB ");
    EXPECT_EQ(lines[7].substr(21, 6), "A   3A");
    EXPECT_EQ(lines[19], "TER");
    EXPECT_EQ(lines[20].substr(0, 30), "HETATM   15  O   HOH          ");
    EXPECT_EQ(lines.back(), "END");
}

// A coordinate whose text needs more than its 8 columns would shift the record: the save is refused with the
// atom named, the rounding of the last digit included.
TEST(PDBWriterTest, CoordinatesOutsideTheColumnsAreRefused) {
    struct Case {
        double x, y, z;
        bool fits;
    } cases[] = {{-999.999, 9999.999, 0.0, true}, {-999.9994, 0.0, 9999.9994, true},
                 {-1000.0, 0.0, 0.0, false},      {0.0, 10000.0, 0.0, false},
                 {0.0, 0.0, -999.9996, false},    {0.0, 9999.9996, 0.0, false}};
    for (const Case& c : cases) {
        ExMacroMol tree;
        ExGroup* g = tree.Add(std::make_unique<ExGroup>("LIG", 7, ' '));
        auto* a = g->Add(std::make_unique<ExAtom>());
        a->name = " C1 ";
        a->core.m_type = 6;
        a->core.m_xyz.Set(c.x, c.y, c.z);
        std::ostringstream out;
        PDBWriter writer(out);
        EXPECT_EQ(writer.Write(tree), c.fits) << c.x << " " << c.y << " " << c.z;
        if (c.fits) continue;
        EXPECT_NE(writer.GetErrorText().find("the atom \"C1\" of residue LIG 7 lies at "), std::string::npos)
            << writer.GetErrorText();
        EXPECT_NE(writer.GetErrorText().find("8 columns"), std::string::npos);
    }
}

// Serial numbers past 99,999 and residue numbers past 9,999 go on in base 36 (upper-case digits, then lower
// case) so that they keep their columns; what lies past both ranges refuses the save.
TEST(PDBWriterTest, NumbersPastTheirColumnsGoOnInBase36) {
    struct Case {
        long long value;
        int width;
        const char* text; // nullptr: no field of that width holds it
    } cases[] = {{99999, 5, "99999"},    {100000, 5, "A0000"},   {100001, 5, "A0001"},
                 {43770015, 5, "ZZZZZ"}, {43770016, 5, "a0000"}, {87440031, 5, "zzzzz"},
                 {87440032, 5, nullptr}, {7, 5, "    7"},        {9999, 4, "9999"},
                 {10000, 4, "A000"},     {2436111, 4, "zzzz"},   {2436112, 4, nullptr},
                 {-999, 4, "-999"},      {-1000, 4, nullptr}};
    for (const Case& c : cases) {
        const auto text = Hybrid36Encode(c.value, c.width);
        ASSERT_EQ(text.has_value(), c.text != nullptr) << c.value;
        if (!text) continue;
        EXPECT_EQ(*text, c.text) << c.value;
        if (c.value >= (c.width == 5 ? 100000 : 10000)) EXPECT_EQ(Hybrid36Decode(*text), c.value) << *text;
    }
    for (const char* bad : {"A00a0", "a00A0", "A-000", "9A000"})
        EXPECT_FALSE(Hybrid36Decode(bad)) << bad;

    ExMacroMol tree;
    ExGroup* g = tree.Add(std::make_unique<ExGroup>("LIG", 2436112, ' '));
    g->Add(std::make_unique<ExAtom>())->core.m_type = 6;
    std::ostringstream out;
    PDBWriter writer(out);
    EXPECT_FALSE(writer.Write(tree));
    EXPECT_NE(writer.GetErrorText().find("residue number 2436112 does not fit the 4 columns"),
              std::string::npos)
        << writer.GetErrorText();
}

// 102,002 atoms: a chain of 12,000 residues, 18,000 waters numbered from 20,001 and a bonded ligand at the
// end. Written and read back, by us and by gemmi, every atom keeps its residue, number and (for us) serial
// and bonds.
TEST(PDBWriterTest, ALargeStructureKeepsItsNumbers) {
    ExMacroMol tree;
    ExChain* chain = tree.Add(std::make_unique<ExChain>('A'));
    auto atom = [](ExGroup* g, const char* name, int z, int i) {
        auto* a = g->Add(std::make_unique<ExAtom>());
        a->name = name;
        a->core.m_type = z;
        a->core.m_xyz.Set(i % 100 * 4.0, i / 100 % 100 * 4.0, i / 10000 * 4.0);
        return a;
    };
    int place = 0;
    for (int r = 1; r <= 12000; ++r, ++place) {
        ExGroup* res = chain->Add(std::make_unique<ExGroup>("GLY", r, ' '));
        for (const char* name : {" N  ", " CA ", " C  ", " O  "})
            atom(res, name, name[1] == 'C' ? 6 : name[1] == 'N' ? 7 : 8, place);
    }
    for (int w = 0; w < 18000; ++w, ++place) {
        ExGroup* water = tree.Add(std::make_unique<ExGroup>("HOH", 20001 + w, ' '));
        atom(water, " O  ", 8, place);
        atom(water, " H1 ", 1, place);
        atom(water, " H2 ", 1, place);
    }
    ExGroup* ligand = tree.Add(std::make_unique<ExGroup>("LIG", 50000, ' '));
    ExAtom* c1 = atom(ligand, " C1 ", 6, place);
    ExAtom* c2 = atom(ligand, " C2 ", 6, place);
    c2->core.m_xyz.x += 1.5;
    ligand->AddChild(new ExBond(c1, c2, 1));
    std::ostringstream out;
    PDBWriter writer(out);
    ASSERT_TRUE(writer.Write(tree)) << writer.GetErrorText();
    const std::string text = out.str();
    EXPECT_NE(text.find("\nATOM  39997  N   GLY AA000 "), std::string::npos) << "residue 10,000";
    EXPECT_NE(text.find("\nHETATMA0000  O   HOH  AL3A "), std::string::npos)
        << "serial 100,000, water 37,334";
    EXPECT_NE(text.find("\nCONECTA01JLA01JM\n"), std::string::npos)
        << "the ligand's atoms 102,001 and 102,002";

    const std::string table = OurTable(tree);
    ReadResult again = ReadText(text);
    ASSERT_TRUE(again.tree) << again.error;
    ExpectSameLines(table, OurTable(*again.tree), "read back");
    std::vector<const ExBond*> bonds;
    CollectBonds(*again.tree, bonds);
    EXPECT_EQ(std::count_if(bonds.begin(), bonds.end(), [](auto* b) { return b->first->number == 102001; }),
              1);

    // gemmi: one line per residue, "<name> <number> <atoms>", in file order.
    const std::string written = ::testing::TempDir() + "/pdb_large." + std::to_string(::getpid()) + ".pdb";
    std::ofstream(written) << text;
    const std::string script = ::testing::TempDir() + "/pdb_large." + std::to_string(::getpid()) + ".py";
    std::ofstream(script)
        << "import sys, gemmi\nst = gemmi.read_structure(sys.argv[1])\n"
           "for ch in st[0]:\n    for r in ch:\n        print(r.name, r.seqid.num, len(r))\n";
    if (std::system(("/usr/bin/python3 " + script + " " + written + " > " + written + ".txt 2>&1").c_str()) !=
        0) {
        std::printf("gemmi unavailable: %s\n", Slurp(written + ".txt").substr(0, 300).c_str());
        return;
    }
    std::string expected;
    for (const ExObject* r : chain->Children())
        if (r->GetKind() == kExGroup)
            expected += "GLY " + std::to_string(static_cast<const ExGroup*>(r)->number) + " 4\n";
    for (int w = 0; w < 18000; ++w)
        expected += "HOH " + std::to_string(20001 + w) + " 3\n";
    expected += "LIG 50000 2\n";
    ExpectSameLines(expected, Slurp(written + ".txt"), "gemmi");
}

// PDB -> tree -> PDB -> tree keeps atoms, coordinates, residues, insertion codes, chains and hetero bonds;
// gemmi, Open Babel and RDKit read what we write.
TEST(PDBWriterTest, RoundTripAndPeers) {
    std::vector<std::string> paths = {fileiotest::DataPath("fileio/pdb/two_models.pdb")};
    if (Exists(std::string(kPeerData) + "5dpv.pdb")) paths.push_back(std::string(kPeerData) + "5dpv.pdb");
    for (const std::string& path : paths) {
        ReadResult first = ReadText(Slurp(path));
        ASSERT_TRUE(first.tree);
        std::vector<const ExBond*> bondsBefore;
        CollectBonds(*first.tree, bondsBefore);
        std::ostringstream out;
        ASSERT_TRUE(PDBWriter(out).Write(*first.tree)); // renumbers the atoms in writing order
        const std::string table = OurTable(*first.tree);
        ReadResult second = ReadText(out.str());
        ASSERT_TRUE(second.tree) << second.error;
        std::string again = OurTable(*second.tree);
        // Alternate locations are written 'A', 'B', ... by position: compare everything else.
        auto dropAlt = [](std::string t) {
            std::istringstream in(t);
            std::string o, l;
            while (std::getline(in, l)) {
                std::istringstream w(l);
                std::string f[9];
                for (auto& x : f)
                    w >> x;
                if (f[0] == "atom") f[4] = f[4] == "0" ? "0" : "x";
                for (auto& x : f)
                    o += x + " ";
                o += "\n";
            }
            return o;
        };
        ExpectSameLines(dropAlt(table), dropAlt(again), path);
        if (path.find("two_models") != std::string::npos)
            for (const ExMacroMol* tree : {first.tree.get(), second.tree.get()})
                for (const ExGroup* model : Models(*tree)) // the helix runs from 51 to 52A, in both models
                    EXPECT_EQ(model->FindChildChain('A')->JoinChildGroupNames(' ', true),
                              "ARG[H] GLU[H] VAL[H] GLU");
        std::vector<const ExAtom*> a1, a2;
        CollectAtoms(*first.tree, a1);
        CollectAtoms(*second.tree, a2);
        ASSERT_EQ(a1.size(), a2.size());
        std::map<int, const ExAtom*> bySerial;
        for (auto* a : a2)
            bySerial.emplace(a->number, a);
        double worst = 0;
        for (auto* a : a1)
            worst = std::max(worst, a->DistanceTo(*bySerial.at(a->number)));
        EXPECT_LT(worst, 0.001);
        std::vector<const ExBond*> bondsAfter;
        CollectBonds(*second.tree, bondsAfter);
        EXPECT_EQ(bondsAfter.size(), bondsBefore.size()) << path;

        const std::string written =
            ::testing::TempDir() + "/pdb_roundtrip." + std::to_string(::getpid()) + ".pdb";
        std::ofstream(written) << out.str();
        const std::string command = "/usr/bin/python3 " + std::string(VERANTH_TEST_DATA) +
                                    "/../../tools/pdb/peer_read.py " + written + " > " + written +
                                    ".txt 2>&1";
        if (std::system(command.c_str()) != 0) {
            std::printf("peer readers unavailable: %s\n", Slurp(written + ".txt").c_str());
            continue;
        }
        // Each peer reads the first model as the tree we wrote holds it, atom for atom.
        std::map<std::string, std::multiset<std::string>> peers;
        std::istringstream lines(Slurp(written + ".txt"));
        std::string modelsLine;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("gemmi models ", 0) == 0) {
                modelsLine = line;
                continue;
            }
            const std::size_t blank = line.find(' ');
            peers[line.substr(0, blank)].insert(line.substr(blank + 1));
        }
        const std::multiset<std::string> ours = PeerRows(*Models(*first.tree)[0]);
        ASSERT_EQ(peers.size(), 3u) << Slurp(written + ".txt").substr(0, 500);
        for (const auto& [peer, rows] : peers)
            ExpectSameRows(ours, rows, peer + " on " + path);
        EXPECT_EQ(modelsLine, "gemmi models " + std::to_string(Models(*first.tree).size()));
    }
}
