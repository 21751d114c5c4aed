// The core-molecule text writer and SD records: the molfile's program line, the four forms, the rule that a
// molecule with atoms never gives an empty text, and the records' items, splits, line ends and bad records.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "compat/clock/Clock.h"
#include "exchange/base/TextLineEnd.h"
#include "fileio/coreio/SdfRecords.h"
#include "fileio/coreio/vrtMkmolRead.h"
#include "fileio/coreio/vrtMkmolWrite.h"
#include "formats/FormatCoreHooks.h"
#include "formats/linear/SMILESToMolecule.h"
#include "formats/mdl/SDFile.h"

namespace {

// The parser returns a bare pointer, which is owned from here on, so a test that stops at a failed
// ASSERT still frees the molecule.
std::unique_ptr<mkMolecule> Smiles(const std::string& text) {
    return std::unique_ptr<mkMolecule>(SMILESToMolecule(text, 0, nullptr, nullptr, kmkErrDest_Throw));
}

// A molecule no writer can render: an atom of no element.
std::unique_ptr<mkMolecule> Unrenderable() {
    // The bond names its ends by index, 0 and 1, so both atoms are appended before it. The second
    // atom is a plain carbon, which leaves element 0 as the reason for a writer to refuse.
    auto molecule = std::make_unique<mkMolecule>();
    molecule->AppendAtom(mkNewAtom(0, 0, 0, 0));
    molecule->AppendAtom(mkNewAtom(6, 1.5, 0, 0));
    molecule->AppendBond(mkNewBond(0, 1, 1));
    return molecule;
}

// Counts lines from 0: Line(text, 1) is a molfile's program line and Line(text, 3) its counts
// line. The reading is done in the loop's condition, so the body stays empty.
std::string Line(const std::string& text, int n) {
    std::istringstream in(text);
    std::string line;
    for (int k = 0; k <= n && std::getline(in, line); ++k) {
    }
    // getline splits at the line feed only, so the carriage return of a CR LF text is still at the
    // end of the line and would spoil an exact comparison.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

class CoreWrite : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the hooks are in place for every test built
    // on this fixture.
    static void SetUpTestSuite() { InstallFormatCoreHooks(); }
};

// Local time in UTC for the test, so that the stamp's digits are known.
class UtcClock {
public:
    // The local zone is process-wide state, so the old TZ is kept and put back by the destructor.
    // An object of this class has to live as long as the stamps it is meant to fix are being
    // written.
    explicit UtcClock(std::time_t seconds) : m_scoped(m_source) {
        // The text is copied before setenv runs, since that call may invalidate the pointer getenv
        // gave. The flag tells a variable that was unset from one set to an empty text.
        const char* tz = std::getenv("TZ");
        if (tz) m_saved = tz;
        m_hadTz = tz != nullptr;
        setenv("TZ", "UTC0", 1);
        tzset();
        // Seconds since the Unix epoch are scaled to file-time units and moved by that epoch's own
        // file time. 1293786300 is 14974 whole days and 32700 seconds, which gives 09:05.
        m_source.fileTime = compat::clock::kFileTimeUnixEpoch +
                            static_cast<std::uint64_t>(seconds) * compat::clock::kFileTimeUnitsPerSecond;
    }
    // A variable that was not there before is removed, not set to an empty text. tzset makes the C
    // library take up the zone again after either change.
    ~UtcClock() {
        if (m_hadTz)
            setenv("TZ", m_saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Has to stay declared before m_scoped: members are built in this order and destroyed in
    // reverse, so the source exists before the scope is given it and outlives it.
    compat::clock::ManualSource m_source;
    compat::clock::ScopedSource m_scoped;
    std::string m_saved;
    bool m_hadTz = false;
};

TEST_F(CoreWrite, MolfilesCarryTheProgramLineInBothVersions) {
    const UtcClock clock(1293786300); // 31 December 2010, 09:05
    // Two blanks for the initials, the program name filled to eight characters, then month, day,
    // year, hour and minute as 1231100905, and the dimension code 3D.
    EXPECT_EQ(vrtMkmolWrite::ProgramLine(), "  Veranth 12311009053D");
    auto molecule = Smiles("CC(=O)Nc1ccc(Cl)cc1");
    const vrtMkmolWrite writer(molecule.get(), false);
    // The argument chooses the version: 1 gives V2000 and 2 gives V3000, as the checks below tell
    // them apart.
    const std::string v2000 = writer.ToMolfile(1), v3000 = writer.ToMolfile(2);
    EXPECT_EQ(Line(v2000, 1), "  Veranth 12311009053D");
    EXPECT_EQ(Line(v3000, 1), "  Veranth 12311009053D");
    EXPECT_NE(Line(v2000, 3).find("V2000"), std::string::npos);
    EXPECT_NE(v3000.find("M  V30 BEGIN CTAB"), std::string::npos);
    EXPECT_EQ(v2000.find('\n'), v2000.find("\r\n") + 1) << "the back-ends' CR LF by default";
    // Both read back to the same structure.
    for (const std::string* text : {&v2000, &v3000}) {
        // TakeMolecule's result is owned by the unique_ptr. The two structures count as the same
        // when the writer gives the same SMILES for both, so names and coordinates play no part.
        vrtMkmolRead back(*text, "chemical/x-mdl-molfile", true);
        std::unique_ptr<mkMolecule> read(back.TakeMolecule());
        ASSERT_TRUE(read);
        EXPECT_EQ(vrtMkmolWrite(read.get(), true).ToSMILES(), writer.ToSMILES());
    }
}

TEST_F(CoreWrite, TheFourFormsAndTheirFailures) {
    auto ethanol = Smiles("CCO");
    const vrtMkmolWrite writer(ethanol.get(), true);
    EXPECT_EQ(writer.ToInChI(), "InChI=1S/C2H6O/c1-2-3/h3H,2H2,1H3");
    EXPECT_EQ(writer.ToSMILES(), "CCO");
    const std::string cml = writer.ToCML();
    EXPECT_NE(cml.find("elementType=\"O\""), std::string::npos) << cml;

    // A molecule with atoms that a writer cannot render is an error, never an empty text that looks written.
    auto bad = Unrenderable();
    // The second argument decides how a failure is told: false returns an empty text and keeps the
    // message for GetLastError, true throws. Both are run over the same molecule.
    const vrtMkmolWrite quiet(bad.get(), false), loud(bad.get(), true);
    using Form = std::string (*)(const vrtMkmolWrite&);
    // Lambdas without captures convert to plain function pointers, so the forms fit in one array
    // although ToMolfile takes an argument.
    const Form forms[] = {
        [](const vrtMkmolWrite& w) { return w.ToMolfile(1); },
        [](const vrtMkmolWrite& w) { return w.ToSMILES(); },
        [](const vrtMkmolWrite& w) { return w.ToCML(); },
        [](const vrtMkmolWrite& w) { return w.ToInChI(); },
    };
    for (Form form : forms) {
        EXPECT_EQ(form(quiet), "");
        EXPECT_NE(quiet.GetLastError().find("the molecule cannot be written as"), std::string::npos);
        EXPECT_THROW(form(loud), std::runtime_error);
    }
    // No molecule, or one without atoms, is no error.
    const vrtMkmolWrite none(nullptr, true);
    // The writers here are made to throw, so a plain empty result proves that the case was not
    // taken for a failure.
    EXPECT_EQ(none.ToSMILES(), "");
    mkMolecule empty;
    EXPECT_EQ(vrtMkmolWrite(&empty, true).ToSMILES(), "");
    // Without atoms the molfile is still a complete one with its end line, unlike the SMILES,
    // which is empty.
    EXPECT_NE(vrtMkmolWrite(&empty, true).ToMolfile(1).find("M  END"), std::string::npos);
}

// CML's 3D coordinates are the molecule's own, far from the origin too: not those of a drawing on a page.
TEST_F(CoreWrite, CMLKeepsTheMoleculesCoordinates) {
    // The coordinates lie hundreds of units from the origin, so text that had been centred or
    // scaled to a page would not match them.
    mkMolecule methanol;
    const double at[][3] = {
        {113.6, -220.3, 330.6}, {114.9, -220.1, 331.2}, {113.1, -221.2, 330.9}, {113.4, -220.2, 329.5}};
    const int elements[] = {6, 8, 1, 1};
    for (int k = 0; k < 4; ++k)
        methanol.AppendAtom(mkNewAtom(elements[k], at[k][0], at[k][1], at[k][2]));
    for (int k = 1; k < 4; ++k)
        methanol.AppendBond(mkNewBond(0, k, 1));
    const std::string cml = vrtMkmolWrite(&methanol, true).ToCML();
    for (const auto& p : at) {
        char expected[96];
        std::snprintf(expected, sizeof expected, "x3=\"%g\"", p[0]);
        // The x values are all different, so each finds its own atom. The y and z attributes must
        // then follow before that element closes; a missing one gives npos, which is not below the
        // end, and fails.
        const std::size_t x = cml.find(expected);
        ASSERT_NE(x, std::string::npos) << expected << "\n" << cml;
        const std::size_t end = cml.find("/>", x);
        for (const auto& [axis, value] : {std::pair{"y3", p[1]}, std::pair{"z3", p[2]}}) {
            std::snprintf(expected, sizeof expected, "%s=\"%g\"", axis, value);
            EXPECT_LT(cml.find(expected, x), end) << expected << "\n" << cml.substr(x, end - x);
        }
    }
}

TEST_F(CoreWrite, SDRecordsWriteItemsInPiecesWithLineFeeds) {
    // The program's line end is set to CR LF first, so that LF in the records can only come from
    // the writer's own choice.
    const TextLineEnd::Scope crlf("\r\n");
    auto ethanol = Smiles("CCO");
    ethanol->m_name = "ethanol";
    std::ostringstream out;
    {
        // The inner block ends the writer's life before the text and the restored line end are
        // examined.
        SdfWriter writer(out);
        // A different letter for each piece shows where the text is split: 450 characters become
        // lines of 200, 200 and 50.
        const std::string long450 = std::string(200, 'a') + std::string(200, 'b') + std::string(50, 'c');
        // Only two of these five items are written: the empty value, the second "id" and the item
        // without a name are left out. The last argument, 3, appears as "(3)" in the item headers.
        EXPECT_TRUE(writer.Write(*ethanol,
                                 {{"long", long450}, {"empty", ""}, {"id", "7"}, {"id", "8"}, {"", "x"}}, 3));
        EXPECT_TRUE(writer.Write(*ethanol, {}, 0));
        // A molecule the molfile writer cannot render writes nothing at all.
        auto bad = Unrenderable();
        EXPECT_FALSE(writer.Write(*bad, {{"id", "9"}}, 0));
        EXPECT_NE(writer.GetLastError().find("Could not make sense"), std::string::npos)
            << writer.GetLastError();
        EXPECT_TRUE(writer.Finish());
    }
    const std::string text = out.str();
    EXPECT_EQ(text.find('\r'), std::string::npos) << "records end their lines with LF alone";
    EXPECT_EQ(TextLineEnd::Get(), "\r\n") << "and the program's line end is put back";
    // Seven is the length of "M  END" with its line feed, so the items begin right after the
    // molfile. The 5 used below skips "$$$$" and its line feed in the same way.
    const std::string items = text.substr(text.find("M  END\n") + 7);
    EXPECT_EQ(items.substr(0, items.find("$$$$")), ">  <long> (3)\n" + std::string(200, 'a') + "\n" +
                                                       std::string(200, 'b') + "\n" + std::string(50, 'c') +
                                                       "\n\n>  <id> (3)\n7\n\n");
    const std::string second = items.substr(items.find("$$$$\n") + 5);
    EXPECT_EQ(second.substr(second.find("M  END\n") + 7), "$$$$\n") << "no items: the molfile and $$$$ only";
    EXPECT_EQ(text.find("9\n"), std::string::npos);

    // Read back: two records, the 200-character pieces joined again.
    std::istringstream in(text);
    SdfReader reader(in);
    SdfDataItems read;
    std::unique_ptr<mkMolecule> first = reader.ReadRecord(read);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->m_name, "ethanol");
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].second.size(), 450u);
    EXPECT_EQ(read[1], SdfDataItem("id", "7"));
    // The second record has no items, so the list still filled from the first one must be emptied
    // by the read.
    EXPECT_TRUE(reader.ReadRecord(read));
    EXPECT_TRUE(read.empty());
    // A null molecule means either the end or a bad record; AtUnreadableRecord is what tells them
    // apart, and here it is false.
    EXPECT_FALSE(reader.ReadRecord(read));
    EXPECT_FALSE(reader.AtUnreadableRecord());
}

TEST_F(CoreWrite, AnUnreadableRecordIsNamedAndTheNextOneRead) {
    std::ostringstream out;
    {
        SdfWriter writer(out);
        for (const char* smiles : {"C", "CC", "CCC", "CCCC"})
            writer.Write(*Smiles(smiles), {{"smiles", smiles}}, 0);
    }
    std::string text = out.str();
    // Record 2's first bond joins atom 1 to itself.
    const std::size_t second = text.find("$$$$\n") + 5;
    // The search starts at record 2, where the bond line has three-character fields: atoms 1 and
    // 2, order 1. Overwriting the first six characters keeps the line's length and its order
    // field.
    const std::size_t bond = text.find("  1  2  1", second);
    text.replace(bond, 6, "  1  1");
    std::istringstream in(text);
    SdfReader reader(in);
    SdfDataItems items;
    std::vector<std::string> read;
    // Four records need fewer than ten turns; the bound keeps a reader that fails to move on from
    // hanging the test.
    for (int guard = 0; guard < 10; ++guard) {
        std::unique_ptr<mkMolecule> molecule = reader.ReadRecord(items);
        if (molecule) {
            read.push_back(items.at(0).second);
            EXPECT_EQ(molecule->GetAtom(0)->m_type, 6) << "a lone carbon stays an atom of carbon";
            continue;
        }
        // At the end of the stream the first test ends the loop. At a bad record the reader has to
        // be moved on explicitly before the next read.
        if (!reader.AtUnreadableRecord() || !reader.SkipToNextRecord()) break;
    }
    EXPECT_EQ(read, (std::vector<std::string>{"C", "CCC", "CCCC"}));
    ASSERT_EQ(reader.Errors().size(), 1u);
    EXPECT_EQ(reader.Errors()[0].record, 2);
    // Record 1 takes ten lines: three header lines, the counts, one atom, M  END, three for the
    // item and $$$$. A number above 10 is therefore counted from the start of the stream, not of
    // the record.
    EXPECT_GT(reader.Errors()[0].lineNumber, 10);
    EXPECT_NE(reader.Errors()[0].lineText.find("  1  1"), std::string::npos);
}

} // namespace
