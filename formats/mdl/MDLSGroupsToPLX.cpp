// S-groups as exchange objects: data groups as a text with a chemical property, bracketed groups as
// bracket graphics (multiple groups folded onto their parent atoms), contracted superatoms as one node
// holding an inner fragment.
#include <algorithm>
#include <cmath>
#include <memory>

#include "exchange/annotation/PLXChemicalProperty.h"
#include "exchange/annotation/PLXObjectTag.h"
#include "exchange/drawing/PLXGraphic.h"
#include "exchange/drawing/PLXPage.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXFragment.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/structure/PLXText.h"
#include "formats/mdl/MDLToPLXConverter.h"
#include "hvutil/TextUtil.h"

// Any type other than DAT and SUP is drawn as brackets, including types that BracketUsage does not
// list, which get usage 0.
void MDLToPLXConverter::ConvertSGroup(const MDLSGroup& group) {
    if (group.m_type == kSGroupDAT)
        ConvertDataSGroup(group);
    else if (group.m_type == kSGroupSUP)
        ConvertSuperatom(group);
    else
        ConvertBracketSGroup(group);
}

// Makes two linked objects: a text that shows the data, placed in the current fragment, and a
// property on the page that names the field and the objects it describes.
void MDLToPLXConverter::ConvertDataSGroup(const MDLSGroup& group) {
    auto text = std::make_unique<PLXText>(NextID());
    std::string value;
    for (const std::string& line : group.m_data)
        value += line;
    std::string op = group.m_queryOp;
    // The pattern "%abc%" under "like" is shown as "contains abc". The size test leaves a bare
    // "%%" as it is, since nothing would remain between the signs.
    if (op == "like" && value.size() > 2 && value.front() == '%' && value.back() == '%') {
        op = "contains";
        value = value.substr(1, value.size() - 2);
    }
    // The cut comes before units and operator are added, so the limit counts data characters
    // alone; zero or less means no limit.
    if (group.m_dispChars > 0 && std::size_t(group.m_dispChars) < value.size())
        value.resize(std::size_t(group.m_dispChars));
    if (group.m_showUnits) value += " " + group.m_fieldUnits;
    // With operator ">", data "5" and units "mg" the text reads "> 5 mg".
    if (!value.empty() && !group.m_queryOp.empty()) value = op + " " + value;
    text->SetText(PLXString(hv::TrimRight(value)));
    const auto p = m_mapper.Map2D(group.m_dispX, group.m_dispY);
    text->SetPosition(p[0], p[1]);

    auto property = std::make_unique<PLXChemicalProperty>(NextID());
    property->name = hv::TrimRight(group.m_fieldName);
    // A data group attached to a bracketed group describes that group's brackets. They are found
    // only if the parent was converted earlier, as m_brackets is filled by ConvertBracketSGroup;
    // otherwise the group's own atoms and bonds are used.
    const auto parent = group.m_parent != 0 ? m_brackets.find(group.m_parent) : m_brackets.end();
    if (parent != m_brackets.end()) {
        property->basisObjects = parent->second;
    } else {
        for (std::int32_t atom : group.m_atoms)
            if (const PLXNode* node = NodeForAtom(atom)) property->basisObjects.push_back(node->GetID());
        // Bond numbers start at 1 while m_bonds starts at 0, and an entry is null where no bond
        // object exists.
        for (std::int32_t bond : group.m_bonds)
            if (bond >= 1 && std::size_t(bond) <= m_bonds.size() && m_bonds[std::size_t(bond) - 1])
                property->basisObjects.push_back(m_bonds[std::size_t(bond) - 1]->GetID());
    }
    // The property reaches its text by id and copies its position, so both must be read before the
    // text is moved into the fragment.
    property->displayID = static_cast<std::int32_t>(text->GetID());
    property->propertyTypes = {0};
    property->positioning.type = 3;
    property->positioning.offset = text->position;
    m_page.AddChild(std::move(property));
    m_fragment->AddChild(std::move(text));
}

namespace {
std::uint32_t BracketUsage(const MDLSGroup& group) {
    switch (group.m_type) {
    case kSGroupMUL:
        return 16;
    case kSGroupSRU:
        return 3;
    case kSGroupMON:
        return 4;
    case kSGroupMER:
        return 5;
    case kSGroupCOP:
        // Subtypes 1, 2 and 3 have usages 7, 8 and 9; any other subtype falls back to 6.
        return group.m_subtype == 1 ? 7 : group.m_subtype == 2 ? 8 : group.m_subtype == 3 ? 9 : 6;
    case kSGroupCRO:
        return 10;
    case kSGroupMOD:
        return 12;
    case kSGroupGRA:
        return 11;
    case kSGroupCOM:
        return 13;
    case kSGroupMIX:
        return 14;
    case kSGroupFOR:
        return 15;
    case kSGroupANY:
        return 18;
    case kSGroupGEN:
        return 17;
    default:
        return 0;
    }
}
} // namespace

// Draws one graphic per bracket, where a bracket is four numbers (x and y of two points), and
// records the graphic ids under the group number for attached data groups. For a group with parent
// atoms it also maps the repeated atoms onto those parents.
void MDLToPLXConverter::ConvertBracketSGroup(const MDLSGroup& group) {
    const std::vector<double>& brackets = group.m_brackets;
    const std::size_t count = brackets.size() / 4;

    bool flip = false;
    if (group.m_crossing[0] != 0 && group.m_crossing[1] != 0 && group.m_crossing[2] != 0 &&
        brackets.size() == 8) {
        // Squared distance from a point to the nearer end of a bond. No root is taken, as the
        // results are only compared with one another.
        auto distance = [&](std::int32_t bondNumber, double x, double y) {
            const MDLBond& bond = m_table.BondByNumber(bondNumber);
            double best = INFINITY;
            for (std::int32_t end : {bond.m_atom1, bond.m_atom2}) {
                const MDLAtom& atom = m_table.AtomByNumber(end);
                best = std::min(best, (atom.m_x - x) * (atom.m_x - x) + (atom.m_y - y) * (atom.m_y - y));
            }
            return best;
        };
        const double px = brackets[0], py = brackets[1], qx = brackets[6], qy = brackets[7];
        const double d3 = distance(group.m_crossing[2], qx, qy);
        // The first two crossing bonds are measured at the first bracket and the third at the
        // second. With squared distances 4 and 1 and a d3 of 1, the differences are 3 and 0, so
        // the group is flipped.
        flip = std::fabs(distance(group.m_crossing[0], px, py) - d3) >
               std::fabs(distance(group.m_crossing[1], px, py) - d3);
    }

    // The label goes to the bracket whose second point lies furthest along x after mapping, with
    // the larger y deciding ties. Comparing mapped points makes the choice follow the page rather
    // than the table's axes.
    std::size_t labelBracket = 0;
    for (std::size_t i = 1; i < count; ++i) {
        const auto best = m_mapper.Map2D(brackets[4 * labelBracket + 2], brackets[4 * labelBracket + 3]);
        const auto here = m_mapper.Map2D(brackets[4 * i + 2], brackets[4 * i + 3]);
        if (here[0] > best[0] || (here[0] == best[0] && here[1] > best[1])) labelBracket = i;
    }

    for (std::size_t i = 0; i < count; ++i) {
        auto graphic = std::make_unique<PLXGraphic>(NextID());
        graphic->graphicType = PLXGraphic::kBracket;
        graphic->bracketType = group.m_bracketStyle == 1 ? 5 : 3;
        const auto first = m_mapper.Map2D(brackets[4 * i], brackets[4 * i + 1]);
        const auto second = m_mapper.Map2D(brackets[4 * i + 2], brackets[4 * i + 3]);
        // The box takes y before x for both points.
        graphic->SetBoundingBox(first[1], first[0], second[1], second[0]);
        // Usage, repeat pattern and label sit on this one bracket, so a pair does not show its
        // label twice.
        if (i == labelBracket) {
            graphic->bracketUsage = BracketUsage(group);
            graphic->polymerRepeatPattern = group.m_connect == 0 ? 1 : group.m_connect == 2 ? 2 : 0;
            graphic->polymerFlipType = flip ? 2 : 1;
            // A component number takes precedence over the subscript: component 2 is labelled
            // "c2".
            const std::string label =
                group.m_component > 0 ? "c" + hv::IntToString(group.m_component) : group.m_subscript;
            if (!label.empty()) {
                auto tag = std::make_unique<PLXObjectTag>(NextID());
                tag->tagType = PLXObjectTag::kTypeString;
                tag->name = "bracketusage";
                tag->textValue = label;
                tag->AddChild(std::make_unique<PLXText>(NextID(), label));
                graphic->AddChild(std::move(tag));
            }
        }
        m_brackets[group.m_number].push_back(graphic->GetID());
        m_fragment->AddChild(std::move(graphic));
    }

    // Atoms outside the parent list first point to the first parent. With atoms 1 to 6 and parents
    // 1 and 2, atoms 3 to 6 start as aliases of 1; the next loop moves those lying exactly on atom
    // 2 over to 2.
    if (!group.m_parentAtoms.empty()) {
        for (std::int32_t atom : group.m_atoms)
            if (std::find(group.m_parentAtoms.begin(), group.m_parentAtoms.end(), atom) ==
                group.m_parentAtoms.end())
                m_aliases[atom] = group.m_parentAtoms.front();
        for (auto& [aliased, target] : m_aliases) {
            const MDLAtom& copy = m_table.AtomByNumber(aliased);
            for (std::int32_t parent : group.m_parentAtoms) {
                // A parent that is itself an alias, for instance through another multiple group,
                // cannot serve as a target.
                if (m_aliases.count(parent)) continue;
                const MDLAtom& candidate = m_table.AtomByNumber(parent);
                if (candidate.m_x == copy.m_x && candidate.m_y == copy.m_y && candidate.m_z == copy.m_z) {
                    target = parent;
                    break;
                }
            }
        }
        m_keptCrossingBonds.insert(group.m_bonds.begin(), group.m_bonds.end());
    }
}

// Replaces the group's atoms by one node with an inner fragment that holds them. Expanded groups,
// and groups with neither atoms nor bonds, are left alone.
void MDLToPLXConverter::ConvertSuperatom(const MDLSGroup& group) {
    if ((group.m_atoms.empty() && group.m_bonds.empty()) || group.m_expanded) return;
    auto inside = [&](std::int32_t atom) { return MDLSGroupHasAtom(group, atom); };
    // The end of a crossing bond inside the group (the first atom when both are), 0 when neither is.
    auto innerEnd = [&](const MDLBond& bond) {
        return inside(bond.m_atom1) ? bond.m_atom1 : inside(bond.m_atom2) ? bond.m_atom2 : 0;
    };

    auto owned = std::make_unique<PLXNode>(NextID());
    PLXNode& node = *owned;
    node.nodeType = 5;
    m_fragment->AddChild(std::move(owned));
    m_superatoms[&node] = &group;

    // The node stands at the inner end of the first crossing bond, where the outside bond meets
    // the group, or at the first atom when no bond is listed.
    std::int32_t anchor = group.m_atoms.empty() ? 0 : group.m_atoms.front();
    if (!group.m_bonds.empty()) anchor = innerEnd(m_table.BondByNumber(group.m_bonds.front()));
    if (InTable(anchor)) PlaceAtAtom(node, m_table.m_atoms[std::size_t(anchor) - 1]);

    if (!group.m_subscript.empty()) AddLabel(node, group.m_subscript, false);
    if (!group.m_class.empty()) {
        const std::string& cls = group.m_class;
        node.externalConnectionType = cls == "AA"     ? 6
                                      : cls == "DNA"  ? 7
                                      : cls == "RNA"  ? 8
                                      : cls == "LGRP" ? 9
                                                      : 5;
    }

    auto ownedInner = std::make_unique<PLXFragment>(NextID());
    PLXFragment& inner = *ownedInner;
    node.AddChild(std::move(ownedInner));
    // Converted atoms and bonds go to the current fragment, so it is switched to the inner one
    // until the end of the method. Leaving before it is restored would put later objects inside
    // this group.
    PLXFragment* saved = m_fragment;
    m_fragment = &inner;

    for (std::int32_t atom : group.m_atoms) {
        if (!InTable(atom)) continue;
        // The entry may already be the node of a group contracted earlier; it is moved inside
        // instead of being converted again.
        PLXNode* existing = m_nodes[std::size_t(atom) - 1];
        if (existing && existing->GetParent())
            existing->GetParent()->TransferChild(existing, &inner);
        else if (!existing)
            ConvertAtom(atom);
    }
    for (std::size_t b = 0; b < m_table.m_bonds.size(); ++b) {
        const MDLBond& bond = m_table.m_bonds[b];
        if (inside(bond.m_atom1) && inside(bond.m_atom2)) ConvertBond(std::int32_t(b + 1));
    }
    for (std::int32_t bondNumber : group.m_bonds) {
        if (bondNumber == 0) continue;
        const MDLBond& bond = m_table.BondByNumber(bondNumber);
        const std::int32_t innerAtom = innerEnd(bond);
        PLXNode* innerNode = InTable(innerAtom) ? m_nodes[std::size_t(innerAtom) - 1] : nullptr;
        if (!innerNode) continue;
        const std::int32_t outerAtom = innerAtom == bond.m_atom1 ? bond.m_atom2 : bond.m_atom1;
        auto point = std::make_unique<PLXNode>(NextID());
        point->nodeType = 12;
        if (InTable(outerAtom)) PlaceAtAtom(*point, m_table.m_atoms[std::size_t(outerAtom) - 1]);
        PLXNode* pointNode = point.get();
        inner.AddChild(std::move(point));
        auto link = std::make_unique<PLXBond>(NextID());
        link->Connect(pointNode, innerNode);
        inner.AddChild(std::move(link));
        inner.connectionOrder.push_back(pointNode->GetID());
    }
    // One connection needs no order.
    if (inner.connectionOrder.size() == 1) inner.connectionOrder.clear();

    // From here on these atom numbers lead to the superatom node, so bonds converted later attach
    // to it. This must follow the crossing-bond loop, which still needs the inner nodes. Their own
    // bond ordering is set now, before their entries are overwritten.
    for (std::int32_t atom : group.m_atoms) {
        if (!InTable(atom)) continue;
        SetBondOrdering(m_nodes[std::size_t(atom) - 1]);
        m_nodes[std::size_t(atom) - 1] = &node;
    }
    m_fragment = saved;
}

// Lists the node's bonds in the order of its group's crossing bonds. It leaves nodes with fewer
// than two bonds, and those already ordered, unchanged, so repeated calls do no harm.
void MDLToPLXConverter::SetBondOrdering(PLXNode* node) {
    if (!node || node->nodeType != 5 || !node->bondOrdering.empty() || node->bonds.size() < 2) return;
    const auto found = m_superatoms.find(node);
    if (found == m_superatoms.end()) return;
    const MDLSGroup& group = *found->second;
    for (std::int32_t bondNumber : group.m_bonds) {
        if (bondNumber == 0) continue;
        const MDLBond& bond = m_table.BondByNumber(bondNumber);
        const std::int32_t outer = !MDLSGroupHasAtom(group, bond.m_atom1) ? bond.m_atom1 : bond.m_atom2;
        const PLXNode* outerNode = NodeForAtom(outer);
        // Entry i of neighbours belongs to entry i of bonds, so the matching neighbour gives the
        // bond id.
        for (std::size_t i = 0; i < node->neighbours.size(); ++i)
            if (outerNode && node->neighbours[i] == outerNode) {
                node->bondOrdering.push_back(node->bonds[i]->GetID());
                break;
            }
    }
}
