/*
 * Builds typed reads on the virtual Read of a concrete source: a stream, a block of memory or a
 * bounded part of another source. Integers are put together as little-endian and then swapped if
 * the flag is set. A bounded source copies that flag when it is constructed, so the parent's must
 * be right by then. It confines a reader to one attribute, and Finish then moves the parent past
 * whatever was left unread.
 */
#include "exchange/base/PLXDataSource.h"

#include <algorithm>
#include <cstring>
#include <istream>

namespace {

const char kReadError[] = "Unexpected end of input or other read error";

// Pieces in which GetString and Skip move data, so memory follows the bytes really present.
constexpr std::uint64_t kChunk = 64 * 1024;

std::uint16_t Swap16(std::uint16_t v) {
    return static_cast<std::uint16_t>((v >> 8) | (v << 8));
}
std::uint32_t Swap32(std::uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

} // namespace

PLXDataSource::~PLXDataSource() = default;

void PLXDataSource::Skip(std::uint64_t n) {
    // The default reads and discards, so it also works for a source that cannot seek; too few
    // bytes fail in Read.
    char scratch[4096];
    while (n > 0) {
        std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(n, sizeof scratch));
        Read(scratch, piece);
        n -= piece;
    }
}

std::uint8_t PLXDataSource::GetUINT8() {
    std::uint8_t b = 0;
    Read(&b, 1);
    return b;
}

std::uint16_t PLXDataSource::GetUINT16() {
    unsigned char b[2];
    Read(b, 2);
    std::uint16_t v = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    return swap ? Swap16(v) : v;
}

std::uint32_t PLXDataSource::GetUINT32() {
    unsigned char b[4];
    Read(b, 4);
    std::uint32_t v = std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
                      (std::uint32_t(b[3]) << 24);
    return swap ? Swap32(v) : v;
}

std::uint32_t PLXDataSource::GetUnsigned(std::uint32_t length) {
    std::uint32_t value = 0;
    // Each group overwrites the one before. Length 10 reads 4, 4 and 2 bytes and returns the last
    // two; length 8 leaves 4 for the default case below.
    while (length > 4) {
        value = GetUINT32();
        length -= 4;
    }
    switch (length) {
    // Reached only when the length passed in is 0, since the loop leaves 1 to 4.
    case 0:
        break;
    case 1:
        value = GetUINT8();
        break;
    case 2:
        value = GetUINT16();
        break;
    case 3: {
        // Three bytes in the data's byte order.
        unsigned char b[3];
        Read(b, 3);
        // Bytes 01 02 03 give 0x030201, or 0x010203 with swap.
        value = swap ? (std::uint32_t(b[0]) << 16) | (std::uint32_t(b[1]) << 8) | b[2]
                     : std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16);
        break;
    }
    default:
        value = GetUINT32();
        break;
    }
    return value;
}

std::int32_t PLXDataSource::GetSigned(std::uint32_t length) {
    switch (length) {
    case 1:
        // The narrow cast extends the sign: FF gives -1 here, where GetUnsigned gives 255.
        return static_cast<std::int8_t>(GetUINT8());
    case 2:
        return static_cast<std::int16_t>(GetUINT16());
    case 4:
        return static_cast<std::int32_t>(GetUINT32());
    default:
        throw std::invalid_argument("Invalid integer size");
    }
}

double PLXDataSource::GetDouble() {
    double d;
    Read(&d, sizeof d);
    return d;
}

std::string PLXDataSource::GetString(std::uint64_t n) {
    // Read in pieces: a length beyond the data fails at the end of the data, having allocated no more than
    // what was there.
    std::string s;
    std::uint64_t remaining = Remaining();
    // Space is reserved up front only when the source confirms that it holds n bytes; otherwise
    // the string grows by at most kChunk per read.
    if (remaining != kPLXUnknownRemaining && n <= remaining) s.reserve(static_cast<std::size_t>(n));
    while (s.size() < n) {
        std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(n - s.size(), kChunk));
        std::size_t old = s.size();
        s.resize(old + piece);
        Read(s.data() + old, piece);
    }
    return s;
}

PLXStyleRun PLXDataSource::GetStyleRun() {
    PLXStyleRun run;
    run.start = GetUINT16();
    run.font = GetUINT16();
    run.face = GetUINT16();
    run.size = GetUINT16();
    run.color = GetUINT16();
    return run;
}

// ---- PLXistream ----

PLXistream::PLXistream(std::istream& in) : in_(in) {}

void PLXistream::Read(void* buffer, std::size_t n) {
    if (n == 0) return;
    in_.read(static_cast<char*>(buffer), static_cast<std::streamsize>(n));
    if (!in_ || static_cast<std::size_t>(in_.gcount()) != n) throw std::runtime_error(kReadError);
}

std::uint64_t PLXistream::Remaining() const {
    if (!in_) return 0;
    std::istream::pos_type here = in_.tellg();
    if (here == std::istream::pos_type(-1)) return kPLXUnknownRemaining;
    // The size is found by seeking to the end and back, so the caller's position is kept although
    // the shared stream moves in between.
    in_.seekg(0, std::ios::end);
    std::istream::pos_type end = in_.tellg();
    in_.seekg(here);
    if (end == std::istream::pos_type(-1) || !in_) {
        // A failed seek leaves the stream in an error state in which the next Read would throw, so
        // the state is cleared before going back.
        in_.clear();
        in_.seekg(here);
        return kPLXUnknownRemaining;
    }
    return end >= here ? static_cast<std::uint64_t>(end - here) : 0;
}

// ---- PLXMemoryDataSource ----

void PLXMemoryDataSource::Read(void* buffer, std::size_t n) {
    // pos_ never passes the size, so the subtraction cannot wrap, as pos_ + n could for a huge n.
    // A failed read leaves the position at the end.
    if (n > data_.size() - pos_) {
        pos_ = data_.size();
        throw std::runtime_error(kReadError);
    }
    // An empty view may hold a null pointer, which memcpy must not be given even for 0 bytes.
    if (n) std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
}

void PLXMemoryDataSource::Skip(std::uint64_t n) {
    if (n > data_.size() - pos_) {
        pos_ = data_.size();
        throw std::runtime_error(kReadError);
    }
    pos_ += static_cast<std::size_t>(n);
}

// ---- PLXBoundedSource ----

PLXBoundedSource::PLXBoundedSource(PLXDataSource& parent, std::uint64_t length)
    : parent_(parent), left_(length) {
    swap = parent.swap;
}

std::uint64_t PLXBoundedSource::Remaining() const {
    // An unknown parent gives the largest 64-bit value, so the minimum is then left_.
    return std::min(left_, parent_.Remaining());
}

void PLXBoundedSource::Read(void* buffer, std::size_t n) {
    // Tested before the parent is touched: an overrun consumes nothing, and Finish can still skip
    // the rest. left_ goes down only after the parent has delivered.
    if (n > left_) throw PLXAttributeOverrun();
    parent_.Read(buffer, n);
    left_ -= n;
}

void PLXBoundedSource::Skip(std::uint64_t n) {
    if (n > left_) throw PLXAttributeOverrun();
    parent_.Skip(n);
    left_ -= n;
}

void PLXBoundedSource::Finish() {
    if (left_ > 0) {
        std::uint64_t n = left_;
        // Cleared before the skip, so a second Finish does nothing, even if the parent threw in
        // the first.
        left_ = 0;
        parent_.Skip(n);
    }
}
