// One cell of a table record: its column's layout, field id and value bytes (empty for an empty cell).
#pragma once

#include <cstdint>
#include <string>

#include "platform/ErrorCodes.h"

class HVWStorageRecord;
class Layout;

class TableCell {
public:
    TableCell();

    void SetLayout(Layout* layout);
    ErrCode GetValueAs(std::uint32_t requested, std::uint32_t& outType, std::string& out) const;
    ErrCode GetText(std::string& out) const;
    ErrCode SetValue(std::uint32_t given, const void* data, std::size_t length);
    void ClearValue() { value.clear(); }
    void AssignValue(const std::string& bytes) { value = bytes; }
    ErrCode Read(HVWStorageRecord& record, Layout* layout);
    ErrCode Write(HVWStorageRecord& record, std::uint32_t& size) const;

    Layout* layout = nullptr; // non-owning
    std::uint32_t fieldId;
    std::string value;
    std::int32_t extra[4] = {0, 0, 0, 0};
    std::uint8_t flag = 0;
    std::uint32_t serial;
};
