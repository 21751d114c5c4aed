/*
 * Checks that binary table templates, found by a four-character code, become tables with the right
 * columns, and that damaged ones are refused. Small helpers assemble little-endian string lists,
 * templates and an index of codes in memory; one fixture installs these as a resource overlay, the
 * other uses the templates that ship with the module. Both point the global field registry at a
 * fresh one for the length of a test, so definitions made in one test can't reach the next.
 * Finished tables are also written to memory, read back and compared, down to the identity of the
 * shared definitions.
 */
#include "platform/TableTemplate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "TableTestSupport.h"
#include "compat/resources/Resources.h"
#include "platform/FieldDefinition.h"
#include "platform/FieldRegistry.h"
#include "platform/FieldType.h"
#include "platform/FourCC.h"
#include "platform/Layout.h"
#include "platform/SimpleTable.h"

namespace {

// Taking the literal as an array of five characters makes a code that isn't four characters plus
// the terminating zero fail to compile.
std::uint32_t C(const char (&s)[5]) {
    return MakeFourCC(s);
}
// The code of a four-character text held in a table.
std::uint32_t Code(const char* s) {
    std::uint32_t v = 0;
    // The first character ends up in the highest byte: "LIST" gives 0x4C495354. Exactly four
    // characters are read without looking for a terminating zero, so the text must have that many.
    // The cast keeps a character above 0x7F from being sign-extended over the bytes already
    // shifted in.
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<unsigned char>(s[i]);
    return v;
}

// Appends the low 16 bits with the low byte first, whatever the byte order of the host: 522
// (0x020A) becomes 0A 02. Higher bits are dropped.
void Put16(std::string& b, int v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
}
// Low half before high half, which together with Put16 gives four little-endian bytes.
void Put32(std::string& b, std::uint32_t v) {
    Put16(b, static_cast<int>(v & 0xFFFF));
    Put16(b, static_cast<int>(v >> 16));
}

// Builds a 16-bit count, then the texts, each behind one length byte and without a terminating
// zero: {"ab", "c"} gives 02 00 02 'a' 'b' 01 'c'. A text may have at most 255 bytes, or its
// length byte would wrap.
std::string StringList(const std::vector<std::string>& items) {
    std::string b;
    Put16(b, static_cast<int>(items.size()));
    for (const auto& s : items)
        b += static_cast<char>(s.size()) + s;
    return b;
}

// caption and name are item numbers in list 522, counted from 1.
struct Column {
    std::uint32_t id, type;
    int caption, name;
};

// A "LIST" template: record name item 1 of list 523, captions and names from list 522.
std::string Template(const std::vector<Column>& columns, int numberCount, int ordered) {
    // The header takes 24 bytes and a column 36. The tests cut and patch templates by these
    // offsets, so they have to move along with a change here. The column count is at byte 6 and
    // again at 8, numberCount at 10 and ordered at 12.
    std::string b;
    Put32(b, 100);
    Put16(b, 100);
    Put16(b, static_cast<int>(columns.size()));
    Put16(b, static_cast<int>(columns.size()));
    Put16(b, numberCount);
    b += static_cast<char>(ordered);
    b += '\0';
    Put16(b, 523), Put16(b, 2), Put16(b, 523), Put16(b, 1), Put16(b, 0);
    for (const Column& c : columns) {
        // Within a column the id is at offset 8, the type at 16, the caption's list and item at 28
        // and 30, the name's at 32 and 34. The caption item of the first column is therefore byte
        // 24 + 30 = 54 of the template.
        Put16(b, 60), Put16(b, 0), Put16(b, 4), Put16(b, 1);
        Put32(b, c.id), Put32(b, C("TEXT")), Put32(b, c.type), Put32(b, 0), Put32(b, 0);
        Put16(b, 522), Put16(b, c.caption), Put16(b, 522), Put16(b, c.name);
    }
    return b;
}

// One six-byte index record: the id, low byte first, then the code in reading order. Template
// writes its codes through Put32 instead, where the characters come out reversed.
std::string Entry(int id, const char (&code)[5]) {
    std::string b;
    Put16(b, id);
    b.append(code, 4);
    return b;
}

// The overlay entries hold bare pointers into the strings kept here as members. Those strings must
// not change from the moment the entries are made until TearDown has removed the overlay.
class TableTemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        tabletest::Init();
        saved_ = gFieldRegistry;
        gFieldRegistry = &registry_;
        // The template columns pick their texts by position, with "Atoms" as item 1, "Actual" as 2
        // and "Actual Measurement" as 3. A text inserted anywhere but at the end shifts the items
        // behind it.
        strings522_ = StringList({"Atoms", "Actual", "Actual Measurement", "Optimal", "Optimal Measurement",
                                  "Quality", "Length", "Bond Length", "Bond Type", "Atom Types"});
        strings523_ = StringList({"Measurement", "Bond Length"});
        msr_ = Template({{C("pAMS"), C("tMAI"), 1, 1},
                         {C("pAct"), C("tTX#"), 2, 3},
                         {C("pOpt"), C("tTX#"), 4, 5},
                         {C("pQUL"), C("tQLT"), 6, 6}},
                        0, 1);
        bdl_ = Template({{C("pAtN"), C("tAT#"), 9, 10}, {C("leng"), C("tTX#"), 7, 8}}, 2, 1);
        // cBAD is listed with id 12, but entries_ has no LIST resource 12. That gives
        // LookupAndFailures a code that is found and then can't be loaded.
        index_ = Entry(4, "cMSR") + Entry(10, "cBDL") + Entry(12, "cBAD");
        // Wraps a string as a resource without copying it: pointer and size are taken at the call,
        // so the string has to be complete by then.
        auto e = [](std::uint32_t type, int id, const std::string& data, const char* typeName = nullptr) {
            return compat::res::ResourceEntry{type,
                                              static_cast<std::uint16_t>(id),
                                              nullptr,
                                              reinterpret_cast<const unsigned char*>(data.data()),
                                              static_cast<std::uint32_t>(data.size()),
                                              nullptr,
                                              typeName};
        };
        entries_ = {e(C("STRI"), 522, strings522_), e(C("STRI"), 523, strings523_), e(C("LIST"), 4, msr_),
                    e(C("LIST"), 10, bdl_), e(0, 1, index_, "LIST_HASH")};
        compat::res::SetOverlay(entries_);
    }
    void TearDown() override {
        // The overlay is removed while the strings behind its entries are still alive, and the
        // global pointer is put back before registry_ is destroyed.
        compat::res::SetOverlay({});
        gFieldRegistry = saved_;
    }

    FieldRegistry registry_;
    FieldRegistry* saved_ = nullptr;
    std::string strings522_, strings523_, msr_, bdl_, index_;
    std::vector<compat::res::ResourceEntry> entries_;
};

TEST_F(TableTemplateTest, MeasurementTemplateBuildsItsColumns) {
    SimpleTable t;
    ASSERT_EQ(CreateTableFromTemplate(t, C("cMSR")), 0);
    std::string recordName;
    t.layouts.GetRecordName(recordName);
    EXPECT_EQ(recordName, "Measurement");
    struct Want {
        std::uint32_t id;
        const char* label;
        const char* name;
        std::uint32_t type;
    };
    const Want want[] = {{C("pAMS"), "Atoms", "Atoms", C("tMAI")},
                         {C("pAct"), "Actual", "Actual Measurement", C("tTX#")},
                         {C("pOpt"), "Optimal", "Optimal Measurement", C("tTX#")},
                         {C("pQUL"), "Quality", "Quality", C("tQLT")}};
    // An ASSERT, because the loop below indexes the layouts and a shorter table would be read past
    // its end.
    ASSERT_EQ(t.layouts.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const Layout& l = *t.layouts[i];
        EXPECT_EQ(l.fieldId, want[i].id);
        // GetLabel has to yield a text even where the label field is empty: for "Atoms" the field
        // is empty and the text is the definition's name.
        std::string label;
        l.GetLabel(label);
        EXPECT_EQ(label, want[i].label);
        ASSERT_NE(l.definition, nullptr);
        EXPECT_EQ(l.definition->name, want[i].name);
        EXPECT_EQ(l.fieldType->GetTypeCode(), want[i].type);
        // A caption equal to the definition's name leaves the label empty.
        EXPECT_EQ(l.label.empty(), std::string(want[i].label) == want[i].name);
    }

    // Written and read back, the template-made table is the same.
    t.records.AddRecord()->MatchCellsToLayouts(t.layouts);
    tabletest::MemWriter w;
    ASSERT_EQ(t.Write(w.r()), 0);
    SimpleTable back;
    // The reader gets the version that MemWriter uses by default, so both sides work on the same
    // format.
    tabletest::MemReader r(w.bytes(), 20585);
    ASSERT_EQ(back.Read(r.r(), false), 0);
    ASSERT_EQ(back.layouts.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        std::string a, b;
        t.layouts[i]->GetLabel(a);
        back.layouts[i]->GetLabel(b);
        EXPECT_EQ(a, b);
        EXPECT_EQ(back.layouts[i]->definition, t.layouts[i]->definition); // matched to the registry
    }
    EXPECT_EQ(back.records.records.size(), 1u);
}

TEST_F(TableTemplateTest, SecondBuildReusesTheDefinitions) {
    SimpleTable a, b;
    ASSERT_EQ(CreateTableFromTemplate(a, C("cBDL")), 0);
    // Taken after the first build, so the comparison below measures only what the second build
    // adds, which must be nothing.
    const std::size_t count = registry_.Count();
    ASSERT_EQ(CreateTableFromTemplate(b, C("cBDL")), 0);
    EXPECT_EQ(registry_.Count(), count);
    // Compares pointers: both tables share one definition object instead of having two with the
    // same name.
    EXPECT_EQ(a.layouts[1]->definition, b.layouts[1]->definition);
    EXPECT_EQ(a.layouts[1]->definition->name, "Bond Length");
}

TEST_F(TableTemplateTest, LookupAndFailures) {
    EXPECT_EQ(LookupTableTemplateId(C("cMSR")), 4);
    EXPECT_EQ(LookupTableTemplateId(C("grup")), 0);
    SimpleTable t;
    EXPECT_NE(CreateTableFromTemplate(t, C("grup")), 0);
    EXPECT_NE(CreateTableFromTemplate(t, C("cBAD")), 0); // listed, but no template resource
    // t went through both failed calls, so a template that can't be loaded leaves the table
    // without columns.
    EXPECT_TRUE(t.layouts.empty());
    struct Bad {
        const char* what;
        std::string bytes;
    };
    // msr_ has 24 + 4 x 36 = 168 bytes. The first 20 don't make up a header; 167 hold a full
    // header that still announces four columns, the last of them one byte short.
    const Bad bad[] = {{"empty", ""},
                       {"short header", msr_.substr(0, 20)},
                       {"columns beyond the data", msr_.substr(0, msr_.size() - 1)}};
    for (const Bad& b : bad) {
        SimpleTable u;
        EXPECT_EQ(BuildTableFromTemplate(b.bytes, u), ErrInvalidData()) << b.what;
    }
    std::string missingText = msr_;
    // Replaces the low byte of the first column's caption item, turning 1 into 99 while the list
    // has ten items.
    missingText[24 + 30] = 99; // caption item that list 522 lacks
    SimpleTable u;
    EXPECT_NE(BuildTableFromTemplate(missingText, u), 0);
}

// The templates that ship with the module, built into tables of a fresh registry.
class ShippedTableTemplates : public ::testing::Test {
protected:
    // Sets no overlay, so the lookups reach the module's own resources.
    void SetUp() override {
        tabletest::Init();
        saved_ = gFieldRegistry;
        gFieldRegistry = &registry_;
    }
    void TearDown() override { gFieldRegistry = saved_; }

    FieldRegistry registry_;
    FieldRegistry* saved_ = nullptr;
};

TEST_F(ShippedTableTemplates, EveryCodeBuildsItsColumns) {
    struct Want {
        const char* code;
        int id;
        const char* recordName;
        std::vector<std::pair<const char*, const char*>> columns; // field id, type
        // numberCount and ordered are compared only where a column has type tAT#; in rows without
        // one they go unread.
        int numberCount;
        int ordered;
    };
    const Want want[] = {
        {"STRC", 8, "Substructure", {{"pnam", "tCdT"}, {"pMOD", "ST3D"}}, 0, 1},
        {"cMSR",
         4,
         "Measurement",
         {{"pAMS", "tMAI"}, {"pAct", "tTX#"}, {"pOpt", "tTX#"}, {"pQUL", "tQLT"}},
         0,
         1},
        {"cMSG", 5, "Message", {{"pMSG", "TEXT"}, {"pAMS", "tMAI"}}, 0, 0},
        {"cCRT",
         32,
         "Cartesian Coordinates",
         {{"pAtm", "tMAI"}, {"pXCo", "tTX#"}, {"pYCo", "tTX#"}, {"pZCo", "tTX#"}},
         0,
         1},
        {"cINR",
         33,
         "Internal Coordinates",
         {{"pAtm", "tMAI"},
          {"pPA1", "tMAI"},
          {"pPDi", "tTX#"},
          {"pPA2", "tMAI"},
          {"pPN1", "tTX#"},
          {"pPA3", "tMAI"},
          {"pPN2", "tTX#"},
          {"pPTy", "tAGT"}},
         0,
         1},
        {"GRUP", 34, "Group", {{"pnam", "tCdT"}, {"pRFI", "tTX#"}, {"flcl", "cRGB"}, {"pAMS", "tMAI"}}, 0, 1},
        {"cEle",
         6,
         "Element",
         {{"pEle", "tSym"}, {"pCov", "tTX#"}, {"flpt", "tPAT"}, {"flcl", "cRGB"}},
         0,
         1},
        {"cATT",
         7,
         "Atom Type",
         {{"pnam", "tCdT"},
          {"pEle", "tSym"},
          {"pVDW", "tTX#"},
          {"pAT#", "tTX#"},
          {"pQ  ", "tTX#"},
          {"pMRS", "tTX#"},
          {"pREC", "tATI"},
          {"pGEO", "tGEO"},
          {"p#2B", "tTX#"},
          {"p#3B", "tTX#"},
          {"p#DB", "tTX#"},
          {"pBDO", "tBDO"},
          {"pBDT", "tATI"}},
         0,
         1},
        {"cBDL",
         10,
         "Bond Length",
         {{"pAtN", "tAT#"}, {"leng", "tTX#"}, {"pQUL", "tQLT"}, {"pRFI", "tTX#"}},
         2,
         1},
        {"cBDA",
         11,
         "Bond Angle",
         {{"pAtN", "tAT#"}, {"pBA0", "tTX#"}, {"pQUL", "tQLT"}, {"pRFI", "tTX#"}},
         3,
         1},
        {"cRFE", 9, "Reference", {{"pRFI", "tTX#"}, {"pRFE", "TEXT"}}, 1, 1},
        {"cBDS",
         14,
         "Bond Stretching Parameter",
         {{"pAtN", "tAT#"},
          {"pFRC", "tTX#"},
          {"leng", "tTX#"},
          {"pBDD", "tTX#"},
          {"pQUL", "tQLT"},
          {"pRFI", "tTX#"}},
         2,
         1},
        {"cANG",
         15,
         "Angle Bending Parameter",
         {{"pAtN", "tAT#"},
          {"pFRC", "tTX#"},
          {"pBA0", "tTX#"},
          {"pBA1", "tTX#"},
          {"pBA2", "tTX#"},
          {"pQUL", "tQLT"},
          {"pRFI", "tTX#"}},
         3,
         1},
        {"cPIB",
         22,
         "Conjugated Pisystem Bond",
         {{"pAtN", "tAT#"}, {"pDFC", "tTX#"}, {"pDLN", "tTX#"}, {"pQUL", "tQLT"}, {"pRFI", "tTX#"}},
         2,
         1},
        {"cELC",
         23,
         "Electronegativity Adjustment",
         {{"pAtN", "tAT#"}, {"pJLN", "tTX#"}, {"pQUL", "tQLT"}, {"pRFI", "tTX#"}},
         3,
         1},
    };
    for (const Want& w : want) {
        SCOPED_TRACE(w.code);
        EXPECT_EQ(LookupTableTemplateId(Code(w.code)), w.id);
        std::string bytes;
        ASSERT_EQ(LoadTableTemplate(Code(w.code), bytes), 0);
        // The size must match exactly, with nothing behind the last column: four columns make 24 +
        // 4 x 36 = 168 bytes.
        EXPECT_EQ(bytes.size(), 24 + 36 * w.columns.size());
        // Byte 13, just behind the ordered flag, is set in cELC alone among these templates.
        EXPECT_EQ(static_cast<unsigned char>(bytes[13]), std::string(w.code) == "cELC" ? 1 : 0);
        SimpleTable t;
        ASSERT_EQ(CreateTableFromTemplate(t, Code(w.code)), 0);
        std::string recordName;
        t.layouts.GetRecordName(recordName);
        EXPECT_EQ(recordName, w.recordName);
        ASSERT_EQ(t.layouts.size(), w.columns.size());
        for (std::size_t i = 0; i < w.columns.size(); ++i) {
            const Layout& l = *t.layouts[i];
            EXPECT_EQ(l.fieldId, Code(w.columns[i].first)) << i;
            ASSERT_NE(l.definition, nullptr);
            EXPECT_FALSE(l.definition->name.empty()) << i;
            EXPECT_EQ(l.fieldType->GetTypeCode(), Code(w.columns[i].second)) << i;
            // The two header values reach the table as attributes of its tAT# columns: pAtN of
            // cBDA gets 3 and 1.
            if (l.fieldType->GetTypeCode() == C("tAT#")) {
                // Start values that no row expects, so a getter that reports success without
                // storing a value is noticed.
                std::int32_t n = -1;
                std::uint8_t ordered = 9;
                EXPECT_EQ(l.GetShortAttribute(C("p#T#"), n), 0);
                EXPECT_EQ(l.GetByteAttribute(C("pOT#"), ordered), 0);
                EXPECT_EQ(n, w.numberCount);
                EXPECT_EQ(ordered, w.ordered);
            }
        }
    }
    EXPECT_EQ(LookupTableTemplateId(C("grup")), 0);
}

TEST_F(ShippedTableTemplates, WritersTemplatesCarryTheirCaptionsAndNames) {
    // Compares exact texts, where EveryCodeBuildsItsColumns only asks that a definition's name
    // isn't empty.
    struct Want {
        const char* code;
        std::vector<std::pair<const char*, const char*>> columns;
    }; // caption, name
    const Want want[] = {
        {"GRUP", {{"Name", "Name"}, {"Ref #", "Reference Number"}, {"Color", "Color"}, {"Atoms", "Atoms"}}},
        {"cMSR",
         {{"Atoms", "Atoms"},
          {"Actual", "Actual Measurement"},
          {"Optimal", "Optimal Measurement"},
          {"Quality", "Quality"}}},
    };
    for (const Want& w : want) {
        SimpleTable t;
        ASSERT_EQ(CreateTableFromTemplate(t, Code(w.code)), 0);
        ASSERT_EQ(t.layouts.size(), w.columns.size());
        for (std::size_t i = 0; i < w.columns.size(); ++i) {
            std::string label;
            t.layouts[i]->GetLabel(label);
            EXPECT_EQ(label, w.columns[i].first) << w.code << i;
            EXPECT_EQ(t.layouts[i]->definition->name, w.columns[i].second) << w.code << i;
        }
    }
    // A name column's caption equals its definition's name: the label stays empty.
    SimpleTable g;
    ASSERT_EQ(CreateTableFromTemplate(g, C("GRUP")), 0);
    EXPECT_TRUE(g.layouts[0]->label.empty());
    EXPECT_EQ(g.layouts[0]->fieldType->GetTypeCode(), C("tCdT"));
    // The charge column's caption is the plus-minus sign, in the ANSI code page.
    SimpleTable a;
    ASSERT_EQ(CreateTableFromTemplate(a, C("cATT")), 0);
    // Index 4 is the column "pQ  ". The label is the single byte 0xB1; the same sign in UTF-8
    // would take two bytes and fail here.
    EXPECT_EQ(a.layouts[4]->label, "\xB1");
    EXPECT_EQ(a.layouts[4]->definition->name, "Charge");
}

TEST_F(ShippedTableTemplates, EveryTemplateRoundTripsThroughAStoredTable) {
    // These are the 15 codes of EveryCodeBuildsItsColumns; a template added there belongs here
    // too.
    const char* const codes[] = {"STRC", "cMSR", "cMSG", "cCRT", "cINR", "GRUP", "cEle", "cATT",
                                 "cBDL", "cBDA", "cRFE", "cBDS", "cANG", "cPIB", "cELC"};
    for (const char* c : codes) {
        SCOPED_TRACE(c);
        SimpleTable t;
        ASSERT_EQ(CreateTableFromTemplate(t, Code(c)), 0);
        t.records.AddRecord()->MatchCellsToLayouts(t.layouts);
        tabletest::MemWriter w;
        ASSERT_EQ(t.Write(w.r()), 0);
        SimpleTable back;
        tabletest::MemReader r(w.bytes(), 20585);
        ASSERT_EQ(back.Read(r.r(), false), 0);
        std::string a, b;
        t.layouts.GetRecordName(a);
        back.layouts.GetRecordName(b);
        EXPECT_EQ(a, b);
        ASSERT_EQ(back.layouts.size(), t.layouts.size());
        for (std::size_t i = 0; i < t.layouts.size(); ++i) {
            EXPECT_EQ(back.layouts[i]->fieldId, t.layouts[i]->fieldId);
            std::string shown, shownBack;
            t.layouts[i]->GetLabel(shown);
            back.layouts[i]->GetLabel(shownBack);
            EXPECT_EQ(shownBack, shown);
            // Reading must find the definition and type objects already in use, not make equal
            // copies, hence the pointer comparison.
            EXPECT_EQ(back.layouts[i]->definition, t.layouts[i]->definition);
            EXPECT_EQ(back.layouts[i]->fieldType, t.layouts[i]->fieldType);
        }
        // The same table written again gives the same bytes.
        back.records.records[0]->MatchCellsToLayouts(back.layouts);
        tabletest::MemWriter again;
        ASSERT_EQ(back.Write(again.r()), 0);
        // Byte equality also catches losses that the column checks above don't look at, such as
        // changed record data.
        EXPECT_EQ(again.bytes(), w.bytes());
    }
}

TEST_F(ShippedTableTemplates, DamagedTemplatesFailCleanly) {
    std::string bytes;
    ASSERT_EQ(LoadTableTemplate(C("cANG"), bytes), 0);
    // Every truncation: an error, or (for a cut at a column boundary with a lowered count) never a crash.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        // Even a cut right behind a whole column, such as 24 + 36 = 60 bytes, has to fail, since
        // the intact header still announces seven columns.
        SimpleTable t;
        EXPECT_NE(BuildTableFromTemplate(bytes.substr(0, n), t), 0) << n;
    }
    // Corrupted bytes anywhere: whatever the result, the build stays within the data.
    std::srand(7);
    // The fixed seed makes a failing round repeatable with the same C library. A round starts from
    // the intact bytes and changes up to three of them, as two hits may fall on one position.
    for (int round = 0; round < 2000; ++round) {
        std::string b = bytes;
        for (int k = 0; k < 3; ++k)
            b[static_cast<std::size_t>(std::rand()) % b.size()] = static_cast<char>(std::rand() & 0xFF);
        SimpleTable t;
        const ErrCode err = BuildTableFromTemplate(b, t);
        if (err == 0) {
            // An accepted template can't give more columns than the data has room for, here (276 -
            // 24) / 36 = 7.
            EXPECT_LE(t.layouts.size(), (b.size() - 24) / 36);
        }
    }
    // A column count beyond the data and a caption item that list 522 lacks.
    struct Bad {
        const char* what;
        std::size_t at;
        unsigned char value;
    };
    // Eight columns would need 24 + 8 x 36 = 312 bytes, but cANG has 276. The other two offsets
    // are the low bytes of the first column's caption item and name list.
    const Bad bad[] = {{"column count", 6, 8}, {"caption item", 24 + 30, 200}, {"name list", 24 + 32, 7}};
    for (const Bad& b : bad) {
        std::string d = bytes;
        d[b.at] = static_cast<char>(b.value);
        // Definitions left by the random rounds must not influence these cases. No table is alive
        // at this point, so none still refers to a definition being removed.
        registry_.Clear();
        SimpleTable t;
        EXPECT_NE(BuildTableFromTemplate(d, t), 0) << b.what;
    }
}

} // namespace
