/*
 * Checks the XML name tables against their rules and against fixed samples. The attribute table is
 * tried in both directions, tag to name and name to tag. A tag missing from it gets a generic name
 * made of "attrib" and four hex digits, which a separate function turns back into the tag. Lookups
 * that find nothing return 0, so 0 can never be a real attribute tag. The element table is checked
 * for its size, its tag range and the names it must leave out.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "exchange/xml/PLXMLAttributeNames.h"
#include "exchange/xml/PLXMLElementTags.h"

namespace {

TEST(AttributeNamesTest, TableHasEveryTagOnceInAscendingOrder) {
    const auto rows = PLXMLAttributeNameRows();
    ASSERT_EQ(rows.size(), 330u);
    std::set<std::string> names;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            EXPECT_LT(rows[i - 1].tag, rows[i].tag) << "row " << i;
        }
        // Attribute tags keep the high bit clear because element tags start at 0x8000, so one
        // 16-bit value tells the two kinds apart.
        EXPECT_EQ(rows[i].tag & 0x8000, 0) << rows[i].name;
        EXPECT_NE(rows[i].tag, 0);
        names.insert(rows[i].name);
    }
    // The set drops repeats, so equal sizes prove that no two tags share a name; otherwise the
    // lookup by name could return only one of them.
    EXPECT_EQ(names.size(), rows.size());
    // Every name maps back to its own tag.
    for (const PLXMLAttributeNameRow& row : rows) {
        EXPECT_EQ(PLXMLAttributeName(row.tag), row.name);
        EXPECT_EQ(PLXMLAttributeTag(row.name), row.tag) << row.name;
    }
}

TEST(AttributeNamesTest, SpotChecksOfTheTable) {
    const struct {
        std::uint16_t tag;
        const char* name;
    } cases[] = {
        {0x0001, "CreationUserName"},
        {0x000A, "Z"},
        {0x0200, "p"},
        {0x0201, "xyz"},
        {0x0437, "AS"},
        {0x0604, "B"},
        {0x0605, "E"},
        {0x0A87, "Class"},
        {0x0BC4, "TarvisktPSA"},
        {0x0824, "FixInPlaceExtent"},
        {0x1FF0, "SplitterPositions"},
        {0x1FF1, "PageDefinition"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PLXMLAttributeName(c.tag), c.name);
        EXPECT_EQ(PLXMLAttributeTag(c.name), c.tag);
    }
}

TEST(AttributeNamesTest, TagsWithoutNameUseTheGenericForm) {
    // The document's label and caption styles have no name of their own.
    EXPECT_EQ(PLXMLAttributeName(0x080A), "attrib080a");
    EXPECT_EQ(PLXMLAttributeName(0x080B), "attrib080b");
    EXPECT_EQ(PLXMLAttributeName(0x0A1F), "attrib0a1f");
    EXPECT_EQ(PLXMLAttributeName(0x0000), "attrib0000");
    EXPECT_EQ(PLXMLAttributeName(0xFFFF), "attribffff");
}

TEST(AttributeNamesTest, NameLookupIsExact) {
    EXPECT_EQ(PLXMLAttributeTag("P"), 0);
    EXPECT_EQ(PLXMLAttributeTag("name"), 0);
    EXPECT_EQ(PLXMLAttributeTag("Name "), 0);
    EXPECT_EQ(PLXMLAttributeTag(""), 0);
    // The table lookup does not take the generic form ...
    EXPECT_EQ(PLXMLAttributeTag("attrib0a1f"), 0);
}

TEST(AttributeNamesTest, GenericFormReadsBackToItsTag) {
    const struct {
        const char* name;
        std::uint16_t tag;
    } cases[] = {
        {"attrib0a1f", 0x0A1F},
        {"attrib0A1F", 0x0A1F},
        {"attrib080a", 0x080A},
        {"attrib7fff", 0x7FFF},
        {"attrib0000", 0},
        {"attrib0a1", 0},
        {"attrib0a1f0", 0},
        {"attrib0g1f", 0},
        {"Attrib0a1f", 0},
        {"attrib", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PLXMLGenericAttributeTag(c.name), c.tag) << c.name;
    // Every name the writer makes for a tag without a name reads back to that tag.
    for (unsigned tag = 1; tag <= 0xFFFF; ++tag) {
        const std::string name = PLXMLAttributeName(static_cast<std::uint16_t>(tag));
        // A table name that happened to start with "attrib" would be found by the table lookup and
        // is skipped here. The counter is wider than 16 bits so that the loop can pass 0xFFFF and
        // end.
        if (name.rfind("attrib", 0) == 0 && PLXMLAttributeTag(name) == 0) {
            ASSERT_EQ(PLXMLGenericAttributeTag(name), tag) << name;
        }
    }
}

TEST(AttributeNamesTest, ElementTableOfTheDialect) {
    const PLXMLElementTagMap& tags = PLXMLElementTags();
    EXPECT_EQ(tags.size(), 43u);
    EXPECT_EQ(PLXMLElementTagRows().size(), 43u);
    std::set<std::uint16_t> seen;
    for (const auto& [name, tag] : tags) {
        EXPECT_TRUE(tag >= 0x8000 && tag <= 0x802B) << name;
        seen.insert(tag);
    }
    // The range 0x8000 to 0x802B spans 44 values; 43 distinct tags leave exactly one gap, which
    // the next check places at 0x8012.
    EXPECT_EQ(seen.size(), 43u);
    EXPECT_EQ(seen.count(0x8012), 0u);
    const struct {
        const char* name;
        std::uint16_t tag;
    } cases[] = {{"PLXML", 0x8000},  {"n", 0x8004},        {"b", 0x8005},          {"t", 0x8006},
                 {"regnum", 0x800C}, {"sequence", 0x8013}, {"annotation", 0x802B}, {"rlogicitem", 0x802A}};
    for (const auto& c : cases) {
        ASSERT_TRUE(tags.count(c.name)) << c.name;
        EXPECT_EQ(tags.at(c.name), c.tag);
    }
    // Lookup is case-sensitive here too: "PLXML" is in the table and "plxml" is not.
    for (const char* handled : {"s", "fonttable", "colortable", "represent", "unknown", "plxml"})
        EXPECT_EQ(tags.count(handled), 0u) << handled;
}

} // namespace
