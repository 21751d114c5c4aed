// The background of a frame (a colour gradient in one of 22 shapes and an optional picture) and the
// rotation-zone frame over a finished one.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "compat/imaging/Image.h"
#include "model/display/ModelDisplaySettings.h"
#include "platform/PreferenceSettings.h"
#include "render/GLDispatch.h"
#include "render/ImageHelpers.h"
#include "render/OGLContext.h"

namespace {

enum Which : std::uint8_t { kA, kB, kM };

struct BoxVertex {
    Which colour = kA;
    double x = 0, y = 0;
};

struct Corner {
    double x, y;
};

// Red sits in the lowest byte: 0x00FF8010 gives 16, 128, 255.
void Bytes(std::uint32_t c, std::uint8_t out[3]) {
    out[0] = c & 0xFF;
    out[1] = (c >> 8) & 0xFF;
    out[2] = (c >> 16) & 0xFF;
}

// Builds the box of half-width a and half-height b around the origin, with corners running from
// lower left through lower right and upper right to upper left. GL blends the vertex colours into
// the gradient. Shapes 1 to 16 return quads and 17 to 22 triangles, a split that the Begin call in
// DrawBackground must match.
std::vector<BoxVertex> EffectVertices(int t, double a, double b) {
    const Corner c[4] = {{-a, -b}, {a, -b}, {a, b}, {-a, b}};
    std::vector<Corner> pts;
    std::vector<int> bIndex, mIndex;
    // Another starting corner keeps the outline but can change the diagonal along which GL splits
    // the quad. Shapes 12 and 15 colour the same two corners and differ just in that start.
    auto quad = [&](int first) {
        for (int k = 0; k < 4; ++k)
            pts.push_back(c[(first + k) % 4]);
    };
    switch (t) {
    case 1:
        quad(0);
        bIndex = {0, 1};
        break;
    case 2:
        quad(0);
        bIndex = {2, 3};
        break;
    case 3:
    case 4:
        // Two stacked quads share the middle line, whose points appear twice, so a colour can run
        // from the edges to the middle and back. Shape 3 puts the shape colour on the outer edges,
        // shape 4 on the middle.
        pts = {c[0], c[1], {a, 0}, {-a, 0}, {-a, 0}, {a, 0}, c[2], c[3]};
        bIndex = t == 3 ? std::vector<int>{0, 1, 6, 7} : std::vector<int>{2, 3, 4, 5};
        break;
    case 5:
        quad(0);
        bIndex = {1, 2};
        break;
    case 6:
        quad(0);
        bIndex = {0, 3};
        break;
    case 7:
    case 8:
        pts = {c[0], {0, -b}, {0, b}, c[3], {0, -b}, c[1], c[2], {0, b}};
        bIndex = t == 7 ? std::vector<int>{0, 3, 5, 6} : std::vector<int>{1, 2, 4, 7};
        break;
    case 9:
        quad(0);
        bIndex = {0};
        // The average on the two side corners makes the colour change evenly along the diagonal.
        mIndex = {1, 3};
        break;
    case 10:
        quad(0);
        bIndex = {2};
        mIndex = {1, 3};
        break;
    case 11:
        quad(0);
        bIndex = {1, 3};
        break;
    case 12:
        quad(0);
        bIndex = {0, 2};
        break;
    case 13:
        quad(1);
        bIndex = {0};
        mIndex = {1, 3};
        break;
    case 14:
        quad(1);
        bIndex = {2};
        mIndex = {1, 3};
        break;
    case 15:
        quad(1);
        bIndex = {1, 3};
        break;
    case 16:
        quad(1);
        bIndex = {0, 2};
        break;
    case 17:
    case 18:
    case 19:
    case 20: {
        // Two triangles share the diagonal from corner k, which alone keeps the background colour.
        // Shape 18 gives k = 1, the lower right corner.
        const int k = t - 17;
        pts = {c[k % 4], c[(k + 1) % 4], c[(k + 2) % 4], c[k % 4], c[(k + 2) % 4], c[(k + 3) % 4]};
        bIndex = {1, 2, 4, 5};
        break;
    }
    case 21:
    case 22:
        for (int k = 0; k < 4; ++k) {
            pts.push_back({0, 0});
            pts.push_back(c[k]);
            pts.push_back(c[(k + 1) % 4]);
        }
        bIndex = t == 21 ? std::vector<int>{1, 2, 4, 5, 7, 8, 10, 11} : std::vector<int>{0, 3, 6, 9};
        break;
    default:
        return {};
    }
    std::vector<BoxVertex> out(pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i)
        out[i] = {kA, pts[i].x, pts[i].y};
    for (int i : bIndex)
        out[static_cast<std::size_t>(i)].colour = kB;
    for (int i : mIndex)
        out[static_cast<std::size_t>(i)].colour = kM;
    return out;
}

// The lower-left corner of the picture, in pixels from the centre with y up.
void PicturePosition(int g, int w, int h, int W, int H, int ox, int oy, int& x, int& y) {
    // Values 1 to 8 run clockwise from the upper left corner, and the offsets push the picture
    // inwards from the edges it touches. For value 3 with W = 800, w = 200 and ox = 10, x is 400 -
    // 200 - 10 = 190, so the right side ends at 390, 10 pixels inside the box.
    switch (g) {
    case 0:
        x = -w / 2;
        y = -h / 2;
        break;
    case 1:
        x = ox - W / 2;
        y = H / 2 - h - oy;
        break;
    case 2:
        x = -w / 2;
        y = H / 2 - h - oy;
        break;
    case 3:
        x = W / 2 - w - ox;
        y = H / 2 - h - oy;
        break;
    case 4:
        x = W / 2 - w - ox;
        y = -h / 2;
        break;
    case 5:
        x = W / 2 - w - ox;
        y = oy - H / 2;
        break;
    case 6:
        x = -w / 2;
        y = oy - H / 2;
        break;
    case 7:
        x = ox - W / 2;
        y = oy - H / 2;
        break;
    case 8:
        x = ox - W / 2;
        y = -h / 2;
        break;
    case -1:
        x = -W / 2;
        y = -H / 2;
        break;
    default:
        x = 0;
        y = 0;
        break;
    }
}

void DrawResourcePictureCentred(std::uint16_t id, int x, int y, double scale) {
    compat::imaging::Image image;
    if (!LoadBitmapResource(image, id)) return;
    const int w = image.GetWidth(), h = image.GetHeight();
    // Positions are pixels from the centre; dividing by the scale turns them into the units of the
    // projection.
    DrawImageGL(image, (x - w / 2) / scale, (y - h / 2) / scale, 255);
}

bool Differs(const PortRect& a, const PortRect& b) {
    return !(a == b);
}

} // namespace

std::int32_t GetRotationZoneWidth(const PortRect& rect) {
    PreferenceSettings& prefs = *GetPreferenceSettings();
    // A reference, so the clamping below also corrects the stored preference: 0 becomes 1 and 35
    // becomes 20. The value is a percentage of the shorter side, so 5 in an 800 by 600 rectangle
    // gives 30 pixels.
    std::int32_t& p = prefs.guiRotationZoneWidth;
    if (p < 1 || p > 20) p = p <= 0 ? 1 : 20;
    return std::min(rect.right - rect.left, rect.bottom - rect.top) * p / 100;
}

void OGLContext::DrawBackground(const PortRect& rect, ModelDisplaySettings& settings) {
    if (settings.backgroundEffects == 0 || settings.showStereoView == 3) return;
    const PortRect savedViewport = viewport_;
    const double savedEye = eyeOffset_;
    // A tile of a large picture has a projection of its own, which the rectangle alone does not tell.
    const bool changed = Differs(rect, viewport_) || tileMode_;
    if (changed) SetProjection(static_cast<float>(scale_), 0.0, rect);
    const bool fog = fogOn_;
    // Fog would tint the background, so it is off until the end of the method.
    if (fog) GL().Disable(GL_FOG);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    const double scale = scale_;
    GLApi& gl = GL();
    if (settings.backgroundShape >= 1 && settings.backgroundShape <= 22) {
        std::uint8_t A[3], B[3], M[3];
        Bytes(settings.backgroundColor, A);
        Bytes(settings.backgroundShapeColor, B);
        for (int i = 0; i < 3; ++i)
            M[i] = static_cast<std::uint8_t>((A[i] + B[i]) / 2);
        const std::vector<BoxVertex> vertices =
            EffectVertices(settings.backgroundShape, width / (2 * scale), height / (2 * scale));
        GLStateSaver depth, func;
        // With the depth test off GL writes no depth either, so the box cannot hide the scene
        // drawn after it.
        depth.SaveAndEnable(GL_DEPTH_TEST, false);
        func.SaveAndSet(GL_DEPTH_FUNC, GL_ALWAYS);
        gl.Begin(settings.backgroundShape <= 16 ? GL_QUADS : GL_TRIANGLES);
        for (const BoxVertex& v : vertices) {
            const std::uint8_t* c = v.colour == kA ? A : v.colour == kB ? B : M;
            gl.Color4ub(c[0], c[1], c[2], 255);
            gl.Normal3d(0, 0, 1);
            gl.Vertex2d(v.x, v.y);
        }
        gl.End();
        func.Restore();
        depth.Restore();
    }
    // The picture is decoded when it is first drawn.
    const std::shared_ptr<const void> picture =
        settings.backgroundPicture.IsValid() ? settings.backgroundPicture.GetImage() : nullptr;
    if (picture) {
        // The transparency setting is kept in the shared image itself, which is why the const is
        // cast away and why the setting lasts into later frames.
        auto* image =
            const_cast<compat::imaging::Image*>(static_cast<const compat::imaging::Image*>(picture.get()));
        const std::uint32_t t = settings.backgroundPictureTransColor;
        // The stored colour has red lowest, while the quad lists blue first, so the bytes are
        // taken from the top down.
        const compat::imaging::RGBQuad trans{static_cast<std::uint8_t>((t >> 16) & 0xFF),
                                             static_cast<std::uint8_t>((t >> 8) & 0xFF),
                                             static_cast<std::uint8_t>(t & 0xFF), 0};
        if (settings.backgroundPictureTransparent) {
            if (!SameRGB(image->GetTransColor(), trans)) SetImageTransparency(*image, true, trans);
        } else if (image->GetTransIndex() >= 0) {
            SetImageTransparency(*image, false, trans);
        }
        int x = 0, y = 0;
        PicturePosition(settings.backgroundPictureAlign, image->GetWidth(), image->GetHeight(), width, height,
                        settings.backgroundPictureOffset.x, settings.backgroundPictureOffset.y, x, y);
        // Only the part of the picture inside the box is drawn, from a corner inside it (a raster position
        // outside the view would draw nothing): a picture larger than the view costs what the view shows.
        const ImageBounds part{
            static_cast<int>(std::ceil(-width / 2.0 - x)), static_cast<int>(std::ceil(-height / 2.0 - y)),
            static_cast<int>(std::ceil(width / 2.0 - x)), static_cast<int>(std::ceil(height / 2.0 - y))};
        // The part may reach beyond the picture, so its corner is clamped to the picture's own. A
        // picture 1000 wide, centred in a view of 800, has x = -500 and a part from 100 to 900,
        // drawn from -400. One 200 wide has x = -100 and a part starting at -300, so left becomes
        // 0.
        const int left = std::max(part.left, 0), bottom = std::max(part.bottom, 0);
        DrawImageGL(*image, (x + left) / scale, (y + bottom) / scale, settings.backgroundPictureAlpha, &part);
    }
    if (changed) SetProjection(static_cast<float>(scale_), savedEye, savedViewport);
    if (fog) GL().Enable(GL_FOG);
}

void OGLContext::DrawRotationZone(const PortRect& rect) {
    const int t = rect.top, l = rect.left, b = rect.bottom, r = rect.right;
    const int cx = (l - 2 + r - 4) / 2, cy = (t + b) / 2;
    const double X0 = l - 2 - cx, X1 = r - 4 - cx, Y0 = t - cy, Y1 = b - cy;
    const int g = GetRotationZoneWidth(rect);
    // Leaves before the projection or GL state is touched, so there is nothing to restore. At 1
    // percent, an 800 by 600 rectangle gives 6 and gets no frame.
    if (g < 10) return;
    const PortRect savedViewport = viewport_;
    const double savedEye = eyeOffset_;
    // A tile of a large picture has a projection of its own, which the rectangle alone does not tell.
    const bool changed = Differs(rect, viewport_) || tileMode_;
    if (changed) SetProjection(static_cast<float>(scale_), 0.0, rect);
    GLStateSaver depth, blend, src, dst;
    depth.SaveAndEnable(GL_DEPTH_TEST, false);
    blend.SaveAndEnable(GL_BLEND, true);
    src.SaveAndSet(GL_BLEND_SRC, GL_SRC_ALPHA);
    dst.SaveAndSet(GL_BLEND_DST, GL_ONE_MINUS_SRC_ALPHA);
    GLApi& gl = GL();
    gl.Color4f(1, 1, 1, 0.5f);
    const double s = scale_;
    const double G = g;
    // Four trapezoids as x, y pairs in pixels from the centre. The shifts by 2 leave a thin
    // diagonal gap at the corners, so the half-transparent pieces do not overlap and blend twice.
    // With X0 = -399, Y1 = 300 and G = 30, the first piece ends at (-397, 300) and the third at
    // (-399, 298).
    const double polygons[4][8] = {
        {X0 + G + 2, Y1 - G, X1 - G - 2, Y1 - G, X1 - 2, Y1, X0 + 2, Y1},
        {X0 + 2, Y0, X1 - 2, Y0, X1 - G - 2, Y0 + G, X0 + G + 2, Y0 + G},
        {X0, Y0 + 2, X0 + G, Y0 + G + 2, X0 + G, Y1 - G - 2, X0, Y1 - 2},
        {X1 - G, Y0 + G + 2, X1, Y0 + 2, X1, Y1 - 2, X1 - G, Y1 - G - 2},
    };
    for (const auto& p : polygons) {
        gl.Begin(GL_POLYGON);
        for (int k = 0; k < 8; k += 2)
            gl.Vertex2d(p[k] / s, p[k + 1] / s);
        gl.End();
    }
    if (changed) SetProjection(static_cast<float>(scale_), savedEye, savedViewport);
    // Half the band width places the pictures in the middle of their bands: with g = 30 they sit
    // 15 pixels in from the outer edge.
    const int MX = static_cast<int>(X0 + X1) / 2, MY = static_cast<int>(Y0 + Y1) / 2, h = g / 2;
    DrawResourcePictureCentred(182, MX, static_cast<int>(Y0) + h, s);
    DrawResourcePictureCentred(183, MX, static_cast<int>(Y1) - h, s);
    DrawResourcePictureCentred(181, static_cast<int>(X1) - h, MY, s);
    DrawResourcePictureCentred(184, static_cast<int>(X0) + h, MY, s);
    // Restored in the reverse order of saving, after the pictures, which are still drawn with this
    // blending.
    dst.Restore();
    src.Restore();
    blend.Restore();
    depth.Restore();
}
