// The imaging kit's image: a raster with an optional palette, a transparent index or colour and a
// resolution, decoded from and encoded to picture formats by format code. Rows are kept bottom-up as the
// kit numbers them: row 0 is the bottom row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace compat::gdi {
class Bitmap;
}

namespace compat::imaging {

// Format codes of the kit. Code 10 (metafiles) is drawn by the picture code, not encoded here.
enum Format : int {
    kFormatUnknown = 0,
    kFormatBmp = 1,
    kFormatGif = 2,
    kFormatJpg = 3,
    kFormatPng = 4,
    kFormatIco = 5,
    kFormatTif = 6,
    kFormatTga = 7,
    kFormatPcx = 8,
    kFormatWbmp = 9,
    kFormatWmf = 10,
    kFormatJp2 = 11, // JPEG 2000 in its file container
    kFormatJpc = 12, // a bare JPEG 2000 code stream
    kFormatPgx = 13,
    kFormatPnm = 14,
    kFormatRas = 15,
};

// How a TIFF is written: compression as TIFF numbers it (1 none), photometric interpretation (2 RGB, 5
// separated CMYK) and planar configuration (1 contiguous, 2 separate planes).
struct TiffOptions {
    int compression = 1;
    int photometric = 2;
    int planar = 1;
    bool operator==(const TiffOptions&) const = default;
};

// How several frames are written as one GIF: a comment, the loop count (0 or less: for ever) and the
// disposal method of every frame (2: the area is restored to the background).
struct GifOptions {
    std::string comment;
    int loops = 0;
    int disposal = 2;
    bool localColorTables = false;
};

struct RGBQuad {
    std::uint8_t blue = 0, green = 0, red = 0, alpha = 0;
    bool operator==(const RGBQuad&) const = default;
};

// Largest picture accepted from a file: 2^26 pixels and 65535 pixels a side.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;
constexpr int kMaxSide = 65535;

class Image {
public:
    Image() = default;
    // A blank image; bpp 1, 4 or 8 makes a palette of that many entries (grey ramp), 24 or 32 a true-colour
    // image. False (and an invalid image) for a bad size.
    bool Create(int width, int height, int bpp);
    void Destroy() { *this = Image(); }
    bool IsValid() const { return width_ > 0 && height_ > 0; }

    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    int GetBpp() const { return bpp_; }
    bool HasPalette() const { return !palette_.empty(); }
    const std::vector<RGBQuad>& GetPalette() const { return palette_; }
    void SetPalette(std::vector<RGBQuad> palette);

    // Pixel access; y = 0 is the bottom row. Outside the image: a zero colour and nothing written.
    RGBQuad GetPixelColor(int x, int y) const;
    void SetPixelColor(int x, int y, RGBQuad colour);
    // The palette index of a pixel (paletted images), else 0.
    std::uint8_t GetPixelIndex(int x, int y) const;
    void SetPixelIndex(int x, int y, std::uint8_t index);

    // Transparency: an index into the palette (-1 none) and a transparent colour.
    int GetTransIndex() const { return transIndex_; }
    void SetTransIndex(int index) { transIndex_ = index; }
    RGBQuad GetTransColor() const { return transColor_; }
    void SetTransColor(RGBQuad colour) { transColor_ = colour; }
    bool IsTransparent() const { return transIndex_ >= 0; }

    int GetXDpi() const { return xDpi_; }
    int GetYDpi() const { return yDpi_; }
    void SetXDpi(int dpi) { xDpi_ = dpi; }
    void SetYDpi(int dpi) { yDpi_ = dpi; }

    // Keeps the part from (left, bottom) to (right, top) exclusive in kit coordinates; false when empty.
    bool Crop(int left, int bottom, int right, int top);
    // Makes the image an 8-bit image of the given palette (at most 256 entries): every pixel takes the
    // nearest entry, without error diffusion. The transparent index is dropped.
    bool ReduceToPalette(const std::vector<RGBQuad>& palette);
    // The image as a packed device-independent bitmap: a 40-byte header, the colour table (paletted images)
    // and the rows bottom-up, each padded to 4 bytes; 24 bits per pixel for true colour.
    std::vector<std::uint8_t> ToPackedDib() const;

    // Decoding of outside bytes; false (and the image unchanged) for data that is not a valid picture of the
    // format, or whose header declares more pixels than `maxPixels` (refused before anything is decoded).
    // kFormatUnknown recognises the format from the first bytes.
    bool Decode(const std::uint8_t* data, std::size_t size, int format, std::int64_t maxPixels = kMaxPixels);
    bool Load(const std::string& nativePath, int format, std::int64_t maxPixels = kMaxPixels);
    // Encoding; quality is the JPEG quality (1 to 100).
    bool Encode(std::vector<std::uint8_t>& out, int format) const;
    bool Save(const std::string& nativePath, int format) const;
    void SetJpegQuality(int quality) { jpegQuality_ = quality; }
    int GetJpegQuality() const { return jpegQuality_; }
    void SetTiffOptions(const TiffOptions& options) { tiff_ = options; }
    const TiffOptions& GetTiffOptions() const { return tiff_; }
    // The delay of a frame of an animation, in hundredths of a second.
    void SetFrameDelay(int hundredths) { frameDelay_ = hundredths; }
    int GetFrameDelay() const { return frameDelay_; }

    // Several frames as one file: an animated GIF (every frame paletted, 8 bits at most) or a TIFF of
    // pages. False for another format, no frames, or a frame the format cannot hold.
    static bool EncodeFrames(const std::vector<const Image*>& frames, int format, const GifOptions& gif,
                             std::vector<std::uint8_t>& out);

    // From and to the drawing layer's top-down bitmaps (true colour).
    bool CreateFromBitmap(const compat::gdi::Bitmap& bitmap);
    void ToBitmap(compat::gdi::Bitmap& out) const;

    // The format code of a file extension of the kit's encoders (any case); kFormatUnknown otherwise.
    static int FormatFromExtension(const std::string& extension);

private:
    std::size_t Offset(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
    }
    bool DecodeBmp(const std::uint8_t* data, std::size_t size, std::int64_t maxPixels);
    bool DecodePng(const std::uint8_t* data, std::size_t size, std::int64_t maxPixels);
    bool DecodeJpeg(const std::uint8_t* data, std::size_t size, std::int64_t maxPixels);
    bool EncodeBmp(std::vector<std::uint8_t>& out) const;
    bool EncodePng(std::vector<std::uint8_t>& out) const;
    bool EncodeJpeg(std::vector<std::uint8_t>& out) const;

    int width_ = 0;
    int height_ = 0;
    int bpp_ = 0;
    std::vector<RGBQuad> pixels_;       // true colour, bottom-up
    std::vector<std::uint8_t> indices_; // paletted, bottom-up
    std::vector<RGBQuad> palette_;
    int transIndex_ = -1;
    RGBQuad transColor_;
    int xDpi_ = 96;
    int yDpi_ = 96;
    int jpegQuality_ = 90;
    TiffOptions tiff_;
    int frameDelay_ = 0;
};

// The encoders of the formats beyond BMP, PNG and JPEG (compat/imaging/Image*.cpp).
bool EncodeTiff(const std::vector<const Image*>& pages, std::vector<std::uint8_t>& out);
bool EncodeGif(const std::vector<const Image*>& frames, const GifOptions& options,
               std::vector<std::uint8_t>& out);
bool EncodeJpeg2000(const Image& image, bool container, std::vector<std::uint8_t>& out);
bool EncodeIco(const Image& image, std::vector<std::uint8_t>& out);
bool EncodeTga(const Image& image, std::vector<std::uint8_t>& out);
bool EncodePcx(const Image& image, std::vector<std::uint8_t>& out);
bool EncodeWbmp(const Image& image, std::vector<std::uint8_t>& out);
bool EncodePgx(const Image& image, std::vector<std::uint8_t>& out);
bool EncodePnm(const Image& image, std::vector<std::uint8_t>& out);
bool EncodeRas(const Image& image, std::vector<std::uint8_t>& out);

} // namespace compat::imaging
