// The group ('GRUP') and measurement ('cMSR') tables that a model's chunk store carries, read and decoded
// for the model they are applied to. Decoding checks every stored atom index against the atoms loaded, so
// the model side only has to make groups and measurements from what is here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ErrorCodes.h"

class HVWStorageRecord;

// One named group: its atoms are indexes into the model's atom list (offset applied, all inside the model).
struct StoredGroupEntry {
    std::string name;
    std::string residueNumber;
    std::string chainId; // empty when the reference gives none
    std::vector<std::int32_t> atoms;
};

// One measurement over up to four atoms (model atom indexes, -1 for none), with the stored target and value
// when the record has them.
struct StoredMeasurementEntry {
    std::int32_t atoms[4] = {-1, -1, -1, -1};
    std::optional<double> target;
    std::optional<double> value;
};

struct StoredModelTable {
    std::uint32_t code = 0;
    bool read = false; // false: the header was not one of a table this reader knows; nothing to apply
    std::vector<StoredGroupEntry> groups;
    std::vector<StoredMeasurementEntry> measurements;
};

// Reads the table stored under `code` from the record (a storage header, then the stored table) and decodes
// its records: stored atom index i names model atom i + atomIndexOffset, which must lie in 0 to
// atomCount - 1. A group keeps only its atoms inside that range; a measurement naming an atom outside it is
// dropped. A header that is not accepted answers 0 with nothing read; an error of the table is answered and
// nothing decoded. Codes other than 'GRUP' and 'cMSR' are read and dropped.
ErrCode ReadStoredModelTable(HVWStorageRecord& record, std::uint32_t code, std::int32_t atomIndexOffset,
                             std::int32_t atomCount, StoredModelTable& out);
