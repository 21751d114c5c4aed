// Tautomer analysis: the parts of a molecule in which hydrogens or charges can move between atoms by
// shifting double bonds. The result is a list of tautomeric regions (bonds whose orders change together,
// the end points between which a unit moves, counts of the mobile units) and a set of ring bonds that can
// alternate on their own. Built by the molecule on first request and kept until an edit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chemcore/objects/mkObject.h"
#include "chemcore/objects/mkSet.h"

class mkAdj;
class mkAlf;
class mkMolecule;
class mkPercep;
class mkVal;

class mkTautRegion {
public:
    // "[Db,Sb,Mig(,Chg)/Bd,EndPt]=[legend] Deloc bds = ...; Endpts= ...".
    std::string Describe() const;

    mkSet m_bsBonds;
    mkSet m_asEndPoints;
    mkSet m_asHEndPoints;
    mkSet m_asChargeEndPoints;
    mkSet m_asInner;
    mkSet m_asHBearing;
    mkSet m_asEndPointAtoms;
    int m_nMig = 0;
    int m_nChg = 0;
    int m_nSb = 0;
    int m_nDb = 0;
};

class mkTaut_Imp : public mkObject {
public:
    explicit mkTaut_Imp(mkMolecule& molecule);
    ~mkTaut_Imp() override;
    mkTaut_Imp(const mkTaut_Imp&) = delete;
    mkTaut_Imp& operator=(const mkTaut_Imp&) = delete;

    void Perceive();
    mkTautRegion* FindRegion(int bond);
    int FindRegionIndex(int bond) const;

    bool ShiftAnion(mkSet& anions, mkSet& candidates);
    bool ShiftCation(mkSet& cations, mkSet& candidates, mkSet& chargeEnds, const mkSet& special);
    bool ShiftHydrogen(const mkSet& acceptors, mkSet& candidates, mkSet& chargeEnds, const mkSet& special);
    bool IsAcceptorBond(int bond, int end, int sign);
    bool IsDonorEnd(int bond, int middle, int end, int sign);
    bool SearchLongRange(const mkSet& acceptors, mkSet& cations, mkSet& anions, mkSet& candidates,
                         mkSet& chargeEnds, const mkSet& special);

    mkMolecule* m_molecule;
    bool m_ownsMolecule = false;
    mkSet m_bsCyclicallyAlternating;
    mkSet m_bsInRegions;
    mkSet m_asTouched;
    std::vector<mkTautRegion> m_regions;
    bool m_perceived = false;
    std::int32_t m_stamp = 0;

private:
    friend class mkTautomerAnalysis;
    void Prepare();
    // A new region of the shift x -> m -> y through e1, e2; `charge` marks charge end points.
    void CreateRegion(int x, int e1, int m, int e2, int y, bool charge, bool innerMiddle = true);
    void MergeRegionsSharingBonds();
    void MergeRegionsSharingAtoms();
    void Finish();
    bool AcceptPath(const std::vector<int>& path, int sign, mkSet& chargeEnds, mkSet& cations, mkSet& anions,
                    const mkSet& special);
    bool SameRegion(int b1, int b2) const;
    int Charge(int atom) const;
    int Element(int atom) const;
    int HCount(int atom) const;
    int ImplicitH(int atom) const;
    int BondOrderSum(int atom) const;
    int Order(int bond) const;
    int OtherAtom(int bond, int atom) const;
    bool SpeciallyDelocalized(int bond);

    mkAdj* m_adj = nullptr;
    mkAlf* m_alf = nullptr;
    mkVal* m_val = nullptr;
    mkPercep* m_percep = nullptr;
    int m_nAtoms = 0;
    int m_nBonds = 0;
};

class mkTautomerAnalysis : public mkObject {
public:
    explicit mkTautomerAnalysis(mkMolecule& molecule);
    ~mkTautomerAnalysis() override;
    mkTautomerAnalysis(const mkTautomerAnalysis&) = delete;
    mkTautomerAnalysis& operator=(const mkTautomerAnalysis&) = delete;

    void Perceive();
    int GetStamp() const { return m_imp->m_stamp; }
    // The molecule's new owner after two molecules exchanged contents; an analysis of its own clone keeps it.
    void SetMolecule(mkMolecule* molecule);
    const std::vector<mkTautRegion>& GetRegions() const { return m_imp->m_regions; }
    mkSet& GetTautomericBonds(mkSet& out) const;
    bool IsTautomericBond(int bond) const;
    mkSet& GetEndPointBonds(mkSet& out) const;
    const mkSet& GetCyclicallyAlternating() const { return m_imp->m_bsCyclicallyAlternating; }
    mkTaut_Imp& Imp() { return *m_imp; }
    // The cyclically alternating bonds and the region lines on the core output.
    void Dump(int indent) const;

private:
    mkTaut_Imp* m_imp;
};
