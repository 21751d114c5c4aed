#include "chemcore/perception/mkStereoView.h"

#include "chemcore/objects/mkMolecule.h"

mkStereoView::mkStereoView(mkMolecule& molecule) : m_molecule(&molecule) {}

mkSet mkStereoView::GetStereoCapableDoubleBonds() const {
    return mkSet(m_molecule->GetNB());
}

mkSet mkStereoView::GetUnspecifiedDoubleBonds() const {
    return mkSet(m_molecule->GetNB());
}

mkSet mkStereoView::GetNonStereoDoubleBonds() const {
    return mkSet(m_molecule->GetNB());
}

mkSet mkStereoView::GetExcludedDoubleBonds() const {
    return mkSet(m_molecule->GetNB());
}

mkSet mkStereoView::GetDrawnStereoDoubleBonds() const {
    return GetStereoCapableDoubleBonds().RemoveAll(GetNonStereoDoubleBonds());
}

mkSet mkStereoView::GetCentreCandidates() const {
    return mkSet(m_molecule->GetNA());
}

int mkStereoView::GetBondKind(int) const {
    return 0;
}

int mkStereoView::GetAtomKind(int) const {
    return 0;
}

bool mkStereoView::IsAxialCenter(int) const {
    return false;
}

int mkStereoView::GetDoubleBondRelation(int, int, int) const {
    return 0;
}

bool mkStereoView::CentreModel(int, int, mkStereoViewCentre&) const {
    return false;
}

bool mkStereoView::BondModel(int, int, mkStereoViewBond&) const {
    return false;
}

int mkStereoView::NormalizedCentreDescriptor(int, int, const int*) const {
    return 0;
}

int mkStereoView::NormalizedBondDescriptor(int, int, const int*) const {
    return 0;
}

mkSet mkStereoView::GetStereoAtoms() const {
    return mkSet(m_molecule->GetNA());
}

mkSet mkStereoView::GetStereoBonds() const {
    return mkSet(m_molecule->GetNB());
}

int mkStereoView::GetAtomDescriptor(int) const {
    return 4;
}

int mkStereoView::GetBondDescriptor(int) const {
    return 4;
}
