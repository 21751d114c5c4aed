// The value forms of attributes: what each writes, what each reads back, and the checks on counts.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "VrxTestSupport.h"
#include "hvutil/XmlLineEnd.h"
#include "xmlmodel/VrxAttributeNames.h"
#include "xmlmodel/VrxValueForms.h"

using namespace vrxtest;

namespace {

// Runs one writer against a string stream and returns its text, with "\n" as the line end so that
// expected strings stay short.
std::string Written(const std::function<void(std::ostream&)>& put) {
    // The scope has to be a named variable: an unnamed temporary would end with this statement,
    // and `put` would then write CR LF.
    VrxMLLineEndScope lf("\n");
    std::ostringstream out;
    put(out);
    return out.str();
}

} // namespace

// Compares the complete text of each attribute, including the leading space that separates it from
// what precedes it and the line end that closes it.
TEST(VrxValueForms, EachFormWritesItsText) {
    // The vectors are declared ahead of the cases because the list lambdas capture them by
    // reference and run only in the loop at the end.
    const std::vector<std::uint32_t> colors = {0xff0000ff, 0};
    const std::vector<std::int32_t> ints = {7, 8, -9};
    const std::vector<double> reals = {1.234567, -0.5, 1e-7};
    // Plain text is converted from code page 1252 to UTF-8 and escaped once, while line text is
    // escaped twice: "&" becomes "&amp;" and then "&amp;amp;", and CR becomes "&#013;" and then
    // "&amp;#013;". Raw text that is already UTF-8 is kept, and only other bytes are converted, so
    // "\xe9" comes out as "\xc3\xa9".
    struct Case {
        const char* what;
        // Lists start with their count and put a blank after every value, so {7, 8, -9} is "3 7 8
        // -9 ". Colours carry the prefix "0x" except for zero, which is a bare "0".
        std::function<void(std::ostream&)> put;
        const char* text;
    } cases[] = {
        {"text", [](std::ostream& o) { XMLPutVrxTextAttribute(o, VrxAttr::name, "a<b & \"c\" 'd'>"); },
         " name=\"a&lt;b &amp; &quot;c&quot; &apos;d&apos;&gt;\"\n"},
        {"1252 text", [](std::ostream& o) { XMLPutVrxTextAttribute(o, VrxAttr::name, "\xe9\x80"); },
         " name=\"\xc3\xa9\xe2\x82\xac\"\n"},
        {"line breaks of a plain text",
         [](std::ostream& o) { XMLPutVrxTextAttribute(o, VrxAttr::name, "a\r\nb\tc"); },
         " name=\"a&#13;&#10;b&#9;c\"\n"},
        {"line text",
         [](std::ostream& o) { XMLPutVrxMultilineAttribute(o, VrxAttr::comments, "a & b\r\nc\n"); },
         " comments=\"a &amp;amp; b&amp;#013;&amp;#010;c&amp;#010;\"\n"},
        {"raw text",
         [](std::ostream& o) { XMLPutVrxRawTextAttribute(o, VrxAttr::version, "11.0 <\xc3\xa9>"); },
         " version=\"11.0 &lt;\xc3\xa9&gt;\"\n"},
        {"raw text not in UTF-8",
         [](std::ostream& o) { XMLPutVrxRawTextAttribute(o, VrxAttr::version, "\xe9"); },
         " version=\"\xc3\xa9\"\n"},
        {"integer", [](std::ostream& o) { XMLPutVrxIntAttribute(o, VrxAttr::formalCharge, INT_MIN); },
         " formalCharge=\"-2147483648\"\n"},
        {"unsigned", [](std::ostream& o) { XMLPutVrxUIntAttribute(o, VrxAttr::userNum, 4294967295u); },
         " userNum=\"4294967295\"\n"},
        {"real", [](std::ostream& o) { XMLPutVrxRealAttribute(o, VrxAttr::charge, 1.234567); },
         " charge=\"1.23457\"\n"},
        {"boolean", [](std::ostream& o) { XMLPutVrxBoolAttribute(o, VrxAttr::notInFocus, false); },
         " notInFocus=\"no\"\n"},
        {"opaque red",
         [](std::ostream& o) { XMLPutVrxColorAttribute(o, VrxAttr::surfColor, Color(0xff0000ff)); },
         " surfColor=\"0xff0000ff\"\n"},
        {"colour zero", [](std::ostream& o) { XMLPutVrxColorAttribute(o, VrxAttr::surfColor, Color(0)); },
         " surfColor=\"0\"\n"},
        {"default colour",
         [](std::ostream& o) { XMLPutVrxColorAttribute(o, VrxAttr::surfColor, VrxColor()); },
         " surfColor=\"0xff000000\"\n"},
        {"point",
         [](std::ostream& o) { XMLPutVrxPointAttribute(o, VrxAttr::cartCoords, Point3D(1, -0.5, 2e10)); },
         " cartCoords=\"1 -0.5 2e+10\"\n"},
        {"integer pair",
         [](std::ostream& o) { XMLPutVrxIntPairAttribute(o, VrxAttr::backgroundPicOffset, 12, -5); },
         " backgroundPicOffset=\"12 -5\"\n"},
        {"integer list", [&](std::ostream& o) { XMLPutVrxIntListAttribute(o, VrxAttr::calcAtoms, ints); },
         " calcAtoms=\"3 7 8 -9 \"\n"},
        {"real list", [&](std::ostream& o) { XMLPutVrxRealListAttribute(o, VrxAttr::gridDatData, reals); },
         " gridDatData=\"3 1.23457 -0.5 1e-07 \"\n"},
        {"colour list",
         [&](std::ostream& o) { XMLPutVrxHexListAttribute(o, VrxAttr::surfDatVertexColorList, colors); },
         " surfDatVertexColorList=\"2 0xff0000ff 0 \"\n"},
        {"hex data",
         [](std::ostream& o) { XMLPutVrxHexDataAttribute(o, VrxAttr::backgroundPic, "\x01\xab"); },
         " backgroundPic=\"01AB\"\n"},
        {"enumeration",
         [](std::ostream& o) { XMLPutVrxEnumAttribute(o, VrxAttr::stereoMode, VrxStereoMode, 3); },
         " stereoMode=\"RedBlue\"\n"},
        {"enumeration value not in the table",
         [](std::ostream& o) { XMLPutVrxEnumAttribute(o, VrxAttr::stereoMode, VrxStereoMode, 9); },
         " stereoMode=\"Disabled\"\n"},
        {"matrix",
         [](std::ostream& o) {
             // A matrix writes its two dimensions in place of a count. Here 2 and 3 announce the 2
             // * 3 = 6 values that follow.
             XMLPutVrxMatrixAttribute(o, VrxAttr::wfDensityMatrix, {2, 3, {1, 2, 3, 4, 5, 6}});
         },
         " wfDensityMatrix=\"2 3 1 2 3 4 5 6 \"\n"},
        {"transform",
         [](std::ostream& o) { XMLPutVrxTransformAttribute(o, VrxAttr::viewTransform, VrxTransform()); },
         " viewTransform=\" 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\"\n"},
        {"unknown id", [](std::ostream& o) { XMLPutVrxAttribute(o, 0x01AB, "x"); }, " attrib01ab=\"x\"\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Written(c.put), c.text) << c.what;
}

// General format keeps six significant digits, so a written real need not read back as the same
// number: 0.1 + 0.2 becomes "0.3" and 3.0000001 becomes "3". The samples 1e-5 and 0.0001 sit on
// either side of the switch to an exponent.
TEST(VrxValueForms, RealsAreWrittenAsPrintfGeneralFormat) {
    for (double value : {1.234567, -0.5, 0.0, -0.0, 1e-5, 0.0001, 123456.0, 1234567.0, 1e100, 6.02214076e23,
                         3.0000001, 0.1 + 0.2}) {
        // The default precision of "%g" gives short text even for 1e100, so 64 characters are
        // ample.
        char expected[64];
        std::snprintf(expected, sizeof expected, "%g", value);
        EXPECT_EQ(Written([&](std::ostream& o) { XMLPutVrxRealAttribute(o, VrxAttr::charge, value); }),
                  std::string(" charge=\"") + expected + "\"\n")
            << value;
    }
}

TEST(VrxValueForms, TheLineEndInForceEndsEachAttribute) {
    // No VrxMLLineEndScope is open here, so the test sees the default line end, CR LF. It also
    // fails if an earlier test leaves another line end in force.
    std::ostringstream crlf;
    XMLPutVrxBoolAttribute(crlf, VrxAttr::macroMol, true);
    EXPECT_EQ(crlf.str(), " macroMol=\"yes\"\r\n");
}

TEST(VrxValueForms, ScalarsReadLikeTheirLeadingNumber) {
    // Leading blanks and a sign are accepted, and reading stops at the first character that does
    // not fit, so "12abc" is 12. Text without a leading number is 0, and values out of range stop
    // at INT_MAX or INT_MIN.
    struct IntCase {
        const char* text;
        std::int32_t value;
    } ints[] = {{"12", 12},
                {" -7x", -7},
                {"12abc", 12},
                {"abc", 0},
                {"", 0},
                {"+3", 3},
                {"99999999999999999999", INT_MAX},
                {"-99999999999999999999", INT_MIN}};
    for (const auto& c : ints)
        EXPECT_EQ(ReadVrxInt(c.text), c.value) << c.text;
    // A minus sign is not refused for unsigned values: "-1" wraps to 0xFFFFFFFF, the same result
    // that the too large "99999999999" gets.
    struct UIntCase {
        const char* text;
        std::uint32_t value;
    } uints[] = {{"4000000000", 4000000000u}, {"-1", 0xFFFFFFFFu}, {"99999999999", 0xFFFFFFFFu}, {"x", 0}};
    for (const auto& c : uints)
        EXPECT_EQ(ReadVrxUInt(c.text), c.value) << c.text;
    struct RealCase {
        const char* text;
        double value;
    } reals[] = {{"1.5", 1.5}, {"-2e3xyz", -2000}, {"x1", 0}, {"", 0}, {" .25", 0.25}};
    // Comparing doubles exactly is fine here because each expected value has an exact binary form.
    for (const auto& c : reals)
        EXPECT_EQ(ReadVrxReal(c.text), c.value) << c.text;
    EXPECT_TRUE(ReadVrxBool("yes"));
    // Only the lower-case word "yes" means true. Everything else, "1" and "true" included, reads
    // as false without an error.
    for (const char* no : {"Yes", "YES", "true", "1", "no", ""})
        EXPECT_FALSE(ReadVrxBool(no)) << no;
    // The digits are read as hexadecimal with or without a prefix, so "ff00" is 0xff00. Text with
    // no hex digit at the start gives 0.
    struct ColorCase {
        const char* text;
        std::uint32_t value;
    } colors[] = {{"0xff0000ff", 0xff0000ff}, {"ff00", 0xff00}, {"0X10", 0x10}, {"0", 0}, {"", 0}, {"zz", 0},
                  {"0x1ffffffff", 0xffffffff}};
    for (const auto& c : colors)
        EXPECT_EQ(ReadVrxColor(c.text).Value(), c.value) << c.text;
    EXPECT_EQ(ReadVrxColor("0xff0000ff").c[0], 0xff);          // the lowest byte is red
    EXPECT_EQ(ReadVrxEnum(VrxColorByMode, "colorByGroup"), 1); // case matters: the default
    EXPECT_EQ(ReadVrxEnum(VrxDisplayMode, "Hide"), -2);
}

TEST(VrxValueForms, CompositesReadInTurnAndKeepZerosForWhatIsMissing) {
    const Point3D point = ReadVrxPoint("1 2");
    EXPECT_EQ(point.x, 1);
    EXPECT_EQ(point.y, 2);
    EXPECT_EQ(point.z, 0);
    // Both start at 9 so that a value left untouched by the reader would show up.
    std::int32_t x = 9, y = 9;
    ReadVrxIntPair("12 -5", x, y);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, -5);
    ReadVrxIntPair("7 y", x, y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 0);
    // The first failure ends the reading: the 3 after "z" is never reached, and both results are
    // 0.
    ReadVrxIntPair("z 3", x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    // The first number is the count and fixes the size of the result. Missing values are 0 and
    // surplus ones are ignored, so "2 1 2 3" gives {1, 2}. After an unreadable value the rest
    // stays 0, which is why "3 1 x 3" gives {1, 0, 0} and loses its last 3.
    struct ListCase {
        const char* text;
        std::vector<std::int32_t> values;
    } lists[] = {{"3 7 8 9 ", {7, 8, 9}},
                 {"4 1 2 0 0", {1, 2, 0, 0}},
                 {"4 1 2", {1, 2, 0, 0}},
                 {"2 1 2 3", {1, 2}},
                 {"3 1 x 3", {1, 0, 0}},
                 {"0", {}},
                 {"", {}},
                 {"x 1", {}}};
    for (const auto& c : lists)
        EXPECT_EQ(ReadVrxIntList(c.text, VrxAttr::calcAtoms), c.values) << c.text;
    // The attribute id does not affect the values. It supplies the name shown when a count is
    // refused.
    EXPECT_EQ(ReadVrxUIntList("2 -1 7", VrxAttr::measureTableAtoms),
              (std::vector<std::uint32_t>{0xFFFFFFFF, 7}));
    EXPECT_EQ(ReadVrxRealList("3 1.5 -2e-3", VrxAttr::gridDatData), (std::vector<double>{1.5, -0.002, 0}));
    EXPECT_EQ(ReadVrxHexList("3 0xff0000ff 0 7f", VrxAttr::surfDatVertexColorList),
              (std::vector<std::uint32_t>{0xff0000ff, 0, 0x7f}));

    // The dimensions 2 and 3 call for six cells. The text holds four, so the last two are 0.
    const VrxMatrix matrix = ReadVrxMatrix("2 3 1 2 3 4", VrxAttr::wfDensityMatrix);
    EXPECT_EQ(matrix, (VrxMatrix{2, 3, {1, 2, 3, 4, 0, 0}}));
    EXPECT_EQ(ReadVrxMatrix("0 5", VrxAttr::wfDensityMatrix), (VrxMatrix{0, 5, {}}));
    // A default transform is the identity, and reading overwrites only the cells the text
    // supplies. The other fourteen therefore keep their identity values, where a list would hold
    // zeros.
    VrxTransform partial;
    partial.m[0] = 2;
    partial.m[1] = 3;
    EXPECT_EQ(ReadVrxTransform(" 2 3"), partial);
    // The length is given explicitly because the first byte is zero, at which the plain C string
    // constructor would stop and yield an empty string.
    EXPECT_EQ(ReadVrxHexData("00ff10"), std::string("\0\xff\x10", 3));
    // All three characters are hex digits, so it is the odd length that is refused.
    EXPECT_THROW(ReadVrxHexData("abc"), std::runtime_error);
}

// A count is weighed against the text before the list is built, so a short text cannot demand a
// huge allocation. The message carries the attribute's name and the count: for a 100 by 100 matrix
// that is the product 10000, but for "-3 -3" it is the dimension -3, since the product of two
// negatives would look like a valid 9.
TEST(VrxValueForms, ImpossibleCountsAreRefusedNamingTheAttribute) {
    struct Case {
        std::function<void()> read;
        const char* message;
    } cases[] = {
        {[] { ReadVrxRealList("1000000000000", VrxAttr::gridDatData); },
         "Attribute \"gridDatData\" declares an impossible count: 1000000000000"},
        {[] { ReadVrxIntList("-1 5", VrxAttr::calcAtoms); },
         "Attribute \"calcAtoms\" declares an impossible count: -1"},
        {[] { ReadVrxUIntList("5000 1 2", VrxAttr::measureTableAtoms); },
         "Attribute \"measureTableAtoms\" declares an impossible count: 5000"},
        {[] { ReadVrxMatrix("100 100 1", VrxAttr::wfOverlapMatrix); },
         "Attribute \"wfOverlapMatrix\" declares an impossible count: 10000"},
        {[] { ReadVrxMatrix("-3 -3 1", VrxAttr::wfOverlapMatrix); },
         "Attribute \"wfOverlapMatrix\" declares an impossible count: -3"},
        {[] { ReadVrxHexList("99999999999999999999", VrxAttr::surfDatVertexColorList); }, nullptr},
    };
    for (const Case& c : cases) {
        // A null message marks the case that must not throw.
        if (!c.message) {
            EXPECT_NO_THROW(c.read()); // a count that is no number reads as an empty list
            continue;
        }
        try {
            c.read();
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // Small counts and counts the text can hold read, zero-filled.
    EXPECT_EQ(ReadVrxRealList("4096 1", VrxAttr::gridDatData).size(), 4096u);
    // The same count of 5000 that was refused for a text of a few characters passes here, because
    // 5000 blanks make the text long enough. None of them holds a value, so the list is all zeros.
    EXPECT_EQ(ReadVrxRealList("5000 " + std::string(5000, ' '), VrxAttr::gridDatData).size(), 5000u);
}

// Decoded text is not scanned again, so "&amp;lt;" becomes "&lt;" and not "<". At an ampersand
// that starts no known entity, the rest is copied unchanged: in "x&lt;y & z&gt;" the final "&gt;"
// survives. Line breaks are known only in their three-digit form, which leaves "&#13;" as it is.
TEST(VrxValueForms, UnescapeDecodesOnePassAndStopsAtAnUnknownAmpersand) {
    struct Case {
        const char* text;
        const char* decoded;
    } cases[] = {
        {"&amp;", "&"},
        {"&lt;", "<"},
        {"&gt;", ">"},
        {"&apos;", "'"},
        {"&quot;", "\""},
        {"a&#013;&#010;b", "a\r\nb"},
        {"no ampersand", "no ampersand"},
        {"", ""},
        {"&amp;lt;", "&lt;"},
        {"x&lt;y & z&gt;", "x<y & z&gt;"},
        {"&#13;", "&#13;"},
    };
    for (const Case& c : cases) {
        // The old content shows that the result is replaced and not appended to, even for empty
        // input.
        std::string result = "stale";
        UnescapeVrxText(c.text, result);
        EXPECT_EQ(result, c.decoded) << c.text;
    }
}

TEST(VrxValueForms, TextsConvertBetweenTheAnsiCodePageAndUTF8) {
    EXPECT_EQ(VrxTextToUTF8("Caf\xe9"), "Caf\xc3\xa9");
    EXPECT_EQ(VrxTextFromUTF8("Caf\xc3\xa9"), "Caf\xe9");
    // ReadVrxText does both jobs: one unescaping pass turns "&amp;lt;" into "&lt;", and the UTF-8
    // pair becomes the single byte 0xE9.
    EXPECT_EQ(ReadVrxText("a &amp;lt; b\xc3\xa9"), "a &lt; b\xe9");
    EXPECT_EQ(ReadVrxText("plain"), "plain");
}
