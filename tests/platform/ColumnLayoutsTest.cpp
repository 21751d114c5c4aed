/*
 * Checks the layouts that turn typed text into a column's value bytes, convert those bytes to
 * other types, and write and read them as records with a four-byte length in front. Most tests
 * walk a table of cases and build a fresh layout for a case, so attributes set for one do not
 * reach the next. Values are built from raw host bytes by small helpers and compared byte for
 * byte. Later tests go through the field type list and a whole table, where layouts come from
 * registered factories. Factories, field definitions, the stored error, the decimal separator and
 * the element check are shared state, so tests reset or restore what the next one could trip over.
 */
#include "platform/ColumnLayouts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "platform/DecimalSeparator.h"
#include "platform/FileIO.h"
#include "platform/FourCC.h"
#include "platform/IndexedStrings.h"
#include "platform/StorageRecord.h"
#include "platform/TableCell.h"

namespace {

// The parameter is a reference to five characters, four plus the terminator, so a code of another
// length does not compile.
constexpr std::uint32_t C(const char (&s)[5]) {
    return MakeFourCC(s);
}

// Appends the numbers in the host's byte order, the form values have in memory: on a little-endian
// machine 258 becomes the bytes 02 01.
std::string Shorts(std::initializer_list<std::int16_t> v) {
    std::string s;
    for (std::int16_t x : v)
        s.append(reinterpret_cast<const char*>(&x), 2);
    return s;
}

std::string Dbl(double d) {
    return std::string(reinterpret_cast<const char*>(&d), 8);
}

// A failed conversion is reported but does not stop the test; the caller then compares whatever is
// in out.
std::string Text(Layout& l, const std::string& value) {
    std::uint32_t type = C("TEXT");
    std::string out;
    EXPECT_EQ(l.ConvertValue(value, C("TEXT"), type, out), 0);
    return out;
}

TEST(ColumnLayoutsTest, AtomTypeNumbersParseOrderAndFail) {
    struct Case {
        const char* text;
        std::int16_t count;
        bool ordered;
        ErrCode err;
        std::string value;   // on success
        const char* message; // stored message on failure
    };
    // Unless the order is to be kept, a sequence and its reverse count as the same and one
    // direction is chosen. With four numbers the inner pair decides first: 3 2 1 4 turns into 4 1
    // 2 3 because 1 is below 2. If the inner pair is equal the ends decide, so 4 2 2 1 becomes 1 2
    // 2 4; with three numbers the ends decide too. Dashes, blanks and tabs separate numbers, and
    // text after the last one needed is ignored. 99999 does not fit 16 bits and fails like a word.
    const std::vector<Case> cases = {
        {"1-5-5-1", 4, false, 0, Shorts({1, 5, 5, 1}), nullptr},
        {"5 2", 2, false, 0, Shorts({2, 5}), nullptr},
        {"5 2", 2, true, 0, Shorts({5, 2}), nullptr},
        {"3 2 1 4", 4, false, 0, Shorts({4, 1, 2, 3}), nullptr},
        {"4\t2 2 1", 4, false, 0, Shorts({1, 2, 2, 4}), nullptr},
        {"1 2 2 4", 4, false, 0, Shorts({1, 2, 2, 4}), nullptr},
        {"9 4 2", 3, false, 0, Shorts({2, 4, 9}), nullptr},
        {"7-3 trailing text", 2, false, 0, Shorts({3, 7}), nullptr},
        {"1 0", 2, false, kErrStored, "", "atom type numbers must be greater than 0"},
        {"1", 2, false, kErrStored, "", "this text does not contain properly formatted atom type numbers"},
        {"1 x", 2, false, kErrStored, "", "this text does not contain properly formatted atom type numbers"},
        {"1 99999", 2, false, kErrStored, "",
         "this text does not contain properly formatted atom type numbers"},
    };
    for (const Case& c : cases) {
        AtomTypeNumLayout l(C("pATN"), nullptr, nullptr);
        // The count has to be set before parsing, as it says how many numbers the text must
        // supply: "1" fails when two are wanted.
        l.SetShortAttribute(C("p#T#"), c.count);
        l.SetByteAttribute(C("pOT#"), c.ordered ? 1 : 0);
        std::string value = "old";
        // Cleared for each case, so that a message left by an earlier failure cannot satisfy the
        // checks below.
        ResetStoredError();
        EXPECT_EQ(l.ParseText(c.text, value), c.err) << c.text;
        if (c.err == 0) {
            EXPECT_EQ(value, c.value) << c.text;
        } else {
            // A failed parse leaves the caller's value alone. The return value is just kErrStored;
            // the code 1804 and its message are in the stored error.
            EXPECT_EQ(value, "old") << c.text;
            EXPECT_EQ(GetStoredError().code, 1804) << c.text;
            EXPECT_EQ(GetStoredError().text, c.message) << c.text;
        }
    }
    AtomTypeNumLayout l(C("pATN"), nullptr, nullptr);
    EXPECT_EQ(Text(l, Shorts({1, 5, 5, 1})), "1-5-5-1");
    // No attribute was set on this layout, so 4 is the count it starts with.
    std::int32_t count = 0;
    EXPECT_EQ(l.GetShortAttribute(C("p#T#"), count), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(l.GetShortAttribute(C("cATM"), count), kErrCodeNotFound);
}

TEST(ColumnLayoutsTest, ChoiceTextsParseAndConvertBack) {
    struct Case {
        std::function<std::unique_ptr<Layout>()> make;
        const char* text;
        ErrCode err;
        std::string value;
    };
    auto angle = [] { return std::make_unique<AngleTypeLayout>(1, nullptr, nullptr); };
    auto bond = [] { return std::make_unique<BondOrderLayout>(1, nullptr, nullptr); };
    auto geo = [] { return std::make_unique<GeometryLayout>(1, nullptr, nullptr); };
    auto sym = [] { return std::make_unique<SymbolLayout>(1, nullptr, nullptr); };
    // Choices are stored as one byte, with Pro-S as FF, and must be typed in full: "Pro" is
    // refused. A symbol is a length byte and one to three letters, recased so that "CL" gives 02,
    // "C", "l". The zero byte is built with std::string(1, '\0') because a plain literal would end
    // at it and give an empty string. The symbol literals are split because C is a hex digit and
    // would join the escape before it.
    const std::vector<Case> cases = {
        {angle, "Pro-S", 0, "\xFF"},
        {angle, "dihedral", 0, std::string(1, '\0')},
        {angle, "Pro-R", 0, "\x01"},
        {angle, "Pro", 1804, ""},
        {bond, "Double", 0, "\x02"},
        {bond, "Delocalized", 0, "\x05"},
        {bond, "-", 1804, ""}, // shown for "no bond", never accepted as input
        {geo, "0 Ligand", 0, std::string(1, '\0')},
        {geo, "Tetrahedral", 0, "\x07"},
        {geo, "10 Ligands", 0, "\x10"},
        {geo, "Cubic", 1804, ""},
        {sym, "cl", 0,
         "\x02"
         "Cl"},
        {sym, "CL", 0,
         "\x02"
         "Cl"},
        {sym, "cla", 0,
         "\x03"
         "Cla"},
        {sym, "Clab", 1804, ""},
        {sym, "C1", 1804, ""},
        {sym, "1", 1804, ""},
        {sym, "", 1804, ""},
    };
    for (const Case& c : cases) {
        auto l = c.make();
        std::string value;
        ASSERT_EQ(l->ParseText(c.text, value), c.err) << c.text;
        if (c.err) continue;
        EXPECT_EQ(value, c.value) << c.text;
        if (l->GetNativeType() != C("tSym")) {
            EXPECT_EQ(CompareStringsQuick(Text(*l, value), c.text), 0) << c.text;
        }
    }
    BondOrderLayout b(1, nullptr, nullptr);
    // The value 4 is shown as a dash although the dash is refused as input, so this text does not
    // parse back.
    EXPECT_EQ(Text(b, "\x04"), "-");
    std::uint32_t t = 0;
    std::string out;
    EXPECT_EQ(b.ConvertValue("\x09", C("TEXT"), t, out), 1804);
    // The single byte is widened to a four-byte number, low byte first.
    EXPECT_EQ(b.ConvertValue("\x02", C("long"), t, out), 0);
    EXPECT_EQ(out, std::string("\x02\0\0\0", 4));
    GeometryLayout g(1, nullptr, nullptr);
    // 0x11 is one past the 0x10 of "10 Ligands" in the cases above and has no text.
    EXPECT_EQ(g.ConvertValue("\x11", C("TEXT"), t, out), 1804);
    EXPECT_EQ(g.ConvertValue("\x01", C("doub"), t, out), 1804);
}

// Each column's value written and read back.
TEST(ColumnLayoutsTest, StoredFormsRoundTrip) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<Layout>()> make;
        std::string value;
        // Total bytes in the record, the four of the length included.
        std::size_t written;
        std::string readBack; // empty: the value itself
    };
    // The written size is four more than the stored data: four 16-bit numbers give 8 + 4 = 12, and
    // a number with its text "1,25" gives 8 + 4 + 4 = 16. A colour takes four bytes in memory but
    // three 16-bit components when stored, 6 + 4 = 10. A symbol comes back without its length
    // byte, which is why it states its own readBack.
    const std::vector<Case> cases = {
        {"atom types", [] { return std::make_unique<AtomTypeNumLayout>(1, nullptr, nullptr); },
         Shorts({1, -5, 300, 7}), 12, ""},
        {"angle", [] { return std::make_unique<AngleTypeLayout>(1, nullptr, nullptr); }, "\xFF", 5, ""},
        {"bond", [] { return std::make_unique<BondOrderLayout>(1, nullptr, nullptr); }, "\x03", 5, ""},
        {"geometry", [] { return std::make_unique<GeometryLayout>(1, nullptr, nullptr); }, "\x0B", 5, ""},
        {"pattern", [] { return std::make_unique<PatternLayout>(1, nullptr, nullptr); }, Shorts({38}), 6, ""},
        {"quality", [] { return std::make_unique<QualityLayout>(1, nullptr, nullptr); }, Shorts({-2}), 6, ""},
        {"colour", [] { return std::make_unique<RGBColorLayout>(1, nullptr, nullptr); },
         std::string("\xFF\x80\0\0", 4), 10, ""},
        {"symbol", [] { return std::make_unique<SymbolLayout>(1, nullptr, nullptr); },
         "\x02"
         "Cl",
         7, "Cl"},
        {"word", [] { return std::make_unique<WordLayout>(1, nullptr, nullptr); }, "Bond Length", 15, ""},
        {"number", [] { return std::make_unique<FormattedNumberLayout>(1, nullptr, nullptr); },
         Dbl(-1.25) + "1,25", 16, ""},
    };
    for (std::uint32_t tag : {kByteOrderLittleEndian}) {
        for (const Case& c : cases) {
            auto l = c.make();
            HVWMemIO io;
            io.BeginWrite();
            io.GetStorage()->byteOrderTag = tag;
            std::uint32_t written = 0;
            ASSERT_EQ(l->WriteValue(*io.GetStorage(), c.value, written), 0) << c.what;
            EXPECT_EQ(written, c.written) << c.what;
            EXPECT_EQ(io.buffer.size(), c.written) << c.what;
            std::string bytes = io.buffer;
            // Four extra bytes follow the record, so a read that runs past its stated length
            // leaves fewer than four and is caught below.
            io.BeginRead(bytes + "tail");
            // The byte order is set again after BeginRead and before the value is read, as the
            // length in front depends on it too.
            io.GetStorage()->byteOrderTag = tag;
            std::string back;
            ASSERT_EQ(l->ReadValue(*io.GetStorage(), back), 0) << c.what;
            EXPECT_EQ(back, c.readBack.empty() ? c.value : c.readBack) << c.what;
            std::int64_t left = 0;
            io.GetStorage()->GetRemaining(left);
            EXPECT_EQ(left, 4) << c.what << ": a value reads exactly its stated bytes";
        }
    }
}

TEST(ColumnLayoutsTest, ColourIsStoredAsHighBytesOfSixteenBitComponents) {
    RGBColorLayout l(1, nullptr, nullptr);
    HVWMemIO io;
    io.BeginWrite();
    std::uint32_t written = 0;
    ASSERT_EQ(l.WriteValue(*io.GetStorage(), std::string("\xFF\x80\0\0", 4), written), 0);
    // Red FF is stored as the 16-bit number FF00, which is 00 FF with the low byte first; green 80
    // becomes 00 80 in the same way. The fourth byte of the value is not written, so the length
    // says 6.
    EXPECT_EQ(io.buffer, std::string("\x06\0\0\0\x00\xFF\x00\x80\0\0", 10));
}

TEST(ColumnLayoutsTest, BigEndianRecordsAreDecoded) {
    struct Case {
        std::function<std::unique_ptr<Layout>()> make;
        std::string stored;
        std::string value;
    };
    double d = 2.5;
    unsigned char db[8];
    std::memcpy(db, &d, 8);
    // Takes the host's bytes from last to first, which gives the big-endian form on a
    // little-endian machine.
    std::string beDouble;
    for (int k = 7; k >= 0; --k)
        beDouble += static_cast<char>(db[k]);
    // In these records the high byte comes first, in the length as well as in the data: 01 02 is
    // 258 and FF FE is -2. For a colour the first byte of each pair is kept, so FF 00, 80 00, 01
    // 00 gives FF 80 01 and a zero. The number's length of 10 covers eight bytes of double and the
    // text "2.", which is not reordered.
    const std::vector<Case> cases = {
        {[] { return std::make_unique<AtomTypeNumLayout>(1, nullptr, nullptr); },
         std::string("\0\0\0\x04\x01\x02\xFF\xFE", 8), Shorts({258, -2})},
        {[] { return std::make_unique<QualityLayout>(1, nullptr, nullptr); },
         std::string("\0\0\0\x02\x01\x00", 6), Shorts({256})},
        {[] { return std::make_unique<RGBColorLayout>(1, nullptr, nullptr); },
         std::string("\0\0\0\x06\xFF\x00\x80\x00\x01\x00", 10), std::string("\xFF\x80\x01\0", 4)},
        {[] { return std::make_unique<FormattedNumberLayout>(1, nullptr, nullptr); },
         std::string("\0\0\0\x0A", 4) + beDouble + "2.", Dbl(2.5) + "2."},
    };
    for (const Case& c : cases) {
        auto l = c.make();
        HVWMemIO io;
        io.BeginRead(c.stored);
        io.GetStorage()->byteOrderTag = kByteOrderBigEndian;
        std::string value;
        ASSERT_EQ(l->ReadValue(*io.GetStorage(), value), 0);
        EXPECT_EQ(value, c.value);
    }
}

TEST(ColumnLayoutsTest, DamagedValuesFailCleanly) {
    std::vector<std::function<std::unique_ptr<Layout>()>> makers = {
        [] { return std::make_unique<AtomTypeNumLayout>(1, nullptr, nullptr); },
        [] { return std::make_unique<AngleTypeLayout>(1, nullptr, nullptr); },
        [] { return std::make_unique<PatternLayout>(1, nullptr, nullptr); },
        [] { return std::make_unique<RGBColorLayout>(1, nullptr, nullptr); },
        [] { return std::make_unique<SymbolLayout>(1, nullptr, nullptr); },
        [] { return std::make_unique<FormattedNumberLayout>(1, nullptr, nullptr); },
    };
    // The lengths are -1, then 2130706432 and 5 with just two bytes behind them, then a matching
    // 1, and last a length cut off after two of its four bytes. Sizes are passed explicitly
    // because the strings contain zero bytes.
    const std::vector<std::string> inputs = {
        std::string("\xFF\xFF\xFF\xFF", 4), // negative length
        std::string("\x00\x00\x00\x7F"
                    "ab",
                    6), // length far beyond the data
        std::string("\x05\x00\x00\x00"
                    "ab",
                    6), // length just beyond the data
        std::string("\x01\x00\x00\x00"
                    "a",
                    5),             // too short for a 16-bit, colour or number value
        std::string("\x03\x00", 2), // truncated length
    };
    for (std::size_t m = 0; m < makers.size(); ++m) {
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            auto l = makers[m]();
            HVWMemIO io;
            io.BeginRead(inputs[i]);
            std::string value = "kept";
            ErrCode err = l->ReadValue(*io.GetStorage(), value);
            // The fourth input is a well-formed record of one byte. The atom type number, angle
            // and symbol layouts may accept it, so its result is not checked for them. The numbers
            // are positions in makers and inputs and must follow a change of order there.
            bool oneByteIsEnough = i == 3 && (m == 0 || m == 1 || m == 4);
            if (oneByteIsEnough) continue;
            EXPECT_NE(err, 0) << "layout " << m << " input " << i;
            // A failed read must not touch the value that the caller passed in.
            EXPECT_EQ(value, "kept") << "layout " << m << " input " << i;
        }
    }
}

TEST(ColumnLayoutsTest, NumbersAndPatterns) {
    FormattedNumberLayout n(1, nullptr, nullptr);
    std::uint32_t t = 0;
    std::string out;
    // A value is eight bytes of double, optionally followed by the text as it was typed. That text
    // is shown unchanged; without it the number is formatted with three decimals, and an empty
    // value gives empty text.
    EXPECT_EQ(Text(n, Dbl(2.5) + "2.50"), "2.50"); // stored length 12: the text part
    EXPECT_EQ(Text(n, Dbl(2.5)), "2.500");
    EXPECT_EQ(Text(n, ""), "");
    // The fraction is cut off towards zero: -7.9 gives -7, whose low byte is F9, where rounding
    // down would give F8.
    ASSERT_EQ(n.ConvertValue(Dbl(-7.9), C("long"), t, out), 0);
    EXPECT_EQ(out, std::string("\xF9\xFF\xFF\xFF", 4));
    // Fixed point with 16 fraction bits: 1.5 * 65536 = 98304, or 0x00018000, stored low byte
    // first.
    ASSERT_EQ(n.ConvertValue(Dbl(1.5), C("fixd"), t, out), 0);
    EXPECT_EQ(out, std::string("\x00\x80\x01\x00", 4));
    EXPECT_EQ(n.ConvertValue(Dbl(1.5), C("cRGB"), t, out), 1804);
    // Three bytes are too few for the eight of a double, which counts as bad data rather than as
    // an unsupported type.
    EXPECT_EQ(n.ConvertValue("abc", C("doub"), t, out), ErrInvalidData());

    // The separator is shared by the whole process, so the old one is kept and put back after the
    // comma case. The leading blank and the unit after the number are ignored.
    char oldSep = GetDecimalSeparator();
    SetDecimalSeparator(',');
    ASSERT_EQ(n.ParseText(" 1,75 A", out), 0);
    EXPECT_EQ(out, Dbl(1.75));
    SetDecimalSeparator(oldSep);
    // Text without a number is no error here; it gives 0.
    ASSERT_EQ(n.ParseText("no number", out), 0);
    EXPECT_EQ(out, Dbl(0.0));

    PatternLayout p(1, nullptr, nullptr);
    // Pattern numbers just outside the accepted range, 0 and 39, and text that is no number are
    // refused with 1 rather than 1804, and the output stays as it was.
    for (const char* bad : {"39", "0", "x"}) {
        std::string parsed = "unchanged";
        EXPECT_EQ(p.ParseText(bad, parsed), 1) << bad;
        EXPECT_EQ(parsed, "unchanged") << bad;
    }
    ASSERT_EQ(p.ParseText("38", out), 0);
    EXPECT_EQ(out, Shorts({38}));
    TableCell cell;
    cell.SetLayout(&p);
    cell.AssignValue(Shorts({5}));
    ASSERT_EQ(cell.GetValueAs(C("****"), t, out), 0); // the transfer form of a pattern is 'shor'
    EXPECT_EQ(t, C("shor"));
    EXPECT_EQ(out, Shorts({5}));
}

} // namespace

namespace {

// Three atoms labelled C(1) to C(3) for the indexes 0 to 2. Atoms count as bonded just when the
// second index is one above the first, so 0 to 1 is a bond and 1 to 0 is not.
struct FakeModel : AtomIndexLabels {
    std::int32_t GetAtomCount() const override { return 3; }
    std::string GetAtomLabel(std::int32_t i) const override { return "C(" + std::to_string(i + 1) + ")"; }
    bool AtomsShareBond(std::int32_t a, std::int32_t b) const override { return a + 1 == b; }
};

std::string Longs(std::initializer_list<std::int32_t> v) {
    std::string s;
    for (std::int32_t x : v)
        s.append(reinterpret_cast<const char*>(&x), 4);
    return s;
}

TEST(ColumnLayoutsTest, AtomIndexTextWithAndWithoutModel) {
    FakeModel model;
    struct Case {
        const char* what;
        bool withModel, dash;
        std::string value;
        ErrCode err;
        std::string text;
    };
    // With a model, an index outside 0 to 2 is bad data; without one, numbers are listed as they
    // are. The dash case 0, 1, 0 shows both separators: 0 to 1 is bonded and gives a dash, 1 to 0
    // is not and gives a comma. Bytes left over after the last whole index are dropped, so 9 and
    // two more bytes give "9".
    const std::vector<Case> cases = {
        {"no model: bare indexes", false, false, Longs({0, 7, 2}), 0, "0,7,2"},
        {"no model: -1 ends the list", false, false, Longs({4, -1, 5}), 0, "4"},
        {"model labels", true, false, Longs({0, 1, 2}), 0, "C(1),C(2),C(3)"},
        {"bonded dash", true, true, Longs({0, 1, 0}), 0, "C(1)-C(2),C(1)"},
        {"index beyond the model", true, false, Longs({0, 3}), ErrInvalidData(), ""},
        {"negative index", true, false, Longs({-2}), ErrInvalidData(), ""},
        {"trailing partial index ignored", false, false, Longs({9}) + "ab", 0, "9"},
    };
    for (const Case& c : cases) {
        ModelAtomIndexLayout l(C("pAMS"), nullptr, nullptr);
        // The layout gets a plain pointer to the model, which is declared before the loop and so
        // outlives the layouts.
        if (c.withModel) l.model = &model;
        l.bondedDash = c.dash;
        std::uint32_t t = 0;
        std::string out;
        EXPECT_EQ(l.ConvertValue(c.value, C("TEXT"), t, out), c.err) << c.what;
        EXPECT_EQ(out, c.text) << c.what;
    }
    ModelAtomIndexLayout l(C("pAMS"), nullptr, nullptr);
    std::uint32_t t = 0;
    std::string out;
    // Indexes are cut to their low 16 bits: 70000 - 65536 = 4464.
    ASSERT_EQ(l.ConvertValue(Longs({70000, 2}), C("tAT#"), t, out), 0);
    EXPECT_EQ(out, Shorts({4464, 2}));
    // A single number can stand for a list of one index, as in the next check, but not for two.
    EXPECT_EQ(l.ConvertValue(Longs({1, 2}), C("long"), t, out), 1804);
    ASSERT_EQ(l.ConvertValue(Longs({5}), C("long"), t, out), 0);
    EXPECT_EQ(out, Longs({5}));
    // Stored form: a whole number of indexes, read back exactly.
    HVWMemIO io;
    io.BeginWrite();
    std::uint32_t written = 0;
    // The value has 9 bytes, but two whole indexes make 8, so the record is 4 + 8 = 12 and the odd
    // byte is left out. The -1 that ends a text list is stored like any other index.
    ASSERT_EQ(l.WriteValue(*io.GetStorage(), Longs({3, -1}) + "x", written), 0);
    EXPECT_EQ(written, 12u);
    std::string bytes = io.buffer;
    io.BeginRead(bytes);
    std::string back;
    ASSERT_EQ(l.ReadValue(*io.GetStorage(), back), 0);
    EXPECT_EQ(back, Longs({3, -1}));
}

} // namespace

#include "platform/CFieldTypeListMgr.h"
#include "platform/FieldType.h"

namespace {

TEST(ColumnLayoutsTest, RegisteredTypesCreateTheirLayouts) {
    CFieldTypeListMgr list;
    list.BuildList();
    // The factories registered here are shared by the tests of this binary, which is why the codes
    // are set back to null at the end.
    RegisterColumnLayouts();
    // Each of these types' layouts stores the type's own code as its native form.
    const std::vector<std::uint32_t> cases = {C("tAT#"), C("tAGT"), C("tBDO"), C("tGEO"),
                                              C("tPAT"), C("tQLT"), C("cRGB"), C("tSym"),
                                              C("TEXT"), C("tTX#"), C("tMAI")};
    for (std::uint32_t code : cases) {
        const std::uint32_t native = code;
        FieldType* type = list.FindFieldType(code);
        ASSERT_NE(type, nullptr) << code;
        Layout* layout = nullptr;
        ASSERT_EQ(type->CreateLayout(layout, C("pxyz"), nullptr), 0) << code;
        // The caller owns the layout that CreateLayout hands out. It is wrapped before the checks,
        // so it is freed at the end of the pass, ahead of the list that holds its field type.
        std::unique_ptr<Layout> owned(layout);
        EXPECT_EQ(layout->GetNativeType(), native) << code;
        EXPECT_EQ(layout->fieldType, type) << code;
    }
    // Leave the other tests of this binary with the plain layouts.
    for (std::uint32_t code : cases)
        RegisterLayoutFactory(code, nullptr);
}

} // namespace

#include "TableTestSupport.h"
#include "platform/ChemicalName.h"
#include "platform/CompoundImage.h"
#include "platform/FieldDefinition.h"
#include "platform/FieldRegistry.h"
#include "platform/SimpleTable.h"
#include "platform/TableRecord.h"

namespace {

ErrCode Convert(Layout& l, const std::string& value, std::uint32_t requested, std::string& out,
                std::uint32_t* outType = nullptr) {
    // The type goes in as the requested one, and a conversion may replace it with the type it
    // really delivers. outType receives it even when the conversion fails.
    std::uint32_t t = requested;
    ErrCode err = l.ConvertValue(value, requested, t, out);
    if (outType) *outType = t;
    return err;
}

TEST(ColumnLayoutsTest, FormulaTextParses) {
    struct Case {
        const char* text;
        bool ok;
        const char* formula;
    };
    // Counts of the same symbol are added up: CH3 CH2 OH has 3 + 2 + 1 = 6 H and gives C2H6O.
    // Symbols come out in alphabetical order, so NaCl becomes ClNa. A factor after a star stays in
    // the text as *2 and is not multiplied in. A run of two plus signs is accepted while one of
    // four is refused.
    const std::vector<Case> cases = {
        {"CH3 CH2 OH", true, "C2H6O"},
        {"H2O 2", true, "H4O2"},     // a blank with a count multiplies what came before
        {"C6H6 ++", true, "C6H6+2"}, // a run of "+" is one "+" counted by the run's length
        {"NaCl", true, "ClNa"},
        {"C0H4", true, "CH4"}, // a count of 0 counts as 1
        {"Fe2 O3 *2 -", true, "Fe2O3*2-"},
        {"", true, ""},
        {"C6h6", false, ""},
        {"2H", false, ""},   // digits without a symbol
        {"Abcd", false, ""}, // a token of more than three characters
        {"C ++++", false, ""},
        {"C4H10;", false, ""},
        {"C99999999999", false, ""}, // beyond any real count
        {"C999999 999999", false, ""},
    };
    for (const Case& c : cases) {
        ResetStoredError();
        std::string formula = "old";
        ErrCode err = ParseFormulaText(c.text, formula);
        if (c.ok) {
            EXPECT_EQ(err, 0) << c.text;
            EXPECT_EQ(formula, c.formula) << c.text;
        } else {
            EXPECT_EQ(err, kErrStored) << c.text;
            EXPECT_EQ(GetStoredError().code, 1804) << c.text;
            EXPECT_EQ(GetStoredError().text, "the specified text does not describe a molecular formula")
                << c.text;
            EXPECT_EQ(formula, "old") << c.text;
        }
    }
}

// Builds a six-byte formula entry: a length byte, the letters filled with zeros up to offset 4,
// then a 16-bit count. "C" with 2 is 01 43 00 00 02 00 on a little-endian machine.
std::string Entry(const char* letters, std::int16_t count) {
    std::string e(1, static_cast<char>(std::strlen(letters)));
    e += letters;
    e.resize(4, '\0');
    e.append(reinterpret_cast<const char*>(&count), 2);
    return e;
}

TEST(ColumnLayoutsTest, FormulaValuesConvertWithinTheirLength) {
    FormulaLayout l(1, nullptr, nullptr);
    struct Case {
        const char* what;
        std::string value;
        ErrCode err;
        std::string text;
    };
    // A formula value is either plain text or a run of six-byte entries. Two bytes after a whole
    // entry, or a letter count of 0 or 4 where one to three fit, make the value bad data.
    const std::vector<Case> cases = {
        {"parsed text", "C2H6O", 0, "C2H6O"},
        {"empty", "", 0, "-"},
        {"entries", Entry("C", 2) + Entry("H", 6) + Entry("O", 1), 0, "C2H6O"},
        {"three letters", Entry("Uuo", 3), 0, "Uuo3"},
        {"partial entry", Entry("C", 2) + "\x01H", ErrInvalidData(), ""},
        {"entry says four letters", Entry("C", 2) + std::string("\x04HHHH\0", 6), ErrInvalidData(), ""},
        {"entry says no letters", Entry("C", 2) + std::string(6, '\0'), ErrInvalidData(), ""},
    };
    for (const Case& c : cases) {
        // Starts non-empty to show that a failed conversion clears its output, whereas
        // ParseFormulaText above leaves it alone.
        std::string out = "x";
        EXPECT_EQ(Convert(l, c.value, C("TEXT"), out), c.err) << c.what;
        EXPECT_EQ(out, c.text) << c.what;
    }
    std::string out;
    std::uint32_t type = 0;
    // A request for 'list' is answered with the formula's own type, reported through the type
    // argument, while 'long' on the next lines is refused.
    ASSERT_EQ(Convert(l, "CH4", C("list"), out, &type), 0);
    EXPECT_EQ(type, C("tFom"));
    EXPECT_EQ(out, "CH4");
    EXPECT_EQ(Convert(l, "CH4", C("long"), out), 1804);
    ASSERT_EQ(l.ParseText("CH3 CH3", out), 0);
    EXPECT_EQ(out, "C2H6");
}

TEST(ColumnLayoutsTest, ChemicalNamesStoreTheirBaseFirst) {
    struct Case {
        const char* name;
        std::string stored;
    };
    // The stored form is the base name without its first letter, a zero byte, then the prefixes
    // with that letter. "2-methylpropane" gives 12 + 1 + 3 = 16 bytes, and joining the part after
    // the zero to the part before it restores the name. A name without prefixes is split as well,
    // but one with fewer than two characters after its prefixes is kept whole. The literals are
    // broken after \0 because a digit there would become part of the escape.
    const std::vector<Case> cases = {
        {"2-methylpropane", std::string("ethylpropane\0"
                                        "2-m",
                                        16)},
        {"tert-butanol", std::string("utanol\0"
                                     "tert-b",
                                     13)},
        {"benzene", std::string("enzene\0"
                                "b",
                                8)},
        {"2R,3S-dibromobutane", std::string("ibromobutane\0"
                                            "2R,3S-d",
                                            20)}, // one locant of six
        {"1,1'-biphenyl", std::string("iphenyl\0"
                                      "1,1'-b",
                                      14)},
        {"Dihydronaphthalene", std::string("aphthalene\0"
                                           "Dihydron",
                                           19)}, // a listed prefix
        {"Tetrahydro-2-furanol", std::string("uranol\0"
                                             "Tetrahydro-2-f",
                                             21)},
        {"N", "N"},
        {"2-", "2-"},   // nothing but a locant
        {"2-x", "2-x"}, // one character after the prefixes
        {"", ""},
    };
    ChemicalNameLayout l(1, nullptr, nullptr);
    for (const Case& c : cases) {
        // The function and the layout's parser must agree, and the conversion to text must give
        // back the name exactly, capitals included.
        EXPECT_EQ(ChemicalNameToStored(c.name), c.stored) << c.name;
        std::string value, text;
        ASSERT_EQ(l.ParseText(c.name, value), 0);
        EXPECT_EQ(value, c.stored) << c.name;
        ASSERT_EQ(Convert(l, value, C("TEXT"), text), 0);
        EXPECT_EQ(text, c.name) << c.name;
    }
    std::string out;
    EXPECT_EQ(Convert(l, "x", C("tFom"), out), 1804);
}

bool FakeElements(std::string_view s) {
    return s == "C" || s == "Cl" || s == "Na";
}

TEST(ColumnLayoutsTest, WordsConvertToNamesFormulasAndSymbols) {
    WordLayout w(1, nullptr, nullptr);
    std::string out;
    // Converting a word to a name or formula gives the same bytes as parsing its text, and a bad
    // formula fails with the parser's stored error.
    ASSERT_EQ(Convert(w, "2-methylpropane", C("tCdT"), out), 0);
    EXPECT_EQ(out, std::string("ethylpropane\0"
                               "2-m",
                               16));
    ASSERT_EQ(Convert(w, "H2O 2", C("tFom"), out), 0);
    EXPECT_EQ(out, "H4O2");
    EXPECT_EQ(Convert(w, "H2o", C("tFom"), out), kErrStored);

    // Without a check function even a well-formed symbol is refused, because nothing can confirm
    // that the element exists.
    SetElementSymbolCheck(nullptr);
    EXPECT_EQ(Convert(w,
                      "\x02"
                      "Cl",
                      C("tSym"), out),
              1804); // no element table to ask
    SetElementSymbolCheck(&FakeElements);
    struct Case {
        std::string word;
        ErrCode err;
        std::string symbol;
    };
    // For a symbol the word is read as a length byte followed by letters, and what lies beyond the
    // length is ignored: 01 before "Cxyz" gives "C". A length of 0, one larger than the word
    // holds, or an empty word is refused before or without a match in the element check.
    const std::vector<Case> cases = {
        {"\x02"
         "Cl",
         0, "Cl"},
        {"\x01"
         "Cxyz",
         0, "C"},
        {"\x02"
         "Xe",
         1804, ""}, // no such element
        {"\x03"
         "Cl",
         1804, ""}, // the length byte counts past the word
        {std::string(1, '\0'), 1804, ""},
        {"", 1804, ""},
    };
    for (const Case& c : cases) {
        out = "x";
        EXPECT_EQ(Convert(w, c.word, C("tSym"), out), c.err) << c.word;
        if (!c.err) {
            EXPECT_EQ(out, c.symbol) << c.word;
        }
    }
    // The check function is shared state and is removed again for the tests that follow.
    SetElementSymbolCheck(nullptr);
}

std::string Long(std::int32_t v) {
    return std::string(reinterpret_cast<const char*>(&v), 4);
}

TEST(ColumnLayoutsTest, AtomTypeIndexesStoreTheSerialAndFinishAgainstTheTable) {
    AtomTypeIndexLayout l(1, nullptr, nullptr);
    HVWMemIO io;
    io.BeginWrite();
    std::uint32_t written = 0;
    // Of the three numbers just the first, the serial, is stored. The record holds 7, 0 and 7
    // again, so 99 and 98 are lost, and its size is 4 + 12 = 16.
    const std::string value = Long(7) + Long(99) + Long(98);
    ASSERT_EQ(l.WriteValue(*io.GetStorage(), value, written), 0);
    EXPECT_EQ(written, 16u);
    EXPECT_EQ(io.buffer, Long(12) + Long(7) + Long(0) + Long(7));
    std::string bytes = io.buffer;
    io.BeginRead(bytes);
    std::string back;
    ASSERT_EQ(l.ReadValue(*io.GetStorage(), back), 0);
    // The third number is not taken from the record but comes back as 0; it is filled in later,
    // when the whole table has been read.
    EXPECT_EQ(back, Long(7) + Long(0) + Long(0));
    std::string out;
    ASSERT_EQ(Convert(l, back, C("long"), out), 0);
    EXPECT_EQ(out, Long(7));
    EXPECT_EQ(Convert(l, back, C("TEXT"), out), 1804);
    EXPECT_EQ(l.ParseText("7", out), 1804);
    // A length of 2 that is too short for an index, a negative length, and a length of 40 with
    // four bytes behind it.
    for (const std::string& damaged : {Long(2) + "ab", Long(-4), Long(40) + Long(1)}) {
        HVWMemIO bad;
        bad.BeginRead(damaged);
        std::string v = "kept";
        EXPECT_NE(l.ReadValue(*bad.GetStorage(), v), 0);
        EXPECT_EQ(v, "kept");
    }
}

// A table whose 'tATI' column names records of the same table, written and read back.
TEST(ColumnLayoutsTest, AtomTypeIndexCellsNamingMissingRecordsAreEmptiedOnRead) {
    tabletest::Init();
    const std::uint32_t id = C("zATI");
    // Definitions are shared by the whole binary, so this one is added just when it is not there
    // yet.
    if (!FieldDefinitions().FindById(id))
        FieldDefinitions().Add(std::make_unique<FieldDefinition>("Type Index Col", id,
                                                                 FieldTypeList().FindFieldType(C("tATI"))));
    SimpleTable t;
    ASSERT_EQ(t.layouts.AddLayoutFor(*FieldDefinitions().FindById(id)), 0);
    for (std::int32_t target : {2, 5, 1}) { // record 2 names a serial no record has
        TableCell* cell = t.records.AddRecord()->AddCellFor(t.layouts[0]);
        std::string v = Long(target) + Long(0) + Long(0);
        ASSERT_EQ(cell->SetValue(C("tATI"), v.data(), v.size()), 0);
    }
    tabletest::MemWriter w;
    // The storage header comes before the table, and the reading side below must take it off first
    // in the same order.
    ASSERT_EQ(WriteStorageHeader(w.r(), kTableVersionWritten), 0);
    ASSERT_EQ(t.Write(w.r()), 0);
    tabletest::MemReader r(w.bytes(), 0);
    ASSERT_EQ(ReadStorageHeader(r.r(), 20577, 20586, 20579), 0);
    SimpleTable back;
    ASSERT_EQ(back.Read(r.r(), true), 0);
    ASSERT_EQ(back.records.records.size(), 3u);
    // The cell was read as 2, 0, 0; as record 2 exists in the table, the third number then becomes
    // 2. The second record named serial 5, which is missing, and so its value is emptied.
    EXPECT_EQ(back.records.records[0]->cells[0]->value, Long(2) + Long(0) + Long(2));
    EXPECT_EQ(back.records.records[1]->cells[0]->value, "");
    EXPECT_EQ(back.records.records[2]->cells[0]->value, Long(1) + Long(0) + Long(1));
}

TEST(ColumnLayoutsTest, NewTypesCreateTheirLayouts) {
    tabletest::Init();
    // The second code is the native form of the created layout. ST2D is the one that differs: its
    // layout keeps its value as ST3D, and so it counts as a picture too.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> cases = {
        {C("tATI"), C("tATI")}, {C("tCdT"), C("tCdT")}, {C("tFom"), C("tFom")},
        {C("ST3D"), C("ST3D")}, {C("ST2D"), C("ST3D")},
    };
    for (auto [code, native] : cases) {
        Layout* layout = nullptr;
        ASSERT_EQ(FieldTypeList().FindFieldType(code)->CreateLayout(layout, C("pxyz"), nullptr), 0);
        std::unique_ptr<Layout> owned(layout);
        EXPECT_EQ(layout->GetNativeType(), native) << code;
        EXPECT_EQ(layout->IsPicture(), native == C("ST3D")) << code;
    }
    Layout* s = nullptr;
    ASSERT_EQ(FieldTypeList().FindFieldType(C("ST2D"))->CreateLayout(s, C("pxyz"), nullptr), 0);
    std::unique_ptr<Layout> owned(s);
    // An ST2D column gets the structure layout, which hands its value over as a picture although
    // it stores it in another form.
    EXPECT_NE(dynamic_cast<StructureLayout*>(s), nullptr);
    EXPECT_EQ(s->GetTransferType(), C("PICT"));
}

} // namespace
