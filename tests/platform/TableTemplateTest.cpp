#include "platform/TableTemplate.h"

#include <gtest/gtest.h>

#include <vector>

#include "compat/resources/Resources.h"
#include "platform/FieldDefinition.h"
#include "platform/FieldRegistry.h"
#include "platform/FieldType.h"
#include "platform/FourCC.h"
#include "platform/Layout.h"
#include "platform/SimpleTable.h"
#include "TableTestSupport.h"

namespace {

std::uint32_t C(const char (&s)[5]) { return MakeFourCC(s); }

void Put16(std::string& b, int v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& b, std::uint32_t v) {
    Put16(b, static_cast<int>(v & 0xFFFF));
    Put16(b, static_cast<int>(v >> 16));
}

std::string StringList(const std::vector<std::string>& items) {
    std::string b;
    Put16(b, static_cast<int>(items.size()));
    for (const auto& s : items) b += static_cast<char>(s.size()) + s;
    return b;
}

struct Column { std::uint32_t id, type; int caption, name; };

// A "LIST" template: record name item 1 of list 523, captions and names from list 522.
std::string Template(const std::vector<Column>& columns, int numberCount, int ordered) {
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
        Put16(b, 60), Put16(b, 0), Put16(b, 4), Put16(b, 1);
        Put32(b, c.id), Put32(b, C("TEXT")), Put32(b, c.type), Put32(b, 0), Put32(b, 0);
        Put16(b, 522), Put16(b, c.caption), Put16(b, 522), Put16(b, c.name);
    }
    return b;
}

std::string Entry(int id, const char (&code)[5]) {
    std::string b;
    Put16(b, id);
    b.append(code, 4);
    return b;
}

class TableTemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        tabletest::Init();
        saved_ = gFieldRegistry;
        gFieldRegistry = &registry_;
        strings522_ = StringList({"Atoms", "Actual", "Actual Measurement", "Optimal", "Optimal Measurement",
                                  "Quality", "Length", "Bond Length", "Bond Type", "Atom Types"});
        strings523_ = StringList({"Measurement", "Bond Length"});
        msr_ = Template({{C("pAMS"), C("tMAI"), 1, 1}, {C("pAct"), C("tTX#"), 2, 3},
                         {C("pOpt"), C("tTX#"), 4, 5}, {C("pQUL"), C("tQLT"), 6, 6}}, 0, 1);
        bdl_ = Template({{C("pAtN"), C("tAT#"), 9, 10}, {C("leng"), C("tTX#"), 7, 8}}, 2, 1);
        index_ = Entry(4, "cMSR") + Entry(10, "cBDL") + Entry(12, "cBAD");
        auto e = [](std::uint32_t type, int id, const char* name, const std::string& data) {
            return compat::res::ResourceEntry{type, static_cast<std::uint16_t>(id), name,
                                              reinterpret_cast<const unsigned char*>(data.data()),
                                              static_cast<std::uint32_t>(data.size()), nullptr};
        };
        entries_ = {e(C("STRI"), 522, nullptr, strings522_), e(C("STRI"), 523, nullptr, strings523_),
                    e(C("LIST"), 4, nullptr, msr_), e(C("LIST"), 10, nullptr, bdl_),
                    e(C("LIST"), 0, "LIST_HASH", index_)};
        compat::res::SetOverlay(entries_);
    }
    void TearDown() override {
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
    struct Want { std::uint32_t id; const char* label; const char* name; std::uint32_t type; };
    const Want want[] = {{C("pAMS"), "Atoms", "Atoms", C("tMAI")},
                         {C("pAct"), "Actual", "Actual Measurement", C("tTX#")},
                         {C("pOpt"), "Optimal", "Optimal Measurement", C("tTX#")},
                         {C("pQUL"), "Quality", "Quality", C("tQLT")}};
    ASSERT_EQ(t.layouts.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const Layout& l = *t.layouts[i];
        EXPECT_EQ(l.fieldId, want[i].id);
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
    tabletest::MemReader r(w.bytes(), 20585);
    ASSERT_EQ(back.Read(r.r(), false), 0);
    ASSERT_EQ(back.layouts.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        std::string a, b;
        t.layouts[i]->GetLabel(a);
        back.layouts[i]->GetLabel(b);
        EXPECT_EQ(a, b);
        EXPECT_EQ(back.layouts[i]->definition, t.layouts[i]->definition);  // matched to the registry
    }
    EXPECT_EQ(back.records.records.size(), 1u);
}

TEST_F(TableTemplateTest, SecondBuildReusesTheDefinitions) {
    SimpleTable a, b;
    ASSERT_EQ(CreateTableFromTemplate(a, C("cBDL")), 0);
    const std::size_t count = registry_.Count();
    ASSERT_EQ(CreateTableFromTemplate(b, C("cBDL")), 0);
    EXPECT_EQ(registry_.Count(), count);
    EXPECT_EQ(a.layouts[1]->definition, b.layouts[1]->definition);
    EXPECT_EQ(a.layouts[1]->definition->name, "Bond Length");
}

TEST_F(TableTemplateTest, LookupAndFailures) {
    EXPECT_EQ(LookupTableTemplateId(C("cMSR")), 4);
    EXPECT_EQ(LookupTableTemplateId(C("grup")), 0);
    SimpleTable t;
    EXPECT_NE(CreateTableFromTemplate(t, C("grup")), 0);
    EXPECT_NE(CreateTableFromTemplate(t, C("cBAD")), 0);  // listed, but no template resource
    EXPECT_TRUE(t.layouts.empty());
    struct Bad { const char* what; std::string bytes; };
    const Bad bad[] = {{"empty", ""},
                       {"short header", msr_.substr(0, 20)},
                       {"columns beyond the data", msr_.substr(0, msr_.size() - 1)}};
    for (const Bad& b : bad) {
        SimpleTable u;
        EXPECT_EQ(BuildTableFromTemplate(b.bytes, u), ErrInvalidData()) << b.what;
    }
    std::string missingText = msr_;
    missingText[24 + 30] = 99;  // caption item that list 522 lacks
    SimpleTable u;
    EXPECT_NE(BuildTableFromTemplate(missingText, u), 0);
}

}  // namespace
