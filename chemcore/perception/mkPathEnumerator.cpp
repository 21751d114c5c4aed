/*
 * A resumable depth-first search over the bond graph, whose whole state is the current path
 * itself. First builds the first path and keeps it waiting; the next call of Next hands it out,
 * and later calls change the path from its last position backwards until another one fits. When no
 * later position can change, the search moves on to the next start atom. First must run before
 * Next, which otherwise returns false.
 */
#include "chemcore/perception/mkPathEnumerator.h"

#include <algorithm>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkMolecule.h"

class mkPathEnum_Imp {
public:
    explicit mkPathEnum_Imp(mkMolecule& molecule)
        : m_molecule(&molecule), m_adj(molecule.GetAdj(kmkErrDest_Throw, kmkErrDest_Discard, 0, nullptr)),
          m_atomCount(molecule.GetNA()) {}

    void First(int n);
    bool Next();

    int m_length = 0;
    std::vector<int> m_path;
    int m_pathCount = 0;
    // Set while a path is found but not yet handed out; together with a count of 1 it tells Next
    // to return the path from First unchanged.
    bool m_reported = false;
    bool m_over = true;
    mkMolecule* m_molecule;
    mkAdj* m_adj;
    int m_atomCount;

private:
    bool OnPath(int atom, int upTo) const {
        return std::find(m_path.begin(), m_path.begin() + upTo, atom) != m_path.begin() + upTo;
    }
    // The report step at the end of a candidate path.
    bool Report() {
        // Each path is met from both ends, so only the one with the smaller atom first counts:
        // 0-1-2 is kept and 2-1-0 is refused.
        if (m_length > 1 && m_path[static_cast<std::size_t>(m_length - 1)] < m_path[0]) return false;
        ++m_pathCount;
        m_reported = true;
        return true;
    }
    // Depth-first extension from position d; true as soon as a path was reported.
    bool Extend(int d) {
        const int previous = m_path[static_cast<std::size_t>(d - 1)];
        const mkAdj::AtomEntry& entry = m_adj->GetEntry(previous);
        for (int k = 0; k < entry.Count(); ++k) {
            const int b = entry.Atoms()[k];
            if (OnPath(b, d - 1)) continue;
            m_path[static_cast<std::size_t>(d)] = b;
            if (d == m_length - 1 ? Report() : Extend(d + 1)) return true;
        }
        return false;
    }
    bool AdvanceStart();
};

void mkPathEnum_Imp::First(int n) {
    m_reported = false;
    m_over = n < 1;
    m_length = n;
    m_pathCount = 0;
    if (m_over) {
        m_path.clear();
        return;
    }
    m_path.assign(static_cast<std::size_t>(n), 0);
    for (int s = 0; s < m_atomCount; ++s) {
        m_path[0] = s;
        if (n == 1 ? Report() : Extend(1)) return;
    }
    m_over = true;
}

bool mkPathEnum_Imp::AdvanceStart() {
    for (;;) {
        ++m_path[0];
        // A path of two or more atoms must end above its start, so the highest atom number cannot
        // start one.
        if (m_length > 1 ? m_path[0] >= m_atomCount - 1 : m_path[0] >= m_atomCount) {
            m_over = true;
            return false;
        }
        if (m_length == 1) {
            ++m_pathCount;
            return true;
        }
        if (Extend(1)) {
            m_reported = false;
            return true;
        }
    }
}

bool mkPathEnum_Imp::Next() {
    if (m_over) return false;
    if (m_pathCount == 1 && m_reported) {
        m_reported = false;
        return true;
    }
    for (int c = m_length - 1; c >= 1; --c) {
        const int previous = m_path[static_cast<std::size_t>(c - 1)];
        const mkAdj::AtomEntry& entry = m_adj->GetEntry(previous);
        for (int k = 0; k < entry.Count(); ++k) {
            const int d = entry.Atoms()[k];
            // Neighbours not above the current atom are taken as tried already, which relies on
            // neighbour lists in ascending order.
            if (d <= m_path[static_cast<std::size_t>(c)] || OnPath(d, c)) continue;
            m_path[static_cast<std::size_t>(c)] = d;
            if (c == m_length - 1) {
                if (Report()) {
                    m_reported = false;
                    return true;
                }
                continue;
            }
            if (Extend(c + 1)) {
                m_reported = false;
                return true;
            }
        }
    }
    return AdvanceStart();
}

mkPathEnumerator::mkPathEnumerator(mkMolecule& molecule) : m_imp(new mkPathEnum_Imp(molecule)) {}

mkPathEnumerator::~mkPathEnumerator() {
    delete m_imp;
}

void mkPathEnumerator::First(int n) {
    m_imp->First(n);
}

bool mkPathEnumerator::Next() {
    return m_imp->Next();
}

// The reference shows the live search path, so the next call of First or Next overwrites it.
const std::vector<int>& mkPathEnumerator::GetPath() const {
    return m_imp->m_path;
}
