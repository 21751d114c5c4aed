/*
 * Pairs the integer codes of display settings with the names that stand for them in XML
 * attributes. Each row array feeds one VrxValueNameTable, which XMLPutVrxEnumAttribute asks for a
 * name and ReadVrxEnum for a code. Value types do without such a table: two functions translate
 * them through a plain array in which the position gives the code.
 */
#include "xmlmodel/VrxValueNameTable.h"

namespace {

// The names are the attribute text itself, so changing a spelling changes the written format.
constexpr PLXMLValueRow kShowMode[] = {{0, "Hide"}, {1, "Show"}, {2, "Default"}, {3, "ShowButDontInherit"}};
// Codes start at -2 here, so a row's position is not its code.
constexpr PLXMLValueRow kDisplayMode[] = {
    {-2, "Hide"},        {-1, "None"}, {0, "Wireframe"}, {1, "BallAndStick"}, {2, "CylindricalBond"},
    {3, "SpaceFilling"}, {4, "Stick"}, {5, "Ribbon"},    {6, "Cartoon"},      {7, "Cylinder"}};
constexpr PLXMLValueRow kColorByMode[] = {
    {0, "ColorMonochrome"}, {1, "ColorByElement"}, {2, "ColorByGroup"},   {3, "ColorByPartialCharge"},
    {4, "ColorByChain"},    {5, "ColorByDepth"},   {6, "ColorByAtomProp"}};
constexpr PLXMLValueRow kSizeByMode[] = {{0, "SizeByRadius"}, {1, "SizeByCharge"}};
constexpr PLXMLValueRow kHydrogenDisplayMode[] = {
    {0, "HideHydrogens"}, {1, "ShowPolarHydrogens"}, {2, "ShowAllHydrogens"}};
constexpr PLXMLValueRow kHydrogenBondDisplayMode[] = {
    {0, "HideHydrogenBonds"}, {1, "ShowIntermolecularHydrogenBonds"}, {2, "ShowAllHydrogenBonds"}};
constexpr PLXMLValueRow kLonePairDisplayMode[] = {{0, "HideAllLonePairs"}, {1, "ShowAllLonePairs"}};
constexpr PLXMLValueRow kStereoMode[] = {
    {0, "Disabled"}, {1, "PairsParallel"}, {2, "PairsReversed"}, {3, "RedBlue"}};
constexpr PLXMLValueRow kSurfaceDisplayMode[] = {{0, "Hidden"},    {1, "Default"}, {2, "Solid"},
                                                 {3, "Wireframe"}, {4, "Dots"},    {5, "Translucent"}};
// Code 9 stands before code 8: the code belongs to the row, and the rows are not sorted by it.
constexpr PLXMLValueRow kSurfaceColorMapMode[] = {
    {0, "SurfaceColor"},    {1, "AtomColors"},           {2, "ElementColors"},      {3, "GroupColors"},
    {4, "SelectionColors"}, {5, "HydrophobicityColors"}, {6, "AtomPropertyColors"}, {7, "PotentialColors"},
    {9, "OrbitalColors"},   {8, "SpinDensityColors"}};
constexpr PLXMLValueRow kMolecularSurfaceType[] = {{0, "SolventAccessibleSurface"},
                                                   {1, "ConnollyMolecularSurface"}};
constexpr PLXMLValueRow kOrbitalType[] = {{0, "Orbital"}, {1, "HOMOrbital"}, {2, "LUMOrbital"}};
constexpr PLXMLValueRow kEnergyUnits[] = {{0, "eV"}, {1, "Hartrees"}};

// A type's code is its position plus one, from "Bool" as 1 to "String" as 12. Inserting or
// reordering names would renumber the types, and a longer list also needs the limit of 12 raised
// in both functions below.
constexpr const char* kValueTypeNames[] = {"Bool",   "Char", "Short", "Int",   "Long",   "UChar",
                                           "UShort", "UInt", "ULong", "Float", "Double", "String"};

} // namespace

const VrxValueNameTable VrxShowMode(kShowMode, 2);
const VrxValueNameTable VrxDisplayMode(kDisplayMode, -2);
const VrxValueNameTable VrxColorByMode(kColorByMode, 1);
const VrxValueNameTable VrxSizeByMode(kSizeByMode, 0);
const VrxValueNameTable VrxHydrogenDisplayMode(kHydrogenDisplayMode, 2);
const VrxValueNameTable VrxHydrogenBondDisplayMode(kHydrogenBondDisplayMode, 0);
const VrxValueNameTable VrxLonePairDisplayMode(kLonePairDisplayMode, 1);
const VrxValueNameTable VrxStereoMode(kStereoMode, 0);
const VrxValueNameTable VrxSurfaceDisplayMode(kSurfaceDisplayMode, 0);
const VrxValueNameTable VrxSurfaceColorMapMode(kSurfaceColorMapMode, 0);
const VrxValueNameTable VrxMolecularSurfaceType(kMolecularSurfaceType, 0);
const VrxValueNameTable VrxOrbitalType(kOrbitalType, 0);
// The second argument, -1, is a code that no row of kEnergyUnits has; each of the other tables
// passes a code found in its own rows.
const VrxValueNameTable VrxEnergyUnits(kEnergyUnits, -1);

const char* VrxValueTypeName(std::int32_t type) {
    // The range test guards the array access: type 4 reads index 3, "Int", while 0 and 13 give
    // "Unknown".
    if (type >= 1 && type <= 12) return kValueTypeNames[type - 1];
    return "Unknown";
}

// Compares exactly, including case: "UInt" is found at index 7 and gives 8, while "uint" gives 0.
// "Unknown" is not in the array, so it also comes back as 0, whatever code it was written for.
std::int32_t VrxValueTypeFromName(std::string_view name) {
    for (std::int32_t i = 0; i < 12; ++i)
        if (name == kValueTypeNames[i]) return i + 1;
    return 0;
}
