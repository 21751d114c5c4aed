/*
 * Walks an exchange tree to decide whether it is sound, and climbs from a bond inside a node's
 * fragment to the bond it stands for outside. The soundness walk is recursive and shares one set
 * of objects that have passed. The climb is a loop that moves out one fragment per step and
 * returns the ID of the last bond it could reach.
 */
#include "exchange/base/PLXTreeCheck.h"

#include <exception>

#include "exchange/base/PLXObject.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXFragment.h"
#include "exchange/structure/PLXNode.h"

namespace {

constexpr std::int32_t kExternalConnectionPoint = 12;

bool Check(const PLXObject* object, PLXVisitedSet& visited) {
    if (!object) return false;
    if (visited.count(object) != 0) return true;
    // IDs are unsigned, so negative means the top bit is set: 0x80000000 and above fail.
    if (static_cast<std::int32_t>(object->GetID()) < 0) return false;
    std::set<std::uint32_t> seenIDs;
    for (const auto& [tag, child] : object->children) {
        if (!child || child->GetParent() != object) return false;
        const std::uint32_t childID = child->GetID();
        const std::uint16_t childTag = child->GetTag();
        // The ID is compared with those of all earlier siblings, whatever their tag, but only a
        // node or bond is refused for a repeat. ID 0 may repeat freely.
        if (childID != 0 && seenIDs.count(childID) != 0 &&
            (childTag == kPLXNodeTag || childTag == kPLXBondTag))
            return false;
        seenIDs.insert(childID);
        if (!Check(child, visited)) return false;
        if (const auto* bond = dynamic_cast<const PLXBond*>(child)) {
            // A missing end node is accepted. A present one may come later among the children or
            // sit elsewhere in the tree; once checked here, the walk passes over its subtree when
            // it gets there.
            if (bond->beginNode && !Check(bond->beginNode, visited)) return false;
            if (bond->endNode && !Check(bond->endNode, visited)) return false;
        }
    }
    // Entered only after everything below has passed, so membership means sound, not merely seen.
    visited.insert(object);
    return true;
}

bool IsExternal(const PLXNode* node) {
    return node && node->nodeType == kExternalConnectionPoint;
}

bool AtExternalPoint(const PLXBond& bond) {
    return IsExternal(bond.beginNode) || IsExternal(bond.endNode);
}

} // namespace

bool PLXValidateTree(const PLXObject* object, PLXVisitedSet* visited) {
    try {
        PLXVisitedSet own;
        // With a caller's set, objects that passed in an earlier call are taken as sound without
        // another look, so the tree must not change between such calls.
        return Check(object, visited ? *visited : own);
    } catch (const std::exception&) {
        return false;
    }
}

std::uint32_t PLXOuterBondID(const PLXBond& start) {
    const PLXBond* bond = &start;
    // Each step leads to a bond of an enclosing fragment; a tree linked in a circle by hand stops where it
    // would come back.
    std::set<const PLXBond*> seen;
    for (;;) {
        const std::uint32_t result = bond->GetID();
        if (!seen.insert(bond).second) return result;
        if (!AtExternalPoint(*bond)) return result;
        const auto* fragment = dynamic_cast<const PLXFragment*>(bond->GetParent());
        const auto* node = fragment ? dynamic_cast<const PLXNode*>(fragment->GetParent()) : nullptr;
        if (!node || node->bonds.empty()) return result;

        // The external bonds of the fragment before this one.
        std::size_t i = 0;
        bool found = false;
        auto [begin, end] = fragment->GetChildrenByTag(kPLXBondTag);
        for (auto it = begin; it != end; ++it) {
            if (it->second == bond) {
                found = true;
                break;
            }
            const auto* sibling = dynamic_cast<const PLXBond*>(it->second);
            if (sibling && AtExternalPoint(*sibling)) ++i;
        }
        // The index counts external bonds only: if a fragment's first and third bonds are external
        // and the second is not, the third gets i = 1 and stands for the node's bonds[1]. This
        // test also keeps the bonds[i] access below in range.
        if (!found || i >= node->bonds.size()) return result;

        const PLXBond* next = nullptr;
        if (node->bondOrdering.size() > i) {
            for (const PLXBond* candidate : node->bonds)
                if (candidate && candidate->GetID() == node->bondOrdering[i]) {
                    next = candidate;
                    break;
                }
        }
        // Reached when the ordering is too short or names an ID that none of the node's bonds has;
        // position then decides.
        if (!next) next = node->bonds[i];
        if (!next) return result;
        bond = next;
    }
}
