/*
 * Holds a picture in memory, converts it to and from bitmaps, and reads and writes image formats.
 * Up to 8 bits per pixel a picture is one palette index per pixel in indices_; above that it is
 * one RGBQuad per pixel in pixels_. Row 0 is the bottom row in both, so the codecs that work top
 * row first mirror y. Load goes through Decode, which picks a decoder for BMP, PNG or JPEG and
 * replaces the picture only on success. Save goes through Encode, which hands over to an encoder
 * for the chosen format. The decoders check sizes before calling Create, which sets up the arrays
 * they then fill.
 */
#include "compat/imaging/Image.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include <png.h>

#include "compat/gdi/Dib.h"
#include "compat/gdi/Gdi.h"
#include "compat/jpeg/Jpeg.h"

namespace compat::imaging {

using compat::gdi::ReadLe16;
using compat::gdi::ReadLe32;

namespace {

// A caller's maxPixels can only tighten the limit, because the smaller of it and kMaxPixels
// counts. Both sides are bounded before the product is formed. Zero and negative sides are
// refused.
bool SizeAllowed(std::int64_t w, std::int64_t h, std::int64_t maxPixels = kMaxPixels) {
    return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && w * h <= std::min(maxPixels, kMaxPixels);
}

// Reads the byte order of PNG headers. Each byte that is shifted is widened to unsigned first; as
// a plain int, a top byte of 128 or more would be shifted into the sign bit.
std::uint32_t ReadBe32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Appends the low byte first, so 0x1234 becomes 34 12. Bits above the lowest 16 are dropped.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}

// The low half goes first, which together with Put16 gives the little-endian order of BMP headers.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The palette entry nearest to the colour (the first of equally near ones).
std::uint8_t NearestIndex(const std::vector<RGBQuad>& palette, const RGBQuad& colour) {
    // An empty palette leaves this at 0, so the answer is then index 0 without any comparison.
    std::uint8_t best = 0;
    // A negative value marks that nothing has been compared yet, so the first entry is taken
    // whatever its distance.
    long bestDistance = -1;
    // The answer is a single byte, so entries past 255 could not be named and are not looked at.
    for (std::size_t i = 0; i < palette.size() && i < 256; ++i) {
        const long dr = palette[i].red - colour.red, dg = palette[i].green - colour.green,
                   db = palette[i].blue - colour.blue;
        // Squared distance over the three colours; the fourth member plays no part. The largest
        // value is 3 * 255 * 255 = 195075, which fits a long.
        const long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = static_cast<std::uint8_t>(i);
        }
    }
    return best;
}

} // namespace

// Makes a picture of the given size and depth: index 0 everywhere with a grey palette, or opaque
// black. Destroy comes before the checks, so a refused size or depth does not leave the call
// without effect; callers that need the old picture must build into another Image.
bool Image::Create(int width, int height, int bpp) {
    Destroy();
    if (!SizeAllowed(width, height)) return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
    width_ = width;
    height_ = height;
    bpp_ = bpp;
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (bpp <= 8) {
        // Indices take a whole byte each even at 1 and 4 bits per pixel. Packing several into a
        // byte happens only when BMP rows are read or written.
        indices_.assign(n, 0);
        const int entries = 1 << bpp;
        palette_.resize(static_cast<std::size_t>(entries));
        for (int i = 0; i < entries; ++i) {
            // A grey ramp from 0 to 255 over all entries: at 4 bits entry 5 becomes 5 * 255 / 15 =
            // 85, and at 1 bit the two entries are black and white.
            const auto v = static_cast<std::uint8_t>(i * 255 / (entries - 1));
            palette_[static_cast<std::size_t>(i)] = {v, v, v, 0};
        }
    } else {
        pixels_.assign(n, RGBQuad{0, 0, 0, 255});
    }
    return true;
}

// Keeps the palette at exactly 2^bpp entries: at 4 bits a list of 20 is cut to 16, and a list of
// 10 is filled up with default entries. Pictures above 8 bits ignore the call.
void Image::SetPalette(std::vector<RGBQuad> palette) {
    if (bpp_ > 8) return;
    palette.resize(static_cast<std::size_t>(1) << bpp_);
    palette_ = std::move(palette);
}

// Gives the colour for either kind of storage, so callers such as EncodeJpeg and ToBitmap need not
// tell them apart. Outside the picture it answers a default RGBQuad.
RGBQuad Image::GetPixelColor(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    if (bpp_ <= 8) {
        const std::uint8_t i = indices_[Offset(x, y)];
        return i < palette_.size() ? palette_[i] : RGBQuad{};
    }
    return pixels_[Offset(x, y)];
}

// On a paletted picture the nearest palette entry is stored, so reading the pixel back may give
// another colour. Points outside the picture are ignored.
void Image::SetPixelColor(int x, int y, RGBQuad colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    if (bpp_ <= 8) {
        indices_[Offset(x, y)] = NearestIndex(palette_, colour);
        return;
    }
    pixels_[Offset(x, y)] = colour;
}

// A result of 0 is ambiguous: it may be a real index, a point outside the picture, or a
// true-colour picture.
std::uint8_t Image::GetPixelIndex(int x, int y) const {
    if (bpp_ > 8 || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return indices_[Offset(x, y)];
}

void Image::SetPixelIndex(int x, int y, std::uint8_t index) {
    if (bpp_ > 8 || x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // An index without a palette entry is dropped. Since Create and SetPalette size the palette to
    // 2^bpp, an accepted index also fits the packed bits of a BMP row.
    if (index < palette_.size()) indices_[Offset(x, y)] = index;
}

// Coordinates count from the bottom row, and right and top are exclusive. The rectangle is first
// cut to the picture: left -10 and right 30 keep columns 0 to 29. If nothing remains the answer is
// false and the picture is unchanged.
bool Image::Crop(int left, int bottom, int right, int top) {
    left = std::clamp(left, 0, width_);
    right = std::clamp(right, 0, width_);
    bottom = std::clamp(bottom, 0, height_);
    top = std::clamp(top, 0, height_);
    if (right <= left || top <= bottom) return false;
    Image out;
    out.Create(right - left, top - bottom, bpp_);
    // Replaces the grey ramp Create has just made, so that the copied indices keep their colours.
    out.palette_ = palette_;
    for (int y = bottom; y < top; ++y)
        for (int x = left; x < right; ++x) {
            if (bpp_ <= 8)
                out.indices_[out.Offset(x - left, y - bottom)] = indices_[Offset(x, y)];
            else
                out.pixels_[out.Offset(x - left, y - bottom)] = pixels_[Offset(x, y)];
        }
    // The cropped copy takes the place of this object, so settings that belong to the picture have
    // to be carried over one by one. A new member of that kind must be added here or cropping
    // loses it.
    out.transIndex_ = transIndex_;
    out.transColor_ = transColor_;
    out.xDpi_ = xDpi_;
    out.yDpi_ = yDpi_;
    out.jpegQuality_ = jpegQuality_;
    out.tiff_ = tiff_;
    out.frameDelay_ = frameDelay_;
    *this = std::move(out);
    return true;
}

// Turns any valid picture into an 8-bit one using the given 1 to 256 colours. The new indices are
// collected aside because GetPixelColor still needs the old storage and palette until the last
// pixel has been matched.
bool Image::ReduceToPalette(const std::vector<RGBQuad>& palette) {
    if (!IsValid() || palette.empty() || palette.size() > 256) return false;
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    // Pictures hold few colours: each is matched once.
    std::unordered_map<std::uint32_t, std::uint8_t> known;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const RGBQuad c = GetPixelColor(x, y);
            // The fourth member is left out of the key because NearestIndex does not look at it
            // either; pixels that differ only there share one lookup.
            const std::uint32_t key = std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 | c.blue;
            // The entry is inserted with a provisional 0 only when the colour is new, and the
            // search through the palette then runs just for that case.
            auto [at, fresh] = known.try_emplace(key, 0);
            if (fresh) at->second = NearestIndex(palette, c);
            indices[Offset(x, y)] = at->second;
        }
    pixels_.clear();
    indices_ = std::move(indices);
    bpp_ = 8;
    palette_ = palette;
    // The depth is 8 bits even for a short palette, so the palette is filled up to the 256 entries
    // that depth stands for.
    palette_.resize(256);
    // The old transparent index pointed into the palette that has just been replaced.
    transIndex_ = -1;
    return true;
}

// A packed DIB is a BMP without its 14-byte file header: the info header, the palette and the rows
// remain in one block. An invalid picture gives an empty vector.
std::vector<std::uint8_t> Image::ToPackedDib() const {
    std::vector<std::uint8_t> bmp;
    if (!IsValid() || !EncodeBmp(bmp) || bmp.size() < 14) return {};
    return std::vector<std::uint8_t>(bmp.begin() + 14, bmp.end());
}

// Expects the extension without its dot, in any letter case: "PNG" is found, ".png" gives
// kFormatUnknown.
int Image::FormatFromExtension(const std::string& extension) {
    std::string e = extension;
    // The cast to unsigned char matters because tolower is undefined for negative values other
    // than EOF, which a plain char above 127 can be.
    for (char& c : e)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::pair<const char*, int> kTable[] = {
        {"bmp", kFormatBmp}, {"gif", kFormatGif}, {"jpg", kFormatJpg},   {"jpeg", kFormatJpg},
        {"png", kFormatPng}, {"ico", kFormatIco}, {"tif", kFormatTif},   {"tiff", kFormatTif},
        {"tga", kFormatTga}, {"pcx", kFormatPcx}, {"wbmp", kFormatWbmp}, {"jp2", kFormatJp2},
        {"j2k", kFormatJp2}, {"jpc", kFormatJpc}, {"j2c", kFormatJpc},   {"pgx", kFormatPgx},
        {"pnm", kFormatPnm}, {"pgm", kFormatPnm}, {"ppm", kFormatPnm},   {"ras", kFormatRas},
    };
    for (const auto& [name, format] : kTable)
        if (e == name) return format;
    return kFormatUnknown;
}

bool Image::Decode(const std::uint8_t* data, std::size_t size, int format, std::int64_t maxPixels) {
    if (!data || size == 0) return false;
    // The signature is looked at only when the caller names no format. With a named format the
    // decoder's own checks decide, and a mismatch fails instead of being retried as another
    // format.
    if (format == kFormatUnknown) {
        if (size >= 2 && data[0] == 'B' && data[1] == 'M')
            format = kFormatBmp;
        else if (size >= 8 && png_sig_cmp(data, 0, 8) == 0)
            format = kFormatPng;
        else if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
            format = kFormatJpg;
        else
            return false;
    }
    // Decoding goes into a separate picture that is moved over this one only on success. The
    // decoders may therefore give up halfway without harm to the present picture.
    Image decoded;
    bool ok = false;
    switch (format) {
    case kFormatBmp:
        ok = decoded.DecodeBmp(data, size, maxPixels);
        break;
    case kFormatPng:
        ok = decoded.DecodePng(data, size, maxPixels);
        break;
    case kFormatJpg:
        ok = decoded.DecodeJpeg(data, size, maxPixels);
        break;
    // Formats that can be named or written but have no decoder here, such as GIF and TIFF, end up
    // here.
    default:
        return false;
    }
    if (!ok) return false;
    *this = std::move(decoded);
    return true;
}

bool Image::Load(const std::string& nativePath, int format, std::int64_t maxPixels) {
    std::ifstream in(nativePath, std::ios::binary);
    if (!in) return false;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. An empty file gives size 0, which Decode refuses.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Decode(bytes.data(), bytes.size(), format, maxPixels);
}

bool Image::Encode(std::vector<std::uint8_t>& out, int format) const {
    // EncodeBmp appends to what it is given, so the buffer has to be emptied first.
    out.clear();
    if (!IsValid()) return false;
    switch (format) {
    case kFormatBmp:
        return EncodeBmp(out);
    case kFormatPng:
        return EncodePng(out);
    case kFormatJpg:
        return EncodeJpeg(out);
    case kFormatGif:
    case kFormatTif:
        // A single picture is written as a sequence of one frame, with default GIF options.
        return EncodeFrames({this}, format, GifOptions{}, out);
    case kFormatJp2:
        return EncodeJpeg2000(*this, true, out);
    case kFormatJpc:
        return EncodeJpeg2000(*this, false, out);
    case kFormatIco:
        return EncodeIco(*this, out);
    case kFormatTga:
        return EncodeTga(*this, out);
    case kFormatPcx:
        return EncodePcx(*this, out);
    case kFormatWbmp:
        return EncodeWbmp(*this, out);
    case kFormatPgx:
        return EncodePgx(*this, out);
    case kFormatPnm:
        return EncodePnm(*this, out);
    case kFormatRas:
        return EncodeRas(*this, out);
    default:
        return false;
    }
}

// Writes several pictures into one GIF or TIFF; other formats answer false. The frame pointers are
// only borrowed, and all are checked before encoding starts, so one null or invalid frame refuses
// the whole list.
bool Image::EncodeFrames(const std::vector<const Image*>& frames, int format, const GifOptions& gif,
                         std::vector<std::uint8_t>& out) {
    out.clear();
    if (frames.empty()) return false;
    for (const Image* f : frames)
        if (!f || !f->IsValid()) return false;
    if (format == kFormatGif) return EncodeGif(frames, gif, out);
    if (format == kFormatTif) return EncodeTiff(frames, out);
    return false;
}

bool Image::Save(const std::string& nativePath, int format) const {
    std::vector<std::uint8_t> bytes;
    // Encoding finishes before the target is opened, because opening truncates it; a picture that
    // cannot be encoded leaves an existing file as it was.
    if (!Encode(bytes, format)) return false;
    std::ofstream out(nativePath, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The result has 24 bits per pixel and full alpha. A bitmap value holds blue in its lowest byte,
// then green and red; its top byte is not used.
bool Image::CreateFromBitmap(const compat::gdi::Bitmap& bitmap) {
    if (!Create(bitmap.Width(), bitmap.Height(), 24)) return false;
    for (int y = 0; y < height_; ++y) {
        // Row order is mirrored: with height 10, y 0 here reads bitmap row 9.
        const std::uint32_t* row = bitmap.Row(height_ - 1 - y);
        for (int x = 0; x < width_; ++x) {
            const std::uint32_t p = row[x];
            pixels_[Offset(x, y)] = {static_cast<std::uint8_t>(p & 0xFF),
                                     static_cast<std::uint8_t>((p >> 8) & 0xFF),
                                     static_cast<std::uint8_t>((p >> 16) & 0xFF), 255};
        }
    }
    return true;
}

// The reverse of CreateFromBitmap. Colours go through GetPixelColor, so paletted pictures work
// too; alpha is not passed on.
void Image::ToBitmap(compat::gdi::Bitmap& out) const {
    out.Resize(width_, height_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const RGBQuad c = GetPixelColor(x, y);
            out.SetPixel(x, height_ - 1 - y, compat::gdi::MakeColor(c.red, c.green, c.blue));
        }
}

// ---- BMP ----

bool Image::DecodeBmp(const std::uint8_t* data, std::size_t size, std::int64_t maxPixels) {
    // 14 bytes of file header and 12 of the smallest info header must exist before any field is
    // read. This also keeps size - 14 below from wrapping.
    if (size < 14 + 12 || data[0] != 'B' || data[1] != 'M') return false;
    const std::uint32_t pixelOffset = ReadLe32(data + 10);
    const std::uint32_t headerSize = ReadLe32(data + 14);
    if (headerSize < 12 || headerSize > size - 14) return false;
    // 64-bit values let the most negative 32-bit height be negated below without overflow.
    std::int64_t width, height;
    int bpp;
    std::uint32_t compression = 0, colours = 0;
    // The 12-byte header is the older form with 16-bit sizes, no compression field and three-byte
    // palette entries.
    if (headerSize == 12) {
        width = ReadLe16(data + 18);
        height = static_cast<std::int16_t>(ReadLe16(data + 20));
        bpp = ReadLe16(data + 24);
    } else {
        if (headerSize < 40) return false;
        width = static_cast<std::int32_t>(ReadLe32(data + 18));
        height = static_cast<std::int32_t>(ReadLe32(data + 22));
        bpp = ReadLe16(data + 28);
        compression = ReadLe32(data + 30);
        colours = ReadLe32(data + 46);
    }
    // A negative height means that the top row is stored first.
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (!SizeAllowed(width, height, maxPixels)) return false;
    if (compression != 0 && !(compression == 3 && (bpp == 32 || bpp == 16))) return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    // Rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // units, so 16 bytes with one byte of padding.
    const std::int64_t stride = ((width * bpp + 31) / 32) * 4;
    // The offset is tested first so that the subtraction cannot wrap. Once this passes, all row
    // reads below stay inside the data, and it is settled before Create allocates the picture.
    if (pixelOffset > size || stride * height > static_cast<std::int64_t>(size - pixelOffset)) return false;

    // 16- and 32-bit data end up as 24-bit pictures, since their pixels are stored as RGBQuad
    // either way.
    if (!Create(static_cast<int>(width), static_cast<int>(height), bpp <= 8 ? bpp : 24)) return false;
    if (bpp <= 8) {
        // A colour count of 0 stands for the full table, for instance 16 entries at 4 bits.
        const std::int64_t entries = colours ? colours : (std::int64_t{1} << bpp);
        const std::int64_t entrySize = headerSize == 12 ? 3 : 4;
        const std::int64_t paletteStart = 14 + headerSize;
        if (entries > (std::int64_t{1} << bpp) ||
            paletteStart + entries * entrySize > static_cast<std::int64_t>(size))
            return false;
        // The table has its full size even when the data lists fewer colours, so an index beyond
        // the listed ones still finds an entry.
        std::vector<RGBQuad> palette(static_cast<std::size_t>(std::int64_t{1} << bpp));
        for (std::int64_t i = 0; i < entries; ++i) {
            const std::uint8_t* p = data + paletteStart + i * entrySize;
            palette[static_cast<std::size_t>(i)] = {p[0], p[1], p[2], 0};
        }
        palette_ = std::move(palette);
    }
    for (std::int64_t row = 0; row < height; ++row) {
        const std::uint8_t* src = data + pixelOffset + row * stride;
        // Maps the stored row to the bottom-up order kept here: in a top-down picture of height 3,
        // row 0 goes to y 2.
        const int y = static_cast<int>(topDown ? height - 1 - row : row);
        for (int x = 0; x < width_; ++x) {
            switch (bpp) {
            case 1:
                // The leftmost pixel is in the highest bit: x 10 is in byte 1, shifted right by 7
                // - 2 = 5.
                indices_[Offset(x, y)] = (src[x / 8] >> (7 - x % 8)) & 1;
                break;
            case 4:
                // Two pixels share a byte, the even x in the upper half.
                indices_[Offset(x, y)] = (src[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
                break;
            case 8:
                indices_[Offset(x, y)] = src[x];
                break;
            case 16: {
                const std::uint16_t v = ReadLe16(src + 2 * x);
                // Five bits per colour are stretched to the full range: 31 becomes 255 and 16
                // becomes 16 * 255 / 31 = 131. The highest bit of the value is not used.
                pixels_[Offset(x, y)] = {static_cast<std::uint8_t>((v & 31) * 255 / 31),
                                         static_cast<std::uint8_t>(((v >> 5) & 31) * 255 / 31),
                                         static_cast<std::uint8_t>(((v >> 10) & 31) * 255 / 31), 255};
                break;
            }
            case 24:
                pixels_[Offset(x, y)] = {src[3 * x], src[3 * x + 1], src[3 * x + 2], 255};
                break;
            case 32:
                pixels_[Offset(x, y)] = {src[4 * x], src[4 * x + 1], src[4 * x + 2], 255};
                break;
            }
        }
    }
    return true;
}

bool Image::EncodeBmp(std::vector<std::uint8_t>& out) const {
    // True-colour pictures are written with 24 bits, so the fourth member is not stored.
    const int bpp = bpp_ <= 8 ? bpp_ : 24;
    const std::uint32_t stride = static_cast<std::uint32_t>(((width_ * bpp + 31) / 32) * 4);
    const std::uint32_t paletteBytes = bpp <= 8 ? (1u << bpp) * 4 : 0;
    // The pixel data follows the 14-byte file header, the 40-byte info header and the palette. A 2
    // by 2 true-colour picture has offset 54 and stride 8, so 70 bytes in total.
    const std::uint32_t offset = 14 + 40 + paletteBytes;
    const std::uint32_t total = offset + stride * static_cast<std::uint32_t>(height_);
    out.reserve(total);
    out.push_back('B');
    out.push_back('M');
    Put32(out, total);
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(width_));
    // A positive height announces bottom-up rows, which is the order in memory, so the rows below
    // are written without mirroring.
    Put32(out, static_cast<std::uint32_t>(height_));
    Put16(out, 1);
    Put16(out, static_cast<std::uint32_t>(bpp));
    Put32(out, 0);
    Put32(out, stride * static_cast<std::uint32_t>(height_));
    // Dots per inch become pixels per metre, rounded down: 96 gives 960000 / 254 = 3779.
    const auto ppm = static_cast<std::uint32_t>(xDpi_ * 10000 / 254);
    Put32(out, ppm);
    Put32(out, static_cast<std::uint32_t>(yDpi_ * 10000 / 254));
    // Zero colours used means the full table of 2^bpp entries, which is what the palette loop
    // writes and how DecodeBmp reads it.
    Put32(out, 0);
    Put32(out, 0);
    for (std::uint32_t i = 0; i < paletteBytes / 4; ++i) {
        const RGBQuad q = i < palette_.size() ? palette_[i] : RGBQuad{};
        out.insert(out.end(), {q.blue, q.green, q.red, 0});
    }
    std::vector<std::uint8_t> row(stride);
    for (int y = 0; y < height_; ++y) {
        // The row buffer is reused and the 1- and 4-bit pixels are ORed into it, so bits of the
        // previous row would show through without this. It also keeps the padding bytes at zero.
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < width_; ++x) {
            if (bpp <= 8) {
                const std::uint8_t i = indices_[Offset(x, y)];
                if (bpp == 8)
                    row[static_cast<std::size_t>(x)] = i;
                else if (bpp == 4)
                    row[static_cast<std::size_t>(x / 2)] |= static_cast<std::uint8_t>(i << (x % 2 ? 0 : 4));
                else
                    row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>((i & 1) << (7 - x % 8));
            } else {
                const RGBQuad& q = pixels_[Offset(x, y)];
                row[static_cast<std::size_t>(3 * x)] = q.blue;
                row[static_cast<std::size_t>(3 * x + 1)] = q.green;
                row[static_cast<std::size_t>(3 * x + 2)] = q.red;
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return true;
}

// ---- PNG ----

namespace {

// Deflate packs at most 1032 bytes into one, so the filtered rows of a PNG (a filter byte and the packed
// samples per row, more for an interlaced picture) need at least that share of the file. The header has
// been checked by the library.
bool PngDataCanHold(const std::uint8_t* data, std::size_t size) {
    // 8 bytes of signature and 25 of the IHDR chunk. Width is at offset 16, height at 20, bit
    // depth at 24 and colour type at 25.
    if (size < 33) return false;
    const std::uint64_t width = ReadBe32(data + 16), height = ReadBe32(data + 20);
    const unsigned depth = data[24], colourType = data[25];
    // Colour type 2 is RGB, 4 grey with alpha, 6 RGBA; grey and paletted pictures have one sample
    // per pixel.
    const unsigned channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    const std::uint64_t rowBytes = 1 + (width * channels * depth + 7) / 8;
    // An 8-bit RGBA picture of 1000 by 1000 needs 4001 * 1000 filtered bytes, so data shorter than
    // 3877 bytes is refused before memory is set aside for the pixels.
    return rowBytes * height <= std::uint64_t{size} * 1032;
}

} // namespace

bool Image::DecodePng(const std::uint8_t* data, std::size_t size, std::int64_t maxPixels) {
    png_image image;
    // The simplified libpng interface requires a zeroed structure with its version set before the
    // read begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) return false;
    // After a successful start the reader holds memory, so the early exits from here on call
    // png_image_free.
    if (!SizeAllowed(image.width, image.height, maxPixels) || !PngDataCanHold(data, size)) {
        png_image_free(&image);
        return false;
    }
    // Has libpng convert any PNG to blue, green, red, alpha, the order of RGBQuad, so that it can
    // write straight into pixels_. This relies on RGBQuad being exactly those four bytes.
    image.format = PNG_FORMAT_BGRA;
    if (!Create(static_cast<int>(image.width), static_cast<int>(image.height), 24)) {
        png_image_free(&image);
        return false;
    }
    // A negative stride stores the rows bottom-up, as the kit keeps them.
    if (!png_image_finish_read(&image, nullptr, pixels_.data(), -static_cast<png_int_32>(image.width * 4),
                               nullptr)) {
        png_image_free(&image);
        Destroy();
        return false;
    }
    // Straight alpha from the file: the kit draws alpha-blended pictures; opaque pixels stay 255.
    return true;
}

namespace {

// libpng calls this for each piece of output; the io pointer is the vector that WritePng
// registered.
void AppendPngBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// What a PNG is written from, made before the library's jump point so that nothing changes after it.
struct PngPicture {
    png_uint_32 width = 0, height = 0;
    int colourType = PNG_COLOR_TYPE_RGB;
    // Top row first. The pointers lead into a sample buffer owned by the caller, which has to
    // outlive WritePng.
    std::vector<png_bytep> rows;
    std::vector<png_color> palette;
    std::vector<png_byte> alphas; // tRNS of a paletted picture
    // Pixels per metre; if either is 0, no pHYs chunk is written.
    png_uint_32 ppmX = 0, ppmY = 0;
};

bool WritePng(const PngPicture& p, std::vector<std::uint8_t>& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, where setjmp then answers non-zero, so a
    // failure in any later call ends in this cleanup. Do not create locals with destructors below
    // this line: the jump would skip them.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, &out, &AppendPngBytes, nullptr);
    png_set_IHDR(png, info, p.width, p.height, 8, p.colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!p.palette.empty()) png_set_PLTE(png, info, p.palette.data(), static_cast<int>(p.palette.size()));
    if (!p.alphas.empty())
        png_set_tRNS(png, info, p.alphas.data(), static_cast<int>(p.alphas.size()), nullptr);
    if (p.ppmX && p.ppmY) png_set_pHYs(png, info, p.ppmX, p.ppmY, PNG_RESOLUTION_METER);
    png_set_rows(png, info, const_cast<png_bytepp>(p.rows.data()));
    // Writes the header, the rows and the end in one call, so all the settings above have to be
    // made before it.
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

// Paletted images keep their palette (with the transparent entry marked in tRNS); true-colour images are
// RGB, or RGBA with the transparent colour at alpha 0. The resolution goes into pHYs.
bool Image::EncodePng(std::vector<std::uint8_t>& out) const {
    const bool paletted = bpp_ <= 8;
    const bool alpha = !paletted && IsTransparent();
    const int channels = paletted ? 1 : alpha ? 4 : 3;
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * channels;
    // Samples are 8 bits each, so 1- and 4-bit pictures are written as 8-bit paletted ones. The
    // buffer gets its full size at once because the row pointers taken below must stay valid.
    std::vector<std::uint8_t> samples(rowBytes * static_cast<std::size_t>(height_));
    PngPicture p;
    p.width = static_cast<png_uint_32>(width_);
    p.height = static_cast<png_uint_32>(height_);
    p.colourType = paletted ? PNG_COLOR_TYPE_PALETTE : alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
    for (int r = 0; r < height_; ++r) {
        std::uint8_t* row = &samples[static_cast<std::size_t>(r) * rowBytes];
        p.rows.push_back(row);
        // PNG wants the top row first, so r 0 takes the highest y.
        const int y = height_ - 1 - r;
        for (int x = 0; x < width_; ++x) {
            if (paletted) {
                row[x] = indices_[Offset(x, y)];
                continue;
            }
            const RGBQuad& q = pixels_[Offset(x, y)];
            std::uint8_t* s = row + static_cast<std::size_t>(x) * channels;
            s[0] = q.red;
            s[1] = q.green;
            s[2] = q.blue;
            if (alpha)
                s[3] =
                    (q.red == transColor_.red && q.green == transColor_.green && q.blue == transColor_.blue)
                        ? 0
                        : 255;
        }
    }
    if (paletted) {
        for (const RGBQuad& q : palette_)
            p.palette.push_back({q.red, q.green, q.blue});
        if (transIndex_ >= 0 && transIndex_ < static_cast<int>(p.palette.size())) {
            // tRNS lists alphas from entry 0 on, and entries beyond the list count as opaque.
            // Transparent index 3 therefore gives 255, 255, 255, 0.
            p.alphas.assign(static_cast<std::size_t>(transIndex_) + 1, 255);
            p.alphas.back() = 0;
        }
    }
    if (xDpi_ > 0 && yDpi_ > 0) {
        // Rounded to the nearest pixel per metre: 96 dots per inch gives 3780, where EncodeBmp
        // rounds down to 3779.
        p.ppmX = static_cast<png_uint_32>(xDpi_ / 0.0254 + 0.5);
        p.ppmY = static_cast<png_uint_32>(yDpi_ / 0.0254 + 0.5);
    }
    out.clear();
    if (WritePng(p, out)) return true;
    // A failure partway may have left the first chunks in the buffer.
    out.clear();
    return false;
}

// ---- JPEG ----

bool Image::DecodeJpeg(const std::uint8_t* data, std::size_t size, std::int64_t maxPixels) {
    compat::jpeg::Header header;
    std::string error;
    // The header alone is read first, so that an oversized picture is refused before the sample
    // buffer is allocated.
    if (!compat::jpeg::ReadHeader(data, size, header, error) ||
        !SizeAllowed(header.width, header.height, maxPixels))
        return false;
    const std::size_t rowBytes = static_cast<std::size_t>(header.width) * 3;
    std::vector<std::uint8_t> bgr(rowBytes * static_cast<std::size_t>(header.height));
    if (!compat::jpeg::ReadImage(data, size, bgr.data(), bgr.size(), error)) return false;
    if (!Create(header.width, header.height, 24)) return false;
    // The codec delivers the top row first; the kit keeps rows bottom-up.
    for (int y = 0; y < height_; ++y) {
        const std::uint8_t* row = &bgr[static_cast<std::size_t>(height_ - 1 - y) * rowBytes];
        for (int x = 0; x < width_; ++x) {
            const std::uint8_t* p = row + static_cast<std::size_t>(x) * 3;
            pixels_[Offset(x, y)] = RGBQuad{p[0], p[1], p[2], 255};
        }
    }
    // Density unit 1 is dots per inch; with other units the resolution stays as it is. This has to
    // follow Create, which starts by calling Destroy.
    if (header.densityUnit == 1 && header.xDensity > 0 && header.yDensity > 0) {
        xDpi_ = header.xDensity;
        yDpi_ = header.yDensity;
    }
    return true;
}

// Paletted pictures are turned into colours by GetPixelColor, and transparency is not written. The
// rows are mirrored because the codec takes the top row first.
bool Image::EncodeJpeg(std::vector<std::uint8_t>& out) const {
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * 3;
    std::vector<std::uint8_t> bgr(rowBytes * static_cast<std::size_t>(height_));
    for (int y = 0; y < height_; ++y) {
        std::uint8_t* row = &bgr[static_cast<std::size_t>(height_ - 1 - y) * rowBytes];
        for (int x = 0; x < width_; ++x) {
            const RGBQuad q = GetPixelColor(x, y);
            row[3 * x] = q.blue;
            row[3 * x + 1] = q.green;
            row[3 * x + 2] = q.red;
        }
    }
    std::string error;
    return compat::jpeg::WriteImage(bgr.data(), width_, height_, jpegQuality_, out, error, xDpi_, yDpi_);
}

} // namespace compat::imaging
