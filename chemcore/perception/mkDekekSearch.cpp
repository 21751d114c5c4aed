// The search layer of the bond-order solver: the process-wide valence-state table, the depth-first walk of
// the action list with its queue of up to 20 alternatives, the passes with stricter or looser rules, the
// costs of states and the score of complete assignments.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "chemcore/mapper/hvTimeout.h"
#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkOutput.h"
#include "chemcore/perception/mkDekek.h"
#include "chemcore/perception/mkPercep.h"
#include "chemcore/perception/mkRingInfo.h"

namespace {

struct Row {
    int charge, radical, first, second, external, electrons;
};

constexpr Row kRows[] = {
    {0, 0, 1, 1, 0, 2},  {0, 0, 1, 1, 1, 0},  {0, 0, 1, 1, 1, 2}, {0, 0, 1, 1, 2, 0}, {0, 0, 1, 1, 3, 1},
    {0, 0, 1, 2, 3, 1},  {0, 0, 1, 2, 5, 1},  {0, 0, 1, 2, 0, 1}, {0, 0, 1, 2, 1, 1}, {0, 0, 1, 2, 2, 1},
    {0, 0, 1, 2, 4, 1},  {0, 0, 2, 2, 0, 2},  {0, 1, 1, 1, 1, 1}, {0, 1, 1, 2, 0, 1}, {-1, 0, 1, 1, 0, 2},
    {-1, 0, 1, 1, 1, 1}, {-1, 0, 1, 2, 1, 1}, {1, 0, 1, 1, 0, 2}, {1, 0, 1, 1, 1, 0}, {1, 0, 1, 1, 1, 2},
    {1, 0, 1, 2, 0, 1},  {1, 0, 1, 2, 1, 1},  {1, 1, 1, 1, 1, 1},
};

constexpr int kMaxElement = 110;
constexpr std::size_t kQueueLimit = 20;
constexpr int kRefusedCost = 10000;
constexpr int kNoScore = -10000000;

struct Table {
    std::vector<mkDekekState> states;
    std::vector<std::pair<int, int>> ranges; // per element 0..110
};

std::uint32_t FlagsOf(const Row& r) {
    std::uint32_t f = 0;
    if (r.first == 1) f |= kmkDekekHasInternalSingleBond;
    if (r.first == 1 && r.second == 1) f |= kmkDekekHasTwoInternalSingleBonds;
    if (r.first == 2 || r.second == 2) f |= kmkDekekHasInternalDoubleBond;
    if (r.first == 2 && r.second == 2) f |= kmkDekekHasTwoInternalDoubleBonds;
    f |= r.external != 0 ? kmkDekekHasExternalBond : kmkDekekDoesNotHaveExternalBond;
    if (r.charge == 0) f |= kmkDekekChargeNeutral;
    if (r.charge == 1) f |= kmkDekekChargePlus;
    if (r.charge == -1) f |= kmkDekekChargeMinus;
    if (r.charge >= 0) f |= kmkDekekChargeNotMinus;
    if (r.charge <= 0) f |= kmkDekekChargeNotPlus;
    f |= r.radical ? kmkDekekHasRadical : kmkDekekDoesNotHaveRadical;
    return f;
}

const Table& TheTable() {
    static const Table table = [] {
        using Pair = std::pair<int, int>; // element, row
        std::vector<Pair> pairs;
        auto add = [&](int element, std::initializer_list<int> rows) {
            for (int r : rows)
                pairs.emplace_back(element, r);
        };
        add(5, {1, 7, 16});
        add(6, {3, 8, 12, 15, 18});
        add(7, {2, 7, 14, 21, 22});
        add(8, {0, 19, 20});
        add(9, {17});
        add(17, {2, 5, 6, 9, 10, 20});
        std::vector<std::pair<int, int>> ranges(kMaxElement + 1, {-1, -1});
        auto record = [&] {
            std::sort(pairs.begin(), pairs.end());
            std::fill(ranges.begin(), ranges.end(), std::pair<int, int>{-1, -1});
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                auto& range = ranges[static_cast<std::size_t>(pairs[i].first)];
                if (range.first < 0) range.first = static_cast<int>(i);
                range.second = static_cast<int>(i) + 1;
            }
        };
        record();
        const std::pair<int, int> copies[] = {{14, 6},  {32, 6}, {50, 6}, {82, 6}, {16, 8}, {35, 17},
                                              {53, 35}, {15, 7}, {33, 7}, {34, 8}, {52, 8}, {84, 8},
                                              {13, 5},  {31, 5}, {49, 5}, {81, 5}, {83, 5}};
        for (auto [element, source] : copies) {
            const auto range = ranges[static_cast<std::size_t>(source)];
            const int first = static_cast<int>(pairs.size());
            for (int i = range.first; i >= 0 && i < range.second; ++i)
                pairs.emplace_back(element, pairs[static_cast<std::size_t>(i)].second);
            ranges[static_cast<std::size_t>(element)] = {first, static_cast<int>(pairs.size())};
        }
        pairs.emplace_back(15, 9);
        record();
        Table t;
        for (auto [element, row] : pairs) {
            const Row& r = kRows[row];
            t.states.push_back(
                {element, r.charge, r.radical, r.first, r.second, r.external, r.electrons, FlagsOf(r)});
        }
        t.ranges = ranges;
        return t;
    }();
    return table;
}

} // namespace

const std::vector<mkDekekState>& mkDekekStateTable() {
    return TheTable().states;
}

std::pair<int, int> mkDekekStateRange(int element) {
    if (element < 0 || element > kMaxElement) return {-1, -1};
    return TheTable().ranges[static_cast<std::size_t>(element)];
}

// ---------------------------------------------------------------------------------------------------------

bool mkDekekSolver::Search() {
    m_best.score = kNoScore;
    const bool hetero = !m_systemHetero.IsEmpty();
    if (!hetero) m_mode &= ~(kmkDekek_ConfineChargesToHeteroatoms | kmkDekek_ConfineRadicalsToHeteroatoms);
    m_lastPassMask = -1;
    m_passCounter = 0;
    m_timeState = 2;
    if (hetero && SearchPass(60)) return true;
    if (!hetero || (m_requiredCharge != 0 && !(m_mode & kmkDekek_ConfineChargesToHeteroatoms)) ||
        (m_requiredRadicals != 0 && !(m_mode & kmkDekek_ConfineRadicalsToHeteroatoms))) {
        if (SearchPass(12)) return true;
    }
    const bool noCharges = (m_mode & kmkDekek_DoNotCreateCharges) != 0;
    const bool noRadicals = (m_mode & kmkDekek_DoNotCreateRadicals) != 0;
    if (!noCharges || noCharges != noRadicals) {
        if (SearchPass(0)) return true;
    }
    if (m_best.score < -9999) return false;
    m_current = m_best;
    m_best.score = kNoScore;
    return true;
}

bool mkDekekSolver::SearchPass(std::uint32_t mask) {
    m_effectiveFlags = mask | (static_cast<std::uint32_t>(m_mode) & 0x43Cu);
    if (static_cast<std::int64_t>(mask) == m_lastPassMask) return false;
    m_lastPassMask = mask;
    m_queue.clear();
    Solution fresh;
    fresh.actionIndex = -1;
    fresh.pendingState = -1;
    fresh.residualCharge = m_requiredCharge;
    fresh.radicalBalance = m_requiredRadicals;
    fresh.residualHydrogens = m_request->requiredHydrogens;
    for (mkSet* s : {&fresh.doubleBonds, &fresh.singleBonds})
        s->ResetSize(m_nBonds);
    for (mkSet* s : {&fresh.positiveAtoms, &fresh.negativeAtoms, &fresh.radicalAtoms})
        s->ResetSize(m_nAtoms);
    fresh.state.assign(static_cast<std::size_t>(m_nAtoms), 0);
    fresh.score = -1000000;
    m_current = fresh;
    const PassShape shape = ShapeOfPass();
    if (shape == PassShape::kNoAssignment) return false;
    m_passBound = BestScoreOfPass();
    // A pass keeps an assignment only when it scores above the best so far.
    if (m_best.score >= m_passBound) return false;
    m_oneStateEach = shape == PassShape::kOneStateEach;
    m_passDone = false;
    m_passFinished = false;
    m_queue.push_back({0, std::move(fresh)});
    bool solved = false;
    while (!solved && !m_queue.empty() && m_timeState != 0 && !m_passFinished) {
        m_current = std::move(m_queue.front().solution);
        m_queue.erase(m_queue.begin());
        solved = Step();
    }
    m_oneStateEach = false;
    m_passFinished = false;
    return solved;
}

// The score of a complete assignment depends on the atoms' valence states alone, and the states a pass can
// give are few: no radical while none is required and the pass creates none (the state choice refuses one
// while the radical balance is even), and, where the pass creates no charges, exactly as many charged atoms
// as the required charge, each of its sign (a charged state is offered only while charge of its sign is
// left to place, and the end refuses any left over). Every such choice of states is scored: no assignment
// of the pass scores higher than the best of these, so the pass ends as soon as it keeps one that scores
// that much (the search would find none better, and it keeps the first of the best), and a pass that cannot
// beat the best kept so far is not searched. Where the choices are too many to score (or a callback sees
// every assignment, or hydrogens are counted) there is no bound and the pass searches to its end.
int mkDekekSolver::BestScoreOfPass() {
    constexpr int kUnbounded = 1 << 30;
    constexpr long long kMostRingScores = 20000000;
    if (m_request->callback || (m_mode & kmkDekek_SpecifyHCount)) return kUnbounded;
    const std::vector<mkDekekState>& table = mkDekekStateTable();
    const bool noRadicals = m_requiredRadicals == 0 && (m_effectiveFlags & kmkDekek_DoNotCreateRadicals);
    const bool noNewCharges = (m_effectiveFlags & kmkDekek_DoNotCreateCharges) != 0;
    const int sign = m_requiredCharge > 0 ? 1 : m_requiredCharge < 0 ? -1 : 0;
    struct Choice {
        int atom;
        std::vector<int> neutral, charged;
    };
    std::vector<Choice> choices;
    std::vector<int> fixed; // atom, state
    for (int a = m_systemAtoms.Next(-1); a >= 0; a = m_systemAtoms.Next(a)) {
        Choice c{a, {}, {}};
        for (int state : StatesEverOffered(a)) {
            const mkDekekState& st = table[static_cast<std::size_t>(state)];
            if (st.radical && noRadicals) continue;
            if (st.charge == 0) {
                c.neutral.push_back(state);
            } else if (!noNewCharges) {
                return kUnbounded;
            } else if (st.charge == sign) {
                c.charged.push_back(state);
            }
        }
        if (c.neutral.size() == 1 && c.charged.empty()) {
            fixed.push_back(a);
            fixed.push_back(c.neutral[0]);
        } else {
            choices.push_back(std::move(c));
        }
    }
    // The count of choices, and so of scores, within the limit.
    if (!m_ringTermsMade) MakeRingTerms();
    const long long budget =
        kMostRingScores / std::max<long long>(1, static_cast<long long>(m_ringTerms.size()) + m_nAtoms);
    const int charges = std::abs(m_requiredCharge);
    // ways[i][q]: the choices of atoms i.. with q charged atoms among them (capped past the budget).
    std::vector<std::vector<long long>> ways(
        choices.size() + 1, std::vector<long long>(static_cast<std::size_t>(charges) + 1, 0));
    ways[choices.size()][0] = 1;
    for (std::size_t i = choices.size(); i-- > 0;)
        for (int q = 0; q <= charges; ++q) {
            long long w =
                static_cast<long long>(choices[i].neutral.size()) * ways[i + 1][static_cast<std::size_t>(q)];
            if (q > 0)
                w += static_cast<long long>(choices[i].charged.size()) *
                     ways[i + 1][static_cast<std::size_t>(q - 1)];
            ways[i][static_cast<std::size_t>(q)] = std::min(w, budget + 1);
        }
    if (ways[0][static_cast<std::size_t>(charges)] > budget) return kUnbounded;

    // The pass's first solution (no state, the balances as required) with every state to be scored.
    const Solution saved = m_current;
    const std::uint8_t trace = m_request->trace;
    m_request->trace = 0;
    for (int a = m_systemAtoms.Next(-1); a >= 0; a = m_systemAtoms.Next(a))
        m_current.state[static_cast<std::size_t>(a)] = -1;
    for (std::size_t k = 0; k < fixed.size(); k += 2)
        AssignState(fixed[k], fixed[k + 1]);
    int best = kNoScore;
    // Depth first over the atoms with a choice, with the charged atoms still to place.
    auto walk = [&](auto&& self, std::size_t i, int left) -> void {
        if (ways[i][static_cast<std::size_t>(left)] == 0) return;
        if (i == choices.size()) {
            if (!RefusedAtTheEnd()) best = std::max(best, Score());
            return;
        }
        const Choice& c = choices[i];
        for (int state : c.neutral) {
            AssignState(c.atom, state);
            self(self, i + 1, left);
            UnassignState(c.atom);
        }
        if (left > 0)
            for (int state : c.charged) {
                AssignState(c.atom, state);
                self(self, i + 1, left - 1);
                UnassignState(c.atom);
            }
    };
    walk(walk, 0, charges);
    m_request->trace = trace;
    m_current = saved;
    return best;
}

// Whether the complete-assignment step refuses the current balances.
bool mkDekekSolver::RefusedAtTheEnd() const {
    return m_current.residualCharge != 0 ||
           (m_current.radicalBalance != 0 &&
            ((m_mode & kmkDekek_DoNotCreateRadicals) || m_current.radicalAtoms.IsEmpty())) ||
           (m_current.residualHydrogens != 0 && (m_mode & kmkDekek_SpecifyHCount));
}

// Before a pass searches, the double bonds each atom can end with are bounded from its valence states: a
// state with one single and one double system bond ends with exactly one double bond (the state checks
// and the valence see to that; a charged state, or one with two electrons, may also end with none), a
// state with two single system bonds with none, unless double bonds ordered from its neighbours' sides
// leave its valence room for its last bond. When every atom ends with at most one, the double bonds of
// every complete assignment are a matching that covers the atoms that must have one and avoids those
// that cannot, and without such a matching the pass has no complete assignment: it fails at once, as its
// whole search would.
//
// When, besides, no atom has a choice of valence state (no charges, radicals or hydrogen counts to place),
// no alternative is ever queued: the pass is a plain depth-first search over bond orders, every complete
// assignment gives each atom the same state and so the same score, and the first one found is the one the
// pass keeps. The pass then searches with the matching kept up to date, so that it never tries a bond
// order that leaves the undecided bonds without one (it never backtracks into a dead branch), and it stops
// at its first complete assignment.
mkDekekSolver::PassShape mkDekekSolver::ShapeOfPass() {
    const bool plain = !m_request->callback && !(m_mode & kmkDekek_SpecifyHCount) && m_requiredCharge == 0 &&
                       m_requiredRadicals == 0 && (m_effectiveFlags & kmkDekek_DoNotCreateCharges) &&
                       (m_effectiveFlags & kmkDekek_DoNotCreateRadicals);
    // Per atom: bit 0 set when it may end without a double bond, bit 1 when it may end with one.
    std::vector<int> ends(static_cast<std::size_t>(m_nAtoms), 0);
    bool oneStateEach = plain, bounded = true;
    for (int a = m_systemAtoms.Next(-1); a >= 0; a = m_systemAtoms.Next(a)) {
        // In a plain pass the state choice's mask never changes but for the bonds already ordered.
        const std::vector<int> states = plain ? CandidateStates(a, RequiredMask(a)) : StatesEverOffered(a);
        if (states.empty()) return PassShape::kNoAssignment;
        oneStateEach = oneStateEach && states.size() == 1;
        const auto ia = static_cast<std::size_t>(a);
        for (int state : states)
            ends[ia] |= EndsOf(a, state, bounded);
        oneStateEach = oneStateEach && ends[ia] != 3;
    }
    if (!bounded) return PassShape::kOpen;
    if (!MatchRemaining(ends)) return PassShape::kNoAssignment;
    return oneStateEach ? PassShape::kOneStateEach : PassShape::kOpen;
}

int mkDekekSolver::EndsOf(int atom, int state, bool& bounded) const {
    const mkDekekState& st = mkDekekStateTable()[static_cast<std::size_t>(state)];
    const std::uint32_t pattern = st.flags & 0xFu;
    if (pattern != 0x3u && pattern != 0x5u) {
        bounded = false;
        return 3;
    }
    const auto ia = static_cast<std::size_t>(atom);
    const int doubles = pattern == 0x5u ? 1 : 0;
    // More double bonds than the state has come only from the other atoms' sides, before the atom orders
    // its last bond itself as a single bond, which its valence must still hold.
    int most = doubles;
    while (most + 1 <= m_systemDegree[ia] - 1 &&
           st.external + st.first + st.second >= most + 1 + m_systemDegree[ia] + m_extSBO[ia])
        if (++most > 1) break;
    if (most > 1) bounded = false;
    const int least = doubles && st.charge == 0 && st.electrons != 2 ? 1 : 0;
    int ends = 0;
    for (int k = least; k <= std::min(most, 1); ++k)
        ends |= 1 << k;
    return ends;
}

// The matching of the undecided system bonds: `more` per atom, bit 0 when it may take no further double
// bond, bit 1 when it may take one. Atoms that may do either get a twin in a second copy of the graph,
// joined to it: a perfect matching of the two copies is a matching of one that covers every atom that must
// take one.
bool mkDekekSolver::MatchRemaining(const std::vector<int>& more) {
    m_twinned = false;
    std::vector<int> vertex(static_cast<std::size_t>(m_nAtoms), -1);
    int vertices = 0;
    for (int a = m_systemAtoms.Next(-1); a >= 0; a = m_systemAtoms.Next(a)) {
        const int e = more[static_cast<std::size_t>(a)];
        if (e & 2) vertex[static_cast<std::size_t>(a)] = vertices++;
        m_twinned = m_twinned || e == 3;
    }
    const int copy = m_twinned ? vertices : 0;
    m_matching.Reset(vertices + copy);
    for (int b = m_systemBonds.Next(-1); b >= 0; b = m_systemBonds.Next(b)) {
        if (m_current.singleBonds.IsMember(b) || m_current.doubleBonds.IsMember(b)) continue;
        const mkBond& bond = *m_mol->GetBond(b);
        const int u = vertex[static_cast<std::size_t>(bond.m_iatm1)],
                  v = vertex[static_cast<std::size_t>(bond.m_iatm2)];
        if (u < 0 || v < 0) continue;
        m_matching.AddEdge(b, u, v);
        if (m_twinned) m_matching.AddEdge(m_nBonds + b, copy + u, copy + v);
    }
    if (m_twinned)
        for (int a = m_systemAtoms.Next(-1); a >= 0; a = m_systemAtoms.Next(a))
            if (more[static_cast<std::size_t>(a)] == 3) {
                const int u = vertex[static_cast<std::size_t>(a)];
                m_matching.AddEdge(2 * m_nBonds + u, u, copy + u);
            }
    return m_matching.Complete();
}

// An open pass may reach a point from which every atom still without a state has one state to take, with
// no charge and no radical: the balances stay as they are, the search below that point makes no
// alternatives and all its complete assignments give the same states and score, or are all refused by the
// balances. Below such a point the search is that of a pass of one state each (with the matching, stopping
// at its first complete assignment), or, when the balances or the matching rule out every assignment, it
// is not searched at all.
mkDekekSolver::Below mkDekekSolver::ShapeBelow() {
    if (m_request->callback || (m_mode & kmkDekek_SpecifyHCount)) return Below::kOpen;
    const std::vector<mkDekekState>& table = mkDekekStateTable();
    // The atoms still to choose, in the order they will: the next one most often has a choice.
    std::vector<int> single(static_cast<std::size_t>(m_nAtoms), -1);
    bool stateless = false;
    for (auto it = std::upper_bound(
             m_chooseOrder.begin(), m_chooseOrder.end(), m_current.actionIndex,
             [&](int index, int atom) { return index < m_chooseAction[static_cast<std::size_t>(atom)]; });
         it != m_chooseOrder.end(); ++it) {
        const std::vector<int> states =
            StatesOf(*it, RequiredMask(*it) & ~0xFu, m_current.residualHydrogens == 0);
        if (states.size() > 1) return Below::kOpen;
        if (states.empty()) {
            stateless = true;
            continue;
        }
        const mkDekekState& st = table[static_cast<std::size_t>(states[0])];
        if (st.charge || st.radical) return Below::kOpen;
        single[static_cast<std::size_t>(*it)] = states[0];
    }
    std::vector<int> more(static_cast<std::size_t>(m_nAtoms), 0);
    bool bounded = true, overfull = false;
    for (int a = m_systemAtoms.Next(-1); a >= 0 && !stateless; a = m_systemAtoms.Next(a)) {
        const auto ia = static_cast<std::size_t>(a);
        const int state = m_chooseAction[ia] <= m_current.actionIndex ? m_current.state[ia] : single[ia];
        if (state < 0) return Below::kOpen;
        const int ends = EndsOf(a, state, bounded);
        const int d = AssignedOfAtom(a, m_current.doubleBonds);
        more[ia] = d == 0 ? ends : d == 1 ? (ends >> 1) & 1 : 0;
        overfull = overfull || more[ia] == 0;
    }
    // The balances are refused at the end as the complete-assignment step refuses them.
    const bool refused = m_current.residualCharge != 0 ||
                         (m_current.radicalBalance != 0 &&
                          ((m_mode & kmkDekek_DoNotCreateRadicals) || m_current.radicalAtoms.IsEmpty()));
    if (stateless || refused) return Below::kNoAssignment;
    if (!bounded) return Below::kOpen;
    if (overfull) return Below::kNoAssignment;
    return MatchRemaining(more) ? Below::kOneStateEach : Below::kNoAssignment;
}

bool mkDekekSolver::DecideInMatching(int bond, int order) {
    auto decide = [&](int id) { return order == 2 ? m_matching.Force(id) : m_matching.Exclude(id); };
    if (!decide(bond)) return false;
    if (m_twinned && !decide(m_nBonds + bond)) {
        m_matching.Undo();
        return false;
    }
    return true;
}

void mkDekekSolver::UndoInMatching() {
    m_matching.Undo();
    if (m_twinned) m_matching.Undo();
}

void mkDekekSolver::UpdateTimeState() {
    hvTimeout* limit = m_request->timeLimit;
    if (!limit) {
        m_timeState = 2;
        return;
    }
    m_timeState = limit->IsExpired() || limit->GetElapsedFraction() >= 1.0 ? 0 : 1;
}

int mkDekekSolver::AssignedOfAtom(int atom, const mkSet& bonds) const {
    return m_alf->GetAtomBondSet(atom).CountCommon(bonds);
}

int mkDekekSolver::ValenceUsed(int atom) const {
    return 2 * AssignedOfAtom(atom, m_current.doubleBonds) + AssignedOfAtom(atom, m_current.singleBonds) +
           m_extSBO[static_cast<std::size_t>(atom)];
}

bool mkDekekSolver::Step() {
    if (m_passDone || m_passFinished) return false;
    if (m_passCounter++ % 2048 == 0) UpdateTimeState();
    if (m_timeState == 0) return false;
    ++m_current.actionIndex;
    if (m_current.actionIndex >= static_cast<int>(m_actions.size())) {
        --m_current.actionIndex;
        return false;
    }
    const Action action = m_actions[static_cast<std::size_t>(m_current.actionIndex)];
    const std::vector<mkDekekState>& table = mkDekekStateTable();
    bool result = true;
    switch (action.kind) {
    case 0:
    case 5:
    case 6:
        result = ChooseAtomState(action.first);
        break;
    case 1:
        result = AssignBond(action.first, action.second);
        break;
    case 2: {
        const int a = action.first;
        const mkDekekState& st =
            table[static_cast<std::size_t>(m_current.state[static_cast<std::size_t>(a)])];
        auto pattern = [](std::uint32_t bits) {
            bits &= 0xFu;
            return bits == 0x7u ? 0x5u : bits;
        };
        result = pattern(st.flags) == pattern(RequiredMask(a)) &&
                 st.external + st.first + st.second >= ValenceUsed(a) && Step();
        break;
    }
    case 3:
    case 4: {
        const int a = action.first;
        const mkDekekState& st =
            table[static_cast<std::size_t>(m_current.state[static_cast<std::size_t>(a)])];
        const bool charged = m_current.positiveAtoms.IsMember(a) || m_current.negativeAtoms.IsMember(a);
        const bool hasDouble = AssignedOfAtom(a, m_current.doubleBonds) > 0;
        result = (charged || hasDouble || st.electrons == 2) && Step();
        break;
    }
    case 7: {
        if (RefusedAtTheEnd()) {
            result = false;
            break;
        }
        m_current.score = Score();
        if (m_request->callback) {
            mkMolecule candidate(*m_mol);
            Apply(candidate, m_current);
            m_request->callback(candidate);
        }
        if (m_current.score > m_best.score) {
            if (m_current.score == 0 && !m_request->callback) return true;
            m_best = m_current;
            if (m_best.score >= m_passBound) m_passFinished = true;
        }
        // No later assignment of such a pass scores higher.
        if (m_oneStateEach) m_passDone = true;
        result = false;
        break;
    }
    default:
        break;
    }
    if (!result) --m_current.actionIndex;
    return result;
}

std::uint32_t mkDekekSolver::RequiredMask(int atom) const {
    int s = AssignedOfAtom(atom, m_current.singleBonds);
    const int d = AssignedOfAtom(atom, m_current.doubleBonds);
    if (s + d > 2 && s > 0) --s;
    std::uint32_t mask = (s == 0 ? 0u : s == 1 ? 0x1u : 0x3u) | (d == 0 ? 0u : d == 1 ? 0x4u : 0xCu);
    const int role = m_hRole[static_cast<std::size_t>(atom)];
    if (m_adj->GetNumNeighbors(atom) > 2 || role == 1)
        mask |= kmkDekekHasExternalBond;
    else if (role == 2 || ((m_mode & kmkDekek_SpecifyHCount) && m_current.residualHydrogens == 0))
        mask |= kmkDekekDoesNotHaveExternalBond;
    const bool carbon = m_mol->GetAtom(atom)->m_type == 6;
    if (m_current.radicalBalance == 0 &&
        ((m_effectiveFlags & kmkDekek_DoNotCreateRadicals) ||
         ((m_effectiveFlags & kmkDekek_ConfineRadicalsToHeteroatoms) && carbon)))
        mask |= kmkDekekDoesNotHaveRadical;
    if (((m_effectiveFlags & kmkDekek_DoNotCreateCharges) && m_current.residualCharge == 0) ||
        ((m_effectiveFlags & kmkDekek_ConfineChargesToHeteroatoms) && carbon))
        mask |= kmkDekekChargeNotMinus | kmkDekekChargeNotPlus;
    else if (m_current.residualCharge > 0)
        mask |= kmkDekekChargeNotMinus;
    else if (m_current.residualCharge < 0)
        mask |= kmkDekekChargeNotPlus;
    if ((role == 1 || role == 4) && m_current.residualHydrogens == 0) mask |= kmkDekekDoesNotHaveExternalBond;
    return mask;
}

std::vector<int> mkDekekSolver::CandidateStates(int atom, std::uint32_t mask) const {
    const auto ia = static_cast<std::size_t>(atom);
    if (m_systemDegree[ia] > 2 && (mask & 0x2u) && !(mask & 0x4u)) mask &= ~0x2u;
    return StatesOf(atom, mask, m_current.residualHydrogens == 0);
}

std::vector<int> mkDekekSolver::StatesOf(int atom, std::uint32_t mask, bool noHydrogensLeft) const {
    std::vector<int> result;
    const auto range = mkDekekStateRange(m_mol->GetAtom(atom)->m_type);
    if (range.first < 0) return result;
    const auto ia = static_cast<std::size_t>(atom);
    const std::vector<mkDekekState>& table = mkDekekStateTable();
    const bool acyl = m_acylCarbons.IsMember(atom);
    const int role = m_hRole[ia];
    for (int i = range.first; i < range.second; ++i) {
        const mkDekekState& st = table[static_cast<std::size_t>(i)];
        if ((st.flags & mask) != mask) continue;
        if (acyl ? st.external != 2 : (st.external == 2 && m_adj->GetNumNeighbors(atom) <= 3)) continue;
        if ((m_mode & kmkDekek_MustBeFullyAlternating) && st.second == 1) continue;
        if ((m_mode & kmkDekek_KeepChargesInPlace) && st.charge != m_mol->GetAtom(atom)->m_charge) continue;
        if (st.external < m_extSBO[ia] && m_systemDegree[ia] > 1) continue;
        if (st.external > 0 && (role == 1 || role == 4) && noHydrogensLeft) continue;
        result.push_back(i);
    }
    return result;
}

// Every state the atom could be offered in the current pass, whatever the charge, radical and hydrogen
// balances: the mask bits that do not depend on them (the external bond, carbons kept neutral).
std::vector<int> mkDekekSolver::StatesEverOffered(int atom) const {
    std::uint32_t mask = 0;
    const int role = m_hRole[static_cast<std::size_t>(atom)];
    if (m_adj->GetNumNeighbors(atom) > 2 || role == 1)
        mask |= kmkDekekHasExternalBond;
    else if (role == 2)
        mask |= kmkDekekDoesNotHaveExternalBond;
    if ((m_effectiveFlags & kmkDekek_ConfineChargesToHeteroatoms) && m_mol->GetAtom(atom)->m_type == 6)
        mask |= kmkDekekChargeNotMinus | kmkDekekChargeNotPlus;
    return StatesOf(atom, mask, false);
}

int mkDekekSolver::StateCost(int atom, int state) const {
    const mkDekekState& st = mkDekekStateTable()[static_cast<std::size_t>(state)];
    int r = m_current.radicalAtoms.Count();
    int c = 0;
    if (st.radical) {
        if (m_current.radicalBalance == 0) c = 3;
        ++r;
    }
    if (r >= 2) c += 2 * r - 2;
    if (st.charge != 0) {
        if (st.charge * m_current.residualCharge < 0) return kRefusedCost;
        if (m_current.residualCharge == 0) {
            c += 2;
            const int e = m_mol->GetAtom(atom)->m_type;
            if (e == 6 || (st.charge > 0 && IsChalcogen(e))) c += 1;
        }
    }
    if (!(st.flags & kmkDekekHasInternalDoubleBond)) c += 1;
    return c;
}

void mkDekekSolver::AssignState(int atom, int state) {
    const mkDekekState& st = mkDekekStateTable()[static_cast<std::size_t>(state)];
    m_current.state[static_cast<std::size_t>(atom)] = state;
    m_current.residualCharge -= st.charge;
    if (st.radical) {
        m_current.radicalBalance = 1 - m_current.radicalBalance;
        m_current.radicalAtoms.SetMember(atom);
    }
    if (st.charge > 0) m_current.positiveAtoms.SetMember(atom);
    if (st.charge < 0) m_current.negativeAtoms.SetMember(atom);
    const int role = m_hRole[static_cast<std::size_t>(atom)];
    if (st.external != 0 && (role == 1 || role == 4)) --m_current.residualHydrogens;
}

void mkDekekSolver::UnassignState(int atom) {
    const int state = m_current.state[static_cast<std::size_t>(atom)];
    if (state >= 0) {
        const mkDekekState& st = mkDekekStateTable()[static_cast<std::size_t>(state)];
        m_current.residualCharge += st.charge;
        if (st.radical) {
            m_current.radicalBalance = 1 - m_current.radicalBalance;
            m_current.radicalAtoms.SetMember(atom, false);
        }
        m_current.positiveAtoms.SetMember(atom, false);
        m_current.negativeAtoms.SetMember(atom, false);
        const int role = m_hRole[static_cast<std::size_t>(atom)];
        if (st.external != 0 && (role == 1 || role == 4)) ++m_current.residualHydrogens;
    }
    m_current.state[static_cast<std::size_t>(atom)] = -1;
}

void mkDekekSolver::Offer(int cost, const Solution& solution) {
    if (m_queue.size() >= kQueueLimit) {
        // The last of the highest-cost entries goes when the newcomer costs less.
        auto highest = m_queue.begin();
        for (auto it = m_queue.begin(); it != m_queue.end(); ++it)
            if (it->cost >= highest->cost) highest = it;
        if (cost >= highest->cost) return;
        m_queue.erase(highest);
    }
    auto at = std::upper_bound(m_queue.begin(), m_queue.end(), cost,
                               [](int c, const QueueEntry& e) { return c < e.cost; });
    m_queue.insert(at, {cost, solution});
}

bool mkDekekSolver::ChooseAtomState(int atom) {
    std::vector<int> candidates;
    const bool pending = m_current.pendingState >= 0;
    if (pending) {
        candidates.push_back(m_current.pendingState);
        // The pending state is used up here, so that it can never reach the state choice of another atom.
        m_current.pendingState = -1;
    } else {
        candidates = CandidateStates(atom, RequiredMask(atom));
    }
    if (candidates.empty()) return false;
    if (candidates.size() > 1) {
        std::vector<int> costs;
        for (int c : candidates)
            costs.push_back(StateCost(atom, c));
        for (std::size_t i = candidates.size() - 1; i >= 1; --i)
            for (std::size_t j = i; j-- > 0;)
                if (costs[i] < costs[j]) {
                    std::swap(costs[i], costs[j]);
                    std::swap(candidates[i], candidates[j]);
                }
        for (std::size_t k = 1; k < candidates.size(); ++k) {
            if (m_timeState == 0 || costs[k] >= kRefusedCost) continue;
            Solution alternative = m_current;
            --alternative.actionIndex;
            alternative.pendingState = candidates[k];
            Offer(costs[k], alternative);
        }
    }
    AssignState(atom, candidates[0]);
    const mkDekekState& st = mkDekekStateTable()[static_cast<std::size_t>(candidates[0])];
    const Below below = !m_oneStateEach && (pending || candidates.size() > 1 || st.charge || st.radical)
                            ? ShapeBelow()
                            : Below::kOpen;
    bool solved = false;
    if (below == Below::kOneStateEach) {
        m_oneStateEach = true;
        solved = Step();
        m_oneStateEach = false;
        m_passDone = false;
    } else if (below == Below::kOpen) {
        solved = Step();
    }
    if (solved) return true;
    UnassignState(atom);
    return false;
}

bool mkDekekSolver::AssignBond(int bond, int atom) {
    const int state = m_current.state[static_cast<std::size_t>(atom)];
    if (state < 0) return false;
    const mkDekekState& st = mkDekekStateTable()[static_cast<std::size_t>(state)];
    const std::uint32_t mask = RequiredMask(atom);
    const int remaining = st.external + st.first + st.second - ValenceUsed(atom);
    const mkMemberList atomBonds = m_alf->GetAtomBondSet(atom);
    const int unassigned = atomBonds.CountCommon(m_systemBonds) -
                           atomBonds.CountCommon(m_current.singleBonds) -
                           atomBonds.CountCommon(m_current.doubleBonds);
    const bool wantDouble = (st.flags & 0xCu & ~mask) != 0;
    const bool single = remaining >= 1 && ((st.flags & 0x3u & ~mask) != 0 ||
                                           (m_systemDegree[static_cast<std::size_t>(atom)] >= 3 &&
                                            (mask & kmkDekekHasExternalBond) && unassigned >= 1 &&
                                            (!wantDouble || unassigned >= 2)));
    if (single && SetBondOrder(bond, 1)) return true;
    if (remaining > 1 && wantDouble && SetBondOrder(bond, 2)) return true;
    return false;
}

bool mkDekekSolver::SetBondOrder(int bond, int order) {
    if (m_passDone) return false;
    if (m_oneStateEach && !DecideInMatching(bond, order)) return false;
    mkSet& set = order == 2 ? m_current.doubleBonds : m_current.singleBonds;
    set.SetMember(bond);
    m_current.pendingState = -1;
    if (Step()) return true;
    set.SetMember(bond, false);
    if (m_oneStateEach) UndoInMatching();
    return false;
}

// The rings the score looks at, as the atoms of their bonds: in each ring cluster every ring (counted
// twice), the pair of every two rings that share a bond (the bonds of one or the other), and, in a cluster
// of more than two rings, the bonds that an odd number of its rings hold. Made once for each system.
void mkDekekSolver::MakeRingTerms() {
    m_ringTerms.clear();
    auto add = [&](int weight, const mkSet& bonds) {
        RingTerm term{weight, {}};
        const mkSet atoms = m_alf->GetBondAtoms(bonds);
        for (int a = atoms.Next(-1); a >= 0; a = atoms.Next(a))
            term.atoms.push_back(a);
        m_ringTerms.push_back(std::move(term));
    };
    for (std::uint32_t c = 0; c < m_ringClusters.Count(); ++c) {
        const mkSet& cluster = m_ringClusters[c];
        mkSet X(m_nBonds);
        for (int r = cluster.Next(-1); r >= 0; r = cluster.Next(r)) {
            const mkSet& br = m_rings->GetRingBonds(r);
            X.XorWith(br);
            add(2, br);
            for (int r2 = cluster.Next(r); r2 >= 0; r2 = cluster.Next(r2)) {
                const mkSet& b2 = m_rings->GetRingBonds(r2);
                if (br.Intersects(b2)) add(1, br.Xor(b2));
            }
        }
        if (cluster.Count() > 2) add(1, X);
    }
    m_ringTermsMade = true;
}

int mkDekekSolver::RingScore(const std::vector<int>& atoms) const {
    const std::vector<mkDekekState>& table = mkDekekStateTable();
    int e = 0;
    for (int a : atoms) {
        const int state = m_current.state[static_cast<std::size_t>(a)];
        if (state >= 0) e += table[static_cast<std::size_t>(state)].electrons;
    }
    if (e % 2 != 0) return -1;
    return e % 4 == 2 ? 0 : -2;
}

int mkDekekSolver::Score() {
    const std::vector<mkDekekState>& table = mkDekekStateTable();
    int rings = 0;
    if (!(m_mode & kmkDekek_DontDisfavorAntiaromatic)) {
        if (!m_ringTermsMade) MakeRingTerms();
        for (const RingTerm& term : m_ringTerms)
            rings += term.weight * RingScore(term.atoms);
    }
    const int radicals = 12 * (m_requiredRadicals - m_current.radicalAtoms.Count());
    const mkSet charged = m_current.positiveAtoms.Union(m_current.negativeAtoms);
    int charge = 8 * (std::abs(m_requiredCharge) - charged.Count());
    const int excess = charged.CountCommon(m_percep->m_asCarbon) - m_systemHetero.Difference(charged).Count();
    if (excess > 0) charge -= excess;
    int alpha = 0;
    for (int a = m_systemAtoms.Next(-1); a >= 0; a = m_systemAtoms.Next(a)) {
        const int ea =
            table[static_cast<std::size_t>(m_current.state[static_cast<std::size_t>(a)])].electrons;
        if (ea == 1) continue;
        const mkMemberList neighbours = m_alf->GetNeighborAtomSet(a);
        for (int b = neighbours.Next(a); b >= 0; b = neighbours.Next(b))
            if (m_systemAtoms.IsMember(b) &&
                table[static_cast<std::size_t>(m_current.state[static_cast<std::size_t>(b)])].electrons == ea)
                alpha -= 5;
    }
    int misc = 0;
    if (m_favorMultiplyBondedHetero && !m_systemHetero.IsEmpty()) {
        int k = 0;
        for (int a = m_systemHetero.Next(-1); a >= 0; a = m_systemHetero.Next(a))
            if (table[static_cast<std::size_t>(m_current.state[static_cast<std::size_t>(a)])].second == 1)
                ++k;
        if (k >= 2) misc = -6 * (k - 1);
    }
    const int score = rings + radicals + charge + alpha + misc;
    if (m_request->trace) {
        mkOutput& out = mkCoreOutput();
        TraceActions();
        out.PutText("Score = ").PutInt(score).PutText(" (#charged carbons = ");
        out.PutInt(charged.CountCommon(m_percep->m_asCarbon)).PutText("; residChrg = ");
        out.PutInt(m_current.residualCharge)
            .PutText("; residRad = ")
            .PutInt(m_current.radicalBalance)
            .PutText(")");
        out.NewLine();
        out.Printf("...Rings = %d;  Charge = %d;  Rad = %d;  Alpha = %d;  Misc = %d\n", rings, charge,
                   radicals, alpha, misc);
    }
    return score;
}
