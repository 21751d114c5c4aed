// The small raster formats of the kit, written from their published layouts: icons (one 32-bit image with
// its mask), Targa, PC Paintbrush, wireless bitmaps, the JPEG 2000 test format PGX, portable pixmaps and
// Sun raster files. Colour pictures keep 8 bits per channel; the one-channel formats take the luminance.
#include <algorithm>
#include <string>

#include "compat/imaging/Image.h"

namespace compat::imaging {
namespace {

// Builds seven simple picture formats byte by byte. Each encoder appends a header through the
// little-endian, big-endian or text helpers and then the pixels, without clearing the vector
// first, so the caller passes an empty one. Pixels are read one at a time through the image's
// accessors, which hides whether it is paletted. Icons keep the kit's bottom-up row order; the
// other formats go from the top and read row h - 1 - r.
void Le16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void Le32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Le16(out, v & 0xFFFF);
    Le16(out, v >> 16);
}
void Be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
}
void Text(std::vector<std::uint8_t>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

// The weights add up to 1000, so white gives exactly 255 and the result fits a byte. Pure red
// gives 299 * 255 / 1000 = 76.
std::uint8_t Luminance(const RGBQuad& q) {
    return static_cast<std::uint8_t>((299 * q.red + 587 * q.green + 114 * q.blue) / 1000);
}

// Whether a pixel is the image's transparent one.
bool IsTransparentPixel(const Image& image, const RGBQuad& q, int x, int y) {
    // The index also switches transparency on for true-colour images: with -1 the transparent
    // colour is ignored.
    if (!image.IsTransparent()) return false;
    // Paletted pixels are compared by index, so another entry of the same colour stays opaque.
    if (image.HasPalette()) return image.GetPixelIndex(x, y) == image.GetTransIndex();
    const RGBQuad t = image.GetTransColor();
    return q.red == t.red && q.green == t.green && q.blue == t.blue;
}

} // namespace

bool EncodeIco(const Image& image, std::vector<std::uint8_t>& out) {
    const int w = image.GetWidth(), h = image.GetHeight();
    const std::uint32_t colourBytes = static_cast<std::uint32_t>(w) * 4 * static_cast<std::uint32_t>(h);
    // Mask rows hold one bit per pixel, padded to 4 bytes: a width of 32 takes 4 bytes, 33 takes
    // 8. The 32-bit colour rows need no padding.
    const std::uint32_t maskRow = static_cast<std::uint32_t>((w + 31) / 32) * 4;
    const std::uint32_t bytes = 40 + colourBytes + maskRow * static_cast<std::uint32_t>(h);
    Le16(out, 0);
    Le16(out, 1);
    Le16(out, 1);
    // The directory has one byte per side, in which 0 stands for 256; the bitmap header below
    // carries the full size.
    out.push_back(static_cast<std::uint8_t>(w >= 256 ? 0 : w));
    out.push_back(static_cast<std::uint8_t>(h >= 256 ? 0 : h));
    out.push_back(0);
    out.push_back(0);
    Le16(out, 1);
    Le16(out, 32);
    Le32(out, bytes);
    // The picture starts after the 6-byte file header and one 16-byte directory entry.
    Le32(out, 22);
    Le32(out, 40);
    Le32(out, static_cast<std::uint32_t>(w));
    Le32(out, static_cast<std::uint32_t>(h) * 2); // the colour image and the mask
    Le16(out, 1);
    Le16(out, 32);
    for (int i = 0; i < 6; ++i)
        Le32(out, 0);
    // The mask is gathered on the side because it follows the whole colour image. A set bit marks
    // a transparent pixel, with the leftmost in the top bit: x = 10 sets 0x20 in byte 1. Such
    // pixels get alpha 0 as well.
    std::vector<std::uint8_t> mask(maskRow * static_cast<std::uint32_t>(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const RGBQuad q = image.GetPixelColor(x, y);
            const bool clear = IsTransparentPixel(image, q, x, y);
            out.insert(out.end(), {q.blue, q.green, q.red, static_cast<std::uint8_t>(clear ? 0 : 255)});
            if (clear)
                mask[static_cast<std::size_t>(y) * maskRow + static_cast<std::size_t>(x / 8)] |=
                    static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    out.insert(out.end(), mask.begin(), mask.end());
    return true;
}

bool EncodeTga(const Image& image, std::vector<std::uint8_t>& out) {
    const int w = image.GetWidth(), h = image.GetHeight();
    if (w > 65535 || h > 65535) return false;
    const bool alpha = image.IsTransparent();
    // No identification text, no colour map, type 2 for uncompressed true colour, then five unused
    // bytes of colour map description.
    out.insert(out.end(), {0, 0, 2, 0, 0, 0, 0, 0});
    Le16(out, 0);
    Le16(out, 0);
    Le16(out, static_cast<std::uint32_t>(w));
    Le16(out, static_cast<std::uint32_t>(h));
    out.push_back(alpha ? 32 : 24);
    out.push_back(static_cast<std::uint8_t>(0x20 | (alpha ? 8 : 0))); // rows from the top; alpha bits
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x) {
            const int y = h - 1 - r;
            const RGBQuad q = image.GetPixelColor(x, y);
            out.insert(out.end(), {q.blue, q.green, q.red});
            if (alpha) out.push_back(IsTransparentPixel(image, q, x, y) ? 0 : 255);
        }
    return true;
}

bool EncodePcx(const Image& image, std::vector<std::uint8_t>& out) {
    const int w = image.GetWidth(), h = image.GetHeight();
    if (w > 65535 || h > 65535) return false;
    // Lines are padded to an even length, so a width of 5 takes 6 bytes in each plane.
    const int lineBytes = (w + 1) / 2 * 2;
    out.insert(out.end(), {10, 5, 1, 8});
    Le16(out, 0);
    Le16(out, 0);
    // The header holds the last coordinates, not the size: a width of 640 is written as 639.
    Le16(out, static_cast<std::uint32_t>(w - 1));
    Le16(out, static_cast<std::uint32_t>(h - 1));
    Le16(out, static_cast<std::uint32_t>(std::clamp(image.GetXDpi(), 0, 65535)));
    Le16(out, static_cast<std::uint32_t>(std::clamp(image.GetYDpi(), 0, 65535)));
    out.insert(out.end(), 48, 0);
    out.push_back(0);
    out.push_back(3);
    Le16(out, static_cast<std::uint32_t>(lineBytes));
    Le16(out, 1);
    Le16(out, 0);
    Le16(out, 0);
    // Fills the header up to its fixed 128 bytes, where the pixel data must start.
    out.insert(out.end(), 54, 0);
    std::vector<std::uint8_t> plane(static_cast<std::size_t>(lineBytes));
    for (int r = 0; r < h; ++r)
        for (int p = 0; p < 3; ++p) {
            // Clears the padding byte of odd widths too, which the pixel loop does not reach.
            std::fill(plane.begin(), plane.end(), 0);
            for (int x = 0; x < w; ++x) {
                const RGBQuad q = image.GetPixelColor(x, h - 1 - r);
                plane[static_cast<std::size_t>(x)] = p == 0 ? q.red : p == 1 ? q.green : q.blue;
            }
            // Runs of up to 63 equal bytes; a single byte with its two top bits set needs a run of one.
            for (std::size_t i = 0; i < plane.size();) {
                std::size_t n = 1;
                while (i + n < plane.size() && n < 63 && plane[i + n] == plane[i])
                    ++n;
                // The top two bits mark a count, leaving six bits for its value. 100 equal bytes v
                // become 0xFF v 0xE5 v (63 and 37), a lone 0x12 stays as it is, and a lone 0xC5
                // becomes 0xC1 0xC5. Runs end with the plane, as each plane is coded by itself.
                if (n > 1 || plane[i] >= 0xC0) out.push_back(static_cast<std::uint8_t>(0xC0 | n));
                out.push_back(plane[i]);
                i += n;
            }
        }
    return true;
}

bool EncodeWbmp(const Image& image, std::vector<std::uint8_t>& out) {
    const int w = image.GetWidth(), h = image.GetHeight();
    // Writes a number in groups of 7 bits, highest first, with the top bit set on all but the
    // last. 300 splits into 44 and 2 and is written as 0x82 0x2C; 0 still yields one byte.
    auto multiByte = [&out](std::uint32_t v) {
        std::vector<std::uint8_t> groups;
        do {
            groups.push_back(static_cast<std::uint8_t>(v & 0x7F));
            v >>= 7;
        } while (v);
        for (std::size_t i = groups.size(); i-- > 0;)
            out.push_back(static_cast<std::uint8_t>(groups[i] | (i ? 0x80 : 0)));
    };
    out.push_back(0);
    out.push_back(0);
    multiByte(static_cast<std::uint32_t>(w));
    multiByte(static_cast<std::uint32_t>(h));
    const std::size_t rowBytes = static_cast<std::size_t>((w + 7) / 8);
    for (int r = 0; r < h; ++r) {
        std::vector<std::uint8_t> row(rowBytes, 0);
        // A set bit is white, from a luminance of 128 upwards; unused bits at the end of a row
        // stay 0.
        for (int x = 0; x < w; ++x)
            if (Luminance(image.GetPixelColor(x, h - 1 - r)) >= 128)
                row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return true;
}

bool EncodePgx(const Image& image, std::vector<std::uint8_t>& out) {
    const int w = image.GetWidth(), h = image.GetHeight();
    // The header asks for the most significant byte first, unsigned samples and 8 bits each.
    Text(out, "PG ML + 8 " + std::to_string(w) + " " + std::to_string(h) + "\n");
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x)
            out.push_back(Luminance(image.GetPixelColor(x, h - 1 - r)));
    return true;
}

bool EncodePnm(const Image& image, std::vector<std::uint8_t>& out) {
    const int w = image.GetWidth(), h = image.GetHeight();
    // A single line break must follow the 255, because the binary samples start right after it.
    Text(out, "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n");
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x) {
            const RGBQuad q = image.GetPixelColor(x, h - 1 - r);
            out.insert(out.end(), {q.red, q.green, q.blue});
        }
    return true;
}

bool EncodeRas(const Image& image, std::vector<std::uint8_t>& out) {
    const int w = image.GetWidth(), h = image.GetHeight();
    // Rows are padded to 16 bits: 3 pixels take 9 bytes and are stored as 10. The length field
    // below counts the padding.
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(w) * 3 + 1) / 2 * 2;
    Be32(out, 0x59A66A95);
    Be32(out, static_cast<std::uint32_t>(w));
    Be32(out, static_cast<std::uint32_t>(h));
    Be32(out, 24);
    Be32(out, rowBytes * static_cast<std::uint32_t>(h));
    Be32(out, 1); // standard: blue, green, red
    Be32(out, 0);
    Be32(out, 0);
    for (int r = 0; r < h; ++r) {
        const std::size_t start = out.size();
        for (int x = 0; x < w; ++x) {
            const RGBQuad q = image.GetPixelColor(x, h - 1 - r);
            out.insert(out.end(), {q.blue, q.green, q.red});
        }
        // Adds the zero padding byte when the row's length is odd and changes nothing otherwise.
        out.resize(start + rowBytes, 0);
    }
    return true;
}

} // namespace compat::imaging
