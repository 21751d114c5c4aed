/*
 * Builds a core molecule from the first page of an exchange document, throwing on what it cannot
 * represent. Two passes walk the page and its nested fragments: the first turns every node into an
 * atom and records its index, the second resolves bond ends through those records. The order
 * matters, because a bond may join nodes in different fragments. Coordinates are scaled from
 * drawing units to ångström on the way.
 */
#include "fileio/coreio/PlainPLXMolecule.h"

#include <map>
#include <stdexcept>
#include <string>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/drawing/PLXPage.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXFragment.h"
#include "exchange/structure/PLXNode.h"

namespace {

// One standard bond of the exchange drawing (its bond length, in 1/65536 units) is this many ångström.
constexpr double kStandardBond = 1.523;
constexpr double kFixed = 65536.0;
constexpr double kDefaultBondLength = 30.0;

[[noreturn]] void Refuse(const std::string& what) {
    throw std::runtime_error(what + " need the exchange conversions, which are not part of this build");
}

class Builder {
public:
    Builder(const PLXDocument& document, mkMolecule& molecule) : molecule_(molecule) {
        // A missing, zero or negative bond length falls back to 30. With 30 the scale is 1.523 /
        // 30 / 65536, so two atoms 1966080 units apart (30 * 65536) end up 1.523 apart.
        const double length = document.bondLength && *document.bondLength > 0 ? *document.bondLength / kFixed
                                                                              : kDefaultBondLength;
        scale_ = kStandardBond / length / kFixed;
    }

    void AddContainer(const PLXObject& container, int depth) {
        // Bounds the recursion: depth 64 is still read, 65 is refused.
        if (depth > 64) Refuse("Fragments nested this deep");
        for (auto [it, end] = container.GetChildrenByTag(kPLXNodeTag); it != end; ++it)
            AddNode(*static_cast<const PLXNode*>(it->second));
        for (auto [it, end] = container.GetChildrenByTag(kPLXFragmentTag); it != end; ++it)
            AddContainer(*it->second, depth + 1);
    }

    void AddBonds(const PLXObject& container, int depth) {
        for (auto [it, end] = container.GetChildrenByTag(kPLXBondTag); it != end; ++it)
            AddBond(*static_cast<const PLXBond*>(it->second));
        // No error is needed here, as AddContainer has already refused a page nested deeper than
        // this.
        if (depth > 64) return;
        for (auto [it, end] = container.GetChildrenByTag(kPLXFragmentTag); it != end; ++it)
            AddBonds(*it->second, depth + 1);
    }

private:
    void AddNode(const PLXNode& node) {
        if (node.nodeType != 1)
            Refuse("Atoms other than plain elements (nicknames, lists, attachment points)");
        auto* atom = new mkAtom();
        atom->m_type = node.element;
        // The charge sits in the top byte, so a stored 16777216 (1 << 24) becomes 1.
        atom->m_charge = node.charge >> 24;
        atom->m_radical = node.radical >= 1 && node.radical <= 3 ? node.radical : 0;
        atom->m_mass = node.isotope;
        // 0xFFFF stands for no stated hydrogen count; the atom then keeps its default.
        if (node.numHydrogens != 0xFFFF) atom->m_labelHCount = node.numHydrogens;
        // The drawing's y and z point the other way.
        if (node.Has(PLXGraphicObject::kHasPosition3D))
            atom->XYZ() =
                Point3D(node.position3D.x * scale_, -node.position3D.y * scale_, -node.position3D.z * scale_);
        else if (node.Has(PLXGraphicObject::kHasPosition))
            atom->XYZ() = Point3D(node.position.x * scale_, -node.position.y * scale_, 0.0);
        atoms_[&node] = molecule_.AppendAtom(atom);
        ids_[node.GetID()] = &node;
    }

    // The direct pointer is preferred and the ID is used only when it is null. -1 means that no
    // atom was made for the node, which AddBond turns into an error.
    int AtomOf(const PLXNode* node, std::uint32_t id) const {
        if (!node) {
            auto byId = ids_.find(id);
            if (byId == ids_.end()) return -1;
            node = byId->second;
        }
        auto it = atoms_.find(node);
        return it == atoms_.end() ? -1 : it->second;
    }

    void AddBond(const PLXBond& bond) {
        const int a = AtomOf(bond.beginNode, bond.beginNodeID), b = AtomOf(bond.endNode, bond.endNodeID);
        if (a < 0 || b < 0 || a == b) Refuse("Bonds to objects other than atoms");
        auto* core = new mkBond();
        core->m_iatm1 = a;
        core->m_iatm2 = b;
        // The exchange codes are bit values, not counts: 4 is order 3 and 128 becomes the core's
        // order 4.
        switch (bond.order) {
        case 1:
            core->m_order = 1;
            break;
        case 2:
            core->m_order = 2;
            break;
        case 4:
            core->m_order = 3;
            break;
        case 128:
            core->m_order = 4;
            break;
        default:
            // The molecule does not hold the bond yet, so it has to be freed before Refuse throws.
            delete core;
            Refuse("Bonds of order code " + std::to_string(bond.order));
        }
        molecule_.AppendBond(core);
    }

    mkMolecule& molecule_;
    double scale_ = 1.0;
    std::map<const PLXNode*, int> atoms_;
    std::map<std::uint32_t, const PLXNode*> ids_;
};

} // namespace

std::unique_ptr<mkMolecule> PlainPLXToMolecule(const PLXDocument& document) {
    auto molecule = std::make_unique<mkMolecule>();
    auto [pages, pagesEnd] = document.GetChildrenByTag(PLXPage::kTag);
    if (pages == pagesEnd) return molecule;
    Builder builder(document, *molecule);
    builder.AddContainer(*pages->second, 0);
    builder.AddBonds(*pages->second, 0);
    return molecule;
}
