// S-groups, data S-groups and 3D query features of a sketch group: abbreviation attachments become external
// connection points, repeat S-groups link nodes, polymer S-groups bracket graphics, data S-groups chemical
// properties or enhanced-stereo marks on nodes, and 3D records fill the geometries and constraints.
#include <algorithm>

#include "exchange/annotation/PLXChemicalProperty.h"
#include "exchange/annotation/PLXObjectTag.h"
#include "exchange/drawing/PLXConstraint.h"
#include "exchange/drawing/PLXGeometry.h"
#include "exchange/drawing/PLXGraphic.h"
#include "exchange/drawing/PLXPage.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXFragment.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/structure/PLXText.h"
#include "formats/sketch/SketchToPLXConverter.h"
#include "hvutil/TextUtil.h"

namespace {

// Turns S-group and 3D query records into changes on nodes that already exist and into new page
// objects. ConvertSGroup passes types from 3 up to ConvertBrackets and handles 1 and 2 itself,
// while ConvertDataSGroupStep joins a text with the property built by ConvertDataSGroup and picks
// where they go. FillGeometry and FillConstraint complete objects created earlier. Sketch numbers
// are resolved through the SketchObjectNumbers argument to objects already converted, so atoms and
// bonds must come first; a basis number that leads to no object is left out.
template <class T> const T* ChildOf(const MDLSketchObj& object, std::int32_t code) {
    return dynamic_cast<const T*>(object.FindChildByType(code));
}

} // namespace

// Types 1 and 2 rewrite the nodes around the group through the attach lambda, and type 2 does so
// only if a child of type 61 is present. nickname may be null, and then the class text has no
// effect.
void SketchToPLXConverter::ConvertSGroup(const MDLSketchObj& sgroup, PLXObject& parent,
                                         const SketchObjectNumbers& numbers, PLXNode* nickname) {
    // An S-group without a type record is passed over like the types below 1.
    const std::int32_t type = SketchChildValue(sgroup, 54, 0);
    const auto* attachments = ChildOf<MDLSketchSGroupNewAtch>(sgroup, MDLSketchSGroupNewAtch::kType);
    if (type >= 3) {
        ConvertBrackets(sgroup, parent, attachments, numbers);
        return;
    }
    if (type < 1) return;
    if (const auto* context = ChildOf<MDLSketchString>(sgroup, 202);
        context && !context->text.empty() && nickname) {
        const std::string& t = context->text;
        // The match is exact and case-sensitive: any other non-empty text, "aa" included, gives 5.
        nickname->externalConnectionType = t == "AA"     ? 6
                                           : t == "DNA"  ? 7
                                           : t == "RNA"  ? 8
                                           : t == "LGRP" ? 9
                                                         : 5;
    }
    if (type == 2 && !sgroup.FindChildByType(61)) return;
    const MDLSketchObj* repeat = sgroup.FindChildByType(244);
    // Applies one (bond, inner atom) attachment; false when it ended the step.
    auto attach = [&](std::int32_t bondNumber, std::int32_t atomNumber, bool listInOrder) {
        PLXNode* inner = NodeFor(atomNumber, numbers);
        if (type == 1 && repeat) {
            // A repeat S-group makes its first inner atom a link node; one without an atom changes nothing.
            if (inner) {
                inner->nodeType = 13;
                inner->linkCountHigh = static_cast<std::uint16_t>(SketchRecordValue(*repeat));
            }
            return false;
        }
        PLXBond* bond = BondFor(bondNumber, numbers);
        if (!bond) return true;
        // The outer atom is the end of the crossing bond that is not the inner atom.
        PLXNode* outer = bond->beginNode == inner ? bond->endNode : bond->beginNode;
        if (!outer) return true;
        // The outer atom turns into an external connection point, so its record must leave
        // m_atoms; otherwise FinishAtoms would give it a label and hydrogens like an ordinary
        // atom.
        outer->nodeType = 12;
        const auto found = std::find_if(m_atoms.begin(), m_atoms.end(),
                                        [&](const SketchAtomRecord& record) { return record.node == outer; });
        // The node itself stays in the document; only the record of pending label work goes. A
        // second attachment to the same atom finds no record and erases nothing.
        if (found != m_atoms.end()) m_atoms.erase(found);
        // The order of the entries becomes the fragment's connection order, recorded only when
        // there is more than one. FinishAtoms can rewrite the first two places for an atom with
        // swapTwoBonds.
        if (listInOrder)
            if (auto* fragment = dynamic_cast<PLXFragment*>(&parent))
                fragment->connectionOrder.push_back(outer->GetID());
        return true;
    };
    // The attachment record takes precedence: when it exists, even without entries, the pair list
    // below is not read.
    if (attachments) {
        const bool several = attachments->entries.size() > 1;
        for (const MDLSketchSGroupAtchData& entry : attachments->entries)
            if (!attach(entry.fields[0], entry.fields[1], several)) return;
        return;
    }
    // The values alternate between bond number and atom number. An odd value at the end is
    // ignored, so five values give two attachments.
    if (const auto* pairs = ChildOf<MDLSketchCountedWords>(sgroup, 51))
        for (std::size_t i = 0; i + 1 < pairs->values.size(); i += 2)
            if (!attach(pairs->values[i], pairs->values[i + 1], false)) return;
}

// Makes one graphic for each bracket and puts the polymer data on a single one of them. The parent
// is unused because the graphics go straight onto the page. Returns false, with nothing created,
// when there are no bracket coordinates.
bool SketchToPLXConverter::ConvertBrackets(const MDLSketchObj& sgroup, PLXObject&,
                                           const MDLSketchSGroupNewAtch* attachments,
                                           const SketchObjectNumbers& numbers) {
    const std::int32_t type = SketchChildValue(sgroup, 54, 3);
    const std::int32_t pattern = SketchChildValue(sgroup, 241, 0);
    const auto* list = ChildOf<MDLSketchCountedPointPairs>(sgroup, 242);
    // -1 stands for a missing value here and for the component order, so that a stored 0 still
    // counts as given.
    const std::int32_t repeatCount = SketchChildValue(sgroup, 244, -1);
    const std::int32_t componentOrder = SketchChildValue(sgroup, 245, -1);
    const auto* correspondence = ChildOf<MDLSketchByteQuint>(sgroup, 246);
    const std::int32_t style = SketchChildValue(sgroup, 247, 0);
    const auto* sru = ChildOf<MDLSketchString>(sgroup, 248);
    const std::string sruLabel = sru ? sru->text : std::string();
    // Widened to 64 bits before the multiplication so that a large width cannot overflow.
    const std::int64_t width = std::int64_t(SketchChildValue(sgroup, 249, 0)) * 10;
    if (!list || list->values.size() < 4) return false;
    const std::vector<std::int32_t>& b = list->values;
    // Four values, two x,y points, describe a bracket. Left-over values are dropped: ten values
    // make two brackets.
    const std::size_t count = b.size() / 4;
    std::int32_t flip = 1;
    // The flip type can be worked out only for two brackets crossed by four bonds in all; in other
    // cases it stays 1.
    if (correspondence && count == 2 && attachments && attachments->entries.size() == 4) {
        PLXNode* nodes[4] = {};
        bool all = true;
        for (int i = 0; i < 4; ++i) {
            // Entries 1 to 4 hold one-based positions in the attachment list. A position out of
            // range leaves its node null, which clears all and keeps the default flip.
            const std::int32_t position = correspondence->values[i + 1];
            if (position >= 1 && position <= 4)
                nodes[i] =
                    NodeFor(attachments->entries[static_cast<std::size_t>(position - 1)].fields[1], numbers);
            all = all && nodes[i] && nodes[i]->Has(PLXGraphicObject::kHasPosition);
        }
        if (all) {
            auto squared = [](const PLXNode& node, std::int64_t px, std::int64_t py) {
                // Drops the 16 fraction bits and scales by ten to compare with the bracket
                // coordinates. Squared distances are enough, since they are only compared with
                // each other.
                const std::int64_t x = std::int64_t(node.position.x >> 16) * 10,
                                   y = std::int64_t(node.position.y >> 16) * 10;
                return (x - px) * (x - px) + (y - py) * (y - py);
            };
            const bool nearQ = squared(*nodes[2], b[6], b[7]) < squared(*nodes[3], b[6], b[7]);
            const bool nearP = squared(*nodes[0], b[0], b[1]) < squared(*nodes[1], b[0], b[1]);
            // Nodes 0 and 1 are compared at the first point of the first bracket, nodes 2 and 3 at
            // the second point of the second. If the lower-numbered node is nearer in both or in
            // neither, the flip is 1; if only one test holds, it is 2.
            flip = nearQ != nearP ? 2 : 1;
        }
    }
    // Picks the bracket whose first point has the largest x, then the largest y. With x values 100
    // and 400 the second is chosen; on a full tie the earlier one stays.
    std::size_t labelBracket = 0;
    for (std::size_t i = 1; i < count; ++i)
        if (b[4 * i] > b[4 * labelBracket] ||
            (b[4 * i] == b[4 * labelBracket] && b[4 * i + 1] > b[4 * labelBracket + 1]))
            labelBracket = i;
    for (std::size_t i = 0; i < count; ++i) {
        auto graphic = std::make_unique<PLXGraphic>(NextID());
        graphic->graphicType = 6;
        graphic->bracketType = style == 1 ? 5 : 3;
        if (width > 0) graphic->lipSize = SketchU16(static_cast<double>(width));
        // The coordinates go in backwards, y before x and the second point before the first.
        graphic->SetBoundingBox(FixedFromSketchUnits(b[4 * i + 3]), FixedFromSketchUnits(b[4 * i + 2]),
                                FixedFromSketchUnits(b[4 * i + 1]), FixedFromSketchUnits(b[4 * i]));
        // Only one bracket of the group carries the usage, pattern and flip, so they are stored
        // once.
        if (i == labelBracket) {
            graphic->bracketUsage = static_cast<std::uint32_t>(type);
            graphic->polymerRepeatPattern = static_cast<std::uint32_t>(pattern);
            graphic->polymerFlipType = static_cast<std::uint32_t>(flip);
            if (repeatCount != -1 || componentOrder != -1 || !sruLabel.empty()) {
                std::string value;
                // The label has priority over the component order, and that over the repeat count.
                // Component order 2 reads "c2", 0 reads just "c", and a repeat count of 5 reads
                // "5".
                if (!sruLabel.empty())
                    value = sruLabel;
                else if (componentOrder != -1)
                    value = componentOrder > 0 ? "c" + std::to_string(componentOrder) : "c";
                else
                    value = std::to_string(repeatCount);
                auto tag = std::make_unique<PLXObjectTag>(NextID());
                tag->tagType = PLXObjectTag::kTypeString;
                tag->name = "bracketusage";
                tag->textValue = value;
                tag->AddChild(std::make_unique<PLXText>(NextID(), value));
                graphic->AddChild(std::move(tag));
            }
        }
        // Has to come before the move, which leaves graphic empty. Each bracket is entered under
        // the same S-group record.
        Enter(&sgroup, graphic.get());
        m_page->AddChild(std::move(graphic));
    }
    return true;
}

// Ends in one of two ways. A stereo name with a single node as its basis becomes a tag on that
// node; anything else places the text in the parent and the property on the page. Without a text
// nothing is made.
void SketchToPLXConverter::ConvertDataSGroupStep(const MDLSketchObj& sgroup, PLXObject& parent,
                                                 const SketchObjectNumbers& numbers) {
    std::unique_ptr<PLXText> text = ConvertText(sgroup);
    if (!text) return;
    // The text must exist first, because the property takes over its ID and position.
    std::unique_ptr<PLXChemicalProperty> property = ConvertDataSGroup(sgroup, numbers, *text);
    const std::string& name = property->name;
    std::int32_t stereoType = 0, group = 0;
    if (name == "MDL_STEABS") {
        stereoType = 2;
    } else if (name.compare(0, 10, "MDL_STERAC") == 0 || name.compare(0, 10, "MDL_STEREL") == 0) {
        // Both prefixes have R at index 7, so index 8 decides: the A of MDL_STERAC gives 4, the E
        // of MDL_STEREL gives 3.
        stereoType = name[7] == 'R' && name[8] == 'A' ? 4 : 3;
        int parsed = 0;
        // The group number follows the ten-character prefix: MDL_STERAC3 gives 3. A suffix that
        // does not parse gives 0.
        group = hv::TryParseInt(name.substr(10), &parsed) ? parsed : 0;
    }
    // The mark belongs to one atom, so several basis objects, or one that is not a node under this
    // parent, lead to the ordinary data text below.
    if (stereoType != 0 && property->basisObjects.size() == 1) {
        auto* node = dynamic_cast<PLXNode*>(parent.FindChildByID(property->basisObjects.front()));
        if (node) {
            node->enhancedStereoType = stereoType;
            node->enhancedStereoGroupNum = static_cast<std::int16_t>(group);
            auto tag = std::make_unique<PLXObjectTag>(NextID());
            tag->name = "enhancedstereo";
            tag->positioning.type = 2;
            // The offset is relative to the node, and must be computed before the text is moved
            // into the tag.
            tag->positioning.offset =
                PLXPoint2D{text->position.x - node->position.x, text->position.y - node->position.y};
            tag->AddChild(std::move(text));
            node->AddChild(std::move(tag));
            // The property is not handed to anyone on this path and is freed here; the node's
            // stereo fields and the tag replace it.
            return;
        }
    }
    // Entered while text still owns the object, as the next line empties the pointer.
    Enter(&sgroup, text.get());
    parent.AddChild(std::move(text));
    m_page->AddChild(std::move(property));
}

// Collects the basis objects from children of type 251 and the name from type 252; if there are
// several names, the last one stays. The caller owns the result and must add it to the document.
std::unique_ptr<PLXChemicalProperty>
SketchToPLXConverter::ConvertDataSGroup(const MDLSketchObj& sgroup, const SketchObjectNumbers& numbers,
                                        const PLXText& text) {
    auto property = std::make_unique<PLXChemicalProperty>(NextID());
    for (const auto& child : sgroup.children) {
        if (const auto* basis = dynamic_cast<const MDLSketchWords*>(child.get());
            basis && child->type == 251) {
            for (std::int32_t number : basis->values) {
                const auto found = m_objects.find(RecordOf(number, numbers));
                if (found == m_objects.end()) continue;
                // One record can stand for several objects, and all of them join the basis,
                // whereas AppendBasis takes just the first.
                for (const PLXObject* object : found->second)
                    property->basisObjects.push_back(object->GetID());
            }
        } else if (const auto* name = dynamic_cast<const MDLSketchString*>(child.get());
                   name && child->type == 252) {
            property->name = name->text;
        }
    }
    // The property refers to its text only by ID, so the caller has to place both in the document.
    property->displayID = static_cast<std::int32_t>(text.GetID());
    property->propertyTypes = {0};
    property->positioning.type = 3;
    property->positioning.offset = text.position;
    return property;
}

namespace {
// Adds to whatever the list already holds, so repeated basis children accumulate in record order.
void AppendBasis(const SketchToPLXConverter& converter, const MDLSketchObj& child,
                 const SketchObjectNumbers& numbers, PLXIDList& basis) {
    const auto* words = dynamic_cast<const MDLSketchWords*>(&child);
    if (!words) return;
    for (std::int32_t number : words->values)
        if (const PLXObject* object = converter.FirstObjectFor(converter.RecordOf(number, numbers)))
            basis.push_back(object->GetID());
}

// A child of another class reads as 0.0, which callers cannot tell from a stored zero.
double RealOf(const MDLSketchObj& child) {
    const auto* real = dynamic_cast<const MDLSketchFloat*>(&child);
    return real ? real->value : 0.0;
}
} // namespace

// Fills in a geometry object that must already be registered for this record; without one the
// record is ignored. The objects it is based on must be registered too, or their IDs are missing
// from the basis.
void SketchToPLXConverter::FillGeometry(const MDLSketchObj& record, const SketchObjectNumbers& numbers) {
    auto* geometry = dynamic_cast<PLXGeometry*>(FirstObjectFor(&record));
    const auto* object = dynamic_cast<const MDLSketchObjObj*>(&record);
    if (!geometry || !object) return;
    // Record kinds are numbered from 48 up for features starting at 1, so kind 50 gives feature 3.
    geometry->geometricFeature = static_cast<std::uint32_t>(object->kind - 47);
    for (const auto& child : record.children) {
        switch (child->type) {
        case 68:
            AppendBasis(*this, *child, numbers, geometry->basisObjects);
            break;
        // Both child types write the same field, so the later one in the record wins.
        case 72:
        case 73:
            geometry->relationValue = RealOf(*child);
            break;
        case 76:
            geometry->pointIsDirected = SketchRecordValue(*child) != 0;
            break;
        case 88:
            geometry->color = static_cast<std::uint16_t>(ColorIndex(child.get()));
            geometry->Set(PLXGraphicObject::kHasColor);
            break;
        default:
            break;
        }
    }
}

// Works like FillGeometry on a constraint object. Children are applied in record order, so a later
// one overwrites limits set earlier.
void SketchToPLXConverter::FillConstraint(const MDLSketchObj& record, const SketchObjectNumbers& numbers) {
    auto* constraint = dynamic_cast<PLXConstraint*>(FirstObjectFor(&record));
    const auto* object = dynamic_cast<const MDLSketchObjObj*>(&record);
    if (!constraint || !object) return;
    // Kinds up to 58 give type 1, 59 to 62 give 2, and higher ones 3.
    constraint->constraintType = object->kind <= 58 ? 1 : object->kind <= 62 ? 2 : 3;
    for (const auto& child : record.children) {
        switch (child->type) {
        case 68:
            AppendBasis(*this, *child, numbers, constraint->basisObjects);
            break;
        case 70:
            constraint->constraintMin = RealOf(*child);
            break;
        case 71:
            constraint->constraintMax = RealOf(*child);
            break;
        // This child carries only an upper limit, so the range starts at 0: a value of 4.5 gives 0
        // to 4.5. It also replaces a minimum read before it.
        case 75:
            constraint->constraintMin = 0;
            constraint->constraintMax = RealOf(*child);
            break;
        case 74:
            constraint->dihedralIsChiral = SketchRecordValue(*child) != 0;
            break;
        case 83:
            constraint->ignoreUnconnectedAtoms = SketchRecordValue(*child) != 0;
            break;
        case 88:
            constraint->color = static_cast<std::uint16_t>(ColorIndex(child.get()));
            constraint->Set(PLXGraphicObject::kHasColor);
            break;
        default:
            break;
        }
    }
}
