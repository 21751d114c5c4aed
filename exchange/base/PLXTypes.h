// Small value types shared by the exchange objects: rectangles and points in 16.16 fixed point, style runs,
// font styles, styled strings and chemical-property texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PLXDataSource;
class PLXDataSink;

// A rectangle of 16.16 coordinates (units of 1/65536 point), in the binary order top, left, bottom, right.
struct PLXRect {
    std::int32_t top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const PLXRect&) const = default;
};

// A 2D point of 16.16 coordinates; stored y before x in the binary form.
struct PLXPoint2D {
    std::int32_t x = 0, y = 0;
    bool operator==(const PLXPoint2D&) const = default;
};

// A 3D point of 16.16 coordinates, stored x, y, z.
struct PLXPoint3D {
    std::int32_t x = 0, y = 0, z = 0;
    bool operator==(const PLXPoint3D&) const = default;
};

// One style run of a styled string: where it begins and how its text looks.
struct PLXStyleRun {
    std::uint16_t start = 0; // byte offset into the text
    std::uint16_t font = 0;  // font ID in the document's font table
    std::uint16_t face = 0;  // style bits
    std::uint16_t size = 0;  // in 1/20 point
    std::uint16_t color = 0; // index into the document's colour table
    bool operator==(const PLXStyleRun&) const = default;
};

// Font, face, size (1/20 point) and colour; 0xFFFF in `font` or `color` means none.
struct PLXFontStyle {
    std::uint16_t font = 0xFFFF;
    std::uint16_t face = 0;
    std::uint16_t size = 0;
    std::uint16_t color = 0xFFFF;
    bool operator==(const PLXFontStyle&) const = default;
};

// 8-bit text with its ordered style runs.
class PLXString {
public:
    PLXString() = default;
    explicit PLXString(std::string plainText) : text(std::move(plainText)) {}

    // Reads a styled-string value of `length` bytes (a value too short for its runs is plain text).
    void Read(PLXDataSource& source, std::uint32_t length);
    // Appends `count` runs read from the source.
    void ReadRuns(PLXDataSource& source, std::uint32_t count);
    // Run count, runs, text. Throws PLXWriteError when there are more than 65535 runs.
    void Write(PLXDataSink& sink) const;
    // Bytes that Write produces: 2 + 10 r + n.
    std::uint64_t BinaryLength() const { return 2 + 10 * std::uint64_t(runs.size()) + text.size(); }

    // Appends the other's text and its runs, shifted by the length the text had before.
    void Append(const PLXString& other);

    bool empty() const { return text.empty(); }
    bool operator==(const PLXString&) const = default;

    std::string text;
    std::vector<PLXStyleRun> runs;
};

// One chemical-property text (attribute tags 0x0BB4 to 0x0BC6).
struct PLXDocumentProperty {
    std::uint16_t tag = 0;
    PLXString value;
    bool operator==(const PLXDocumentProperty&) const = default;
};
using PLXPropertyList = std::vector<PLXDocumentProperty>;

constexpr std::uint16_t kPLXFirstPropertyTag = 0x0BB4;
constexpr std::uint16_t kPLXLastPropertyTag = 0x0BC6;
inline bool IsPLXPropertyTag(std::uint16_t tag) {
    return tag >= kPLXFirstPropertyTag && tag <= kPLXLastPropertyTag;
}
