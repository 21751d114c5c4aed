// Bond orders from the atoms' pi-bond weights, and the Kekule structure of delocalised bonds.
//
// Both passes keep their work data in vectors indexed by atom and bond index (every object's index is its
// position in the model's lists), so that each step costs what the atoms' bond lists cost.
#include <algorithm>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "hvutil/mkPerfectMatching.h"
#include "model/containers/ModelObjectSet.h"
#include "model/geometry/RingPerception.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "parameters/AtomTypeEntry.h"

namespace {

// ---------------------------------------------------------------------------------------------------------
// Bond orders from atom types.

class BondOrderPass {
public:
    BondOrderPass(ModelObjectSet& set, bool useStoredScores)
        : set_(set), useStoredScores_(useStoredScores),
          demand_(static_cast<std::size_t>(set.GetNumAtoms()), 0), satisfied_(demand_.size(), 0),
          fixed_(static_cast<std::size_t>(set.GetNumBonds()), 0) {}

    void Run();

private:
    int& Demand(const Atom* atom) { return demand_[static_cast<std::size_t>(atom->GetIndex())]; }
    bool IsFixed(const Bond* bond) const { return fixed_[static_cast<std::size_t>(bond->GetIndex())] != 0; }
    static void GiveUnits(Bond* bond, int units) {
        const int order = bond->GetStoredOrder();
        bond->SetStoredOrder(order == -1 ? units : order + units);
    }
    void Satisfy(Atom* atom) {
        if (satisfied_[static_cast<std::size_t>(atom->GetIndex())]) return;
        satisfied_[static_cast<std::size_t>(atom->GetIndex())] = 1;
        --openCount_;
    }
    void MarkCycleAtoms();
    void MarkRingBonds();
    bool IsLinkBetweenRings(const Bond* bond) const;
    bool SatisfyAtomDemand(Atom* atom);
    int MeasureDemandCycle(Atom* atom);
    Bond* FindDemandTwoBond(Atom* atom);
    bool ApplyTripleRule();
    void ApplyFallback();
    void FinalPass();

    ModelObjectSet& set_;
    bool useStoredScores_;
    // Demands are signed 8-bit values, as typing stores them.
    std::vector<int> demand_;
    std::vector<char> satisfied_;
    std::vector<char> fixed_;
    // Atoms that lie on a cycle of the bond graph (the graph's 2-core): a ring of demands can only pass
    // through them, which keeps the ring walk short on chains.
    std::vector<char> onCycle_;
    // Bonds on a cycle of the bond graph (every bond but the bridges), and the atoms of those bonds.
    std::vector<char> ringBond_;
    std::vector<char> ringAtom_;
    int openCount_ = 0;
};

void BondOrderPass::MarkCycleAtoms() {
    const std::int32_t n = set_.GetNumAtoms();
    std::vector<int> degree(static_cast<std::size_t>(n), 0);
    onCycle_.assign(static_cast<std::size_t>(n), 1);
    for (Bond* bond : set_.GetBonds()) {
        Atom* a = bond->GetAtom1();
        Atom* b = bond->GetAtom2();
        if (!a || !b || a == b) continue;
        ++degree[static_cast<std::size_t>(a->GetIndex())];
        ++degree[static_cast<std::size_t>(b->GetIndex())];
    }
    std::vector<Atom*> leaves;
    for (Atom* atom : set_.GetAtoms())
        if (degree[static_cast<std::size_t>(atom->GetIndex())] < 2) leaves.push_back(atom);
    while (!leaves.empty()) {
        Atom* atom = leaves.back();
        leaves.pop_back();
        const std::size_t k = static_cast<std::size_t>(atom->GetIndex());
        if (!onCycle_[k]) continue;
        onCycle_[k] = 0;
        for (Bond* bond : atom->GetBondList()) {
            Atom* other = bond->GetOtherAtom(atom);
            if (!other || other == atom) continue;
            const std::size_t o = static_cast<std::size_t>(other->GetIndex());
            if (onCycle_[o] && --degree[o] < 2) leaves.push_back(other);
        }
    }
}

// Bridges by one depth-first walk (low points), without recursion: every other bond lies on a cycle.
void BondOrderPass::MarkRingBonds() {
    const std::size_t n = static_cast<std::size_t>(set_.GetNumAtoms());
    ringBond_.assign(static_cast<std::size_t>(set_.GetNumBonds()), 0);
    std::vector<int> order(n, -1), low(n, 0);
    struct Step {
        Atom* atom;
        const Bond* via;
        int next;
    };
    std::vector<Step> stack;
    int counter = 0;
    for (Atom* root : set_.GetAtoms()) {
        const std::size_t r = static_cast<std::size_t>(root->GetIndex());
        if (order[r] >= 0) continue;
        order[r] = low[r] = counter++;
        stack.push_back({root, nullptr, 0});
        while (!stack.empty()) {
            Step& top = stack.back();
            const std::size_t t = static_cast<std::size_t>(top.atom->GetIndex());
            if (top.next < top.atom->GetNumBonds()) {
                Bond* bond = top.atom->GetBondList().At(top.next++);
                Atom* other = bond->GetOtherAtom(top.atom);
                if (!other || other == top.atom || bond == top.via) continue;
                const std::size_t o = static_cast<std::size_t>(other->GetIndex());
                if (order[o] < 0) {
                    order[o] = low[o] = counter++;
                    stack.push_back({other, bond, 0}); // top may move: not used after this
                } else {
                    low[t] = std::min(low[t], order[o]);
                    ringBond_[static_cast<std::size_t>(bond->GetIndex())] = 1;
                }
                continue;
            }
            const Step done = top;
            stack.pop_back();
            if (stack.empty()) break;
            const std::size_t p = static_cast<std::size_t>(stack.back().atom->GetIndex());
            low[p] = std::min(low[p], low[t]);
            if (low[t] <= order[p]) ringBond_[static_cast<std::size_t>(done.via->GetIndex())] = 1;
        }
    }
    ringAtom_.assign(n, 0);
    for (const Bond* bond : set_.GetBonds())
        if (ringBond_[static_cast<std::size_t>(bond->GetIndex())])
            ringAtom_[static_cast<std::size_t>(bond->GetAtom1()->GetIndex())] =
                ringAtom_[static_cast<std::size_t>(bond->GetAtom2()->GetIndex())] = 1;
}

// A chain bond between ring atoms whose types spread their weight over delocalised bonds: the link of a
// biaryl. Its rings serve those atoms; made delocalised it would join the two rings into one system, whose
// Kekule structure may then run a double bond through the link and into a thiophene's sulphur.
bool BondOrderPass::IsLinkBetweenRings(const Bond* bond) const {
    if (ringBond_[static_cast<std::size_t>(bond->GetIndex())]) return false;
    for (const Atom* end : {bond->GetAtom1(), bond->GetAtom2()}) {
        const AtomTypeEntry* type = end->GetAtomType();
        if (!type || type->Delocalized <= 0 || !ringAtom_[static_cast<std::size_t>(end->GetIndex())])
            return false;
    }
    return true;
}

bool BondOrderPass::SatisfyAtomDemand(Atom* atom) {
    int& need = Demand(atom);
    std::vector<Bond*> candidates;
    int sum = 0;
    for (Bond* bond : atom->GetBondList()) {
        Atom* other = bond->GetOtherAtom(atom);
        if (!other || other == atom || IsFixed(bond) || Demand(other) <= 0) continue;
        candidates.push_back(bond);
        sum += Demand(other);
    }
    auto giveUnit = [&](Bond* bond) {
        GiveUnits(bond, 1);
        --need;
        --Demand(bond->GetOtherAtom(atom));
    };
    if (candidates.empty()) {
        atom->typePiWeight += need;
        need = 0;
        return true;
    }
    if (candidates.size() == 1) {
        giveUnit(candidates.front());
        return true;
    }
    if (sum < need) {
        atom->typePiWeight += need - sum;
        need = sum;
    }
    // A bond is forced when the other candidates together cannot serve the atom without it.
    for (Bond* bond : candidates) {
        if (sum - Demand(bond->GetOtherAtom(atom)) < need) {
            giveUnit(bond);
            return true;
        }
    }
    return false;
}

int BondOrderPass::MeasureDemandCycle(Atom* atom) {
    if (!onCycle_[static_cast<std::size_t>(atom->GetIndex())]) return 0;
    Atom* first = nullptr;
    int neighbours = 0;
    const auto& bonds = atom->GetBondList();
    for (int k = atom->GetNumBonds() - 1; k >= 0; --k) {
        Atom* other = bonds.At(k)->GetOtherAtom(atom);
        if (!other || other == atom || Demand(other) == 0) continue;
        if (Demand(other) != 2 || ++neighbours > 2) return 0;
        if (!first) first = other;
    }
    if (!first) return 0;
    // The walk visits distinct atoms (an atom met twice would have a third neighbour), so it ends within
    // the atom count.
    const std::int32_t limit = set_.GetNumAtoms();
    Atom* previous = atom;
    Atom* current = first;
    for (int length = 2; length <= limit; ++length) {
        if (Demand(current) != 2 || !onCycle_[static_cast<std::size_t>(current->GetIndex())]) return 0;
        Atom* next = nullptr;
        for (Bond* bond : current->GetBondList()) {
            Atom* other = bond->GetOtherAtom(current);
            if (!other || other == current || other == previous || Demand(other) == 0) continue;
            if (next) return 0;
            next = other;
        }
        if (!next) return 0;
        if (next == atom) return length;
        previous = current;
        current = next;
    }
    return 0;
}

Bond* BondOrderPass::FindDemandTwoBond(Atom* atom) {
    for (Bond* bond : atom->GetBondList()) {
        Atom* other = bond->GetOtherAtom(atom);
        if (other && other != atom && Demand(other) == 2) return bond;
    }
    return nullptr;
}

// The rules below change only bonds this pass decides: a bond it keeps fixed (one to an untyped atom, a
// zero-order bond) holds a drawn order that a count of pi weight must not overwrite.
bool BondOrderPass::ApplyTripleRule() {
    const auto& bonds = set_.GetBonds();
    for (auto it = bonds.rbegin(); it != bonds.rend(); ++it) {
        Bond* bond = *it;
        if (IsFixed(bond)) continue;
        int& d1 = Demand(bond->GetAtom1());
        int& d2 = Demand(bond->GetAtom2());
        if (d1 >= 4 && d2 >= 4) {
            d1 -= 4;
            d2 -= 4;
            GiveUnits(bond, 4);
            return true;
        }
    }
    return false;
}

void BondOrderPass::ApplyFallback() {
    const auto& bonds = set_.GetBonds();
    for (auto it = bonds.rbegin(); it != bonds.rend(); ++it) {
        Bond* bond = *it;
        if (!IsFixed(bond) && !IsLinkBetweenRings(bond) && Demand(bond->GetAtom1()) > 0 &&
            Demand(bond->GetAtom2()) > 0)
            GiveUnits(bond, 1);
    }
}

void BondOrderPass::FinalPass() {
    const auto& bonds = set_.GetBonds();
    for (auto it = bonds.rbegin(); it != bonds.rend(); ++it) {
        Bond* bond = *it;
        if (IsFixed(bond)) continue;
        const int order = bond->GetStoredOrder();
        if (order >= 3) {
            bond->SetStoredOrder(3);
            bond->SetBondType(kBondTriple);
        } else if (order == 2) {
            bond->SetBondType(kBondDouble);
        } else if (order == 1) {
            bond->SetStoredOrder(2);
            bond->SetBondType(kBondDelocalized);
        } else if (order == -1) {
            bond->SetStoredOrder(1);
            bond->SetBondType(kBondSingle);
        }
    }
}

void BondOrderPass::Run() {
    PerceiveRingAtoms(set_);
    MarkCycleAtoms();
    MarkRingBonds();
    const auto& atoms = set_.GetAtoms();
    for (auto it = atoms.rbegin(); it != atoms.rend(); ++it) {
        Atom* atom = *it;
        const int weight = useStoredScores_      ? atom->typePiWeight
                           : atom->GetAtomType() ? atom->GetTypePiBondWeight()
                                                 : atom->CountBondMultiplicity(false);
        Demand(atom) = static_cast<std::int8_t>(weight & 0xFF);
    }
    openCount_ = 0;
    for (auto it = atoms.rbegin(); it != atoms.rend(); ++it) {
        Atom* atom = *it;
        const bool done = !atom->GetAtomType() || Demand(atom) <= 0;
        satisfied_[static_cast<std::size_t>(atom->GetIndex())] = done ? 1 : 0;
        if (!done) ++openCount_;
        atom->typePiWeight = 0;
    }
    const auto& bonds = set_.GetBonds();
    for (auto it = bonds.rbegin(); it != bonds.rend(); ++it) {
        Bond* bond = *it;
        Atom* a = bond->GetAtom1();
        Atom* b = bond->GetAtom2();
        bool open = a && b && a != b && bond->GetStoredOrder() != 0;
        if (open && useStoredScores_)
            open = !satisfied_[static_cast<std::size_t>(a->GetIndex())] &&
                   !satisfied_[static_cast<std::size_t>(b->GetIndex())];
        else if (open)
            open = a->GetAtomType() && b->GetAtomType();
        if (open) bond->SetStoredOrder(-1);
        fixed_[static_cast<std::size_t>(bond->GetIndex())] = open ? 0 : 1;
    }

    for (;;) {
        bool progress = false;
        for (auto it = atoms.rbegin(); it != atoms.rend(); ++it) {
            Atom* atom = *it;
            if (satisfied_[static_cast<std::size_t>(atom->GetIndex())]) continue;
            if (Demand(atom) > 0) {
                if (SatisfyAtomDemand(atom)) {
                    progress = true;
                    if (Demand(atom) <= 0) Satisfy(atom);
                }
            } else {
                Satisfy(atom);
            }
            // A ring of 4k atoms that each still want one double bond has two alternating structures:
            // fixing one bond decides the ring.
            if (Demand(atom) == 2) {
                const int ring = MeasureDemandCycle(atom);
                Bond* bond = ring > 0 && ring % 4 == 0 ? FindDemandTwoBond(atom) : nullptr;
                if (bond && !IsFixed(bond)) {
                    bond->SetStoredOrder(2);
                    Demand(atom) = 0;
                    Demand(bond->GetOtherAtom(atom)) = 0;
                    progress = true;
                }
            }
        }
        if (openCount_ < 1) break;
        if (progress) continue;
        if (ApplyTripleRule()) continue;
        ApplyFallback();
        break;
    }
    FinalPass();
}

// ---------------------------------------------------------------------------------------------------------
// Kekule structure of delocalised bonds.

enum KekuleStatus : int {
    kNotDelocalized = 0,
    kUnvisited = 1,
    kForced = 2,
    kChosen = 3,
    kSeed = 4,
    kExcluded = 5,
};

// The backtracking search, left only the systems that have no Kekule structure (see SolveSystem), stops here
// when one is built to make it explode.
constexpr long long kKekuleBaseSteps = 2'000'000;
constexpr long long kKekuleStepsPerBond = 200;

class KekulePass {
public:
    explicit KekulePass(ModelObjectSet& set) : set_(set) {}
    void Run();

private:
    int& Status(const Bond* bond) { return status_[static_cast<std::size_t>(bond->GetIndex())]; }
    int Rank(const Atom* atom) const { return rank_[static_cast<std::size_t>(atom->GetIndex())]; }
    void RankAtoms();
    void OrderBonds();
    void Visit(Bond* bond, int status, Atom* from);
    void Enter(Atom* atom);
    Bond* ChooseBondByOutputOrder(Atom* atom);
    bool GetCentralAtomBonds(Atom* atom, Bond* out[3]);
    bool FindBlockingCenter(std::size_t first, std::size_t end, Bond* out[3]);
    bool FindLonePairDonor(std::size_t first, std::size_t end, Bond* out[3]);
    std::size_t SystemEnd(std::size_t seed) const;
    bool SolveSystem(std::size_t seed, std::size_t end);
    bool SolveSystemWithoutCations(std::size_t seed, std::size_t end);
    void Assign();
    void RecomputeCharges();

    ModelObjectSet& set_;
    std::vector<int> status_;
    std::vector<int> rank_;
    std::vector<Atom*> byRank_;
    std::vector<Bond*> sorted_; // the delocalised bonds by the bond sorting rule
    std::vector<Bond*> order_;  // the same bonds in visiting order
    // Unvisited delocalised bonds per atom.
    std::vector<int> openBonds_;
    std::vector<char> visitedAtoms_;
    // Worklist atoms by output rank, and those of them with at most one unvisited delocalised bond.
    std::set<int> worklist_;
    std::set<int> oneChoice_;
    mkPerfectMatching matching_;
    std::vector<int> vertexOf_;
};

void KekulePass::RankAtoms() {
    byRank_ = set_.GetAtoms();
    // Models usually list their atoms in output order already; one look saves the sort's scattered reads.
    auto before = [](const Atom* a, const Atom* b) { return CompareAtomsForOutput(a, b) < 0; };
    if (!std::is_sorted(byRank_.begin(), byRank_.end(), before))
        std::stable_sort(byRank_.begin(), byRank_.end(), before);
    rank_.assign(byRank_.size(), 0);
    for (std::size_t r = 0; r < byRank_.size(); ++r)
        rank_[static_cast<std::size_t>(byRank_[r]->GetIndex())] = static_cast<int>(r);
}

void KekulePass::Visit(Bond* bond, int status, Atom* from) {
    Status(bond) = status;
    order_.push_back(bond);
    for (Atom* end : {bond->GetAtom1(), bond->GetAtom2()}) {
        const std::size_t k = static_cast<std::size_t>(end->GetIndex());
        if (--openBonds_[k] <= 1 && worklist_.count(Rank(end))) oneChoice_.insert(Rank(end));
    }
    if (from) Enter(bond->GetOtherAtom(from));
}

void KekulePass::Enter(Atom* atom) {
    const std::size_t k = static_cast<std::size_t>(atom->GetIndex());
    if (visitedAtoms_[k]) return;
    visitedAtoms_[k] = 1;
    worklist_.insert(Rank(atom));
    if (openBonds_[k] <= 1) oneChoice_.insert(Rank(atom));
}

Bond* KekulePass::ChooseBondByOutputOrder(Atom* atom) {
    Bond* best = nullptr;
    int bestRank = 0;
    for (Bond* bond : atom->GetBondList()) {
        if (Status(bond) != kUnvisited) continue;
        const int r = Rank(bond->GetOtherAtom(atom));
        if (!best || r < bestRank) {
            best = bond;
            bestRank = r;
        }
    }
    return best;
}

void KekulePass::OrderBonds() {
    openBonds_.assign(static_cast<std::size_t>(set_.GetNumAtoms()), 0);
    visitedAtoms_.assign(openBonds_.size(), 0);
    status_.assign(static_cast<std::size_t>(set_.GetNumBonds()), kNotDelocalized);
    for (Bond* bond : set_.GetBonds()) {
        Atom* a = bond->GetAtom1();
        Atom* b = bond->GetAtom2();
        if (!bond->IsDelocalizedType() || !a || !b || a == b) continue;
        Status(bond) = kUnvisited;
        sorted_.push_back(bond);
        ++openBonds_[static_cast<std::size_t>(a->GetIndex())];
        ++openBonds_[static_cast<std::size_t>(b->GetIndex())];
    }
    // Sorted by the ranks of each bond's smaller, then larger atom; the keys sit beside the bonds so the
    // sort reads no atoms.
    struct Keyed {
        int low, high;
        Bond* bond;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(sorted_.size());
    for (Bond* bond : sorted_) {
        const int r1 = Rank(bond->GetAtom1());
        const int r2 = Rank(bond->GetAtom2());
        keyed.push_back({std::min(r1, r2), std::max(r1, r2), bond});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& x, const Keyed& y) {
        return x.low != y.low ? x.low < y.low : x.high < y.high;
    });
    for (std::size_t k = 0; k < keyed.size(); ++k)
        sorted_[k] = keyed[k].bond;

    // The unvisited bonds keep their sorted order, so the next seed is the first unvisited sorted bond.
    std::size_t cursor = 0;
    while (order_.size() < sorted_.size()) {
        while (Status(sorted_[cursor]) != kUnvisited)
            ++cursor;
        Bond* seed = sorted_[cursor];
        Visit(seed, kSeed, nullptr);
        Enter(seed->GetAtom1());
        Enter(seed->GetAtom2());
        for (;;) {
            while (!oneChoice_.empty()) {
                const int r = *oneChoice_.begin();
                Atom* atom = byRank_[static_cast<std::size_t>(r)];
                if (Bond* forced = ChooseBondByOutputOrder(atom)) Visit(forced, kForced, atom);
                oneChoice_.erase(r);
                worklist_.erase(r);
            }
            if (worklist_.empty()) break;
            Atom* atom = byRank_[static_cast<std::size_t>(*worklist_.begin())];
            Visit(ChooseBondByOutputOrder(atom), kChosen, atom);
        }
    }
}

bool KekulePass::GetCentralAtomBonds(Atom* atom, Bond* out[3]) {
    if (CountDelocalizedBonds(atom) != 3) return false;
    int n = 0;
    const auto& bonds = atom->GetBondList();
    for (int k = atom->GetNumBonds() - 1; k >= 0; --k) {
        Bond* bond = bonds.At(k);
        if (!bond->IsDelocalizedType()) continue;
        if (Status(bond) == kExcluded || CountDelocalizedBonds(bond->GetOtherAtom(atom)) != 3) return false;
        out[n++] = bond;
    }
    return n == 3;
}

bool KekulePass::FindBlockingCenter(std::size_t first, std::size_t end, Bond* out[3]) {
    for (std::size_t k = end; k-- > first;) {
        Bond* bond = order_[k];
        Atom* a = bond->GetAtom1();
        Atom* b = bond->GetAtom2();
        if (Rank(a) < Rank(b)) std::swap(a, b);
        if (GetCentralAtomBonds(a, out) || GetCentralAtomBonds(b, out)) return true;
    }
    out[0] = out[1] = out[2] = nullptr;
    return false;
}

// A pyrrole-like atom: a nitrogen or phosphorus with three neighbours, or an oxygen, sulphur or selenium
// with two, that is not positively charged and has two delocalised bonds to atoms that have two or more (a
// nitrogen at a ring fusion, as in indolizine, three). It gives the ring a lone pair and takes no double
// bond, so an odd system such as indole or imidazole has its structure once its bonds stay single.
bool IsLonePairDonor(const Atom* atom) {
    const int delocalised = CountDelocalizedBonds(atom);
    if (delocalised < 2 || delocalised > 3 || (atom->IsFormalChargeSet() && atom->GetFormalCharge() > 0))
        return false;
    // Inside the system, as a ring atom is, not at the end of a branch as a nitro group's nitrogen is.
    for (Bond* bond : atom->GetBondList())
        if (bond->IsDelocalizedType() && CountDelocalizedBonds(bond->GetOtherAtom(atom)) < 2) return false;
    const std::string& symbol = atom->GetSymbol();
    const int neighbours = atom->CountRealNeighbours();
    if (symbol == "N" || symbol == "P") return neighbours == 3;
    if (symbol == "O" || symbol == "S" || symbol == "Se") return neighbours == 2 && delocalised == 2;
    return false;
}

bool KekulePass::FindLonePairDonor(std::size_t first, std::size_t end, Bond* out[3]) {
    for (std::size_t k = end; k-- > first;) {
        Bond* bond = order_[k];
        if (Status(bond) == kExcluded) continue;
        Atom* a = bond->GetAtom1();
        Atom* b = bond->GetAtom2();
        if (Rank(a) < Rank(b)) std::swap(a, b);
        for (Atom* atom : {a, b}) {
            if (!IsLonePairDonor(atom)) continue;
            int n = 0;
            for (Bond* own : atom->GetBondList())
                if (own->IsDelocalizedType()) out[n++] = own;
            return true;
        }
    }
    return false;
}

std::size_t KekulePass::SystemEnd(std::size_t seed) const {
    std::size_t end = seed + 1;
    while (end < order_.size() && status_[static_cast<std::size_t>(order_[end]->GetIndex())] != kSeed)
        ++end;
    return end;
}

// The search below tries each bond of a system in visiting order double first, then single, and takes the
// first arrangement in which every atom has exactly one double bond: a forced bond's order follows from
// the bonds of its atom visited before it, so the first arrangement is the one that makes each bond in turn
// double whenever the rest can still be completed. A perfect matching of the system's atoms, kept up to
// date bond by bond, answers that in polynomial time. A system with no perfect matching is where the search
// would try every order and then fix a centre or a lone-pair atom single; that is done at once. True when
// the system's orders are given; false when it has no Kekule structure left to fix (or an atom has a
// delocalised bond outside the search whose order is not single): its orders are untouched (0) and the
// search takes it, for the orders it leaves when it gives up.
bool KekulePass::SolveSystem(std::size_t seed, std::size_t end) {
    for (;;) {
        std::vector<Atom*> atoms;
        for (std::size_t k = seed; k < end; ++k) {
            if (Status(order_[k]) == kExcluded) continue;
            for (Atom* a : {order_[k]->GetAtom1(), order_[k]->GetAtom2()}) {
                int& vertex = vertexOf_[static_cast<std::size_t>(a->GetIndex())];
                if (vertex >= 0) continue;
                vertex = static_cast<int>(atoms.size());
                atoms.push_back(a);
            }
        }
        bool plain = true;
        for (Atom* a : atoms)
            for (Bond* bond : a->GetBondList()) {
                const int status = Status(bond);
                if (bond->GetBondType() == kBondDelocalized &&
                    (status == kNotDelocalized || status == kExcluded))
                    plain = plain && bond->GetStoredOrder() == 1;
            }
        auto vertex = [this](const Atom* a) { return vertexOf_[static_cast<std::size_t>(a->GetIndex())]; };
        matching_.Reset(static_cast<int>(atoms.size()));
        for (std::size_t k = seed; k < end; ++k)
            if (Status(order_[k]) != kExcluded)
                matching_.AddEdge(static_cast<int>(k - seed), vertex(order_[k]->GetAtom1()),
                                  vertex(order_[k]->GetAtom2()));
        for (Atom* a : atoms)
            vertexOf_[static_cast<std::size_t>(a->GetIndex())] = -1;
        if (!plain) return false;
        if (matching_.Complete()) {
            for (std::size_t k = seed; k < end; ++k) {
                if (Status(order_[k]) == kExcluded) continue;
                const int id = static_cast<int>(k - seed);
                const bool doubled = matching_.Force(id);
                if (!doubled) matching_.Exclude(id);
                order_[k]->SetStoredOrder(doubled ? 2 : 1);
            }
            return true;
        }
        Bond* centre[3] = {nullptr, nullptr, nullptr};
        if (!FindBlockingCenter(seed, end, centre) && !FindLonePairDonor(seed, end, centre)) return false;
        for (Bond* c : centre) {
            if (!c) continue;
            c->SetStoredOrder(1);
            Status(c) = kExcluded;
        }
    }
}

// A structure that gives a pyrrole-like atom a double bond makes it a cation: an even system with two such
// atoms (the N-H nitrogens of a porphyrin) has one with a double bond on every atom. The system is solved
// again with those atoms' bonds single, and that structure is kept when the system has one.
bool KekulePass::SolveSystemWithoutCations(std::size_t seed, std::size_t end) {
    if (!SolveSystem(seed, end)) return false;
    for (;;) {
        std::vector<Atom*> donors;
        for (std::size_t k = seed; k < end; ++k) {
            Bond* bond = order_[k];
            if (bond->GetStoredOrder() != 2) continue;
            for (Atom* atom : {bond->GetAtom1(), bond->GetAtom2()})
                if (IsLonePairDonor(atom)) donors.push_back(atom);
        }
        if (donors.empty()) return true;
        std::vector<std::pair<int, int>> kept;
        kept.reserve(end - seed);
        for (std::size_t k = seed; k < end; ++k)
            kept.emplace_back(order_[k]->GetStoredOrder(), Status(order_[k]));
        for (Atom* atom : donors)
            for (Bond* own : atom->GetBondList())
                if (own->IsDelocalizedType()) {
                    own->SetStoredOrder(1);
                    Status(own) = kExcluded;
                }
        for (std::size_t k = seed; k < end; ++k)
            if (Status(order_[k]) != kExcluded) order_[k]->SetStoredOrder(0);
        if (SolveSystem(seed, end)) continue;
        for (std::size_t k = seed; k < end; ++k) {
            order_[k]->SetStoredOrder(kept[k - seed].first);
            Status(order_[k]) = kept[k - seed].second;
        }
        return true;
    }
}

void KekulePass::Assign() {
    const std::size_t count = order_.size();
    for (Bond* bond : order_)
        bond->SetStoredOrder(0);
    vertexOf_.assign(static_cast<std::size_t>(set_.GetNumAtoms()), -1);
    const long long limit = kKekuleBaseSteps + kKekuleStepsPerBond * static_cast<long long>(count);
    long long steps = 0;
    std::size_t i = 0;
    std::size_t s = 0;
    // The seed of the system left to the search.
    std::size_t searched = count;
    while (i < count) {
        if (++steps > limit)
            throw std::runtime_error("The Kekule structure search over " + std::to_string(count) +
                                     " delocalised bonds stopped after " + std::to_string(limit) + " steps");
        Bond* bond = order_[i];
        if (Status(bond) == kSeed && i != searched) {
            const std::size_t end = SystemEnd(i);
            if (SolveSystemWithoutCations(i, end)) {
                i = end;
                continue;
            }
            searched = s = i;
            continue;
        }
        if (Status(bond) == kExcluded) {
            ++i;
            continue;
        }
        if (Status(bond) == kSeed) s = i;
        const int tried = bond->GetStoredOrder();
        if (tried == 0)
            bond->SetStoredOrder(2);
        else if (tried == 2)
            bond->SetStoredOrder(1);
        if (HasIrregularDelocalization(bond->GetAtom1()) && HasIrregularDelocalization(bond->GetAtom2())) {
            ++i;
            continue;
        }
        if (bond->GetStoredOrder() == 2) continue;
        // Both orders failed: go back to the nearest choice that can still flip to single.
        const std::size_t j = i;
        while (i > s) {
            --i;
            ++steps;
            const int st = Status(order_[i]);
            if ((st == kChosen || st == kSeed) && order_[i]->GetStoredOrder() == 2) break;
        }
        if (i > s || order_[s]->GetStoredOrder() == 2) {
            for (std::size_t k = j; k > i; --k)
                if (Status(order_[k]) != kExcluded) order_[k]->SetStoredOrder(0);
            steps += static_cast<long long>(j - i);
            continue;
        }
        // No structure in this order. A centre atom whose three neighbours are centres too (the middle of a
        // pyrene-like core) may block it, failing that a pyrrole-like atom: fix its bonds single and start
        // the system again. The search for either stays within this system; a later system is not touched
        // for this one's sake.
        const std::size_t systemEnd = SystemEnd(s);
        Bond* centre[3] = {nullptr, nullptr, nullptr};
        if (FindBlockingCenter(s, systemEnd, centre) || FindLonePairDonor(s, systemEnd, centre)) {
            for (std::size_t k = j + 1; k-- > s;)
                if (Status(order_[k]) != kExcluded) order_[k]->SetStoredOrder(0);
            for (Bond* c : centre) {
                if (!c) continue;
                c->SetStoredOrder(1);
                Status(c) = kExcluded;
            }
            steps += static_cast<long long>(j - s);
            i = s;
            continue;
        }
        // Given up: the orders already given stay.
        i = s = j + 1;
    }
}

void KekulePass::RecomputeCharges() {
    std::vector<char> touched(static_cast<std::size_t>(set_.GetNumAtoms()), 0);
    for (Bond* bond : set_.GetBonds()) {
        if (!bond->IsDelocalized()) continue;
        for (Atom* end : {bond->GetAtom1(), bond->GetAtom2()})
            if (end) touched[static_cast<std::size_t>(end->GetIndex())] = 1;
    }
    for (Atom* atom : set_.GetAtoms())
        if (touched[static_cast<std::size_t>(atom->GetIndex())])
            atom->SetFormalCharge(atom->ChargeFromValence());
}

void KekulePass::Run() {
    RankAtoms();
    OrderBonds();
    Assign();
    RecomputeCharges();
}

} // namespace

Atom* ModelObjectSet::AssignBondOrders(bool useStoredScores) {
    BondOrderPass(*this, useStoredScores).Run();
    return nullptr;
}

void KekulizeDelocalizedBonds(ModelObjectSet* model) {
    if (model) KekulePass(*model).Run();
}
