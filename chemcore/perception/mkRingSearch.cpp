/*
 * Finds the rings of one connected piece by growing paths from chosen branch atoms, one bond per
 * round, and looking for pairs that meet. Run seeds the path table, then repeats growth, atom
 * meetings and bond meetings until enough independent rings are counted or time runs out. A
 * meeting yields a candidate ring, which is tested against a basis of bond sets and is added,
 * exchanged for a larger ring, kept as an extra ring of equal size, or rejected. Accepted rings
 * shrink the live atoms and branch atoms, which removes paths in the middle of a scan, so table
 * entries can turn null until the next compaction.
 */
#include "chemcore/perception/mkRingSearch.h"

#include <algorithm>

#include "chemcore/mapper/hvTimeout.h"
#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkErr.h"

namespace {

// Steps of the walk that collects the atoms of one chain.
constexpr int kChainSteps = 100000;
// Paths in the table before the time limit is consulted.
constexpr std::size_t kPathsBeforeClock = 800;
// Steps of a collision pass between two readings of the clock.
constexpr unsigned kCallsPerClockReading = 64;

// Hashes the member numbers in increasing order, so equal sets get equal values whatever their
// storage size. Different sets may still collide, so a match has to be confirmed by comparing the
// sets.
std::uint64_t HashOfMembers(const mkSet& set) {
    std::uint64_t hash = 1469598103934665603ull;
    for (int m = set.Next(-1); m >= 0; m = set.Next(m)) {
        hash ^= static_cast<std::uint64_t>(m);
        hash *= 1099511628211ull;
    }
    return hash;
}

bool LessBySet(const mkSet& a, const mkSet& b) {
    return mkSetCompare(a, b) < 0;
}

// Removes the first chain equal to `chain` from the list.
void RemoveChain(std::vector<mkSet>& chains, const mkSet& chain) {
    for (auto it = chains.begin(); it != chains.end(); ++it) {
        if (it->IsEqual(chain)) {
            chains.erase(it);
            return;
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Path records

mkRingSearch::Path* mkRingSearch::PathPool::Allocate() {
    // A new block is pushed in reverse, so the records are handed out from its front. Records
    // never move once allocated, which lets callers hold Path references while the table and the
    // pool grow.
    if (m_free.empty()) {
        m_blocks.emplace_back(new Path[static_cast<std::size_t>(m_blockSize)]);
        Path* block = m_blocks.back().get();
        for (int i = m_blockSize; i-- > 0;)
            m_free.push_back(block + i);
        m_blockSize = m_nextBlockSize;
    }
    Path* path = m_free.back();
    m_free.pop_back();
    path->bonds.ResetSize(static_cast<int>(mkSet::s_defaultSize));
    path->atoms.ResetSize(static_cast<int>(mkSet::s_defaultSize));
    return path;
}

// The caller must forget the pointer: the record goes back to the free list and may be handed out
// again at once. Only the two sets are cleared; start, previous and the bond fields keep old
// values until the next user sets them.
void mkRingSearch::PathPool::Release(Path* path) {
    path->bonds.Clear();
    path->atoms.Clear();
    m_free.push_back(path);
}

// ---------------------------------------------------------------------------------------------------------
// Set-up

mkRingSearch::mkRingSearch(mkAdj* table, mkAlf* alf)
    : m_chainEnds(&LessBySet), m_basis(false), m_adj(table), m_alf(alf), m_atomCount(table->GetNumAtoms()),
      m_bondCount(table->GetNumBonds()), m_ringAtomUnion(m_atomCount), m_ringBondUnion(m_bondCount) {
    m_paths.reserve(4000);
}

mkRingSearch::~mkRingSearch() {
    Reset(true);
}

// Path records go back to the pool before the table is cleared, since the table holds plain
// pointers. With keepBasis the basis and both label tables survive, and just the rings and paths
// go.
void mkRingSearch::Reset(bool keepBasis) {
    for (Path*& path : m_paths) {
        if (path) m_pool.Release(path);
        path = nullptr;
    }
    m_rings.clear();
    m_ringIndex.clear();
    m_extraRings.Clear();
    m_ringAtomUnion.ResetSize(m_atomCount);
    m_ringBondUnion.ResetSize(m_bondCount);
    m_paths.clear();
    m_slotsInUse = 0;
    m_wordIndexValid = false;
    if (!keepBasis) {
        m_basis.Clear();
        m_ringOfLabel.clear();
        m_labelOfRing.clear();
    }
}

void mkRingSearch::Run(const mkSet& atoms, const mkSet& bonds, hvTimeout* timeout) {
    // The number of independent rings of a connected graph is bonds - atoms + 1. Two fused
    // six-membered rings have 10 atoms and 11 bonds, so the target is 2; a tree gives 0 and there
    // is nothing to search.
    m_target = bonds.Count() + 1 - atoms.Count();
    if (m_target <= 0) return;
    if (timeout) timeout->Restart();
    m_timeout = timeout;
    m_expired = false;
    m_sinceClock = 0;
    m_liveAtoms = atoms;
    m_liveBonds = bonds;
    if (!m_fresh) Reset(false);
    m_fresh = false;
    m_ringsCounted = 0;
    m_pathLength = 0;

    m_chainAtoms.ResetSize(m_atomCount);
    m_branchAtoms.ResetSize(m_atomCount);
    // An atom with exactly two live neighbours can only be passed through, so it counts as a chain
    // atom. Any other number makes it a branch atom, where paths can part or join.
    for (int a = m_liveAtoms.Next(-1); a >= 0; a = m_liveAtoms.Next(a)) {
        if (m_alf->GetNeighborAtomSet(a).CountCommon(m_liveAtoms) == 2)
            m_chainAtoms.SetMember(a);
        else
            m_branchAtoms.SetMember(a);
    }
    // Without a branch atom the connected piece is one plain ring, so it is stored whole and needs
    // neither paths nor a basis test.
    if (m_branchAtoms.IsEmpty()) {
        AddRing(m_liveAtoms, m_liveBonds, -1, false);
        return;
    }
    BuildChains();
    m_pathLength = 1;
    // Each start atom gets one path of length 1 per live neighbour. A bond between two start atoms
    // is therefore seeded from both ends, which is what the meetings by first bond rely on.
    for (int s = m_startAtoms.Next(-1); s >= 0; s = m_startAtoms.Next(s)) {
        const int degree = m_adj->GetNumNeighbors(s);
        for (int k = 0; k < degree; ++k) {
            const int n = m_adj->GetNeighbor(s, k);
            if (!m_liveAtoms.IsMember(n)) continue;
            const int bond = m_adj->GetNeighborBond(s, k);
            Path& path = *m_paths[static_cast<std::size_t>(NewPath(n))];
            path.start = s;
            path.previous = s;
            path.firstBond = bond;
            path.lastBond = bond;
            path.bonds.SetMember(bond);
            path.atoms.SetMember(s);
            path.atoms.SetMember(n);
        }
    }

    // Path sets may grow past the usual limit while the search runs; the limit comes back on every exit.
    ValueRestorer<std::uint32_t> limit(mkSet::s_maxSize, 2147483648u);
    // With paths of L bonds, a round can close rings of 2L and of 2L - 1 bonds. The even meetings
    // are scanned first, so at L = 3 a six-membered ring can be accepted before a five-membered
    // one; the exchange in TestAgainstBasis corrects such cases. If the paths die out before the
    // target is met, GrowPaths throws.
    for (;;) {
        GrowPaths();
        FindAtomCollisions();
        FindBondCollisions();
        if (m_ringsCounted >= m_target || m_expired) break;
        if (timeout && m_paths.size() >= kPathsBeforeClock && !timeout->Check()) break;
    }
    // An exchange can change which basis rings make up an earlier extra ring, so the extra rings
    // are judged again once the basis is final.
    if (m_exchangeSeen) ReclassifyExtraRings();
}

// Contracts each chain between two branch atoms to a single link and chooses the start atoms on
// the reduced graph. It also records every chain with its ends, for PruneLongChain to look up
// later.
void mkRingSearch::BuildChains() {
    m_chainEnds.clear();
    m_chainsAtAtom.clear();
    m_reducedAdjacency.clear();
    const bool haveChains = !m_chainAtoms.IsEmpty();
    auto reduced = [&](int e) -> mkSet& {
        return m_reducedAdjacency.try_emplace(e, mkSet::Windowed(m_atomCount)).first->second;
    };
    if (haveChains) {
        // Everything except the chain atoms starts out closed, so a walk from a chain atom stops
        // at the branch atoms on either side. Finished chains are closed too and are not collected
        // again from their other end.
        mkSet closed(m_atomCount);
        if (m_atomCount > 0) closed.SetRange(0, m_atomCount - 1);
        closed.RemoveAll(m_chainAtoms);
        for (int e = m_branchAtoms.Next(-1); e >= 0; e = m_branchAtoms.Next(e)) {
            mkSet near = m_alf->GetNeighborAtomSet(e).Intersection(m_liveAtoms);
            mkSet& own = reduced(e);
            own.UniteWith(near.Intersection(m_branchAtoms));
            mkSet todo = near.Difference(own);
            todo.RemoveAll(closed);
            for (int t = todo.Next(-1); t >= 0; t = todo.Next(t)) {
                const mkSet chain = m_alf->GrowAtomSphere(t, closed, kChainSteps);
                const mkSet ends = m_alf->GetNeighborAtoms(chain).Intersection(m_branchAtoms);
                const int lo = ends.Next(-1);
                // hi is -1 when the chain leaves and returns to the same branch atom. Such a chain
                // is listed once, under lo, and adds no link to the reduced table.
                const int hi = ends.Next(lo);
                m_chainEnds[chain] = {lo, hi};
                m_chainsAtAtom[lo].push_back(chain);
                if (hi != -1) {
                    reduced(lo).SetMember(hi);
                    reduced(hi).SetMember(lo);
                    m_chainsAtAtom[hi].push_back(chain);
                }
                closed.UniteWith(chain);
                todo.RemoveAll(closed);
            }
        }
    }
    // Without chains the molecule's own neighbour sets serve as the table.
    auto neighboursOf = [&](int e) -> mkSet {
        return haveChains ? reduced(e) : m_alf->GetNeighborAtomSet(e).ToSet();
    };
    // An atom is dropped as a start only while all its reduced neighbours are still starts, so no
    // two dropped atoms are neighbours and every link between two branch atoms keeps a start at
    // one end. For two branch atoms 1 and 2 linked to each other, 1 is dropped and 2 then stays
    // because 1 is gone.
    m_startAtoms = m_branchAtoms;
    for (int e = m_startAtoms.Next(-1); e >= 0; e = m_startAtoms.Next(e)) {
        const mkSet neighbours = neighboursOf(e);
        if (!neighbours.IsEmpty() && m_startAtoms.IsSupersetOf(neighbours)) m_startAtoms.SetMember(e, false);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The path table

int mkRingSearch::NewPath(int endAtom) {
    // Old and new paths share the table during growth, so both count towards the slot limit. The
    // caller fills in the remaining fields of the record; only its end is set here.
    if (m_slotsInUse >= kMaxPathSlots) mkThrowError(new mkErr(kmkErrRingSystemTooComplex));
    Path* path = m_pool.Allocate();
    path->bonds.ResetSize(m_bondCount);
    m_paths.push_back(path);
    ++m_slotsInUse;
    m_wordIndexValid = false;
    path->end = endAtom;
    return static_cast<int>(m_paths.size()) - 1;
}

// Leaves a null in place instead of moving entries, so positions held by a running scan and by the
// word index stay correct.
void mkRingSearch::ReleaseAt(std::size_t position) {
    if (m_paths[position]) m_pool.Release(m_paths[position]);
    m_paths[position] = nullptr;
}

// Fills holes with entries from the tail, so the order is not kept: A, null, B, C becomes A, C, B.
// Positions change, which makes the word index useless.
void mkRingSearch::CompactPaths() {
    m_wordIndexValid = false;
    int i = 0;
    for (;;) {
        while (m_slotsInUse > 0 && m_paths[static_cast<std::size_t>(m_slotsInUse - 1)] == nullptr)
            --m_slotsInUse;
        while (i < m_slotsInUse && m_paths[static_cast<std::size_t>(i)] != nullptr)
            ++i;
        if (i >= m_slotsInUse) break;
        std::swap(m_paths[static_cast<std::size_t>(i)], m_paths[static_cast<std::size_t>(m_slotsInUse - 1)]);
        ++i;
    }
    m_paths.resize(static_cast<std::size_t>(m_slotsInUse));
}

void mkRingSearch::DropPaths(const mkSet& positions, bool compact) {
    for (int p = positions.Next(-1); p >= 0 && p < static_cast<int>(m_paths.size()); p = positions.Next(p))
        ReleaseAt(static_cast<std::size_t>(p));
    if (compact) CompactPaths();
}

void mkRingSearch::GrowPaths() {
    if (m_slotsInUse == 0) mkThrowError(new mkErr("Ring perception error"));
    ++m_pathLength;
    // The count is fixed before growth starts, so paths appended in this round are not extended
    // again in it.
    const int n = m_slotsInUse;
    for (int i = 0; i < n; ++i) {
        Path* p = m_paths[static_cast<std::size_t>(i)];
        if (!p) continue;
        const int degree = m_adj->GetNumNeighbors(p->end);
        for (int k = 0; k < degree; ++k) {
            const int x = m_adj->GetNeighbor(p->end, k);
            if (x == p->previous || !m_liveAtoms.IsMember(x)) continue;
            // A path that already visits x holds a bond of x, so this test keeps paths free of
            // repeated atoms, the start included. Rings are found by two paths meeting, not by one
            // path returning.
            if (p->bonds.Intersects(m_alf->GetAtomBondSet(x))) continue;
            const int bond = m_adj->GetNeighborBond(p->end, k);
            Path& q = *m_paths[static_cast<std::size_t>(NewPath(x))];
            q.start = p->start;
            q.previous = p->end;
            q.firstBond = p->firstBond;
            q.lastBond = bond;
            q.bonds.Copy(p->bonds);
            q.bonds.SetMember(bond);
            q.atoms.Copy(p->atoms);
            q.atoms.SetMember(x);
        }
        // The old path is replaced by its extensions; one with no way on simply disappears. The
        // holes stay until the next CompactPaths.
        ReleaseAt(static_cast<std::size_t>(i));
    }
}

// ---------------------------------------------------------------------------------------------------------
// Collisions

void mkRingSearch::FindAtomCollisions() {
    ScanPass(false, 0);
    ScanPass(false, 1);
}

void mkRingSearch::FindBondCollisions() {
    ScanPass(true, 0);
    ScanPass(true, 1);
}

// Sorting places paths with the same meeting atom or bond next to each other, then orders them by
// start (pass 0) or first bond (pass 1). Each path is compared with its followers until the group
// ends. Positions marked in dropped are released only after the scan, so a marked path can still
// meet others in this pass.
void mkRingSearch::ScanPass(bool byBond, int pass) {
    // Atom meetings start from a compact table; bond meetings follow them and find it compact already.
    if (!byBond) CompactPaths();
    auto meetsAt = [byBond](const Path* path) { return byBond ? path->lastBond : path->end; };
    // Equal keys keep their order, so that one numbering always gives the same rings.
    std::stable_sort(m_paths.begin(), m_paths.end(), [&](const Path* a, const Path* b) {
        if (meetsAt(a) != meetsAt(b)) return meetsAt(a) < meetsAt(b);
        return pass == 0 ? a->start < b->start : a->firstBond < b->firstBond;
    });
    m_wordIndexValid = false;
    mkSet dropped(m_slotsInUse);
    const std::size_t m = m_paths.size();
    for (std::size_t i = 0; i < m && !Expired(); ++i) {
        if (!m_paths[i]) continue;
        for (std::size_t j = i + 1; j < m && !m_expired; ++j) {
            const Path* s = m_paths[i];
            const Path* p = m_paths[j];
            if (!p) continue;
            if (meetsAt(p) != meetsAt(s)) break;
            if (pass == 0) {
                if (p->start != s->start) break;
            } else {
                if (p->firstBond != s->firstBond) break;
                // Pass 0 has already paired paths from the same start; this pass wants one first
                // bond walked in opposite directions.
                if (p->start == s->start) continue;
            }
            // Two paths over the same last bond to the same atom are one walk, not a meeting.
            if (byBond ? p->end == s->end : p->lastBond == s->lastBond) continue;
            if (byBond)
                MeetOnBond(*s, *p, pass, dropped, static_cast<int>(i), static_cast<int>(j));
            else
                MeetOnAtom(*s, *p, pass, dropped, static_cast<int>(i), static_cast<int>(j));
            // Accepting a ring may remove atoms and with them path i itself; s then points to a
            // released record.
            if (!m_paths[i]) break;
        }
    }
    DropPaths(dropped, true);
}

void mkRingSearch::MeetOnAtom(const Path& s, const Path& p, int pass, mkSet& dropped, int i, int j) {
    // Both values are read before TryRing, which may release the two paths and shrink
    // m_branchAtoms. Off a branch atom there are at most two live neighbours, so each path could
    // only go on back along the other, and both are dropped whether or not a ring came out.
    const int shared = s.bonds.CountCommon(p.bonds);
    const bool onBranch = m_branchAtoms.IsMember(s.end);
    auto drop = [&] {
        dropped.SetMember(i);
        dropped.SetMember(j);
    };
    if (pass == 0 && p.firstBond != s.firstBond) {
        // Different first bonds from one start: an even ring.
        if (shared == 0 && s.atoms.CountCommon(p.atoms) == 2) TryRing(s, p);
        if (!onBranch) drop();
    } else if (pass == 1) {
        // One first bond walked from both of its atoms: an odd ring.
        if (shared == 1 && s.atoms.CountCommon(p.atoms) == 3) TryRing(s, p);
        if (!onBranch) drop();
    } else if (!onBranch) {
        // Same start and first bond: the paths parted after the start and met again.
        const mkSet x = s.bonds.Xor(p.bonds);
        drop();
        if (x.Intersects(m_ringBondUnion)) return;
        mkSet ring = m_alf->GetBondAtoms(x);
        const int kept = ring.Intersection(m_branchAtoms).Next(-1);
        AppendRing(ring, x);
        // One branch atom is taken out of the set, so it stays live unless the cascade finds it
        // with at most one live neighbour left. The rest of the loop goes, along with the paths
        // through it.
        ring.SetMember(kept, false);
        RemoveAtoms(ring, true);
    }
}

void mkRingSearch::MeetOnBond(const Path& s, const Path& p, int pass, mkSet& dropped, int i, int j) {
    auto drop = [&] {
        dropped.SetMember(i);
        dropped.SetMember(j);
    };
    if (pass == 0 && p.firstBond != s.firstBond) {
        // The paths cross the same last bond from opposite ends, so they may share just that bond
        // and three atoms: the start and the two ends of the bond. At L = 3 the union has 3 + 3 -
        // 1 = 5 bonds.
        if (s.bonds.CountCommon(p.bonds) == 1 && s.atoms.CountCommon(p.atoms) == 3) TryRing(s, p);
        drop();
    } else if (pass == 1) {
        // No ring is tried: one closed here would have 2L - 2 bonds, a size the even meetings
        // covered a round earlier. At L = 3 that is a ring of 4.
        drop();
    } else {
        mkSet x = s.bonds.Xor(p.bonds);
        // The shared last bond cancels in the XOR although it belongs to the loop, so it is put
        // back. When the loop touches a known ring bond, both paths are left in the table.
        x.SetMember(s.lastBond);
        if (x.Intersects(m_ringBondUnion)) return;
        const mkSet ring = m_alf->GetBondAtoms(x);
        AppendRing(ring, x);
        drop();
        RemoveAtoms(ring, true);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Acceptance

bool mkRingSearch::Expired() {
    if (m_expired || !m_timeout || m_paths.size() < kPathsBeforeClock) return m_expired;
    if (++m_sinceClock < kCallsPerClockReading) return false;
    m_sinceClock = 0;
    m_expired = !m_timeout->Check();
    return m_expired;
}

// Turns the verdict of TestAgainstBasis into list changes. AddRing counts each ring that is not
// extra, so cases 1 and 2, which exchange one basis ring for another, first take one off and the
// count stays level. In case 2 the beaten ring remains in the list as an extra ring.
void mkRingSearch::TryRing(const Path& s, const Path& p) {
    if (Expired()) return;
    const mkSet candidate = s.bonds.Union(p.bonds);
    if (HasRing(candidate)) return;
    int largest = -1;
    int position = -1;
    bool extra = false;
    switch (TestAgainstBasis(candidate, largest)) {
    case 0:
        break;
    case 1:
        --m_ringsCounted;
        if (!m_extraRings.IsEmpty()) m_exchangeSeen = true;
        position = largest;
        break;
    case 2:
        m_extraRings.SetMember(largest);
        --m_ringsCounted;
        m_exchangeSeen = true;
        break;
    case 3:
        extra = true;
        break;
    default:
        return;
    }
    const mkSet atoms = m_alf->GetBondAtoms(candidate);
    AddRing(atoms, candidate, position, extra);
    PruneLongChain(atoms, candidate);
}

// Labels are the basis's own names for its rings and are not reused after an exchange, because a
// ring number can pass to a different ring. m_labelOfRing holds only the rings now in the basis.
int mkRingSearch::NewLabel(int ring) {
    const int label = static_cast<int>(m_ringOfLabel.size());
    m_ringOfLabel.push_back(ring);
    m_labelOfRing[ring] = label;
    return label;
}

mkSet mkRingSearch::RingsOfLabels(const mkSet& labels) const {
    mkSet rings;
    for (int l = labels.Next(-1); l >= 0; l = labels.Next(l))
        rings.SetMember(m_ringOfLabel[static_cast<std::size_t>(l)]);
    return rings;
}

// Results 0 and 2 give a label to ring number id before that ring exists, so the caller must
// append the candidate as the very next ring. Results 3 and 4 leave the basis unchanged.
int mkRingSearch::TestAgainstBasis(const mkSet& candidate, int& largest) {
    const int id = static_cast<int>(m_rings.size());
    const int label = static_cast<int>(m_ringOfLabel.size());
    mkSet labels;
    if (m_basis.InsertWithCombination(label, candidate, labels)) {
        NewLabel(id);
        return 0;
    }
    const int r = ClassifyCombination(candidate.Count(), RingsOfLabels(labels), largest);
    if (r == 3 || r == 4) return r;
    // The beaten ring leaves the basis; the candidate enters it in that ring's place (1) or as the ring
    // appended next (2).
    const int beaten = m_labelOfRing.at(largest);
    m_basis.ReplaceInput(beaten, m_rings[static_cast<std::size_t>(largest)]);
    m_labelOfRing.erase(largest);
    m_basis.Insert(NewLabel(r == 1 ? largest : id), candidate);
    return r;
}

// Compares the candidate with the largest ring of the combination that equals it. For a candidate
// of 5, sizes 5 and 6 give 1 and sizes 6 and 6 give 2, with the lower ring number as largest; a
// candidate of 6 against 5 and 6 gives 3, and one of 7 gives 4.
int mkRingSearch::ClassifyCombination(int size, const mkSet& combination, int& largest) const {
    largest = -1;
    int max = 0;
    bool tie = false;
    for (int id = combination.Next(-1); id >= 0 && id < static_cast<int>(m_rings.size());
         id = combination.Next(id)) {
        const int c = m_rings[static_cast<std::size_t>(id)].Count();
        if (c > max) {
            max = c;
            largest = id;
            tie = false;
        } else if (c == max) {
            tie = true;
        }
    }
    if (max < size) return 4;
    if (max == size) return 3;
    return tie ? 2 : 1;
}

// The hash comes from the ring now stored at the position, so an entry must be removed before that
// ring is overwritten, as AddRing does.
void mkRingSearch::IndexRing(int position, bool add) {
    const std::uint64_t hash = HashOfMembers(m_rings[static_cast<std::size_t>(position)]);
    if (add) {
        m_ringIndex.emplace(hash, position);
        return;
    }
    const auto [from, to] = m_ringIndex.equal_range(hash);
    for (auto it = from; it != to; ++it) {
        if (it->second == position) {
            m_ringIndex.erase(it);
            return;
        }
    }
}

void mkRingSearch::AddRing(const mkSet& atoms, const mkSet& bonds, int position, bool extra) {
    if (position == -1) {
        m_rings.push_back(bonds);
        position = static_cast<int>(m_rings.size()) - 1;
    } else {
        m_extraRings.SetMember(position, false);
        IndexRing(position, false);
        m_rings[static_cast<std::size_t>(position)] = bonds;
    }
    IndexRing(position, true);
    // The unions only grow here: atoms and bonds of a ring that was replaced stay in them.
    m_ringAtomUnion.UniteWith(atoms);
    m_ringBondUnion.UniteWith(bonds);
    if (extra)
        m_extraRings.SetMember(position);
    else
        ++m_ringsCounted;
}

bool mkRingSearch::HasRing(const mkSet& bonds) const {
    const auto [from, to] = m_ringIndex.equal_range(HashOfMembers(bonds));
    for (auto it = from; it != to; ++it)
        if (m_rings[static_cast<std::size_t>(it->second)].IsEqual(bonds)) return true;
    return false;
}

// The label tables are not renumbered when rings move down, so this has to be the last step of a
// run; no further basis test may follow it.
void mkRingSearch::ReclassifyExtraRings() {
    // Extra rings that are no longer the size of the largest ring of their combination go; the others
    // move down by the number of rings gone below them.
    mkSet gone;
    // A ring larger than every ring of the basis is larger than every ring of its combination.
    int largestInBasis = 0;
    for (const auto& [ring, label] : m_labelOfRing)
        largestInBasis = std::max(largestInBasis, m_rings[static_cast<std::size_t>(ring)].Count());
    for (int h = m_extraRings.Next(-1); h >= 0; h = m_extraRings.Next(h)) {
        const mkSet& ring = m_rings[static_cast<std::size_t>(h)];
        if (ring.Count() > largestInBasis) {
            gone.SetMember(h);
            continue;
        }
        mkSet labels;
        int ignored = -1;
        m_basis.IsInSpan(ring, &labels);
        if (ClassifyCombination(ring.Count(), RingsOfLabels(labels), ignored) != 3) gone.SetMember(h);
    }
    if (gone.IsEmpty()) return;
    mkSet keep;
    // With extra rings 2, 5 and 7 and ring 5 gone, the kept numbers are 2 and 7 - 1 = 6.
    int below = 0;
    for (int h = m_extraRings.Next(-1); h >= 0; h = m_extraRings.Next(h)) {
        if (gone.IsMember(h))
            ++below;
        else
            keep.SetMember(h - below);
    }
    EraseRings(gone);
    m_extraRings = keep;
}

void mkRingSearch::EraseRings(const mkSet& ids) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_rings.size(); ++i) {
        if (ids.IsMember(static_cast<int>(i))) continue;
        if (kept != i) m_rings[kept] = std::move(m_rings[i]);
        ++kept;
    }
    m_rings.resize(kept);
    m_ringIndex.clear();
    for (std::size_t i = 0; i < m_rings.size(); ++i)
        IndexRing(static_cast<int>(i), true);
}

// ---------------------------------------------------------------------------------------------------------
// Pruning

void mkRingSearch::PruneLongChain(const mkSet& ringAtoms, const mkSet& ringBonds) {
    const mkSet* best = nullptr;
    int bestCount = 0;
    const mkSet branchesOfRing = ringAtoms.Intersection(m_branchAtoms);
    for (int a = branchesOfRing.Next(-1); a >= 0; a = branchesOfRing.Next(a)) {
        auto found = m_chainsAtAtom.find(a);
        if (found == m_chainsAtAtom.end()) continue;
        for (const mkSet& chain : found->second) {
            if (!ringAtoms.IsSupersetOf(chain)) continue;
            const int count = chain.Count();
            if (count > bestCount) {
                best = &chain;
                bestCount = count;
            }
        }
    }
    if (!best || bestCount <= ringBonds.Count() / 2 - 1) return;
    // A copy is needed because best points into m_chainsAtAtom, from which this chain is erased
    // below.
    const mkSet chain(*best);
    RemoveAtoms(chain, false);
    auto ends = m_chainEnds.find(chain);
    if (ends == m_chainEnds.end()) return;
    const auto [lo, hi] = ends->second;
    m_chainEnds.erase(ends);
    RemoveChain(m_chainsAtAtom[lo], chain);
    if (hi != -1) RemoveChain(m_chainsAtAtom[hi], chain);
}

// Lists, for each 32-atom word of the atom sets, the paths with an atom in it. The first walk
// counts, the running sum turns counts into offsets, and the second walk fills, so the paths of
// word w lie from m_wordStart[w] up to m_wordStart[w + 1]. 70 atoms need 3 words.
void mkRingSearch::IndexPathWords() {
    const std::size_t words = (static_cast<std::size_t>(m_atomCount) + 31) / 32;
    m_wordStart.assign(words + 1, 0);
    auto eachWord = [&](auto&& use) {
        for (std::size_t i = 0; i < m_paths.size(); ++i) {
            const Path* path = m_paths[i];
            if (!path) continue;
            for (std::int32_t w = static_cast<std::int32_t>(path->atoms.BaseWord());
                 w <= path->atoms.HighWord(); ++w)
                if (path->atoms.Word(static_cast<std::uint32_t>(w)) && static_cast<std::size_t>(w) < words)
                    use(static_cast<std::size_t>(w), static_cast<int>(i));
        }
    };
    eachWord([&](std::size_t w, int) { ++m_wordStart[w + 1]; });
    for (std::size_t w = 0; w < words; ++w)
        m_wordStart[w + 1] += m_wordStart[w];
    m_wordPaths.resize(static_cast<std::size_t>(m_wordStart[words]));
    std::vector<int> next(m_wordStart.begin(), m_wordStart.end() - 1);
    eachWord([&](std::size_t w, int i) { m_wordPaths[static_cast<std::size_t>(next[w]++)] = i; });
    m_wordIndexValid = true;
}

// Takes atoms out of the search together with every path that visits them. With cascade,
// neighbours left with at most one live neighbour go as well, wave by wave, because no ring can
// pass through them; start atoms are spared.
void mkRingSearch::RemoveAtoms(const mkSet& atoms, bool cascade) {
    mkSet gone(atoms);
    if (cascade) {
        mkSet border = m_alf->GetNeighborAtoms(atoms).Intersection(m_liveAtoms);
        border.RemoveAll(atoms);
        while (!border.IsEmpty()) {
            mkSet next(m_atomCount);
            for (int x = border.Next(-1); x >= 0; x = border.Next(x)) {
                if (m_startAtoms.IsMember(x)) continue;
                mkSet free = m_alf->GetNeighborAtomSet(x).Intersection(m_liveAtoms);
                // m_liveAtoms is updated only at the end, so atoms already marked as gone must be
                // subtracted here.
                free.RemoveAll(gone);
                if (free.Count() <= 1) {
                    gone.SetMember(x);
                    next.UniteWith(free);
                }
            }
            border = std::move(next);
        }
    }
    if (!m_wordIndexValid) IndexPathWords();
    for (std::int32_t w = static_cast<std::int32_t>(gone.BaseWord()); w <= gone.HighWord(); ++w) {
        if (!gone.Word(static_cast<std::uint32_t>(w)) ||
            w >= static_cast<std::int32_t>(m_wordStart.size()) - 1)
            continue;
        for (int k = m_wordStart[static_cast<std::size_t>(w)];
             k < m_wordStart[static_cast<std::size_t>(w) + 1]; ++k) {
            const auto i = static_cast<std::size_t>(m_wordPaths[static_cast<std::size_t>(k)]);
            // The index only says that a path has some atom in the same word, so the exact test is
            // still needed. A path listed under several words may already have been released,
            // hence the null check.
            if (m_paths[i] && m_paths[i]->atoms.Intersects(gone)) ReleaseAt(i);
        }
    }
    m_liveAtoms.RemoveAll(gone);
    m_liveBonds.RemoveAll(m_alf->GetAtomBonds(gone));
    m_branchAtoms.RemoveAll(gone);
    // Neighbours left with fewer than three live neighbours stop being branch atoms, which lets
    // MeetOnAtom drop the paths that meet there.
    const mkSet around = m_alf->GetNeighborAtoms(gone).Intersection(m_branchAtoms);
    for (int y = around.Next(-1); y >= 0; y = around.Next(y))
        if (m_alf->GetNeighborAtomSet(y).CountCommon(m_liveAtoms) < 3) m_branchAtoms.SetMember(y, false);
}
