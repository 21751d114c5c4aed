// The walk over one exchange container (page, group, fragment, named alternative group, alternative-group
// node or nickname fragment): texts, atoms with their enhanced-stereo marks, bonds, nickname attachments,
// superatom and repeat S-groups, nested sketches, crossing-bond S-groups, arrows, shapes, R-logic, 3D
// queries, chemical properties and the links between reaction components.
#include <algorithm>

#include "exchange/annotation/PLXArrow.h"
#include "exchange/annotation/PLXBracketedGroup.h"
#include "exchange/annotation/PLXChemicalProperty.h"
#include "exchange/annotation/PLXObjectTag.h"
#include "exchange/annotation/PLXRLogic.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/drawing/PLXNamedAlternativeGroup.h"
#include "exchange/drawing/PLXPage.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXFragment.h"
#include "exchange/structure/PLXGroupOrFragment.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/structure/PLXText.h"
#include "formats/mdl/NodeHelpers.h"
#include "formats/sketch/PLXToSketchConverter.h"

namespace {

constexpr std::uint16_t kGroupTag = 0x8002;
constexpr std::uint16_t kArrowTag = 0x8021;
constexpr std::uint16_t kPlasmidRegionTag = 0x8028;
constexpr std::uint16_t kGraphicTag = 0x8007;
constexpr std::uint16_t kCurveTag = 0x8008;

std::unique_ptr<MDLSketchRect> RectOfBox(const PLXGraphicObject& object) {
    const PLXRect& box = object.boundingBox;
    return MDLSketchRect::FromFixed(13, box.top, box.left, box.bottom, box.right);
}

// The enhanced-stereo data S-group's own display text, when the node has no "enhancedstereo" tag.
std::unique_ptr<MDLSketchEditText> StereoMark(const PLXToSketchConverter& converter, const PLXNode& node) {
    const PLXDocument& document = converter.Document();
    auto edit = std::make_unique<MDLSketchEditText>(21);
    const std::string group = std::to_string(node.enhancedStereoGroupNum);
    // The caller lets only types 2 to 4 through, so the last branch stands for type 4, where group
    // 1 gives &1. Type 2 marks carry no group number.
    edit->text = node.enhancedStereoType == 2   ? "abs"
                 : node.enhancedStereoType == 3 ? "or" + group
                                                : "&" + group;
    MDLSketchEditRun run;
    // A document without a label font (a structure read from a connection table) marks in Arial 10 points.
    const bool labelled = document.hasLabelStyle && document.fontTable.LookupFont(document.labelStyle.font);
    run.font = labelled ? converter.FontName(document.labelStyle.font) : std::string("Arial");
    run.size = (labelled ? document.labelStyle.size : 200) * 3 / 4;
    if (document.labelStyle.color < document.colorTable.colors.size()) {
        const PLXColor& color = document.colorTable.colors[document.labelStyle.color];
        run.red = color.red, run.green = color.green, run.blue = color.blue;
    }
    edit->runs.push_back(run);
    return edit;
}

// The inner parentheses make the group number follow both of the last two names: type 3 in group 2
// gives MDL_STEREL2, while type 2 gives MDL_STEABS without a number.
std::string StereoFieldName(const PLXNode& node) {
    const std::string group = std::to_string(node.enhancedStereoGroupNum);
    return node.enhancedStereoType == 2
               ? "MDL_STEABS"
               : (node.enhancedStereoType == 3 ? "MDL_STEREL" : "MDL_STERAC") + group;
}

// Ties a data object to the objects it describes; both callers have put the display records in
// beforehand. The basis holds level numbers, not exchange IDs, and its count goes ahead of the
// list.
void AppendDataFields(MDLSketchObj& data, const std::vector<std::int32_t>& basis, const std::string& name) {
    data.Append(NewSketchWord(250, static_cast<std::int32_t>(basis.size())));
    auto list = std::make_unique<MDLSketchWords>(251);
    list->values = basis;
    data.Append(std::move(list));
    data.Append(NewSketchString(252, name));
    data.Append(NewSketchByte(253, 0));
    data.Append(NewSketchString(254, std::string()));
    data.Append(NewSketchByte(255, 1));
}

// Number is negative for an ID this level does not hold; attachment entries write that as 0.
std::int32_t NumberOrZero(const SketchLevel& level, std::uint32_t id) {
    return std::max(level.Number(id), 0);
}

} // namespace

// Writes one container into its level in a fixed order. Register numbers objects as they are
// added, and later steps look those numbers up: bonds need the atoms, attachments and S-groups
// need the bonds, and reaction links need the nested sketches. A step moved ahead of what it looks
// up loses references silently, because an unknown ID is skipped or written as 0. Nested
// containers recurse with a level of their own.
void PLXToSketchConverter::ConvertContainer(const PLXObject& container, SketchLevel& level, bool nested,
                                            const std::set<const PLXObject*>* restrictTo) {
    const auto* containerNode = dynamic_cast<const PLXNode*>(&container);
    // 1. Texts.
    {
        const auto [first, last] = container.GetChildrenByTag(kPLXTextTag);
        for (auto it = first; it != last; ++it) {
            const auto* text = dynamic_cast<const PLXText*>(it->second);
            // A text that displays a chemical property is held back for step 12, which writes it
            // inside a data object.
            if (!text || chemicalProperties.count(text->GetID())) continue;
            // In an alternative group or a type 8 node the first such text is the R-group's label,
            // not free text. It becomes a numbered object, and the break leaves the container's
            // further texts unwritten.
            if (container.GetTag() == 0x800A || (containerNode && containerNode->nodeType == 8)) {
                auto object = NewSketchObject(17);
                object->Append(RectOfBox(*text));
                const std::int32_t number = RegisterRGroup(container.GetID(), level.target);
                object->Append(NewSketchByte(49, number));
                // Kept by name so that R-logic can find the number. The name ends at the first
                // NUL; without one, find returns npos and substr keeps the whole text.
                rgroupLabels[text->text.text.substr(0, text->text.text.find('\0'))] = number;
                Register(level, std::move(object));
                break;
            }
            auto object = NewSketchObject(9);
            ConvertText(*object, *text);
            // Every object takes a number, so that the numbers stay the positions readers count.
            Register(level, std::move(object));
        }
    }
    // 2. Nodes.
    std::vector<std::pair<const PLXFragment*, MDLSketchObj*>> nicknameFragments;
    std::vector<const PLXNode*> connectionPoints;
    std::vector<const PLXNode*> linkNodes;
    {
        const auto [first, last] = container.GetChildrenByTag(kPLXNodeTag);
        for (auto it = first; it != last; ++it) {
            const auto* node = dynamic_cast<const PLXNode*>(it->second);
            if (!node) continue;
            auto atom = NewSketchObject(33);
            if (node->nodeType == 13 && node->neighbours.size() == 2) linkNodes.push_back(node);
            if (!ConvertNode(*node, *atom, container, nicknameFragments, connectionPoints)) continue;
            // Read before Register, while the counter still holds the number this atom is about to
            // take. The data object refers to the atom by it.
            const std::int32_t atomNumber = level.counter ? level.counter->value : 0;
            Register(level, std::move(atom), node->GetID());
            if (node->enhancedStereoType < 2 || node->enhancedStereoType > 4) continue;
            auto data = NewSketchObject(35);
            const auto [tagFirst, tagLast] = node->GetChildrenByTag(PLXObjectTag::kTag);
            for (auto tag = tagFirst; tag != tagLast; ++tag) {
                const auto* objectTag = dynamic_cast<const PLXObjectTag*>(tag->second);
                if (!objectTag || objectTag->name != "enhancedstereo") continue;
                const auto [textFirst, textLast] = objectTag->GetChildrenByTag(kPLXTextTag);
                if (textFirst == textLast) continue;
                if (const auto* text = dynamic_cast<const PLXText*>(textFirst->second))
                    ConvertText(*data, *text);
                break;
            }
            // ConvertText always appends records, so an empty object means that no tag supplied
            // the mark. The fallback keeps the same order: plain record, box, edit text.
            if (data->children.empty()) {
                data->Append(NewSketchPlain(8));
                data->Append(RectOfBox(*node));
                data->Append(StereoMark(*this, *node));
            }
            AppendDataFields(*data, {atomNumber}, StereoFieldName(*node));
            Register(level, std::move(data));
        }
    }
    // 3. Bonds.
    {
        const auto [first, last] = container.GetChildrenByTag(kPLXBondTag);
        for (auto it = first; it != last; ++it) {
            const auto* bond = dynamic_cast<const PLXBond*>(it->second);
            if (!bond) continue;
            auto object = NewSketchObject(32);
            // A bond with an end outside this level is dropped and takes no number.
            if (ConvertBond(*bond, *object, level)) Register(level, std::move(object), bond->GetID());
        }
    }
    // 4. Nickname attachments.
    for (auto& [fragment, atom] : nicknameFragments) {
        // The bonds are those of the node that owns the fragment, and their numbers exist only
        // since step 3. Bonds without a number are left out, and the list is appended even when
        // empty.
        auto list = std::make_unique<MDLSketchCountedWords>(60);
        if (const auto* parent = dynamic_cast<const PLXNode*>(fragment->GetParent()))
            for (const PLXBond* bond : parent->bonds)
                if (bond && level.Number(bond->GetID()) > 0)
                    list->values.push_back(level.Number(bond->GetID()));
        atom->Append(std::move(list));
    }
    // 5. Superatom S-group of an expanded nickname's inner structure.
    if (const auto* owner = dynamic_cast<const PLXNode*>(container.GetParent());
        owner && owner->nodeType != 8 && owner->nodeType != 2 &&
        dynamic_cast<const PLXGroupOrFragment*>(&container) && !owner->bonds.empty()) {
        // Reached when the container sits inside a bonded node that is neither type 8 nor type 2.
        // The connection points gathered in step 2 become the attachments.
        auto sgroup = NewSketchObject(34);
        sgroup->Append(NewSketchString(52, CaretLabel(*owner, GetNodeLabelText(*owner))));
        sgroup->Append(NewSketchByte(54, 2));
        sgroup->Append(NewSketchPlain(61));
        auto attachments = std::make_unique<MDLSketchSGroupNewAtch>();
        // Only the first bond and first neighbour of a point are used. A missing one is written as
        // 0, so the point still has its entry.
        for (const PLXNode* point : connectionPoints)
            attachments->entries.emplace_back(
                point->bonds.empty() || !point->bonds[0] ? 0 : NumberOrZero(level, point->bonds[0]->GetID()),
                point->neighbours.empty() || !point->neighbours[0]
                    ? 0
                    : NumberOrZero(level, point->neighbours[0]->GetID()),
                0, 0, 0);
        attachments->count1 = attachments->count2 = static_cast<std::int32_t>(attachments->entries.size());
        sgroup->Append(std::move(attachments));
        static constexpr const char* kContexts[] = {"AA", "DNA", "RNA", "LGRP"};
        // The range check keeps the index inside the four names: type 7 gives index 1, DNA.
        if (owner->externalConnectionType >= 6 && owner->externalConnectionType <= 9)
            sgroup->Append(NewSketchString(202, kContexts[owner->externalConnectionType - 6]));
        Register(level, std::move(sgroup));
    }
    // 6. Repeat S-groups of link nodes.
    for (const PLXNode* node : linkNodes) {
        auto sgroup = NewSketchObject(34);
        sgroup->Append(NewSketchByte(54, 1));
        auto attachments = std::make_unique<MDLSketchSGroupNewAtch>();
        // One entry for each side of the link node, both naming the node itself. A missing bond
        // becomes 0 but keeps its entry, so the fixed count of 2 below holds.
        for (std::size_t i = 0; i < 2; ++i) {
            const std::int32_t bond =
                i < node->bonds.size() && node->bonds[i] ? NumberOrZero(level, node->bonds[i]->GetID()) : 0;
            attachments->entries.emplace_back(bond, NumberOrZero(level, node->GetID()), 0, 0, 0);
        }
        attachments->count1 = attachments->count2 = 2;
        sgroup->Append(std::move(attachments));
        sgroup->Append(NewSketchWord(244, node->linkCountHigh));
        Register(level, std::move(sgroup));
    }
    // 7. Nested sketches.
    for (const auto& [tag, child] : container.children) {
        if (tag != kGroupTag && tag != kPLXFragmentTag && tag != 0x800A) continue;
        if (convertedFragments.count(child->GetID())) continue;
        // A fresh level gives the nested sketch its own numbers, and IDs registered there stay
        // unknown to the outer level.
        SketchLevel inner;
        std::unique_ptr<MDLSketchObj> begin = NewLevel(inner);
        if (tag == kGroupTag) {
            // Bracketed groups hang on the page, not on the group, so each of them is tried with
            // this child before the child's own contents are added.
            const auto [first, last] = m_page->GetChildrenByTag(PLXBracketedGroup::kTag);
            for (auto it = first; it != last; ++it)
                if (const auto* bracketed = dynamic_cast<const PLXBracketedGroup*>(it->second))
                    ConvertBracketedGroup(*begin, *child, *bracketed, inner.counter, 0);
        }
        ConvertContainer(*child, inner, true, nullptr);
        begin->Append(NewSketchPlain(20));
        std::unique_ptr<MDLSketchObj> object;
        if (tag == kGroupTag) {
            // Has to follow the recursion, whose step 13 has by then prepended the links it could
            // resolve.
            for (const auto& record : begin->children)
                AddDefaultRxnAtch(*record);
            object = NewSketchObject(10);
        } else {
            object = NewSketchObject(12);
            if (tag == 0x800A) object->Append(NewSketchByte(59, 2));
        }
        object->Append(std::move(begin));
        // With its ID, so that a reaction component finds its neighbours (step 13).
        Register(level, std::move(object), child->GetID());
    }
    // 8. Bracketed groups whose brackets carry crossing bonds.
    {
        // The page's whole list is offered to every level, nested ones included, since the
        // container itself does not hold these groups.
        const auto [first, last] = m_page->GetChildrenByTag(PLXBracketedGroup::kTag);
        for (auto it = first; it != last; ++it)
            if (const auto* bracketed = dynamic_cast<const PLXBracketedGroup*>(it->second))
                ConvertCrossingSGroup(level, *bracketed, 0);
    }
    // 9. Arrows.
    for (const auto& [tag, child] : container.children)
        if (tag == kArrowTag || tag == kPlasmidRegionTag)
            if (const auto* arrow = dynamic_cast<const PLXArrow*>(child)) ConvertArrow(level, *arrow);
    // 10. Shapes and R-logic.
    for (const auto& [tag, child] : container.children) {
        if (tag == kGraphicTag || tag == kCurveTag) {
            ConvertShape(level, *child);
        } else if (tag == PLXRLogic::kTag) {
            if (const auto* logic = dynamic_cast<const PLXRLogic*>(child)) {
                // By now step 1, here and in the nested containers, has filled in the R-group
                // labels, so the logic reuses their numbers. Run earlier, it would number those
                // names itself.
                auto object = NewSketchObject(20);
                ConvertRLogic(*object, *logic);
                Register(level, std::move(object));
            }
        }
    }
    // 11. 3D queries.
    if (nested) Convert3DQueries(level, restrictTo);
    // 12. Chemical properties displayed by a text, in each level that holds one of their basis objects.
    for (const auto& [displayID, property] : chemicalProperties) {
        // Searched from the page, because the text may lie in a different container from the basis
        // objects.
        const auto* text = dynamic_cast<const PLXText*>(m_page->FindDescendantByID(displayID));
        if (!text) continue;
        std::vector<std::int32_t> basis;
        // Basis objects of other levels are left out: if two of three atoms are in this level, two
        // numbers are written. With none here, the property is skipped for this level.
        for (std::uint32_t id : property->basisObjects)
            if (level.Number(id) >= 0) basis.push_back(level.Number(id));
        if (basis.empty()) continue;
        auto data = NewSketchObject(35);
        ConvertText(*data, *text);
        AppendDataFields(*data, basis, property->name);
        Register(level, std::move(data));
    }
    // 13. Reaction links: each component's neighbours in the reaction lists.
    for (std::size_t i = 1; i + 1 < reactionComponents.size(); ++i) {
        // The first and last entries serve only as neighbours. Comparing i + 1 with the size,
        // instead of subtracting from it, also keeps an empty list from wrapping round. Negative
        // entries are not components.
        const std::int32_t id = reactionComponents[i];
        if (id < 0) continue;
        const std::int32_t number = level.Number(static_cast<std::uint32_t>(id));
        const auto object = level.numToObj.find(number);
        if (number < 0 || object == level.numToObj.end()) continue;
        // Prepended, so that the pair stands ahead of the component's existing records. In the
        // list -1, 12, 15, -1 component 12 gets the pair -1 and 15. Components of other levels
        // were passed over above and get theirs when their own level is walked.
        object->second->Prepend(
            std::make_unique<MDLSketchWordPair>(48, reactionComponents[i - 1], reactionComponents[i + 1]));
    }
}
