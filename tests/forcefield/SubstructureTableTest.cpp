// The substructure table and its stored models: lookups by name, without regard to case and by longest
// prefix; the XML model documents read and written; the control's parameter set with the substructure and
// reference tables, the residue colours and the ring-template store; and the installed table.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "forcefield/build/RingTemplate.h"
#include "forcefield/library/ModelLibrary.h"
#include "forcefield/library/SubstructureTable.h"
#include "model/records/Compound.h"
#include "model/standins/ResidueColorLookup.h"
#include "tests/support/BuildFolders.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

// Model documents are XML themselves, so their markup has to be escaped before it can sit as text
// in a table cell; unescaped, their tags would become elements of the table. Going character by
// character keeps the & of an inserted entity from being escaped again. Quotes may stay, since the
// text goes into elements and never into attributes.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// One table row as cell texts. TableText escapes name and model but writes color as it is, so a
// colour must hold no markup; an empty string gives an empty cell, not a missing one.
struct Row {
    std::string name, model, color;
};

// Rows keep their order and repeated names are written out again, because the tests depend on
// which of two rows comes first. An empty list still gives a well-formed table with its columns
// and no rows.
std::string TableText(const std::vector<Row>& rows) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XmlTable version=\"1\"><data_dict>"
        "<column label=\"Name\"/><column label=\"Model\"/><column label=\"Color\"/></data_dict>"
        "<row_data>";
    for (const Row& r : rows)
        text += "<row><Name>" + Escaped(r.name) + "</Name><Model>" + Escaped(r.model) + "</Model><Color>" +
                r.color + "</Color></row>";
    return text + "</row_data></XmlTable>\n";
}

// A document with one atom of the symbol, attached at it.
std::string OneAtom(const std::string& symbol) {
    // The attachment point names the atom by its id, 2, and not by its place in the list. Rows
    // built with different symbols can later be told apart by the symbol of their only atom.
    return "<VrxML><model id=\"1\"><atom id=\"2\" symbol=\"" + symbol +
           "\" cartCoords=\"0 0 0\"/><attachmentPoint id=\"3\" attAtom=\"2\" "
           "attBondOrder=\"1\"/></model></VrxML>";
}

// A failed read is recorded with the document's text and the substructure is returned all the
// same. ASSERT_TRUE can't be used here, because it needs a function returning void.
CSubstructure Read(const std::string& document) {
    CSubstructure s;
    std::istringstream in(document);
    EXPECT_TRUE(s.ReadFromStream(in)) << document;
    return s;
}

class SubstructureTable : public ScratchFolderTest {
protected:
    // Some tests install tables in process-wide pointers. GoogleTest calls TearDown even after a
    // fatal assertion, so the reset also happens for a test that stopped half way, and it comes
    // before the base class does its own teardown.
    void TearDown() override {
        ResetModelLibrary();
        ScratchFolderTest::TearDown();
    }
    // Gives back the full path for the table's constructor; tests that load a whole folder ignore
    // it and rely on the default file name.
    std::string WriteTable(const std::vector<Row>& rows, const std::string& name = "Substructures.xml") {
        const std::string path = (dir_ / name).string();
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before anyone gets the path. Binary mode keeps the line feeds as they are.
        std::ofstream(path, std::ios::binary) << TableText(rows);
        return path;
    }
};

TEST_F(SubstructureTable, FindsByExactNameWithoutCaseAndByLongestPrefix) {
    // Six rows set up two conflicts: CH3 appears twice with different atoms and colours, and Ab
    // and AB differ only in case. Each has its own symbol, so a lookup that lands on the wrong row
    // shows.
    CqvTblSubstructure table(WriteTable({{"C", OneAtom("C"), "#010203"},
                                         {"CH", OneAtom("N"), ""},
                                         {"CH3", OneAtom("O"), "#FF0000"},
                                         {"Ab", OneAtom("S"), "#000010"},
                                         {"AB", OneAtom("P"), "#000020"},
                                         {"CH3", OneAtom("F"), "#00FF00"}}));
    CqvTblSubstructure::Record* ch3 = table.FindByName("CH3");
    ASSERT_NE(ch3, nullptr);
    // Six rows less the second CH3 leave five; Ab and AB count as two names.
    EXPECT_EQ(table.GetNameCount(), 5u) << "the first row of a name wins";
    EXPECT_EQ(ch3->GetColor(), 0x0000FF) << "red in the low byte";
    ASSERT_NE(ch3->GetSubstructure(), nullptr);
    // O belongs to the first CH3 row; F would mean that the later row had replaced it.
    EXPECT_EQ(ch3->GetSubstructure()->atomSymbols, std::vector<std::string>{"O"});
    // #010203 has red 01, green 02 and blue 03; with red in the low byte the value is 0x030201.
    EXPECT_EQ(table.FindByName("C")->GetColor(), 0x030201);
    EXPECT_FALSE(table.FindByName("CH")->HasColor()) << "no colour cell";
    EXPECT_EQ(table.FindByName("ch3"), nullptr) << "exact names match case";

    // Names that differ in case: each found exactly, the first row's for both without case.
    EXPECT_EQ(table.FindByName("AB")->GetColor(), 0x200000);
    // Ab stands before AB in the file, so its #000010, read as 0x100000, answers for every
    // spelling, even for the exact text AB, which FindByName resolves to the other row.
    EXPECT_EQ(table.FindByNameNoCase("AB")->GetColor(), 0x100000);
    EXPECT_EQ(table.FindByNameNoCase("ab")->GetColor(), 0x100000);
    EXPECT_EQ(table.FindByNameNoCase("cH3")->GetSubstructure()->atomSymbols[0], "O");

    // CH4 falls back to CH because CH3 is no prefix of it, and Abc stops at Ab. Prefixes match
    // case, so c finds nothing although C is a name; the empty text finds nothing either.
    const struct {
        const char* text;
        const char* matched; // null: no record
    } prefixes[] = {{"CH3CH2OH", "CH3"}, {"CX", "C"},    {"CH", "CH"},   {"C", "C"},   {"CH4", "CH"},
                    {"Abc", "Ab"},       {"B", nullptr}, {"c", nullptr}, {"", nullptr}};
    for (const auto& p : prefixes) {
        // The marker text shows that the output string is written only when a record is found; a
        // caller may not take it for cleared after a miss.
        std::string matched = "(unchanged)";
        CqvTblSubstructure::Record* record = table.FindLongestPrefix(p.text, matched);
        if (!p.matched) {
            EXPECT_EQ(record, nullptr) << p.text;
            EXPECT_EQ(matched, "(unchanged)") << p.text;
        } else {
            EXPECT_EQ(record, table.FindByName(p.matched)) << p.text;
            EXPECT_EQ(matched, p.matched) << p.text;
        }
    }
}

TEST_F(SubstructureTable, ABrokenModelGivesNoSubstructureAndAMissingTableThrows) {
    // Bad has a model cut off inside a tag and Empty has no model text. Both rows must still load,
    // as a model that can't be read costs the record its substructure and not its place in the
    // table.
    CqvTblSubstructure table(WriteTable({{"Bad", "<VrxML><model", "#000000"}, {"Empty", "", ""}}));
    CqvTblSubstructure::Record* bad = table.FindByName("Bad");
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->GetSubstructure(), nullptr);
    EXPECT_EQ(bad->GetSubstructure(), nullptr) << "read at most once";
    EXPECT_EQ(table.FindByName("Empty")->GetSubstructure(), nullptr);

    // Construction is outside the try block: naming a file that doesn't exist is no error until
    // the first lookup needs its rows.
    CqvTblSubstructure missing((dir_ / "none.xml").string());
    // The second attempt shows that a failed load isn't remembered as an empty table, which would
    // make the lookup return null instead of throwing.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            missing.FindByNameNoCase("Me");
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("Cannot open data file: "), std::string::npos);
            EXPECT_NE(std::string(e.what()).find("none.xml"), std::string::npos);
        }
    }
}

TEST(Substructure, ReadsAtomsInsideGroupsOnlyTheFirstModelAndDropsRecordsOfUnknownAtoms) {
    // The ids 20, 21 and 22 become the indices 0, 1 and 2 in document order, with the atoms inside
    // the fragment and group ahead of the one directly in the model. Bond 31, attachment point 41
    // and attachment coordinates 51 each name an id that no atom has.
    const CSubstructure s =
        Read("<VrxML><model id=\"1\"><fragment id=\"10\"><group id=\"11\">"
             "<atom id=\"20\" symbol=\"C\" cartCoords=\"1 2 3\" charge=\"-0.25\"/>"
             "<atom id=\"21\" symbol=\"O\" cartCoords=\"0 0 1.2\" charge=\"0\"/>"
             "<bond id=\"30\" bondAtom1=\"20\" bondAtom2=\"21\" bondOrder=\"2\" bondOrderType=\"13\"/>"
             "<bond id=\"31\" bondAtom1=\"20\" bondAtom2=\"99\" bondOrder=\"1\"/>"
             "</group></fragment>"
             "<atom id=\"22\" symbol=\"H\" cartCoords=\"0 1 0\"/>"
             "<bond id=\"32\" bondAtom1=\"22\" bondAtom2=\"20\" bondOrder=\"1\"/>"
             "<attachmentPoint id=\"40\" attAtom=\"20\" attBondOrder=\"1\"/>"
             "<attachmentPoint id=\"41\" attAtom=\"77\" attBondOrder=\"1\"/>"
             "<attachmentCoordinates id=\"50\" attAttAtom=\"20\" attOtherAtom=\"21\" attAngle=\"109.5\" "
             "attAngleType=\"3\"/>"
             "<attachmentCoordinates id=\"51\" attAttAtom=\"20\" attAngleAtom=\"88\"/>"
             "</model><model id=\"2\"><atom id=\"60\" symbol=\"Cl\"/></model></VrxML>");
    // Cl is missing from the list because it belongs to the second model.
    EXPECT_EQ(s.atomSymbols, (std::vector<std::string>{"C", "O", "H"}));
    ASSERT_EQ(s.atomPositions.size(), 3u);
    EXPECT_DOUBLE_EQ(s.atomPositions[0].z, 3.0);
    EXPECT_EQ(s.atomCharges, (std::vector<AtomCharge>{{0, -0.25}})) << "no entry for charge 0";
    // Records naming an identifier that is no atom are dropped, not taken as atom 0.
    EXPECT_EQ(s.bonds, (std::vector<SubstructureBond>{{0, 1, 2, 13}, {2, 0, 1, 0}}));
    EXPECT_EQ(s.attachmentPoints, (std::vector<AttachmentPoint>{{0, 1, 0}}));
    // An atom that isn't given and one that isn't known are treated differently. Record 50 leaves
    // out two atoms, which become -1, and is kept with id 21 as index 1; record 51 names the
    // unknown 88 and is dropped whole.
    EXPECT_EQ(s.attachmentCoordinates, (std::vector<AttachmentCoordinates>{{0, -1, -1, 1, 109.5, 3}}));
}

TEST(Substructure, WritingAndReadingAgainGivesTheSameLists) {
    CSubstructure s;
    s.atomSymbols = {"N", "O", "O"};
    s.atomPositions = {{0, 0, 0}, {1.2, 0, 0}, {-0.6, 1.05, 0}};
    s.atomCharges = {{0, 1.0}, {2, -1.0}};
    s.bonds = {{0, 1, 2, 13}, {0, 2, 1, 0}};
    s.attachmentPoints = {{0, 1, 0}};
    // The -1 in the third place is an unset atom. The writer leaves its attribute out and the
    // reader turns the absence back into -1, which the comparison of the lists at the end relies
    // on.
    s.attachmentCoordinates = {{0, 1, -1, 2, 120.0, 1}};
    std::ostringstream out;
    ASSERT_TRUE(s.WriteToStream(out));
    const std::string text = out.str();
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // a prefix.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n", 0), 0u) << text;
    EXPECT_EQ(text.find('\r'), std::string::npos) << "single line feeds";
    EXPECT_NE(text.find("isSubstructure"), std::string::npos);
    EXPECT_EQ(text.find("attThirdAtom"), std::string::npos) << "an unset atom is left out";
    const CSubstructure again = Read(text);
    EXPECT_EQ(again.atomSymbols, s.atomSymbols);
    EXPECT_EQ(again.atomPositions.size(), 3u);
    EXPECT_DOUBLE_EQ(again.atomPositions[2].y, 1.05);
    EXPECT_EQ(again.atomCharges, s.atomCharges);
    EXPECT_EQ(again.bonds, s.bonds);
    EXPECT_EQ(again.attachmentPoints, s.attachmentPoints);
    EXPECT_EQ(again.attachmentCoordinates, s.attachmentCoordinates);

    CSubstructure broken;
    std::istringstream in("<VrxML><model");
    // One atom is put in before the failing read, so that a reader which cleared the lists before
    // parsing would be noticed.
    broken.atomSymbols = {"C"};
    EXPECT_FALSE(broken.ReadFromStream(in));
    EXPECT_EQ(broken.atomSymbols.size(), 1u) << "nothing changed";
    broken.Clear();
    EXPECT_EQ(broken.GetNumAtoms(), 0);
}

// A copied model's records fill a substructure; records of atoms the compound lacks are dropped.
TEST(Substructure, FillsFromACompoundsRecordsWithItsAttachmentGeometry) {
    Compound c;
    c.SetAtomCount(3);
    c.PutSymbols({"C", "O", "H"});
    // Nine doubles make 72 bytes, three per atom in the order x, y, z. The chunk is filled as raw
    // bytes, so its layout is fixed here and the third atom's y must come out as 0.9.
    std::string cart;
    for (double v : {0.0, 0.0, 0.0, 1.2, 0.0, 0.0, -0.5, 0.9, 0.0}) {
        char bytes[8];
        std::memcpy(bytes, &v, 8); // little-endian doubles
        cart.append(bytes, 8);
    }
    c.SetChunkData(MakeFourCC("Cart"), cart);
    // With three atoms the valid indices are 0 to 2. Each of the four record kinds gets one good
    // entry and one that points past the end, at atom 7, 5, 9 or 4; in the geometry record it is a
    // secondary atom that is out of range.
    c.PutCharges({{1, -0.5}, {7, 0.25}});
    c.PutBonds({{0, 1, 2, 13}, {0, 2, 1, 0}, {0, 5, 1, 0}});
    c.PutAttachments({{0, 1, 0}, {9, 1, 0}});
    c.PutAttachmentGeometry({{{0, -1, -1, 1}, 120.0, 3, 0}, {{0, 4, -1, 1}, 90.0, 3, 0}});

    CSubstructure s;
    // The leftover symbol must disappear: filling replaces what the substructure held and doesn't
    // append to it.
    s.atomSymbols = {"X"};
    ASSERT_TRUE(FillSubstructureRecord(c, s));
    EXPECT_EQ(s.atomSymbols, (std::vector<std::string>{"C", "O", "H"}));
    ASSERT_EQ(s.atomPositions.size(), 3u);
    EXPECT_DOUBLE_EQ(s.atomPositions[2].y, 0.9);
    EXPECT_EQ(s.atomCharges, (std::vector<AtomCharge>{{1, -0.5}}));
    EXPECT_EQ(s.bonds, (std::vector<SubstructureBond>{{0, 1, 2, 13}, {0, 2, 1, 0}}));
    EXPECT_EQ(s.attachmentPoints, (std::vector<AttachmentPoint>{{0, 1, 0}}));
    EXPECT_EQ(s.attachmentCoordinates, (std::vector<AttachmentCoordinates>{{0, -1, -1, 1, 120.0, 3}}));

    // Without charges, bonds or attachments the lists stay empty.
    Compound bare;
    // The same substructure is filled again, so the bonds and attachments of the first compound
    // have to be emptied too. No coordinates are stored this time, yet the position list still
    // gets one entry for the atom, keeping it as long as the symbols.
    bare.SetAtomCount(1);
    bare.PutSymbols({"Cl"});
    ASSERT_TRUE(FillSubstructureRecord(bare, s));
    EXPECT_EQ(s.GetNumAtoms(), 1);
    EXPECT_EQ(s.atomPositions.size(), 1u);
    EXPECT_TRUE(s.bonds.empty() && s.attachmentPoints.empty() && s.attachmentCoordinates.empty());
}

TEST(Substructure, AttachmentValenceWeighsEachOrderCode) {
    // Each expected number is the total for the whole list and not the weight of one code. The
    // codes 0, 4, 5 and 10 together give 0, as does a substructure without attachment points.
    const struct {
        std::vector<std::uint8_t> codes;
        int valence;
    } cases[] = {{{1, 6, 6, 2}, 6}, {{6, 7, 7}, 4}, {{3, 8, 9}, 5}, {{0, 4, 5, 10}, 0}, {{}, 0}};
    for (const auto& c : cases) {
        CSubstructure s;
        for (std::uint8_t code : c.codes)
            s.attachmentPoints.push_back({0, code, 0});
        EXPECT_EQ(s.GetAttachmentValence(), c.valence) << c.codes.size();
    }
}

TEST_F(SubstructureTable, TheControlsParameterSetAddsTheTablesColoursResiduesAndMakesTheRingStore) {
    WriteTable({{"Me", OneAtom("C"), "#102030"}, {"Ph", OneAtom("C"), ""}});
    // The set also has a reference table, for which a file without rows is enough here.
    WriteTable({}, "References.xml");
    // LoadFolder is given the folder with its trailing separator, and the paths checked below are
    // this string with the file name put directly behind it.
    const std::string folder = dir_.string() + "\\";
    VrtParameters* set = static_cast<VrtParameters*>(CreateVrtParameters());
    // The set is installed by hand because the test calls LoadFolder itself instead of going
    // through Initialize; DestroyParameterSet takes no argument and relies on this pointer.
    gParameterSet = set;
    ::testing::internal::CaptureStdout();
    set->LoadFolder(folder, false);
    // The folder has no ring index. That is reported on standard output and is no failure: the
    // store is still made, with its two paths set.
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("No ring templates"), std::string::npos);
    const std::vector<IqvReader*>& tables = set->GetTables();
    // A fatal check, since the lines below index up to 15. The order of the tables is part of what
    // is tested.
    ASSERT_EQ(tables.size(), 16u);
    EXPECT_EQ(tables[0], gMM2AtomTypeTable);
    EXPECT_EQ(tables[11], gVDWInteractionTable);
    EXPECT_EQ(tables[12], gOutofplaneTable) << "the MM2 atom-type parameters are gone";
    EXPECT_EQ(tables[13], gElectronTable);
    EXPECT_EQ(tables[14], gSubstructureTable);
    EXPECT_EQ(tables[15]->GetFileName(), folder + "References.xml");
    EXPECT_EQ(gMM2AtomTypeParamTable, nullptr);
    EXPECT_EQ(gMM2ConstantsTable, nullptr);
    ASSERT_NE(gRingTemplates, nullptr);
    EXPECT_EQ(gRingTemplates->GetIndexPath(), folder + "Ring Template Index.bin");
    EXPECT_EQ(gRingTemplates->GetTemplatesPath(), folder + "Ring Templates.bin");

    // Residue groups take the colour of the substructure of their name, found without regard to case.
    ResidueRecordColor color;
    // The return value tells whether a record exists, and the colour whether it has one: ph is
    // found without a colour, while ALA isn't found at all. For Me, #102030 becomes 0x302010.
    ASSERT_TRUE(GetResidueColorLookup().FindRecordColor("ME", color));
    EXPECT_EQ(color.Word(), 0x302010u);
    ASSERT_TRUE(GetResidueColorLookup().FindRecordColor("ph", color));
    EXPECT_TRUE(color.HasNoColor());
    EXPECT_FALSE(GetResidueColorLookup().FindRecordColor("ALA", color));

    // From here on set and tables refer to what has been destroyed and must not be used; only the
    // global pointers and the lookup are checked.
    DestroyParameterSet();
    EXPECT_EQ(gSubstructureTable, nullptr);
    EXPECT_EQ(gRingTemplates, nullptr);
    EXPECT_FALSE(GetResidueColorLookup().FindRecordColor("Me", color)) << "the default lookup again";
}

TEST_F(SubstructureTable, StartUpReadsTheRingIndexOfTheDataFolder) {
    // One version-1 record: key 42 at offset 0.
    const char index[] = {1, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 0, 0, 42, 0, 0, 0, 0, 0, 0, 0};
    std::ofstream(dir_ / "Ring Template Index.bin", std::ios::binary).write(index, sizeof index);
    ::testing::internal::CaptureStdout();
    // Unlike LoadFolder above, Initialize gets the folder without a trailing separator. With an
    // index present nothing may be printed.
    CqvParamters::Initialize(dir_.string(), false, CreateVrtParameters);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(gRingTemplates, nullptr);
    EXPECT_EQ(gRingTemplates->GetPrimaryKeys(), (std::map<std::int32_t, std::int32_t>{{42, 0}}));
    EXPECT_EQ(gRingTemplates->GetPrimaryHashKind(), 7);
}

// The installed table: every group reads as a model attached at one atom, and labels expand from it.
TEST_F(SubstructureTable, TheInstalledGroupsAllRead) {
    // A replacing set reads every table at once, the reference table among them.
    EXPECT_NO_THROW(CqvParamters::Initialize(testsupport::DataFolder(), true, CreateVrtParameters));
    ASSERT_NE(gSubstructureTable, nullptr);
    EXPECT_TRUE(gSubstructureTable->IsLoaded());

    // A second table on the same file is used for the checks, independent of the one that the
    // parameter set installed.
    CqvTblSubstructure table(testsupport::DataFolder() + "/Substructures.xml");
    std::string matched;
    CqvTblSubstructure::Record* ph = table.FindLongestPrefix("PhCH2OH", matched);
    EXPECT_EQ(matched, "Ph");
    ASSERT_NE(ph, nullptr);
    // The file's text is scanned below for its name elements, also 44. Equal counts mean that no
    // installed name is repeated, since a repeated one would be counted once here.
    EXPECT_EQ(table.GetNameCount(), 44u);
    // Every name of the file, read from its text.
    const std::string text = ReadFileBytes(table.GetFileName());
    std::vector<std::string> names;
    // The 6 is the length of the opening tag. Names are taken as raw text, so an escaped character
    // in one would not be decoded before the lookup.
    for (std::size_t at = text.find("<Name>"); at != std::string::npos; at = text.find("<Name>", at + 1))
        names.push_back(text.substr(at + 6, text.find("</Name>", at) - at - 6));
    ASSERT_EQ(names.size(), 44u);
    for (const std::string& name : names) {
        CqvTblSubstructure::Record* record = table.FindByName(name);
        ASSERT_NE(record, nullptr) << name;
        CSubstructure* s = record->GetSubstructure();
        ASSERT_NE(s, nullptr) << name;
        EXPECT_TRUE(record->HasColor()) << name;
        EXPECT_GT(s->GetNumAtoms(), 1) << name;
        // A connected group of n atoms needs at least n - 1 bonds and a ring adds more: six atoms
        // in a ring have six. A lower count would mean that bonds were dropped in reading.
        EXPECT_GE(s->GetNumBonds(), s->GetNumAtoms() - 1) << name;
        EXPECT_EQ(s->GetAttachmentValence(), 1) << name;
        ASSERT_EQ(s->attachmentPoints.size(), 1u) << name;
        EXPECT_EQ(s->attachmentPoints[0].atom, 0) << name << ": the attaching atom comes first";
        // Only charges other than zero are stored, so NO2 has two entries and every other group
        // none.
        EXPECT_EQ(s->atomCharges.size(), name == "NO2" ? 2u : 0u) << name;
    }
}

} // namespace
