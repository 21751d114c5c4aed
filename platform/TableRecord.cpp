/*
 * Keeps the cells of one table row, puts them in column order and moves the row to and from a
 * record. Cells are found by a linear search on field id, and MatchCellsToLayouts combines that
 * search with AddCellFor and MoveCell. Read fills cells either against the table's layouts or from
 * the field ids stored with them, and Write puts out the serial last, where Read looks for it from
 * version 20583 on. The row owns its cells through pointers, so a TableCell address survives moves
 * and additions but not CreateCells.
 */
#include "platform/TableRecord.h"

#include <cstring>

#include "platform/FourCC.h"
#include "platform/Layout.h"
#include "platform/LayoutList.h"
#include "platform/StorageRecord.h"

namespace {
std::uint32_t gRecordCounter = 0;
}

TableRecord::TableRecord(RecordList* list) : list(list), serial(++gRecordCounter) {}

// Destroys the old cells, so pointers to them become invalid. The new ones carry the field id
// 'null' until they get a layout or are read.
void TableRecord::CreateCells(std::size_t count) {
    cells.clear();
    cells.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        cells.push_back(std::make_unique<TableCell>());
}

TableCell* TableRecord::FindCell(std::uint32_t fieldId) const {
    // The first match wins when two cells share a field id.
    for (const auto& c : cells)
        if (c->fieldId == fieldId) return c.get();
    return nullptr;
}

std::size_t TableRecord::IndexOfCell(const TableCell* cell) const {
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (cells[i].get() == cell) return i + 1;
    return 0;
}

TableCell* TableRecord::AddCellFor(Layout* layout) {
    cells.push_back(std::make_unique<TableCell>());
    cells.back()->SetLayout(layout);
    return cells.back().get();
}

// `to` counts positions after the cell has been taken out: moving 1 to 3 in A B C leaves B C and
// then gives B C A. A `from` outside the row or a `to` of 0 changes nothing.
void TableRecord::MoveCell(std::size_t from, std::size_t to) {
    if (from < 1 || from > cells.size() || to < 1) return;
    std::unique_ptr<TableCell> cell = std::move(cells[from - 1]);
    cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(from - 1));
    // Positions past the end are filled with empty cells so that the vector never holds a gap.
    while (cells.size() < to - 1)
        cells.push_back(std::make_unique<TableCell>());
    cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(to - 1), std::move(cell));
}

// After pass i the first i + 1 cells follow the columns, and cells without a column drift behind
// them. Columns X Y with cells Y Z first give Y Z X, then X Y Z. Only added cells receive the
// column's layout; existing ones keep their pointer.
void TableRecord::MatchCellsToLayouts(const LayoutList& layouts) {
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        Layout* column = layouts[i];
        TableCell* cell = FindCell(column->fieldId);
        if (!cell) {
            AddCellFor(column);
            cell = cells.back().get();
        }
        const std::size_t at = IndexOfCell(cell);
        if (at != i + 1) MoveCell(at, i + 1);
    }
}

// 0 also stands for a missing, empty or unconvertible cell, so callers cannot tell these from a
// stored 0.
std::int32_t TableRecord::GetFixedValue(std::uint32_t fieldId) const {
    const TableCell* cell = FindCell(fieldId);
    if (!cell) return 0;
    std::uint32_t type = 0;
    std::string out;
    if (cell->GetValueAs(MakeFourCC("fixd"), type, out) != 0 || out.size() < 4) return 0;
    std::int32_t value = 0;
    std::memcpy(&value, out.data(), 4);
    return value;
}

std::string TableRecord::GetValueText(std::uint32_t fieldId) const {
    const TableCell* cell = FindCell(fieldId);
    if (!cell) return {};
    // Takes the raw bytes without the layout's conversion, up to the first zero byte, or all of
    // them when there is none.
    return cell->value.substr(0, cell->value.find('\0'));
}

ErrCode TableRecord::Read(HVWStorageRecord& record, bool keepRowValues, const LayoutList* layouts) {
    std::int16_t stored = 0;
    if (ErrCode err = ReadShort(stored, record)) return err;
    const std::size_t k = static_cast<std::uint16_t>(stored);
    if (layouts) {
        // A record may not hold more cells than the table has columns.
        if (k > layouts->size()) return ErrInvalidData();
        while (cells.size() < layouts->size())
            cells.push_back(std::make_unique<TableCell>());
        for (std::size_t j = 0; j < k; ++j)
            if (ErrCode err = cells[j]->Read(record, (*layouts)[j])) return err;
        // Columns beyond the stored cells still get their layout, so that the row covers every
        // column.
        for (std::size_t j = k; j < layouts->size(); ++j)
            cells[j]->SetLayout((*layouts)[j]);
    } else {
        // Each stored cell takes at least 10 bytes (field id, value length, trailer).
        if (!RecordMayHold(record, static_cast<std::uint64_t>(k) * 10)) return ErrInvalidData();
        CreateCells(k);
        for (std::size_t j = 0; j < k; ++j)
            if (ErrCode err = cells[j]->Read(record, nullptr)) return err;
    }
    if (keepRowValues) {
        // Three shorts are consumed here whether or not the row values are kept, the same 6 bytes
        // as the skip below, so the serial is read from the right place. The third is dropped.
        std::int16_t a = 0, b = 0, c = 0;
        if (ErrCode err = ReadShort(a, record)) return err;
        if (ErrCode err = ReadShort(b, record)) return err;
        if (ErrCode err = ReadShort(c, record)) return err;
        rowValue1 = a;
        rowValue2 = b;
    } else if (ErrCode err = SkipBytes(record, 6)) {
        return err;
    }
    if (record.version >= 20583) {
        std::int32_t s = 0;
        if (ErrCode err = ReadLong(s, record)) return err;
        // Replaces the number given by the constructor; the counter itself does not move.
        serial = static_cast<std::uint32_t>(s);
    }
    return 0;
}

ErrCode TableRecord::Write(HVWStorageRecord& record, std::uint32_t& size, std::int32_t rowIndex) const {
    // The fixed part: 2 bytes of cell count, three shorts and the 4-byte serial.
    size = 12;
    // The count is stored in 16 bits, so a larger row is refused before anything is written.
    if (cells.size() > 0xFFFF) return ErrInvalidData();
    if (ErrCode err = WriteShort(static_cast<std::int16_t>(static_cast<std::uint16_t>(cells.size())), record))
        return err;
    for (const auto& cell : cells) {
        std::uint32_t cellSize = 0;
        if (ErrCode err = cell->Write(record, cellSize)) return err;
        size += cellSize;
    }
    // The row's position goes out, not rowValue1 and rowValue2; a Read that keeps row values gets
    // rowIndex and rowIndex + 1 in those fields.
    if (ErrCode err = WriteShort(static_cast<std::int16_t>(rowIndex), record)) return err;
    if (ErrCode err = WriteShort(static_cast<std::int16_t>(rowIndex + 1), record)) return err;
    if (ErrCode err = WriteShort(9, record)) return err;
    return WriteLong(static_cast<std::int32_t>(serial), record);
}
