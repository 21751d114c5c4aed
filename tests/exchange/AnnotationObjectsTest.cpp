// Object tags, chemical properties and annotations: defaults, typed values, switches read from XML, lists and
// their bad lengths, style runs and non-ASCII texts.
#include "AnnotationTestSupport.h"
#include "exchange/annotation/PLXAnnotation.h"
#include "exchange/annotation/PLXChemicalProperty.h"
#include "exchange/annotation/PLXObjectTag.h"

using namespace annotest;
using plxtest::Bytes;

namespace {

// Both forms are compared whole, so a default that starts to be written, such as an angle or a
// switch, fails here.
TEST(AnnotationObjectsTest, NewObjectTagWritesTypeAndNameOnly) {
    auto tag = Make<PLXObjectTag>();
    EXPECT_EQ(Attrs(*tag), A("TagType", "Unknown") + A("Name", "unknown"));
    Bytes b;
    b.Attr(0x0D00, 2).U16(0).Attr(0x0008, 7).Raw("unknown");
    EXPECT_EQ(Frames(*tag), b.data);
    EXPECT_EQ(tag->XMLElementName(), "objecttag");
}

TEST(AnnotationObjectsTest, ObjectTagValueFollowsItsType) {
    // A long value of -5: "-5" in XML, FB FF FF FF in binary, and both read back by the type.
    auto tag = Make<PLXObjectTag>();
    // The type has to be read before the value: while it is unknown a value is skipped, as the
    // last block of this test shows.
    tag->XMLReadAttribute(0x0D00, "Long");
    tag->XMLReadAttribute(0x0D05, "-5");
    EXPECT_EQ(tag->longValue, -5);
    EXPECT_NE(Attrs(*tag).find(A("Value", "-5")), std::string::npos);
    const std::string frames = Frames(*tag);
    // Tag 0x0D05 and length 4 are stored low byte first. The explicit size 8 is needed because a
    // plain literal would end at its zero byte.
    EXPECT_NE(frames.find(std::string("\x05\x0D\x04\x00\xFB\xFF\xFF\xFF", 8)), std::string::npos);
    EXPECT_EQ(Read<PLXObjectTag>(frames)->longValue, -5);

    // A text value keeps its text and drops its runs; a double reads its eight bytes.
    Bytes b;
    // The length 14 is made up of a run count (2 bytes), one run of five 16-bit numbers (10 bytes)
    // and the two letters.
    b.Attr(0x0D00, 2).U16(3).Attr(0x0D05, 14).U16(1).U16(0).U16(3).U16(0).U16(200).U16(4).Raw("ab");
    auto text = Read<PLXObjectTag>(b.data);
    EXPECT_EQ(text->textValue, "ab");
    // Written back, the run count is 0 and the length shrinks to 2 + 2 = 4. The literal is split
    // before the letters because a and b are hex digits and would be taken into the escape.
    EXPECT_NE(Frames(*text).find(std::string("\x05\x0D\x04\x00\x00\x00"
                                             "ab",
                                             8)),
              std::string::npos);

    // A value of a type without values is not kept, and the next attribute still reads.
    Bytes none;
    // No type is given here. The three bytes still have to be consumed, or the reader would look
    // for the next header inside them.
    none.Attr(0x0D05, 3).Raw("xyz").Attr(0x0008, 1).Raw("n");
    auto untyped = Read<PLXObjectTag>(none.data);
    EXPECT_FALSE(untyped->textValue);
    EXPECT_EQ(untyped->name, "n");
    EXPECT_EQ(Attrs(*untyped).find("Value"), std::string::npos);
}

TEST(AnnotationObjectsTest, ObjectTagSwitchesReadOnlyYes) {
    struct Case {
        const char* tracking;
        const char* persistent;
        bool wantTracking, wantPersistent;
    };
    // A new tag has tracking off and persistence on, so the first row proves the read for tracking
    // and the other two prove it for persistence.
    const Case cases[] = {
        {"yes", "yes", true, true}, {"true", "true", false, false}, {"no", "no", false, false}};
    for (const Case& c : cases) {
        auto tag = Make<PLXObjectTag>();
        tag->XMLReadAttribute(0x0D03, c.tracking);
        tag->XMLReadAttribute(0x0D04, c.persistent);
        EXPECT_EQ(tag->tracking, c.wantTracking) << c.tracking;
        EXPECT_EQ(tag->persistent, c.wantPersistent) << c.persistent;
    }
    // Tracking is written as one byte 1, persistence only when off, as one byte 0.
    auto tag = Make<PLXObjectTag>();
    tag->tracking = true;
    tag->persistent = false;
    const std::string frames = Frames(*tag);
    // The ten bytes span both frames, so the search also fixes their order: 0x0D03 directly before
    // 0x0D04.
    EXPECT_NE(frames.find(std::string("\x03\x0D\x01\x00\x01\x04\x0D\x01\x00\x00", 10)), std::string::npos);
    auto back = Read<PLXObjectTag>(frames);
    EXPECT_TRUE(back->tracking);
    EXPECT_FALSE(back->persistent);
}

TEST(AnnotationObjectsTest, PositioningForms) {
    auto tag = Make<PLXObjectTag>();
    tag->XMLReadAttribute(0x0D06, "offset");
    tag->XMLReadAttribute(0x0D07, "45.5");
    tag->XMLReadAttribute(0x0D08, "3"); // a missing y counts as 0
    EXPECT_EQ(tag->positioning.type, 2);
    // Angles are 16.16 fixed point: 45.5 * 65536 = 2981888.
    EXPECT_EQ(tag->positioning.angle, 2981888);
    EXPECT_EQ(tag->positioning.offset, (PLXPoint2D{3 << 16, 0}));
    EXPECT_NE(Attrs(*tag).find(A("PositioningType", "offset") + A("PositioningAngle", "45.5") +
                               A("PositioningOffset", "3 0")),
              std::string::npos);

    Bytes bad;
    // A point is two coordinates of 4 bytes, so a length of 4 covers just one of them.
    bad.Attr(0x0D08, 4).U32(0);
    try {
        // The 9 is the object id the exception has to report. A plain EXPECT_THROW could not look
        // at its three fields, hence the try block.
        Read<PLXChemicalProperty>(bad.data, 9);
        ADD_FAILURE() << "a 4-byte offset was accepted";
    } catch (const invalid_plx_error& e) {
        EXPECT_EQ(e.objectID, 9u);
        EXPECT_EQ(e.objectTag, 0x8020);
        EXPECT_EQ(e.attribTag, 0x0D08);
    }
}

TEST(AnnotationObjectsTest, ChemicalPropertyLists) {
    auto property = Make<PLXChemicalProperty>();
    property->propertyTypes = {3, 7};
    EXPECT_EQ(Attrs(*property), A("ChemicalPropertyDisplayID", "0") + A("ChemicalPropertyType", " 3 7"));
    // Reading replaces the old {3, 7} and stops at the first text that is not a number: x ends the
    // list and 9 is lost, while -7 stays because the text form accepts negative values.
    property->XMLReadAttribute(0x0BB0, " 3 -7 x 9");
    EXPECT_EQ(property->propertyTypes, (std::vector<std::int32_t>{3, -7}));

    // Binary lists drop values that are negative as signed numbers.
    Bytes b;
    // 0xFFFFFFFF is -1 and 0x80000000 the lowest 32-bit number, so one list keeps 12 and the other
    // ends up empty.
    b.Attr(0x0B82, 8).U32(12).U32(0xFFFFFFFF).Attr(0x0BB0, 4).U32(0x80000000);
    auto read = Read<PLXChemicalProperty>(b.data);
    EXPECT_EQ(read->basisObjects, (std::vector<std::uint32_t>{12}));
    EXPECT_TRUE(read->propertyTypes.empty());

    struct Bad {
        std::uint16_t tag;
        const char* message;
    };
    for (const Bad& bad :
         {Bad{0x0BB0, "Bad property types attribute"}, Bad{0x0B82, "Bad basis objects attribute"}}) {
        Bytes frames;
        // Six bytes are one whole 4-byte value and half of another, which neither list accepts.
        frames.Attr(bad.tag, 6).U32(1).U16(0);
        try {
            Read<PLXChemicalProperty>(frames.data);
            ADD_FAILURE() << bad.message;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), bad.message);
        }
    }
    // A bad length leaves the list as it was.
    auto kept = Make<PLXChemicalProperty>();
    kept->propertyTypes = {1};
    PLXMemoryDataSource six(std::string(6, '\0'));
    // The attribute is read directly into an existing object, since Read would leave nothing to
    // inspect after a throw. For the list to survive, the length must be checked before the old
    // values are cleared.
    EXPECT_THROW(kept->ReadAttribute(six, 0x0BB0, 6), std::runtime_error);
    EXPECT_EQ(kept->propertyTypes, (std::vector<std::int32_t>{1}));
}

TEST(AnnotationObjectsTest, LongListsUseTheLongLength) {
    auto property = Make<PLXChemicalProperty>();
    property->basisObjects.assign(20000, 5); // 80000 bytes: beyond the plain 16-bit length
    const std::string frames = Frames(*property);
    // A 16-bit length of FF FF announces a 32-bit length after it: 80000 is 0x00013880, stored as
    // 80 38 01 00.
    EXPECT_NE(frames.find(std::string("\x82\x0B\xFF\xFF\x80\x38\x01\x00", 8)), std::string::npos);
    EXPECT_EQ(Read<PLXChemicalProperty>(frames)->basisObjects.size(), 20000u);
}

TEST(AnnotationObjectsTest, AnnotationRunsSurviveBinaryOnly) {
    auto annotation = Make<PLXAnnotation>();
    EXPECT_TRUE(annotation->keyword.empty());
    EXPECT_TRUE(annotation->content.empty());
    annotation->keyword.text = "Key";
    annotation->keyword.runs.push_back({0, 3, 1, 240, 4});
    auto binary = Read<PLXAnnotation>(Frames(*annotation));
    EXPECT_EQ(binary->keyword, annotation->keyword);

    // The XML attribute holds the bare text, so the run is gone in this form.
    EXPECT_EQ(Attrs(*annotation), A("Keyword", "Key"));
    auto fromXML = Make<PLXAnnotation>();
    // Starting from a keyword with a run shows that reading the attribute replaces the whole
    // string; a run left behind could point past the end of a shorter text.
    fromXML->keyword = annotation->keyword;
    fromXML->XMLReadAttribute(0x1500, "Key");
    EXPECT_EQ(fromXML->keyword, PLXString("Key"));
}

TEST(AnnotationObjectsTest, NonASCIITextsRoundTripThroughXML) {
    auto doc = std::make_unique<PLXDocument>();
    auto tag = Make<PLXObjectTag>(1);
    tag->name = "Caf\xE9"; // 8-bit text in the system code page
    tag->tagType = 3;
    // Type 3 above selects the text value. The escape ends before g because g is not a hex digit;
    // a letter from a to f there would change the byte.
    tag->textValue = "\xB5g";
    doc->AddChild(std::move(tag));
    auto property = Make<PLXChemicalProperty>(2);
    property->name = "\xC5ngstr\xF6m";
    doc->AddChild(std::move(property));

    const std::string xml = WriteXML(*doc);
    EXPECT_NE(xml.find("Caf\xC3\xA9"), std::string::npos); // UTF-8 in the file
    if (HaveXmllint()) {
        EXPECT_EQ(XmllintErrors(xml), "");
    }
    auto back = ReadXML(xml);
    // A failed read has to stop the test here, because the lines below dereference the document.
    ASSERT_TRUE(back);
    EXPECT_EQ(FirstChild<PLXObjectTag>(*back)->name, "Caf\xE9");
    EXPECT_EQ(FirstChild<PLXObjectTag>(*back)->textValue, "\xB5g");
    EXPECT_EQ(FirstChild<PLXChemicalProperty>(*back)->name, "\xC5ngstr\xF6m");
}

} // namespace
