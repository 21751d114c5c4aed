// The stereo perception that the rest of the system treats as the molecule's own: the graphical analysis's
// values (stored stereo already applied) with every atom and bond that cannot carry stereo marked
// incapable: centres with hydrogens that cannot be told apart, non-stereogenic double bonds and what the
// molecule's topological symmetry rules out.
#pragma once

#include "chemcore/objects/mkErr.h"
#include "chemcore/stereo/mkGraphicalStereo.h"

class mkVal;

class mkStereo : public mkCommonStereoAnalysis_Interface {
public:
    explicit mkStereo(mkMolecule& molecule, mkErrDest errors = kmkErrDest_Throw);
    ~mkStereo() override;

    // The value of an atom (bond); 4 for an index outside the table.
    int GetAtomDescriptor(int atom) const { return m_atoms.GetValue(atom); }
    int GetBondDescriptor(int bond) const { return m_bonds.GetValue(bond); }
    // 0 when the bond has no parity 1 or 2, else 13 (cis) or 14 (trans) of atoms p and q.
    int GetBondRelation(int bond, int p, int q) const;
    // The stored (non-graphical) values that add nothing: the perceived value is incapable or equals what
    // the drawing gave.
    void FindUnneededNonGraphicalStereo(mkSet& atoms, mkSet& bonds) const;
    // Clears those stored values in the molecule; true when something was cleared.
    bool RemoveUnneededNonGraphicalStereo(mkMolecule& molecule) const;
    void Rebind(mkMolecule* molecule) { m_pMolecule = molecule; }

    mkSet m_bsStereoBonds;
    mkMolecule* m_pMolecule;
    mkAdj* m_pAdj = nullptr;
    mkVal* m_pVal = nullptr;
    mkPercep* m_pPercep = nullptr;
    mkRingInfo* m_pRingInfo = nullptr;
    mkGraphicalStereo* m_pGraphicalStereo = nullptr;
    std::int32_t m_nAtomSlots;
    std::int32_t m_nBondSlots;

private:
    void FindNonStereogenic(mkSet& atoms, mkSet& bonds);
};

// Writes the perceived value of every atom and bond without a stored value into its stored value.
void StorePerceivedStereo(mkMolecule& molecule);
