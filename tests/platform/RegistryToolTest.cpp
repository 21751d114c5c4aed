/*
 * Tests the registry wrapper through its typed reads and writes, its sub-keys for colours, points
 * and rectangles, and its choice between user and machine keys. A tool has to open a section
 * before it can read or write values, and the mode of that opening decides whether a missing key
 * is created and whether writes are accepted. Several tests look at the user hive directly as
 * well, so that an error shared by the writing and reading sides does not cancel out. Failed reads
 * are expected to leave the caller's variable as it was.
 */
#include "platform/RegistryTool.h"

#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <vector>

#include "tests/support/ScratchRegistry.h"

namespace reg = compat::reg;

namespace {

const std::u16string kPreferencePath = u"Software\\Halvorne\\Veranth ActiveX Control\\11.0\\Preference";

class RegistryToolTest : public ScratchRegistryTest {
protected:
    // Reads a value straight from the user hive.
    static bool RawValue(std::u16string_view path, std::u16string_view name, reg::Value& value) {
        // Goes past RegistryTool to the compat layer, so the result shows what was really stored.
        reg::Key key;
        return reg::OpenKey(reg::Hive::CurrentUser, path, false, key) == reg::kOk &&
               reg::QueryValue(key, name, value) == reg::kOk;
    }
    static std::uint32_t RawDword(std::u16string_view path, std::u16string_view name) {
        reg::Value v;
        // A missing value, another type or a size other than four bytes gives this marker, which
        // differs from every number the tests expect.
        if (!RawValue(path, name, v) || v.type != reg::kTypeDword || v.data.size() != 4) return 0xDEADBEEF;
        // The bytes are stored lowest first. The top byte is widened to unsigned before the shift,
        // so that a set high bit, as in a stored -3, does not land in the sign of an int.
        return v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) |
               (static_cast<std::uint32_t>(v.data[3]) << 24);
    }
};

TEST_F(RegistryToolTest, KeyPathsAndNames) {
    // Empty names select the default application and product.
    RegistryTool tool(false, u"", u"");
    EXPECT_EQ(tool.GetApplicationName(), u"Veranth ActiveX Control");
    EXPECT_EQ(tool.GetVersionKeyPath(), u"Halvorne\\Veranth ActiveX Control\\11.0");
    EXPECT_EQ(tool.GetProductKeyPath(), u"Software\\Halvorne\\Veranth ActiveX Control\\11.0");
    EXPECT_EQ(GetDefaultVersionKeyPath(), u"Halvorne\\Veranth ActiveX Control\\11.0");

    // When both names are given, the key path follows the second one; the first is only reported
    // as the application name.
    RegistryTool other(false, u"Markup", u"Filters");
    EXPECT_EQ(other.GetApplicationName(), u"Markup");
    EXPECT_EQ(other.GetProductKeyPath(), u"Software\\Halvorne\\Filters\\11.0");
}

TEST_F(RegistryToolTest, OpenSectionCreatesOnlyWhenWriting) {
    RegistryTool tool(false, u"", u"");
    // Opening for reading must not create the key: it fails and leaves the tool without a current
    // path.
    EXPECT_FALSE(tool.OpenSection(u"Preference", true));
    EXPECT_TRUE(tool.GetCurrentKeyPath().empty());
    EXPECT_FALSE(tool.WriteInt(u"x", 1)); // no key open

    ASSERT_TRUE(tool.OpenSection(u"Preference", false));
    EXPECT_EQ(tool.GetCurrentKeyPath(), kPreferencePath);
    // Confirms through the compat layer that opening for writing created the key at once, before
    // any value was written.
    reg::Key key;
    EXPECT_EQ(reg::OpenKey(reg::Hive::CurrentUser, kPreferencePath, false, key), reg::kOk);

    // Open read-only, the key takes no writes.
    ASSERT_TRUE(tool.OpenSection(u"Preference", true));
    EXPECT_FALSE(tool.WriteInt(u"x", 1));
    EXPECT_TRUE(tool.CloseKeys());
    EXPECT_TRUE(tool.GetCurrentKeyPath().empty());
    // After CloseKeys reads fail as well, until a section is opened again.
    std::int32_t v = 0;
    EXPECT_FALSE(tool.ReadInt(u"x", v));
}

TEST_F(RegistryToolTest, NumberReadsCheckTypeAndSizeAndNarrow) {
    RegistryTool tool(false, u"", u"");
    ASSERT_TRUE(tool.OpenSection(u"Test", false));
    const std::uint8_t twoBytes[2] = {5, 0};
    const std::uint8_t fourBytes[4] = {5, 0, 0, 0};
    // Each of these values breaks one condition: "Short dword" has the right type but two bytes,
    // "Binary" has four bytes but another type, and "Text" holds a digit as a string.
    ASSERT_TRUE(tool.SetValue(u"Short dword", reg::kTypeDword, twoBytes, 2));
    ASSERT_TRUE(tool.SetValue(u"Binary", reg::kTypeBinary, fourBytes, 4));
    ASSERT_TRUE(tool.WriteString(u"Text", u"5"));
    ASSERT_TRUE(tool.WriteInt(u"Two", 2));
    ASSERT_TRUE(tool.WriteDWord(u"Big", 0x12345678));
    ASSERT_TRUE(tool.WriteInt(u"Three hundred", 300));
    ASSERT_TRUE(tool.WriteInt(u"Minus", -5));
    ASSERT_TRUE(tool.WriteInt(u"Low short", static_cast<std::int32_t>(0xFFFF8000u)));
    ASSERT_TRUE(tool.WriteDWord(u"Quarter", std::bit_cast<std::uint32_t>(0.25f)));

    for (const char16_t* name : {u"Short dword", u"Binary", u"Text", u"Missing"}) {
        // 77 stands in none of the stored values, so a read that fails but still writes its output
        // is noticed.
        std::int32_t i = 77;
        bool b = false;
        std::uint8_t byte = 77;
        std::int16_t s = 77;
        double d = 77;
        std::uint32_t raw = 77;
        EXPECT_FALSE(tool.QueryDWord(name, raw));
        EXPECT_FALSE(tool.ReadInt(name, i));
        EXPECT_FALSE(tool.ReadBool(name, b));
        EXPECT_FALSE(tool.ReadByte(name, byte));
        EXPECT_FALSE(tool.ReadShort(name, s));
        EXPECT_FALSE(tool.ReadFloat(name, d));
        EXPECT_EQ(i, 77);
        EXPECT_FALSE(b);
        EXPECT_EQ(byte, 77);
        EXPECT_EQ(s, 77);
        EXPECT_EQ(d, 77);
        EXPECT_EQ(raw, 77u);
    }

    bool b = false;
    // Any nonzero number reads as true, not just 1.
    EXPECT_TRUE(tool.ReadBool(u"Two", b));
    EXPECT_TRUE(b);
    std::int16_t s = 0;
    // Narrowing keeps the low bits and does not fail on large numbers: 0x12345678 becomes 0x5678
    // as a short.
    EXPECT_TRUE(tool.ReadShort(u"Big", s));
    EXPECT_EQ(s, 0x5678);
    // The low half, 0x8000, is taken as signed and gives -32768.
    EXPECT_TRUE(tool.ReadShort(u"Low short", s));
    EXPECT_EQ(s, -32768);
    std::uint8_t byte = 0;
    // 300 is 0x12C, whose low byte 0x2C is 44.
    EXPECT_TRUE(tool.ReadByte(u"Three hundred", byte));
    EXPECT_EQ(byte, 44);
    std::int32_t i = 0;
    EXPECT_TRUE(tool.ReadInt(u"Minus", i));
    EXPECT_EQ(i, -5);
    double d = 0;
    // The dword is taken as the bits of a single and then widened to double.
    EXPECT_TRUE(tool.ReadFloat(u"Quarter", d));
    EXPECT_EQ(d, 0.25);
    std::uint32_t raw = 0;
    EXPECT_TRUE(tool.QueryDWord(u"big", raw)); // names ignore case
    EXPECT_EQ(raw, 0x12345678u);
}

TEST_F(RegistryToolTest, StringsOfAnyLengthReadBackWhole) {
    RegistryTool tool(false, u"", u"");
    ASSERT_TRUE(tool.OpenSection(u"Test", false));
    // The lengths run from nothing to 20000 characters, so no fixed buffer may cut the text. The
    // accented letter and the backslashes and quotes check that the hive's text form gives back
    // characters it has to encode or escape.
    const std::vector<std::u16string> texts = {u"", std::u16string(126, u'a'), std::u16string(127, u'b'),
                                               std::u16string(20000, u'\u00e9'),
                                               u"C:\\Program Files\\x \"y\""};
    for (const std::u16string& text : texts) {
        ASSERT_TRUE(tool.WriteString(u"Text", text));
        // A starting text that is not empty shows that reading the empty string really assigns it.
        std::u16string back = u"unchanged";
        ASSERT_TRUE(tool.ReadString(u"Text", back)) << text.size();
        EXPECT_EQ(back, text);
    }
    // Stored data with an inner zero ends there; data without terminator is read to its end.
    const std::uint8_t inner[] = {'a', 0, 0, 0, 'b', 0, 0, 0};
    const std::uint8_t unterminated[] = {'o', 0, 'k', 0};
    const std::uint8_t number[] = {1, 0, 0, 0};
    ASSERT_TRUE(tool.SetValue(u"Inner", reg::kTypeSz, inner, sizeof inner));
    ASSERT_TRUE(tool.SetValue(u"Unterminated", reg::kTypeSz, unterminated, sizeof unterminated));
    ASSERT_TRUE(tool.SetValue(u"Number", reg::kTypeDword, number, sizeof number));
    // These are the same bytes as in "Unterminated"; only the type differs, and that alone makes
    // ReadString refuse the value.
    ASSERT_TRUE(tool.SetValue(u"Expand", reg::kTypeExpandSz, unterminated, sizeof unterminated));
    // A string value with no data at all is a failure, unlike the empty text written by
    // WriteString above, which reads back as empty.
    ASSERT_TRUE(tool.SetValue(u"Empty data", reg::kTypeSz, nullptr, 0));
    std::u16string text;
    EXPECT_TRUE(tool.ReadString(u"Inner", text));
    EXPECT_EQ(text, u"a");
    EXPECT_TRUE(tool.ReadString(u"Unterminated", text));
    EXPECT_EQ(text, u"ok");
    // Set once before the four failing reads, none of which may touch it.
    text = u"unchanged";
    EXPECT_FALSE(tool.ReadString(u"Number", text));
    EXPECT_FALSE(tool.ReadString(u"Expand", text));
    EXPECT_FALSE(tool.ReadString(u"Empty data", text));
    EXPECT_FALSE(tool.ReadString(u"Missing", text));
    EXPECT_EQ(text, u"unchanged");
}

TEST_F(RegistryToolTest, ColourPointAndRectangleSubKeys) {
    RegistryTool tool(false, u"", u"");
    ASSERT_TRUE(tool.OpenSection(u"General\\Model Display", false));
    // A colour becomes a sub-key of the open section with one dword for each component.
    ASSERT_TRUE(tool.WriteColorKey(u"Background Color", 0x000080FF)); // red 255, green 128, blue 0
    const std::u16string sub = tool.GetCurrentKeyPath() + u"\\Background Color";
    EXPECT_EQ(RawDword(sub, u"red"), 255u);
    EXPECT_EQ(RawDword(sub, u"green"), 128u);
    EXPECT_EQ(RawDword(sub, u"blue"), 0u);
    std::uint32_t colour = 0;
    ASSERT_TRUE(tool.ReadColorKey(u"Background Color", colour));
    EXPECT_EQ(colour, 0x000080FFu);
    // The failed read must keep the colour from the successful one.
    EXPECT_FALSE(tool.ReadColorKey(u"No Such Color", colour));
    EXPECT_EQ(colour, 0x000080FFu);

    const HVWPoint point{-3, 7};
    ASSERT_TRUE(tool.WritePointKey(u"Origin", point));
    // Negative coordinates are stored as their 32-bit two's complement, so -3 appears as
    // 0xFFFFFFFD.
    EXPECT_EQ(RawDword(tool.GetCurrentKeyPath() + u"\\Origin", u"x"), static_cast<std::uint32_t>(-3));
    HVWPoint pointBack;
    ASSERT_TRUE(tool.ReadPointKey(u"Origin", pointBack));
    EXPECT_EQ(pointBack, point);

    HVWRect rect;
    // Four different numbers reveal any two sides that are exchanged.
    rect.top = 1;
    rect.left = 2;
    rect.bottom = 3;
    rect.right = 4;
    ASSERT_TRUE(tool.WriteRectKey(u"Current Model Window", rect));
    const std::u16string rectKey = tool.GetCurrentKeyPath() + u"\\Current Model Window";
    EXPECT_EQ(RawDword(rectKey, u"left"), 2u);
    EXPECT_EQ(RawDword(rectKey, u"top"), 1u);
    EXPECT_EQ(RawDword(rectKey, u"right"), 4u);
    EXPECT_EQ(RawDword(rectKey, u"bottom"), 3u);
    HVWRect rectBack;
    ASSERT_TRUE(tool.ReadRectKey(u"Current Model Window", rectBack));
    EXPECT_EQ(rectBack, rect);

    // Without an open key there is no parent for a sub-key.
    RegistryTool closed(false, u"", u"");
    EXPECT_FALSE(closed.WriteColorKey(u"Background Color", 0));
}

TEST_F(RegistryToolTest, ColourListUsesPaddedEntryNames) {
    RegistryTool tool(false, u"", u"");
    ASSERT_TRUE(tool.OpenSection(u"General\\Model Display", false));
    // Each entry sets another component, so a wrong order or a swap of red and blue shows up.
    const std::uint32_t colours[3] = {0x0000FF, 0x00FF00, 0xFF0000};
    ASSERT_TRUE(tool.WriteColorList(u"Bound Color", colours, 3));
    const std::u16string list = tool.GetCurrentKeyPath() + u"\\Bound Color";
    // Entry numbers start at 1 and are padded with spaces to three places; the padding is part of
    // the key name, so "1" would not find the entry.
    EXPECT_EQ(RawDword(list + u"\\  1", u"red"), 255u);
    EXPECT_EQ(RawDword(list + u"\\  2", u"green"), 255u);
    EXPECT_EQ(RawDword(list + u"\\  3", u"blue"), 255u);

    std::uint32_t back[3] = {};
    ASSERT_TRUE(tool.ReadColorList(u"Bound Color", back, 3));
    EXPECT_EQ(std::vector<std::uint32_t>(back, back + 3), std::vector<std::uint32_t>(colours, colours + 3));

    std::uint32_t four[4] = {1, 2, 3, 0x123456};
    EXPECT_FALSE(tool.ReadColorList(u"Bound Color", four, 4)); // "  4" is missing
    // The list is read entry by entry into the caller's array. The first three are already
    // replaced when the fourth fails, so callers must expect a partly filled array after false.
    EXPECT_EQ(four[2], 0xFF0000u);
    EXPECT_EQ(four[3], 0x123456u);
    EXPECT_FALSE(tool.ReadColorList(u"Other Color", back, 3));
}

TEST_F(RegistryToolTest, MachineKeyIsReadOnlyWhenAsked) {
    WriteMachineHive("[Software\\Halvorne\\Veranth ActiveX Control\\11.0\\Preference]\n"
                     "\"Image Dpi Copy\" dword 0x0000012c\n"
                     "\"Vrt Items\" sz \"C:\\machine\\items\"\n");
    RegistryTool userOnly(false, u"", u"");
    // With false as its first argument the tool ignores the machine hive, so a section that exists
    // only there cannot be opened.
    EXPECT_FALSE(userOnly.OpenSection(u"Preference", true));

    RegistryTool tool(true, u"", u"");
    // One of the two keys is enough for the opening to succeed, here the machine's.
    ASSERT_TRUE(tool.OpenSection(u"Preference", true));
    std::int32_t dpi = 0;
    // There is no silent fallback: reads use the user key until readFromMachine is set, and
    // callers switch it themselves.
    EXPECT_FALSE(tool.ReadInt(u"Image Dpi Copy", dpi)); // the user key is not open
    tool.readFromMachine = true;
    EXPECT_TRUE(tool.ReadInt(u"Image Dpi Copy", dpi));
    EXPECT_EQ(dpi, 300);
    std::u16string items;
    EXPECT_TRUE(tool.ReadString(u"Vrt Items", items));
    EXPECT_EQ(items, u"C:\\machine\\items");
    tool.readFromMachine = false;

    // Opened for writing, the user key is created and takes the writes; the machine key stays as it was.
    ASSERT_TRUE(tool.OpenSection(u"Preference", false));
    ASSERT_TRUE(tool.WriteInt(u"Image Dpi Copy", 96));
    EXPECT_TRUE(tool.ReadInt(u"Image Dpi Copy", dpi));
    EXPECT_EQ(dpi, 96);
    // The machine value is still 300 beside the user's 96, so the write went to the user key
    // alone.
    tool.readFromMachine = true;
    EXPECT_TRUE(tool.ReadInt(u"Image Dpi Copy", dpi));
    EXPECT_EQ(dpi, 300);
}

TEST_F(RegistryToolTest, DamagedHiveStillReadsButTakesNoWrites) {
    {
        // The block ends the first tool's life before the hive file is changed behind its back.
        RegistryTool tool(false, u"", u"");
        ASSERT_TRUE(tool.OpenSection(u"Preference", false));
        ASSERT_TRUE(tool.WriteInt(u"Kept", 5));
    }
    // Appended after the valid entries, the line damages the file without hiding the value written
    // before it.
    std::ofstream(dir_ + "/HKCU.reg.txt", std::ios::app) << "this line is damaged\n";
    RegistryTool tool(false, u"", u"");
    // Opening an existing key for writing still succeeds on a damaged hive; only the writes and
    // the creation of new keys are refused.
    ASSERT_TRUE(tool.OpenSection(u"Preference", false));
    std::int32_t v = 0;
    EXPECT_TRUE(tool.ReadInt(u"Kept", v));
    EXPECT_EQ(v, 5);
    EXPECT_FALSE(tool.WriteInt(u"Kept", 6));
    EXPECT_FALSE(tool.OpenSection(u"New Section", false));
    RegistryTool reader(false, u"", u"");
    ASSERT_TRUE(reader.OpenSection(u"Preference", true));
    EXPECT_TRUE(reader.ReadInt(u"Kept", v));
    EXPECT_EQ(v, 5);
}

} // namespace
