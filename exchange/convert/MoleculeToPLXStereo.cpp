/*
 * Pairs a document's nodes and bonds with a molecule's atoms and bonds by their place in ID order,
 * then writes the stereo descriptors as orderings of bond IDs. AddStereoOrderings works only on a
 * molecule without coordinates, and only after MoleculeObjects has accepted the pairing, because
 * later lookups index the two lists by atom and bond number. Centres come first and double bonds
 * second; objects without a usable descriptor stay as they were.
 */
#include "exchange/convert/MoleculeToPLXStereo.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/stereo/mkGraphicalStereo.h"
#include "chemcore/stereo/mkStereo.h"
#include "chemcore/stereo/mkStereoModels.h"
#include "exchange/base/PLXObject.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXNode.h"

namespace {

constexpr std::int32_t kTetrahedral = 7;

// The iterator's order is not relied on: sorting by ID makes the place in the list stand for the
// atom or bond number. An object with the right tag but another class is dropped, which then shows
// up as a wrong count in MoleculeObjects.
template <class T> std::vector<T*> ByID(PLXObject& top, std::uint16_t tag) {
    std::vector<T*> objects;
    PLXTagIterator it(&top, tag);
    while (PLXObject* object = it.Next())
        if (auto* typed = dynamic_cast<T*>(object)) objects.push_back(typed);
    std::sort(objects.begin(), objects.end(), [](const T* a, const T* b) { return a->GetID() < b->GetID(); });
    return objects;
}

} // namespace

bool MoleculeObjects(PLXDocument& document, const mkMolecule& molecule, std::vector<PLXNode*>& nodes,
                     std::vector<PLXBond*>& plxBonds) {
    const int atoms = molecule.GetNA(), bonds = molecule.GetNB();
    nodes = ByID<PLXNode>(document, kPLXNodeTag);
    plxBonds = ByID<PLXBond>(document, kPLXBondTag);
    // The counts are compared first, since the loop below indexes both lists by the molecule's
    // numbers.
    if (nodes.size() != std::size_t(atoms) || plxBonds.size() != std::size_t(bonds)) return false;
    for (int k = 0; k < bonds; ++k) {
        const mkBond& b = *molecule.GetBond(k);
        if (b.m_iatm1 < 0 || b.m_iatm2 < 0 || b.m_iatm1 >= atoms || b.m_iatm2 >= atoms) return false;
        const std::uint32_t e1 = nodes[std::size_t(b.m_iatm1)]->GetID(), e2 = nodes[std::size_t(b.m_iatm2)]->GetID();
        const PLXBond& x = *plxBonds[std::size_t(k)];
        // Either direction is accepted, so a bond between atoms 0 and 1 matches begin and end IDs
        // (e1, e2) as well as (e2, e1).
        if (!((x.beginNodeID == e1 && x.endNodeID == e2) || (x.beginNodeID == e2 && x.endNodeID == e1))) return false;
    }
    return true;
}

bool AddStereoOrderings(PLXDocument& document, mkMolecule& molecule) {
    const int atoms = molecule.GetNA(), bonds = molecule.GetNB();
    for (int a = 0; a < atoms; ++a) {
        const Point3D& p = molecule.GetAtom(a)->GetXYZ();
        if (p.x != 0 || p.y != 0 || p.z != 0) return false;
    }
    std::vector<PLXNode*> nodes;
    std::vector<PLXBond*> plxBonds;
    if (!MoleculeObjects(document, molecule, nodes, plxBonds)) return false;
    const mkStereo* stereo = molecule.GetStereo();
    if (!stereo) return false;
    // A ligand place without a real bond, given by an index outside the molecule's bonds, becomes
    // ID 0.
    auto bondID = [&](int bond) { return bond >= 0 && bond < bonds ? plxBonds[std::size_t(bond)]->GetID() : 0u; };
    bool written = false;

    // A centre is read back as parity 1 for its model's ligand bonds with the first two exchanged.
    for (int a = 0; a < atoms; ++a) {
        const int descriptor = stereo->GetAtomDescriptor(a);
        if (descriptor != kmkStereoP1 && descriptor != kmkStereoP2) continue;
        // The ordering has four places: a centre of more bonds is left without one.
        if (molecule.GetNeighborAtoms(a).Count() > 4) continue;
        std::unique_ptr<mkStereoModel_Tet> model(CreateTetStereoModel(&molecule, a, 2));
        if (!model) continue;
        PLXIDList ordering;
        for (int i = 0; i < 4; ++i) ordering.push_back(bondID(model->ligandBonds[i]));
        // With ligand bonds of IDs 11, 12, 13 and 14, parity 1 writes 11 12 13 14 and parity 2
        // writes 12 11 13 14.
        if (descriptor == kmkStereoP2) std::swap(ordering[0], ordering[1]);
        PLXNode& node = *nodes[std::size_t(a)];
        node.bondOrdering = ordering;
        node.geometry = kTetrahedral;
        written = true;
    }

    // A double bond is read back as parity 2 for its ligands in the model's order (first end, then second).
    for (int k = 0; k < bonds; ++k) {
        const int descriptor = stereo->GetBondDescriptor(k);
        if (descriptor != kmkStereoP1 && descriptor != kmkStereoP2) continue;
        const mkBond& b = *molecule.GetBond(k);
        auto model = std::make_unique<mkStereo_sp2>(&molecule, k, descriptor);
        // The model may name the ends in the opposite order to the bond. The ends are tested again
        // after the exchange, and a bond whose ends still disagree gets no ordering.
        if (model->endAtoms[0] == b.m_iatm2 && model->endAtoms[1] == b.m_iatm1) model->SwapLigands(0, 2);
        if (model->endAtoms[0] != b.m_iatm1 || model->endAtoms[1] != b.m_iatm2) continue;
        if (model->parity != kmkStereoP2) model->SwapLigands(0, 1);
        // Places 0 and 1 belong to the first atom of the bond, 2 and 3 to the second. A place
        // without a ligand keeps 0.
        PLXIDList ordering(4, 0);
        bool firstEnd = false, secondEnd = false;
        for (int i = 0; i < 4; ++i) {
            const int ligand = model->ligands[i];
            if (ligand < 0) continue;
            const int end = i < 2 ? b.m_iatm1 : b.m_iatm2;
            for (int l = 0; l < bonds; ++l) {
                const mkBond& lb = *molecule.GetBond(l);
                if (l == k || !((lb.m_iatm1 == end && lb.m_iatm2 == ligand) || (lb.m_iatm2 == end && lb.m_iatm1 == ligand)))
                    continue;
                ordering[std::size_t(i)] = bondID(l);
                (i < 2 ? firstEnd : secondEnd) = true;
                break;
            }
        }
        // At least one ligand bond must have been found at both ends; otherwise the ordering is
        // discarded.
        if (!firstEnd || !secondEnd) continue;
        plxBonds[std::size_t(k)]->circularOrdering = ordering;
        written = true;
    }
    return written;
}
