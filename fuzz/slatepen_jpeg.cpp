// JPEG files of the annotation program's pictures: read into a DIB and, when small, written again.
#include <cstdint>

#include "compat/gdi/Dib.h"
#include "slatepen/DibImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    slatepen::Dib dib = slatepen::ReadJpeg(data, size, error);
    if (dib.empty()) return 0;
    compat::gdi::Bitmap pixels;
    if (!compat::gdi::DecodeDib(dib.data(), dib.size(), pixels, error)) return 0;
    if (static_cast<long>(pixels.Width()) * pixels.Height() <= 4096) {
        std::vector<std::uint8_t> file;
        slatepen::WriteJpeg(dib, 75, file, error);
    }
    return 0;
}
