// The SYBYL Mol2 filter from the filter list: sections and their counts, atoms with residues, charges and
// status words, bond types, the hydrogen-less protein test, molecules written back as they were read, the
// writer's layout, and damaged text.
#include <gtest/gtest.h>

#include "compat/ui/HeadlessBackend.h"
#include "fileio/filters/SYBYLMol2Filter.h"
#include "model/containers/PartModel.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/ModelGroup.h"
#include "tests/fileio/RecordFilterSupport.h"

namespace {

class SYBYLMol2FilterTest : public recordtest::RecordFilterTest {
protected:
    void SetUp() override {
        RecordFilterTest::SetUp();
        compat::ui::Headless().Reset();
        mol2 = &FilterAs<SYBYLMol2Filter>("SYBYLMol2Filter");
    }
    void TearDown() override {
        compat::ui::Headless().Reset();
        RecordFilterTest::TearDown();
    }
    ErrCode Read(const std::string& text, ModelFileRecord& r) { return ReadText(*mol2, text, r); }
    SYBYLMol2Filter* mol2 = nullptr;
};

// A molecule section, and atom and bond sections of the given lines.
std::string Molecule(const std::string& name, const std::string& counts) {
    return "@<TRIPOS>MOLECULE\n" + name + "\n" + counts + "\nSMALL\nUSER_CHARGES\n\n";
}

const std::string kGlycylAlanine = "# a dipeptide\n" + Molecule("GA", "5 4 2") +
                                   "@<TRIPOS>ATOM\n"
                                   "1 N 0.0 0.0 0.0 N.am 1 GLY23 0.0 BACKBONE\n"
                                   "2 CA 1.45 0.0 0.0 C.3 1 GLY23 0.0 BACKBONE|DICT\n"
                                   "3 C 2.0 1.4 0.0 C.2 1 GLY23 0.0 backbone\n"
                                   "4 O 1.3 2.4 0.0 O.2 1 GLY23 0.0\n"
                                   "5 N 3.3 1.5 0.0 N.am 2 ALA24 0.0\n"
                                   "@<TRIPOS>BOND\n1 1 2 1\n2 2 3 1\n3 3 4 2\n4 3 5 am\n"
                                   "@<TRIPOS>SUBSTRUCTURE\n1 GLY23 1 RESIDUE 1 A\n2 ALA24B 5 RESIDUE 1 A\n";

TEST_F(SYBYLMol2FilterTest, AtomsResiduesAndBackbone) {
    ModelFileRecord r;
    ASSERT_EQ(Read(kGlycylAlanine, r), 0) << Error();
    ASSERT_EQ(r.atomCount, 5);
    EXPECT_EQ(r.symbols, (std::vector<std::string>{"N", "C", "C", "O", "N"}));
    EXPECT_EQ(r.atomNames, (std::vector<std::string>{" N", " CA", " C", " O", " N"}));
    EXPECT_EQ(r.moleculeNames, (std::vector<std::string>{"GA"}));
    ASSERT_EQ(r.residues.size(), 3u);
    EXPECT_EQ(r.residues[0].residueName, "GLY");
    EXPECT_EQ(r.residues[0].residueNumber, "23");
    EXPECT_EQ(r.residues[1].residueName, "ALA");
    EXPECT_EQ(r.residues[1].residueNumber, "24") << "characters after the digits are dropped";
    EXPECT_EQ(r.residues[0].atoms, (std::vector<std::int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(r.residues[2].residueName, "Backbone");
    EXPECT_EQ(r.residues[2].atoms, (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(r.residues[0].chainId, "") << "a file whose only chain is A reads as chainless";
    EXPECT_EQ(r.bondOrders, (std::vector<std::uint8_t>{1, 1, 2, 1})) << "am between C and N is single";
    EXPECT_TRUE(r.chargesAreFormal);
    EXPECT_TRUE(r.fillValences) << "a protein read without hydrogens has them filled";
    EXPECT_TRUE(mol2->ReadHydrogenlessProtein());
    // One chain B keeps every chain.
    std::string chained = kGlycylAlanine;
    chained.replace(chained.rfind(" A\n"), 3, " B\n");
    ASSERT_EQ(Read(chained, r = ModelFileRecord()), 0) << Error();
    EXPECT_EQ(r.residues[0].chainId, "A");
    EXPECT_EQ(r.residues[1].chainId, "B");
}

TEST_F(SYBYLMol2FilterTest, CountsHeadersAndShortLines) {
    ModelFileRecord r;
    // A header with more on its line is still the header. Comment lines count against the atoms.
    const std::string text =
        "@<TRIPOS>MOLECULE\n**** second word\n5\n@<TRIPOS>ATOMS and more\n"
        "1 C1 0 0 0 C.3\n# comment\n2,C2,1.5,0,0,C.3\n! comment\n3 C3 3 0 0 C.3\n4 C4 4 0 0 C.3\n";
    ASSERT_EQ(Read(text, r), 0) << Error();
    EXPECT_EQ(r.atomCount, 3) << "five lines taken, two of them comments";
    EXPECT_EQ(r.moleculeNames, (std::vector<std::string>{""}));
    EXPECT_EQ(r.atomNames, (std::vector<std::string>{"", "", ""})) << "no residue: no name";
    EXPECT_DOUBLE_EQ(r.positions[1].x, 1.5);
    EXPECT_EQ(Read(Molecule("m", "0 0 0") + "@<TRIPOS>ATOM\n", r = ModelFileRecord()), kErrStored);
    EXPECT_NE(Error().find(
                  "the number of atoms cannot be read because it is less than 1 (Line Number 3; \"0 0 0\")"),
              std::string::npos)
        << Error();
    EXPECT_EQ(Read(Molecule("m", "1 0 1000000000") + "@<TRIPOS>ATOM\n1 C 0 0 0 C.3\n", r = ModelFileRecord()),
              kErrStored);
    EXPECT_NE(Error().find("the number of substructures cannot be read because of insufficient memory"),
              std::string::npos)
        << Error();
    EXPECT_EQ(Read("no header\n", r = ModelFileRecord()), ErrEndOfData());
    EXPECT_EQ(
        Read(Molecule("m", "2") + "@<TRIPOS>ATOM\n1 C 0 0 0 C.3\n  @<TRIPOS>BOND\n", r = ModelFileRecord()),
        kErrStored)
        << "a header after blanks is an atom line";
    EXPECT_EQ(Read("@<TRIPOS>MOLECULE\nm\n", r = ModelFileRecord()), ErrEndOfData())
        << "cut before the counts";
    ASSERT_EQ(Read("@<TRIPOS>COMMENT\nnothing else\n", r = ModelFileRecord()), 0);
    EXPECT_EQ(r.atomCount, 0);
    EXPECT_EQ(Read(Molecule("m", "1 0 1") + "@<TRIPOS>ATOM\n1 C 0 0 0 C.3 1 A1\n@<TRIPOS>SUBSTRUCTURE\n",
                   r = ModelFileRecord()),
              kErrStored);
    EXPECT_NE(Error().find("the text of substructure 1 cannot be read because the file ends unexpectedly"),
              std::string::npos)
        << Error();
    EXPECT_EQ(Read(Molecule("m", "1") + "@<TRIPOS>ATOM\n1 C 0 y 0 C.3\n", r = ModelFileRecord()), kErrStored);
    EXPECT_NE(
        Error().find("the y coordinate of atom 1 cannot be read because it is not a number (Line Number 8"),
        std::string::npos)
        << Error();
}

TEST_F(SYBYLMol2FilterTest, BondTypes) {
    const std::string atoms = Molecule("m", "4 4") +
                              "@<TRIPOS>ATOM\n7 N 0 0 0 N.am\n8 C 1.3 0 0 C.2\n9 O 2 1 0 O.2\n"
                              "10 C 3 1 0 C.ar\n@<TRIPOS>BOND\n";
    const struct {
        const char* line;
        int order; // -1: no bond
    } cases[] = {{"1 7 8 am", 1},  {"1 8 9 am", 4}, {"1 9 10 ar", 5},  {"1 8 10 du", 0},
                 {"1 8 10 un", 0}, {"1 8 10 2", 2}, {"1 8 10 nc", -1}, {"1 8 99 1", -1}};
    for (const auto& c : cases) {
        ModelFileRecord r;
        ASSERT_EQ(Read(atoms + c.line + "\n", r), 0) << c.line << ": " << Error();
        if (c.order < 0) {
            EXPECT_EQ(r.bondCount, 0) << c.line;
        } else {
            ASSERT_EQ(r.bondCount, 1) << c.line;
            EXPECT_EQ(r.bondOrders[0], c.order) << c.line;
        }
    }
    // A bond type this reader does not know reads as single, and the read notes it with its line.
    ModelFileRecord r;
    ASSERT_EQ(Read(atoms + "1 8 10 7\n", r), 0) << Error();
    EXPECT_EQ(r.bondOrders[0], 1);
    EXPECT_EQ(r.notes, (std::vector<std::string>{
                           "line 13: bond 1 has the unknown bond type \"7\" and is read as a single bond"}));
    EXPECT_EQ(Read(atoms + "1 7 7 1\n", r = ModelFileRecord()), kErrStored);
    EXPECT_NE(Error().find("the second atom of bond 1 cannot be read because it is the same as the first "
                           "bond atom (Line Number"),
              std::string::npos)
        << Error();
    EXPECT_EQ(Read(atoms + "1 7 8 xx\n", r = ModelFileRecord()), kErrStored);
    EXPECT_NE(Error().find("the bond order of bond 1 cannot be read because it is not an integer"),
              std::string::npos)
        << Error();
}

TEST_F(SYBYLMol2FilterTest, ChargesAfterTheProteinTest) {
    // With one hydrogen the charges become the formal charges the bond orders give; a zinc's whole charge
    // stays, a broken one does not.
    const std::string text =
        Molecule("m", "5 3") +
        "@<TRIPOS>ATOM\n1 C 0 0 0 C.2 1 L 0.3\n2 O 1.2 0 0 O.co2 1 L -0.6\n3 N 0 1.4 0 N.3 1 L 0.5\n"
        "4 H 0 2.4 0 H 1 L 0.1\n5 ZN 5 5 5 Zn 1 L 2.0000\n"
        "@<TRIPOS>BOND\n1 1 2 1\n2 1 3 1\n3 3 4 1\n";
    ModelFileRecord r;
    ASSERT_EQ(Read(text, r), 0) << Error();
    EXPECT_FALSE(mol2->ReadHydrogenlessProtein());
    EXPECT_FALSE(r.fillValences);
    EXPECT_EQ(r.charges, (std::vector<double>{0, -1, -1, 0, 2}));
    std::string broken = text;
    broken.replace(broken.find("2.0000"), 6, "1.5000");
    ASSERT_EQ(Read(broken, r = ModelFileRecord()), 0) << Error();
    EXPECT_NE(r.charges[4], 1.5) << "zinc takes its derived charge";
    // A second read is not touched by the first: the protein mark, counts and residues are its own.
    ASSERT_EQ(Read(kGlycylAlanine, r = ModelFileRecord()), 0);
    EXPECT_TRUE(mol2->ReadHydrogenlessProtein());
    ASSERT_EQ(Read(text, r = ModelFileRecord()), 0);
    EXPECT_FALSE(mol2->ReadHydrogenlessProtein());
    EXPECT_EQ(r.residues.size(), 0u);
}

TEST_F(SYBYLMol2FilterTest, TwoMoleculesComeBackAsTwoBlocks) {
    const std::string two = Molecule("first", "2 1") +
                            "@<TRIPOS>ATOM\n1 C1 0 0 0 C.3\n2 O1 1.4 0 0 O.3\n"
                            "@<TRIPOS>BOND\n1 1 2 1\n" +
                            Molecule("second", "1 0") + "@<TRIPOS>ATOM\n1 N1 5 5 5 N.3\n";
    HVWDocument* document = Open(*mol2, two, "two.mol2");
    ASSERT_TRUE(document) << Error();
    ASSERT_EQ(Model(document).GetNumAtoms(), 2 + 1 + 4 + 3) << "hydrogens filled";
    const std::string written = Write(*mol2, document);
    EXPECT_NE(written.find("@<TRIPOS>MOLECULE\r\nfirst\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("@<TRIPOS>MOLECULE\r\nsecond\r\n"), std::string::npos) << written;
    EXPECT_EQ(written.find("@<TRIPOS>SUBSTRUCTURE"), std::string::npos) << "no residues";
    const std::size_t second = written.find("second");
    EXPECT_NE(written.find("\r\n      1 N", second), std::string::npos)
        << "each molecule numbers its atoms from 1\n"
        << written;
    HVWDocument* again = Open(*mol2, written);
    ASSERT_TRUE(again) << Error();
    EXPECT_EQ(recordtest::Take(Model(again), 4), recordtest::Take(Model(document), 4));
    std::vector<std::string> labels;
    for (ModelObject* child : Model(again).GetGroupHierarchy()->GetMainGroup()->GetChildren())
        if (auto* g = dynamic_cast<ModelGroup*>(child)) labels.push_back(g->GetLabel() + " " + g->GetName());
    std::sort(labels.begin(), labels.end()); // the groups' order among their siblings is not the point
    EXPECT_EQ(labels, (std::vector<std::string>{"M001 first", "M002 second"}));
}

TEST_F(SYBYLMol2FilterTest, WrittenLayout) {
    HVWDocument* document = Open(*mol2, kGlycylAlanine, "ga.mol2");
    ASSERT_TRUE(document) << Error();
    ViewableModel& model = Model(document);
    // A coordinate filling its ten columns, an eight-character name, a bond of order 0, a charged atom.
    model.GetAtom(0)->SetXYZ(Point3D(-123.4567, 0, 0));
    model.GetAtom(3)->nameText = "OXYGEN12";
    model.GetAtom(4)->SetFormalCharge(1);
    model.GetBond(0)->SetOrderAndType(0, false, true);
    const std::string written = Write(*mol2, document);
    EXPECT_NE(written.find("PROTEIN\r\nUSER_CHARGES\r\n\r\n\r\n@<TRIPOS>ATOM\r\n"), std::string::npos)
        << written;
    EXPECT_NE(
        written.find(
            "      1 N        -123.4567    0.0000    0.0000 N.3       1    GLY23    0.0000 BACKBONE\r\n"),
        std::string::npos)
        << written;
    EXPECT_NE(written.find(" OXYGEN12 "), std::string::npos)
        << "a name of eight characters keeps a blank after it";
    EXPECT_NE(written.find("ALA24    1.0000\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("     1     1     2    du\r\n"), std::string::npos) << written;
    // Substructures: LF lines, the root atom the CA after the first atom, chain "A" for chainless residues;
    // the hydrogens the open added stand with their residue, so ALA24 starts after GLY23's four.
    EXPECT_NE(
        written.find(
            "@<TRIPOS>SUBSTRUCTURE\n     1    GLY23    2 RESIDUE 1 A\n     2    ALA24    9 RESIDUE 1 A\n"),
        std::string::npos)
        << written;
    HVWDocument* again = Open(*mol2, written);
    ASSERT_TRUE(again) << Error() << "\n" << written;
    EXPECT_EQ(Model(again).GetNumAtoms(), model.GetNumAtoms());

    // Delocalised bonds are written "ar", which reads back as delocalised (never as a number out of range).
    std::string benzene = "@<TRIPOS>MOLECULE\nbenzene\n6 6\nSMALL\nNO_CHARGES\n\n@<TRIPOS>ATOM\n";
    for (int i = 0; i < 6; ++i)
        benzene += std::to_string(i + 1) + " C" + std::to_string(i + 1) + " " +
                   std::to_string(1.39 * std::cos(i * M_PI / 3)) + " " +
                   std::to_string(1.39 * std::sin(i * M_PI / 3)) + " 0 C.ar\n";
    benzene += "@<TRIPOS>BOND\n";
    for (int i = 0; i < 6; ++i)
        benzene += std::to_string(i + 1) + " " + std::to_string(i + 1) + " " +
                   std::to_string(i % 6 + 1 == 6 ? 1 : i + 2) + " ar\n";
    HVWDocument* ring = Open(*mol2, benzene);
    ASSERT_TRUE(ring) << Error();
    for (Bond* bond : Model(ring).GetBonds())
        bond->SetOrderAndType(5, false, true);
    const std::string aromatic = Write(*mol2, ring);
    std::size_t ar = 0;
    for (std::size_t at = aromatic.find("    ar\r\n"); at != std::string::npos;
         at = aromatic.find("    ar\r\n", at + 1))
        ++ar;
    EXPECT_EQ(ar, 6u) << aromatic;
    ModelFileRecord back;
    ASSERT_EQ(Read(aromatic, back), 0) << Error();
    EXPECT_EQ(back.bondCount, Model(ring).GetNumBonds());
}

TEST_F(SYBYLMol2FilterTest, DamagedAndStretchedText) {
    ModelFileRecord plain;
    ASSERT_EQ(Read(kGlycylAlanine, plain), 0);
    for (std::size_t width : {255u, 256u, 100000u}) {
        std::string wide;
        std::istringstream in(kGlycylAlanine);
        for (std::string line; std::getline(in, line);)
            wide +=
                line + (line.empty() ? "" : std::string(width - std::min(width, line.size()), ' ')) + "\r\n";
        ModelFileRecord r;
        ASSERT_EQ(Read(wide, r), 0) << width << ": " << Error();
        EXPECT_EQ(r.bondOrders, plain.bondOrders) << width;
        EXPECT_EQ(r.residues.size(), plain.residues.size()) << width;
    }
    recordtest::EveryCutReadsOrFails(*mol2, kGlycylAlanine, [](const ModelFileRecord&, std::size_t) {});
}

// Open Babel's Mol2 of public molecules read by us, and ours read by Open Babel: the same elements in order
// at the same positions (4 decimals), bonded between the same atoms.
TEST_F(SYBYLMol2FilterTest, OpenBabelAndWeReadEachOthersMol2) {
    std::string probe;
    if (!recordtest::Babel("smi", "mol2", "C\n", probe)) GTEST_SKIP() << "Open Babel is missing";
    const std::vector<std::string> records = recordtest::PeerSampleRecords();
    for (const std::string& record : records) {
        const recordtest::Molecule reference = recordtest::ParseMolfile(record);
        std::string theirs;
        ASSERT_TRUE(recordtest::Babel("sdf", "mol2", record + "$$$$\n", theirs));
        ModelFileRecord r;
        ASSERT_EQ(Read(theirs, r), 0) << Error();
        EXPECT_EQ(recordtest::CompareAtoms(reference, r.symbols, r.positions, 1e-4), "") << theirs;
        std::vector<recordtest::Molecule::BondEntry> bonds;
        for (std::int32_t b = 0; b < r.bondCount; ++b)
            bonds.push_back({r.bondAtoms1[b], r.bondAtoms2[b], 0});
        EXPECT_EQ(recordtest::BondTexts(bonds, false), recordtest::BondTexts(reference.bonds, false));

        HVWDocument* ours = new HVWDocument();
        documents_.push_back(ours);
        ASSERT_EQ(NewPartModelForView(ours), 0);
        ASSERT_EQ(recordtest::ModelFromMolecule(Model(ours), reference), 0) << Error();
        const std::string written = Write(*mol2, ours);
        std::string back;
        ASSERT_TRUE(recordtest::Babel("mol2", "sdf", written, back)) << written;
        ASSERT_FALSE(back.empty()) << written;
        const recordtest::Molecule read = recordtest::ParseMolfile(back);
        EXPECT_EQ(recordtest::CompareAtoms(reference, read.symbols, read.positions, 1e-4), "") << written;
        EXPECT_EQ(recordtest::BondTexts(read.bonds, false), recordtest::BondTexts(reference.bonds, false));
    }
}

// The residues and chains of a protein: 5dpv as the PDB filter reads it, saved as Mol2 (one SUBSTRUCTURE
// line per residue, with its chain) and read again: every atom in the same residue of the same chain. Open
// Babel's Mol2 of the same entry has no SUBSTRUCTURE section and counts none, so its atoms are read in no
// residue; its atoms and bonds are those of its own reading.
TEST_F(SYBYLMol2FilterTest, AProteinKeepsItsResiduesAndChains) {
    HVWFilter& pdb = Filter("PDBFilter");
    HVWDocument* protein = new HVWDocument();
    documents_.push_back(protein);
    HVWFileInfo file;
    ASSERT_EQ(file.SetPath(kFileTypeText, compat::text::FromUtf8(fileiotest::SamplePath("5dpv.pdb"))), 0);
    ASSERT_EQ(file.Open(false), 0);
    ASSERT_EQ(pdb.OpenFile(*protein, file), 0) << Error();
    file.Close(false);
    auto residues = [](const ViewableModel& model) {
        std::multiset<std::string> out;
        for (const Atom* a : model.GetAtoms()) {
            if (a->IsHydrogen()) continue;
            const ModelGroup* residue = a->GetParent();
            if (residue && residue->GetName() == "Backbone") residue = residue->GetParent();
            const ModelGroup* chain = a->FindAncestorByName("Chain");
            std::string label = residue ? residue->GetLabel() : "";
            label.erase(label.find_last_not_of(' ') + 1); // the PDB label keeps the insertion code's column
            if (label.empty()) label = "1";               // a residue without a number is written as 1
            out.insert(a->GetSymbol() + " " + (residue ? residue->GetName() + " " + label : "-") + " " +
                       (chain ? chain->GetLabel() : "-"));
        }
        return out;
    };
    const std::string written = Write(*mol2, protein);
    // Residues in the order of their atoms, each rooted at its CA; the ligand 5DN, whose name begins with a
    // digit, is written under its name and number.
    EXPECT_NE(
        written.find(
            "@<TRIPOS>SUBSTRUCTURE\n     1   GLN127    2 RESIDUE 1 A\n     2   TRP128   11 RESIDUE 1 A\n"),
        std::string::npos)
        << written.substr(written.find("@<TRIPOS>SUBSTRUCTURE"), 200);
    HVWDocument* again = Open(*mol2, written, "5dpv.mol2");
    ASSERT_TRUE(again) << Error();
    const std::multiset<std::string> before = residues(Model(protein)), after = residues(Model(again));
    std::vector<std::string> lost, gained;
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(lost));
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(gained));
    EXPECT_NE(written.find("   5DN401 "), std::string::npos);
    EXPECT_TRUE(lost.empty() && gained.empty())
        << lost.size() << " lost, first " << (lost.empty() ? "" : lost[0]) << "; " << gained.size()
        << " gained, first " << (gained.empty() ? "" : gained[0]);

    std::string theirs;
    if (!recordtest::Babel("pdb", "mol2", fileiotest::ReadFile(fileiotest::SamplePath("5dpv.pdb")), theirs))
        GTEST_SKIP() << "Open Babel is missing";
    ModelFileRecord r;
    ASSERT_EQ(Read(theirs, r), 0) << Error();
    EXPECT_EQ(r.atomCount, 2214);
    EXPECT_EQ(r.bondCount, 2220);
    EXPECT_TRUE(r.residues.empty());
}

// A real multi-molecule Mol2 file of Debian's data (crystal structures with their substructures), read as
// Open Babel reads it: the same molecules, atoms and bonds.
TEST_F(SYBYLMol2FilterTest, ADebianMultiMoleculeFileReadsAsOpenBabelReadsIt) {
    const std::string path = "/usr/share/pymol/test/dat/small03.mol2";
    const std::string text = fileiotest::ReadFile(path);
    if (text.empty()) GTEST_SKIP() << path << " is missing";
    std::string babel;
    if (!recordtest::Babel("mol2", "sdf", text, babel)) GTEST_SKIP() << "Open Babel is missing";
    ModelFileRecord r;
    ASSERT_EQ(Read(text, r), 0) << Error();
    std::size_t molecules = 0, atoms = 0, bonds = 0;
    std::istringstream in(babel);
    for (std::string line; std::getline(in, line);) {
        if (line.size() >= 39 && line.compare(33, 6, " V2000") == 0) {
            ++molecules;
            atoms += static_cast<std::size_t>(std::atoi(line.substr(0, 3).c_str()));
            bonds += static_cast<std::size_t>(std::atoi(line.substr(3, 3).c_str()));
        }
    }
    EXPECT_EQ(r.moleculeNames.size(), molecules);
    EXPECT_EQ(static_cast<std::size_t>(r.atomCount), atoms);
    EXPECT_EQ(static_cast<std::size_t>(r.bondCount), bonds);
    EXPECT_EQ(r.moleculeNames.front(), "AGLYSL01");
    ASSERT_FALSE(r.residues.empty());
    EXPECT_EQ(r.residues.front().residueName, "AGLY");
}

} // namespace
