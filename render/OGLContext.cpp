/*
 * Drives one OpenGL rendering context on a device context, from choosing the pixel format to
 * drawing molecules' meshes, lines, quads, cylinders and spheres. Attach picks the format,
 * CreateContext makes the context and makes it current, and BeginFrameState sets the lighting,
 * material and culling that the drawing methods rely on and put back after changing. SetProjection
 * then places the camera and clip planes, and can narrow the view to one tile of a larger image.
 * Spheres come from display lists built once per context, while the record of which device
 * contexts have font lists is shared by all contexts under a mutex. GLStateSaver separately
 * remembers one GL setting, so that a caller can change it and put it back.
 */
#include "render/OGLContext.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "compat/gdi/Gdi.h"
#include "compat/gl/Wgl.h"
#include "compat/resources/LastError.h"
#include "model/display/ModelDisplaySettings.h"
#include "platform/PreferenceSettings.h"
#include "platform/ShowLastWin32Error.h"
#include "render/GLDispatch.h"
#include "render/PortFonts.h"

namespace {

// The device contexts that hold the font lists, and the outline metrics; shared with the movie worker, so
// both are guarded.
std::mutex& FontMutex() {
    // A function-local static is built on first use, so it is ready even if another file's static
    // initialiser gets here first.
    static std::mutex m;
    return m;
}

// Membership means that MakeCurrent has already built the bitmap and outline lists for that device
// context.
std::set<compat::gdi::DeviceContext*>& FontContexts() {
    static std::set<compat::gdi::DeviceContext*> set;
    return set;
}

// One table serves all contexts, and entry 0 belongs to kFirstFontChar. Each outline build
// overwrites it, so it describes the font built last.
compat::gl::GlyphMetricsFloat* GlyphMetrics() {
    static compat::gl::GlyphMetricsFloat metrics[kFontCharCount];
    return metrics;
}

// A value of 1 means one report is still to be written; 0 means it is switched off or has been
// attempted already.
int& WriteInfoFlag() {
    static int flag = -1; // -1: not yet loaded from the setting
    return flag;
}

void Float4(float out[4], float a, float b, float c, float d) {
    out[0] = a;
    out[1] = b;
    out[2] = c;
    out[3] = d;
}

} // namespace

// Codes outside the built range get a default-constructed entry instead of reading past the table.
// For codes in range the reference points into the shared table, so its values change when the
// outlines are built again.
const compat::gl::GlyphMetricsFloat& GetOutlineGlyphMetrics(int code) {
    static const compat::gl::GlyphMetricsFloat none;
    if (code < kFirstFontChar || code >= kFirstFontChar + kFontCharCount) return none;
    return GlyphMetrics()[code - kFirstFontChar];
}

// Scores each format against the wishes and returns the index of the best, or 0 if there is none.
// The weights are ranked: a stereo match (65536) outweighs everything below it together (at most
// 64767), so a lesser match can't buy back a lost greater one. On success w is overwritten with
// what the chosen format really offers.
int FindBestPixelFormat(compat::gdi::DeviceContext* dc, PixelFormatWishes& w) {
    // With a null descriptor the call returns the number of formats. Indices start at 1, which
    // leaves 0 free to mean that nothing was found.
    const int count = compat::gl::DescribePixelFormat(dc, 1, nullptr);
    int best = 0;
    long bestScore = -1;
    compat::gl::PixelFormatDescriptor chosen;
    for (int i = 1; i <= count; ++i) {
        compat::gl::PixelFormatDescriptor f;
        if (!compat::gl::DescribePixelFormat(dc, i, &f)) continue;
        const bool generic = (f.flags & compat::gl::kPfdGenericFormat) != 0;
        const bool genericAccelerated = (f.flags & compat::gl::kPfdGenericAccelerated) != 0;
        const bool software = generic && !genericAccelerated;
        const bool accelerated = generic && genericAccelerated;
        const bool driver = !generic && !genericAccelerated;
        const bool doubleBuffered = (f.flags & compat::gl::kPfdDoubleBuffer) != 0;
        long score = 0;
        // Stereo has no "don't care" value here: a wish of -1 is not 1, so it counts as a wish for
        // mono.
        if (((f.flags & compat::gl::kPfdStereo) != 0) == (w.stereo == 1)) score += 65536;
        if ((f.flags & compat::gl::kPfdSupportOpenGL) && (f.flags & compat::gl::kPfdDrawToWindow))
            score += 32768;
        // Having some depth buffer earns far more than having the exact depth, which adds 1024
        // further down. For a wish of 16, a 24-bit depth buffer gets 16384 and a 16-bit one 17408.
        if (w.depthBits == -1 || (w.depthBits > 0 && f.depthBits > 0)) score += 16384;
        // A wish of -1 accepts either kind and earns the points in any case.
        if (w.doubleBuffer == -1 || (w.doubleBuffer == 0 && !doubleBuffered) ||
            (w.doubleBuffer == 1 && doubleBuffered))
            score += 8192;
        if (w.accelerated == -1 || (w.accelerated == 0 && software) ||
            (w.accelerated == 1 && (accelerated || driver)))
            score += 4096;
        if (w.colorBits == -1 || w.colorBits == f.colorBits) score += 2048;
        if (w.depthBits == -1 || w.depthBits == f.depthBits) score += 1024;
        if (f.pixelType == compat::gl::kPfdTypeRGBA) score += 128;
        if (accelerated || driver) score += 64;
        if (driver) score += 2;
        // These small bonuses settle near ties. For a wish of 24-bit colour and 16-bit depth, a
        // driver RGBA format that meets every wish scores 130295; the same format with 24-bit
        // depth loses 1024 for the exact depth and 4 here, and scores 129267.
        if (f.colorBits >= 16) score += f.colorBits == 16 ? 40 : 32;
        if (f.depthBits >= 16) score += f.depthBits == 16 ? 20 : 16;
        if (((f.flags & compat::gl::kPfdSwapCopy) != 0) == (w.swapCopy == 1)) score += 1;
        // The strict comparison keeps the lowest index when scores are equal.
        if (score > bestScore) {
            bestScore = score;
            best = i;
            chosen = f;
        }
    }
    // No format could be described, so w still holds the wishes and not a result.
    if (best == 0) return 0;
    const bool generic = (chosen.flags & compat::gl::kPfdGenericFormat) != 0;
    const bool genericAccelerated = (chosen.flags & compat::gl::kPfdGenericAccelerated) != 0;
    w.colorBits = chosen.colorBits;
    w.depthBits = chosen.depthBits;
    w.doubleBuffer = (chosen.flags & compat::gl::kPfdDoubleBuffer) ? 1 : 0;
    // Only a generic format without acceleration counts as software; driver formats report 1.
    w.accelerated = (generic && !genericAccelerated) ? 0 : 1;
    w.stereo = (chosen.flags & compat::gl::kPfdStereo) ? 1 : 0;
    w.swapCopy = (chosen.flags & compat::gl::kPfdSwapCopy) ? 1 : 0;
    return best;
}

// ---- OGLContext ----

OGLContext::OGLContext() {
    // Starts orthographic with unit extents. This makes no GL call, so an object can be built
    // before any context exists.
    SetPerspective(false);
}

OGLContext::~OGLContext() {
    DeleteContext();
}

// Frees the old context before dc_ changes, then sets up the format only; CreateContext must
// follow before anything is drawn. The device context is borrowed, as the destructor frees the GL
// context but not dc. A null dc just detaches and returns false.
bool OGLContext::Attach(compat::gdi::DeviceContext* dc, std::int32_t drawToBitmap) {
    DeleteContext();
    dc_ = dc;
    drawToBitmap_ = drawToBitmap;
    if (dc_) dc_->SelectClipRegion(nullptr);
    return SetupPixelFormat();
}

bool OGLContext::SetupPixelFormat() {
    if (!dc_) return false;
    const PreferenceSettings& prefs = *GetPreferenceSettings();
    PixelFormatWishes w;
    w.colorBits = 24;
    w.depthBits = 16;
    w.doubleBuffer = 1;
    w.accelerated = prefs.hardwareAcceleration ? 1 : 0;
    w.stereo = prefs.hardwareStereo ? 1 : 0;
    w.swapCopy = prefs.useRefreshBuffer ? 1 : 0;
    // Drawing into a bitmap has no back buffer to swap, so a single-buffered software format is
    // requested whatever the preferences say.
    if (drawToBitmap_) {
        w.doubleBuffer = 0;
        w.accelerated = 0;
        w.swapCopy = 0;
    }
    const int format = FindBestPixelFormat(dc_, w);
    // w now describes the chosen format, so this refuses one without a depth buffer, which
    // hidden-surface removal needs.
    if (format == 0 || w.depthBits == 0) return false;
    // An already matching format is accepted without setting it again, because under Win32 rules a
    // window's pixel format can be set only once.
    if (compat::gl::GetPixelFormat(dc_) == format || compat::gl::SetPixelFormat(dc_, format)) {
        hardwareStereo_ = w.stereo != 0;
        swapCopy_ = w.swapCopy != 0;
        return true;
    }
    // The scored format was refused, so the system's own chooser gets a plain description and
    // picks the nearest match.
    compat::gl::PixelFormatDescriptor d;
    d.pixelType = compat::gl::kPfdTypeRGBA;
    d.colorBits = 24;
    d.accumBits = 64;
    d.depthBits = 16;
    d.stencilBits = 8;
    if (drawToBitmap_) {
        d.flags = compat::gl::kPfdStereoDontCare | compat::gl::kPfdDrawToBitmap;
    } else {
        d.flags = compat::gl::kPfdStereoDontCare | compat::gl::kPfdSwapCopy | compat::gl::kPfdSupportOpenGL |
                  compat::gl::kPfdDrawToWindow | compat::gl::kPfdDoubleBuffer;
        if (prefs.hardwareStereo) d.flags |= compat::gl::kPfdStereo;
    }
    const int fallback = compat::gl::ChoosePixelFormat(dc_, d);
    compat::gl::PixelFormatDescriptor described;
    if (fallback) compat::gl::DescribePixelFormat(dc_, fallback, &described);
    // Both flags record what the fallback format offers, which can differ from what the
    // preferences asked for.
    hardwareStereo_ = (described.flags & compat::gl::kPfdStereo) != 0;
    swapCopy_ = (described.flags & compat::gl::kPfdSwapCopy) != 0;
    if (!fallback || !compat::gl::SetPixelFormat(dc_, fallback)) {
        // Copies the GL layer's error code into the general last-error slot before the message is
        // shown.
        compat::SetLastError(compat::gl::GetLastError());
        ShowLastWin32Error(u"Problem in SetPixelFormat()");
        return false;
    }
    return true;
}

// Needs a successful Attach first. If the context is made but can't be made current, rc_ is kept,
// and the next CreateContext, Attach or the destructor frees it. Without a font the sphere lists
// are left for BeginFrameState to build.
bool OGLContext::CreateContext(const FontRecord* font) {
    DeleteContext();
    if (!dc_) return false;
    rc_ = compat::gl::CreateContext(dc_);
    if (!rc_) return false;
    if (!MakeCurrent(font)) return false;
    if (font) InitSphereLists();
    return true;
}

// Font lists are built only when a switch really takes place: a context that is already current
// returns before the font is looked at. A null font skips them altogether.
bool OGLContext::MakeCurrent(const FontRecord* font) {
    if (!dc_ || !rc_) return false;
    dc_->SelectClipRegion(nullptr);
    // Current already (with a buffer of the window's present size): nothing to do.
    if (compat::gl::IsCurrent(dc_, rc_)) return true;
    compat::gl::MakeCurrent(nullptr, nullptr);
    if (!compat::gl::MakeCurrent(dc_, rc_)) {
        compat::SetLastError(compat::gl::GetLastError());
        ShowLastWin32Error(u"MakeCurrent(): Problem in wglMakeCurrent()");
        return false;
    }
    if (!font) return true;
    // The list builders read whichever font is selected in the device context, so the wanted one
    // is selected for the build and the previous one put back afterwards.
    compat::gdi::Font previous = dc_->SelectFont(font->font);
    // Held to the end of the function, because the outline build below also writes the shared
    // metrics table.
    std::lock_guard lock(FontMutex());
    const bool known = FontContexts().count(dc_) != 0;
    // A bitmap target rebuilds its lists on each switch; another device context does so only the
    // first time it is seen, or again after ForgetFontContext.
    if (drawToBitmap_ || !known) {
        compat::gl::UseFontBitmaps(dc_, kFirstFontChar, kFontCharCount, kBitmapFontLists);
        compat::gl::UseFontOutlines(dc_, kFirstFontChar, kFontCharCount, kOutlineFontLists, 0.0f, 0.0f,
                                    compat::gl::kFontPolygons, GlyphMetrics());
        FontContexts().insert(dc_);
    }
    dc_->SelectFont(previous);
    return true;
}

// May be called repeatedly, and without a context it only empties the maps. The order matters: the
// quadric goes first, then the context is released, then deleted. The sphere list names are merely
// forgotten, since display lists go with their context.
void OGLContext::DeleteContext() {
    if (!rc_) {
        solidSpheres_.clear();
        dotSpheres_.clear();
        return;
    }
    if (quadric_) {
        // The quadric belongs to the context; it is only freed while that context is current.
        if (compat::gl::GetCurrentContext() == rc_)
            GL().DeleteQuadric(quadric_);
        else
            VERANTH_GL_FUNCTION(gluDeleteQuadric)(quadric_);
        quadric_ = nullptr;
    }
    solidSpheres_.clear();
    dotSpheres_.clear();
    // This unbinds whatever context is current on this thread, even another object's, so other
    // users must call MakeCurrent again before drawing.
    compat::gl::MakeCurrent(nullptr, nullptr);
    compat::gl::DeleteContext(rc_);
    rc_ = nullptr;
}

// The set is keyed by address. Without this call, a new device context allocated at a freed one's
// address would pass as known and get no font lists.
void OGLContext::ForgetFontContext(compat::gdi::DeviceContext* dc) {
    if (!dc) return;
    std::lock_guard lock(FontMutex());
    FontContexts().erase(dc);
}

// Replaces the value that WriteGLInfo would load from the setting, and setting it on again after a
// report arms one more.
void OGLContext::SetWriteGLInfo(bool on) {
    WriteInfoFlag() = on ? 1 : 0;
}

// Needs this object's context to be current, as everything here changes GL state. The mesh methods
// return to the winding, fill mode and culling set here, so changing these defaults means changing
// their restore steps too.
void OGLContext::BeginFrameState() {
    GLApi& gl = GL();
    InitSphereLists();
    gl.Enable(GL_DEPTH_TEST);
    gl.DrawBuffer(GL_BACK);
    gl.Enable(GL_LIGHTING);
    gl.FrontFace(GL_CCW);
    gl.CullFace(GL_BACK);
    gl.Enable(GL_CULL_FACE);
    gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    SetLights();
    Float4(materialAmbient_, 0.1f, 0.1f, 0.1f, 0.0f);
    Float4(materialDiffuse_, 1, 1, 1, 1);
    Float4(materialSpecular_, 1, 1, 1, 1);
    shininess_ = 110.0f;
    gl.Materialfv(GL_FRONT, GL_AMBIENT, materialAmbient_);
    gl.Materialfv(GL_FRONT, GL_DIFFUSE, materialDiffuse_);
    gl.Materialfv(GL_FRONT, GL_SPECULAR, materialSpecular_);
    gl.Materialf(GL_FRONT, GL_SHININESS, shininess_);
    // The tracked properties are chosen before tracking is enabled, since enabling copies the
    // current colour into them at once. From then on glColor calls drive ambient and diffuse,
    // while specular and shininess keep the values set above.
    gl.ColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
    gl.Enable(GL_COLOR_MATERIAL);
    gl.ClearDepth(1.0);
}

// Lights the scene more strongly on a dark background. On white, ambient, diffuse and specular are
// 0.45, 0.5 and 0.4; on black, where the mean is raised to 0.25, they are 0.675, 0.6875 and 0.55.
void OGLContext::SetLights() {
    GLApi& gl = GL();
    gl.LightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_FALSE);
    gl.LightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    const float ambient[4] = {0, 0, 0, 0};
    gl.LightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    double m = (background_[0] + background_[1] + background_[2]) / 3.0;
    // All backgrounds with a mean below 0.25 get the same light, which caps the intensities.
    if (m < 0.25) m = 0.25;
    const auto a = static_cast<float>((1 - m) * 0.3 + 0.45);
    const auto d = static_cast<float>((1 - m) * 0.25 + 0.5);
    const auto s = static_cast<float>((1 - m) * 0.19999999999999996 + 0.4);
    Float4(lightAmbient_, a, a, a, a);
    Float4(lightDiffuse_, d, d, d, 1.0f);
    Float4(lightSpecular_, s, s, s, 1.0f);
    lightPosition_[0] = 0.7f;
    lightPosition_[1] = 0.7f;
    lightPosition_[2] = 1.0;
    // A fourth component of 0 makes this a direction and not a place, so light falls in parallel
    // from the upper right front. GL transforms it by the model-view matrix current at the time of
    // the call.
    const float position[4] = {0.7f, 0.7f, 1.0f, 0.0f};
    gl.Lightfv(GL_LIGHT0, GL_AMBIENT, lightAmbient_);
    gl.Lightfv(GL_LIGHT0, GL_DIFFUSE, lightDiffuse_);
    gl.Lightfv(GL_LIGHT0, GL_SPECULAR, lightSpecular_);
    gl.Lightfv(GL_LIGHT0, GL_POSITION, position);
    gl.Enable(GL_LIGHT0);
}

// Fog takes the same colour so that distant parts fade into the background, and the lights are
// worked out again from the new mean. A different fog colour must therefore be set after this
// call.
void OGLContext::SetBackgroundColor(const std::uint8_t rgb[3]) {
    Float4(background_, rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f);
    SetFogColor(rgb);
    SetLights();
}

void OGLContext::SetFogColor(const std::uint8_t rgb[3]) {
    Float4(fogColor_, rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f);
    GL().Fogfv(GL_FOG_COLOR, fogColor_);
}

// Linear fog depends on a start and an end distance. SetProjection supplies them on its next call;
// until then the last range in GL applies.
void OGLContext::EnableFog() {
    GLApi& gl = GL();
    gl.Enable(GL_FOG);
    gl.Fogi(GL_FOG_MODE, GL_LINEAR);
    gl.Hint(GL_FOG_HINT, GL_NICEST);
    const float colour[4] = {fogColor_[0], fogColor_[1], fogColor_[2], 1.0f};
    gl.Fogfv(GL_FOG_COLOR, colour);
    fogOn_ = true;
}

void OGLContext::DisableFog() {
    GL().Disable(GL_FOG);
    fogOn_ = false;
}

// Both values are distances from the eye, not world coordinates.
void OGLContext::SetFogRange(double start, double end) {
    GL().Fogf(GL_FOG_START, static_cast<float>(start));
    GL().Fogf(GL_FOG_END, static_cast<float>(end));
}

// Also resets the extents to 1. It changes no GL state, so the new mode shows only after the next
// SetProjection.
void OGLContext::SetPerspective(bool on) {
    extentX_ = extentY_ = 1.0f;
    orthographic_ = !on;
}

// Replaces the model-view matrix, so object transforms must be multiplied on afterwards. The up
// vector is kept because SetProjection uses it again when it moves the eye.
void OGLContext::SetLookAt(const Point3D& eye, const Point3D& centre, const Point3D& up) {
    GLApi& gl = GL();
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    gl.LookAt(eye.x, eye.y, eye.z, centre.x, centre.y, centre.z, up.x, up.y, up.z);
    eye_ = eye;
    centre_ = centre;
    up_ = up;
}

// Turns the scale, in pixels per world unit, and the viewport into a camera looking at the origin
// and a matching clip volume. An empty or inverted viewport is ignored and leaves the earlier view
// in place. The scale must not be zero, as it is a divisor.
void OGLContext::SetProjection(float scale, double eyeOffset, const PortRect& viewport) {
    const double W = viewport.right - viewport.left, H = viewport.bottom - viewport.top;
    if (std::fabs(W) <= 0 || std::fabs(H) <= 0 || W <= 0 || H <= 0) return;
    GLApi& gl = GL();
    scale_ = scale;
    eyeOffset_ = eyeOffset;
    viewport_ = viewport;
    gl.Viewport(viewport.left, viewport.top, static_cast<GLsizei>(W), static_cast<GLsizei>(H));
    const double a = W / H;
    double hw, hh;
    // Both branches come to width and height over twice the scale. An 800 by 600 view at scale 20
    // with unit extents gives hw 20 and hh 15.
    if (a > 1) {
        hw = a * H * extentX_ / (2 * scale);
        hh = H * extentY_ / (2 * scale);
    } else {
        hw = W * extentX_ / (2 * scale);
        hh = (W / a) * extentY_ / (2 * scale);
    }
    double D;
    // In perspective the eye stands where the smaller half-size just fills half the field of view,
    // which is in radians. With hh 15 and a half-angle tangent of 0.25, D is 60.
    if (!orthographic_)
        D = (a > 1 ? hh : hw) / std::tan(fieldOfView_ / 2);
    else
        D = sceneDepth_;
    // The eye moves sideways in proportion to its distance but still looks at the origin, so
    // offsets of opposite sign give two views for stereo. With D 60 and an offset of 0.05, the eye
    // sits at x = 3.
    SetLookAt(Point3D(D * eyeOffset, 0, D), Point3D(0, 0, 0), up_);
    double nearPlane = D - sceneDepth_;
    // A perspective frustum needs a near plane above zero, hence the floor of 1. In orthographic
    // mode D equals sceneDepth_, so the difference is 0 and the floor of 0.1 applies.
    if (!orthographic_)
        nearPlane = std::max(nearPlane, 1.0);
    else
        nearPlane = std::max(nearPlane, 0.1);
    const double farPlane = D + 1.5 * sceneDepth_;
    // The half-sizes hold at distance D, but glFrustum wants them at the near plane, so they
    // shrink in proportion. With D 60, near plane 20 and half-sizes 20 and 15, they become about
    // 6.67 and 5.
    if (!orthographic_ && D != 0) {
        hw *= nearPlane / D;
        hh *= nearPlane / D;
    }
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    double l = -hw, r = hw, b = -hh, t = hh;
    if (tileMode_) {
        const PortRect& V = viewport;
        PortRect T = tile_;
        // Measures how far the tile sticks out beyond the left and bottom of the view, to shift
        // the GL viewport by that much. It must come before the clamping, which discards the
        // overhang.
        const double x0 = T.left < V.left ? V.left - T.left : 0;
        const double y0 = T.bottom > V.bottom ? T.bottom - V.bottom : 0;
        T.left = std::clamp(T.left, V.left, V.right);
        T.right = std::clamp(T.right, V.left, V.right);
        T.top = std::clamp(T.top, V.top, V.bottom);
        T.bottom = std::clamp(T.bottom, V.top, V.bottom);
        // World units per pixel turn the tile's edges into clip edges. In an 800 wide view with hw
        // 20, sx is 0.05, so a tile from 200 to 400 gives l = -10 and r = 0. Vertical edges are
        // subtracted from hh because rectangle coordinates grow downwards and GL's grow upwards.
        const double sx = 2 * hw / (V.right - V.left), sy = 2 * hh / (V.bottom - V.top);
        l = (T.left - V.left) * sx - hw;
        r = (T.right - V.left) * sx - hw;
        b = hh - (T.bottom - V.top) * sy;
        t = hh - (T.top - V.top) * sy;
        // Reduces the tile from image pixels to the pixels really drawn, so a 200 pixel tile with
        // divisor 2 fills 100. The floor of 1 prevents division by zero.
        const std::int32_t n = std::max(tileDivisor_, 1);
        gl.Viewport(static_cast<GLint>(x0 / n), static_cast<GLint>(y0 / n), (T.right - T.left) / n,
                    (T.bottom - T.top) / n);
    }
    if (!orthographic_)
        gl.Frustum(l, r, b, t, nearPlane, farPlane);
    else
        gl.Ortho(l, r, b, t, nearPlane, farPlane);
    gl.MatrixMode(GL_MODELVIEW);
    // The range moves with the camera. With D 100 and a scene depth of 40, fog begins at 80 and is
    // complete at 140.
    if (fogOn_) {
        EnableFog();
        SetFogRange(D - 0.5 * sceneDepth_, D + sceneDepth_);
    }
}

// Passing false clears depth only, so what is drawn next covers the existing picture without being
// hidden by it.
void OGLContext::Clear(bool colourToo) {
    GLApi& gl = GL();
    gl.ClearColor(background_[0], background_[1], background_[2], background_[3]);
    gl.Clear(GL_DEPTH_BUFFER_BIT | (colourToo ? GL_COLOR_BUFFER_BIT : 0));
}

// Finish blocks until GL has carried out everything issued, so the frame is complete when this
// returns.
void OGLContext::Swap() {
    GL().Flush();
    if (dc_) compat::gl::SwapBuffers(dc_);
    GL().Finish();
}

// Only stores the values: the next SetProjection applies them, and DrawLine checks the mode to
// choose smooth lines.
void OGLContext::SetTileMode(bool on, const PortRect& tile, std::int32_t divisor) {
    tileMode_ = on;
    tile_ = tile;
    tileDivisor_ = divisor;
}

// Writes the driver's strings at most once each time it is armed. Needs a current context, or GL
// has no strings to give.
void OGLContext::WriteGLInfo() {
    int& flag = WriteInfoFlag();
    if (flag < 0) flag = GetGlobalDisplaySwitches().debugOpenGLDriver ? 1 : 0;
    if (flag == 0) return;
    // Cleared before any step that can fail, so a failed attempt is not repeated on each call.
    flag = 0;
    // The file goes into the user's own state folder, never the current directory, and is created afresh
    // (an existing file or link of that name is removed first, the new one made exclusively).
    std::string folder;
    // An empty variable counts as unset. With neither variable usable, no report is written.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state)
        folder = state;
    else if (const char* home = std::getenv("HOME"); home && *home)
        folder = std::string(home) + "/.local/state";
    else
        return;
    ::mkdir(folder.c_str(), 0700);
    // The results of mkdir are ignored because the folder usually exists already; if it is truly
    // missing, the open below fails and the method returns.
    folder += "/veranth";
    ::mkdir(folder.c_str(), 0700);
    const std::string path = folder + "/DebugOutput.txt";
    ::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    std::string text;
    // A null string leaves its key with nothing after the equals sign.
    auto add = [&](const char* key, GLenum name) {
        const GLubyte* value = GL().GetString(name);
        text += key;
        if (value) text += reinterpret_cast<const char*>(value);
        text += "\n";
    };
    add("GL_VENDOR=", GL_VENDOR);
    add("GL_RENDERER=", GL_RENDERER);
    add("GL_VERSION=", GL_VERSION);
    add("GL_EXTENSIONS=", GL_EXTENSIONS);
    const ssize_t written = ::write(fd, text.data(), text.size());
    (void)written;
    ::close(fd);
}

// ---- Primitives ----

namespace {

// Reads a mesh's triangles the same way whether or not it has an index list. It holds only a
// reference, so the mesh must outlive it.
struct MeshTriangles {
    const SurfaceMesh& mesh;
    std::size_t count() const { return mesh.CountDrawnTriangles(); }
    std::int64_t vertex(std::size_t t, int k) const {
        const std::size_t i = t * 3 + static_cast<std::size_t>(k);
        // Without indices, vertices are taken three at a time in order: triangle 2 uses vertices
        // 6, 7 and 8.
        return mesh.indices.empty() ? static_cast<std::int64_t>(i) : mesh.indices[i];
    }
    bool valid(std::int64_t v) const { return v >= 0 && v < static_cast<std::int64_t>(mesh.vertices.size()); }
    // One excluded corner is enough to drop the whole triangle.
    bool excluded(std::size_t t) const {
        if (mesh.excludedVertices.empty()) return false;
        for (int k = 0; k < 3; ++k)
            if (mesh.excludedVertices.count(static_cast<std::int32_t>(vertex(t, k)))) return true;
        return false;
    }
};

// A vertex beyond the normal list gets one facing +z. Only the upper bound is tested, so callers
// first check the index with valid().
Point3D NormalOf(const SurfaceMesh& mesh, std::int64_t v) {
    return v < static_cast<std::int64_t>(mesh.normals.size()) ? mesh.normals[static_cast<std::size_t>(v)]
                                                              : Point3D(0, 0, 1);
}

// Takes red, green and blue from the vertex or the mesh, but opacity always comes from the caller.
RGBAColor ColourOf(const SurfaceMesh& mesh, std::int64_t v, float alpha) {
    const ColorRGBAf& c = (mesh.vertexColorsInUse && v < static_cast<std::int64_t>(mesh.vertexColors.size()))
                              ? mesh.vertexColors[static_cast<std::size_t>(v)]
                              : mesh.color;
    return RGBAColor{c.r, c.g, c.b, alpha};
}

// A value of 1 stands for counter-clockwise front faces, and DrawTranslucentTriangles turns it
// back into a winding.
std::uint8_t FrontFace(const SurfaceMesh& mesh) {
    return mesh.normalsAsComputed ? 1 : 0;
}

void Vertex(GLApi& gl, const Point3D& p) {
    gl.Vertex3d(p.x, p.y, p.z);
}
void Normal(GLApi& gl, const Point3D& n) {
    gl.Normal3d(n.x, n.y, n.z);
}

} // namespace

// Without a list the triangles are drawn at once. With one, nothing is drawn: each triangle is
// copied with its colours, normals and specular, so that it can be depth-sorted and passed to
// DrawTranslucentTriangles.
void OGLContext::DrawMesh(const SurfaceMesh& mesh, const MeshMaterial& material,
                          std::vector<TranslucentTriangle>* list) {
    const MeshTriangles tri{mesh};
    const auto alpha = static_cast<float>(material.opacity);
    if (list) {
        for (std::size_t t = 0; t < tri.count(); ++t) {
            if (tri.excluded(t)) continue;
            TranslucentTriangle record;
            bool ok = true;
            for (int k = 0; k < 3; ++k) {
                const std::int64_t v = tri.vertex(t, k);
                // One bad index rejects the whole triangle, so a half-filled record is never
                // added.
                if (!tri.valid(v)) ok = false;
                if (!ok) break;
                record.colors[k] = ColourOf(mesh, v, alpha);
                record.positions[k] = mesh.vertices[static_cast<std::size_t>(v)];
                record.normals[k] = NormalOf(mesh, v);
            }
            if (!ok) continue;
            record.frontFace = FrontFace(mesh);
            record.specular = material.specular;
            list->push_back(record);
        }
        return;
    }
    GLApi& gl = GL();
    gl.Begin(GL_TRIANGLES);
    // A single mesh colour is sent once and stays current for all vertices; otherwise the loop
    // sends one for each vertex.
    if (!mesh.vertexColorsInUse) gl.Color4f(mesh.color.r, mesh.color.g, mesh.color.b, alpha);
    for (std::size_t t = 0; t < tri.count(); ++t) {
        if (tri.excluded(t)) continue;
        const std::int64_t v0 = tri.vertex(t, 0), v1 = tri.vertex(t, 1), v2 = tri.vertex(t, 2);
        if (!tri.valid(v0) || !tri.valid(v1) || !tri.valid(v2)) continue;
        for (std::int64_t v : {v0, v1, v2}) {
            if (mesh.vertexColorsInUse) {
                const RGBAColor c = ColourOf(mesh, v, alpha);
                gl.Color4f(c.red, c.green, c.blue, c.alpha);
            }
            Normal(gl, NormalOf(mesh, v));
            Vertex(gl, mesh.vertices[static_cast<std::size_t>(v)]);
        }
    }
    gl.End();
}

void OGLContext::DrawMeshSolid(const SurfaceMesh* mesh, const MeshMaterial& material,
                               std::vector<TranslucentTriangle>* list) {
    if (mesh) DrawMesh(*mesh, material, list);
}

void OGLContext::DrawMeshWire(const SurfaceMesh* mesh) {
    if (!mesh) return;
    GLApi& gl = GL();
    // Reverses the winding for meshes whose normals are not as computed, because culling stays on
    // here and would otherwise remove the wrong side.
    if (!mesh->normalsAsComputed) gl.FrontFace(GL_CW);
    gl.PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    DrawMesh(*mesh, MeshMaterial{1.0, 1.0}, nullptr);
    gl.FrontFace(GL_CCW);
    gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// Point mode marks each triangle's corners, so a vertex shared by six triangles is drawn six
// times. Culling is off so that dots on the far side show too.
void OGLContext::DrawMeshDots(const SurfaceMesh* mesh) {
    if (!mesh) return;
    GLApi& gl = GL();
    gl.Disable(GL_CULL_FACE);
    if (!mesh->normalsAsComputed) gl.FrontFace(GL_CW);
    gl.PolygonMode(GL_FRONT_AND_BACK, GL_POINT);
    const MeshTriangles tri{*mesh};
    gl.Begin(GL_TRIANGLES);
    for (std::size_t t = 0; t < tri.count(); ++t) {
        const std::int64_t v0 = tri.vertex(t, 0), v1 = tri.vertex(t, 1), v2 = tri.vertex(t, 2);
        if (!tri.valid(v0) || !tri.valid(v1) || !tri.valid(v2)) continue;
        for (std::int64_t v : {v0, v1, v2}) {
            const RGBAColor c = ColourOf(*mesh, v, 1.0f);
            gl.Color4f(c.red, c.green, c.blue, 1.0f);
            Normal(gl, NormalOf(*mesh, v));
            Vertex(gl, mesh->vertices[static_cast<std::size_t>(v)]);
        }
    }
    gl.End();
    gl.Enable(GL_CULL_FACE);
    gl.FrontFace(GL_CCW);
    gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// Shows both faces by switching culling off, with highlights set for this mesh alone. The specular
// values of the material and light are read first and put back, so later drawing keeps what
// SetLights and BeginFrameState chose.
void OGLContext::DrawMeshTwoSided(const SurfaceMesh* mesh, const MeshMaterial& material) {
    if (!mesh) return;
    GLApi& gl = GL();
    gl.Disable(GL_CULL_FACE);
    if (!mesh->normalsAsComputed) gl.FrontFace(GL_CW);
    float savedMaterial[4], savedLight[4];
    gl.GetMaterialfv(GL_FRONT, GL_SPECULAR, savedMaterial);
    gl.GetLightfv(GL_LIGHT0, GL_SPECULAR, savedLight);
    const auto s = static_cast<float>(material.specular);
    const float spec[4] = {s, s, s, 1.0f};
    // The light's highlight rises with the material's: specular 0 gives 0.3, 0.5 gives 0.5 and 1
    // gives 0.7.
    const float l = 0.4f * s + 0.3f;
    const float light[4] = {l, l, l, 1.0f};
    gl.Materialfv(GL_FRONT, GL_SPECULAR, spec);
    gl.Lightfv(GL_LIGHT0, GL_SPECULAR, light);
    DrawMesh(*mesh, material, nullptr);
    gl.Materialfv(GL_FRONT, GL_SPECULAR, savedMaterial);
    gl.Lightfv(GL_LIGHT0, GL_SPECULAR, savedLight);
    gl.Enable(GL_CULL_FACE);
    gl.FrontFace(GL_CCW);
}

// Draws in the order given. Blending mixes each triangle with what is already there, so the caller
// must sort them from far to near. Null entries are skipped.
void OGLContext::DrawTranslucentTriangles(const std::vector<TranslucentTriangle*>& sorted) {
    GLApi& gl = GL();
    gl.Disable(GL_CULL_FACE);
    gl.Enable(GL_BLEND);
    gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    float savedMaterial[4], savedLight[4];
    gl.GetMaterialfv(GL_FRONT, GL_SPECULAR, savedMaterial);
    gl.GetLightfv(GL_LIGHT0, GL_SPECULAR, savedLight);
    for (const TranslucentTriangle* t : sorted) {
        if (!t) continue;
        gl.FrontFace(t->frontFace ? GL_CCW : GL_CW);
        const auto s = static_cast<float>(t->specular);
        const float spec[4] = {s, s, s, 1.0f};
        const float l = 0.4f * s + 0.3f;
        const float light[4] = {l, l, l, 1.0f};
        gl.Materialfv(GL_FRONT, GL_SPECULAR, spec);
        gl.Lightfv(GL_LIGHT0, GL_SPECULAR, light);
        Point3D p[3], n[3];
        for (int k = 0; k < 3; ++k) {
            p[k] = t->positions[k];
            n[k] = t->normals[k];
            if (t->transform) {
                p[k] = t->transform->TransformPoint(p[k]);
                n[k] = t->transform->TransformPoint(n[k]);
            }
        }
        // Each triangle has its own Begin and End, because winding and light settings can't change
        // between those calls.
        gl.Begin(GL_TRIANGLES);
        for (int k = 0; k < 3; ++k) {
            gl.Color4f(t->colors[k].red, t->colors[k].green, t->colors[k].blue, t->colors[k].alpha);
            Normal(gl, n[k]);
            Vertex(gl, p[k]);
        }
        gl.End();
    }
    gl.Materialfv(GL_FRONT, GL_SPECULAR, savedMaterial);
    gl.Lightfv(GL_LIGHT0, GL_SPECULAR, savedLight);
    gl.Disable(GL_BLEND);
    gl.Enable(GL_CULL_FACE);
    gl.FrontFace(GL_CCW);
}

void OGLContext::DrawLine(const Point3D& from, const Point3D& to, const RGBAColor& color) {
    GLApi& gl = GL();
    // Lighting is off so that the line shows its plain colour; it is switched on again at the end
    // whatever it was before.
    gl.Disable(GL_LIGHTING);
    bool smooth = false;
    const std::int32_t dpi = GetPreferenceSettings()->imageDpiCopy;
    // Only tiled output at 300 dpi or more gets smoothed, blended lines. The width uses
    // whole-number division, so 300 dpi gives 3 pixels and 450 gives 4.
    if (tileMode_ && dpi >= 300) {
        smooth = true;
        gl.Enable(GL_LINE_SMOOTH);
        gl.Enable(GL_BLEND);
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.Hint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        gl.LineWidth(static_cast<float>(dpi / 100));
    }
    gl.Begin(GL_LINES);
    gl.Color3f(color.red, color.green, color.blue);
    Vertex(gl, from);
    Vertex(gl, to);
    gl.End();
    if (smooth) {
        gl.Disable(GL_LINE_SMOOTH);
        gl.Disable(GL_BLEND);
    }
    gl.Enable(GL_LIGHTING);
}

void OGLContext::DrawQuad(const QuadRecord& quad) {
    GLApi& gl = GL();
    gl.Begin(GL_QUADS);
    gl.Color3f(quad.color[0] / 255.0f, quad.color[1] / 255.0f, quad.color[2] / 255.0f);
    for (const QuadCorner& c : quad.corners) {
        Normal(gl, c.normal);
        Vertex(gl, c.position);
    }
    gl.End();
}

// GLU builds a cylinder from the origin along +z, so it is tilted about y, turned about z and then
// moved to its start. For a direction of (0, -2, 0) the tilt is 90 degrees and the turn 270.
// Nothing is drawn below detail 3 or without a quadric.
void OGLContext::DrawCylinder(const CylinderRecord& c, bool caps) {
    const Point3D d = c.to - c.from;
    const double L = d.Length();
    if (detail_ < 3 || !quadric_) return;
    const double tilt = L > 0 ? std::acos(d.z / L) : 0.0;
    const double r = std::sqrt(d.x * d.x + d.y * d.y);
    double turn = 0.0;
    if (r > 0) {
        turn = std::acos(d.x / r);
        // acos only covers half a circle, so directions with negative y take the other half.
        if (d.y < 0) turn = 2 * M_PI - turn;
    }
    // Sides grow with apparent size and stay between 3 and 24: detail 10 and radius 0.5 give 10.
    const int slices = std::clamp(static_cast<int>(detail_ * c.radius * 2), 3, 24);
    constexpr double kDegrees = 57.29577951308232;
    GLApi& gl = GL();
    // Leaves a pushed matrix behind, so each call needs its own PopMatrix. GL applies the last
    // rotation first, which is why the turn is issued before the tilt.
    auto place = [&](const Point3D& at) {
        gl.PushMatrix();
        gl.Color4f(c.color.red, c.color.green, c.color.blue, c.color.alpha);
        gl.Translated(at.x, at.y, at.z);
        if (turn != 0) gl.Rotated(turn * kDegrees, 0, 0, 1);
        if (tilt != 0) gl.Rotated(tilt * kDegrees, 0, 1, 0);
    };
    place(c.from);
    gl.Cylinder(quadric_, c.radius, c.radius, L, slices, 1);
    gl.PopMatrix();
    if (caps) {
        place(c.from);
        // A disk faces +z, which at the start end points into the cylinder, so it is reversed for
        // this cap. The orientation must then go back, as the spheres use the same quadric.
        gl.QuadricOrientation(quadric_, GLU_INSIDE);
        gl.Disk(quadric_, 0, c.radius, slices, 1);
        gl.QuadricOrientation(quadric_, GLU_OUTSIDE);
        gl.PopMatrix();
        place(c.to);
        gl.Disk(quadric_, 0, c.radius, slices, 1);
        gl.PopMatrix();
    }
}

// Scales a unit sphere to the radius and picks a mesh fineness from its size. With detail 10 and
// radius 1.5, g is 18; a solid sphere then uses 32 divisions, and dots at density 100 give h = 9
// and use 16.
void OGLContext::DrawSphere(const SphereRecord& s) {
    GLApi& gl = GL();
    gl.PushMatrix();
    gl.Translated(s.centre.x, s.centre.y, s.centre.z);
    gl.Scaled(s.radius, s.radius, s.radius);
    gl.Color4f(s.color.red, s.color.green, s.color.blue, s.color.alpha);
    const double g = detail_ * static_cast<double>(s.radius) + 3.0;
    double h;
    const bool dots = s.dotDensity > 0;
    if (dots) {
        h = g * s.dotDensity / 200.0;
    } else {
        h = std::clamp(g, 3.0, 24.0);
        // Scaling also stretches the normals, so GL must bring them back to unit length for
        // correct lighting.
        gl.Enable(GL_NORMALIZE);
    }
    const auto l = static_cast<long long>(h);
    int m = 3;
    // Rounds up to a power of two above l, so that few sizes occur and most can come from lists.
    // The limit of 10 keeps dotted spheres to 1024 divisions.
    if (l > 3) {
        const int k = std::bit_width(static_cast<unsigned long long>(l));
        m = 1 << std::min(k, 10);
    }
    if (!dots) {
        if (auto it = solidSpheres_.find(m); it != solidSpheres_.end())
            gl.CallList(it->second);
        else if (quadric_)
            gl.Sphere(quadric_, 1.0, m, m);
        gl.Disable(GL_NORMALIZE);
    } else {
        if (auto it = dotSpheres_.find(m); it != dotSpheres_.end()) {
            gl.CallList(it->second);
        } else if (quadric_) {
            gl.QuadricDrawStyle(quadric_, GLU_POINT);
            gl.Sphere(quadric_, 1.0, m, m);
            // The quadric is shared, so it must return to filled drawing before the next cylinder
            // or solid sphere.
            gl.QuadricDrawStyle(quadric_, GLU_FILL);
        }
    }
    gl.PopMatrix();
}

void OGLContext::PushMatrix() {
    GL().PushMatrix();
}

void OGLContext::PopMatrix() {
    GL().PopMatrix();
}

// Multiplies onto the current matrix, so enclose it in PushMatrix and PopMatrix to limit its
// effect.
void OGLContext::MultMatrix(const hv::MatrixTemplate3D<double>& transform) {
    double m[16];
    transform.GetArray(m);
    GL().MultMatrixd(m);
}

// Front faces become the culled side even when on is false. If culling is enabled later, as at the
// end of DrawMeshTwoSided, they vanish until SetBackCulling or BeginFrameState selects back faces
// again.
void OGLContext::SetFrontCulling(bool on) {
    GLApi& gl = GL();
    gl.CullFace(GL_FRONT);
    if (on)
        gl.Enable(GL_CULL_FACE);
    else
        gl.Disable(GL_CULL_FACE);
}

void OGLContext::SetBackCulling(bool on) {
    GLApi& gl = GL();
    gl.CullFace(GL_BACK);
    if (on)
        gl.Enable(GL_CULL_FACE);
    else
        gl.Disable(GL_CULL_FACE);
}

// Read when cylinders and spheres are drawn, so no list needs rebuilding after a change.
void OGLContext::SetDetail(std::int32_t level) {
    detail_ = level;
}

// Creates only what is missing, so repeated calls are cheap. The context must be current, since
// both the lists and the quadric belong to it.
void OGLContext::InitSphereLists() {
    GLApi& gl = GL();
    bool created = false;
    if (!quadric_) {
        quadric_ = gl.NewQuadric();
        if (!quadric_) return;
        gl.QuadricDrawStyle(quadric_, GLU_FILL);
        gl.QuadricOrientation(quadric_, GLU_OUTSIDE);
        created = true;
    }
    if (solidSpheres_.empty()) {
        for (int b : {3, 4, 8, 16, 32, 64}) {
            // Names come in pairs: i holds the dotted sphere and i + 1 the solid one. Zero means
            // none could be had, and DrawSphere then draws the missing sizes directly.
            const GLuint i = gl.GenLists(2);
            if (i == 0) break;
            gl.NewList(i, GL_COMPILE);
            // The style is set on the quadric itself and not recorded in the list, which captures
            // only the geometry that Sphere emits.
            gl.QuadricDrawStyle(quadric_, GLU_POINT);
            gl.Sphere(quadric_, 1.0, b, b);
            gl.EndList();
            dotSpheres_.emplace(b, i);
            gl.NewList(i + 1, GL_COMPILE);
            gl.QuadricDrawStyle(quadric_, GLU_FILL);
            gl.Sphere(quadric_, 1.0, b, b);
            gl.EndList();
            solidSpheres_.emplace(b, i + 1);
        }
        gl.QuadricDrawStyle(quadric_, GLU_FILL);
    }
    // Sets a default view only when the quadric is new, so later calls leave the camera alone.
    if (created) SetLookAt(Point3D(0, 0, 10), Point3D(0, 0, -1), Point3D(0, 1, 0));
}

// ---- GLStateSaver ----

void GLStateSaver::SaveAndEnable(unsigned cap, bool on) {
    name_ = cap;
    isEnable_ = true;
    if (cap != GL_DEPTH_TEST && cap != GL_BLEND) return;
    GLApi& gl = GL();
    enabled_ = gl.IsEnabled(cap) != 0;
    if (enabled_ != on) {
        if (on)
            gl.Enable(cap);
        else
            gl.Disable(cap);
    }
}

void GLStateSaver::SaveAndSet(unsigned name, std::int32_t value) {
    name_ = name;
    isEnable_ = false;
    GLApi& gl = GL();
    GLint a = 0, b = 0;
    switch (name) {
    case GL_DEPTH_FUNC:
        gl.GetIntegerv(GL_DEPTH_FUNC, &a);
        saved1_ = a;
        gl.DepthFunc(static_cast<GLenum>(value));
        break;
    case GL_BLEND_DST:
    case GL_BLEND_SRC:
        // glBlendFunc sets both factors together, so both are read and saved, and the one not
        // being changed is passed back as it was.
        gl.GetIntegerv(GL_BLEND_SRC, &a);
        gl.GetIntegerv(GL_BLEND_DST, &b);
        saved1_ = a;
        saved2_ = b;
        if (name == GL_BLEND_DST)
            gl.BlendFunc(static_cast<GLenum>(a), static_cast<GLenum>(value));
        else
            gl.BlendFunc(static_cast<GLenum>(value), static_cast<GLenum>(b));
        break;
    case GL_UNPACK_ALIGNMENT:
        gl.GetIntegerv(GL_UNPACK_ALIGNMENT, &a);
        saved1_ = a;
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, value);
        break;
    default:
        break;
    }
}

// Uses the last save to choose what to put back, and ignores names that the save methods don't
// handle. Savers nested on the same setting must be restored in reverse order.
void GLStateSaver::Restore() {
    GLApi& gl = GL();
    if (isEnable_) {
        if (name_ != GL_DEPTH_TEST && name_ != GL_BLEND) return;
        if (enabled_)
            gl.Enable(name_);
        else
            gl.Disable(name_);
        return;
    }
    switch (name_) {
    case GL_DEPTH_FUNC:
        gl.DepthFunc(static_cast<GLenum>(saved1_));
        break;
    case GL_BLEND_DST:
    case GL_BLEND_SRC:
        gl.BlendFunc(static_cast<GLenum>(saved1_), static_cast<GLenum>(saved2_));
        break;
    case GL_UNPACK_ALIGNMENT:
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, saved1_);
        break;
    default:
        break;
    }
}
