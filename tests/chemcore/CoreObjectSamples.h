// A molecule holding every kind of core atom and bond, with constraints, and a small reaction: the samples
// the byte-form tests, the comparison tests and the loader's fuzz seeds share.
#pragma once

#include <string>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkConstraint.h"
#include "chemcore/objects/mkDelocAtom.h"
#include "chemcore/objects/mkGeom3d.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkReaction.h"
#include "chemcore/objects/mkSuperatom.h"
#include "chemcore/objects/mkVarAttachAtom.h"
#include "hvutil/hvArchive.h"

inline mkSet SampleSet(std::initializer_list<int> members, int size) {
    mkSet set(size);
    for (int m : members)
        set.SetMember(m);
    return set;
}

// Atoms: 0 C (charged, isotope, label), 1 query N, 2 hydroxy superatom, 3 C, 4 delocalised system over bonds
// 0 and 1, 5 variable attachment over 0 and 3, 6 centroid of 0 and 3, 7 line through 0 and 3. Bonds: 0 plain,
// 1 query bond with an order list, 2 plain to the superatom, 3 query bond of order 1. Constraints of kinds
// -15 and -16.
inline void BuildEveryKind(mkMolecule& mol) {
    mol.Clear();
    auto* c0 = mkNewAtom(6, 0.5, 1.25, -0.75);
    c0->m_charge = -3;
    c0->m_mass = 13;
    c0->m_radical = 2;
    c0->m_valenceOverride = 5;
    c0->m_labelHCount = 2;
    c0->m_label = "a";
    mol.AppendAtom(c0);

    auto* q = new mkQueryAtom(7);
    q->SetElementList(SampleSet({7, 8}, kmkElementListSize));
    q->SetChargeList(SampleSet({0, 1}, 2));
    q->m_qHCountRange = {0, 2};
    q->m_qSubCountRange = {1, 3};
    q->m_subCountKind = kmkSubCountUpTo;
    q->m_qUnsaturation = 1;
    q->XYZ() = {1.5, 0.0, 0.0};
    mol.AppendAtom(q);

    mkMolecule inner;
    inner.AppendAtom(mkNewAtom(8, 0.0, 0.0, 0.0));
    inner.AppendAtom(mkNewAtom(kmkElemConnectionPoint, 0.0, 2.0, 0.0));
    inner.AppendBond(mkNewBond(0, 1, kmkOrderSingle));
    auto* sa = new mkSuperatom(inner, 2, true);
    sa->AddLink({3, 1, 0});
    sa->m_label = "OH";
    sa->XYZ() = {3.0, 1.0, 0.0};
    mol.AppendAtom(sa);

    mol.AppendAtom(mkNewAtom(6, 3.0, 0.0, 0.0));
    mol.AppendAtom(new mkDelocAtom(SampleSet({0, 1}, 4), -1, 1.0, 0.5));
    mol.AppendAtom(new mkVarAttachAtom(SampleSet({0, 3}, 8), 1.5, -1.0));
    auto* centroid = new mkGeom3d(kmkGeomCentroid);
    centroid->m_varAttach.m_asAtoms = SampleSet({0, 3}, 8);
    centroid->m_val = 1.5;
    mol.AppendAtom(centroid);
    auto* line = new mkGeom3d(kmkGeomLineFromPoints);
    line->m_asMisc = SampleSet({0, 3}, 8);
    line->m_a_0 = 0;
    line->m_a_1 = 3;
    mol.AppendAtom(line);

    mol.AppendBond(mkNewBond(0, 1, kmkOrderSingle));
    auto* list = new mkQueryBond(1, 3, kmkOrderList);
    list->m_qOrders = SampleSet({1, 2}, 8);
    list->m_qBondTopology = kmkTopologyRing;
    mol.AppendBond(list);
    auto* toSuper = mkNewBond(3, 2, kmkOrderSingle);
    toSuper->SetGStereo(kmkGStereoUp);
    toSuper->rxnCtrStatus = mkBond::kRxnChanged;
    mol.AppendBond(toSuper);
    auto* chain = new mkQueryBond(0, 3, kmkOrderSingle);
    chain->m_qBondTopology = kmkTopologyChain;
    mol.AppendBond(chain);

    mkConstraint torsion(-15);
    torsion.m_basis[0] = 0;
    torsion.m_basis[1] = 1;
    torsion.m_basis[2] = 3;
    torsion.m_basis[3] = 2;
    torsion.m_rangeLow = -60.0;
    torsion.m_rangeHigh = 60.0;
    mol.m_constraints.push_back(torsion);
    mkConstraint exclusion(-16);
    exclusion.m_basis[0] = 6;
    exclusion.m_atoms = SampleSet({0, 3}, 8);
    exclusion.m_kind16Option = false;
    exclusion.m_rangeHigh = 2.5;
    mol.m_constraints.push_back(exclusion);

    mol.m_name = "every kind";
    mol.MolFlags = 0x1;
}

inline std::string StoreObject(mkObject& object) {
    hvMemoryArchive out(hvArchive::kWriting);
    object.Serialize(out);
    return out.Bytes();
}
