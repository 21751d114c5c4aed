// Pictures as packed device-independent bitmaps (compat/gdi/Dib.h) in memory: the picture object, the DIB
// functions, and the BMP and JPEG files they are read from and written to. A DIB here is a byte vector;
// an empty one is none.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compat/gdi/Gdi.h"

namespace slatepen {

using Dib = std::vector<std::uint8_t>;

// A logical palette: the colours of a DIB's colour table, or the halftone palette of the screen.
struct DibPalette {
    bool halftone = false;
    std::vector<compat::gdi::Color> colors;
};

// The picture's rectangle (0, 0, width, height).
class CDibRect {
public:
    CDibRect(int width, int height) : rect{0, 0, width, height} {}
    virtual ~CDibRect() = default;
    virtual bool HitTest(compat::gdi::Point p) const {
        return p.x >= rect.left && p.x < rect.right && p.y >= rect.top && p.y < rect.bottom;
    }
    virtual compat::gdi::Rect CopyOut() const { return rect; }
    virtual std::unique_ptr<CDibRect> Clone() const { return std::make_unique<CDibRect>(*this); }
    compat::gdi::Rect rect;
};

class CDibImage {
public:
    CDibImage() = default;
    CDibImage(const CDibImage&) = delete;
    CDibImage& operator=(const CDibImage&) = delete;

    void Clear();
    void Free();
    bool Create(int width, int height, int bitsPerPixel);
    bool Attach(Dib dib);
    void SetFromBitmap(const compat::gdi::Bitmap& bitmap);
    // By the extension, in any case: ".bmp" and ".dib" are BMP files, ".jpg" and ".jpeg" JPEG files; any
    // other extension fails with an empty `error`. Otherwise a failure leaves its reason in `error`.
    bool LoadFile(const std::u16string& path, std::string& error);
    bool SaveFile(const std::u16string& path, std::string& error);
    // Paints the picture, from `source` (default: all of it) to `destination` (default: its own size).
    int Paint(compat::gdi::DeviceContext& dc, const compat::gdi::Rect* destination = nullptr,
              const compat::gdi::Rect* source = nullptr);

    Dib hDib;
    std::optional<DibPalette> palette;
    int width = 0;
    int height = 0;
    int rowBytes = 0;
    int bitsPerPixel = 0;
    std::unique_ptr<CDibRect> bounds;
};

// The DIB functions. Each takes a DIB that DescribeDib accepts; for another they answer 0 or none.
int DIBWidth(const Dib& dib);
int DIBHeight(const Dib& dib);
int DIBNumColors(const Dib& dib);
// Bytes of the colour table (and the colour masks that go with it).
int PaletteSize(const Dib& dib);
// The offset of the pixels.
std::size_t FindDIBBits(const Dib& dib);
std::optional<DibPalette> CreateDIBPalette(const Dib& dib);
// A 24-bit DIB of the bitmap (32-bit pixels round up to 24 bits).
Dib BitmapToDIB(const compat::gdi::Bitmap& bitmap);
int PaintDIB(compat::gdi::DeviceContext& dc, const compat::gdi::Rect& destination, const Dib& dib,
             const compat::gdi::Rect& source);

// BMP files: a 14-byte file header before the DIB. ReadBmp takes core and info headers of 12, 40, 52, 56,
// 108 and 124 bytes and the pixels where the file header's offset says; every size is checked against the
// file. WriteBmp writes DIBs with a 40-byte header only.
Dib ReadBmp(const std::uint8_t* file, std::size_t size, std::string& error);
bool WriteBmp(Dib& dib, std::vector<std::uint8_t>& file, std::string& error);
// JPEG files: decoded to a 24-bit DIB; only 24-bit uncompressed DIBs are written.
Dib ReadJpeg(const std::uint8_t* file, std::size_t size, std::string& error);
bool WriteJpeg(Dib& dib, int quality, std::vector<std::uint8_t>& file, std::string& error);

} // namespace slatepen
