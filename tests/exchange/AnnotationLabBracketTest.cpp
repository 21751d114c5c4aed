// TLC plates and spots, stoichiometry components and data, splitters, bracketed groups, bracket
// attachments, borders and R-logic items: defaults, the conditions of their attributes, the eight-digit
// doubles, value types and names, and the lengths the binary reader rejects.
#include "AnnotationTestSupport.h"
#include "exchange/annotation/PLXBorder.h"
#include "exchange/annotation/PLXBracketAttachment.h"
#include "exchange/annotation/PLXBracketedGroup.h"
#include "exchange/annotation/PLXCrossingBond.h"
#include "exchange/annotation/PLXRLogicItem.h"
#include "exchange/annotation/PLXSGComponent.h"
#include "exchange/annotation/PLXSGDatum.h"
#include "exchange/annotation/PLXSplitter.h"
#include "exchange/annotation/PLXTLCPlate.h"
#include "exchange/annotation/PLXTLCSpot.h"

using namespace annotest;
using plxtest::Bytes;

namespace {

TEST(AnnotationLabBracketTest, NewObjectsWriteTheirFixedAttributes) {
    struct Case {
        std::unique_ptr<PLXObject> object;
        std::string xml;
    };
    // Each row gives the exact XML of an untouched object. Most write zeros or empty texts for
    // attributes that are always present; the border is the exception and writes nothing.
    Case cases[] = {
        {Make<PLXTLCPlate>(),
         A("TopLeft", "0 0") + A("TopRight", "0 0") + A("BottomRight", "0 0") + A("BottomLeft", "0 0")},
        {Make<PLXTLCSpot>(), A("Rf", "0") + A("Width", "0") + A("Height", "0") + A("Tail", "0")},
        {Make<PLXSGComponent>(), A("Width", "0")},
        {Make<PLXSGDatum>(), A("SGDataValue", "0")},
        {Make<PLXSplitter>(), A("p", "0 0")},
        {Make<PLXBracketedGroup>(), A("RepeatCount", "2")},
        {Make<PLXBracketAttachment>(), A("GraphicID", "0")},
        {Make<PLXCrossingBond>(), A("BondID", "0") + A("InnerAtomID", "0")},
        {Make<PLXBorder>(), ""},
        {Make<PLXRLogicItem>(),
         A("RLogicGroup", "") + A("RLogicOccurrence", "") + A("RLogicIfThenGroup", "")},
    };
    for (Case& c : cases) {
        EXPECT_EQ(Attrs(*c.object), c.xml) << c.object->XMLElementName();
        // What the binary form holds reads back to the same frames.
        PLXObjectFactory factory;
        // Has to come before ReadObject, which makes its objects from the registered classes.
        PLXRegisterStandardObjects(factory);
        Bytes b;
        // A complete object in binary form: its tag, the ID 1, the attributes, then a zero tag
        // that ends it.
        b.U16(c.object->GetTag()).U32(1).Raw(Frames(*c.object)).U16(0);
        PLXMemoryDataSource source(b.data);
        EXPECT_EQ(Frames(*factory.ReadObject(source)), Frames(*c.object)) << c.object->XMLElementName();
    }
    // The bracketed group's repeat count is the eight bytes of 2.0.
    double two = 2.0;
    // Tag 0x0A28 with the length 8. The expected bytes are copied from memory, so the comparison
    // holds on a little-endian machine.
    EXPECT_EQ(Frames(*Make<PLXBracketedGroup>()),
              std::string("\x28\x0A\x08\x00", 4) + std::string(reinterpret_cast<const char*>(&two), 8));
}

TEST(AnnotationLabBracketTest, EightDigitDoublesStayWithTheirValues) {
    auto spot = Make<PLXTLCSpot>();
    spot->rf = 2.0 / 3.0;
    // 43690 / 65536 is 0.66665649, which six digits write as 0.666656. Had the precision of the
    // spot's own doubles carried over, two more digits would appear.
    spot->chainAngle = 43690; // a base double written after the spot's own: six digits again
    // The member was assigned directly and not through a reader, so the flag that marks it as
    // present is set by hand.
    spot->Set(PLXGraphicObject::kHasChainAngle);
    const std::string attrs = Attrs(*spot);
    EXPECT_NE(attrs.find(A("Rf", "0.66666667")), std::string::npos) << attrs;
    EXPECT_NE(attrs.find(A("ChainAngle", "0.666656")), std::string::npos) << attrs;

    auto plate = Make<PLXTLCPlate>();
    // A fraction of 0 is written once it has been assigned, while a new plate writes neither
    // fraction.
    plate->originFraction = 0;
    plate->solventFrontFraction = 1.0 / 7.0;
    // The two attributes are searched for as one string, so they must also stand next to each
    // other in this order.
    EXPECT_NE(Attrs(*plate).find(A("OriginFraction", "0") + A("SolventFrontFraction", "0.14285714")),
              std::string::npos);
    auto datum = Make<PLXSGDatum>();
    datum->value = 123456.789;
    // Eight significant digits in all, not eight decimals: 123456.789 keeps two places.
    EXPECT_EQ(Attrs(*datum), A("SGDataValue", "123456.79"));
}

TEST(AnnotationLabBracketTest, ValuesByDataTypeAndSwitches) {
    auto datum = Make<PLXSGDatum>();
    // The data type decides how the value is understood, so it is read first. With type 4 the "ab"
    // is kept as text; the datum below without a type takes the same value as a number and gets 0.
    datum->XMLReadAttribute(0x1200, "4");
    datum->XMLReadAttribute(0x1202, "ab");
    EXPECT_EQ(Attrs(*datum), A("SGDataType", "4") + A("SGDataValue", "ab"));
    auto back = Read<PLXSGDatum>(Frames(*datum));
    EXPECT_EQ(back->text, "ab");

    auto number = Make<PLXSGDatum>();
    number->XMLReadAttribute(0x1202, "ab");
    EXPECT_EQ(number->value, 0.0);

    auto component = Make<PLXSGComponent>();
    // A reference ID of 0 is left out, as the first test shows; any other is written after the
    // width.
    component->referenceID = 5;
    EXPECT_EQ(Attrs(*component), A("Width", "0") + A("ComponentReferenceID", "5"));

    auto plate = Make<PLXTLCPlate>();
    plate->XMLReadAttribute(0x0012, "no");
    // The flag has three states: not given, yes and no. Here it is present and false, and a false
    // one is not written.
    EXPECT_EQ(plate->transparent, std::optional<bool>(false));
    EXPECT_EQ(Attrs(*plate).find("Transparent"), std::string::npos);
    plate->XMLReadAttribute(0x0AA4, "true");
    EXPECT_TRUE(plate->showBorders);

    Bytes flags;
    // In the binary form a flag with no bytes and one holding a zero byte both mean true, whereas
    // the XML reader above respects "no".
    flags.Attr(0x0012, 0).Attr(0x0AA2, 1).U8(0).Attr(0x1203, 0); // presence alone, whatever the bytes
    auto read = Read<PLXTLCPlate>(flags.data);
    EXPECT_EQ(read->transparent, std::optional<bool>(true));
    EXPECT_TRUE(read->showOrigin);

    auto splitter = Make<PLXSplitter>();
    splitter->pageDefinition = 3;
    EXPECT_EQ(Attrs(*splitter), A("p", "0 0") + A("PageDefinition", "IDTerm"));
    Bytes page;
    // The page definition has two bytes more than its value needs. They must be skipped in full,
    // or the position that follows would be read from the wrong place.
    page.Attr(0x1FF1, 3).U8(6).U8(1).U8(1).Attr(0x0200, 8).U32(2 << 16).U32(1 << 16);
    auto split = Read<PLXSplitter>(page.data);
    EXPECT_EQ(split->pageDefinition, 6);
    // The binary 2D point stores its second coordinate first: the stored 2, 1 becomes the point 1,
    // 2.
    EXPECT_EQ(split->position, (PLXPoint2D{1 << 16, 2 << 16}));
}

TEST(AnnotationLabBracketTest, LengthsTheReaderRejects) {
    struct Case {
        std::uint16_t objectTag;
        std::uint16_t attribTag;
        std::uint16_t length;
    };
    // A 2D point and a double both take exactly 8 bytes. Longer values such as 12 or 16 are
    // refused like shorter ones, and so is a double with no bytes.
    const Case cases[] = {
        {0x801D, 0x0209, 4},  {0x801D, 0x020C, 12}, {0x8015, 0x0200, 4}, // corners, splitter position
        {0x801F, 0x0AB0, 4},  {0x801D, 0x0AA0, 0},  {0x8024, 0x1202, 2}, // doubles of another width
        {0x8017, 0x0A28, 16},
    };
    for (const Case& c : cases) {
        Bytes b;
        // The payload has the length it declares, so the object is well formed apart from that
        // length and the error can only come from the check on it.
        b.U16(c.objectTag).U32(4).Attr(c.attribTag, c.length).Raw(std::string(c.length, '\0')).U16(0);
        PLXMemoryDataSource source(b.data);
        PLXObjectFactory factory;
        PLXRegisterStandardObjects(factory);
        try {
            factory.ReadObject(source);
            ADD_FAILURE() << c.objectTag << " " << c.attribTag;
        } catch (const invalid_plx_error& e) {
            // The exception has to identify the place fully: the object's tag, the attribute's tag
            // and the object's ID.
            EXPECT_EQ(e.objectTag, c.objectTag);
            EXPECT_EQ(e.attribTag, c.attribTag);
            EXPECT_EQ(e.objectID, 4u);
        }
    }
}

TEST(AnnotationLabBracketTest, BracketNamesAndLists) {
    struct Case {
        std::uint16_t tag;
        const char* text;
        std::uint16_t want;
    };
    // Names must match in case as well: "monomer" and "flip" give 0 instead of the 4 and 2 of the
    // proper spelling.
    const Case cases[] = {
        {0x0A24, "Monomer", 4}, {0x0A24, "monomer", 0}, {0x0A25, "HeadToHead", 1},
        {0x0A26, "Flip", 2},    {0x0A26, "flip", 0},
    };
    for (const Case& c : cases) {
        auto group = Make<PLXBracketedGroup>();
        group->XMLReadAttribute(c.tag, c.text);
        // Picks the member that belongs to the row's tag. Whatever is neither 0x0A24 nor 0x0A25
        // falls through to the flip type, so a row with another tag needs a branch here.
        const std::uint16_t got = c.tag == 0x0A24   ? group->bracketUsage
                                  : c.tag == 0x0A25 ? group->repeatPattern
                                                    : group->flipType;
        EXPECT_EQ(got, c.want) << c.text;
    }
    auto group = Make<PLXBracketedGroup>();
    // The value is kept in memory but written under the fallback name, so reading that XML again
    // would not bring the 1 back as such.
    group->bracketUsage = 1; // no name of its own
    group->bracketedObjectIDs = {4, 5};
    EXPECT_EQ(Attrs(*group),
              A("BracketedObjectIDs", "4 5") + A("BracketUsage", "Unspecified") + A("RepeatCount", "2"));
    group->XMLReadAttribute(0x0A27, "7 8 nine 10");
    // The XML list replaces the 4 and 5 held before and ends at the first word that is not a
    // number, so the 10 after it is lost.
    EXPECT_EQ(group->bracketedObjectIDs, (std::vector<std::uint32_t>{7, 8}));

    // Binary lists append, a partial ID at the end is skipped and the next attribute still reads.
    Bytes b;
    // The second list is 6 bytes long: one ID of 4 bytes and 2 left over.
    b.Attr(0x0A27, 4).U32(1).Attr(0x0A27, 6).U32(2).U16(0xFFFF).Attr(0x0A29, 2).U16(3);
    auto read = Read<PLXBracketedGroup>(b.data);
    EXPECT_EQ(read->bracketedObjectIDs, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(read->componentOrder, 3);
}

TEST(AnnotationLabBracketTest, BordersAndRLogic) {
    Bytes b;
    b.Attr(0x0301, 2).U16(0).Attr(0x0A01, 1).U8(6);
    auto border = Read<PLXBorder>(b.data);
    // Color 0 is a real value here and is written, unlike the missing color of a new border, which
    // is not.
    EXPECT_EQ(border->color, std::optional<std::uint16_t>(0));
    EXPECT_EQ(Attrs(*border), A("LineType", "Bold Wavy") + A("color", "0"));

    auto dashedBold = Make<PLXBorder>();
    dashedBold->XMLReadAttribute(0x0A01, "Dashed Bold");
    dashedBold->XMLReadAttribute(0x0825, "left");
    dashedBold->XMLReadAttribute(0x0807, "0.5");
    EXPECT_EQ(dashedBold->lineType, 3);
    // The side was read before the line width but is written after it.
    EXPECT_EQ(Attrs(*dashedBold), A("LineType", "Dashed Bold") + A("LineWidth", "0.5") + A("Side", "left"));

    auto item = Make<PLXRLogicItem>();
    // The opposite of the plate's transparent flag, where "no" is respected: here the text is not
    // looked at.
    item->XMLReadAttribute(0x1402, "no"); // presence alone
    EXPECT_TRUE(item->restIsHydrogen);
    // Four frames of 4 bytes, each a tag with the length 0. The three texts are written even when
    // empty; the flag 0x1402 is there because it was set, and it comes last, after 0x1403.
    EXPECT_EQ(Frames(*item),
              std::string("\x00\x14\x00\x00\x01\x14\x00\x00\x03\x14\x00\x00\x02\x14\x00\x00", 16));
}

} // namespace
