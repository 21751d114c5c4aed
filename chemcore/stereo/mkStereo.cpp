/*
 * Turns the graphical analysis of a molecule into its final stereo values, and keeps those values
 * in step with the ones stored on atoms and bonds. Construction starts from the graphical tables,
 * gathers the atoms and bonds that cannot be stereogenic from ligand comparison, hydrogen counts,
 * symmetry and the graphical false centres, and marks them incapable. Later queries read the
 * marked tables. Stored values can then be cleared where they are redundant, or filled from the
 * perceived ones where they are zero.
 */
#include "chemcore/stereo/mkStereo.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkVal.h"
#include "chemcore/stereo/mkStereoInputs.h"
#include "chemcore/stereo/mkStereoModels.h"

namespace {

// Runs while the base class is being initialised, before the constructor body, so a missing
// graphical analysis has to be caught here, before a null pointer is dereferenced.
const mkGraphicalStereo& GraphicalOf(mkMolecule& molecule) {
    mkGraphicalStereo* g = molecule.GetGraphicalStereo();
    if (!g) mkThrowErrorCode(kmkErrProgramError, "(No graphical stereo)");
    return *g;
}

} // namespace

mkStereo::mkStereo(mkMolecule& molecule, mkErrDest)
    : mkCommonStereoAnalysis_Interface(GraphicalOf(molecule)), m_pMolecule(&molecule),
      m_nAtomSlots(molecule.GetNA()), m_nBondSlots(molecule.GetNB()) {
    m_pAdj = molecule.GetAdj(kmkErrDest_Throw, kmkErrDest_Discard);
    m_pVal = molecule.GetVal();
    m_pPercep = molecule.GetPercep();
    m_pRingInfo = molecule.GetRingInfo();
    m_pGraphicalStereo = molecule.GetGraphicalStereo();
    mkSet A(m_nAtomSlots), B(m_nBondSlots);
    // Needs the adjacency, valence and graphical pointers set above, and reads m_atoms before any
    // of the new marks are made.
    FindNonStereogenic(A, B);
    A.UniteWith(m_pGraphicalStereo->GetFalseCenterAtoms());
    B.UniteWith(m_pGraphicalStereo->GetFalseCenterBonds());
    for (int a = A.Next(-1); a >= 0; a = A.Next(a))
        m_atoms.MarkIncapable(a);
    for (int b = B.Next(-1); b >= 0; b = B.Next(b))
        m_bonds.MarkIncapable(b);
    // Copied only after the marking, so later changes to m_bonds do not reach this set.
    // Delocalized bonds are then taken out of the copy alone and stay as they are in m_bonds.
    m_bsStereoBonds = m_bonds.m_bsDefined;
    m_bsStereoBonds.RemoveAll(m_pGraphicalStereo->m_perceivedDelocalizedBonds);
    m_bsStereoBonds.RemoveAll(m_pGraphicalStereo->m_delocalizedBonds);
}

mkStereo::~mkStereo() = default;

void mkStereo::FindNonStereogenic(mkSet& A, mkSet& B) {
    const mkGraphicalStereo& G = *m_pGraphicalStereo;
    // With every atom and bond already incapable there is nothing left to rule out, so the
    // symmetry is not requested.
    if (G.GetIncapableAtoms().IsFull() && G.GetIncapableBonds().IsFull()) return;
    mkMolecule& mol = *m_pMolecule;
    const bool openValences = (mol.MolFlags & kmkMolHasOpenValences) != 0;
    const mkStereoSymmetry S = mkStereoGetSymmetry(mol);
    // An index outside the class table stands for itself, so an absent ligand of -1 stays -1.
    auto classOf = [&](int atom) {
        return atom >= 0 && atom < static_cast<int>(S.classes.size())
                   ? S.classes[static_cast<std::size_t>(atom)]
                   : atom;
    };
    // Every centre the drawing leaves unspecified is tested: the symmetry's candidates are the drawn
    // centres only, and an unspecified centre stays one only when its ligands are pairwise different.
    const mkSet U = G.GetUnspecifiedAtoms();
    for (int h = U.Next(-1); h >= 0; h = U.Next(h)) {
        if (m_atoms.GetValue(h) == kmkStereoIncapable || h >= mol.GetNA() || !mol.GetAtom(h)) continue;
        if (G.IsAxialCenter(h)) {
            std::unique_ptr<mkStereoModel_Tet> model(CreateTetStereoModel(&mol, h, 3));
            if (!model) continue;
            // Slots 0 and 1 hold the ligands of one axis end, slots 2 and 3 those of the other. A
            // tie at either end is enough to rule out the whole axis.
            for (int end = 0; end < 2; ++end) {
                const int x = model->ligands[2 * end], y = model->ligands[2 * end + 1];
                if (x < 0 && y < 0) continue;
                if (x >= 0 && y >= 0 && classOf(x) == classOf(y)) {
                    A.SetMember(h);
                    continue;
                }
                // A drawn hydrogen beside an implicit one on the same end atom is also a tie,
                // which the classes cannot show because the implicit one has no atom index.
                for (int slot : {2 * end, 2 * end + 1}) {
                    const int l = model->ligands[slot];
                    if (l < 0 || l >= mol.GetNA() || !mol.GetAtom(l) || !mol.GetAtom(l)->IsPlainHydrogen())
                        continue;
                    const int endAtom = model->attachAtoms[slot];
                    if (endAtom >= 0 && endAtom < m_pVal->m_nAtoms &&
                        m_pVal->GetImplicitHCount(endAtom) >= 1) {
                        A.SetMember(h);
                        break;
                    }
                }
            }
            continue;
        }
        std::vector<int> seen;
        int hydrogens = 0;
        bool duplicate = false;
        for (int k = 0; m_pAdj && h < m_pAdj->GetNumAtoms() && k < m_pAdj->GetNumNeighbors(h); ++k) {
            const int n = m_pAdj->GetNeighbor(h, k);
            const mkAtom* atom = mol.GetAtom(n);
            // Drawn hydrogens are counted instead of classed, so that they can be added to the
            // implicit ones below.
            if (atom && atom->IsPlainHydrogen()) {
                ++hydrogens;
                continue;
            }
            // With open valences the ligand classes are not compared, but the loop goes on because
            // hydrogens still count.
            if (openValences) continue;
            const int c = classOf(n);
            if (std::find(seen.begin(), seen.end(), c) != seen.end()) {
                duplicate = true;
                break;
            }
            seen.push_back(c);
        }
        if (duplicate) {
            A.SetMember(h);
            continue;
        }
        // One drawn and one implicit hydrogen give 2 and rule the centre out; a single hydrogen of
        // either sort leaves it possible.
        if (m_pVal->GetImplicitHCount(h) + hydrogens > 1) A.SetMember(h);
    }
    // The symmetry's own findings apply whatever the loop decided, and they are the only source of
    // incapable bonds in this method.
    A.UniteWith(S.incapableAtoms);
    B.UniteWith(S.incapableBonds);
}

int mkStereo::GetBondRelation(int bond, int p, int q) const {
    const int v = m_bonds.GetValue(bond);
    // An index outside the table is rejected here too, after the lookup, which answers such an
    // index with 4.
    if (bond < 0 || bond >= m_bonds.Size() || (v != 1 && v != 2)) return 0;
    mkStereo_sp2 model(m_pMolecule, bond, v);
    return model.GetRelation(p, q);
}

void mkStereo::FindUnneededNonGraphicalStereo(mkSet& atoms, mkSet& bonds) const {
    atoms.ResetSize(static_cast<int>(m_nAtoms));
    bonds.ResetSize(static_cast<int>(m_nBonds));
    const mkMolecule& mol = *m_pMolecule;
    const mkGraphicalStereo& G = *m_pGraphicalStereo;
    for (int i = 0; i < static_cast<int>(m_nAtoms) && i < mol.GetNA(); ++i) {
        const mkAtom* atom = mol.GetAtom(i);
        const int e = atom ? atom->GetNonGSter() : 0;
        if (e == 0) continue;
        // For example, a stored 1 over a drawn 1 is redundant, while a stored 1 over a drawn 2 is
        // kept unless the atom is incapable.
        const int drawn = i < static_cast<int>(G.m_graphicalAtomValues.size())
                              ? G.m_graphicalAtomValues[static_cast<std::size_t>(i)]
                              : kmkStereoUnperceived;
        const bool incapable = i < m_atoms.Size() && m_atoms.GetValue(i) == kmkStereoIncapable;
        if (incapable || e == drawn) atoms.SetMember(i);
    }
    for (int i = 0; i < static_cast<int>(m_nBonds) && i < mol.GetNB(); ++i) {
        const mkBond* bond = mol.GetBond(i);
        const int e = bond ? bond->GetNonGSter() : 0;
        // Bonds in the geminal collinear set keep their stored value even when it equals the drawn
        // one.
        if (e == 0 || G.m_bsGeminalCollinearBonds.IsMember(i)) continue;
        const int drawn = i < static_cast<int>(G.m_graphicalBondValues.size())
                              ? G.m_graphicalBondValues[static_cast<std::size_t>(i)]
                              : kmkStereoUnperceived;
        const bool incapable = i < m_bonds.Size() && m_bonds.GetValue(i) == kmkStereoIncapable;
        if (incapable || e == drawn) bonds.SetMember(i);
    }
}

// The choice is made on the bound molecule but the clearing is done on the argument, so both must
// number their atoms and bonds alike. Both sets are complete before the first write, and the loops
// use no member of this object.
bool mkStereo::RemoveUnneededNonGraphicalStereo(mkMolecule& molecule) const {
    mkSet atoms, bonds;
    FindUnneededNonGraphicalStereo(atoms, bonds);
    if (atoms.IsEmpty() && bonds.IsEmpty()) return false;
    for (int a = atoms.Next(-1); a >= 0; a = atoms.Next(a))
        if (a < molecule.GetNA() && molecule.GetAtom(a)) molecule.GetAtom(a)->SetNonGSter(0);
    for (int b = bonds.Next(-1); b >= 0; b = bonds.Next(b))
        if (b < molecule.GetNB() && molecule.GetBond(b)) molecule.GetBond(b)->SetNonGSter(0);
    return true;
}

void StorePerceivedStereo(mkMolecule& molecule) {
    mkStereo* stereo = molecule.GetStereo();
    if (!stereo) return;
    // Read every value first: writing a stored value drops the molecule's analyses.
    std::vector<int> atomValues(static_cast<std::size_t>(molecule.GetNA()), 0);
    std::vector<int> bondValues(static_cast<std::size_t>(molecule.GetNB()), 0);
    for (int i = 0; i < molecule.GetNA(); ++i) {
        const int v = stereo->GetAtomDescriptor(i);
        // Unperceived becomes 0, the same value that marks an atom as having nothing stored.
        atomValues[static_cast<std::size_t>(i)] = v == kmkStereoUnperceived ? 0 : v;
    }
    for (int i = 0; i < molecule.GetNB(); ++i) {
        const int v = stereo->GetBondDescriptor(i);
        bondValues[static_cast<std::size_t>(i)] = v == kmkStereoUnperceived ? 0 : v;
    }
    // From here on only the copied values are used, since the stereo object may be gone after the
    // first write. A nonzero stored value is never overwritten.
    for (int i = molecule.GetNA(); i-- > 0;) {
        mkAtom* atom = molecule.GetAtom(i);
        if (atom && atom->GetNonGSter() == 0) atom->SetNonGSter(atomValues[static_cast<std::size_t>(i)]);
    }
    for (int i = molecule.GetNB(); i-- > 0;) {
        mkBond* bond = molecule.GetBond(i);
        if (bond && bond->GetNonGSter() == 0) bond->SetNonGSter(bondValues[static_cast<std::size_t>(i)]);
    }
}
