/*
 * Checks that display, movie, building and global settings survive a trip through the registry,
 * and what a load does with absent, mistyped or out-of-range values. Tests write a section either
 * with the save functions or raw through RegistryTool, then load it into a fresh or deliberately
 * altered record and compare. The global switches, the preferences and the background picture
 * loader are shared by the whole process, so the fixture resets them around each test. Picture
 * tests install a counting fake loader, which shows when decoding happens without needing real
 * image data.
 */
#include "model/display/ModelDisplaySettings.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/PreferenceSettings.h"
#include "platform/RegistryTool.h"
#include "tests/support/ScratchRegistry.h"

namespace {

class ModelDisplaySettingsTest : public ScratchRegistryTest {
protected:
    void SetUp() override {
        // The base set-up runs first and its tear-down last, so the resets in between happen while
        // the scratch registry is in place.
        ScratchRegistryTest::SetUp();
        ResetGlobalDisplaySwitches();
        ResetPreferenceSettings();
    }
    void TearDown() override {
        // Loaders installed by the tests capture local variables by reference. Dropping the loader
        // here keeps a later test from calling one whose locals are gone, even when an assertion
        // ended the test early.
        BackgroundPicture::SetLoader({});
        ResetGlobalDisplaySwitches();
        ResetPreferenceSettings();
        ScratchRegistryTest::TearDown();
    }
    // Writes raw 32-bit values into a section.
    static void WriteInts(std::u16string_view section,
                          std::initializer_list<std::pair<std::u16string, std::int32_t>> values) {
        RegistryTool reg(false, u"", u"");
        // A failed ASSERT returns from this helper only. The test is marked as failed, but its
        // body carries on after the call.
        ASSERT_TRUE(reg.OpenSection(section, false));
        for (const auto& [name, value] : values)
            ASSERT_TRUE(reg.WriteInt(name, value));
    }
};

TEST_F(ModelDisplaySettingsTest, DefaultsAndSetDefaultsKeepsItsExceptions) {
    ModelDisplaySettings s;
    EXPECT_EQ(s.atomScale, 25);
    EXPECT_EQ(s.widthMultiple, 30);
    EXPECT_EQ(s.solventModelType, -1);
    EXPECT_EQ(s.ligandsModelType, 1);
    EXPECT_EQ(s.vdwDotDensity, 50);
    EXPECT_DOUBLE_EQ(s.rangeZ, 2.0);
    EXPECT_EQ(s.colorByType, 1);
    EXPECT_EQ(s.backgroundColor, MakeColorRef(0, 128, 255));
    EXPECT_EQ(s.backgroundShape, 10);
    EXPECT_EQ(s.backgroundPictureAlpha, 255);
    EXPECT_EQ(s.backgroundPictureTransColor, 0xFFFFFFu);
    EXPECT_EQ(s.turnColor, MakeColorRef(192, 87, 255));
    EXPECT_EQ(s.sheetsColor, MakeColorRef(36, 0, 192));
    EXPECT_EQ(s.labelFontSize, 12);
    EXPECT_EQ(s.outlineLabelThreshold, 40);
    EXPECT_DOUBLE_EQ(s.fieldOfView, std::numbers::pi / 4);
    EXPECT_EQ(s.atomSphere, MakeFourCC("pVDW"));
    EXPECT_EQ(s.hydrogenAtomDisplay, 2);
    EXPECT_EQ(s.lonePairDisplay, 1);
    EXPECT_EQ(s.displayDelocalizedSystems, 1);

    MovieSettings movie;
    EXPECT_EQ(movie.frameIncrement, 20);
    EXPECT_EQ(movie.replaySpeed, 30);
    EXPECT_EQ(movie.playbackMode, 1);
    BuildingOptions building;
    // With switches of 0 or 1, the sum is 4 only if all four are on.
    EXPECT_EQ(building.autoRectify + building.autoCleanup + building.autoApplyStandards + building.autoCenter,
              4);
    EXPECT_EQ(building.bondProx, 10);

    // The first two fields must return to their defaults. The window, picture file, picture offset
    // and cylindarColor must outlive SetDefaults, so each gets a recognisable value that the
    // checks below expect back unchanged.
    s.atomScale = 99;
    s.colorByType = 4;
    s.currentModelWindow = {1, 2, 3, 4};
    s.backgroundPictureFile = u"/pic.png";
    s.backgroundPictureOffset = {5, 6};
    s.cylindarColor = 0x123456;
    s.SetDefaults();
    EXPECT_EQ(s.atomScale, 25);
    EXPECT_EQ(s.colorByType, 1);
    EXPECT_EQ(s.currentModelWindow, (HVWRect{1, 2, 3, 4}));
    EXPECT_EQ(s.backgroundPictureFile, u"/pic.png");
    EXPECT_EQ(s.backgroundPictureOffset, (HVWPoint{5, 6}));
    EXPECT_EQ(s.cylindarColor, 0x123456u);
}

TEST_F(ModelDisplaySettingsTest, SaveThenLoadGivesBackEveryStoredValue) {
    ModelDisplaySettings saved;
    saved.atomScale = 40;
    // A negative value shows that the sign survives storage, as does the stereo offset of -20
    // below.
    saved.widthMultiple = -7;
    saved.depthRatio = 3;
    saved.varyByDepth = 1;
    saved.solventModelType = 4;
    saved.ligandsModelType = 3;
    saved.shadeByType = 1;
    saved.scaleFactor = 12;
    saved.vdwDotDensity = 75;
    saved.rangeZ = 2.5;
    saved.currentModelWindow = {10, 20, 300, 400};
    saved.showStereoView = 3;
    saved.stereoOffset = -20;
    // 5 is the highest value the range test below sees kept for this field. A stored 6 would load
    // as 1 and break the comparison.
    saved.colorByType = 5;
    saved.colorByDepth = 1;
    saved.printScale = 7;
    saved.nextSerial = 33;
    saved.backgroundColor = MakeColorRef(1, 2, 3);
    saved.backgroundShape = 22;
    saved.backgroundPictureAlign = 8;
    saved.backgroundPictureOffset = {-4, 9};
    saved.backgroundPictureAlpha = 128;
    // The path has to come back as text although no such file exists, and the load still succeeds
    // without a picture.
    saved.backgroundPictureFile = u"/no/such/picture.png";
    saved.backgroundPictureTransparent = 1;
    saved.backgroundPictureTransColor = MakeColorRef(9, 8, 7);
    saved.fadeColor = MakeColorRef(4, 5, 6);
    saved.fadeEdges = 1;
    saved.includeFooter = 1;
    saved.boundColor[0] = MakeColorRef(10, 0, 0);
    saved.boundColor[1] = MakeColorRef(0, 20, 0);
    saved.boundColor[2] = MakeColorRef(0, 0, 30);
    saved.stereoSeparation = 8;
    saved.turnColor = MakeColorRef(11, 12, 13);
    saved.cylindarColor = MakeColorRef(14, 15, 16);
    saved.labelFont = 3;
    saved.labelFontSize = 18;
    saved.labelColor = MakeColorRef(200, 100, 50);
    saved.depthFading = 1;
    saved.perspective = 1;
    saved.fieldOfView = 0.5;
    saved.modelAxes = 1;
    saved.hydrogenAtomDisplay = 1;
    saved.hydrogenBondDisplay = 2;
    saved.lonePairDisplay = 0;
    saved.residueLabelDisplay = 1;
    saved.displayDelocalizedSystems = 0;
    saved.atomSphere = MakeFourCC("pCov");
    DefaultDisplayValues savedDefaults{5, true, true, false};
    ASSERT_TRUE(SaveDisplaySection(saved, savedDefaults));

    ModelDisplaySettings loaded;
    DefaultDisplayValues loadedDefaults;
    ASSERT_TRUE(LoadDisplaySection(loaded, loadedDefaults));
    // A field that was not stored would keep its default in the fresh record and differ here, but
    // only if it was given another value above. When adding a stored field, set it to something
    // other than its default.
    EXPECT_EQ(loaded, saved);
    EXPECT_EQ(loadedDefaults.modelType, 5);
    EXPECT_TRUE(loadedDefaults.showVdwDots);
    EXPECT_TRUE(loadedDefaults.showSymbolLabel);
    EXPECT_FALSE(loadedDefaults.userLabelNumber);

    // The three bound colours live in the sub-keys "  1" to "  3" of "Bound Color".
    RegistryTool reg(false, u"", u"");
    // Sub-key numbers run one ahead of the array index: boundColor[1], with green 20, is under "
    // 2". The two leading spaces are part of the key name.
    ASSERT_TRUE(reg.OpenSection(u"General\\Model Display\\Bound Color\\  2", true));
    std::uint8_t green = 0;
    ASSERT_TRUE(reg.ReadByte(u"green", green));
    EXPECT_EQ(green, 20);

    // The four movie values all differ, so two fields swapped between save and load would be
    // noticed.
    MovieSettings movie{1, 5, 60, 0};
    BuildingOptions building{0, 1, 0, 1, 25};
    ASSERT_TRUE(SaveMovieSettings(movie));
    ASSERT_TRUE(SaveBuildingSettings(building));
    MovieSettings movieBack;
    BuildingOptions buildingBack;
    ASSERT_TRUE(LoadMovieSettings(movieBack));
    ASSERT_TRUE(LoadBuildingSettings(buildingBack));
    EXPECT_EQ(movieBack, movie);
    EXPECT_EQ(buildingBack, building);
}

TEST_F(ModelDisplaySettingsTest, RangeChecksAndLowBitsOnLoad) {
    struct Case {
        std::int32_t stored;
        std::int32_t colorByType; // "Color By Type" as loaded
        std::int32_t modelType;   // "Model Type" as loaded
    };
    // One stored number goes into both values because their ranges differ. Colour keeps 0 and 5
    // but turns 6 into 1, while model type keeps 6 and 7 and turns 8 into 2. Both reject -1.
    const Case cases[] = {{9, 1, 2}, {5, 5, 5}, {-1, 1, 2}, {0, 0, 0}, {7, 1, 7}, {8, 1, 2}, {6, 1, 6}};
    for (const Case& c : cases) {
        WriteInts(u"General\\Model Display", {{u"Color By Type", c.stored}, {u"Model Type", c.stored}});
        ModelDisplaySettings s;
        // Presetting 3 and 4, which are neither fallback, proves that a rejected number is
        // replaced by 1 or 2 and does not leave the record's old value standing.
        s.colorByType = 3;
        DefaultDisplayValues d;
        d.modelType = 4;
        ASSERT_TRUE(LoadDisplaySection(s, d));
        EXPECT_EQ(s.colorByType, c.colorByType) << c.stored;
        EXPECT_EQ(d.modelType, c.modelType) << c.stored;
    }

    // 16-bit and byte values keep their low bits; booleans become 0 or 1.
    WriteInts(u"General\\Model Display",
              {{u"Atom Scale", 70000}, {u"Background Picture Alpha", 0x1FF}, {u"Fade Edges", 5}});
    WriteInts(u"General\\Movie Control", {{u"Frame Increment", 70000}});
    ModelDisplaySettings s;
    DefaultDisplayValues d;
    ASSERT_TRUE(LoadDisplaySection(s, d));
    // 70000 - 65536 = 4464, the low 16 bits.
    EXPECT_EQ(s.atomScale, 4464);
    EXPECT_EQ(s.backgroundPictureAlpha, 0xFF);
    EXPECT_EQ(s.fadeEdges, 1);
    MovieSettings movie;
    ASSERT_TRUE(LoadMovieSettings(movie));
    EXPECT_EQ(movie.frameIncrement, 4464);
}

TEST_F(ModelDisplaySettingsTest, MissingSectionsAndValuesKeepWhatTheRecordHolds) {
    ModelDisplaySettings s;
    s.atomScale = 61;
    DefaultDisplayValues d;
    d.modelType = 4;
    EXPECT_FALSE(LoadDisplaySection(s, d));
    EXPECT_EQ(s.atomScale, 61);
    EXPECT_EQ(d.modelType, 4); // the section is missing: nothing changes, not even "Model Type"

    MovieSettings movie;
    movie.replaySpeed = 3;
    EXPECT_FALSE(LoadMovieSettings(movie));
    EXPECT_EQ(movie.replaySpeed, 3);
    BuildingOptions building;
    EXPECT_FALSE(LoadBuildingSettings(building));

    // An open section with a value of the wrong form keeps the record's value.
    {
        RegistryTool reg(false, u"", u"");
        // Opening with false creates the section that was missing a moment ago, so the next load
        // returns true.
        ASSERT_TRUE(reg.OpenSection(u"General\\Model Display", false));
        ASSERT_TRUE(reg.WriteString(u"Atom Scale", u"40"));
    }
    // The text "40" is not converted to a number, so the scale stays 61, and one unusable value
    // does not make the load fail.
    EXPECT_TRUE(LoadDisplaySection(s, d));
    EXPECT_EQ(s.atomScale, 61);
    EXPECT_EQ(d.modelType, 2); // absent "Model Type" becomes 2
}

TEST_F(ModelDisplaySettingsTest, BackgroundPictureLoadsOnlyFromAnExistingFile) {
    const std::string file = dir_ + "/back.png";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the load looks for it. Its content does not matter, as the loader below never reads it.
    std::ofstream(file) << "picture";
    int loads = 0;
    BackgroundPicture::SetLoader([&](std::u16string_view) {
        ++loads;
        // Any non-null pointer counts as a decoded picture.
        return std::make_shared<int>(1);
    });

    {
        RegistryTool reg(false, u"", u"");
        ASSERT_TRUE(reg.OpenSection(u"General\\Model Display", false));
        ASSERT_TRUE(reg.WriteString(u"Background Picture File", u"/no/such/file.png"));
        ASSERT_TRUE(reg.WriteInt(u"Background Picture Transparent", 1));
        ASSERT_TRUE(reg.WriteColorKey(u"Background Picture TransColor", MakeColorRef(1, 2, 3)));
    }
    ModelDisplaySettings s;
    DefaultDisplayValues d;
    ASSERT_TRUE(LoadDisplaySection(s, d));
    // The loader is not even called for a path without a file.
    EXPECT_EQ(loads, 0);
    EXPECT_FALSE(s.backgroundPicture.IsValid());

    {
        RegistryTool reg(false, u"", u"");
        ASSERT_TRUE(reg.OpenSection(u"General\\Model Display", false));
        // Only the file name is rewritten. The transparency flag and colour from the first block
        // are still stored and are checked below. Copying char by char into UTF-16 is right only
        // for an ASCII path.
        ASSERT_TRUE(reg.WriteString(u"Background Picture File", std::u16string(file.begin(), file.end())));
    }
    ASSERT_TRUE(LoadDisplaySection(s, d));
    EXPECT_EQ(loads, 1);
    ASSERT_TRUE(s.backgroundPicture.IsValid());
    ASSERT_TRUE(s.backgroundPicture.HasTransparentColor());
    EXPECT_EQ(s.backgroundPicture.GetTransparentColor(), MakeColorRef(1, 2, 3));

    // Without a decoder the picture stays as it was.
    BackgroundPicture::SetLoader({});
    // A new record is needed because s already holds a valid picture, which a load without a
    // decoder would leave in place.
    ModelDisplaySettings plain;
    ASSERT_TRUE(LoadDisplaySection(plain, d));
    EXPECT_FALSE(plain.backgroundPicture.IsValid());
}

// A picture given as a file's bytes (a document's) is decoded when it is first drawn, once for every copy of
// the settings; bytes that do not decode draw nothing but are kept, so that a save writes them back.
TEST_F(ModelDisplaySettingsTest, PictureBytesDecodeWhenFirstDrawnAndAreKept) {
    int loads = 0;
    bool decodes = true;
    BackgroundPicture::SetLoader([&](std::u16string_view) -> std::shared_ptr<const void> {
        ++loads;
        return decodes ? std::make_shared<int>(1) : nullptr;
    });
    BackgroundPicture picture;
    EXPECT_FALSE(picture.LoadBytes(""));
    ASSERT_TRUE(picture.LoadBytes("picture bytes"));
    // Copied before anything is decoded, so the equal images and single load below show that
    // copies share the result, not just the bytes.
    const BackgroundPicture copy = picture;
    // Before the first decode, valid means only that there are bytes to try. After a failed decode
    // it turns false, as checked further down.
    EXPECT_TRUE(picture.IsValid());
    EXPECT_EQ(picture.FileBytes(), "picture bytes");
    EXPECT_EQ(loads, 0);
    ASSERT_TRUE(picture.GetImage());
    EXPECT_EQ(copy.GetImage(), picture.GetImage());
    EXPECT_EQ(loads, 1);

    decodes = false;
    ASSERT_TRUE(picture.LoadBytes("no picture"));
    EXPECT_TRUE(picture.IsValid());
    EXPECT_FALSE(picture.GetImage());
    EXPECT_FALSE(picture.IsValid());
    EXPECT_EQ(picture.FileBytes(), "no picture");
    // One decode for each set of bytes: asking IsValid or FileBytes afterwards does not try the
    // bad ones again.
    EXPECT_EQ(loads, 2);
    BackgroundPicture::SetLoader({});
}

TEST_F(ModelDisplaySettingsTest, DebugAndGlobalSwitches) {
    // With neither section present the load reports false, and both switches checked next are on.
    EXPECT_FALSE(LoadDebugSettings());
    EXPECT_TRUE(GetPreferenceSettings()->highResolutionPrint);
    EXPECT_TRUE(GetGlobalDisplaySwitches().alwaysPrintUsingWhiteBackground);

    WriteInts(u"General\\Debug", {{u"Debug Screen Coordinates", 1}, {u"Debug OpenGL Driver", 1}});
    {
        RegistryTool reg(false, u"", u"");
        ASSERT_TRUE(reg.OpenSection(u"General\\Global", false));
        // The scale is stored as the bit pattern of a 32-bit float, not as a whole number. 1.5 is
        // exact in a float, so it can be compared as a double below.
        ASSERT_TRUE(reg.WriteDWord(u"Print Scale mm/A", std::bit_cast<std::uint32_t>(1.5f)));
        ASSERT_TRUE(reg.WriteInt(u"Always Print Using White Background", 0));
        ASSERT_TRUE(reg.WriteInt(u"Debug Screen Coordinates", 0)); // read after "General\Debug"
    }
    EXPECT_TRUE(LoadDebugSettings());
    const GlobalDisplaySwitches& g = GetGlobalDisplaySwitches();
    // This switch is written only under "General\Debug", so it keeps its 1, while the screen
    // coordinates switch ends up with the 0 from "General\Global".
    EXPECT_TRUE(g.debugOpenGLDriver);
    EXPECT_FALSE(g.debugScreenCoordinates);
    EXPECT_DOUBLE_EQ(g.printScaleMmPerA, 1.5);
    EXPECT_FALSE(g.alwaysPrintUsingWhiteBackground);
}

} // namespace
