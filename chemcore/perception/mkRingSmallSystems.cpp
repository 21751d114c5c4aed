// Smallest rings of small ring systems: stripping the acyclic chains, a cycle basis by elimination over
// GF(2), and exchanging basis rings for smaller combinations until none is possible (a minimum cycle basis),
// with the combinations of equal size kept as extra rings.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/perception/mkRingInfo.h"

namespace {

// Passes of the exchange loop before the candidates of the last pass are taken as they are.
constexpr int kMaxImprovePasses = 100000;

} // namespace

void mkRingInfo::PruneChains(mkSet& atoms, mkSet& bonds) const {
    std::vector<int> ends;
    for (int a = atoms.Next(-1); a >= 0; a = atoms.Next(a))
        if (m_adj->GetNumNeighbors(a) == 1) ends.push_back(a);
    for (int e : ends) {
        int current = e;
        mkSet rest = m_alf->GetNeighborAtomSet(current).Intersection(atoms);
        while (rest.Count() == 1) {
            const int n = rest.Next(-1);
            atoms.SetMember(current, false);
            bonds.SetMember(m_adj->FindBond(current, n), false);
            current = n;
            rest = m_alf->GetNeighborAtomSet(current).Intersection(atoms);
        }
    }
}

namespace {

using Word = std::uint64_t;

// The bonds of one ring system numbered from 0 in ascending order, so that the rows below are as wide as
// the system, not the molecule (a protein's ring systems are many and small): the numbering keeps the
// order, so every XOR, count and comparison comes out as on the molecule's numbers.
class LocalBonds {
public:
    void Add(const mkSet& bonds) {
        for (int b = bonds.Next(-1); b >= 0; b = bonds.Next(b))
            m_global.push_back(b);
    }
    void Finish() {
        std::sort(m_global.begin(), m_global.end());
        m_global.erase(std::unique(m_global.begin(), m_global.end()), m_global.end());
    }
    int Count() const { return static_cast<int>(m_global.size()); }
    // The local number of a bond of the system, -1 for any other bond.
    int Local(int bond) const {
        const auto it = std::lower_bound(m_global.begin(), m_global.end(), bond);
        return it != m_global.end() && *it == bond ? static_cast<int>(it - m_global.begin()) : -1;
    }
    int Global(int local) const { return m_global[static_cast<std::size_t>(local)]; }

private:
    std::vector<int> m_global;
};

// Bond sets of a small ring system as rows of 64-bit words: the elimination and the subset search below
// run on them instead of on set objects (same members, same order of work).
class BondRows {
public:
    BondRows(int rows, int bonds)
        : m_width(static_cast<std::size_t>(bonds) / 64 + 1),
          m_words(m_width * static_cast<std::size_t>(rows), 0) {}
    std::size_t Width() const { return m_width; }
    Word* Row(int i) { return m_words.data() + m_width * static_cast<std::size_t>(i); }
    const Word* Row(int i) const { return m_words.data() + m_width * static_cast<std::size_t>(i); }
    static bool Has(const Word* row, int bond) { return (row[bond >> 6] >> (bond & 63)) & 1u; }
    static void Set(Word* row, int bond) { row[bond >> 6] |= Word(1) << (bond & 63); }
    void Load(int i, const mkSet& bonds, const LocalBonds& local) {
        Word* row = Row(i);
        for (int b = bonds.Next(-1); b >= 0; b = bonds.Next(b))
            Set(row, local.Local(b));
    }
    void Xor(Word* into, const Word* from) const {
        for (std::size_t w = 0; w < m_width; ++w)
            into[w] ^= from[w];
    }
    int Count(const Word* row) const {
        int n = 0;
        for (std::size_t w = 0; w < m_width; ++w)
            n += std::popcount(row[w]);
        return n;
    }
    bool Equal(const Word* a, const Word* b) const { return std::equal(a, a + m_width, b); }
    mkSet ToSet(const Word* row, int bonds, const LocalBonds& local) const {
        mkSet set(bonds);
        for (std::size_t w = 0; w < m_width; ++w)
            for (Word x = row[w]; x; x &= x - 1)
                set.SetMember(local.Global(static_cast<int>(w * 64) + std::countr_zero(x)));
        return set;
    }

private:
    std::size_t m_width;
    std::vector<Word> m_words;
};

// One pass of the exchange search over the subsets of a ring set: subsets without the next ring first, then
// those with it. A subset whose XOR is smaller than one of its rings replaces that ring (true ends the
// pass); an XOR of a chosen ring's size over several rings is a candidate extra ring.
class BasisSearch {
public:
    BasisSearch(mkRingInfo& info, const std::vector<int>& rings, int bonds)
        : m_info(info), m_rings(rings), m_bonds(bonds), m_local(LocalBondsOf(info, rings)),
          m_ringRows(static_cast<int>(rings.size()), m_local.Count()),
          m_xor(static_cast<int>(rings.size()) + 1, m_local.Count()) {
        for (std::size_t i = 0; i < rings.size(); ++i)
            m_ringRows.Load(static_cast<int>(i), info.GetRingBonds(rings[i]), m_local);
    }

    bool Run() { return Step(0, m_xor.Row(0)); }
    // The candidate extra rings as bond sets of the molecule.
    std::vector<mkSet> CandidateSets() const {
        std::vector<mkSet> sets;
        for (const std::vector<Word>& candidate : m_candidates)
            sets.push_back(m_xor.ToSet(candidate.data(), m_bonds, m_local));
        return sets;
    }

private:
    static LocalBonds LocalBondsOf(mkRingInfo& info, const std::vector<int>& rings) {
        LocalBonds local;
        for (int ring : rings)
            local.Add(info.GetRingBonds(ring));
        local.Finish();
        return local;
    }

    bool Step(std::size_t k, const Word* xorIn) {
        const std::size_t next = k + 1;
        if (next < m_rings.size() && Step(next, xorIn)) return true;
        Word* xorBonds = m_xor.Row(static_cast<int>(next));
        std::copy(xorIn, xorIn + m_xor.Width(), xorBonds);
        m_xor.Xor(xorBonds, m_ringRows.Row(static_cast<int>(k)));
        m_chosen.push_back(static_cast<int>(k));
        const int n = m_xor.Count(xorBonds);
        const bool several = m_chosen.size() > 1;
        for (int c : m_chosen) {
            const int ring = m_rings[static_cast<std::size_t>(c)];
            const int size = m_info.GetRingSize(ring);
            if (n < size) {
                mkRingInfo::mkRing& replaced = m_info.GetRing(ring);
                replaced.bonds = m_xor.ToSet(xorBonds, m_bonds, m_local);
                replaced.atoms = m_info.GetAlf()->GetBondAtoms(replaced.bonds);
                return true;
            }
            if (n == size && several) {
                bool known = false;
                for (const std::vector<Word>& candidate : m_candidates)
                    if (m_xor.Equal(candidate.data(), xorBonds)) {
                        known = true;
                        break;
                    }
                if (!known) m_candidates.emplace_back(xorBonds, xorBonds + m_xor.Width());
            }
        }
        const bool found = next < m_rings.size() && Step(next, xorBonds);
        m_chosen.pop_back();
        return found;
    }

    mkRingInfo& m_info;
    const std::vector<int>& m_rings;
    int m_bonds;
    LocalBonds m_local;
    BondRows m_ringRows;
    BondRows m_xor; // row k + 1: the XOR after deciding on the first k + 1 rings; row 0 empty
    std::vector<int> m_chosen;
    std::vector<std::vector<Word>> m_candidates;
};

} // namespace

void mkRingInfo::AddFundamentalRings(const mkSet& atoms, const mkSet& bonds) {
    if (bonds.Count() == atoms.Count()) {
        AddRing(new mkRing(atoms, bonds));
        return;
    }
    std::vector<int> list;
    for (int v = atoms.Next(-1); v >= 0; v = atoms.Next(v))
        list.push_back(v);
    const int count = static_cast<int>(list.size());
    const int nb = BondCount();
    // Elimination over GF(2) on the atoms' bond rows, in ascending bond order; the pivot of bond r is the
    // lowest free atom whose row holds r, and every other row holding r takes the pivot row in. Each bond
    // also keeps the rows holding it (a column), so pivots and the rows to change are found at once. Rows
    // and columns hold the system's own bonds alone, in local numbers: bonds that leave the system are
    // never pivots nor chords, so they change no column that is read.
    LocalBonds local;
    local.Add(bonds);
    local.Finish();
    BondRows row(count, local.Count());
    BondRows column(local.Count(), count);
    for (int i = 0; i < count; ++i) {
        const mkMemberList own = m_alf->GetAtomBondSet(list[static_cast<std::size_t>(i)]);
        for (int b = own.Next(-1); b >= 0; b = own.Next(b)) {
            const int l = local.Local(b);
            if (l < 0) continue;
            BondRows::Set(row.Row(i), l);
            BondRows::Set(column.Row(l), i);
        }
    }
    const std::size_t width = column.Width();
    std::vector<Word> free(width, 0), others(width);
    for (int i = 0; i < count; ++i)
        BondRows::Set(free.data(), i);
    std::vector<int> pivot(static_cast<std::size_t>(count), 0);
    mkSet chords(bonds);
    for (int r = bonds.Next(-1); r >= 0; r = bonds.Next(r)) {
        const Word* holders = column.Row(local.Local(r));
        int i = -1;
        for (std::size_t w = 0; w < width && i < 0; ++w)
            if (const Word x = holders[w] & free[w]) i = static_cast<int>(w * 64) + std::countr_zero(x);
        if (i < 0) continue;
        pivot[static_cast<std::size_t>(i)] = r;
        free[static_cast<std::size_t>(i) >> 6] &= ~(Word(1) << (i & 63));
        chords.SetMember(r, false);
        std::copy(holders, holders + width, others.begin());
        others[static_cast<std::size_t>(i) >> 6] &= ~(Word(1) << (i & 63));
        const Word* pivotRow = row.Row(i);
        for (std::size_t w = 0; w < width; ++w)
            for (Word x = others[w]; x; x &= x - 1)
                row.Xor(row.Row(static_cast<int>(w * 64) + std::countr_zero(x)), pivotRow);
        for (std::size_t w = 0; w < row.Width(); ++w)
            for (Word x = pivotRow[w]; x; x &= x - 1)
                column.Xor(column.Row(static_cast<int>(w * 64) + std::countr_zero(x)), others.data());
    }
    m_rings.reserve(m_rings.size() + static_cast<std::size_t>(chords.Count()));
    for (int c = chords.Next(-1); c >= 0; c = chords.Next(c)) {
        mkSet ringBonds(nb);
        ringBonds.SetMember(c);
        const Word* holders = column.Row(local.Local(c));
        for (std::size_t w = 0; w < width; ++w)
            for (Word x = holders[w]; x; x &= x - 1)
                ringBonds.SetMember(pivot[w * 64 + static_cast<std::size_t>(std::countr_zero(x))]);
        AddRing(new mkRing(m_alf->GetBondAtoms(ringBonds), ringBonds));
    }
}

void mkRingInfo::ImproveBasis(const mkSet& ringSet) {
    if (ringSet.IsEmpty()) return;
    std::vector<int> rings;
    for (int r = ringSet.Next(-1); r >= 0; r = ringSet.Next(r))
        rings.push_back(r);
    for (int passes = 0;; ++passes) {
        BasisSearch search(*this, rings, BondCount());
        const bool exchanged = search.Run();
        m_candidateRings = search.CandidateSets();
        if (!exchanged || passes >= kMaxImprovePasses) break;
    }
    for (const mkSet& bonds : m_candidateRings)
        AddExtraRing(bonds, m_alf->GetBondAtoms(bonds));
}
