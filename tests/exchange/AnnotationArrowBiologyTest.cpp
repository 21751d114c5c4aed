// Arrows and the biology classes: what new objects write, the conditions and forms of their attributes,
// names looked up exactly, 3D points, tagged texts and texts written as they stand.
#include "AnnotationTestSupport.h"
#include "exchange/annotation/PLXArrow.h"
#include "exchange/annotation/PLXBioShape.h"
#include "exchange/annotation/PLXCrossReference.h"
#include "exchange/annotation/PLXPlasmidMap.h"
#include "exchange/annotation/PLXPlasmidMarker.h"
#include "exchange/annotation/PLXPlasmidRegion.h"
#include "exchange/annotation/PLXSequence.h"

using namespace annotest;
using plxtest::Bytes;

namespace {

// Attributes at their defaults are left out of both forms. The values checked here are the ones a
// reader must assume when an attribute is missing.
TEST(AnnotationArrowBiologyTest, NewArrowWritesNothingOfItsOwn) {
    auto arrow = Make<PLXArrow>();
    EXPECT_EQ(Frames(*arrow), "");
    EXPECT_EQ(Attrs(*arrow), "");
    EXPECT_EQ(arrow->headEnd, 1);
    EXPECT_EQ(arrow->equilibriumRatio, 100);
    EXPECT_EQ(arrow->fadePercent, 1000);
}

TEST(AnnotationArrowBiologyTest, ArrowNamesAndSizes) {
    struct Case {
        std::uint16_t tag;
        const char* text;
        int want;            // the member after reading
        const char* written; // its XML attribute afterwards, "" for none
    };
    // Angles are held in tenths and cut off, not rounded: 12.56 becomes 125 and is written as
    // 12.5. Numbers end at the first character that does not fit, so "12abc" gives 12. A ratio of
    // 100 is the default and vanishes, while a fade of 999 is one below its default and is
    // written.
    const Case cases[] = {
        {0x0A35, "None", 1, ""}, // None is never written
        {0x0A35, "HalfLeft", 3, "ArrowheadHead=\"HalfLeft\""},
        {0x0A2F, "solid", 1, "ArrowheadType=\"Solid\""}, // names are exact: the default, Solid
        {0x0A2F, "Angle", 3, "ArrowheadType=\"Angle\""},
        {0x0A3B, "Cross", 2, "NoGo=\"Cross\""},
        {0x0A3B, "None", 1, ""},
        {0x0A21, "-90", -900, "AngularSize=\"-90\""},
        {0x0A21, "12.56", 125, "AngularSize=\"12.5\""},
        {0x0A20, "12abc", 12, "HeadSize=\"12\""},
        {0x0A34, "100", 100, ""},
        {0x0303, "999", 999, "FadePercent=\"999\""},
    };
    for (const Case& c : cases) {
        // A new arrow for each row, so that the attribute read is the only one that can show up in
        // the output.
        auto arrow = Make<PLXArrow>();
        arrow->XMLReadAttribute(c.tag, c.text);
        int got = 0;
        switch (c.tag) {
        case 0x0A35:
            got = arrow->headEnd;
            break;
        case 0x0A2F:
            got = arrow->arrowheadType;
            break;
        case 0x0A3B:
            got = arrow->noGo;
            break;
        case 0x0A21:
            // Taken as a signed 16-bit value, so that -900 compares equal even where the member
            // holds it as 64636.
            got = static_cast<std::int16_t>(arrow->angularSize);
            break;
        case 0x0A20:
            got = arrow->headSize;
            break;
        case 0x0A34:
            got = arrow->equilibriumRatio;
            break;
        case 0x0303:
            got = arrow->fadePercent;
            break;
        }
        EXPECT_EQ(got, c.want) << c.text;
        const std::string attrs = Attrs(*arrow);
        if (*c.written)
            EXPECT_NE(attrs.find(c.written), std::string::npos) << attrs;
        else
            EXPECT_EQ(attrs, "") << c.text;
        // The binary form carries the same value.
        auto back = Read<PLXArrow>(Frames(*arrow));
        // Rows whose value is never written pass here too: both sides are then empty.
        EXPECT_EQ(Frames(*back), Frames(*arrow)) << c.text;
    }
}

TEST(AnnotationArrowBiologyTest, ArrowPointsAndDipole) {
    auto arrow = Make<PLXArrow>();
    arrow->XMLReadAttribute(0x0207, "1.5 -2"); // z missing: 0, never an undefined value
    ASSERT_TRUE(arrow->head3D);
    // Coordinates are in 65536ths: 1.5 * 65536 = 98304 and -2 * 65536 = -131072.
    EXPECT_EQ(*arrow->head3D, (PLXPoint3D{98304, -131072, 0}));
    EXPECT_FALSE(arrow->tail3D);
    arrow->XMLReadAttribute(0x0A3A, "true");
    // The flag was read as "true" but is written as "yes", and it comes before the point although
    // it was read after it.
    EXPECT_EQ(Attrs(*arrow), A("Dipole", "yes") + A("Head3D", "1.5 -2 0"));

    Bytes b;
    // The binary point holds its three numbers unscaled in the order x, y, z, and needs 12 bytes.
    b.Attr(0x0A3A, 1).U8(0).Attr(0x0208, 12).U32(1).U32(2).U32(3); // the flag's presence alone sets it
    auto read = Read<PLXArrow>(b.data);
    EXPECT_TRUE(read->dipole);
    EXPECT_EQ(*read->tail3D, (PLXPoint3D{1, 2, 3}));

    // The five point attributes get 8 bytes, two numbers where three are needed. The reader has to
    // throw and name both the arrow and the attribute.
    for (std::uint16_t tag : {0x0207, 0x0208, 0x020D, 0x020E, 0x020F}) {
        Bytes bad;
        bad.Attr(tag, 8).U32(0).U32(0);
        try {
            Read<PLXArrow>(bad.data);
            ADD_FAILURE() << tag;
        } catch (const invalid_plx_error& e) {
            EXPECT_EQ(e.objectTag, 0x8021);
            EXPECT_EQ(e.attribTag, tag);
        }
    }
}

TEST(AnnotationArrowBiologyTest, PlasmidIntegersComeFirst) {
    auto map = Make<PLXPlasmidMap>();
    // Unlike an arrow's defaults, these integers are written even when they are zero.
    EXPECT_EQ(Attrs(*map), A("NumberBasePairs", "0") + A("RingRadius", "0"));

    auto marker = Make<PLXPlasmidMarker>(3);
    EXPECT_EQ(marker->GetTag(), 0x8027);
    EXPECT_EQ(Element(*marker).substr(0, 14), "<plasmidmarker");
    EXPECT_EQ(Attrs(*marker), A("MarkerOffset", "0") + A("MarkerAngle", "0") + A("TagType", "Unknown") +
                                  A("Name", "unknown"));
    // Two frames of 8 bytes: the tag with its low byte first, the length 4, then a zero value. The
    // tags are 0x1302 and 0x1303, ahead of whatever else the marker writes.
    EXPECT_EQ(Frames(*marker).substr(0, 16),
              std::string("\x02\x13\x04\x00\0\0\0\0\x03\x13\x04\x00\0\0\0\0", 16));

    struct Case {
        const char* text;
        std::int32_t want;
    };
    // The same marker is used throughout, so the empty text after "12xy" shows that unreadable
    // input sets 0 and does not keep the 12. Leading spaces are skipped.
    for (const Case& c : {Case{"abc", 0}, Case{"12xy", 12}, Case{"", 0}, Case{" -7", -7}}) {
        marker->XMLReadAttribute(0x1303, c.text);
        EXPECT_EQ(marker->markerAngle, c.want) << c.text;
    }

    // The region is an arrow: its own integers, then everything an arrow reads.
    Bytes b;
    // The start is given in two bytes and the end in four; the reader goes by the length of each
    // attribute and takes both.
    b.Attr(0x1304, 2).U16(10).Attr(0x1305, 4).U32(900).Attr(0x0A35, 2).U16(2);
    auto region = Read<PLXPlasmidRegion>(b.data);
    EXPECT_EQ(region->regionStart, 10);
    EXPECT_EQ(region->regionEnd, 900);
    EXPECT_EQ(region->headEnd, 2);
    // The offset was not in the input but is written as 0 all the same.
    EXPECT_EQ(Attrs(*region), A("RegionStart", "10") + A("RegionEnd", "900") + A("RegionOffset", "0") +
                                  A("ArrowheadHead", "Full"));
}

TEST(AnnotationArrowBiologyTest, BioShapeWritesWhatIsPresent) {
    auto shape = Make<PLXBioShape>();
    EXPECT_EQ(Frames(*shape), "");
    EXPECT_EQ(Attrs(*shape), "");

    // 1000 is what a new arrow holds and leaves out, but a bio shape writes any value that was
    // set, this one included.
    shape->XMLReadAttribute(0x0303, "1000");
    shape->XMLReadAttribute(0x0AC9, "1.00001");
    shape->XMLReadAttribute(0x0AC2, "2.5");
    shape->XMLReadAttribute(0x0AC0, "DNA");
    shape->XMLReadAttribute(0x020E, "1 2 3");
    // 1.00001 * 65536 is 65536.66, which is rounded to 65537. Written back with six digits, 65537
    // / 65536 becomes 1.00002, so the text differs from what was read though the stored value is
    // the same.
    EXPECT_EQ(shape->membraneStartAngle, 65537);
    EXPECT_EQ(shape->shapeType, 15);
    // The order of writing is fixed and does not follow the order in which the attributes were
    // read above.
    EXPECT_EQ(Attrs(*shape), A("BioShapeType", "DNA") + A("MajorAxisEnd3D", "1 2 3") +
                                 A("FadePercent", "1000") + A("NeckWidth", "2.5") +
                                 A("MembraneStartAngle", "1.00002"));
    auto back = Read<PLXBioShape>(Frames(*shape));
    EXPECT_EQ(back->fadePercent, 1000);
    EXPECT_EQ(back->neckWidth, 163840);
    EXPECT_EQ(back->membraneStartAngle, 65537);
    // An attribute that was not in the input stays without a value, which is different from a
    // value of 0.
    EXPECT_FALSE(back->pipeWidth);

    shape->XMLReadAttribute(0x0AC0, "dna"); // exact names only
    // An unknown name does not leave the old value in place: the 15 from before is reset to 0.
    EXPECT_EQ(shape->shapeType, 0);

    Bytes bad;
    // A 3D point with 4 bytes in place of 12.
    bad.Attr(0x020F, 4).U32(0);
    EXPECT_THROW(Read<PLXBioShape>(bad.data), invalid_plx_error);
}

TEST(AnnotationArrowBiologyTest, TaggedTexts) {
    struct Case {
        std::string bytes;
        std::string want;
    };
    // The value may begin with a 16-bit run count followed by 10 bytes for each run: 2 runs take
    // 20 bytes, then the text starts. A count of 5 asks for 50 bytes where 2 are left, and 0x80
    // means 128 runs, so nothing remains as text. Plain letters without such a header are kept
    // whole.
    const Case cases[] = {
        {std::string("\x02\x00", 2) + std::string(20, 'r') + "ACGT", "ACGT"},
        {"ACGT", "ACGT"},
        {std::string("\x05\x00"
                     "AB",
                     4),
         ""}, // a run header longer than the value drops it all
        {"A", "A"},
        {std::string("\x80\x00", 2) + "x", ""}, // the count is taken unsigned
    };
    for (const Case& c : cases) {
        Bytes b;
        b.Attr(0x0E00, static_cast<std::uint16_t>(c.bytes.size())).Raw(c.bytes);
        EXPECT_EQ(Read<PLXSequence>(b.data)->identifier, c.want);
    }
    auto sequence = Make<PLXSequence>();
    sequence->identifier = "ACGT";
    // Tag 0x0E00, length 6, a run count of 0, then the four letters. The literal is split because
    // A and C are hexadecimal digits and would otherwise be taken into the escape before them.
    EXPECT_EQ(Frames(*sequence), std::string("\x00\x0E\x06\x00\x00\x00"
                                             "ACGT",
                                             10));
}

TEST(AnnotationArrowBiologyTest, TextsWrittenAsTheyStandStayWellFormed) {
    auto reference = Make<PLXCrossReference>(1);
    reference->container = "C";
    reference->document = "D";
    reference->identifier = "\xC3\xA9"; // already UTF-8: written as it stands
    reference->sequence = "S\xE9q";     // not UTF-8: taken in the system code page
    // Taken now, because the reference is moved into the document below and cannot be used
    // afterwards.
    const std::string attrs = Attrs(*reference);
    EXPECT_EQ(attrs, A("CrossReferenceContainer", "C") + A("CrossReferenceDocument", "D") +
                         A("CrossReferenceIdentifier", "\xC3\xA9") +
                         A("CrossReferenceSequence", "S\xC3\xA9q"));
    auto doc = DocumentWith(std::move(reference));
    const std::string xml = WriteXML(*doc);
    // Without xmllint only this check is dropped; reading the text back below still runs.
    if (HaveXmllint()) {
        EXPECT_EQ(XmllintErrors(xml), "");
    }
    auto back = ReadXML(xml);
    ASSERT_TRUE(back);
    const auto* read = FirstChild<PLXCrossReference>(*back);
    EXPECT_EQ(read->container, "C");
    EXPECT_EQ(read->document, "D");
    EXPECT_EQ(read->identifier, "\xC3\xA9");
    // The text does not return as it was set: the single byte E9 has become the UTF-8 pair C3 A9.
    EXPECT_EQ(read->sequence, "S\xC3\xA9q");
}

} // namespace
