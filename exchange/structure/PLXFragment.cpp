/*
 * Pairs each bond child with its end nodes by looking both IDs up among the fragment's own
 * children, strictly after reading and leniently in a copy.
 */
#include "exchange/structure/PLXFragment.h"

#include <stdexcept>

#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXNode.h"

PLXFragment::PLXFragment(const PLXFragment& other) : PLXGroupOrFragment(other) {
    // The base class has already copied the children; a wrongly typed child is skipped here, so it
    // does not make the copy throw.
    ConnectBonds(false);
}

void PLXFragment::FinishReading() {
    ConnectBonds(true);
}

void PLXFragment::ConnectBonds(bool requireBonds) {
    auto [begin, end] = GetChildrenByTag(kPLXBondTag);
    for (auto it = begin; it != end; ++it) {
        auto* bond = dynamic_cast<PLXBond*>(it->second);
        if (!bond) {
            if (requireBonds) throw std::logic_error("Object with bond tag is not a bond");
            continue;
        }
        // Only this fragment's own children count; anything else leaves the bond unconnected.
        auto* from = dynamic_cast<PLXNode*>(FindChildByID(bond->beginNodeID));
        auto* to = dynamic_cast<PLXNode*>(FindChildByID(bond->endNodeID));
        if (from && to) bond->Connect(from, to);
    }
}
