// Exchange graphics and curves as sketch shapes (rectangles, brackets, ellipses, polygons, circular arcs,
// lines and reaction arrows, splines, chiral flags and the texts of electron symbols) with their pen, fill
// and arrow values; and the page's 3D geometries and constraints as 3D query objects.
#include <cmath>
#include <numbers>

#include "exchange/drawing/PLXConstraint.h"
#include "exchange/drawing/PLXCurve.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/drawing/PLXGeometry.h"
#include "exchange/drawing/PLXGraphic.h"
#include "exchange/drawing/PLXPage.h"
#include "formats/sketch/PLXToSketchConverter.h"

namespace {

// The last two fields of the size record are zero for every arrow made here.
std::unique_ptr<MDLSketchObj> Size(std::int32_t a, std::int32_t b) {
    return std::make_unique<MDLSketchArrowSize>(229, a, b, 0, 0);
}

// The texts of the electron and charge symbols.
const char* SymbolText(std::uint32_t symbolType) {
    // Null tells the caller to write no object. Types 11 and 12 never get here, as ConvertShape
    // handles them before asking for a text.
    switch (symbolType) {
    case 0:
        return "..";
    case 1:
        return ".";
    case 2:
        return ".+";
    case 3:
        return ".-";
    case 4:
    case 8:
        return "+";
    case 5:
    case 9:
        return "-";
    default:
        return nullptr;
    }
}

} // namespace

// Each kind of shape builds its object and sets the style flags, and the common end then registers
// it and adds pen and fill. An early return comes before Register, so a skipped shape uses up no
// number. Electron symbols are the exception: they register themselves and leave without pen or
// fill values.
void PLXToSketchConverter::ConvertShape(SketchLevel& level, const PLXObject& shape) {
    const PLXDocument& document = *m_document;
    const auto* graphicObject = dynamic_cast<const PLXGraphicObject*>(&shape);
    if (!graphicObject) return;
    if (consumedGraphics.count(shape.GetID())) return;
    const auto* graphic = dynamic_cast<const PLXGraphic*>(&shape);
    // The graphic is skipped only if its replacement already has a number in this level, so
    // replacements must be registered first. Without one the old graphic is drawn after all.
    if (graphic && graphic->supersededBy != 0 && level.Number(graphic->supersededBy) >= 0) return;
    bool filled = false, shaded = false, dashed = false, bold = false, noFill = false;
    const bool colored = graphicObject->Has(PLXGraphicObject::kHasColor);
    const double w = SketchLineWidth(*graphicObject, document);
    std::unique_ptr<MDLSketchObj> object;
    // For ovals, orbitals and arcs these are two points and not a box: (l2, t2) is the centre and
    // (l1, t1) lies on the outline. Swapping or sorting them would move the shape.
    const double t1 = SketchUnitsFromFixed(graphicObject->boundingBox.top),
                 l1 = SketchUnitsFromFixed(graphicObject->boundingBox.left);
    const double t2 = SketchUnitsFromFixed(graphicObject->boundingBox.bottom),
                 l2 = SketchUnitsFromFixed(graphicObject->boundingBox.right);
    auto rect = [](double t, double l, double b, double r) {
        return std::make_unique<MDLSketchRect>(13, SketchI32(t), SketchI32(l), SketchI32(b), SketchI32(r));
    };
    auto boxRect = [&] {
        const PLXRect& box = graphicObject->boundingBox;
        return MDLSketchRect::FromFixed(13, box.top, box.left, box.bottom, box.right);
    };
    if (graphic) {
        // The line type is a set of bits, 1 for dashed and 2 for bold. The shape's own type bits
        // can add to these flags below.
        if (graphic->lineType & 2) bold = true;
        if (graphic->lineType & 1) dashed = true;
        switch (graphic->graphicType) {
        case 3: {
            const bool round = graphic->rectangleType & 1;
            object = NewSketchObject(round ? 3 : 2);
            object->Append(boxRect());
            if (round) {
                // The corner size is twelve line widths of the document, or 0 when the document
                // has none.
                const std::int32_t v = SketchUnitsFromFixed(document.lineWidth.value_or(0)) * 12;
                object->Append(std::make_unique<MDLSketchPoint>(15, v, v));
            }
            filled = graphic->rectangleType & 8;
            shaded = graphic->rectangleType & 4;
            dashed = dashed || (graphic->rectangleType & 16);
            bold = bold || (graphic->rectangleType & 32);
            break;
        }
        case 6:
            if (graphic->bracketType > 2) return;
            object = NewSketchObject(21);
            object->Append(boxRect());
            object->Append(std::make_unique<MDLSketchPoint>(15, graphic->lipSize, graphic->lipSize));
            break;
        case 4:
        case 5: {
            const std::uint32_t orbital = graphic->orbitalType;
            const bool isOrbital = graphic->graphicType == 5;
            // Only these six orbital types have a shape here, and others are dropped without an
            // object. The even ones are circles and the odd ones ellipses; 256 and 257 are shaded,
            // 512 and 513 filled.
            if (isOrbital && orbital != 0 && orbital != 1 && orbital != 256 && orbital != 257 &&
                orbital != 512 && orbital != 513)
                return;
            // The radius, or half the long axis of an ellipse, is the distance between the two
            // stored points.
            const double r = std::hypot(l1 - l2, t1 - t2);
            const PLXRect& stored = graphicObject->boundingBox;
            if ((!isOrbital && (graphic->ovalType & 1)) ||
                (isOrbital && (orbital == 0 || orbital == 256 || orbital == 512))) {
                object = NewSketchObject(6);
                object->Append(rect(t2 - r, l2 - r, t2 + r, l2 + r));
            } else if (stored.top != stored.bottom && stored.left == stored.right) {
                object = NewSketchObject(6);
                object->Append(rect(t2 - r, l2 - 2 * r / 5, t2 + r, l2 + 2 * r / 5));
            } else if (stored.top != stored.bottom) {
                // A tilted ellipse does not fit an upright rectangle, so it is written through the
                // four ends of its axes. With the centre at (0, 0) and the axis end at (30, 40), r
                // is 50 and the points are (30, 40), (-16, 12), (-30, -40) and (16, -12). They
                // must stay in this order around the outline.
                object = NewSketchObject(5);
                const double theta = std::atan2(t1 - t2, l1 - l2);
                auto points = std::make_unique<MDLSketchCountedPoints>(17);
                const double pi = std::numbers::pi;
                for (const auto& [phi, k] : {std::pair{theta, 1.0}, std::pair{theta + pi / 2, 0.4},
                                             std::pair{theta + pi, 1.0}, std::pair{theta - pi / 2, 0.4}}) {
                    points->coords.push_back(SketchI32(l2 + k * r * std::cos(phi)));
                    points->coords.push_back(SketchI32(t2 + k * r * std::sin(phi)));
                }
                object->Append(std::move(points));
                object->Append(NewSketchPlain(18));
                noFill = true;
            } else {
                // The two points are level here, so the long axis lies flat and the proportions
                // are those of the upright case turned by a quarter.
                object = NewSketchObject(6);
                object->Append(rect(t2 - 2 * r / 5, l2 - r, t2 + 2 * r / 5, l2 + r));
            }
            filled =
                (!isOrbital && (graphic->ovalType & 4)) || (isOrbital && (orbital == 512 || orbital == 513));
            shaded =
                (!isOrbital && (graphic->ovalType & 2)) || (isOrbital && (orbital == 256 || orbital == 257));
            // Ovals take dashed and bold from their own type bits, 8 and 16, on top of the line
            // type. Orbitals have only the line type.
            if (!isOrbital && (graphic->ovalType & 8)) dashed = true;
            if (!isOrbital && (graphic->ovalType & 16)) bold = true;
            break;
        }
        case 2: {
            const double r = std::hypot(l1 - l2, t1 - t2);
            object = NewSketchObject(24);
            object->Append(rect(t2 - r, l2 - r, t2 + r, l2 + r));
            const double theta = std::atan2(t1 - t2, l1 - l2);
            // The sweep is stored in tenths of a degree: 900 gives 90 degrees, or pi / 2. An arc
            // without an arrow runs the opposite way, hence the change of sign.
            double alpha = (graphic->angularSize / 10) * std::numbers::pi / 180;
            if (graphic->arrowType == 0) alpha = -alpha;
            // Four points as x and y: start, end, middle of the arc and centre. The middle uses
            // half the sweep, so it falls on the drawn side even when the sweep is over 180
            // degrees.
            object->Append(std::make_unique<MDLSketchPointQuad>(
                205, std::vector<std::int32_t>{
                         SketchI32(l1), SketchI32(t1), SketchI32(l2 + r * std::cos(theta + alpha)),
                         SketchI32(t2 + r * std::sin(theta + alpha)),
                         SketchI32(l2 + r * std::cos(theta + alpha / 2)),
                         SketchI32(t2 + r * std::sin(theta + alpha / 2)), SketchI32(l2), SketchI32(t2)}));
            if (graphic->arrowType == 1 || graphic->arrowType == 2) {
                object->Append(NewSketchByte(56, 1));
                object->Append(NewSketchByte(57, graphic->arrowType == 1 ? 10 : 4));
                if (graphic->lineType == 1) object->Append(NewSketchByte(220, 6));
            }
            // The head size is a percentage of the line width: 1000 with a width of 10 gives a
            // length of 100 and half of that, 50, as the second value. Zero writes no size record.
            if (const double h = graphic->headSize; h != 0)
                object->Append(Size(SketchI32(h * w / 100), SketchI32(h * w / 200)));
            break;
        }
        case 7: {
            if (graphic->symbolType == 11 || graphic->symbolType == 12) {
                object = NewSketchObject(19);
                object->Append(boxRect());
                break;
            }
            const char* text = SymbolText(graphic->symbolType);
            // A symbol that represents something else, or has no text, is left out and takes no
            // number.
            if (!graphic->represents.empty() || !text) return;
            auto symbol = NewSketchObject(9);
            symbol->Append(NewSketchPlain(8));
            symbol->Append(boxRect());
            auto edit = std::make_unique<MDLSketchEditText>(21);
            edit->justification = 1;
            edit->text = text;
            MDLSketchEditRun run;
            // Without a font table the run takes Arial; without a fourth colour it is black.
            run.font = document.fontTable.fonts.empty() ? std::string("Arial")
                                                        : document.fontTable.fonts.front().name;
            run.size = 100;
            // The colour at index 3 is read only when the table holds at least four entries.
            if (document.colorTable.colors.size() > 3) {
                const PLXColor& color = document.colorTable.colors[3];
                run.red = color.red, run.green = color.green, run.blue = color.blue;
            }
            edit->runs.push_back(run);
            // A text of two characters gets a second run with the same style, starting at the
            // second character.
            if (edit->text.size() == 2) {
                run.start = 1;
                edit->runs.push_back(run);
            }
            symbol->Append(std::move(edit));
            Register(level, std::move(symbol));
            return;
        }
        case 1: {
            // A line that takes part in a reaction becomes a reaction arrow, kind 14, and other
            // lines are kind 4. Its ends are passed as stored, unsorted, so that its direction is
            // kept.
            object = NewSketchObject(IsReactionComponent(shape.GetID()) ? 14 : 4);
            object->Append(rect(t1, l1, t2, l2));
            const double h = graphic->headSize;
            auto size = [&](double a, double b) {
                if (h != 0) object->Append(Size(SketchI32(a), SketchI32(b)));
            };
            // With a head size of 1000 and a width of 10, types 1, 2, 4 and 8 give a head of 100
            // by 50, type 16 gives 100 by 200 and type 32 gives 50 by 200. The shaft of type 8 is
            // three line widths, 30, while types 16 and 32 use 100. An unlisted type stays a line
            // without arrow records.
            switch (graphic->arrowType) {
            case 0:
                break;
            case 1:
            case 2:
                object->Append(NewSketchByte(56, 2));
                object->Append(NewSketchByte(57, graphic->arrowType == 1 ? 10 : 4));
                if (graphic->lineType == 1) object->Append(NewSketchByte(220, 1));
                size(h * w / 100, h * w / 200);
                break;
            case 4:
                object->Append(NewSketchByte(56, 3));
                object->Append(NewSketchByte(57, 4));
                size(h * w / 100, h * w / 200);
                break;
            case 8:
                object->Append(NewSketchByte(56, 4));
                object->Append(NewSketchByte(220, 4));
                object->Append(NewSketchByte(57, 10));
                object->Append(std::make_unique<MDLSketchArrowShaftSize>(230, 3 * w, 0));
                size(h * w / 100, h * w / 200);
                break;
            case 16:
                object->Append(NewSketchByte(56, 2));
                object->Append(NewSketchByte(57, 1));
                object->Append(NewSketchByte(220, 3));
                object->Append(std::make_unique<MDLSketchArrowShaftSize>(230, h * w / 100, 0));
                size(h * w / 100, h * w / 50);
                break;
            case 32:
                object->Append(NewSketchByte(56, 2));
                object->Append(NewSketchByte(57, 3));
                object->Append(std::make_unique<MDLSketchArrowShaftSize>(230, h * w / 100, 0));
                object->Append(NewSketchByte(220, 2));
                size(h * w / 200, h * w / 50);
                break;
            default:
                break;
            }
            // Lines with an arrow type get no fill records at all. A plain line still passes
            // through the fill step and is marked as unfilled.
            if (graphic->arrowType != 0) noFill = true;
            break;
        }
        default:
            return;
        }
    } else if (const auto* curve = dynamic_cast<const PLXCurve*>(&shape)) {
        object = NewSketchObject((curve->curveType & 1) ? 5 : 8);
        auto points = std::make_unique<MDLSketchCountedPoints>(17);
        // Points come in groups of three and only the middle one of each is kept, at indices 1, 4,
        // 7 and so on. Nine stored points give three, and an empty curve or one with a single
        // point gives none.
        for (std::size_t i = 1; i < curve->points.size(); i += 3) {
            points->coords.push_back(SketchUnitsFromFixed(curve->points[i].x));
            points->coords.push_back(SketchUnitsFromFixed(curve->points[i].y));
        }
        object->Append(std::move(points));
        // Record 18 is written only if at least two successive points differ, so a curve collapsed
        // to one spot goes without it.
        if ((curve->curveType & 1) && curve->points.size() >= 2)
            for (std::size_t i = 1; i < curve->points.size(); ++i)
                if (!(curve->points[i] == curve->points[i - 1])) {
                    object->Append(NewSketchPlain(18));
                    break;
                }
        filled = curve->curveType & 0x80;
        shaded = curve->curveType & 0x100;
        bold = curve->curveType & 4;
        dashed = curve->curveType & 2;
        noFill = true;
        // The mask 0x78 covers four arrow bits, tested in the order 0x10, 8, 0x40, with 0x20 left
        // for the last branch. If several are set, the first in that order decides.
        if (curve->curveType & 0x78) {
            if (curve->curveType & 0x10) {
                object->Append(NewSketchByte(56, 2));
                object->Append(NewSketchByte(57, 4));
                object->Append(Size(60, 30));
            } else if (curve->curveType & 8) {
                object->Append(NewSketchByte(56, 1));
                object->Append(NewSketchByte(57, 4));
            } else if (curve->curveType & 0x40) {
                object->Append(NewSketchByte(56, 2));
                object->Append(NewSketchByte(57, 10));
            } else {
                object->Append(NewSketchByte(56, 1));
                object->Append(NewSketchByte(57, 10));
            }
            object->Append(NewSketchByte(220, 7));
            // Curves take the width from the document, bold or normal, and not from `w`. A width
            // of 10 gives a size of 80 by 40.
            const std::int32_t v =
                SketchUnitsFromFixed((bold ? document.boldWidth : document.lineWidth).value_or(0));
            object->Append(Size(8 * v, 4 * v));
        }
    } else {
        return;
    }
    // Common values; every object takes a number, so that the numbers stay the positions readers count.
    MDLSketchObj* record = Register(level, std::move(object));
    // The pen also comes from the document's widths; a missing one is written as 0.
    record->Append(
        NewSketchByte(5, SketchUnitsFromFixed((bold ? document.boldWidth : document.lineWidth).value_or(0))));
    if (dashed) record->Append(NewSketchByte(84, 2));
    if (!noFill) {
        if (filled || shaded) {
            record->Append(NewSketchByte(9, 1));
        } else {
            record->Append(NewSketchByte(9, 0));
            record->Append(NewSketchPlain(8));
        }
        // A filled shape takes its own colour if it has one. Without a colour, a shape that is
        // shaded as well falls back to grey, and one that is only filled gets no record 89.
        if (filled && colored) record->Append(ColorRecord(89, graphicObject->color));
        // The shading is grey: 16-bit channels of 0xC0C0, whose high bytes are 192.
        else if (shaded)
            record->Append(std::make_unique<MDLSketchColor>(89, 0xC0, 0xC0, 0xC0));
    }
    if (colored) record->Append(ColorRecord(88, graphicObject->color));
}

// Works in two passes because these objects refer to each other by number. All geometries and then
// all constraints are registered with kind 0, and only after that are kinds and references filled
// in. The geometries must be finished first, since the constraints choose their own kind from the
// kinds of the geometries.
void PLXToSketchConverter::Convert3DQueries(SketchLevel& level,
                                            const std::set<const PLXObject*>* restrictTo) {
    std::vector<std::pair<const PLXGeometry*, MDLSketchObjObj*>> geometries;
    std::vector<std::pair<const PLXConstraint*, MDLSketchObjObj*>> constraints;
    auto take = [&](const PLXObject& object, const PLXIDList& basis) -> MDLSketchObjObj* {
        if (basis.empty()) return nullptr;
        // With a restriction only membership in the set counts. Without one the first basis object
        // must already have a number in this level, so a geometry built on another one is taken
        // only if it follows that one on the page.
        if (restrictTo ? !restrictTo->count(&object) : level.Number(basis.front()) < 0) return nullptr;
        // The cast relies on NewSketchObject making an MDLSketchObjObj and on Register handing
        // back that same record. The ID is passed so that later queries can refer to it.
        return static_cast<MDLSketchObjObj*>(Register(level, NewSketchObject(0), object.GetID()));
    };
    for (const auto& [tag, child] : m_page->children) {
        if (tag == PLXGeometry::kTag)
            if (const auto* geometry = dynamic_cast<const PLXGeometry*>(child))
                if (MDLSketchObjObj* record = take(*geometry, geometry->basisObjects))
                    geometries.emplace_back(geometry, record);
    }
    for (const auto& [tag, child] : m_page->children) {
        if (tag == PLXConstraint::kTag)
            if (const auto* constraint = dynamic_cast<const PLXConstraint*>(child))
                if (MDLSketchObjObj* record = take(*constraint, constraint->basisObjects))
                    constraints.emplace_back(constraint, record);
    }
    auto numbers = [&](const PLXIDList& basis) {
        std::vector<std::int32_t> list;
        for (std::uint32_t id : basis)
            list.push_back(std::max(level.Number(id), 0));
        return list;
    };
    // Gives -1 when the ID has no number here or its record has no kind. A result of 0 or more
    // therefore means the object is present.
    auto kindOf = [&](std::uint32_t id) -> std::int32_t {
        const std::int32_t number = level.Number(id);
        const auto found = level.numToObj.find(number);
        if (number < 0 || found == level.numToObj.end()) return -1;
        const auto* object = dynamic_cast<const MDLSketchObjObj*>(found->second);
        return object ? object->kind : -1;
    };
    for (auto& [geometry, record] : geometries) {
        const std::uint32_t feature = geometry->geometricFeature;
        // Features 1 to 8 map to kinds 48 to 55, so 4 becomes 51 and 5 becomes 52; anything else
        // stays 0. The relation value goes to record 73 for kinds 48 to 50 and to 72 for 51 to 53.
        // The other kinds carry none.
        record->kind = feature >= 1 && feature <= 8 ? static_cast<std::int32_t>(feature) + 47 : 0;
        if (geometry->Has(PLXGraphicObject::kHasColor)) record->Append(ColorRecord(88, geometry->color));
        if (record->kind >= 51 && record->kind <= 53)
            record->Append(std::make_unique<MDLSketchFloat>(72, geometry->relationValue));
        if (record->kind >= 48 && record->kind <= 50)
            record->Append(std::make_unique<MDLSketchFloat>(73, geometry->relationValue));
        if (record->kind == 50) record->Append(NewSketchByte(76, geometry->pointIsDirected ? 1 : 0));
        record->Append(NewSketchWord(67, static_cast<std::int32_t>(geometry->basisObjects.size())));
        auto list = std::make_unique<MDLSketchWords>(68);
        list->values = numbers(geometry->basisObjects);
        // For these four pairs the sketch lists the first two objects the other way round. Feature
        // 3 built on a feature 8 with numbers 7 and 2 is written as 2, 7. Only the first basis
        // object is examined, and one that is missing or is no geometry leaves the order alone.
        if (list->values.size() >= 2)
            if (const auto* base = dynamic_cast<const PLXGeometry*>(
                    m_page->FindDescendantByID(geometry->basisObjects.front()))) {
                const std::uint32_t other = base->geometricFeature;
                if ((feature == 3 && other == 8) || (feature == 6 && other == 4) ||
                    (feature == 6 && other == 8) || (feature == 8 && other == 5))
                    std::swap(list->values[0], list->values[1]);
            }
        record->Append(std::move(list));
    }
    for (auto& [constraint, record] : constraints) {
        const PLXIDList& basis = constraint->basisObjects;
        record->Append(NewSketchWord(67, static_cast<std::int32_t>(basis.size())));
        std::vector<std::int32_t> list = numbers(basis);
        std::vector<std::int32_t> kinds;
        // Runs parallel to `basis`, so kinds[i] belongs to list[i] until the list is reordered
        // below.
        for (std::uint32_t id : basis)
            kinds.push_back(kindOf(id));
        const bool allPresent =
            std::all_of(kinds.begin(), kinds.end(), [](std::int32_t k) { return k >= 0; });
        record->kind = 0;
        switch (constraint->constraintType) {
        case 1: {
            // Kind 56 is the default for this type. Exactly one object of kind 51 and none of 52
            // makes it 57, and exactly one of 52 and none of 51 makes it 58. Two of either, or one
            // of each, stay 56.
            record->kind = 56;
            if (basis.size() == 2 && allPresent) {
                std::vector<int> lines, planes;
                for (int i = 0; i < 2; ++i) {
                    if (kinds[static_cast<std::size_t>(i)] == 51) lines.push_back(i);
                    if (kinds[static_cast<std::size_t>(i)] == 52) planes.push_back(i);
                }
                int position = -1;
                if (planes.empty() && lines.size() == 1)
                    record->kind = 57, position = lines[0];
                else if (planes.size() == 1 && lines.empty())
                    record->kind = 58, position = planes[0];
                // The line or plane comes second.
                if (position == 0) std::swap(list[0], list[1]);
            }
            break;
        }
        case 2:
            // Two objects must both be of kind 51 or both of kind 52; a mixed pair or a missing
            // object leaves the kind at 0. With three or four objects the count alone decides.
            if (allPresent && basis.size() == 2) {
                if (kinds[0] == 51 && kinds[1] == 51)
                    record->kind = 60;
                else if (kinds[0] == 52 && kinds[1] == 52)
                    record->kind = 61;
            } else if (basis.size() == 3) {
                record->kind = 59;
            } else if (basis.size() == 4) {
                record->kind = 62;
            }
            break;
        case 3:
            record->kind = 63;
            break;
        default:
            break;
        }
        auto words = std::make_unique<MDLSketchWords>(68);
        words->values = list;
        record->Append(std::move(words));
        if (constraint->Has(PLXGraphicObject::kHasColor)) record->Append(ColorRecord(88, constraint->color));
        // This has to wait until the kind is settled. Kind 63 stores only a maximum and a flag,
        // while the others, including kind 0, store a minimum and a maximum. Kind 62 adds its
        // chirality flag after them.
        if (record->kind == 63) {
            record->Append(std::make_unique<MDLSketchFloat>(75, constraint->constraintMax));
            record->Append(NewSketchByte(83, constraint->ignoreUnconnectedAtoms ? 1 : 0));
        } else {
            record->Append(std::make_unique<MDLSketchFloat>(70, constraint->constraintMin));
            record->Append(std::make_unique<MDLSketchFloat>(71, constraint->constraintMax));
            if (record->kind == 62) record->Append(NewSketchByte(74, constraint->dihedralIsChiral ? 1 : 0));
        }
    }
}
