/*
 * Converts drawing records to and from their file bytes. Fields are written and read byte by byte
 * at fixed offsets, so the file does not depend on the machine's byte order. The file functions
 * cap the count at the table's size, because the table does not check its index.
 */
#include "slatepen/Records.h"

#include <algorithm>

namespace slatepen {
namespace {

void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t Get32(const std::uint8_t* p) {
    // The casts come before the shifts, since p[3] << 24 as a signed int could overflow.
    return p[0] | (static_cast<std::uint32_t>(p[1]) << 8) | (static_cast<std::uint32_t>(p[2]) << 16) |
           (static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace

// Only the kind is reset; the other fields keep their old values.
void RecordTable::MarkAllEmpty() {
    for (DrawRecord& r : slots_)
        r.kind = kind::kEmpty;
}

RecordTable& Records() {
    static RecordTable table;
    return table;
}

void EncodeRecord(const DrawRecord& r, std::uint8_t* out) {
    out[0] = static_cast<std::uint8_t>(r.kind);
    std::copy(r.padding, r.padding + 3, out + 1);
    Put32(out + 4, static_cast<std::uint32_t>(r.ax));
    Put32(out + 8, static_cast<std::uint32_t>(r.ay));
    Put32(out + 12, static_cast<std::uint32_t>(r.bx));
    Put32(out + 16, static_cast<std::uint32_t>(r.by));
    Put32(out + 20, r.value);
}

DrawRecord DecodeRecord(const std::uint8_t* p) {
    DrawRecord r;
    r.kind = static_cast<char>(p[0]);
    std::copy(p + 1, p + 4, r.padding);
    r.ax = static_cast<std::int32_t>(Get32(p + 4));
    r.ay = static_cast<std::int32_t>(Get32(p + 8));
    r.bx = static_cast<std::int32_t>(Get32(p + 12));
    r.by = static_cast<std::int32_t>(Get32(p + 16));
    r.value = Get32(p + 20);
    return r;
}

std::vector<std::uint8_t> EncodeRecordFile(const RecordTable& table, std::size_t count) {
    count = std::min(count, kRecordSlots);
    std::vector<std::uint8_t> out(count * kRecordBytes);
    for (std::size_t i = 0; i < count; ++i)
        EncodeRecord(table[i], out.data() + i * kRecordBytes);
    return out;
}

unsigned DecodeRecordFile(const std::uint8_t* bytes, std::size_t size, RecordTable& table) {
    // 100 bytes give 4 records with 4 bytes left over; 130000 bytes give 5416, cut to 5000. Slots
    // past the count keep what they held.
    const std::size_t count = std::min(size / kRecordBytes, kRecordSlots);
    for (std::size_t i = 0; i < count; ++i)
        table[i] = DecodeRecord(bytes + i * kRecordBytes);
    return static_cast<unsigned>(count);
}

} // namespace slatepen
