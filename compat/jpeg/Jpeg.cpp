#include "compat/jpeg/Jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <jerror.h>
#include <jpeglib.h>

namespace compat::jpeg {
namespace {

// A progressive picture of more scans than this is refused: real encoders write about ten.
constexpr int kMaxScans = 1000;
// Working memory the decoder may take beyond the picture.
constexpr long kMaxWorkingMemory = 512L * 1024 * 1024;

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to the call
// that started the work, with the library's message kept.
struct ErrorTrap {
    jpeg_error_mgr manager;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
    bool decoding = false; // the pixels are being read
};

void OnError(j_common_ptr info) {
    ErrorTrap* trap = reinterpret_cast<ErrorTrap*>(info->err);
    (*info->err->format_message)(info, trap->message);
    std::longjmp(trap->jump, 1);
}

// Warnings are dropped, but for the end of the data while rows of a scan are still to come: the library
// would fill the rest of the picture from nothing. (The data may end within the last row of a scan: the
// decoder reads some bytes ahead, and a file may lack only its end marker.)
void OnWarning(j_common_ptr info, int level) {
    ErrorTrap* trap = reinterpret_cast<ErrorTrap*>(info->err);
    if (level >= 0 || info->err->msg_code != JWRN_JPEG_EOF || !trap->decoding || !info->is_decompressor)
        return;
    const auto* d = reinterpret_cast<j_decompress_ptr>(info);
    if (d->input_iMCU_row + 1 >= d->total_iMCU_rows) return;
    std::snprintf(trap->message, sizeof trap->message, "the picture's data ends before its last row");
    std::longjmp(trap->jump, 1);
}

// The library's error manager, reporting through the trap: fatal errors jump, warnings are dropped.
jpeg_error_mgr* TrapErrors(ErrorTrap& trap) {
    jpeg_error_mgr* manager = jpeg_std_error(&trap.manager);
    manager->error_exit = OnError;
    manager->emit_message = OnWarning;
    return manager;
}

void OnProgress(j_common_ptr info) {
    if (!info->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) {
        ErrorTrap* trap = reinterpret_cast<ErrorTrap*>(info->err);
        std::snprintf(trap->message, sizeof trap->message, "the picture has more than %d scans", kMaxScans);
        std::longjmp(trap->jump, 1);
    }
}

// Everything that owns memory lives in one block made before setjmp, so that a jump out of the library
// skips no destructor.
struct Decoder {
    jpeg_decompress_struct info;
    ErrorTrap trap;
    std::vector<std::uint8_t> row;
};

void Prepare(Decoder& d, const std::uint8_t* data, std::size_t size) {
    jpeg_create_decompress(&d.info);
    d.info.mem->max_memory_to_use = kMaxWorkingMemory;
    d.trap.progress.progress_monitor = OnProgress;
    d.info.progress = &d.trap.progress;
    jpeg_mem_src(&d.info, data, static_cast<unsigned long>(size));
}

bool SizeAllowed(const jpeg_decompress_struct& info, std::string& error) {
    const std::int64_t w = info.image_width, h = info.image_height;
    if (w <= 0 || h <= 0) {
        error = "the picture has no pixels";
        return false;
    }
    if (w > kMaxSide || h > kMaxSide || w * h > kMaxPixels) {
        error = "the picture of " + std::to_string(w) + " x " + std::to_string(h) + " pixels is too large";
        return false;
    }
    return true;
}

// Huffman codes are at least one bit long, and every 8 x 8 block of every component carries at least one
// code, so a picture needs at least a bit per block of its smallest component. (Arithmetic coding can take
// less.)
bool DataCanHold(const jpeg_decompress_struct& info, std::size_t size, std::string& error) {
    if (info.arith_code || info.num_components <= 0) return true;
    std::uint64_t blocks = UINT64_MAX;
    for (int c = 0; c < info.num_components; ++c)
        blocks = std::min<std::uint64_t>(blocks, std::uint64_t{info.comp_info[c].width_in_blocks} *
                                                     info.comp_info[c].height_in_blocks);
    if (blocks / 8 <= size) return true;
    error = "the picture of " + std::to_string(info.image_width) + " x " + std::to_string(info.image_height) +
            " pixels cannot be held in " + std::to_string(size) + " bytes";
    return false;
}

// Reads the header, and with `bgr` the whole picture too.
bool Decode(const std::uint8_t* data, std::size_t size, Header& header, std::uint8_t* bgr,
            std::size_t bufferSize, std::string& error) {
    if (!data || size == 0) {
        error = "the file is empty";
        return false;
    }
    const auto d = std::make_unique<Decoder>();
    // The error manager first; the rest only once the jump target is set (libjpeg reports an empty buffer
    // from jpeg_mem_src already).
    d->info.err = TrapErrors(d->trap);
    if (setjmp(d->trap.jump)) {
        error = d->trap.message;
        jpeg_destroy_decompress(&d->info);
        return false;
    }
    Prepare(*d, data, size);
    jpeg_decompress_struct& info = d->info;
    jpeg_read_header(&info, TRUE);
    if (!SizeAllowed(info, error) || !DataCanHold(info, size, error)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    header = {static_cast<int>(info.image_width),
              static_cast<int>(info.image_height),
              info.num_components,
              info.density_unit,
              info.X_density,
              info.Y_density};
    if (!bgr) {
        jpeg_destroy_decompress(&info);
        return true;
    }
    const std::uint64_t rowBytes = std::uint64_t{info.image_width} * 3;
    if (rowBytes * info.image_height > bufferSize) {
        error = "the buffer is too small for the picture";
        jpeg_destroy_decompress(&info);
        return false;
    }
    // CMYK pictures are decoded as they are stored and turned into colour here; everything else the
    // library delivers as blue, green, red.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    d->trap.decoding = true;
    jpeg_start_decompress(&info);
    const bool inverted = info.saw_Adobe_marker;
    d->row.resize(static_cast<std::size_t>(info.output_width) * info.output_components);
    while (info.output_scanline < info.output_height) {
        std::uint8_t* target = bgr + rowBytes * info.output_scanline;
        JSAMPROW rows[1] = {cmyk ? d->row.data() : target};
        jpeg_read_scanlines(&info, rows, 1);
        if (!cmyk) continue;
        for (std::uint64_t x = 0; x < info.output_width; ++x) {
            const std::uint8_t* p = &d->row[x * 4];
            int c = p[0], m = p[1], y = p[2], k = p[3];
            if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
            target[3 * x] = static_cast<std::uint8_t>(y * k / 255);
            target[3 * x + 1] = static_cast<std::uint8_t>(m * k / 255);
            target[3 * x + 2] = static_cast<std::uint8_t>(c * k / 255);
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

bool ReadHeader(const std::uint8_t* data, std::size_t size, Header& out, std::string& error) {
    return Decode(data, size, out, nullptr, 0, error);
}

bool ReadImage(const std::uint8_t* data, std::size_t size, std::uint8_t* bgr, std::size_t bufferSize,
               std::string& error) {
    Header header;
    if (!bgr) {
        error = "there is no buffer for the picture";
        return false;
    }
    return Decode(data, size, header, bgr, bufferSize, error);
}

bool WriteImage(const std::uint8_t* bgr, int width, int height, int quality, std::vector<std::uint8_t>& out,
                std::string& error, int xDpi, int yDpi) {
    if (!bgr || width <= 0 || height <= 0 || width > 65500 || height > 65500) {
        error = "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels cannot be written as JPEG";
        return false;
    }
    struct Encoder {
        jpeg_compress_struct info;
        ErrorTrap trap;
        unsigned char* memory = nullptr;
        unsigned long memorySize = 0;
    };
    const auto e = std::make_unique<Encoder>();
    jpeg_compress_struct& info = e->info;
    info.err = TrapErrors(e->trap);
    if (setjmp(e->trap.jump)) {
        error = e->trap.message;
        jpeg_destroy_compress(&info);
        std::free(e->memory);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &e->memory, &e->memorySize);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
    // High qualities keep the colour at full resolution: drawn lines of colour keep their edges.
    if (quality >= 90)
        for (int i = 0; i < info.num_components; ++i)
            info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
    if (xDpi > 0 && yDpi > 0) {
        info.density_unit = 1;
        info.X_density = static_cast<UINT16>(std::min(xDpi, 65535));
        info.Y_density = static_cast<UINT16>(std::min(yDpi, 65535));
    }
    jpeg_start_compress(&info, TRUE);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {const_cast<std::uint8_t*>(bgr + rowBytes * info.next_scanline)};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    out.assign(e->memory, e->memory + e->memorySize);
    std::free(e->memory);
    return true;
}

} // namespace compat::jpeg
