// The parts of adding a stored structure to a model that other building code shares.
#pragma once

#include <cstdint>

#include "platform/ErrorCodes.h"

class ConnectionTable;
class ICompound;

// Gives the atoms from `firstNew` on that have no serial number the free numbers from `start` on: first
// the ordinary atoms, then hydrogens, dummies and lone pairs, each class in model order. A number held by
// an atom that stays (its replaced mark clear) is not given again.
void RenumberNewAtoms(ConnectionTable& model, std::int32_t firstNew, std::int32_t start);

// The force-field types the compound names for its atoms, looked up in the building atom-type table, on
// the atoms from `firstNew` on; a name the table lacks leaves its atom untyped.
ErrCode ApplyStoredAtomTypes(ConnectionTable& model, const ICompound& compound, std::int32_t firstNew);
