// Between molfile objects and core molecules: the molfile of a core molecule or reaction is built by
// MDLMolFile::FromMolecule; MolFileToMolecule builds a core molecule (or, for a reaction written by this
// system, a core reaction) from a molfile object a reader has filled.
#pragma once

#include <cstdint>

#include "chemcore/objects/mkErr.h"

class MDLMolFile;
class MDLRxnFile;
class mkBond;
class mkMolecule;

// A new molecule owned by the caller, or null for a null table or an unusable connection table (the
// core's error then goes to the destination). Errors of the reaction assembly leave as mkErr2.
mkMolecule* MolFileToMolecule(const MDLMolFile* table, mkErrDest errors);

// The core reaction of an rxnfile: its reactants, then its products, one component each, with the atom map
// of their map numbers (through the reaction builder of MDLCoreHooks; without one, a plain molecule of all
// components). Null when a component's connection table is unusable (the error goes to the destination).
mkMolecule* RxnFileToMolecule(const MDLRxnFile& reaction, mkErrDest errors);

// Throws mkErr2 carrying an error built from the printf text.
[[noreturn]] void RaiseMkError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Molfile codes of core bond values.
std::int32_t MDLBondTypeOfCoreBond(const mkBond& bond);
std::int32_t MDLBondStereoOfCoreBond(const mkBond& bond);
std::int32_t MDLRxnCenterOfCore(std::int32_t mark);

// Members of a core charge-list set (m_qCharges) stand for the charge minus this offset, so that the
// charges -15 to 15 of a molfile are members 0 to 30.
inline constexpr std::int32_t kMDLChargeListOffset = 15;
