// Named property lists: small named collections of named, typed values (arrays of doubles, arrays of 32-bit
// integers, or raw bytes such as a text) that calculation results keep their per-atom columns in. A list
// travels in a compound as the chunks 'pnam' (its name) and 'pMPo' (its properties).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ErrorCodes.h"

class Compound;
class HVWStorageRecord;

class NamedProperty {
public:
    NamedProperty() = default;
    explicit NamedProperty(std::string name) : name(std::move(name)) {}

    ErrCode SetData(const void* bytes, std::size_t length, std::uint32_t type);
    std::string GetName() const { return name; }
    // Copies `size` bytes at index x size; ErrInvalidData when the data is shorter.
    ErrCode GetElement(void* out, std::size_t index, std::size_t size) const;
    // The stream form; a property without data writes nothing and answers ErrNotFound.
    ErrCode Write(HVWStorageRecord& storage) const;
    // The older form when the storage version is 0 or less, else the stream form.
    ErrCode Read(HVWStorageRecord& storage);
    // Moves value i to position indexMap[i] ('doub' and 'long' only); entries outside the values are skipped.
    void Reorder(const std::vector<std::int32_t>& indexMap);

    std::string name;
    std::uint32_t valueType = 0;
    std::string data;
    std::uint32_t reservedTag = 0x6E756C6C; // 'null'
};

class NamedPropertyList {
public:
    NamedPropertyList() = default;
    explicit NamedPropertyList(std::string name) : name(std::move(name)) {}

    void Add(std::unique_ptr<NamedProperty> property) { properties.push_back(std::move(property)); }
    void Add(NamedProperty property) { Add(std::make_unique<NamedProperty>(std::move(property))); }
    NamedProperty* Find(const std::string& propertyName) const;
    ErrCode WriteToCompound(Compound& compound) const;
    ErrCode ReadFromCompound(Compound& compound);
    void Reorder(const std::vector<std::int32_t>& indexMap);

    std::string name;
    std::vector<std::unique_ptr<NamedProperty>> properties;
};
