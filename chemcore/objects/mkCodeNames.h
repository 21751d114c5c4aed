// The chemistry core's code-name tables: the "MK Error" texts, the names of flag bits and of enumeration
// values, so that messages, dumps and comparisons can print names instead of numbers. All are built at
// load and only read afterwards.
#pragma once

#include <cstdint>

#include "hvutil/CodeNamesMap.h"

// Error codes to message texts (title "MK Error").
const hv::hvCodeNamesMap<long>& mkErrorTable();

// Flag-bit tables.
const hv::hvCodeNamesMapFlags& mkAAMapDirectivesTable();       // "AAMap directives"
const hv::hvCodeNamesMapFlags& mkDekekBitmaskBitsTable();      // "Dekek bitmask bits"
const hv::hvCodeNamesMapFlags& mkDekekModeBitsTable();         // "Dekek mode bits"
const hv::hvCodeNamesMapFlags& mkCanonHeaderDirectivesTable(); // "mkCanonHeader directives"
const hv::hvCodeNamesMapFlags& mkAtomFlagsTable();             // "atom flags"
const hv::hvCodeNamesMapFlags& mkBondFlagsTable();             // "bond flags"
const hv::hvCodeNamesMapFlags& mkMolFlagsTable();              // "mol flags"
const hv::hvCodeNamesMapFlags& mkEquivalenceModesTable();      // "Equivalence modes"

// Graphical stereo codes of a bond (0 to 9): one-character symbols and names; both untitled.
const hv::hvCodeNamesMap<std::int32_t>& mkGStereoSymbols();
const hv::hvCodeNamesMap<std::int32_t>& mkGStereoNames();
// Reaction-centre marks of a bond (0 to 7), "RxnCenterTypes".
const hv::hvCodeNamesMap<std::int32_t>& mkRxnCenterTypesTable();

// The untitled tables of the exchange-format enumerations, by enumeration name ("PLXNodeType",
// "PLXDatumID" for object tags, "PLXDatumID.Attributes" for attribute tags, "TextFaces",
// "RingBondCount", ...); null for an unknown name.
const hv::hvCodeNamesMap<std::int32_t>* mkExchangeNamesTable(const char* enumeration);
