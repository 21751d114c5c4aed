/*
 * Sizes a matrix of doubles and moves it to and from a storage record as two counts followed by
 * the values. Write and Read apply the same limit to the number of values, so a count that one
 * accepts is not too large for the other. Read builds the values aside and changes the matrix at
 * the end.
 */
#include "platform/RealMatrix.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

#include "platform/StorageRecord.h"

namespace {

constexpr ErrCode kErrNotEnoughMemory = 8;

// The largest value count one array read or write can carry.
constexpr std::uint64_t kMaxValues = std::numeric_limits<std::uint32_t>::max() / 8;

std::uint64_t CellCount(std::int32_t rows, std::int32_t columns) {
    if (rows <= 0 || columns <= 0) return 0;
    // Both factors are widened first: 50000 by 50000 is 2500000000, beyond a 32-bit signed
    // product.
    return static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(columns);
}

} // namespace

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
    // An empty matrix is just its two counts; reading it back skips the value loop in the same
    // way.
    if (count == 0) return 0;
    return WriteDoubleArray(values.data(), static_cast<std::uint32_t>(count), record);
}

ErrCode RealMatrix::Read(HVWStorageRecord& record) {
    std::int32_t r = 0, c = 0;
    if (ErrCode err = ReadLong(r, record)) return err;
    if (ErrCode err = ReadLong(c, record)) return err;
    if (r < 0 || c < 0) return ErrInvalidData();
    const std::uint64_t count = CellCount(r, c);
    // The limit is tested first; it keeps 8 * count within 32 bits and the later casts to 32 bits
    // exact.
    if (count > kMaxValues || !RecordMayHold(record, 8 * count)) return ErrInvalidData();
    // The values grow as they are read, so counts the data cannot back fail at its end without having sized
    // the matrix from them.
    std::vector<double> values;
    try {
        values.reserve(RecordUpfrontCount(record, count, 8));
        const std::uint64_t step = kRecordReadStep / 8;
        while (values.size() < count) {
            const std::size_t have = values.size();
            // The last block takes what is left, so the loop ends at exactly count values.
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count - have, step));
            values.resize(have + n);
            if (ErrCode err = ReadDoubleArray(values.data() + have, static_cast<std::uint32_t>(n), record))
                return err;
        }
    } catch (const std::bad_alloc&) {
        return kErrNotEnoughMemory;
    } catch (const std::length_error&) {
        return kErrNotEnoughMemory;
    }
    // Reached after the last block succeeded, so counts and values change together.
    rows = r;
    columns = c;
    this->values = std::move(values);
    return 0;
}
