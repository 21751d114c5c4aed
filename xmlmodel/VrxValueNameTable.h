// The enumerations of the XML model document: each table pairs values with their XML names and has a default.
// Writing a value not in a table uses the default's name ("Unknown value for attribute" when the default has
// none); reading a name not in a table (exact, case-sensitive) gives the default value.
#pragma once

#include <cstdint>
#include <string_view>

#include "exchange/xml/PLXMLValueTable.h"

using VrxValueNameTable = PLXMLValueTable;

extern const VrxValueNameTable VrxShowMode;                // default 2 "Default"
extern const VrxValueNameTable VrxDisplayMode;             // default -2 "Hide", which is never written
extern const VrxValueNameTable VrxColorByMode;             // default 1 "ColorByElement"
extern const VrxValueNameTable VrxSizeByMode;              // default 0 "SizeByRadius"
extern const VrxValueNameTable VrxHydrogenDisplayMode;     // default 2 "ShowAllHydrogens"
extern const VrxValueNameTable VrxHydrogenBondDisplayMode; // default 0 "HideHydrogenBonds"
extern const VrxValueNameTable VrxLonePairDisplayMode;     // default 1 "ShowAllLonePairs"
extern const VrxValueNameTable VrxStereoMode;              // default 0 "Disabled"
extern const VrxValueNameTable VrxSurfaceDisplayMode;      // default 0 "Hidden"
extern const VrxValueNameTable VrxSurfaceColorMapMode;     // default 0 "SurfaceColor"
extern const VrxValueNameTable VrxMolecularSurfaceType;    // default 0 "SolventAccessibleSurface"
extern const VrxValueNameTable VrxOrbitalType;             // default 0 "Orbital"
extern const VrxValueNameTable VrxEnergyUnits;             // default -1, which has no name

// The colour-by mode whose attributes name an atom property.
inline constexpr std::int32_t kVrxColorByAtomProp = 6;
// The surface colour map that names an atom property.
inline constexpr std::int32_t kVrxAtomPropertyColors = 6;

// The names of the value types of atom properties and data items: 1 "Bool" to 12 "String"; "Unknown" for any
// other number.
const char* VrxValueTypeName(std::int32_t type);
// The inverse (exact, case-sensitive); 0 for a name it does not know.
std::int32_t VrxValueTypeFromName(std::string_view name);
