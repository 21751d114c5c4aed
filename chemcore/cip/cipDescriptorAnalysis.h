// Stereo descriptors by the sequence rules: every atom of a core molecule gets R, S, r or s and every
// double bond E or Z from the configuration the drawing shows, ranked with one hierarchical digraph per
// candidate centre. The whole analysis runs in the constructor under a one-second limit on the tick count;
// what is not decided by then reads as an empty text and reports itself undecided.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "chemcore/objects/mkSet.h"

class hierarchicalDigraph;
class hvTimeout;
class mkMolecule;
class mkStereo_sp2;
class mkAdj;
class mkVal;
class mkRingInfo;
class mkGraphicalStereo;

// Atom descriptor codes.
inline constexpr int kcipUndetermined = 0;
inline constexpr int kcipNone = 1;
inline constexpr int kcipR = 2;
inline constexpr int kcipS = 3;
inline constexpr int kcipLowerR = 4;
inline constexpr int kcipLowerS = 5;
// A stereocentre without a configuration given (its ligands' two orders), found only when the mode is not 0.
inline constexpr int kcipOpenEven = 6;
inline constexpr int kcipOpenOdd = 7;
// Bond descriptor codes.
inline constexpr int kcipE = 2;
inline constexpr int kcipZ = 3;
inline constexpr int kcipSmallRingZ = 6;
// A double bond whose ends are ranked only by R before S (pseudo-asymmetric).
inline constexpr int kcipLowerE = 7;
inline constexpr int kcipLowerZ = 8;
// How a bond duplicates its atoms in the digraph: by its stored order; as a double or a single bond that
// every Kekule form of its delocalised system shares; or as part of the system, whose atoms each get one
// duplicate weighing the mean of their partners in it.
inline constexpr int kcipDuplicateAsStored = 0;
inline constexpr int kcipDuplicateDouble = 1;
inline constexpr int kcipDuplicateSingle = 2;
inline constexpr int kcipDuplicateAveraged = 3;

class cipDescriptorAnalysis {
public:
    cipDescriptorAnalysis(mkMolecule* molecule, int mode = 0, bool undeterminedIsStereo = false,
                          bool skipSmallRingBonds = false);
    ~cipDescriptorAnalysis();
    cipDescriptorAnalysis(const cipDescriptorAnalysis&) = delete;
    cipDescriptorAnalysis& operator=(const cipDescriptorAnalysis&) = delete;

    // "(R)", "(S)", "(r)", "(s)" for a centre; "(M)", "(P)", "(m)", "(p)" for an axis described through
    // the atom.
    std::string GetAtomDescriptorText(int atom) const;
    // "(E)", "(Z)", or "(e)", "(z)" for a double bond whose ends are ranked only by R before S.
    std::string GetBondDescriptorText(int bond) const;
    int GetAtomCode(int atom) const;
    // The atom stands for a chirality axis: its code's R and S read as M and P.
    bool IsAxialUnit(int atom) const;
    int GetBondCode(int bond) const;
    int GetBondParity(int bond) const;
    mkStereo_sp2* GetBondModel(int bond) const;
    int GetBondEnd1(int bond) const;
    int GetBondEnd2(int bond) const;
    const std::vector<int>* GetLigandAtoms(int atom) const;
    const std::vector<int>* GetLigandBonds(int atom) const;
    hierarchicalDigraph* GetDigraph(int atom);
    int GetDecisionLevel(int atom);
    bool HasUndetermined() const;
    // True when the analysis stopped before it was complete (time limit or size of the digraphs).
    bool IsIncomplete() const { return m_incomplete; }
    // True when the analysis stopped before deciding the atom's (the bond's) descriptor: its empty text
    // then means "not known", not "no descriptor".
    bool IsAtomUndecided(int atom) const { return m_incomplete && GetAtomCode(atom) == kcipUndetermined; }
    bool IsBondUndecided(int bond) const { return m_incomplete && GetBondCode(bond) == kcipUndetermined; }

    // The comparison memo: a result and the rule level it was found at.
    bool FindComparison(int serialA, int serialB, int& result, int& level) const;
    void StoreComparison(int serialA, int serialB, int result, int level);

    void ApplyRuleLevel(int level);
    int DecideAtomDescriptor(hierarchicalDigraph* digraph);
    int DecideBondDescriptor(int bond);
    void PrepareCandidates(bool allCandidates);
    bool DropStereoIndependent();
    void DropFinal();

    // Counts a comparison decided by R before S (the last rule) and returns its result.
    int CountRule5Decision(int result) {
        ++m_rule5Decisions;
        return result;
    }

    // What the digraphs read.
    int NextSerial() { return m_nextSerial++; }
    int GetExtraHydrogens(int atom) const;
    bool IsDelocalized(int bond) const { return m_delocalized.IsMember(bond); }
    // One of the kcipDuplicate kinds.
    int DuplicateKind(int bond) const;
    int ExplicitValence(int atom) const;
    int ImplicitHydrogens(int atom) const;
    int NeighbourCount(int atom) const;
    // The atom's neighbours and the bonds to them, in connection-table order.
    void NeighbourList(int atom, std::vector<int>& atoms, std::vector<int>& bonds) const;
    int FindBond(int a, int b) const;
    // The size of the smallest ring through the bond when it has fewer than eight atoms, else 0.
    int SmallRingThrough(int bond) const;
    bool IsRingAtom(int atom) const;
    bool ShareRing(int a, int b) const;
    int GetAtomParity(int atom) const;
    // Whether growth must stop: the time is up or the digraphs have grown too large.
    bool GrowthExhausted();
    // Throws hvTimer::Timeout when the time is up or growth stopped early.
    void CheckTime();

    mkMolecule* m_molecule;
    std::int32_t m_mode;
    bool m_undeterminedIsStereo;
    std::int32_t m_ruleLevel = 1;
    std::vector<std::int32_t> m_atomCodes;
    std::vector<std::int32_t> m_bondCodes;
    std::vector<hierarchicalDigraph*> m_digraphs;
    std::vector<std::int32_t> m_extraHydrogens;
    std::vector<std::int32_t> m_atomParity;
    std::vector<std::int32_t> m_bondParity;
    std::vector<std::vector<std::int32_t>> m_ligandAtoms;
    std::vector<std::vector<std::int32_t>> m_ligandBonds;
    std::vector<bool> m_axial;
    std::vector<mkStereo_sp2*> m_bondModels;
    std::vector<std::int32_t> m_bondEnd1;
    std::vector<std::int32_t> m_bondEnd2;
    std::unordered_map<std::uint64_t, std::pair<std::int32_t, std::int32_t>> m_comparisons;
    std::int32_t m_nextSerial = 1;
    std::unique_ptr<hvTimeout> m_timeLimit;

    // Kept with the analysis so that an analysis that ended early leaves nothing behind for the next one.
    std::uint32_t m_depthLimit = 3;
    bool m_rerootGuard = false;
    std::uint32_t m_auxCalls = 0;
    // Comparisons decided by R before S since the current decision began.
    int m_rule5Decisions = 0;

    // Digraph nodes made so far and the most one analysis makes.
    static constexpr std::int32_t kMaxNodes = 400000;
    std::int32_t m_serialLimit = kMaxNodes;

private:
    void Run(bool skipSmallRingBonds);
    void DropDigraph(int atom);
    void DeepenTruncatedTies();
    // Sorts the bonds of the delocalised systems into the duplicate kinds, the same for a system stored
    // aromatic and for each of its Kekule forms.
    void ArrangeDelocalizedDuplicates();
    // A centre (or a double bond at the atom) whose digraph cannot be grown deep enough to rank it.
    void Unresolvable(int atom);

    mkAdj* m_adj = nullptr;
    mkVal* m_val = nullptr;
    mkRingInfo* m_rings = nullptr;
    mkGraphicalStereo* m_graphical = nullptr;
    mkSet m_delocalized;
    std::vector<std::int8_t> m_duplicateKinds;
    bool m_incomplete = false;
    bool m_exhausted = false;
};
