/*
 * Keeps the chemistry core's numbers and their printable names as constant row arrays and hands
 * them out as lookup tables. Each accessor holds its table in a function-local static, built from
 * the rows on the first call and then returned by const reference, so callers share one read-only
 * object. The row arrays close with an entry whose name is null; code 0 cannot mark the end,
 * because several tables name 0 as a real value. Plain code tables map one number to one text,
 * while flag tables map bits, multi-bit masks and a few combined values. A row is added above the
 * closing entry, and its number must match the constant used elsewhere.
 */
#include "chemcore/objects/mkCodeNames.h"

#include <cstring>

namespace {

using LongRow = hv::hvCodeNamesMap<long>::Row;
using FlagRow = hv::hvCodeNamesMapFlags::Row;
using IntRow = hv::hvCodeNamesMap<std::int32_t>::Row;

// The texts hold printf-style conversions, so whoever formats one must pass arguments of the same
// types in the same order: 2002 takes a long and then a string, 2163 an int and then a string.
// Some texts, such as 2009, 2030 and 2202, have no dot-letter-dot prefix, so code that reads the
// prefix must cope without one.
const LongRow kErrorRows[] = {
    {2000, ".i.No error"},
    {2002, ".e.WinErr #%ld: %s"},
    {2003, ".e.Problem reading molfile"},
    {2009, "Unidentified error"},
    {2010, ".i.Source file: %s"},
    {2011, ".e.Bond %d attaches to nonsensical atom number (%d)."},
    {2012, ".e.Number of %s in molecule is nonsensical (%d)."},
    {2014, ".e.Atom %d has unrecognized type %d."},
    {2015, ".e.Atom %d has unrecognized type %d.  Change it to carbon?"},
    {2016, ".e.Could not make sense of molecule."},
    {2017, ".e.Bonds %d and %d both connect atoms %d and %d."},
    {2018, ".e.Atom %d is bonded to itself (bond %d)"},
    {2020, ".w.(Program error) Recursing in %s"},
    {2030, "Too low on memory!"},
    {2052, ".w.sp3 stereoatom %d has a planar environment -- no stereo possible."},
    {2053, ".w.Two atoms about stereoatom %d are coincident -- no stereo possible."},
    {2054, ".w.Two bonds about stereoatom %d are collinear -- no stereo possible."},
    {2056, ".w.Stereocenter atom %d has conflicting stereobonds."},
    {2057, ".w.Atom(s) %s have ambiguous stereochemistry as drawn."},
    {2058, ".w.Bond(s) %s have ambiguous stereochemistry as drawn."},
    {2059, ".w.Double bond(s) %s are geminally disubstituted including a collinear substituent.  Was the "
           "stereo intended to be 'unspecified'?"},
    {2060, ".w.(Program Error) Atom %d had %s type (%d)."},
    {2061, ".e.Structure is fatally corrupt."},
    {2062, ".w.Molecule is corrupt, but patchable."},
    {2063, ".e.Molecule is faulty or too complex."},
    {2064, ".e.Molecule contains query features; may not be stored in a database."},
    {2067, ".w.(Program Error) Molecule query flag was %c; should be %c."},
    {2068, ".w.Bond %d has illegal order/type %d."},
    {2070, ".w.Reaction contains empty starting material or product."},
    {2072, ".w.(Program Error) Query atom %d had no query properties."},
    {2073, ".w.(Program Error) Query bond %d had no query properties."},
    {2074, ".e.Nickname references non-existent atom (%d)."},
    {2075, ".e.Nickname [atom %d] has wrong type [%d]."},
    {2076, ".e.Nickname does not bind correctly to outside molecule."},
    {2077, ".e.%s %d has illegal stereo code %d."},
    {2078, ".w.Atom %d is mapped to an illegal atom [%d]."},
    {2079, ".w.Atom %d's map to atom %d is not reciprocated."},
    {2080, ".w.Atoms %d and %d are mapped to each other, but are in same molecule."},
    {2081, ".w.Atom %d is mapped to itself."},
    {2082, ".e.Problem reading molfile at line %d:"},
    {2150, ".e.Ring system too complex"},
    {2151, ".e.Failed to delete file \"%s\""},
    {2152, ".e.Failed to rename file \"%s\" to \"%s\""},
    {2153, ".e.End of file"},
    {2160, ".w.Structure has Z coordinates but is not scaled in Angstroms (avg bnd len=%lf).  It will not be "
           "found in a 3-D search."},
    {2161, ".w.Step %d of reaction is not mass-balanced (Left=%s; Right=%s)"},
    {2162, ".w.Plexane graphics were not precisely interpreted"},
    {2163, ".e.Atom %d has an unrecognized type (%s)"},
    {2164, ".w.Atom %d is merely an R atom with a text label (%s)"},
    {2165, ".w.Atom %d has nonsensical istopic mass %d"},
    {2167, ".e.Bonds to link nodes must be plain single bonds (bond %d)"},
    {2170, ".w.Stream format error (%c)"},
    {2200, ".e.Structure perception failed"},
    {2201, ".e.Query contains uninterpreted atoms"},
    {2202, "Similarity search not permitted over reactions"},
    {2203, "Similarity search is requested but query contains variable features"},
    {2204, ".i.Full structure search is requested but query contains variable features"},
    {2205, ".e.Query will not hit anything"},
    {2206, "Defective R-group"},
    {2207, "Query has too many generic possibilities"},
    {2208, "No R-atoms (prog err)"},
    {2209, "No query"},
    {2210, ".e.Program error: %s"},
    {0, nullptr},
};

// These rows are single bits that can be combined; 0x200 lies inside the range but has no name
// here.
const FlagRow kAAMapRows[] = {
    {0x10, "LooseMapping"},
    {0x20, "TightMapping"},
    {0x40, "ExtendMapToAdjacentIsotopes_1"},
    {0x80, "ExtendMapToAdjacentIsotopes_2"},
    {0x100, "ExtendMapToAdjacentIsotopes_all"},
    {0x400, "AvoidVerySlowMode"},
    {0x800, "IgnoreCoordinates"},
    {0x1000, "DiagnosticTrace"},
    {0, nullptr},
};

// Opposite conditions have separate bits (0x10 and 0x20, 0x2000 and 0x4000), so a mask with
// neither bit set differs from one that asks for either condition.
const FlagRow kDekekBitmaskRows[] = {
    {0x1, "kHasInternalSingleBond"}, {0x2, "kHasTwoInternalSingleBonds"},
    {0x4, "kHasInternalDoubleBond"}, {0x8, "kHasTwoInternalDoubleBonds"},
    {0x10, "kHasExternalBond"},      {0x20, "kDoesNotHaveExternalBond"},
    {0x100, "kCharge_Neutral"},      {0x200, "kCharge_Plus"},
    {0x400, "kCharge_Minus"},        {0x800, "kCharge_NotMinus"},
    {0x1000, "kCharge_NotPlus"},     {0x2000, "kHasRadical"},
    {0x4000, "kDoesNotHaveRadical"}, {0, nullptr},
};

// The 0xC row is 0x4 | 0x8, so the default means that neither charges nor radicals are created.
// The 0x0 rows name the state in which a bit is clear, for example OkToCreateCharges against 0x4;
// they cannot be found by masking a value.
const FlagRow kDekekModeRows[] = {
    {0x1, "kmkDekek_FailWithOne_FailWithAll"},
    {0x2, "kmkDekek_RemoveMuBondingDelreps"},
    {0x4, "kmkDekek_DoNotCreateCharges"},
    {0x8, "kmkDekek_DoNotCreateRadicals"},
    {0x10, "kmkDekek_ConfineChargesToHeteroatoms"},
    {0x20, "kmkDekek_ConfineRadicalsToHeteroatoms"},
    {0x40, "kmkDekek_FavorMultiplyBondedHetero"},
    {0x80, "kmkDekek_DontDisfavorAntiaromatic"},
    {0x100, "kmkDekek_MustBeFullyAlternating"},
    {0x200, "kmkDekek_UseIncomingLabelH"},
    {0x400, "kmkDekek_SpecifyHCount"},
    {0xC, "kmkDekek_Default"},
    {0x0, "kmkDekek_IgnoreIncomingLabelH"},
    {0x0, "kmkDekek_OkToCreateCharges"},
    {0x0, "kmkDekek_OkToCreateRadicals"},
    {0x0, "kmkDekek_DisfavorAntiaromaticSystems"},
    {0x0, "kmkDekek_SpareMuBondingDelreps"},
    {0x0, "kmkDekek_IgnoreIncomingLabelH"},
    {0, nullptr},
};

// The Wrap_ names use the low bits 0x1 to 0x4 and the Head_ names 0x10 to 0x40, so both groups fit
// in one mask.
const FlagRow kCanonHeaderRows[] = {
    {0x1, "Wrap_IncludeVersion"},
    {0x2, "Wrap_IncludeOptionsMask"},
    {0x4, "Wrap_IncludeCriteria"},
    {0x10, "Head_PreserveAtomNumbering"},
    {0x20, "Head_IncludeCoordinatesIfZ"},
    {0x40, "Head_IncludeCoordinates"},
    {0, nullptr},
};

// RxnStereo is a two-bit field: 0x4000, 0x8000 and 0xC000 all lie under its mask. Atom and bond
// flags do not share a layout, since 0x80 is MstSymIncapable here but Colored on a bond, so the
// two tables must not be swapped.
const FlagRow kAtomFlagRows[] = {
    {0x1, "MstRing"},
    {0x2, "Highlighted"},
    {0x40, "MstDeloc"},
    {0x80, "MstSymIncapable"},
    {0x100, "Colored"},
    {0x200, "EDG"},
    {0x400, "EWG"},
    {0xC000, "RxnStereo"},
    {0x10000, "CombiActiveSite"},
    {0, nullptr},
};

// The numbers repeat the kmkBond bit constants of mkBond.h and must change with them. The code
// fields MstSter (0x3C) and NonGSter (0x7000) have no row, so the default flags value 16, which is
// MstSter code 4, contains none of the bits named here.
const FlagRow kBondFlagRows[] = {
    {0x1, "MstRing"},    {0x2, "Highlighted"}, {0x40, "MstDeloc"},
    {0x80, "Colored"},   {0x100, "Alkyl_12"},  {0x200, "Alkyl_21"},
    {0x400, "Aliph_12"}, {0x800, "Aliph_21"},  {0x8000, "MstSymIncapable"},
    {0, nullptr},
};

// Bits 0x10 and 0x20 are the pair that mkMolecule::CompareMembers tests as 0x30. Bits 0x400 and
// 0x800, which that comparison can mask out, have no name here.
const FlagRow kMolFlagRows[] = {
    {0x4, "HasOpenValences"},
    {0x8, "DontNormalize"},
    {0x10, "MstHasAStereo"},
    {0x20, "MstHasBStereo"},
    {0x40, "MstIsReaction"},
    {0x80, "AutoAaMap"},
    {0x100, "Chiral"},
    {0x200, "Validated"},
    {0x1000, "InUseAsQuery"},
    {0x2000, "Normalized"},
    {0, nullptr},
};

// Combined values come before the single bits they are made of: 0x600 is BondType | BondStereo,
// 0x41E is Charge, Radical, Isotopy, AtomStereo and BondStereo, and 0x67F is 0x7F | 0x600. Bit
// 0x40 is part of AllAtomTypes but has no row of its own.
const FlagRow kEquivalenceRows[] = {
    {0x7F, "AllAtomTypes"},
    {0x600, "AllBondTypes"},
    {0x41E, "Reduced"},
    {0x67F, "RingGraphical"},
    {0x1, "AtomType"},
    {0x2, "Charge"},
    {0x4, "Radical"},
    {0x8, "Isotopy"},
    {0x10, "AtomStereo"},
    {0x20, "RNumber"},
    {0x200, "BondType"},
    {0x400, "BondStereo"},
    {0x800, "RingRTD"},
    {0x1000, "Generics"},
    {0x2000, "Unspecified_dbd"},
    {0x4000, "UnspecifiedNonEquiv_tet"},
    {0x8000, "Constraints"},
    {0x10000, "Tautomeric"},
    {0x20000, "ReactionCenters"},
    {0x0, "None"},
    {0, nullptr},
};

// One character for each mkGStereoCode value. Code 0 is a blank, not a null, which keeps it apart
// from the closing row with the same number.
const IntRow kGStereoSymbolRows[] = {
    {0, " "}, {1, "U"}, {2, "D"}, {3, "~"}, {4, "H"},     {5, "S"},
    {6, "W"}, {7, "L"}, {8, "_"}, {9, "/"}, {0, nullptr},
};

// The names are the mkGStereoCode enumerators without their prefix, so a new code needs a row here
// and in the symbol table.
const IntRow kGStereoNameRows[] = {
    {0, "None"},          {1, "Up"},           {2, "Down"},        {3, "Either"},
    {4, "RectangHash"},   {5, "RectangSolid"}, {6, "WedgeHollow"}, {7, "LineDash"},
    {8, "SchematicDash"}, {9, "WavyCut"},      {0, nullptr},
};

// Rows follow mkBond::RxnCenterMark; marks 4 to 6 carry the suffix "(query)" in their text.
const IntRow kRxnCenterRows[] = {
    {0, "<none>"},
    {1, "involved"},
    {2, "made/broken"},
    {3, "changed"},
    {4, "not involved (query)"},
    {5, "made/br/chgd (query)"},
    {6, "not modified (query)"},
    {7, "unmapped"},
    {0, nullptr},
};

} // namespace

// Written out by hand because this table is keyed by long and is not a flag table, which is the
// only type the macro below produces.
const hv::hvCodeNamesMap<long>& mkErrorTable() {
    static const hv::hvCodeNamesMap<long> table("MK Error", kErrorRows);
    return table;
}

// Expands to a complete accessor, so each use gets a static table of its own. The macro is
// undefined after the last use to keep it local.
#define MK_FLAG_TABLE(function, title, rows)                                                                 \
    const hv::hvCodeNamesMapFlags& function() {                                                              \
        static const hv::hvCodeNamesMapFlags table(title, rows);                                             \
        return table;                                                                                        \
    }

MK_FLAG_TABLE(mkAAMapDirectivesTable, "AAMap directives", kAAMapRows)
MK_FLAG_TABLE(mkDekekBitmaskBitsTable, "Dekek bitmask bits", kDekekBitmaskRows)
MK_FLAG_TABLE(mkDekekModeBitsTable, "Dekek mode bits", kDekekModeRows)
MK_FLAG_TABLE(mkCanonHeaderDirectivesTable, "mkCanonHeader directives", kCanonHeaderRows)
MK_FLAG_TABLE(mkAtomFlagsTable, "atom flags", kAtomFlagRows)
MK_FLAG_TABLE(mkBondFlagsTable, "bond flags", kBondFlagRows)
MK_FLAG_TABLE(mkMolFlagsTable, "mol flags", kMolFlagRows)
MK_FLAG_TABLE(mkEquivalenceModesTable, "Equivalence modes", kEquivalenceRows)
#undef MK_FLAG_TABLE

const hv::hvCodeNamesMap<std::int32_t>& mkGStereoSymbols() {
    // Initialisation of a local static is thread-safe in C++, so concurrent first calls still
    // build a single table.
    static const hv::hvCodeNamesMap<std::int32_t> table("", kGStereoSymbolRows);
    return table;
}

const hv::hvCodeNamesMap<std::int32_t>& mkGStereoNames() {
    static const hv::hvCodeNamesMap<std::int32_t> table("", kGStereoNameRows);
    return table;
}

const hv::hvCodeNamesMap<std::int32_t>& mkRxnCenterTypesTable() {
    static const hv::hvCodeNamesMap<std::int32_t> table("RxnCenterTypes", kRxnCenterRows);
    return table;
}
