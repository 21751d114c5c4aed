// JPEG pictures in the buffer layout of the annotation program: 3 bytes a pixel in the order blue, green,
// red, rows without padding, the top row first. Decoding and encoding work on bytes in memory; every
// failure of the codec comes back as false with its message, never as an exit of the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace compat::jpeg {

// Largest picture decoded: 32767 pixels a side and 2^26 pixels.
constexpr std::int64_t kMaxSide = 32767;
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;

struct Header {
    int width = 0;
    int height = 0;
    int components = 0; // 1 grey, 3 colour, 4 CMYK
    // Pixel density of the JFIF header: unit 0 gives only the aspect ratio, 1 dots an inch, 2 a centimetre.
    int densityUnit = 0;
    int xDensity = 0;
    int yDensity = 0;
};

// The picture's size from its header. False with a message for data that is not a JPEG picture, or for a
// picture larger than the limits above.
bool ReadHeader(const std::uint8_t* data, std::size_t size, Header& out, std::string& error);

// Decodes the whole picture into `bgr`, which holds `bufferSize` bytes and must hold width × height × 3 of
// the header. Grey and CMYK pictures become colour.
bool ReadImage(const std::uint8_t* data, std::size_t size, std::uint8_t* bgr, std::size_t bufferSize,
               std::string& error);

// Encodes width × height pixels of `bgr` at `quality` (1 to 100); a positive `xDpi` and `yDpi` are stored
// as the picture's density in dots an inch.
bool WriteImage(const std::uint8_t* bgr, int width, int height, int quality, std::vector<std::uint8_t>& out,
                std::string& error, int xDpi = 0, int yDpi = 0);

} // namespace compat::jpeg
