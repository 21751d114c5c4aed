/*
 * Reads one stored table from a record and turns its rows into group or measurement entries whose
 * atom indexes fit the loaded model. ReadStoredModelTable checks the header, loads all rows into a
 * local SimpleTable, and then picks a decoder by table code. The decoders fetch typed values
 * through the Cell helpers, which have each cell convert its bytes, and pass atom indexes through
 * ModelIndex. The SimpleTable is gone on return, so the entries hold their own copies.
 */
#include "platform/StoredModelTable.h"

#include <cstring>

#include "platform/FourCC.h"
#include "platform/IndexedStrings.h"
#include "platform/SimpleTable.h"
#include "platform/StorageRecord.h"
#include "platform/TableCell.h"
#include "platform/TableRecord.h"

namespace {

constexpr std::uint32_t kGroups = MakeFourCC("GRUP");
constexpr std::uint32_t kMeasurements = MakeFourCC("cMSR");
constexpr std::uint32_t kName = MakeFourCC("pnam");
constexpr std::uint32_t kReference = MakeFourCC("pRFI");
constexpr std::uint32_t kAtoms = MakeFourCC("pAMS");
constexpr std::uint32_t kTarget = MakeFourCC("pOpt");
constexpr std::uint32_t kActual = MakeFourCC("pAct");

// An empty cell counts as a failure too, because GetValueAs answers 1 for it; on failure `text`
// keeps its old content.
bool CellText(const TableRecord& record, std::uint32_t fieldId, std::string& text) {
    const TableCell* cell = record.FindCell(fieldId);
    if (!cell) return false;
    std::string out;
    if (cell->GetText(out) != 0) return false;
    text = std::move(out);
    return true;
}

bool CellAtoms(const TableRecord& record, std::vector<std::int32_t>& atoms) {
    const TableCell* cell = record.FindCell(kAtoms);
    if (!cell) return false;
    std::uint32_t type = 0;
    std::string bytes;
    if (cell->GetValueAs(MakeFourCC("tMAI"), type, bytes) != 0) return false;
    // Whole 4-byte indexes only: 10 bytes give 2 atoms and the last 2 bytes are ignored.
    atoms.resize(bytes.size() / 4);
    if (!atoms.empty()) std::memcpy(atoms.data(), bytes.data(), atoms.size() * 4);
    return true;
}

std::optional<double> CellDouble(const TableRecord& record, std::uint32_t fieldId) {
    const TableCell* cell = record.FindCell(fieldId);
    if (!cell) return std::nullopt;
    std::uint32_t type = 0;
    std::string bytes;
    if (cell->GetValueAs(MakeFourCC("doub"), type, bytes) != 0 || bytes.size() < 8) return std::nullopt;
    double v = 0;
    std::memcpy(&v, bytes.data(), 8);
    return v;
}

// The model index of a stored atom index, or -1 when it names no loaded atom.
std::int32_t ModelIndex(std::int32_t stored, std::int32_t offset, std::int32_t atomCount) {
    // Tested before the offset is added; otherwise a stored -1 with offset 5 would come out as
    // atom 4.
    if (stored < 0) return -1;
    // Added in 64 bits so that a large stored index plus the offset cannot overflow.
    const std::int64_t index = static_cast<std::int64_t>(stored) + offset;
    return (index >= 0 && index < atomCount) ? static_cast<std::int32_t>(index) : -1;
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void DecodeGroups(const SimpleTable& table, std::int32_t offset, std::int32_t atomCount,
                  std::vector<StoredGroupEntry>& out) {
    for (const auto& record : table.records.records) {
        StoredGroupEntry entry;
        if (!CellText(*record, kName, entry.name) || entry.name.empty()) continue;
        std::string reference;
        CellText(*record, kReference, reference); // a missing reference counts as empty
        // Stays -1 for an empty reference, so residueNumber is then formatted from -1 and not left
        // empty.
        std::int32_t number = -1;
        if (!reference.empty()) {
            number = StringToInt(reference);
            const std::size_t n = reference.size();
            // "12 A" has a space before its final letter, so chainId becomes "A"; the length test
            // keeps n - 2 from wrapping on short text.
            if (n > 2 && reference[n - 2] == ' ' && IsLetter(reference[n - 1]))
                entry.chainId = reference.substr(n - 1);
        }
        std::vector<std::int32_t> stored;
        if (!CellAtoms(*record, stored)) continue;
        // A reference that parses to 0 is kept as its own text.
        entry.residueNumber = number == 0 ? reference : FormatIntPadded(number, 0);
        for (std::int32_t s : stored) {
            const std::int32_t index = ModelIndex(s, offset, atomCount);
            if (index >= 0) entry.atoms.push_back(index);
        }
        // A group is kept even when none of its atoms lies inside the model; its atom list is then
        // empty.
        out.push_back(std::move(entry));
    }
}

void DecodeMeasurements(const SimpleTable& table, std::int32_t offset, std::int32_t atomCount,
                        std::vector<StoredMeasurementEntry>& out) {
    for (const auto& record : table.records.records) {
        StoredMeasurementEntry entry;
        std::vector<std::int32_t> stored;
        bool inside = true;
        if (CellAtoms(*record, stored)) {
            for (std::size_t k = 0; k < stored.size() && k < 4; ++k) {
                // Stored 3, 7, -1, 9 gives two atoms; the 9 is not looked at and the other slots
                // keep their -1. Another negative value, such as -2, drops the measurement
                // instead.
                if (stored[k] == -1) break; // the list ends early
                entry.atoms[k] = ModelIndex(stored[k], offset, atomCount);
                if (entry.atoms[k] < 0) inside = false;
            }
        }
        // A record without a readable atom cell still counts as inside and is added with all four
        // atoms at -1.
        if (!inside) continue;
        entry.target = CellDouble(*record, kTarget);
        entry.value = CellDouble(*record, kActual);
        out.push_back(entry);
    }
}

} // namespace

ErrCode ReadStoredModelTable(HVWStorageRecord& record, std::uint32_t code, std::int32_t atomIndexOffset,
                             std::int32_t atomCount, StoredModelTable& out) {
    out = StoredModelTable();
    out.code = code;
    SimpleTable table;
    table.layouts.tableCode = code;
    table.records.code = code;
    // A refused header is no error for the caller; `read` stays false to tell it apart from a
    // table without entries.
    if (ReadStorageHeader(record, 20579, 20586, 20583) != 0) return 0;
    if (ErrCode err = ReadStoredTable(table, record, true)) return err;
    out.read = true;
    if (code == kGroups) DecodeGroups(table, atomIndexOffset, atomCount, out.groups);
    if (code == kMeasurements) DecodeMeasurements(table, atomIndexOffset, atomCount, out.measurements);
    return 0;
}
