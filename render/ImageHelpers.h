// Image routines of the picture code that the OpenGL context uses for background pictures and bitmaps:
// screen resolution, colour comparison, transparency, content bounds, bitmap resources and drawing an image
// at the GL raster position.
#pragma once

#include <cstdint>

#include "compat/imaging/Image.h"

namespace compat::gdi {
struct Rect;
}

// The screen's horizontal dots per inch.
int GetScreenDpi();
// Red, green and blue equal; the fourth byte is ignored.
bool SameRGB(const compat::imaging::RGBQuad& a, const compat::imaging::RGBQuad& b);
// With a palette, the first matching entry becomes the transparent index; without one, the index of the first
// matching pixel in column-major order, and the colour becomes the transparent colour either way.
void MakeColourTransparent(compat::imaging::Image& image, const compat::imaging::RGBQuad& colour);
// MakeColourTransparent when on, else no transparent index.
void SetImageTransparency(compat::imaging::Image& image, bool on, const compat::imaging::RGBQuad& colour);
// The rectangle (left, bottom inclusive; right, top exclusive in kit coordinates, row 0 the bottom) of the
// pixels that are not of the colour; the whole image when every pixel is.
struct ImageBounds {
    int left = 0, bottom = 0, right = 0, top = 0;
    bool operator==(const ImageBounds&) const = default;
};
ImageBounds GetContentBounds(compat::imaging::Image& image, const compat::imaging::RGBQuad& colour);
// The bitmap resource of that id (a BMP), decoded; false when there is none.
bool LoadBitmapResource(compat::imaging::Image& image, std::uint16_t id);
// Draws the image at the raster position (x, y) with the opacity (0 to 255), leaving out its transparent
// colour. With `part`, only the pixels in it (within the image), with their lower-left corner at (x, y): a
// caller that knows what the view shows passes that, so that a large picture costs what the view holds.
void DrawImageGL(const compat::imaging::Image& image, double x, double y, int opacity,
                 const ImageBounds* part = nullptr);
