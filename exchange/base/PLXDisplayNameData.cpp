// The display names of the exchange enumerations and tags: one (code, name) table per map, each ended by a
// row with a null name, and the maps built from them when the library loads. Data only.
#include "exchange/base/PLXDisplayNames.h"

namespace {

// node types
const hv::hvCodeNamesMap<PLXNodeType>::Row kNodeTypesRows[] = {
    {PLXNodeType(0), "Unspecified"},
    {PLXNodeType(1), "Element"},
    {PLXNodeType(2), "ElementList"},
    {PLXNodeType(3), "ElementListNickname"},
    {PLXNodeType(4), "Nickname"},
    {PLXNodeType(5), "Fragment"},
    {PLXNodeType(6), "Formula"},
    {PLXNodeType(7), "GenericNickname"},
    {PLXNodeType(8), "AnonymousAlternativeGroup"},
    {PLXNodeType(9), "NamedAlternativeGroup"},
    {PLXNodeType(10), "MultiAttachment"},
    {PLXNodeType(11), "VariableAttachment"},
    {PLXNodeType(12), "ExternalConnectionPoint"},
    {PLXNodeType(13), "LinkNode"},
    {PLXNodeType(0), nullptr},
};

// text faces
const hv::hvCodeNamesMap<std::uint32_t>::Row kTextFacesRows[] = {
    {0, "Plain"}, {0x0020, "Sub"}, {0x0040, "Sup"}, {0x0060, "Form"}, {0, nullptr},
};

// object tags
const hv::hvCodeNamesMap<PLXDatumID>::Row kObjectTagsRows[] = {
    {PLXDatumID(0x8000), "Document"},
    {PLXDatumID(0x8001), "Page"},
    {PLXDatumID(0x8002), "Group"},
    {PLXDatumID(0x8003), "Fragment"},
    {PLXDatumID(0x8004), "Node"},
    {PLXDatumID(0x8005), "Bond"},
    {PLXDatumID(0x8006), "Text"},
    {PLXDatumID(0x8007), "Graphic"},
    {PLXDatumID(0x8008), "Curve"},
    {PLXDatumID(0x8009), "EmbeddedObject"},
    {PLXDatumID(0x800A), "NamedAlternativeGroup"},
    {PLXDatumID(0x800B), "TemplateGrid"},
    {PLXDatumID(0x800C), "RegistryNumber"},
    {PLXDatumID(0x800D), "ReactionScheme"},
    {PLXDatumID(0x800E), "ReactionStep"},
    {PLXDatumID(0x800F), "ObjectDefinition"},
    {PLXDatumID(0x8010), "Spectrum"},
    {PLXDatumID(0x8011), "ObjectTag"},
    {PLXDatumID(0x8012), "OleClientItem"},
    {PLXDatumID(0x8013), "Sequence"},
    {PLXDatumID(0x8014), "CrossReference"},
    {PLXDatumID(0x8015), "Splitter"},
    {PLXDatumID(0x8016), "Table"},
    {PLXDatumID(0x8017), "BracketedGroup"},
    {PLXDatumID(0x8018), "BracketAttachment"},
    {PLXDatumID(0x8019), "CrossingBond"},
    {PLXDatumID(0x801A), "Border"},
    {PLXDatumID(0x801B), "Geometry"},
    {PLXDatumID(0x801C), "Constraint"},
    {PLXDatumID(0), nullptr},
};

// attribute tags
const hv::hvCodeNamesMap<PLXDatumID>::Row kAttributeTagsRows[] = {
    {PLXDatumID(0x0000), "EndObject"},
    {PLXDatumID(0x0001), "CreationUserName"},
    {PLXDatumID(0x0002), "CreationDate"},
    {PLXDatumID(0x0003), "CreationProgram"},
    {PLXDatumID(0x0004), "ModificationUserName"},
    {PLXDatumID(0x0005), "ModificationDate"},
    {PLXDatumID(0x0006), "ModificationProgram"},
    {PLXDatumID(0x0008), "Name"},
    {PLXDatumID(0x0009), "Comment"},
    {PLXDatumID(0x000A), "ZOrder"},
    {PLXDatumID(0x000B), "RegistryNumber"},
    {PLXDatumID(0x000C), "RegistryAuthority"},
    {PLXDatumID(0x000E), "RepresentsProperty"},
    {PLXDatumID(0x0100), "FontTable"},
    {PLXDatumID(0x0200), "2DPosition"},
    {PLXDatumID(0x0201), "3DPosition"},
    {PLXDatumID(0x0202), "2DExtent"},
    {PLXDatumID(0x0203), "3DExtent"},
    {PLXDatumID(0x0204), "BoundingBox"},
    {PLXDatumID(0x0206), "BoundsInParent"},
    {PLXDatumID(0x0205), "RotationAngle"},
    {PLXDatumID(0x0300), "ColorTable"},
    {PLXDatumID(0x0301), "ForegroundColor"},
    {PLXDatumID(0x0302), "BackgroundColor"},
    {PLXDatumID(0x0400), "Node_Type"},
    {PLXDatumID(0x0401), "Node_LabelDisplay"},
    {PLXDatumID(0x0402), "Node_Element"},
    {PLXDatumID(0x0403), "Atom_ElementList"},
    {PLXDatumID(0x0404), "Atom_Formula"},
    {PLXDatumID(0x0420), "Atom_Isotope"},
    {PLXDatumID(0x0421), "Atom_Charge"},
    {PLXDatumID(0x0422), "Atom_Radical"},
    {PLXDatumID(0x0423), "Atom_RestrictFreeSites"},
    {PLXDatumID(0x0424), "Atom_RestrictImplicitHydrogens"},
    {PLXDatumID(0x0425), "Atom_RestrictRingBondCount"},
    {PLXDatumID(0x0426), "Atom_RestrictUnsaturatedBonds"},
    {PLXDatumID(0x0427), "Atom_RestrictRxnChange"},
    {PLXDatumID(0x0428), "Atom_RestrictRxnStereo"},
    {PLXDatumID(0x0438), "Atom_Translation"},
    {PLXDatumID(0x0429), "Atom_AbnormalValence"},
    {PLXDatumID(0x042B), "Atom_NumHydrogens"},
    {PLXDatumID(0x042E), "Atom_HDot"},
    {PLXDatumID(0x042F), "Atom_HDash"},
    {PLXDatumID(0x0430), "Atom_Geometry"},
    {PLXDatumID(0x0431), "Atom_BondOrdering"},
    {PLXDatumID(0x0432), "Node_Attachments"},
    {PLXDatumID(0x0433), "Atom_GenericNickname"},
    {PLXDatumID(0x0439), "Atom_AtomNumber"},
    {PLXDatumID(0x0434), "Atom_AltGroupID"},
    {PLXDatumID(0x0435), "Atom_RestrictSubstituentsUpTo"},
    {PLXDatumID(0x0436), "Atom_RestrictSubstituentsExactly"},
    {PLXDatumID(0x0500), "Mole_Racemic"},
    {PLXDatumID(0x0501), "Mole_Absolute"},
    {PLXDatumID(0x0502), "Mole_Relative"},
    {PLXDatumID(0x0503), "Mole_Formula"},
    {PLXDatumID(0x0504), "Mole_Weight"},
    {PLXDatumID(0x0505), "Frag_ConnectionOrder"},
    {PLXDatumID(0x0600), "Bond_Order"},
    {PLXDatumID(0x0601), "Bond_Display"},
    {PLXDatumID(0x0602), "Bond_Display2"},
    {PLXDatumID(0x0603), "Bond_DoublePosition"},
    {PLXDatumID(0x0604), "Bond_Begin"},
    {PLXDatumID(0x0605), "Bond_End"},
    {PLXDatumID(0x0606), "Bond_RestrictTopology"},
    {PLXDatumID(0x0607), "Bond_RestrictRxnParticipation"},
    {PLXDatumID(0x0608), "Bond_BeginAttach"},
    {PLXDatumID(0x0609), "Bond_EndAttach"},
    {PLXDatumID(0x060B), "Bond_BondOrdering"},
    {PLXDatumID(0x0700), "Text"},
    {PLXDatumID(0x0701), "Justification"},
    {PLXDatumID(0x0702), "LineHeight"},
    {PLXDatumID(0x0703), "WordWrapWidth"},
    {PLXDatumID(0x0704), "LineStarts"},
    {PLXDatumID(0x0705), "LabelAlignment"},
    {PLXDatumID(0x0706), "LabelLineHeight"},
    {PLXDatumID(0x0707), "CaptionLineHeight"},
    {PLXDatumID(0x0800), "MacPrintInfo"},
    {PLXDatumID(0x0801), "WinPrintInfo"},
    {PLXDatumID(0x0802), "PrintMargins"},
    {PLXDatumID(0x0803), "ChainAngle"},
    {PLXDatumID(0x0804), "BondSpacing"},
    {PLXDatumID(0x0822), "BondSpacingAbs"},
    {PLXDatumID(0x0805), "BondLength"},
    {PLXDatumID(0x0806), "BoldWidth"},
    {PLXDatumID(0x0807), "LineWidth"},
    {PLXDatumID(0x0808), "MarginWidth"},
    {PLXDatumID(0x0809), "HashSpacing"},
    {PLXDatumID(0x080A), "LabelStyle"},
    {PLXDatumID(0x080B), "CaptionStyle"},
    {PLXDatumID(0x080C), "CaptionJustification"},
    {PLXDatumID(0x080D), "FractionalWidths"},
    {PLXDatumID(0x043A), "Atom_ShowQuery"},
    {PLXDatumID(0x043B), "Atom_ShowStereo"},
    {PLXDatumID(0x043C), "Atom_ShowAtomNumber"},
    {PLXDatumID(0x060C), "Bond_ShowQuery"},
    {PLXDatumID(0x060D), "Bond_ShowStereo"},
    {PLXDatumID(0x080E), "Magnification"},
    {PLXDatumID(0x0900), "Window_IsZoomed"},
    {PLXDatumID(0x0901), "Window_Position"},
    {PLXDatumID(0x0902), "Window_Size"},
    {PLXDatumID(0x0A00), "Graphic_Type"},
    {PLXDatumID(0x0A01), "Line_Type"},
    {PLXDatumID(0x0A02), "Arrow_Type"},
    {PLXDatumID(0x0A03), "Rectangle_Type"},
    {PLXDatumID(0x0A04), "Oval_Type"},
    {PLXDatumID(0x0A05), "Orbital_Type"},
    {PLXDatumID(0x0A06), "Bracket_Type"},
    {PLXDatumID(0x0A07), "Symbol_Type"},
    {PLXDatumID(0x0A08), "Curve_Type"},
    {PLXDatumID(0x0A20), "Arrowhead_Size"},
    {PLXDatumID(0x0A21), "Arc_AngularSize"},
    {PLXDatumID(0x0A22), "Bracket_LipSize"},
    {PLXDatumID(0x0A24), "Bracket_Usage"},
    {PLXDatumID(0x0A25), "Polymer_RepeatPattern"},
    {PLXDatumID(0x0A26), "Polymer_FlipType"},
    {PLXDatumID(0x0A23), "Curve_Points"},
    {PLXDatumID(0x0A60), "Picture_Edition"},
    {PLXDatumID(0x0A61), "Picture_EditionAlias"},
    {PLXDatumID(0x0A62), "MacPICT"},
    {PLXDatumID(0x0A63), "WindowsMetafile"},
    {PLXDatumID(0x0A64), "OLEObject"},
    {PLXDatumID(0x0A80), "_XSpacing"},
    {PLXDatumID(0x0A81), "_XLow"},
    {PLXDatumID(0x0A82), "_XType"},
    {PLXDatumID(0x0A83), "_YType"},
    {PLXDatumID(0x0A84), "_XAxisLabel"},
    {PLXDatumID(0x0A85), "_YAxisLabel"},
    {PLXDatumID(0x0A86), "_DataPoint"},
    {PLXDatumID(0x0A87), "_Class"},
    {PLXDatumID(0x0B00), "NamedAlternativeGroup_TextFrame"},
    {PLXDatumID(0x0B01), "NamedAlternativeGroup_GroupFrame"},
    {PLXDatumID(0x0B02), "NamedAlternativeGroup_Valence"},
    {PLXDatumID(0x0C00), "ReactionStep_Atom_Map"},
    {PLXDatumID(0x1000), "Template_PaneHeight"},
    {PLXDatumID(0x1001), "Template_NumRows"},
    {PLXDatumID(0x1002), "Template_NumColumns"},
    {PLXDatumID(0x1100), "Group_Integral"},
    {PLXDatumID(0x1FF0), "SplitterPositions"},
    {PLXDatumID(0x0D00), "Type"},
    {PLXDatumID(0x0D03), "Tracking"},
    {PLXDatumID(0x0D04), "Persistent"},
    {PLXDatumID(0x0D05), "Value"},
    {PLXDatumID(0x0824), "FixInplaceExtent"},
    {PLXDatumID(0), nullptr},
};

// bond display
const hv::hvCodeNamesMap<PLXBondDisplay>::Row kBondDisplayRows[] = {
    {PLXBondDisplay(0), "Solid"},
    {PLXBondDisplay(1), "Dash"},
    {PLXBondDisplay(2), "Hash"},
    {PLXBondDisplay(3), "WedgedHashBegin"},
    {PLXBondDisplay(4), "WedgedHashEnd"},
    {PLXBondDisplay(5), "Bold"},
    {PLXBondDisplay(6), "WedgeBegin"},
    {PLXBondDisplay(7), "WedgeEnd"},
    {PLXBondDisplay(8), "Wavy"},
    {PLXBondDisplay(9), "HollowWedgeBegin"},
    {PLXBondDisplay(10), "HollowWedgeEnd"},
    {PLXBondDisplay(11), "WavyWedgeBegin"},
    {PLXBondDisplay(12), "WavyWedgeEnd"},
    {PLXBondDisplay(13), "Dot"},
    {PLXBondDisplay(14), "DashDot"},
    {PLXBondDisplay(0), nullptr},
};

// bond topology
const hv::hvCodeNamesMap<PLXBondTopology>::Row kBondTopologyRows[] = {
    {PLXBondTopology(0), "Unspecified"}, {PLXBondTopology(1), "Ring"},  {PLXBondTopology(2), "Chain"},
    {PLXBondTopology(3), "RingOrChain"}, {PLXBondTopology(0), nullptr},
};

// text justification
const hv::hvCodeNamesMap<PLXTextJustification>::Row kTextJustificationRows[] = {
    {PLXTextJustification(-1), "Right"}, {PLXTextJustification(0), "Left"},
    {PLXTextJustification(1), "Center"}, {PLXTextJustification(2), "Full"},
    {PLXTextJustification(3), "Above"},  {PLXTextJustification(4), "Below"},
    {PLXTextJustification(5), "Auto"},   {PLXTextJustification(6), "BestInitial"},
    {PLXTextJustification(0), nullptr},
};

// positioning
const hv::hvCodeNamesMap<PLXPositioningType>::Row kPositioningRows[] = {
    {PLXPositioningType(0), "Auto"},     {PLXPositioningType(1), "Angle"}, {PLXPositioningType(2), "Offset"},
    {PLXPositioningType(3), "Absolute"}, {PLXPositioningType(0), nullptr},
};

// page definition
const hv::hvCodeNamesMap<PLXPageDefinition>::Row kPageDefinitionRows[] = {
    {PLXPageDefinition(0), "Undefined"},
    {PLXPageDefinition(1), "Center"},
    {PLXPageDefinition(2), "TL4"},
    {PLXPageDefinition(3), "IDTerm"},
    {PLXPageDefinition(4), "FlushLeft"},
    {PLXPageDefinition(5), "FlushRight"},
    {PLXPageDefinition(6), "Reaction1"},
    {PLXPageDefinition(7), "Reaction2"},
    {PLXPageDefinition(8), "MulticolumnTL4"},
    {PLXPageDefinition(9), "MulticolumnNonTL4"},
    {PLXPageDefinition(10), "UserDefined"},
    {PLXPageDefinition(0), nullptr},
};

// bracket usage
const hv::hvCodeNamesMap<PLXBracketUsage>::Row kBracketUsageRows[] = {
    {PLXBracketUsage(0), "Unspecified"},
    {PLXBracketUsage(18), "Anypolymer"},
    {PLXBracketUsage(13), "Component"},
    {PLXBracketUsage(6), "Copolymer"},
    {PLXBracketUsage(7), "CopolymerAlternating"},
    {PLXBracketUsage(9), "CopolymerBlock"},
    {PLXBracketUsage(8), "CopolymerRandom"},
    {PLXBracketUsage(10), "Crosslink"},
    {PLXBracketUsage(17), "Generic"},
    {PLXBracketUsage(11), "Graft"},
    {PLXBracketUsage(5), "Mer"},
    {PLXBracketUsage(15), "MixtureOrdered"},
    {PLXBracketUsage(14), "MixtureUnordered"},
    {PLXBracketUsage(12), "Modification"},
    {PLXBracketUsage(4), "Monomer"},
    {PLXBracketUsage(16), "MultipleGroup"},
    {PLXBracketUsage(3), "SRU"},
    {PLXBracketUsage(1), "Unused1"},
    {PLXBracketUsage(2), "Unused2"},
    {PLXBracketUsage(0), nullptr},
};

// polymer repeat pattern
const hv::hvCodeNamesMap<PLXPolymerRepeatPattern>::Row kPolymerRepeatPatternRows[] = {
    {PLXPolymerRepeatPattern(0), "HeadToTail"},
    {PLXPolymerRepeatPattern(1), "HeadToHead"},
    {PLXPolymerRepeatPattern(2), "EitherUnknown"},
    {PLXPolymerRepeatPattern(0), nullptr},
};

// polymer flip type
const hv::hvCodeNamesMap<PLXPolymerFlipType>::Row kPolymerFlipTypeRows[] = {
    {PLXPolymerFlipType(0), "Unspecified"},
    {PLXPolymerFlipType(1), "NoFlip"},
    {PLXPolymerFlipType(2), "Flip"},
    {PLXPolymerFlipType(0), nullptr},
};

// reaction stereo
const hv::hvCodeNamesMap<PLXReactionStereo>::Row kReactionStereoRows[] = {
    {PLXReactionStereo(0), "Unspecified"},
    {PLXReactionStereo(1), "Inversion"},
    {PLXReactionStereo(2), "Retention"},
    {PLXReactionStereo(0), nullptr},
};

// translation
const hv::hvCodeNamesMap<PLXTranslation>::Row kTranslationRows[] = {
    {PLXTranslation(0), "Equal"}, {PLXTranslation(1), "Broad"}, {PLXTranslation(2), "Narrow"},
    {PLXTranslation(3), "Any"},   {PLXTranslation(0), nullptr},
};

// atom geometry
const hv::hvCodeNamesMap<PLXAtomGeometry>::Row kAtomGeometryRows[] = {
    {PLXAtomGeometry(0), "Unknown"},
    {PLXAtomGeometry(1), "1Ligand"},
    {PLXAtomGeometry(2), "Linear"},
    {PLXAtomGeometry(3), "Bent"},
    {PLXAtomGeometry(4), "TrigonalPlanar"},
    {PLXAtomGeometry(5), "TrigonalPyramidal"},
    {PLXAtomGeometry(6), "SquarePlanar"},
    {PLXAtomGeometry(7), "Tetrahedral"},
    {PLXAtomGeometry(8), "TrigonalBipyramidal"},
    {PLXAtomGeometry(9), "SquarePyramidal"},
    {PLXAtomGeometry(10), "5Ligand"},
    {PLXAtomGeometry(11), "Octahedral"},
    {PLXAtomGeometry(12), "6Ligand"},
    {PLXAtomGeometry(13), "7Ligand"},
    {PLXAtomGeometry(14), "8Ligand"},
    {PLXAtomGeometry(15), "9Ligand"},
    {PLXAtomGeometry(16), "10Ligand"},
    {PLXAtomGeometry(0), nullptr},
};

// bond reaction participation
const hv::hvCodeNamesMap<PLXBondReactionParticipation>::Row kBondReactionParticipationRows[] = {
    {PLXBondReactionParticipation(0), "Unspecified"},
    {PLXBondReactionParticipation(1), "ReactionCenter"},
    {PLXBondReactionParticipation(2), "MakeOrBreak"},
    {PLXBondReactionParticipation(3), "ChangeType"},
    {PLXBondReactionParticipation(4), "MakeAndChange"},
    {PLXBondReactionParticipation(5), "NotReactionCenter"},
    {PLXBondReactionParticipation(6), "NoChange"},
    {PLXBondReactionParticipation(7), "Unmapped"},
    {PLXBondReactionParticipation(0), nullptr},
};

// atom stereo
const hv::hvCodeNamesMap<PLXAtomCIPType>::Row kAtomStereoRows[] = {
    {PLXAtomCIPType(0), "Undetermined"},
    {PLXAtomCIPType(1), "None"},
    {PLXAtomCIPType(2), "R"},
    {PLXAtomCIPType(3), "S"},
    {PLXAtomCIPType(4), "r"},
    {PLXAtomCIPType(5), "s"},
    {PLXAtomCIPType(0), nullptr},
};

// bond stereo
const hv::hvCodeNamesMap<PLXBondCIPType>::Row kBondStereoRows[] = {
    {PLXBondCIPType(0), "Undetermined"},
    {PLXBondCIPType(1), "None"},
    {PLXBondCIPType(2), "E"},
    {PLXBondCIPType(3), "Z"},
    {PLXBondCIPType(0), nullptr},
};

// label display
const hv::hvCodeNamesMap<PLXLabelDisplay>::Row kLabelDisplayRows[] = {
    {PLXLabelDisplay(0), "Auto"},        {PLXLabelDisplay(1), "Left"},  {PLXLabelDisplay(2), "Center"},
    {PLXLabelDisplay(3), "Right"},       {PLXLabelDisplay(4), "Above"}, {PLXLabelDisplay(5), "Below"},
    {PLXLabelDisplay(6), "BestInitial"}, {PLXLabelDisplay(0), nullptr},
};

// ring bond count
const hv::hvCodeNamesMap<std::int16_t>::Row kRingBondCountRows[] = {
    {-1, "Unspecified"},    {0, "None"},
    {1, "As drawn"},        {2, "2 (e.g. simple ring)"},
    {3, "3 (e.g. fusion)"}, {4, "4+ (e.g. spiro)"},
    {0, nullptr},
};

// unsaturation
const hv::hvCodeNamesMap<PLXUnsaturation>::Row kUnsaturationRows[] = {
    {PLXUnsaturation(0), "Unspecified"},
    {PLXUnsaturation(1), "Must be absent"},
    {PLXUnsaturation(2), "Must be present"},
    {PLXUnsaturation(0), nullptr},
};

// double position
const hv::hvCodeNamesMap<PLXBondDoublePosition>::Row kDoublePositionRows[] = {
    {PLXBondDoublePosition(0), "Auto centered"}, {PLXBondDoublePosition(1), "Auto right"},
    {PLXBondDoublePosition(2), "Auto left"},     {PLXBondDoublePosition(256), "User center"},
    {PLXBondDoublePosition(257), "User right"},  {PLXBondDoublePosition(258), "User left"},
    {PLXBondDoublePosition(0), nullptr},
};

// radical
const hv::hvCodeNamesMap<PLXRadical>::Row kRadicalRows[] = {
    {PLXRadical(0), "None"},    {PLXRadical(1), "Singlet"}, {PLXRadical(2), "Doublet"},
    {PLXRadical(3), "Triplet"}, {PLXRadical(0), nullptr},
};

// abundance
const hv::hvCodeNamesMap<PLXAbundance>::Row kAbundanceRows[] = {
    {PLXAbundance(0), "Unspecified"}, {PLXAbundance(1), "Any"},       {PLXAbundance(2), "Natural"},
    {PLXAbundance(3), "Enriched"},    {PLXAbundance(4), "Deficient"}, {PLXAbundance(5), "Nonnatural"},
    {PLXAbundance(0), nullptr},
};

} // namespace

namespace PLXDisplayNames {

// The closing row repeats code 0, which "Unspecified" already uses, so the end of the table is
// told by the null name and not by the code. A new row goes above that closing row. These objects
// are const, which alone would give them internal linkage; the extern declarations in the included
// header make them visible to other sources.
const hv::hvCodeNamesMap<PLXNodeType> NodeTypes("", kNodeTypesRows);
// Keyed by a plain integer, not an enumeration. Code 0x0060 is 0x0020 and 0x0040 together, yet it
// has a name of its own, "Form", instead of a joining of "Sub" and "Sup". A face value with other
// bits set, such as 0x0021, has no row, so a caller after the script style alone has to mask the
// value with 0x0060 first.
const hv::hvCodeNamesMap<std::uint32_t> TextFaces("", kTextFacesRows);
// The codes run without a gap from 0x8000 to 0x801C. The key type is the same as that of
// AttributeTags, so the compiler does not notice when a tag is looked up in the wrong map; bit
// 0x8000 tells which one to use. Some names are in both maps: "Text" is 0x8006 here and 0x0700
// there.
const hv::hvCodeNamesMap<PLXDatumID> ObjectTags("", kObjectTagsRows);
// Code 0 is a real entry here, "EndObject", as well as the code of the closing row. The rows are
// not in strict numeric order: 0x0206 stands before 0x0205, and 0x0438 between 0x0428 and 0x0429,
// so the table cannot be binary searched as it stands. Some tags have no row, among them 0x0011
// and 0x0A37, which PLXGraphicObject reads and writes; they show in the bracketed form.
const hv::hvCodeNamesMap<PLXDatumID> AttributeTags("", kAttributeTagsRows);
// The wedged styles come in pairs whose names differ only in the end of the bond they refer to: 3
// and 4, 6 and 7, 9 and 10, 11 and 12. Within a pair the Begin code is the lower, so "WedgeBegin"
// is 6 and "WedgeEnd" is 7. Mixing up the two turns the bond's wedge around.
const hv::hvCodeNamesMap<PLXBondDisplay> BondDisplay("", kBondDisplayRows);
// Code 0 says that nothing was specified, while 3, "RingOrChain", names both kinds outright. The
// two have separate rows and should not be folded into one when codes are converted.
const hv::hvCodeNamesMap<PLXBondTopology> BondTopology("", kBondTopologyRows);
// The one enumeration here with a negative code: "Right" is -1. The value must therefore stay
// signed on its way to the map; a byte 0xFF widened without its sign gives 255, which has no row.
// PLXGraphicObject reads its justifications with GetSigned for the same reason.
const hv::hvCodeNamesMap<PLXTextJustification> TextJustification("", kTextJustificationRows);
// Code 0 is "Auto", so a zeroed value reads as automatic placement and not as something missing.
// The other three codes name what the placement is given by: an angle, an offset or an absolute
// position.
const hv::hvCodeNamesMap<PLXPositioningType> Positioning("", kPositioningRows);
// The codes run from 0 to 10 in table order. Code 0 is "Undefined" and 10 is "UserDefined", two
// names that are easily confused but stand at opposite ends of the range.
const hv::hvCodeNamesMap<PLXPageDefinition> PageDefinition("", kPageDefinitionRows);
// Apart from "Unspecified" at the top, the rows are sorted by name and not by code, so a row's
// position says nothing about its code: "Anypolymer" is the second row and has code 18. The codes
// 0 to 18 each occur once. Codes 1 and 2 are named "Unused1" and "Unused2", so they too show a
// name instead of the bracketed form.
const hv::hvCodeNamesMap<PLXBracketUsage> BracketUsage("", kBracketUsageRows);
// Zero is a real pattern here, "HeadToTail", and the unknown case is 2. A zeroed value thus reads
// as a definite pattern, and a caller that needs to tell "not given" from "HeadToTail" has to keep
// that knowledge elsewhere.
const hv::hvCodeNamesMap<PLXPolymerRepeatPattern> PolymerRepeatPattern("", kPolymerRepeatPatternRows);
// Three states, not a yes or no. A bool cast to this type would come out wrong: false gives 0,
// "Unspecified", and true gives 1, "NoFlip", while "Flip" is 2.
const hv::hvCodeNamesMap<PLXPolymerFlipType> PolymerFlipType("", kPolymerFlipTypeRows);
// Code 0 means that no demand is made on the stereo outcome; 1 is "Inversion" and 2 is
// "Retention". Since both real outcomes are nonzero, testing the value as true or false only tells
// whether one was given, not which.
const hv::hvCodeNamesMap<PLXReactionStereo> ReactionStereo("", kReactionStereoRows);
// Zero is "Equal", a setting in its own right, and there is no row for an unspecified value. "Any"
// is the highest code, 3, not the zero one.
const hv::hvCodeNamesMap<PLXTranslation> Translation("", kTranslationRows);
// The codes are positions in a list and not ligand counts, even where the name has a number in it:
// "5Ligand" is 10, "6Ligand" is 12 and "10Ligand" is 16. Only "1Ligand" has a code equal to its
// count. Use the map or the enumeration value, never the number of neighbours, to get from one to
// the other.
const hv::hvCodeNamesMap<PLXAtomGeometry> AtomGeometry("", kAtomGeometryRows);
// Three codes sound alike but are distinct: 0 is "Unspecified", 5 is "NotReactionCenter" and 6 is
// "NoChange". "MakeAndChange", 4, has its own code and is not a sum of flags, although 2 and 3
// name its two halves.
const hv::hvCodeNamesMap<PLXBondReactionParticipation>
    BondReactionParticipation("", kBondReactionParticipationRows);
// The names differ by letter case alone in two pairs: "R" is 2 and "r" is 4, "S" is 3 and "s" is
// 5. Folding the case of these names, or comparing them without regard to it, would merge
// different stereo descriptors. "Undetermined", 0, is also not the same as "None", 1.
const hv::hvCodeNamesMap<PLXAtomCIPType> AtomStereo("", kAtomStereoRows);
// Codes 0 and 1 mean the same as in AtomStereo, but 2 and 3 are "E" and "Z" here and "R" and "S"
// there. The separate enumeration types keep the two apart, so a raw integer needs a cast to the
// right one before it is looked up.
const hv::hvCodeNamesMap<PLXBondCIPType> BondStereo("", kBondStereoRows);
// The names are shared with TextJustification but the codes mostly are not: "Left" is 1 here and 0
// there, "Right" is 3 here and -1 there, "Auto" is 0 here and 5 there. Only "BestInitial" is 6 in
// both. A value must not be carried from one type to the other by a cast; go through the name.
const hv::hvCodeNamesMap<PLXLabelDisplay> LabelDisplay("", kLabelDisplayRows);
// Keyed by a signed 16-bit integer since "Unspecified" is -1. Not every code is a count: 1 stands
// for "As drawn", and 4 covers four or more, so a count of 5 has to be brought down to 4 before
// the lookup. The names hold spaces and remarks for the reader, which makes them labels and not
// identifiers.
const hv::hvCodeNamesMap<std::int16_t> RingBondCount("", kRingBondCountRows);
// Code 1 is "Must be absent" and 2 is "Must be present", so a nonzero value does not mean that
// unsaturation is wanted, only that a condition was set.
const hv::hvCodeNamesMap<PLXUnsaturation> Unsaturation("", kUnsaturationRows);
// The value has two parts: 256 marks a position set by the user, and the low part gives the side,
// 0 for center, 1 for right and 2 for left. So 257 is 256 + 1, "User right", and plain 1 is "Auto
// right". The rows cover these six sums only; 3 or 259 has no name.
const hv::hvCodeNamesMap<PLXBondDoublePosition> DoublePosition("", kDoublePositionRows);
// The nonzero codes equal the spin multiplicity and not the number of unpaired electrons: a
// doublet, with one unpaired electron, is 2, and a singlet, with none, is 1. Code 0 means that
// there is no radical.
const hv::hvCodeNamesMap<PLXRadical> Radical("", kRadicalRows);
// "Unspecified", 0, and "Any", 1, are separate answers: the first says that nothing was stated,
// the second that every abundance is accepted. Code that tests for zero sees only the first.
const hv::hvCodeNamesMap<PLXAbundance> Abundance("", kAbundanceRows);

} // namespace PLXDisplayNames
