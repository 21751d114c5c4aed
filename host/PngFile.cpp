/*
 * Writes a picture to a PNG file so that the target is replaced only after the whole file was
 * written and closed. WritePng checks the picture, obtains a temporary file, lets WriteImage
 * encode into it through libpng, and then commits it over the target. The row buffer is made by
 * WritePng and lent to WriteImage, because a libpng error jumps out without running destructors.
 */
#include "host/PngFile.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "compat/fs/Fs.h"
#include "compat/text/Text.h"

namespace host {
namespace {

// libpng reports errors by a jump back here; nothing that lives on this frame changes after the jump point.
bool WriteImage(std::FILE* out, const compat::com::MemoryImage& image, std::vector<png_byte>& row) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // The order matters: without an info struct no jump point is set. A later libpng error returns
    // here with a nonzero value, and both cases free what exists.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::int32_t y = 0; y < image.height; ++y) {
        for (std::int32_t x = 0; x < image.width; ++x) {
            // The index is computed in size_t, since width times height may exceed 32 bits.
            const std::uint32_t p = image.pixels[static_cast<std::size_t>(y) * image.width + x];
            png_byte* px = &row[static_cast<std::size_t>(x) * 4];
            // PNG wants the bytes as red, green, blue, alpha: 0x80FF4020 is stored as FF 40 20 80.
            // Shifts make this independent of the machine's byte order.
            px[0] = static_cast<png_byte>(p >> 16);
            px[1] = static_cast<png_byte>(p >> 8);
            px[2] = static_cast<png_byte>(p);
            px[3] = static_cast<png_byte>(p >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool WritePng(const std::string& path, const compat::com::MemoryImage& image, std::string& error) {
    // WriteImage indexes the pixels by width and height without checks of its own, so the count
    // must match exactly.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
        error = "the picture has no pixels";
        return false;
    }
    compat::fs::File temp;
    std::u16string tempPath, target;
    if (const int err =
            compat::fs::CreateReplacementFile(compat::text::FromUtf8(path), temp, tempPath, target)) {
        error = "cannot write beside " + path + " (error " + std::to_string(err) + ")";
        return false;
    }
    // Only the name is needed from here on, as libpng writes through a stdio stream opened on it.
    temp.Close();
    const std::string native = compat::fs::ToNativePath(tempPath);
    std::FILE* out = std::fopen(native.c_str(), "wb");
    if (!out) {
        error = "cannot write " + native + ": " + std::strerror(errno);
        compat::fs::DeleteFile(tempPath);
        return false;
    }
    std::vector<png_byte> row(static_cast<std::size_t>(image.width) * 4);
    const bool written = WriteImage(out, image, row);
    // The file is closed even after a failed write, and the result counts: buffered bytes may
    // reach the disk only now, so a full disk can show up here first.
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) compat::fs::DeleteFile(tempPath);
    // The commit comes last in the condition, so a failed write or close never touches the target.
    if (!written || !closed || compat::fs::CommitReplacementFile(tempPath, target) != 0) {
        error = "cannot write the PNG file " + path;
        return false;
    }
    return true;
}

} // namespace host
