// BMP files of the annotation program's pictures: read, decoded to pixels, written again and drawn scaled
// onto a small bitmap.
#include <cstdint>

#include "compat/gdi/Dib.h"
#include "slatepen/DibImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    slatepen::Dib dib = slatepen::ReadBmp(data, size, error);
    if (dib.empty()) return 0;
    compat::gdi::Bitmap pixels;
    if (!compat::gdi::DecodeDib(dib.data(), dib.size(), pixels, error)) return 0;
    std::vector<std::uint8_t> file;
    slatepen::WriteBmp(dib, file, error);
    compat::gdi::Bitmap small(8, 8);
    compat::gdi::DeviceContext dc(&small);
    dc.StretchDIBits({0, 0, 8, 8}, {0, 0, pixels.Width(), pixels.Height()}, dib.data(), dib.size());
    return 0;
}
