// A corpus of documents that together hold every standard object kind: each goes binary -> XML -> binary
// without changing a byte, its XML is accepted by an outside XML parser, and every attribute in it is read by
// its object's class (none is left over as a kept raw value).
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "StructureTestSupport.h"
#include "exchange/drawing/PLXDocument.h"

namespace {

const char* const kCorpus[] = {"corpus_structures.xml", "corpus_drawings.xml", "corpus_annotations.xml"};

// Kept attributes the corpus holds on purpose: tags from here up are no attribute of any class.
constexpr std::uint16_t kFirstVendorTag = 0x7000;

std::string Load(const std::string& name) {
    std::ifstream in(std::string(VERANTH_TEST_DATA) + "/exchange/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every object's tag, and the objects with attributes that their class did not read.
void Walk(const PLXObject& object, std::set<std::uint16_t>& tags, std::vector<std::string>& leftOver) {
    tags.insert(object.GetTag());
    for (const auto& [tag, attribute] : object.attributes)
        if (tag < kFirstVendorTag)
            leftOver.push_back(object.XMLElementName() + " " + std::to_string(object.GetID()) +
                               ": attribute " + std::to_string(tag));
    for (const PLXXMLAttribute& a : object.xmlAttributes.list)
        leftOver.push_back(object.XMLElementName() + " " + std::to_string(object.GetID()) + ": " + a.name);
    for (const auto& [tag, child] : object.children)
        Walk(*child, tags, leftOver);
}

TEST(DocumentCorpusTest, BinaryThroughXmlIsByteIdentical) {
    std::set<std::uint16_t> tags;
    for (const char* name : kCorpus) {
        SCOPED_TRACE(name);
        const std::string source = Load(name);
        ASSERT_FALSE(source.empty());
        auto read = structtest::ReadXml(source);
        ASSERT_TRUE(read);
        std::vector<std::string> leftOver;
        Walk(*read, tags, leftOver);
        EXPECT_TRUE(leftOver.empty()) << ::testing::PrintToString(leftOver);

        const std::string binary = plxtest::WriteBinary(*read);
        auto fromBinary = plxtest::ReadBinary(binary);
        ASSERT_TRUE(fromBinary);
        const std::string xml = structtest::WriteXml(*fromBinary);
        auto fromXml = structtest::ReadXml(xml);
        ASSERT_TRUE(fromXml);
        EXPECT_EQ(plxtest::WriteBinary(*fromXml), binary);
        EXPECT_EQ(structtest::WriteXml(*fromXml), xml);
        STRUCTTEST_EXPECT_WELL_FORMED(xml);
    }
    // Every tag of the factory's standard classes is in the corpus.
    for (std::uint32_t tag = 0x8000; tag <= 0x802B; ++tag) {
        if (tag == 0x800C || tag == 0x8012) continue;
        EXPECT_TRUE(tags.count(static_cast<std::uint16_t>(tag))) << std::hex << tag;
    }
}

TEST(DocumentCorpusTest, BigEndianTwinReadsLikeTheCorpus) {
    // The structure corpus in the other byte order, written by tools/samples/exchange_big_endian.py: every
    // integer is swapped, so each attribute reader's byte order is tried on a whole document.
    const std::string twin = Load("corpus_structures_big_endian.plx");
    ASSERT_GT(twin.size(), 28u);
    ASSERT_EQ(twin.substr(8, 4), std::string("\x01\x02\x03\x04", 4));
    auto fromTwin = plxtest::ReadBinary(twin);
    ASSERT_TRUE(fromTwin);
    auto fromXml = structtest::ReadXml(Load("corpus_structures.xml"));
    ASSERT_TRUE(fromXml);
    EXPECT_EQ(plxtest::WriteBinary(*fromTwin), plxtest::WriteBinary(*fromXml));
    EXPECT_EQ(structtest::WriteXml(*fromTwin), structtest::WriteXml(*fromXml));
}

} // namespace
