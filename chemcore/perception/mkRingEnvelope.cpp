// Envelope rings on demand: XORs of fused groups of basis rings (the perimeter of a fused system, the
// ring around two or three fused rings), appended after the perceived rings.
#include <algorithm>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkRingCombiner.h"
#include "chemcore/perception/mkRingInfo.h"

namespace {

constexpr int kDefaultLimitMs = 500;
// Steps between two readings of the clock.
constexpr long kStepsPerClockReading = 2048;

} // namespace

mkSet mkRingInfo::GetEnvelopeRings(int maxLevel, bool* timedOut, int timeLimit) {
    if (maxLevel > 1)
        PerceiveEnvelopeRings(maxLevel, m_envelopeType, timedOut, timeLimit, false);
    else if (timedOut)
        *timedOut = false;
    // A level of 0 or less returns the stored rings without starting a search. Otherwise the
    // result is filtered, since an earlier call may have stored larger groups: after a search to
    // level 4, a request for 2 gets just the rings made of two basis rings.
    if (maxLevel <= 0) return m_envelopeRings;
    mkSet out(m_envelopeRings.Size());
    for (int r = m_envelopeRings.Next(-1); r >= 0; r = m_envelopeRings.Next(r)) {
        const auto slot = static_cast<std::size_t>(r);
        if (slot < m_ringCompositions.size() && m_ringCompositions[slot].Count() <= maxLevel)
            out.SetMember(r);
    }
    return out;
}

void mkRingInfo::PerceiveEnvelopeRings(int maxLevel, int type, bool* timedOut, int timeLimit, bool force) {
    if (timedOut) *timedOut = false;
    // A failed perception keeps its rings without their topology, which the combiner would need.
    if (m_perceptionFailed) return;
    // The type is lowered when the rings that call for it are absent, and the lowered type is what
    // gets compared with the stored one and recorded. This spares a rebuild for a type that has
    // nothing to work on.
    if (type == 1 && m_macrocycles.IsEmpty()) type = 0;
    if (type == 2 && m_excludedRings.IsEmpty()) type = m_macrocycles.IsEmpty() ? 0 : 1;
    const bool differs = force && maxLevel != m_envelopeLevel;
    // Stored rings of level 4 also answer a request for level 3 of the same type. With force, a
    // level that differs in either direction leads to a rebuild.
    if (maxLevel <= m_envelopeLevel && type <= m_envelopeType && !differs) return;
    // A higher type admits rings that the lower levels did not consider, so those levels must be
    // redone. Otherwise the old rings stay and the combiner starts one level above them: stored
    // level 2 and requested level 4 enumerate groups of 3 and 4.
    if (m_envelopeLevel != 0 && (type > m_envelopeType || differs)) DropEnvelopeRings();
    m_ringCompositions.resize(m_rings.size());

    mkRingCombiner combiner(*m_adj->GetMolecule(), std::max(m_envelopeLevel + 1, 2), maxLevel, type,
                            timeLimit);
    if (timedOut) *timedOut = combiner.TimedOut();

    const int first = GetRingCount();
    // A XOR of several independent basis rings cannot equal a basis ring, so a perceived ring can
    // be met again only where there are extra rings.
    const bool checkDuplicates = !m_extraRings.IsEmpty();
    const int perceived = GetPerceivedRingCount();
    mkRingCombiner::Pair pair;
    while (combiner.Next(pair)) {
        // The combiner works block by block, so the first ring of the combination tells the block
        // of the whole group.
        const int block = m_blockOfRing[static_cast<std::size_t>(pair.combination.Next(-1))];
        if (checkDuplicates) {
            bool duplicate = false;
            for (int r = 0; r < perceived && !duplicate; ++r)
                duplicate = GetRingBonds(r).IsEqual(pair.bonds);
            if (duplicate) continue;
        }
        // Composition, ring and block number are appended together; the resize above made the
        // composition list as long as the ring list, so all three share the new ring's number.
        m_ringCompositions.push_back(pair.combination);
        AddRing(new mkRing(m_alf->GetBondAtoms(pair.bonds), pair.bonds));
        m_blockOfRing.push_back(block);
        m_ringBlocks[static_cast<std::size_t>(block)].SetMember(GetRingCount() - 1);
    }
    m_perceivedRings.Resize(GetRingCount());
    if (GetRingCount() > first) m_envelopeRings.SetRange(first, GetRingCount() - 1);
    m_allRings = m_envelopeRings.Union(m_perceivedRings);
    m_envelopeLevel = maxLevel;
    m_neighbourCache.clear();
    m_envelopeType = type;
}

void mkRingInfo::DropEnvelopeRings() {
    // Goes from the highest number down because DropRing does not renumber other sets: taking
    // rings off the end leaves the lower numbers valid.
    for (int r = m_envelopeRings.Last(); r >= 0; r = m_envelopeRings.Prev(r))
        DropRing(r, -1);
    m_envelopeRings.Clear();
    m_ringCompositions.resize(static_cast<std::size_t>(GetPerceivedRingCount()));
    m_envelopeLevel = 0;
}

// ---------------------------------------------------------------------------------------------------------

mkRingCombiner::mkRingCombiner(mkMolecule& molecule, int minLevel, int maxLevel, int type, int timeLimit)
    : m_molecule(&molecule), m_alf(molecule.GetAlf()), m_rings(molecule.GetRingInfo()), m_type(type),
      m_minLevel(std::max(minLevel, 2)), m_maxLevel(maxLevel),
      m_timeLimit(static_cast<std::uint32_t>(timeLimit > 0 ? timeLimit : kDefaultLimitMs), false,
                  hvTimer::kProcessTime) {
    m_xor.ResetSize(molecule.GetNB());
    for (int b = 0; b < m_rings->GetBlockCount(); ++b)
        CombineBlock(b);
    // Set after the enumeration, since begin of the still empty map would be its end and Next
    // would hand out nothing.
    m_cursor = m_results.begin();
}

bool mkRingCombiner::Next(Pair& pair) {
    if (m_cursor == m_results.end()) return false;
    pair.combination = m_cursor->first;
    pair.bonds = m_cursor->second;
    ++m_cursor;
    return true;
}

void mkRingCombiner::CombineBlock(int block) {
    mkSet R = m_rings->GetBlockRings(block, kmkRingsBasis);
    if (m_type == 0) {
        R.RemoveAll(m_rings->m_clusterRings);
        R.RemoveAll(m_rings->m_macrocycles);
    } else if (m_type == 1) {
        R.RemoveAll(m_rings->m_excludedRings);
    }
    // A XOR of rings has an even number of bonds at each atom. Where no atom has more than three
    // neighbours in the block, that number is 0 or 2, so the result cannot branch and the costlier
    // test in Grow is left out.
    if (R.Intersects(m_rings->m_bridgedRings)) {
        m_checkEachStep = true;
    } else {
        const mkSet atoms = m_rings->GetAtomsOfRings(R);
        m_checkEachStep = false;
        for (int a = atoms.Next(-1); a >= 0 && !m_checkEachStep; a = atoms.Next(a))
            m_checkEachStep = m_alf->GetNeighborAtomSet(a).CountCommon(atoms) > 3;
    }
    EnumerateBlock(R);
}

void mkRingCombiner::EnumerateBlock(const mkSet& rings) {
    if (rings.IsEmpty()) return;
    const int n = rings.Last() + 1;
    // Entries of an earlier block may remain here; the loop resets those of this block's rings,
    // and Grow reads no others.
    m_fusedNeighbours.resize(static_cast<std::size_t>(n));
    for (int r = rings.Next(-1); r >= 0; r = rings.Next(r)) {
        mkSet& own = m_fusedNeighbours[static_cast<std::size_t>(r)];
        own.ResetSize(n);
        for (int other = rings.Next(-1); other >= 0; other = rings.Next(other))
            if (other != r && m_rings->GetRingBonds(other).Intersects(m_rings->GetRingBonds(r)))
                own.SetMember(other);
    }
    m_pathRings.ResetSize(n);
    m_combination.ResetSize(n);
    m_remainingRings = rings;
    m_level = 0;
    // The clock starts afresh for each block, but a maximum level or limit lowered by an earlier
    // expiry stays lowered.
    m_timeLimit.Restart();
    for (int v = rings.Next(-1); v >= 0; v = rings.Next(v)) {
        m_xor.ResetSize(m_molecule->GetNB());
        Grow(v, true, mkSet(n));
    }
}

// Decides on ring e, in or out, and then goes on to the undecided rings fused to the group. For
// rings 0-1-2 in a row, leaving 2 out after taking 0 and 1 records {0, 1}, and taking it records
// {0, 1, 2}. Member sets are changed in place and must be restored before returning.
void mkRingCombiner::Grow(int e, bool include, mkSet candidates) {
    ++m_calls;
    const bool top = m_pathRings.IsEmpty();
    const mkSet& ringBonds = m_rings->GetRingBonds(e);
    if (include) {
        if (m_checkEachStep && !top && !ringBonds.Intersects(m_xor)) return;
        m_xor.XorWith(ringBonds);
        // A set of closed rings without branching has as many bonds as atoms. Two triangles
        // meeting in one atom have 6 bonds but 5 atoms and would be turned down. XORing the same
        // ring again undoes the step.
        if (m_checkEachStep && m_xor.Count() != m_alf->GetBondAtoms(m_xor).Count()) {
            m_xor.XorWith(ringBonds);
            return;
        }
        m_combination.SetMember(e);
        ++m_level;
        candidates.UniteWith(m_fusedNeighbours[static_cast<std::size_t>(e)]);
    }
    m_pathRings.SetMember(e);
    m_remainingRings.SetMember(e, false);
    const mkSet next = m_remainingRings.Intersection(candidates);
    if (next.IsEmpty() || m_level >= m_maxLevel) {
        if (m_calls % kStepsPerClockReading == 0 && m_timeLimit.m_limit != 0 &&
            m_timeLimit.GetElapsed() >= m_timeLimit.m_limit) {
            m_timedOut = true;
            // On expiry a maximum of 10 drops to 4, and a maximum of 4 to 3, while the time limit
            // is halved.
            m_maxLevel = std::min(m_maxLevel, 5) - 1;
            m_timeLimit.Restart();
            m_timeLimit.m_limit /= 2;
        }
        // The level is compared again because the maximum may just have dropped. A combination
        // reached by another order of rings is already in the map, and emplace leaves that entry
        // alone.
        if (m_minLevel <= m_level && m_level <= m_maxLevel) m_results.emplace(m_combination, m_xor);
    } else {
        for (int m = next.Next(-1); m >= 0; m = next.Next(m)) {
            Grow(m, false, candidates);
            // Groups that join a lower-numbered ring directly to the starting ring were tried when
            // that ring was the start.
            if (!(top && m < e)) Grow(m, true, candidates);
        }
    }
    if (include) {
        m_combination.SetMember(e, false);
        --m_level;
        m_xor.XorWith(ringBonds);
    }
    m_remainingRings.SetMember(e, true);
    m_pathRings.SetMember(e, false);
}
