// The XML value tables of the exchange dialect: each translates the small integer codes of one enumerated
// attribute kind to the names written in PLXML and back. Lookups search the rows in their listed order, so
// where two rows share a code or a name the first wins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct PLXMLValueRow {
    std::int32_t code;
    const char* name;
};

class PLXMLValueTable {
public:
    template <std::size_t N>
    constexpr PLXMLValueTable(const PLXMLValueRow (&rows)[N], std::int32_t defaultCode)
        : m_rows(rows, N), m_default(defaultCode) {}

    // The name of the first row with the code, else of the default code's row; throws
    // std::runtime_error "Unknown value for attribute" when neither has a row.
    std::string NameOf(std::int32_t code) const;
    // The code of the first row whose name equals the text exactly; the default code otherwise.
    std::int32_t CodeOf(std::string_view name) const;
    // The names of the bits set in the low 16 bits of the value, lowest bit first, separated by one blank;
    // for no bits the name of the row with code 0, or "" when there is none.
    std::string FlagNamesOf(std::uint32_t value) const;
    // The OR of the codes of the blank-separated words of the text (0 for an empty or all-blank text).
    std::int32_t FlagsOf(std::string_view text) const;

    std::span<const PLXMLValueRow> Rows() const { return m_rows; }
    std::int32_t DefaultCode() const { return m_default; }

private:
    std::span<const PLXMLValueRow> m_rows;
    std::int32_t m_default;
};

// One table per enumerated attribute kind; the comments name the attributes that use each.
namespace PLXMLValues {
extern const PLXMLValueTable NodeType;               // NodeType
extern const PLXMLValueTable LabelDisplay;           // LabelDisplay, LabelAlignment
extern const PLXMLValueTable Radical;                // Radical
extern const PLXMLValueTable RingBondCount;          // RingBondCount
extern const PLXMLValueTable Unsaturation;           // UnsaturatedBonds
extern const PLXMLValueTable ReactionStereo;         // RxnStereo
extern const PLXMLValueTable Translation;            // Translation
extern const PLXMLValueTable Abundance;              // IsotopicAbundance
extern const PLXMLValueTable ExternalConnectionType; // ExternalConnectionType
extern const PLXMLValueTable AtomGeometry;           // Geometry
extern const PLXMLValueTable AtomStereo;             // AS
extern const PLXMLValueTable EnhancedStereoType;     // EnhancedStereoType
extern const PLXMLValueTable BondOrder;              // Order (flags)
extern const PLXMLValueTable BondDisplay;            // Display, Display2
extern const PLXMLValueTable DoublePosition;         // DoublePosition
extern const PLXMLValueTable BondTopology;           // Topology
extern const PLXMLValueTable ReactionParticipation;  // RxnParticipation
extern const PLXMLValueTable BondStereo;             // BS
extern const PLXMLValueTable Justification;        // Justification, LabelJustification, CaptionJustification
extern const PLXMLValueTable LineType;             // LineType (flags)
extern const PLXMLValueTable FillType;             // FillType (flags)
extern const PLXMLValueTable GraphicType;          // GraphicType
extern const PLXMLValueTable ArrowType;            // ArrowType (flags)
extern const PLXMLValueTable RectangleType;        // RectangleType (flags)
extern const PLXMLValueTable OvalType;             // OvalType (flags)
extern const PLXMLValueTable OrbitalType;          // OrbitalType
extern const PLXMLValueTable BracketType;          // BracketType
extern const PLXMLValueTable SymbolType;           // SymbolType
extern const PLXMLValueTable FrameType;            // FrameType (flags)
extern const PLXMLValueTable BracketUsage;         // BracketUsage
extern const PLXMLValueTable PolymerRepeatPattern; // PolymerRepeatPattern
extern const PLXMLValueTable PolymerFlipType;      // PolymerFlipType
extern const PLXMLValueTable ArrowheadType;        // ArrowheadType
extern const PLXMLValueTable ArrowheadEnd;         // ArrowheadHead, ArrowheadTail
extern const PLXMLValueTable NoGo;                 // NoGo
extern const PLXMLValueTable GeometricFeature;     // GeometricFeature
extern const PLXMLValueTable ConstraintType;       // ConstraintType
extern const PLXMLValueTable SequenceType;         // SequenceType
extern const PLXMLValueTable PageDefinition;       // PageDefinition
extern const PLXMLValueTable TagType;              // TagType
extern const PLXMLValueTable PositioningType;      // PositioningType
extern const PLXMLValueTable BioShapeType;         // BioShapeType
extern const PLXMLValueTable BorderSide;           // Side
extern const PLXMLValueTable SpectrumXType;        // XType
extern const PLXMLValueTable SpectrumYType;        // YType
extern const PLXMLValueTable SpectrumClass;        // Class
extern const PLXMLValueTable CharacterSet;         // "charset" of a font-table "font" element
} // namespace PLXMLValues
