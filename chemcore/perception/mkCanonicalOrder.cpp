/*
 * Turns the discrete partition of a symmetry perception into an order of atoms and bonds and the
 * inverse ranks. The constructor settles which symmetry object is read, Compute perceives it and
 * fetches the partition, and OrderFrom fills the four vectors from it. Atom ranks come first
 * because the bond order is sorted by the ranks of the bond ends. Until Compute has returned true,
 * or OrderFrom was called directly, the vectors stay empty.
 */
#include "chemcore/perception/mkCanonicalOrder.h"

#include <algorithm>
#include <utility>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkSymmetry.h"

mkCanonicalOrder::mkCanonicalOrder(mkMolecule* molecule, std::int32_t modes, const mkSet* atoms,
                                   const mkSet* bonds, std::int16_t level, bool computeNow)
    : m_modes(modes), m_molecule(molecule) {
    m_percep = molecule->GetPercep();
    m_adj = molecule->GetAdj(kmkErrDest_Throw, kmkErrDest_Discard, 0, nullptr);
    m_alf = molecule->GetAlf();
    m_val = molecule->GetVal();
    if (!atoms && !bonds) {
        // The perception the molecule keeps: a fresh one of the same modes and level has the same result.
        mkSymmetry* cached = molecule->GetSymmetry(modes, level);
        if (cached && cached->IsPerceived()) m_symmetry = cached;
    }
    if (!m_symmetry) {
        m_ownSymmetry = std::make_unique<mkSymmetry>(molecule, &modes, atoms, bonds,
                                                     static_cast<std::uint16_t>(level), nullptr, nullptr);
        m_symmetry = m_ownSymmetry.get();
    }
    if (computeNow) Compute();
}

mkCanonicalOrder::~mkCanonicalOrder() = default;

bool mkCanonicalOrder::Compute() {
    if (m_computed) return true;
    mkSymmPartition partition;
    try {
        // A failed symmetry perception leaves classes that are not canonical: no order from them.
        if (!m_symmetry->Perceive(false)) return false;
        m_symmetry->GetCanonicalPartition(partition);
    } catch (...) {
        return false;
    }
    m_computed = true;
    OrderFrom(partition);
    return true;
}

void mkCanonicalOrder::OrderFrom(const mkSymmPartition& partition) {
    const int nA = m_molecule->GetNA(), nB = m_molecule->GetNB();
    m_atomRank.assign(static_cast<std::size_t>(nA), -1);
    // Slots without a class get ranks from the class count upwards, so they cannot collide with a
    // ranked atom: with 4 classes the first such slot gets 4, the next 5.
    int free = partition.ClassCount();
    for (int i = 0; i < nA; ++i) {
        const int c = i < partition.Size() ? partition.ClassOf(i) : 0;
        m_atomRank[static_cast<std::size_t>(i)] = c > 0 ? c - 1 : free++;
    }
    const mkSet& atoms = m_symmetry->GetAtoms();
    const int N = atoms.Count();
    m_atomOrder.assign(static_cast<std::size_t>(N), 0);
    for (int a = atoms.Next(-1); a >= 0; a = atoms.Next(a)) {
        const int rank = m_atomRank[static_cast<std::size_t>(a)];
        if (rank >= 0 && rank < N)
            m_atomOrder[static_cast<std::size_t>(rank)] = static_cast<std::uint32_t>(a);
    }

    const mkSet& bonds = m_symmetry->GetBonds();
    // The keys are 64 bits wide because a rank times the atom count can pass the 32-bit range.
    std::vector<std::int64_t> keys(static_cast<std::size_t>(nB), 0);
    for (int a = atoms.Next(-1); a >= 0; a = atoms.Next(a)) {
        const mkAdj::AtomEntry& entry = m_adj->GetEntry(a);
        for (int k = 0; k < entry.Count(); ++k) {
            const int b = entry.Atoms()[k], e = entry.Bonds()[k];
            // A bond is met from both of its ends; skipping the visit from the higher-numbered
            // atom counts it once.
            if (!bonds.IsMember(e) || b < a) continue;
            const std::int64_t ra = m_atomRank[static_cast<std::size_t>(a)],
                               rb = m_atomRank[static_cast<std::size_t>(b)];
            // The larger rank decides and the smaller breaks ties. With N = 5, ends ranked 1 and 3
            // give 3 * 5 + 1 = 16, and ends ranked 0 and 4 give 20, so the first bond comes first.
            keys[static_cast<std::size_t>(e)] += std::max(ra, rb) * N + std::min(ra, rb);
        }
    }
    std::vector<std::pair<std::int64_t, int>> pairs;
    for (int e = bonds.Next(-1); e >= 0; e = bonds.Next(e))
        pairs.emplace_back(keys[static_cast<std::size_t>(e)], e);
    std::sort(pairs.begin(), pairs.end());
    m_bondOrder.clear();
    for (const auto& pair : pairs)
        m_bondOrder.push_back(pair.second);
    m_bondRank.assign(static_cast<std::size_t>(nB), -1);
    for (std::size_t k = 0; k < m_bondOrder.size(); ++k)
        m_bondRank[static_cast<std::size_t>(m_bondOrder[k])] = static_cast<std::int32_t>(k);
    // Bonds outside the subset are ranked after the ordered ones, by slot number, so m_bondRank
    // ends up without a -1.
    int next = static_cast<int>(m_bondOrder.size());
    for (int e = 0; e < nB; ++e)
        if (m_bondRank[static_cast<std::size_t>(e)] < 0) m_bondRank[static_cast<std::size_t>(e)] = next++;
}
