// The byte source of the binary exchange form and its typed reads. Integers are swapped when the source's
// swap flag is set (a file written in the other byte order); doubles and raw bytes never are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

#include "exchange/base/PLXTypes.h"

// Remaining() of a source that cannot tell.
constexpr std::uint64_t kPLXUnknownRemaining = std::numeric_limits<std::uint64_t>::max();

class PLXDataSource {
public:
    PLXDataSource() = default;
    PLXDataSource(const PLXDataSource&) = delete;
    PLXDataSource& operator=(const PLXDataSource&) = delete;
    virtual ~PLXDataSource();

    // Delivers exactly `n` bytes or throws.
    virtual void Read(void* buffer, std::size_t n) = 0;
    // Bytes left before the end, or kPLXUnknownRemaining.
    virtual std::uint64_t Remaining() const { return kPLXUnknownRemaining; }
    // Consumes `n` bytes (throws when fewer remain).
    virtual void Skip(std::uint64_t n);

    std::uint8_t GetUINT8();
    std::uint16_t GetUINT16();
    std::uint32_t GetUINT32();
    // An unsigned value `length` bytes wide (0 gives 0; above 4: the last piece of whole 4-byte groups and a
    // 1, 2 or 3 byte rest). Always consumes exactly `length` bytes.
    std::uint32_t GetUnsigned(std::uint32_t length);
    // A signed value 1, 2 or 4 bytes wide; other lengths throw std::invalid_argument "Invalid integer size".
    std::int32_t GetSigned(std::uint32_t length);
    double GetDouble();
    // `n` bytes as they stand (embedded zero bytes kept). Memory grows with the bytes actually read, so a
    // length larger than the data fails at the end of the data without a huge allocation.
    std::string GetString(std::uint64_t n);
    PLXStyleRun GetStyleRun();

    bool swap = false;
};

// Reads from a standard input stream that it does not own. End of stream or a stream error throws
// std::runtime_error "Unexpected end of input or other read error".
class PLXistream : public PLXDataSource {
public:
    explicit PLXistream(std::istream& in);
    void Read(void* buffer, std::size_t n) override;
    std::uint64_t Remaining() const override; // when the stream can seek, else unknown

private:
    std::istream& in_;
};

// Reads from bytes in memory that it does not own; running out throws like PLXistream.
class PLXMemoryDataSource : public PLXDataSource {
public:
    explicit PLXMemoryDataSource(std::string_view bytes) : data_(bytes) {}
    void Read(void* buffer, std::size_t n) override;
    std::uint64_t Remaining() const override { return data_.size() - pos_; }
    void Skip(std::uint64_t n) override;
    std::uint64_t Position() const { return pos_; }

private:
    std::string_view data_;
    std::size_t pos_ = 0;
};

// Thrown by a bounded source when a class reads past the attribute's declared length; the reading loop
// turns it into an invalid_plx_error of the object and attribute.
class PLXAttributeOverrun : public std::runtime_error {
public:
    PLXAttributeOverrun() : std::runtime_error("PLX attribute read past its length") {}
};

// Exactly `length` bytes of a parent source: one attribute value. Reading past the end throws
// PLXAttributeOverrun; Finish consumes whatever the reader left. Takes the parent's swap flag.
class PLXBoundedSource : public PLXDataSource {
public:
    PLXBoundedSource(PLXDataSource& parent, std::uint64_t length);
    void Read(void* buffer, std::size_t n) override;
    // The attribute's bytes not yet read, or fewer when the parent has fewer left: a declared length never
    // promises more than the data holds.
    std::uint64_t Remaining() const override;
    void Skip(std::uint64_t n) override;
    // Skips the unread rest.
    void Finish();

private:
    PLXDataSource& parent_;
    std::uint64_t left_;
};
