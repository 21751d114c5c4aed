// The bond-order solver: gives the delocalised-order bonds of a molecule explicit single and double orders
// and sets the charges and radicals of their atoms, so that every atom takes one of the valence states its
// element allows and the assignment of each delocalised system scores best. It works in place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkSet.h"
#include "chemcore/objects/mkSetArray.h"
#include "hvutil/mkPerfectMatching.h"

class hvTimeout;
class mkAdj;
class mkAlf;
class mkMolecule;
class mkPercep;
class mkRingInfo;

// Mode bits.
inline constexpr std::int32_t kmkDekek_FailWithOne_FailWithAll = 0x1;
inline constexpr std::int32_t kmkDekek_RemoveMuBondingDelreps = 0x2;
inline constexpr std::int32_t kmkDekek_DoNotCreateCharges = 0x4;
inline constexpr std::int32_t kmkDekek_DoNotCreateRadicals = 0x8;
inline constexpr std::int32_t kmkDekek_ConfineChargesToHeteroatoms = 0x10;
inline constexpr std::int32_t kmkDekek_ConfineRadicalsToHeteroatoms = 0x20;
inline constexpr std::int32_t kmkDekek_FavorMultiplyBondedHetero = 0x40;
inline constexpr std::int32_t kmkDekek_DontDisfavorAntiaromatic = 0x80;
inline constexpr std::int32_t kmkDekek_MustBeFullyAlternating = 0x100;
inline constexpr std::int32_t kmkDekek_UseIncomingLabelH = 0x200;
inline constexpr std::int32_t kmkDekek_SpecifyHCount = 0x400;
// Every atom keeps the charge it has: the solver chooses bond orders only, and leaves unsolved a system
// that would need a charge moved.
inline constexpr std::int32_t kmkDekek_KeepChargesInPlace = 0x800;
inline constexpr std::int32_t kmkDekek_Default = 12;

struct mkDekekRequest {
    mkDekekRequest(mkMolecule& molecule, std::int32_t mode, hvTimeout* limit, bool keepPerception);

    mkMolecule* molecule;
    mkSet bonds; // the bonds the solver may touch; emptied when no system was solved
    std::int32_t mode;
    std::int32_t requiredHydrogens = 0;
    // Given a temporary molecule that carries each complete candidate assignment.
    std::function<void(mkMolecule&)> callback;
    std::uint8_t solved = 0;
    std::uint8_t failed = 0;
    hvTimeout* timeLimit;
    std::uint8_t timedOut = 0;
    std::uint8_t trace = 0;
    std::uint8_t keepPerception;
};

// Runs the solver; true when no system failed (at once when the bonds hold no delocalised-order bond).
bool mkDekekulize(mkDekekRequest& request);

// One entry of the process-wide valence-state table.
struct mkDekekState {
    std::int32_t element;
    std::int32_t charge;
    std::int32_t radical;
    std::int32_t first;
    std::int32_t second;
    std::int32_t external;
    std::int32_t electrons;
    std::uint32_t flags;
};

// Flags of a valence state.
inline constexpr std::uint32_t kmkDekekHasInternalSingleBond = 0x1;
inline constexpr std::uint32_t kmkDekekHasTwoInternalSingleBonds = 0x2;
inline constexpr std::uint32_t kmkDekekHasInternalDoubleBond = 0x4;
inline constexpr std::uint32_t kmkDekekHasTwoInternalDoubleBonds = 0x8;
inline constexpr std::uint32_t kmkDekekHasExternalBond = 0x10;
inline constexpr std::uint32_t kmkDekekDoesNotHaveExternalBond = 0x20;
inline constexpr std::uint32_t kmkDekekChargeNeutral = 0x100;
inline constexpr std::uint32_t kmkDekekChargePlus = 0x200;
inline constexpr std::uint32_t kmkDekekChargeMinus = 0x400;
inline constexpr std::uint32_t kmkDekekChargeNotMinus = 0x800;
inline constexpr std::uint32_t kmkDekekChargeNotPlus = 0x1000;
inline constexpr std::uint32_t kmkDekekHasRadical = 0x2000;
inline constexpr std::uint32_t kmkDekekDoesNotHaveRadical = 0x4000;

// The table, built on first use: entries sorted by element, then row; the range of an element's entries.
const std::vector<mkDekekState>& mkDekekStateTable();
// [first, end) of the element's entries; (-1, -1) without entries.
std::pair<int, int> mkDekekStateRange(int element);

class mkDekekSolver {
public:
    struct Action {
        int kind;
        int first;
        int second;
    };
    struct Solution {
        int actionIndex = -1;
        int pendingState = -1;
        int residualCharge = 0;
        int radicalBalance = 0;
        int residualHydrogens = 0;
        mkSet doubleBonds;
        mkSet singleBonds;
        mkSet positiveAtoms;
        mkSet negativeAtoms;
        mkSet radicalAtoms;
        int score = 0;
        std::vector<int> state;
    };

    explicit mkDekekSolver(mkDekekRequest& request);
    ~mkDekekSolver();
    mkDekekSolver(const mkDekekSolver&) = delete;
    mkDekekSolver& operator=(const mkDekekSolver&) = delete;

    bool Solve();
    // Prepares the walk over one system; false (an error in the holder) for an illegal external bond.
    bool SetupSystem(const mkSet& bonds, mkErr*& errors);
    bool Search();
    // Writes a solution into a molecule with the same numbering.
    void Apply(mkMolecule& molecule, const Solution& solution) const;
    std::string StateText(int state, bool withElement) const;

    const mkSet& GetCantHandle() const { return m_bsCantHandle; }
    const mkSet& GetBondsToSolve() const { return m_bondsToSolve; }
    const std::vector<Action>& GetActions() const { return m_actions; }
    const Solution& GetCurrent() const { return m_current; }
    int GetScore() const { return m_current.score; }
    int GetPassCount() const { return m_passCounter; }

private:
    struct QueueEntry {
        int cost;
        Solution solution;
    };

    bool SearchPass(std::uint32_t mask);
    enum class PassShape { kOpen, kOneStateEach, kNoAssignment };
    PassShape ShapeOfPass();
    int BestScoreOfPass();
    bool RefusedAtTheEnd() const;
    using Below = PassShape;
    Below ShapeBelow();
    int EndsOf(int atom, int state, bool& bounded) const;
    bool MatchRemaining(const std::vector<int>& more);
    bool DecideInMatching(int bond, int order);
    void UndoInMatching();
    bool Step();
    bool ChooseAtomState(int atom);
    bool AssignBond(int bond, int atom);
    bool SetBondOrder(int bond, int order);
    std::uint32_t RequiredMask(int atom) const;
    std::vector<int> CandidateStates(int atom, std::uint32_t mask) const;
    std::vector<int> StatesOf(int atom, std::uint32_t mask, bool noHydrogensLeft) const;
    std::vector<int> StatesEverOffered(int atom) const;
    int StateCost(int atom, int state) const;
    int Score();
    void MakeRingTerms();
    int RingScore(const std::vector<int>& atoms) const;
    void UpdateTimeState();
    void AssignState(int atom, int state);
    void UnassignState(int atom);
    void Offer(int cost, const Solution& solution);
    int ValenceUsed(int atom) const;
    int AssignedOfAtom(int atom, const mkSet& bonds) const;
    void AppendBond(int previousBond, int bond);
    int ChooseNextBond(const mkSet& candidates) const;
    void TraceActions() const;
    void TraceScore();

    mkSet m_completedAtoms;
    mkSet m_walkedBonds;
    mkDekekRequest* m_request;
    int m_timeState = 2;
    std::int32_t m_mode;
    mkSet m_bondsToSolve;
    mkSet m_bsCantHandle;
    bool m_disfavorAntiaromatic;
    bool m_favorMultiplyBondedHetero;
    std::vector<int> m_pathFrom, m_pathBond, m_pathTo;
    std::vector<Action> m_actions;
    mkSet m_systemBonds, m_systemAtoms;
    mkSet m_acylCarbons, m_acylBonds;
    mkSet m_systemHetero;
    std::vector<QueueEntry> m_queue;
    Solution m_current;
    Solution m_best;
    std::vector<int> m_systemDegree;
    std::vector<int> m_extSBO;
    std::vector<int> m_hRole;
    int m_pathLength = 0;
    mkSetArray m_ringClusters;
    struct RingTerm {
        int weight;
        std::vector<int> atoms;
    };
    std::vector<RingTerm> m_ringTerms; // what the score sums over the rings, made on first use
    bool m_ringTermsMade = false;
    std::vector<int> m_pathPosition;
    std::vector<bool> m_checkTerminal;
    int m_requiredCharge = 0;
    int m_requiredRadicals = 0;
    std::uint32_t m_effectiveFlags = 0;
    std::int64_t m_lastPassMask = -1;
    int m_passCounter = 0;
    mkSet m_terminalAtoms;
    mkSet m_frontier;
    // A pass in which every atom has one valence state to take: the matching of the atoms whose state has a
    // double bond keeps the search out of branches without a complete assignment, and the first complete
    // assignment ends the pass. In other passes the matching only tells beforehand whether any can exist.
    bool m_oneStateEach = false;
    bool m_passDone = false;
    // No later assignment of the pass can score above the best kept: it ends.
    bool m_passFinished = false;
    int m_passBound = 0;
    mkPerfectMatching m_matching;
    bool m_twinned = false;
    std::vector<int> m_chooseAction; // per atom, the index of the action that chooses its state
    std::vector<int> m_chooseOrder;  // the system atoms by that index

    mkMolecule* m_mol;
    mkPercep* m_percep;
    std::unique_ptr<mkPercep> m_ownPercep;
    mkRingInfo* m_rings;
    mkAlf* m_alf;
    mkAdj* m_adj;
    int m_nAtoms, m_nBonds;
};
