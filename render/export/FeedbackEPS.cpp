/*
 * Turns the floats that OpenGL returns in feedback mode into the text of an EPS page and saves it.
 * FeedbackEPSText writes a prologue of PostScript procedures and a filled page, then walks the
 * stream once to note where each primitive starts and how deep it lies. Only when the whole stream
 * has walked are primitives written: the background in drawing order, then the scene, sorted by
 * depth on request. PostScript has no depth test, so this painting order is what hides far parts
 * behind near ones. WriteFeedbackEPS takes the page from GL state, so it must run while the
 * drawing context is current.
 */
#include "render/export/FeedbackEPS.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <vector>

#include "compat/fs/Fs.h"
#include "compat/ui/MessageBox.h"
#include "render/GLDispatch.h"

namespace {

// The attribute lets the compiler check each call's values against its format: argument 2 is the
// format and the values start at argument 3.
void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

void Append(std::string& out, const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have, which can exceed the buffer, so the
    // count is capped at the 511 characters stored before the terminating zero. A negative result,
    // an encoding error, appends nothing.
    if (n > 0) out.append(buffer, static_cast<std::size_t>(std::min<int>(n, sizeof buffer - 1)));
}

// The Gouraud fragment: a triangle of coordinates [x1 x2 x3 y1 y2 y3] and one colour array per vertex is
// split at its edges' midpoints while two vertex colours differ by the threshold or more, and filled in the
// mean colour once they do not. Every procedure keeps its names in a dictionary of its own, so the recursion
// never sees another call's values.
const char* const kGouraudProcedures =
    "\n/bd { bind def } bind def\n"
    "\n/triangle {\n"
    "  8 dict begin\n"
    "  aload pop setrgbcolor\n"
    "  aload pop /y3 exch def /y2 exch def /y1 exch def /x3 exch def /x2 exch def /x1 exch def\n"
    "  newpath x1 y1 moveto x2 y2 lineto x3 y3 lineto closepath fill\n"
    "  end\n"
    "} bd\n"
    "\n/computediff1 {\n"
    "  2 copy sub abs threshold ge\n"
    "  { pop pop pop true }\n"
    "  { exch 2 index sub abs threshold ge { pop pop true } { sub abs threshold ge } ifelse } ifelse\n"
    "} bd\n"
    "\n/computediff3 {\n"
    "  3 copy 0 get 3 1 roll 0 get 3 1 roll 0 get 3 1 roll computediff1 { pop pop pop true } {\n"
    "  3 copy 1 get 3 1 roll 1 get 3 1 roll 1 get 3 1 roll computediff1 { pop pop pop true } {\n"
    "  2 get 3 1 roll 2 get 3 1 roll 2 get 3 1 roll computediff1 } ifelse } ifelse\n"
    "} bd\n"
    "\n/middlecolor {\n"
    "  4 dict begin /b exch def /a exch def\n"
    "  [ a 0 get b 0 get add 2 div a 1 get b 1 get add 2 div a 2 get b 2 get add 2 div ]\n"
    "  end\n"
    "} bd\n"
    "\n/gouraudtriangle {\n"
    "  32 dict begin\n"
    "  /c3 exch def /c2 exch def /c1 exch def /p exch def\n"
    "  c1 c2 c3 computediff3 {\n"
    "    /x1 p 0 get def /x2 p 1 get def /x3 p 2 get def /y1 p 3 get def /y2 p 4 get def /y3 p 5 get def\n"
    "    /x12 x1 x2 add 2 div def /y12 y1 y2 add 2 div def\n"
    "    /x13 x1 x3 add 2 div def /y13 y1 y3 add 2 div def\n"
    "    /x23 x2 x3 add 2 div def /y23 y2 y3 add 2 div def\n"
    "    /c12 c1 c2 middlecolor def /c13 c1 c3 middlecolor def /c23 c2 c3 middlecolor def\n"
    "    [ x1 x12 x13 y1 y12 y13 ] c1 c12 c13 gouraudtriangle\n"
    "    [ x12 x2 x23 y12 y2 y23 ] c12 c2 c23 gouraudtriangle\n"
    "    [ x13 x23 x3 y13 y23 y3 ] c13 c23 c3 gouraudtriangle\n"
    "    [ x12 x23 x13 y12 y23 y13 ] c12 c23 c13 gouraudtriangle\n"
    "  } {\n"
    "    p [ c1 0 get c2 0 get add c3 0 get add 3 div\n"
    "        c1 1 get c2 1 get add c3 1 get add 3 div\n"
    "        c1 2 get c2 2 get add c3 2 get add 3 div ] triangle\n"
    "  } ifelse\n"
    "  end\n"
    "} bd\n";

// Sorting moves only a place and a depth; the floats stay in the caller's buffer, which must stay
// alive and unchanged until the primitives are written.
struct Primitive {
    std::size_t at; // index of its token
    float depth;
};

// Floats of the primitive whose token is at `at`, or 0 when it is not one or runs past the end.
std::size_t PrimitiveLength(const float* b, std::size_t count, std::size_t at) {
    // Tokens are small whole numbers, which a float holds exactly, so comparing them with == is
    // reliable.
    const float token = b[at];
    const std::size_t left = count - at;
    std::size_t length = 0;
    if (token == kFeedbackPoint || token == kFeedbackBitmap || token == kFeedbackDrawPixel ||
        token == kFeedbackCopyPixel) {
        // The token and one vertex of seven floats: x, y, z, then red, green, blue and alpha.
        length = 8;
    } else if (token == kFeedbackLine || token == kFeedbackLineReset) {
        length = 15;
    } else if (token == kFeedbackPolygon) {
        if (left < 2) return 0;
        const float n = b[at + 1];
        // The count comes from the stream: a value no stream of this size can hold ends the walk.
        if (!(n >= 0) || n > static_cast<float>(left)) return 0;
        // The token, the vertex count and seven floats per vertex: a triangle takes 2 + 7 x 3 =
        // 23.
        length = 2 + 7 * static_cast<std::size_t>(n);
    } else if (token == kFeedbackPassThrough) {
        length = 2;
    }
    // Zero also stands for an unknown token. The walk has to stop on it, since without a length
    // the next token cannot be found.
    return length <= left ? length : 0;
}

// One depth stands for the whole primitive, the mean z of its vertices. The vertices are read
// without a bounds check, so PrimitiveLength must have accepted the primitive first.
float Depth(const float* p) {
    const float token = p[0];
    // The first vertex starts at index 1 and the second at index 8, which puts their z values at 3
    // and 10.
    if (token == kFeedbackLine || token == kFeedbackLineReset) return (p[3] + p[10]) / 2;
    if (token == kFeedbackPolygon) {
        const std::size_t n = static_cast<std::size_t>(p[1]);
        if (n == 0) return 0;
        double sum = 0;
        for (std::size_t k = 0; k < n; ++k)
            sum += p[2 + 7 * k + 2];
        return static_cast<float>(sum / static_cast<double>(n));
    }
    return p[3];
}

// Takes two vertices, not two colours: indexes 3 to 5 are red, green and blue. Alpha at index 6 is
// ignored because the page is painted opaque.
bool SameColour(const float* a, const float* b) {
    return a[3] == b[3] && a[4] == b[4] && a[5] == b[5];
}

void WritePrimitive(std::string& out, const float* p, float pointSize) {
    const float token = p[0];
    if (token == kFeedbackPoint) {
        const float* v = p + 1;
        // The GL point size is a diameter, while arc wants a radius, hence the half.
        Append(out, "%g %g %g 0 360 %g %g %g P\n", v[0], v[1], pointSize / 2, v[3], v[4], v[5]);
    } else if (token == kFeedbackLine || token == kFeedbackLineReset) {
        const float* v1 = p + 1;
        const float* v2 = p + 8;
        if (SameColour(v1, v2)) {
            // The second end goes first because the stack is read from the top: S takes the
            // colour, moves to v1 and then draws to v2.
            Append(out, "%g %g %g %g %g %g %g S\n", v2[0], v2[1], v1[0], v1[1], v1[3], v1[4], v1[5]);
            return;
        }
        const double dx = v2[0] - v1[0], dy = v2[1] - v1[1];
        const double dr = v2[3] - v1[3], dg = v2[4] - v1[4], db = v2[5] - v1[5];
        const double colourMax = std::max({std::fabs(dr), std::fabs(dg), std::fabs(db)});
        const int steps = static_cast<int>(std::max(1.0, colourMax * std::sqrt(dx * dx + dy * dy) * 0.06));
        const double xs = dx / steps, ys = dy / steps, rs = dr / steps, gs = dg / steps, bs = db / steps;
        // Starting half a step before v1 makes the first pass of the loop end half a step after
        // it. The line thus becomes a half piece in v1's own colour, whole pieces between, and a
        // last half piece up to v2.
        double x = v1[0] - xs / 2, y = v1[1] - ys / 2, r = v1[3] - rs / 2, g = v1[4] - gs / 2,
               b = v1[5] - bs / 2;
        Append(out, "%g %g %g setrgbcolor\n", v1[3], v1[4], v1[5]);
        Append(out, "%g %g moveto\n", v1[0], v1[1]);
        for (int i = 0; i < steps; ++i) {
            x += xs;
            y += ys;
            r += rs;
            g += gs;
            b += bs;
            // stroke empties the current path, so each piece needs a moveto of its own before the
            // next lineto.
            Append(out, "%g %g lineto stroke\n", x, y);
            Append(out, "%g %g %g setrgbcolor\n", r, g, b);
            Append(out, "%g %g moveto\n", x, y);
        }
        Append(out, "%g %g lineto stroke\n", v2[0], v2[1]);
    } else if (token == kFeedbackPolygon) {
        const std::size_t n = static_cast<std::size_t>(p[1]);
        const float* v = p + 2;
        const auto vertex = [&](std::size_t k) { return v + 7 * k; };
        bool smooth = false;
        for (std::size_t k = 1; k < n && !smooth; ++k)
            smooth = !SameColour(vertex(k), vertex(0));
        if (n >= 2 && smooth) {
            // A smooth polygon is cut into a fan around vertex 0: four vertices give the triangles
            // 0-1-2 and 0-2-3. This relies on the polygon being convex.
            for (std::size_t i = 1; i + 1 < n; ++i) {
                const float *a = vertex(0), *b = vertex(i), *c = vertex(i + 1);
                Append(out, "[%g %g %g %g %g %g]", a[0], b[0], c[0], a[1], b[1], c[1]);
                Append(out, " [%g %g %g] [%g %g %g] [%g %g %g] gouraudtriangle\n", a[3], a[4], a[5], b[3],
                       b[4], b[5], c[3], c[4], c[5]);
            }
        } else if (n >= 4) {
            out += "newpath\n";
            Append(out, "%g %g %g setrgbcolor\n", v[3], v[4], v[5]);
            Append(out, "%g %g moveto\n", v[0], v[1]);
            for (std::size_t k = 1; k < n; ++k)
                Append(out, "%g %g lineto\n", vertex(k)[0], vertex(k)[1]);
            out += "closepath fill\n\n";
        } else if (n == 3) {
            const float *a = vertex(0), *b = vertex(1), *c = vertex(2);
            // T draws from vertex a through b to c, so they are pushed in the opposite order with
            // the colour last.
            Append(out, "%g %g %g %g %g %g %g %g %g T\n", c[0], c[1], b[0], b[1], a[0], a[1], a[3], a[4],
                   a[5]);
        }
    }
    // Bitmaps, pixel drawing and copying have no vector form.
}

} // namespace

std::string FeedbackEPSText(const FeedbackPage& page, const float* buffer, std::size_t count, bool sorted,
                            bool* walked) {
    std::string out;
    const float* vp = page.viewport;
    out += "%!PS-Adobe-2.0 EPSF-2.0\n";
    // This line passes through a format, where two percent signs print one; the lines added with
    // += carry theirs as they are.
    Append(out, "%%%%BoundingBox: %g %g %g %g\n", vp[0], vp[1], vp[2], vp[3]);
    out += "%%EndComments\n";
    out += "\ngsave\n\n";
    // Each split halves the colour differences. From a difference of 1 they fall to 0.0625 after
    // four splits and 0.03125 after five, so such a triangle ends as 4^5 = 1024 flat ones. A
    // smaller threshold multiplies the work of the PostScript interpreter.
    Append(out, "/threshold %g def\n", 0.05);
    out += "\n% RGB color command - r g b C\n/C { setrgbcolor } bind def\n";
    out += "\n% Point - x_center y_center PointSize/2 0 360 r g b P\n/P { C arc fill } bind def\n";
    out += "\n% Segment - x2 y2 x1 y1 r g b S\n/S { C moveto lineto stroke } bind def\n";
    out += "\n% Flat-shaded triangle - x3 y3 x2 y2 x1 y1 r g b T\n";
    out += "/T { C newpath moveto lineto lineto closepath fill } bind def\n";
    out += kGouraudProcedures;
    Append(out, "\n%g setlinewidth\n", 0.1);
    Append(out, "%g %g %g setrgbcolor\n", page.clearColour[0], page.clearColour[1], page.clearColour[2]);
    Append(out, "%g %g %g %g rectfill\n\n", vp[0], vp[1], vp[2], vp[3]);

    // The walk: every primitive with its place; the background mark splits the background off.
    std::vector<Primitive> background, scene;
    // A null buffer counts as walked only when no floats are claimed; the result is then a valid
    // page with nothing but its fill.
    bool whole = buffer != nullptr || count == 0;
    for (std::size_t at = 0; buffer && at < count;) {
        const std::size_t length = PrimitiveLength(buffer, count, at);
        if (length == 0) {
            whole = false;
            break;
        }
        if (buffer[at] == kFeedbackPassThrough) {
            if (buffer[at + 1] == kBackgroundEndMark) {
                // Everything so far was the background.
                background = std::move(scene);
                // A vector that was moved from has no guaranteed content, so it is emptied before
                // the scene's primitives are collected.
                scene.clear();
            }
        } else {
            scene.push_back({at, Depth(buffer + at)});
        }
        at += length;
    }
    if (walked) *walked = whole;
    if (whole) {
        // The sort is stable: primitives of equal depth keep their drawing order, so the one drawn
        // later still lies on top.
        if (sorted)
            std::stable_sort(scene.begin(), scene.end(),
                             [](const Primitive& a, const Primitive& b) { return a.depth > b.depth; });
        for (const Primitive& p : background)
            WritePrimitive(out, buffer + p.at, page.pointSize);
        for (const Primitive& p : scene)
            WritePrimitive(out, buffer + p.at, page.pointSize);
    }
    out += "\ngrestore\n";
    out += "showpage\n";
    return out;
}

ErrCode WriteFeedbackEPS(std::u16string_view path, const float* buffer, std::size_t count, bool sorted) {
    FeedbackPage page;
    GLint viewport[4] = {0, 0, 0, 0};
    GL().GetIntegerv(GL_VIEWPORT, viewport);
    for (int k = 0; k < 4; ++k)
        page.viewport[k] = static_cast<float>(viewport[k]);
    // GL writes four values for the clear colour, so the array needs room for alpha although only
    // three are copied.
    GLfloat clear[4] = {1, 1, 1, 1};
    GL().GetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    std::copy(clear, clear + 3, page.clearColour);
    GL().GetFloatv(GL_POINT_SIZE, &page.pointSize);

    bool walked = false;
    const std::string text = FeedbackEPSText(page, buffer, count, sorted, &walked);
    std::ofstream file(compat::fs::ToNativePath(path), std::ios::binary | std::ios::trunc);
    if (!file) {
        compat::ui::MessageBoxRequest request;
        request.text = u"Unable to open file for writing";
        request.style = compat::ui::MB_OK;
        compat::ui::RunMessageBox(request);
        return ErrCannotComplete();
    }
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Flushing before the test brings out errors of text still held in the stream's buffer, such
    // as a full disk.
    file.flush();
    if (!file) return ErrCannotComplete();
    // A stream that did not walk wrote a page without the picture: not a success.
    return walked ? 0 : ErrInvalidData();
}
