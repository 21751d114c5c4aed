// The ordered partition, the neighbour table and the refiner. The sorts are the exchange sorts whose
// results (the order of equal entries included) the canonical numbering rests on.
#include "chemcore/perception/mkSymmPartition.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkRingInfo.h"

namespace {

// a < b on one 32-bit word: unsigned, or by the sign of the wrapped difference.
bool WordLess(std::uint32_t a, std::uint32_t b, bool signedOrder) {
    if (!signedOrder) return a < b;
    return static_cast<std::int32_t>(a - b) < 0;
}

bool InvariantLess(std::uint64_t a, std::uint64_t b, bool signedOrder) {
    const auto ha = static_cast<std::uint32_t>(a >> 32), hb = static_cast<std::uint32_t>(b >> 32);
    if (ha != hb) return WordLess(ha, hb, signedOrder);
    return WordLess(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b), signedOrder);
}

std::size_t U(int i) {
    return static_cast<std::size_t>(i);
}

// The exchange-sort order's working arrays.
struct ExchangeScratch {
    std::vector<int> start, tree, lowerBefore, byRank, fill, insertAt, slotTree, slot, queue;
};

// Refine's working arrays, kept from round to round (a partition is copied often; these stay out of it).
// `marks` is all zero between uses.
struct RefineScratch {
    std::vector<std::uint8_t> marks;
    std::vector<std::int32_t> cellStarts;
    std::vector<int> atoms, ranks, base, lower, byValue, permutation, partStarts;
    std::vector<std::uint64_t> values;
    ExchangeScratch exchange;
};

RefineScratch& Scratch() {
    thread_local RefineScratch scratch;
    return scratch;
}

} // namespace

// The exchange sort, for i ascending and then j > i, swaps items i and j when item j has the lower rank, so
// the first item of the lowest rank left moves to i and the lower records met on the way each move one
// record on. Items of one rank therefore end in the order a queue gets when the items are visited in
// place order: an item of that rank joins the back, and every item of a lower rank met while the queue
// holds any moves the queue's front to its back. The queue is kept as a circular array with a head; the
// joins are insertions before the head, placed at the end by counting free slots backwards.
//
// The items may be one cell of a larger sort: `base` then gives, per item, the items of the earlier cells
// (all of lower rank) placed before it, and `baseTotal` their number. `lowerOut`, when given, receives per
// item the count of lower-ranked items placed before it, earlier cells included.
namespace {

// x mod size for x >= 0: x itself in the common case of a short turn.
long long Turns(long long x, long long size) {
    return x < size ? x : x % size;
}

// The queue of one rank kept as a double-ended ring buffer, each turn walked the shorter way round (items
// move from front to back, or back to front), when that costs less than the counting trees: a refinement
// that splits a few atoms off a large cell meets few lower items between the large part's members.
// Writes the rank's items to result[first..first + m - 1]; false (nothing written) when the turns grow
// past the trees' cost.
bool QueueOrder(const std::vector<int>& byRank, const std::vector<int>& lowerBefore, int first, int m,
                int lowerTotal, int* result, std::vector<int>& buffer) {
    long long limit = 4LL * m;
    for (int size = m; size > 1; size /= 2)
        limit += 4LL * m;
    std::size_t capacity = 1;
    while (capacity < U(m))
        capacity *= 2;
    buffer.resize(capacity);
    int* ring = buffer.data();
    const std::size_t mask = capacity - 1;
    std::size_t front = 0;
    long long steps = 0;
    auto rotate = [&](long long lower, std::size_t size) {
        const long long d = Turns(lower, static_cast<long long>(size));
        if (d <= static_cast<long long>(size) - d) {
            steps += d;
            for (long long k = 0; k < d; ++k, ++front)
                ring[(front + size) & mask] = ring[front & mask];
        } else {
            steps += static_cast<long long>(size) - d;
            for (long long k = d; k < static_cast<long long>(size); ++k) {
                --front;
                ring[front & mask] = ring[(front + size) & mask];
            }
        }
    };
    const int* items = byRank.data() + first;
    ring[0] = items[0];
    for (int j = 1; j < m; ++j) {
        rotate(lowerBefore[U(items[j])] - lowerBefore[U(items[j - 1])], U(j));
        if (steps > limit) return false;
        // The new item joins the back.
        ring[(front + U(j)) & mask] = items[j];
    }
    rotate(lowerTotal - lowerBefore[U(items[m - 1])], U(m));
    for (int k = 0; k < m; ++k)
        result[first + k] = ring[(front + U(k)) & mask];
    return true;
}

// The permutation into result[0..n - 1]; lowerOut (when given) receives n entries.
void ExchangeSortOrder(const int* ranks, int n, int rankCount, const int* base, int baseTotal, int* result,
                       int* lowerOut, ExchangeScratch& scratch) {
    if (n == 0) return;
    std::vector<int>& start = scratch.start;
    start.assign(U(rankCount) + 1, 0);
    for (int i = 0; i < n; ++i)
        ++start[U(ranks[i]) + 1];
    for (int r = 0; r < rankCount; ++r)
        start[U(r) + 1] += start[U(r)];
    // Items of lower rank met before each item, from a count tree over the ranks.
    std::vector<int>& tree = scratch.tree;
    tree.assign(U(rankCount) + 1, 0);
    std::vector<int>& lowerBefore = scratch.lowerBefore;
    std::vector<int>& byRank = scratch.byRank;
    lowerBefore.resize(U(n));
    byRank.resize(U(n));
    std::vector<int>& fill = scratch.fill;
    fill.assign(start.begin(), start.end() - 1);
    for (int i = 0; i < n; ++i) {
        const int r = ranks[i];
        int lower = 0;
        for (int k = r; k > 0; k -= k & -k)
            lower += tree[U(k)];
        lowerBefore[U(i)] = lower + (base ? base[i] : 0);
        for (int k = r + 1; k <= rankCount; k += k & -k)
            ++tree[U(k)];
        byRank[U(fill[U(r)]++)] = i;
    }
    std::vector<int>&insertAt = scratch.insertAt, &slotTree = scratch.slotTree, &slot = scratch.slot;
    for (int r = 0; r < rankCount; ++r) {
        const int first = start[U(r)], m = start[U(r) + 1] - first;
        if (m == 0) continue;
        const int lowerTotal = baseTotal + first;
        if (m == 1) {
            result[first] = byRank[U(first)];
            continue;
        }
        if (m > 32 && QueueOrder(byRank, lowerBefore, first, m, lowerTotal, result, scratch.queue)) continue;
        insertAt.resize(U(m));
        long long head = 0;
        for (int j = 0; j < m; ++j) {
            const int item = byRank[U(first + j)];
            if (j > 0)
                head = Turns(head + lowerBefore[U(item)] - lowerBefore[U(byRank[U(first + j - 1)])], j);
            insertAt[U(j)] = static_cast<int>(head);
            head = head + 1 == j + 1 ? 0 : head + 1;
        }
        head = Turns(head + lowerTotal - lowerBefore[U(byRank[U(first + m - 1)])], m);
        slot.assign(U(m), 0);
        if (m <= 32) {
            // Few items: the insertions done as they come.
            int size = 0;
            for (int j = 0; j < m; ++j) {
                const int at = insertAt[U(j)];
                for (int k = size; k > at; --k)
                    slot[U(k)] = slot[U(k - 1)];
                slot[U(at)] = byRank[U(first + j)];
                ++size;
            }
            for (int k = 0; k < m; ++k)
                result[first + k] = slot[U((head + k) % m)];
            continue;
        }
        // Physical slots: the j-th insertion went to the insertAt[j]-th slot of those the later ones left
        // free.
        int top = 1;
        while (top * 2 <= m)
            top *= 2;
        slotTree.assign(U(m) + 1, 0);
        for (int k = 1; k <= m; ++k) {
            ++slotTree[U(k)];
            if (k + (k & -k) <= m) slotTree[U(k + (k & -k))] += slotTree[U(k)];
        }
        for (int j = m - 1; j >= 0; --j) {
            int pos = 0, left = insertAt[U(j)];
            for (int step = top; step > 0; step /= 2)
                if (pos + step <= m && slotTree[U(pos + step)] <= left) {
                    pos += step;
                    left -= slotTree[U(pos)];
                }
            slot[U(pos)] = byRank[U(first + j)];
            for (int k = pos + 1; k <= m; k += k & -k)
                --slotTree[U(k)];
        }
        for (int k = 0; k < m; ++k)
            result[first + k] = slot[U((head + k) % m)];
    }
    if (lowerOut) std::copy(lowerBefore.begin(), lowerBefore.end(), lowerOut);
}

} // namespace

std::vector<int> mkExchangeSortOrder(const std::vector<int>& ranks, int rankCount) {
    std::vector<int> result(ranks.size());
    ExchangeSortOrder(ranks.data(), static_cast<int>(ranks.size()), rankCount, nullptr, 0, result.data(),
                      nullptr, Scratch().exchange);
    return result;
}

// ---------------------------------------------------------------------------------------------------------
// Partition

void mkSymmPartition::Init(const std::vector<std::uint64_t>& invariants, const mkSet* members,
                           bool signedOrder) {
    int n;
    if (members) {
        m_members = *members;
        n = m_members.Count();
    } else {
        m_members.ResetSize(0);
        n = static_cast<int>(invariants.size());
    }
    m_classOf.assign(invariants.size(), 0);
    m_order.assign(U(n), 0);
    m_classCount = 0;
    m_reordered.assign(U(n), 0);
    m_lowerBefore.assign(invariants.size(), 0);
    m_lowerValid = !signedOrder;
    if (n == 0) {
        Reindex();
        return;
    }
    if (members) {
        int k = 0;
        for (int a = m_members.Next(-1); a >= 0; a = m_members.Next(a))
            m_order[U(k++)] = a;
    } else {
        for (int i = 0; i < n; ++i)
            m_order[U(i)] = i;
    }
    if (signedOrder) {
        // The wrapped comparison is no strict order, so only the exchange sort itself gives its result.
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                if (InvariantLess(invariants[U(m_order[U(j)])], invariants[U(m_order[U(i)])], signedOrder))
                    std::swap(m_order[U(i)], m_order[U(j)]);
    } else {
        std::vector<std::pair<std::uint64_t, int>> sorted(U(n));
        for (int i = 0; i < n; ++i)
            sorted[U(i)] = {invariants[U(m_order[U(i)])], i};
        std::sort(sorted.begin(), sorted.end());
        std::vector<int> ranks(U(n));
        int rank = 0;
        for (int i = 0; i < n; ++i) {
            if (i > 0 && sorted[U(i)].first != sorted[U(i - 1)].first) ++rank;
            ranks[U(sorted[U(i)].second)] = rank;
        }
        const std::vector<int> order = m_order;
        std::vector<int> lower(U(n)), permutation(U(n));
        ExchangeSortOrder(ranks.data(), n, rank + 1, nullptr, 0, permutation.data(), lower.data(),
                          Scratch().exchange);
        for (int i = 0; i < n; ++i) {
            m_order[U(i)] = order[U(permutation[U(i)])];
            m_lowerBefore[U(order[U(i)])] = lower[U(i)];
        }
    }
    for (int i = 0; i < n; ++i) {
        if (i == 0 || invariants[U(m_order[U(i)])] != invariants[U(m_order[U(i - 1)])]) ++m_classCount;
        m_classOf[U(m_order[U(i)])] = m_classCount;
    }
    Reindex();
}

void mkSymmPartition::Reindex() {
    const int n = Count();
    m_position.assign(m_classOf.size(), -1);
    m_cellStart.assign(1, 0);
    for (int p = 0; p < n; ++p) {
        m_position[U(AtomAt(p))] = p;
        if (p > 0 && ClassAtPosition(p) != ClassAtPosition(p - 1)) m_cellStart.push_back(p);
    }
    if (n > 0) m_cellStart.push_back(n);
    if (m_reordered.size() != U(n)) m_reordered.assign(U(n), 1);
}

void mkSymmPartition::Reordered(int first, int last) {
    for (int p = std::max(first, 0); p <= last && p < Count(); ++p) {
        m_reordered[U(p)] = 1;
        m_position[U(AtomAt(p))] = p;
    }
}

bool mkSymmPartition::RefinesCellwise(const mkSet& members, std::size_t valueCount) const {
    const int n = Count();
    return n > 0 && valueCount == m_classOf.size() && m_reordered.size() == U(n) && members.Count() == n &&
           m_members.IsEqual(members);
}

void mkSymmPartition::Refine(const std::vector<std::uint64_t>& values, const mkSet& members,
                             std::vector<std::uint8_t>* settled, std::vector<std::pair<int, int>>* split) {
    if (split) split->clear();
    if (!RefinesCellwise(members, values.size())) {
        if (settled) settled->assign(settled->size(), 0);
        // Init on the ranks of the (class, value) pairs.
        std::vector<std::pair<std::pair<std::int32_t, std::uint64_t>, int>> keys;
        for (int a = members.Next(-1); a >= 0 && U(a) < values.size(); a = members.Next(a))
            keys.push_back({{U(a) < m_classOf.size() ? m_classOf[U(a)] : 0, values[U(a)]}, a});
        std::sort(keys.begin(), keys.end());
        std::vector<std::uint64_t> ranks(values.size(), 0);
        std::uint64_t rank = 0;
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if (k > 0 && keys[k].first != keys[k - 1].first) ++rank;
            ranks[U(keys[k].second)] = rank;
        }
        Init(ranks, &members, false);
        return;
    }
    const std::uint64_t* value = values.data();
    const std::int32_t* order = m_order.data();
    const std::uint8_t* reordered = m_reordered.data();
    const std::size_t cellCount = m_cellStart.size() - 1;
    // A cell is ordered anew when it holds two values, or atoms whose order may differ from Init's; a cell
    // of one atom never is.
    const std::uint8_t* known = settled && settled->size() >= U(Count()) ? settled->data() : nullptr;
    auto anew = [&](int first, int end) {
        if (end - first < 2 || (known && known[first])) return false;
        const std::uint64_t v = value[order[first]];
        for (int q = first; q < end; ++q)
            if (reordered[q] || value[order[q]] != v) return true;
        return false;
    };
    std::size_t firstAnew = 0;
    while (firstAnew < cellCount && !anew(m_cellStart[firstAnew], m_cellStart[firstAnew + 1]))
        ++firstAnew;
    // Nothing splits and no order is taken anew: the partition stays as it is.
    if (firstAnew == cellCount) return;
    if (!m_lowerValid) CountLowerBefore();
    RefineScratch& scratch = Scratch();
    std::vector<int>& partStarts = scratch.partStarts;
    // The cells in front keep their numbers and starts.
    std::vector<std::int32_t>& cellStarts = scratch.cellStarts;
    cellStarts.assign(m_cellStart.begin() + static_cast<std::ptrdiff_t>(firstAnew), m_cellStart.end());
    m_cellStart.resize(std::max<std::size_t>(firstAnew, 1));
    int classes = static_cast<int>(firstAnew);
    for (std::size_t k = 0; k + 1 < cellStarts.size(); ++k) {
        const int first = cellStarts[k], end = cellStarts[k + 1];
        if (first > 0) m_cellStart.push_back(first);
        if (k > 0 && !anew(first, end)) {
            // Its class number moves up by the classes the cells in front gained.
            if (++classes != m_classOf[U(order[first])])
                for (int q = first; q < end; ++q)
                    m_classOf[U(order[q])] = classes;
            continue;
        }
        partStarts.clear();
        const int rank = ResortCell(value, first, end, partStarts);
        int c = classes + 1;
        std::size_t next = 0;
        for (int p = first; p < end; ++p) {
            if (next < partStarts.size() && partStarts[next] == p) {
                ++c;
                ++next;
                m_cellStart.push_back(p);
            }
            m_classOf[U(m_order[U(p)])] = c;
        }
        classes += rank + 1;
        if (known) std::fill(settled->begin() + first, settled->begin() + end, 0);
        if (split && rank > 0) {
            // The cell's parts are the starts just added; every part but the largest one.
            const std::size_t parts = m_cellStart.size() - static_cast<std::size_t>(rank) - 1;
            std::size_t largest = parts;
            for (std::size_t k = parts; k < m_cellStart.size(); ++k) {
                const int partEnd = k + 1 < m_cellStart.size() ? m_cellStart[k + 1] : end;
                const int largestEnd = largest + 1 < m_cellStart.size() ? m_cellStart[largest + 1] : end;
                if (partEnd - m_cellStart[k] > largestEnd - m_cellStart[largest]) largest = k;
            }
            for (std::size_t k = parts; k < m_cellStart.size(); ++k)
                if (k != largest)
                    split->emplace_back(m_cellStart[k],
                                        k + 1 < m_cellStart.size() ? m_cellStart[k + 1] : end);
        }
    }
    m_cellStart.push_back(Count());
    m_classCount = classes;
}

int mkSymmPartition::ResortCell(const std::uint64_t* value, int first, int end,
                                std::vector<int>& partStarts) {
    RefineScratch& scratch = Scratch();
    std::vector<int>&atoms = scratch.atoms, &ranks = scratch.ranks, &base = scratch.base,
    &lower = scratch.lower, &byValue = scratch.byValue, &permutation = scratch.permutation;
    std::vector<std::uint64_t>& distinct = scratch.values;
    std::vector<std::uint8_t>& marks = scratch.marks;
    // The cell's part of the exchange sort of Init: its members in atom order, ranked by value.
    const int size = end - first;
    atoms.assign(m_order.begin() + first, m_order.begin() + end);
    if (!std::is_sorted(atoms.begin(), atoms.end())) {
        const auto [lowest, highest] = std::minmax_element(atoms.begin(), atoms.end());
        if (*highest - *lowest < 4 * size) {
            // A dense range of atom numbers: marked and read back in order.
            if (marks.size() < m_classOf.size()) marks.resize(m_classOf.size(), 0);
            const int from = *lowest, to = *highest;
            for (int a : atoms)
                marks[U(a)] = 1;
            atoms.clear();
            for (int a = from; a <= to; ++a)
                if (marks[U(a)]) {
                    marks[U(a)] = 0;
                    atoms.push_back(a);
                }
        } else {
            std::sort(atoms.begin(), atoms.end());
        }
    }
    // Ranks of the values: through the few distinct ones (each atom noting which, the last one found
    // tried first), or by sorting when there are many.
    ranks.resize(U(size));
    base.resize(U(size));
    int rank = 0;
    distinct.clear();
    int scanned = 0;
    for (std::size_t last = 0; scanned < size; ++scanned) {
        const std::uint64_t v = value[atoms[U(scanned)]];
        base[U(scanned)] = m_lowerBefore[U(atoms[U(scanned)])];
        if (last < distinct.size() && distinct[last] == v) {
            ranks[U(scanned)] = static_cast<int>(last);
            continue;
        }
        last = static_cast<std::size_t>(std::find(distinct.begin(), distinct.end(), v) - distinct.begin());
        if (last == distinct.size()) {
            if (distinct.size() == 16) break;
            distinct.push_back(v);
        }
        ranks[U(scanned)] = static_cast<int>(last);
    }
    if (scanned == size) {
        // Found in order of first appearance: renamed by their sorted places.
        int sortedPlace[16], byValueOrder[16];
        const int d = static_cast<int>(distinct.size());
        for (int k = 0; k < d; ++k)
            byValueOrder[k] = k;
        std::sort(byValueOrder, byValueOrder + d,
                  [&](int x, int y) { return distinct[U(x)] < distinct[U(y)]; });
        for (int k = 0; k < d; ++k)
            sortedPlace[byValueOrder[k]] = k;
        for (int j = 0; j < size; ++j)
            ranks[U(j)] = sortedPlace[ranks[U(j)]];
        rank = d - 1;
    } else {
        for (int j = 0; j < size; ++j)
            base[U(j)] = m_lowerBefore[U(atoms[U(j)])];
        byValue.resize(U(size));
        for (int j = 0; j < size; ++j)
            byValue[U(j)] = j;
        std::sort(byValue.begin(), byValue.end(),
                  [&](int x, int y) { return value[atoms[U(x)]] < value[atoms[U(y)]]; });
        for (int j = 0; j < size; ++j) {
            if (j > 0 && value[atoms[U(byValue[U(j)])]] != value[atoms[U(byValue[U(j - 1)])]]) ++rank;
            ranks[U(byValue[U(j)])] = rank;
        }
    }
    permutation.resize(U(size));
    lower.resize(U(size));
    ExchangeSortOrder(ranks.data(), size, rank + 1, base.data(), first, permutation.data(), lower.data(),
                      scratch.exchange);
    for (int j = 0; j < size; ++j) {
        const int i = permutation[U(j)];
        m_order[U(first + j)] = atoms[U(i)];
        m_position[U(atoms[U(i)])] = first + j;
        m_reordered[U(first + j)] = 0;
        if (j > 0 && ranks[U(i)] != ranks[U(permutation[U(j - 1)])]) partStarts.push_back(first + j);
    }
    for (int i = 0; i < size; ++i)
        m_lowerBefore[U(atoms[U(i)])] = lower[U(i)];
    return rank;
}

void mkSymmPartition::CountLowerBefore() {
    // Members in atom order, each counting the members already seen whose position lies before its cell.
    // Only the members are visited, so that a partition of a few atoms of a large molecule costs its size.
    const int n = Count();
    std::vector<int> cellStart(U(n), 0);
    for (int p = 1; p < n; ++p)
        cellStart[U(p)] = ClassAtPosition(p) == ClassAtPosition(p - 1) ? cellStart[U(p - 1)] : p;
    std::vector<int> tree(U(n) + 1, 0);
    if (m_lowerBefore.size() != m_classOf.size()) m_lowerBefore.assign(m_classOf.size(), 0);
    auto count = [&](int a, int p) {
        int seen = 0;
        for (int k = cellStart[U(p)]; k > 0; k -= k & -k)
            seen += tree[U(k)];
        m_lowerBefore[U(a)] = seen;
        for (int k = p + 1; k <= n; k += k & -k)
            ++tree[U(k)];
    };
    if (m_members.Count() == n) {
        for (int a = m_members.Next(-1); a >= 0; a = m_members.Next(a))
            count(a, m_position[U(a)]);
    } else {
        std::vector<std::pair<int, int>> byAtom(U(n));
        for (int p = 0; p < n; ++p)
            byAtom[U(p)] = {AtomAt(p), p};
        std::sort(byAtom.begin(), byAtom.end());
        for (const auto& [a, p] : byAtom)
            count(a, p);
    }
    m_lowerValid = true;
}

void mkSymmPartition::MarkReordered(int first, int last) {
    Reordered(first, last);
}

bool mkSymmPartition::NextCell(int& iterator, int& first, int& end, mkSet* set) const {
    if (iterator < 0 || iterator >= Count()) {
        iterator = 0;
        return false;
    }
    first = iterator;
    end = CellEnd(first) + 1;
    if (set) {
        set->ResetSize(Size());
        for (int p = first; p < end; ++p)
            set->SetMember(AtomAt(p));
    }
    iterator = end;
    return true;
}

void mkSymmPartition::GetCells(int& count, std::vector<int>& sizes, std::vector<int>& starts) const {
    sizes.clear();
    starts.clear();
    for (int p = 0; p < Count();) {
        const int e = CellEnd(p);
        starts.push_back(p);
        sizes.push_back(e - p + 1);
        p = e + 1;
    }
    count = static_cast<int>(sizes.size());
}

void mkSymmPartition::LargestCell(int& start, int& size) const {
    start = size = 0;
    for (std::size_t cell = 0; cell + 1 < m_cellStart.size(); ++cell) {
        const int first = m_cellStart[cell], count = m_cellStart[cell + 1] - first;
        if (count >= size) {
            start = first;
            size = count;
        }
    }
}

mkSet mkSymmPartition::GetClassMembers(int classNumber) const {
    mkSet out;
    for (std::size_t a = 0; a < m_classOf.size(); ++a)
        if (m_classOf[a] == classNumber) out.SetMember(static_cast<int>(a));
    return out;
}

void mkSymmPartition::AssignRestriction(const mkSymmPartition& from, const mkSet& members,
                                        const std::vector<int>& atoms) {
    const std::size_t size = from.m_classOf.size();
    if (m_classOf.size() != size) {
        m_classOf.assign(size, 0);
        m_position.assign(size, -1);
        m_lowerBefore.assign(size, 0);
    } else {
        // Only the atoms held before are cleared, so that a piece of a large molecule costs its own size.
        for (const int a : m_order) {
            m_classOf[U(a)] = 0;
            m_position[U(a)] = -1;
        }
    }
    m_members = members;
    std::vector<std::pair<int, int>> byPosition;
    byPosition.reserve(atoms.size());
    for (const int a : atoms)
        if (const int p = from.PositionOf(a); p >= 0) byPosition.emplace_back(p, a);
    std::sort(byPosition.begin(), byPosition.end());
    const int n = static_cast<int>(byPosition.size());
    m_order.resize(U(n));
    m_reordered.assign(U(n), 1);
    m_cellStart.assign(1, 0);
    int classes = 0, previous = -1;
    for (int k = 0; k < n; ++k) {
        const int a = byPosition[U(k)].second, c = from.m_classOf[U(a)];
        if (k == 0 || c != previous) {
            ++classes;
            if (k > 0) m_cellStart.push_back(k);
            previous = c;
        }
        m_order[U(k)] = a;
        m_position[U(a)] = k;
        m_classOf[U(a)] = classes;
    }
    if (n > 0) m_cellStart.push_back(n);
    m_classCount = classes;
    m_lowerValid = false;
    m_groupsPrepared = false;
    m_atomGroups.clear();
    m_bondGroups.clear();
    m_groups.clear();
}

void mkSymmPartition::KeepRestriction(Restriction& out) {
    if (!m_lowerValid) CountLowerBefore();
    out.order = m_order;
    out.classes.resize(m_order.size());
    out.lowerBefore.resize(m_order.size());
    for (std::size_t p = 0; p < m_order.size(); ++p) {
        out.classes[p] = m_classOf[U(m_order[p])];
        out.lowerBefore[p] = m_lowerBefore[U(m_order[p])];
    }
}

void mkSymmPartition::AssignRestriction(const mkSet& members, const Restriction& kept) {
    for (const int a : m_order) {
        m_classOf[U(a)] = 0;
        m_position[U(a)] = -1;
    }
    m_members = members;
    m_order = kept.order;
    const int n = Count();
    m_reordered.assign(U(n), 1);
    m_cellStart.assign(1, 0);
    for (int p = 0; p < n; ++p) {
        const int a = m_order[U(p)];
        if (p > 0 && kept.classes[U(p)] != kept.classes[U(p) - 1]) m_cellStart.push_back(p);
        m_position[U(a)] = p;
        m_classOf[U(a)] = kept.classes[U(p)];
        m_lowerBefore[U(a)] = kept.lowerBefore[U(p)];
    }
    if (n > 0) m_cellStart.push_back(n);
    m_classCount = n > 0 ? kept.classes.back() : 0;
    m_lowerValid = true;
    m_groupsPrepared = false;
    m_atomGroups.clear();
    m_bondGroups.clear();
    m_groups.clear();
}

void mkSymmPartition::SwapPositions(int i, int j) {
    std::swap(m_order[U(i)], m_order[U(j)]);
    Reordered(i, i);
    Reordered(j, j);
}

void mkSymmPartition::Split(int first, int last) {
    if (last < first) return;
    const int c = ClassAtPosition(last);
    const int cellStart = m_cellStart[U(c) - 1], e = m_cellStart[U(c)] - 1;
    if (last < e) {
        std::reverse(m_order.begin() + first, m_order.begin() + e + 1);
        Reordered(first, e);
        first += e - last;
    }
    if (first == 0 || ClassAtPosition(first - 1) != ClassAtPosition(first)) return;
    if (first < cellStart) {
        // Positions of more than one cell: renumbered as asked, the indexes taken anew.
        for (int p = first; p < Count(); ++p)
            ++m_classOf[U(AtomAt(p))];
        ++m_classCount;
        m_lowerValid = false;
        Reordered(first, e);
        Reindex();
        return;
    }
    Reordered(cellStart, e);
    if (m_lowerValid && e - cellStart < 64) {
        // The tail now lies behind the front part: each of its atoms counts the front's atoms numbered below.
        std::vector<int> front(m_order.begin() + cellStart, m_order.begin() + first);
        std::sort(front.begin(), front.end());
        for (int p = first; p <= e; ++p)
            m_lowerBefore[U(AtomAt(p))] +=
                static_cast<int>(std::lower_bound(front.begin(), front.end(), AtomAt(p)) - front.begin());
    } else {
        m_lowerValid = false;
    }
    for (int p = first; p < Count(); ++p)
        ++m_classOf[U(AtomAt(p))];
    m_cellStart.insert(m_cellStart.begin() + c, first);
    ++m_classCount;
}

void mkSymmPartition::RefineBySet(const mkSet& set) {
    std::vector<std::pair<int, int>> cells;
    for (int p = 0; p < Count();) {
        const int e = CellEnd(p);
        cells.emplace_back(p, e);
        p = e + 1;
    }
    int k = 0;
    for (auto [first, last] : cells) {
        int inside = 0;
        for (int p = first; p <= last; ++p) {
            m_classOf[U(AtomAt(p))] += k;
            if (set.IsMember(AtomAt(p))) ++inside;
        }
        const int size = last - first + 1;
        if (inside == 0 || inside == size) continue;
        ++k;
        for (int p = first; p <= last; ++p)
            if (set.IsMember(AtomAt(p))) ++m_classOf[U(AtomAt(p))];
        std::stable_partition(m_order.begin() + first, m_order.begin() + last + 1,
                              [&](int atom) { return !set.IsMember(atom); });
        Reordered(first, last);
        m_lowerValid = false;
    }
    m_classCount += k;
    if (k > 0) Reindex();
}

void mkSymmPartition::SplitByFragments(const std::vector<int>& fragmentOf) {
    // A refinement by one fragment's set moves the fragment's members of every cell that it splits behind
    // the cell's other members. Fragments are disjoint, so a cell ends as the members no fragment took (in
    // their order), then the part each splitting fragment took, the latest first; only the front part of a
    // cell ever splits again. The cells are kept that way and written out once at the end.
    const int n = Count();
    if (n == 0) return;
    std::vector<int> cellFirst, cellOf(m_classOf.size(), -1), restSize;
    for (int p = 0; p < n;) {
        const int e = CellEnd(p);
        for (int q = p; q <= e; ++q)
            cellOf[U(AtomAt(q))] = static_cast<int>(cellFirst.size());
        cellFirst.push_back(p);
        restSize.push_back(e - p + 1);
        p = e + 1;
    }
    cellFirst.push_back(n);
    int fragments = 0;
    for (int p = 0; p < n; ++p)
        fragments = std::max(fragments, fragmentOf[U(AtomAt(p))] + 1);
    // Each fragment's members in position order.
    std::vector<int> memberStart(U(fragments) + 1, 0), members(U(n));
    for (int p = 0; p < n; ++p)
        ++memberStart[U(fragmentOf[U(AtomAt(p))]) + 1];
    for (int f = 0; f < fragments; ++f)
        memberStart[U(f) + 1] += memberStart[U(f)];
    {
        std::vector<int> fill(memberStart.begin(), memberStart.end() - 1);
        for (int p = 0; p < n; ++p)
            members[U(fill[U(fragmentOf[U(AtomAt(p))])]++)] = AtomAt(p);
    }
    std::vector<std::uint8_t> inRest(m_classOf.size(), 0), inR(m_classOf.size(), 0);
    for (int p = 0; p < n; ++p)
        inRest[U(AtomAt(p))] = 1;
    std::vector<std::vector<std::vector<int>>> parts(restSize.size());
    auto refine = [&](int f) {
        for (int k = memberStart[U(f)]; k < memberStart[U(f) + 1];) {
            const int cell = cellOf[U(members[U(k)])];
            std::vector<int> part;
            for (; k < memberStart[U(f) + 1] && cellOf[U(members[U(k)])] == cell; ++k)
                if (inRest[U(members[U(k)])]) part.push_back(members[U(k)]);
            if (part.empty() || static_cast<int>(part.size()) == restSize[U(cell)]) continue;
            for (int a : part)
                inRest[U(a)] = 0;
            restSize[U(cell)] -= static_cast<int>(part.size());
            parts[U(cell)].push_back(std::move(part));
        }
    };
    std::vector<int> R;
    for (std::size_t cell = 0; cell + 1 < cellFirst.size(); ++cell) {
        if (restSize[cell] < 2) continue;
        R.clear();
        for (int p = cellFirst[cell]; p < cellFirst[cell + 1]; ++p)
            if (inRest[U(AtomAt(p))]) R.push_back(AtomAt(p));
        std::sort(R.begin(), R.end());
        for (int a : R)
            inR[U(a)] = 1;
        int left = static_cast<int>(R.size());
        for (int a : R) {
            if (!inR[U(a)]) continue;
            const int f = fragmentOf[U(a)];
            int common = 0;
            for (int k = memberStart[U(f)]; k < memberStart[U(f) + 1]; ++k)
                common += inR[U(members[U(k)])];
            if (common != left) refine(f);
            for (int k = memberStart[U(f)]; k < memberStart[U(f) + 1]; ++k)
                if (inR[U(members[U(k)])]) {
                    inR[U(members[U(k)])] = 0;
                    --left;
                }
        }
    }
    int classes = 0;
    std::vector<int> rest;
    for (std::size_t cell = 0; cell + 1 < cellFirst.size(); ++cell) {
        const int first = cellFirst[cell], end = cellFirst[cell + 1];
        if (parts[cell].empty()) {
            ++classes;
            for (int p = first; p < end; ++p)
                m_classOf[U(AtomAt(p))] = classes;
            continue;
        }
        rest.clear();
        for (int p = first; p < end; ++p)
            if (inRest[U(AtomAt(p))]) rest.push_back(AtomAt(p));
        int p = first;
        auto place = [&](const std::vector<int>& atoms) {
            if (atoms.empty()) return;
            ++classes;
            for (int a : atoms) {
                m_order[U(p++)] = a;
                m_classOf[U(a)] = classes;
            }
        };
        place(rest);
        for (auto part = parts[cell].rbegin(); part != parts[cell].rend(); ++part)
            place(*part);
        Reordered(first, end - 1);
        m_lowerValid = false;
    }
    m_classCount = classes;
    Reindex();
}

bool mkSymmPartition::SplitByPartners(const std::vector<std::int32_t>& input) {
    if (input.size() <= 1) return false;
    const std::vector<std::int32_t> values = input;
    auto value = [&](int atom) { return atom >= 0 && U(atom) < values.size() ? values[U(atom)] : -1; };
    bool split = false;
    for (int a = 0; a < Count();) {
        const int c = CellEnd(a);
        if (a == c) {
            a = c + 1;
            continue;
        }
        int found = -1;
        for (int p = a; p <= c && found < 0; ++p)
            if (value(AtomAt(p)) != -1) found = p;
        if (found < 0) {
            a = c + 1;
            continue;
        }
        SwapPositions(a, found);
        const int v = value(AtomAt(a));
        int b = a + 1;
        if (v >= 0) {
            for (int p = found + 1; p <= c; ++p)
                if (AtomAt(p) == v) {
                    SwapPositions(a + 1, p);
                    b = a + 2;
                    break;
                }
        }
        if (b <= c) {
            Split(b, c);
            split = true;
        }
        a = b;
    }
    return split;
}

void mkSymmPartition::PrepareGroups(mkMolecule& molecule) {
    if (m_groupsPrepared) return;
    m_groupsPrepared = true;
    m_groups = m_atomGroups;
    const int nAtoms = molecule.GetNA();
    for (const mkSetArray& bondArray : m_bondGroups) {
        mkSetArray atoms(static_cast<int>(bondArray.Count()), nAtoms);
        for (std::uint32_t k = 0; k < bondArray.Count(); ++k) {
            const mkSet& bonds = bondArray[k];
            for (int b = bonds.Next(-1); b >= 0; b = bonds.Next(b)) {
                if (b >= molecule.GetNB() || !molecule.GetBond(b)) continue;
                atoms[k].SetMember(molecule.GetBond(b)->m_iatm1);
                atoms[k].SetMember(molecule.GetBond(b)->m_iatm2);
            }
        }
        m_groups.push_back(atoms);
    }
    if (!m_groups.empty()) NormalizeGroups();
}

void mkSymmPartition::NormalizeGroups() {
    for (std::size_t i = 0; i < m_groups.size();) {
        mkSetArray& array = m_groups[i];
        if (array.Count() == 0) {
            m_groups.erase(m_groups.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (array.Count() == 1) {
            ++i;
            continue;
        }
        std::vector<mkSet> sets;
        for (std::uint32_t k = 0; k < array.Count(); ++k)
            sets.push_back(array[k]);
        std::stable_sort(sets.begin(), sets.end(),
                         [](const mkSet& a, const mkSet& b) { return mkSetCompareByCount(a, b) < 0; });
        std::vector<mkSet> kept, alone;
        for (std::size_t k = 0; k < sets.size(); ++k) {
            const int count = sets[k].Count();
            const bool sharesBefore = k > 0 && sets[k - 1].Count() == count;
            const bool sharesAfter = k + 1 < sets.size() && sets[k + 1].Count() == count;
            (sharesBefore || sharesAfter ? kept : alone).push_back(sets[k]);
        }
        const int size = static_cast<int>(array.SetSize());
        mkSetArray rest(0, size);
        for (const mkSet& s : kept)
            rest.InsertAt(static_cast<int>(rest.Count()), s);
        m_groups[i] = rest;
        for (const mkSet& s : alone) {
            mkSetArray single(0, size);
            single.InsertAt(0, s);
            m_groups.insert(m_groups.begin() + static_cast<std::ptrdiff_t>(i), single);
            ++i;
        }
        if (m_groups[i].Count() == 0)
            m_groups.erase(m_groups.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

bool mkSymmPartition::SplitByGroups(mkMolecule& molecule) {
    PrepareGroups(molecule);
    if (m_groups.empty()) return false;
    mkSet G;
    for (const mkSetArray& array : m_groups)
        G.UniteWith(array.UnionOfAll());
    bool split = false;
    for (int pos = 0; pos < Count();) {
        const int last = CellEnd(pos);
        int next = last + 1;
        mkSet C;
        for (int p = pos; p <= last; ++p)
            C.SetMember(AtomAt(p));
        if (last > pos && C.Intersects(G)) {
            int cellFirst = pos, cellLast = last;
            for (std::size_t g = 0; g < m_groups.size();) {
                mkSetArray& array = m_groups[g];
                mkSet P = array.UnionOfAll().IntersectWith(C);
                if (P.IsEmpty()) {
                    ++g;
                    continue;
                }
                bool removed = false;
                if (array.Count() == 1) {
                    array[0].RemoveAll(P);
                    if (array[0].IsEmpty()) {
                        m_groups.erase(m_groups.begin() + static_cast<std::ptrdiff_t>(g));
                        removed = true;
                    }
                } else {
                    std::uint32_t placed = 0;
                    for (std::uint32_t k = 0; k < array.Count(); ++k) {
                        if (!array[k].Intersects(P)) continue;
                        if (k != placed) {
                            mkSet t = array[k];
                            array[k] = array[placed];
                            array[placed] = t;
                        }
                        ++placed;
                    }
                    if (placed > 0 && placed < array.Count()) {
                        mkSetArray behind(0, static_cast<int>(array.SetSize()));
                        for (std::uint32_t k = placed; k < array.Count(); ++k)
                            behind.InsertAt(static_cast<int>(behind.Count()), array[k]);
                        array.Resize(static_cast<int>(placed), -1, false);
                        m_groups.insert(m_groups.begin() + static_cast<std::ptrdiff_t>(g) + 1, behind);
                    }
                }
                const int pCount = P.Count();
                if (pCount != C.Count()) {
                    std::stable_partition(m_order.begin() + cellFirst, m_order.begin() + cellLast + 1,
                                          [&](int atom) { return P.IsMember(atom); });
                    Reordered(cellFirst, cellLast);
                    m_lowerValid = false;
                    const int c = ClassAtPosition(cellFirst);
                    for (int p = cellFirst + pCount; p < Count(); ++p)
                        ++m_classOf[U(AtomAt(p))];
                    m_cellStart.insert(m_cellStart.begin() + c, cellFirst + pCount);
                    ++m_classCount;
                    split = true;
                    cellLast = cellFirst + pCount - 1;
                    next = cellLast + 1;
                    C = P;
                    if (pCount == 1) break;
                }
                if (!removed) ++g;
            }
        }
        pos = next;
    }
    return split;
}

bool mkSymmPartition::SplitFirstGroupArray() {
    if (!m_groupsPrepared || m_groups.empty()) return false;
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        mkSetArray& array = m_groups[g];
        if (array.Count() < 2) continue;
        mkSetArray single(0, static_cast<int>(array.SetSize()));
        single.InsertAt(0, array[array.Count() - 1]);
        array.Resize(static_cast<int>(array.Count()) - 1, -1, false);
        m_groups.insert(m_groups.begin() + static_cast<std::ptrdiff_t>(g) + 1, single);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// Neighbour table

void mkSymmNeighborTable::Build(mkMolecule& molecule, const std::vector<std::uint8_t>& bondCodes,
                                const mkSet* atoms, const mkSet* bonds) {
    m_count.assign(U(molecule.GetNA()), 0);
    m_start.assign(U(molecule.GetNA()), 0);
    m_codes.clear();
    m_neighborAtoms.clear();
    mkAdj& adj = *molecule.GetAdj();
    mkAlf& alf = *molecule.GetAlf();
    std::size_t reserve = 0;
    for (int a = 0; a < molecule.GetNA(); ++a)
        if (!atoms || atoms->IsMember(a)) reserve += U(adj.GetNumNeighbors(a));
    m_codes.reserve(reserve);
    m_neighborAtoms.reserve(reserve);
    for (int a = 0; a < molecule.GetNA(); ++a) {
        if (atoms && !atoms->IsMember(a)) continue;
        m_start[U(a)] = static_cast<std::int32_t>(m_neighborAtoms.size());
        for (const int b : alf.GetAtomBondSet(a)) {
            if (bonds && !bonds->IsMember(b)) continue;
            m_neighborAtoms.push_back(molecule.GetBond(b)->OtherAtom(a));
            m_codes.push_back(U(b) < bondCodes.size() ? bondCodes[U(b)] : 0);
            ++m_count[U(a)];
        }
    }
}

const std::int32_t* mkSymmNeighborTable::Neighbors(int atom) const {
    return Count(atom) ? &m_neighborAtoms[Slot(atom, 0)] : nullptr;
}

const std::uint8_t* mkSymmNeighborTable::Codes(int atom) const {
    return Count(atom) ? &m_codes[Slot(atom, 0)] : nullptr;
}

int mkSymmNeighborTable::FindNeighbor(int atom, int neighbor) const {
    for (int i = 0; i < Count(atom); ++i)
        if (NeighborAt(atom, i) == neighbor) return i;
    return -1;
}

void mkSymmNeighborTable::SetCodeAt(int atom, int pos, std::uint8_t code) {
    if (pos < 0 || pos >= Count(atom)) return;
    m_codes[Slot(atom, pos)] = code;
}

void mkSymmNeighborTable::SetEdgeCode(int a, int b, std::uint8_t code) {
    if (a == b) return;
    const int i = FindNeighbor(a, b);
    if (i < 0) return;
    SetCodeAt(a, i, code);
    SetCodeAt(b, FindNeighbor(b, a), code);
}

void mkSymmNeighborTable::SortNeighbors(const mkSymmPartition& partition, int atom) {
    const int n = Count(atom);
    // Entry sj goes before entry si.
    auto before = [&](std::size_t si, std::size_t sj) {
        const std::int32_t d =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(partition.ClassOf(m_neighborAtoms[si])) -
                                      static_cast<std::uint32_t>(partition.ClassOf(m_neighborAtoms[sj])));
        return d > 0 || (d == 0 && m_codes[sj] < m_codes[si]);
    };
    // Entries already in order by class and code (a strict order): the exchange sort would swap none.
    bool sorted = true;
    for (int i = 0; i + 1 < n && sorted; ++i)
        sorted = !before(Slot(atom, i), Slot(atom, i + 1));
    if (sorted) return;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            const std::size_t si = Slot(atom, i), sj = Slot(atom, j);
            if (before(si, sj)) {
                std::swap(m_neighborAtoms[si], m_neighborAtoms[sj]);
                std::swap(m_codes[si], m_codes[sj]);
            }
        }
}

mkSet mkSymmNeighborTable::NeighborSet(int atom) const {
    mkSet out;
    for (int i = 0; i < Count(atom); ++i)
        out.SetMember(NeighborAt(atom, i));
    return out;
}

void mkSymmNeighborTable::MoveToEnd(int atom) {
    const int count = Count(atom);
    if (count == 0) return;
    const int start = m_start[U(atom)];
    std::rotate(m_neighborAtoms.begin() + start, m_neighborAtoms.begin() + start + count,
                m_neighborAtoms.end());
    std::rotate(m_codes.begin() + start, m_codes.begin() + start + count, m_codes.end());
    for (std::size_t a = 0; a < m_start.size(); ++a)
        if (m_start[a] > start) m_start[a] -= count;
    m_start[U(atom)] = static_cast<std::int32_t>(m_neighborAtoms.size()) - count;
}

void mkSymmNeighborTable::InsertEntry(int atom, int neighbor, std::uint8_t code, int pos) {
    while (m_count.size() <= U(atom)) {
        m_count.push_back(0);
        m_start.push_back(static_cast<std::int32_t>(m_neighborAtoms.size()));
    }
    if (Count(atom) == 0) m_start[U(atom)] = static_cast<std::int32_t>(m_neighborAtoms.size());
    const int start = m_start[U(atom)];
    if (pos < 0 || pos > Count(atom)) pos = Count(atom);
    const std::size_t at = U(start + pos);
    const bool atEnd = at == m_neighborAtoms.size();
    m_neighborAtoms.insert(m_neighborAtoms.begin() + static_cast<std::ptrdiff_t>(at), neighbor);
    m_codes.insert(m_codes.begin() + static_cast<std::ptrdiff_t>(at), code);
    if (!atEnd)
        for (std::size_t a = 0; a < m_start.size(); ++a)
            if (m_start[a] > start) ++m_start[a];
    ++m_count[U(atom)];
}

void mkSymmNeighborTable::RemoveEntry(int atom, int pos) {
    const int count = Count(atom);
    if (pos < 0 || pos >= count) return;
    for (int i = pos; i + 1 < count; ++i) {
        m_neighborAtoms[Slot(atom, i)] = m_neighborAtoms[Slot(atom, i + 1)];
        m_codes[Slot(atom, i)] = m_codes[Slot(atom, i + 1)];
    }
    --m_count[U(atom)];
}

// ---------------------------------------------------------------------------------------------------------
// Refiner

namespace {

// The neighbour table read directly: the rounds read it for many atoms in every round.
struct TableView {
    explicit TableView(const mkSymmNeighborTable& t)
        : atoms(t.m_count.size()), counts(t.m_count.data()), starts(t.m_start.data()),
          neighbors(t.m_neighborAtoms.data()), codes(t.m_codes.data()) {}
    int Count(int a) const { return U(a) < atoms ? counts[a] : 0; }
    std::size_t atoms;
    const std::int32_t *counts, *starts, *neighbors;
    const std::uint8_t* codes;
};

// The sum over an atom's neighbours of their classes (modulo 256 below level 13), each shifted by its
// connection code; `classOf` gives a neighbour's class.
template <class ClassOf>
std::uint64_t NeighborSum(const TableView& t, int a, bool level13, unsigned unit, const ClassOf& classOf) {
    const int count = t.Count(a);
    const std::int32_t* neighbors = t.neighbors + (count ? t.starts[a] : 0);
    const std::uint8_t* code = t.codes + (count ? t.starts[a] : 0);
    std::uint64_t v = 0;
    if (level13) {
        for (int i = 0; i < count; ++i) {
            const unsigned shift = static_cast<unsigned>(code[i]) * unit;
            const std::uint64_t c =
                static_cast<std::uint64_t>(static_cast<std::int64_t>(classOf(neighbors[i])));
            v += shift < 64 ? c << shift : 0;
        }
    } else {
        for (int i = 0; i < count; ++i) {
            const unsigned shift = static_cast<unsigned>(code[i] % 8) * 7u;
            v += static_cast<std::uint64_t>(static_cast<std::int64_t>(classOf(neighbors[i]) % 256)) << shift;
        }
    }
    return v;
}

// Whether the atoms at positions first..end - 1 see alike neighbourhoods: the same sorted lists of
// (neighbour class, code); lists longer than the room never count as alike.
template <class ClassOf>
bool AlikeNeighborhoods(const mkSymmPartition& part, const mkSymmNeighborTable& table, int first, int end,
                        const ClassOf& classOf) {
    constexpr int kRoom = 8;
    auto keys = [&](int atom, std::uint64_t* out) {
        const int count = table.Count(atom);
        if (count > kRoom) return -1;
        for (int i = 0; i < count; ++i) {
            std::uint64_t key =
                static_cast<std::uint64_t>(static_cast<std::uint32_t>(classOf(table.NeighborAt(atom, i))))
                    << 8 |
                table.CodeAt(atom, i);
            int k = i;
            for (; k > 0 && out[k - 1] > key; --k)
                out[k] = out[k - 1];
            out[k] = key;
        }
        return count;
    };
    std::uint64_t reference[kRoom], other[kRoom];
    const int count = keys(part.AtomAt(first), reference);
    if (count < 0) return false;
    for (int p = first + 1; p < end; ++p)
        if (keys(part.AtomAt(p), other) != count || !std::equal(reference, reference + count, other))
            return false;
    return true;
}

} // namespace

void mkSymmSubsets(const mkMolecule& molecule, const mkSet* atoms, const mkSet* bonds, mkSet& atomsOut,
                   mkSet& bondsOut) {
    const int nA = molecule.GetNA(), nB = molecule.GetNB();
    if (atoms) {
        atomsOut = *atoms;
    } else {
        atomsOut.ResetSize(nA);
        for (int a = 0; a < nA; ++a)
            if (molecule.GetAtom(a)) atomsOut.SetMember(a);
    }
    if (bonds) {
        bondsOut = *bonds;
    } else {
        bondsOut.ResetSize(nB);
        for (int b = 0; b < nB; ++b) {
            const mkBond* bond = molecule.GetBond(b);
            if (bond && (!atoms || (atomsOut.IsMember(bond->m_iatm1) && atomsOut.IsMember(bond->m_iatm2))))
                bondsOut.SetMember(b);
        }
    }
}

mkSymmRefiner::mkSymmRefiner(mkMolecule& molecule, const mkSet* atoms, const mkSet* bonds,
                             mkSymmNeighborTable& neighbors, mkSymmPartition& partition, std::uint16_t level,
                             bool useRingSignature)
    : m_molecule(&molecule), m_groupMolecule(&molecule), m_partition(&partition), m_neighbors(&neighbors),
      m_level(level), m_signedOrder(level <= 10), m_useRingSignature(useRingSignature),
      m_ringSignature(U(molecule.GetNA()), -1), m_invariants(U(molecule.GetNA()), 0) {
    mkSymmSubsets(molecule, atoms, bonds, m_atoms, m_bonds);
}

void mkSymmRefiner::SetAtoms(const mkSet& atoms) {
    m_atoms = atoms;
    m_atomList.clear();
}

bool mkSymmRefiner::RefineRound() {
    mkSymmPartition& part = *m_partition;
    const int n = m_atoms.Count();
    const int c0 = part.ClassCount();
    if (c0 == n) return false;
    if (m_atomList.size() != U(n)) {
        m_atomList.clear();
        for (int a = m_atoms.Next(-1); a >= 0; a = m_atoms.Next(a))
            m_atomList.push_back(a);
    }
    // The table and the classes read directly: this runs over the atoms in every round.
    const std::int32_t* classOf = part.m_classOf.data();
    const TableView table(*m_neighbors);
    const std::size_t tableAtoms = table.atoms;
    const std::int32_t* counts = table.counts;
    const std::int32_t* starts = table.starts;
    const std::int32_t* neighborAtoms = table.neighbors;
    std::uint64_t* invariants = m_invariants.data();
    const bool level13 = m_level >= 13;
    const unsigned unit = n < 32 ? 4u : 3u;
    auto sum = [&](int a) { return NeighborSum(table, a, level13, unit, [&](int b) { return classOf[b]; }); };
    if (m_signedOrder) {
        // One word per atom: the class (modulo 256) from bit 56, the sum below; its halves compare as
        // wrapped differences, which only the exchange sort over the whole word orders.
        for (const int a : m_atomList)
            invariants[a] = (static_cast<std::uint64_t>(classOf[a] % 256) << 56) + sum(a);
        part.Init(m_invariants, &m_atoms, true);
    } else {
        // Atoms ordered by class first and sum next. While the class numbers and the sums fit beside each
        // other in one word (the class from bit 53 at level 13 and above, modulo 256 from bit 56 below),
        // that is the order of the word; past that, a word would join atoms of two classes unnoticed.
        // Only atoms that share their cell need a sum.
        if (part.RefinesCellwise(m_atoms, m_invariants.size())) {
            const bool settling = m_settledValid && m_settled.size() == U(n);
            // Comparing neighbourhoods pays only where rounds go on: from the second round of a run.
            const bool settle = settling && m_roundsRun++ > 0;
            const std::vector<std::int32_t>& cellStarts = part.CellStarts();
            const std::int32_t* order = part.m_order.data();
            const std::uint8_t* reordered = part.ReorderedFlags();
            for (std::size_t cell = 0; cell + 1 < cellStarts.size(); ++cell) {
                const int first = cellStarts[cell], end = cellStarts[cell + 1];
                if (end - first < 2 || (settling && m_settled[U(first)])) continue;
                bool alike = true;
                for (int p = first; p < end; ++p) {
                    invariants[order[p]] = sum(order[p]);
                    alike = alike && !reordered[p] && invariants[order[p]] == invariants[order[first]];
                }
                if (settle && alike) SettleWhenAlike(first, end);
            }
            part.Refine(m_invariants, m_atoms, settling ? &m_settled : nullptr,
                        settling ? &m_splitCells : nullptr);
            if (settling) {
                // The cells next to a split see their neighbours' cells change (the table is symmetric).
                const std::int32_t* cellFirst = part.CellStarts().data();
                for (const auto& [first, end] : m_splitCells)
                    for (int p = first; p < end; ++p) {
                        const int a = order[p];
                        const int count = U(a) < tableAtoms ? counts[a] : 0;
                        for (int i = 0; i < count; ++i) {
                            const int c = classOf[neighborAtoms[starts[a] + i]];
                            if (c > 0) m_settled[U(cellFirst[c - 1])] = 0;
                        }
                    }
            }
        } else {
            for (const int a : m_atomList)
                invariants[a] = sum(a);
            part.Refine(m_invariants, m_atoms);
            if (m_settledValid) m_settled.assign(U(n), 0);
        }
    }
    if (part.ClassCount() == c0 && part.SplitByGroups(*m_groupMolecule) && m_settledValid)
        m_settled.assign(U(n), 0);
    return part.ClassCount() > c0;
}

void mkSymmRefiner::RunRounds() {
    for (;;) {
        if (!m_signedOrder && m_settledValid && m_settled.size() == U(m_atoms.Count()) &&
            m_partition->RefinesCellwise(m_atoms, m_invariants.size())) {
            CellwiseRounds();
            return;
        }
        // The rounds over the whole partition leave nothing known of its cells.
        NoteAnyChange();
        if (!RefineRound()) return;
    }
}

// The same rounds as RefineRound's cellwise form: each round sums the classes of every atom's neighbours in
// each cell of two or more atoms, splits the cell by those sums (in increasing order) and, when the rounds
// end, gives each cell that split or held reordered positions the order Init gives. Atoms of one block
// (one cell, the same connection codes to the same cells) have equal sums, so a round reads one atom per
// block, and only in the cells of two or more blocks (or, in the first round, with reordered positions):
// in every other cell the sums are equal and nothing changes.
void mkSymmRefiner::CellwiseRounds() {
    mkSymmPartition& part = *m_partition;
    RoundState& r = m_rounds;
    const int n = part.Count();
    const std::size_t atomSlots = part.m_classOf.size();
    const TableView table(*m_neighbors);
    std::int32_t* classOf = part.m_classOf.data();
    const bool level13 = m_level >= 13;
    const unsigned unit = n < 32 ? 4u : 3u;
    if (m_atomList.size() != U(n)) {
        m_atomList.clear();
        for (int a = m_atoms.Next(-1); a >= 0; a = m_atoms.Next(a))
            m_atomList.push_back(a);
    }
    auto cellClass = [&](int cell) {
        int count = 0;
        for (int k = r.cellFirst[U(cell)] + 1; k > 0; k -= k & -k)
            count += r.tree[U(k)];
        return count;
    };
    auto classNumber = [&](int b) -> std::int32_t {
        const int block = r.blockOf[U(b)];
        return block < 0 ? classOf[b] : cellClass(r.blockCell[U(block)]);
    };
    auto queueNext = [&](int cell) {
        if (r.cellQueued[U(cell)]) return;
        r.cellQueued[U(cell)] = 1;
        r.nextQueue.push_back(cell);
    };
    auto newCell = [&](int first, int end) {
        const int cell = static_cast<int>(r.cellFirst.size());
        r.cellFirst.push_back(first);
        r.cellEnd.push_back(end);
        r.cellHead.push_back(-1);
        r.cellBlocks.push_back(0);
        r.cellAnew.push_back(0);
        r.cellReordered.push_back(0);
        r.cellQueued.push_back(0);
        r.cellAncestor.push_back(cell);
        r.cellAt[U(first)] = cell;
        return cell;
    };
    // Notes that a cell's order is to be taken anew from position `first` on (the start of the cell it
    // came from).
    auto touch = [&](int cell, int first) {
        r.anyAnew = true;
        r.anewFrom = std::min(r.anewFrom, first);
        const int ancestor = r.cellAncestor[U(cell)];
        if (r.ancestorTouched[U(ancestor)]) return;
        r.ancestorTouched[U(ancestor)] = 1;
        r.touchedAncestors.push_back(ancestor);
    };
    auto link = [&](int block, int cell) {
        r.blockCell[U(block)] = cell;
        r.blockNext[U(block)] = r.cellHead[U(cell)];
        r.cellHead[U(cell)] = block;
        if (++r.cellBlocks[U(cell)] >= 2) queueNext(cell);
    };
    auto newBlock = [&](int first, int end, int cell) {
        const int block = static_cast<int>(r.blockFirst.size());
        r.blockFirst.push_back(first);
        r.blockEnd.push_back(end);
        r.blockCell.push_back(-1);
        r.blockNext.push_back(-1);
        r.blockValue.push_back(0);
        for (int i = first; i < end; ++i)
            r.blockOf[U(r.members[U(i)])] = block;
        link(block, cell);
        return block;
    };
    // Splits the blocks of the atoms in r.touched, given with their counts (r.counts) of one kind of
    // neighbour: the atoms of a block that differ in that count go to blocks of their own.
    auto splitBlocks = [&] {
        const std::size_t t = r.touched.size();
        r.sorted.resize(t);
        for (std::size_t k = 0; k < t; ++k)
            r.sorted[k] = static_cast<std::int32_t>(k);
        std::sort(r.sorted.begin(), r.sorted.end(), [&](int x, int y) {
            const int bx = r.blockOf[U(r.touched[U(x)])], by = r.blockOf[U(r.touched[U(y)])];
            return bx != by ? bx < by : r.counts[U(x)] < r.counts[U(y)];
        });
        for (std::size_t k = 0; k < t;) {
            const int block = r.blockOf[U(r.touched[U(r.sorted[k])])];
            std::size_t e = k;
            while (e < t && r.blockOf[U(r.touched[U(r.sorted[e])])] == block)
                ++e;
            const int first = r.blockFirst[U(block)], end = r.blockEnd[U(block)];
            const bool whole = static_cast<int>(e - k) == end - first &&
                               r.counts[U(r.sorted[k])] == r.counts[U(r.sorted[e - 1])];
            if (!whole) {
                // The touched atoms to the front of the block, by count.
                for (std::size_t j = k; j < e; ++j) {
                    const int a = r.touched[U(r.sorted[j])];
                    const int from = r.memberAt[U(a)], to = first + static_cast<int>(j - k);
                    const int other = r.members[U(to)];
                    r.members[U(from)] = other;
                    r.memberAt[U(other)] = from;
                    r.members[U(to)] = a;
                    r.memberAt[U(a)] = to;
                }
                const int rest = first + static_cast<int>(e - k);
                const int cell = r.blockCell[U(block)];
                // The block keeps the untouched atoms, else the first count's.
                bool kept = rest < end;
                if (kept) r.blockFirst[U(block)] = rest;
                for (std::size_t j = k; j < e;) {
                    std::size_t g = j;
                    while (g < e && r.counts[U(r.sorted[g])] == r.counts[U(r.sorted[j])])
                        ++g;
                    const int gf = first + static_cast<int>(j - k), ge = first + static_cast<int>(g - k);
                    if (!kept) {
                        r.blockEnd[U(block)] = ge;
                        kept = true;
                    } else {
                        newBlock(gf, ge, cell);
                    }
                    j = g;
                }
            }
            k = e;
        }
    };
    // Refines the blocks by the entries in r.keys (kind of neighbour, atom): per kind, by how many
    // entries each atom has.
    auto refineByKeys = [&] {
        std::sort(r.keys.begin(), r.keys.end());
        for (std::size_t k = 0; k < r.keys.size();) {
            const std::uint64_t kind = r.keys[k].first;
            r.touched.clear();
            r.counts.clear();
            for (; k < r.keys.size() && r.keys[k].first == kind; ++k) {
                const int a = r.keys[k].second;
                if (!r.touched.empty() && r.touched.back() == a)
                    ++r.counts.back();
                else {
                    r.touched.push_back(a);
                    r.counts.push_back(1);
                }
            }
            splitBlocks();
        }
    };
    // Whether the atom's block holds others: a block of one atom never splits.
    auto multiple = [&](int a) {
        const int block = r.blockOf[U(a)];
        return r.blockEnd[U(block)] - r.blockFirst[U(block)] >= 2;
    };
    // The blocks refined by the neighbours in one cell, kind by kind of connection code: the atoms whose
    // entries point into the cell (the table is symmetric, so they are the cell's neighbours), each with
    // the codes of its own entries, which may differ from their reverses'.
    auto refineByCell = [&](int cell) {
        r.keys.clear();
        for (int block = r.cellHead[U(cell)]; block >= 0; block = r.blockNext[U(block)])
            for (int i = r.blockFirst[U(block)]; i < r.blockEnd[U(block)]; ++i) {
                const int x = r.members[U(i)];
                const int* xs = table.neighbors + (table.Count(x) ? table.starts[x] : 0);
                for (int j = 0; j < table.Count(x); ++j) {
                    const int y = xs[j];
                    if (r.blockOf[U(y)] < 0 || !multiple(y) || std::find(xs, xs + j, y) != xs + j) continue;
                    for (int k = 0; k < table.Count(y); ++k)
                        if (table.neighbors[table.starts[y] + k] == x)
                            r.keys.emplace_back(table.codes[table.starts[y] + k], y);
                }
            }
        refineByKeys();
    };
    // The atoms of a cell of two or more, one block `whole` at members[f..e): each atom's entries' kinds
    // (cell pointed at, code), or (class, code) for atoms outside, sorted; the atoms sorted by those
    // lists, a block per list.
    auto blocksOf = [&](int cell, int whole, int f, int e) {
        if (e - f < 2) return;
        std::vector<std::uint64_t>& kinds = r.kinds;
        std::vector<std::int32_t>&from = r.kindStart, &sorted = r.sorted;
        kinds.clear();
        from.assign(1, 0);
        for (int p = f; p < e; ++p) {
            const int y = r.members[U(p)];
            const std::size_t first = kinds.size();
            for (int j = 0; j < table.Count(y); ++j) {
                const int x = table.neighbors[table.starts[y] + j];
                const int block = r.blockOf[U(x)];
                const std::uint64_t kind =
                    block >= 0 ? static_cast<std::uint64_t>(r.blockCell[U(block)])
                               : (std::uint64_t{1} << 40) + static_cast<std::uint32_t>(classOf[x]);
                kinds.push_back(kind << 8 | table.codes[table.starts[y] + j]);
            }
            std::sort(kinds.begin() + static_cast<std::ptrdiff_t>(first), kinds.end());
            from.push_back(static_cast<std::int32_t>(kinds.size()));
        }
        auto list = [&](int k) {
            return std::make_pair(kinds.begin() + from[U(k)], kinds.begin() + from[U(k) + 1]);
        };
        auto same = [&](int x, int y) {
            const auto [xf, xe] = list(x);
            const auto [yf, ye] = list(y);
            return std::equal(xf, xe, yf, ye);
        };
        sorted.resize(U(e - f));
        for (int k = 0; k < e - f; ++k)
            sorted[U(k)] = k;
        bool alike = true;
        for (int k = 1; k < e - f && alike; ++k)
            alike = same(0, k);
        if (alike) return;
        std::sort(sorted.begin(), sorted.end(), [&](int x, int y) {
            const auto [xf, xe] = list(x);
            const auto [yf, ye] = list(y);
            return std::lexicographical_compare(xf, xe, yf, ye);
        });
        r.parts.assign(r.members.begin() + f, r.members.begin() + e);
        for (int k = 0; k < e - f; ++k) {
            const int a = r.parts[U(sorted[U(k)])];
            r.members[U(f + k)] = a;
            r.memberAt[U(a)] = f + k;
        }
        // The first list's atoms keep block `whole`, every other list is a block of its own.
        int runStart = 0;
        for (int k = 1; k <= e - f; ++k) {
            if (k < e - f && same(sorted[U(k - 1)], sorted[U(k)])) continue;
            if (runStart == 0)
                r.blockEnd[U(whole)] = f + k;
            else
                newBlock(f + runStart, f + k, cell);
            runStart = k;
        }
    };
    // The cells and blocks from the partition: a block per cell, refined at once by every atom's entries,
    // each of the kind (cell pointed at, code), or (class, code) for atoms outside (which no round
    // changes).
    auto start = [&] {
        // The per-atom arrays are cleared where the last atoms were, so that a piece of a large molecule
        // costs its own size.
        if (r.blockOf.size() != atomSlots) {
            r.blockOf.assign(atomSlots, -1);
            r.memberAt.assign(atomSlots, -1);
        } else {
            for (const int a : r.members)
                r.blockOf[U(a)] = r.memberAt[U(a)] = -1;
        }
        r.members.assign(part.m_order.begin(), part.m_order.end());
        // Cell c and block c for each cell of the partition, filled at once.
        const std::vector<std::int32_t>& starts = part.m_cellStart;
        const int cells = static_cast<int>(starts.size()) - 1;
        r.cellFirst.assign(starts.begin(), starts.end() - 1);
        r.cellEnd.assign(starts.begin() + 1, starts.end());
        r.cellHead.resize(U(cells));
        r.cellAncestor.resize(U(cells));
        for (int c = 0; c < cells; ++c)
            r.cellHead[U(c)] = r.cellAncestor[U(c)] = c;
        r.cellBlocks.assign(U(cells), 1);
        r.cellAnew.assign(U(cells), 0);
        r.cellReordered.assign(U(cells), 0);
        r.cellQueued.assign(U(cells), 0);
        r.blockFirst = r.cellFirst;
        r.blockEnd = r.cellEnd;
        r.blockCell = r.cellHead;
        r.blockNext.assign(U(cells), -1);
        r.blockValue.assign(U(cells), 0);
        r.touchedAncestors.clear();
        r.anewFrom = n;
        r.cellAt.assign(U(n), -1);
        r.tree.assign(U(n) + 1, 0);
        r.nextQueue.clear();
        r.anyAnew = false;
        for (int c = 0; c < cells; ++c) {
            const int f = starts[U(c)], e = starts[U(c) + 1];
            r.cellAt[U(f)] = c;
            r.tree[U(f) + 1] = 1;
            for (int p = f; p < e; ++p) {
                const int a = r.members[U(p)];
                r.memberAt[U(a)] = p;
                r.blockOf[U(a)] = c;
                if (e - f >= 2 && part.m_reordered[U(p)]) r.cellReordered[U(c)] = 1;
            }
        }
        for (int i = 1; i <= n; ++i)
            if (const int j = i + (i & -i); j <= n) r.tree[U(j)] += r.tree[U(i)];
        r.ancestorFirst.assign(r.cellFirst.begin(), r.cellFirst.end());
        r.ancestorEnd.assign(r.cellEnd.begin(), r.cellEnd.end());
        r.ancestorTouched.assign(U(cells), 0);
        if (m_track.on && !m_track.all) {
            // Only the cells that may hold unlike neighbourhoods: every other one is a block already.
            std::vector<std::int32_t>& flagged = r.touched;
            flagged.clear();
            for (const int a : m_track.unlikeList)
                if (m_track.unlike[U(a)] && r.blockOf[U(a)] >= 0) flagged.push_back(r.blockOf[U(a)]);
            std::sort(flagged.begin(), flagged.end());
            flagged.erase(std::unique(flagged.begin(), flagged.end()), flagged.end());
            const std::vector<std::int32_t> cellsToRead = flagged;
            for (const int cell : cellsToRead)
                blocksOf(cell, cell, r.cellFirst[U(cell)], r.cellEnd[U(cell)]);
        } else {
            for (int cell = 0; cell < cells; ++cell)
                blocksOf(cell, cell, r.cellFirst[U(cell)], r.cellEnd[U(cell)]);
        }
        for (int cell = 0; cell < cells; ++cell)
            if (r.cellReordered[U(cell)]) queueNext(cell);
        m_track.changedStarts.clear();
        m_track.ancestors.clear();
    };
    // While tracking, the cells and blocks the last rounds left, brought to the partition: the cells whose
    // positions were split or reordered since, and those that may hold unlike neighbourhoods, are made anew
    // from the partition (their atoms placed at the end of `members`); every other cell is as the
    // partition has it, one block of alike atoms. The same cells, blocks and queue as start() makes, up to
    // the numbers of cells and blocks.
    auto resume = [&] {
        for (const int cell : r.nextQueue) {
            r.cellQueued[U(cell)] = 0;
            r.cellReordered[U(cell)] = 0;
        }
        r.nextQueue.clear();
        int top = 1;
        while (top * 2 <= n)
            top *= 2;
        // The cell holding position p: the last cell start up to p, through the count tree.
        auto cellHolding = [&](int p) {
            int count = 0;
            for (int k = p + 1; k > 0; k -= k & -k)
                count += r.tree[U(k)];
            int pos = 0;
            for (int step = top; step > 0; step /= 2)
                if (pos + step <= n && r.tree[U(pos + step)] < count) {
                    pos += step;
                    count -= r.tree[U(pos)];
                }
            return r.cellAt[U(pos)];
        };
        std::vector<std::int32_t>& remake = m_track.remake;
        remake.clear();
        for (const int p : m_track.changedStarts)
            remake.push_back(cellHolding(p));
        for (const int a : m_track.unlikeList)
            if (m_track.unlike[U(a)] && r.blockOf[U(a)] >= 0)
                remake.push_back(r.blockCell[U(r.blockOf[U(a)])]);
        std::sort(remake.begin(), remake.end());
        remake.erase(std::unique(remake.begin(), remake.end()), remake.end());
        m_track.changedStarts.clear();
        // First every cell and its atoms as one block, so that the entries' kinds read the new cells.
        std::vector<std::array<std::int32_t, 4>>& made = m_track.made;
        made.clear();
        for (const int c : remake) {
            const int f = r.cellFirst[U(c)], e = r.cellEnd[U(c)];
            for (int p = f; p < e;) {
                const int pe = part.m_cellStart[U(part.ClassAtPosition(p))];
                int x = c;
                if (p == f) {
                    r.cellEnd[U(c)] = pe;
                } else {
                    x = newCell(p, pe);
                    r.ancestorFirst.push_back(p);
                    r.ancestorEnd.push_back(pe);
                    r.ancestorTouched.push_back(0);
                    for (int t = p + 1; t <= n; t += t & -t)
                        ++r.tree[U(t)];
                }
                r.ancestorFirst[U(x)] = p;
                r.ancestorEnd[U(x)] = pe;
                r.cellHead[U(x)] = -1;
                r.cellBlocks[U(x)] = 0;
                r.cellAnew[U(x)] = 0;
                r.cellReordered[U(x)] = 0;
                const int mf = static_cast<int>(r.members.size());
                for (int q = p; q < pe; ++q) {
                    const int a = part.m_order[U(q)];
                    r.memberAt[U(a)] = static_cast<std::int32_t>(r.members.size());
                    r.members.push_back(a);
                    if (pe - p >= 2 && part.m_reordered[U(q)]) r.cellReordered[U(x)] = 1;
                }
                const int block = newBlock(mf, mf + pe - p, x);
                made.push_back({x, block, mf, mf + pe - p});
                p = pe;
            }
        }
        for (const auto& [x, block, mf, me] : made)
            blocksOf(x, block, mf, me);
        for (const auto& entry : made)
            if (r.cellReordered[U(entry[0])]) queueNext(entry[0]);
    };
    // When tracking, the rounds' end leaves the blocks as the atoms of alike neighbourhoods: the cells of
    // two or more blocks are the ones that may hold unlike neighbourhoods.
    auto track = [&] {
        if (!m_track.on) return;
        // Every cell is its own start of the next rounds: the cells made in these rounds, and those that
        // split, take their positions.
        const std::size_t cellCount = r.cellFirst.size(), before = r.ancestorFirst.size();
        r.ancestorFirst.resize(cellCount);
        r.ancestorEnd.resize(cellCount);
        r.ancestorTouched.resize(cellCount, 0);
        for (std::size_t cell = before; cell < cellCount; ++cell)
            m_track.ancestors.push_back(static_cast<std::int32_t>(cell));
        for (const int cell : m_track.ancestors) {
            r.cellAncestor[U(cell)] = cell;
            r.ancestorFirst[U(cell)] = r.cellFirst[U(cell)];
            r.ancestorEnd[U(cell)] = r.cellEnd[U(cell)];
        }
        m_track.ancestors.clear();
        m_track.kept = true;
        for (const int a : m_track.unlikeList)
            m_track.unlike[U(a)] = 0;
        m_track.unlikeList.clear();
        const bool wasAll = m_track.all;
        m_track.all = false;
        auto flag = [&](std::size_t cell, bool ring) {
            if (r.cellBlocks[cell] < 2 && !ring) return;
            for (int block = r.cellHead[cell]; block >= 0; block = r.blockNext[U(block)])
                for (int i = r.blockFirst[U(block)]; i < r.blockEnd[U(block)]; ++i) {
                    if (r.cellBlocks[cell] >= 2) FlagUnlike(r.members[U(i)]);
                    if (ring) FlagRing(r.members[U(i)]);
                }
        };
        if (wasAll) {
            // Nothing was known of the ring signatures either.
            for (std::size_t cell = 0; cell < r.cellFirst.size(); ++cell)
                flag(cell, m_useRingSignature && r.cellEnd[cell] - r.cellFirst[cell] >= 2);
        } else {
            // A cell of two or more blocks is read in every round, the last one too, and queued again.
            for (const int cell : r.nextQueue)
                flag(U(cell), false);
        }
    };
    // Writes the classes and cell starts into the partition, with the lower counts and the order Init
    // gives in each cell taken anew.
    auto finish = [&] {
        if (!r.anyAnew) return;
        r.anyAnew = false;
        if (part.m_lowerBefore.size() != atomSlots) part.m_lowerBefore.assign(atomSlots, 0);
        std::vector<std::int32_t>& counted = r.counts;
        if (!part.m_lowerValid) {
            // Per member, the members numbered below it whose cells lie in front of its own.
            counted.assign(U(n) + 1, 0);
            for (const int a : m_atomList) {
                const int f = r.cellFirst[U(r.blockCell[U(r.blockOf[U(a)])])];
                int seen = 0;
                for (int k = f; k > 0; k -= k & -k)
                    seen += counted[U(k)];
                part.m_lowerBefore[U(a)] = seen;
                for (int k = f + 1; k <= n; k += k & -k)
                    ++counted[U(k)];
            }
            part.m_lowerValid = true;
        } else {
            // The counts held for the cells the rounds started with; an atom of a part gains the members
            // numbered below it in the parts of its first cell in front of its own.
            std::vector<std::pair<int, int>>& pairs = r.pairs;
            for (const int ancestor : r.touchedAncestors) {
                const int f0 = r.ancestorFirst[U(ancestor)], e0 = r.ancestorEnd[U(ancestor)];
                pairs.clear();
                for (int p = f0; p < e0; p = r.cellEnd[U(r.cellAt[U(p)])])
                    for (int block = r.cellHead[U(r.cellAt[U(p)])]; block >= 0; block = r.blockNext[U(block)])
                        for (int i = r.blockFirst[U(block)]; i < r.blockEnd[U(block)]; ++i)
                            pairs.emplace_back(r.members[U(i)], p - f0);
                if (static_cast<int>(pairs.size()) == e0 - f0 && r.cellEnd[U(r.cellAt[U(f0)])] == e0)
                    continue;
                std::sort(pairs.begin(), pairs.end());
                counted.assign(U(e0 - f0) + 1, 0);
                for (const auto& [a, rf] : pairs) {
                    int seen = 0;
                    for (int k = rf; k > 0; k -= k & -k)
                        seen += counted[U(k)];
                    part.m_lowerBefore[U(a)] += seen;
                    for (int k = rf + 1; k <= e0 - f0; k += k & -k)
                        ++counted[U(k)];
                }
            }
        }
        for (const int ancestor : r.touchedAncestors)
            r.ancestorTouched[U(ancestor)] = 0;
        if (m_track.on)
            m_track.ancestors.insert(m_track.ancestors.end(), r.touchedAncestors.begin(),
                                     r.touchedAncestors.end());
        r.touchedAncestors.clear();
        RefineScratch& scratch = Scratch();
        std::vector<int>&atoms = scratch.atoms, &ranks = scratch.ranks, &base = scratch.base,
        &permutation = scratch.permutation;
        // The cells in front of the first taken anew keep their classes and starts.
        const int from = r.anewFrom;
        r.anewFrom = n;
        int cls = cellClass(r.cellAt[U(from)]) - 1;
        part.m_cellStart.resize(U(std::max(cls, 1)));
        for (int p = from; p < n;) {
            const int cell = r.cellAt[U(p)];
            const int e = r.cellEnd[U(cell)];
            ++cls;
            if (p > 0) part.m_cellStart.push_back(p);
            if (r.cellAnew[U(cell)]) {
                r.cellAnew[U(cell)] = 0;
                atoms.clear();
                for (int block = r.cellHead[U(cell)]; block >= 0; block = r.blockNext[U(block)])
                    atoms.insert(atoms.end(), r.members.begin() + r.blockFirst[U(block)],
                                 r.members.begin() + r.blockEnd[U(block)]);
                std::sort(atoms.begin(), atoms.end());
                const int size = e - p;
                ranks.assign(U(size), 0);
                base.resize(U(size));
                permutation.resize(U(size));
                for (int j = 0; j < size; ++j)
                    base[U(j)] = part.m_lowerBefore[U(atoms[U(j)])];
                ExchangeSortOrder(ranks.data(), size, 1, base.data(), p, permutation.data(), nullptr,
                                  scratch.exchange);
                for (int j = 0; j < size; ++j) {
                    const int a = atoms[U(permutation[U(j)])];
                    part.m_order[U(p + j)] = a;
                    part.m_position[U(a)] = p + j;
                    part.m_reordered[U(p + j)] = 0;
                    classOf[a] = cls;
                }
            } else {
                for (int q = p; q < e; ++q)
                    classOf[part.m_order[U(q)]] = cls;
            }
            p = e;
        }
        part.m_cellStart.push_back(n);
    };
    // Splits a cell by the sums of its blocks; the largest part keeps the cell, the others are new cells
    // whose neighbours' blocks are refined after the round.
    auto splitByValues = [&](int cell) {
        std::vector<std::int32_t>& blocks = r.parts;
        blocks.clear();
        bool equal = true;
        for (int block = r.cellHead[U(cell)]; block >= 0; block = r.blockNext[U(block)]) {
            if (!blocks.empty() && r.blockValue[U(block)] != r.blockValue[U(blocks[0])]) equal = false;
            blocks.push_back(block);
        }
        if (equal) {
            if (r.cellReordered[U(cell)]) {
                r.cellReordered[U(cell)] = 0;
                r.cellAnew[U(cell)] = 1;
                touch(cell, r.cellFirst[U(cell)]);
            }
            if (r.cellBlocks[U(cell)] >= 2) queueNext(cell);
            return;
        }
        std::sort(blocks.begin(), blocks.end(),
                  [&](int x, int y) { return r.blockValue[U(x)] < r.blockValue[U(y)]; });
        // The parts: runs of one sum, their sizes, and the largest.
        std::vector<std::int32_t>& sorted = r.sorted;
        sorted.clear();
        int largest = 0, largestSize = 0;
        for (std::size_t k = 0; k < blocks.size();) {
            std::size_t e = k;
            int size = 0;
            for (; e < blocks.size() && r.blockValue[U(blocks[e])] == r.blockValue[U(blocks[k])]; ++e)
                size += r.blockEnd[U(blocks[e])] - r.blockFirst[U(blocks[e])];
            if (size > largestSize) {
                largest = static_cast<int>(sorted.size() / 2);
                largestSize = size;
            }
            sorted.push_back(static_cast<std::int32_t>(e));
            sorted.push_back(size);
            k = e;
        }
        const int partCount = static_cast<int>(sorted.size() / 2);
        r.cellHead[U(cell)] = -1;
        r.cellBlocks[U(cell)] = 0;
        int pos = r.cellFirst[U(cell)];
        const int cellStart = pos;
        std::size_t k = 0;
        for (int i = 0; i < partCount; ++i) {
            const std::size_t e = U(sorted[U(2 * i)]);
            const int size = sorted[U(2 * i + 1)];
            int id = cell;
            if (i == largest) {
                r.cellFirst[U(cell)] = pos;
                r.cellEnd[U(cell)] = pos + size;
                r.cellAt[U(pos)] = cell;
            } else {
                id = newCell(pos, pos + size);
                r.cellAncestor[U(id)] = r.cellAncestor[U(cell)];
                r.splitters.push_back(id);
            }
            r.cellAnew[U(id)] = 1;
            r.cellReordered[U(id)] = 0;
            if (pos != cellStart)
                for (int t = pos + 1; t <= n; t += t & -t)
                    ++r.tree[U(t)];
            for (; k < e; ++k)
                link(blocks[k], id);
            pos += size;
        }
        part.m_classCount += partCount - 1;
        touch(cell, cellStart);
    };
    if (m_track.on && m_track.kept && !m_track.all)
        resume();
    else
        start();
    for (;;) {
        const int c0 = part.m_classCount;
        if (c0 == n) break;
        std::swap(r.queue, r.nextQueue);
        r.nextQueue.clear();
        // Every sum of the round from the classes it starts with.
        for (const int cell : r.queue) {
            r.cellQueued[U(cell)] = 0;
            for (int block = r.cellHead[U(cell)]; block >= 0; block = r.blockNext[U(block)])
                r.blockValue[U(block)] =
                    NeighborSum(table, r.members[U(r.blockFirst[U(block)])], level13, unit, classNumber);
        }
        r.splitters.clear();
        for (const int cell : r.queue)
            splitByValues(cell);
        for (std::size_t k = 0; k < r.splitters.size(); ++k)
            refineByCell(r.splitters[k]);
        if (part.m_classCount > c0) continue;
        finish();
        if (!part.SplitByGroups(*m_groupMolecule)) {
            track();
            return;
        }
        NoteAnyChange();
        m_settled.assign(U(n), 0);
        start();
    }
    finish();
    track();
}

void mkSymmRefiner::SettleWhenAlike(int first, int end) {
    const mkSymmPartition& part = *m_partition;
    if (AlikeNeighborhoods(part, *m_neighbors, first, end, [&](int atom) { return part.ClassOf(atom); }))
        m_settled[U(first)] = 1;
}

int mkSymmRefiner::CompareNeighborhoods(int x, int y) const {
    const mkSymmPartition& part = *m_partition;
    if (part.ClassOf(x) != part.ClassOf(y)) return part.ClassOf(x) - part.ClassOf(y);
    const int cx = m_neighbors->Count(x), cy = m_neighbors->Count(y);
    if (cx != cy) return cx - cy;
    for (int i = 0; i < cx; ++i) {
        const int codeX = m_neighbors->CodeAt(x, i), codeY = m_neighbors->CodeAt(y, i);
        if (codeX != codeY) return codeX - codeY;
        const int classX = part.ClassOf(m_neighbors->NeighborAt(x, i));
        const int classY = part.ClassOf(m_neighbors->NeighborAt(y, i));
        if (classX != classY) return classX - classY;
    }
    return 0;
}

int mkSymmRefiner::RingSignature(int atom) {
    std::int32_t& signature = m_ringSignature[U(atom)];
    if (signature >= 0) return signature;
    mkRingInfo& rings = *m_molecule->GetRingInfo();
    if (m_ringsOfAtom.empty()) {
        // The perceived rings of every atom, listed once: a large molecule has many rings, an atom few.
        m_ringsOfAtom.resize(m_ringSignature.size());
        const mkSet& perceived = rings.m_perceivedRings;
        for (int r = perceived.Next(-1); r >= 0; r = perceived.Next(r)) {
            const mkSet& ring = rings.GetRingAtoms(r);
            for (int a = ring.Next(-1); a >= 0; a = ring.Next(a))
                if (U(a) < m_ringsOfAtom.size()) m_ringsOfAtom[U(a)].push_back(r);
        }
    }
    std::uint32_t sum = 0;
    if (rings.m_ringAtoms.IsMember(atom)) {
        for (const int r : m_ringsOfAtom[U(atom)]) {
            if (!m_bonds.IsSupersetOf(rings.GetRingBonds(r))) continue;
            sum += 1u << (3 * std::min(rings.GetRingSize(r), 9));
        }
    }
    signature = static_cast<std::int32_t>(sum);
    return signature;
}

int mkSymmRefiner::Compare(int mode, int x, int y) {
    if (mode == 1) return CompareNeighborhoods(x, y);
    return RingSignature(x) - RingSignature(y);
}

bool mkSymmRefiner::SortCellDescending(int mode, int first, int last) {
    mkSymmPartition& part = *m_partition;
    const int n = last - first + 1;
    bool ordered = mode == 1;
    if (!ordered) {
        // Ring signature differences are a strict order while no signature reaches 2^30.
        ordered = true;
        for (int p = first; p <= last && ordered; ++p)
            ordered = RingSignature(part.AtomAt(p)) < (1 << 30);
    }
    if (ordered && n > 8) {
        // The exchange sort below with the greater entries ranked first, through its fast equivalent.
        std::vector<int> atoms(U(n));
        for (int p = first; p <= last; ++p)
            atoms[U(p - first)] = part.AtomAt(p);
        std::vector<int> byOrder(U(n));
        for (int i = 0; i < n; ++i)
            byOrder[U(i)] = i;
        std::stable_sort(byOrder.begin(), byOrder.end(),
                         [&](int x, int y) { return Compare(mode, atoms[U(x)], atoms[U(y)]) > 0; });
        std::vector<int> ranks(U(n));
        int rank = 0;
        for (int k = 0; k < n; ++k) {
            if (k > 0 && Compare(mode, atoms[U(byOrder[U(k - 1)])], atoms[U(byOrder[U(k)])]) != 0) ++rank;
            ranks[U(byOrder[U(k)])] = rank;
        }
        if (rank == 0) return false;
        const std::vector<int> permutation = mkExchangeSortOrder(ranks, rank + 1);
        for (int k = 0; k < n; ++k)
            part.m_order[U(first + k)] = atoms[U(permutation[U(k)])];
        part.MarkReordered(first, last);
        return true;
    }
    bool differs = false;
    for (int a = first; a < last; ++a) {
        int b = part.AtomAt(a);
        for (int i = a + 1; i <= last; ++i) {
            const int d = Compare(mode, b, part.AtomAt(i));
            if (d == 0) continue;
            differs = true;
            if (d < 0) {
                part.SwapPositions(a, i);
                b = part.AtomAt(a);
            }
        }
    }
    return differs;
}

bool mkSymmRefiner::SplitCell(int mode, int first, int last) {
    if (!SortCellDescending(mode, first, last)) return false;
    if (m_track.on) m_track.changedStarts.push_back(first);
    mkSymmPartition& part = *m_partition;
    int end = last;
    for (int pos = last; pos > first; --pos) {
        if (Compare(mode, part.AtomAt(pos), part.AtomAt(pos - 1)) == 0) continue;
        part.Split(pos, end);
        mkSet touched;
        for (int p = pos; p <= end; ++p)
            touched.UniteWith(m_neighbors->NeighborSet(part.AtomAt(p)));
        for (int t = touched.Next(-1); t >= 0; t = touched.Next(t)) {
            m_neighbors->SortNeighbors(part, t);
            // A cell that saw the cell alike still does unless it neighbours a part split off.
            if (m_track.on) FlagUnlike(t);
        }
        end = pos - 1;
    }
    return true;
}

void mkSymmRefiner::BeginTracking() {
    m_track.on = true;
    NoteAnyChange();
}

void mkSymmRefiner::EndTracking() {
    m_track = Tracking();
}

void mkSymmRefiner::NoteAnyChange() {
    if (!m_track.on) return;
    const std::size_t slots = m_partition->m_classOf.size();
    if (m_track.unlike.size() != slots) {
        m_track.unlike.assign(slots, 0);
        m_track.ring.assign(slots, 0);
    } else {
        for (const int a : m_track.unlikeList)
            m_track.unlike[U(a)] = 0;
        for (const int a : m_track.ringList)
            m_track.ring[U(a)] = 0;
    }
    m_track.unlikeList.clear();
    m_track.ringList.clear();
    m_track.changedStarts.clear();
    m_track.ancestors.clear();
    m_track.all = true;
    m_track.kept = false;
}

void mkSymmRefiner::FlagUnlike(int atom) {
    if (atom < 0 || U(atom) >= m_track.unlike.size() || m_track.unlike[U(atom)]) return;
    m_track.unlike[U(atom)] = 1;
    m_track.unlikeList.push_back(atom);
    // A cell behind the one a pass reads is read in the same pass.
    if (!m_track.passing) return;
    const int p = m_partition->PositionOf(atom);
    if (p <= m_track.readEnd) return;
    const int start = m_partition->m_cellStart[U(m_partition->ClassAtPosition(p)) - 1];
    m_track.work.push_back(start);
    std::push_heap(m_track.work.begin(), m_track.work.end(), std::greater<>());
}

void mkSymmRefiner::FlagRing(int atom) {
    if (atom < 0 || U(atom) >= m_track.ring.size() || m_track.ring[U(atom)]) return;
    m_track.ring[U(atom)] = 1;
    m_track.ringList.push_back(atom);
}

void mkSymmRefiner::NoteSplitOff(int atom, int cellStart) {
    if (!m_track.on || m_track.all) return;
    m_track.changedStarts.push_back(cellStart);
    for (int i = 0; i < m_neighbors->Count(atom); ++i)
        FlagUnlike(m_neighbors->NeighborAt(atom, i));
}

void mkSymmRefiner::NoteEntriesChanged(int atom) {
    if (m_track.on && !m_track.all) FlagUnlike(atom);
}

void mkSymmRefiner::ClearFlags(int first, int last, bool ring) {
    for (int p = first; p <= last; ++p) {
        const int a = m_partition->AtomAt(p);
        m_track.unlike[U(a)] = 0;
        if (ring) m_track.ring[U(a)] = 0;
    }
}

bool mkSymmRefiner::AnyRingFlag(int first, int last) const {
    for (int p = first; p <= last; ++p)
        if (m_track.ring[U(m_partition->AtomAt(p))]) return true;
    return false;
}

// SplitByNeighborhoods on the cells that may hold unlike neighbourhoods or ring signatures, in position
// order, those behind the one read joining as its splits flag them: every other cell would compare alike
// and split nothing. A cell that splits by neighbourhoods is read for ring signatures in a later pass, as
// the pass over every cell would.
bool mkSymmRefiner::SplitCellsTracked() {
    mkSymmPartition& part = *m_partition;
    std::vector<std::int32_t>& work = m_track.work;
    work.clear();
    auto add = [&](int atom) {
        const int p = part.PositionOf(atom);
        if (p >= 0) work.push_back(part.m_cellStart[U(part.ClassAtPosition(p)) - 1]);
    };
    for (const int a : m_track.unlikeList)
        if (m_track.unlike[U(a)]) add(a);
    for (const int a : m_track.ringList)
        if (m_track.ring[U(a)]) add(a);
    std::make_heap(work.begin(), work.end(), std::greater<>());
    // The lists are made anew from the flags left.
    auto compact = [](std::vector<std::int32_t>& list, const std::vector<std::uint8_t>& flags) {
        list.erase(std::remove_if(list.begin(), list.end(), [&](int a) { return !flags[U(a)]; }), list.end());
    };
    bool split = false;
    int previous = -1;
    m_track.passing = true;
    while (!work.empty()) {
        std::pop_heap(work.begin(), work.end(), std::greater<>());
        const int pos = work.back();
        work.pop_back();
        if (pos == previous) continue;
        previous = pos;
        const int last = part.m_cellStart[U(part.ClassAtPosition(pos))] - 1;
        m_track.readEnd = last;
        const bool ring = m_useRingSignature && AnyRingFlag(pos, last);
        ClearFlags(pos, last, false);
        if (last == pos) {
            ClearFlags(pos, last, true);
            continue;
        }
        for (int p = pos; p <= last; ++p)
            m_neighbors->SortNeighbors(part, part.AtomAt(p));
        bool here = SplitCell(1, pos, last);
        if (here) {
            // Its parts are read for ring signatures next time.
            if (ring)
                for (int p = pos; p <= last; ++p)
                    FlagRing(part.AtomAt(p));
        } else {
            if (ring) here = SplitCell(0, pos, last);
            ClearFlags(pos, last, true);
        }
        split = split || here;
    }
    m_track.passing = false;
    m_track.readEnd = -1;
    compact(m_track.unlikeList, m_track.unlike);
    compact(m_track.ringList, m_track.ring);
    return split;
}

bool mkSymmRefiner::SplitByNeighborhoods() {
    mkSymmPartition& part = *m_partition;
    const int n = m_atoms.Count();
    if (part.ClassCount() >= n) return false;
    if (m_track.on && !m_track.all) return SplitCellsTracked();
    // Only atoms that share their cell are compared. A list's order matters to nothing else: entries that
    // sort alike hold the same class and code.
    const std::vector<std::int32_t>& cellStarts = part.CellStarts();
    for (std::size_t cell = 0; cell + 1 < cellStarts.size(); ++cell)
        if (cellStarts[cell + 1] - cellStarts[cell] > 1)
            for (int p = cellStarts[cell]; p < cellStarts[cell + 1]; ++p)
                m_neighbors->SortNeighbors(part, part.AtomAt(p));
    bool split = false;
    for (int pos = 0; pos < n && pos < part.Count();) {
        const int c = part.ClassAtPosition(pos);
        int last = pos;
        while (last + 1 < part.Count() && part.ClassAtPosition(last + 1) == c)
            ++last;
        if (last > pos) {
            bool here = SplitCell(1, pos, last);
            if (!here && m_useRingSignature) here = SplitCell(0, pos, last);
            split = split || here;
        }
        pos = last + 1;
    }
    return split;
}

bool mkSymmRefiner::Run(bool roundsOnly) {
    mkSymmPartition& part = *m_partition;
    const int n = m_atoms.Count();
    const int c0 = part.ClassCount();
    int floor = c0;
    if (c0 >= n) return false;
    // The settled cells hold for one run of rounds, however it ends.
    struct Rounds {
        mkSymmRefiner& refiner;
        Rounds(mkSymmRefiner& r, int atoms) : refiner(r) {
            refiner.m_settled.assign(U(atoms), 0);
            refiner.m_settledValid = true;
            refiner.m_roundsRun = 0;
        }
        ~Rounds() { refiner.m_settledValid = false; }
    };
    for (;;) {
        {
            const Rounds rounds(*this, n);
            RunRounds();
        }
        if (part.ClassCount() < floor) throw mkSymmOverflow();
        if (roundsOnly) break;
        if (!SplitByNeighborhoods()) break;
        if (m_level < 13) {
            while (SplitByNeighborhoods()) {
            }
            break;
        }
        floor = part.ClassCount();
        if (floor >= n) break;
    }
    return part.ClassCount() > c0;
}
