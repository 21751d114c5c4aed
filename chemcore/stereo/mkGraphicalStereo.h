// The stereo analyses a core molecule carries: per atom and per bond one stereo value (0 incapable, 1 and 2
// the parities, 3 unspecified, 4 unperceived) and the reader that set it. The graphical analysis reads what
// the drawing shows (wedges and hashes, ring and Fischer projections, double-bond geometry, cumulenes,
// hindered biaryl axes) and then lets stereo stored outside the drawing override the drawn values.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "chemcore/objects/mkObject.h"
#include "chemcore/objects/mkSet.h"

class mkAdj;
class mkAlf;
class mkMolecule;
class mkPercep;
class mkRingInfo;
class mkRingTransit_WithAngles;
class mkStereo_Base;
class mkStereoModel_Dbd;
class mkStereoModel_Tet;

// Stereo values (mkStereoValue).
inline constexpr int kmkStereoIncapable = 0;
inline constexpr int kmkStereoP1 = 1;
inline constexpr int kmkStereoP2 = 2;
inline constexpr int kmkStereoUnspecified = 3;
inline constexpr int kmkStereoUnperceived = 4;

// Stereo sources (mkStereoSource).
inline constexpr int kmkSourceNone = 0;
inline constexpr int kmkSourceStereoBonds = 2;
inline constexpr int kmkSourceHaworth = 3;
inline constexpr int kmkSourceChair = 4;
inline constexpr int kmkSourceFischer = 5;
inline constexpr int kmkSourceCumulene = 6;
inline constexpr int kmkSourceHinderedBiaryl = 7;
inline constexpr int kmkSourceDoubleBond = 8;

// The table of one object kind inside an analysis.
class mkStereoTable {
public:
    explicit mkStereoTable(int count = 0);

    // Ignored for an index outside the table.
    void SetValue(int index, int value, int source);
    void MarkIncapable(int index);
    // Fills the four sets from the values (they are expected to be empty).
    void RebuildSets();
    // 4 (value) and 0 (source) for an index outside the table.
    int GetValue(int index) const;
    int GetSource(int index) const;
    int Size() const { return static_cast<int>(m_values.size()); }

    std::vector<std::int32_t> m_values;
    std::vector<std::int32_t> m_sources;
    mkSet m_bsDefined;     // P1, P2 or unperceived
    mkSet m_bsUnspecified; // unspecified
    mkSet m_bsCapable;     // not incapable
    mkSet m_bsIncapable;   // incapable
};

class mkCommonStereoAnalysis_Interface : public mkObject {
public:
    mkCommonStereoAnalysis_Interface(int atoms, int bonds);
    mkCommonStereoAnalysis_Interface(const mkCommonStereoAnalysis_Interface& other);
    mkCommonStereoAnalysis_Interface& operator=(const mkCommonStereoAnalysis_Interface&) = delete;
    ~mkCommonStereoAnalysis_Interface() override;

    mkStereoTable m_atoms;
    mkStereoTable m_bonds;
    std::uint32_t m_nAtoms;
    std::uint32_t m_nBonds;
};

// One hindered biaryl axis.
struct mkAxisRecord {
    std::int32_t axisBond = -1;
    std::int32_t rings[2] = {-1, -1}; // per side the first ring holding both ring neighbours
    std::int32_t atoms[2] = {-1, -1}; // the axis atoms (first and second atom of the bond)
    // The two ring neighbours of the first axis atom, then the two of the second, and the ortho substituent
    // beyond each (-1 when that ring neighbour carries none).
    std::int32_t ringNeighbours[4] = {-1, -1, -1, -1};
    std::int32_t orthoSubstituents[4] = {-1, -1, -1, -1};
    mkSet bonds;      // the neighbour bonds of the axis and the bonds to the ortho substituents
    mkSet otherBonds; // sized to the bond count, empty
};

class mkGraphicalStereo : public mkCommonStereoAnalysis_Interface {
public:
    // Runs every reader over the molecule (the delocalisation perception may be null).
    mkGraphicalStereo(mkMolecule& molecule, mkPercep* percep);
    ~mkGraphicalStereo() override;

    mkSet GetStereoAtoms() const;
    mkSet GetStereoBonds() const;
    mkSet GetFalseCenterAtoms() const;
    // The atoms whose stereo the drawing defines (P1, P2 or unperceived), false centres left out.
    mkSet GetDefinedAtoms() const;
    mkSet GetFalseCenterBonds() const;
    int GetAtomValue(int atom) const;
    int GetBondValue(int bond) const;
    // Membership of one atom or bond in the sets above, without building them (they are asked for every
    // centre and bond the symmetry perception models).
    bool IsStereoAtom(int atom) const {
        return m_atoms.m_bsDefined.IsMember(atom) || m_atoms.m_bsUnspecified.IsMember(atom);
    }
    bool IsStereoBond(int bond) const {
        return m_bonds.m_bsDefined.IsMember(bond) || m_bonds.m_bsUnspecified.IsMember(bond);
    }
    bool IsFalseCenterAtom(int atom) const {
        return m_bsFalseCenterAtoms.IsMember(atom) && IsStereoAtom(atom);
    }
    bool IsFalseCenterBond(int bond) const {
        return (m_bsFalseCenterBonds.IsMember(bond) && IsStereoBond(bond)) ||
               m_bsNonStereogenicDoubleBonds.IsMember(bond);
    }
    bool IsNonStereoAtom(int atom) const { return atom >= 0 && atom < m_atoms.Size() && !IsStereoAtom(atom); }
    bool IsNonStereoBond(int bond) const { return bond >= 0 && bond < m_bonds.Size() && !IsStereoBond(bond); }
    int GetAtomSource(int atom) const { return m_atoms.GetSource(atom); }
    bool IsAxialCenter(int atom) const;
    mkSet GetUnspecifiedAtoms() const;
    mkSet GetNonStereoAtoms() const;
    mkSet GetNonStereoBonds() const;
    mkSet GetIncapableAtoms() const;
    mkSet GetIncapableBonds() const;
    // The record of an axis bond, which must be in m_bsAxisBonds.
    const mkAxisRecord& GetAxis(int bond) const;
    // 0, or 13 (cis) / 14 (trans) for two ligands on different ends of a double bond of value 1 or 2.
    int GetDoubleBondRelation(int bond, int ligandA, int ligandB) const;

    // Tells the analysis its molecule moved (the molecule's contents were exchanged).
    void Rebind(mkMolecule* molecule);
    // The ring walk with angles of a ring, built on first request; null for a ring number outside the list.
    mkRingTransit_WithAngles* GetRingTransit(int ring);

    // The readers, in the order the constructor runs them.
    void PerceiveTetrahedralCenters();
    void ReadWithoutWideEnds(const mkSet& bonds);
    void ReadAgain(mkMolecule& copy, const mkSet& atoms);
    void PerceiveDoubleBonds();
    void PerceiveAxes();
    void ReadHaworthProjections();
    void ReadChairProjections();
    void ReadFischerProjections();
    bool StoreTetrahedralModel(mkStereoModel_Tet& model);
    bool StoreDoubleBondModel(mkStereoModel_Dbd& model, bool cumulene);
    bool HasStereogenicEnds(mkStereoModel_Dbd& model);
    // 0 when p and q are not bonded or the bond has no mark; 1 when q lies towards the viewer seen from p,
    // 2 when away, 3 for an Either mark.
    int GetBondStereoEnd(int p, int q) const;

    std::vector<std::int32_t> m_graphicalAtomValues;
    mkSet m_bsMarkedBonds;
    mkSet m_bsWedgeBonds;
    mkSet m_bsEitherBonds;
    mkSet m_bsWedgeOriginAtoms;
    mkSet m_bsFalseCenterAtoms;
    mkSet m_bsAmbiguousAtoms;
    mkSet m_bsReversedHashBonds;
    std::vector<std::unique_ptr<mkRingTransit_WithAngles>> m_ringTransits;
    std::vector<std::int32_t> m_doubleBondGeometry;
    std::vector<std::int32_t> m_graphicalBondValues;
    mkSet m_bsFalseCenterBonds;
    mkSet m_bsAmbiguousBonds;
    mkSet m_bsAcuteSubstituentBonds;
    mkSet m_bsCollinearSubstituentBonds;
    mkSet m_bsGeminalCollinearBonds;
    mkSet m_bsNonStereogenicDoubleBonds;
    mkSet m_bsAxisBonds;
    std::map<std::int32_t, mkAxisRecord> m_axes;
    std::vector<mkSet> m_cumuleneChains;
    mkMolecule* m_pMolecule;
    mkAdj* m_pAdj = nullptr;
    mkAlf* m_pAlf = nullptr;
    mkPercep* m_pPercep;
    mkRingInfo* m_pRingInfo = nullptr;
    std::int32_t m_nAtomsCopy;
    std::int32_t m_nBondsCopy;

    // The delocalised bonds, the found delocalised bonds and the rings made of them, taken once.
    mkSet m_delocalizedBonds;
    mkSet m_perceivedDelocalizedBonds;
    mkSet m_delocalizedRings;

private:
    void ApplyNonGraphicalStereo();
    void LogWarning(const mkStereo_Base& model) const;
    // Reads one ring as a chair from the drawing's coordinates (a mirrored copy inverts what it finds).
    void ReadChairRing(int ring, mkMolecule& drawing, mkRingTransit_WithAngles& walk, bool mirrored);
    // The drawing mirrored in x, made when a chair of the mirrored outline needs it.
    std::unique_ptr<mkMolecule> m_chairMirror;
    // Average bond length for the Haworth reader, computed on first need.
    double m_averageBondLength = -1.0;
};
