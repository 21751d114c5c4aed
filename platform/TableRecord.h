// One row of a SimpleTable: its serial number, two row values and its cells.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ErrorCodes.h"
#include "platform/TableCell.h"

class HVWStorageRecord;
class Layout;
class LayoutList;
class RecordList;

class TableRecord {
public:
    explicit TableRecord(RecordList* list);

    void CreateCells(std::size_t count);
    // 0-based, unlike IndexOfCell and MoveCell; null past the end. The row keeps ownership of the
    // cell.
    TableCell* CellAt(std::size_t index) const { return index < cells.size() ? cells[index].get() : nullptr; }
    TableCell* FindCell(std::uint32_t fieldId) const;
    std::size_t IndexOfCell(const TableCell* cell) const; // 1-based, 0 when absent
    // Appends without checking whether the field already has a cell, so callers look with FindCell
    // first.
    TableCell* AddCellFor(Layout* layout);
    void MoveCell(std::size_t from, std::size_t to); // both 1-based
    void MatchCellsToLayouts(const LayoutList& layouts);
    std::int32_t GetFixedValue(std::uint32_t fieldId) const;
    std::string GetValueText(std::uint32_t fieldId) const;
    ErrCode Read(HVWStorageRecord& record, bool keepRowValues, const LayoutList* layouts);
    ErrCode Write(HVWStorageRecord& record, std::uint32_t& size, std::int32_t rowIndex) const;

    // Kept as given and not deleted here.
    RecordList* list;
    std::uint32_t serial;
    // The defaults 0 and 1 are what Write puts out for the row at index 0.
    std::int16_t rowValue1 = 0;
    std::int16_t rowValue2 = 1;
    std::uint8_t bytes[2] = {0, 0};
    // Cells may outnumber the columns; Read adds missing ones but does not remove extras when
    // given layouts.
    std::vector<std::unique_ptr<TableCell>> cells;
};
