/*
 * Checks the XML reader of the drawing format by parsing short texts and looking at the object
 * tree, the tables and the errors that come out. Small helpers carry a document between XML text,
 * binary bytes and memory, so a round trip can be judged by comparing two strings. Where a test
 * must see what the parser hands to an object, a parser subclass creates recording objects
 * instead. Failure takes two forms: the parse returns 0 for XML that is not well-formed, while a
 * broken rule of the dialect arrives as an exception.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "exchange/base/PLXBinary.h"
#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/base/PLXGraphicObject.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/xml/PLXMLParser.h"
#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLWriter.h"

namespace {

// Collects the writer's whole output in a string, prologue included, so two documents can be
// compared by their text alone.
std::string WriteXml(const PLXDocument& document) {
    std::ostringstream out;
    WritePLXMLDocument(out, &document);
    return out.str();
}

// Parses the whole text as one buffer; null when the XML is not well-formed or the root is not a document.
std::unique_ptr<PLXDocument> ReadXml(const std::string& text) {
    PLXMLParser parser;
    if (!parser.ParseBuffer(text.data(), text.size(), true)) return nullptr;
    // Ownership has to leave the parser here, because the parser is destroyed on return. The
    // result is also null when the root is some other object.
    return parser.TakeDocument();
}

// Gathers the binary form in a memory sink; together with ReadBinary it lets the tests compare
// documents byte for byte without touching a file.
std::string WriteBinary(const PLXDocument& document) {
    PLXStringDataSink sink;
    WritePLXDocument(&document, sink);
    return sink.data;
}

std::unique_ptr<PLXDocument> ReadBinary(const std::string& bytes) {
    PLXMemoryDataSource source(bytes);
    return ReadPLXDocument(source, true);
}

// The message of the exception the parse throws, or "" when it throws none.
std::string ParseError(const std::string& text) {
    try {
        PLXMLParser parser;
        // The return value is ignored, so text that is merely not well-formed yields "" just like
        // text that parses; a message comes back only for a thrown exception.
        parser.ParseBuffer(text.data(), text.size(), true);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// Gives the child with this tag only if there is exactly one; none and several both give null, so
// a test that asserts the result also checks the count. The parent keeps ownership of the child.
const PLXObject* OnlyChild(const PLXObject& parent, std::uint16_t tag) {
    auto [begin, end] = parent.GetChildrenByTag(tag);
    if (begin == end || std::next(begin) != end) return nullptr;
    return begin->second;
}

// A text element that records what the reader hands it.
class RecordingObject : public PLXObject {
public:
    using PLXObject::PLXObject;
    // One name serves both tags that RecordingParser registers, 0x8006 and 0x8011, so it says
    // nothing about which element was read.
    std::string XMLElementName() const override { return "t"; }
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<RecordingObject>(*this); }
    void XMLAddStyledRun(const PLXString& run) override { runs.push_back(run); }
    void FinishReading() override { ++finished; }
    // Appends rather than assigns, because the text of one element can arrive in pieces, for
    // instance on either side of a child element.
    void XMLCharacterData(std::string_view text) override { characters += text; }

    std::vector<PLXString> runs;
    std::string characters;
    // A counter rather than a flag, so that a second call on the same object would show up as 2.
    int finished = 0;
};

// Has the signature the parser's factory expects. The id is a constructor argument, so it must be
// known before the object exists.
std::unique_ptr<PLXObject> CreateRecording(std::uint16_t tag, std::uint32_t id) {
    return std::make_unique<RecordingObject>(tag, id);
}

// Replaces the creators for tags 0x8006 and 0x8011, the elements "t" and "objecttag". Registration
// happens in the constructor, before anything can be parsed; other elements keep their usual
// classes.
class RecordingParser : public PLXMLParser {
public:
    RecordingParser() {
        Factory().Register(0x8006, &CreateRecording);
        Factory().Register(0x8011, &CreateRecording);
    }
};

// A small but complete drawing: both tables, a page with an attribute known only by its number, a
// fragment with two nodes and a bond, and styled text. The damage test below reuses it.
const char* const kSample =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
    "<!DOCTYPE PLXML SYSTEM \"plxml.dtd\" >\n"
    "<PLXML Name=\"Sample &amp; test\" BondLength=\"14.4\" LabelFont=\"3\" LabelSize=\"10\">"
    "<colortable><color r=\"1\" g=\"1\" b=\"1\"/><color r=\"0\" g=\"0\" b=\"0\"/>"
    "<color r=\"0.5\" g=\"0\" b=\"1\"/></colortable>"
    "<fonttable><font id=\"3\" charset=\"iso-8859-1\" name=\"Arial\"/></fonttable>"
    "<page id=\"1\" attrib0a1f=\"|x|01AB\" BoundingBox=\"0 0 540 720\">"
    "<fragment id=\"2\"><n id=\"3\" p=\"10 20\" Element=\"8\"/><n id=\"4\" p=\"30.5 20\"/>"
    "<b id=\"5\" B=\"3\" E=\"4\" Order=\"2\"/></fragment>"
    "<t id=\"6\" p=\"1 2\"><s font=\"3\" size=\"10\">CH</s><s font=\"3\" size=\"7.5\" face=\"32\">3</s></t>"
    "</page></PLXML>";

TEST(XmlReaderTest, DocumentRoundTripsThroughXml) {
    auto document = ReadXml(kSample);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->name.text, "Sample & test");
    EXPECT_EQ(document->bondLength, 943718); // 14.4 x 65536, truncated
    EXPECT_EQ(document->labelStyle.font, 3);
    // Sizes are held in twentieths of the unit used in the XML: 10 x 20 = 200.
    EXPECT_EQ(document->labelStyle.size, 200);
    ASSERT_EQ(document->colorTable.size(), 5u);
    // Two entries stand in the table before the three from the text, so the third colour lands at
    // index 4. Half intensity is 0.5 x 65535 = 32767.5, cut to 32767.
    EXPECT_EQ(document->colorTable.colors[4], (PLXColor{32767, 0, 65535}));
    ASSERT_EQ(document->fontTable.size(), 1u);
    // The charset name iso-8859-1 is stored as code page 1252.
    EXPECT_EQ(document->fontTable.fonts[0].charset, 1252u);

    const PLXObject* page = OnlyChild(*document, 0x8001);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->GetID(), 1u);
    const PLXAttribute* raw = page->attributes.Find(0x0A1F);
    ASSERT_TRUE(raw);
    // The |x| prefix marks a hex value, so the four digits 01AB become two bytes.
    EXPECT_EQ(raw->bytes, std::string("\x01\xAB", 2));
    const PLXObject* fragment = OnlyChild(*page, 0x8003);
    ASSERT_TRUE(fragment);
    EXPECT_EQ(
        std::distance(fragment->GetChildrenByTag(0x8004).first, fragment->GetChildrenByTag(0x8004).second),
        2);
    auto* node = dynamic_cast<const PLXGraphicObject*>(fragment->FindChildByID(4));
    ASSERT_TRUE(node);
    // Coordinates are fixed point with 16 fraction bits: 30.5 x 65536 = 1998848 and 20 x 65536 =
    // 1310720.
    EXPECT_EQ(node->position, (PLXPoint2D{1998848, 1310720}));

    // Written, read and written again: the same text.
    const std::string once = WriteXml(*document);
    auto again = ReadXml(once);
    ASSERT_TRUE(again);
    EXPECT_EQ(WriteXml(*again), once);
}

// Separates two cases. An element name without a tag is skipped with everything inside it, so the
// page within "unknown" does not surface. A name that has a tag but no class of its own becomes a
// PLXUnknownObject that keeps its id, attributes and children.
TEST(XmlReaderTest, ElementsTheDialectDoesNotKnow) {
    auto document = ReadXml("<PLXML><unknown><page id=\"7\"/></unknown><foo a=\"1\"><n/></foo>"
                            "<regnum id=\"9\" Name=\"x\"><page/></regnum></PLXML>");
    ASSERT_TRUE(document);
    // Only "regnum" is left; "unknown" and "foo" added nothing to the document.
    EXPECT_EQ(document->children.size(), 1u);
    const PLXObject* regnum = OnlyChild(*document, 0x800C);
    ASSERT_TRUE(regnum);
    EXPECT_TRUE(dynamic_cast<const PLXUnknownObject*>(regnum));
    EXPECT_EQ(regnum->GetID(), 9u);
    ASSERT_TRUE(regnum->attributes.Find(0x0008));
    EXPECT_EQ(regnum->attributes.Find(0x0008)->bytes, "x");
    EXPECT_EQ(regnum->children.size(), 1u);
    // The skipping covers the root too: a document inside an unknown root is not picked up, so the
    // result is null.
    EXPECT_FALSE(ReadXml("<foo><PLXML/></foo>")); // no root object at all
}

// The id stands third in the element, yet the object must be created with it, so the reader has to
// find it before it handles the other attributes.
TEST(XmlReaderTest, IdFirstAndEveryUnknownAttributeKept) {
    RecordingParser parser;
    const std::string text =
        "<PLXML><t Visible=\"no\" zeta=\"1\" id=\"12\" alpha=\"a&#10;b\" attrib7001=\"|x|00\"/>"
        "<t p=\"1 1\"/></PLXML>";
    ASSERT_TRUE(parser.ParseBuffer(text.data(), text.size(), true));
    ASSERT_TRUE(parser.GetDocument());
    auto [begin, end] = parser.GetDocument()->GetChildrenByTag(0x8006);
    ASSERT_EQ(std::distance(begin, end), 2);
    const PLXObject& first = *begin->second;
    EXPECT_EQ(first.GetID(), 12u);
    // A missing id reads as 0.
    EXPECT_EQ(std::next(begin)->second->GetID(), 0u);
    // Names without a tag are all kept, in document order, and never as tag 0.
    ASSERT_EQ(first.xmlAttributes.list.size(), 2u);
    EXPECT_EQ(first.xmlAttributes.list[0], (PLXXMLAttribute{"zeta", "1"}));
    // The character reference has become a real line feed by the time the value is stored.
    EXPECT_EQ(first.xmlAttributes.list[1], (PLXXMLAttribute{"alpha", "a\nb"}));
    EXPECT_FALSE(first.attributes.Find(0));
    ASSERT_TRUE(first.attributes.Find(0x7001));
    // A single zero byte must count as a value of length one, hence the explicit length instead of
    // a C string.
    EXPECT_EQ(first.attributes.Find(0x7001)->bytes, std::string(1, '\0'));
    ASSERT_TRUE(first.attributes.Find(0x0011)); // the recording object keeps even named tags raw
    EXPECT_EQ(first.attributes.Find(0x0011)->bytes, "no");
}

// Covers attributes in three situations: numbered ones written in hex, a named one on an object
// that does not interpret it, and one whose name has no tag at all.
TEST(XmlReaderTest, UnknownAttributesSurviveXmlAndBinary) {
    const std::string text = "<PLXML attrib7abc=\"|x|DEADBEEF\" vendorNote=\"kept\">"
                             "<page id=\"3\" attrib0a1f=\"|x|01AB\" Comment=\"raw on a page\">"
                             "<n id=\"4\" attrib04ff=\"|x|7F\" p=\"1 2\"/></page></PLXML>";
    auto document = ReadXml(text);
    ASSERT_TRUE(document);
    const std::string xml = WriteXml(*document);
    EXPECT_NE(xml.find(" vendorNote=\"kept\""), std::string::npos);
    EXPECT_NE(xml.find(" attrib7abc=\"|x|DEADBEEF\""), std::string::npos);

    // XML -> binary -> XML: every tagged attribute comes back; the binary form has no tag-0 frame.
    const std::string binary = WriteBinary(*document);
    auto fromBinary = ReadBinary(binary);
    ASSERT_TRUE(fromBinary);
    // The binary form drops this attribute, so it is put back by hand; otherwise the two XML texts
    // would differ for a reason that is expected.
    fromBinary->KeepXMLAttribute("vendorNote", "kept"); // names without a tag live in XML only
    EXPECT_EQ(WriteXml(*fromBinary), xml);

    // binary -> XML -> binary: byte for byte.
    auto fromXml = ReadXml(WriteXml(*fromBinary));
    ASSERT_TRUE(fromXml);
    // The re-added vendorNote does not disturb this comparison, since it leaves no trace in the
    // binary form.
    EXPECT_EQ(WriteBinary(*fromXml), binary);
}

// Takes a document built in memory through binary, XML and binary again. The bytes must match
// except for the one object that XML cannot express.
TEST(XmlReaderTest, BinaryDocumentWithUnknownAttributesRoundTrips) {
    PLXDocument document;
    document.attributes.Insert({0x7123, std::string("\x00\x01\x02", 3)});
    document.labelStyle = {5, 1, 240, 4};
    document.AddChild(PLXCreateStandardObject(0x8001, 8));
    document.AddChild(std::make_unique<PLXUnknownObject>(0x8012, 0)); // has no element of its own
    PLXObject* page = document.FindChildByID(8);
    ASSERT_TRUE(page);
    page->attributes.Insert({0x0A1F, "\xff\r\n"});
    // Text under a tag that otherwise holds a point: bytes of any content must travel unchanged.
    page->attributes.Insert({0x0200, "not a point"});
    // The baseline is a document that has already been read once, so both sides of the comparison
    // come from a reader rather than from hand-set fields.
    auto fromFile = ReadBinary(WriteBinary(document));
    ASSERT_TRUE(fromFile);
    const std::string binary = WriteBinary(*fromFile);

    auto viaXml = ReadXml(WriteXml(*fromFile));
    ASSERT_TRUE(viaXml);
    std::string expected = binary;
    // The unknown object is written as the element "unknown", which reads back as nothing.
    const std::string unknownFrame("\x12\x80\0\0\0\0\0\0", 8);
    const std::size_t at = expected.find(unknownFrame);
    ASSERT_NE(at, std::string::npos);
    // Cutting out just this frame shows that nothing else was lost on the way through XML.
    expected.erase(at, unknownFrame.size());
    EXPECT_EQ(WriteBinary(*viaXml), expected);
}

// An XML parser turns a literal line break or tab in an attribute value into a space, so these
// values survive only if the writer emits them as character references. Spaces at either end must
// stay as well.
TEST(XmlReaderTest, LineBreaksAndTabsInAttributesSurvive) {
    PLXDocument document;
    document.name = PLXString("line 1\r\nline 2\ttabbed\rend\n");
    document.comment = PLXString("  leading and trailing  ");
    document.KeepXMLAttribute("note", "a\r\n\tb");
    auto readBack = ReadXml(WriteXml(document));
    ASSERT_TRUE(readBack);
    EXPECT_EQ(readBack->name.text, document.name.text);
    EXPECT_EQ(readBack->comment.text, document.comment.text);
    EXPECT_EQ(readBack->xmlAttributes, document.xmlAttributes);
}

// Each "s" element reaches its parent as one string with at most one style run. The five cases
// vary which style attributes are present and what the text holds.
TEST(XmlReaderTest, StyledRuns) {
    RecordingParser parser;
    const std::string text =
        "<PLXML><fonttable><font id=\"3\" charset=\"iso-8859-1\" name=\"Arial\"/></fonttable>"
        "<t><s size=\"12\" face=\"1\" color=\"5\">a\nb</s>"
        "<s font=\"3\" size=\"7.5\" face=\"32\" color=\"4\">caf\xC3\xA9</s>"
        "<s font=\"65535\">x</s><s font=\"-1\">y</s><s><q>skipped</q>z</s></t></PLXML>";
    ASSERT_TRUE(parser.ParseBuffer(text.data(), text.size(), true));
    auto* t = dynamic_cast<const RecordingObject*>(OnlyChild(*parser.GetDocument(), 0x8006));
    ASSERT_TRUE(t);
    ASSERT_EQ(t->runs.size(), 5u);
    // A line feed in the content is stored as a carriage return.
    EXPECT_EQ(t->runs[0].text, "a\rb");
    // Size, face and colour are given, but without a font no style run is made.
    EXPECT_TRUE(t->runs[0].runs.empty());
    EXPECT_EQ(t->runs[1].text, "caf\xE9"); // back to the font's code page
    ASSERT_EQ(t->runs[1].runs.size(), 1u);
    // Start 0, font 3, face 32, size 7.5 x 20 = 150, colour 4.
    EXPECT_EQ(t->runs[1].runs[0], (PLXStyleRun{0, 3, 32, 150, 4}));
    // Font 65535 counts as no font, whereas -1 in the next case does make a run, and its font is
    // stored as 0xFFFF.
    EXPECT_TRUE(t->runs[2].runs.empty());
    ASSERT_EQ(t->runs[3].runs.size(), 1u);
    EXPECT_EQ(t->runs[3].runs[0].font, 0xFFFF);
    // Colour 3 is what a run gets when the element names none.
    EXPECT_EQ(t->runs[3].runs[0].color, 3);
    // The unknown "q" and its text are dropped, and the text after it still belongs to the run.
    EXPECT_EQ(t->runs[4].text, "z");
    EXPECT_EQ(t->finished, 1);
    // Text inside "s" goes only to XMLAddStyledRun and is not delivered a second time as plain
    // character data.
    EXPECT_TRUE(t->characters.empty());

    // An "s" with no object around it is dropped.
    PLXMLParser lone;
    EXPECT_TRUE(lone.ParseString("<s font=\"1\">text</s>"));
    EXPECT_FALSE(lone.GetDocument());
}

// A root that is not a document is still a full object: it is finished once and gets its text,
// joined here across the child element. The document accessors give null for it, and TakeDocument
// leaves it with the parser.
TEST(XmlReaderTest, RootFinishReadingAndCharacterData) {
    RecordingParser parser;
    ASSERT_TRUE(parser.ParseString("<objecttag>one <b B=\"1\" E=\"2\"/>two</objecttag>"));
    auto* root = dynamic_cast<const RecordingObject*>(parser.Root());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->finished, 1);
    EXPECT_EQ(root->characters, "one two");
    EXPECT_FALSE(parser.GetDocument());
    EXPECT_FALSE(parser.TakeDocument());
    EXPECT_TRUE(parser.Root()); // kept by the parser
}

// Missing colour parts read as 0, parts above 1 are held at the maximum (2 gives 65535), and an
// unknown element between two colours takes no slot. A font with a charset that is not recognised
// stays in the table with charset 0.
TEST(XmlReaderTest, ColourAndFontTables) {
    auto document = ReadXml("<PLXML><colortable><color r=\"0.5\" g=\"2\"/><other/><color b=\"1\" x=\"7\"/>"
                            "</colortable><fonttable><font id=\"1\" charset=\"x-mac-roman\" name=\"Times\"/>"
                            "<font charset=\"nonsense\"/></fonttable></PLXML>");
    ASSERT_TRUE(document);
    ASSERT_EQ(document->colorTable.size(), 4u);
    EXPECT_EQ(document->colorTable.colors[2], (PLXColor{32767, 65535, 0}));
    EXPECT_EQ(document->colorTable.colors[3], (PLXColor{0, 0, 65535}));
    ASSERT_EQ(document->fontTable.size(), 2u);
    EXPECT_EQ(document->fontTable.fonts[0], (PLXFontTableEntry{1, 10000, "Times"}));
    EXPECT_EQ(document->fontTable.fonts[1], (PLXFontTableEntry{0, 0, ""}));
}

// An entry needs both an attribute name and an object id; the two incomplete elements on the node
// are dropped. The name may also be the numbered form, and object -1 is stored as 0xFFFFFFFF.
TEST(XmlReaderTest, RepresentedProperties) {
    auto document = ReadXml("<PLXML><page><represent attribute=\"Weight\" object=\"5\"/>"
                            "<n id=\"2\"><represent attribute=\"Formula\" object=\"-1\"/>"
                            "<represent attribute=\"attrib0a1f\" object=\"6\"/><represent object=\"7\"/>"
                            "<represent attribute=\"Weight\"/></n></page></PLXML>");
    ASSERT_TRUE(document);
    const PLXObject* page = OnlyChild(*document, 0x8001);
    ASSERT_TRUE(page);
    auto* node = dynamic_cast<const PLXGraphicObject*>(page->FindChildByID(2));
    ASSERT_TRUE(node);
    const std::vector<PLXRepresentEntry> expected = {{0xFFFFFFFFu, 0x0503}, {6, 0x0A1F}};
    EXPECT_EQ(node->represents, expected);
}

// These texts are well-formed XML, so the failure can only come from the dialect's rules and must
// arrive as an exception with exactly this message. The last value is a single byte where 120 are
// required.
TEST(XmlReaderTest, ErrorsOfTheDialect) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"<PLXML><page><colortable/></page></PLXML>", "colortable not contained in a document"},
        {"<PLXML><page><fonttable/></page></PLXML>", "fonttable not contained in a document"},
        {"<colortable/>", "colortable not contained in a document"},
        {"<PLXML attrib0a1f=\"|x|ABC\"/>", "hex strings must have an even number of characters"},
        {"<PLXML MacPrintInfo=\"00\"/>", "print record must be exactly 120 bytes"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseError(c.text), c.message) << c.text;
}

TEST(XmlReaderTest, DamagedAndTruncatedXmlFailsCleanly) {
    auto document = ReadXml(kSample);
    ASSERT_TRUE(document);
    const std::string text = WriteXml(*document);
    // Every strict prefix is not a whole document: the parse fails (or a class rejects a cut value).
    for (std::size_t length = 0; length < text.size(); ++length) {
        const std::string cut = text.substr(0, length);
        try {
            PLXMLParser parser;
            EXPECT_EQ(parser.ParseBuffer(cut.data(), cut.size(), true), 0) << length;
            EXPECT_NE(parser.GetErrorCode(), 0);
            EXPECT_GE(parser.GetCurrentLineNumber(), 1u);
        } catch (const std::exception&) {
        }
    }
    // A damaged byte anywhere: either a clean failure or a document; never a crash.
    for (std::size_t at = 0; at < text.size(); at += 3) {
        for (char damage : {'<', '"', '\0', '&', '\xC3'}) {
            std::string bad = text;
            bad[at] = damage;
            try {
                PLXMLParser parser;
                // The explicit size carries a zero byte into the parser instead of ending the text
                // there.
                parser.ParseBuffer(bad.data(), bad.size(), true);
            } catch (const std::exception&) {
            }
        }
    }
    PLXMLParser parser;
    EXPECT_EQ(parser.ParseString("<PLXML>\n<page></PLXML>"), 0);
    EXPECT_EQ(parser.GetCurrentLineNumber(), 2u);
}

// Depth has to be limited for known objects, skipped elements and styled text alike. The test
// shows that 900 levels pass and 5000 are refused, without fixing the exact limit in between.
TEST(XmlReaderTest, NestingDepthIsCapped) {
    auto nested = [](const char* element, int depth) {
        std::string text = "<PLXML>";
        for (int i = 0; i < depth; ++i)
            text += std::string("<") + element + ">";
        for (int i = 0; i < depth; ++i)
            text += std::string("</") + element + ">";
        return text + "</PLXML>";
    };
    EXPECT_TRUE(ReadXml(nested("page", 900)));
    EXPECT_EQ(ParseError(nested("page", 5000)), "PLXML elements nested too deeply");
    EXPECT_EQ(ParseError(nested("foo", 5000)), "PLXML elements nested too deeply");
    EXPECT_EQ(ParseError(nested("s", 5000)), "PLXML elements nested too deeply");
}

TEST(XmlReaderTest, EntitiesAreNeverLoadedOrExpandedWithoutLimit) {
    const std::string dtd =
        "<?xml version=\"1.0\"?><!DOCTYPE PLXML [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>";
    {
        PLXMLParser parser;
        // XML forbids a reference to an external entity inside an attribute value, so this parse
        // fails outright.
        EXPECT_EQ(parser.ParseString((dtd + "<PLXML><page Comment=\"&x;\"/></PLXML>").c_str()), 0);
    }
    {
        PLXMLParser parser;
        // In element content the reference is allowed: the parse succeeds, and the entity adds no
        // text.
        EXPECT_EQ(parser.ParseString((dtd + "<PLXML><objecttag>&x;</objecttag></PLXML>").c_str()), 1);
        ASSERT_TRUE(parser.GetDocument());
        EXPECT_EQ(WriteXml(*parser.GetDocument()).find("root:"), std::string::npos);
    }
    // Each entity from b to i repeats the one before it ten times. Starting from ten characters,
    // the eight levels make i stand for 10 x 10^8, or a billion characters, so the parser must
    // refuse it rather than expand it.
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE PLXML [<!ENTITY a \"aaaaaaaaaa\">";
    for (char c = 'b'; c <= 'i'; ++c) {
        laughs += std::string("<!ENTITY ") + c + " \"";
        for (int i = 0; i < 10; ++i)
            laughs += std::string("&") + char(c - 1) + ";";
        laughs += "\">";
    }
    laughs += "]><PLXML Name=\"&i;\"/>";
    PLXMLParser parser;
    EXPECT_EQ(parser.ParseString(laughs.c_str()), 0);
}

// Number parsing takes the longest valid start of the text and ignores the rest; without one the
// result is 0. Values beyond the target type stop at its limits instead of wrapping.
TEST(XmlReaderTest, NumericValues) {
    EXPECT_EQ(PLXMLLeadingInt("  -12abc"), -12);
    EXPECT_EQ(PLXMLLeadingInt("+7"), 7);
    EXPECT_EQ(PLXMLLeadingInt("abc"), 0);
    EXPECT_EQ(PLXMLLeadingInt("99999999999999999999999"), INT32_MAX);
    EXPECT_EQ(PLXMLLeadingInt("-99999999999"), INT32_MIN);
    // Ids accept a signed spelling, because the writer prints large ids as negative numbers.
    EXPECT_EQ(PLXMLLeadingID("-1"), 0xFFFFFFFFu);
    EXPECT_EQ(PLXMLLeadingID("4294967295"), 0xFFFFFFFFu);
    EXPECT_EQ(PLXMLLeadingID("99999999999"), 0xFFFFFFFFu);
    EXPECT_DOUBLE_EQ(PLXMLLeadingNumber("1.5e3x"), 1500);
    EXPECT_DOUBLE_EQ(PLXMLLeadingNumber(" .5"), 0.5);
    EXPECT_DOUBLE_EQ(PLXMLLeadingNumber("2e"), 2);
    EXPECT_DOUBLE_EQ(PLXMLLeadingNumber("-."), 0);
    EXPECT_DOUBLE_EQ(PLXMLLeadingNumber("nan"), 0);
    // The comma ends the number, so it is not taken as a decimal separator.
    EXPECT_DOUBLE_EQ(PLXMLLeadingNumber("1,5"), 1);

    EXPECT_EQ(PLXMLScaledInt(1e300, 65536), INT32_MAX);
    EXPECT_EQ(PLXMLScaledInt(-1e300, 65536), INT32_MIN);
    EXPECT_EQ(PLXMLSaturateInt32(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(PLXMLSaturateUInt16(-5), 0);
    EXPECT_EQ(PLXMLSaturateUInt16(1e9), 65535);
    EXPECT_EQ(ParseCoordinate("-0.5"), -32768);
    // 1.00001 x 65536 is about 65536.66, and the fraction is cut off rather than rounded.
    EXPECT_EQ(ParseCoordinate("1.00001"), 65536);
    EXPECT_EQ(ParsePoint2D("1.5"), (PLXPoint2D{98304, 0}));
    EXPECT_EQ(ParsePoint3D("1 2 3 4"), (PLXPoint3D{65536, 131072, 196608}));
    PLXRect rect = ParseRectangle("1 0 3 2");
    // The text order is left, top, right, bottom, while the struct holds top, left, bottom, right;
    // "1 0 3 2" therefore fills it as 0, 1, 2, 3 in units of 65536.
    EXPECT_EQ(rect, (PLXRect{0, 65536, 131072, 196608}));
    // Reading stops at the first part that is not a number, so the 5 after it is not used.
    EXPECT_EQ(ParseRectangle("1e300 x 5"), (PLXRect{0, INT32_MAX, 0, 0}));
    // Starting at 9 shows that a missing second number is set to 0, not left alone.
    std::int32_t x = 9, y = 9;
    ParseIntPair("100", x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 0);
    EXPECT_TRUE(ParseXMLBool("yes"));
    EXPECT_TRUE(ParseXMLBool("true"));
    // Matching is case-sensitive and knows words only, so "1" is false as well.
    EXPECT_FALSE(ParseXMLBool("Yes"));
    EXPECT_FALSE(ParseXMLBool("1"));
    EXPECT_EQ(PLXMLRawValueBytes("|x|01aB"), std::string("\x01\xAB", 2));
    EXPECT_EQ(PLXMLRawValueBytes("plain"), "plain");
    EXPECT_THROW(PLXMLHexToBytes("abc"), std::runtime_error);

    // Out-of-range values in a document read as saturated numbers.
    auto document =
        ReadXml("<PLXML BoundingBox=\"1e300 -1e300 nan 5\" BondLength=\"-1e99\" LabelSize=\"1e9\"/>");
    ASSERT_TRUE(document);
    ASSERT_TRUE(document->boundingBox);
    EXPECT_EQ(document->boundingBox->left, INT32_MAX);
    EXPECT_EQ(document->boundingBox->top, INT32_MIN);
    EXPECT_EQ(document->bondLength, INT32_MIN);
    EXPECT_EQ(document->labelStyle.size, 65535);
}

} // namespace
