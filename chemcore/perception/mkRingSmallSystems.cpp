// Smallest rings of small ring systems: stripping the acyclic chains, a cycle basis by elimination over
// GF(2), and exchanging basis rings for smaller combinations until none is possible (a minimum cycle basis),
// with the combinations of equal size kept as extra rings.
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

void mkRingInfo::AddFundamentalRings(const mkSet& atoms, const mkSet& bonds) {
    if (bonds.Count() == atoms.Count()) {
        AddRing(new mkRing(atoms, bonds));
        return;
    }
    std::vector<int> list;
    for (int v = atoms.Next(-1); v >= 0; v = atoms.Next(v))
        list.push_back(v);
    const auto n = static_cast<std::size_t>(AtomCount());
    std::vector<mkSet> row(n, mkSet(0));
    std::vector<int> pivot(n, 0);
    for (int v : list)
        row[static_cast<std::size_t>(v)] = m_alf->GetAtomBondSet(v);
    mkSet free(atoms);
    mkSet chords(bonds);
    for (int r = bonds.Next(-1); r >= 0; r = bonds.Next(r)) {
        for (int v = free.Next(-1); v >= 0; v = free.Next(v)) {
            const auto sv = static_cast<std::size_t>(v);
            if (!row[sv].IsMember(r)) continue;
            pivot[sv] = r;
            free.SetMember(v, false);
            chords.SetMember(r, false);
            for (int w : list)
                if (w != v && row[static_cast<std::size_t>(w)].IsMember(r)) row[static_cast<std::size_t>(w)].XorWith(row[sv]);
            break;
        }
    }
    m_rings.reserve(m_rings.size() + static_cast<std::size_t>(chords.Count()));
    for (int c = chords.Next(-1); c >= 0; c = chords.Next(c)) {
        mkSet ringBonds(BondCount());
        ringBonds.SetMember(c);
        for (int w : list)
            if (row[static_cast<std::size_t>(w)].IsMember(c)) ringBonds.SetMember(pivot[static_cast<std::size_t>(w)]);
        AddRing(new mkRing(m_alf->GetBondAtoms(ringBonds), ringBonds));
    }
}

void mkRingInfo::ImproveBasis(const mkSet& ringSet) {
    if (ringSet.IsEmpty()) return;
    for (int passes = 0;; ++passes) {
        m_candidateRings.clear();
        const bool exchanged = ImproveBasisStep(ringSet, mkSet(BondCount()), mkSet(GetRingCount()));
        if (!exchanged || passes >= kMaxImprovePasses) break;
    }
    for (const mkSet& bonds : m_candidateRings)
        AddExtraRing(bonds, m_alf->GetBondAtoms(bonds));
}

bool mkRingInfo::ImproveBasisStep(mkSet remaining, mkSet xorBonds, mkSet chosen) {
    const int r = remaining.Next(-1);
    remaining.SetMember(r, false);
    // Subsets without r first, then those with it.
    if (!remaining.IsEmpty() && ImproveBasisStep(remaining, xorBonds, chosen)) return true;
    xorBonds.XorWith(GetRingBonds(r));
    chosen.SetMember(r);
    const int n = xorBonds.Count();
    const bool several = chosen.Count() > 1;
    for (int m = chosen.Next(-1); m >= 0; m = chosen.Next(m)) {
        const int size = GetRingSize(m);
        if (n < size) {
            mkRing& ring = GetRing(m);
            ring.bonds = xorBonds;
            ring.atoms = m_alf->GetBondAtoms(xorBonds);
            return true;
        }
        if (n == size && several) {
            bool known = false;
            for (const mkSet& candidate : m_candidateRings)
                if (candidate.IsEqual(xorBonds)) {
                    known = true;
                    break;
                }
            if (!known) m_candidateRings.push_back(xorBonds);
        }
    }
    if (remaining.IsEmpty()) return false;
    return ImproveBasisStep(remaining, xorBonds, chosen);
}
