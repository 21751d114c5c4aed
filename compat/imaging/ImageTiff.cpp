// TIFF through libtiff: one page per image, 8 bits per sample, RGB or separated CMYK, contiguous or planar,
// with the images' resolutions in dots per inch. The file is made in memory.
#include <algorithm>
#include <cstring>

#include <tiffio.h>

#include "compat/imaging/Image.h"

namespace compat::imaging {
namespace {

// A growable byte buffer that libtiff writes into through its client procedures.
struct MemoryFile {
    std::vector<std::uint8_t>* bytes;
    std::uint64_t position = 0;
};

// The library reads back the directories it wrote when it links the next page.
tmsize_t ReadProc(thandle_t handle, void* data, tmsize_t size) {
    auto* f = static_cast<MemoryFile*>(handle);
    if (size < 0 || f->position >= f->bytes->size()) return 0;
    const std::uint64_t n =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(size), f->bytes->size() - f->position);
    std::memcpy(data, f->bytes->data() + f->position, static_cast<std::size_t>(n));
    f->position += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t WriteProc(thandle_t handle, void* data, tmsize_t size) {
    auto* f = static_cast<MemoryFile*>(handle);
    if (size < 0) return -1;
    const std::uint64_t end = f->position + static_cast<std::uint64_t>(size);
    if (end > f->bytes->size()) f->bytes->resize(static_cast<std::size_t>(end));
    std::memcpy(f->bytes->data() + f->position, data, static_cast<std::size_t>(size));
    f->position = end;
    return size;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    auto* f = static_cast<MemoryFile*>(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = f->position;
    else if (whence == SEEK_END)
        base = f->bytes->size();
    f->position = base + offset;
    return f->position;
}

int CloseProc(thandle_t) {
    return 0;
}

toff_t SizeProc(thandle_t handle) {
    return static_cast<MemoryFile*>(handle)->bytes->size();
}

int MapProc(thandle_t, void**, toff_t*) {
    return 0;
}

void UnmapProc(thandle_t, void*, toff_t) {}

// The samples of one row, top row first, in the page's photometric interpretation: RGB, or CMYK with the
// black taken out of the three colours.
void RowSamples(const Image& image, int row, bool cmyk, std::vector<std::uint8_t>& out) {
    const int y = image.GetHeight() - 1 - row;
    const int n = cmyk ? 4 : 3;
    out.resize(static_cast<std::size_t>(image.GetWidth()) * n);
    for (int x = 0; x < image.GetWidth(); ++x) {
        const RGBQuad q = image.GetPixelColor(x, y);
        std::uint8_t* p = &out[static_cast<std::size_t>(x) * n];
        if (!cmyk) {
            p[0] = q.red;
            p[1] = q.green;
            p[2] = q.blue;
            continue;
        }
        const int c = 255 - q.red, m = 255 - q.green, ye = 255 - q.blue;
        const int k = std::min(c, std::min(m, ye));
        p[0] = static_cast<std::uint8_t>(c - k);
        p[1] = static_cast<std::uint8_t>(m - k);
        p[2] = static_cast<std::uint8_t>(ye - k);
        p[3] = static_cast<std::uint8_t>(k);
    }
}

bool WritePage(TIFF* tif, const Image& image, int page, int pages) {
    const TiffOptions& o = image.GetTiffOptions();
    const bool cmyk = o.photometric == PHOTOMETRIC_SEPARATED;
    if (!cmyk && o.photometric != PHOTOMETRIC_RGB) return false;
    if (o.planar != PLANARCONFIG_CONTIG && o.planar != PLANARCONFIG_SEPARATE) return false;
    if (!TIFFIsCODECConfigured(static_cast<std::uint16_t>(o.compression))) return false;
    const std::uint16_t samples = cmyk ? 4 : 3;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(image.GetWidth()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(image.GetHeight()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, static_cast<std::uint16_t>(o.photometric));
    if (cmyk) TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, static_cast<std::uint16_t>(o.compression));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, static_cast<std::uint16_t>(o.planar));
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(image.GetXDpi()));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(image.GetYDpi()));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    if (pages > 1) {
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, static_cast<std::uint16_t>(page),
                     static_cast<std::uint16_t>(pages));
    }
    // Contiguous samples go row by row; separate planes one after the other, each with all its rows.
    std::vector<std::uint8_t> row, plane(static_cast<std::size_t>(image.GetWidth()));
    const int planes = o.planar == PLANARCONFIG_CONTIG ? 1 : samples;
    for (int s = 0; s < planes; ++s)
        for (int r = 0; r < image.GetHeight(); ++r) {
            RowSamples(image, r, cmyk, row);
            std::uint8_t* data = row.data();
            if (planes > 1) {
                for (int x = 0; x < image.GetWidth(); ++x)
                    plane[static_cast<std::size_t>(x)] =
                        row[static_cast<std::size_t>(x) * samples + static_cast<std::size_t>(s)];
                data = plane.data();
            }
            if (TIFFWriteScanline(tif, data, static_cast<std::uint32_t>(r), static_cast<std::uint16_t>(s)) <
                0)
                return false;
        }
    return TIFFWriteDirectory(tif) == 1;
}

void Quiet(const char*, const char*, va_list) {}

} // namespace

bool EncodeTiff(const std::vector<const Image*>& pages, std::vector<std::uint8_t>& out) {
    out.clear();
    // The library's messages would go to standard error; a failure is answered by the result.
    TIFFSetErrorHandler(&Quiet);
    TIFFSetWarningHandler(&Quiet);
    MemoryFile file{&out};
    TIFF* tif = TIFFClientOpen("memory", "w", &file, &ReadProc, &WriteProc, &SeekProc, &CloseProc, &SizeProc,
                               &MapProc, &UnmapProc);
    if (!tif) return false;
    bool ok = true;
    for (std::size_t i = 0; ok && i < pages.size(); ++i)
        ok = WritePage(tif, *pages[i], static_cast<int>(i), static_cast<int>(pages.size()));
    TIFFClose(tif);
    if (!ok) out.clear();
    return ok;
}

} // namespace compat::imaging
