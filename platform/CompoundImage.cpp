/*
 * Converts a chunk store between its serial bytes and a map keyed by tag, and derives a formula
 * text from the atom symbols. FromData and Serialize work on a whole buffer, while the stream
 * readers take a store from a record and hand back the same serial form. FromData tolerates
 * cut-off data, whereas ReadCurrentCompoundStream answers it with an error. The byte-order tag has
 * to be known before the fields behind it can be decoded. The registered reader is one global
 * pointer that ReadCompoundStream consults on each call.
 */
#include "platform/CompoundImage.h"

#include <algorithm>
#include <charconv>

#include "platform/FourCC.h"

namespace {

constexpr std::uint32_t kSymbols = MakeFourCC("symb");
constexpr std::uint32_t kTypeRecord = MakeFourCC("pTYP");
constexpr std::uint32_t kOldCharges = MakeFourCC("chrg");
constexpr std::uint32_t kCharges = MakeFourCC("achg");

// Takes 1 to 4 bytes, most significant first: bytes 12 34 give 0x1234 when `big` and 0x3412
// otherwise. The caller must have checked that the bytes exist.
std::uint32_t Get(std::string_view b, std::size_t at, int size, bool big) {
    std::uint32_t v = 0;
    for (int k = 0; k < size; ++k) {
        auto byte = static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(big ? k : size - 1 - k)]);
        v = (v << 8) | byte;
    }
    return v;
}

void Put(std::string& out, std::uint32_t v, int size, bool big) {
    for (int k = 0; k < size; ++k) {
        int shift = big ? 8 * (size - 1 - k) : 8 * k;
        out += static_cast<char>((v >> shift) & 0xFF);
    }
}

CompoundStreamReader gReader = nullptr;

} // namespace

CompoundImage CompoundImage::FromData(std::string_view b) {
    CompoundImage c;
    if (b.size() < 16) return c;
    // Version and tag are read big-endian whatever the store's order, since that order is known
    // only once the tag is.
    c.version = static_cast<std::int16_t>(Get(b, 0, 2, true));
    c.byteOrderTag = Get(b, 2, 4, true);
    const bool big = c.IsBigEndian();
    c.atomCount = static_cast<std::int16_t>(Get(b, 6, 2, big));
    c.bondCount = static_cast<std::int16_t>(Get(b, 8, 2, big));
    c.reserved = static_cast<std::int16_t>(Get(b, 14, 2, big));
    // Offsets are 64-bit so that a stated length near 4 GB cannot wrap them. The chunk count at
    // bytes 10 to 13 is not consulted; the end of the data stops the loop.
    std::uint64_t at = 16;
    while (b.size() - at >= 8) {
        const std::uint32_t tag = Get(b, static_cast<std::size_t>(at), 4, big);
        const std::uint64_t length = Get(b, static_cast<std::size_t>(at + 4), 4, big);
        const std::uint64_t start = at + 8;
        const std::uint64_t take = std::min<std::uint64_t>(length, b.size() - start);
        // A repeated tag replaces the earlier chunk.
        c.chunks[tag] =
            std::string(b.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(take)));
        at = start + length + (length & 1);
        // Must come before the loop condition, whose unsigned `b.size() - at` would wrap to a huge
        // value once `at` is past the end.
        if (at >= b.size()) break;
    }
    return c;
}

std::string CompoundImage::Serialize() const {
    const bool big = IsBigEndian();
    std::string out;
    Put(out, static_cast<std::uint16_t>(version), 2, true);
    Put(out, byteOrderTag, 4, true);
    Put(out, static_cast<std::uint16_t>(atomCount), 2, big);
    Put(out, static_cast<std::uint16_t>(bondCount), 2, big);
    Put(out, static_cast<std::uint32_t>(chunks.size()), 4, big);
    Put(out, static_cast<std::uint16_t>(reserved), 2, big);
    for (const auto& [tag, data] : chunks) {
        Put(out, tag, 4, big);
        Put(out, static_cast<std::uint32_t>(data.size()), 4, big);
        out += data;
        if (data.size() & 1) out += ' ';
    }
    return out;
}

ErrCode CompoundImage::GetChunkData(std::uint32_t tag, std::string& bytes) const {
    auto it = chunks.find(tag);
    if (it == chunks.end()) return ErrNotFound();
    bytes = it->second;
    return 0;
}

std::string CompoundImage::GetFormula() const {
    auto it = chunks.find(kSymbols);
    if (it == chunks.end()) return std::string();
    const std::string& s = it->second;
    std::map<std::string, std::int64_t> counts;
    for (std::size_t k = 0; k + 4 <= s.size(); k += 4) {
        // An atom is a length byte and three symbol bytes: 2, 'C', 'l' and a filler count one
        // "Cl". Lengths above 3 are cut so that the symbol stays inside its atom.
        std::size_t n = std::min<std::size_t>(static_cast<std::uint8_t>(s[k]), 3);
        ++counts[s.substr(k + 1, n)];
    }
    return FormatFormula(counts);
}

std::string FormatFormula(const std::map<std::string, std::int64_t>& counts) {
    // Each group keeps the map's ascending order, which also puts C before H: {C:2, H:6, O:1}
    // gives "C2H6O".
    std::string groups[5];
    for (const auto& [symbol, count] : counts) {
        int g = 1;
        if (symbol == "C" || symbol == "H")
            g = 0;
        else if (symbol == "*")
            g = 2;
        else if (symbol == "+")
            g = 3;
        else if (symbol == "-" || symbol == "_")
            g = 4;
        groups[g] += symbol;
        if (count > 1) {
            char buf[24];
            auto res = std::to_chars(buf, buf + sizeof buf, count);
            groups[g].append(buf, res.ptr);
        }
    }
    return groups[0] + groups[1] + groups[2] + groups[3] + groups[4];
}

void SetCompoundStreamReader(CompoundStreamReader reader) {
    gReader = reader;
}

ErrCode ReadCompoundStream(HVWStorageRecord& record, std::int64_t length, std::string& serialForm) {
    return (gReader ? gReader : &ReadCurrentCompoundStream)(record, length, serialForm);
}

ErrCode ReadCurrentCompoundStream(HVWStorageRecord& record, std::int64_t length, std::string& serialForm) {
    if (record.version != CompoundImage::kCurrentVersion) return ErrBadVersion();
    CompoundImage c;
    c.byteOrderTag = record.byteOrderTag;
    std::string header;
    // The caller has already read version and tag, 6 bytes, so 10 of the 16 header bytes are left.
    if (ErrCode err = ReadBytes(record, header, 10)) return err;
    const bool big = c.IsBigEndian();
    c.atomCount = static_cast<std::int16_t>(Get(header, 0, 2, big));
    c.bondCount = static_cast<std::int16_t>(Get(header, 2, 2, big));
    const std::uint32_t count = Get(header, 4, 4, big);
    c.reserved = static_cast<std::int16_t>(Get(header, 8, 2, big));
    std::int64_t remaining = length - 16;
    // A chunk the stated count or length promises but the data does not hold is a damaged or cut-short
    // store: reading on would report a model with its atoms or bonds missing as a success.
    for (std::uint32_t k = 0; k < count; ++k) {
        if (remaining < 8) return ErrEndOfData();
        std::int32_t tag = 0, stated = 0;
        if (ErrCode err = ReadLong(tag, record)) return err;
        if (ErrCode err = ReadLong(stated, record)) return err;
        remaining -= 8;
        auto t = static_cast<std::uint32_t>(tag);
        const std::uint64_t n = static_cast<std::uint32_t>(stated);
        // The pad byte is read as part of the data, so a stated length of 5 stores 6 bytes. A type
        // record stated as 42 takes 43. The sum is 64-bit because 0xFFFFFFFF plus its pad would
        // wrap to 0 and pass the check below.
        const std::uint64_t size = (t == kTypeRecord && n == 42) ? 43 : n + (n & 1);
        if (static_cast<std::uint64_t>(std::max<std::int64_t>(remaining, 0)) < size) return ErrEndOfData();
        std::string data;
        if (ErrCode err = ReadBytes(record, data, static_cast<std::uint32_t>(size))) return err;
        remaining -= static_cast<std::int64_t>(size);
        // An old charge chunk of more than 4 bytes is filed under the newer tag; a shorter one
        // keeps its own.
        if (t == kOldCharges && data.size() > 4) t = kCharges;
        c.chunks[t] = std::move(data);
    }
    serialForm = c.Serialize();
    return 0;
}
