// The view saved as Encapsulated PostScript (one frame drawn in feedback mode through a bitmap port of the
// view's size, its primitives written far to near) and as a text 3D metafile (one pass of the scene walk
// through the metafile port).
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "model/containers/PartModel.h"
#include "model/display/ModelDisplaySettings.h"
#include "render/GLDispatch.h"
#include "render/GLModelView.h"
#include "render/ModelDynView.h"
#include "render/OGLContext.h"
#include "render/PortFonts.h"
#include "render/export/FeedbackEPS.h"
#include "render/export/QD3DMetafilePort.h"

namespace {

// The first buffer holds 6,000,000 floats; a frame that overflows it is drawn again into one twice as large,
// up to this many floats (a scene beyond it is refused rather than written without its primitives).
constexpr std::size_t kFirstFeedbackFloats = 6'000'000;
constexpr std::size_t kMostFeedbackFloats = 8 * kFirstFeedbackFloats;

// The feedback pass's GL: Mesa does not play display lists back in feedback mode (it crashes there), so the
// scene is drawn without them. Lists opened by the scene walk are not made (their calls execute at once), and
// a call of one of the context's unit-sphere lists draws that sphere directly.
class ImmediateGLApi : public GLApi {
public:
    explicit ImmediateGLApi(const OGLContext& context) : context_(context) {}
    ~ImmediateGLApi() override {
        if (quadric_) GLApi::DeleteQuadric(quadric_);
    }
    void NewList(GLuint, GLenum) override {}
    void EndList() override {}
    void CallList(GLuint list) override {
        const auto draw = [&](const std::map<std::int32_t, unsigned>& lists, GLenum style) {
            for (const auto& [slices, id] : lists) {
                if (id != list) continue;
                if (!quadric_) quadric_ = GLApi::NewQuadric();
                if (!quadric_) return true;
                GLApi::QuadricDrawStyle(quadric_, style);
                GLApi::Sphere(quadric_, 1.0, slices, slices);
                return true;
            }
            return false;
        };
        if (!draw(context_.GetSolidSphereLists(), GLU_FILL)) draw(context_.GetDotSphereLists(), GLU_POINT);
    }

private:
    const OGLContext& context_;
    GLUquadric* quadric_ = nullptr;
};

} // namespace

// Every dynamic view drawn straight into the context under its transforms, its scene walked afresh.
void GLModelView::DrawDynViewsImmediately(OGLContext& context) {
    GLApi& previous = GL();
    ImmediateGLApi immediate(context);
    SetGLApi(&immediate);
    for (ModelDynView* v : dynViews) {
        if (!v || GetModel()->GetAtoms().empty()) continue;
        v->PushSceneMatrix(&context, translation, center);
        v->Invalidate();
        v->Rebuild(&context);
        // Translucent surfaces are drawn by the frame, not by the lists: here as well, so that they reach the
        // feedback. Their alpha has no place in the PostScript, which writes their lit colours.
        if (auto* scene = dynamic_cast<ModelDyn3DObjView*>(v); scene && !GetModel()->GetHideSurfaces())
            scene->DrawTranslucentSurfaces(&context);
        context.PopMatrix();
    }
    SetGLApi(&previous);
    // What the walk left are no lists: every frame after this builds them again.
    InvalidateDynViews();
}

ErrCode GLModelView::WriteEPS(std::u16string_view path) {
    if (!model_) return ErrCannotComplete();
    if (sceneRadius <= 0) SetFocusRadius(-1.0);
    const PortRect view = GetViewRect();
    const std::int32_t width = view.right - view.left, height = view.bottom - view.top;
    if (width <= 0 || height <= 0) return ErrCannotComplete();
    ModelDisplaySettings& settings = model_->GetDisplaySettings();
    // No selection marks in a picture.
    const ModelSelectionState selection = model_->GetSelectionState();
    model_->SetSelectionState(ModelSelectionState());

    ErrCode result = ErrCannotComplete();
    {
        DrawingPort port;
        port.SetBitmapSize(width, height);
        std::unique_ptr<FontRecord> font;
        if (CreateFontRecord(font, settings.labelFont, settings.labelFontSize, 0) == 0 && font)
            port.SetFont(std::move(font));
        PortSwitcher switcher(&port);
        SetViewLayout(view);
        PortRect r = viewport1;
        r = {0, 0, r.bottom - r.top, r.right - r.left};
        std::vector<GLfloat> buffer;
        GLint count = -1;
        for (std::size_t size = kFirstFeedbackFloats; count < 0 && size <= kMostFeedbackFloats; size *= 2) {
            OGLContext* context = port.GetDrawingContext();
            if (!context) break;
            try {
                buffer.assign(size, 0.0f);
            } catch (const std::bad_alloc&) {
                break;
            }
            // The lists of another port or of an earlier pass are compiled again, so every primitive of the
            // frame passes through this context's feedback.
            InvalidateDynViews();
            lastPort = &port;
            GetMainDynView();
            PrepareContext(*context, &port);
            GLApi& gl = GL();
            gl.FeedbackBuffer(static_cast<GLsizei>(size), GL_3D_COLOR, buffer.data());
            gl.RenderMode(GL_FEEDBACK);
            context->DrawBackground(view, settings);
            // What came so far is the background: written first, beneath the model whatever its depth.
            gl.PassThrough(kBackgroundEndMark);
            context->SetProjection(static_cast<float>(zoom), 0.0, r);
            DrawDynViewsImmediately(*context);
            if (settings.showStereoView != 0) {
                const std::int32_t shift = viewport2.left - viewport1.left;
                r.left += shift;
                r.right += shift;
                context->SetProjection(static_cast<float>(zoom), 0.0, r);
                DrawDynViewsImmediately(*context);
                r.left -= shift;
                r.right -= shift;
            }
            context->Swap();
            count = gl.RenderMode(GL_RENDER);
        }
        if (count >= 0) result = WriteFeedbackEPS(path, buffer.data(), static_cast<std::size_t>(count), true);
    }
    // The port and its context are gone: the next frame of any port rebuilds the display lists.
    lastPort = nullptr;
    InvalidateDynViews();
    GetViewport(false);
    model_->SetSelectionState(selection);
    return result;
}

ErrCode GLModelView::Write3DMF(HVWStorageRecord& storage) {
    if (!model_) return ErrCannotComplete();
    if (sceneRadius <= 0) SetFocusRadius(-1.0);
    // The scene walk compiles its GL lists while it writes: a small port of its own keeps a context
    // current for them, and the lists are built again for the next frame of any port.
    DrawingPort port;
    port.SetBitmapSize(16, 16);
    PortSwitcher switcher(&port);
    OGLContext* context = port.GetDrawingContext();
    if (!context || !context->MakeCurrent(nullptr)) return ErrCannotComplete();
    GetMainDynView();
    {
        QD3DMetafilePort metafile(storage);
        InvalidateDynViews();
        lastPort = &port;
        DrawDynViews(&metafile, 0);
        InvalidateDynViews();
    }
    lastPort = nullptr;
    return 0;
}
