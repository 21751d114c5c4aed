// Things the scene draws that are not model objects: labels facing the viewer, the model and view axes, the
// hydrogen bonds, and the shown measurements with their values.
#include <cmath>
#include <cstdio>
#include <string>

#include "compat/gl/Wgl.h"
#include "compat/text/Text.h"
#include "model/containers/ModelView.h"
#include "model/containers/PartModel.h"
#include "model/geometry/HBondManager.h"
#include "model/geometry/MeasurementList.h"
#include "model/objects/Atom.h"
#include "render/GLDispatch.h"
#include "render/ModelDynView.h"
#include "render/OGLContext.h"
#include "render/PortFonts.h"
#include "render/VectorMath.h"

namespace {

// Splits a packed colour with red in the lowest byte, the order Color3ub later takes it in:
// 0x00FF8040 gives 0x40, 0x80, 0xFF. The top byte is ignored.
void Bytes(std::uint32_t c, std::uint8_t out[3]) {
    out[0] = c & 0xFF;
    out[1] = (c >> 8) & 0xFF;
    out[2] = (c >> 16) & 0xFF;
}

// Callers divide by the result to turn pixels into model units, so a null view or a zoom of zero
// or less falls back to 1.
double Zoom(const ModelView* view) {
    return view && view->zoom > 0 ? view->zoom : 1.0;
}

// "%.1f" and a blank and the angstrom sign (0xC5); "%.f" and the degree sign (0xB0).
std::string DistanceText(double value) {
    char buffer[64];
    // The byte 0xC5 is code 197, the last one that has a font list, so it passes the character
    // filter in DrawLabels.
    std::snprintf(buffer, sizeof buffer, "%.1f \xC5", value);
    return buffer;
}

std::string AngleText(double degrees) {
    char buffer[64];
    // A precision of zero rounds to whole degrees and drops the decimal point: 109.47 becomes 109.
    std::snprintf(buffer, sizeof buffer, "%.f\xB0", degrees);
    return buffer;
}

constexpr double kDegreesPerRadian = 360.0 / 6.283185307179586;

// An atom counts as shown only if it has an override record, a display mode other than -1 and a
// nonzero visibility. The cast is there because the properties are read through a non-const Atom.
bool ShownRecord(const Atom& atom) {
    const ModelDisplayProperties* e = const_cast<Atom&>(atom).GetDisplayProperties().GetOverride();
    return e && e->displayMode != -1 && e->visibility != 0;
}

} // namespace

std::string FormatDistanceLabel(double value) {
    return DistanceText(value);
}

std::string FormatAngleLabel(double degrees) {
    return AngleText(degrees);
}

// Inverts the transform without its translation (elements 12 to 14), so the result turns
// directions given in view space back into model space. It has to run after a change of transform
// and before labels or bond lengths are drawn, since both use labelRotation.
void ModelDyn3DObjView::UpdateLabelMatrix() {
    hv::MatrixTemplate3D<double> rotation = transform;
    rotation[12] = rotation[13] = rotation[14] = 0.0;
    labelRotation = rotation.Inverse();
}

// Draws each label either as bitmaps at a raster position or as outline glyphs under their own
// matrix, the font size deciding which for the whole list. Lighting is off meanwhile and is
// switched on at the end whatever it was before; an empty list leaves the GL state alone.
std::int32_t ModelDyn3DObjView::DrawLabels(const std::vector<LabelRecord>& list, bool tileRendering,
                                           bool atomLabels) {
    if (list.empty()) return 0;
    const ModelDisplaySettings& settings = model->GetDisplaySettings();
    const double zoom = Zoom(view);
    const bool bitmapFont = settings.labelFontSize < settings.outlineLabelThreshold;
    // Subtracting the first character code lets CallLists use the raw text bytes as indices: code
    // 65 lands on list 65 - kFirstFontChar of the font.
    const unsigned base = bitmapFont ? kBitmapFontLists - kFirstFontChar : kOutlineFontLists - kFirstFontChar;
    GLApi& gl = GL();
    gl.Disable(GL_LIGHTING);
    // Only outline text that is neither too small nor too large is smoothed: with a threshold of
    // 20, sizes from 20 up to but not including 60.
    const bool smooth = !bitmapFont && tileRendering && !atomLabels && settings.backgroundEffects != 0 &&
                        settings.labelFontSize < 3 * settings.outlineLabelThreshold;
    if (smooth) {
        gl.Enable(GL_POLYGON_SMOOTH);
        gl.Enable(GL_BLEND);
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.Hint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    }
    compat::gdi::DeviceContext* dc = compat::gl::GetCurrentDC();
    for (const LabelRecord& r : list) {
        // Only the codes 32 to 197 have font lists and glyph metrics; other characters are left out.
        std::string text;
        for (char ch : r.text) {
            // Where char is signed, the angstrom byte 0xC5 would read as -59 and be dropped
            // without this cast.
            const int code = static_cast<unsigned char>(ch);
            if (code >= kFirstFontChar && code < kFirstFontChar + kFontCharCount) text.push_back(ch);
        }
        if (text.empty()) continue;
        // The colour has to be set before RasterPos3d, because GL stores the raster colour at that
        // call and bitmaps use the stored one.
        gl.Color3ub(r.color[0], r.color[1], r.color[2]);
        Point3D s = r.offset;
        // Outline atom labels in tile rendering are centred by the device text extent, like
        // bitmaps, but are still drawn as outlines further down.
        const bool byDevice = bitmapFont || (tileRendering && atomLabels);
        double cx = 0, cy = 0;
        if (byDevice) {
            compat::gdi::Size extent{};
            // Without a current device context the extent stays zero, and the text starts at the
            // anchor plus offset instead of being centred.
            if (dc) extent = dc->GetTextExtent(compat::text::Widen(text));
            cx = extent.cx;
            cy = extent.cy;
            if (bitmapFont) {
                // Pixels divided by the zoom are model units: a text 30 pixels wide at zoom 10
                // moves 1.5 to the left. The shift is made in view space, before the rotation, so
                // that it stays horizontal on the screen.
                s.x -= static_cast<double>(extent.cx / 2) / zoom;
                s.y -= static_cast<double>(extent.cy / 4) / zoom;
                s = labelRotation.TransformPoint(s);
                const Point3D p = r.anchor + s;
                // GL transforms this point like a vertex; if it falls outside the clip volume the
                // raster position is invalid and none of the label appears.
                gl.RasterPos3d(p.x, p.y, p.z);
                gl.ListBase(base);
                gl.CallLists(static_cast<GLsizei>(text.size()), GL_UNSIGNED_BYTE, text.data());
                continue;
            }
        } else {
            for (char ch : text) {
                // The width is the sum of the glyph boxes and the height is that of the tallest;
                // both are still unscaled and are multiplied by t below.
                const auto& m = GetOutlineGlyphMetrics(static_cast<unsigned char>(ch));
                cx += m.blackBoxX;
                cy = std::max(cy, static_cast<double>(m.blackBoxY));
            }
        }
        // Serves both as the glyph scale and as the factor for centring: size 12 at zoom 32 gives
        // 16 / 32 = 0.5. Dividing by the zoom keeps the text the same size on the screen.
        const double t = settings.labelFontSize * 1.3333333333333333 / zoom;
        if (byDevice) {
            s.x -= cx * 0.5 / zoom;
            s.y -= cy * 0.25 / zoom;
        } else {
            s.x -= cx * t * 0.5;
            s.y -= cy * t * 0.25;
        }
        s = labelRotation.TransformPoint(s);
        const Point3D p = r.anchor + s;
        // Glyph points are scaled first, then turned by labelRotation, which cancels the rotation
        // of the view so that the text faces the viewer, and moved to the anchor last. Changing
        // the order of these calls would scale or rotate the position too.
        context->PushMatrix();
        gl.Translated(p.x, p.y, p.z);
        context->MultMatrix(labelRotation);
        gl.Scaled(t, t, 1.0);
        gl.ListBase(base);
        gl.CallLists(static_cast<GLsizei>(text.size()), GL_UNSIGNED_BYTE, text.data());
        context->PopMatrix();
    }
    if (smooth) {
        gl.Disable(GL_POLYGON_SMOOTH);
        gl.Disable(GL_BLEND);
    }
    gl.Enable(GL_LIGHTING);
    return 0;
}

// Draws three axes through P, each reaching 0.9 L both ways, with ticks one unit apart and
// arrowheads at both ends. The letter sits two arrow lengths past the positive end, at 0.945 L,
// and so stays within L.
void ModelDyn3DObjView::DrawAxes(const Point3D& P, double L, const RGBAColor& colour) {
    GLApi& gl = GL();
    gl.Disable(GL_LIGHTING);
    gl.Color3f(colour.red, colour.green, colour.blue);
    const double v = 0.9 * L;
    const double w = v / 40;
    double whole = 0;
    const double fraction = std::modf(v, &whole);
    long n = static_cast<long>(whole);
    // Drops the last tick if it would lie less than half a unit from the arrow tip: a half-length
    // of 9.3 gets 8 ticks a side, 9.7 gets 9. For a very short axis n becomes -1 and the tick loop
    // does not run.
    if (fraction < 0.5) --n;
    double minor, major;
    // Longer axes get sparser marks: up to 10 ticks are all alike, up to 50 every tenth is longer,
    // and beyond that only the tenths remain, as a minor size of 0 is skipped in the loop.
    if (n <= 10) {
        minor = w / 2;
        major = w / 2;
    } else if (n <= 50) {
        minor = w / 4;
        major = w / 2;
    } else {
        minor = 0;
        major = w / 4;
    }
    const Point3D axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Point3D t[3];
    for (int i = 0; i < 3; ++i) {
        // Subtracting the image of the origin removes the translation, leaving the direction of
        // the axis in view space.
        t[i] = transform.TransformPoint(axes[i]) - transform.TransformPoint(Point3D());
    }
    // Each axis takes its ticks along whichever of the other two axes has the smaller depth
    // component, so that they are not seen end on. With an identity transform the x axis gets
    // ticks along y.
    const Point3D tick[3] = {
        std::fabs(t[2].z) > std::fabs(t[1].z) ? axes[1] : axes[2],
        std::fabs(t[2].z) > std::fabs(t[0].z) ? axes[0] : axes[2],
        std::fabs(t[1].z) > std::fabs(t[0].z) ? axes[0] : axes[1],
    };
    const char* letters[3] = {"X", "Y", "Z"};
    std::uint8_t bytes[3] = {static_cast<std::uint8_t>(colour.red * 255 + 0.5f),
                             static_cast<std::uint8_t>(colour.green * 255 + 0.5f),
                             static_cast<std::uint8_t>(colour.blue * 255 + 0.5f)};
    auto line = [&](const Point3D& a, const Point3D& b) {
        gl.Vertex3d(a.x, a.y, a.z);
        gl.Vertex3d(b.x, b.y, b.z);
    };
    for (int i = 0; i < 3; ++i) {
        const Point3D& u = axes[i];
        const Point3D& k = tick[i];
        gl.Begin(GL_LINES);
        line(P - Scaled(u, v), P + Scaled(u, v));
        for (long j = 1; j <= n; ++j) {
            const double h = j % 10 == 0 ? major : minor;
            if (h <= 0) continue;
            for (double sign : {1.0, -1.0}) {
                const Point3D c = P + Scaled(u, sign * static_cast<double>(j));
                line(c - Scaled(k, h), c + Scaled(k, h));
            }
        }
        // Each arrowhead is two strokes that go back by w and sideways by w, so they open at 45
        // degrees.
        for (double sign : {1.0, -1.0}) {
            const Point3D end = P + Scaled(u, sign * v);
            const Point3D back = end - Scaled(u, sign * w);
            line(end, back + Scaled(k, w));
            line(end, back - Scaled(k, w));
        }
        gl.End();
        AddLabel(letters[i], bytes, P + Scaled(u, v + 2 * w), Point3D(), true);
    }
    gl.Enable(GL_LIGHTING);
}

// Searches for the bonds again on each call, then draws each one as four dashes between the
// surfaces of its two atoms.
void ModelDyn3DObjView::DrawHydrogenBonds() {
    const ModelDisplaySettings& settings = model->GetDisplaySettings();
    if (settings.hydrogenBondDisplay == 0 || !context) return;
    HBondManager* manager = model->GetHBondManager();
    if (!manager) return;
    // A setting of 1 passes the intermolecular flag; other nonzero settings pass no flag.
    manager->FindHBonds(settings.hydrogenBondDisplay == 1 ? HBondManager::kIntermolecular : 0);
    for (const HBondRecord& hb : manager->GetHBonds()) {
        Atom* H = hb.hydrogen;
        Atom* K = hb.acceptor;
        if (!H || !K) continue;
        const ModelDisplayProperties* eh = H->GetDisplayProperties().GetOverride();
        const ModelDisplayProperties* ek = K->GetDisplayProperties().GetOverride();
        if (!eh || !ek || eh->displayMode == -1 || ek->displayMode == -1 || eh->visibility == 0 ||
            ek->visibility == 0)
            continue;
        // One end in display mode 0 is enough to make the whole bond thin lines instead of
        // cylinders.
        const bool lines = eh->displayMode == 0 || ek->displayMode == 0;
        const RGBAColor colour = hb.grade == 0   ? RGBAColor{1, 1, 1, 1}
                                 : hb.grade == 1 ? RGBAColor{0.8f, 0.8f, 1, 1}
                                                 : RGBAColor{0.3f, 0.3f, 1, 1};
        const double r1 = model->GetAtomDisplayRadius(H, *eh), r2 = model->GetAtomDisplayRadius(K, *ek);
        Point3D u = K->GetXYZ() - H->GetXYZ();
        const double E = u.Length();
        u.Normalize();
        const double g = E - r1 - r2;
        // The gap between the two display radii must exceed 0.5. The negated test also skips a gap
        // that is not a number.
        if (!(g > 0.5)) continue;
        const Point3D S = H->GetXYZ() + Scaled(u, r1);
        // The gap is cut into ninths and every second one is drawn, so that it starts and ends
        // empty: a gap of 0.9 has dashes at 0.1-0.2, 0.3-0.4, 0.5-0.6 and 0.7-0.8.
        const double q = g / 9;
        for (int j = 2; j <= 8; j += 2) {
            const Point3D a = S + Scaled(u, (j - 1) * q), b = S + Scaled(u, j * q);
            if (lines) {
                context->DrawLine(a, b, colour);
            } else {
                CylinderRecord c;
                c.from = a;
                c.to = b;
                c.radius = static_cast<float>(settings.widthMultiple * 0.0025 * 0.75);
                c.color = colour;
                context->DrawCylinder(c, true);
            }
        }
    }
}

// The number of atoms in a record selects the drawing. Hidden records, those with a null atom and
// those of other sizes draw nothing but still count in the returned total.
std::int32_t ModelDyn3DObjView::DrawMeasurements() {
    MeasurementList& list = model->GetMeasurements();
    for (MeasurementRecord& m : list.records) {
        if (!m.visible) continue;
        auto& a = m.atoms;
        bool complete = true;
        for (Atom* atom : a)
            if (!atom) complete = false;
        if (!complete) continue;
        switch (a.size()) {
        case 2:
            // Two bonded atoms get a solid line beside the bond, which would otherwise cover it;
            // unbonded ones get dashes straight between them.
            if (a[0]->SharesBondWith(a[1]))
                DrawBondLength(*a[0], *a[1]);
            else
                DrawDistance(*a[0], *a[1]);
            break;
        case 3:
            DrawAngle(*a[0], *a[1], *a[2]);
            break;
        case 4:
            DrawDihedral(*a[0], *a[1], *a[2], *a[3]);
            break;
        default:
            break;
        }
    }
    return static_cast<std::int32_t>(list.records.size());
}

// ---- Measurement drawing ----

namespace {

struct ScreenPerpendicular {
    Point3D d;
    bool ok = false;
};

} // namespace

// Finds the unit direction on the screen at right angles to the line a-b, pointing away from the
// view centre. The result is in view space, and ok stays false if either atom is not shown.
static ScreenPerpendicular PerpendicularOf(ModelDyn3DObjView& v, const Atom& a, const Atom& b) {
    ScreenPerpendicular r;
    if (!ShownRecord(a) || !ShownRecord(b)) return r;
    const Point3D pa = v.transform.TransformPoint(a.GetXYZ()), pb = v.transform.TransformPoint(b.GetXYZ());
    Point3D d(pa.y - pb.y, pb.x - pa.x, 0);
    d.Normalize();
    const Point3D c = v.transform.TransformPoint(v.view ? v.view->center : Point3D());
    // For a at (0,0), b at (2,0) and the centre at (1,3) the first guess is (0,1); the dot product
    // is -3, so it is turned to (0,-1).
    if ((pb.x - c.x) * d.x + (pb.y - c.y) * d.y < 0) d = Scaled(d, -1);
    r.d = d;
    r.ok = true;
    return r;
}

void ModelDyn3DObjView::DrawBondLength(Atom& a, Atom& b) {
    const ScreenPerpendicular p = PerpendicularOf(*this, a, b);
    if (!p.ok || !context) return;
    const ModelDisplaySettings& settings = model->GetDisplaySettings();
    const RGBAColor colour = RGBAColor::FromColorRef(settings.labelColor);
    // Lines are drawn in model space, so the screen direction has to be turned back first.
    const Point3D w = labelRotation.TransformPoint(p.d);
    const Point3D h = Scaled(w, 0.5);
    Point3D u = b.GetXYZ() - a.GetXYZ();
    const double L = u.Length();
    u.Normalize();
    const Point3D S = a.GetXYZ() + h, E = S + Scaled(u, L);
    context->DrawLine(S, E, colour);
    context->DrawLine(S - Scaled(w, 0.05), S + Scaled(w, 0.05), colour);
    context->DrawLine(E - Scaled(w, 0.05), E + Scaled(w, 0.05), colour);
    std::uint8_t bytes[3];
    Bytes(settings.labelColor, bytes);
    // The label offset is passed in view space, unlike w, because DrawLabels applies labelRotation
    // to it. It is 30 pixels at the current zoom.
    AddLabel(DistanceText(L), bytes, Scaled(a.GetXYZ() + b.GetXYZ(), 0.5) + h, Scaled(p.d, 30 / Zoom(view)),
             true);
}

void ModelDyn3DObjView::DrawDistance(Atom& a, Atom& b) {
    const ScreenPerpendicular p = PerpendicularOf(*this, a, b);
    if (!p.ok || !context) return;
    const ModelDisplaySettings& settings = model->GetDisplaySettings();
    const RGBAColor colour = RGBAColor::FromColorRef(settings.labelColor);
    const ModelDisplayProperties* ea = a.GetDisplayProperties().GetOverride();
    const ModelDisplayProperties* eb = b.GetDisplayProperties().GetOverride();
    double ra = 0, rb = 0;
    // Both overrides are non-null here, since PerpendicularOf reports ok only for shown atoms. If
    // either atom is in mode 0, the dashes run from centre to centre.
    if (ea->displayMode != 0 && eb->displayMode != 0) {
        ra = model->GetAtomDisplayRadius(&a, *ea);
        rb = model->GetAtomDisplayRadius(&b, *eb);
    }
    Point3D u = b.GetXYZ() - a.GetXYZ();
    const double L = u.Length();
    u.Normalize();
    const double gap = L - ra - rb;
    long n = static_cast<long>(gap / 0.2);
    // An odd count makes the line begin and end with a blank, and also keeps n from being 0 in the
    // division. A gap of 2.5 gives 12, raised to 13, and six dashes; touching or overlapping atoms
    // get no dashes but keep their label.
    if (n % 2 == 0) n += 1;
    const double step = gap / static_cast<double>(n);
    const Point3D P0 = a.GetXYZ() + Scaled(u, ra);
    for (long k = 1; k <= n / 2; ++k)
        context->DrawLine(P0 + Scaled(u, (2 * k - 1) * step), P0 + Scaled(u, 2 * k * step), colour);
    std::uint8_t bytes[3];
    Bytes(settings.labelColor, bytes);
    AddLabel(DistanceText(L), bytes, Scaled(a.GetXYZ() + b.GetXYZ(), 0.5), Scaled(p.d, 30 / Zoom(view)),
             true);
}

// Draws an arc in the plane of the three atoms, its centre moved 0.5 from the vertex along the
// bisector so that it stands clear of the bonds. Its radius is half the shorter arm.
void ModelDyn3DObjView::DrawAngle(Atom& a, Atom& v, Atom& c) {
    if (!context) return;
    const ModelDisplaySettings& settings = model->GetDisplaySettings();
    const RGBAColor colour = RGBAColor::FromColorRef(settings.labelColor);
    Point3D e1 = a.GetXYZ() - v.GetXYZ();
    const double r1 = e1.Length();
    e1.Normalize();
    Point3D e2 = c.GetXYZ() - v.GetXYZ();
    const double r2 = e2.Length();
    e2.Normalize();
    const double R = 0.5 * std::min(r1, r2);
    // The double product is the part of e2 perpendicular to e1, so e1 and q span the plane and
    // turning from e1 towards q by theta arrives at e2.
    const Point3D q = Unit(Cross(Cross(e1, e2), e1));
    // Rounding can push the product slightly past 1, where acos would return NaN.
    const double theta = std::acos(std::clamp(e1.Dot(e2), -1.0, 1.0));
    // Points lie about 0.02 radians apart: 1.91 radians gives 95 points and 94 segments, so the
    // step divides by count - 1 and the last point falls on theta. The minimum of 4 covers tiny
    // angles.
    const long count = std::max(4L, static_cast<long>(theta / 0.02));
    const double step = theta / static_cast<double>(count - 1);
    const Point3D m = Scaled(e1, std::cos(theta / 2)) + Scaled(q, std::sin(theta / 2));
    const Point3D O = v.GetXYZ() + Scaled(m, 0.5);
    auto arc = [&](double t) { return O + Scaled(Scaled(e1, std::cos(t)) + Scaled(q, std::sin(t)), R); };
    for (long i = 0; i + 1 < count; ++i)
        context->DrawLine(arc(i * step), arc((i + 1) * step), colour);
    const Point3D f = Scaled(e1, std::cos(theta)) + Scaled(q, std::sin(theta));
    context->DrawLine(O + Scaled(e1, R - 0.05), O + Scaled(e1, R + 0.05), colour);
    context->DrawLine(O + Scaled(f, R - 0.05), O + Scaled(f, R + 0.05), colour);
    std::uint8_t bytes[3];
    Bytes(settings.labelColor, bytes);
    // The shift beyond the arc is already in model space, along the bisector, so the label offset
    // itself is zero.
    AddLabel(AngleText(theta * kDegreesPerRadian), bytes, O + Scaled(m, R + 30 / Zoom(view)), Point3D(),
             true);
}

// Works in a frame on the central bond: x along it from b to c, p perpendicular to it towards a,
// and w normal to the plane of a, b and c. The angle is the turn about x from p to the direction
// of d.
void ModelDyn3DObjView::DrawDihedral(Atom& a, Atom& b, Atom& c, Atom& d) {
    if (!context) return;
    const ModelDisplaySettings& settings = model->GetDisplaySettings();
    const RGBAColor colour = RGBAColor::FromColorRef(settings.labelColor);
    const Point3D M = Scaled(b.GetXYZ() + c.GetXYZ(), 0.5);
    const Point3D x = Unit(c.GetXYZ() - b.GetXYZ());
    Point3D ua = a.GetXYZ() - b.GetXYZ();
    const double La = ua.Length();
    ua.Normalize();
    Point3D w = Unit(Cross(x, ua));
    const Point3D p = Cross(w, x);
    const double ha = (a.GetXYZ() - b.GetXYZ()).Dot(p);
    double s = (d.GetXYZ() - c.GetXYZ()).Dot(p), t = (d.GetXYZ() - c.GetXYZ()).Dot(w);
    const double hd = std::sqrt(s * s + t * t);
    // With d practically on the axis its direction is undefined, and dividing by hd would blow up
    // the rounding noise.
    if (hd > 1e-10) {
        s /= hd;
        t /= hd;
    }
    const Point3D q = Scaled(p, s) + Scaled(w, t);
    Point3D ud = d.GetXYZ() - c.GetXYZ();
    const double Ld = ud.Length();
    ud.Normalize();
    const double r = 0.5 * std::min(ha, hd);
    // ka and kd are the distances along the outer bonds at which both points lie r from the axis.
    // With ha 1, hd 2 and Ld 2.4, r is 0.5 and kd is 0.6, where the bond is 0.6 * 2 / 2.4 = 0.5
    // away.
    double ka, kd;
    if (ha < hd) {
        ka = 0.5 * La;
        kd = hd > 0 ? Ld * r / hd : 0;
    } else {
        ka = ha > 0 ? La * r / ha : 0;
        kd = 0.5 * Ld;
    }
    double theta = std::acos(std::clamp(q.Dot(p), -1.0, 1.0));
    double shown = theta;
    Point3D w2 = w;
    // acos loses the sign, so the side of w supplies it: s 0.5 with t -0.866 is shown as -60.
    // Flipping w2 lets the arc run the short way with theta still positive. Positive means
    // clockwise when looking from b to c.
    if (q.Dot(w) < 0) {
        w2 = Scaled(w, -1);
        shown = -theta;
    }
    const Point3D m = Scaled(p, std::cos(theta / 2)) + Scaled(w2, std::sin(theta / 2));
    const Point3D O = M + Scaled(m, 0.5);
    // The leader ends move with the rest of the figure by 0.5 along m, and by 0.5 along the axis
    // towards each other.
    const Point3D PA = b.GetXYZ() + Scaled(m, 0.5) + Scaled(ua, ka) + Scaled(x, 0.5);
    const Point3D PD = c.GetXYZ() + Scaled(m, 0.5) + Scaled(ud, kd) - Scaled(x, 0.5);
    context->DrawLine(PA, O + Scaled(p, r), colour);
    context->DrawLine(O + Scaled(p, r), O, colour);
    context->DrawLine(O, O + Scaled(q, r), colour);
    context->DrawLine(O + Scaled(q, r), PD, colour);
    context->DrawLine(PA - Scaled(ua, 0.05), PA + Scaled(ua, 0.05), colour);
    context->DrawLine(PD - Scaled(ud, 0.05), PD + Scaled(ud, 0.05), colour);
    const long count = std::max(4L, static_cast<long>(theta / 0.02));
    const double step = theta / static_cast<double>(count - 1);
    auto arc = [&](double angle) {
        return O + Scaled(Scaled(p, std::cos(angle)) + Scaled(w2, std::sin(angle)), r);
    };
    for (long i = 0; i + 1 < count; ++i)
        context->DrawLine(arc(i * step), arc((i + 1) * step), colour);
    std::uint8_t bytes[3];
    Bytes(settings.labelColor, bytes);
    AddLabel(AngleText(shown * kDegreesPerRadian), bytes, O + Scaled(m, r + 30 / Zoom(view)), Point3D(),
             true);
}
