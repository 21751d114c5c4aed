// Packed device-independent bitmaps: a header (the 12-byte core header or an info header of 40, 52, 56, 108
// or 124 bytes), the colour masks of a 40-byte header with bit-field compression, the colour table and the
// pixel rows, bottom row first unless the height is negative, each row padded to 4 bytes. Every size in a
// header is checked against the bytes really present before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "compat/gdi/Gdi.h"

namespace compat::gdi {

constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_RLE8 = 1;
constexpr std::uint32_t BI_RLE4 = 2;
constexpr std::uint32_t BI_BITFIELDS = 3;

constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;

// Largest picture accepted: 32767 pixels a side and 2^26 pixels.
constexpr std::int64_t kMaxDibSide = 32767;
constexpr std::int64_t kMaxDibPixels = std::int64_t{1} << 26;

// Where the parts of a packed DIB lie, as its header gives them.
struct DibLayout {
    std::uint32_t headerSize = 0;
    bool core = false; // a 12-byte header: colour entries of 3 bytes
    std::int64_t width = 0;
    std::int64_t height = 0; // rows; the header's height without its sign
    bool topDown = false;    // the header's height is negative
    int bitCount = 0;
    std::uint32_t compression = BI_RGB;
    std::uint32_t colors = 0;           // entries of the colour table
    std::uint32_t masks[3] = {0, 0, 0}; // red, green and blue of bit-field pictures
    std::uint64_t tableOffset = 0;      // from the start of the DIB
    std::uint64_t bitsOffset = 0;       // the pixels follow the colour table
    std::uint64_t rowBytes = 0;
    std::uint64_t imageBytes = 0; // of the pixels: rows times row bytes, or the header's size of RLE data
};

// The number of colour-table entries a header of this kind announces: its colours-used field when not zero
// (info headers), else 2, 16 or 256 for 1, 4 or 8 bits and none for more.
std::uint32_t DibColorCount(bool core, int bitCount, std::uint32_t colorsUsed);

// Reads and checks the header of the packed DIB at `dib` (`size` bytes). With `needBits` the pixels must be
// present too (compressed pixels up to the end of the picture). False with a message in `error` for a
// header of another size, a bad size, bit count, compression or colour count, or parts beyond `size`.
bool DescribeDib(const std::uint8_t* dib, std::size_t size, DibLayout& out, std::string& error,
                 bool needBits = true);

// Decodes a packed DIB into a top-down bitmap. False with a message for a DIB DescribeDib refuses.
bool DecodeDib(const std::uint8_t* dib, std::size_t size, Bitmap& out, std::string& error);

// A 24-bit packed DIB (40-byte header, bottom row first) of the bitmap's pixels.
std::vector<std::uint8_t> EncodeDib24(const Bitmap& bitmap);

// One colour channel of a pixel under its bit mask (of a bit-field bitmap or a true-colour visual), as an
// 8-bit value: wider channels keep their top bits, narrower ones are scaled up to the full range.
struct MaskChannel {
    explicit MaskChannel(std::uint32_t mask);
    std::uint8_t Of(std::uint32_t pixel) const;
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
};

// Little-endian fields of headers.
inline std::uint32_t ReadLe32(const std::uint8_t* p) {
    return p[0] | (static_cast<std::uint32_t>(p[1]) << 8) | (static_cast<std::uint32_t>(p[2]) << 16) |
           (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint16_t ReadLe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline void WriteLe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = v & 0xFF;
    p[1] = (v >> 8) & 0xFF;
    p[2] = (v >> 16) & 0xFF;
    p[3] = (v >> 24) & 0xFF;
}
inline void WriteLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = v & 0xFF;
    p[1] = (v >> 8) & 0xFF;
}

} // namespace compat::gdi
