// The published symmetry classes, with classes for the excluded hydrogen atoms from the heavy atoms they
// hang on, and the canonical tie-break that makes the partition discrete.
#include <algorithm>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkPercep.h"
#include "chemcore/perception/mkSymmetry.h"

namespace {

// Puts the saved value (a partition, a neighbour table) back when the scope ends, also by an exception.
template <class T> class RestoreGuard {
public:
    RestoreGuard(T& value) : m_value(value), m_saved(value) {}
    ~RestoreGuard() { m_value = m_saved; }
    RestoreGuard(const RestoreGuard&) = delete;
    RestoreGuard& operator=(const RestoreGuard&) = delete;

private:
    T& m_value;
    T m_saved;
};

// Keeps the refiner tracking its cells while the scope lasts (none without a refiner).
class TrackingGuard {
public:
    explicit TrackingGuard(mkSymmRefiner* refiner) : m_refiner(refiner) {
        if (m_refiner) m_refiner->BeginTracking();
    }
    ~TrackingGuard() {
        if (m_refiner) m_refiner->EndTracking();
    }
    TrackingGuard(const TrackingGuard&) = delete;
    TrackingGuard& operator=(const TrackingGuard&) = delete;

private:
    mkSymmRefiner* m_refiner;
};

} // namespace

void mkSymm_Imp::BuildClasses() {
    const std::vector<std::int32_t>& classes = m_partition.m_classOf;
    int count = 0;
    auto give = [&](int atom, int number) { m_symmetryClass[static_cast<std::size_t>(atom)] = number; };
    // The atoms of each partition class in list order; a class of two or more takes the next number when
    // its first atom comes.
    std::vector<int> start(1, 0);
    for (int a : m_atomList) {
        const std::size_t c = static_cast<std::size_t>(classes[static_cast<std::size_t>(a)]);
        if (start.size() < c + 2) start.resize(c + 2, 0);
        ++start[c + 1];
    }
    for (std::size_t c = 1; c < start.size(); ++c)
        start[c] += start[c - 1];
    std::vector<int> members(m_atomList.size()), fill(start.begin(), start.end() - 1);
    for (int a : m_atomList)
        members[static_cast<std::size_t>(
            fill[static_cast<std::size_t>(classes[static_cast<std::size_t>(a)])]++)] = a;
    // The members of each class of two or more, class after class in one array: a set per class as wide
    // as the molecule would cost the square of its size (half the atoms of a chain pair up).
    for (int a : m_atomList) {
        const std::size_t c = static_cast<std::size_t>(classes[static_cast<std::size_t>(a)]);
        if (start[c + 1] - start[c] < 2 || m_asClassed.IsMember(a)) continue;
        for (int k = start[c]; k < start[c + 1]; ++k) {
            const int b = members[static_cast<std::size_t>(k)];
            m_classMembers.push_back(b);
            m_asClassed.SetMember(b);
            give(b, count);
        }
        m_classStart.push_back(static_cast<std::int32_t>(m_classMembers.size()));
        ++count;
    }
    const mkSet S = m_asAtoms.Difference(m_asClassed);
    mkSet H = m_percep->m_asHydrogen.Difference(m_asAtoms);
    H.Resize(m_atomCount);
    if (!H.IsEmpty()) {
        // Each class's hydrogen atoms from its members' neighbours (the classes of hydrogen atoms appended
        // on the way have no neighbour among the atoms taken into account, as these hold no excluded
        // hydrogen, and add nothing).
        const std::size_t heavyClasses = m_classStart.size() - 1;
        std::vector<int> X;
        for (std::size_t k = 0; k < heavyClasses; ++k) {
            X.clear();
            for (std::int32_t i = m_classStart[k]; i < m_classStart[k + 1]; ++i) {
                const mkAdj::AtomEntry& entry = m_adj->GetEntry(m_classMembers[static_cast<std::size_t>(i)]);
                for (int j = 0; j < entry.Count(); ++j)
                    if (H.IsMember(entry.Atoms()[j])) X.push_back(entry.Atoms()[j]);
            }
            std::sort(X.begin(), X.end());
            X.erase(std::unique(X.begin(), X.end()), X.end());
            if (X.size() == 1) {
                m_asLoneH.SetMember(X[0]);
                continue;
            }
            if (X.empty()) continue;
            for (const int x : X) {
                m_asClassed.SetMember(x);
                give(x, count);
            }
            m_classMembers.insert(m_classMembers.end(), X.begin(), X.end());
            m_classStart.push_back(static_cast<std::int32_t>(m_classMembers.size()));
            ++count;
        }
    }
    for (int a = S.Next(-1); a >= 0; a = S.Next(a))
        give(a, count++);
    if (!H.IsEmpty()) {
        const mkSet rest = H.Difference(m_asClassed).RemoveAll(m_asLoneH);
        for (int a = rest.Next(-1); a >= 0; a = rest.Next(a))
            give(a, count++);
    }
}

mkSet mkSymm_Imp::StartTieBreak() {
    mkSet S = m_asCentresPending;
    // The published classes end with one member of each cell of partner-marked atoms picked in input
    // order; a canonical order may not depend on that, so it starts before the pick and only separates
    // the marked atoms from the others.
    if (m_unpickedPartition.Size() > 0) {
        m_partition = m_unpickedPartition;
        m_neighbors = m_unpickedNeighbors;
        S = m_unpickedCentres;
        if (!m_asPartnerMarked.IsEmpty()) m_partition.RefineBySet(m_asPartnerMarked);
    }
    if (m_alf->GetNumFragments() > 1) {
        // Atoms of different fragments apart, one fragment at a time from the lowest atom of each cell.
        std::vector<int> fragmentOf(m_partition.m_classOf.size(), -1);
        for (int f = 0; f < m_alf->GetNumFragments(); ++f) {
            const mkSet& atoms = m_alf->GetFragmentAtoms(f);
            for (int a = atoms.Next(-1); a >= 0; a = atoms.Next(a))
                if (static_cast<std::size_t>(a) < fragmentOf.size() &&
                    fragmentOf[static_cast<std::size_t>(a)] < 0)
                    fragmentOf[static_cast<std::size_t>(a)] = f;
        }
        m_partition.SplitByFragments(fragmentOf);
    }
    return S;
}

int mkSymm_Imp::TieBreakCell(int& start, int& size) {
    if (m_partition.ClassCount() >= m_asAtoms.Count()) return -1;
    m_partition.LargestCell(start, size);
    return size > 1 ? m_partition.ClassAtPosition(start) - 1 : -1;
}

void mkSymm_Imp::GetCanonicalPartition(mkSymmPartition& out) {
    m_pathLeaves = 0;
    RestoreGuard<mkSymmPartition> guard(m_partition);
    RestoreGuard<mkSymmNeighborTable> neighborGuard(m_neighbors);
    mkSet S = StartTieBreak();
    // Each refinement after a tie break reads only the cells the split can change (a molecule without
    // atoms has no refiner, and nothing to break).
    const TrackingGuard tracking(m_refiner.get());
    // TieBreakCell's cell, found from the last one: cells only split here, so no cell behind the last of
    // the largest size reaches that size again, and the search goes on down from it (over every cell again
    // only when no cell of that size is left).
    int largest = 0, from = -1;
    auto tieBreakCell = [&](int& start, int& size) {
        if (m_partition.ClassCount() >= m_asAtoms.Count()) return -1;
        const std::vector<std::int32_t>& starts = m_partition.CellStarts();
        auto sizeOf = [&](int cell) {
            return starts[static_cast<std::size_t>(cell) + 1] - starts[static_cast<std::size_t>(cell)];
        };
        int cell = from >= 0 ? m_partition.ClassAtPosition(from) - 1 : -1;
        while (cell >= 0 && sizeOf(cell) != largest)
            --cell;
        if (cell < 0) {
            m_partition.LargestCell(start, size);
            largest = size;
            cell = size > 0 ? m_partition.ClassAtPosition(start) - 1 : -1;
        }
        from = cell >= 0 ? starts[static_cast<std::size_t>(cell)] : -1;
        start = cell >= 0 ? from : 0;
        size = cell >= 0 ? largest : 0;
        return size > 1 ? cell : -1;
    };
    int start = 0, size = 0;
    std::size_t leaves = 1;
    while (tieBreakCell(start, size) >= 0) {
        RefineWithCentres(S, true, false);
        if (tieBreakCell(start, size) < 0) break;
        leaves += static_cast<std::size_t>(size - 1);
        m_partition.Split(start, start);
        // The atom at the cell's first position now ends it, alone.
        if (m_refiner) m_refiner->NoteSplitOff(m_partition.AtomAt(start + size - 1), start);
    }
    out = m_partition;
    m_pathLeaves = leaves;
}

void mkSymm_Imp::GetTieBreakLeaves(std::vector<mkSymmPartition>& leaves, std::size_t limit, bool tracked) {
    leaves.clear();
    // The tie-break's own path is the first the search takes, and each choice it passes over leads to a
    // leaf of its own: more of them than the limit, and the search would end over it.
    const std::size_t pathLeaves = m_pathLeaves;
    m_pathLeaves = 0;
    if (pathLeaves > limit) return;
    RestoreGuard<mkSymmPartition> guard(m_partition);
    RestoreGuard<mkSymmNeighborTable> neighborGuard(m_neighbors);
    // The first member of each cell goes on from the partition at hand, its refinements tracked as the
    // tie-break's; every other member starts again from the copy, with nothing known of its cells.
    mkSymmRefiner* refiner = tracked ? m_refiner.get() : nullptr;
    const TrackingGuard tracking(refiner);
    bool overflow = false;
    auto visit = [&](auto& self, mkSet S) -> void {
        int start = 0, size = 0;
        if (TieBreakCell(start, size) >= 0) RefineWithCentres(S, true, false);
        if (TieBreakCell(start, size) < 0) {
            if (leaves.size() >= limit)
                overflow = true;
            else
                leaves.push_back(m_partition);
            return;
        }
        const mkSymmPartition partition = m_partition;
        const mkSymmNeighborTable neighbors = m_neighbors;
        for (int k = 0; k < size && !overflow; ++k) {
            if (k > 0 || !refiner) {
                m_partition = partition;
                m_neighbors = neighbors;
                if (refiner) refiner->NoteAnyChange();
            }
            m_partition.SwapPositions(start, start + k);
            m_partition.Split(start, start);
            if (refiner) refiner->NoteSplitOff(m_partition.AtomAt(start + size - 1), start);
            self(self, S);
        }
    };
    visit(visit, StartTieBreak());
    if (overflow) leaves.clear();
}
