// Every class of the annotation family, filled with values of every member and a kept unknown attribute,
// survives both forms: binary written, read and written again gives the same bytes; the XML is well-formed
// for an outside parser and reads back to the same document.
#include <functional>

#include "AnnotationTestSupport.h"
#include "exchange/annotation/PLXAnnotation.h"
#include "exchange/annotation/PLXArrow.h"
#include "exchange/annotation/PLXBioShape.h"
#include "exchange/annotation/PLXBorder.h"
#include "exchange/annotation/PLXBracketAttachment.h"
#include "exchange/annotation/PLXBracketedGroup.h"
#include "exchange/annotation/PLXChemicalProperty.h"
#include "exchange/annotation/PLXCrossReference.h"
#include "exchange/annotation/PLXCrossingBond.h"
#include "exchange/annotation/PLXObjectTag.h"
#include "exchange/annotation/PLXPlasmidMap.h"
#include "exchange/annotation/PLXPlasmidMarker.h"
#include "exchange/annotation/PLXPlasmidRegion.h"
#include "exchange/annotation/PLXRLogic.h"
#include "exchange/annotation/PLXRLogicItem.h"
#include "exchange/annotation/PLXSGComponent.h"
#include "exchange/annotation/PLXSGDatum.h"
#include "exchange/annotation/PLXSequence.h"
#include "exchange/annotation/PLXSpectrum.h"
#include "exchange/annotation/PLXSplitter.h"
#include "exchange/annotation/PLXStoichiometryGrid.h"
#include "exchange/annotation/PLXTLCLane.h"
#include "exchange/annotation/PLXTLCPlate.h"
#include "exchange/annotation/PLXTLCSpot.h"
#include "exchange/annotation/PLXTable.h"
#include "exchange/base/PLXStandardClasses.h"

using namespace annotest;

namespace {

// Values that the XML form holds exactly (coordinates in hundredths of a point, doubles of few digits).
constexpr std::int32_t kC1 = 98304;  // 1.5
constexpr std::int32_t kC2 = -32768; // -0.5
constexpr std::int32_t kC3 = 655360; // 10

// Builds one object with id 7 and hands it back as its base class, so that rows of different
// classes fit in one table. The fill step runs first; what is set after it applies to all rows
// and, for graphic classes, replaces a position the row has set.
template <class T> std::unique_ptr<PLXObject> Filled(std::function<void(T&)> fill) {
    auto o = Make<T>(7);
    fill(*o);
    // The zero byte and the 0xFF in the payload show that unknown data is carried as raw bytes
    // with a length, not as text that ends at a zero.
    o->attributes.Insert({0x7ABC, std::string("\x01\x00\xFF", 3)}); // a tag no class knows
    // The test is made at compile time: for a class that is not a graphic object the block is
    // discarded, so it need not have these methods.
    if constexpr (std::is_base_of_v<PLXGraphicObject, T>) {
        o->SetPosition(kC1, kC2);
        o->AddRepresent(12, 0x0421);
    }
    return o;
}

struct Case {
    const char* name;
    // A factory rather than a finished object: the table is set up before the tests start, but its
    // objects are built when a row runs, and each call gives a fresh one to its caller.
    std::function<std::unique_ptr<PLXObject>()> make;
};

// A class is covered by the round trip once it has a row here. Classes whose written form depends
// on their values have several rows, such as the object tag with a double, a long and a string.
const Case kCases[] = {
    {"objecttag double",
     [] {
         return Filled<PLXObjectTag>([](PLXObjectTag& t) {
             // The type and the member that holds the value have to match, here 1 with the double,
             // 2 with the long and 3 with the text in the next rows; the type decides which value
             // is written.
             t.tagType = 1;
             t.doubleValue = 2.5;
             t.name = "mass";
             t.tracking = true;
             t.persistent = false;
             t.positioning = {2, kC1, {kC2, kC3}};
         });
     }},
    {"objecttag long",
     [] {
         return Filled<PLXObjectTag>([](PLXObjectTag& t) {
             t.tagType = 2;
             t.longValue = -5;
             t.positioning.type = 1;
             t.positioning.angle = kC3;
         });
     }},
    {"objecttag string",
     [] {
         return Filled<PLXObjectTag>([](PLXObjectTag& t) {
             t.tagType = 3;
             // The characters <, & and the double quote have a meaning in XML, so the writer must
             // escape them and the reader must restore them exactly.
             t.textValue = "a<b & \"c\"";
             t.name = "";
         });
     }},
    {"chemicalproperty",
     [] {
         return Filled<PLXChemicalProperty>([](PLXChemicalProperty& p) {
             p.displayID = 44;
             p.name = "MW";
             p.isActive = true;
             p.propertyTypes = {3, 7};
             p.positioning = {3, 0, {kC1, 0}};
             p.basisObjects = {12, 13};
         });
     }},
    {"annotation",
     [] {
         return Filled<PLXAnnotation>([](PLXAnnotation& a) {
             a.keyword = PLXString("Key");
             // An XML parser turns a raw line break inside an attribute into a blank. The carriage
             // return comes back only if it is written as a character reference.
             a.content = PLXString("line one\rline two");
         });
     }},
    {"arrow",
     [] {
         return Filled<PLXArrow>([](PLXArrow& a) {
             a.arrowheadType = 2;
             a.headEnd = 2;
             a.tailEnd = 4;
             a.headSize = 1000;
             a.centerSize = 875;
             a.headWidth = 250;
             // The field is unsigned, so -900 is held as 65536 - 900 = 64636. Both forms have to
             // bring back the same 16 bits.
             a.angularSize = static_cast<std::uint16_t>(-900);
             a.shaftSpacing = 3;
             a.equilibriumRatio = 200;
             a.noGo = 3;
             a.dipole = true;
             a.head3D = PLXPoint3D{kC1, kC2, kC3};
             a.tail3D = PLXPoint3D{1 << 16, 2 << 16, 3 << 16};
             a.center3D = PLXPoint3D{};
             a.majorAxisEnd3D = PLXPoint3D{kC3, 0, 0};
             a.minorAxisEnd3D = PLXPoint3D{0, kC3, 0};
             a.fadePercent = 500;
         });
     }},
    {"plasmidmap",
     [] {
         return Filled<PLXPlasmidMap>([](PLXPlasmidMap& m) {
             m.numberBasePairs = 4361;
             // A negative radius checks that the sign survives; read as unsigned, it would come
             // back as a large positive number.
             m.ringRadius = -20;
         });
     }},
    {"plasmidmarker",
     [] {
         return Filled<PLXPlasmidMarker>([](PLXPlasmidMarker& m) {
             m.markerOffset = 15;
             m.markerAngle = 90;
             // The marker takes a type and a value in the same way as an object tag, so type 3 is
             // needed for the text to be written.
             m.tagType = 3;
             m.textValue = "EcoRI";
             m.name = "site";
         });
     }},
    {"plasmidregion",
     [] {
         return Filled<PLXPlasmidRegion>([](PLXPlasmidRegion& r) {
             r.regionStart = 10;
             r.regionEnd = 900;
             r.regionOffset = -3;
             // Arrow members are filled next to the region's own, so both groups have to survive
             // in one object.
             r.headEnd = 3;
             r.dipole = true;
         });
     }},
    {"bioshape",
     [] {
         return Filled<PLXBioShape>([](PLXBioShape& s) {
             s.shapeType = 15;
             s.majorAxisEnd3D = PLXPoint3D{kC1, 0, kC2};
             s.minorAxisEnd3D = PLXPoint3D{};
             s.fadePercent = 1000;
             // Neighbouring sizes get different values from here on. A reader that stored one in
             // the place of the next would change the bytes when the object is written again.
             s.enzymeReceptorSize = kC1;
             s.neckWidth = kC2;
             s.cylinderWidth = kC3;
             s.cylinderHeight = 0;
             s.cylinderDistance = kC1;
             s.pipeWidth = kC2;
             s.helixProteinExtra = kC3;
             s.membraneElementSize = kC1;
             // Angles are 16.16 fixed point too: 90 degrees is 5898240 and 270 degrees is
             // 17694720, both well within 32 bits.
             s.membraneStartAngle = 90 << 16;
             s.membraneEndAngle = 270 << 16;
             s.dnaWaveLength = kC1;
             s.dnaWaveWidth = kC2;
             s.dnaWaveOffset = kC3;
             s.dnaWaveHeight = kC1;
             s.gproteinUpperHeight = kC2;
         });
     }},
    {"sequence", [] { return Filled<PLXSequence>([](PLXSequence& s) { s.identifier = "ACGT-1"; }); }},
    {"crossreference",
     [] {
         return Filled<PLXCrossReference>([](PLXCrossReference& c) {
             c.container = "box";
             c.document = "doc.xml";
             // The ampersand makes this one depend on escaping, while the other three are plain
             // text.
             c.identifier = "id&1";
             c.sequence = "MKV";
         });
     }},
    {"tlcplate",
     [] {
         return Filled<PLXTLCPlate>([](PLXTLCPlate& p) {
             p.topLeft = {kC1, kC2};
             p.topRight = {kC3, kC2};
             p.bottomRight = {kC3, kC3};
             p.bottomLeft = {kC1, kC3};
             // 0.125 is a power of two with three decimals, so it is exact in binary and in the
             // text.
             p.originFraction = 0.125;
             p.solventFrontFraction = 0;
             p.showOrigin = true;
             p.showSolventFront = true;
             p.showBorders = true;
             p.showSideTicks = true;
             p.transparent = true;
         });
     }},
    {"tlclane", [] { return Filled<PLXTLCLane>([](PLXTLCLane& l) { l.AddChild(Make<PLXTLCSpot>(9)); }); }},
    {"tlcspot",
     [] {
         return Filled<PLXTLCSpot>([](PLXTLCSpot& s) {
             s.rf = 0.75;
             s.width = 12;
             s.height = -4;
             s.tail = 7;
             s.curveType = 3;
             s.showRf = true;
         });
     }},
    {"stoichiometrygrid",
     [] {
         // The row sets no members of the grid; what it checks is nesting. The component has id 3
         // and the grid id 7, so a child that is lost or mixed up with its parent shows in the
         // bytes.
         return Filled<PLXStoichiometryGrid>(
             [](PLXStoichiometryGrid& g) { g.AddChild(Make<PLXSGComponent>(3)); });
     }},
    {"sgcomponent",
     [] {
         return Filled<PLXSGComponent>([](PLXSGComponent& c) {
             c.width = 300;
             c.referenceID = 5;
             c.isReactant = true;
             c.isHeader = true;
         });
     }},
    {"sgdatum number",
     [] {
         return Filled<PLXSGDatum>([](PLXSGDatum& d) {
             d.dataType = 2;
             d.propertyType = 9;
             // 12.345 has no exact binary form. The text must therefore parse back to the very
             // same double, or the comparison of the binary forms fails.
             d.value = 12.345;
             d.isReadOnly = true;
             d.isEdited = true;
             d.isHidden = true;
         });
     }},
    {"sgdatum text",
     [] {
         return Filled<PLXSGDatum>([](PLXSGDatum& d) {
             // Data type 4 goes with a text, as 2 in the row above goes with a number.
             d.dataType = 4;
             d.text = "n/a";
         });
     }},
    {"table", [] { return Filled<PLXTable>([](PLXTable& t) { t.AddChild(Make<PLXSGDatum>(4)); }); }},
    {"splitter",
     [] {
         return Filled<PLXSplitter>([](PLXSplitter& s) {
             s.position = {kC1, kC3};
             s.pageDefinition = 3;
         });
     }},
    {"bracketedgroup",
     [] {
         return Filled<PLXBracketedGroup>([](PLXBracketedGroup& g) {
             // No objects with these ids are made in this row; the list has to come back as plain
             // numbers in the same order.
             g.bracketedObjectIDs = {4, 5, 6};
             g.bracketUsage = 3;
             g.repeatPattern = 1;
             g.flipType = 2;
             // The half shows that the count is kept as a floating-point number and not cut to 4.
             g.repeatCount = 4.5;
             g.componentOrder = 2;
             g.sruLabel = "n";
         });
     }},
    {"bracketattachment",
     [] { return Filled<PLXBracketAttachment>([](PLXBracketAttachment& a) { a.graphicID = 31; }); }},
    {"crossingbond",
     [] {
         return Filled<PLXCrossingBond>([](PLXCrossingBond& b) {
             b.bondID = 8;
             // As a signed number this id would be -2147483647. A single id must keep its top bit,
             // unlike the entries of a chemical property's basis list, which are dropped when it
             // is set.
             b.innerAtomID = 0x80000001u;
         });
     }},
    {"border",
     [] {
         return Filled<PLXBorder>([](PLXBorder& b) {
             b.lineType = 3;
             b.lineWidth = kC1;
             b.color = 0;
             b.side = 4;
         });
     }},
    {"rlogic",
     [] {
         return Filled<PLXRLogic>([](PLXRLogic& r) {
             r.text = PLXString("R1 > 0");
             // The item is filled before it is moved into its parent, because the local pointer is
             // empty after the move.
             auto item = Make<PLXRLogicItem>(8);
             item->group = "R1";
             r.AddChild(std::move(item));
         });
     }},
    {"rlogicitem",
     [] {
         return Filled<PLXRLogicItem>([](PLXRLogicItem& r) {
             r.group = "R1";
             r.occurrence = ">0";
             r.ifThenGroup = "R2";
             r.restIsHydrogen = true;
         });
     }},
    {"spectrum unscaled",
     [] {
         return Filled<PLXSpectrum>([](PLXSpectrum& s) {
             s.xSpacing = 0.5;
             s.xLow = 400;
             s.xType = 1;
             s.yType = 2;
             s.spectrumClass = 2;
             s.xAxisLabel = PLXString("cm-1");
             s.yAxisLabel = PLXString("T");
             s.yLow = 1.5;
             s.yScale = 1;
             // With a scale of 1 the XML holds the points less the low value: 1.5 becomes 0, 2.5
             // becomes 1 and 16 becomes 14.5, and reading adds 1.5 again. Ten points also need a
             // second line, since a line of this form takes eight.
             s.dataPoints = {1.5, 2.5, 4, 10, 11, 12, 13, 14, 15, 16};
         });
     }},
    {"spectrum scaled",
     [] {
         return Filled<PLXSpectrum>([](PLXSpectrum& s) {
             s.yLow = 10;
             s.yScale = 0.5;
             // Each point is written as (point - 10) / 0.5, which gives exactly the whole numbers
             // 0 to 19. A point between two steps would be rounded in the XML and the binary forms
             // would then differ. Twenty points fill one line of 16 and part of a second.
             for (int i = 0; i < 20; ++i)
                 s.dataPoints.push_back(10 + 0.5 * i);
         });
     }},
};

// The first binary form is the yardstick: the document read from binary, the one read from XML and
// the copy must each write the same bytes. Comparing bytes covers every written member without
// naming it, but a member that the writer leaves out goes unnoticed.
TEST(AnnotationRoundTripTest, EveryClassSurvivesBothForms) {
    const bool lint = HaveXmllint();
    for (const Case& c : kCases) {
        // Adds the row's name to any failure below, as the checks themselves are the same for all
        // rows.
        SCOPED_TRACE(c.name);
        auto doc = DocumentWith(c.make());
        const std::string binary = plxtest::WriteBinary(*doc);

        auto fromBinary = plxtest::ReadBinary(binary);
        // A document that cannot be read ends the whole test, so the rows after it are not run.
        ASSERT_TRUE(fromBinary);
        EXPECT_EQ(plxtest::WriteBinary(*fromBinary), binary);

        const std::string xml = WriteXML(*doc);
        if (lint) {
            EXPECT_EQ(XmllintErrors(xml), "");
        }
        auto fromXML = ReadXML(xml);
        ASSERT_TRUE(fromXML);
        // Writing the document from XML in the binary form shows what the text lost; comparing the
        // two XML texts alone would miss a value that neither of them contains.
        EXPECT_EQ(plxtest::WriteBinary(*fromXML), binary);
        EXPECT_EQ(WriteXML(*fromXML), xml);

        // A copy is as deep as the original.
        auto copy = doc->Clone();
        // The clone comes back as a more general type, so it is cast to the document type that the
        // writer takes. The cast is not checked at run time and relies on a document cloning to a
        // document.
        EXPECT_EQ(plxtest::WriteBinary(static_cast<const PLXDocument&>(*copy)), binary);
    }
    // This has to stay behind the loop because it leaves the test. The comparisons have all run by
    // then, and a failure among them still counts as a failure.
    if (!lint) GTEST_SKIP() << "xmllint not installed: XML well-formedness not checked";
}

TEST(AnnotationRoundTripTest, CreatorAnswersItsTagsOnly) {
    const std::uint16_t mine[] = {0x8010, 0x8011, 0x8013, 0x8014, 0x8015, 0x8016, 0x8017, 0x8018, 0x8019,
                                  0x801A, 0x801D, 0x801E, 0x801F, 0x8020, 0x8021, 0x8022, 0x8023, 0x8024,
                                  0x8025, 0x8026, 0x8027, 0x8028, 0x8029, 0x802A, 0x802B};
    for (std::uint16_t tag : mine) {
        auto o = PLXCreateAnnotationObject(tag, 5);
        // A missing object must stop the test before it is dereferenced. The tag in the message is
        // printed in decimal, so 0x8010 appears as 32784.
        ASSERT_TRUE(o) << tag;
        EXPECT_EQ(o->GetTag(), tag);
        EXPECT_EQ(o->GetID(), 5u);
        // A class that inherits its clone method instead of supplying one would be copied as its
        // base class; the element name and the tag of the copy reveal that.
        auto copy = o->Clone();
        EXPECT_EQ(copy->XMLElementName(), o->XMLElementName());
        EXPECT_EQ(copy->GetTag(), tag);
    }
    // These tags must give no object: 0x8012 lies in a gap of the list above, 0x802C directly
    // after its last entry, and 0x0010 is 0x8010 without the top bit.
    for (std::uint16_t tag : {0x8000, 0x8004, 0x8006, 0x8012, 0x802C, 0x0010})
        EXPECT_FALSE(PLXCreateAnnotationObject(static_cast<std::uint16_t>(tag), 1)) << tag;
}

} // namespace
