// Adding a stored structure to a model: its atoms and bonds, placed at the atom they replace or attach to
// (or beside the model), bonded through the compound's attachment points, with its stored serial numbers,
// atom types, internal coordinates, groups and measurements, then typed, perceived, placed and filled as
// the building options ask (ConnectionTable::AddCompound and RunLabelExpansion).
#pragma once

#include <cstdint>

// The bond order codes of attachment records: 1 single, 2 double, 3 triple, 6 and 7 delocalised of stored
// order 1 and 2, 8 a zero-order bond, 9 a bond to a lone pair or dummy; any other code makes no bond.
bool AttachmentBondOfCode(std::uint8_t code, std::int32_t& type, std::int32_t& order);
