/*
 * Scans a molecule's atoms and bonds and gathers those that meet a structural condition into sets
 * numbered by atom or bond slot. The simple selections are single passes that test each atom by
 * itself or with its two bonds. Splitting into pieces instead grows a sphere from the lowest
 * member left, takes it out of the working set and repeats until nothing remains.
 */
#include "chemcore/molutil/mkSelections.h"

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkGeom3d.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkVal.h"
#include "chemcore/objects/mkVarAttachAtom.h"

namespace {

constexpr std::int32_t kGenericMetal = 224;
// Pieces grow through at most this many steps.
constexpr int kStepLimit = 100000;

bool IsMetalOrGenericMetal(std::int32_t z) {
    return mkIsMetalNumber(z) || z == kGenericMetal;
}

} // namespace

mkSet mkGetMetalAtoms(const mkMolecule& molecule) {
    mkSet metals(molecule.GetNA());
    for (int a = 0; a < molecule.GetNA(); ++a)
        if (const mkAtom* atom = molecule.GetAtom(a); atom && IsMetalOrGenericMetal(atom->m_type))
            metals.SetMember(a);
    return metals;
}

// No element is checked: the middle atom of C=C=C qualifies, as do both inner atoms of C=C=C=C.
// Without an adjacency the set comes back empty.
mkSet mkGetCumulatedAtoms(mkMolecule& molecule) {
    mkSet centres(molecule.GetNA());
    mkAdj* adj = molecule.GetAdj(kmkErrDest_Discard, kmkErrDest_Discard);
    if (!adj) return centres;
    for (int a = 0; a < adj->GetNumAtoms(); ++a) {
        if (adj->GetNumNeighbors(a) != 2) continue;
        const mkBond* b0 = molecule.GetBond(adj->GetNeighborBond(a, 0));
        const mkBond* b1 = molecule.GetBond(adj->GetNeighborBond(a, 1));
        if (b0->m_order == kmkOrderDouble && b1->m_order == kmkOrderDouble) centres.SetMember(a);
    }
    return centres;
}

// A given set must not be an element of the output vector, which is cleared before the set is
// read.
void mkSplitIntoConnectedSets(mkMolecule& molecule, std::vector<mkSet>& out, const mkSet* within,
                              bool bondMode) {
    out.clear();
    const int size = bondMode ? molecule.GetNB() : molecule.GetNA();
    mkSet remaining(size);
    if (within)
        remaining = *within;
    else
        remaining.Fill(size);
    remaining.Resize(size);
    if (remaining.IsEmpty()) return;
    mkAlf& alf = *molecule.GetAlf();
    // Taken once, before the loop shrinks the working set, so each growth is bounded by the
    // original set.
    const mkSet excluded = remaining.Complement();
    for (int s = remaining.Next(-1); s >= 0; s = remaining.Next(-1)) {
        mkSet piece = bondMode ? alf.GrowBondSphere(s, excluded, kStepLimit)
                               : alf.GrowAtomSphere(s, excluded, kStepLimit);
        piece.IntersectWith(remaining);
        // The seed is put in whatever the growth returned, so each round removes at least one
        // member and the loop ends.
        piece.SetMember(s);
        remaining.RemoveAll(piece);
        out.push_back(std::move(piece));
    }
}

// The pointers refer to lists inside the molecule's own atoms; they are not owned by the caller
// and hold only as long as those atoms do.
mkSet mkCollectAttachmentLists(mkMolecule& molecule,
                               std::vector<std::pair<int, const mkVarAttachAtom*>>& out) {
    mkSet taken(molecule.GetNA());
    for (int a = 0; a < molecule.GetNA(); ++a) {
        const mkAtom* atom = molecule.GetAtom(a);
        if (!atom) continue;
        const mkVarAttachAtom* list = nullptr;
        if (atom->m_type == kmkElemVarAttach)
            list = dynamic_cast<const mkVarAttachAtom*>(atom);
        else if (atom->GetObjectType() == kmkTypeGeom3d &&
                 static_cast<const mkGeom3d*>(atom)->m_type == kmkGeomCentroid)
            list = &static_cast<const mkGeom3d*>(atom)->m_varAttach;
        if (!list) continue;
        taken.SetMember(a);
        out.emplace_back(a, list);
    }
    return taken;
}
