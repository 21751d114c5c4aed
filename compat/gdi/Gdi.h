// The drawing stand-in: bitmaps, regions, fonts and device contexts. A device context draws into a 32-bit
// in-memory bitmap with cairo and pango; the same code runs headless and behind a window, whose device
// context draws into the window's image. Colours are 0x00BBGGRR values; rectangles are left, top, right,
// bottom in device pixels (right and bottom exclusive).
//
// The context keeps the state the drawing code sets on it (text colour and alignment, background mode,
// font, pen, brush, window origin, clip region) so that the raster operations of the annotation program can
// be added beside the ones here without changing their callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace compat::gdi {

using Color = std::uint32_t; // 0x00BBGGRR

constexpr Color MakeColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return r | (static_cast<Color>(g) << 8) | (static_cast<Color>(b) << 16);
}
constexpr std::uint8_t RedOf(Color c) {
    return c & 0xFF;
}
constexpr std::uint8_t GreenOf(Color c) {
    return (c >> 8) & 0xFF;
}
constexpr std::uint8_t BlueOf(Color c) {
    return (c >> 16) & 0xFF;
}

struct Point {
    int x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int cx = 0, cy = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const Rect&) const = default;
};

// A top-down 32-bit image: each pixel 0xAARRGGBB in the machine's byte order (cairo's ARGB32), opaque unless
// written otherwise.
class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height, Color fill = 0);
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool IsEmpty() const { return width_ <= 0 || height_ <= 0; }
    // Resizes, keeping nothing of the old pixels.
    void Resize(int width, int height, Color fill = 0);
    std::uint32_t* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    const std::uint32_t* Row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    std::uint32_t* Data() { return pixels_.data(); }
    // The colour at a pixel; 0 outside the bitmap.
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color colour);
    int Stride() const { return width_ * 4; }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

// A set of pixels made of rectangles.
class Region {
public:
    Region();                          // empty
    explicit Region(const Rect& rect); // one rectangle (an empty rectangle gives an empty region)
    Region(const Region& other);
    Region& operator=(const Region& other);
    ~Region();

    void SetRect(const Rect& rect);
    void Union(const Region& other);
    void Intersect(const Region& other);
    void Subtract(const Region& other);
    void Offset(int dx, int dy);
    bool Contains(int x, int y) const;
    bool IsEmpty() const;
    // The bounding box; all zero for an empty region.
    Rect Box() const;
    std::vector<Rect> Rectangles() const;
    bool operator==(const Region& other) const;

    void* Native() const { return region_; }

private:
    void* region_; // cairo_region_t
};

// What a font is asked for; height is the cell height in pixels (at most kMaxFontHeight is drawn).
struct LogFont {
    std::u16string faceName; // empty: the system font
    int height = 13;
    int width = 0;  // average character width in pixels; 0 keeps the face's own proportions
    int weight = 0; // 0 default, 400 normal, 700 bold
    bool italic = false;
    bool underline = false;
    int escapement = 0; // tenths of a degree
    bool operator==(const LogFont&) const = default;
};

struct TextMetrics {
    int height = 0;
    int ascent = 0;
    int descent = 0;
    int averageCharWidth = 0;
};

class FontObject;
using Font = std::shared_ptr<const FontObject>;
constexpr int kMaxFontHeight = 2048;
Font CreateFont(const LogFont& spec);
const LogFont& GetLogFont(const Font& font);
// The face of the stock system font.
std::u16string SystemFontName();
// The installed font families, each once, in the order the font configuration lists them (sorted by name).
// The standard Chinese face "宋体" is among them when a CJK face stands in for it.
std::vector<std::u16string> EnumerateFontFamilies();
// What the font configuration knows of a family: scalable outlines, TrueType (or OpenType) outlines, and a
// symbol face (one without the Latin letters).
struct FontFamilyInfo {
    std::u16string name;
    bool scalable = true;
    bool trueType = false;
    bool symbol = false;
};
std::vector<FontFamilyInfo> EnumerateFontFamilyInfo();
// The family that is drawn for a face name: the installed CJK face for "宋体", else the name itself.
std::u16string SubstituteFace(const std::u16string& face);
// The font file (and face index in it) that best matches the font; false when none is found.
bool ResolveFontFile(const LogFont& spec, std::string& path, int& faceIndex);

enum class BackgroundMode { Transparent, Opaque };

// Text alignment bits.
constexpr unsigned kAlignLeft = 0;
constexpr unsigned kAlignTop = 0;
constexpr unsigned kAlignUpdateCP = 1;
constexpr unsigned kAlignCenter = 6;
constexpr unsigned kAlignRight = 2;
constexpr unsigned kAlignBaseline = 24;
constexpr unsigned kAlignBottom = 8;

// Pens of width 1 draw their dashes; wider pens are solid with round ends and joins.
enum class PenStyle { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, Null = 5 };
struct Pen {
    PenStyle style = PenStyle::Solid;
    int width = 1;
    Color color = 0;
    bool operator==(const Pen&) const = default;
};

enum class BrushStyle { Solid = 0, Null = 1, Hatched = 2, Pattern = 3 };
struct Brush {
    BrushStyle style = BrushStyle::Solid;
    Color color = 0xFFFFFF;
    int hatch = 0;
    bool operator==(const Brush&) const = default;
};

// Mix modes of pens and brushes (SetROP2): R2_NOT inverts every pixel a figure covers, once.
constexpr int R2_NOT = 6;
constexpr int R2_COPYPEN = 13;

// Raster operations of PatBlt and the blits.
constexpr std::uint32_t SRCCOPY = 0x00CC0020;
constexpr std::uint32_t PATCOPY = 0x00F00021;
constexpr std::uint32_t PATINVERT = 0x005A0049;
constexpr std::uint32_t DSTINVERT = 0x00550009;
constexpr std::uint32_t BLACKNESS = 0x00000042;
constexpr std::uint32_t WHITENESS = 0x00FF0062;

// GetPixel's answer outside the drawing surface.
constexpr Color CLR_INVALID = 0xFFFFFFFF;

// ExtFloodFill: fill up to a border colour, or the area of one colour.
enum class FloodFill { Border = 0, Surface = 1 };

// A device context over a bitmap (not owned). Logical coordinates are device coordinates minus the window
// origin.
class DeviceContext {
public:
    explicit DeviceContext(Bitmap* target = nullptr);
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;
    ~DeviceContext();

    Bitmap* GetBitmap() const { return bitmap_; }
    void SetBitmap(Bitmap* bitmap) { bitmap_ = bitmap; }
    Size GetSize() const;
    // Horizontal and vertical pixels per inch.
    int LogPixelsX() const { return dpiX_; }
    int LogPixelsY() const { return dpiY_; }
    void SetResolution(int dpiX, int dpiY);

    Color SetTextColor(Color colour);
    Color GetTextColor() const { return textColor_; }
    Color SetBkColor(Color colour);
    Color GetBkColor() const { return bkColor_; }
    BackgroundMode SetBkMode(BackgroundMode mode);
    BackgroundMode GetBkMode() const { return bkMode_; }
    unsigned SetTextAlign(unsigned align);
    unsigned GetTextAlign() const { return textAlign_; }
    Font SelectFont(Font font); // answers the previous font
    const Font& GetFont() const { return font_; }
    Pen SelectPen(const Pen& pen);
    const Pen& GetPen() const { return pen_; }
    Brush SelectBrush(const Brush& brush);
    const Brush& GetBrush() const { return brush_; }
    Point SetWindowOrigin(Point origin);
    Point GetWindowOrigin() const { return origin_; }
    // The clip region in device coordinates; null removes clipping.
    void SelectClipRegion(const Region* region);
    bool HasClipRegion() const { return hasClip_; }
    const Region& GetClipRegion() const { return clip_; }

    // The pixel format an OpenGL context renders into this device context with (0 none), set once.
    int GetPixelFormatIndex() const { return pixelFormat_; }
    void SetPixelFormatIndex(int index) { pixelFormat_ = index; }

    // The mix mode of the figures below (R2_COPYPEN or R2_NOT); answers the previous one.
    int SetROP2(int mode);
    int GetROP2() const { return rop2_; }

    Point MoveTo(Point p); // answers the previous position
    Point GetCurrentPosition() const { return position_; }
    // A line from the current position with the pen; the end point itself is not drawn, and a line of no
    // length draws nothing.
    void LineTo(Point p);
    // Fills with the colour, whatever the mix mode.
    void FillRect(const Rect& rect, Color colour);
    // The rectangle with the pen, filled with the brush.
    void Rectangle(const Rect& rect);
    void Ellipse(const Rect& rect);
    // A rectangle whose corners are quarters of an ellipse of the given width and height.
    void RoundRect(const Rect& rect, int cornerWidth, int cornerHeight);
    // The closed figure through the points, filled (alternate rule) and outlined; Polyline outlines only.
    void Polygon(const Point* points, std::size_t count);
    void Polyline(const Point* points, std::size_t count);

    // The colour of a pixel; CLR_INVALID outside the bitmap or the clip region.
    Color GetPixel(Point p) const;
    // Surface: fills the 4-connected area of `colour` that holds `p` with the brush; false when the pixel at
    // `p` is not of that colour. Border: fills outwards from `p` up to pixels of `colour`.
    bool ExtFloodFill(Point p, Color colour, FloodFill type);
    // The brush over the rectangle by the raster operation (PATCOPY, PATINVERT, DSTINVERT, BLACKNESS,
    // WHITENESS); false for another operation.
    bool PatBlt(const Rect& rect, std::uint32_t rop);
    // Copies from another device context (or this one): `source` is in the source's logical coordinates.
    // StretchBlt scales by dropping or repeating pixels (the colour-on-colour stretch mode); only SRCCOPY.
    bool BitBlt(const Rect& destination, const DeviceContext& source, Point sourceOrigin);
    bool StretchBlt(const Rect& destination, const DeviceContext& source, const Rect& sourceRect);
    // Paints part of a packed device-independent bitmap (header, colour table, pixels; compat/gdi/Dib.h),
    // stretched to the destination. `source` is in top-down pixel coordinates of the picture. Answers the
    // number of scan lines painted, 0 when the bitmap is not a valid one.
    int StretchDIBits(const Rect& destination, const Rect& source, const std::uint8_t* dib, std::size_t size);
    // Draws the text at the point by the text alignment; with kAlignUpdateCP at the current position, which
    // then moves past the text.
    void TextOut(Point p, std::u16string_view text);
    // The extent of the text in the selected font; with expandTabs, tabs advance to the next multiple of
    // eight average character widths.
    Size GetTextExtent(std::u16string_view text, bool expandTabs = false) const;
    TextMetrics GetTextMetrics() const;

private:
    void* BeginCairo() const; // cairo_t with origin and clip applied, or null
    void EndCairo(void* cr) const;
    // A figure's path, made on a cairo_t. PaintFigure fills the first path with the brush and outlines the
    // second with the pen (an empty one: none), in the mix mode.
    using Figure = std::function<void(void* cr)>;
    void PaintFigure(const Figure& fillPath, const Figure& strokePath);
    // Direct pixel access: the device rectangle that drawing may touch (bitmap and clip), and the surface
    // handed back to cairo after pixels were written.
    Rect DrawableBox() const;
    bool Drawable(int x, int y) const;
    void PixelsWritten() const;

    Bitmap* bitmap_;
    mutable void* surface_ = nullptr; // cairo_surface_t over the bitmap's pixels
    mutable const void* surfacePixels_ = nullptr;
    mutable int surfaceWidth_ = 0, surfaceHeight_ = 0;
    int dpiX_ = 96, dpiY_ = 96;
    Color textColor_ = 0;
    Color bkColor_ = 0xFFFFFF;
    BackgroundMode bkMode_ = BackgroundMode::Opaque;
    unsigned textAlign_ = 0;
    Font font_;
    Pen pen_;
    Brush brush_;
    Point origin_;
    Point position_;
    Region clip_;
    bool hasClip_ = false;
    int pixelFormat_ = 0;
    int rop2_ = R2_COPYPEN;
};

} // namespace compat::gdi
