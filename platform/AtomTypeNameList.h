// Lists of force-field atom type names, each with the numbers of the atoms that carry the type, as stored on
// a storage record (numbers as 16-bit values).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ErrorCodes.h"

class HVWStorageRecord;

class AtomTypeNameEntry {
public:
    AtomTypeNameEntry() = default;
    explicit AtomTypeNameEntry(std::string entryName) : name(std::move(entryName)) {}

    // Fails with ErrInvalidData, writing nothing, when a number does not fit in 16 bits.
    ErrCode Write(HVWStorageRecord& record) const;
    // Replaces the name and appends the numbers (each a signed 16-bit value); unchanged on failure.
    ErrCode Read(HVWStorageRecord& record);

    // True when every number survives the 16-bit stored form.
    bool FitsStoredForm() const;

    std::string name;
    std::vector<std::int32_t> numbers;
};

class AtomTypeNameList {
public:
    // Writes nothing when an entry does not fit its stored form (ErrInvalidData).
    ErrCode Write(HVWStorageRecord& record) const;
    // Appends the stored entries; on failure the entries read so far stay.
    ErrCode Read(HVWStorageRecord& record);

    std::vector<AtomTypeNameEntry> entries;
};
