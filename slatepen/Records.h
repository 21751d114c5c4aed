// Drawing records: every drawing operation and every change of colour, pen, fill mode, font or transparency
// is one 24-byte record in the process-wide table of 5000 slots. The record file is the table's records as
// they are, one after another, with no header.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace slatepen {

// 24 bytes: the kind, 3 bytes of padding, four signed and one unsigned 32-bit little-endian fields.
struct DrawRecord {
    char kind = 'N';
    std::uint8_t padding[3] = {0, 0, 0};
    std::int32_t ax = 0, ay = 0; // point A: where a shape ends
    std::int32_t bx = 0, by = 0; // point B: where a shape starts
    std::uint32_t value = 0;     // a colour, 0x00BBGGRR
};
static_assert(sizeof(DrawRecord) == 24);

namespace kind {
constexpr char kEmpty = 'N';
constexpr char kPenStroke = '#';
constexpr char kBrushStamp = 'b';
constexpr char kFloodFill = 'f';
constexpr char kLine = '*';
constexpr char kPolylineSegment = 'z';
constexpr char kArrow = 'R';
constexpr char kRectangle = '@';
constexpr char kRoundRect = 'r';
constexpr char kEllipse = '$';
constexpr char kText = 'a';
constexpr char kTransparentOn = 'i';
constexpr char kTransparentOff = 'c';
constexpr char kPen = '1';
constexpr char kBrush = '2';
constexpr char kFillMode = '3';
constexpr char kFont = '4';
} // namespace kind

// Texts of the side file belong to these kinds, one string each.
inline bool TakesString(char k) {
    return k == kind::kText || k == kind::kFont;
}

constexpr std::size_t kRecordSlots = 5000;
constexpr std::size_t kRecordBytes = 24;
// Interactive drawing keeps the count below this; a loaded file may fill every slot.
constexpr unsigned kDrawingLimit = 4999;

class RecordTable {
public:
    RecordTable() { MarkAllEmpty(); }
    DrawRecord& operator[](std::size_t i) { return slots_[i]; }
    const DrawRecord& operator[](std::size_t i) const { return slots_[i]; }
    void MarkAllEmpty();

private:
    std::array<DrawRecord, kRecordSlots> slots_;
};

// The process-wide table.
RecordTable& Records();

// One record to and from its 24 bytes.
void EncodeRecord(const DrawRecord& record, std::uint8_t* out);
DrawRecord DecodeRecord(const std::uint8_t* bytes);

// The record file of the first `count` records.
std::vector<std::uint8_t> EncodeRecordFile(const RecordTable& table, std::size_t count);
// Reads whole records from the start of the bytes into slots 0, 1, ... of `table`, at most all of them; a
// trailing part of less than 24 bytes is not counted. Answers the number read.
unsigned DecodeRecordFile(const std::uint8_t* bytes, std::size_t size, RecordTable& table);

} // namespace slatepen
