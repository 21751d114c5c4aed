/*
 * Loads and saves a table made of column layouts and records, and updates the records' cells when
 * a column changes. The stored version decides the path: from 20579 the layouts come first, so
 * cells are read against their columns, while older data brings the records first and FinishRead
 * binds cells to columns by position. A print record, a frame and trailing cells may follow; they
 * pass through virtual methods that discard them here. Every step returns an ErrCode, zero for
 * success, and the first failure ends the load or save.
 */
#include "platform/SimpleTable.h"

#include <algorithm>
#include <limits>

#include "platform/FieldDefinition.h"
#include "platform/FieldRegistry.h"
#include "platform/FourCC.h"
#include "platform/Layout.h"
#include "platform/StorageRecord.h"

namespace {

// More records or trailing cells than this are taken as damage even when the bytes cannot be counted.
constexpr std::int64_t kMaxCount = 1 << 24;

// Reads a 32-bit length and checks it against the bytes left.
ErrCode ReadLength(HVWStorageRecord& record, std::uint32_t& length) {
    std::int32_t n = 0;
    if (ErrCode err = ReadLong(n, record)) return err;
    // A negative length must stop here: as an unsigned value, -1 would become 4294967295. When the
    // record cannot tell how much is left, RecordMayHold answers true and only the sign is
    // checked.
    if (n < 0 || !RecordMayHold(record, static_cast<std::uint64_t>(n))) return ErrInvalidData();
    length = static_cast<std::uint32_t>(n);
    return 0;
}

} // namespace

RecordList::RecordList() : code(MakeFourCC("null")) {}

// Destroys the old records, so earlier TableRecord pointers become invalid. Serials carry on from
// nextSerial: on a new list CreateRecords(3) gives 1 to 3, and a following CreateRecords(2) gives
// 4 and 5.
void RecordList::CreateRecords(std::size_t count) {
    records.clear();
    records.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        AddRecord();
    recordCount = static_cast<std::uint32_t>(records.size());
}

// The list owns the record. The returned pointer survives later appends, because growing the
// vector moves only the unique_ptr.
TableRecord* RecordList::AddRecord() {
    records.push_back(std::make_unique<TableRecord>(this));
    records.back()->serial = nextSerial++;
    recordCount = static_cast<std::uint32_t>(records.size());
    return records.back().get();
}

// Searches from the front and gives null when no record has the serial.
TableRecord* RecordList::FindBySerial(std::uint32_t serial) const {
    for (const auto& r : records)
        if (r->serial == serial) return r.get();
    return nullptr;
}

ErrCode RecordList::Read(HVWStorageRecord& record, const LayoutList* layouts, bool keepRowValues,
                         bool offsetTable) {
    const std::int16_t v = record.version;
    std::int32_t count = 0;
    if (ErrCode err = ReadLong(count, record)) return err;
    std::int32_t storedSerial = 0;
    if (v >= 20583)
        if (ErrCode err = ReadLong(storedSerial, record)) return err;
    // Each record takes at least 8 bytes (cell count, row values), plus its offset-table entry.
    const std::uint64_t perRecord = offsetTable ? 12 : 8;
    if (count < 0 || count > kMaxCount ||
        !RecordMayHold(record, static_cast<std::uint64_t>(count) * perRecord))
        return ErrInvalidData();
    if (offsetTable) {
        // The offset table has one entry more than there are records, so 3 records mean 16 bytes
        // to skip. The offsets are not needed, because the records are read one after another.
        const std::uint64_t skip = (static_cast<std::uint64_t>(count) + 1) * 4;
        if (!RecordMayHold(record, skip)) return ErrEndOfData();
        if (ErrCode err = SkipBytes(record, static_cast<std::uint32_t>(skip))) return err;
    }
    // Records are made as they are read, so a count the data cannot back costs no more than the data.
    records.clear();
    records.reserve(RecordUpfrontCount(record, static_cast<std::uint64_t>(count), perRecord));
    recordCount = 0;
    const bool withLayouts = v >= 20579 && layouts;
    for (std::int32_t i = 0; i < count; ++i) {
        TableRecord* r = AddRecord();
        if (withLayouts) r->CreateCells(layouts->size());
        // An error here leaves the records read so far in the list, including the one that failed.
        if (ErrCode err = r->Read(record, keepRowValues, withLayouts ? layouts : nullptr)) return err;
    }
    // Must wait until the loop is done, because AddRecord advances nextSerial for each record
    // read.
    if (v >= 20583) nextSerial = static_cast<std::uint32_t>(storedSerial);
    return 0;
}

ErrCode RecordList::Write(HVWStorageRecord& record, bool offsetTable) {
    // The limit is one below the 32-bit maximum because the offset loop runs to i <= count; at the
    // maximum itself that test could never become false.
    if (records.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() - 1))
        return ErrInvalidData();
    const auto count = static_cast<std::int32_t>(records.size());
    if (ErrCode err = WriteLong(count, record)) return err;
    if (ErrCode err = WriteLong(static_cast<std::int32_t>(nextSerial), record)) return err;
    ++nextSerial;
    // The entries are only placeholders that keep the stored form; RecordList::Read skips them.
    if (offsetTable)
        for (std::int32_t i = 0; i <= count; ++i)
            if (ErrCode err = WriteLong(0, record)) return err;
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint32_t size = 0;
        if (ErrCode err = records[static_cast<std::size_t>(i)]->Write(record, size, i)) return err;
    }
    return 0;
}

void RecordList::ConvertColumn(FieldDefinition& definition, Layout& layout) {
    const std::uint32_t native = layout.GetNativeType();
    for (auto& r : records) {
        // Cells are found by the layout's field id but leave with the definition's id, so once the
        // two differ a second call with the same layout no longer finds them.
        TableCell* cell = r->FindCell(layout.fieldId);
        if (!cell) continue;
        std::uint32_t type = 0;
        std::string out;
        // ConvertValue returns zero on success. An empty value is not converted, and a failed
        // conversion empties the cell instead of keeping bytes in the old type.
        if (!cell->value.empty() && layout.ConvertValue(cell->value, native, type, out) == 0)
            cell->value = std::move(out);
        else
            cell->value.clear();
        cell->layout = &layout;
        cell->fieldId = definition.fieldId;
    }
}

// Changes at most one cell per record, the one FindCell returns; records without the old id stay
// as they are.
void RecordList::RenumberCells(std::uint32_t oldId, std::uint32_t newId) {
    for (auto& r : records)
        if (TableCell* cell = r->FindCell(oldId)) cell->fieldId = newId;
}

SimpleTable::~SimpleTable() = default;

Layout* SimpleTable::FirstLayout() const {
    return layouts.empty() ? nullptr : layouts.front();
}

ErrCode SimpleTable::SkipPrintRecord(HVWStorageRecord& record) {
    std::uint32_t length = 0;
    if (ErrCode err = ReadLength(record, length)) return err;
    return SkipBytes(record, length);
}

// Reads the rectangle only to move past its 8 bytes; the values are dropped.
ErrCode SimpleTable::ReadFrame(HVWStorageRecord& record) {
    HVWRect frame;
    return ReadRect(frame, record);
}

// Accepts and ignores the data, so that trailing cells are read past without failing the load.
ErrCode SimpleTable::SetCellData(std::int32_t, std::int32_t, std::uint32_t, const std::string&) {
    return 0;
}

ErrCode SimpleTable::Read(HVWStorageRecord& record, bool keepRowValues) {
    const std::int16_t v = record.version;
    ErrCode err = 0;
    // The two lists swap places at this version, and RecordList::Read gets the layouts only when
    // they have already been read.
    if (v >= 20579) {
        err = layouts.Read(record);
        if (!err) err = records.Read(record, &layouts, keepRowValues, true);
    } else {
        err = records.Read(record, nullptr, keepRowValues, true);
        if (!err) err = layouts.Read(record);
    }
    if (err) return err;
    std::int64_t remaining = 0;
    // Data may end right after the two lists. When the bytes left cannot be determined, reading
    // goes on as if the rest were there.
    if (record.GetRemaining(remaining) == 0 && remaining == 0) return FinishRead(record);

    if ((err = SkipPrintRecord(record))) return err;
    if ((err = ReadFrame(record))) return err;
    if ((err = SkipBytes(record, 4))) return err;
    std::int32_t cellCount = 0;
    if (v >= 20581)
        if ((err = ReadLong(cellCount, record))) return err;
    // Each trailing cell needs at least 12 bytes: record number, field number and data length, 4
    // each.
    if (cellCount < 0 || cellCount > kMaxCount ||
        !RecordMayHold(record, static_cast<std::uint64_t>(cellCount) * 12))
        return ErrInvalidData();
    FieldDefinitions().MatchTable(*this);
    for (std::int32_t i = 0; i < cellCount; ++i) {
        std::int32_t recordNumber = 0, fieldNumber = 0;
        std::uint32_t length = 0;
        if ((err = ReadLong(recordNumber, record))) return err;
        if ((err = ReadLong(fieldNumber, record))) return err;
        if ((err = ReadLength(record, length))) return err;
        std::string data;
        if ((err = ReadBytes(record, data, length))) return err;
        if ((err = SetCellData(recordNumber, fieldNumber, record.byteOrderTag, data))) return err;
    }
    return FinishRead(record);
}

ErrCode SimpleTable::FinishRead(HVWStorageRecord& record) {
    if (record.version < 20579)
        for (auto& r : records.records) {
            // Cells and columns may differ in number, so only the positions both sides have are
            // bound.
            const std::size_t n = std::min(r->cells.size(), layouts.size());
            for (std::size_t j = 0; j < n; ++j)
                r->cells[j]->SetLayout(layouts[j]);
        }
    // Runs over all columns before any cell is finished, so FinishCell meets columns whose
    // dependents are resolved.
    for (Layout* column : layouts)
        column->ResolveDependents(layouts);
    for (std::size_t c = 0; c < layouts.size(); ++c) {
        Layout* column = layouts[c];
        if (!column->NeedsFinishing()) continue;
        for (auto& r : records.records)
            if (ErrCode err = column->FinishCell(*this, *r, r->CellAt(c))) return err;
    }
    return 0;
}

// Layouts go before records, as SimpleTable::Read expects from version 20579 on.
ErrCode SimpleTable::Write(HVWStorageRecord& record) {
    if (ErrCode err = layouts.Write(record)) return err;
    if (ErrCode err = records.Write(record, true)) return err;
    if (ErrCode err = WriteLong(0, record)) return err; // empty print record
    for (int i = 0; i < 4; ++i)
        if (ErrCode err = WriteShort(0, record)) return err;
    // These two shorts fill the 4 bytes that SimpleTable::Read skips after the frame.
    if (ErrCode err = WriteShort(99, record)) return err;
    if (ErrCode err = WriteShort(77, record)) return err;
    return WriteLong(0, record); // no trailing cells
}

ErrCode ReadStoredTable(SimpleTable& table, HVWStorageRecord& record, bool keepRowValues) {
    // Only versions from 20586 carry the preamble: a length, that many bytes, and one long. Tables
    // written with kTableVersionWritten, 20585, start directly with the layouts.
    if (record.version >= 20586) {
        std::uint32_t length = 0;
        if (ErrCode err = ReadLength(record, length)) return err;
        if (ErrCode err = SkipBytes(record, length)) return err;
        std::int32_t dropped = 0;
        if (ErrCode err = ReadLong(dropped, record)) return err;
    }
    return table.Read(record, keepRowValues);
}
