// Every drawing class in one document: both forms written, read back and written again unchanged, kept
// attributes included; the XML checked by an outside parser; the factory answering exactly these tags.
#include <gtest/gtest.h>

#include "DrawingTestSupport.h"
#include "exchange/base/PLXStandardClasses.h"
#include "exchange/drawing/PLXConstraint.h"
#include "exchange/drawing/PLXCurve.h"
#include "exchange/drawing/PLXEmbeddedObject.h"
#include "exchange/drawing/PLXGeometry.h"
#include "exchange/drawing/PLXGraphic.h"
#include "exchange/drawing/PLXGroup.h"
#include "exchange/drawing/PLXNamedAlternativeGroup.h"
#include "exchange/drawing/PLXObjectDefinition.h"
#include "exchange/drawing/PLXPage.h"
#include "exchange/drawing/PLXReactionScheme.h"
#include "exchange/drawing/PLXReactionStep.h"
#include "exchange/drawing/PLXTemplateGrid.h"
#include "exchange/xml/PLXMLElementTags.h"

using namespace drawtest;

namespace {

// One point in 16.16 fixed point; halves and quarters of it are exact as well.
constexpr std::int32_t kPt = 65536;

// Each object carries a raw attribute of a tag that no class knows.
template <class T> T& Kept(T& object) {
    // The tag is derived from the low byte of the ID, so object 11 gets 0x7F0B. The lookup in the
    // round-trip test repeats this sum, and the two must change together. IDs that share a low
    // byte would share a tag.
    object.attributes.Insert(
        {static_cast<std::uint16_t>(0x7F00 + (object.GetID() & 0xFF)), std::string("\x01\xFF", 2)});
    return object;
}

// The reference is taken before ownership moves to the parent. Moving the pointer leaves the
// object where it is in memory, so the reference stays valid for as long as the parent keeps the
// child.
template <class T> T& Add(PLXObject& parent, std::uint32_t id) {
    auto object = std::make_unique<T>(id);
    T& ref = *object;
    parent.AddChild(std::move(object));
    return Kept(ref);
}

// Values chosen so that both forms hold them exactly.
std::unique_ptr<PLXDocument> BuildDocument() {
    auto doc = std::make_unique<PLXDocument>(0);
    PLXPage& page = Add<PLXPage>(*doc, 1);
    page.SetBoundingBox({0, 0, 720 * kPt, 540 * kPt});
    page.bgColor = 2;
    page.Set(PLXPage::kHasBgColor);
    page.width = 540 * kPt;
    page.Set(PLXPage::kHasWidth);
    page.widthPages = 2;
    page.Set(PLXPage::kHasWidthPages);
    // One character outside ASCII, plus '&' and '<', which XML has to escape.
    page.header = PLXString("K\xE4se & <Brot>");
    page.poster = true;
    // 1.5 points is 98304, a whole number in fixed point, so its decimal text leads back to the
    // same integer.
    page.splitterPositions = {kPt * 3 / 2, 20 * kPt};
    page.pageDefinition = 2;
    page.printTrimMarks = true;
    page.Set(PLXPage::kHasPrintTrimMarks);

    PLXGroup& group = Add<PLXGroup>(page, 2);
    group.connectionOrder = {4, 7};
    group.sequenceType = 3;
    group.integral = true;

    PLXGraphic& graphic = Add<PLXGraphic>(group, 3);
    graphic.SetPosition(10 * kPt, 20 * kPt);
    graphic.graphicType = PLXGraphic::kOrbital;
    graphic.ovalType = 5;
    graphic.orbitalType = 3;
    graphic.frameType = 10;
    graphic.angularSize = -450;
    graphic.fadePercent = 999;
    graphic.bracketUsage = 13;
    graphic.head3D = {kPt, 2 * kPt, -3 * kPt};
    graphic.hasHead3D = true;
    graphic.minorAxisEnd3D = {0, kPt / 4, 0};
    graphic.hasMinorAxisEnd3D = true;

    PLXCurve& curve = Add<PLXCurve>(group, 4);
    curve.curveType = 2;
    curve.arrowheadType = 2;
    curve.arrowheadHead = 2;
    curve.arrowheadTail = 1;
    curve.headSize = 500;
    curve.closed = true;
    // The last point has a negative half, -32768, to take sign and fraction through both forms
    // together.
    curve.points = {{kPt, 2 * kPt}, {3 * kPt, 4 * kPt}, {-kPt / 2, 0}};
    curve.points3D = {{kPt, 2 * kPt, 3 * kPt}};

    PLXEmbeddedObject& embedded = Add<PLXEmbeddedObject>(group, 5);
    // The explicit length keeps the zero byte and what follows; built from the bare literal, the
    // string would end at the zero.
    embedded.png = std::string("\x89PNG\0\xFF", 6);
    embedded.compressedOLEObject = std::string(100, '\x7A');
    embedded.uncompressedOLEObjectSize = 4000;
    embedded.rotationAngle = 90;

    PLXNamedAlternativeGroup& alt = Add<PLXNamedAlternativeGroup>(group, 6);
    alt.SetTextFrame({kPt, 2 * kPt, 3 * kPt, 4 * kPt});
    alt.valence = 2;

    PLXGeometry& geometry = Add<PLXGeometry>(group, 7);
    geometry.geometricFeature = 7;
    // Must not be zero, since a zero relation value is left out of the output and would test
    // nothing.
    geometry.relationValue = 1.5;
    geometry.pointIsDirected = true;
    geometry.basisObjects = {3, 4};

    PLXConstraint& constraint = Add<PLXConstraint>(group, 8);
    constraint.constraintType = 1;
    constraint.constraintMin = 2.25;
    constraint.constraintMax = 3;
    constraint.dihedralIsChiral = true;
    constraint.basisObjects = {7};

    PLXTemplateGrid& grid = Add<PLXTemplateGrid>(page, 9);
    grid.paneHeight = -5;
    grid.numRows = 3;
    grid.numColumns = 4;
    grid.extent = {100 * kPt, 50 * kPt};

    PLXReactionScheme& scheme = Add<PLXReactionScheme>(page, 10);
    PLXReactionStep& step = Add<PLXReactionStep>(scheme, 11);
    step.reactants = {5, 9};
    step.arrows = {4};
    step.atomMapAuto = {{1, 2}, {3, 4}};

    PLXObjectDefinition& definition = Add<PLXObjectDefinition>(page, 12);
    // The graphic is placed inside the definition and not on the page, so the definition has to
    // carry its child through both forms.
    Add<PLXGraphic>(definition, 13).graphicType = 1;
    return doc;
}

TEST(DrawingRoundTripTest, EveryClassSurvivesBothForms) {
    auto doc = BuildDocument();
    const std::string binary = plxtest::WriteBinary(*doc);
    auto fromBinary = plxtest::ReadBinary(binary);
    ASSERT_TRUE(fromBinary);
    // Comparing whole outputs covers members that no single check names, but it cannot notice
    // something that the writer itself omits. The checks by ID further down add to it.
    EXPECT_EQ(plxtest::WriteBinary(*fromBinary), binary);

    const std::string xml = WriteXml(*doc);
    // A parser independent of the exchange code judges the text first; the project's own reader
    // might accept a mistake that its writer makes.
    DRAWTEST_EXPECT_WELL_FORMED(xml);
    auto fromXml = ReadXml(xml);
    ASSERT_TRUE(fromXml);
    EXPECT_EQ(WriteXml(*fromXml), xml);
    // The XML holds every value exactly: the binary form of what it reads is the original one.
    EXPECT_EQ(plxtest::WriteBinary(*fromXml), binary);
    // This closes the circle: the document that came through binary must also give the same XML as
    // the original.
    EXPECT_EQ(WriteXml(*fromBinary), xml);

    std::unique_ptr<PLXObject> copy = doc->Clone();
    // Clone returns the base type. The static cast relies on the copy of a document being a
    // document again.
    EXPECT_EQ(plxtest::WriteBinary(static_cast<PLXDocument&>(*copy)), binary);

    // Read back as their own classes, with their kept attributes.
    struct Case {
        std::uint32_t id;
        const char* element;
    };
    const Case cases[] = {{1, "page"},           {2, "group"},    {3, "graphic"},  {4, "curve"},
                          {5, "embeddedobject"}, {6, "altgroup"}, {7, "geometry"}, {8, "constraint"},
                          {9, "templategrid"},   {10, "scheme"},  {11, "step"},    {12, "objectdefinition"},
                          {13, "graphic"}};
    for (const PLXDocument* read : {fromBinary.get(), fromXml.get()}) {
        for (const Case& c : cases) {
            const PLXObject* o = read->FindDescendantByID(c.id);
            ASSERT_TRUE(o) << c.id;
            EXPECT_EQ(o->XMLElementName(), c.element);
            // Same sum as in Kept, without the mask, which makes no difference for IDs up to 13.
            const PLXAttribute* kept = o->attributes.Find(static_cast<std::uint16_t>(0x7F00 + c.id));
            ASSERT_TRUE(kept) << c.id;
            EXPECT_EQ(kept->bytes, std::string("\x01\xFF", 2));
        }
    }
    // A cast to a reference throws std::bad_cast on a wrong class, so no null check is needed for
    // it.
    const auto& page = dynamic_cast<const PLXPage&>(*fromXml->FindDescendantByID(1));
    EXPECT_EQ(page.header.text, "K\xE4se & <Brot>");
}

TEST(DrawingRoundTripTest, XMLOnlyAttributesAreKeptInXML) {
    auto doc = BuildDocument();
    // This attribute has a name but no numeric tag, so the test compares XML with XML and leaves
    // the binary form out. The '<' must reach the file as an entity.
    doc->FindDescendantByID(11)->KeepXMLAttribute("futureThing", "a<b");
    const std::string xml = WriteXml(*doc);
    DRAWTEST_EXPECT_WELL_FORMED(xml);
    auto back = ReadXml(xml);
    ASSERT_TRUE(back);
    EXPECT_EQ(WriteXml(*back), xml);
    EXPECT_NE(xml.find("futureThing=\"a&lt;b\""), std::string::npos);
}

TEST(DrawingRoundTripTest, FactoryAnswersExactlyTheDrawingTags) {
    struct Case {
        std::uint16_t tag;
        const char* element; // null: not a drawing tag
    };
    // The entries with null are as important as the others: the factory must return nothing for
    // neighbouring object tags and for 0x0200, so that a caller can tell that the tag is not a
    // drawing class.
    const Case cases[] = {
        {0x8001, "page"},           {0x8002, "group"},
        {0x8007, "graphic"},        {0x8008, "curve"},
        {0x8009, "embeddedobject"}, {0x800A, "altgroup"},
        {0x800B, "templategrid"},   {0x800D, "scheme"},
        {0x800E, "step"},           {0x800F, "objectdefinition"},
        {0x801B, "geometry"},       {0x801C, "constraint"},
        {0x8000, nullptr},          {0x8003, nullptr},
        {0x8004, nullptr},          {0x800C, nullptr},
        {0x8010, nullptr},          {0x8012, nullptr},
        {0x8021, nullptr},          {0x0200, nullptr},
    };
    for (const Case& c : cases) {
        std::unique_ptr<PLXObject> o = PLXCreateDrawingObject(c.tag, 42);
        if (!c.element) {
            EXPECT_FALSE(o) << c.tag;
            continue;
        }
        ASSERT_TRUE(o) << c.tag;
        EXPECT_EQ(o->GetTag(), c.tag);
        EXPECT_EQ(o->GetID(), 42u);
        EXPECT_EQ(o->XMLElementName(), c.element);
        // The element table has to map the name back to the same tag, or an object would be
        // written under a name that leads to another class. A missing name makes at() throw and
        // fails the test.
        EXPECT_EQ(PLXMLElementTags().at(c.element), c.tag);
        // Cloning through the base pointer must keep the concrete class, which the element name
        // reveals.
        EXPECT_EQ(o->Clone()->XMLElementName(), c.element);
    }
}

} // namespace
