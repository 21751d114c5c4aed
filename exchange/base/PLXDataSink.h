// The byte sink of the binary exchange form and its typed writes, always little-endian. A sink that cannot
// write throws PLXWriteError, so a full disk never gives a truncated file reported as saved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>

#include "exchange/base/PLXTypes.h"
#include "platform/ErrorCodes.h"

class HVWStorageRecord;

class PLXWriteError : public std::runtime_error {
public:
    explicit PLXWriteError(const std::string& what, ErrCode code = 0)
        : std::runtime_error(what), code(code) {}
    ErrCode code; // the storage error, 0 when not from storage
};

class PLXDataSink {
public:
    PLXDataSink() = default;
    PLXDataSink(const PLXDataSink&) = delete;
    PLXDataSink& operator=(const PLXDataSink&) = delete;
    virtual ~PLXDataSink();

    // Writes all `n` bytes or throws PLXWriteError.
    virtual void Write(const void* bytes, std::size_t n) = 0;

    void PutUINT8(std::uint8_t value);
    void PutUINT16(std::uint16_t value);
    void PutUINT32(std::uint32_t value);
    void PutDouble(double value); // the 8 bytes as held in memory
    void PutBytes(std::string_view bytes) { Write(bytes.data(), bytes.size()); }

    // An attribute frame's tag and length: the short form below 0xFFFF, else 0xFFFF and a UINT32. Lengths
    // above 0x10000000, which no reader accepts, throw PLXWriteError.
    void PutAttributeHeader(std::uint16_t tag, std::uint64_t length);

    void PutStyleRun(const PLXStyleRun& run);
    void PutStyleRuns(const PLXString& text);
    void PutStringAttribute(std::uint16_t tag, std::string_view text);
    void PutStyledStringAttribute(std::uint16_t tag, const PLXString& text);
    void PutFontStyleAttribute(std::uint16_t tag, const PLXFontStyle& style);
    void PutPropertyList(const PLXPropertyList& list);
    void PutRectangleAttribute(std::uint16_t tag, const PLXRect& rect);   // top, left, bottom, right
    void PutPoint2DAttribute(std::uint16_t tag, const PLXPoint2D& point); // y, x
    void PutPoint3DAttribute(std::uint16_t tag, const PLXPoint3D& point); // x, y, z
    void PutUINT8Attribute(std::uint16_t tag, std::uint8_t value);
    void PutUINT16Attribute(std::uint16_t tag, std::uint16_t value);
    void PutUINT32Attribute(std::uint16_t tag, std::uint32_t value);
    void PutFlagAttribute(std::uint16_t tag) { PutAttributeHeader(tag, 0); }
};

// Passes every write to a storage record that it does not own; a failed write throws PLXWriteError with the
// record's error code.
class PLXStorageDataSink : public PLXDataSink {
public:
    explicit PLXStorageDataSink(HVWStorageRecord& record) : record_(record) {}
    void Write(const void* bytes, std::size_t n) override;

private:
    HVWStorageRecord& record_;
};

// Writes to a standard output stream that it does not own; a failed stream throws PLXWriteError.
class PLXostream : public PLXDataSink {
public:
    explicit PLXostream(std::ostream& out) : out_(out) {}
    void Write(const void* bytes, std::size_t n) override;

private:
    std::ostream& out_;
};

// Appends to a byte string.
class PLXStringDataSink : public PLXDataSink {
public:
    void Write(const void* bytes, std::size_t n) override { data.append(static_cast<const char*>(bytes), n); }
    std::string data;
};
