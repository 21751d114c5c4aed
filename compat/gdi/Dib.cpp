/*
 * Turns device-independent bitmaps in memory into Bitmap objects and writes Bitmaps back as 24-bit
 * ones. DescribeDib checks the header, colour table and pixel extent and fills a DibLayout;
 * DecodeDib relies on those offsets and sizes when it reads pixels, so it calls DescribeDib first.
 * Run-length data is walked twice, once to check that it covers the picture and once to produce
 * palette indices. StretchDIBits decodes the whole picture and then draws it through a temporary
 * device context.
 */
#include "compat/gdi/Dib.h"

#include <algorithm>
#include <bit>

namespace compat::gdi {

// A nonzero count from the header wins at every depth, so a 24-bit bitmap may still carry a table
// that has to be stepped over to reach its pixels. Core headers have no such count and always get
// the full table for their depth.
std::uint32_t DibColorCount(bool core, int bitCount, std::uint32_t colorsUsed) {
    if (!core && colorsUsed != 0) return colorsUsed;
    switch (bitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

namespace {

bool Fail(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}

// These headers share the layout of their first 40 bytes, which lets DescribeDib read the same
// offsets for each of them.
bool IsInfoHeaderSize(std::uint32_t size) {
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// Whether RLE8 or RLE4 data describes the whole picture: it ends with the end-of-bitmap code, or its runs
// reach the top row. Data that stops before is a cut-off file, not a picture whose rest is blank. Walks the
// codes only, without touching pixels.
bool RleReachesEnd(const std::uint8_t* data, std::uint64_t size, bool four, std::int64_t width,
                   std::int64_t height) {
    std::int64_t x = 0, y = 0;
    std::uint64_t i = 0;
    // Codes come in byte pairs, so a single byte left at the end is not read as a code.
    while (i + 1 < size && y < height) {
        const std::uint8_t count = data[i], value = data[i + 1];
        i += 2;
        if (count > 0) {
            x += count;
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (i + 1 >= size) return false;
            x += data[i];
            y += data[i + 1];
            i += 2;
        } else {
            // In RLE4 two pixels share a byte: a run of 5 takes 3 bytes, and the position then
            // moves 4 because runs are padded to an even length. The check counts only the 3 real
            // bytes, so a last run without its padding byte still passes.
            const std::uint64_t bytes = four ? (value + 1u) / 2 : value;
            if (bytes > size - i) return false;
            x += value;
            i += (bytes + 1) & ~std::uint64_t{1};
        }
    }
    // A last row filled to its width counts as complete even without an end-of-line or
    // end-of-bitmap code.
    return y >= height || (y == height - 1 && x >= width);
}

} // namespace

// Writes `out` only on success; on failure it sets `error` and leaves `out` as it was. With
// `needBits` false the header and colour table are still checked, but the pixels may be absent or
// cut short.
bool DescribeDib(const std::uint8_t* dib, std::size_t size, DibLayout& out, std::string& error,
                 bool needBits) {
    DibLayout d;
    if (size < 4) return Fail(error, "the bitmap header is incomplete");
    d.headerSize = ReadLe32(dib);
    std::uint32_t colorsUsed = 0;
    std::uint32_t sizeImage = 0;
    if (d.headerSize == kCoreHeaderSize) {
        if (size < kCoreHeaderSize) return Fail(error, "the bitmap header is incomplete");
        d.core = true;
        d.width = ReadLe16(dib + 4);
        d.height = ReadLe16(dib + 6);
        d.bitCount = ReadLe16(dib + 10);
        if (d.bitCount != 1 && d.bitCount != 4 && d.bitCount != 8 && d.bitCount != 24)
            return Fail(error, "the bitmap has " + std::to_string(d.bitCount) + " bits per pixel");
    } else if (IsInfoHeaderSize(d.headerSize)) {
        if (size < d.headerSize) return Fail(error, "the bitmap header is incomplete");
        d.width = static_cast<std::int32_t>(ReadLe32(dib + 4));
        // Widened to 64 bits before the sign is dropped, since the lowest 32-bit value has no
        // positive 32-bit counterpart. A negative height means the first stored row is the top
        // one.
        const std::int64_t height = static_cast<std::int32_t>(ReadLe32(dib + 8));
        d.topDown = height < 0;
        d.height = height < 0 ? -height : height;
        d.bitCount = ReadLe16(dib + 14);
        d.compression = ReadLe32(dib + 16);
        sizeImage = ReadLe32(dib + 20);
        colorsUsed = ReadLe32(dib + 32);
        switch (d.bitCount) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            break;
        default:
            return Fail(error, "the bitmap has " + std::to_string(d.bitCount) + " bits per pixel");
        }
        const bool fits = d.compression == BI_RGB || (d.compression == BI_RLE8 && d.bitCount == 8) ||
                          (d.compression == BI_RLE4 && d.bitCount == 4) ||
                          (d.compression == BI_BITFIELDS && (d.bitCount == 16 || d.bitCount == 32));
        if (!fits)
            return Fail(error, "the bitmap's compression " + std::to_string(d.compression) + " with " +
                                   std::to_string(d.bitCount) + " bits per pixel is not supported");
        if (d.topDown && (d.compression == BI_RLE8 || d.compression == BI_RLE4))
            return Fail(error, "a compressed bitmap cannot run top down");
    } else {
        return Fail(error, "a bitmap header of " + std::to_string(d.headerSize) + " bytes is not supported");
    }
    // A core header can give zero here, and an info header can also give a negative width.
    if (d.width <= 0 || d.height <= 0) return Fail(error, "the bitmap has no pixels");
    // These limits come before the row and image sizes are computed and before DecodeDib allocates
    // memory for the picture.
    if (d.width > kMaxDibSide || d.height > kMaxDibSide || d.width * d.height > kMaxDibPixels)
        return Fail(error, "the bitmap of " + std::to_string(d.width) + " x " + std::to_string(d.height) +
                               " pixels is too large");

    d.colors = DibColorCount(d.core, d.bitCount, colorsUsed);
    // A table shorter than the depth allows is accepted; DecodeDib's lookup deals with indices
    // beyond it. A longer one is refused: 8 bits per pixel can address no more than 256 entries.
    if (d.bitCount <= 8 && d.colors > (1u << d.bitCount))
        return Fail(error, "the bitmap announces " + std::to_string(d.colors) + " colours for " +
                               std::to_string(d.bitCount) + " bits per pixel");
    d.tableOffset = d.headerSize;
    if (d.compression == BI_BITFIELDS) {
        const std::uint8_t* masks = dib + d.headerSize;
        // Headers of 52 bytes or more hold the masks inside themselves at offset 40. After a
        // 40-byte header the three masks follow separately, so the colour table moves 12 bytes
        // further, to offset 52.
        if (d.headerSize >= 52) {
            masks = dib + 40;
        } else {
            if (size < std::uint64_t{d.headerSize} + 12)
                return Fail(error, "the bitmap's colour masks are missing");
            d.tableOffset += 12;
        }
        for (int i = 0; i < 3; ++i)
            d.masks[i] = ReadLe32(masks + 4 * i);
    } else if (d.bitCount == 16) {
        // Without explicit masks, 16-bit pixels use five bits per channel, with red highest and
        // the top bit unused.
        d.masks[0] = 0x7C00;
        d.masks[1] = 0x03E0;
        d.masks[2] = 0x001F;
    } else if (d.bitCount == 32) {
        d.masks[0] = 0xFF0000;
        d.masks[1] = 0x00FF00;
        d.masks[2] = 0x0000FF;
    }
    // Core colour tables store three bytes per entry, the others four, the last of which DecodeDib
    // ignores.
    const std::uint64_t entry = d.core ? 3 : 4;
    d.bitsOffset = d.tableOffset + std::uint64_t{d.colors} * entry;
    if (d.bitsOffset > size) return Fail(error, "the bitmap's colour table runs past its end");
    // Rows are padded to whole 32-bit units: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32
    // gives 4 units, so 16 bytes per row.
    d.rowBytes = (static_cast<std::uint64_t>(d.width) * static_cast<std::uint64_t>(d.bitCount) + 31) / 32 * 4;
    if (d.compression == BI_RLE8 || d.compression == BI_RLE4) {
        // The length of run-length data cannot be worked out from the dimensions, so the header's
        // figure is used, or everything after the table when that is zero.
        d.imageBytes = sizeImage != 0 ? sizeImage : size - d.bitsOffset;
    } else {
        d.imageBytes = d.rowBytes * static_cast<std::uint64_t>(d.height);
    }
    // The subtraction cannot wrap because the offset was checked against the size above.
    if (needBits && d.imageBytes > size - d.bitsOffset)
        return Fail(error, "the bitmap's pixels are cut short");
    // Runs only after the length check, which keeps the walk inside the buffer.
    if (needBits && (d.compression == BI_RLE8 || d.compression == BI_RLE4) &&
        !RleReachesEnd(dib + d.bitsOffset, d.imageBytes, d.compression == BI_RLE4, d.width, d.height))
        return Fail(error, "the bitmap's compressed pixels end before the picture does");
    out = d;
    return true;
}

MaskChannel::MaskChannel(std::uint32_t m) : mask(m) {
    // An empty mask has no lowest set bit: the count would be 32, and shifting a 32-bit value by
    // that much is undefined.
    if (mask == 0) return;
    // For the mask 0x03E0 this gives a shift of 5 and then a width of 5 bits.
    shift = std::countr_zero(mask);
    bits = std::countr_one(mask >> shift);
}

std::uint8_t MaskChannel::Of(std::uint32_t pixel) const {
    if (bits == 0) return 0;
    const std::uint32_t v = (pixel & mask) >> shift;
    // Wide channels keep their top eight bits. Narrow ones are scaled so that the largest value
    // becomes 255: with 5 bits, 31 gives 255 and 16 gives 16 * 255 / 31 = 131.
    if (bits >= 8) return static_cast<std::uint8_t>(v >> (bits - 8));
    return static_cast<std::uint8_t>(v * 255 / ((1u << bits) - 1));
}

namespace {

// Runs of RLE8 or RLE4 data into palette indices, bottom row first; pixels the data skips keep index 0.
void DecodeRle(const std::uint8_t* data, std::uint64_t size, bool four, std::int64_t width,
               std::int64_t height, std::vector<std::uint8_t>& indices) {
    std::int64_t x = 0, y = 0;
    std::uint64_t i = 0;
    auto put = [&](std::uint8_t index) {
        // Pixels past the right edge are dropped while x still advances, so an overlong run never
        // wraps into the next row.
        if (x < width && y < height) indices[static_cast<std::size_t>(y * width + x)] = index;
        ++x;
    };
    while (i + 1 < size && y < height) {
        const std::uint8_t count = data[i], value = data[i + 1];
        i += 2;
        if (count > 0) {
            // An RLE4 run alternates the two halves of its byte, high half first: count 3 with
            // value 0x12 gives 1, 2, 1.
            for (int k = 0; k < count; ++k)
                put(four ? ((k & 1) ? value & 0x0F : value >> 4) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            break;
        } else if (value == 2) { // delta
            if (i + 1 >= size) break;
            x += data[i];
            y += data[i + 1];
            i += 2;
        } else { // absolute run of `value` pixels, padded to a 16-bit boundary
            const std::uint64_t bytes = four ? (value + 1u) / 2 : value;
            if (bytes > size - i) break;
            for (int k = 0; k < value; ++k) {
                const std::uint8_t b = data[i + (four ? k / 2 : k)];
                put(four ? ((k & 1) ? b & 0x0F : b >> 4) : b);
            }
            i += (bytes + 1) & ~std::uint64_t{1};
        }
    }
}

} // namespace

// `out` is replaced only once the whole picture is decoded, so a failure leaves the caller's
// bitmap unchanged.
bool DecodeDib(const std::uint8_t* dib, std::size_t size, Bitmap& out, std::string& error) {
    DibLayout d;
    if (!DescribeDib(dib, size, d, error)) return false;
    std::vector<Color> table(d.colors);
    const std::uint64_t entry = d.core ? 3 : 4;
    for (std::uint32_t i = 0; i < d.colors; ++i) {
        const std::uint8_t* e = dib + d.tableOffset + i * entry;
        // Table entries are stored blue, green, red.
        table[i] = MakeColor(e[2], e[1], e[0]);
    }
    // Pixel data can hold an index beyond a short table; such pixels get colour 0 instead of
    // reading past the vector.
    auto lookup = [&](std::uint32_t index) { return index < table.size() ? table[index] : Color{0}; };
    const int w = static_cast<int>(d.width), h = static_cast<int>(d.height);
    Bitmap bitmap(w, h, lookup(0));
    const std::uint8_t* bits = dib + d.bitsOffset;
    if (d.compression == BI_RLE8 || d.compression == BI_RLE4) {
        std::vector<std::uint8_t> indices(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
        DecodeRle(bits, std::min<std::uint64_t>(d.imageBytes, size - d.bitsOffset), d.compression == BI_RLE4,
                  w, h, indices);
        // DecodeRle's row 0 is the bottom of the picture, so rows are flipped on the way into the
        // bitmap.
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x)
                bitmap.SetPixel(x, h - 1 - r, lookup(indices[static_cast<std::size_t>(r) * w + x]));
        out = std::move(bitmap);
        return true;
    }
    const MaskChannel red(d.masks[0]), green(d.masks[1]), blue(d.masks[2]);
    for (int r = 0; r < h; ++r) {
        const std::uint8_t* row = bits + static_cast<std::uint64_t>(r) * d.rowBytes;
        // Stored row 0 goes to the bottom unless the header said top down; with a height of 10 it
        // lands on y = 9.
        const int y = d.topDown ? r : h - 1 - r;
        for (int x = 0; x < w; ++x) {
            Color c = 0;
            switch (d.bitCount) {
            case 1:
                // The leftmost pixel sits in the highest bit: x = 10 reads byte 1 shifted right by
                // 5.
                c = lookup((row[x >> 3] >> (7 - (x & 7))) & 1);
                break;
            case 4:
                c = lookup((x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4);
                break;
            case 8:
                c = lookup(row[x]);
                break;
            case 24:
                c = MakeColor(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
                break;
            case 16: {
                const std::uint32_t p = ReadLe16(row + 2 * x);
                c = MakeColor(red.Of(p), green.Of(p), blue.Of(p));
                break;
            }
            case 32: {
                const std::uint32_t p = ReadLe32(row + 4 * x);
                c = MakeColor(red.Of(p), green.Of(p), blue.Of(p));
                break;
            }
            }
            bitmap.SetPixel(x, y, c);
        }
    }
    out = std::move(bitmap);
    return true;
}

// Header fields not written below stay zero from the vector's fill, which also marks the data as
// uncompressed and supplies the row padding. A bitmap without area yields no pixel bytes.
std::vector<std::uint8_t> EncodeDib24(const Bitmap& bitmap) {
    const std::uint64_t w = static_cast<std::uint64_t>(std::max(bitmap.Width(), 0));
    const std::uint64_t h = static_cast<std::uint64_t>(std::max(bitmap.Height(), 0));
    const std::uint64_t rowBytes = (w * 24 + 31) / 32 * 4;
    std::vector<std::uint8_t> dib(kInfoHeaderSize + rowBytes * h, 0);
    std::uint8_t* p = dib.data();
    WriteLe32(p, kInfoHeaderSize);
    WriteLe32(p + 4, static_cast<std::uint32_t>(w));
    // A positive height declares bottom-up rows, matching the order in which the loop writes them.
    WriteLe32(p + 8, static_cast<std::uint32_t>(h));
    WriteLe16(p + 12, 1);
    WriteLe16(p + 14, 24);
    WriteLe32(p + 20, static_cast<std::uint32_t>(rowBytes * h));
    for (std::uint64_t r = 0; r < h; ++r) {
        std::uint8_t* row = p + kInfoHeaderSize + r * rowBytes;
        const int y = static_cast<int>(h - 1 - r);
        for (std::uint64_t x = 0; x < w; ++x) {
            const Color c = bitmap.GetPixel(static_cast<int>(x), y);
            row[3 * x] = BlueOf(c);
            row[3 * x + 1] = GreenOf(c);
            row[3 * x + 2] = RedOf(c);
        }
    }
    return dib;
}

// Returns the height of the whole decoded picture, not of the `source` part, or 0 when decoding or
// drawing fails. The decoder's error text is dropped.
int DeviceContext::StretchDIBits(const Rect& destination, const Rect& source, const std::uint8_t* dib,
                                 std::size_t size) {
    Bitmap picture;
    std::string error;
    if (!DecodeDib(dib, size, picture, error)) return 0;
    DeviceContext from(&picture);
    return StretchBlt(destination, from, source) ? picture.Height() : 0;
}

} // namespace compat::gdi
