/*
 * Gives each exchange-format enumeration a table that names its numeric values, found by the
 * enumeration's own name. The constant row arrays hold the data, kEntries pairs each array with
 * its key, and the first call of mkExchangeNamesTable builds one map per entry; later calls only
 * search the keys. No array carries a length, so its last row has a null name. That row's value is
 * 0, which is also a real value in all tables but PLXDatumID, so the null name, not the value, has
 * to mark the end.
 */
#include <cstring>

#include "chemcore/objects/mkCodeNames.h"

// The exchange-format enumerations: untitled tables that only give names to values.
namespace {

using Row = hv::hvCodeNamesMap<std::int32_t>::Row;

// The values combine as bits: 96 is 32 + 64, so "Form" has the bits of both "Sub" and "Sup" set.
// Code that tests for one of those bits alone will also match "Form".
const Row kRows0[] = {
    // TextFaces
    {0, "Plain"}, {32, "Sub"}, {64, "Sup"}, {96, "Form"}, {0, nullptr},
};

// Names are unique only within one table: "Fragment" is 5 here but 0x8003 in PLXDatumID, and
// "NamedAlternativeGroup" is 9 here but 0x800a there. A name therefore has to be looked up
// together with its enumeration.
const Row kRows1[] = {
    // PLXNodeType
    {0, "Unspecified"},
    {1, "Element"},
    {2, "ElementList"},
    {3, "ElementListNickname"},
    {4, "Nickname"},
    {5, "Fragment"},
    {6, "Formula"},
    {7, "GenericNickname"},
    {8, "AnonymousAlternativeGroup"},
    {9, "NamedAlternativeGroup"},
    {10, "MultiAttachment"},
    {11, "VariableAttachment"},
    {12, "ExternalConnectionPoint"},
    {13, "LinkNode"},
    {0, nullptr},
};

// Each real value has bit 0x8000 set, while the values of PLXDatumID.Attributes stay below it (the
// largest is 0x1ff0), so a number belongs to at most one of the two tables. The values need more
// than 16 signed bits: 0x8000 is 32768 as a 32-bit integer but would turn negative in a signed
// 16-bit one and no longer match.
const Row kRows2[] = {
    // PLXDatumID
    {0x8000, "Document"},
    {0x8001, "Page"},
    {0x8002, "Group"},
    {0x8003, "Fragment"},
    {0x8004, "Node"},
    {0x8005, "Bond"},
    {0x8006, "Text"},
    {0x8007, "Graphic"},
    {0x8008, "Curve"},
    {0x8009, "EmbeddedObject"},
    {0x800a, "NamedAlternativeGroup"},
    {0x800b, "TemplateGrid"},
    {0x800c, "RegistryNumber"},
    {0x800d, "ReactionScheme"},
    {0x800e, "ReactionStep"},
    {0x800f, "ObjectDefinition"},
    {0x8010, "Spectrum"},
    {0x8011, "ObjectTag"},
    {0x8012, "OleClientItem"},
    {0x8013, "Sequence"},
    {0x8014, "CrossReference"},
    {0x8015, "Splitter"},
    {0x8016, "Table"},
    {0x8017, "BracketedGroup"},
    {0x8018, "BracketAttachment"},
    {0x8019, "CrossingBond"},
    {0x801a, "Border"},
    {0x801b, "Geometry"},
    {0x801c, "Constraint"},
    {0, nullptr},
};

// The values run in blocks that start at multiples of 0x100, with gaps between them, for example
// 0x4xx for nodes and atoms and 0x6xx for bonds. They cannot serve as array indexes. The first
// row, 0 "EndObject", is a real entry although it shares its value with the closing row.
const Row kRows3[] = {
    // PLXDatumID.Attributes
    {0, "EndObject"},
    {1, "CreationUserName"},
    {2, "CreationDate"},
    {3, "CreationProgram"},
    {4, "ModificationUserName"},
    {5, "ModificationDate"},
    {6, "ModificationProgram"},
    {7, "Name"},
    {8, "Comment"},
    {9, "ZOrder"},
    {10, "RegistryNumber"},
    {11, "RegistryAuthority"},
    {12, "RepresentsProperty"},
    {0x100, "FontTable"},
    {0x200, "2DPosition"},
    {0x201, "3DPosition"},
    {0x202, "2DExtent"},
    {0x203, "3DExtent"},
    {0x204, "BoundingBox"},
    {0x205, "RotationAngle"},
    {0x206, "BoundsInParent"},
    {0x300, "ColorTable"},
    {0x301, "ForegroundColor"},
    {0x302, "BackgroundColor"},
    {0x400, "Node_Type"},
    {0x401, "Node_LabelDisplay"},
    {0x402, "Node_Element"},
    {0x403, "Atom_ElementList"},
    {0x404, "Atom_Formula"},
    {0x405, "Atom_Isotope"},
    {0x406, "Atom_Charge"},
    {0x407, "Atom_Radical"},
    {0x408, "Atom_RestrictFreeSites"},
    {0x409, "Atom_RestrictImplicitHydrogens"},
    {0x40a, "Atom_RestrictRingBondCount"},
    {0x40b, "Atom_RestrictUnsaturatedBonds"},
    {0x40c, "Atom_RestrictRxnChange"},
    {0x40d, "Atom_RestrictRxnStereo"},
    {0x40e, "Atom_AbnormalValence"},
    {0x40f, "Atom_NumHydrogens"},
    {0x410, "Atom_HDot"},
    {0x411, "Atom_HDash"},
    {0x412, "Atom_Geometry"},
    {0x413, "Atom_BondOrdering"},
    {0x414, "Node_Attachments"},
    {0x415, "Atom_GenericNickname"},
    {0x416, "Atom_AltGroupID"},
    {0x417, "Atom_RestrictSubstituentsUpTo"},
    {0x418, "Atom_RestrictSubstituentsExactly"},
    {0x419, "Atom_Translation"},
    {0x41a, "Atom_AtomNumber"},
    {0x41b, "Atom_ShowQuery"},
    {0x41c, "Atom_ShowStereo"},
    {0x41d, "Atom_ShowAtomNumber"},
    {0x500, "Mole_Racemic"},
    {0x501, "Mole_Absolute"},
    {0x502, "Mole_Relative"},
    {0x503, "Mole_Formula"},
    {0x504, "Mole_Weight"},
    {0x505, "Frag_ConnectionOrder"},
    {0x600, "Bond_Order"},
    {0x601, "Bond_Display"},
    {0x602, "Bond_Display2"},
    {0x603, "Bond_DoublePosition"},
    {0x604, "Bond_Begin"},
    {0x605, "Bond_End"},
    {0x606, "Bond_RestrictTopology"},
    {0x607, "Bond_RestrictRxnParticipation"},
    {0x608, "Bond_BeginAttach"},
    {0x609, "Bond_EndAttach"},
    {0x60a, "Bond_BondOrdering"},
    {0x60b, "Bond_ShowQuery"},
    {0x60c, "Bond_ShowStereo"},
    {0x700, "Text"},
    {0x701, "Justification"},
    {0x702, "LineHeight"},
    {0x703, "WordWrapWidth"},
    {0x704, "LineStarts"},
    {0x705, "LabelAlignment"},
    {0x706, "LabelLineHeight"},
    {0x707, "CaptionLineHeight"},
    {0x800, "MacPrintInfo"},
    {0x801, "WinPrintInfo"},
    {0x802, "PrintMargins"},
    {0x803, "ChainAngle"},
    {0x804, "BondSpacing"},
    {0x805, "BondLength"},
    {0x806, "BoldWidth"},
    {0x807, "LineWidth"},
    {0x808, "MarginWidth"},
    {0x809, "HashSpacing"},
    {0x80a, "LabelStyle"},
    {0x80b, "CaptionStyle"},
    {0x80c, "CaptionJustification"},
    {0x80d, "FractionalWidths"},
    {0x80e, "Magnification"},
    {0x80f, "BondSpacingAbs"},
    {0x810, "FixInplaceExtent"},
    {0x900, "Window_IsZoomed"},
    {0x901, "Window_Position"},
    {0x902, "Window_Size"},
    {0xa00, "Graphic_Type"},
    {0xa01, "Line_Type"},
    {0xa02, "Arrow_Type"},
    {0xa03, "Rectangle_Type"},
    {0xa04, "Oval_Type"},
    {0xa05, "Orbital_Type"},
    {0xa06, "Bracket_Type"},
    {0xa07, "Symbol_Type"},
    {0xa08, "Curve_Type"},
    {0xa09, "Arrowhead_Size"},
    {0xa0a, "Arc_AngularSize"},
    {0xa0b, "Bracket_LipSize"},
    {0xa0c, "Curve_Points"},
    {0xa0d, "Bracket_Usage"},
    {0xa0e, "Polymer_RepeatPattern"},
    {0xa0f, "Polymer_FlipType"},
    {0xa10, "Picture_Edition"},
    {0xa11, "Picture_EditionAlias"},
    {0xa12, "MacPICT"},
    {0xa13, "WindowsMetafile"},
    {0xa14, "OLEObject"},
    {0xa15, "_XSpacing"},
    {0xa16, "_XLow"},
    {0xa17, "_XType"},
    {0xa18, "_YType"},
    {0xa19, "_XAxisLabel"},
    {0xa1a, "_YAxisLabel"},
    {0xa1b, "_DataPoint"},
    {0xa1c, "_Class"},
    {0xb00, "NamedAlternativeGroup_TextFrame"},
    {0xb01, "NamedAlternativeGroup_GroupFrame"},
    {0xb02, "NamedAlternativeGroup_Valence"},
    {0xc00, "ReactionStep_Atom_Map"},
    {0xd00, "Type"},
    {0xd01, "Tracking"},
    {0xd02, "Persistent"},
    {0xd03, "Value"},
    {0x1000, "Template_PaneHeight"},
    {0x1001, "Template_NumRows"},
    {0x1002, "Template_NumColumns"},
    {0x1100, "Group_Integral"},
    {0x1ff0, "SplitterPositions"},
    {0, nullptr},
};

// The Begin and End forms come in pairs with End one above Begin: 3/4, 6/7, 9/10 and 11/12. The
// pairs start on odd and even values alike, so the end cannot be told from the parity of the
// value.
const Row kRows4[] = {
    // PLXBondDisplay
    {0, "Solid"},
    {1, "Dash"},
    {2, "Hash"},
    {3, "WedgedHashBegin"},
    {4, "WedgedHashEnd"},
    {5, "Bold"},
    {6, "WedgeBegin"},
    {7, "WedgeEnd"},
    {8, "Wavy"},
    {9, "HollowWedgeBegin"},
    {10, "HollowWedgeEnd"},
    {11, "WavyWedgeBegin"},
    {12, "WavyWedgeEnd"},
    {13, "Dot"},
    {14, "DashDot"},
    {0, nullptr},
};

// Value 3, "RingOrChain", equals 1 + 2, the union of "Ring" and "Chain"; 0 sets no condition.
const Row kRows5[] = {
    // PLXBondTopology
    {0, "Unspecified"}, {1, "Ring"}, {2, "Chain"}, {3, "RingOrChain"}, {0, nullptr},
};

// "Right" is -1, so the value has to be read as signed: a byte 0xFF widened without its sign
// becomes 255 and finds no name here. Zero means "Left", not an unset value.
const Row kRows6[] = {
    // PLXTextJustification
    {-1, "Right"}, {0, "Left"}, {1, "Center"},      {2, "Full"},  {3, "Above"},
    {4, "Below"},  {5, "Auto"}, {6, "BestInitial"}, {0, nullptr},
};

// Zero leaves the choice automatic; the other three values name an explicit way of positioning.
const Row kRows7[] = {
    // PLXPositioningType
    {0, "Auto"}, {1, "Angle"}, {2, "Offset"}, {3, "Absolute"}, {0, nullptr},
};

// Both ends of the range are special: 0 is "Undefined" and 10 is "UserDefined", and the named
// layouts lie between them.
const Row kRows8[] = {
    // PLXPageDefinition
    {0, "Undefined"},    {1, "Center"},    {2, "TL4"},       {3, "IDTerm"},         {4, "FlushLeft"},
    {5, "FlushRight"},   {6, "Reaction1"}, {7, "Reaction2"}, {8, "MulticolumnTL4"}, {9, "MulticolumnNonTL4"},
    {10, "UserDefined"}, {0, nullptr},
};

// "Unused1" and "Unused2" hold the places of 1 and 2, so each value from 0 to 18 has a name and
// "SRU" stays at 3. Removing them would leave those two values without a name.
const Row kRows9[] = {
    // PLXBracketUsage
    {0, "Unspecified"},       {1, "Unused1"},
    {2, "Unused2"},           {3, "SRU"},
    {4, "Monomer"},           {5, "Mer"},
    {6, "Copolymer"},         {7, "CopolymerAlternating"},
    {8, "CopolymerRandom"},   {9, "CopolymerBlock"},
    {10, "Crosslink"},        {11, "Graft"},
    {12, "Modification"},     {13, "Component"},
    {14, "MixtureUnordered"}, {15, "MixtureOrdered"},
    {16, "MultipleGroup"},    {17, "Generic"},
    {18, "Anypolymer"},       {0, nullptr},
};

// Zero is a definite pattern here, "HeadToTail"; the undecided case is 2. A zeroed field therefore
// reads as head to tail, not as unknown.
const Row kRows10[] = {
    // PLXPolymerRepeatPattern
    {0, "HeadToTail"},
    {1, "HeadToHead"},
    {2, "EitherUnknown"},
    {0, nullptr},
};

// Unlike in the repeat pattern table, 0 is the undecided case, which keeps "not stated" apart from
// an explicit "NoFlip" at 1.
const Row kRows11[] = {
    // PLXPolymerFlipType
    {0, "Unspecified"},
    {1, "NoFlip"},
    {2, "Flip"},
    {0, nullptr},
};

// "Unspecified" at 0 differs from "Retention" at 2: the first states nothing about the
// configuration, the second states that it is kept.
const Row kRows12[] = {
    // PLXReactionStereo
    {0, "Unspecified"},
    {1, "Inversion"},
    {2, "Retention"},
    {0, nullptr},
};

// There is no unspecified value: 0 means "Equal", and "Any" is a choice of its own at 3.
const Row kRows13[] = {
    // PLXTranslation
    {0, "Equal"}, {1, "Broad"}, {2, "Narrow"}, {3, "Any"}, {0, nullptr},
};

// The value is not the ligand count, although the two agree at 1. "5Ligand" is 10, and from 12 to
// 16 the value is the count plus 6, so "6Ligand" is 12 and "10Ligand" is 16.
const Row kRows14[] = {
    // PLXAtomGeometry
    {0, "Unknown"},
    {1, "1Ligand"},
    {2, "Linear"},
    {3, "Bent"},
    {4, "TrigonalPlanar"},
    {5, "TrigonalPyramidal"},
    {6, "SquarePlanar"},
    {7, "Tetrahedral"},
    {8, "TrigonalBipyramidal"},
    {9, "SquarePyramidal"},
    {10, "5Ligand"},
    {11, "Octahedral"},
    {12, "6Ligand"},
    {13, "7Ligand"},
    {14, "8Ligand"},
    {15, "9Ligand"},
    {16, "10Ligand"},
    {0, nullptr},
};

// "NotReactionCenter" (5), "NoChange" (6) and "Unmapped" (7) are separate statements, and none of
// them is the same as leaving the value at 0.
const Row kRows15[] = {
    // PLXBondReactionParticipation
    {0, "Unspecified"}, {1, "ReactionCenter"}, {2, "MakeOrBreak"},
    {3, "ChangeType"},  {4, "MakeAndChange"},  {5, "NotReactionCenter"},
    {6, "NoChange"},    {7, "Unmapped"},       {0, nullptr},
};

// "R" (2) and "r" (4), like "S" (3) and "s" (5), differ only in case. A search by name that
// ignored case could not tell them apart.
const Row kRows16[] = {
    // PLXAtomCIPType
    {0, "Undetermined"}, {1, "None"}, {2, "R"}, {3, "S"}, {4, "r"}, {5, "s"}, {0, nullptr},
};

// "Undetermined" (0) and "None" (1) are distinct, as in the atom table, but 2 and 3 mean "E" and
// "Z" here.
const Row kRows17[] = {
    // PLXBondCIPType
    {0, "Undetermined"}, {1, "None"}, {2, "E"}, {3, "Z"}, {0, nullptr},
};

// Shares names with PLXTextJustification but not their numbers: "Left" is 1 here and 0 there,
// "Right" is 3 here and -1 there, "Auto" is 0 here and 5 there. Only "BestInitial" is 6 in both,
// so the values of one must not be passed through the other.
const Row kRows18[] = {
    // PLXLabelDisplay
    {0, "Auto"},  {1, "Left"},  {2, "Center"},      {3, "Right"},
    {4, "Above"}, {5, "Below"}, {6, "BestInitial"}, {0, nullptr},
};

// "Unspecified" is -1 because 0 is a real requirement, no ring bonds. The value 4 stands for four
// or more, so it is not an exact count as 2 and 3 are.
const Row kRows19[] = {
    // RingBondCount
    {-1, "Unspecified"},    {0, "None"},
    {1, "As drawn"},        {2, "2 (e.g. simple ring)"},
    {3, "3 (e.g. fusion)"}, {4, "4+ (e.g. spiro)"},
    {0, nullptr},
};

// Here 0 is "Unspecified", unlike in RingBondCount, where 0 is "None" and -1 leaves the matter
// open.
const Row kRows20[] = {
    // PLXUnsaturation
    {0, "Unspecified"},
    {1, "Must be absent"},
    {2, "Must be present"},
    {0, nullptr},
};

// The low byte gives the side (0 centre, 1 right, 2 left) and 0x100 marks a choice by the user.
// 0x102 is thus the user's form of 2, "Auto left".
const Row kRows21[] = {
    // PLXBondDoublePosition
    {0, "Auto centered"},  {1, "Auto right"},    {2, "Auto left"}, {0x100, "User center"},
    {0x101, "User right"}, {0x102, "User left"}, {0, nullptr},
};

// From 1 on, the value is the spin multiplicity: 1 singlet, 2 doublet, 3 triplet. "None" at 0
// means no radical and must not be merged with "Singlet".
const Row kRows22[] = {
    // PLXRadical
    {0, "None"}, {1, "Singlet"}, {2, "Doublet"}, {3, "Triplet"}, {0, nullptr},
};

// "Any" (1) is an explicit statement and stays apart from "Unspecified" (0).
const Row kRows23[] = {
    // PLXAbundance
    {0, "Unspecified"}, {1, "Any"},        {2, "Natural"}, {3, "Enriched"},
    {4, "Deficient"},   {5, "Nonnatural"}, {0, nullptr},
};

// Ties a lookup key to its rows. Both pointers refer to constants that live as long as the
// program, so an entry owns nothing.
struct Entry {
    const char* enumeration;
    const Row* rows;
};

// The position of an entry is also the index of its map, so a new enumeration needs only its row
// array and one line here. Keys have to be unique, because the search stops at the first match.
const Entry kEntries[] = {
    {"TextFaces", kRows0},
    {"PLXNodeType", kRows1},
    {"PLXDatumID", kRows2},
    {"PLXDatumID.Attributes", kRows3},
    {"PLXBondDisplay", kRows4},
    {"PLXBondTopology", kRows5},
    {"PLXTextJustification", kRows6},
    {"PLXPositioningType", kRows7},
    {"PLXPageDefinition", kRows8},
    {"PLXBracketUsage", kRows9},
    {"PLXPolymerRepeatPattern", kRows10},
    {"PLXPolymerFlipType", kRows11},
    {"PLXReactionStereo", kRows12},
    {"PLXTranslation", kRows13},
    {"PLXAtomGeometry", kRows14},
    {"PLXBondReactionParticipation", kRows15},
    {"PLXAtomCIPType", kRows16},
    {"PLXBondCIPType", kRows17},
    {"PLXLabelDisplay", kRows18},
    {"RingBondCount", kRows19},
    {"PLXUnsaturation", kRows20},
    {"PLXBondDoublePosition", kRows21},
    {"PLXRadical", kRows22},
    {"PLXAbundance", kRows23},
};

// Derived from the array, so the map array and both loops follow when an entry is added.
constexpr std::size_t kCount = sizeof kEntries / sizeof kEntries[0];

} // namespace

// Returns a table that stays owned by this function and lives until the program's static objects
// are destroyed, so the caller must not delete it. A null or unknown name gives null, which the
// caller has to test for.
const hv::hvCodeNamesMap<std::int32_t>* mkExchangeNamesTable(const char* enumeration) {
    // Built together on first use, so that every table exists from the core's start-up on.
    static const struct Tables {
        Tables() {
            for (std::size_t i = 0; i < kCount; ++i)
                maps[i] = new hv::hvCodeNamesMap<std::int32_t>("", kEntries[i].rows);
        }
        // The maps are created with new in the constructor, and this is their one matching delete,
        // run at program exit.
        ~Tables() {
            for (auto* map : maps)
                delete map;
        }
        hv::hvCodeNamesMap<std::int32_t>* maps[kCount] = {};
    } tables;
    // std::strcmp requires a real string, so null is turned away first. The tables are already
    // built by then, since their declaration comes before this test.
    if (!enumeration) return nullptr;
    // The comparison is exact and respects case, so "PLXDatumID" does not match
    // "PLXDatumID.Attributes". For "PLXRadical" the loop stops at i = 22 and returns the map built
    // from kRows22.
    for (std::size_t i = 0; i < kCount; ++i)
        if (std::strcmp(kEntries[i].enumeration, enumeration) == 0) return tables.maps[i];
    return nullptr;
}
