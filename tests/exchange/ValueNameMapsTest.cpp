#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "exchange/PLXDisplayNames.h"
#include "exchange/PLXMLValueTable.h"

namespace {

namespace V = PLXMLValues;
namespace D = PLXDisplayNames;

TEST(ValueNameMapsTest, EveryTableHasItsRowsAndHoldsItsDefault) {
    const struct {
        const PLXMLValueTable* table;
        std::size_t rows;
        std::int32_t defaultCode;
        const char* what;
    } tables[] = {
        {&V::NodeType, 14, 0, "node type"},
        {&V::LabelDisplay, 7, 0, "label display"},
        {&V::Radical, 4, 0, "radical"},
        {&V::RingBondCount, 6, -1, "ring bond count"},
        {&V::Unsaturation, 3, 0, "unsaturation"},
        {&V::ReactionStereo, 3, 0, "reaction stereo"},
        {&V::Translation, 4, 0, "translation"},
        {&V::Abundance, 6, 0, "abundance"},
        {&V::ExternalConnectionType, 5, 0, "external connection type"},
        {&V::AtomGeometry, 17, 0, "atom geometry"},
        {&V::AtomStereo, 7, 0, "atom stereo"},
        {&V::EnhancedStereoType, 5, 0, "enhanced stereo type"},
        {&V::BondOrder, 16, 1, "bond order"},
        {&V::BondDisplay, 15, 0, "bond display"},
        {&V::DoublePosition, 6, 0, "double position"},
        {&V::BondTopology, 4, 0, "bond topology"},
        {&V::ReactionParticipation, 8, 0, "reaction participation"},
        {&V::BondStereo, 4, 0, "bond stereo"},
        {&V::Justification, 8, 0, "justification"},
        {&V::LineType, 4, 0, "line type"},
        {&V::FillType, 4, 0, "fill type"},
        {&V::GraphicType, 8, 0, "graphic type"},
        {&V::ArrowType, 7, 0, "arrow type"},
        {&V::RectangleType, 7, 0, "rectangle type"},
        {&V::OvalType, 6, 1, "oval type"},
        {&V::OrbitalType, 22, 0, "orbital type"},
        {&V::BracketType, 6, 0, "bracket type"},
        {&V::SymbolType, 14, 0, "symbol type"},
        {&V::FrameType, 9, 0, "frame type"},
        {&V::BracketUsage, 17, 0, "bracket usage"},
        {&V::PolymerRepeatPattern, 3, 0, "polymer repeat pattern"},
        {&V::PolymerFlipType, 3, 0, "polymer flip type"},
        {&V::ArrowheadType, 4, 1, "arrowhead type"},
        {&V::ArrowheadEnd, 5, 0, "arrowhead end"},
        {&V::NoGo, 4, 0, "no-go"},
        {&V::GeometricFeature, 9, 0, "geometric feature"},
        {&V::ConstraintType, 4, 0, "constraint type"},
        {&V::SequenceType, 5, 0, "sequence type"},
        {&V::PageDefinition, 11, 0, "page definition"},
        {&V::TagType, 4, 0, "tag type"},
        {&V::PositioningType, 4, 0, "positioning type"},
        {&V::BioShapeType, 22, 0, "bio shape type"},
        {&V::BorderSide, 5, 0, "border side"},
        {&V::SpectrumXType, 7, 0, "spectrum x type"},
        {&V::SpectrumYType, 6, 0, "spectrum y type"},
        {&V::SpectrumClass, 10, 0, "spectrum class"},
        {&V::CharacterSet, 81, 0, "character set"},
    };
    ASSERT_EQ(std::size(tables), 47u);
    for (const auto& t : tables) {
        EXPECT_EQ(t.table->Rows().size(), t.rows) << t.what;
        EXPECT_EQ(t.table->DefaultCode(), t.defaultCode) << t.what;
        // A code no table knows writes the default's name, so writing never fails.
        EXPECT_NO_THROW(t.table->NameOf(0x7FFFFF)) << t.what;
        for (const PLXMLValueRow& row : t.table->Rows()) {
            EXPECT_EQ(t.table->NameOf(row.code), t.table->NameOf(t.table->CodeOf(row.name))) << t.what;
        }
    }
}

TEST(ValueNameMapsTest, SingleFormLookups) {
    const struct {
        const PLXMLValueTable* table;
        std::int32_t code;
        const char* name;
    } writes[] = {
        {&V::NodeType, 5, "Fragment"},         {&V::NodeType, 14, "Unspecified"},
        {&V::RingBondCount, -1, "Unspecified"}, {&V::DoublePosition, 0, "Center"},
        {&V::DoublePosition, 256, "Center"},    {&V::DoublePosition, 2, "Left"},
        {&V::AtomGeometry, 1, "1"},             {&V::AtomGeometry, 10, "5"},
        {&V::Justification, -1, "Right"},       {&V::AtomStereo, 6, "u"},
        {&V::OrbitalType, 520, "dxyFilled"},    {&V::BracketUsage, 3, "SRU"},
        {&V::BioShapeType, 21, "RibosomeB"},    {&V::CharacterSet, 10000, "x-mac-roman"},
        {&V::CharacterSet, 10039, "x-mac-keyboard-glyphs"}, {&V::CharacterSet, 10081, "x-mac-turkish"},
        {&V::CharacterSet, 1252, "iso-8859-1"}, {&V::CharacterSet, 10040, "Unknown"},
        {&V::OvalType, 0x40, "Circle"},
    };
    for (const auto& w : writes) EXPECT_EQ(w.table->NameOf(w.code), w.name) << w.code;

    const struct {
        const PLXMLValueTable* table;
        const char* name;
        std::int32_t code;
    } reads[] = {
        {&V::NodeType, "Fragment", 5},        {&V::NodeType, "fragment", 0},
        {&V::RingBondCount, "Unknown", -1},   {&V::DoublePosition, "Center", 256},
        {&V::DoublePosition, "Right", 257},   {&V::DoublePosition, "Left", 258},
        {&V::AtomGeometry, "5", 10},          {&V::Justification, "BestInitial", 0},
        {&V::Justification, "Best", 6},       {&V::Justification, " Best", 0},
        {&V::CharacterSet, "x-mac-icelandic", 10079}, {&V::BondOrder, "", 1},
    };
    for (const auto& r : reads) EXPECT_EQ(r.table->CodeOf(r.name), r.code) << r.name;
}

TEST(ValueNameMapsTest, FlagForms) {
    EXPECT_EQ(V::BondOrder.FlagNamesOf(3), "1 2");
    EXPECT_EQ(V::BondOrder.FlagNamesOf(0x1002), "2 dative");
    EXPECT_EQ(V::BondOrder.FlagNamesOf(0), "");
    EXPECT_EQ(V::BondOrder.FlagNamesOf(0x10000), "");  // only the low 16 bits count
    EXPECT_EQ(V::BondOrder.FlagNamesOf(0x8000), "threecenter");
    EXPECT_EQ(V::OvalType.FlagNamesOf(0x40), "Circle");
    EXPECT_EQ(V::LineType.FlagNamesOf(0), "Solid");
    EXPECT_EQ(V::ArrowType.FlagNamesOf(0x12), "FullHead Hollow");

    EXPECT_EQ(V::BondOrder.FlagsOf("1 2"), 3);
    EXPECT_EQ(V::BondOrder.FlagsOf("1   3"), 5);
    EXPECT_EQ(V::BondOrder.FlagsOf("  2 dative "), 0x1002);
    EXPECT_EQ(V::BondOrder.FlagsOf("quadruple"), 1);
    EXPECT_EQ(V::BondOrder.FlagsOf(""), 0);
    EXPECT_EQ(V::BondOrder.FlagsOf("   "), 0);
    // Only the blank separates words.
    EXPECT_EQ(V::BondOrder.FlagsOf("1\t2"), 1);
}

TEST(ValueNameMapsTest, NameOfFailsOnlyWithoutDefaultRow) {
    static constexpr PLXMLValueRow rows[] = {{1, "One"}, {2, "Two"}};
    const PLXMLValueTable table(rows, 7);
    EXPECT_EQ(table.NameOf(2), "Two");
    EXPECT_THROW(
        {
            try {
                table.NameOf(3);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Unknown value for attribute");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(table.FlagNamesOf(0), "");
}

TEST(ValueNameMapsTest, DisplayMaps) {
    EXPECT_EQ(D::NodeTypes.size(), 14u);
    EXPECT_EQ(D::TextFaces.size(), 4u);
    EXPECT_EQ(D::ObjectTags.size(), 29u);
    EXPECT_EQ(D::AttributeTags.size(), 143u);
    EXPECT_EQ(D::BracketUsage.size(), 19u);
    EXPECT_EQ(D::AtomGeometry.size(), 17u);
    EXPECT_EQ(D::DoublePosition.size(), 6u);

    EXPECT_EQ(D::NodeTypes.GetName(PLXNodeType(99)), "<99>");
    EXPECT_EQ(D::NodeTypes.GetName(PLXNodeType(5)), "Fragment");
    EXPECT_EQ(D::AttributeTags.GetName(PLXDatumID(0x0604)), "Bond_Begin");
    EXPECT_EQ(D::AttributeTags.GetName(PLXDatumID(0x0000)), "EndObject");
    EXPECT_EQ(D::AttributeTags.GetName(PLXDatumID(0x0824)), "FixInplaceExtent");
    EXPECT_EQ(D::AttributeTags.GetName(PLXDatumID(0x0A1F)), "<2591>");
    EXPECT_EQ(D::ObjectTags.GetName(PLXDatumID(0x8012)), "OleClientItem");
    EXPECT_EQ(D::ObjectTags.GetName(PLXDatumID(0x801D)), "<32797>");
    EXPECT_EQ(D::TextFaces.GetName(0x60), "Form");
    EXPECT_EQ(D::TextJustification.GetName(PLXTextJustification(6)), "BestInitial");
    EXPECT_EQ(D::Positioning.GetName(PLXPositioningType(1)), "Angle");
    EXPECT_EQ(D::BracketUsage.GetName(PLXBracketUsage(2)), "Unused2");
    EXPECT_EQ(D::AtomGeometry.GetName(PLXAtomGeometry(10)), "5Ligand");
    EXPECT_EQ(D::AtomGeometry.GetName(PLXAtomGeometry(11)), "Octahedral");
    EXPECT_EQ(D::AtomStereo.GetName(PLXAtomCIPType(6)), "<6>");
    EXPECT_EQ(D::LabelDisplay.GetName(PLXLabelDisplay(6)), "BestInitial");
    EXPECT_EQ(D::RingBondCount.GetName(-1), "Unspecified");
    EXPECT_EQ(D::RingBondCount.GetName(2), "2 (e.g. simple ring)");
    EXPECT_EQ(D::Unsaturation.GetName(PLXUnsaturation(1)), "Must be absent");
    EXPECT_EQ(D::DoublePosition.GetName(PLXBondDoublePosition(257)), "User right");
    EXPECT_EQ(D::Abundance.GetName(PLXAbundance(5)), "Nonnatural");
    EXPECT_EQ(D::BondReactionParticipation.GetName(PLXBondReactionParticipation(7)), "Unmapped");
}

} // namespace
