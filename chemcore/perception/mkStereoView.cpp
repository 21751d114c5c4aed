// The stereo analyses as the symmetry perception and the canonical code read them. The graphical analysis
// holds the drawn stereo: its stereo bonds are the stereo-capable double bonds, its incapable bonds the
// excluded ones, its defined atoms (less false centres) the candidate centres.
#include "chemcore/perception/mkStereoView.h"

#include <memory>

#include "chemcore/objects/mkMolecule.h"
#include "chemcore/stereo/mkGraphicalStereo.h"
#include "chemcore/stereo/mkStereo.h"
#include "chemcore/stereo/mkStereoModels.h"

namespace {

// Takes its set by value, so the resize touches a copy and leaves the analysis's own set as it
// was. The getters bring their results to the molecule's atom or bond count through it, which lets
// sets from the two analyses be combined at one width.
mkSet Sized(mkSet set, int size) {
    set.Resize(size);
    return set;
}

} // namespace

// The view keeps only a pointer, so the molecule must outlive it. The flag is taken once here,
// while the getters ask the molecule for its analysis at every call; an analysis added or dropped
// later shows in them but not in HasStereo.
mkStereoView::mkStereoView(mkMolecule& molecule) : m_molecule(&molecule) {
    m_hasStereo = molecule.GetGraphicalStereo() != nullptr;
}

mkSet mkStereoView::GetStereoCapableDoubleBonds() const {
    const mkGraphicalStereo* g = m_molecule->GetGraphicalStereo();
    return g ? Sized(g->GetStereoBonds(), m_molecule->GetNB()) : mkSet(m_molecule->GetNB());
}

mkSet mkStereoView::GetUnspecifiedDoubleBonds() const {
    const mkGraphicalStereo* g = m_molecule->GetGraphicalStereo();
    return g ? Sized(g->m_bonds.m_bsUnspecified, m_molecule->GetNB()) : mkSet(m_molecule->GetNB());
}

mkSet mkStereoView::GetNonStereoDoubleBonds() const {
    const mkGraphicalStereo* g = m_molecule->GetGraphicalStereo();
    return g ? Sized(g->GetNonStereoBonds(), m_molecule->GetNB()) : mkSet(m_molecule->GetNB());
}

mkSet mkStereoView::GetExcludedDoubleBonds() const {
    const mkGraphicalStereo* g = m_molecule->GetGraphicalStereo();
    return g ? Sized(g->GetIncapableBonds(), m_molecule->GetNB()) : mkSet(m_molecule->GetNB());
}

mkSet mkStereoView::GetDrawnStereoDoubleBonds() const {
    // The subtraction works on the fresh set returned by the first getter, so nothing in the
    // analysis changes. Without an analysis both sets are empty and so is the result.
    return GetStereoCapableDoubleBonds().RemoveAll(GetNonStereoDoubleBonds());
}

mkSet mkStereoView::GetCentreCandidates() const {
    const mkGraphicalStereo* g = m_molecule->GetGraphicalStereo();
    if (!g) return mkSet(m_molecule->GetNA());
    return Sized(g->m_atoms.m_bsDefined.Difference(g->GetFalseCenterAtoms()), m_molecule->GetNA());
}

// Gives 4 without a graphical analysis or for an index outside its bond table. The non-stereo test
// comes before the table lookup, so such a bond reads as 0 whatever value the table holds for it.
int mkStereoView::GetBondKind(int bond) const {
    const mkGraphicalStereo* g = m_molecule->GetGraphicalStereo();
    if (!g || bond < 0 || bond >= g->m_bonds.Size()) return 4;
    if (g->IsNonStereoBond(bond)) return 0;
    return g->GetBondValue(bond);
}

// Follows the same order as GetBondKind, with the range taken from the analysis's atom table and
// not from the molecule's atom count.
int mkStereoView::GetAtomKind(int atom) const {
    const mkGraphicalStereo* g = m_molecule->GetGraphicalStereo();
    if (!g || atom < 0 || atom >= g->m_atoms.Size()) return 4;
    if (g->IsNonStereoAtom(atom)) return 0;
    return g->GetAtomValue(atom);
}

bool mkStereoView::IsAxialCenter(int atom) const {
    const mkGraphicalStereo* g = m_molecule->GetGraphicalStereo();
    return g && g->IsAxialCenter(atom);
}

int mkStereoView::GetDoubleBondRelation(int bond, int ligandA, int ligandB) const {
    const mkGraphicalStereo* g = m_molecule->GetGraphicalStereo();
    return g ? g->GetDoubleBondRelation(bond, ligandA, ligandB) : 0;
}

// The factory may return no model; out is then left untouched, so a caller must test the result
// before reading it. The model lives only for this call and its values are copied out.
bool mkStereoView::CentreModel(int atom, int kind, mkStereoViewCentre& out) const {
    std::unique_ptr<mkStereoModel_Tet> model(CreateTetStereoModel(m_molecule, atom, kind));
    if (!model) return false;
    for (int k = 0; k < 4; ++k) {
        out.ligands[k] = model->ligands[k];
        // A negative attachment stands for the centre itself: for atom 5 with attachments -1, -1,
        // 7, 7 the result is 5, 5, 7, 7. A slot with no ligand still gets an attachment atom.
        out.attach[k] = model->attachAtoms[k] >= 0 ? model->attachAtoms[k] : atom;
    }
    out.descriptor = model->parity;
    // The model's runtime type tells an sp3 centre from the other kinds the factory can return
    // through the same base.
    out.sp3 = dynamic_cast<mkStereo_sp3*>(model.get()) != nullptr;
    return true;
}

bool mkStereoView::BondModel(int bond, int kind, mkStereoViewBond& out) const {
    // The model below is built directly on the stack and cannot report failure as a null pointer,
    // so the index and the bond are checked first. On false, out stays as it was.
    if (bond < 0 || bond >= m_molecule->GetNB() || !m_molecule->GetBond(bond)) return false;
    mkStereo_sp2 model(m_molecule, bond, kind);
    for (int k = 0; k < 4; ++k)
        out.ligands[k] = model.ligands[k];
    out.ends[0] = model.endAtoms[0];
    out.ends[1] = model.endAtoms[1];
    out.descriptor = model.parity;
    return true;
}

// Only the four ligand slots are replaced; the attachment atoms stay as the factory set them. The
// parity must be read after NormalizeLigands, so that it belongs to the caller's ligands. If no
// model can be made, kind comes back unchanged.
int mkStereoView::NormalizedCentreDescriptor(int atom, int kind, const int ligands[4]) const {
    std::unique_ptr<mkStereoModel_Tet> model(CreateTetStereoModel(m_molecule, atom, kind));
    if (!model) return kind;
    for (int k = 0; k < 4; ++k)
        model->ligands[k] = ligands[k];
    model->NormalizeLigands();
    return model->parity;
}

int mkStereoView::NormalizedBondDescriptor(int bond, int kind, const int ligands[4]) const {
    if (bond < 0 || bond >= m_molecule->GetNB() || !m_molecule->GetBond(bond)) return kind;
    mkStereo_sp2 model(m_molecule, bond, kind);
    for (int k = 0; k < 4; ++k)
        model.ligands[k] = ligands[k];
    model.NormalizeLigands();
    return model.parity;
}

mkSet mkStereoView::GetStereoAtoms() const {
    const mkStereo* s = m_molecule->GetStereo();
    return s ? Sized(s->m_atoms.m_bsDefined, m_molecule->GetNA()) : mkSet(m_molecule->GetNA());
}

mkSet mkStereoView::GetStereoBonds() const {
    const mkStereo* s = m_molecule->GetStereo();
    return s ? Sized(s->m_bsStereoBonds, m_molecule->GetNB()) : mkSet(m_molecule->GetNB());
}

int mkStereoView::GetAtomDescriptor(int atom) const {
    const mkStereo* s = m_molecule->GetStereo();
    // These last four getters read the stereo perception, not the graphical analysis that
    // HasStereo reports on, so each makes its own null test.
    return s ? s->GetAtomDescriptor(atom) : 4;
}

int mkStereoView::GetBondDescriptor(int bond) const {
    const mkStereo* s = m_molecule->GetStereo();
    return s ? s->GetBondDescriptor(bond) : 4;
}
