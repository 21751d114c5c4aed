/*
 * Converts pictures between BMP files, JPEG files, bitmaps and device-independent bitmaps (DIBs),
 * each held as one byte vector of header, colour table and pixels. Loading picks a reader by file
 * extension, and the resulting DIB goes through Attach, which takes the size fields from its
 * header. Saving encodes the DIB into a byte vector before the target file is touched. The readers
 * report failure by an empty DIB, and the writers fill in the image size field of the DIB they are
 * given. The object's size fields, bounds and palette describe hDib and are changed together with
 * it.
 */
#include "slatepen/DibImage.h"

#include <algorithm>

#include "compat/gdi/Dib.h"
#include "compat/jpeg/Jpeg.h"
#include "slatepen/Files.h"

namespace slatepen {

using compat::gdi::DibLayout;
using compat::gdi::ReadLe16;
using compat::gdi::ReadLe32;
using compat::gdi::WriteLe16;
using compat::gdi::WriteLe32;

namespace {

// The signature, file size, reserved fields and pixel offset that stand before the DIB in a BMP
// file.
constexpr std::uint32_t kFileHeaderSize = 14;
// A picture file larger than this is refused before it is read.
constexpr std::uint64_t kMaxPictureFileBytes = 512ull << 20;

// Drops the error text, as the query functions below answer a DIB that is empty or malformed with
// 0 or no palette.
bool Layout(const Dib& dib, DibLayout& out) {
    std::string error;
    return !dib.empty() && compat::gdi::DescribeDib(dib.data(), dib.size(), out, error);
}

// The first fields of a 40-byte information header, at the start of `dib`; the rest stay as they are.
void WriteInfoHeader(std::uint8_t* dib, std::uint32_t width, std::uint32_t height, int bitsPerPixel) {
    WriteLe32(dib, compat::gdi::kInfoHeaderSize);
    WriteLe32(dib + 4, width);
    WriteLe32(dib + 8, height);
    WriteLe16(dib + 12, 1);
    WriteLe16(dib + 14, static_cast<std::uint16_t>(bitsPerPixel));
}

// Lets a reader set its message and return the empty DIB that stands for failure in one statement.
Dib Refuse(std::string& error, std::string message) {
    error = std::move(message);
    return {};
}

} // namespace

// ---- The DIB functions ----

int DIBWidth(const Dib& dib) {
    DibLayout d;
    return Layout(dib, d) ? static_cast<int>(d.width) : 0;
}

int DIBHeight(const Dib& dib) {
    DibLayout d;
    return Layout(dib, d) ? static_cast<int>(d.height) : 0;
}

int DIBNumColors(const Dib& dib) {
    DibLayout d;
    return Layout(dib, d) ? static_cast<int>(d.colors) : 0;
}

// Counts the bytes between header and pixels: with 256 entries of 4 bytes after a 40-byte header,
// 1064 - 40 = 1024.
int PaletteSize(const Dib& dib) {
    DibLayout d;
    return Layout(dib, d) ? static_cast<int>(d.bitsOffset - d.headerSize) : 0;
}

// Because the header comes first, 0 cannot be a real pixel offset and serves as the failure value.
std::size_t FindDIBBits(const Dib& dib) {
    DibLayout d;
    return Layout(dib, d) ? static_cast<std::size_t>(d.bitsOffset) : 0;
}

// No value means the DIB is malformed; a palette without colours means a valid DIB that has no
// colour table.
std::optional<DibPalette> CreateDIBPalette(const Dib& dib) {
    DibLayout d;
    if (!Layout(dib, d)) return std::nullopt;
    DibPalette palette;
    if (d.colors == 0) return palette; // a true-colour screen needs none
    // Entries after the old core header have 3 bytes, later ones 4. Both begin with blue, green
    // and red, hence the reversed indexes below.
    const std::size_t entry = d.core ? 3 : 4;
    for (std::uint32_t i = 0; i < d.colors; ++i) {
        const std::uint8_t* e = dib.data() + d.tableOffset + i * entry;
        palette.colors.push_back(compat::gdi::MakeColor(e[2], e[1], e[0]));
    }
    return palette;
}

Dib BitmapToDIB(const compat::gdi::Bitmap& bitmap) {
    if (bitmap.IsEmpty()) return {};
    return compat::gdi::EncodeDib24(bitmap);
}

int PaintDIB(compat::gdi::DeviceContext& dc, const compat::gdi::Rect& destination, const Dib& dib,
             const compat::gdi::Rect& source) {
    if (dib.empty()) return 0;
    return dc.StretchDIBits(destination, source, dib.data(), dib.size());
}

// ---- BMP ----

Dib ReadBmp(const std::uint8_t* file, std::size_t size, std::string& error) {
    // This check also covers the read of the pixel offset at bytes 10 to 13.
    if (size < kFileHeaderSize) return Refuse(error, "the file is too short for a BMP file");
    if (file[0] != 'B' || file[1] != 'M') return Refuse(error, "the file is not a BMP file");
    const std::uint64_t offset = ReadLe32(file + 10);
    const std::uint8_t* dib = file + kFileHeaderSize;
    const std::size_t dibSize = size - kFileHeaderSize;
    DibLayout d;
    if (!compat::gdi::DescribeDib(dib, dibSize, d, error, false)) return {};
    // The pixels lie where the file header says; an offset of 0 puts them right after the colour table.
    const std::uint64_t natural = kFileHeaderSize + d.bitsOffset;
    const std::uint64_t pixels = offset == 0 ? natural : offset;
    // A larger offset than the natural one is accepted. With a 1024-byte table the natural offset
    // is 14 + 1064 = 1078.
    if (pixels < natural) return Refuse(error, "the pixel offset points into the header");
    if (pixels > size) return Refuse(error, "the pixel offset lies beyond the end of the file");
    std::uint64_t imageBytes = d.imageBytes;
    if (d.compression == compat::gdi::BI_RLE8 || d.compression == compat::gdi::BI_RLE4) {
        // The size of run-length data does not follow from width and height. It is taken from the
        // header, or, where that is 0 or the header is too short to have the field, as all the
        // bytes up to the end of the file.
        const std::uint32_t declared = d.headerSize >= 40 ? ReadLe32(dib + 20) : 0;
        imageBytes = declared != 0 ? declared : size - pixels;
    }
    // The subtraction cannot wrap, since pixels was found to be at most size.
    if (imageBytes > size - pixels) return Refuse(error, "the pixels are cut short");
    // Joins the table and the pixels without a gap: with an offset of 1100 and a natural 1078, the
    // 22 bytes between are left out.
    Dib out(dib, dib + d.bitsOffset);
    out.insert(out.end(), file + pixels, file + pixels + imageBytes);
    DibLayout check;
    // The joined DIB is checked again, now with its pixels in place, before a caller gets it.
    if (!compat::gdi::DescribeDib(out.data(), out.size(), check, error)) return {};
    return out;
}

bool WriteBmp(Dib& dib, std::vector<std::uint8_t>& file, std::string& error) {
    DibLayout d;
    if (!compat::gdi::DescribeDib(dib.data(), dib.size(), d, error)) return false;
    if (d.headerSize != compat::gdi::kInfoHeaderSize) {
        error = "only pictures with an information header of 40 bytes are written as BMP";
        return false;
    }
    const bool rle = d.compression == compat::gdi::BI_RLE8 || d.compression == compat::gdi::BI_RLE4;
    const std::uint64_t image = rle ? d.imageBytes : d.rowBytes * static_cast<std::uint64_t>(d.height);
    // An uncompressed DIB may carry 0 here, so the size worked out above is stored; run-length
    // data keeps its own.
    if (!rle) WriteLe32(dib.data() + 20, static_cast<std::uint32_t>(image));
    const std::uint64_t table = d.bitsOffset - d.headerSize;
    const std::uint64_t total = kFileHeaderSize + d.bitsOffset + image;
    // The file header stores the total size in 32 bits.
    if (total > 0xFFFFFFFFull) {
        error = "the picture is too large for a BMP file";
        return false;
    }
    file.assign(kFileHeaderSize, 0);
    file[0] = 'B';
    file[1] = 'M';
    WriteLe32(file.data() + 2, static_cast<std::uint32_t>(total));
    WriteLe32(file.data() + 10, static_cast<std::uint32_t>(kFileHeaderSize + d.headerSize + table));
    // Copies up to the last pixel byte, so spare bytes at the end of the DIB, such as those Create
    // adds to a 24-bit picture, stay out of the file.
    file.insert(file.end(), dib.begin(), dib.begin() + static_cast<std::ptrdiff_t>(d.bitsOffset + image));
    return true;
}

// ---- JPEG ----

Dib ReadJpeg(const std::uint8_t* file, std::size_t size, std::string& error) {
    compat::jpeg::Header header;
    if (!compat::jpeg::ReadHeader(file, size, header, error)) return {};
    const std::uint64_t w = static_cast<std::uint64_t>(header.width),
                        h = static_cast<std::uint64_t>(header.height);
    std::vector<std::uint8_t> pixels(w * h * 3);
    if (!compat::jpeg::ReadImage(file, size, pixels.data(), pixels.size(), error)) return {};
    // Pads a row to a multiple of 4 bytes: width 5 gives 15 + 1 = 16, and width 6 gives 18 + 2 =
    // 20.
    const std::uint64_t stride = 3 * w + (w % 4);
    Dib dib(compat::gdi::kInfoHeaderSize + stride * h, 0);
    WriteInfoHeader(dib.data(), static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), 24);
    // JPEG rows run from the top and DIB rows from the bottom, so row 0 goes to the last place, h
    // - 1.
    for (std::uint64_t r = 0; r < h; ++r)
        std::copy_n(pixels.data() + r * 3 * w, 3 * w,
                    dib.data() + compat::gdi::kInfoHeaderSize + (h - 1 - r) * stride);
    return dib;
}

bool WriteJpeg(Dib& dib, int quality, std::vector<std::uint8_t>& file, std::string& error) {
    DibLayout d;
    if (!compat::gdi::DescribeDib(dib.data(), dib.size(), d, error)) return false;
    // The copy below moves three bytes per pixel and would misread other depths or compressed
    // data.
    if (d.headerSize != compat::gdi::kInfoHeaderSize || d.bitCount != 24 ||
        d.compression != compat::gdi::BI_RGB) {
        error = "only pictures of 24 bits per pixel are written as JPEG";
        return false;
    }
    WriteLe32(dib.data() + 20, static_cast<std::uint32_t>(d.rowBytes * d.height));
    const std::uint64_t w = static_cast<std::uint64_t>(d.width), h = static_cast<std::uint64_t>(d.height);
    std::vector<std::uint8_t> pixels(w * h * 3);
    for (std::uint64_t r = 0; r < h; ++r) {
        // A bottom-up DIB of height 100 supplies row 99 first. Copying 3 * w bytes leaves the row
        // padding behind.
        const std::uint64_t row = d.topDown ? r : h - 1 - r;
        std::copy_n(dib.data() + d.bitsOffset + row * d.rowBytes, 3 * w, pixels.data() + r * 3 * w);
    }
    return compat::jpeg::WriteImage(pixels.data(), static_cast<int>(w), static_cast<int>(h), quality, file,
                                    error);
}

// ---- The picture object ----

void CDibImage::Clear() {
    hDib.clear();
    palette.reset();
    width = height = rowBytes = bitsPerPixel = 0;
    bounds.reset();
}

void CDibImage::Free() {
    Clear();
}

// The old picture is released before the arguments are checked, so a refused size or depth leaves
// the object empty.
bool CDibImage::Create(int w, int h, int bits) {
    Free();
    if (w <= 0 || h <= 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return false;
    palette = DibPalette{true, {}};
    width = w;
    height = h;
    bitsPerPixel = bits;
    // Rows are rounded up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, which take 4
    // units or 16 bytes.
    rowBytes = (w * bits + 31) / 32 * 4;
    bounds = std::make_unique<CDibRect>(w, h);
    const std::uint32_t colors = bits <= 8 ? 1u << bits : 0;
    // Room for the 40-byte header and the pixel rows, with 4 bytes over; the zero fill makes a
    // 24-bit picture black.
    hDib.assign(static_cast<std::size_t>(h) * static_cast<std::size_t>(rowBytes) + 44, 0);
    WriteInfoHeader(hDib.data(), static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), bits);
    WriteLe32(hDib.data() + 32, colors);
    WriteLe32(hDib.data() + 36, colors);
    return true;
}

// The old picture is gone even when the new DIB is refused. The layout is read before the move and
// holds plain numbers, so it can still be used afterwards.
bool CDibImage::Attach(Dib dib) {
    Free();
    DibLayout d;
    if (!Layout(dib, d)) return false;
    hDib = std::move(dib);
    width = static_cast<int>(d.width);
    height = static_cast<int>(d.height);
    bitsPerPixel = d.bitCount;
    rowBytes = static_cast<int>(d.rowBytes);
    bounds = std::make_unique<CDibRect>(width, height);
    palette = CreateDIBPalette(hDib);
    return true;
}

// An empty bitmap leaves the present picture in place, which OnSavePicture depends on.
void CDibImage::SetFromBitmap(const compat::gdi::Bitmap& bitmap) {
    Dib dib = BitmapToDIB(bitmap);
    if (!dib.empty()) Attach(std::move(dib));
}

// The extension alone selects the reader. An unsupported one fails with an empty error, which
// callers can tell from a failed read; up to the final Attach a failure keeps the old picture.
bool CDibImage::LoadFile(const std::u16string& path, std::string& error) {
    error.clear();
    const std::u16string ext = LowerExtension(path);
    const bool bmp = ext == u".bmp" || ext == u".dib", jpeg = ext == u".jpg" || ext == u".jpeg";
    if (!bmp && !jpeg) return false;
    std::vector<std::uint8_t> bytes;
    switch (ReadFileBytes(path, kMaxPictureFileBytes, true, bytes)) {
    case FileResult::Ok:
        break;
    case FileResult::TooLarge:
        error = "the file is too large for a picture";
        return false;
    case FileResult::Missing:
        error = "the file does not exist";
        return false;
    default:
        error = "the file cannot be read";
        return false;
    }
    Dib dib = bmp ? ReadBmp(bytes.data(), bytes.size(), error) : ReadJpeg(bytes.data(), bytes.size(), error);
    if (dib.empty()) return false;
    return Attach(std::move(dib));
}

// An empty picture or an unsupported extension fails without a message, and an encoding error
// returns before the target file is opened.
bool CDibImage::SaveFile(const std::u16string& path, std::string& error) {
    error.clear();
    if (hDib.empty()) return false;
    const std::u16string ext = LowerExtension(path);
    std::vector<std::uint8_t> bytes;
    if (ext == u".bmp" || ext == u".dib") {
        if (!WriteBmp(hDib, bytes, error)) return false;
    } else if (ext == u".jpg" || ext == u".jpeg") {
        if (!WriteJpeg(hDib, 100, bytes, error)) return false;
    } else {
        return false;
    }
    // Checked and encoded first, then written beside the target and put in its place.
    switch (WriteFileReplacing(path, bytes.data(), bytes.size())) {
    case FileResult::Ok:
        return true;
    case FileResult::CannotCreate:
        error = "the file cannot be created";
        return false;
    default:
        error = "the file cannot be written";
        return false;
    }
}

int CDibImage::Paint(compat::gdi::DeviceContext& dc, const compat::gdi::Rect* destination,
                     const compat::gdi::Rect* source) {
    // A missing rectangle stands for the whole picture, so with neither given it is painted at its
    // own size from the origin.
    const compat::gdi::Rect whole{0, 0, width, height};
    return PaintDIB(dc, destination ? *destination : whole, hDib, source ? *source : whole);
}

} // namespace slatepen
