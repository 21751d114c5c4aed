// The parameter set: its tables and their paths, the start-up, the registry's data-folder search, and the
// data folder the build installs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "compat/fs/Fs.h"
#include "compat/registry/Registry.h"
#include "compat/text/Text.h"
#include "forcefield/library/ModelLibrary.h"
#include "parameters/DataFolderSearch.h"
#include "parameters/ParameterSet.h"
#include "platform/PreferenceSettings.h"
#include "platform/RegistryTool.h"
#include "tests/support/BuildFolders.h"
#include "tests/support/ScratchRegistry.h"

namespace {

namespace reg = compat::reg;

// Exercises the process-wide parameter tables and the search that finds their data folder. Each
// test starts with no parameter set, plants registry values with SetText and real directories with
// Folder, then calls the loaders or searches and compares the globals they leave behind. Those
// globals (gParameterSet, gDataFolder and the table pointers) are shared state, so the order of
// calls inside a test matters: a lookup through a table pointer answers for the set loaded last.
class ParameterSet : public ScratchRegistryTest {
protected:
    void SetUp() override {
        ScratchRegistryTest::SetUp();
        // A set left by an earlier test would turn InitModelLibrary into a no-op and could leave a
        // folder in gDataFolder that hides the registry search.
        DestroyParameterSet();
    }
    void TearDown() override {
        ResetModelLibrary();
        ResetPreferenceSettings();
        ScratchRegistryTest::TearDown();
    }
    // Stores the value as a registry string: UTF-16, low byte first, with its terminator. A failed
    // ASSERT here returns only from this helper, so the calling test carries on.
    void SetText(const std::string& key, const std::string& name, const std::string& value,
                 reg::Hive hive = reg::Hive::CurrentUser) {
        reg::Key k;
        ASSERT_EQ(reg::CreateKey(hive, compat::text::Widen(key), k), reg::kOk) << key;
        std::u16string wide = compat::text::Widen(value);
        // The terminator is part of the stored size: "A" becomes the four bytes 41 00 00 00.
        wide.push_back(u'\0');
        std::vector<std::uint8_t> bytes;
        for (char16_t c : wide) {
            bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(c >> 8));
        }
        ASSERT_EQ(reg::SetValue(k, compat::text::Widen(name), reg::kTypeSz, bytes.data(), bytes.size()),
                  reg::kOk);
    }
    std::string Folder(const std::string& name) {
        const std::string path = dir_ + "/" + name;
        // Creates missing parents and accepts a folder that is already there, so "suite" and then
        // "suite/Veranth" both work.
        std::filesystem::create_directories(path);
        return path;
    }
};

// Counts the literal text "<row>" without parsing the XML, which keeps the expected number
// independent of the table reader. A file that cannot be opened counts as 0.
std::size_t CountRows(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    std::size_t n = 0;
    for (std::size_t at = s.find("<row>"); at != std::string::npos; at = s.find("<row>", at + 1))
        ++n;
    return n;
}

TEST_F(ParameterSet, TablesAreMadeInOrderWithTheirPathsAndReadOnlyWhenAsked) {
    CqvParamters set;
    set.LoadFolder("C:\\data\\", false);
    EXPECT_EQ(gDataFolder, "C:\\data");
    ASSERT_EQ(set.GetTables().size(), 16u);
    EXPECT_EQ(set.GetTables()[0], gMM2AtomTypeTable);
    EXPECT_EQ(set.GetTables()[2], gElementTable);
    EXPECT_EQ(set.GetTables()[15], gMM2ConstantsTable);
    EXPECT_EQ(gBuildingAtomTypeTable->GetFileName(), "C:\\data\\Veranth Building Atom Types.xml");
    EXPECT_FALSE(gElementTable->IsLoaded());

    // All three sets stay alive, yet gElementTable follows whichever LoadFolder ran last, so each
    // check must come before the next load.
    CqvParamters plain, slash, bare;
    plain.LoadFolder("C:\\data", false);
    EXPECT_EQ(gDataFolder, "C:\\data");
    EXPECT_EQ(gElementTable->GetFileName(), "C:\\data\\Elements.xml");
    // Only a trailing backslash is dropped from the folder. A forward slash stays and a backslash
    // is still added after it, unlike JoinPath below, which adds nothing after either slash.
    slash.LoadFolder("/opt/data/", false);
    EXPECT_EQ(gDataFolder, "/opt/data/");
    EXPECT_EQ(gElementTable->GetFileName(), "/opt/data/\\Elements.xml");
    bare.LoadFolder("", false);
    EXPECT_EQ(gDataFolder, "");
    EXPECT_EQ(gRing4TorsionalTable->GetFileName(), "4-Membered Ring Torsionals.xml");
    DestroyParameterSet();

    EXPECT_EQ(JoinPath("", "a"), "a");
    EXPECT_EQ(JoinPath("d\\", "a"), "d\\a");
    EXPECT_EQ(JoinPath("d/", "a"), "d/a");
    EXPECT_EQ(JoinPath("d", "a"), "d\\a");
}

// Every table of the installed data folder reads every row of its file.
TEST_F(ParameterSet, TheInstalledDataFolderLoadsWithNoRowRejected) {
    CqvParamters::Initialize(testsupport::DataFolder(), true, nullptr);
    ASSERT_NE(gParameterSet, nullptr);
    for (IqvReader* table : gParameterSet->GetTables()) {
        // Table names are joined with backslashes, so they need converting before a standard
        // stream can open them on every platform.
        const std::string native = compat::fs::ToNativePath(compat::text::Widen(table->GetFileName()));
        // Load answers the number of rows it took, so one rejected row makes it fall short of the
        // count in the file.
        EXPECT_EQ(static_cast<std::size_t>(table->Load(true, "")), CountRows(native)) << native;
    }
    ASSERT_NE(gElementTable->FindBySymbol("Mt"), nullptr) << "elements up to 109";
    EXPECT_EQ(gElementTable->FindByNumber(109)->Symbol, "Mt");
    for (const char* symbol : {"D", "Du", "Lp"})
        EXPECT_NE(gElementTable->FindBySymbol(symbol), nullptr) << symbol;
    EXPECT_EQ(gElementTable->FindBySymbol("N")->Color, 0xF85030) << "the colours the control drew with";
    EXPECT_DOUBLE_EQ(gElementTable->GetCovRad("C"), 0.77)
        << "the radius the bond classes from lengths were fitted to";
    for (const char* name : {"H", "D", "Du", "Lp"})
        EXPECT_NE(gBuildingAtomTypeTable->FindByName(name), nullptr) << name;
    EXPECT_NE(gMM2AtomTypeTable->FindByName("C Alkane"), nullptr);
    EXPECT_NE(gBondStretchTable->FindParameters(1, 5), nullptr) << "the alkane C-H stretch";
}

TEST_F(ParameterSet, StartUpIsOnceAndAMissingTableFailsOnEveryLookup) {
    // The folder exists but holds no files, so the failure comes from opening a table and not from
    // finding the folder.
    const std::string empty = Folder("empty");
    RegistryTool tool(false, u"", u"");
    ASSERT_TRUE(tool.OpenSection(u"Preference", false));
    // Must be written before InitModelLibrary, which takes its folder from this preference.
    tool.WriteString(u"Vrt Items", compat::fs::FromNativePath(empty));
    InitModelLibrary();
    CqvParamters* first = gParameterSet;
    ASSERT_NE(first, nullptr);
    InitModelLibrary();
    EXPECT_EQ(gParameterSet, first) << "a second start-up does nothing";
    EXPECT_FALSE(gElementTable->IsLoaded()) << "nothing is read at start-up";
    // The second attempt shows that a failed read does not leave the table marked as loaded;
    // otherwise the lookup would quietly answer null.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            gElementTable->FindBySymbol("C");
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            EXPECT_EQ(std::string(e.what()).rfind("Cannot open data file: ", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find("Elements.xml"), std::string::npos) << e.what();
        }
    }
    // The lookups for drawing report the failure once and answer as an empty table.
    static std::vector<std::string> reported;
    // The list is static so that the lambda can reach it without a capture; it therefore outlives
    // the test and is emptied first.
    reported.clear();
    SetTableFailureReporter([](const std::string& message) { reported.push_back(message); });
    EXPECT_EQ(FindElementRecord("C"), nullptr);
    // 1.0 is the fallback radius when no element record can be read.
    EXPECT_DOUBLE_EQ(ElementCovalentRadius("N"), 1.0);
    EXPECT_EQ(reported.size(), 1u);
    // Taken out again so that failures in later tests do not land in this list.
    SetTableFailureReporter(nullptr);

    CqvParamters::Initialize(empty, false, nullptr);
    EXPECT_EQ(gParameterSet, first) << "kept without replace";
    EXPECT_THROW(CqvParamters::Initialize(empty, true, nullptr), std::runtime_error)
        << "a replacing set reads at once";
}

TEST_F(ParameterSet, TheRegistrySearchFindsTheFolderAndEndsOnALinkCycle) {
    EXPECT_EQ(GetDataFolder(), "");
    const std::string items = Folder("items");
    SetText("Software\\Halvorne\\Calvosine\\11.0\\Preference", "Vrt Items", items);
    EXPECT_EQ(GetDataFolder(), items);
    SetText("Software\\Halvorne\\Veranth\\11.0\\Preference", "Vrt Items", dir_ + "/missing");
    EXPECT_EQ(GetDataFolder(), items) << "a folder that does not exist is skipped";
    // A folder already set outranks the registry and is returned as it stands, though nothing here
    // creates it.
    gDataFolder = "C:\\set";
    EXPECT_EQ(GetDataFolder(), "C:\\set");
    gDataFolder.clear();

    // The program folder through the suite's install root.
    const std::string root = Folder("suite");
    Folder("suite/Veranth");
    SetText("SOFTWARE\\Halvorne\\Orvandi\\11.0", "InstallRoot", root);
    EXPECT_EQ(GetSuiteInstallRoot(), root);
    EXPECT_EQ(GetDesktopProgramFolder(), root + "\\Veranth");

    // Through the ProgID: the class links form a cycle A -> B -> A; the search ends at B.
    const std::string program = Folder("program");
    const std::string a = "{00000000-0000-0000-0000-00000000000A}",
                      b = "{00000000-0000-0000-0000-00000000000B}";
    // The empty name addresses the key's default value, which is where COM keeps class ids and
    // server paths.
    SetText("Software\\Classes\\Veranth.Document\\CLSID", "", a);
    SetText("Software\\Classes\\CLSID\\" + a + "\\AutoConvertTo", "", b);
    SetText("Software\\Classes\\CLSID\\" + b + "\\AutoConvertTo", "", a);
    // Only B has a server path, so the answer proves the link from A was followed. B's own link
    // leads back to A, already visited, so the search stops at B and strips "\veranth.exe" from
    // its path.
    SetText("Software\\Classes\\CLSID\\" + b + "\\LocalServer32", "", program + "\\veranth.exe");
    EXPECT_EQ(GetProgramFolderFromProgID("Veranth.Document"), program);
    // "{0000}" has 6 characters where a braced class id has 38.
    SetText("Software\\Classes\\Short.Document\\CLSID", "", "{0000}");
    EXPECT_EQ(GetProgramFolderFromProgID("Short.Document"), "") << "a class id of another length";
    // A value this long is answered as empty, not cut short, and a missing key gives the same
    // answer, so callers cannot tell the two apart.
    SetText("Software\\Halvorne\\Long", "v", std::string(300, 'x'));
    EXPECT_EQ(ReadRegistryString(RegistryRoot::CurrentUser, "Software\\Halvorne\\Long", "v"), "");
    EXPECT_EQ(ReadRegistryString(RegistryRoot::LocalMachine, "Software\\None", "v"), "");

    EXPECT_TRUE(IsExistingFolder(items + "\\"));
    // An empty path does not stand for the current directory.
    EXPECT_FALSE(IsExistingFolder(""));
    EXPECT_FALSE(IsExistingFolder(dir_ + "/missing"));
}

} // namespace
