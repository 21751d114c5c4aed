// The structure walk of the sketch-to-document conversion: groups, molecules, atoms and bonds, the
// document's settings from the medians of what the sketch used, and the atom-map reaction step.
#include "formats/sketch/SketchToPLX.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "exchange/annotation/PLXArrow.h"
#include "exchange/annotation/PLXRLogic.h"
#include "exchange/drawing/PLXConstraint.h"
#include "exchange/drawing/PLXCurve.h"
#include "exchange/drawing/PLXGeometry.h"
#include "exchange/drawing/PLXGraphic.h"
#include "exchange/drawing/PLXGroup.h"
#include "exchange/drawing/PLXNamedAlternativeGroup.h"
#include "exchange/drawing/PLXPage.h"
#include "exchange/drawing/PLXReactionStep.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXFragment.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/structure/PLXText.h"
#include "formats/mdl/MDLAtomNumbers.h"
#include "formats/sketch/SketchToPLXConverter.h"
#include "hvutil/PeriodicTable.h"

namespace {

// Both tests count: the type code has to be 3 and the record has to be of the object class. All
// other records give null, so callers either check the result or use records that ConvertGroup has
// already filtered through this function.
const MDLSketchObjObj* AsObject(const MDLSketchObj& record) {
    return record.type == 3 ? dynamic_cast<const MDLSketchObjObj*>(&record) : nullptr;
}

// Works on its own copy, so the caller's list keeps its order. An even count takes the upper of
// the two middle values: 1, 2, 3, 4 gives 3. The list must not be empty, which
// ApplyDocumentSettings checks before each call.
std::int32_t Median(std::vector<std::int32_t> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A direct child object of kind "mol" or "subsketch".
bool HoldsMolecule(const MDLSketchObj& record) {
    return record.FindObjectByKind(12) || record.FindObjectByKind(10);
}

// Puts the charge, limited to a signed byte, into the top byte of the word: +1 becomes 0x01000000
// and -1 becomes 0xFF000000. The shift is done unsigned so that a negative charge sheds its upper
// bits cleanly.
std::int32_t ChargeWord(std::int64_t charge) {
    const std::int64_t clamped = std::clamp<std::int64_t>(charge, -128, 127);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(clamped) << 24);
}

} // namespace

// A record that is neither a byte nor a word reads as 0, the same as a stored 0. Where that
// difference matters, SketchChildValue checks the class first.
std::int32_t SketchRecordValue(const MDLSketchObj& record) {
    if (const auto* byte = dynamic_cast<const MDLSketchByte*>(&record)) return byte->value;
    if (const auto* word = dynamic_cast<const MDLSketchWord*>(&record)) return word->value;
    return 0;
}

// The fallback covers a missing child as well as a child that holds neither a byte nor a word.
std::int32_t SketchChildValue(const MDLSketchObj& object, std::int32_t code, std::int32_t fallback) {
    const MDLSketchObj* child = object.FindChildByType(code);
    return child && (dynamic_cast<const MDLSketchByte*>(child) || dynamic_cast<const MDLSketchWord*>(child))
               ? SketchRecordValue(*child)
               : fallback;
}

std::uint16_t SketchU16(double value) {
    if (!std::isfinite(value)) return 0;
    const double t = std::trunc(value);
    const std::int64_t whole = t > 1e15    ? std::int64_t(1e15)
                               : t < -1e15 ? -std::int64_t(1e15)
                                           : std::int64_t(t);
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(whole) & 0xFFFF);
}

// Saturates at both ends, unlike SketchU16. The comparisons are written negated so that NaN, which
// fails each comparison, leaves through the first line with the minimum and never reaches the
// cast.
std::int32_t SketchI32(double value) {
    if (!(value > -2147483648.0)) return std::numeric_limits<std::int32_t>::min();
    if (!(value < 2147483647.0)) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

// The read mode also picks the code page for text: 10000 (Mac Roman) for big-endian sketches and
// 1252 (Windows Latin) for the others.
SketchToPLXConverter::SketchToPLXConverter(int readMode)
    : m_codePage(readMode == kSketchBigEndian ? 10000 : 1252), m_readMode(readMode) {}

SketchToPLXConverter::~SketchToPLXConverter() = default;

// A record can stand for several document objects; references by number resolve to the one at the
// front of its list. A record without an entry, or with an empty list, gives null.
PLXObject* SketchToPLXConverter::FirstObjectFor(const MDLSketchObj* record) const {
    const auto found = m_objects.find(record);
    return found == m_objects.end() || found->second.empty() ? nullptr : found->second.front();
}

// Numbers count from 0 through the object records of one group, so a number has a meaning only
// together with the list of the group it was read in. Negative and too large numbers give null.
const MDLSketchObj* SketchToPLXConverter::RecordOf(std::int32_t number,
                                                   const SketchObjectNumbers& numbers) const {
    return number >= 0 && static_cast<std::size_t>(number) < numbers.size()
               ? numbers[static_cast<std::size_t>(number)]
               : nullptr;
}

// Null covers three cases: a number out of range, a record that has produced no object yet, and an
// object that is not a node. The last two depend on ConvertGroup having run its first pass.
PLXNode* SketchToPLXConverter::NodeFor(std::int32_t number, const SketchObjectNumbers& numbers) const {
    return dynamic_cast<PLXNode*>(FirstObjectFor(RecordOf(number, numbers)));
}

PLXBond* SketchToPLXConverter::BondFor(std::int32_t number, const SketchObjectNumbers& numbers) const {
    return dynamic_cast<PLXBond*>(FirstObjectFor(RecordOf(number, numbers)));
}

// Fonts and colors come first because the group walk falls back on the document's label style. The
// settings come after the walk, which collects the values for the medians. Those lists are not
// cleared here, so each sketch needs a converter of its own, as SketchToPLXDocument makes.
std::unique_ptr<PLXDocument> SketchToPLXConverter::Convert(const MDLSketchFile& sketch) {
    m_document = std::make_unique<PLXDocument>(0);
    auto page = std::make_unique<PLXPage>(0);
    // The plain pointer is taken before the page moves into the document, which owns it from then
    // on. The walk uses it for objects that belong on the page whatever their parent is.
    m_page = page.get();
    m_document->AddChild(std::move(page));
    for (const auto& record : sketch.children) {
        if (record->type == 11) {
            const auto* font = dynamic_cast<const MDLSketchFont*>(record.get());
            if (!font) continue;
            const auto index = static_cast<std::uint16_t>(FontIndex(font));
            // Sizes are stored doubled, here and wherever a font record sets a style: a size of 12
            // becomes 24.
            const auto size = SketchU16(font->size * 2);
            // The styles below are replaced as a whole, so the colors are saved first. Otherwise a
            // font record that follows a color record would undo the color.
            const std::uint16_t labelColor = m_document->labelStyle.color,
                                captionColor = m_document->captionStyle.color;
            m_document->captionStyle = {index, static_cast<std::uint16_t>(font->style), size, captionColor};
            // Labels get the face bits 0x60 on top of the font's own, and captions do not.
            // ConvertAtom adds the same bits for an atom's own font.
            m_document->labelStyle = {index, static_cast<std::uint16_t>(font->style | 0x60), size,
                                      labelColor};
            m_document->hasCaptionStyle = m_document->hasLabelStyle = true;
        } else if (record->type == 88) {
            const auto index = static_cast<std::uint16_t>(ColorIndex(record.get()));
            m_document->labelStyle.color = m_document->captionStyle.color = index;
        } else if (record->type == 89) {
            // The returned index is dropped: unlike type 88, this color changes neither default
            // style.
            ColorIndex(record.get());
        }
    }
    // The sketch itself is the outermost group. It has no enclosing atom, hence the null nickname.
    ConvertGroup(*m_page, sketch, nullptr);
    ApplyDocumentSettings();
    FinishAtoms();
    MakeReactionStep();
    // The document is a member, so it has to be moved out explicitly. The converter holds none
    // afterwards.
    return std::move(m_document);
}

// A setting for which the sketch gave no value keeps the document's default, since each empty list
// is skipped.
void SketchToPLXConverter::ApplyDocumentSettings() {
    if (!m_marginWidths.empty()) m_document->marginWidth = FixedFromSketchUnits(Median(m_marginWidths));
    if (!m_hashSpacings.empty()) m_document->hashSpacing = FixedFromSketchUnits(Median(m_hashSpacings));
    if (!m_bondSpacings.empty()) m_document->bondSpacing = SketchU16(Median(m_bondSpacings) * 10.0);
    if (!penWidths.empty()) {
        const std::int32_t median = Median(penWidths);
        m_document->lineWidth = FixedFromSketchUnits(median);
        const std::int32_t largest = *std::max_element(penWidths.begin(), penWidths.end());
        // With one width throughout, the line width is all there is to set. Otherwise the largest
        // width becomes the bold width, and unless ConvertBond met an alternative stereo bond, the
        // line width turns from the median into two thirds of the bold width: a bold width of
        // 30000 gives 20000. The 64-bit product keeps the doubling from overflowing.
        if (largest != median) {
            m_document->boldWidth = FixedFromSketchUnits(largest);
            if (!m_altStereo)
                m_document->lineWidth =
                    static_cast<std::int32_t>(2 * std::int64_t(*m_document->boldWidth) / 3);
        }
    }
    // No unit conversion here: ConvertBond measures the lengths between node positions that are
    // already in document units.
    if (!m_bondLengths.empty()) m_document->bondLength = Median(m_bondLengths);
}

// Pairs atoms that share a map number. Only a number found on exactly two atoms gives a pair, in
// the order in which the atoms were converted; a number seen once or three times is left out.
// Without any map record no step is made.
void SketchToPLXConverter::MakeReactionStep() {
    if (m_atomMaps.empty()) return;
    auto step = std::make_unique<PLXReactionStep>(NextID());
    for (const auto& [number, nodes] : m_atomMaps)
        if (nodes.size() == 2)
            step->atomMap.push_back(
                {static_cast<std::int32_t>(nodes[0]), static_cast<std::int32_t>(nodes[1])});
    m_page->AddChild(std::move(step));
}

// The result tells whether the kind is a drawing kind, not whether something was added: a graphic
// or text that yields no object still returns true. False leaves the record to the caller, which
// handles molecules, atoms and the rest.
bool SketchToPLXConverter::ConvertDrawingObject(PLXObject& parent, const MDLSketchObj& record,
                                                std::int32_t kind, bool interpretText) {
    switch (kind) {
    case 2:
    case 3:
    case 4:
    case 7:
    case 14:
    case 19:
    case 21:
    case 24: {
        // The arrow is made for each of these kinds because ConvertGraphic takes it as an
        // argument. It joins the document only for the four kinds tested below and is otherwise
        // thrown away, with its ID already spent.
        auto arrow = std::make_unique<PLXArrow>(NextID());
        std::unique_ptr<PLXGraphic> graphic = ConvertGraphic(record, kind, *arrow);
        if (!graphic) return true;
        if (kind == 4 || kind == 7 || kind == 14 || kind == 24) {
            // The link has to be set while the arrow is still held here, before it moves into the
            // parent. The arrow also takes its z-order first, ahead of the graphic it supersedes.
            graphic->supersededBy = arrow->GetID();
            arrow->zOrder = TakeZ();
            arrow->Set(PLXGraphicObject::kHasZOrder);
            parent.AddChild(std::move(arrow));
        }
        // The record is entered under the graphic, not the arrow, so a reference by number finds
        // the graphic. This uses the pointer before ownership passes to the parent.
        Enter(&record, graphic.get());
        graphic->zOrder = TakeZ();
        graphic->Set(PLXGraphicObject::kHasZOrder);
        parent.AddChild(std::move(graphic));
        return true;
    }
    case 5:
    case 6:
    case 8:
    case 25: {
        std::unique_ptr<PLXCurve> curve = ConvertCurve(record, kind);
        Enter(&record, curve.get());
        curve->zOrder = TakeZ();
        curve->Set(PLXGraphicObject::kHasZOrder);
        parent.AddChild(std::move(curve));
        return true;
    }
    case 9: {
        std::unique_ptr<PLXText> text = ConvertText(record);
        if (!text) return true;
        Enter(&record, text.get());
        text->zOrder = TakeZ();
        text->Set(PLXGraphicObject::kHasZOrder);
        // ConvertGroup passes true and ConvertObjectContents false, so only text that lies
        // directly in a group is marked for chemical reading.
        if (interpretText) {
            text->interpretChemically = true;
            text->Set(PLXGraphicObject::kHasInterpretChemically);
        }
        parent.AddChild(std::move(text));
        return true;
    }
    default:
        return false;
    }
}

// Chooses the container, with the first match deciding: a value of 2 in child 59 makes a named
// alternative group on the page, a molecule that holds others becomes a group, one inside a
// fragment adds its contents to that fragment, and anything else gets a new fragment.
void SketchToPLXConverter::ConvertMolecule(PLXObject& parent, const MDLSketchObj& record) {
    if (SketchChildValue(record, 59, 0) == 2) {
        auto group = std::make_unique<PLXNamedAlternativeGroup>(NextID());
        ConvertObjectContents(*group, record);
        m_page->AddChild(std::move(group));
        return;
    }
    const MDLSketchObj* begin = record.FindChildByType(19);
    // The inner molecules may be direct children or may lie in the nested group of type 19, so
    // both levels are searched.
    if (HoldsMolecule(record) || (begin && HoldsMolecule(*begin))) {
        auto group = std::make_unique<PLXGroup>(NextID());
        ConvertObjectContents(*group, record);
        parent.AddChild(std::move(group));
        return;
    }
    // Without this case a fragment would be placed directly inside another fragment.
    if (parent.GetTag() == kPLXFragmentTag) {
        ConvertObjectContents(parent, record);
        return;
    }
    auto fragment = std::make_unique<PLXFragment>(NextID());
    ConvertObjectContents(*fragment, record);
    parent.AddChild(std::move(fragment));
}

// Handles the children in stored order. A child of type 19 goes to ConvertGroup, which numbers its
// own objects and may come back here through ConvertMolecule, so the recursion follows the nesting
// of the sketch. Records that are neither groups, drawings nor kinds 10 and 12 are passed over.
void SketchToPLXConverter::ConvertObjectContents(PLXObject& parent, const MDLSketchObj& object) {
    for (const auto& child : object.children) {
        if (child->type == 19) {
            ConvertGroup(parent, *child, nullptr);
            continue;
        }
        const MDLSketchObjObj* nested = AsObject(*child);
        if (!nested) continue;
        if (ConvertDrawingObject(parent, *child, nested->kind, false)) continue;
        if (nested->kind != 10 && nested->kind != 12) continue;
        if (SketchChildValue(*child, 59, 0) == 2) {
            auto group = std::make_unique<PLXNamedAlternativeGroup>(NextID());
            ConvertObjectContents(*group, *child);
            m_page->AddChild(std::move(group));
            continue;
        }
        const MDLSketchObj* begin = child->FindChildByType(19);
        // Only kind 12 can become a group here. Kind 10 gets a fragment even when it holds further
        // molecules, unless the check of child 59 has already claimed it.
        if (nested->kind == 12 && begin && HoldsMolecule(*begin)) {
            auto group = std::make_unique<PLXGroup>(NextID());
            ConvertObjectContents(*group, *child);
            parent.AddChild(std::move(group));
            continue;
        }
        auto fragment = std::make_unique<PLXFragment>(NextID());
        ConvertObjectContents(*fragment, *child);
        parent.AddChild(std::move(fragment));
    }
}

// Runs in passes because records refer to each other by number and may name objects that come
// later. Atoms have to exist before bonds can connect them, and bonds and atoms before the
// features and S-groups built on them. The nickname is the atom whose nested group this is, or
// null, and is handed on to ConvertSGroup.
void SketchToPLXConverter::ConvertGroup(PLXObject& parent, const MDLSketchObj& group, PLXNode* nickname) {
    // Each object record takes a number, drawings included. Leaving one out would shift the
    // numbers after it and make bonds point at the wrong atoms.
    SketchObjectNumbers numbers;
    for (const auto& child : group.children)
        if (AsObject(*child)) numbers.push_back(child.get());
    std::map<int, PLXNode*> attachmentPoints;
    std::vector<const MDLSketchObj*> geometries, constraints;
    // Pass 1: everything but bonds, S-groups and data S-groups.
    for (const MDLSketchObj* record : numbers) {
        const std::int32_t kind = AsObject(*record)->kind;
        if (ConvertDrawingObject(parent, *record, kind, true)) continue;
        switch (kind) {
        case 10: {
            // The group goes to the page even when the parent is something deeper.
            auto sub = std::make_unique<PLXGroup>(NextID());
            ConvertObjectContents(*sub, *record);
            m_page->AddChild(std::move(sub));
            break;
        }
        case 12:
            ConvertMolecule(parent, *record);
            break;
        case 17: {
            const MDLSketchObj* number = record->FindChildByType(49);
            // A record without child 49 has no number to show and yields no text.
            if (!number) break;
            auto text =
                std::make_unique<PLXText>(NextID(), "R" + std::to_string(SketchChildValue(*record, 49, 0)));
            const auto* font = dynamic_cast<const MDLSketchFont*>(record->FindChildByType(11));
            const MDLSketchObj* color = record->FindChildByType(88);
            // A single run from position 0 styles the whole text. Font, face and size fall back to
            // the document's label style, while a missing color falls back to index 0.
            PLXStyleRun run;
            run.start = 0;
            run.font = font ? static_cast<std::uint16_t>(FontIndex(font)) : m_document->labelStyle.font;
            run.face = font ? static_cast<std::uint16_t>(font->style) : m_document->labelStyle.face;
            run.size = font ? SketchU16(font->size * 2) : m_document->labelStyle.size;
            run.color = color ? static_cast<std::uint16_t>(ColorIndex(color)) : 0;
            text->text.runs.push_back(run);
            parent.AddChild(std::move(text));
            break;
        }
        case 20: {
            std::unique_ptr<PLXRLogic> logic = ConvertRLogic(*record);
            Enter(record, logic.get());
            logic->zOrder = TakeZ();
            logic->Set(PLXGraphicObject::kHasZOrder);
            m_page->AddChild(std::move(logic));
            break;
        }
        case 33: {
            std::unique_ptr<PLXNode> node = ConvertAtom(*record, numbers, attachmentPoints);
            // Entering the node is what lets NodeFor find it when the bonds are converted in the
            // second pass. The address stays valid as ownership moves to the parent.
            Enter(record, node.get());
            node->zOrder = TakeZ();
            node->Set(PLXGraphicObject::kHasZOrder);
            parent.AddChild(std::move(node));
            break;
        }
        default:
            if (kind >= 48 && kind <= 55) {
                // Only an empty object is made and entered now, so that other records can already
                // refer to it. FillGeometry completes it in the third pass. Constraints below
                // follow the same plan.
                auto geometry = std::make_unique<PLXGeometry>(NextID());
                Enter(record, geometry.get());
                geometry->zOrder = TakeZ();
                geometry->Set(PLXGraphicObject::kHasZOrder);
                m_page->AddChild(std::move(geometry));
                geometries.push_back(record);
            } else if (kind >= 56 && kind <= 63) {
                auto constraint = std::make_unique<PLXConstraint>(NextID());
                Enter(record, constraint.get());
                constraint->zOrder = TakeZ();
                constraint->Set(PLXGraphicObject::kHasZOrder);
                m_page->AddChild(std::move(constraint));
                constraints.push_back(record);
            }
            break;
        }
    }
    // Pass 2: bonds.
    for (const MDLSketchObj* record : numbers)
        if (AsObject(*record)->kind == 32)
            if (std::unique_ptr<PLXBond> bond = ConvertBond(*record, numbers)) {
                // Bonds without two resolved ends come back null and never get here, so neither
                // the map nor the parent receives them.
                Enter(record, bond.get());
                parent.AddChild(std::move(bond));
            }
    // Pass 3: 3D features, once their basis objects exist.
    for (const MDLSketchObj* record : geometries)
        FillGeometry(*record, numbers);
    for (const MDLSketchObj* record : constraints)
        FillConstraint(*record, numbers);
    // Passes 4 and 5: S-groups, then data S-groups.
    for (const MDLSketchObj* record : numbers)
        if (AsObject(*record)->kind == 34) ConvertSGroup(*record, parent, numbers, nickname);
    for (const MDLSketchObj* record : numbers)
        if (AsObject(*record)->kind == 35) ConvertDataSGroupStep(*record, parent, numbers);
    // Pass 6: the R-group attachment points that this group's atoms claimed.
    for (int point : {1, 2}) {
        // ConvertAtom filled this map, keyed by point number. If several atoms claim the same
        // point, the last one converted holds it; one atom may hold both points and then gets two
        // outer nodes, each on a single bond of its own.
        const auto claimed = attachmentPoints.find(point);
        if (claimed == attachmentPoints.end() || !claimed->second) continue;
        auto outer = std::make_unique<PLXNode>(NextID());
        outer->nodeType = 12;
        // Connect needs the node after its ownership has moved to the parent, so the plain pointer
        // is kept.
        PLXNode* outerNode = outer.get();
        parent.AddChild(std::move(outer));
        auto bond = std::make_unique<PLXBond>(NextID());
        bond->order = 1;
        bond->display = 0;
        bond->Connect(claimed->second, outerNode);
        parent.AddChild(std::move(bond));
    }
}

// Applies the child records in stored order, so a later one overrides an earlier one that sets the
// same field. Whatever cannot be settled from the atom alone is gathered in a SketchAtomRecord and
// put on m_atoms, for use once the whole sketch has been walked.
std::unique_ptr<PLXNode> SketchToPLXConverter::ConvertAtom(const MDLSketchObj& atom,
                                                           const SketchObjectNumbers& numbers,
                                                           std::map<int, PLXNode*>& attachmentPoints) {
    auto node = std::make_unique<PLXNode>(NextID());
    node->labelDisplay = 1;
    SketchAtomRecord record;
    record.node = node.get();
    // The mass difference waits until after the loop because the element may be given by a later
    // child.
    bool massGiven = false;
    double massDifference = 0;
    for (const auto& childOwner : atom.children) {
        const MDLSketchObj& child = *childOwner;
        const std::int32_t value = SketchRecordValue(child);
        switch (child.type) {
        case 11:
            if (const auto* font = dynamic_cast<const MDLSketchFont*>(&child)) {
                node->labelStyle.font = static_cast<std::uint16_t>(FontIndex(font));
                node->labelStyle.face = static_cast<std::uint16_t>(font->style | 0x60);
                node->labelStyle.size = SketchU16(font->size * 2);
                node->Set(PLXGraphicObject::kHasLabelStyle);
                record.font = font;
            }
            break;
        case 19: {
            auto fragment = std::make_unique<PLXFragment>(NextID());
            // The atom's own group is converted into a fragment that the node owns, and the node
            // is passed along as the nickname.
            ConvertGroup(*fragment, child, node.get());
            node->AddChild(std::move(fragment));
            node->nodeType = 5;
            break;
        }
        case 22:
            if (const auto* pair = dynamic_cast<const MDLSketchFloatPair*>(&child))
                node->SetPosition(FixedFromSketchUnits(pair->x), FixedFromSketchUnits(pair->y));
            break;
        case 23: {
            node->nodeType = 1;
            std::string label;
            if (value >= 1 && value <= 103) {
                node->element = static_cast<std::uint16_t>(value);
            } else if (value > 1000 && value % 1000 == 275) {
                label = "R" + std::to_string(value / 1000);
                node->nodeType = 7;
                record.rgroupAtom = true;
            } else if (value == 104 || value == 105) {
                label = AtomSymbolFromNumber(value);
            } else if ((value >= 106 && value <= 131) || value == 257 || value == 258) {
                label = AtomSymbolFromNumber(value);
                node->nodeType = 7;
            } else if (value == 270 || value == 271) {
                // Marks the node as a list, negated for 271. The members arrive separately in
                // child 24.
                node->nodeType = 2;
                node->listNegated = value == 271;
            } else if (value == 272) {
                node->nodeType = 5;
                node->externalConnectionType = 5;
            } else {
                label = "unk";
            }
            // An empty label does not replace one set by an earlier child, such as an alias.
            if (!label.empty()) record.label = label;
            break;
        }
        case 24:
            if (const auto* list = dynamic_cast<const MDLSketchCountedWords*>(&child))
                for (std::int32_t v : list->values) {
                    // Numbers 1 to 103 are kept as elements and others as their symbol text. A
                    // number that has no symbol is dropped.
                    if (v >= 1 && v <= 103)
                        node->elementList.push_back(static_cast<std::uint16_t>(v));
                    else if (std::string text = AtomSymbolFromNumber(v); !text.empty())
                        node->genericList.push_back(text);
                }
            break;
        case 25:
            if (const auto* alias = dynamic_cast<const MDLSketchString*>(&child);
                alias && !alias->text.empty()) {
                std::string s = alias->text;
                const std::size_t caret = s.find('^');
                // A caret marks a place in the alias and is removed from the label. Its place
                // relative to the remaining length picks the display: "CO2^H" has place 3 of 4 and
                // gives 3, "CH^OH" has place 2 and gives 2, and "^COOH" leaves the display as it
                // was. An alias without a caret, or of one character, gives 6.
                if (s.size() < 2 || caret == std::string::npos) {
                    node->labelDisplay = 6;
                } else {
                    s.erase(caret, 1);
                    const std::size_t n = s.size();
                    if (caret >= 3 * n / 4)
                        node->labelDisplay = 3;
                    else if (caret > n / 4)
                        node->labelDisplay = 2;
                }
                record.label = s;
                node->element = 0;
                node->externalConnectionType = 5;
            }
            break;
        case 27:
            // The charge is stored with 16 added, so 17 means +1 and 15 means -1.
            node->charge = ChargeWord(std::int64_t(value) - 16);
            break;
        case 28:
            node->radical = value;
            break;
        case 29:
            // 19 is no difference; 0 is a difference of 0 that counts as given.
            if (value != 19) {
                massGiven = true;
                massDifference = value == 0 ? 0.0 : double(value) - 19;
            }
            break;
        case 30:
            record.valenceCode = value;
            break;
        case 31:
            // The codes are not the counts: 5, 6 and 7 mean 2, 3 and 4, and 2 means 0. Codes not
            // listed give -1.
            switch (value) {
            case 1:
                node->ringBondCount = 1;
                break;
            case 2:
                node->ringBondCount = 0;
                break;
            case 5:
                node->ringBondCount = 2;
                break;
            case 6:
                node->ringBondCount = 3;
                break;
            case 7:
                node->ringBondCount = 4;
                break;
            default:
                node->ringBondCount = -1;
                break;
            }
            break;
        case 32:
            // Codes 1 and 2 both store a value of 0 but differ in the restriction. Codes 4 to 9
            // store the code less 3, so 5 gives 2. Other codes change nothing.
            if (value == 1) {
                node->substituentRestriction = 0x0423;
                node->substituentValue = 0;
            } else if (value == 2 || (value >= 4 && value <= 9)) {
                node->substituentRestriction = 0x0436;
                node->substituentValue = static_cast<std::int8_t>(value == 2 ? 0 : value - 3);
            }
            break;
        case 34:
            node->implicitHydrogens = true;
            break;
        case 35:
            node->unsaturatedBonds = 2;
            break;
        case 36:
            if (const auto* text = dynamic_cast<const MDLSketchString*>(&child))
                node->atomNumber = text->text;
            break;
        case 37:
            record.displayFlags = value;
            break;
        case 38:
            switch (value) {
            case 2:
                node->labelDisplay = 0;
                break;
            case 3:
                node->labelDisplay = 4;
                break;
            case 4:
                node->labelDisplay = 5;
                break;
            case 5:
                node->labelDisplay = 0;
                node->hydrogenDotOrDash = 0x042E;
                break;
            case 6:
                node->labelDisplay = 0;
                node->hydrogenDotOrDash = 0x042F;
                break;
            default:
                break;
            }
            break;
        case 53:
            // The value is a set of bits, so 3 claims both points for this atom.
            if (value & 1) attachmentPoints[1] = node.get();
            if (value & 2) attachmentPoints[2] = node.get();
            break;
        case 60:
            if (const auto* list = dynamic_cast<const MDLSketchCountedWords*>(&child);
                list && list->values.size() >= 2) {
                record.attachmentOrder.clear();
                for (std::int32_t number : list->values)
                    if (const MDLSketchObj* target = RecordOf(number, numbers))
                        record.attachmentOrder.push_back(target);
            }
            break;
        case 78:
            if (const auto* z = dynamic_cast<const MDLSketchFloat*>(&child)) {
                // Only z is stored in this record, so x and y come from a position that has
                // already been read, or are 0.
                const bool hasPosition = node->Has(PLXGraphicObject::kHasPosition);
                node->SetPosition3D(hasPosition ? node->position.x : 0, hasPosition ? node->position.y : 0,
                                    FixedFromSketchUnits(z->value));
            }
            break;
        case 79:
            node->rxnChange = true;
            break;
        case 80:
            node->rxnStereo = value;
            break;
        case 88:
            node->color = static_cast<std::uint16_t>(ColorIndex(&child));
            node->Set(PLXGraphicObject::kHasColor);
            record.color = ColorIndex(&child);
            break;
        case 96:
            // Collects node IDs by map number; MakeReactionStep later pairs them.
            m_atomMaps[value].push_back(node->GetID());
            break;
        case 98:
            record.hShow = value;
            break;
        case 208:
            m_marginWidths.push_back(value);
            break;
        case 232:
            if (const auto* symbol = dynamic_cast<const MDLSketchString*>(&child)) {
                const std::string& text = symbol->text;
                // Both letters are hydrogen: the element becomes 1 with isotope 2 or 3, and the
                // letter stays as the label. They are handled before the table lookup.
                if (text == "D" || text == "T") {
                    record.label = text;
                    node->element = 1;
                    node->isotope = text == "D" ? 2 : 3;
                    break;
                }
                hv::gPeriodicTable->EnsureLoaded();
                // A mass number may stand before the symbol.
                std::size_t digits = 0;
                while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
                    ++digits;
                // What follows the leading digits is looked up, so "13C" is searched as "C".
                const std::string_view rest = std::string_view(text).substr(digits);
                std::size_t matched = 0;
                const std::int32_t element = hv::gPeriodicTable->LookupSymbol(rest, &matched, false);
                // The symbol has to match to its last character. A match on just the start of a
                // longer name counts as no element, and the whole text then becomes the label.
                node->element =
                    static_cast<std::uint16_t>(element != 0 && matched == rest.size() ? element : 0);
                if (node->element == 0 && !text.empty()) {
                    record.label = text;
                    // The symbol of an element list ("[C, N]") is its label; the node stays a list.
                    if (node->nodeType != 2) node->nodeType = 7;
                }
            }
            break;
        case 235:
            node->labelDisplay = 0;
            break;
        case 257:
            record.swapTwoBonds = true;
            break;
        default:
            break;
        }
    }
    if (massGiven && node->element >= 1) {
        hv::gPeriodicTable->EnsureLoaded();
        if (hv::gPeriodicTable->HasElementData(node->element)) {
            const double mass = (hv::gPeriodicTable->GetElementByIndex(node->element).mass.GetValue());
            // Adds the difference to the average mass and rounds. For carbon at 12.011 with a
            // stored 20, that is 12.011 + 0.5 + 1 = 13.511, cut to 13. A stored 0 gives 12.
            node->isotope = static_cast<std::int16_t>(SketchU16(mass + 0.5 + massDifference));
        }
    }
    // An atom for which all of these fields still hold their starting values needs no later work
    // and is not put on the list. A font or color of its own does not change that.
    const bool plain = record.valenceCode == -1 && record.displayFlags < 0 && record.hShow < 0 &&
                       record.label.empty() && record.attachmentOrder.empty() && !record.swapTwoBonds &&
                       !record.rgroupAtom;
    if (!plain) m_atoms.push_back(std::move(record));
    return node;
}

// Returns null when the two ends cannot be resolved, so the atoms of the group must have been
// converted and entered before. Widths and spacings are also collected for the medians in
// ApplyDocumentSettings.
std::unique_ptr<PLXBond> SketchToPLXConverter::ConvertBond(const MDLSketchObj& record,
                                                           const SketchObjectNumbers& numbers) {
    auto bond = std::make_unique<PLXBond>(NextID());
    // Bonds are placed 10000 above the shared counter. A child of type 81 replaces this with the
    // plain counter value.
    bond->zOrder = static_cast<std::uint16_t>(10000 + m_nextZ++);
    bond->Set(PLXGraphicObject::kHasZOrder);
    bool alternative = false;
    for (const auto& childOwner : record.children) {
        const MDLSketchObj& child = *childOwner;
        const std::int32_t value = SketchRecordValue(child);
        switch (child.type) {
        case 5:
            penWidths.push_back(value);
            bond->lineWidth = FixedFromSketchUnits(value);
            bond->Set(PLXGraphicObject::kHasLineWidth);
            break;
        case 39: {
            const auto* pair = dynamic_cast<const MDLSketchWordPair*>(&child);
            if (!pair) break;
            PLXNode* begin = NodeFor(pair->first, numbers);
            PLXNode* end = NodeFor(pair->second, numbers);
            // If either number does not lead to a node, the bond stays unconnected and is dropped
            // at the end.
            if (!begin || !end) break;
            bond->Connect(begin, end);
            // Prefers the 3D position and otherwise uses the flat one with z as 0. The result is
            // false when the node has no position at all.
            auto at = [](const PLXNode& node, double out[3]) {
                if (node.Has(PLXGraphicObject::kHasPosition3D)) {
                    out[0] = node.position3D.x, out[1] = node.position3D.y, out[2] = node.position3D.z;
                    return true;
                }
                out[0] = node.position.x, out[1] = node.position.y, out[2] = 0;
                return node.Has(PLXGraphicObject::kHasPosition);
            };
            double a[3], b[3];
            const bool beginPlaced = at(*begin, a);
            if (!at(*end, b)) b[0] = b[1] = b[2] = 0;
            // The straight-line distance is recorded only when the first atom has a position: ends
            // at (0, 0, 0) and (3, 4, 0) give 5.
            if (beginPlaced)
                m_bondLengths.push_back(
                    SketchI32(std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                                        (a[2] - b[2]) * (a[2] - b[2]))));
            break;
        }
        case 40:
            // The codes differ from the stored orders: 3 becomes 4 and 5 becomes 3, so the value
            // cannot be copied across. Unlisted codes, and a value that could not be read, give
            // order 1.
            switch (value) {
            case 2:
                bond->order = 2;
                break;
            case 3:
                bond->order = 4;
                break;
            case 4:
                bond->order = 128;
                bond->display = 1;
                bond->display2 = 1;
                break;
            case 5:
                bond->order = 3;
                break;
            case 6:
                bond->order = 129;
                break;
            case 7:
                bond->order = 130;
                break;
            case 8:
                bond->order = -1;
                break;
            default:
                bond->order = 1;
                break;
            }
            break;
        case 41:
            // Other codes leave the display as it is. Displays 3 and 6 may still change after the
            // loop, when the alternative flag is known.
            if (value == 1)
                bond->display = 6;
            else if (value == 3 || value == 4)
                bond->display = 8;
            else if (value == 6)
                bond->display = 3;
            break;
        case 43:
            bond->topology = value == 1 ? 1 : value == 2 ? 2 : 0;
            break;
        case 44:
            switch (value) {
            case 1:
                bond->rxnParticipation = 1;
                break;
            case 2:
                bond->rxnParticipation = 6;
                break;
            case 4:
            case 5:
                bond->rxnParticipation = 2;
                break;
            case 8:
            case 9:
                bond->rxnParticipation = 3;
                break;
            case 12:
            case 13:
                bond->rxnParticipation = 4;
                break;
            case 15:
            case -1:
                bond->rxnParticipation = 5;
                break;
            default:
                bond->rxnParticipation = 0;
                break;
            }
            break;
        case 46:
            if (value == 1)
                bond->doublePosition = 257;
            else if (value == 2)
                bond->doublePosition = 258;
            else if (value == 3)
                bond->doublePosition = 256;
            break;
        case 81:
            bond->zOrder = static_cast<std::uint16_t>(m_nextZ);
            break;
        case 82:
            alternative = value == 1;
            break;
        case 88:
            bond->color = static_cast<std::uint16_t>(ColorIndex(&child));
            bond->Set(PLXGraphicObject::kHasColor);
            break;
        case 206:
            m_hashSpacings.push_back(value);
            bond->hashSpacing = FixedFromSketchUnits(value);
            bond->Set(PLXGraphicObject::kHasHashSpacing);
            break;
        case 207:
            // The order is tested as read so far, so the spacing counts only if child 40 has
            // already made this a bond of order 2.
            if (bond->order == 2) {
                m_bondSpacings.push_back(value);
                bond->bondSpacing = SketchU16(value * 10.0);
                bond->Set(PLXGraphicObject::kHasBondSpacing);
            }
            break;
        default:
            break;
        }
    }
    // Done after the loop because the flag of child 82 and the display of child 41 may come in
    // either order. Only a display that really changes, 3 to 1 or 6 to 5, sets m_altStereo, which
    // makes ApplyDocumentSettings keep the median line width.
    if (alternative) {
        if (bond->display == 3) {
            bond->display = 1;
            m_altStereo = true;
        } else if (bond->display == 6) {
            bond->display = 5;
            m_altStereo = true;
        }
    }
    // The returned null makes ConvertGroup skip the bond, though its widths and spacings are
    // already in the lists for the medians.
    if (!bond->beginNode || !bond->endNode) return nullptr;
    return bond;
}

std::unique_ptr<PLXDocument> SketchToPLXDocument(const MDLSketchFile& sketch) {
    // Declared before the converter, so it lives through the whole conversion and is destroyed
    // last.
    const SketchReadModeScope mode(sketch.ReadModeUsed());
    SketchToPLXConverter converter(sketch.ReadModeUsed());
    return converter.Convert(sketch);
}

namespace {
// The data from the stream's position; a stream that has already failed gives none.
std::string ReadAll(std::istream& stream) {
    if (!stream) return {};
    // Buffer iterators copy the bytes as they are, whitespace included, where formatted reading
    // would skip it.
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}
} // namespace

std::unique_ptr<PLXDocument> ImportSketchText(std::istream& stream, char) {
    // The bytes are held in a local declared before the sketch, so they outlive it.
    const std::string data = ReadAll(stream);
    const MDLSketchFile sketch(data);
    return SketchToPLXDocument(sketch);
}

std::unique_ptr<PLXDocument> ImportSketchBinary(std::istream& stream, char) {
    const std::string data = ReadAll(stream);
    const MDLSketchFile sketch(data);
    // Data without a single object record gives null here, while the text import still returns a
    // document for it.
    if (!sketch.FindChildByType(3)) return nullptr;
    return SketchToPLXDocument(sketch);
}
