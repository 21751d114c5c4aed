// The XML value tables of the exchange dialect: for each enumerated attribute kind its (code, name) rows in
// lookup order and its default code. Data only; the lookups are in PLXMLValueTable.cpp.
#include "exchange/xml/PLXMLValueTable.h"

namespace {

// node type: 0x0400 NodeType, node
constexpr PLXMLValueRow kNodeTypeRows[] = {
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
};

// label display: 0x0401 LabelDisplay, node; 0x0705 LabelAlignment, text
constexpr PLXMLValueRow kLabelDisplayRows[] = {
    {0, "Auto"}, {1, "Left"}, {2, "Center"}, {3, "Right"}, {4, "Above"}, {5, "Below"}, {6, "Best"},
};

// radical: 0x0422 Radical, node
constexpr PLXMLValueRow kRadicalRows[] = {
    {0, "None"},
    {1, "Singlet"},
    {2, "Doublet"},
    {3, "Triplet"},
};

// ring bond count: 0x0425 RingBondCount, node
constexpr PLXMLValueRow kRingBondCountRows[] = {
    {-1, "Unspecified"}, {0, "NoRingBonds"}, {1, "AsDrawn"},
    {2, "SimpleRing"},   {3, "Fusion"},      {4, "SpiroOrHigher"},
};

// unsaturation: 0x0426 UnsaturatedBonds, node
constexpr PLXMLValueRow kUnsaturationRows[] = {
    {0, "Unspecified"},
    {1, "MustBeAbsent"},
    {2, "MustBePresent"},
};

// reaction stereo: 0x0428 RxnStereo, node
constexpr PLXMLValueRow kReactionStereoRows[] = {
    {0, "Unspecified"},
    {1, "Inversion"},
    {2, "Retention"},
};

// translation: 0x0438 Translation, node
constexpr PLXMLValueRow kTranslationRows[] = {
    {0, "Equal"},
    {1, "Broad"},
    {2, "Narrow"},
    {3, "Any"},
};

// abundance: 0x043F IsotopicAbundance, node
constexpr PLXMLValueRow kAbundanceRows[] = {
    {0, "Unspecified"}, {1, "Any"}, {2, "Natural"}, {3, "Enriched"}, {4, "Deficient"}, {5, "Nonnatural"},
};

// external connection type: 0x0440 ExternalConnectionType, node
constexpr PLXMLValueRow kExternalConnectionTypeRows[] = {
    {0, "Unspecified"}, {1, "Diamond"}, {2, "Star"}, {3, "PolymerBead"}, {4, "Wavy"},
};

// atom geometry: 0x0430 Geometry, node
constexpr PLXMLValueRow kAtomGeometryRows[] = {
    {0, "Unknown"},
    {1, "1"},
    {2, "Linear"},
    {3, "Bent"},
    {4, "TrigonalPlanar"},
    {5, "TrigonalPyramidal"},
    {6, "SquarePlanar"},
    {7, "Tetrahedral"},
    {8, "TrigonalBipyramidal"},
    {9, "SquarePyramidal"},
    {10, "5"},
    {11, "Octahedral"},
    {12, "6"},
    {13, "7"},
    {14, "8"},
    {15, "9"},
    {16, "10"},
};

// atom stereo: 0x0437 AS, node
constexpr PLXMLValueRow kAtomStereoRows[] = {
    {0, "U"}, {1, "N"}, {2, "R"}, {3, "S"}, {4, "r"}, {5, "s"}, {6, "u"},
};

// enhanced stereo type: 0x0446 EnhancedStereoType, node
constexpr PLXMLValueRow kEnhancedStereoTypeRows[] = {
    {0, "Unspecified"}, {1, "None"}, {2, "Absolute"}, {3, "Or"}, {4, "And"},
};

// bond order (flags): 0x0600 Order, bond
constexpr PLXMLValueRow kBondOrderRows[] = {
    {0x1, "1"},         {0x2, "2"},        {0x4, "3"},           {0x8, "4"},
    {0x10, "5"},        {0x20, "6"},       {0x40, "0.5"},        {0x80, "1.5"},
    {0x100, "2.5"},     {0x200, "3.5"},    {0x400, "4.5"},       {0x800, "5.5"},
    {0x1000, "dative"}, {0x2000, "ionic"}, {0x4000, "hydrogen"}, {0x8000, "threecenter"},
};

// bond display: 0x0601 Display and 0x0602 Display2, bond
constexpr PLXMLValueRow kBondDisplayRows[] = {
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
};

// double position: 0x0603 DoublePosition, bond
constexpr PLXMLValueRow kDoublePositionRows[] = {
    {256, "Center"}, {257, "Right"}, {258, "Left"}, {0, "Center"}, {1, "Right"}, {2, "Left"},
};

// bond topology: 0x0606 Topology, bond
constexpr PLXMLValueRow kBondTopologyRows[] = {
    {0, "Unspecified"},
    {1, "Ring"},
    {2, "Chain"},
    {3, "RingOrChain"},
};

// reaction participation: 0x0607 RxnParticipation, bond
constexpr PLXMLValueRow kReactionParticipationRows[] = {
    {0, "Unspecified"},   {1, "ReactionCenter"},    {2, "MakeOrBreak"}, {3, "ChangeType"},
    {4, "MakeAndChange"}, {5, "NotReactionCenter"}, {6, "NoChange"},    {7, "Unmapped"},
};

// bond stereo: 0x060A BS, bond
constexpr PLXMLValueRow kBondStereoRows[] = {
    {0, "U"},
    {1, "N"},
    {2, "E"},
    {3, "Z"},
};

// justification: 0x0701 Justification, text; 0x0823 LabelJustification and 0x080C CaptionJustification,
// graphic-object base and document
constexpr PLXMLValueRow kJustificationRows[] = {
    {0, "Left"},  {1, "Center"}, {-1, "Right"}, {2, "Full"},
    {3, "Above"}, {4, "Below"},  {5, "Auto"},   {6, "Best"},
};

// line type: 0x0A01 LineType, graphic-object base and border
constexpr PLXMLValueRow kLineTypeRows[] = {
    {0, "Solid"},
    {0x1, "Dashed"},
    {0x2, "Bold"},
    {0x4, "Wavy"},
};

// fill type: 0x0A37 FillType, graphic-object base
constexpr PLXMLValueRow kFillTypeRows[] = {
    {0, "Unspecified"},
    {0x1, "None"},
    {0x2, "Solid"},
    {0x4, "Shaded"},
};

// graphic type: 0x0A00 GraphicType, graphic
constexpr PLXMLValueRow kGraphicTypeRows[] = {
    {0, "Undefined"}, {1, "Line"},    {2, "Arc"},     {3, "Rectangle"},
    {4, "Oval"},      {5, "Orbital"}, {6, "Bracket"}, {7, "Symbol"},
};

// arrow type: 0x0A02 ArrowType, graphic
constexpr PLXMLValueRow kArrowTypeRows[] = {
    {0, "NoHead"},        {0x1, "HalfHead"}, {0x2, "FullHead"},        {0x4, "Resonance"},
    {0x8, "Equilibrium"}, {0x10, "Hollow"},  {0x20, "RetroSynthetic"},
};

// rectangle type: 0x0A03 RectangleType, graphic
constexpr PLXMLValueRow kRectangleTypeRows[] = {
    {0, "Plain"},    {0x1, "RoundEdge"}, {0x2, "Shadow"}, {0x4, "Shaded"},
    {0x8, "Filled"}, {0x10, "Dashed"},   {0x20, "Bold"},
};

// oval type: 0x0A04 OvalType, graphic
constexpr PLXMLValueRow kOvalTypeRows[] = {
    {0x1, "Circle"}, {0x2, "Shaded"}, {0x4, "Filled"}, {0x8, "Dashed"}, {0x10, "Bold"}, {0x20, "Shadowed"},
};

// orbital type: 0x0A05 OrbitalType, graphic
constexpr PLXMLValueRow kOrbitalTypeRows[] = {
    {0, "s"},
    {1, "oval"},
    {2, "lobe"},
    {3, "p"},
    {4, "hybridPlus"},
    {5, "hybridMinus"},
    {6, "dz2Plus"},
    {7, "dz2Minus"},
    {8, "dxy"},
    {256, "sShaded"},
    {257, "ovalShaded"},
    {258, "lobeShaded"},
    {259, "pShaded"},
    {512, "sFilled"},
    {513, "ovalFilled"},
    {514, "lobeFilled"},
    {515, "pFilled"},
    {516, "hybridPlusFilled"},
    {517, "hybridMinusFilled"},
    {518, "dz2PlusFilled"},
    {519, "dz2MinusFilled"},
    {520, "dxyFilled"},
};

// bracket type: 0x0A06 BracketType, graphic
constexpr PLXMLValueRow kBracketTypeRows[] = {
    {0, "RoundPair"}, {1, "SquarePair"}, {2, "CurlyPair"}, {3, "Square"}, {4, "Curly"}, {5, "Round"},
};

// symbol type: 0x0A07 SymbolType, graphic
constexpr PLXMLValueRow kSymbolTypeRows[] = {
    {0, "LonePair"},    {1, "Electron"},  {2, "RadicalCation"}, {3, "RadicalAnion"}, {4, "CirclePlus"},
    {5, "CircleMinus"}, {6, "Dagger"},    {7, "DoubleDagger"},  {8, "Plus"},         {9, "Minus"},
    {10, "Racemic"},    {11, "Absolute"}, {12, "Relative"},     {13, "LonePairBar"},
};

// frame type: 0x0A3D FrameType, graphic
constexpr PLXMLValueRow kFrameTypeRows[] = {
    {0, "Unspecified"}, {0x1, "None"},    {0x2, "Plain"},   {0x4, "RoundEdge"}, {0x8, "Shadow"},
    {0x10, "Shaded"},   {0x20, "Filled"}, {0x40, "Dashed"}, {0x80, "Bold"},
};

// bracket usage: 0x0A24 BracketUsage, graphic and bracketed group
constexpr PLXMLValueRow kBracketUsageRows[] = {
    {0, "Unspecified"},
    {18, "Anypolymer"},
    {13, "Component"},
    {6, "Copolymer"},
    {7, "CopolymerAlternating"},
    {9, "CopolymerBlock"},
    {8, "CopolymerRandom"},
    {10, "Crosslink"},
    {17, "Generic"},
    {11, "Graft"},
    {5, "Mer"},
    {15, "MixtureOrdered"},
    {14, "MixtureUnordered"},
    {12, "Modification"},
    {4, "Monomer"},
    {16, "MultipleGroup"},
    {3, "SRU"},
};

// polymer repeat pattern: 0x0A25 PolymerRepeatPattern, graphic and bracketed group
constexpr PLXMLValueRow kPolymerRepeatPatternRows[] = {
    {0, "HeadToTail"},
    {1, "HeadToHead"},
    {2, "EitherUnknown"},
};

// polymer flip type: 0x0A26 PolymerFlipType, graphic and bracketed group
constexpr PLXMLValueRow kPolymerFlipTypeRows[] = {
    {0, "Unspecified"},
    {1, "NoFlip"},
    {2, "Flip"},
};

// arrowhead type: 0x0A2F ArrowheadType, curve and arrow
constexpr PLXMLValueRow kArrowheadTypeRows[] = {
    {0, "Unspecified"},
    {1, "Solid"},
    {2, "Hollow"},
    {3, "Angle"},
};

// arrowhead end: 0x0A35 ArrowheadHead and 0x0A36 ArrowheadTail, curve and arrow
constexpr PLXMLValueRow kArrowheadEndRows[] = {
    {0, "Unspecified"}, {1, "None"}, {2, "Full"}, {3, "HalfLeft"}, {4, "HalfRight"},
};

// no-go: 0x0A3B NoGo, arrow
constexpr PLXMLValueRow kNoGoRows[] = {
    {0, "Unspecified"},
    {1, "None"},
    {2, "Cross"},
    {3, "Hash"},
};

// geometric feature: 0x0B80 GeometricFeature, 3D geometry
constexpr PLXMLValueRow kGeometricFeatureRows[] = {
    {0, "Undefined"},
    {1, "PointFromPointPointDistance"},
    {2, "PointFromPointPointPercentage"},
    {3, "PointFromPointNormalDistance"},
    {4, "LineFromPoints"},
    {5, "PlaneFromPoints"},
    {6, "PlaneFromPointLine"},
    {7, "CentroidFromPoints"},
    {8, "NormalFromPointPlane"},
};

// constraint type: 0x0B83 ConstraintType, 3D constraint
constexpr PLXMLValueRow kConstraintTypeRows[] = {
    {0, "Undefined"},
    {1, "Distance"},
    {2, "Angle"},
    {3, "ExclusionSphere"},
};

// sequence type: 0x0506 SequenceType, group and fragment
constexpr PLXMLValueRow kSequenceTypeRows[] = {
    {0, "Unknown"}, {1, "Peptide1"}, {2, "Peptide3"}, {3, "DNA"}, {4, "RNA"},
};

// page definition: 0x1FF1 PageDefinition, page and splitter
constexpr PLXMLValueRow kPageDefinitionRows[] = {
    {0, "Undefined"},    {1, "Center"},    {2, "TL4"},       {3, "IDTerm"},         {4, "FlushLeft"},
    {5, "FlushRight"},   {6, "Reaction1"}, {7, "Reaction2"}, {8, "MulticolumnTL4"}, {9, "MulticolumnNonTL4"},
    {10, "UserDefined"},
};

// tag type: 0x0D00 TagType, object tag
constexpr PLXMLValueRow kTagTypeRows[] = {
    {0, "Unknown"},
    {1, "Double"},
    {2, "Long"},
    {3, "String"},
};

// positioning type: 0x0D06 PositioningType, object tag and chemical property
constexpr PLXMLValueRow kPositioningTypeRows[] = {
    {0, "auto"},
    {1, "angle"},
    {2, "offset"},
    {3, "absolute"},
};

// bio shape type: 0x0AC0 BioShapeType, biological shape
constexpr PLXMLValueRow kBioShapeTypeRows[] = {
    {0, "Undefined"},     {1, "1SubstrateEnzyme"},     {2, "2SubstrateEnzyme"}, {3, "Receptor"},
    {4, "GProteinAlpha"}, {5, "GProteinBeta"},         {6, "GProteinGamma"},    {7, "Immunoglobin"},
    {8, "IonChannel"},    {9, "EndoplasmicReticulum"}, {10, "Golgi"},           {11, "MembraneLine"},
    {12, "MembraneArc"},  {13, "MembraneEllipse"},     {14, "MembraneMicelle"}, {15, "DNA"},
    {16, "HelixProtein"}, {17, "Mitochondrion"},       {18, "Cloud"},           {19, "tRNA"},
    {20, "RibosomeA"},    {21, "RibosomeB"},
};

// border side: 0x0825 Side, border
constexpr PLXMLValueRow kBorderSideRows[] = {
    {0, "undefined"}, {1, "top"}, {2, "left"}, {3, "bottom"}, {4, "right"},
};

// spectrum x type: 0x0A82 XType, spectrum
constexpr PLXMLValueRow kSpectrumXTypeRows[] = {
    {0, "Unknown"},   {1, "Wavenumbers"},     {2, "Microns"}, {3, "Hertz"},
    {4, "MassUnits"}, {5, "PartsPerMillion"}, {6, "Other"},
};

// spectrum y type: 0x0A83 YType, spectrum
constexpr PLXMLValueRow kSpectrumYTypeRows[] = {
    {0, "Unknown"}, {1, "Absorbance"},     {2, "Transmittance"}, {3, "PercentTransmittance"},
    {4, "Other"},   {5, "ArbitraryUnits"},
};

// spectrum class: 0x0A87 Class, spectrum
constexpr PLXMLValueRow kSpectrumClassRows[] = {
    {0, "Unknown"},      {1, "Chromatogram"}, {2, "Infrared"}, {3, "UVVis"},        {4, "XRayDiffraction"},
    {5, "MassSpectrum"}, {6, "NMR"},          {7, "Raman"},    {8, "Fluorescence"}, {9, "Atomic"},
};

// character set: the "charset" attribute of a "font" element of the font table
constexpr PLXMLValueRow kCharacterSetRows[] = {
    {0, "Unknown"},
    {37, "EBCDICOEM"},
    {437, "MSDOSUS"},
    {500, "EBCDIC500V1"},
    {708, "ASMO-708"},
    {709, "ArabicASMO449P"},
    {710, "ArabicTransparent"},
    {720, "DOS-720"},
    {737, "Greek437G"},
    {775, "cp775"},
    {850, "windows-850"},
    {852, "ibm852"},
    {855, "cp855"},
    {857, "cp857"},
    {860, "cp860"},
    {861, "cp861"},
    {862, "DOS-862"},
    {863, "cp863"},
    {864, "cp864"},
    {865, "cp865"},
    {866, "cp866"},
    {869, "cp869"},
    {874, "windows-874"},
    {875, "EBCDIC"},
    {932, "shift_jis"},
    {936, "gb2312"},
    {949, "ks_c_5601-1987"},
    {950, "big5"},
    {1200, "iso-10646"},
    {1250, "windows-1250"},
    {1251, "windows-1251"},
    {1252, "iso-8859-1"},
    {1253, "iso-8859-7"},
    {1254, "iso-8859-9"},
    {1255, "windows-1255"},
    {1256, "windows-1256"},
    {1257, "windows-1257"},
    {1258, "windows-1258"},
    {1361, "windows-1361"},
    {10000, "x-mac-roman"},
    {10001, "x-mac-japanese"},
    {10002, "x-mac-tradchinese"},
    {10003, "x-mac-korean"},
    {10004, "x-mac-arabic"},
    {10005, "x-mac-hebrew"},
    {10006, "x-mac-greek"},
    {10007, "x-mac-cyrillic"},
    {10008, "x-mac-reserved"},
    {10009, "x-mac-devanagari"},
    {10010, "x-mac-gurmukhi"},
    {10011, "x-mac-gujarati"},
    {10012, "x-mac-oriya"},
    {10013, "x-mac-nengali"},
    {10014, "x-mac-tamil"},
    {10015, "x-mac-telugu"},
    {10016, "x-mac-kannada"},
    {10017, "x-mac-Malayalam"},
    {10018, "x-mac-sinhalese"},
    {10019, "x-mac-burmese"},
    {10020, "x-mac-khmer"},
    {10021, "x-mac-thai"},
    {10022, "x-mac-lao"},
    {10023, "x-mac-georgian"},
    {10024, "x-mac-armenian"},
    {10025, "x-mac-simpChinese"},
    {10026, "x-mac-tibetan"},
    {10027, "x-mac-mongolian"},
    {10028, "x-mac-ethiopic"},
    {10029, "x-mac-ce"},
    {10030, "x-mac-vietnamese"},
    {10031, "x-mac-extArabic"},
    {10032, "x-mac-uninterpreted"},
    {10033, "x-mac-symbol"},
    {10034, "x-mac-dingbats"},
    {10035, "x-mac-croatian"},
    {10036, "x-mac-romanian"},
    {10037, "x-mac-celtic"},
    {10038, "x-mac-gaelic"},
    {10039, "x-mac-keyboard-glyphs"},
    {10079, "x-mac-icelandic"},
    {10081, "x-mac-turkish"},
};

} // namespace

namespace PLXMLValues {

const PLXMLValueTable NodeType(kNodeTypeRows, 0);
const PLXMLValueTable LabelDisplay(kLabelDisplayRows, 0);
const PLXMLValueTable Radical(kRadicalRows, 0);
const PLXMLValueTable RingBondCount(kRingBondCountRows, -1);
const PLXMLValueTable Unsaturation(kUnsaturationRows, 0);
const PLXMLValueTable ReactionStereo(kReactionStereoRows, 0);
const PLXMLValueTable Translation(kTranslationRows, 0);
const PLXMLValueTable Abundance(kAbundanceRows, 0);
const PLXMLValueTable ExternalConnectionType(kExternalConnectionTypeRows, 0);
const PLXMLValueTable AtomGeometry(kAtomGeometryRows, 0);
const PLXMLValueTable AtomStereo(kAtomStereoRows, 0);
const PLXMLValueTable EnhancedStereoType(kEnhancedStereoTypeRows, 0);
const PLXMLValueTable BondOrder(kBondOrderRows, 1);
const PLXMLValueTable BondDisplay(kBondDisplayRows, 0);
const PLXMLValueTable DoublePosition(kDoublePositionRows, 0);
const PLXMLValueTable BondTopology(kBondTopologyRows, 0);
const PLXMLValueTable ReactionParticipation(kReactionParticipationRows, 0);
const PLXMLValueTable BondStereo(kBondStereoRows, 0);
const PLXMLValueTable Justification(kJustificationRows, 0);
const PLXMLValueTable LineType(kLineTypeRows, 0);
const PLXMLValueTable FillType(kFillTypeRows, 0);
const PLXMLValueTable GraphicType(kGraphicTypeRows, 0);
const PLXMLValueTable ArrowType(kArrowTypeRows, 0);
const PLXMLValueTable RectangleType(kRectangleTypeRows, 0);
const PLXMLValueTable OvalType(kOvalTypeRows, 1);
const PLXMLValueTable OrbitalType(kOrbitalTypeRows, 0);
const PLXMLValueTable BracketType(kBracketTypeRows, 0);
const PLXMLValueTable SymbolType(kSymbolTypeRows, 0);
const PLXMLValueTable FrameType(kFrameTypeRows, 0);
const PLXMLValueTable BracketUsage(kBracketUsageRows, 0);
const PLXMLValueTable PolymerRepeatPattern(kPolymerRepeatPatternRows, 0);
const PLXMLValueTable PolymerFlipType(kPolymerFlipTypeRows, 0);
const PLXMLValueTable ArrowheadType(kArrowheadTypeRows, 1);
const PLXMLValueTable ArrowheadEnd(kArrowheadEndRows, 0);
const PLXMLValueTable NoGo(kNoGoRows, 0);
const PLXMLValueTable GeometricFeature(kGeometricFeatureRows, 0);
const PLXMLValueTable ConstraintType(kConstraintTypeRows, 0);
const PLXMLValueTable SequenceType(kSequenceTypeRows, 0);
const PLXMLValueTable PageDefinition(kPageDefinitionRows, 0);
const PLXMLValueTable TagType(kTagTypeRows, 0);
const PLXMLValueTable PositioningType(kPositioningTypeRows, 0);
const PLXMLValueTable BioShapeType(kBioShapeTypeRows, 0);
const PLXMLValueTable BorderSide(kBorderSideRows, 0);
const PLXMLValueTable SpectrumXType(kSpectrumXTypeRows, 0);
const PLXMLValueTable SpectrumYType(kSpectrumYTypeRows, 0);
const PLXMLValueTable SpectrumClass(kSpectrumClassRows, 0);
const PLXMLValueTable CharacterSet(kCharacterSetRows, 0);

} // namespace PLXMLValues
