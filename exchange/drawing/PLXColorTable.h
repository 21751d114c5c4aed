// The document's colour table: entries 0 (black) and 1 (white) are implicit and never stored; stored colours
// begin at index 2. A new table holds black, white, white, black.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

class PLXDataSource;
class PLXDataSink;

struct PLXColor {
    std::uint16_t red = 0, green = 0, blue = 0;
    bool operator==(const PLXColor&) const = default;
};

constexpr std::uint16_t kPLXColorTableTag = 0x0300;

class PLXColorTable {
public:
    PLXColorTable();

    // Replaces the stored colours from the binary value of `length` bytes; "Bad color table" on a length
    // that is not 6 n + 2.
    void ReadBinary(PLXDataSource& source, std::uint32_t length);
    // Tag 0x0300, the length and the stored colours. More than 65535 stored colours throw PLXWriteError.
    void WriteBinary(PLXDataSink& sink) const;
    // The "colortable" element, one "color" per stored colour.
    void WriteXML(std::ostream& out) const;
    // Index of the first entry equal in all three components, from 0 or (skipping the implicit ones) from
    // 2; -1 when none.
    int FindColor(std::uint16_t red, std::uint16_t green, std::uint16_t blue, bool skipImplicit) const;

    // Cuts the table to its two implicit entries (the XML reader does this before appending).
    void KeepImplicitOnly();
    void AddColor(const PLXColor& color) { colors.push_back(color); }
    std::size_t size() const { return colors.size(); }
    bool empty() const { return colors.empty(); }

    std::vector<PLXColor> colors;
};
