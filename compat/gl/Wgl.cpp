/*
 * Gives device contexts OpenGL rendering in software through OSMesa. A format index is stored on
 * the device context, a context is created from that format, and making the pair current binds a
 * memory buffer sized to the device context's bitmap; swapping copies that buffer into the bitmap,
 * so drawing shows only after a swap. The current pair and the last error are kept per thread. The
 * font functions compile one display list per character code into whichever context is current, as
 * bitmaps or as tessellated or line outlines, reading glyphs with FreeType from the file that
 * matches the device context's font.
 */
#include "compat/gl/Wgl.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/osmesa.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "compat/gdi/Gdi.h"
#include "compat/gl/GLLibrary.h"
#include "compat/text/Text.h"

namespace compat::gl {

namespace {

constexpr int kErrInvalidPixelFormat = 2000;
constexpr int kErrInvalidHandle = 6;

// Written only on failure: a successful call leaves the earlier code in place, so it means
// something only right after a call that reported failure.
thread_local int t_lastError = 0;

// What OSMesa can render: true-colour formats with a depth buffer, for windows (double-buffered, swapping by
// copy) and for bitmaps. All are generic software formats.
const PixelFormatDescriptor kFormats[] = {
    {40, 1, kPfdDrawToWindow | kPfdSupportOpenGL | kPfdDoubleBuffer | kPfdGenericFormat | kPfdSwapCopy,
     kPfdTypeRGBA, 24, 0, 24, 8},
    {40, 1, kPfdDrawToWindow | kPfdSupportOpenGL | kPfdDoubleBuffer | kPfdGenericFormat, kPfdTypeRGBA, 24, 0,
     16, 0},
    {40, 1, kPfdDrawToWindow | kPfdSupportOpenGL | kPfdSupportGdi | kPfdGenericFormat, kPfdTypeRGBA, 24, 0,
     24, 8},
    {40, 1, kPfdDrawToBitmap | kPfdSupportOpenGL | kPfdSupportGdi | kPfdGenericFormat, kPfdTypeRGBA, 24, 64,
     24, 8},
    {40, 1, kPfdDrawToBitmap | kPfdSupportOpenGL | kPfdSupportGdi | kPfdGenericFormat, kPfdTypeRGBA, 24, 0,
     16, 0},
    {40, 1, kPfdDrawToWindow | kPfdSupportGdi | kPfdGenericFormat, kPfdTypeRGBA, 24, 0, 0, 0},
};
// Format indexes given to callers run from 1 to this count; 0 stands for no format, so table
// lookups subtract 1.
constexpr int kFormatCount = static_cast<int>(sizeof kFormats / sizeof kFormats[0]);

int FormatOf(const compat::gdi::DeviceContext* dc) {
    return dc ? dc->GetPixelFormatIndex() : 0;
}

} // namespace

// Ties an OSMesa context to the pixels it renders into. OSMesa keeps the raw pointer to the buffer
// given to it by MakeCurrent, so the vector must not be resized or freed elsewhere while the
// context is in use.
class RenderContext {
public:
    OSMesaContext mesa = nullptr;
    int format = 0;
    // Four bytes per pixel in the order red, green, blue, alpha, without row padding. Empty until
    // the first MakeCurrent.
    std::vector<std::uint8_t> buffer;
    // The size the buffer was last allocated for, which differs from the bitmap's size once the
    // bitmap has been resized.
    int width = 0;
    int height = 0;
};

namespace {

thread_local RenderContext* t_current = nullptr;
// Can be null while t_current is still set, after ForgetDeviceContext; SwapBuffers then fails
// until the next MakeCurrent.
thread_local compat::gdi::DeviceContext* t_currentDC = nullptr;

} // namespace

// With a null `out` this is a plain query for the number of formats, and the index is not checked.
int DescribePixelFormat(compat::gdi::DeviceContext*, int index, PixelFormatDescriptor* out) {
    if (out) {
        if (index < 1 || index > kFormatCount) {
            t_lastError = kErrInvalidPixelFormat;
            return 0;
        }
        *out = kFormats[index - 1];
    }
    return kFormatCount;
}

// Flags decide which formats are eligible, then a score picks among them. For a double-buffered
// OpenGL window with 24 colour bits, 16 depth bits and no swap-copy flag, format 1 scores 4 + 2 =
// 6 and format 2 scores 4 + 2 + 1 = 7, so 2 is answered; asking for 24 depth bits drops format 2
// to 3 and format 1 wins. The answer is 0, with no error code set, when nothing is eligible.
int ChoosePixelFormat(compat::gdi::DeviceContext*, const PixelFormatDescriptor& wanted) {
    int best = 0;
    int bestScore = -1;
    for (int i = 0; i < kFormatCount; ++i) {
        const PixelFormatDescriptor& f = kFormats[i];
        const std::uint32_t placement =
            wanted.flags & (kPfdDrawToWindow | kPfdDrawToBitmap | kPfdSupportOpenGL);
        // Each placement flag asked for must be present, so a request for both window and bitmap
        // drawing matches no entry of the table.
        if ((f.flags & placement) != placement) continue;
        // Double buffering has to agree both ways: a single-buffered request also rejects
        // double-buffered formats, unless the caller says it does not care.
        if (!(wanted.flags & kPfdDoubleBufferDontCare) &&
            ((wanted.flags & kPfdDoubleBuffer) != 0) != ((f.flags & kPfdDoubleBuffer) != 0))
            continue;
        // No table entry carries kPfdStereo, so a request that insists on stereo ends with 0.
        if (!(wanted.flags & kPfdStereoDontCare) && (wanted.flags & kPfdStereo) && !(f.flags & kPfdStereo))
            continue;
        int score = 0;
        // Depth outweighs colour and swap behaviour together (4 against 2 + 1). Too few bits lower
        // the score but do not exclude a format.
        if (f.depthBits >= wanted.depthBits) score += 4;
        if (f.colorBits >= wanted.colorBits) score += 2;
        if (((wanted.flags & kPfdSwapCopy) != 0) == ((f.flags & kPfdSwapCopy) != 0)) score += 1;
        // Strictly greater, so the earlier table entry wins a tie.
        if (score > bestScore) {
            bestScore = score;
            best = i + 1;
        }
    }
    return best;
}

bool SetPixelFormat(compat::gdi::DeviceContext* dc, int index) {
    if (!dc || index < 1 || index > kFormatCount) {
        t_lastError = kErrInvalidPixelFormat;
        return false;
    }
    // A format stays for the life of the device context: setting the same index again succeeds, a
    // different one is refused.
    if (dc->GetPixelFormatIndex() != 0 && dc->GetPixelFormatIndex() != index) {
        t_lastError = kErrInvalidPixelFormat;
        return false;
    }
    dc->SetPixelFormatIndex(index);
    return true;
}

int GetPixelFormat(compat::gdi::DeviceContext* dc) {
    return FormatOf(dc);
}

// Compares the pointer without reading through it. It clears the current thread's record only, so
// it has to run on the thread where the device context is current. The render context itself stays
// current.
void ForgetDeviceContext(compat::gdi::DeviceContext* dc) {
    if (t_currentDC == dc) t_currentDC = nullptr;
}

// Needs SetPixelFormat first, because a null device context or one without a format counts as
// format 0 and is refused. No pixels are allocated here; MakeCurrent does that once the bitmap's
// size is known. The caller owns the result and releases it with DeleteContext.
RenderContext* CreateContext(compat::gdi::DeviceContext* dc) {
    const int format = FormatOf(dc);
    if (format == 0 || !(kFormats[format - 1].flags & kPfdSupportOpenGL)) {
        t_lastError = kErrInvalidPixelFormat;
        return nullptr;
    }
    const PixelFormatDescriptor& f = kFormats[format - 1];
    // Has to come before the first OSMesa call: without the library the looked-up function pointer
    // would be null. The other functions that call OpenGL rely on a context existing, which
    // implies that the library was opened.
    if (!MesaAvailable()) {
        t_lastError = kErrInvalidHandle;
        return nullptr;
    }
    OSMesaContext mesa = VERANTH_GL_FUNCTION(OSMesaCreateContextExt)(OSMESA_RGBA, f.depthBits, f.stencilBits,
                                                                     f.accumBits, nullptr);
    if (!mesa) {
        t_lastError = kErrInvalidHandle;
        return nullptr;
    }
    auto* context = new RenderContext;
    context->mesa = mesa;
    context->format = format;
    return context;
}

// A null context releases the current pair and always succeeds. Otherwise the device context needs
// a non-empty bitmap and a format. It must be called again after the bitmap changes size, since
// only here is the buffer matched to it.
bool MakeCurrent(compat::gdi::DeviceContext* dc, RenderContext* context) {
    if (!context) {
        t_current = nullptr;
        t_currentDC = nullptr;
        return true;
    }
    if (!dc || !dc->GetBitmap() || dc->GetBitmap()->IsEmpty() || FormatOf(dc) == 0) {
        t_lastError = kErrInvalidHandle;
        return false;
    }
    const int w = dc->GetBitmap()->Width(), h = dc->GetBitmap()->Height();
    // The same size keeps the buffer and the picture in it; a new size starts from zeroed pixels.
    if (w != context->width || h != context->height || context->buffer.empty()) {
        context->width = w;
        context->height = h;
        context->buffer.assign(static_cast<std::size_t>(w) * h * 4, 0);
    }
    if (!VERANTH_GL_FUNCTION(OSMesaMakeCurrent)(context->mesa, context->buffer.data(), GL_UNSIGNED_BYTE, w,
                                                h)) {
        t_lastError = kErrInvalidHandle;
        return false;
    }
    // Recorded only after OSMesa accepted the binding, so a failed call leaves the previous pair
    // recorded.
    t_current = context;
    t_currentDC = dc;
    return true;
}

RenderContext* GetCurrentContext() {
    return t_current;
}

// Also false when the bitmap has been resized since MakeCurrent, which tells the caller to bind
// again before drawing.
bool IsCurrent(const compat::gdi::DeviceContext* dc, const RenderContext* context) {
    if (!dc || !context || t_current != context || t_currentDC != dc || !dc->GetBitmap()) return false;
    return dc->GetBitmap()->Width() == context->width && dc->GetBitmap()->Height() == context->height;
}

compat::gdi::DeviceContext* GetCurrentDC() {
    return t_currentDC;
}

bool DeleteContext(RenderContext* context) {
    if (!context) {
        t_lastError = kErrInvalidHandle;
        return false;
    }
    // Cleared before the delete so that this thread is not left with a dangling current context.
    if (t_current == context) {
        t_current = nullptr;
        t_currentDC = nullptr;
    }
    VERANTH_GL_FUNCTION(OSMesaDestroyContext)(context->mesa);
    delete context;
    return true;
}

// Works only for the device context that is current on this thread. The buffer is copied, not
// exchanged, so the rendered picture is still there afterwards.
bool SwapBuffers(compat::gdi::DeviceContext* dc) {
    RenderContext* context = t_current;
    if (!dc || !context || t_currentDC != dc || !dc->GetBitmap()) {
        t_lastError = kErrInvalidHandle;
        return false;
    }
    // Completes pending rendering, so that the buffer holds the finished picture before it is
    // read.
    VERANTH_GL_FUNCTION(glFinish)();
    compat::gdi::Bitmap& bitmap = *dc->GetBitmap();
    // After a resize without a new MakeCurrent the sizes differ; only the common part is copied,
    // and bitmap pixels beyond it keep their content.
    const int w = std::min(bitmap.Width(), context->width), h = std::min(bitmap.Height(), context->height);
    // The GL buffer's row 0 is the bottom row.
    for (int y = 0; y < h; ++y) {
        // Counted from the buffer's own height, which lines up the top edges: with a buffer of 100
        // rows and a bitmap of 80, bitmap row 0 takes buffer row 99 and row 79 takes row 20.
        const std::uint8_t* src =
            context->buffer.data() + static_cast<std::size_t>(context->height - 1 - y) * context->width * 4;
        std::uint32_t* dst = bitmap.Row(y);
        // Reorders bytes to the bitmap's 0xAARRGGBB and forces it opaque, whatever alpha was
        // rendered: bytes 10, 20, 30 (hex) become 0xFF102030.
        for (int x = 0; x < w; ++x, src += 4)
            dst[x] = 0xFF000000u | (static_cast<std::uint32_t>(src[0]) << 16) |
                     (static_cast<std::uint32_t>(src[1]) << 8) | src[2];
    }
    return true;
}

// Indexing is valid because CreateContext never stores format 0.
bool ContextHasStereo(const RenderContext* context) {
    return context && (kFormats[context->format - 1].flags & kPfdStereo) != 0;
}

int GetLastError() {
    return t_lastError;
}

// ---- Font lists ----

namespace {

// Initialised on first use and kept for the process; a failed start is remembered as null and not
// retried.
FT_Library FreeType() {
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
        return lib;
    }();
    return library;
}

// Closes the face on every return path of the font functions. Glyph data read through the face is
// valid only while this lives.
struct FaceHandle {
    FT_Face face = nullptr;
    ~FaceHandle() {
        if (face) FT_Done_Face(face);
    }
};

// Fills `spec` even when no font file is found; `handle` owns a face only when the answer is true.
bool OpenFace(compat::gdi::DeviceContext* dc, FaceHandle& handle, compat::gdi::LogFont& spec) {
    if (!dc || !FreeType()) return false;
    spec = compat::gdi::GetLogFont(dc->GetFont());
    std::string path;
    int index = 0;
    if (!compat::gdi::ResolveFontFile(spec, path, index)) return false;
    return FT_New_Face(FreeType(), path.c_str(), index, &handle.face) == 0;
}

// Takes the low eight bits of the code as one byte of narrow text and widens it, so codes 128 to
// 255 depend on the text conversion. A byte that widens to nothing becomes a question mark.
char16_t CharacterOf(int code) {
    const char byte = static_cast<char>(code);
    const std::u16string wide = compat::text::Widen(std::string_view(&byte, 1));
    return wide.empty() ? u'?' : wide[0];
}

// A contour flattened to points, for the tessellator.
struct OutlineBuilder {
    std::vector<std::vector<GLdouble>> contours; // x, y, z triples
    double scale = 1.0;
    // The end of the previous segment in unscaled font units, where the next curve starts. Only
    // Add applies the scale.
    FT_Vector last{};

    void Add(double x, double y) {
        contours.back().insert(contours.back().end(), {x * scale, y * scale, 0.0});
    }
    static int MoveTo(const FT_Vector* to, void* user) {
        auto* b = static_cast<OutlineBuilder*>(user);
        b->contours.emplace_back();
        b->Add(to->x, to->y);
        b->last = *to;
        return 0;
    }
    static int LineTo(const FT_Vector* to, void* user) {
        auto* b = static_cast<OutlineBuilder*>(user);
        if (b->contours.empty()) b->contours.emplace_back();
        b->Add(to->x, to->y);
        b->last = *to;
        return 0;
    }
    static int ConicTo(const FT_Vector* c, const FT_Vector* to, void* user) {
        auto* b = static_cast<OutlineBuilder*>(user);
        if (b->contours.empty()) b->contours.emplace_back();
        // Steps start at 1 because the curve's start is already stored. From (0,0) with control
        // point (100,200) to (200,0), step 4 has t = 0.5 and adds (100,100), before scaling.
        constexpr int kSteps = 8;
        for (int i = 1; i <= kSteps; ++i) {
            const double t = static_cast<double>(i) / kSteps, u = 1.0 - t;
            b->Add(u * u * b->last.x + 2 * u * t * c->x + t * t * to->x,
                   u * u * b->last.y + 2 * u * t * c->y + t * t * to->y);
        }
        b->last = *to;
        return 0;
    }
    static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        auto* b = static_cast<OutlineBuilder*>(user);
        if (b->contours.empty()) b->contours.emplace_back();
        constexpr int kSteps = 10;
        for (int i = 1; i <= kSteps; ++i) {
            const double t = static_cast<double>(i) / kSteps, u = 1.0 - t;
            b->Add(u * u * u * b->last.x + 3 * u * u * t * c1->x + 3 * u * t * t * c2->x + t * t * t * to->x,
                   u * u * u * b->last.y + 3 * u * u * t * c1->y + 3 * u * t * t * c2->y + t * t * t * to->y);
        }
        b->last = *to;
        return 0;
    }
};

// GLU keeps only pointers to vertices, so the ones it asks for in mid-polygon are owned here until
// the polygon has ended. A deque leaves earlier elements in place as it grows.
struct TessState {
    std::deque<std::vector<GLdouble>> extra; // vertices made by the combine callback
};

// The tessellator's callbacks issue immediate-mode calls, which land in the display list being
// compiled.
void GLAPIENTRY TessBegin(GLenum type) {
    VERANTH_GL_FUNCTION(glBegin)(type);
}
void GLAPIENTRY TessVertex(void* data) {
    VERANTH_GL_FUNCTION(glVertex3dv)(static_cast<const GLdouble*>(data));
}
void GLAPIENTRY TessEnd() {
    VERANTH_GL_FUNCTION(glEnd)();
}
// Called where contours cross or points coincide. Only the position is needed, so the neighbouring
// vertices and their weights are ignored. `user` is the pointer given to gluTessBeginPolygon.
void GLAPIENTRY TessCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* user) {
    auto* state = static_cast<TessState*>(user);
    state->extra.push_back({coords[0], coords[1], coords[2]});
    *out = state->extra.back().data();
}

} // namespace

// Fills lists listBase to listBase + count - 1. Each draws its glyph at the raster position and
// then moves that position by the glyph's advance, so calling lists in sequence writes text.
bool UseFontBitmaps(compat::gdi::DeviceContext* dc, int first, int count, unsigned listBase) {
    if (!t_current || count <= 0) return false;
    FaceHandle handle;
    compat::gdi::LogFont spec;
    if (!OpenFace(dc, handle, spec)) return false;
    FT_Face face = handle.face;
    // The requested height is the cell height; FreeType sizes by the em square.
    const double cellUnits = static_cast<double>(face->ascender - face->descender);
    const int cell = std::max(std::abs(spec.height), 1);
    // With ascender 900, descender -300 and 1000 units per em, a cell of 24 gives 24 * 1000 / 1200
    // = 20 pixels. A face that reports no cell height uses the cell value itself, and the result
    // is at least 1.
    const auto em =
        static_cast<FT_UInt>(std::max(1.0, cellUnits > 0 ? cell * face->units_per_EM / cellUnits : cell));
    FT_Set_Pixel_Sizes(face, 0, em);
    GLint alignment = 4;
    VERANTH_GL_FUNCTION(glGetIntegerv)(GL_UNPACK_ALIGNMENT, &alignment);
    // Rows are packed to whole bytes below, while OpenGL's default expects multiples of four.
    // Pixel-store calls take effect at once and are not compiled into lists, so the caller's value
    // is put back at the end.
    VERANTH_GL_FUNCTION(glPixelStorei)(GL_UNPACK_ALIGNMENT, 1);
    std::vector<GLubyte> bits;
    for (int i = 0; i < count; ++i) {
        const char16_t ch = CharacterOf(first + i);
        // The list is defined even when the glyph fails to load; it is then empty and moves
        // nothing.
        VERANTH_GL_FUNCTION(glNewList)(listBase + static_cast<unsigned>(i), GL_COMPILE);
        if (FT_Load_Char(face, ch, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) == 0) {
            const FT_Bitmap& b = face->glyph->bitmap;
            // One bit per pixel rounded up to bytes: a width of 9 takes 2.
            const int rowBytes = (static_cast<int>(b.width) + 7) / 8;
            bits.assign(static_cast<std::size_t>(rowBytes) * b.rows, 0);
            for (unsigned r = 0; r < b.rows; ++r) {
                const unsigned char* src = b.buffer + static_cast<std::ptrdiff_t>(r) * b.pitch;
                // glBitmap wants the bottom row first, so rows are stored in reverse. FreeType's
                // row distance (pitch) may exceed rowBytes, hence the copy row by row.
                std::memcpy(&bits[static_cast<std::size_t>(b.rows - 1 - r) * rowBytes], src,
                            static_cast<std::size_t>(rowBytes));
            }
            // The origin is measured from the bitmap's lower left corner: 10 rows with a top of 8
            // give 2, placing two rows below the baseline. The advance is in 64ths of a pixel. A
            // blank glyph has no bits but still advances.
            VERANTH_GL_FUNCTION(glBitmap)
            (static_cast<GLsizei>(b.width), static_cast<GLsizei>(b.rows),
             static_cast<GLfloat>(-face->glyph->bitmap_left),
             static_cast<GLfloat>(static_cast<int>(b.rows) - face->glyph->bitmap_top),
             static_cast<GLfloat>(face->glyph->advance.x / 64.0), 0.0f, bits.empty() ? nullptr : bits.data());
        }
        VERANTH_GL_FUNCTION(glEndList)();
    }
    VERANTH_GL_FUNCTION(glPixelStorei)(GL_UNPACK_ALIGNMENT, alignment);
    return true;
}

// Glyphs are flat, in the plane z = 0, and measured in ems, so the font's height does not matter.
// The two unnamed numbers have no effect: curves are split into a fixed number of steps.
// `metrics`, when given, needs room for `count` entries.
bool UseFontOutlines(compat::gdi::DeviceContext* dc, int first, int count, unsigned listBase, float, float,
                     int format, GlyphMetricsFloat* metrics) {
    if (!t_current || count <= 0) return false;
    FaceHandle handle;
    compat::gdi::LogFont spec;
    if (!OpenFace(dc, handle, spec)) return false;
    FT_Face face = handle.face;
    const double em = face->units_per_EM > 0 ? face->units_per_EM : 2048.0;
    GLUtesselator* tess = VERANTH_GL_FUNCTION(gluNewTess)();
    if (!tess) return false;
    TessState state;
    VERANTH_GL_FUNCTION(gluTessCallback)
    (tess, GLU_TESS_BEGIN, reinterpret_cast<void(GLAPIENTRY*)()>(TessBegin));
    VERANTH_GL_FUNCTION(gluTessCallback)
    (tess, GLU_TESS_VERTEX, reinterpret_cast<void(GLAPIENTRY*)()>(TessVertex));
    VERANTH_GL_FUNCTION(gluTessCallback)(tess, GLU_TESS_END, reinterpret_cast<void(GLAPIENTRY*)()>(TessEnd));
    VERANTH_GL_FUNCTION(gluTessCallback)
    (tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(TessCombine));
    // Nonzero winding keeps overlapping strokes of a glyph filled, while inner contours that run
    // the opposite way stay holes.
    VERANTH_GL_FUNCTION(gluTessProperty)(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    // Glyphs lie in the xy plane; giving the normal spares GLU from deriving it and fixes the
    // orientation of the output.
    VERANTH_GL_FUNCTION(gluTessNormal)(tess, 0, 0, 1);
    const FT_Outline_Funcs funcs = {OutlineBuilder::MoveTo,
                                    OutlineBuilder::LineTo,
                                    OutlineBuilder::ConicTo,
                                    OutlineBuilder::CubicTo,
                                    0,
                                    0};
    for (int i = 0; i < count; ++i) {
        const char16_t ch = CharacterOf(first + i);
        GlyphMetricsFloat m;
        VERANTH_GL_FUNCTION(glNewList)(listBase + static_cast<unsigned>(i), GL_COMPILE);
        // Unscaled loading leaves coordinates and advance in font units, so dividing by the em
        // size gives ems: an advance of 1024 in a 2048-unit face is 0.5.
        if (FT_Load_Char(face, ch, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) == 0 &&
            face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            OutlineBuilder builder;
            builder.scale = 1.0 / em;
            FT_Outline_Decompose(&face->glyph->outline, &funcs, &builder);
            FT_BBox box;
            FT_Outline_Get_CBox(&face->glyph->outline, &box);
            m.blackBoxX = static_cast<float>((box.xMax - box.xMin) / em);
            m.blackBoxY = static_cast<float>((box.yMax - box.yMin) / em);
            m.originX = static_cast<float>(box.xMin / em);
            m.originY = static_cast<float>(box.yMax / em);
            m.cellIncX = static_cast<float>(face->glyph->advance.x / em);
            VERANTH_GL_FUNCTION(glNormal3d)(0, 0, 1);
            if (format == kFontPolygons) {
                VERANTH_GL_FUNCTION(gluTessBeginPolygon)(tess, &state);
                for (auto& contour : builder.contours) {
                    // Nine numbers are three points; anything shorter encloses no area.
                    if (contour.size() < 9) continue;
                    VERANTH_GL_FUNCTION(gluTessBeginContour)(tess);
                    // The same triple serves as position and as vertex data. GLU hands the data
                    // pointer back to TessVertex as late as gluTessEndPolygon, so the contours
                    // must not change before then.
                    for (std::size_t k = 0; k + 2 < contour.size(); k += 3)
                        VERANTH_GL_FUNCTION(gluTessVertex)(tess, &contour[k], &contour[k]);
                    VERANTH_GL_FUNCTION(gluTessEndContour)(tess);
                }
                VERANTH_GL_FUNCTION(gluTessEndPolygon)(tess);
                // Only after gluTessEndPolygon are the combined vertices no longer referenced.
                state.extra.clear();
            } else {
                for (auto& contour : builder.contours) {
                    VERANTH_GL_FUNCTION(glBegin)(GL_LINE_LOOP);
                    for (std::size_t k = 0; k + 2 < contour.size(); k += 3)
                        VERANTH_GL_FUNCTION(glVertex3dv)(&contour[k]);
                    VERANTH_GL_FUNCTION(glEnd)();
                }
            }
            // Compiled into the list, so running it shifts the current matrix and the next glyph
            // follows; a caller that needs the old matrix has to save it.
            VERANTH_GL_FUNCTION(glTranslated)(m.cellIncX, 0.0, 0.0);
        }
        VERANTH_GL_FUNCTION(glEndList)();
        // A glyph without an outline reports the default-constructed metrics.
        if (metrics) metrics[i] = m;
    }
    VERANTH_GL_FUNCTION(gluDeleteTess)(tess);
    return true;
}

} // namespace compat::gl
