// The document level of the document-to-sketch conversion: the opening records, the reaction lists and
// atom-map numbers, fragments tied by 3D objects, bracketed groups as S-groups, arrows, R-group numbers,
// the chaining and layout of R-group members, and the writer that the sketch filters call.
#include "formats/sketch/PLXToSketch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "exchange/annotation/PLXArrow.h"
#include "exchange/annotation/PLXBracketAttachment.h"
#include "exchange/annotation/PLXBracketedGroup.h"
#include "exchange/annotation/PLXChemicalProperty.h"
#include "exchange/annotation/PLXCrossingBond.h"
#include "exchange/drawing/PLXConstraint.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/drawing/PLXGeometry.h"
#include "exchange/drawing/PLXGraphic.h"
#include "exchange/drawing/PLXPage.h"
#include "exchange/drawing/PLXReactionScheme.h"
#include "exchange/drawing/PLXReactionStep.h"
#include "exchange/structure/PLXGroupOrFragment.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/structure/PLXText.h"
#include "formats/sketch/PLXToSketchConverter.h"

namespace {

// Children are looked up by tag and then checked by dynamic type, so a child that carries the tag
// but is not a T is skipped without any message. Callers can therefore count on the reference they
// get, but not on seeing one call per tagged child.
template <class T, class F> void ForChildren(const PLXObject& parent, std::uint16_t tag, F&& visit) {
    const auto [first, last] = parent.GetChildrenByTag(tag);
    for (auto it = first; it != last; ++it)
        if (const auto* child = dynamic_cast<const T*>(it->second)) visit(*child);
}

} // namespace

// The object's own width wins, then the document's, and 10 sketch units is the last resort.
// ConvertArrow divides the result by 10 to scale arrowheads, so the fallback amounts to a line one
// unit wide.
double SketchLineWidth(const PLXGraphicObject& object, const PLXDocument& document) {
    if (object.Has(PLXGraphicObject::kHasLineWidth)) return SketchUnitsFromFixed(object.lineWidth);
    if (document.lineWidth) return SketchUnitsFromFixed(*document.lineWidth);
    return 10;
}

// The converter does all its work in its own constructor, writing into this object, and the
// temporary is then discarded. When the source is not a document, or its first page child is
// missing or of another type, the converter returns early and appends nothing.
MDLSketchFile::MDLSketchFile(const PLXObject& source) : MDLSketchObj(0) {
    PLXToSketchConverter(source, *this);
}

std::string WriteSketchOfDocument(const PLXDocument& document, int kind) {
    const MDLSketchFile sketch(static_cast<const PLXObject&>(document));
    return sketch.ToText(kind);
}

// The passes depend on their order. The opening records create the counter that the later passes
// raise, and the reaction lists must be complete before an arrow asks IsReactionComponent.
// Constraint groups come before bracketed groups because they fill convertedFragments, which keeps
// a fragment from being written again there. Layout and scaling run last, when the records they
// measure exist. Just the first page child is converted.
PLXToSketchConverter::PLXToSketchConverter(const PLXObject& source, MDLSketchFile& target) : sketch(target) {
    m_document = dynamic_cast<const PLXDocument*>(&source);
    if (!m_document) return;
    const auto [first, last] = m_document->GetChildrenByTag(kPLXPageTag);
    if (first == last) return;
    m_page = dynamic_cast<const PLXPage*>(first->second);
    if (!m_page) return;
    ForChildren<PLXChemicalProperty>(
        *m_page, PLXChemicalProperty::kTag, [&](const PLXChemicalProperty& property) {
            // The key is the ID of the text that displays the property, which DataSGroupFor later
            // resolves on the page. Properties with an empty name are left out, and a later
            // property with the same display ID replaces the earlier one.
            if (!property.name.empty())
                chemicalProperties[static_cast<std::uint32_t>(property.displayID)] = &property;
        });
    MakeOpeningRecords();
    CollectReactions();
    ConvertConstraintGroups();
    ForChildren<PLXBracketedGroup>(*m_page, PLXBracketedGroup::kTag, [&](const PLXBracketedGroup& group) {
        ConvertBracketedGroup(sketch, *m_page, group, objectCount, 0);
    });
    // The page level shares objectCount with the passes above, so its numbering continues after
    // the molecules that the constraint and bracketed groups have already counted.
    SketchLevel top{&sketch, objectCount, {}, {}};
    ConvertContainer(*m_page, top, false, nullptr);
    ChainRGroupMembers();
    // This pass looks at the direct children of the sketch alone. Molecules nested inside a
    // bracketed group get their type 48 record when ConvertBracketedGroup builds them.
    for (const auto& child : sketch.children)
        AddDefaultRxnAtch(*child);
    LayOutRGroups();
    sketch.Append(NewSketchPlain(20));
    // Scaling has to follow the R-group layout, since moving blocks to the right can push the
    // drawing past the 16-bit limit.
    FitWordRange();
}

std::unique_ptr<MDLSketchColor> PLXToSketchConverter::ColorRecord(std::int32_t typeCode,
                                                                  std::uint32_t index) const {
    // An index outside the table (or an empty table) gives black.
    PLXColor color;
    if (index < m_document->colorTable.colors.size()) color = m_document->colorTable.colors[index];
    // Shifting by 8 keeps the high byte of a 16-bit channel: 65535 becomes 255 and 32768 becomes
    // 128.
    return std::make_unique<MDLSketchColor>(typeCode, color.red >> 8, color.green >> 8, color.blue >> 8);
}

std::string PLXToSketchConverter::FontName(std::uint16_t id) const {
    return m_document->fontTable.FindFont(id).name;
}

// IDs are compared as signed values because CollectReactions stores them that way, in one list
// with -1 as the separator between steps.
bool PLXToSketchConverter::IsReactionComponent(std::uint32_t id) const {
    return std::find(reactionComponents.begin(), reactionComponents.end(), static_cast<std::int32_t>(id)) !=
           reactionComponents.end();
}

// The label changes only when the node has exactly one text child. The test for an empty label
// also protects the size() - 1 below, which would wrap around on an empty string.
std::string PLXToSketchConverter::CaretLabel(const PLXNode& node, std::string label) {
    const auto [first, last] = node.GetChildrenByTag(kPLXTextTag);
    if (label.empty() || first == last || std::next(first) != last) return label;
    const auto* text = dynamic_cast<const PLXText*>(first->second);
    if (!text) return label;
    // With justification -1 the caret goes before the last character, so "OH" becomes "O^H". With
    // 1 it goes at half the length, rounded down, so "CH3" becomes "C^H3". Other values leave the
    // label as it is.
    if (text->justification == -1)
        label.insert(label.size() - 1, "^");
    else if (text->justification == 1)
        label.insert(label.size() / 2, "^");
    return label;
}

// The record takes the counter's value before the increment, so numbers in a level start at 0 and
// follow the order of registration. The target level owns the record, and the returned pointer is
// for reference only. An ID of 0 means there is nothing to look up later, so it is not entered in
// idToNum.
MDLSketchObj* PLXToSketchConverter::Register(SketchLevel& level, std::unique_ptr<MDLSketchObj> object,
                                             std::uint32_t id) {
    MDLSketchObj* record = level.target->Append(std::move(object));
    const std::int32_t number = level.counter ? level.counter->value : 0;
    level.numToObj[number] = record;
    if (id != 0) level.idToNum[id] = number;
    if (level.counter) ++level.counter->value;
    return record;
}

// The level's target and counter point into the record that is returned, so the level is usable
// only while that record lives. Moving the unique_ptr into a parent is fine, as the record itself
// stays where it is. The caller must append the closing type 20 record after the last member.
std::unique_ptr<MDLSketchObj> PLXToSketchConverter::NewLevel(SketchLevel& level) {
    auto begin = NewSketchPlain(19);
    level = SketchLevel{};
    level.target = begin.get();
    level.counter = static_cast<MDLSketchWord*>(begin->Append(std::make_unique<MDLSketchWord>(2, 0)));
    return begin;
}

void PLXToSketchConverter::MakeOpeningRecords() {
    sketch.Append(NewSketchByte(1, 4));
    // The count starts at 0 and is raised in place as objects are added, so the final total is in
    // the record when the text is written. It must exist before any pass that touches objectCount.
    objectCount = static_cast<MDLSketchWord*>(sketch.Append(std::make_unique<MDLSketchWord>(2, 0)));
    sketch.Append(ColorRecord(88, 0));
    sketch.Append(ColorRecord(89, 0));
    // The label size is halved for the font record, and the mask keeps the three lowest style bits
    // of the face. Without a label style no font record is written.
    if (m_document->hasLabelStyle)
        sketch.Append(std::make_unique<MDLSketchFont>(11, FontName(m_document->labelStyle.font),
                                                      m_document->labelStyle.size / 2,
                                                      m_document->labelStyle.face & 7));
}

// The steps are flattened into one list with -1 before the first step and after each one: a step
// with reactant 5 and product 9 gives -1, 5, 9, -1. Steps inside schemes are taken first, then
// those placed directly on the page.
void PLXToSketchConverter::CollectReactions() {
    reactionComponents.push_back(-1);
    std::int32_t mapNumber = 1;
    auto step = [&](const PLXReactionStep& s) {
        // The order of the four lists is the order of the IDs within a step: reactants, objects
        // above the arrow, objects below it, products.
        for (const PLXIDList* list : {&s.reactants, &s.objectsAboveArrow, &s.objectsBelowArrow, &s.products})
            for (std::uint32_t id : *list)
                reactionComponents.push_back(static_cast<std::int32_t>(id));
        reactionComponents.push_back(-1);
        // Both atoms of a pair get the same number. The counter lives outside the lambda, so
        // numbers continue from step to step and two reactions never share one. An atom listed in
        // several pairs keeps the number of the last.
        for (const PLXAtomMapPair& pair : s.atomMap) {
            atomMapNumbers[static_cast<std::uint32_t>(pair.first)] = mapNumber;
            atomMapNumbers[static_cast<std::uint32_t>(pair.second)] = mapNumber;
            ++mapNumber;
        }
    };
    ForChildren<PLXReactionScheme>(*m_page, PLXReactionScheme::kTag, [&](const PLXReactionScheme& scheme) {
        ForChildren<PLXReactionStep>(scheme, PLXReactionStep::kTag, step);
    });
    ForChildren<PLXReactionStep>(*m_page, PLXReactionStep::kTag, step);
}

// Geometry and constraint objects are followed through their basis lists, possibly through other
// geometries, until an ordinary object is reached, and that object's parent is collected. The
// result holds each parent once, in the order first met.
void PLXToSketchConverter::CollectConstraintFragments(const PLXObject& object,
                                                      std::vector<const PLXObject*>& fragments,
                                                      std::set<const PLXObject*>& visiting) const {
    const PLXIDList* basis = nullptr;
    if (const auto* geometry = dynamic_cast<const PLXGeometry*>(&object))
        basis = &geometry->basisObjects;
    else if (const auto* constraint = dynamic_cast<const PLXConstraint*>(&object))
        basis = &constraint->basisObjects;
    if (!basis) {
        if (const PLXObject* parent = object.GetParent())
            if (std::find(fragments.begin(), fragments.end(), parent) == fragments.end())
                fragments.push_back(parent);
        return;
    }
    // The set holds the objects on the current path, so a basis list that leads back to itself
    // ends here instead of recursing without limit. Erasing the object at the end lets another
    // path visit it again, and the search in fragments prevents duplicates.
    if (!visiting.insert(&object).second) return;
    for (std::uint32_t id : *basis)
        if (const PLXObject* found = m_page->FindDescendantByID(id))
            if (!visiting.count(found)) CollectConstraintFragments(*found, fragments, visiting);
    visiting.erase(&object);
}

// Fragments tied together by 3D objects have to share one molecule, so this method first groups
// the 3D objects by the fragments they touch and then writes each group. For example, a geometry
// over fragments A and B and a constraint over B and C end in one group with A, B and C.
void PLXToSketchConverter::ConvertConstraintGroups() {
    struct Group {
        std::vector<const PLXObject*> fragments;
        std::set<const PLXObject*> members;
    };
    std::vector<Group> kept;
    auto add = [&](const PLXObject& object) {
        Group group;
        std::set<const PLXObject*> visiting;
        CollectConstraintFragments(object, group.fragments, visiting);
        for (Group& earlier : kept)
            for (const PLXObject* fragment : group.fragments)
                if (std::find(earlier.fragments.begin(), earlier.fragments.end(), fragment) !=
                    earlier.fragments.end()) {
                    // One shared fragment is enough to join the earlier group. The remaining
                    // fragments are added without duplicates, and the return ends the search at
                    // the first matching group.
                    for (const PLXObject* f : group.fragments)
                        if (std::find(earlier.fragments.begin(), earlier.fragments.end(), f) ==
                            earlier.fragments.end())
                            earlier.fragments.push_back(f);
                    earlier.members.insert(&object);
                    return;
                }
        group.members.insert(&object);
        kept.push_back(std::move(group));
    };
    ForChildren<PLXGeometry>(*m_page, PLXGeometry::kTag, add);
    ForChildren<PLXConstraint>(*m_page, PLXConstraint::kTag, add);
    for (const Group& group : kept) {
        // A 3D object that stays within a single fragment ties nothing together. Its fragment is
        // not marked as converted and gets no molecule from this pass.
        if (group.fragments.size() < 2) continue;
        auto molecule = NewSketchObject(12);
        SketchLevel level;
        std::unique_ptr<MDLSketchObj> begin = NewLevel(level);
        for (std::size_t i = 0; i < group.fragments.size(); ++i) {
            // The flag is true for the last fragment alone, when all the other fragments of the
            // group are already in the level. The group's 3D objects are passed along with each
            // fragment.
            ConvertContainer(*group.fragments[i], level, i + 1 == group.fragments.size(), &group.members);
            convertedFragments.insert(group.fragments[i]->GetID());
        }
        // The molecule is appended directly and not through Register, so its place in the count
        // must be taken by hand.
        ++objectCount->value;
        begin->Append(NewSketchPlain(20));
        molecule->Append(std::move(begin));
        sketch.Append(std::move(molecule));
    }
}

// This starts the S-group record for both kinds of bracketed group. Line width and label font come
// from the document, and each is left out when the document does not set it.
std::unique_ptr<MDLSketchObj> PLXToSketchConverter::SGroupShell() const {
    auto sgroup = NewSketchObject(34);
    if (m_document->lineWidth) sgroup->Append(NewSketchByte(5, SketchUnitsFromFixed(*m_document->lineWidth)));
    if (m_document->hasLabelStyle)
        sgroup->Append(std::make_unique<MDLSketchFont>(11, FontName(m_document->labelStyle.font),
                                                       m_document->labelStyle.size / 2,
                                                       m_document->labelStyle.face & 7));
    return sgroup;
}

namespace {

// Gathers what the bracket graphics of one group contribute to its S-group. The graphic IDs are
// kept so that DataSGroupFor can find a property attached to one of these brackets.
struct BracketCollection {
    std::int32_t width = 10;
    std::int32_t style = 0;
    std::unique_ptr<MDLSketchCountedPointPairs> brackets = std::make_unique<MDLSketchCountedPointPairs>(242);
    bool found = false;
    std::set<std::uint32_t> graphics;

    void Use(const PLXGraphic& graphic, std::set<std::uint32_t>& consumed) {
        found = true;
        consumed.insert(graphic.GetID());
        graphics.insert(graphic.GetID());
        // The last graphic decides the width, with integer division, so a lipSize of 125 gives 12.
        // The style works differently: one graphic of bracket type 5 sets it to 1 for the whole
        // group.
        width = static_cast<std::int16_t>(graphic.lipSize) / 10;
        if (graphic.bracketType == 5) style = 1;
        // Converts 16.16 fixed point to tenths of a unit, so 65536 becomes 10. The product is
        // formed in 64 bits because it would overflow 32 bits for coordinates above about 3276
        // units.
        auto units = [](std::int32_t v) { return static_cast<std::int32_t>(std::int64_t(v) * 10 / 65536); };
        const PLXRect& box = graphic.boundingBox;
        // Each bracket adds four values in the order right, bottom, left, top.
        // ConvertCrossingSGroup relies on this layout when it exchanges two brackets and when it
        // reads indexes 0 and 6 as corners.
        for (std::int32_t v : {box.right, box.bottom, box.left, box.top})
            brackets->values.push_back(units(v));
    }
};

// The records of a bracketed group's usage: component order, repeat count or label, and the nesting level.
void AppendUsageRecords(MDLSketchObj& sgroup, const PLXBracketedGroup& group, std::int32_t usage,
                        std::int32_t nestLevel) {
    if (usage == 13) sgroup.Append(NewSketchWord(245, group.componentOrder));
    if (usage == 16) sgroup.Append(NewSketchWord(244, SketchI32(group.repeatCount)));
    if (usage == 3) sgroup.Append(NewSketchString(248, group.sruLabel));
    if (nestLevel > 0) sgroup.Append(NewSketchWord(256, nestLevel));
}

} // namespace

// Returns a data S-group for the first property whose basis includes one of the bracket graphics
// and whose display text is found on the page, or null if there is none. The basis argument is the
// number of the S-group it describes, so the caller must fix that number first.
std::unique_ptr<MDLSketchObj>
PLXToSketchConverter::DataSGroupFor(const std::set<std::uint32_t>& bracketGraphics, std::int32_t basis) {
    for (const auto& [displayID, property] : chemicalProperties) {
        const bool touches = std::any_of(property->basisObjects.begin(), property->basisObjects.end(),
                                         [&](std::uint32_t id) { return bracketGraphics.count(id) > 0; });
        if (!touches) continue;
        const auto* text = dynamic_cast<const PLXText*>(m_page->FindDescendantByID(displayID));
        if (!text) continue;
        auto data = NewSketchObject(35);
        ConvertText(*data, *text);
        data->Append(NewSketchWord(250, 1));
        auto list = std::make_unique<MDLSketchWords>(251);
        list->values.push_back(basis);
        data->Append(std::move(list));
        data->Append(NewSketchString(252, property->name));
        data->Append(NewSketchByte(253, 0));
        data->Append(NewSketchString(254, std::string()));
        data->Append(NewSketchByte(255, 1));
        return data;
    }
    return nullptr;
}

// Writes a bracketed group that no bond crosses as a molecule of its own, holding nested groups,
// the bracketed fragments, the S-group and an optional data S-group, in that order. Usage 0 is
// treated as 17, and usages 1 and 2 are not written.
void PLXToSketchConverter::ConvertBracketedGroup(MDLSketchObj& target, const PLXObject& container,
                                                 const PLXBracketedGroup& group, MDLSketchWord* count,
                                                 std::int32_t nestLevel) {
    std::int32_t usage = group.bracketUsage == 0 ? 17 : group.bracketUsage;
    if (usage < 3) return;
    // Crossing bonds are looked for in a separate pass, before any graphic is marked as consumed.
    // Groups that have them need bond and atom numbers from a level, which is how
    // ConvertCrossingSGroup works.
    bool crossing = false;
    ForChildren<PLXBracketAttachment>(
        group, PLXBracketAttachment::kTag, [&](const PLXBracketAttachment& attachment) {
            const auto [first, last] = attachment.GetChildrenByTag(PLXCrossingBond::kTag);
            if (first != last) crossing = true;
        });
    if (crossing) return;
    std::unique_ptr<MDLSketchObj> sgroup = SGroupShell();
    auto attachments = std::make_unique<MDLSketchSGroupNewAtch>();
    BracketCollection collected;
    const bool containerIsGroup = dynamic_cast<const PLXGroupOrFragment*>(&container) != nullptr;
    ForChildren<PLXBracketAttachment>(
        group, PLXBracketAttachment::kTag, [&](const PLXBracketAttachment& attachment) {
            const auto* graphic =
                dynamic_cast<const PLXGraphic*>(m_page->FindDescendantByID(attachment.graphicID));
            if (!graphic) return;
            const PLXObject* parent = graphic->GetParent();
            // A bracket counts when it lies outside any group or fragment, or directly in the
            // container being converted. Brackets that belong to some other group are left alone
            // and not marked as consumed.
            const bool free = !dynamic_cast<const PLXGroupOrFragment*>(parent) ||
                              (containerIsGroup && parent == &container);
            if (free) collected.Use(*graphic, consumedGraphics);
        });
    if (!collected.found) return;
    auto molecule = NewSketchObject(12);
    SketchLevel inner;
    std::unique_ptr<MDLSketchObj> begin = NewLevel(inner);
    // Nested groups are written into this group's own level and raise its counter. The nesting
    // level grows by one for each, so with two nested groups and a start of 0 they are passed 0
    // and 1, and this group's own S-group records 2.
    ForChildren<PLXBracketedGroup>(group, PLXBracketedGroup::kTag, [&](const PLXBracketedGroup& nested) {
        ConvertBracketedGroup(*begin, container, nested, inner.counter, nestLevel);
        ++nestLevel;
    });
    for (std::uint32_t id : group.bracketedObjectIDs) {
        const PLXObject* object = m_page->FindDescendantByID(id);
        const PLXObject* fragment = object ? object->GetParent() : nullptr;
        // The IDs usually name single objects, but the whole parent fragment is converted. The set
        // makes three atoms of one fragment give one member molecule, and it also skips fragments
        // already written by a constraint group.
        if (!fragment || convertedFragments.count(fragment->GetID())) continue;
        convertedFragments.insert(fragment->GetID());
        auto member = NewSketchObject(12);
        member->Append(std::make_unique<MDLSketchWordPair>(48, -1, -1));
        SketchLevel memberLevel;
        std::unique_ptr<MDLSketchObj> memberBegin = NewLevel(memberLevel);
        ConvertContainer(*fragment, memberLevel, true, nullptr);
        ++inner.counter->value;
        memberBegin->Append(NewSketchPlain(20));
        member->Append(std::move(memberBegin));
        begin->Append(std::move(member));
    }
    // No bond crosses these brackets, so the entry list is empty and both counts are 0. The record
    // is still written.
    attachments->count1 = attachments->count2 = static_cast<std::int32_t>(attachments->entries.size());
    sgroup->Append(std::move(attachments));
    sgroup->Append(NewSketchByte(54, usage));
    sgroup->Append(NewSketchByte(241, group.repeatPattern));
    AppendUsageRecords(*sgroup, group, usage, nestLevel);
    sgroup->Append(NewSketchWord(249, collected.width));
    sgroup->Append(std::move(collected.brackets));
    sgroup->Append(NewSketchByte(247, collected.style));
    // The number is read before the S-group is counted. With one nested group and two members
    // holding 0, 1 and 2, the S-group is number 3, and the data S-group must refer to 3.
    const std::int32_t sgroupNumber = inner.counter->value;
    begin->Append(std::move(sgroup));
    ++inner.counter->value;
    if (std::unique_ptr<MDLSketchObj> data = DataSGroupFor(collected.graphics, sgroupNumber)) {
        begin->Append(std::move(data));
        ++inner.counter->value;
    }
    // However much the molecule contains, it takes a single number in the caller's level.
    if (count) ++count->value;
    begin->Append(NewSketchPlain(20));
    molecule->Append(std::move(begin));
    target.Append(std::move(molecule));
}

// Writes a group whose brackets are crossed by bonds as an S-group inside an existing level. The
// bonds and inner atoms must already be registered there, because the attachment entries store
// their numbers. If an attachment has no crossing bond, or a bond or atom has no number, neither
// the group nor its nested groups are written.
void PLXToSketchConverter::ConvertCrossingSGroup(SketchLevel& level, const PLXBracketedGroup& group,
                                                 std::int32_t nestLevel) {
    std::int32_t usage = group.bracketUsage == 0 ? 17 : group.bracketUsage;
    if (usage < 3) return;
    std::unique_ptr<MDLSketchObj> sgroup = SGroupShell();
    sgroup->Append(NewSketchByte(54, usage));
    auto attachments = std::make_unique<MDLSketchSGroupNewAtch>();
    BracketCollection collected;
    std::vector<const PLXNode*> innerAtoms;
    bool complete = true;
    ForChildren<PLXBracketAttachment>(
        group, PLXBracketAttachment::kTag, [&](const PLXBracketAttachment& attachment) {
            if (!complete) return;
            const auto* graphic =
                dynamic_cast<const PLXGraphic*>(m_page->FindDescendantByID(attachment.graphicID));
            if (!graphic) return;
            collected.Use(*graphic, consumedGraphics);
            const auto [first, last] = attachment.GetChildrenByTag(PLXCrossingBond::kTag);
            if (first == last) complete = false;
            for (auto it = first; it != last && complete; ++it) {
                const auto* crossingBond = dynamic_cast<const PLXCrossingBond*>(it->second);
                const std::int32_t bond = crossingBond ? level.Number(crossingBond->bondID) : -1;
                const std::int32_t atom = crossingBond ? level.Number(crossingBond->innerAtomID) : -1;
                if (bond < 0 || atom < 0) {
                    complete = false;
                    break;
                }
                // This list stays parallel to the attachment entries, so an inner atom that is not
                // a node is stored as null instead of being skipped. The placed test below handles
                // the null.
                innerAtoms.push_back(
                    dynamic_cast<const PLXNode*>(m_page->FindDescendantByID(crossingBond->innerAtomID)));
                attachments->entries.emplace_back(bond, atom, 0, 0, 0);
            }
        });
    if (!complete || !collected.found) return;
    // The reference stays valid after collected.brackets is moved into the S-group, because the
    // move transfers ownership of the record and not its vector.
    std::vector<std::int32_t>& b = collected.brackets->values;
    auto placed = [](const PLXNode* node) { return node && node->Has(PLXGraphicObject::kHasPosition); };
    // Puts the left bracket first when four crossing bonds meet two brackets. If atom 0 has x =
    // 300 and atom 2 has x = 100, the order 0, 1, 2, 3 becomes 2, 3, 0, 1. Atoms, entries and the
    // two sets of four box values must move together, as later steps match them by index.
    if (innerAtoms.size() == 4 && b.size() == 8 && placed(innerAtoms[0]) && placed(innerAtoms[2]) &&
        innerAtoms[0]->position.x > innerAtoms[2]->position.x) {
        std::swap(innerAtoms[0], innerAtoms[2]);
        std::swap(innerAtoms[1], innerAtoms[3]);
        std::swap(attachments->entries[0], attachments->entries[2]);
        std::swap(attachments->entries[1], attachments->entries[3]);
        for (int i = 0; i < 4; ++i)
            std::swap(b[static_cast<std::size_t>(i)], b[static_cast<std::size_t>(i + 4)]);
    }
    // The count is taken now because attachments is empty once it has been moved into the S-group.
    const std::size_t entryCount = attachments->entries.size();
    attachments->count1 = attachments->count2 = static_cast<std::int32_t>(entryCount);
    sgroup->Append(std::move(attachments));
    sgroup->Append(NewSketchByte(54, usage));
    sgroup->Append(NewSketchWord(249, collected.width));
    sgroup->Append(std::move(collected.brackets));
    if (group.flipType == 2 && entryCount == 4 && innerAtoms.size() == 4 &&
        std::all_of(innerAtoms.begin(), innerAtoms.end(), placed)) {
        std::int64_t x[4], y[4];
        for (int i = 0; i < 4; ++i) {
            // Atom positions are cut to whole units and then expressed in tenths, the scale of the
            // bracket values: 72.5 becomes 720.
            x[i] = std::int64_t(innerAtoms[static_cast<std::size_t>(i)]->position.x >> 16) * 10;
            y[i] = std::int64_t(innerAtoms[static_cast<std::size_t>(i)]->position.y >> 16) * 10;
        }
        auto d = [&](int i, std::size_t bx) {
            return (x[i] - b[bx]) * (x[i] - b[bx]) + (y[i] - b[bx + 1]) * (y[i] - b[bx + 1]);
        };
        // Compares which atom of each pair lies nearer to a bracket corner: right and bottom of
        // the first box for atoms 0 and 1, left and top of the second for atoms 2 and 3. If atoms
        // 0 and 2 are both the nearer ones, the answers agree and the record ends in 4, 3. If only
        // one of them is, it ends in 3, 4.
        const bool swapLast = (d(0, 0) < d(1, 0)) == (d(2, 6) < d(3, 6));
        sgroup->Append(
            std::make_unique<MDLSketchByteQuint>(246, 0, 1, 2, swapLast ? 4 : 3, swapLast ? 3 : 4));
    }
    if (group.repeatPattern != 0) sgroup->Append(NewSketchByte(241, group.repeatPattern));
    AppendUsageRecords(*sgroup, group, usage, nestLevel);
    sgroup->Append(NewSketchByte(247, collected.style));
    // Register raises the counter, so the S-group's number has to be read first for the data
    // S-group to refer to it.
    const std::int32_t sgroupNumber = level.counter ? level.counter->value : 0;
    Register(level, std::move(sgroup));
    if (std::unique_ptr<MDLSketchObj> data = DataSGroupFor(collected.graphics, sgroupNumber))
        Register(level, std::move(data));
    ForChildren<PLXBracketedGroup>(group, PLXBracketedGroup::kTag, [&](const PLXBracketedGroup& nested) {
        ConvertCrossingSGroup(level, nested, nestLevel);
        ++nestLevel;
    });
}

// Returns the number of an R-group and enters it on first use. The target may be null at that
// point and be supplied by a later call, but once set it is not replaced.
std::int32_t PLXToSketchConverter::RegisterRGroup(std::uint32_t id, MDLSketchObj* target) {
    // Numbers are fixed when an ID is first registered, so numbers already written keep matching.
    const auto found = m_rgroupTargets.find(id);
    if (found != m_rgroupTargets.end()) {
        if (!found->second.target) found->second.target = target;
        return found->second.number;
    }
    // Numbers start at 1 and come from the size of the map, which works as long as entries are
    // only added.
    const auto number = static_cast<std::int32_t>(m_rgroupTargets.size()) + 1;
    m_rgroupTargets[id] = RGroupTarget{number, target};
    return number;
}

// Applies to type 3 records of any kind except 20. A record that already has a type 48 child keeps
// it, so links set by ChainRGroupMembers are not overwritten.
void PLXToSketchConverter::AddDefaultRxnAtch(MDLSketchObj& record) {
    const auto* object = dynamic_cast<const MDLSketchObjObj*>(&record);
    if (!object || object->type != 3 || object->kind == 20 || record.FindChildByType(48)) return;
    record.Prepend(std::make_unique<MDLSketchWordPair>(48, -1, -1));
}

// Links the members of each R-group by index, with -1 at both ends. Three members get the pairs
// (-1, 1), (0, 2) and (1, -1), and a single member gets (-1, -1). Entries that never received a
// target are skipped.
void PLXToSketchConverter::ChainRGroupMembers() {
    for (const auto& [id, entry] : m_rgroupTargets) {
        if (!entry.target) continue;
        std::vector<MDLSketchObj*> members;
        for (const auto& child : entry.target->children)
            if (child->type == 3) members.push_back(child.get());
        const auto n = static_cast<std::int32_t>(members.size());
        for (std::int32_t i = 0; i < n; ++i)
            members[static_cast<std::size_t>(i)]->Prepend(
                std::make_unique<MDLSketchWordPair>(48, i - 1, i == n - 1 ? -1 : i + 1));
    }
}

// Works in two stages for each block: its members are stacked downwards, then the block is moved
// to the right of what is already placed. The gap is the document's bond length, or 100 sketch
// units without one.
void PLXToSketchConverter::LayOutRGroups() {
    const double gap = m_document->bondLength ? SketchUnitsFromFixed(*m_document->bondLength) : 100.0;
    std::set<const MDLSketchObj*> blocks(rgroupBlocks.begin(), rgroupBlocks.end());
    for (MDLSketchObj* block : rgroupBlocks) {
        if (block->children.empty()) {
            blocks.erase(block);
            continue;
        }
        // Holds the members not yet stacked, which must not count towards the box the next member
        // is placed under.
        std::set<const MDLSketchObj*> unplaced;
        for (const auto& child : block->children)
            if (child->type == 3) unplaced.insert(child.get());
        for (const auto& child : block->children) {
            if (child->type != 3) continue;
            const std::unique_ptr<MDLSketchRect> placedSoFar = block->BoundingRect(&unplaced);
            unplaced.erase(child.get());
            // The member is aligned left and put one gap below the box so far. With that box at
            // left 100 and bottom 250, a member at left 400 and top 50 and a gap of 100, it moves
            // by -300 and +300 to left 100 and top 350.
            const std::unique_ptr<MDLSketchRect> own = child->BoundingRect();
            if (placedSoFar && own)
                child->Translate(double(placedSoFar->left) - own->left,
                                 double(placedSoFar->bottom) - own->top + gap);
        }
        // The drawing is measured while this block is still in the set of blocks to leave out.
        // Erasing it afterwards makes the next block line up to the right of this one.
        const std::unique_ptr<MDLSketchRect> everything = sketch.BoundingRect(&blocks);
        blocks.erase(block);
        const std::unique_ptr<MDLSketchRect> own = block->BoundingRect();
        if (everything && own)
            block->Translate(double(everything->right) - own->left + gap, double(everything->top) - own->top);
    }
}

void PLXToSketchConverter::FitWordRange() {
    // Coordinates are stored as 16-bit words: a drawing larger than they can hold is scaled down to fit.
    const std::unique_ptr<MDLSketchRect> box = sketch.BoundingRect();
    if (!box) return;
    const double extent = std::max({std::abs(double(box->left)), std::abs(double(box->right)),
                                    std::abs(double(box->top)), std::abs(double(box->bottom))});
    // The test uses the largest absolute coordinate and not the size of the drawing. A box from
    // 60000 to 65534 is therefore halved, although it is small, and a drawing within the limit is
    // never enlarged.
    if (extent > 32767) sketch.Scale(32767.0 / extent);
}

// Turns an arrow into an arc or a straight line object, with head, shaft and colour records, and
// registers it under the arrow's ID. An arrow lacking its 3D head, tail or centre point writes
// nothing.
void PLXToSketchConverter::ConvertArrow(SketchLevel& level, const PLXArrow& arrow) {
    if (!arrow.head3D || !arrow.tail3D || !arrow.center3D) return;
    const auto head = static_cast<std::int16_t>(arrow.headEnd),
               tail = static_cast<std::int16_t>(arrow.tailEnd);
    const auto type = static_cast<std::int16_t>(arrow.arrowheadType);
    const auto size = static_cast<std::int16_t>(arrow.headSize),
               centre = static_cast<std::int16_t>(arrow.centerSize);
    const auto width = static_cast<std::int16_t>(arrow.headWidth),
               shaft = static_cast<std::int16_t>(arrow.shaftSpacing);
    // The fields are read as signed 16-bit values, which matters most here: 65446 stands for -90,
    // and the sign decides the direction of the arc.
    const auto angle = static_cast<std::int16_t>(arrow.angularSize);
    // Curvature takes precedence, so a curved arrow listed in a reaction step is still written as
    // kind 7.
    const std::int32_t kind = angle != 0 ? 7 : IsReactionComponent(arrow.GetID()) ? 14 : 4;
    auto object = NewSketchObject(kind);
    // A head is full when its centre reaches at least 95 percent of its size: for size 1000, a
    // centre of 960 is full and 900 is not.
    const bool full = 0.95 * size <= centre;
    const bool anyFull = head == 2 || tail == 2;
    const bool anyHalf = head == 3 || head == 4 || tail == 3 || tail == 4;
    // The value adds 1 and 2 for the two ends, so 3 means heads at both. For a positive angle the
    // two are exchanged, matching the point order of the arc record below. A spaced shaft with the
    // same half head at each end is given 4 instead.
    std::int32_t d = 0;
    if (head != 0 && head != 1) d = angle > 0 ? 2 : 1;
    if (tail != 0 && tail != 1) d += angle > 0 ? 1 : 2;
    if (shaft != 0 && anyHalf && head == tail) d = 4;
    object->Append(NewSketchByte(56, d));
    std::int32_t style = 0;
    // If one end has a full head and the other a half head, the full one decides the style. Type 3
    // ignores the centre size, and a style of 0 writes no record.
    if (anyFull || anyHalf) {
        if (type == 1)
            style = full ? (anyFull ? 1 : 11) : (anyFull ? 4 : 10);
        else if (type == 2)
            style = full ? (anyFull ? 2 : 13) : (anyFull ? 5 : 12);
        else if (type == 3)
            style = anyFull ? 3 : 14;
    }
    if (style != 0) object->Append(NewSketchByte(57, style));
    const double n = SketchLineWidth(arrow, *m_document) / 10;
    double s = size, w = width;
    // A spaced shaft widens the head. With width 250 and spacing 300, matching half heads give
    // 500, full heads of type 2 give 800, and the remaining case gives 1300 and halves the length.
    if (shaft != 0) {
        object->Append(std::make_unique<MDLSketchArrowShaftSize>(230, shaft * n / 10, 0));
        if (anyHalf && head == tail) {
            object->Append(NewSketchByte(220, 4));
            w = 2 * w;
        } else if (anyFull && type == 2) {
            object->Append(NewSketchByte(220, 3));
            w = 2 * w + shaft;
        } else {
            object->Append(NewSketchByte(220, 2));
            w = 4 * w + shaft;
            s = s / 2;
        }
    } else {
        w = 2 * w;
        if (arrow.lineType == 1) object->Append(NewSketchByte(220, 1));
    }
    // Head sizes scale with the line width. With a line of 10 sketch units n is 1, so a head size
    // of 1000 becomes 100 sketch units. A zero size writes no size record.
    s = n / 10 * s;
    if (s != 0)
        object->Append(std::make_unique<MDLSketchArrowSize>(229, SketchI32(s), SketchI32(w * n / 10), 0, 0));
    const std::int32_t bold = m_document->boldWidth.value_or(0), line = m_document->lineWidth.value_or(0);
    object->Append(NewSketchByte(5, SketchUnitsFromFixed((arrow.lineType & 2) ? bold : line)));
    if (arrow.lineType & 1) object->Append(NewSketchByte(84, 2));
    if (arrow.Has(PLXGraphicObject::kHasColor)) object->Append(ColorRecord(88, arrow.color));
    auto u = [](std::int32_t v) { return double(SketchUnitsFromFixed(v)); };
    double tx = u(arrow.tail3D->x), ty = u(arrow.tail3D->y), hx = u(arrow.head3D->x), hy = u(arrow.head3D->y);
    if (angle != 0) {
        const double cx = u(arrow.center3D->x), cy = u(arrow.center3D->y);
        const PLXPoint3D major = arrow.majorAxisEnd3D.value_or(PLXPoint3D{}),
                         minor = arrow.minorAxisEnd3D.value_or(PLXPoint3D{});
        // The differences are taken in 64 bits, since two 32-bit coordinates of opposite sign can
        // be too far apart for 32 bits. A missing axis end counts as the origin.
        const double ax = SketchUnitsFromFixed(std::int64_t(major.x) - arrow.center3D->x),
                     ay = SketchUnitsFromFixed(std::int64_t(major.y) - arrow.center3D->y);
        const double bx = SketchUnitsFromFixed(std::int64_t(minor.x) - arrow.center3D->x),
                     by = SketchUnitsFromFixed(std::int64_t(minor.y) - arrow.center3D->y);
        const double r1 = std::hypot(ax, ay), r2 = std::hypot(bx, by);
        // Chooses which radius is vertical by comparing the slopes of the axes. For a centre of
        // (500, 500), a major axis of (60, 80) and a minor axis of (-40, 30), the radii are 100
        // and 50 and the major axis is steeper, so the box is top 400, left 450, bottom 600, right
        // 550.
        if (ax != 0 && bx != 0 && std::fabs(by / bx) <= std::fabs(ay / ax))
            object->Append(std::make_unique<MDLSketchRect>(13, SketchI32(cy - r1), SketchI32(cx - r2),
                                                           SketchI32(cy + r1), SketchI32(cx + r2)));
        else
            object->Append(std::make_unique<MDLSketchRect>(13, SketchI32(cy - r2), SketchI32(cx - r1),
                                                           SketchI32(cy + r2), SketchI32(cx + r1)));
        // A negative angle exchanges the end points. From here on, bit 1 of d refers to the point
        // in tx, ty and bit 2 to the one in hx, hy.
        if (angle < 0) std::swap(tx, hx), std::swap(ty, hy);
        if (d >= 1 && d <= 3) {
            const double r = std::hypot(hx - cx, hy - cy);
            // The angle at the centre that a head of length s covers. With r = 500 and s = 100 it
            // is about 0.199 radians, an arc of nearly 100. The two ends are shifted by it in
            // opposite directions.
            const double delta = 2 * std::atan2(s / 2, r);
            double thetaHead = std::atan2(hy - cy, hx - cx), thetaTail = std::atan2(ty - cy, tx - cx);
            if (d == 1 || d == 3) {
                thetaTail -= delta;
                tx = cx + r * std::cos(thetaTail), ty = cy + r * std::sin(thetaTail);
            }
            if (d == 2 || d == 3) {
                thetaHead += delta;
                hx = cx + r * std::cos(thetaHead), hy = cy + r * std::sin(thetaHead);
            }
        }
        object->Append(std::make_unique<MDLSketchPointPair>(16, SketchI32(tx), SketchI32(ty), SketchI32(hx),
                                                            SketchI32(hy)));
    } else {
        if (shaft != 0 && anyFull) {
            // The angle points from head to tail, so both corrections below shorten the line from
            // its ends: for a tail at x = 100 and a head at x = 500, the tail can only move right
            // and the head only left.
            const double theta = std::atan2(ty - hy, tx - hx);
            if (d == 1 || d == 3)
                tx = std::trunc(tx - s * std::cos(theta)), ty = std::trunc(ty - s * std::sin(theta));
            if (d == 2 || d == 3)
                hx = std::trunc(hx + s * std::cos(theta)), hy = std::trunc(hy + s * std::sin(theta));
        }
        object->Append(
            std::make_unique<MDLSketchRect>(13, SketchI32(ty), SketchI32(tx), SketchI32(hy), SketchI32(hx)));
    }
    // Registering under the arrow's ID lets later records in this level find its number.
    Register(level, std::move(object), arrow.GetID());
}
