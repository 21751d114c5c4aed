// The OpenGL window-system stand-in over OSMesa: a table of pixel formats to describe, choose and set on a
// device context, rendering contexts bound to a device context's image, swapping as a copy of the rendered
// picture into that image, and display lists of font glyphs (bitmaps and outlines) made from FreeType.
// A context renders into a buffer of its own the size of the device context's bitmap; SwapBuffers copies it
// into the bitmap, so a window's device context shows the frame in the window's image.
#pragma once

#include <cstdint>

namespace compat::gdi {
class DeviceContext;
}

namespace compat::gl {

// Pixel-format flags.
constexpr std::uint32_t kPfdDoubleBuffer = 0x00000001;
constexpr std::uint32_t kPfdStereo = 0x00000002;
constexpr std::uint32_t kPfdDrawToWindow = 0x00000004;
constexpr std::uint32_t kPfdDrawToBitmap = 0x00000008;
constexpr std::uint32_t kPfdSupportGdi = 0x00000010;
constexpr std::uint32_t kPfdSupportOpenGL = 0x00000020;
constexpr std::uint32_t kPfdGenericFormat = 0x00000040;
constexpr std::uint32_t kPfdSwapCopy = 0x00000400;
constexpr std::uint32_t kPfdGenericAccelerated = 0x00001000;
constexpr std::uint32_t kPfdDepthDontCare = 0x20000000;
constexpr std::uint32_t kPfdDoubleBufferDontCare = 0x40000000;
constexpr std::uint32_t kPfdStereoDontCare = 0x80000000;

constexpr std::uint8_t kPfdTypeRGBA = 0;
constexpr std::uint8_t kPfdTypeColorIndex = 1;

struct PixelFormatDescriptor {
    std::uint16_t size = 40;
    std::uint16_t version = 1;
    std::uint32_t flags = 0;
    std::uint8_t pixelType = kPfdTypeRGBA;
    std::uint8_t colorBits = 0;
    std::uint8_t accumBits = 0;
    std::uint8_t depthBits = 0;
    std::uint8_t stencilBits = 0;
};

// The number of pixel formats; with `out`, describes format `index` (1-based) and answers 0 when there is no
// such format.
int DescribePixelFormat(compat::gdi::DeviceContext* dc, int index, PixelFormatDescriptor* out);
// The best format for a descriptor by the system's own rules (0 when none fits).
int ChoosePixelFormat(compat::gdi::DeviceContext* dc, const PixelFormatDescriptor& wanted);
// A device context takes one pixel format for its life: false for a bad index or a second, different one.
bool SetPixelFormat(compat::gdi::DeviceContext* dc, int index);
int GetPixelFormat(compat::gdi::DeviceContext* dc);
// Forgets what is attached to a device context that is being destroyed.
void ForgetDeviceContext(compat::gdi::DeviceContext* dc);

class RenderContext;

// A context for a device context that has a pixel format; null without one or when Mesa fails.
RenderContext* CreateContext(compat::gdi::DeviceContext* dc);
// Binds the context to the thread and to the device context's image; null for both releases the thread's
// current context. False for a device context without bitmap or pixel format.
bool MakeCurrent(compat::gdi::DeviceContext* dc, RenderContext* context);
RenderContext* GetCurrentContext();
// The context is current on this device context and its buffer still has the bitmap's size.
bool IsCurrent(const compat::gdi::DeviceContext* dc, const RenderContext* context);
compat::gdi::DeviceContext* GetCurrentDC();
bool DeleteContext(RenderContext* context);
// Finishes the current context's rendering into this device context and copies the picture into its bitmap.
bool SwapBuffers(compat::gdi::DeviceContext* dc);
// Whether the pixel format of a context has left and right buffers (none of the formats here has).
bool ContextHasStereo(const RenderContext* context);

// One outline glyph's metrics in em units.
struct GlyphMetricsFloat {
    float blackBoxX = 0.0f;
    float blackBoxY = 0.0f;
    float originX = 0.0f;
    float originY = 0.0f;
    float cellIncX = 0.0f;
    float cellIncY = 0.0f;
};

constexpr int kFontLines = 0;
constexpr int kFontPolygons = 1;

// Display lists listBase + i for the 8-bit character codes first + i (code page 1252) in the device context's
// selected font, in the current context: bitmaps at the font's pixel size, or outlines one em high that
// advance by their cell width. False when the font cannot be opened or there is no current context.
bool UseFontBitmaps(compat::gdi::DeviceContext* dc, int first, int count, unsigned listBase);
bool UseFontOutlines(compat::gdi::DeviceContext* dc, int first, int count, unsigned listBase, float deviation,
                     float extrusion, int format, GlyphMetricsFloat* metrics);

// The last failure's system error number (0 when none).
int GetLastError();

} // namespace compat::gl
