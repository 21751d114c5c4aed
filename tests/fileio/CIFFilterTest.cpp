// The mmCIF filter from the filter list: CIF tokens, the PDB-layout lines its rows become, a cut of a public
// entry read as gemmi reads it, our mmCIF output read back by gemmi and by us, and truncated input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "compat/text/Text.h"
#include "fileio/FilterReadWrite.h"
#include "fileio/HVWFilter.h"
#include "fileio/filters/CIFFilter.h"
#include "fileio/filters/PDBLineRecord.h"
#include "forcefield/perception/PerceptionInstall.h"
#include "hvutil/PeriodicTable.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/ViewableModel.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/groups/BioUnit.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelGroup.h"
#include "model/records/ModelFileRecord.h"
#include "parameters/ParameterSet.h"
#include "platform/FileIO.h"
#include "tests/fileio/FileioTestSupport.h"
#include "tests/support/Budget.h"
#include "tests/support/BuildFolders.h"
#include "tests/support/ScratchRegistry.h"

namespace {

struct TokenCase {
    const char* text;
    std::vector<std::string> tokens;
    bool closed;
};

TEST(CifTokens, FollowTheCifRules) {
    const TokenCase cases[] = {
        {"1 N  \"O5'\" 'a b' x'y", {"1", "N", "O5'", "a b", "x'y"}, true},
        {"'it''s' 'don't care' \"q\"\"\"", {"it''s", "don't care", "q\"\""}, true},
        {"A\tB # comment 'C'\n#whole line\nD", {"A", "B", "D"}, true},
        {"x\n;line one\n line two\n;\ny", {"x", "line one\n line two", "y"}, true},
        {"'open quote runs on", {"open quote runs on"}, true},
        {"a\n;never closed\nb", {"a"}, false},
        {"_atom_site.id  loop_ ? .", {"_atom_site.id", "loop_", "?", "."}, true},
    };
    for (const TokenCase& c : cases) {
        std::vector<std::string> tokens;
        EXPECT_EQ(CifTokenize(c.text, tokens), c.closed) << c.text;
        EXPECT_EQ(tokens, c.tokens) << c.text;
    }
}

// ATOM/HETATM lines as the CIF rows become: elements from the name columns, alternate locations, residue
// grouping and the template bonds of standard residues.
std::string Line(const char* record, int serial, const char* name, const char* residue, char chain,
                 int number, double x, double y = 0, double z = 0, const char* element = "  ") {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%-6s%5d %-4s %-3s %c%4d    %8.3f%8.3f%8.3f%22s%2s  ", record,
                  serial, name, residue, chain, number, x, y, z, "", element);
    return buffer;
}

TEST(PDBLineRecord, ElementsAltLocsAndTemplates) {
    hv::gPeriodicTable->EnsureLoaded();
    struct ElementCase {
        std::string line;
        const char* symbol;
    };
    // Column 13 is the first character of the name field.
    const ElementCase elements[] = {
        {Line("HETATM", 1, " CA ", "CA", 'A', 1, 0), "C"},   // blank column 13: carbon, not calcium
        {Line("HETATM", 2, " FE ", "HEM", 'A', 1, 0), "F"},  // a name from column 14: one letter
        {Line("HETATM", 10, " ZN ", "ZN", 'A', 1, 0), "Zn"}, // ... unless that letter is no element
        {Line("HETATM", 3, "HG  ", "HG", 'A', 1, 0), "Hg"},  // no amino acid read yet: mercury
        {Line("HETATM", 4, "CA  ", "CA", 'A', 1, 0, 0, 0, "CA"), "Ca"}, // the element columns win
        {Line("ATOM", 5, " N  ", "GLY", 'A', 2, 0), "N"},
        {Line("ATOM", 6, "HG21", "THR", 'A', 3, 9), "H"}, // after an amino acid, HG + digit is hydrogen
        {Line("ATOM", 7, " O5'", "DA", 'B', 1, 0), "O"},
    };
    ModelFileRecord record;
    PDBLineReadState state;
    for (const ElementCase& c : elements) {
        ASSERT_EQ(ReadPDBAtomLine(c.line, record, state), 0) << c.line;
        EXPECT_EQ(record.symbols.back(), c.symbol) << c.line;
    }
    const std::string altB = Line("ATOM", 8, " CB ", "THR", 'A', 3, 0).replace(16, 1, "B");
    EXPECT_EQ(ReadPDBAtomLine(altB, record, state), 0);
    EXPECT_EQ(record.atomCount, 8) << "a second alternate location adds nothing";
    EXPECT_NE(ReadPDBAtomLine(Line("ATOM", 9, " C  ", "GLY", 'A', 2, 0).substr(0, 50), record, state), 0);
    EXPECT_NE(ReadPDBAtomLine(Line("ATOM", 9, " C  ", "GLY", 'A', 2, 0).replace(32, 1, "x"), record, state),
              0);
    EXPECT_EQ(record.atomCount, 8);
    EXPECT_EQ(record.atomNames[6], "HG21");
    EXPECT_EQ(record.residues.size(), 8u)
        << "CA, HEM, ZN, HG, CA again (a new residue after HG), GLY, THR, DA";
}

TEST(PDBLineRecord, PeptideLinksAsnSideChainAndConect) {
    ModelFileRecord record;
    PDBLineReadState state;
    // Two residues whose C and N lie 1.33 A apart (the second ending in OXT), then one of another chain at
    // the same distance.
    const std::string lines[] = {
        Line("ATOM", 1, " N  ", "ASN", 'A', 1, 0),
        Line("ATOM", 2, " CA ", "ASN", 'A', 1, 1.46),
        Line("ATOM", 3, " C  ", "ASN", 'A', 1, 2.0),
        Line("ATOM", 4, " O  ", "ASN", 'A', 1, 2.0, 1.2),
        Line("ATOM", 5, " CB ", "ASN", 'A', 1, 1.46, 1.5),
        Line("ATOM", 6, " CG ", "ASN", 'A', 1, 1.46, 3.0),
        Line("ATOM", 7, " AD1", "ASN", 'A', 1, 1.46, 4.0),
        Line("ATOM", 8, " AD2", "ASN", 'A', 1, 1.46, 3.0, 1.3),
        Line("ATOM", 9, " N  ", "GLY", 'A', 2, 3.33),
        Line("ATOM", 10, " CA ", "GLY", 'A', 2, 4.8),
        Line("ATOM", 11, " C  ", "GLY", 'A', 2, 6.0),
        Line("ATOM", 13, " OXT", "GLY", 'A', 2, 6.6, 1.1), // the chain's last carboxyl oxygen
        Line("ATOM", 12, " N  ", "GLY", 'B', 3, 7.33),
    };
    for (const std::string& l : lines)
        ASSERT_EQ(ReadPDBAtomLine(l, record, state), 0) << l;
    FlushResidueTemplates(record, state); // the last residue's bonds
    EXPECT_EQ(record.symbols[6], "O");
    EXPECT_EQ(record.symbols[7], "N");
    std::vector<std::string> bonds;
    for (std::int32_t b = 0; b < record.bondCount; ++b)
        bonds.push_back(std::to_string(record.serialNumbers[record.bondAtoms1[b]]) + "-" +
                        std::to_string(record.serialNumbers[record.bondAtoms2[b]]) + ":" +
                        std::to_string(record.bondOrders[b]));
    const std::vector<std::string> expected = {"2-1:1", "3-2:1", "4-3:2",  "5-2:1",   "6-5:1",  "7-6:2",
                                               "8-6:1", "9-3:1", "10-9:1", "11-10:1", "13-11:1"};
    EXPECT_EQ(bonds, expected) << "no link across chains B and A";
    // A CONECT naming a partner twice, an existing bond and an unknown serial adds one bond.
    const std::int32_t before = record.bondCount;
    EXPECT_EQ(ReadPDBConectLine("CONECT    1   12   12    2  999", record, state), 0);
    EXPECT_EQ(record.bondCount, before + 1);
    EXPECT_EQ(ReadPDBConectLine("CONECT  999    1", record, state), 0);
    EXPECT_NE(ReadPDBConectLine("CONECT   xx    1", record, state), 0);
    EXPECT_EQ(record.bondCount, before + 1);
}

struct GemmiAtom {
    int serial;
    std::string name, residue, chain;
    int number, z;
    std::string group;
    std::string location; // "0" for no location and the residue's first one, else the location's letter
};

std::vector<GemmiAtom> ParseTable(const std::string& text) {
    std::vector<GemmiAtom> out;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        GemmiAtom a;
        in >> a.serial >> a.name >> a.residue >> a.chain >> a.number >> a.z >> a.group >> a.location;
        out.push_back(a);
    }
    return out;
}

// What gemmi and Open Babel read of the element rule's fixtures (names.peers.tsv), by file and serial.
struct PeerReading {
    std::string name, residue;
    int gemmi = -1, openBabel = -1; // -1: the peer read nothing of the file
};

std::map<std::pair<std::string, int>, PeerReading> ElementPeerReadings() {
    std::istringstream in(fileiotest::ReadFile(fileiotest::DataPath("fileio/elements/names.peers.tsv")));
    std::map<std::pair<std::string, int>, PeerReading> out;
    std::string file, gemmi, openBabel;
    int serial = 0;
    PeerReading r;
    while (in >> file >> serial >> r.name >> r.residue >> gemmi >> openBabel) {
        r.gemmi = gemmi == "-" ? -1 : std::stoi(gemmi);
        r.openBabel = openBabel == "-" ? -1 : std::stoi(openBabel);
        out[{file, serial}] = r;
    }
    return out;
}

class CIFFilterTest : public ScratchRegistryTest {
protected:
    void SetUp() override {
        ScratchRegistryTest::SetUp();
        InstallModelPerception();
        ASSERT_EQ(InitFilterModule(), 0);
        filter = dynamic_cast<CIFFilter*>(FindFilterByExtension(*GetFilterList(), u"cif", nullptr));
        ASSERT_TRUE(filter) << "the filter list's CIF entry is the mmCIF filter";
        hv::gPeriodicTable->EnsureLoaded();
    }
    void TearDown() override {
        ShutdownFilterModule();
        ScratchRegistryTest::TearDown();
    }
    ErrCode Open(HVWDocument& document, const std::string& path) { return OpenWith(*filter, document, path); }
    static ErrCode OpenWith(HVWFilter& reader, HVWDocument& document, const std::string& path) {
        HVWFileInfo file;
        if (ErrCode err = file.SetPath(kFileTypeText, compat::text::FromUtf8(path))) return err;
        if (ErrCode err = file.Open(false))
            return err; // the control opens the file before the filter reads it
        const ErrCode result = reader.OpenFile(document, file);
        file.Close(false);
        return result;
    }
    ErrCode Save(HVWDocument& document, const std::string& path) {
        HVWFileInfo file, name;
        file.SetPath(kFileTypeText, compat::text::FromUtf8(path));
        name.SetPath(kFileTypeText, compat::text::FromUtf8(path));
        return filter->SaveDocumentToFileDefault(document, file, name, {});
    }
    ErrCode ReadText(const std::string& text, ModelFileRecord& record) {
        HVWMemIO io;
        io.BeginRead(text);
        return filter->ReadRecord(record, *io.GetStorage());
    }
    // Each atom as the gemmi table shows it, read from the model.
    static std::vector<GemmiAtom> Atoms(const ViewableModel& model) {
        std::vector<GemmiAtom> out;
        for (const Atom* a : model.GetAtoms()) {
            GemmiAtom g;
            g.serial = a->GetSerialNumber();
            g.name = a->nameText;
            g.name.erase(0, g.name.find_first_not_of(' '));
            g.name.erase(g.name.find_last_not_of(' ') + 1);
            g.z = hv::gPeriodicTable->GetAtomicNumber(a->GetSymbol());
            // Backbone atoms sit in a backbone group inside their residue.
            const ModelGroup* residue = a->GetParent();
            if (residue && residue->GetName() == "Backbone") residue = residue->GetParent();
            // A later alternate location is a group of its residue that carries its letter.
            g.location = "0";
            const INameValue* letter = residue ? residue->GetValues().GetValue("AltLoc") : nullptr;
            if (letter && residue->GetParent() && residue->GetParent()->GetName() == residue->GetName()) {
                g.location = letter->ToString();
                residue = residue->GetParent();
            }
            g.residue = residue ? residue->GetName() : "";
            g.number = residue ? std::atoi(residue->GetLabel().c_str()) : -1;
            g.group = GetResidueTypeIndex(g.residue) < 43 ? "ATOM" : "HETATM";
            out.push_back(g);
        }
        return out;
    }
    CIFFilter* filter = nullptr;
};

// Element columns first, then the name's alignment: ours is gemmi's reading wherever gemmi reads an
// element (FE, SE and BR of ligands named from column 13, where Open Babel reads F, S and B; C1 of a ligand
// named from column 13, carbon for both); where a misaligned name leaves gemmi without one (" ZN ", "OXT "
// from column 13) it is Open Babel's. An mmCIF file without type symbols reads as gemmi reads the same rows
// with their symbols (FE of HEM iron, CL1 chlorine, SE selenium, CA of alanine carbon, PA of ATP
// phosphorus), which gemmi refuses to read and Open Babel reads as dummies.
TEST_F(CIFFilterTest, ElementsOfBothProteinRoadsAreThePeers) {
    const auto peers = ElementPeerReadings();
    ASSERT_FALSE(peers.empty());
    for (const char* file : {"names.pdb", "columns.pdb", "names.cif", "names_no_symbols.cif"}) {
        const std::string name = file;
        HVWFilter* reader =
            name.ends_with(".pdb") ? FindFilterByExtension(*GetFilterList(), u"pdb", nullptr) : filter;
        ASSERT_TRUE(reader);
        HVWDocument document;
        ASSERT_EQ(OpenWith(*reader, document, fileiotest::DataPath("fileio/elements/" + name)), 0)
            << name << ": " << GetStoredError().text;
        std::map<int, int> ours; // element by serial number
        for (const Atom* atom : document.GetModelHolder().model->GetAtoms())
            ours[atom->GetSerialNumber()] = hv::gPeriodicTable->GetAtomicNumber(atom->GetSymbol());
        int compared = 0;
        for (const auto& [key, peer] : peers) {
            if (key.first != file) continue;
            ++compared;
            int expected = peer.gemmi > 0 ? peer.gemmi : peer.openBabel;
            if (peer.gemmi < 0) expected = peers.at({"names.cif", key.second}).gemmi;
            const auto it = ours.find(key.second);
            ASSERT_NE(it, ours.end()) << file << " serial " << key.second;
            EXPECT_EQ(it->second, expected)
                << file << ": " << peer.name << " of " << peer.residue << " (gemmi " << peer.gemmi
                << ", Open Babel " << peer.openBabel << ")";
        }
        EXPECT_EQ(compared, static_cast<int>(ours.size())) << file;
        document.Close();
    }
}

TEST_F(CIFFilterTest, ReadsTheEntryAsGemmiDoes) {
    struct Entry {
        const char* file;
        const char* table;
        std::size_t atoms;
    };
    // Without type symbols the elements come from the names by the PDB rules: CA stays carbon. 5dpv.cif is
    // a whole entry.
    const Entry entries[] = {{"fileio/cif/6c83_cut.cif", "fileio/cif/6c83_cut.gemmi.tsv", 108},
                             {"fileio/cif/6c83_cut_no_symbols.cif", "fileio/cif/6c83_cut.gemmi.tsv", 108},
                             {"fileio/cif/5dpv.cif", "fileio/cif/5dpv.gemmi.tsv", 2214}};
    for (const auto& [name, tableName, atoms] : entries) {
        const std::vector<GemmiAtom> expected =
            ParseTable(fileiotest::ReadFile(fileiotest::DataPath(tableName)));
        ASSERT_EQ(expected.size(), atoms);
        HVWDocument document;
        ASSERT_EQ(Open(document, fileiotest::DataPath(name)), 0) << GetStoredError().text;
        const std::vector<GemmiAtom> got = Atoms(*document.GetModelHolder().model);
        ASSERT_EQ(got.size(), expected.size()) << name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].serial, expected[i].serial) << name << " " << i;
            EXPECT_EQ(got[i].name, expected[i].name) << name << " " << i;
            EXPECT_EQ(got[i].z, expected[i].z) << name << " " << expected[i].name;
            EXPECT_EQ(got[i].residue, expected[i].residue) << name << " " << i;
            EXPECT_EQ(got[i].number, expected[i].number) << name << " " << i;
            EXPECT_EQ(got[i].group, expected[i].group) << name << " " << i;
            EXPECT_EQ(got[i].location, expected[i].location) << name << " " << expected[i].serial;
        }
        // 5DPV holds 22 atoms in a second location (two arginines).
        EXPECT_EQ(std::count_if(expected.begin(), expected.end(),
                                [](const GemmiAtom& a) { return a.location != "0"; }),
                  std::string(name).find("5dpv") != std::string::npos ? 22 : 0)
            << name;
        // The bond templates join a second location's atoms to each other and to atoms of no location, never
        // to the first location's.
        std::size_t withinLocations = 0;
        for (const Bond* bond : document.GetModelHolder().model->GetBonds()) {
            const ModelGroup* a = bond->GetAtom1()->GetParent();
            const ModelGroup* b = bond->GetAtom2()->GetParent();
            const bool inA = a->GetValues().GetValue("AltLoc") && a->GetParent()->GetName() == a->GetName();
            const bool inB = b->GetValues().GetValue("AltLoc") && b->GetParent()->GetName() == b->GetName();
            if (inA && inB) ++withinLocations;
            if (inA == inB) continue;
            const ModelGroup* location = inA ? a : b;
            const Atom* other = inA ? bond->GetAtom2() : bond->GetAtom1();
            // An atom of another residue is no counterpart: a residue all in locations links to the C before.
            const ModelGroup* residue = location->GetParent();
            if (other->GetParent() != residue && other->GetParent()->GetParent() != residue) continue;
            for (const ModelObject* member : location->GetChildSet())
                if (const auto* atom = dynamic_cast<const Atom*>(member))
                    EXPECT_NE(atom->nameText, other->nameText)
                        << name << ": " << other->GetSerialNumber() << " is in a location";
        }
        if (std::string(name).find("5dpv") != std::string::npos) EXPECT_GE(withinLocations, 18u);
        document.Close();
    }
}

// gemmi's reading of a file: one line per atom, "name residue group_PDB", then "models chains residues".
std::string GemmiReading(const std::string& path) {
    const std::string command =
        "/usr/bin/python3 -c \"\nimport sys, gemmi\nb = gemmi.cif.read(sys.argv[1]).sole_block()\n"
        "t = b.find('_atom_site.', ['label_atom_id', 'label_comp_id', 'group_PDB'])\n"
        "for r in t: print(gemmi.cif.as_string(r[0]), r[1], r[2])\n"
        "st = gemmi.read_structure(sys.argv[1])\n"
        "print(len(st), len(st[0]), sum(len(c) for c in st[0]), st[0].count_atom_sites())\n\" '" +
        path + "' 2>&1";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

TEST_F(CIFFilterTest, OurOutputReadsBackInGemmiAndInUs) {
    if (std::system("/usr/bin/python3 -c 'import gemmi' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-gemmi is missing";
    HVWDocument document;
    ASSERT_EQ(Open(document, fileiotest::DataPath("fileio/cif/6c83_cut.cif")), 0) << GetStoredError().text;
    const std::string path = dir_ + "/out.cif";
    ASSERT_EQ(Save(document, path), 0) << GetStoredError().text;
    const std::string saved = fileiotest::ReadFile(path);
    EXPECT_EQ(saved.find("HETA "), std::string::npos);
    // The residue keeps its author's number (127, as gemmi shows the source), not the label number 9.
    EXPECT_NE(saved.find("\r\n 127\r\nATOM   N  N     GLN A     24.184   -13.847     6.270       1 . 1.00 "
                         "0.00 127 ? 0\r\n"),
              std::string::npos)
        << saved.substr(0, 1200);

    std::istringstream reading(GemmiReading(path));
    std::multiset<std::string> ours, theirs;
    for (const GemmiAtom& a : Atoms(*document.GetModelHolder().model))
        ours.insert(a.name + " " + a.residue + " " + a.group);
    std::string line, last;
    while (std::getline(reading, line)) {
        if (!last.empty()) theirs.insert(last);
        last = line;
    }
    EXPECT_EQ(theirs, ours) << "gemmi reads our names, residues and ATOM/HETATM groups";
    // One model; chain A's protein with the first ligand, chain B's ligand; 6 + 2 residues; every atom.
    EXPECT_EQ(last, "1 2 8 108");

    HVWDocument again;
    ASSERT_EQ(Open(again, path), 0) << GetStoredError().text;
    EXPECT_EQ(fileiotest::SortedPositions(*again.GetModelHolder().model),
              fileiotest::SortedPositions(*document.GetModelHolder().model));
    document.Close();
    again.Close();
}

TEST_F(CIFFilterTest, RowsSplitOverLinesAndTheEmptyModel) {
    ModelFileRecord record;
    record.atomCount = 2;
    record.positions = {{1, 2, 3}, {-1234.5, 0, 0.25}};
    record.symbols = {"C", "O"};
    record.atomNames = {" CA", ""};
    record.atomResidueNames = {"ALA", "HOH"};
    record.atomResidueNumbers = {7, -1};
    record.atomChainNames = {"A", ""};
    record.residueNameList = {"ALA"};
    HVWMemIO io;
    io.BeginWrite();
    ASSERT_EQ(filter->WriteRecord(record, *io.GetStorage()), 0);
    const std::string text = io.buffer;
    EXPECT_NE(
        text.find(
            "\r\n   7\r\nATOM   C  CA    ALA A      1.000     2.000     3.000       1 . 1.00 0.00 7 ? 0\r\n"),
        std::string::npos)
        << text;
    EXPECT_NE(
        text.find("\r\n. HETATM O  O     HOH .  -1234.500     0.000     0.250       2 . 1.00 0.00 . ? 0\r\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("       1 ALA     \r\n"), std::string::npos);
    ModelFileRecord back;
    ASSERT_EQ(ReadText(text, back), 0) << GetStoredError().text;
    ASSERT_EQ(back.atomCount, 2);
    EXPECT_EQ(back.symbols, (std::vector<std::string>{"C", "O"}));
    EXPECT_DOUBLE_EQ(back.positions[1].x, -1234.5);

    ModelFileRecord empty;
    HVWMemIO none;
    none.BeginWrite();
    ASSERT_EQ(filter->WriteRecord(empty, *none.GetStorage()), 0);
    const std::string rule(50, '#');
    EXPECT_EQ(std::string(none.buffer),
              "\r\n" + rule + "\r\n#  This mmCIF file is created by HV Veranth\r\n" + rule +
                  "\r\n\r\ndata_XXXX\r\n\r\n" + "\r\n\r\n" + rule +
                  "\r\n#  sequence section\r\n#\r\n\r\nloop_\r\n_entity_poly_seq.num\r\n" +
                  "_entity_poly_seq.mon_id\r\n\r\n\r\n" + rule + "\r\n#  atom section\r\n#\r\n\r\nloop_\r\n" +
                  "_atom_site.label_seq_id\r\n_atom_site.group_PDB\r\n_atom_site.type_symbol\r\n" +
                  "_atom_site.label_atom_id\r\n_atom_site.label_comp_id\r\n_atom_site.label_asym_id\r\n" +
                  "_atom_site.Cartn_x\r\n_atom_site.Cartn_y\r\n_atom_site.Cartn_z\r\n_atom_site.id\r\n" +
                  "_atom_site.label_alt_id\r\n_atom_site.occupancy\r\n_atom_site.B_iso_or_equiv\r\n" +
                  "_atom_site.auth_seq_id\r\n_atom_site.pdbx_PDB_ins_code\r\n_atom_site.pdbx_formal_"
                  "charge\r\n\r\n\r\n"
                  "# file end\r\n");
}

// Names, residues and chains that no plain token or quote holds (line breaks, both quotes before blanks, a
// line that begins with ';') are written so that the reader takes back every atom, each value in its column.
TEST_F(CIFFilterTest, ValuesNoQuoteHoldsReadBackInTheirColumns) {
    struct Case {
        const char* name;
        const char* residue;
        const char* chain;
        const char* residueBack; // as the reader's three columns of the residue name hold it
    };
    const Case cases[] = {
        {"N\nA", "ALA", "A", "ALA"},  {"CA", "A' B\" C", "B", "A'"}, {"C", "X\r\n;Y", "\n", "X\n"},
        {"O'", "'Q\"", "\"", "'Q\""}, {"OXT", "LYS", "A", "LYS"},
    };
    ModelFileRecord record;
    record.atomCount = static_cast<std::int32_t>(std::size(cases));
    for (const Case& c : cases) {
        record.positions.push_back({1, 2, 3});
        record.symbols.push_back("C");
        record.atomNames.push_back(c.name);
        record.atomResidueNames.push_back(c.residue);
        record.atomResidueNumbers.push_back(-1);
        record.atomChainNames.push_back(c.chain);
    }
    HVWMemIO io;
    io.BeginWrite();
    ASSERT_EQ(filter->WriteRecord(record, *io.GetStorage()), 0);
    ModelFileRecord back;
    ASSERT_EQ(ReadText(io.buffer, back), 0) << GetStoredError().text << "\n" << io.buffer;
    ASSERT_EQ(back.atomCount, record.atomCount) << io.buffer;
    std::multiset<std::string> written, read;
    for (const Case& c : cases)
        written.insert(c.residueBack);
    for (const ModelFileResidue& residue : back.residues)
        read.insert(residue.residueName);
    EXPECT_EQ(read, written) << io.buffer;
    for (const Point3D& p : back.positions)
        EXPECT_DOUBLE_EQ(p.z, 3) << io.buffer;
}

// A small-molecule CIF: fractional positions in a triclinic cell become the Cartesian positions gemmi
// computes; bonds by label, a quoted label with a blank included.
TEST_F(CIFFilterTest, SmallMoleculeCellGivesGemmisCartesianPositions) {
    if (std::system("/usr/bin/python3 -c 'import gemmi' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-gemmi is missing";
    const std::string path = fileiotest::DataPath("fileio/cif/triclinic.cif");
    const std::string command =
        "/usr/bin/python3 -c \"\nimport sys, gemmi\ns = gemmi.read_small_structure(sys.argv[1])\n"
        "for a in s.sites: p = s.cell.orthogonalize(a.fract); print(p.x, p.y, p.z)\n\" '" +
        path + "'";
    std::vector<Point3D> expected;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        double x, y, z;
        while (std::fscanf(pipe, "%lf %lf %lf", &x, &y, &z) == 3)
            expected.push_back({x, y, z});
        pclose(pipe);
    }
    ASSERT_EQ(expected.size(), 3u);
    ModelFileRecord record;
    ASSERT_EQ(ReadText(fileiotest::ReadFile(path), record), 0) << GetStoredError().text;
    ASSERT_EQ(record.atomCount, 3);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(record.positions[i].x, expected[i].x, 1e-3) << i;
        EXPECT_NEAR(record.positions[i].y, expected[i].y, 1e-3) << i;
        EXPECT_NEAR(record.positions[i].z, expected[i].z, 1e-3) << i;
    }
    EXPECT_EQ(record.symbols, (std::vector<std::string>{"C", "O", "N"}));
    EXPECT_EQ(record.bondCount, 2);
    EXPECT_EQ(record.computeAtomTypes, 1);
}

// Line ends of each kind, and rows stretched past the line buffer (a value after 10^5 blanks), read alike.
TEST_F(CIFFilterTest, LineEndsAndLongLines) {
    const std::string full = fileiotest::ReadFile(fileiotest::DataPath("fileio/cif/6c83_cut.cif"));
    const std::string text = full.substr(full.find("loop_\n_atom_site.id"));
    ModelFileRecord whole;
    ASSERT_EQ(ReadText(text, whole), 0);
    for (const char* eol : {"\r", "\r\n"}) {
        std::string changed;
        for (char c : text)
            changed += c == '\n' ? std::string(eol) : std::string(1, c);
        ModelFileRecord record;
        ASSERT_EQ(ReadText(changed, record), 0) << GetStoredError().text;
        EXPECT_EQ(record.atomNames, whole.atomNames);
    }
    for (std::size_t blanks : {240u, 241u, 100000u}) {
        std::string stretched = text;
        const std::size_t row = stretched.find("\n1 N ") + 1;
        stretched.insert(stretched.find(' ', row), std::string(blanks, ' '));
        ModelFileRecord record;
        ASSERT_EQ(ReadText(stretched, record), 0) << blanks << ": " << GetStoredError().text;
        EXPECT_EQ(record.atomNames, whole.atomNames) << blanks;
        EXPECT_EQ(record.positions[0].x, whole.positions[0].x) << blanks;
    }
}

// Every cut of the atom loop either reads the atoms before the cut (the last one possibly with a shortened
// value) or fails with a stored reason that names a line.
TEST_F(CIFFilterTest, EveryTruncationReadsSoundlyOrFails) {
    const std::string full = fileiotest::ReadFile(fileiotest::DataPath("fileio/cif/6c83_cut.cif"));
    const std::string text = full.substr(full.find("loop_\n_atom_site.id"));
    ModelFileRecord whole;
    ASSERT_EQ(ReadText(text, whole), 0);
    ASSERT_EQ(whole.atomCount, 108);
    int failures = 0;
    // Every cut; under the sanitizers, whose checks make each read about ten times as slow, every seventh
    // (seven shares no factor with the rows' lengths, so the cuts still fall at every place in a row).
    const std::size_t step = testsupport::UnderAddressSanitizer() ? 7 : 1;
    for (std::size_t cut = 0; cut < text.size(); cut += step) {
        ModelFileRecord record;
        ResetStoredError();
        if (ReadText(text.substr(0, cut), record) != 0) {
            ++failures;
            // The row or the text field that the cut leaves short, or a file of no atom rows.
            const std::string& text = GetStoredError().text;
            EXPECT_TRUE(text.find("(Line Number ") != std::string::npos ||
                        text.find(" lines of the file") != std::string::npos)
                << cut << ": " << text;
            continue;
        }
        ASSERT_GE(record.atomCount, 1) << cut;
        ASSERT_LE(record.atomCount, whole.atomCount) << cut;
        for (std::int32_t i = 0; i + 1 < record.atomCount; ++i)
            ASSERT_EQ(record.positions[i].x, whole.positions[i].x) << cut;
    }
    EXPECT_GT(failures, 0);
}

// The models of a file that numbers them are read apart, as gemmi reads them: with "Only First Model" the
// first alone; without it every model, each its own group holding its own chain groups, the later ones
// hidden, and no bond joins two models.
TEST_F(CIFFilterTest, TheModelsOfAFileAreReadApart) {
    std::istringstream table(fileiotest::ReadFile(fileiotest::DataPath("fileio/cif/two_models.gemmi.tsv")));
    std::vector<std::size_t> counts;
    std::string word, number;
    for (std::size_t atoms; table >> word >> number >> atoms;)
        counts.push_back(atoms);
    ASSERT_EQ(counts.size(), 2u);
    const std::string path = fileiotest::DataPath("fileio/cif/two_models.cif");
    std::size_t firstBonds = 0;
    for (int first : {1, 0}) {
        SCOPED_TRACE(first);
        filter->onlyFirstModel = first;
        HVWDocument document;
        ASSERT_EQ(Open(document, path), 0) << GetStoredError().text;
        ViewableModel& model = *document.GetModelHolder().model;
        if (first) {
            EXPECT_EQ(model.GetAtoms().size(), counts[0]);
            firstBonds = model.GetBonds().size();
            EXPECT_GT(firstBonds, 30u);
            document.Close();
            continue;
        }
        EXPECT_EQ(model.GetAtoms().size(), counts[0] + counts[1]);
        EXPECT_EQ(model.GetBonds().size(), 2 * firstBonds) << "each model bonded as the first alone";
        // The model group of each atom.
        auto modelOf = [](const Atom* atom) -> const ModelGroup* {
            for (const ModelGroup* g = atom->GetParent(); g; g = g->GetParent())
                if (g->GetName().rfind("Model ", 0) == 0) return g;
            return nullptr;
        };
        std::map<std::string, std::size_t> perModel;
        for (const Atom* a : model.GetAtoms()) {
            const ModelGroup* g = modelOf(a);
            ASSERT_TRUE(g) << "every atom lies in its model's group";
            // ... within its chain, the model's own chain group.
            const ModelGroup* chain = a->FindAncestorByName("Chain");
            ASSERT_TRUE(chain) << a->nameText << " of " << g->GetName();
            EXPECT_EQ(chain->GetLabel(), "A");
            EXPECT_TRUE(chain->GetParent() == g || chain->GetParent()->GetParent() == g)
                << "the chain lies in the model";
            ++perModel[g->GetName()];
            const bool hidden = const_cast<ModelGroup*>(g)->GetDisplayProperties().visibility ==
                                ModelDisplayProperties::kHidden;
            EXPECT_EQ(hidden, g->GetName() != "Model 1") << g->GetName();
        }
        EXPECT_EQ(perModel,
                  (std::map<std::string, std::size_t>{{"Model 1", counts[0]}, {"Model 2", counts[1]}}));
        for (const Bond* b : model.GetBonds())
            EXPECT_EQ(modelOf(b->GetAtom1()), modelOf(b->GetAtom2()));
        document.Close();
    }
    filter->onlyFirstModel = 0;
}

// The rows of an mmCIF entry's atom loop with each row's tokens changed by `edit` (the row's tokens and the
// loop's item names).
std::string
EditAtomRows(const std::string& text,
             const std::function<void(std::vector<std::string>&, const std::vector<std::string>&)>& edit) {
    std::istringstream in(text);
    std::string out;
    std::vector<std::string> tags;
    bool rows = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("_atom_site.", 0) == 0) {
            tags.push_back(line.substr(11));
            rows = true;
        } else if (rows && !line.empty() && line[0] != '#' && line[0] != '_' && line.rfind("loop_", 0) != 0) {
            std::istringstream words(line);
            std::vector<std::string> tokens;
            for (std::string w; words >> w;)
                tokens.push_back(w);
            edit(tokens, tags);
            line.clear();
            for (const std::string& t : tokens)
                line += (line.empty() ? "" : " ") + t;
        } else if (!tags.empty()) {
            rows = false;
        }
        out += line + "\n";
    }
    return out;
}

// The record's bonds as sorted pairs of "chain number name" (names as current entries give them).
std::set<std::pair<std::string, std::string>> RecordBondLabels(const ModelFileRecord& record) {
    std::map<std::int32_t, std::string> labels;
    for (const ModelFileResidue& residue : record.residues)
        for (std::int32_t atom : residue.atoms) {
            std::string name = record.atomNames[static_cast<std::size_t>(atom)];
            name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
            std::replace(name.begin(), name.end(), '*', '\'');
            if (name == "O1P" || name == "O2P") name = std::string("OP") + name[1];
            if (name == "C5M") name = "C7";
            labels.emplace(atom, residue.chainId + " " + residue.residueNumber + " " + name);
        }
    std::set<std::pair<std::string, std::string>> pairs;
    for (std::int32_t b = 0; b < record.bondCount; ++b)
        pairs.insert(std::minmax(labels[record.bondAtoms1[static_cast<std::size_t>(b)]],
                                 labels[record.bondAtoms2[static_cast<std::size_t>(b)]]));
    return pairs;
}

// The DNA and RNA residues of an mmCIF entry bond as Open Babel reads the entry, with their atoms named as
// current entries name them ("C1'", OP1, C7) or as older files do ("C1*", O1P, C5M), and their residues as DA
// or as A; residues of two chains are not linked. Fixtures by tools/pdb/nucleic_bond_fixtures.py.
TEST_F(CIFFilterTest, NucleotidesBondByTheirTemplatesInEitherNaming) {
    struct Case {
        const char* entry;
        bool oldNames;
        int secondChainFrom; // residues from this number on are put in chain B (0: none)
    };
    const std::vector<Case> cases = {
        {"dna_duplex", false, 0}, {"dna_duplex", true, 0}, {"rna_strand", true, 0}, {"rna_strand", false, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + (c.oldNames ? " old names" : "") +
                     (c.secondChainFrom ? " two chains" : ""));
        const auto edit = [&](std::vector<std::string>& row, const std::vector<std::string>& tags) {
            const auto at = [&](const char* item) -> std::string& {
                return row.at(
                    static_cast<std::size_t>(std::find(tags.begin(), tags.end(), item) - tags.begin()));
            };
            if (c.secondChainFrom && std::stoi(at("auth_seq_id")) >= c.secondChainFrom)
                at("auth_asym_id") = "B";
            if (!c.oldNames) return;
            std::string& name = at("label_atom_id");
            if (name.size() > 2 && name.front() == '"') name = name.substr(1, name.size() - 2);
            std::replace(name.begin(), name.end(), '\'', '*');
            if (name == "OP1" || name == "OP2") name = std::string("O") + name[2] + "P";
            if (name == "C7") name = "C5M";
            if (at("label_comp_id")[0] == 'D') at("label_comp_id").erase(0, 1);
        };
        const std::string path = fileiotest::DataPath(std::string("fileio/cif/") + c.entry);
        const std::string text = EditAtomRows(fileiotest::ReadFile(path + ".cif"), edit);
        EXPECT_EQ(text.find(" C1* ") != std::string::npos, c.oldNames);
        std::set<std::pair<std::string, std::string>> theirs;
        std::istringstream table(fileiotest::ReadFile(path + ".obabel.tsv"));
        for (std::string c1, n1, a1, c2, n2, a2, order; table >> c1 >> n1 >> a1 >> c2 >> n2 >> a2 >> order;) {
            if (c.secondChainFrom && std::stoi(n1) >= c.secondChainFrom) c1 = "B";
            if (c.secondChainFrom && std::stoi(n2) >= c.secondChainFrom) c2 = "B";
            // The link between the two chains is no bond.
            if (c1 != c2) continue;
            theirs.insert(std::minmax(c1 + " " + n1 + " " + a1, c2 + " " + n2 + " " + a2));
        }
        ModelFileRecord record;
        ASSERT_EQ(ReadText(text, record), 0) << GetStoredError().text;
        const auto ours = RecordBondLabels(record);
        EXPECT_EQ(ours, theirs);
        if (c.secondChainFrom) EXPECT_FALSE(ours.count({"A 3 O3'", "B 4 P"}));
        EXPECT_GT(ours.size(), 130u);
    }
}

// Amino-acid residues bond by their atoms' names whatever order the rows give them in, and each alternate
// location's atoms to their own and to the atoms of no location: a serine listed backwards with its OG in two
// locations, then an alanine all in two locations, its atoms of both mixed; a chain B listed from its end.
// Peptide bonds of 1.36 to 1.40 A link, the alanine's N of each location to the serine's C, and chain B's
// residue 4 by its C to the N of residue 5 read before it.
TEST_F(CIFFilterTest, AminoAcidsBondByNamesInAnyOrderWithTheirLocations) {
    // The columns a reader needs, the author's chain and number among them.
    std::string entry = "data_X\nloop_\n";
    for (const char* item : {"group_PDB", "id", "type_symbol", "label_atom_id", "label_alt_id",
                             "label_comp_id", "auth_asym_id", "auth_seq_id", "Cartn_x", "Cartn_y", "Cartn_z"})
        entry += std::string("_atom_site.") + item + "\n";
    const char* const rows[] = {
        "1 N N . GLY A 1 0.000 0.000 0.000",    "2 C CA . GLY A 1 1.460 0.000 0.000",
        "3 C C . GLY A 1 2.000 1.400 0.000",    "4 O O . GLY A 1 1.300 2.400 0.000",
        "5 O OG A SER A 2 5.000 3.000 1.000",   "6 O OG B SER A 2 5.000 3.000 -1.000",
        "7 C CB . SER A 2 4.500 2.500 0.000",   "8 O O . SER A 2 4.000 0.000 0.000",
        "9 C C . SER A 2 4.800 1.000 0.000",    "10 C CA . SER A 2 4.000 2.500 0.100",
        "11 N N . SER A 2 3.400 1.500 0.000",   "12 C CB A ALA A 3 7.000 2.000 0.000",
        "13 C CB B ALA A 3 7.000 2.000 0.500",  "14 N N A ALA A 3 6.100 0.600 0.000",
        "15 N N B ALA A 3 6.100 0.600 0.300",   "16 C CA A ALA A 3 7.000 0.600 0.000",
        "17 C CA B ALA A 3 7.000 0.600 0.500",  "18 C C A ALA A 3 8.000 0.000 0.000",
        "19 C C B ALA A 3 8.000 0.000 0.500",   "20 O O A ALA A 3 8.500 -1.000 0.000",
        "21 O O B ALA A 3 8.500 -1.000 0.500",  "22 N N . GLY B 5 10.000 0.000 0.000",
        "23 C CA . GLY B 5 11.460 0.000 0.000", "24 C C . GLY B 5 12.000 1.400 0.000",
        "25 O O . GLY B 5 11.300 2.400 0.000",  "26 N N . GLY B 4 7.000 -2.000 0.000",
        "27 C CA . GLY B 4 7.500 -0.800 0.000", "28 C C . GLY B 4 8.600 0.000 0.000",
        "29 O O . GLY B 4 8.300 1.200 0.000",
    };
    for (const char* row : rows)
        entry += "ATOM " + std::string(row) + "\n";
    ModelFileRecord record;
    ASSERT_EQ(ReadText(entry, record), 0) << GetStoredError().text;
    ASSERT_EQ(record.atomCount, 29);
    std::set<std::pair<int, int>> ours;
    for (std::int32_t b = 0; b < record.bondCount; ++b)
        ours.insert(std::minmax(record.serialNumbers[record.bondAtoms1[static_cast<std::size_t>(b)]],
                                record.serialNumbers[record.bondAtoms2[static_cast<std::size_t>(b)]]));
    const std::set<std::pair<int, int>> expected = {
        {1, 2},   {2, 3},   {3, 4},   {3, 11},  {10, 11}, {9, 10},  {8, 9},   {7, 10},  {5, 7},
        {6, 7},   {9, 14},  {14, 16}, {16, 18}, {18, 20}, {12, 16}, {9, 15},  {15, 17}, {17, 19},
        {19, 21}, {13, 17}, {22, 23}, {23, 24}, {24, 25}, {26, 27}, {27, 28}, {28, 29}, {22, 28}};
    EXPECT_EQ(ours, expected);
    EXPECT_EQ(record.bondCount, static_cast<std::int32_t>(expected.size())) << "each bond once";
}

// Coordinates longer than the eight columns of the line they become read as the numbers they are, as gemmi
// reads them (to the decimals that fit): an exponent (gemmi writes 1.0911603e-15 for a coordinate near zero),
// many decimals, a large value.
TEST_F(CIFFilterTest, LongCoordinatesReadAsTheirNumbers) {
    const std::string head =
        "data_x\nloop_\n_atom_site.group_PDB\n_atom_site.id\n_atom_site.type_symbol\n"
        "_atom_site.label_atom_id\n_atom_site.label_comp_id\n_atom_site.label_asym_id\n"
        "_atom_site.label_seq_id\n_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_z\n";
    struct Case {
        const char* x;
        double value;
    };
    const std::vector<Case> cases = {{"1.0911603e-15", 0.0},   {"-0.683904731", -0.6839}, {"1.5E+01", 15.0},
                                     {"12345.6789", 12345.68}, {"-999.99949", -999.999},  {"7.25", 7.25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        ModelFileRecord record;
        ASSERT_EQ(ReadText(head + "ATOM 1 C CA ALA A 1 " + c.x + " 2.0 3.0\n", record), 0);
        ASSERT_EQ(record.atomCount, 1);
        EXPECT_NEAR(record.positions[0].x, c.value, 1e-9);
        EXPECT_DOUBLE_EQ(record.positions[0].y, 2.0);
    }
}

// A bond row to a serial number no atom row has is left out and noted; with "Only First Model" a bond of a
// later model's atoms, which the read passes over, is no such bond and gives no note.
TEST_F(CIFFilterTest, BondRowsToAtomsTheReadLacksAreNoted) {
    const std::string text =
        "data_m\nloop_\n_atom_site.group_PDB\n_atom_site.id\n_atom_site.type_symbol\n_atom_site.label_atom_"
        "id\n"
        "_atom_site.label_comp_id\n_atom_site.label_asym_id\n_atom_site.label_seq_id\n_atom_site.Cartn_x\n"
        "_atom_site.Cartn_y\n_atom_site.Cartn_z\n_atom_site.pdbx_PDB_model_num\n"
        "HETATM 1 C C1 LIG A . 0.0 0.0 0.0 1\nHETATM 2 O O1 LIG A . 1.2 0.0 0.0 1\n"
        "HETATM 3 C C1 LIG A . 0.0 0.0 0.0 2\nHETATM 4 O O1 LIG A . 1.2 0.0 0.0 2\n"
        "loop_\n_struct_conn.id\n_struct_conn.ptnr1_atom_site_id\n_struct_conn.ptnr2_atom_site_id\n"
        "c1 1 2\nc2 3 4\nc3 1 99\n";
    for (int first : {0, 1}) {
        SCOPED_TRACE(first);
        filter->onlyFirstModel = first;
        ModelFileRecord record;
        ASSERT_EQ(ReadText(text, record), 0) << GetStoredError().text;
        EXPECT_EQ(record.bondCount, first ? 1 : 2);
        EXPECT_EQ(record.notes,
                  (std::vector<std::string>{"line 24: the bond 1-99 is left out: no atom has serial 99"}));
    }
    filter->onlyFirstModel = 0;
}

// The symmetry operations of a crystal CIF: a cell in a standard setting keeps its asymmetric unit; one with
// a reverse rhombohedral centring is filled with the images of its sites, each position once (a site on the
// inversion centre keeps three images, one beside it six; only the operations listed are applied). An
// operation that does not read is noted and passed over; more operations than a space group has end the read.
TEST_F(CIFFilterTest, CellsInAnOddSettingAreFilledWithTheImagesOfTheirSites) {
    auto file = [](const std::string& operations) {
        return "data_r\n_cell_length_a 4\n_cell_length_b 4\n_cell_length_c 20\n_cell_angle_gamma 120\n"
               "loop_\n_symmetry_equiv_pos_site_id\n_symmetry_equiv_pos_as_xyz\n" +
               operations +
               "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
               "_atom_site_fract_z\nA1 Sr 0 0 0\nB1 O 0 0 0.2\n";
    };
    const std::string inversion = "1 x,y,z\n2 -x,-y,-z\n";
    struct Case {
        const char* what;
        std::string operations;
        std::int32_t atoms;
        std::vector<std::string> notes;
    };
    const Case cases[] = {
        {"obverse", inversion + "3 2/3+x,1/3+y,1/3+z\n4 1/3+X,2/3+Y,2/3+Z\n", 2, {}},
        {"reverse",
         inversion + "3 1/3+x,2/3+y,1/3+z\n4 2/3+x,1/3+y,2/3+z\n5 1/3-x,2/3-y,1/3-z\n6 2/3-x,1/3-y,2/3-z\n",
         9,
         {}},
        {"unreadable",
         inversion + "3 1/3+x,2/3+y,1/3+z\n4 x,q,z\n",
         5,
         {"line 12: The symmetry operation \"x,q,z\" does not read and was left out"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelFileRecord record;
        ASSERT_EQ(ReadText(file(c.operations), record), 0) << GetStoredError().text;
        EXPECT_EQ(record.atomCount, c.atoms);
        EXPECT_EQ(record.notes, c.notes);
        EXPECT_EQ(record.bondByProximity, 1);
    }
    std::string many;
    for (int k = 0; k < 200; ++k)
        many += std::to_string(k) + " x+" + std::to_string(k) + "/401,y,z\n";
    ModelFileRecord record;
    EXPECT_NE(ReadText(file(many), record), 0);
    EXPECT_NE(GetStoredError().text.find("The cell lists 200 symmetry operations"), std::string::npos)
        << GetStoredError().text;
}

// Hetero groups have no bonds in mmCIF's atom rows: "Bond Proximate Atoms" bonds them by the element table's
// covalent radii, each ACP ligand of the fixture getting the bonds RDKit's reading of the entry's PDB file
// gives it (33 each).
TEST_F(CIFFilterTest, BondProximateAtomsBondsTheLigands) {
    CqvParamters::Initialize(testsupport::DataFolder(), true, nullptr); // the element table's covalent radii
    for (int proximate : {0, 1}) {
        SCOPED_TRACE(proximate);
        filter->autoBondProximate = proximate;
        HVWDocument document;
        ASSERT_EQ(Open(document, fileiotest::DataPath("fileio/cif/6c83_cut.cif")), 0)
            << GetStoredError().text;
        std::map<const ModelGroup*, int> ligandBonds;
        for (const Bond* b : document.GetModelHolder().model->GetBonds()) {
            const ModelGroup* g1 = b->GetAtom1()->GetParent();
            if (g1 && g1->GetName() == "ACP" && g1 == b->GetAtom2()->GetParent()) ++ligandBonds[g1];
        }
        if (proximate) {
            ASSERT_EQ(ligandBonds.size(), 2u);
            for (const auto& [group, bonds] : ligandBonds)
                EXPECT_EQ(bonds, 33) << group->GetLabel();
        } else {
            EXPECT_TRUE(ligandBonds.empty());
        }
        document.Close();
    }
    filter->autoBondProximate = 0;
    DestroyParameterSet();
}

// Atoms in no residue (a small molecule) are written with "." for their residue number, and read back.
TEST_F(CIFFilterTest, AtomsInNoResidueAreWrittenWithADot) {
    HVWDocument document;
    ASSERT_EQ(Open(document, fileiotest::DataPath("fileio/cif/triclinic.cif")), 0) << GetStoredError().text;
    const std::string path = dir_ + "/small.cif";
    ASSERT_EQ(Save(document, path), 0) << GetStoredError().text;
    const std::string saved = fileiotest::ReadFile(path);
    const std::size_t rows = saved.find("_atom_site.pdbx_formal_charge\r\n") + 31;
    EXPECT_EQ(saved.compare(rows, 2, ". "), 0) << saved.substr(rows, 200);
    EXPECT_EQ(saved.find("   0\r\n"), std::string::npos) << "no atom is in a residue numbered 0";
    HVWDocument again;
    ASSERT_EQ(Open(again, path), 0) << GetStoredError().text;
    EXPECT_EQ(fileiotest::SortedPositions(*again.GetModelHolder().model),
              fileiotest::SortedPositions(*document.GetModelHolder().model));
    document.Close();
    again.Close();
}

} // namespace
