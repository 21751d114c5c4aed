// A named typed value read from a storage stream.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ErrorCodes.h"

class HVWStorageRecord;

class HVWVariant {
public:
    explicit HVWVariant(const char* name = nullptr);
    virtual ~HVWVariant();

    // Reads a version-1 record of tagged items; on an error the variant is left as it was.
    ErrCode Read(HVWStorageRecord& record);

    std::string name;
    std::string text;
    std::uint32_t type = 0; // 'vCHR', 'vDBL', 'vFLT', 'vINT', 'vLNG', 'vSRT' or 0
    union Value {
        double d;       // 'vDBL', 'vFLT'
        std::int32_t l; // 'vINT', 'vLNG'
        std::int16_t s; // 'vSRT'
        char c;         // 'vCHR'
    } value{0.0};
};
