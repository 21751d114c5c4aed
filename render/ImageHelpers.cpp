/*
 * Helpers for pictures held as Image: they mark one colour as transparent, find the rectangle that
 * the rest of the picture fills, decode bitmaps from the resources, and draw a picture into the
 * current GL context. Colours are matched exactly on red, green and blue. The bounds finder
 * borrows the image's transparency setting and puts it back, while the drawing code reads that
 * setting to decide which pixels stay invisible. Rectangles count rows from the bottom, with right
 * and top exclusive.
 */
#include "render/ImageHelpers.h"

#include <algorithm>
#include <vector>

#include "compat/resources/Resources.h"
#include "render/GLDispatch.h"
#include "render/OGLContext.h"

using compat::imaging::Image;
using compat::imaging::RGBQuad;

int GetScreenDpi() {
    return 96;
}

bool SameRGB(const RGBQuad& a, const RGBQuad& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// With a palette, the first matching entry becomes the transparent index, and an image without a
// match is left unchanged. Without a palette the pixels are searched column by column up to the
// first match.
void MakeColourTransparent(Image& image, const RGBQuad& colour) {
    if (image.HasPalette()) {
        const auto& palette = image.GetPalette();
        for (std::size_t i = 0; i < palette.size(); ++i)
            if (SameRGB(palette[i], colour)) {
                image.SetTransIndex(static_cast<int>(i));
                image.SetTransColor(colour);
                return;
            }
        return;
    }
    for (int x = 0; x < image.GetWidth(); ++x)
        for (int y = 0; y < image.GetHeight(); ++y)
            if (SameRGB(image.GetPixelColor(x, y), colour)) {
                image.SetTransIndex(image.GetPixelIndex(x, y));
                image.SetTransColor(colour);
                return;
            }
    // No pixel matched: the colour is still recorded, but the transparent index keeps its former
    // value.
    image.SetTransColor(colour);
}

void SetImageTransparency(Image& image, bool on, const RGBQuad& colour) {
    if (on)
        MakeColourTransparent(image, colour);
    else
        image.SetTransIndex(-1);
}

// Content in columns 3 to 6 and rows 2 to 4 gives left 3, right 7, bottom 2, top 5. A picture
// wholly of the given colour yields its full size, not an empty rectangle.
ImageBounds GetContentBounds(Image& image, const RGBQuad& colour) {
    const RGBQuad savedColour = image.GetTransColor();
    const int savedIndex = image.GetTransIndex();
    MakeColourTransparent(image, colour);
    const int w = image.GetWidth(), h = image.GetHeight();
    auto opaque = [&](int x, int y) { return !SameRGB(image.GetPixelColor(x, y), colour); };
    ImageBounds b{0, 0, w, h};
    int first = -1, last = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (opaque(x, y)) {
                if (first < 0) first = y;
                last = y;
                break;
            }
    if (first >= 0) {
        b.bottom = first;
        b.top = last + 1;
        int left = -1, right = -1;
        // Only the rows between first and last need scanning, since the others hold no content.
        for (int x = 0; x < w && left < 0; ++x)
            for (int y = first; y <= last; ++y)
                if (opaque(x, y)) {
                    left = x;
                    break;
                }
        for (int x = w - 1; x >= 0 && right < 0; --x)
            for (int y = first; y <= last; ++y)
                if (opaque(x, y)) {
                    right = x;
                    break;
                }
        if (left >= 0) b.left = left;
        if (right >= 0) b.right = right + 1;
    }
    image.SetTransColor(savedColour);
    image.SetTransIndex(savedIndex);
    return b;
}

bool LoadBitmapResource(Image& image, std::uint16_t id) {
    const compat::res::ResourceEntry* entry = compat::res::FindByTypeName("BITMAP", id);
    if (!entry || !entry->data) return false;
    return image.Decode(entry->data, entry->size, compat::imaging::kFormatBmp);
}

void DrawImageGL(const Image& image, double x, double y, int opacity, const ImageBounds* part) {
    if (!image.IsValid()) return;
    ImageBounds drawn{0, 0, image.GetWidth(), image.GetHeight()};
    if (part) {
        drawn.left = std::max(part->left, 0);
        drawn.bottom = std::max(part->bottom, 0);
        drawn.right = std::min(part->right, image.GetWidth());
        drawn.top = std::min(part->top, image.GetHeight());
        if (drawn.left >= drawn.right || drawn.bottom >= drawn.top) return;
    }
    GLApi& gl = GL();
    // GL latches the current colour here, so for one-bit pictures the caller must set it
    // beforehand.
    gl.RasterPos2d(x, y);
    const int x0 = drawn.left, y0 = drawn.bottom;
    const int w = drawn.right - drawn.left, h = drawn.top - drawn.bottom;
    if (image.GetBpp() == 1) {
        const int rowBytes = (w + 7) / 8;
        std::vector<GLubyte> bits(static_cast<std::size_t>(rowBytes) * h, 0);
        for (int yy = 0; yy < h; ++yy)
            for (int xx = 0; xx < w; ++xx)
                if (image.GetPixelIndex(x0 + xx, y0 + yy))
                    bits[static_cast<std::size_t>(yy) * rowBytes + xx / 8] |= 0x80 >> (xx % 8);
        GLStateSaver align;
        // Rows are packed to whole bytes; a wider alignment would make GL skip bytes between them
        // and skew the mask.
        align.SaveAndSet(GL_UNPACK_ALIGNMENT, 1);
        gl.Bitmap(w, h, 0, 0, 0, 0, bits.data());
        align.Restore();
        return;
    }
    // Alpha is stored inverted to suit the blend factors below: opacity 255 gives 0, the picture
    // alone, and opacity 0 gives 255, the background alone. Values outside 0 to 255 would wrap.
    const auto alpha = static_cast<std::uint8_t>(255 - opacity);
    const bool transparent = image.IsTransparent();
    const RGBQuad trans = image.GetTransColor();
    std::vector<GLubyte> rgba(static_cast<std::size_t>(w) * h * 4);
    for (int yy = 0; yy < h; ++yy)
        for (int xx = 0; xx < w; ++xx) {
            const RGBQuad c = image.GetPixelColor(x0 + xx, y0 + yy);
            GLubyte* p = &rgba[(static_cast<std::size_t>(yy) * w + xx) * 4];
            p[0] = c.red;
            p[1] = c.green;
            p[2] = c.blue;
            p[3] = (transparent && SameRGB(c, trans)) ? 255 : alpha;
        }
    GLStateSaver depth, func, blend, src, dst, align;
    depth.SaveAndEnable(GL_DEPTH_TEST, false);
    func.SaveAndSet(GL_DEPTH_FUNC, GL_ALWAYS);
    blend.SaveAndEnable(GL_BLEND, true);
    src.SaveAndSet(GL_BLEND_SRC, GL_ONE_MINUS_SRC_ALPHA);
    dst.SaveAndSet(GL_BLEND_DST, GL_SRC_ALPHA);
    align.SaveAndSet(GL_UNPACK_ALIGNMENT, 1);
    gl.DrawPixels(w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    align.Restore();
    dst.Restore();
    src.Restore();
    blend.Restore();
    func.Restore();
    depth.Restore();
}
