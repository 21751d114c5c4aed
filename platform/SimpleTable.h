// A table of typed records: a LayoutList of columns and a RecordList of rows, with its stored form.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ErrorCodes.h"
#include "platform/LayoutList.h"
#include "platform/TableRecord.h"

class FieldDefinition;
class HVWStorageRecord;
class Layout;

class RecordList {
public:
    void CreateRecords(std::size_t count);
    TableRecord* FindBySerial(std::uint32_t serial) const;
    TableRecord* RecordAt(std::size_t index) const {
        return index < records.size() ? records[index].get() : nullptr;
    }
    ErrCode Read(HVWStorageRecord& record, const LayoutList* layouts, bool keepRowValues, bool offsetTable);
    ErrCode Write(HVWStorageRecord& record, bool offsetTable);
    void ConvertColumn(FieldDefinition& definition, Layout& layout);
    void RenumberCells(std::uint32_t oldId, std::uint32_t newId);
    // Appends one record with the next serial number.
    TableRecord* AddRecord();

    std::vector<std::unique_ptr<TableRecord>> records;
    std::uint32_t code;
    std::uint32_t recordCount = 0;
    std::uint32_t nextSerial = 1;

    RecordList();
};

class SimpleTable {
public:
    SimpleTable() = default;
    virtual ~SimpleTable();
    SimpleTable(const SimpleTable&) = delete;
    SimpleTable& operator=(const SimpleTable&) = delete;

    virtual Layout* FirstLayout() const;
    virtual ErrCode FinishRead(HVWStorageRecord& record);
    virtual ErrCode SkipPrintRecord(HVWStorageRecord& record);
    virtual ErrCode ReadFrame(HVWStorageRecord& record);
    virtual ErrCode Read(HVWStorageRecord& record, bool keepRowValues);
    virtual ErrCode SetCellData(std::int32_t recordNumber, std::int32_t fieldNumber,
                                std::uint32_t byteOrderTag, const std::string& data);
    // Writes the table; the caller has written the storage header (version 20585).
    ErrCode Write(HVWStorageRecord& record);

    RecordList records;
    LayoutList layouts;
};

// Reads the chunk-store preamble, then the table.
ErrCode ReadStoredTable(SimpleTable& table, HVWStorageRecord& record, bool keepRowValues);

// Versions of the stored table.
constexpr std::int16_t kTableVersionWritten = 20585;
