// A storage record over bytes that cannot tell how many remain or how large it is, as a pipe or a network
// stream would be: every reader must get by with reading what is there.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/StorageRecord.h"

class StreamRecord : public HVWStorageRecord {
public:
    explicit StreamRecord(std::string data) : data_(std::move(data)) {}
    ErrCode Close() override { return 0; }
    ErrCode Rewind() override {
        pos_ = 0;
        return 0;
    }
    ErrCode GetRemaining(std::int64_t&) override { return ErrNotImplemented(); }
    ErrCode GetSize(std::int64_t&) override { return ErrNotImplemented(); }
    ErrCode Read(std::string& bytes, std::uint32_t count) override {
        if (data_.size() - pos_ < count) return ErrEndOfData();
        largestRead = std::max(largestRead, count);
        bytes.assign(data_, pos_, count);
        pos_ += count;
        return 0;
    }
    ErrCode Write(const void*, std::uint32_t) override { return ErrNotImplemented(); }
    std::uint32_t largestRead = 0;

private:
    std::string data_;
    std::size_t pos_ = 0;
};
