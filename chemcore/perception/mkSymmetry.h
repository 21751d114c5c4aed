// Topological symmetry of a core molecule: atoms that no property, connection or stereo arrangement taken
// into account tells apart share a symmetry class. The equivalence modes choose the properties that do not
// count, the level (12, 13 or 14) the variant of the algorithm. On the way it decides which candidate
// stereo elements are not stereogenic and it gives the discrete partition of the canonical numbering.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "chemcore/objects/mkObject.h"
#include "chemcore/objects/mkSet.h"
#include "chemcore/objects/mkSetArray.h"
#include "chemcore/perception/mkStereoView.h"
#include "chemcore/perception/mkSymmPartition.h"

class mkAdj;
class mkAtom;
class mkAlf;
class mkMolecule;
class mkPercep;
class mkRingInfo;
class mkVal;

// Equivalence modes.
inline constexpr std::int32_t kmkEquivNone = 0x0;
inline constexpr std::int32_t kmkEquivAtomType = 0x1;
inline constexpr std::int32_t kmkEquivCharge = 0x2;
inline constexpr std::int32_t kmkEquivRadical = 0x4;
inline constexpr std::int32_t kmkEquivIsotopy = 0x8;
inline constexpr std::int32_t kmkEquivAtomStereo = 0x10;
inline constexpr std::int32_t kmkEquivRNumber = 0x20;
inline constexpr std::int32_t kmkEquivNoDegree = 0x100;
inline constexpr std::int32_t kmkEquivBondType = 0x200;
inline constexpr std::int32_t kmkEquivBondStereo = 0x400;
inline constexpr std::int32_t kmkEquivRingRTD = 0x800;
inline constexpr std::int32_t kmkEquivGenerics = 0x1000;
inline constexpr std::int32_t kmkEquivUnspecifiedDbd = 0x2000;
inline constexpr std::int32_t kmkEquivUnspecifiedNonEquivTet = 0x4000;
inline constexpr std::int32_t kmkEquivConstraints = 0x8000;
inline constexpr std::int32_t kmkEquivTautomeric = 0x10000;
inline constexpr std::int32_t kmkEquivReactionCenters = 0x20000;
inline constexpr std::int32_t kmkEquivReduced = 0x41E;

// Free functions of the invariants, also used by the reaction atom mapper.
int mkMassDifference(const mkAtom& atom);
void mkAtomInvariants32(mkMolecule& molecule, std::int32_t modes, std::vector<std::int32_t>& out,
                        const mkSet* atoms, const mkSet* bonds, std::uint16_t level);
void mkAtomInvariants64(mkMolecule& molecule, std::int32_t modes, std::vector<std::uint64_t>& out,
                        const mkSet* atoms, const mkSet* bonds, std::uint16_t level, int marks);
void mkBondOrderBits(mkMolecule& molecule, std::vector<std::uint8_t>& out, int kind, const mkSet* bonds);
std::uint8_t mkBondOrderBitsOf(mkMolecule& molecule, int bond, int kind);
void mkAtomElementCodes(mkMolecule& molecule, std::vector<std::int32_t>* out1,
                        std::vector<std::int32_t>* out2);

class mkSymm_Imp;

// One candidate centre as the current partition sees it.
class mkSymmCentre {
public:
    mkSymmCentre(mkSymm_Imp& owner, int atom, bool normalize);
    void LoadLigands();
    void Normalize();
    void ApplyMarks();
    int LigandClass(int slot) const;

    std::int32_t m_atom;
    std::int32_t m_ligands[4] = {-1, -1, -1, -1};
    mkSymm_Imp* m_owner;
    std::int32_t m_ligandCount = 0;
    std::int32_t m_ties = -1;
    bool m_tied = false;

private:
    void Exchange(int a, int b) { std::swap(m_ligands[a], m_ligands[b]); }
};

class mkSymm_Imp : public mkObject {
public:
    mkSymm_Imp(mkMolecule* molecule, std::int32_t modes, const mkSet* atoms, const mkSet* bonds,
               std::uint16_t level, const std::vector<mkSetArray>* atomGroups,
               const std::vector<mkSetArray>* bondGroups);
    ~mkSymm_Imp() override;
    mkSymm_Imp(const mkSymm_Imp&) = delete;
    mkSymm_Imp& operator=(const mkSymm_Imp&) = delete;

    void RunStages(bool stopEarly);
    void GetCanonicalPartition(mkSymmPartition& out);
    // Every discrete partition the tie-break can reach, trying each member of each chosen cell; empty when
    // there would be more than `limit`. Untracked, every refinement reads every cell (the reference the
    // tracked refinements agree with).
    void GetTieBreakLeaves(std::vector<mkSymmPartition>& leaves, std::size_t limit, bool tracked = true);

    // Invariant stages.
    void SelectSubsets(const mkSet& atoms, const mkSet& bonds);
    void CollectGroups();
    void BuildInitialPartition();
    void BuildNeighborTable();
    // Stereo stages.
    void SelectStereoCandidates();
    void RefineWithCentres(mkSet& centres, bool keepMarks, bool roundsOnly);
    void MarkDoubleBondStereo();
    bool TestUnspecifiedDoubleBonds(mkSet& paired);
    void BuildPartnerValues(const mkSet& bonds, int excluded, const mkSet& paired,
                            std::vector<std::int32_t>& values);
    // Tests one centre: refines with the other centres of `pending` and marks it not stereogenic when its
    // ligands stay tied. False when the centre was not tied, and nothing was refined.
    bool TestCentre(int atom, const mkSet& pending);
    // Every centre of m_asCentresToTest through TestCentre, each from the saved partition (the first from
    // the partition at hand).
    void TestCentres();
    void TestPendingDoubleBonds(const std::vector<std::int32_t>& values);
    void SplitByPartners(const std::vector<std::int32_t>& values);
    bool ApplyResolvedCentres(mkSet& centres);
    void ClearCentreMarks(int atom);
    void DoubleBondEnds(int bond, const std::vector<std::int32_t>& classes, bool wantSymmetry,
                        bool equivalent[2], bool& symmetric, int first[2], int second[2]);
    bool SetCrossEdgeCodes(int bond, const int first[2], const int second[2]);
    void RemoveCrossEdges(int bond);
    mkSet GetTautomericBondsForLevel();
    // Final classes.
    void BuildClasses();

    mkMolecule* m_molecule;
    bool m_perceived = false;
    std::int32_t m_modes;
    std::uint16_t m_level;
    mkSet m_asClassed;
    // The members of the classes of two or more atoms (numbered first), class after class: class c's are
    // m_classMembers from index m_classStart[c] up to, not including, m_classStart[c + 1].
    std::vector<std::int32_t> m_classMembers;
    std::vector<std::int32_t> m_classStart{0};
    mkSet m_bsNonStereo;
    mkSet m_asNonStereo;
    mkSet m_asAtoms;
    mkSet m_bsBonds;
    mkSet m_asLoneH;
    std::vector<mkSetArray> m_atomGroupsArg;
    std::vector<mkSetArray> m_bondGroupsArg;
    std::vector<std::int32_t> m_symmetryClass;
    mkSymmPartition m_partition;
    mkSymmPartition m_savedPartition;
    mkSet m_atomsArg;
    mkSet m_bondsArg;
    bool m_noSubsetGiven;
    mkSet m_bsOrderIgnored;
    mkSet m_asCentreCandidates;
    mkSet m_bsDbCandidates;
    mkSet m_bsAromaticForLevel;
    bool m_signedOrder;
    bool m_useRingSignatures = false;
    std::vector<std::int32_t> m_atomList;
    mkSet m_bsDbPending;
    mkSet m_bsDbUnspecified;
    mkSet m_asCentresPending;
    mkSet m_asCentresToTest;
    std::unique_ptr<mkSymmRefiner> m_refiner;
    mkAdj* m_adj;
    mkVal* m_val;
    mkAlf* m_alf;
    mkPercep* m_percep;
    mkRingInfo* m_rings;
    std::unique_ptr<mkStereoView> m_stereo;
    std::int32_t m_atomCount;
    std::int32_t m_bondCount;
    mkSymmNeighborTable m_neighbors;
    // The state before the last stage picked one member of each cell of partner-marked atoms (an order-
    // dependent pick): the canonical tie-break starts from here, with the marked atoms as a plain split.
    mkSymmPartition m_unpickedPartition;
    mkSymmNeighborTable m_unpickedNeighbors;
    mkSet m_unpickedCentres;
    mkSet m_asPartnerMarked;

    // The centre's model from the stereo analysis (its ligands, attach atoms, descriptor and kind) and the
    // number of its neighbours in m_asAtoms; both are read for every centre in every refinement and do not
    // change during a perception, so each is made once. False when the atom has no model.
    bool CentreModelOf(int atom, mkStereoViewCentre& out);
    int LigandCount(int atom);

private:
    struct CachedCentre {
        std::int8_t state = 0; // 0 not made, 1 made, -1 no model
        mkStereoViewCentre model;
        std::int32_t ligandCount = -1;
    };
    std::vector<CachedCentre> m_centreCache;
    // After GetCanonicalPartition, until the next operation: a lower bound on the leaves GetTieBreakLeaves
    // would find (its path, plus one for every other member of each cell it split); 0 when unknown.
    std::size_t m_pathLeaves = 0;
    // The working partition of TestCentres' refinements of one piece.
    mkSymmPartition m_piecePartition;
    CachedCentre& CacheOf(int atom);
    // The start of the tie-break: the partition and centres it begins from (the guards of the caller put
    // the working state back).
    mkSet StartTieBreak();
    // The cell the tie-break splits next: the largest, the last of equal ones; -1 when discrete.
    int TieBreakCell(int& start, int& size);
    // The double-bond model's ligands in `m_asAtoms`, one set per end, atoms in both removed from both.
    void DoubleBondLigandSets(int bond, mkSet& e1, mkSet& e2);
};

class mkSymmetry : public mkObject {
public:
    mkSymmetry(mkMolecule* molecule, const std::int32_t* modes, const mkSet* atoms, const mkSet* bonds,
               std::uint16_t level, const std::vector<mkSetArray>* atomGroups,
               const std::vector<mkSetArray>* bondGroups);
    ~mkSymmetry() override;
    mkSymmetry(const mkSymmetry&) = delete;
    mkSymmetry& operator=(const mkSymmetry&) = delete;

    // Runs the perception once; false (the exception swallowed) when a stage failed.
    bool Perceive(bool stopEarly);
    // True after a perception that completed; a failed one leaves the classes unknown.
    bool IsPerceived() const { return m_imp->m_perceived; }
    mkSet& GetAtoms() { return m_imp->m_asAtoms; }
    mkSet& GetBonds() { return m_imp->m_bsBonds; }
    int GetModes() const { return m_imp->m_modes; }
    std::uint16_t GetLevel() const { return m_imp->m_level; }
    mkMolecule* GetMolecule() const { return m_imp->m_molecule; }
    int GetAtomClass(int atom) const;
    void GetAtomClassMembers(mkSet& out, int atom) const;
    mkSet& GetNonStereoAtoms() { return m_imp->m_asNonStereo; }
    mkSet& GetNonStereoBonds() { return m_imp->m_bsNonStereo; }
    void GetCanonicalPartition(mkSymmPartition& out) { m_imp->GetCanonicalPartition(out); }
    void GetTieBreakLeaves(std::vector<mkSymmPartition>& leaves, std::size_t limit, bool tracked = true) {
        m_imp->GetTieBreakLeaves(leaves, limit, tracked);
    }
    void SetMolecule(mkMolecule* molecule) { m_imp->m_molecule = molecule; }
    mkSymm_Imp& Imp() { return *m_imp; }

private:
    mkSymm_Imp* m_imp;
};
