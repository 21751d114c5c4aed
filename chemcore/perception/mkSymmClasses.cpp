// The published symmetry classes, with classes for the excluded hydrogen atoms from the heavy atoms they
// hang on, and the canonical tie-break that makes the partition discrete.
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
    for (int a : m_atomList) {
        const std::size_t c = static_cast<std::size_t>(classes[static_cast<std::size_t>(a)]);
        if (start[c + 1] - start[c] < 2 || m_asClassed.IsMember(a)) continue;
        mkSet set(m_atomCount);
        for (int k = start[c]; k < start[c + 1]; ++k) {
            const int b = members[static_cast<std::size_t>(k)];
            set.SetMember(b);
            m_asClassed.SetMember(b);
            give(b, count);
        }
        m_atomClasses.InsertAt(static_cast<int>(m_atomClasses.Count()), set);
        ++count;
    }
    const mkSet S = m_asAtoms.Difference(m_asClassed);
    mkSet H = m_percep->m_asHydrogen.Difference(m_asAtoms);
    H.Resize(m_atomCount);
    if (!H.IsEmpty()) {
        const mkSet N = m_alf->GetNeighborAtoms(H).IntersectWith(m_asAtoms);
        for (std::uint32_t k = 0; k < m_atomClasses.Count(); ++k) {
            const mkSet K = m_atomClasses[k];
            if (!K.Intersects(N)) continue;
            const mkSet X = m_alf->GetNeighborAtoms(K).IntersectWith(H);
            if (X.Count() == 1) {
                m_asLoneH.UniteWith(X);
                continue;
            }
            if (X.IsEmpty()) continue;
            m_asClassed.UniteWith(X);
            m_atomClasses.InsertAt(static_cast<int>(m_atomClasses.Count()), X);
            for (int x = X.Next(-1); x >= 0; x = X.Next(x))
                give(x, count);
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
    RestoreGuard<mkSymmPartition> guard(m_partition);
    RestoreGuard<mkSymmNeighborTable> neighborGuard(m_neighbors);
    mkSet S = StartTieBreak();
    int start = 0, size = 0;
    while (TieBreakCell(start, size) >= 0) {
        RefineWithCentres(S, true, false);
        if (TieBreakCell(start, size) < 0) break;
        m_partition.Split(start, start);
    }
    out = m_partition;
}

void mkSymm_Imp::GetTieBreakLeaves(std::vector<mkSymmPartition>& leaves, std::size_t limit) {
    leaves.clear();
    RestoreGuard<mkSymmPartition> guard(m_partition);
    RestoreGuard<mkSymmNeighborTable> neighborGuard(m_neighbors);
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
            m_partition = partition;
            m_neighbors = neighbors;
            m_partition.SwapPositions(start, start + k);
            m_partition.Split(start, start);
            self(self, S);
        }
    };
    visit(visit, StartTieBreak());
    if (overflow) leaves.clear();
}
