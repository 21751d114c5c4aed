// Applies the group and measurement tables of a model's chunk store to the model being loaded.
#pragma once

#include <cstdint>

#include "platform/ErrorCodes.h"

class Compound;
class ConnectionTable;

// Reads the table kept in the store's chunk `tableCode` and applies it: 'GRUP' records become residue groups
// through the model's group hierarchy, 'cMSR' records (viewable models only) hidden measurements with their
// stored target and value. Stored atom index i names model atom i + atomIndexOffset. A missing chunk or a
// header of another version applies nothing and answers 0; a read error of the table is answered and
// nothing is applied. Other codes are read and dropped.
ErrCode ApplyStoredTable(ConnectionTable& model, std::uint32_t tableCode, std::int32_t atomIndexOffset,
                         const Compound& store);
