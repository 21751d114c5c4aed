/*
 * Checks the lookups between numeric codes and names: the XML value tables, which work in both
 * directions, and the display maps, which are asked here for a name only. The value tables answer
 * an unknown code or name with their default and can also treat a code as a set of flags written
 * as words separated by blanks. The display maps have wording of their own and show an unknown
 * number in angle brackets. The tests share no changing state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "exchange/base/PLXDisplayNames.h"
#include "exchange/xml/PLXMLValueTable.h"

namespace {

namespace V = PLXMLValues;
namespace D = PLXDisplayNames;

TEST(ValueNameMapsTest, EveryTableHasItsRowsAndHoldsItsDefault) {
    struct Row {
        std::int32_t code;
        const char* name;
    };
    // The samples must convert exactly in both directions, so a code whose name belongs to another
    // code as well can be listed just once, under the code that reading returns. For double
    // position that is 0x100 for "Center", not 0.
    const struct {
        const PLXMLValueTable* table;
        std::size_t rows;
        std::int32_t defaultCode;
        const char* what;
        std::vector<Row> sample; // rows looked up both ways
    } tables[] = {
        {&V::NodeType, 14, 0, "node type", {{0, "Unspecified"}, {6, "Formula"}, {13, "LinkNode"}}},
        {&V::LabelDisplay, 7, 0, "label display", {{0, "Auto"}, {4, "Above"}, {6, "Best"}}},
        {&V::Radical, 4, 0, "radical", {{0, "None"}, {3, "Triplet"}}},
        {&V::RingBondCount,
         6,
         -1,
         "ring bond count",
         {{-1, "Unspecified"}, {2, "SimpleRing"}, {4, "SpiroOrHigher"}}},
        {&V::Unsaturation, 3, 0, "unsaturation", {{1, "MustBeAbsent"}, {2, "MustBePresent"}}},
        {&V::ReactionStereo, 3, 0, "reaction stereo", {{1, "Inversion"}, {2, "Retention"}}},
        {&V::Translation, 4, 0, "translation", {{0, "Equal"}, {3, "Any"}}},
        {&V::Abundance, 6, 0, "abundance", {{2, "Natural"}, {5, "Nonnatural"}}},
        {&V::ExternalConnectionType, 5, 0, "external connection type", {{1, "Diamond"}, {4, "Wavy"}}},
        {&V::AtomGeometry, 17, 0, "atom geometry", {{0, "Unknown"}, {8, "TrigonalBipyramidal"}, {16, "10"}}},
        {&V::AtomStereo, 7, 0, "atom stereo", {{0, "U"}, {4, "r"}, {6, "u"}}},
        {&V::EnhancedStereoType, 5, 0, "enhanced stereo type", {{2, "Absolute"}, {4, "And"}}},
        {&V::BondOrder, 16, 1, "bond order", {{1, "1"}, {0x80, "1.5"}, {0x8000, "threecenter"}}},
        {&V::BondDisplay, 15, 0, "bond display", {{0, "Solid"}, {7, "WedgeEnd"}, {14, "DashDot"}}},
        {&V::DoublePosition, 6, 0, "double position", {{0x100, "Center"}, {258, "Left"}}},
        {&V::BondTopology, 4, 0, "bond topology", {{1, "Ring"}, {3, "RingOrChain"}}},
        {&V::ReactionParticipation, 8, 0, "reaction participation", {{1, "ReactionCenter"}, {7, "Unmapped"}}},
        {&V::BondStereo, 4, 0, "bond stereo", {{1, "N"}, {3, "Z"}}},
        {&V::Justification, 8, 0, "justification", {{-1, "Right"}, {2, "Full"}, {6, "Best"}}},
        {&V::LineType, 4, 0, "line type", {{0, "Solid"}, {4, "Wavy"}}},
        {&V::FillType, 4, 0, "fill type", {{1, "None"}, {4, "Shaded"}}},
        {&V::GraphicType, 8, 0, "graphic type", {{0, "Undefined"}, {5, "Orbital"}, {7, "Symbol"}}},
        {&V::ArrowType, 7, 0, "arrow type", {{0, "NoHead"}, {8, "Equilibrium"}, {0x20, "RetroSynthetic"}}},
        {&V::RectangleType, 7, 0, "rectangle type", {{0, "Plain"}, {0x20, "Bold"}}},
        {&V::OvalType, 6, 1, "oval type", {{1, "Circle"}, {0x20, "Shadowed"}}},
        {&V::OrbitalType, 22, 0, "orbital type", {{0, "s"}, {259, "pShaded"}, {520, "dxyFilled"}}},
        {&V::BracketType, 6, 0, "bracket type", {{0, "RoundPair"}, {5, "Round"}}},
        {&V::SymbolType, 14, 0, "symbol type", {{0, "LonePair"}, {10, "Racemic"}, {13, "LonePairBar"}}},
        {&V::FrameType, 9, 0, "frame type", {{0, "Unspecified"}, {0x80, "Bold"}}},
        {&V::BracketUsage, 17, 0, "bracket usage", {{18, "Anypolymer"}, {9, "CopolymerBlock"}, {3, "SRU"}}},
        {&V::PolymerRepeatPattern, 3, 0, "polymer repeat pattern", {{0, "HeadToTail"}, {2, "EitherUnknown"}}},
        {&V::PolymerFlipType, 3, 0, "polymer flip type", {{1, "NoFlip"}, {2, "Flip"}}},
        {&V::ArrowheadType, 4, 1, "arrowhead type", {{0, "Unspecified"}, {3, "Angle"}}},
        {&V::ArrowheadEnd, 5, 0, "arrowhead end", {{2, "Full"}, {4, "HalfRight"}}},
        {&V::NoGo, 4, 0, "no-go", {{2, "Cross"}, {3, "Hash"}}},
        {&V::GeometricFeature,
         9,
         0,
         "geometric feature",
         {{1, "PointFromPointPointDistance"}, {8, "NormalFromPointPlane"}}},
        {&V::ConstraintType, 4, 0, "constraint type", {{1, "Distance"}, {3, "ExclusionSphere"}}},
        {&V::SequenceType, 5, 0, "sequence type", {{1, "Peptide1"}, {4, "RNA"}}},
        {&V::PageDefinition, 11, 0, "page definition", {{2, "TL4"}, {10, "UserDefined"}}},
        {&V::TagType, 4, 0, "tag type", {{1, "Double"}, {3, "String"}}},
        {&V::PositioningType, 4, 0, "positioning type", {{0, "auto"}, {3, "absolute"}}},
        {&V::BioShapeType,
         22,
         0,
         "bio shape type",
         {{1, "1SubstrateEnzyme"}, {12, "MembraneArc"}, {21, "RibosomeB"}}},
        {&V::BorderSide, 5, 0, "border side", {{0, "undefined"}, {4, "right"}}},
        {&V::SpectrumXType, 7, 0, "spectrum x type", {{1, "Wavenumbers"}, {6, "Other"}}},
        {&V::SpectrumYType, 6, 0, "spectrum y type", {{3, "PercentTransmittance"}, {5, "ArbitraryUnits"}}},
        {&V::SpectrumClass, 10, 0, "spectrum class", {{2, "Infrared"}, {9, "Atomic"}}},
        {&V::CharacterSet,
         81,
         0,
         "character set",
         {{37, "EBCDICOEM"}, {949, "ks_c_5601-1987"}, {1258, "windows-1258"}, {10029, "x-mac-ce"}}},
    };
    // Guards the list itself: an entry removed by accident would otherwise reduce the coverage
    // without any failure.
    ASSERT_EQ(std::size(tables), 47u);
    for (const auto& t : tables) {
        // Rows are counted, not distinct names. Double position has 6 rows although its codes 0
        // and 256 share the name "Center".
        EXPECT_EQ(t.table->Rows().size(), t.rows) << t.what;
        EXPECT_EQ(t.table->DefaultCode(), t.defaultCode) << t.what;
        // A code no table knows writes the default's name, so writing never fails.
        EXPECT_NO_THROW(t.table->NameOf(0x7FFFFF)) << t.what;
        // The names are compared, not the codes, because several codes may share one name. Row 0
        // of double position is "Center", which reads back as 256; 0 and 256 differ, but both are
        // written as "Center".
        for (const PLXMLValueRow& row : t.table->Rows()) {
            EXPECT_EQ(t.table->NameOf(row.code), t.table->NameOf(t.table->CodeOf(row.name))) << t.what;
        }
        for (const Row& row : t.sample) {
            EXPECT_EQ(t.table->NameOf(row.code), row.name) << t.what << " " << row.code;
            EXPECT_EQ(t.table->CodeOf(row.name), row.code) << t.what << " " << row.name;
        }
    }
}

TEST(ValueNameMapsTest, SingleFormLookups) {
    // Codes without a row get the default's name: 14 is not a node type and gives "Unspecified",
    // and 0x40 is not an oval type and gives "Circle". Names made of digits are not the code: atom
    // geometry 10 is written "5".
    const struct {
        const PLXMLValueTable* table;
        std::int32_t code;
        const char* name;
    } writes[] = {
        {&V::NodeType, 5, "Fragment"},
        {&V::NodeType, 14, "Unspecified"},
        {&V::RingBondCount, -1, "Unspecified"},
        {&V::DoublePosition, 0, "Center"},
        {&V::DoublePosition, 256, "Center"},
        {&V::DoublePosition, 2, "Left"},
        {&V::AtomGeometry, 1, "1"},
        {&V::AtomGeometry, 10, "5"},
        {&V::Justification, -1, "Right"},
        {&V::AtomStereo, 6, "u"},
        {&V::OrbitalType, 520, "dxyFilled"},
        {&V::BracketUsage, 3, "SRU"},
        {&V::BioShapeType, 21, "RibosomeB"},
        {&V::CharacterSet, 10000, "x-mac-roman"},
        {&V::CharacterSet, 10039, "x-mac-keyboard-glyphs"},
        {&V::CharacterSet, 10081, "x-mac-turkish"},
        {&V::CharacterSet, 1252, "iso-8859-1"},
        {&V::CharacterSet, 10040, "Unknown"},
        {&V::OvalType, 0x40, "Circle"},
    };
    for (const auto& w : writes)
        EXPECT_EQ(w.table->NameOf(w.code), w.name) << w.code;

    // Matching is exact, so "fragment" in lower case and " Best" with a leading blank both fall
    // back to the default. "BestInitial" does so too, being the display map's name for
    // justification 6, which the XML calls "Best". The default need not be 0: an unknown ring bond
    // count reads as -1 and an empty bond order as 1.
    const struct {
        const PLXMLValueTable* table;
        const char* name;
        std::int32_t code;
    } reads[] = {
        {&V::NodeType, "Fragment", 5},
        {&V::NodeType, "fragment", 0},
        {&V::RingBondCount, "Unknown", -1},
        {&V::DoublePosition, "Center", 256},
        {&V::DoublePosition, "Right", 257},
        {&V::DoublePosition, "Left", 258},
        {&V::AtomGeometry, "5", 10},
        {&V::Justification, "BestInitial", 0},
        {&V::Justification, "Best", 6},
        {&V::Justification, " Best", 0},
        {&V::CharacterSet, "x-mac-icelandic", 10079},
        {&V::BondOrder, "", 1},
    };
    for (const auto& r : reads)
        EXPECT_EQ(r.table->CodeOf(r.name), r.code) << r.name;
}

TEST(ValueNameMapsTest, FlagForms) {
    // Each set bit contributes its row's name, lowest bit first: 3 is 1 + 2 and gives "1 2", and
    // 0x1002 is 0x1000 + 2 and gives "2 dative".
    EXPECT_EQ(V::BondOrder.FlagNamesOf(3), "1 2");
    EXPECT_EQ(V::BondOrder.FlagNamesOf(0x1002), "2 dative");
    EXPECT_EQ(V::BondOrder.FlagNamesOf(0), "");
    EXPECT_EQ(V::BondOrder.FlagNamesOf(0x10000), ""); // only the low 16 bits count
    EXPECT_EQ(V::BondOrder.FlagNamesOf(0x8000), "threecenter");
    // A bit that no row has gives the default's name, unlike the case above where nothing is left
    // in the low 16 bits and the result is empty.
    EXPECT_EQ(V::OvalType.FlagNamesOf(0x40), "Circle");
    // Zero has no bits to list, so its name comes from a row for 0 where the table has one. Bond
    // order has none and gives an empty string.
    EXPECT_EQ(V::LineType.FlagNamesOf(0), "Solid");
    EXPECT_EQ(V::ArrowType.FlagNamesOf(0x12), "FullHead Hollow");

    // The reverse direction combines the codes of the words: "1" is 1 and "3" is 4, so "1   3"
    // gives 5. Repeated, leading and trailing blanks count for nothing.
    EXPECT_EQ(V::BondOrder.FlagsOf("1 2"), 3);
    EXPECT_EQ(V::BondOrder.FlagsOf("1   3"), 5);
    EXPECT_EQ(V::BondOrder.FlagsOf("  2 dative "), 0x1002);
    // An unknown word gives the table's default, here 1, instead of an error.
    EXPECT_EQ(V::BondOrder.FlagsOf("quadruple"), 1);
    // No words mean no flags, so the result is 0. CodeOf differs here: it reads an empty bond
    // order as the default 1.
    EXPECT_EQ(V::BondOrder.FlagsOf(""), 0);
    EXPECT_EQ(V::BondOrder.FlagsOf("   "), 0);
    // Only the blank separates words.
    EXPECT_EQ(V::BondOrder.FlagsOf("1\t2"), 1);
}

TEST(ValueNameMapsTest, NameOfFailsOnlyWithoutDefaultRow) {
    static constexpr PLXMLValueRow rows[] = {{1, "One"}, {2, "Two"}};
    // The default code 7 has no row of its own, so an unknown code finds no name to fall back on.
    // The tables in the first test contain their default and cannot reach this error.
    const PLXMLValueTable table(rows, 7);
    EXPECT_EQ(table.NameOf(2), "Two");
    EXPECT_THROW(
        {
            try {
                table.NameOf(3);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Unknown value for attribute");
                // The exception is passed on after its message has been checked, because the
                // surrounding EXPECT_THROW must still see it to verify the type.
                throw;
            }
        },
        std::runtime_error);
    // Listing the flags of 0 does not need the default row, so it gives an empty string here and
    // does not throw.
    EXPECT_EQ(table.FlagNamesOf(0), "");
}

TEST(ValueNameMapsTest, DisplayMaps) {
    EXPECT_EQ(D::NodeTypes.size(), 14u);
    EXPECT_EQ(D::TextFaces.size(), 4u);
    EXPECT_EQ(D::ObjectTags.size(), 29u);
    EXPECT_EQ(D::AttributeTags.size(), 143u);
    // Two more entries than the 17 rows of the XML table for bracket usage: the two sets are
    // separate, and the display map also names values such as "Unused2".
    EXPECT_EQ(D::BracketUsage.size(), 19u);
    EXPECT_EQ(D::AtomGeometry.size(), 17u);
    EXPECT_EQ(D::DoublePosition.size(), 6u);

    // An unknown value is shown as its number instead of a default's name, so a reader of the
    // output can still see what was stored.
    EXPECT_EQ(D::NodeTypes.GetName(PLXNodeType(99)), "<99>");
    EXPECT_EQ(D::NodeTypes.GetName(PLXNodeType(5)), "Fragment");
    EXPECT_EQ(D::AttributeTags.GetName(PLXDatumID(0x0604)), "Bond_Begin");
    EXPECT_EQ(D::AttributeTags.GetName(PLXDatumID(0x0000)), "EndObject");
    EXPECT_EQ(D::AttributeTags.GetName(PLXDatumID(0x0824)), "FixInplaceExtent");
    // The number in brackets is decimal, also for tags usually written in hexadecimal: 0x0A1F is
    // 2591, and 0x801D below is 32797.
    EXPECT_EQ(D::AttributeTags.GetName(PLXDatumID(0x0A1F)), "<2591>");
    EXPECT_EQ(D::ObjectTags.GetName(PLXDatumID(0x8012)), "OleClientItem");
    EXPECT_EQ(D::ObjectTags.GetName(PLXDatumID(0x801D)), "<32797>");
    // 0x60 is 0x20 and 0x40 together, but it is looked up as one value with a name of its own, not
    // split into flags.
    EXPECT_EQ(D::TextFaces.GetName(0x60), "Form");
    EXPECT_EQ(D::TextJustification.GetName(PLXTextJustification(6)), "BestInitial");
    EXPECT_EQ(D::Positioning.GetName(PLXPositioningType(1)), "Angle");
    EXPECT_EQ(D::BracketUsage.GetName(PLXBracketUsage(2)), "Unused2");
    EXPECT_EQ(D::AtomGeometry.GetName(PLXAtomGeometry(10)), "5Ligand");
    EXPECT_EQ(D::AtomGeometry.GetName(PLXAtomGeometry(11)), "Octahedral");
    // The XML table knows this code as "u" while the display map has no entry for it, so adding a
    // value to one side does not add it to the other.
    EXPECT_EQ(D::AtomStereo.GetName(PLXAtomCIPType(6)), "<6>");
    EXPECT_EQ(D::LabelDisplay.GetName(PLXLabelDisplay(6)), "BestInitial");
    EXPECT_EQ(D::RingBondCount.GetName(-1), "Unspecified");
    // Display names are free text and may contain blanks and brackets. They cannot stand in for
    // the XML names, where the same code is "SimpleRing".
    EXPECT_EQ(D::RingBondCount.GetName(2), "2 (e.g. simple ring)");
    EXPECT_EQ(D::Unsaturation.GetName(PLXUnsaturation(1)), "Must be absent");
    EXPECT_EQ(D::DoublePosition.GetName(PLXBondDoublePosition(257)), "User right");
    EXPECT_EQ(D::Abundance.GetName(PLXAbundance(5)), "Nonnatural");
    EXPECT_EQ(D::BondReactionParticipation.GetName(PLXBondReactionParticipation(7)), "Unmapped");
}

} // namespace
