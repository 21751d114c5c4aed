#include "platform/RealMatrix.h"

#include <limits>
#include <new>
#include <stdexcept>

#include "platform/StorageRecord.h"

namespace {

constexpr ErrCode kErrNotEnoughMemory = 8;

// The largest value count one array read or write can carry.
constexpr std::uint64_t kMaxValues = std::numeric_limits<std::uint32_t>::max() / 8;

bool MayHold(HVWStorageRecord& record, std::uint64_t bytes) {
    std::int64_t remaining = 0;
    if (record.GetRemaining(remaining) != 0) return true;
    return remaining >= 0 && static_cast<std::uint64_t>(remaining) >= bytes;
}

std::uint64_t CellCount(std::int32_t rows, std::int32_t columns) {
    if (rows <= 0 || columns <= 0) return 0;
    return static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(columns);
}

}  // namespace

void RealMatrix::Clear() {
    rows = 0;
    columns = 0;
    values.clear();
}

ErrCode RealMatrix::Allocate() {
    if (rows <= 0 || columns <= 0) return 0;
    try {
        values.assign(static_cast<std::size_t>(CellCount(rows, columns)), 0.0);
    } catch (const std::bad_alloc&) {
        return kErrNotEnoughMemory;
    } catch (const std::length_error&) {
        return kErrNotEnoughMemory;
    }
    return 0;
}

ErrCode RealMatrix::Write(HVWStorageRecord& record) const {
    if (rows < 0 || columns < 0) return ErrInvalidData();
    std::uint64_t count = CellCount(rows, columns);
    if (count != values.size() || count > kMaxValues) return ErrInvalidData();
    if (ErrCode err = WriteLong(rows, record)) return err;
    if (ErrCode err = WriteLong(columns, record)) return err;
    if (count == 0) return 0;
    return WriteDoubleArray(values.data(), static_cast<std::uint32_t>(count), record);
}

ErrCode RealMatrix::Read(HVWStorageRecord& record) {
    std::int32_t r = 0, c = 0;
    if (ErrCode err = ReadLong(r, record)) return err;
    if (ErrCode err = ReadLong(c, record)) return err;
    if (r < 0 || c < 0) return ErrInvalidData();
    std::uint64_t count = CellCount(r, c);
    if (count > kMaxValues || !MayHold(record, 8 * count)) return ErrInvalidData();
    RealMatrix read(r, c);
    if (ErrCode err = read.Allocate()) return err;
    if (count > 0)
        if (ErrCode err = ReadDoubleArray(read.values.data(), static_cast<std::uint32_t>(count), record))
            return err;
    *this = std::move(read);
    return 0;
}
