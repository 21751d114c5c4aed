// A rectangular array of doubles stored as its row and column counts and the values in sequence.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ErrorCodes.h"

class HVWStorageRecord;

class RealMatrix {
public:
    RealMatrix() = default;
    RealMatrix(std::int32_t rowCount, std::int32_t columnCount) : rows(rowCount), columns(columnCount) {}

    void Clear();
    // Sizes the values to rows x columns (new values 0) when both are positive; 8 when that cannot be had.
    ErrCode Allocate();
    // Fails with ErrInvalidData, writing nothing, when the counts are negative or the values do not number
    // rows x columns (a record the reader could not take back).
    ErrCode Write(HVWStorageRecord& record) const;
    // Negative counts, or counts whose values exceed the data left, give ErrInvalidData; the matrix is
    // unchanged on any failure.
    ErrCode Read(HVWStorageRecord& record);

    std::int32_t rows = 0;
    std::int32_t columns = 0;
    std::vector<double> values;
};
