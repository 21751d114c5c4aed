/*
 * Exercises the loading of preferences from the registry and the search for data folders against a
 * scratch registry and scratch folders. The fixture replaces the folder browser with one that
 * records each title and returns a prepared answer, so a test can count how often the user would
 * have been asked. Settings and the items folder are cached between calls, which is why the
 * fixture resets them before and after each test. Tests therefore write registry values first and
 * load or look up afterwards.
 */
#include "platform/PreferenceSettings.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <functional>
#include <vector>

#include "compat/fs/Fs.h"
#include "compat/text/Text.h"
#include "platform/FileIO.h"
#include "platform/RegistryTool.h"
#include "tests/support/ScratchRegistry.h"

namespace {

class PreferenceSettingsTest : public ScratchRegistryTest {
protected:
    void SetUp() override {
        // The base class goes first because dir_, from which all the test folders are derived, is
        // used on the next line.
        ScratchRegistryTest::SetUp();
        base_ = compat::fs::FromNativePath(dir_);
        module_ = MakeFolder(u"module");
        compat::fs::SetModuleFolderOverride(module_);
        SetFolderBrowser([this](std::u16string_view title, std::u16string& folder) -> ErrCode {
            prompts_.emplace_back(title);
            if (answer_.empty()) return ErrCancelled();
            // The answer is passed on unchecked, so a test can also reply with a folder that does
            // not exist.
            folder = answer_;
            return 0;
        });
        ResetPreferenceSettings();
    }
    void TearDown() override {
        // The installed callback captures this, so it has to go before the fixture is destroyed.
        SetFolderBrowser({});
        compat::fs::ResetConfig();
        ResetPreferenceSettings();
        ScratchRegistryTest::TearDown();
    }

    // Creates the folder with its missing parents and returns the backslash form of the path
    // without a trailing backslash, the form the lookups are compared with.
    std::u16string MakeFolder(std::u16string_view relative) {
        std::u16string path = base_ + u"\\" + std::u16string(relative);
        std::filesystem::create_directories(compat::fs::ToNativePath(path));
        return path;
    }
    static void StorePreference(std::u16string_view name, std::u16string_view text) {
        RegistryTool tool(false, u"", u"");
        // ASSERT_TRUE leaves only this helper on failure; the calling test goes on.
        ASSERT_TRUE(tool.OpenSection(u"Preference", false));
        ASSERT_TRUE(tool.WriteString(name, text));
    }
    // Opens the section read-only, so that checking for a value never creates the key.
    static bool ReadPreference(std::u16string_view name, std::u16string& text) {
        RegistryTool tool(false, u"", u"");
        return tool.OpenSection(u"Preference", true) && tool.ReadString(name, text);
    }

    std::u16string base_, module_;
    std::u16string answer_; // what the folder browser answers; empty cancels
    std::vector<std::u16string> prompts_;
};

TEST_F(PreferenceSettingsTest, DefaultsStandWithoutAPreferenceKey) {
    PreferenceSettings s;
    LoadPreferenceSettings(s);
    EXPECT_EQ(s, PreferenceSettings());
    EXPECT_TRUE(s.itemsFolder.empty());
    EXPECT_TRUE(prompts_.empty());

    EXPECT_EQ(s.imageDpiCopy, 96);
    EXPECT_EQ(s.guiXpStyle, 5);
    EXPECT_EQ(s.chartGradient, 0.5);
    EXPECT_EQ(s.chartBackgroundColor, 0xFFFFFFu);
    EXPECT_EQ(s.buildingBondProximate, 10);
    EXPECT_EQ(s.popupFontName, u"DejaVu Sans");
    EXPECT_TRUE(s.hardwareAcceleration);
    EXPECT_EQ(s.savePictureDpi2, 192);
    EXPECT_EQ(s.fileLastLocation, EnsureTrailingBackslash(compat::fs::DocumentsFolder()));
    // Changes the shared instance to show that a reset brings the defaults back instead of keeping
    // the cached object.
    GetPreferenceSettings()->imageDpiCopy = 1;
    ResetPreferenceSettings();
    EXPECT_EQ(*GetPreferenceSettings(), PreferenceSettings());
}

TEST_F(PreferenceSettingsTest, LoadReadsTheKeysAsTheyAreSpelt) {
    std::u16string items = MakeFolder(u"items");
    {
        RegistryTool tool(false, u"", u"");
        ASSERT_TRUE(tool.OpenSection(u"Preference", false));
        // The misspelt names are the ones in use and must stay as they are, or values already
        // stored under them would no longer be found.
        tool.WriteInt(u"Buidling Bond Proximate", 25);
        tool.WriteInt(u"Buidling Rectify", 0);
        tool.WriteInt(u"GUI Show Ouput Box", 0);
        tool.WriteInt(u"DededEdaruruz Show Bond", 1);
        tool.WriteDWord(u"Chart Backgroup Color", 0x00123456);
        // The gradient is kept as the bit pattern of a single in a dword. 0.25 is exact in a
        // single, so the comparison with the loaded double can be exact too.
        tool.WriteDWord(u"Chart Gradient", std::bit_cast<std::uint32_t>(0.25f));
        tool.WriteString(u"File Use Last Type", u"PDB");
        tool.WriteInt(u"File Last Type", 0);
        tool.WriteString(u"Popup Font Name", u"Liberation Sans");
        tool.WriteString(u"Image Dpi Copy", u"300"); // wrong form: ignored
        tool.WriteString(u"Vrt Items", items);
        // The correctly spelt keys mean nothing.
        tool.WriteInt(u"Building Atom Type", 0);
        tool.WriteInt(u"GUI Show Output Box", 1);
    }
    PreferenceSettings s;
    LoadPreferenceSettings(s);
    EXPECT_EQ(s.buildingBondProximate, 25);
    EXPECT_FALSE(s.buildingRectify);
    EXPECT_TRUE(s.buildingAtomType);
    EXPECT_FALSE(s.guiShowOutputBox);
    EXPECT_TRUE(s.dededEdaruruzShowBond);
    EXPECT_EQ(s.chartBackgroundColor, 0x00123456u);
    EXPECT_EQ(s.chartGradient, 0.25);
    EXPECT_EQ(s.fileUseLastType, u"PDB");
    EXPECT_FALSE(s.fileLastType);
    EXPECT_EQ(s.popupFontName, u"Liberation Sans");
    EXPECT_EQ(s.imageDpiCopy, 96);
    // The path was stored without a trailing backslash; loading adds it.
    EXPECT_EQ(s.itemsFolder, items + u"\\");
}

TEST_F(PreferenceSettingsTest, ChartGradientTakesOnlyTheBitsOfASingle) {
    RegistryTool tool(false, u"", u"");
    ASSERT_TRUE(tool.OpenSection(u"Preference", false));
    // Text is the wrong form for this value, so the default of 0.5 stands although the text reads
    // as a number.
    ASSERT_TRUE(tool.WriteString(u"Chart Gradient", u"0.25"));
    PreferenceSettings s;
    LoadPreferenceSettings(s);
    EXPECT_EQ(s.chartGradient, 0.5);
}

TEST_F(PreferenceSettingsTest, HardwareAccelerationFollowsTheBrowserVersion) {
    struct Case {
        const char* hive;
        bool expected;
    };
    // Major versions 7 and 11 turn acceleration off; 6, a value of the wrong type and a missing
    // value leave it on. Version 11 also guards against comparing text, where "11" would sort
    // before "7".
    const std::vector<Case> cases = {
        {"[SOFTWARE\\Microsoft\\Internet Explorer]\n\"Version\" sz \"7.0.5730.13\"\n", false},
        {"[SOFTWARE\\Microsoft\\Internet Explorer]\n\"Version\" sz \"11.0.9600\"\n", false},
        {"[SOFTWARE\\Microsoft\\Internet Explorer]\n\"Version\" sz \"6.0.2900\"\n", true},
        {"[SOFTWARE\\Microsoft\\Internet Explorer]\n\"Version\" dword 0x00000009\n", true},
        {"", true},
    };
    for (const Case& c : cases) {
        WriteMachineHive(c.hive);
        // The default constructor itself consults the registry, so a new object is built after
        // every change of the hive.
        EXPECT_EQ(PreferenceSettings().hardwareAcceleration, c.expected) << c.hive;
    }
    // The last case left the hive empty, so the first one is written again.
    WriteMachineHive(cases[0].hive);
    EXPECT_EQ(GetInternetExplorerVersion(), u"7.0.5730.13");
}

TEST_F(PreferenceSettingsTest, DataFolderFallsThroughStoredPathItemsSiblingAndModuleFolder) {
    std::u16string items = MakeFolder(u"data\\Vrt Items");
    std::u16string sibling = MakeFolder(u"data\\Params");
    std::u16string stored = MakeFolder(u"elsewhere\\Params");
    std::u16string inModule = MakeFolder(u"module\\Templates");
    // With the items folder stored, the search can look beside it without asking, which the empty
    // prompt list confirms further down.
    StorePreference(u"Vrt Items", items);

    EXPECT_EQ(GetDataFolder(u"Params", false), sibling);
    // A stored path counts only while its folder exists; otherwise the search goes on to the
    // folder beside "Vrt Items".
    StorePreference(u"Params", base_ + u"\\gone"); // no longer exists
    EXPECT_EQ(GetDataFolder(u"Params", false), sibling);
    StorePreference(u"Params", stored);
    EXPECT_EQ(GetDataFolder(u"Params", false), stored);
    // There is no data\Templates beside the items folder, so the one below the module folder is
    // found last.
    EXPECT_EQ(GetDataFolder(u"Templates", false), inModule);
    EXPECT_EQ(GetDataFolder(u"Nowhere", false), u"");
    EXPECT_TRUE(prompts_.empty());

    // A value only below the local machine is found after the user's.
    std::u16string machine = MakeFolder(u"machine\\Tables");
    WriteMachineHive("[Software\\Halvorne\\Veranth ActiveX Control\\11.0\\Preference]\n\"Tables\" sz \"" +
                     compat::text::ToUtf8(machine) + "\"\n");
    EXPECT_EQ(GetDataFolder(u"Tables", false), machine);
}

TEST_F(PreferenceSettingsTest, ItemsFolderIsAskedForEvenWithoutAskUser) {
    std::u16string items = MakeFolder(u"data\\Vrt Items");
    std::u16string sibling = MakeFolder(u"data\\Params");
    answer_ = items;
    EXPECT_EQ(GetDataFolder(u"Params", false), sibling);
    // Only the items folder was asked for: "Params" was then found beside it, with no prompt of
    // its own.
    ASSERT_EQ(prompts_.size(), 1u);
    EXPECT_EQ(prompts_[0], u"Please specify the folder of \"Vrt Items\":");
    std::u16string storedItems;
    ASSERT_TRUE(ReadPreference(u"Vrt Items", storedItems));
    EXPECT_EQ(storedItems, items);

    // Cached from now on.
    EXPECT_EQ(GetItemsFolder(false), items);
    EXPECT_EQ(prompts_.size(), 1u);
    // Dropping the cache and emptying the answer leaves the registry as the only source; a prompt
    // would now be cancelled and also raise the count.
    ResetPreferenceSettings();
    answer_.clear();
    EXPECT_EQ(GetItemsFolder(true), items); // found in the registry again
    EXPECT_EQ(prompts_.size(), 1u);
}

TEST_F(PreferenceSettingsTest, AskingStoresOnlyAnExistingChoice) {
    std::u16string chosen = MakeFolder(u"chosen");
    std::u16string items = MakeFolder(u"Vrt Items");
    // Storing the items folder keeps its own prompt out of the way, so the prompts here concern
    // "Ring Templates" alone.
    StorePreference(u"Vrt Items", items);

    // A missing folder and a cancelled prompt end alike: an empty result and nothing stored.
    answer_ = base_ + u"\\missing";
    EXPECT_EQ(GetDataFolder(u"Ring Templates", true), u"");
    answer_.clear();
    EXPECT_EQ(GetDataFolder(u"Ring Templates", true), u"");
    std::u16string text;
    EXPECT_FALSE(ReadPreference(u"Ring Templates", text));

    // The trailing backslash is removed both from the result and from the stored text.
    answer_ = chosen + u"\\";
    EXPECT_EQ(GetDataFolder(u"Ring Templates", true), chosen);
    ASSERT_TRUE(ReadPreference(u"Ring Templates", text));
    EXPECT_EQ(text, chosen);
    EXPECT_EQ(prompts_.back(), u"Please specify the folder of \"Ring Templates\":");
}

TEST_F(PreferenceSettingsTest, FolderTextHelpers) {
    struct Case {
        std::u16string path, parent, withBackslash;
    };
    // A trailing backslash does not count as a level, so both spellings of C:\a\b have the parent
    // C:\a\. Empty text stays empty, since adding a backslash would turn it into a root path.
    const std::vector<Case> cases = {
        {u"C:\\a\\b\\", u"C:\\a\\", u"C:\\a\\b\\"},
        {u"C:\\a\\b", u"C:\\a\\", u"C:\\a\\b\\"},
        {u"abc", u"", u"abc\\"},
        {u"C:\\", u"", u"C:\\"},
        {u"\\", u"", u"\\"},
        {u"", u"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParentFolder(c.path), c.parent) << compat::text::ToUtf8(c.path);
        EXPECT_EQ(EnsureTrailingBackslash(c.path), c.withBackslash) << compat::text::ToUtf8(c.path);
    }
    EXPECT_EQ(GetModuleFolder(), module_);
}

} // namespace
