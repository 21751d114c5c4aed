// A table column's definition: name, field id and field type; stored as id, type code and name.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/ErrorCodes.h"

class FieldType;
class HVWStorageRecord;

class FieldDefinition {
public:
    FieldDefinition() = default;
    FieldDefinition(std::string name, std::uint32_t fieldId, FieldType* type)
        : name(std::move(name)), fieldId(fieldId), type(type) {}

    ErrCode Read(HVWStorageRecord& record);
    ErrCode Write(HVWStorageRecord& record) const;

    std::string name;
    std::uint32_t fieldId = 0;
    FieldType* type = nullptr; // non-owning, in the field-type list
};
