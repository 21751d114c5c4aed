// Sparse bit set over sorted 32-bit words.
#include "chemcore/objects/mkSparseSet.h"

#include <algorithm>
#include <bit>

namespace {

std::uint32_t BaseOf(std::uint32_t i) {
    return i - (i % 32);
}

bool BaseLess(const mkSparseSet::Word& word, std::uint32_t base) {
    return word.base < base;
}

} // namespace

// A binary search that relies on m_words being sorted by base. When no word holds i the result is
// a later word or the end, so callers compare the base before they use the bits.
std::vector<mkSparseSet::Word>::iterator mkSparseSet::FindWord(std::uint32_t i) {
    return std::lower_bound(m_words.begin(), m_words.end(), BaseOf(i), BaseLess);
}

std::vector<mkSparseSet::Word>::const_iterator mkSparseSet::FindWord(std::uint32_t i) const {
    return std::lower_bound(m_words.begin(), m_words.end(), BaseOf(i), BaseLess);
}

bool mkSparseSet::IsMember(std::uint32_t i) const {
    auto it = FindWord(i);
    return it != m_words.end() && it->base == BaseOf(i) && ((it->bits >> (i % 32)) & 1u);
}

void mkSparseSet::Add(std::uint32_t i) {
    if (i == kNoIndex) return;
    auto it = FindWord(i);
    const std::uint32_t bit = 1u << (i % 32);
    if (it != m_words.end() && it->base == BaseOf(i)) {
        if (it->bits & bit) return;
        it->bits |= bit;
    } else {
        // FindWord has given the first word with a higher base, so inserting there keeps the
        // order.
        m_words.insert(it, Word{BaseOf(i), bit});
    }
    ++m_count;
    // The sum cannot wrap, as kNoIndex was turned away at the top.
    if (i + 1 > m_size) m_size = i + 1;
}

void mkSparseSet::Remove(std::uint32_t i) {
    auto it = FindWord(i);
    const std::uint32_t bit = 1u << (i % 32);
    if (it == m_words.end() || it->base != BaseOf(i) || !(it->bits & bit)) return;
    it->bits &= ~bit;
    --m_count;
    // An emptied word must go: Next takes the lowest bit of a following word without testing it
    // for 0. The size stays as it was.
    if (it->bits == 0) m_words.erase(it);
}

std::uint32_t mkSparseSet::Next(std::uint32_t after) const {
    const std::uint32_t start = after == kNoIndex ? 0 : after + 1;
    // After 0xFFFFFFFE there is no index left that could be a member.
    if (after != kNoIndex && start == kNoIndex) return kNoIndex;
    auto it = FindWord(start);
    if (it == m_words.end()) return kNoIndex;
    if (it->base == BaseOf(start)) {
        // With members 33 and 40, Next(33) starts at 34: the word of base 32 is shifted by 2, its
        // lowest set bit is then 6, and 34 + 6 gives 40.
        std::uint32_t bits = it->bits >> (start % 32);
        if (bits) return start + static_cast<std::uint32_t>(std::countr_zero(bits));
        ++it;
    }
    if (it == m_words.end()) return kNoIndex;
    return it->base + static_cast<std::uint32_t>(std::countr_zero(it->bits));
}

void mkSparseSet::RestrictToRange(std::uint32_t first, std::uint32_t last, bool setSize) {
    // Members above last (none can lie above the largest index).
    if (last != kNoIndex) {
        const std::uint32_t cut = last + 1;
        auto it = FindWord(cut);
        if (it != m_words.end() && it->base == BaseOf(cut)) {
            // For last = 40, cut is 41 and keep is 0x1FF, the bits of 32 to 40. When cut is a
            // multiple of 32, keep is 0 and the whole word goes.
            const std::uint32_t keep = (1u << (cut % 32)) - 1;
            m_count -= static_cast<std::uint32_t>(std::popcount(it->bits & ~keep));
            it->bits &= keep;
            if (it->bits == 0)
                it = m_words.erase(it);
            else
                ++it;
        }
        for (auto rest = it; rest != m_words.end(); ++rest)
            m_count -= static_cast<std::uint32_t>(std::popcount(rest->bits));
        m_words.erase(it, m_words.end());
    }
    // Members below first.
    if (first > 0) {
        const std::uint32_t edge = first - 1;
        auto it = FindWord(edge);
        if (it != m_words.end() && it->base == BaseOf(edge)) {
            // For first = 40, edge is 39 and low is 0xFF, the bits of 32 to 39 that are to be
            // removed.
            const std::uint32_t low = (edge % 32) == 31 ? 0xFFFFFFFFu : (2u << (edge % 32)) - 1;
            m_count -= static_cast<std::uint32_t>(std::popcount(it->bits & low));
            it->bits &= ~low;
            if (it->bits == 0) it = m_words.erase(it);
        }
        // The counts are taken off before the erase, while the words can still be read.
        for (auto before = m_words.begin(); before != it; ++before)
            m_count -= static_cast<std::uint32_t>(std::popcount(before->bits));
        m_words.erase(m_words.begin(), it);
    }
    if (setSize) m_size = last + 1;
}

void mkSparseSet::Resize(std::uint32_t n) {
    // Zero is handled apart because n - 1 would wrap to kNoIndex, which RestrictToRange takes as
    // no upper limit, and every member would stay.
    if (n == 0) {
        m_words.clear();
        m_count = 0;
    } else {
        RestrictToRange(0, n - 1, false);
    }
    m_size = n;
}
