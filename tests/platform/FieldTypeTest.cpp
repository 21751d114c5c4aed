/*
 * Checks the field types, the process-wide list that hands them out by four-character code, and
 * the registry of named field definitions built on them. A type is looked up in the list, creates
 * layouts that convert values, and is attached to definitions that can be written, read back and
 * matched. Matching weighs name, id and type compatibility to choose a registered definition or to
 * add a copy, and it reports whether values need converting. The fixture runs the shared
 * initialisation before each test, since the tests rely on the built-in types being in the list.
 */
#include "platform/FieldType.h"

#include <gtest/gtest.h>

#include "TableTestSupport.h"
#include "platform/CFieldTypeListMgr.h"
#include "platform/FieldDefinition.h"
#include "platform/FieldRegistry.h"
#include "platform/FourCC.h"
#include "platform/Layout.h"

using tabletest::MemReader;
using tabletest::MemWriter;

namespace {

// The parameter is an array of exactly five chars, so a literal that is not four characters plus
// its terminator does not compile.
std::uint32_t C(const char (&s)[5]) {
    return MakeFourCC(s);
}

class FieldTypeTest : public ::testing::Test {
protected:
    void SetUp() override { tabletest::Init(); }
};

TEST_F(FieldTypeTest, BuiltInSlotsHoldTheirCodesAndFormats) {
    struct Row {
        const char* code;
        const char* base;
        const char* value;
        const char* transfer;
    };
    // Rows are in slot order. Only ST2D has a base other than itself, namely ST3D, and only tPAT
    // and tQLT have a value format that differs from their transfer format.
    const Row rows[16] = {
        {"tATI", "tATI", "TEXT", "TEXT"}, {"tAT#", "tAT#", "TEXT", "TEXT"}, {"tAGT", "tAGT", "TEXT", "TEXT"},
        {"tBDO", "tBDO", "TEXT", "TEXT"}, {"tCdT", "tCdT", "TEXT", "TEXT"}, {"tTX#", "tTX#", "TEXT", "TEXT"},
        {"tFom", "tFom", "TEXT", "TEXT"}, {"tGEO", "tGEO", "TEXT", "TEXT"}, {"tMAI", "tMAI", "TEXT", "TEXT"},
        {"ST3D", "ST3D", "PICT", "PICT"}, {"tPAT", "tPAT", "shor", "tPAT"}, {"tQLT", "tQLT", "shor", "TEXT"},
        {"cRGB", "cRGB", "cRGB", "cRGB"}, {"ST2D", "ST3D", "PICT", "PICT"}, {"tSym", "tSym", "TEXT", "TEXT"},
        {"TEXT", "TEXT", "TEXT", "TEXT"}};
    // The rows hold plain pointers, which C cannot take, so the code is packed here with the first
    // character in the highest byte: "TEXT" becomes 0x54455854. The casts to an unsigned byte keep
    // a negative char from spreading into the upper bits.
    auto code = [](const char* s) {
        return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16) |
               (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint8_t(s[3]);
    };
    CFieldTypeListMgr& list = FieldTypeList();
    // At least 16 rather than exactly 16, because asking for an unknown code appends a placeholder
    // to this list.
    ASSERT_GE(list.Count(), 16u);
    for (std::size_t i = 0; i < 16; ++i) {
        SCOPED_TRACE(rows[i].code);
        FieldType* t = list.At(i);
        EXPECT_EQ(t->GetTypeCode(), code(rows[i].code));
        EXPECT_EQ(t->GetBaseTypeCode(), code(rows[i].base));
        EXPECT_EQ(t->GetValueFormat(), code(rows[i].value));
        EXPECT_EQ(t->GetTransferFormat(), code(rows[i].transfer));
        EXPECT_FALSE(t->IsSpecial());
        // Looking up the code must lead back to this very object, so two slots sharing a code
        // would fail here.
        EXPECT_EQ(list.FindFieldType(t->GetTypeCode()), t);
        Layout* layout = nullptr;
        // The layout comes back through the reference and belongs to the caller, hence the delete.
        // The assertion stops the test before a null layout is used.
        ASSERT_EQ(t->CreateLayout(layout, C("zzzz"), nullptr), 0);
        EXPECT_EQ(layout->fieldType, t);
        delete layout;
    }
}

TEST_F(FieldTypeTest, UnknownCodesGetOnePlaceholderEach) {
    CFieldTypeListMgr& list = FieldTypeList();
    // FindFieldType only searches and returns null for an unknown code, while GetFieldType adds a
    // placeholder that later searches find.
    EXPECT_EQ(list.FindFieldType(C("null")), nullptr);
    FieldType* a = list.GetFieldType(C("null"));
    EXPECT_EQ(list.FindFieldType(C("null")), a);
    // Counted once the null entry exists, so the two requests for qqQ1 must account for exactly
    // one new entry.
    const std::size_t count = list.Count();
    FieldType* b = list.GetFieldType(C("qqQ1"));
    EXPECT_EQ(list.GetFieldType(C("qqQ1")), b);
    EXPECT_EQ(list.Count(), count + 1);
    EXPECT_EQ(b->GetTypeCode(), C("qqQ1"));
    EXPECT_EQ(b->GetBaseTypeCode(), C("null"));
    // Starts non-empty to show that a placeholder clears the name and still reports success.
    std::string name = "x";
    EXPECT_EQ(b->GetTypeName(name), 0);
    EXPECT_EQ(name, "");

    Layout* layout = nullptr;
    ASSERT_EQ(b->CreateLayout(layout, C("zzzz"), nullptr), 0);
    std::uint32_t type = 0;
    std::string out;
    // A placeholder's layout passes bytes through unchanged for its native type, null, and refuses
    // a conversion to TEXT.
    EXPECT_EQ(layout->ConvertValue("abc", C("null"), type, out), 0);
    EXPECT_EQ(out, "abc");
    EXPECT_EQ(layout->ConvertValue("abc", C("TEXT"), type, out), ErrInvalidDataType());
    EXPECT_EQ(layout->GetNativeType(), C("null"));
    delete layout;
}

TEST_F(FieldTypeTest, Compatibility) {
    CFieldTypeListMgr& list = FieldTypeList();
    FieldType* text = list.FindFieldType(C("TEXT"));
    EXPECT_TRUE(FieldTypesCompatible(text, list.GetFieldType(C("tLTX"))));
    // Both types use TEXT as value and transfer format in the table above, so equal formats alone
    // do not make two types compatible.
    EXPECT_FALSE(FieldTypesCompatible(list.FindFieldType(C("tAGT")), list.FindFieldType(C("tBDO"))));
    EXPECT_TRUE(FieldTypesCompatible(list.FindFieldType(C("tAGT")), list.FindFieldType(C("tAGT"))));
}

TEST_F(FieldTypeTest, UniqueNamesAndCaseInsensitiveLookup) {
    FieldRegistry reg;
    FieldType* text = FieldTypeList().FindFieldType(C("TEXT"));
    reg.Add(std::make_unique<FieldDefinition>("Bond Length", C("uq01"), text));
    EXPECT_EQ(reg.FindByName("bond length"), reg.FindById(C("uq01")));
    // A name that nobody holds must come back without a number.
    FieldDefinition fresh("Nothing Like It", C("uq02"), text);
    reg.MakeUniqueName(fresh);
    EXPECT_EQ(fresh.name, "Nothing Like It");
    // This definition is never added. The taken name gets " 2", and the next one is registered
    // separately to force a second collision.
    FieldDefinition d("Bond Length", C("uq03"), text);
    reg.MakeUniqueName(d);
    EXPECT_EQ(d.name, "Bond Length 2");
    reg.Add(std::make_unique<FieldDefinition>("Bond Length 2", C("uq04"), text));
    FieldDefinition e("Bond Length", C("uq05"), text);
    reg.MakeUniqueName(e);
    // The number is appended to the last name tried, not to the first: "Bond Length" and "Bond
    // Length 2" are taken, so " 3" follows the latter.
    EXPECT_EQ(e.name, "Bond Length 2 3");
}

TEST_F(FieldTypeTest, DefinitionRoundTripAndTruncation) {
    FieldDefinition d("Structure", C("pStr"), FieldTypeList().FindFieldType(C("ST2D")));
    MemWriter w;
    ASSERT_EQ(d.Write(w.r()), 0);
    MemReader r(w.bytes(), 20585);
    FieldDefinition back;
    ASSERT_EQ(back.Read(r.r()), 0);
    EXPECT_EQ(back.name, "Structure");
    EXPECT_EQ(back.fieldId, C("pStr"));
    ASSERT_NE(back.type, nullptr);
    // The type was written as ST2D, whose base is ST3D, so this compares the base code and not the
    // type's own code.
    EXPECT_EQ(back.type->GetBaseTypeCode(), C("ST3D"));
    // Tries each proper prefix, from no bytes up to one short of the full length. Read must report
    // an error for all of them, so a definition cut off at the end is not accepted either.
    for (std::size_t n = 0; n < w.bytes().size(); ++n) {
        MemReader cut(w.bytes().substr(0, n), 20585);
        FieldDefinition partial;
        EXPECT_NE(partial.Read(cut.r()), 0) << n;
    }
}

TEST_F(FieldTypeTest, RegistryMatching) {
    FieldRegistry reg;
    CFieldTypeListMgr& list = FieldTypeList();
    FieldType* text = list.FindFieldType(C("TEXT"));
    FieldType* num = list.FindFieldType(C("tTX#"));
    FieldType* agt = list.FindFieldType(C("tAGT"));
    // Add takes ownership and returns a pointer to the stored definition, which the cases below
    // compare by identity.
    FieldDefinition* name = reg.Add(std::make_unique<FieldDefinition>("Name", C("mA01"), text));
    FieldDefinition* len = reg.Add(std::make_unique<FieldDefinition>("Length", C("mA02"), num));
    struct Case {
        const char* what;
        FieldDefinition d;
        FieldDefinition* expect;
        bool convert;
    };
    // In the third case the name belongs to mA01 but the id to mA02, and the id with its matching
    // type wins. In the fourth the id is unknown, so the name decides.
    const Case cases[] = {
        {"same name and id, same type", {"name", C("mA01"), text}, name, false},
        {"same name and id, other type: convert", {"Name", C("mA01"), agt}, name, true},
        {"name elsewhere, id matches compatible", {"Name", C("mA02"), num}, len, false},
        {"name compatible under other id", {"Length", C("mZ99"), num}, len, false},
        {"id known, name new, other type", {"Fresh", C("mA02"), agt}, len, true},
    };
    for (const Case& c : cases) {
        FieldDefinition* out = nullptr;
        // Starts as the opposite of the expected value, so a call that leaves the flag untouched
        // fails.
        bool convert = !c.convert;
        reg.MatchDefinition(c.d, nullptr, out, convert);
        EXPECT_EQ(out, c.expect) << c.what;
        EXPECT_EQ(convert, c.convert) << c.what;
    }
    // A name taken by an incompatible definition, no layout list: a renamed copy joins the registry.
    FieldDefinition* out = nullptr;
    bool convert = true;
    // "Length" is held by a tTX# definition and mA09 is unknown, so the copy keeps its id and
    // type, takes the next free name and needs no conversion.
    reg.MatchDefinition(FieldDefinition("Length", C("mA09"), agt), nullptr, out, convert);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->name, "Length 2");
    EXPECT_EQ(out->fieldId, C("mA09"));
    EXPECT_FALSE(convert);
    // Nothing known: a copy under the same name.
    reg.MatchDefinition(FieldDefinition("Brand New", C("mA10"), agt), nullptr, out, convert);
    // The argument was a temporary, so the result has to be the registry's own copy, found again
    // by its id.
    EXPECT_EQ(out, reg.FindById(C("mA10")));
    EXPECT_EQ(out->name, "Brand New");
}

} // namespace
