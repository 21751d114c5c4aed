// Pictures from outside (background pictures, bitmap resources): BMP, PNG and JPEG decoding of arbitrary
// bytes, each format forced and recognised from the data.
#include <cstdint>

#include "compat/imaging/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (int format : {compat::imaging::kFormatUnknown, compat::imaging::kFormatBmp,
                       compat::imaging::kFormatPng, compat::imaging::kFormatJpg}) {
        compat::imaging::Image image;
        if (image.Decode(data, size, format)) {
            (void)image.GetPixelColor(image.GetWidth() - 1, image.GetHeight() - 1);
            std::vector<std::uint8_t> out;
            if (image.GetWidth() * static_cast<std::int64_t>(image.GetHeight()) < 4096)
                image.Encode(out, compat::imaging::kFormatBmp);
        }
    }
    return 0;
}
