// The OpenGL drawing context of a port: pixel format, rendering context and font lists, the per-frame state,
// lighting, depth fading, background colour, the projection (also tile by tile), clearing and swapping, the
// primitives of DrawingContext, the background effects and the rotation-zone frame; and GLStateSaver, which
// saves and restores one piece of GL state.
#pragma once

#include <cstdint>
#include <map>

#include "render/DrawingContext.h"

namespace compat::gdi {
class DeviceContext;
}
namespace compat::gl {
class RenderContext;
struct GlyphMetricsFloat;
} // namespace compat::gl
class GLUquadric;
struct FontRecord;
struct ModelDisplaySettings;

// Character codes with GL font lists and their list ranges.
constexpr int kFirstFontChar = 32;
constexpr int kFontCharCount = 166; // 32 to 197
constexpr unsigned kBitmapFontLists = 1000;
constexpr unsigned kOutlineFontLists = 1300;

// The outline glyph metrics of the font lists last built (entry c - 32 for character code c).
const compat::gl::GlyphMetricsFloat& GetOutlineGlyphMetrics(int code);

// The wishes and the answers of a pixel-format search; -1 means "does not matter".
struct PixelFormatWishes {
    std::int32_t colorBits = -1;
    std::int32_t depthBits = 16;
    std::int32_t doubleBuffer = -1;
    std::int32_t accelerated = 1;
    std::int32_t stereo = 0;
    std::int32_t swapCopy = 1;
};
// Scores every pixel format of the device context; the number of the best (0 when none), with its
// properties written back into the wishes.
int FindBestPixelFormat(compat::gdi::DeviceContext* dc, PixelFormatWishes& wishes);

// The width of the rotation zone in pixels for a rectangle; forces "GUI Rotation Zone Width" into 1 to 20.
std::int32_t GetRotationZoneWidth(const PortRect& rect);

class OGLContext : public DrawingContext {
public:
    OGLContext();
    OGLContext(const OGLContext&) = delete;
    OGLContext& operator=(const OGLContext&) = delete;

    // DrawingContext
    void DrawMeshWire(const SurfaceMesh* mesh) override;
    void DrawMeshDots(const SurfaceMesh* mesh) override;
    void DrawMeshSolid(const SurfaceMesh* mesh, const MeshMaterial& material,
                       std::vector<TranslucentTriangle>* list) override;
    void DrawTranslucentTriangles(const std::vector<TranslucentTriangle*>& sorted) override;
    void DrawMesh(const SurfaceMesh& mesh, const MeshMaterial& material,
                  std::vector<TranslucentTriangle>* list) override;
    void DrawLine(const Point3D& from, const Point3D& to, const RGBAColor& color) override;
    void DrawMeshTwoSided(const SurfaceMesh* mesh, const MeshMaterial& material) override;
    void DrawQuad(const QuadRecord& quad) override;
    void DrawCylinder(const CylinderRecord& cylinder, bool caps) override;
    void DrawSphere(const SphereRecord& sphere) override;
    void PushMatrix() override;
    void PopMatrix() override;
    void MultMatrix(const hv::MatrixTemplate3D<double>& transform) override;
    void SetFrontCulling(bool on) override;
    void SetBackCulling(bool on) override;
    void SetDetail(std::int32_t level) override;
    virtual ~OGLContext();

    bool Attach(compat::gdi::DeviceContext* dc, std::int32_t drawToBitmap);
    // Creates the rendering context and makes it current with the font (a font record of the port, or null).
    bool CreateContext(const FontRecord* font);
    bool MakeCurrent(const FontRecord* font);
    void DeleteContext();
    void BeginFrameState();
    void SetBackgroundColor(const std::uint8_t rgb[3]);
    void SetFogColor(const std::uint8_t rgb[3]);
    void EnableFog();
    void DisableFog();
    void SetFogRange(double start, double end);
    void SetPerspective(bool on);
    bool IsPerspective() const { return !orthographic_; }
    void SetFieldOfView(double radians) { fieldOfView_ = radians; }
    void SetSceneDepth(double depth) { sceneDepth_ = depth; }
    void SetLookAt(const Point3D& eye, const Point3D& centre, const Point3D& up);
    const Point3D& GetEyePoint() const { return eye_; }
    void SetProjection(float scale, double eyeOffset, const PortRect& viewport);
    void Clear(bool colourToo);
    void Swap();
    void SetTileMode(bool on, const PortRect& tile, std::int32_t divisor);
    bool IsTileMode() const { return tileMode_; }
    bool IsHardwareStereo() const { return hardwareStereo_; }
    bool IsSwapCopy() const { return swapCopy_; }
    void WriteGLInfo();
    void DrawBackground(const PortRect& rect, ModelDisplaySettings& settings);
    void DrawRotationZone(const PortRect& rect);
    void InitSphereLists();
    void SetLights();

    // Removes a device context from the set of those that hold the font lists; null is ignored.
    static void ForgetFontContext(compat::gdi::DeviceContext* dc);
    // The write-GL-information flag (from "Debug OpenGL Driver"); tests set it.
    static void SetWriteGLInfo(bool on);

    compat::gdi::DeviceContext* GetDC() const { return dc_; }
    compat::gl::RenderContext* GetRenderContext() const { return rc_; }
    const PortRect& GetViewport() const { return viewport_; }
    double GetScale() const { return scale_; }
    double GetEyeOffset() const { return eyeOffset_; }
    double GetSceneDepth() const { return sceneDepth_; }
    double GetFieldOfView() const { return fieldOfView_; }
    bool IsFogOn() const { return fogOn_; }
    std::int32_t GetDetail() const { return detail_; }
    const float* GetBackgroundColor() const { return background_; }
    // Light 0 as last set: ambient, diffuse, specular.
    const float* GetLightAmbient() const { return lightAmbient_; }
    const float* GetLightDiffuse() const { return lightDiffuse_; }
    const float* GetLightSpecular() const { return lightSpecular_; }
    // For tests: the unit-sphere lists by slice count.
    const std::map<std::int32_t, unsigned>& GetSolidSphereLists() const { return solidSpheres_; }
    const std::map<std::int32_t, unsigned>& GetDotSphereLists() const { return dotSpheres_; }

private:
    bool SetupPixelFormat();
    void ApplyProjection();

    compat::gdi::DeviceContext* dc_ = nullptr;
    compat::gl::RenderContext* rc_ = nullptr;
    PortRect viewport_;
    double scale_ = 1.0;
    bool tileMode_ = false;
    PortRect tile_;
    std::int32_t tileDivisor_ = 1;
    std::map<std::int32_t, unsigned> solidSpheres_;
    std::map<std::int32_t, unsigned> dotSpheres_;
    double fieldOfView_ = 1.57;
    double sceneDepth_ = -1.0;
    bool swapCopy_ = false;
    bool hardwareStereo_ = false;
    bool orthographic_ = true;
    Point3D eye_, centre_, up_;
    float extentX_ = 1.0f, extentY_ = 1.0f;
    float lightAmbient_[4] = {0, 0, 0, 0};
    float lightDiffuse_[4] = {0, 0, 0, 0};
    float lightSpecular_[4] = {0, 0, 0, 0};
    double lightPosition_[3] = {0, 0, 0};
    float materialAmbient_[4] = {0, 0, 0, 0};
    float materialDiffuse_[4] = {0, 0, 0, 0};
    float materialSpecular_[4] = {0, 0, 0, 0};
    float shininess_ = 0.0f;
    float background_[4] = {0, 0, 0, 0};
    float fogColor_[4] = {0.2f, 0.2f, 0.2f, 0.0f};
    std::int32_t detail_ = 0;
    GLUquadric* quadric_ = nullptr;
    bool fogOn_ = false;
    double eyeOffset_ = 0.0;
    std::int32_t drawToBitmap_ = 0;
};

// Saves one GL enable, the depth function, the blend factors or the unpack alignment; Restore puts it back.
class GLStateSaver {
public:
    void SaveAndEnable(unsigned cap, bool on);
    void SaveAndSet(unsigned name, std::int32_t value);
    void Restore();

private:
    std::int32_t saved1_ = 0;
    std::int32_t saved2_ = 0;
    unsigned name_ = 0;
    bool enabled_ = false;
    bool isEnable_ = false;
};
