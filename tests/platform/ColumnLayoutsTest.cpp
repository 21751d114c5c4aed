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

constexpr std::uint32_t C(const char (&s)[5]) { return MakeFourCC(s); }

std::string Shorts(std::initializer_list<std::int16_t> v) {
    std::string s;
    for (std::int16_t x : v) s.append(reinterpret_cast<const char*>(&x), 2);
    return s;
}

std::string Dbl(double d) { return std::string(reinterpret_cast<const char*>(&d), 8); }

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
        std::string value;      // on success
        const char* message;    // stored message on failure
    };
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
        {"1 99999", 2, false, kErrStored, "", "this text does not contain properly formatted atom type numbers"},
    };
    for (const Case& c : cases) {
        AtomTypeNumLayout l(C("pATN"), nullptr, nullptr);
        l.SetShortAttribute(C("p#T#"), c.count);
        l.SetByteAttribute(C("pOT#"), c.ordered ? 1 : 0);
        std::string value = "old";
        ResetStoredError();
        EXPECT_EQ(l.ParseText(c.text, value), c.err) << c.text;
        if (c.err == 0) {
            EXPECT_EQ(value, c.value) << c.text;
        } else {
            EXPECT_EQ(value, "old") << c.text;
            EXPECT_EQ(GetStoredError().code, 1804) << c.text;
            EXPECT_EQ(GetStoredError().text, c.message) << c.text;
        }
    }
    AtomTypeNumLayout l(C("pATN"), nullptr, nullptr);
    EXPECT_EQ(Text(l, Shorts({1, 5, 5, 1})), "1-5-5-1");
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
    const std::vector<Case> cases = {
        {angle, "Pro-S", 0, "\xFF"},
        {angle, "dihedral", 0, std::string(1, '\0')},
        {angle, "Pro-R", 0, "\x01"},
        {angle, "Pro", 1804, ""},
        {bond, "Double", 0, "\x02"},
        {bond, "Delocalized", 0, "\x05"},
        {bond, "-", 1804, ""},  // shown for "no bond", never accepted as input
        {geo, "0 Ligand", 0, std::string(1, '\0')},
        {geo, "Tetrahedral", 0, "\x07"},
        {geo, "10 Ligands", 0, "\x10"},
        {geo, "Cubic", 1804, ""},
        {sym, "cl", 0, "\x02" "Cl"},
        {sym, "CL", 0, "\x02" "Cl"},
        {sym, "cla", 0, "\x03" "Cla"},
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
    EXPECT_EQ(Text(b, "\x04"), "-");
    std::uint32_t t = 0;
    std::string out;
    EXPECT_EQ(b.ConvertValue("\x09", C("TEXT"), t, out), 1804);
    EXPECT_EQ(b.ConvertValue("\x02", C("long"), t, out), 0);
    EXPECT_EQ(out, std::string("\x02\0\0\0", 4));
    GeometryLayout g(1, nullptr, nullptr);
    EXPECT_EQ(g.ConvertValue("\x11", C("TEXT"), t, out), 1804);
    EXPECT_EQ(g.ConvertValue("\x01", C("doub"), t, out), 1804);
}

// Each column's value written and read back.
TEST(ColumnLayoutsTest, StoredFormsRoundTrip) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<Layout>()> make;
        std::string value;
        std::size_t written;
        std::string readBack;  // empty: the value itself
    };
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
        {"symbol", [] { return std::make_unique<SymbolLayout>(1, nullptr, nullptr); }, "\x02" "Cl", 7, "Cl"},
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
            io.BeginRead(bytes + "tail");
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
    std::string beDouble;
    for (int k = 7; k >= 0; --k) beDouble += static_cast<char>(db[k]);
    const std::vector<Case> cases = {
        {[] { return std::make_unique<AtomTypeNumLayout>(1, nullptr, nullptr); },
         std::string("\0\0\0\x04\x01\x02\xFF\xFE", 8), Shorts({258, -2})},
        {[] { return std::make_unique<QualityLayout>(1, nullptr, nullptr); }, std::string("\0\0\0\x02\x01\x00", 6),
         Shorts({256})},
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
    const std::vector<std::string> inputs = {
        std::string("\xFF\xFF\xFF\xFF", 4),          // negative length
        std::string("\x00\x00\x00\x7F" "ab", 6),     // length far beyond the data
        std::string("\x05\x00\x00\x00" "ab", 6),     // length just beyond the data
        std::string("\x01\x00\x00\x00" "a", 5),      // too short for a 16-bit, colour or number value
        std::string("\x03\x00", 2),                  // truncated length
    };
    for (std::size_t m = 0; m < makers.size(); ++m) {
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            auto l = makers[m]();
            HVWMemIO io;
            io.BeginRead(inputs[i]);
            std::string value = "kept";
            ErrCode err = l->ReadValue(*io.GetStorage(), value);
            bool oneByteIsEnough = i == 3 && (m == 0 || m == 1 || m == 4);
            if (oneByteIsEnough) continue;
            EXPECT_NE(err, 0) << "layout " << m << " input " << i;
            EXPECT_EQ(value, "kept") << "layout " << m << " input " << i;
        }
    }
}

TEST(ColumnLayoutsTest, NumbersAndPatterns) {
    FormattedNumberLayout n(1, nullptr, nullptr);
    std::uint32_t t = 0;
    std::string out;
    EXPECT_EQ(Text(n, Dbl(2.5) + "2.50"), "2.50");  // stored length 12: the text part
    EXPECT_EQ(Text(n, Dbl(2.5)), "2.500");
    EXPECT_EQ(Text(n, ""), "");
    ASSERT_EQ(n.ConvertValue(Dbl(-7.9), C("long"), t, out), 0);
    EXPECT_EQ(out, std::string("\xF9\xFF\xFF\xFF", 4));
    ASSERT_EQ(n.ConvertValue(Dbl(1.5), C("fixd"), t, out), 0);
    EXPECT_EQ(out, std::string("\x00\x80\x01\x00", 4));
    EXPECT_EQ(n.ConvertValue(Dbl(1.5), C("cRGB"), t, out), 1804);
    EXPECT_EQ(n.ConvertValue("abc", C("doub"), t, out), ErrInvalidData());

    char oldSep = GetDecimalSeparator();
    SetDecimalSeparator(',');
    ASSERT_EQ(n.ParseText(" 1,75 A", out), 0);
    EXPECT_EQ(out, Dbl(1.75));
    SetDecimalSeparator(oldSep);
    ASSERT_EQ(n.ParseText("no number", out), 0);
    EXPECT_EQ(out, Dbl(0.0));

    PatternLayout p(1, nullptr, nullptr);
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
    ASSERT_EQ(cell.GetValueAs(C("****"), t, out), 0);  // the transfer form of a pattern is 'shor'
    EXPECT_EQ(t, C("shor"));
    EXPECT_EQ(out, Shorts({5}));
}

}  // namespace

namespace {

struct FakeModel : AtomIndexLabels {
    std::int32_t GetAtomCount() const override { return 3; }
    std::string GetAtomLabel(std::int32_t i) const override { return "C(" + std::to_string(i + 1) + ")"; }
    bool AtomsShareBond(std::int32_t a, std::int32_t b) const override { return a + 1 == b; }
};

std::string Longs(std::initializer_list<std::int32_t> v) {
    std::string s;
    for (std::int32_t x : v) s.append(reinterpret_cast<const char*>(&x), 4);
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
    ASSERT_EQ(l.ConvertValue(Longs({70000, 2}), C("tAT#"), t, out), 0);
    EXPECT_EQ(out, Shorts({4464, 2}));
    EXPECT_EQ(l.ConvertValue(Longs({1, 2}), C("long"), t, out), 1804);
    ASSERT_EQ(l.ConvertValue(Longs({5}), C("long"), t, out), 0);
    EXPECT_EQ(out, Longs({5}));
    // Stored form: a whole number of indexes, read back exactly.
    HVWMemIO io;
    io.BeginWrite();
    std::uint32_t written = 0;
    ASSERT_EQ(l.WriteValue(*io.GetStorage(), Longs({3, -1}) + "x", written), 0);
    EXPECT_EQ(written, 12u);
    std::string bytes = io.buffer;
    io.BeginRead(bytes);
    std::string back;
    ASSERT_EQ(l.ReadValue(*io.GetStorage(), back), 0);
    EXPECT_EQ(back, Longs({3, -1}));
}

}  // namespace

#include "platform/CFieldTypeListMgr.h"
#include "platform/FieldType.h"

namespace {

TEST(ColumnLayoutsTest, RegisteredTypesCreateTheirLayouts) {
    CFieldTypeListMgr list;
    list.BuildList();
    RegisterColumnLayouts();
    // Each of these types' layouts stores the type's own code as its native form.
    const std::vector<std::uint32_t> cases = {C("tAT#"), C("tAGT"), C("tBDO"), C("tGEO"), C("tPAT"), C("tQLT"),
                                              C("cRGB"), C("tSym"), C("TEXT"), C("tTX#"), C("tMAI")};
    for (std::uint32_t code : cases) {
        const std::uint32_t native = code;
        FieldType* type = list.FindFieldType(code);
        ASSERT_NE(type, nullptr) << code;
        Layout* layout = nullptr;
        ASSERT_EQ(type->CreateLayout(layout, C("pxyz"), nullptr), 0) << code;
        std::unique_ptr<Layout> owned(layout);
        EXPECT_EQ(layout->GetNativeType(), native) << code;
        EXPECT_EQ(layout->fieldType, type) << code;
    }
    // Leave the other tests of this binary with the plain layouts.
    for (std::uint32_t code : cases) RegisterLayoutFactory(code, nullptr);
}

}  // namespace
