// The sketch-to-document conversion of what is not chemistry: colours and fonts into the document's
// tables, shapes into graphics with their companion arrows, polygons, ellipses and splines into curves,
// R-logic tables and texts.
#include <algorithm>
#include <cmath>
#include <optional>

#include "exchange/annotation/PLXArrow.h"
#include "exchange/annotation/PLXRLogic.h"
#include "exchange/annotation/PLXRLogicItem.h"
#include "exchange/drawing/PLXCurve.h"
#include "exchange/drawing/PLXGraphic.h"
#include "exchange/structure/PLXText.h"
#include "formats/sketch/SketchToPLXConverter.h"

namespace {

// Turns atan2 results into degrees for the sweeps in ArcGeometry. The shortened pi is off by less
// than one part in ten million, far below the tenths of a degree in which the sweep is finally
// stored.
constexpr double kDegreesPerRadian = 180.0 / 3.1415926;

// Null when the object has no record 13 or when that record is not a rectangle, so a caller has to
// test the result before use.
const MDLSketchRect* RectOf(const MDLSketchObj& object) {
    return dynamic_cast<const MDLSketchRect*>(object.FindChildByType(13));
}

// A rectangle in the document's fixed-point units, with its fields in the order top, left, bottom,
// right that SetBoundingBox takes. It starts as zeros, which ConvertText relies on for a text
// without a rectangle.
struct FixedRect {
    std::int32_t T = 0, L = 0, B = 0, R = 0;
};

FixedRect FixedOf(const MDLSketchRect& rect) {
    return {FixedFromSketchUnits(rect.top), FixedFromSketchUnits(rect.left),
            FixedFromSketchUnits(rect.bottom), FixedFromSketchUnits(rect.right)};
}

// Adds in 64 bits because the sum of two large fixed-point coordinates can exceed 32 bits. The
// division truncates toward zero, so -3 and 0 give -1.
std::int32_t Mid(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>((std::int64_t(a) + b) / 2);
}

// Kinds that ConvertGraphic makes into lines (4, 14) or arcs (7, 24). Their dash and bold bits go
// into lineType, while those of the rectangle kinds go into rectangleType with other bit values.
bool IsLineKind(std::int32_t kind) {
    return kind == 4 || kind == 7 || kind == 14 || kind == 24;
}
bool IsRectKind(std::int32_t kind) {
    return kind == 2 || kind == 3;
}

PLXPoint3D Point(double x, double y) {
    return PLXPoint3D{SketchI32(x), SketchI32(y), 0};
}

} // namespace

// Gives -1 for a null record or one that is not a colour; otherwise the three channels go through
// the overload below, which may add a table entry.
std::int32_t SketchToPLXConverter::ColorIndex(const MDLSketchObj* record) {
    const auto* color = dynamic_cast<const MDLSketchColor*>(record);
    if (!color) return -1;
    return ColorIndex(color->red, color->green, color->blue);
}

// Finds or adds a colour and returns its table index. The search comes first so that a repeated
// colour shares one entry; a new one is looked up by its place at the end of the table.
std::int32_t SketchToPLXConverter::ColorIndex(std::int32_t red, std::int32_t green, std::int32_t blue) {
    // Widens 8 bits to 16 so that both ends of the range are reached: 0 stays 0 and 255 becomes
    // 255 * 256 + 255 = 65535. The step lies at the middle: 127 gives 32512, 128 gives 33023.
    // Values outside 0 to 255 are clamped first.
    auto channel = [](std::int32_t c) {
        c = std::clamp(c, 0, 255);
        return static_cast<std::uint16_t>(c * 256 + (c >= 128 ? 255 : 0));
    };
    const PLXColor color{channel(red), channel(green), channel(blue)};
    const int found = m_document->colorTable.FindColor(color.red, color.green, color.blue, false);
    if (found >= 0) return found;
    m_document->colorTable.AddColor(color);
    return static_cast<std::int32_t>(m_document->colorTable.size()) - 1;
}

std::int32_t SketchToPLXConverter::FontIndex(const MDLSketchObj* record) {
    const auto* font = dynamic_cast<const MDLSketchFont*>(record);
    return font ? FontIndexByName(font->name) : -1;
}

// Returns the id of the font with this name, adding it when it is new, or -1 for an empty name.
// The id is the table size before the addition, so with two fonts present the next one gets id 2.
std::int32_t SketchToPLXConverter::FontIndexByName(const std::string& name) {
    if (name.empty()) return -1;
    for (PLXFontTableEntry& entry : m_document->fontTable.fonts)
        if (entry.name == name) {
            // A font met again takes the code page now in force, so an entry made before
            // UseMacCodePage was called changes to 10000 at its next use.
            entry.charset = m_codePage;
            return entry.id;
        }
    const auto id = static_cast<std::uint16_t>(m_document->fontTable.size());
    m_document->fontTable.AddFont(PLXFontTableEntry{id, m_codePage, name});
    return id;
}

PLXFontStyle SketchToPLXConverter::CaptionStyle() const {
    return m_document->captionStyle;
}

std::optional<bool> SketchToPLXConverter::BolderThanMedian(std::int32_t width) {
    // The first width sampled becomes the reference for the objects after it.
    if (penWidths.empty()) {
        penWidths.push_back(width);
        return std::nullopt;
    }
    // Sorts a copy, so the sampled widths keep their order.
    std::vector<std::int32_t> sorted = penWidths;
    std::sort(sorted.begin(), sorted.end());
    // With an even count this is the upper of the two middle values: for widths 10 and 20 the
    // reference is 20, so 20 is not bolder but 21 is.
    return width > sorted[sorted.size() / 2];
}

// Builds the graphic for one shape and fills the caller's arrow with matching geometry and style
// in the same pass. Child records are applied in stored order, so where two of them write the same
// field the later one wins. The result is null for a kind not listed or a shape without a
// rectangle record; the arrow may have been changed by then.
std::unique_ptr<PLXGraphic> SketchToPLXConverter::ConvertGraphic(const MDLSketchObj& object,
                                                                 std::int32_t kind, PLXArrow& arrow) {
    auto graphic = std::make_unique<PLXGraphic>(NextID());
    switch (kind) {
    case 2:
        graphic->graphicType = 3;
        break;
    case 3:
        graphic->graphicType = 3;
        graphic->rectangleType = 1;
        break;
    case 4:
    case 14:
        graphic->graphicType = 1;
        break;
    case 7:
    case 24:
        graphic->graphicType = 2;
        break;
    case 21:
        graphic->graphicType = 6;
        graphic->bracketType = 1;
        break;
    case 19:
        graphic->graphicType = 7;
        graphic->symbolType = 11;
        graphic->frameType = 1;
        // The label is a child text with an id of its own, drawn after the graphic's id.
        graphic->AddChild(std::make_unique<PLXText>(NextID(), "Chiral"));
        break;
    default:
        return nullptr;
    }
    // Set by the rectangle record alone. An arc record supplies geometry too, but does not count
    // as placement.
    bool placed = false;
    for (const auto& childOwner : object.children) {
        const MDLSketchObj& child = *childOwner;
        const std::int32_t value = SketchRecordValue(child);
        switch (child.type) {
        case 13: {
            const auto* rect = dynamic_cast<const MDLSketchRect*>(&child);
            if (!rect) break;
            const FixedRect f = FixedOf(*rect);
            std::int32_t first[2] = {f.L, f.T}, second[2] = {f.R, f.B};
            // This kind is placed by a point, so the box collapses to the middle of the
            // rectangle's left edge.
            if (kind == 19) {
                const std::int32_t m = Mid(f.T, f.B);
                graphic->SetBoundingBox(m, f.L, m, f.L);
            } else {
                // The head settings are looked up on the object instead of being collected by the
                // loop, so the result does not depend on whether they are stored before or after
                // the rectangle.
                const std::int32_t d = SketchChildValue(object, 56, 0);
                const std::int32_t type = SketchChildValue(object, 220, 0);
                const auto* size = dynamic_cast<const MDLSketchArrowSize*>(object.FindChildByType(229));
                // For arrow types 2 and 3 the ends that carry a head move outward by the head
                // length along the line. A horizontal line from 0 to 100 with head length 10 and
                // heads at both ends (d is 3) comes to run from -10 to 110.
                if ((kind == 4 || kind == 14) && (type == 2 || type == 3) && d >= 1 && d <= 3 && size) {
                    const double s = FixedFromSketchUnits(size->length);
                    const double theta = std::atan2(double(f.B) - f.T, double(f.R) - f.L);
                    const double sx = std::trunc(s * std::cos(theta)), sy = std::trunc(s * std::sin(theta));
                    if (d == 1 || d == 3)
                        second[0] = SketchI32(second[0] + sx), second[1] = SketchI32(second[1] + sy);
                    if (d == 2 || d == 3)
                        first[0] = SketchI32(first[0] - sx), first[1] = SketchI32(first[1] - sy);
                }
                // The second point goes into the top and left slots and the first into bottom and
                // right. The box thus keeps the line's direction and agrees with head3D and tail3D
                // below; sorting its corners would lose that.
                graphic->SetBoundingBox(second[1], second[0], first[1], first[0]);
            }
            // The axes end at the middle of the left edge and the middle of the top edge. A box
            // from (0, 0) to (100, 40) gives centre (50, 20), major end (0, 20) and minor end (50,
            // 0).
            if (kind == 2 || kind == 3 || kind == 7) {
                const std::int32_t cx = Mid(f.L, f.R), cy = Mid(f.T, f.B);
                arrow.center3D = PLXPoint3D{cx, cy, 0};
                arrow.majorAxisEnd3D = PLXPoint3D{f.L, cy, 0};
                arrow.minorAxisEnd3D = PLXPoint3D{cx, f.T, 0};
            } else if (kind == 4 || kind == 14) {
                // Uses the ends after any lengthening above, so the arrow and the graphic's box
                // describe the same line.
                arrow.head3D = PLXPoint3D{second[0], second[1], 0};
                arrow.tail3D = PLXPoint3D{first[0], first[1], 0};
            }
            placed = true;
            break;
        }
        case 15:
            if (const auto* point = dynamic_cast<const MDLSketchPoint*>(&child))
                graphic->lipSize = static_cast<std::uint16_t>((point->coords[0] & 0xFFFF) * 10);
            break;
        case 16:
        case 205:
            ArcGeometry(object, child, *graphic, arrow);
            break;
        // Widths are in tenths and are stored as 16.16 fixed point: 15 becomes 1.5 * 65536 =
        // 98304. The shape whose width becomes the reference leaves here with neither a bold bit
        // nor a width of its own.
        case 5: {
            const std::optional<bool> bold = BolderThanMedian(value);
            if (!bold) break;
            if (*bold) {
                if (IsRectKind(kind)) graphic->rectangleType |= 32;
                if (IsLineKind(kind)) graphic->lineType |= 2;
            }
            graphic->lineWidth = SketchI32(value / 10.0 * 65536);
            graphic->Set(PLXGraphicObject::kHasLineWidth);
            // Arrowheads may already have set a width derived from the shaft spacing, and that one
            // must stay. If this record comes first, Arrowheads overwrites the width instead, so
            // both orders end alike.
            if (!arrow.Has(PLXGraphicObject::kHasLineWidth)) {
                arrow.lineWidth = graphic->lineWidth;
                arrow.Set(PLXGraphicObject::kHasLineWidth);
            }
            break;
        }
        case 84:
            if (value != 0) {
                if (IsRectKind(kind)) graphic->rectangleType |= 16;
                if (IsLineKind(kind)) graphic->lineType |= 1;
                arrow.lineType |= 1;
            }
            break;
        // Records 9 and 89 work as a pair: 9 switches the fill on and 89 gives its colour. When
        // both are present the colour is applied here, and a 9 of zero leaves the shape unfilled
        // whatever 89 says.
        case 9:
            if (value != 0) {
                if (IsRectKind(kind)) graphic->rectangleType |= 8;
                if (const MDLSketchObj* fill = object.FindChildByType(89)) {
                    graphic->color = static_cast<std::uint16_t>(ColorIndex(fill));
                    graphic->Set(PLXGraphicObject::kHasColor);
                }
            }
            break;
        // A fill colour without a record 9 counts as filled. With one present the case above has
        // the say, so nothing is done here.
        case 89:
            if (!object.FindChildByType(9)) {
                if (IsRectKind(kind)) graphic->rectangleType |= 8;
                graphic->color = static_cast<std::uint16_t>(ColorIndex(&child));
                graphic->Set(PLXGraphicObject::kHasColor);
            }
            break;
        // The line colour shares the graphic's single colour field with the fill, so the later
        // record decides it. The arrow takes its colour from this record and not from the fill.
        case 88:
            graphic->color = arrow.color = static_cast<std::uint16_t>(ColorIndex(&child));
            graphic->Set(PLXGraphicObject::kHasColor);
            arrow.Set(PLXGraphicObject::kHasColor);
            break;
        case 56:
            Arrowheads(object, value, *graphic, arrow);
            break;
        default:
            break;
        }
    }
    if (!placed) return nullptr;
    return graphic;
}

// Sets head sizes, head shapes and end markers on both objects. The steps run from general to
// specific: the value d of record 56, then the style in record 57, then the arrow type in record
// 220, then the shaft spacing. Later steps overwrite or rescale what earlier ones stored, so their
// order matters.
void SketchToPLXConverter::Arrowheads(const MDLSketchObj& object, std::int32_t d, PLXGraphic& graphic,
                                      PLXArrow& arrow) {
    // The line width that head sizes are measured against: the object's own in tenths, else the
    // document's, else 1. A length of 20 gives a head size of 200 at s = 1 and 100 at s = 2.
    double s = 1;
    if (object.FindChildByType(5))
        s = SketchChildValue(object, 5, 0) / 10.0;
    else if (m_document->lineWidth)
        s = *m_document->lineWidth / 65536.0 / 20.0;
    // A zero width would divide by zero in the size calculations below.
    if (s == 0) s = 1;
    graphic.arrowType = d == 1 || d == 2 ? 2 : d == 3 ? 4 : d == 4 ? 8 : 0;
    const auto* size = dynamic_cast<const MDLSketchArrowSize*>(object.FindChildByType(229));
    if (size) graphic.headSize = SketchU16(size->length * 10.0 / s);
    arrow.headSize = graphic.headSize;
    if (size) {
        // Half the head's full width, on the same scale as headSize. With headSize 200, width 8
        // and length 20 it is 200 * 8 / 20 / 2 = 40. A zero length cannot give that ratio, so the
        // width is then scaled directly.
        arrow.headWidth = size->length != 0
                              ? SketchU16(static_cast<double>(std::int64_t(arrow.headSize) * size->width /
                                                              size->length / 2))
                              : SketchU16(static_cast<double>(std::int64_t(size->width) * 10 / 2) / s);
    }
    if (const MDLSketchObj* styleRecord = object.FindChildByType(57)) {
        const std::int32_t a = SketchChildValue(object, 57, 0);
        (void)styleRecord;
        // Styles 10 to 14 are the half heads, marked by 3 instead of 2 at the ends and by arrow
        // type 1 on the graphic. Types 4 and 8, already chosen from d, are kept.
        const bool half = a >= 10 && a <= 14;
        if (graphic.arrowType != 4 && graphic.arrowType != 8) graphic.arrowType = half ? 1 : 2;
        // Styles 4, 5, 10 and 12 put the head's centre at three quarters of its size, 150 for a
        // size of 200; the other styles use the full size.
        const std::uint16_t threeQuarters = static_cast<std::uint16_t>(arrow.headSize * 3 / 4);
        switch (a) {
        case 2:
        case 13:
            arrow.arrowheadType = 2;
            arrow.centerSize = arrow.headSize;
            break;
        case 3:
        case 14:
            arrow.arrowheadType = 3;
            arrow.centerSize = arrow.headSize;
            break;
        case 4:
        case 10:
            arrow.arrowheadType = 1;
            arrow.centerSize = threeQuarters;
            break;
        case 5:
        case 12:
            arrow.arrowheadType = 2;
            arrow.centerSize = threeQuarters;
            break;
        default:
            arrow.arrowheadType = 1;
            arrow.centerSize = arrow.headSize;
            break;
        }
        if (d == 1 || d == 3 || d == 4) arrow.headEnd = half ? 3 : 2;
        if (d == 2 || d == 3 || d == 4) arrow.tailEnd = half ? 3 : 2;
    }
    const std::int32_t arrowType = SketchChildValue(object, 220, 0);
    // The arrow type has the last word on the graphic's type. A missing record also reads as 0,
    // which leaves the choices above as they are.
    if (object.FindChildByType(220)) {
        switch (arrowType) {
        case 1:
            graphic.lineType = 1;
            arrow.lineType = 1;
            break;
        case 2:
            graphic.arrowType = 32;
            // The head is doubled before the centre size is copied from it, so both grow together;
            // headWidth keeps its value.
            arrow.headSize = static_cast<std::uint16_t>(arrow.headSize * 2);
            arrow.arrowheadType = 3;
            arrow.centerSize = arrow.headSize;
            break;
        case 3:
            graphic.arrowType = 16;
            arrow.arrowheadType = 2;
            arrow.centerSize = arrow.headSize;
            break;
        case 4:
            graphic.arrowType = 8;
            arrow.headEnd = arrow.tailEnd = 3;
            break;
        default:
            break;
        }
    }
    const auto* shaft = dynamic_cast<const MDLSketchArrowShaftSize*>(object.FindChildByType(230));
    // A spacing that is not positive would divide by zero or turn the head over: it is passed over.
    if (shaft && shaft->value > 0) {
        const double v = shaft->value;
        // An arrow of head type 2 with record 9 equal to 1 is turned into a thick line with a type
        // 1 head. For v = 30 the line width is (30 - 10) / 10 = 2.0, stored as 131072, and the
        // head sizes are divided by 3. A v of 10 or less is used whole, which keeps the width
        // above zero.
        if (arrow.arrowheadType == 2 && object.FindChildByType(9) && SketchChildValue(object, 9, 0) == 1) {
            arrow.arrowheadType = 1;
            arrow.lineWidth = SketchI32((v > 10 ? v - 10 : v) / 10 * 65536);
            arrow.Set(PLXGraphicObject::kHasLineWidth);
            arrow.headWidth = SketchU16(arrow.headWidth / (v / 10));
            arrow.headSize = SketchU16(arrow.headSize / (v / 10));
            arrow.centerSize = SketchU16(arrow.centerSize / (v / 10));
        } else {
            arrow.shaftSpacing = SketchU16(v * 10 / s);
        }
        // Takes half the shaft spacing off the head width: 200 with a spacing of 60 becomes 170.
        // Type 4 keeps its full head width.
        if (arrowType != 4)
            arrow.headWidth = static_cast<std::uint16_t>(arrow.headWidth -
                                                         static_cast<std::int16_t>(arrow.shaftSpacing) / 2);
    }
}

// Works out centre, ends and sweep of an arc from either of two record forms, lengthens it for its
// heads, and stores it in both objects. Record 16 holds two end points on the ellipse of the
// object's rectangle; the other form holds two ends, a point halfway along the arc and a centre.
// If a needed record is missing, both objects stay unchanged.
void SketchToPLXConverter::ArcGeometry(const MDLSketchObj& object, const MDLSketchObj& record,
                                       PLXGraphic& graphic, PLXArrow& arrow) {
    const std::int32_t d = SketchChildValue(object, 56, 0);
    double p1[2], p2[2], c[2], sweep = 0;
    if (record.type == 16) {
        const auto* ends = dynamic_cast<const MDLSketchPointPair*>(&record);
        const MDLSketchRect* rect = RectOf(object);
        if (!ends || !rect) return;
        const FixedRect f = FixedOf(*rect);
        p1[0] = FixedFromSketchUnits(ends->coords[0]), p1[1] = FixedFromSketchUnits(ends->coords[1]);
        p2[0] = FixedFromSketchUnits(ends->coords[2]), p2[1] = FixedFromSketchUnits(ends->coords[3]);
        c[0] = Mid(f.L, f.R), c[1] = Mid(f.T, f.B);
        // Scales x by height over width so that angles on an ellipse are measured as on a circle;
        // a box 200 wide and 100 high gives 0.5. A box of no width uses 1 to avoid dividing by
        // zero.
        const double k = f.R == f.L ? 1.0 : std::fabs((double(f.B) - f.T) / (double(f.R) - f.L));
        // With x as the first argument the angles count from the y axis. For a centre at the
        // origin, going from (0, 1) to (1, 0) gives 90; the reverse gives -90, which becomes 270.
        sweep = std::atan2((p2[0] - c[0]) * k, p2[1] - c[1]) * kDegreesPerRadian -
                std::atan2((p1[0] - c[0]) * k, p1[1] - c[1]) * kDegreesPerRadian;
        if (sweep < 0) sweep += 360;
    } else {
        const auto* quad = dynamic_cast<const MDLSketchPointQuad*>(&record);
        if (!quad) return;
        const std::vector<std::int32_t>& q = quad->coords;
        const std::int64_t x1 = q[0], y1 = q[1], x2 = q[2], y2 = q[3], x3 = q[4], y3 = q[5];
        // No circle fits when the third point is the exact midpoint of the ends or when the ends
        // coincide; a nonzero record 243 also asks for a line. Doubling x3 and y3 in 64 bits
        // compares without the rounding of a halved sum.
        const bool straight = (2 * x3 == x1 + x2 && 2 * y3 == y1 + y2) || (x1 == x2 && y1 == y2) ||
                              SketchChildValue(object, 243, 0) != 0;
        if (straight) {
            // The head is at the second point unless d is 2. This path returns early, so centre
            // and angular size are not touched.
            const bool reversed = d == 2;
            const double hx = double(reversed ? x1 : x2), hy = double(reversed ? y1 : y2);
            const double tx = double(reversed ? x2 : x1), ty = double(reversed ? y2 : y1);
            arrow.head3D = PLXPoint3D{FixedFromSketchUnits(hx), FixedFromSketchUnits(hy), 0};
            arrow.tail3D = PLXPoint3D{FixedFromSketchUnits(tx), FixedFromSketchUnits(ty), 0};
            graphic.SetBoundingBox(FixedFromSketchUnits(hy), FixedFromSketchUnits(hx),
                                   FixedFromSketchUnits(ty), FixedFromSketchUnits(tx));
            return;
        }
        const std::int64_t mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
        const double h = std::hypot(double(x2 - x1), double(y2 - y1)) / 2;
        const double s = std::hypot(double(x3 - mx), double(y3 - my));
        // The stored centre is a fallback for s = 0, which can still occur here because mx and my
        // are truncated: ends at 0 and 9 with a third point at 4 fail the exact test above, yet
        // give mx = 4.
        double cx = q[6], cy = q[7];
        if (s != 0 && h != 0) {
            // A vector at right angles to the chord, as long as half of it. The test below flips
            // it when it points toward the third point, so that it ends up pointing away from the
            // arc's bulge.
            double nx = double(y1 - my), ny = double(mx - x1);
            const double bx = double(x3 - mx), by = double(y3 - my);
            const double nn = nx * nx + ny * ny, bb = bx * bx + by * by;
            const double nb = (nx - bx) * (nx - bx) + (ny - by) * (ny - by);
            if (nn >= nb + bb || bb >= nb + nn) nx = -nx, ny = -ny;
            // Distance from the chord's midpoint to the centre, divided by the length of n. Ends
            // (0, 0) and (8, 0) with third point (4, 2) give h = 4, s = 2, n = (0, -4) and f =
            // 0.75, so the centre is (4, -3) and the radius 5. When s exceeds h, f is negative and
            // the centre falls on the bulge's side.
            const double f = (h * h - s * s) / (2 * s) / h;
            cx = double(mx) + std::trunc(f * nx);
            cy = double(my) + std::trunc(f * ny);
        }
        p1[0] = FixedFromSketchUnits(double(x1)), p1[1] = FixedFromSketchUnits(double(y1));
        p2[0] = FixedFromSketchUnits(double(x2)), p2[1] = FixedFromSketchUnits(double(y2));
        const double q3x = FixedFromSketchUnits(double(x3)), q3y = FixedFromSketchUnits(double(y3));
        c[0] = FixedFromSketchUnits(cx), c[1] = FixedFromSketchUnits(cy);
        double delta = std::atan2(q3y - c[1], c[0] - q3x) * kDegreesPerRadian -
                       std::atan2(p1[1] - c[1], c[0] - p1[0]) * kDegreesPerRadian;
        // Brings the difference of two angles back to the shorter way round. It covers half the
        // arc, from the first end to the third point, and is doubled for the whole; the sign keeps
        // the direction.
        while (delta > 180)
            delta -= 360;
        while (delta < -180)
            delta += 360;
        sweep = 2 * delta;
    }
    const auto* size = dynamic_cast<const MDLSketchArrowSize*>(object.FindChildByType(229));
    if (d >= 1 && d <= 3 && size) {
        const double r = std::hypot(p1[0] - c[0], p1[1] - c[1]);
        // The angle that a head of this length spans at the arc's radius. It follows the sign of
        // the sweep, so that the shifts below move the ends outward in either direction.
        double delta = 2 * std::atan2(FixedFromSketchUnits(size->length) / 2.0, r);
        if (sweep < 0) delta = -delta;
        const double theta1 = std::atan2(p1[1] - c[1], p1[0] - c[0]);
        const double theta2 = std::atan2(p2[1] - c[1], p2[0] - c[0]);
        constexpr double kPi = 3.141592653589793;
        // Each end with a head moves along the circle by delta and the sweep grows by as much, so
        // an arc with two heads gains it twice.
        if (d == 1 || d == 3) {
            p1[0] = std::trunc(c[0] + r * std::cos(theta1 + delta));
            p1[1] = std::trunc(c[1] + r * std::sin(theta1 + delta));
            sweep += delta * 180 / kPi;
        }
        if (d == 2 || d == 3) {
            p2[0] = std::trunc(c[0] + r * std::cos(theta2 - delta));
            p2[1] = std::trunc(c[1] + r * std::sin(theta2 - delta));
            sweep += delta * 180 / kPi;
        }
    }
    arrow.center3D = Point(c[0], c[1]);
    arrow.head3D = Point(p1[0], p1[1]);
    arrow.tail3D = Point(p2[0], p2[1]);
    const std::int64_t tenths = static_cast<std::int64_t>(SketchI32(sweep * 10));
    // Stored in tenths of a degree with the sign reversed and whole turns removed: a sweep of 90
    // becomes -900, and a full 360 becomes 0.
    const auto angular = static_cast<std::int16_t>(-(tenths % 3600));
    // The arrow's field is unsigned and holds the same 16 bits, so -900 is stored as 64636.
    arrow.angularSize = static_cast<std::uint16_t>(angular);
    // The sign tells the direction and is kept if the object has a record 56; otherwise the
    // graphic gets the plain size.
    graphic.angularSize = object.FindChildByType(56) ? angular : static_cast<std::int16_t>(std::abs(angular));
    // For an arc the box holds the first end and the centre, not the extent of the drawn curve.
    graphic.SetBoundingBox(SketchI32(p1[1]), SketchI32(p1[0]), SketchI32(c[1]), SketchI32(c[0]));
}

// Builds a curve as triplets of control point, curve point, control point. The first record that
// yields points supplies the shape and later ones are passed over. Unlike ConvertGraphic it
// returns an object even when no points were found.
std::unique_ptr<PLXCurve> SketchToPLXConverter::ConvertCurve(const MDLSketchObj& object, std::int32_t kind) {
    auto curve = std::make_unique<PLXCurve>(NextID());
    if (kind == 5) curve->curveType |= 1;
    // The share of the radius at which the control points of a cubic Bezier quarter circle lie
    // from its ends.
    constexpr double k = 0.55197;
    for (const auto& childOwner : object.children) {
        const MDLSketchObj& child = *childOwner;
        const std::int32_t value = SketchRecordValue(child);
        switch (child.type) {
        case 17: {
            const auto* points = dynamic_cast<const MDLSketchCountedPoints*>(&child);
            if (!points || !curve->points.empty()) break;
            // Each vertex is stored three times; control points that coincide with their vertex
            // make straight sides. The limit is tested for a whole triplet, so the list never ends
            // inside one, and an odd last coordinate is dropped.
            for (std::size_t i = 0;
                 i + 1 < points->coords.size() && curve->points.size() + 3 <= PLXCurve::kMaxPoints; i += 2) {
                const PLXPoint2D p{FixedFromSketchUnits(points->coords[i]),
                                   FixedFromSketchUnits(points->coords[i + 1])};
                curve->points.insert(curve->points.end(), 3, p);
            }
            // Four vertices with a record 18 are taken as the ends of an ellipse's two axes. The
            // control points move along the other axis by k times its half length: for v0 (-100,
            // 0), v1 (0, -100), v2 (100, 0), v3 (0, 100) those of v0 lie about 55 above and below
            // it.
            if (kind == 5 && curve->points.size() == 12 && object.FindChildByType(18)) {
                std::vector<PLXPoint2D>& p = curve->points;
                const PLXPoint2D v0 = p[1], v1 = p[4], v2 = p[7], v3 = p[10];
                const double ux = k * ((std::int64_t(v2.x) - v0.x) / 2),
                             uy = k * ((std::int64_t(v2.y) - v0.y) / 2);
                const double tx = k * ((std::int64_t(v3.x) - v1.x) / 2),
                             ty = k * ((std::int64_t(v3.y) - v1.y) / 2);
                auto at = [](const PLXPoint2D& v, double dx, double dy) {
                    return PLXPoint2D{SketchI32(v.x + dx), SketchI32(v.y + dy)};
                };
                p[0] = at(v0, tx, ty), p[2] = at(v0, -tx, -ty);
                p[3] = at(v1, -ux, -uy), p[5] = at(v1, ux, uy);
                p[6] = at(v2, -tx, -ty), p[8] = at(v2, tx, ty);
                p[9] = at(v3, ux, uy), p[11] = at(v3, -ux, -uy);
            }
            break;
        }
        case 13: {
            const auto* rect = dynamic_cast<const MDLSketchRect*>(&child);
            if (!rect || kind != 6 || !curve->points.empty()) break;
            const FixedRect f = FixedOf(*rect);
            const double cx = Mid(f.L, f.R), cy = Mid(f.T, f.B);
            const double a = std::trunc((double(f.R) - f.L) * k * 0.5),
                         b = std::trunc((double(f.B) - f.T) * 0.5 * k);
            auto at = [](double x, double y) { return PLXPoint2D{SketchI32(x), SketchI32(y)}; };
            // Four triplets in the order left, top, right, bottom, each with its control points
            // offset along the box edge. For a box 200 wide, a is 55.
            curve->points = {at(f.L, cy + b), at(f.L, cy),     at(f.L, cy - b), at(cx - a, f.T),
                             at(cx, f.T),     at(cx + a, f.T), at(f.R, cy - b), at(f.R, cy),
                             at(f.R, cy + b), at(cx + a, f.B), at(cx, f.B),     at(cx - a, f.B)};
            curve->curveType |= 1;
            break;
        }
        case 5:
            // If this width becomes the reference, the empty result counts as not bolder.
            if (BolderThanMedian(value).value_or(false)) curve->curveType |= 4;
            break;
        case 84:
            if (value != 0) curve->curveType |= 2;
            break;
        // Values 1 and 2 each mark one end, and 3 combines their bits: 8 + 16 = 24. Value 4 uses a
        // separate pair, 32 + 64 = 96.
        case 56:
            if (value == 1)
                curve->curveType |= 8;
            else if (value == 2)
                curve->curveType |= 16;
            else if (value == 3)
                curve->curveType |= 24;
            else if (value == 4)
                curve->curveType |= 96;
            break;
        case 88:
            curve->color = static_cast<std::uint16_t>(ColorIndex(&child));
            curve->Set(PLXGraphicObject::kHasColor);
            break;
        case 89: {
            if (object.FindChildByType(9) && SketchChildValue(object, 9, 0) == 0) break;
            curve->curveType |= 128;
            const auto* color = dynamic_cast<const MDLSketchColor*>(&child);
            // A white fill sets the fill bit but leaves the colour alone, so a line colour from
            // record 88 survives. Another fill colour replaces it if this record comes later.
            if (color && !(color->red == 255 && color->green == 255 && color->blue == 255)) {
                curve->color = static_cast<std::uint16_t>(ColorIndex(&child));
                curve->Set(PLXGraphicObject::kHasColor);
            }
            break;
        }
        default:
            break;
        }
    }
    return curve;
}

std::unique_ptr<PLXRLogic> SketchToPLXConverter::ConvertRLogic(const MDLSketchObj& object) {
    auto logic = std::make_unique<PLXRLogic>(NextID());
    for (const auto& child : object.children) {
        // The number is tested along with the class, so a rectangle under another record number
        // does not change the box.
        if (const auto* rect = dynamic_cast<const MDLSketchRect*>(child.get()); rect && child->type == 13) {
            const FixedRect f = FixedOf(*rect);
            logic->SetBoundingBox(f.T, f.L, f.B, f.R);
        } else if (const auto* entries = dynamic_cast<const MDLSketchRLogic*>(child.get())) {
            for (const MDLSketchRLogicData& entry : entries->entries) {
                auto item = std::make_unique<PLXRLogicItem>(NextID());
                item->group = "R" + std::to_string(entry.group);
                // Group 0 means no condition and becomes an empty name; group 1 with condition 2
                // gives "R1" and "R2".
                item->ifThenGroup =
                    entry.ifThenGroup == 0 ? std::string() : "R" + std::to_string(entry.ifThenGroup);
                item->restIsHydrogen = entry.restH != 0;
                item->occurrence = entry.occurrence;
                logic->AddChild(std::move(item));
            }
        }
    }
    return logic;
}

// Gathers box, colour and raw payload from the records first, then parses the payload and derives
// the layout. Null means there was no usable record 21 or the parse failed.
std::unique_ptr<PLXText> SketchToPLXConverter::ConvertText(const MDLSketchObj& object) {
    auto text = std::make_unique<PLXText>(NextID());
    const MDLSketchPtr* payload = nullptr;
    FixedRect f;
    for (const auto& child : object.children) {
        if (const auto* rect = dynamic_cast<const MDLSketchRect*>(child.get()); rect && child->type == 13) {
            f = FixedOf(*rect);
            text->SetBoundingBox(f.T, f.L, f.B, f.R);
        } else if (child->type == 21) {
            if (const auto* raw = dynamic_cast<const MDLSketchPtr*>(child.get())) payload = raw;
        } else if (child->type == 88) {
            text->color = static_cast<std::uint16_t>(ColorIndex(child.get()));
            text->Set(PLXGraphicObject::kHasColor);
        }
    }
    if (!payload) return nullptr;
    EditTextParse parse;
    // Parsing waits until the loop is done because it takes the text's colour, and record 88 may
    // be stored after the payload.
    if (!ParseEditText(payload->data, m_readMode, *this, text->color, parse)) return nullptr;
    text->justification = parse.justification;
    text->lineStarts = parse.lineStarts;
    if (parse.wordWrap)
        text->wordWrapWidth = SketchI32(double(text->boundingBox.right) - text->boundingBox.left);
    if (parse.justification >= -1 && parse.justification <= 1) {
        // The anchor follows the justification: left edge for 0, middle for 1, right edge for -1.
        const std::int32_t x = parse.justification == 0   ? f.L
                               : parse.justification == 1 ? Mid(f.L, f.R)
                                                          : f.R;
        // The anchor sits one font size below the top of the box. Run sizes are in twentieths, so
        // 240 adds 12 units, or 786432 in fixed point. Without runs there is no size to go by and
        // the bottom edge is used.
        const std::int32_t y =
            parse.runs.empty() ? f.B
                               : SketchI32(double(f.T) + std::trunc(parse.runs.front().size * 65536.0 / 20));
        text->SetPosition(x, y);
    }
    // Line starts are 16-bit, so the end position is capped at 65535.
    const std::size_t length = std::min<std::size_t>(parse.characters.size(), 0xFFFF);
    // The list closes with the end of the text: starts 0 and 5 in nine characters become 0, 5, 9.
    // A last start already at the end is not repeated, and an empty list gets the end as its one
    // entry.
    if (text->lineStarts.empty() || text->lineStarts.back() < length)
        text->lineStarts.push_back(static_cast<std::uint16_t>(length));
    text->lineHeight = 1;
    // The moves empty the parse result, so they must follow the steps that read its characters and
    // first run.
    text->text.text = std::move(parse.characters);
    text->text.runs = std::move(parse.runs);
    return text;
}
