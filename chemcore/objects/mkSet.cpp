// Bit set storage, members and algebra.
#include "chemcore/objects/mkSet.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "chemcore/objects/mkErr.h"

// Keeps a set of non-negative integers as bits in 32-bit words, addressed through a window that
// starts at word m_base. Methods that add members first raise the size with Resize, then call
// Cover so the words are in storage, write them, and finish by updating m_highWord and m_count.
// Rewindow reads m_numWords and m_highWord, so the size must be current and the highest word must
// still describe the old contents when it runs. Loops and comparisons rely on two rules: bits at
// or above m_size are zero, and so are stored words above m_highWord.
std::uint32_t mkSet::s_maxSize = mkSet::kStorableSize;
// 256 bits are exactly the eight inline words, so a set built with this default allocates nothing.
std::uint32_t mkSet::s_defaultSize = 256;

namespace {

constexpr std::uint32_t kAllBits = 0xFFFFFFFFu;

[[noreturn]] void ThrowSizeError() {
    mkThrowErrorCode(kmkErrProgramError, "(Illegal set size)");
}

[[noreturn]] void ThrowIndexError() {
    mkThrowError(new mkErr("Memory overflow (in sets)"));
}

// Subtracting before dividing avoids the overflow that size + 31 would have near the top of the
// range. Size 32 gives 31 / 32 + 1 = 1 word, size 33 gives 2.
std::uint32_t WordsFor(std::uint32_t size) {
    return size == 0 ? 0 : (size - 1) / 32 + 1;
}

// Bits below `size` within the last word of a set of that size (all bits when size is a multiple of 32).
std::uint32_t LastWordMask(std::uint32_t size) {
    // Size 40 leaves r = 8 and the mask 0xFF. A multiple of 32 needs its own case because (1u <<
    // 0) - 1 is 0 and would wipe the last word. Size 0 also yields all bits, so callers first make
    // sure that a last word exists.
    std::uint32_t r = size & 31;
    return r == 0 ? kAllBits : (1u << r) - 1;
}

// Bits lo..hi (0 <= lo <= hi <= 31) of a word.
std::uint32_t BitRange(std::uint32_t lo, std::uint32_t hi) {
    // Bit 31 is handled apart because shifting a 32-bit value by 32 is undefined. For 3..5 the
    // result is 0x3F & ~0x7 = 0x38.
    std::uint32_t upper = hi == 31 ? kAllBits : (1u << (hi + 1)) - 1;
    return upper & ~((1u << lo) - 1);
}

// Both bit searches expect a non-zero word: for 0 this one returns 32 and HighestBit returns -1,
// so callers test the word first.
int LowestBit(std::uint32_t word) {
    return std::countr_zero(word);
}
int HighestBit(std::uint32_t word) {
    return 31 - std::countl_zero(word);
}

} // namespace

mkSet::mkSet(int size)
    : m_words(m_inline), m_capacity(kInlineWords), m_onHeap(false), m_fixedSize(false), m_size(0),
      m_numWords(0), m_highWord(-1), m_count(-1) {
    std::memset(m_inline, 0, sizeof m_inline);
    if (size < -1) ThrowSizeError();
    m_size = size == -1 ? s_defaultSize : static_cast<std::uint32_t>(size);
    m_numWords = WordsFor(m_size);
    if (m_numWords > kInlineWords) {
        // The trailing parentheses zero the block, as words above m_highWord must read as zero.
        m_words = new std::uint32_t[m_numWords]();
        m_capacity = m_numWords;
        m_onHeap = true;
    }
}

mkSet mkSet::Windowed(int size) {
    return mkSet(WindowedTag{}, size);
}

// The delegated constructor leaves zeroed inline words at base 0. Raising the size afterwards
// allocates nothing, so a set of 1,000,000 bits (31,250 words) starts with the eight inline words,
// and Rewindow supplies more on demand.
mkSet::mkSet(WindowedTag, int size) : mkSet(0) {
    if (size < -1) ThrowSizeError();
    m_windowed = true;
    m_size = size == -1 ? s_defaultSize : static_cast<std::uint32_t>(size);
    m_numWords = WordsFor(m_size);
}

mkSet::mkSet(const mkSet& other)
    : mkObject(), m_words(m_inline), m_capacity(kInlineWords), m_onHeap(false), m_fixedSize(false),
      m_windowed(other.m_windowed || other.m_numWords > kInlineWords), m_size(other.m_size),
      m_numWords(other.m_numWords), m_highWord(other.m_highWord), m_count(other.m_count) {
    std::memset(m_inline, 0, sizeof m_inline);
    // A set constructed above the maximum can exist, but it cannot be copied while that limit
    // stands. This also applies to the methods that start from a copy, such as Union and
    // Complement.
    if (other.m_size > s_maxSize) ThrowSizeError();
    if (m_windowed) {
        // A copy of a set beyond the inline words is windowed: it holds the other set's member words and
        // nothing more, so copies of the sparse sets of a large structure stay small.
        if (m_highWord < 0) return;
        // Members 1000 and 1100 of a 100,000-bit set lie in words 31 and 34, so the base becomes
        // 31 and the four used words fit inline.
        m_base = other.LowWord();
        const std::uint32_t used = static_cast<std::uint32_t>(m_highWord) + 1 - m_base;
        if (used > kInlineWords) {
            m_words = new std::uint32_t[used]();
            m_capacity = used;
            m_onHeap = true;
        }
        std::memcpy(m_words, other.m_words + (m_base - other.m_base), sizeof(std::uint32_t) * used);
        return;
    }
    // At most eight words reach this point. They fit inline even if the source still uses a heap
    // block kept from a larger size.
    if (m_highWord >= 0)
        std::memcpy(m_words, other.m_words, sizeof(std::uint32_t) * static_cast<std::size_t>(m_highWord + 1));
}

mkSet::mkSet(mkSet&& other) noexcept
    : mkObject(), m_words(m_inline), m_capacity(kInlineWords), m_onHeap(false), m_fixedSize(false),
      m_windowed(other.m_windowed), m_base(other.m_base), m_size(other.m_size), m_numWords(other.m_numWords),
      m_highWord(other.m_highWord), m_count(other.m_count) {
    if (other.m_onHeap) {
        std::memset(m_inline, 0, sizeof m_inline);
        m_words = other.m_words;
        m_capacity = other.m_capacity;
        m_onHeap = true;
        // The source returns to its inline words, so its destructor does not free the block that
        // this set now owns.
        other.m_words = other.m_inline;
        other.m_capacity = kInlineWords;
        other.m_onHeap = false;
        std::memset(other.m_inline, 0, sizeof other.m_inline);
    } else {
        // Inline words cannot change owner, so they are copied. Clear must run while the source's
        // m_base and m_highWord still describe its storage, hence before the resets below.
        std::memcpy(m_inline, other.m_inline, sizeof m_inline);
        other.Clear();
    }
    other.m_base = 0;
    other.m_size = 0;
    other.m_numWords = 0;
    other.m_highWord = -1;
    other.m_count = -1;
}

mkSet::~mkSet() {
    if (m_onHeap) delete[] m_words;
    m_words = m_inline;
    m_onHeap = false;
}

mkSet& mkSet::operator=(mkSet&& other) {
    if (this == &other) return *this;
    // Taking the block is ruled out for a fixed-size target, which must keep its size, and for
    // inline words, which have no block to give. A size above the maximum is left to Copy, where
    // growth is checked. In these cases the source keeps its members.
    if (m_fixedSize || !other.m_onHeap || other.m_size > s_maxSize) {
        Copy(other);
        return *this;
    }
    if (m_onHeap) delete[] m_words;
    m_words = other.m_words;
    m_capacity = other.m_capacity;
    m_onHeap = true;
    m_windowed = other.m_windowed;
    m_base = other.m_base;
    m_size = other.m_size;
    m_numWords = other.m_numWords;
    m_highWord = other.m_highWord;
    m_count = other.m_count;
    std::memset(m_inline, 0, sizeof m_inline);
    other.m_words = other.m_inline;
    other.m_capacity = kInlineWords;
    other.m_onHeap = false;
    std::memset(other.m_inline, 0, sizeof other.m_inline);
    other.m_base = 0;
    other.m_size = 0;
    other.m_numWords = 0;
    other.m_highWord = -1;
    other.m_count = -1;
    return *this;
}

// INT_MAX is refused because index + 1 would overflow. An index of -1 gives size 0, and SetMember
// then ignores the -1, so the result is an empty set.
mkSet mkSet::FromMember(int index) {
    if (index == INT_MAX) ThrowSizeError();
    mkSet set(index + 1);
    set.SetMember(index, true);
    return set;
}

// ---- storage --------------------------------------------------------------------------------------------

void mkSet::GrowStorage(std::uint32_t numWords) {
    auto* block = new std::uint32_t[numWords]();
    if (m_highWord >= 0)
        std::memcpy(block, m_words, sizeof(std::uint32_t) * static_cast<std::size_t>(m_highWord + 1));
    if (m_onHeap) delete[] m_words;
    m_words = block;
    m_capacity = numWords;
    m_onHeap = true;
}

// The loop has no bound of its own: the non-zero word of a non-empty set is what stops it. The
// result is a word index of the set, not of the storage, so base 31 with k = 2 gives 33.
std::uint32_t mkSet::LowWord() const {
    std::uint32_t k = 0;
    while (m_words[k] == 0)
        ++k;
    return m_base + k;
}

// Builds a window spanning both lo..hi and the live words, which run from the lowest non-zero word
// to m_highWord. If that span fits the present capacity, the words are moved within the same
// storage; otherwise a new block replaces it.
void mkSet::Rewindow(std::uint32_t lo, std::uint32_t hi) {
    std::uint32_t first = lo, last = hi, liveLo = 0, live = 0;
    if (m_highWord >= 0) {
        liveLo = LowWord();
        live = static_cast<std::uint32_t>(m_highWord) + 1 - liveLo;
        first = std::min(first, liveLo);
        last = std::max(last, static_cast<std::uint32_t>(m_highWord));
    }
    const std::uint32_t need = last - first + 1;
    // Growth at least doubles the window (never past the word count), so members added one by one in
    // either direction cost amortised constant time; the spare words go the way the window grew.
    std::uint32_t capacity = m_capacity;
    // Take a set of 313 words with live words 100..107 in the inline storage, to which word 99 is
    // added. The need is 9, the capacity becomes 16 and the spare 7, and the base drops to 99 - 7
    // = 92, so the window is 92..107.
    if (need > capacity) capacity = std::max(need, std::min(2 * capacity, std::max(m_numWords, need)));
    const std::uint32_t spare = capacity - need;
    const bool downward = m_highWord >= 0 && lo < liveLo;
    std::uint32_t base = downward ? first - std::min(first, spare) : first;
    // Words past the last one cannot hold members, so a window that would overrun is slid down to
    // end there. With 313 words, first 300 and capacity 16, the base becomes 297.
    if (!downward && base + capacity > m_numWords && capacity <= m_numWords) base = m_numWords - capacity;
    base = std::min(base, first);
    std::uint32_t* block = capacity == m_capacity ? m_words : new std::uint32_t[capacity]();
    // Source and target may overlap in the same storage, hence memmove. It must also come before
    // the old block is freed below.
    if (live > 0)
        std::memmove(block + (liveLo - base), m_words + (liveLo - m_base), sizeof(std::uint32_t) * live);
    if (block == m_words) {
        // The same storage: zero what lies outside the moved words.
        const std::uint32_t from = live > 0 ? liveLo - base : 0;
        std::memset(block, 0, sizeof(std::uint32_t) * from);
        std::memset(block + from + live, 0, sizeof(std::uint32_t) * (capacity - from - live));
    } else {
        if (m_onHeap) delete[] m_words;
        m_words = block;
        m_capacity = capacity;
        m_onHeap = true;
    }
    m_base = base;
}

// Returns a word from which the caller can start combining the two sets. When the other window
// already fits, that is simply its base, whose word may be zero. Otherwise the lowest non-zero
// word is used, so leading zero words do not widen this window.
std::uint32_t mkSet::CoverMembersOf(const mkSet& other) {
    const auto high = static_cast<std::uint32_t>(other.m_highWord);
    if (other.m_base >= m_base && high - m_base < m_capacity) return other.m_base;
    const std::uint32_t lo = other.LowWord();
    Cover(lo, high);
    return lo;
}

// Scans downward for the first non-zero word and yields -1 if it passes the base. Words above
// `from` must already be zero, since they are not looked at.
void mkSet::RecomputeHighWord(std::int32_t from) {
    std::int32_t w = std::min(from, static_cast<std::int32_t>(m_base + m_capacity) - 1);
    const auto base = static_cast<std::int32_t>(m_base);
    while (w >= base && m_words[w - base] == 0)
        --w;
    m_highWord = w >= base ? w : -1;
}

// Clears fromWord itself too, up to m_highWord, which it leaves unchanged. The caller must update
// m_highWord afterwards; lowering it beforehand would leave non-zero words behind.
void mkSet::ClearWordsAbove(std::uint32_t fromWord) {
    if (m_highWord < 0 || static_cast<std::int32_t>(fromWord) > m_highWord) return;
    fromWord = std::max(fromWord, m_base);
    std::memset(Slot(fromWord), 0,
                sizeof(std::uint32_t) * (static_cast<std::uint32_t>(m_highWord) + 1 - fromWord));
}

void mkSet::Resize(int newSize, bool fill) {
    if (newSize < 0) ThrowSizeError();
    std::uint32_t size = static_cast<std::uint32_t>(newSize);
    if (size == m_size) return;
    std::uint32_t oldSize = m_size;
    std::uint32_t numWords = WordsFor(size);
    if (size > oldSize) {
        // The check comes before any change, so a refused growth leaves the set as it was.
        if (size > s_maxSize) ThrowSizeError();
        if (!m_windowed && numWords > m_capacity) GrowStorage(numWords);
        // Size and word count are set before Cover because Rewindow limits the window by
        // m_numWords.
        m_size = size;
        m_numWords = numWords;
        if (fill) {
            // Indices oldSize..size-1 become members, word by word.
            std::uint32_t first = oldSize, last = size - 1;
            // Growing from 30 to 70 with fill sets bits 30..31 of word 0, the whole of word 1 and
            // bits 0..5 of word 2.
            std::uint32_t fw = first >> 5, lw = last >> 5;
            Cover(fw, lw);
            for (std::uint32_t w = fw; w <= lw; ++w) {
                std::uint32_t lo = w == fw ? (first & 31) : 0;
                std::uint32_t hi = w == lw ? (last & 31) : 31;
                *Slot(w) |= BitRange(lo, hi);
            }
            m_highWord = static_cast<std::int32_t>(lw);
        }
    } else {
        m_size = size;
        m_numWords = numWords;
        if (m_highWord >= 0) {
            // Shrinking from 100 to 40 keeps the low 8 bits of word 1 and clears words 2 and 3;
            // otherwise a later growth would bring old members back. The unsigned subtraction
            // wraps when the word lies below the base, so the test then fails as well.
            if (numWords > 0 && numWords - 1 - m_base < m_capacity) *Slot(numWords - 1) &= LastWordMask(size);
            ClearWordsAbove(numWords);
            RecomputeHighWord(std::min(m_highWord, static_cast<std::int32_t>(numWords) - 1));
        }
    }
    m_count = -1;
}

void mkSet::ResetSize(int size) {
    // Passing through size 0 discards the members, so the second call starts from zeroed storage.
    if (m_highWord >= 0) Resize(0, false);
    Resize(size, false);
}

void mkSet::Clear() {
    if (m_highWord < 0) return;
    if (static_cast<std::uint32_t>(m_highWord) >= m_base)
        std::memset(m_words, 0,
                    sizeof(std::uint32_t) * (static_cast<std::uint32_t>(m_highWord) + 1 - m_base));
    m_highWord = -1;
    m_count = 0;
}

void mkSet::Copy(const mkSet& other) {
    if (this == &other) return;
    if (m_size != other.m_size && !m_fixedSize) Resize(static_cast<int>(other.m_size), false);
    if (m_size == other.m_size) {
        // Both sets start at word 0 and an ordinary set's storage covers its whole size, so the
        // words can be copied without a Cover call. ClearWordsAbove then works from the old
        // m_highWord, which is why that is replaced only afterwards.
        if (m_base == 0 && other.m_base == 0 && !m_windowed) {
            // Words above both highest words are zero already.
            if (other.m_highWord >= 0)
                std::memcpy(m_words, other.m_words,
                            sizeof(std::uint32_t) * static_cast<std::size_t>(other.m_highWord + 1));
            if (m_highWord > other.m_highWord)
                ClearWordsAbove(static_cast<std::uint32_t>(other.m_highWord + 1));
        } else {
            // Clearing first lets the window be placed around the other set's members alone
            // instead of stretching to reach the old ones.
            Clear();
            if (other.m_highWord >= 0) {
                const std::uint32_t lo = CoverMembersOf(other);
                std::memcpy(Slot(lo), other.m_words + (lo - other.m_base),
                            sizeof(std::uint32_t) * (static_cast<std::uint32_t>(other.m_highWord) + 1 - lo));
            }
        }
        m_highWord = other.m_highWord;
        m_count = other.m_count;
        return;
    }
    // Fixed size: keep the size, take the members below the smaller size.
    std::uint32_t smaller = std::min(m_size, other.m_size);
    // With a fixed size of 40 and the other set holding 39 and 45, two words are taken. The mask
    // 0xFF on word 1 keeps bit 7 (39) and drops bit 13 (45).
    std::uint32_t words = std::min(WordsFor(smaller), static_cast<std::uint32_t>(other.m_highWord + 1));
    Clear();
    if (words > 0 && other.m_base < words) {
        std::uint32_t first = other.m_base;
        while (first < words && other.Word(first) == 0)
            ++first;
        if (first < words) {
            Cover(first, words - 1);
            for (std::uint32_t w = first; w < words; ++w)
                *Slot(w) = other.Word(w);
            if (words == WordsFor(smaller)) *Slot(words - 1) &= LastWordMask(smaller);
            RecomputeHighWord(static_cast<std::int32_t>(words) - 1);
        }
    }
    m_count = -1;
}

// ---- members ---------------------------------------------------------------------------------------------

void mkSet::SetMemberSlow(int i, bool value) {
    if (i == -1) return;
    if (i < -1) ThrowIndexError();
    std::uint32_t u = static_cast<std::uint32_t>(i);
    if (u >= m_size) Resize(i == INT_MAX ? -1 : i + 1, false);
    std::uint32_t w = u >> 5;
    std::uint32_t bit = 1u << (u & 31);
    if (value) {
        Cover(w, w);
        *Slot(w) |= bit;
        if (static_cast<std::int32_t>(w) > m_highWord) m_highWord = static_cast<std::int32_t>(w);
    } else if (w - m_base < m_capacity) {
        *Slot(w) &= ~bit;
        if (static_cast<std::int32_t>(w) == m_highWord && *Slot(w) == 0) RecomputeHighWord(m_highWord);
    }
    m_count = -1;
}

// A first of -1 counts as 0. For 30..65 the loop sets bits 30..31 of word 0, all of word 1 and
// bits 0..1 of word 2. The resize precedes Cover, which needs the last word to lie below the word
// count.
void mkSet::SetRange(int first, int last) {
    if (first > last) return;
    if (first < -1) ThrowIndexError();
    if (last == -1) return;
    if (first < 0) first = 0;
    std::uint32_t lastU = static_cast<std::uint32_t>(last);
    if (lastU >= m_size) Resize(last == INT_MAX ? -1 : last + 1, false);
    std::uint32_t fw = static_cast<std::uint32_t>(first) >> 5, lw = lastU >> 5;
    Cover(fw, lw);
    for (std::uint32_t w = fw; w <= lw; ++w) {
        std::uint32_t lo = w == fw ? (static_cast<std::uint32_t>(first) & 31) : 0;
        std::uint32_t hi = w == lw ? (lastU & 31) : 31;
        *Slot(w) |= BitRange(lo, hi);
    }
    m_highWord = std::max(m_highWord, static_cast<std::int32_t>(lw));
    m_count = -1;
}

void mkSet::Fill(int size) {
    if (size != -1) Resize(size, false);
    if (m_numWords > 0) {
        // A windowed set ends up storing its whole range here, since each word will hold members.
        Cover(0, m_numWords - 1);
        std::fill(Slot(0), Slot(m_numWords), kAllBits);
        *Slot(m_numWords - 1) &= LastWordMask(m_size);
    }
    // With no words this gives -1, the mark of an empty set.
    m_highWord = static_cast<std::int32_t>(m_numWords) - 1;
    m_count = -1;
}

void mkSet::RemoveFrom(int index, bool rescan) {
    if (index < 0) index = 0;
    std::uint32_t w = static_cast<std::uint32_t>(index) >> 5;
    // Past the end of the window there are no members at or above the index, so nothing changes
    // and the cached count stays valid.
    if (w >= m_base + m_capacity) return;
    if (m_highWord >= static_cast<std::int32_t>(w)) {
        // Index 70 lies at bit 6 of word 2, so the mask 0x3F keeps 64..69 and the words from 3
        // upward are cleared next.
        if (w >= m_base) *Slot(w) &= (1u << (index & 31)) - 1;
        ClearWordsAbove(w + 1);
    }
    m_count = -1;
    // The highest word must stay exact whatever the caller asked: a stale one would make Last() fail.
    if (rescan)
        RecomputeHighWord(std::min(static_cast<std::int32_t>(m_numWords) - 1, m_highWord));
    else if (m_highWord >= static_cast<std::int32_t>(w))
        RecomputeHighWord(static_cast<std::int32_t>(w));
}

void mkSet::RemoveRange(int first, int last) {
    if (first < 0) first = 0;
    if (m_highWord < 0 || last < first) return;
    // Clipping to the stored stretch keeps Slot inside the window and the loop short even for last
    // = INT_MAX. With m_highWord 2, for example, the range ends at 95.
    std::uint32_t top = static_cast<std::uint32_t>(m_highWord) * 32 + 31;
    std::uint32_t lastU = std::min(static_cast<std::uint32_t>(last), top);
    std::uint32_t firstU = std::max(static_cast<std::uint32_t>(first), m_base * 32);
    if (firstU > lastU) return;
    std::uint32_t fw = firstU >> 5, lw = lastU >> 5;
    for (std::uint32_t w = fw; w <= lw; ++w) {
        std::uint32_t lo = w == fw ? (firstU & 31) : 0;
        std::uint32_t hi = w == lw ? (lastU & 31) : 31;
        *Slot(w) &= ~BitRange(lo, hi);
    }
    if (static_cast<std::int32_t>(lw) >= m_highWord) RecomputeHighWord(m_highWord);
    m_count = -1;
}

// A last of -1 becomes RemoveFrom(0) and empties the set. With shrink, the size becomes last + 1
// even where that is larger than the present one, and a last of INT_MAX raises the size error.
void mkSet::RestrictToRange(int first, int last, bool shrink) {
    if (last < INT_MAX) RemoveFrom(last + 1, true);
    if (first > 0) RemoveRange(0, first - 1);
    if (shrink) Resize(last == INT_MAX ? -1 : last + 1, false);
}

void mkSet::Shift(int delta, int from, int to) {
    if (m_highWord < 0 || delta == 0) return;
    if (to == -1) to = Last();
    if (from < 0) from = 0;
    if (delta < 0) {
        // Refuse before changing anything when a member would land below -1.
        int lowest = Next(from - 1);
        if (lowest != -1 && lowest <= to && static_cast<long long>(lowest) + delta < -1) ThrowIndexError();
        // The members are listed up front because the removals and insertions below change the set
        // being walked.
        std::vector<int> moving;
        for (int m = Next(from - 1); m != -1 && m <= to; m = Next(m))
            moving.push_back(m);
        RemoveRange(from, to);
        // Moving down also drops the members in the gap being moved into. Shifting {2, 5, 6} by -3
        // from 5 removes 5 and 6, then 2..4, and adds 2 and 3, giving {2, 3}.
        RemoveRange(static_cast<int>(std::max(0LL, static_cast<long long>(from) + delta)), from - 1);
        for (int m : moving)
            SetMember(m + delta, true); // a member landing on -1 is dropped
        return;
    }
    // Moving up works on a copy, so the walk reads unchanged members and an error raised in the
    // loop leaves this set intact. Members already above the range stay: {1, 2, 10} with 1..2
    // moved by 3 becomes {4, 5, 10}. The copy is not fixed-size and may grow; Copy then drops
    // whatever a fixed size cannot hold.
    mkSet shifted(*this);
    shifted.RemoveRange(from, to);
    for (int m = Next(from - 1); m != -1 && m <= to; m = Next(m)) {
        if (static_cast<long long>(m) + delta >= INT_MAX) ThrowSizeError();
        shifted.SetMember(m + delta, true);
    }
    Copy(shifted);
}

// ---- queries ----------------------------------------------------------------------------------------------

int mkSet::Count() const {
    // Although const, this stores its result in m_count, where it stays until a change to the set
    // resets it.
    if (m_count < 0) {
        int n = 0;
        for (std::int32_t w = static_cast<std::int32_t>(m_base); w <= m_highWord; ++w)
            n += std::popcount(m_words[w - static_cast<std::int32_t>(m_base)]);
        m_count = n;
    }
    return m_count;
}

bool mkSet::IsFull() const {
    if (m_count >= 0) return static_cast<std::uint32_t>(m_count) == m_size;
    if (m_size == 0) {
        m_count = 0;
        return true;
    }
    // A full set must have its last word occupied, so this settles many cases without scanning.
    if (m_highWord != static_cast<std::int32_t>(m_numWords) - 1) return false;
    for (std::uint32_t w = 0; w + 1 < m_numWords; ++w)
        if (Word(w) != kAllBits) return false;
    std::uint32_t mask = LastWordMask(m_size);
    if ((Word(m_numWords - 1) & mask) != mask) return false;
    // A full set has as many members as its size, so the count is cached without counting bits.
    m_count = static_cast<std::int32_t>(m_size);
    return true;
}

int mkSet::NextSlow(int after) const {
    // The 64-bit sum keeps after = INT_MAX from overflowing.
    if (after < -1 || m_highWord < 0 || static_cast<std::int64_t>(after) + 1 >= m_size) return -1;
    std::uint32_t start = static_cast<std::uint32_t>(after + 1);
    std::uint32_t w = start >> 5;
    if (static_cast<std::int32_t>(w) > m_highWord) return -1;
    if (w >= m_base) {
        // The shift makes bit 0 stand for `start`. With members 34 and 70 and after = 34, word 1
        // shifted by 3 is zero, so the search goes on to word 2 and finds bit 6, which is 70.
        std::uint32_t x = m_words[w - m_base] >> (start & 31);
        if (x) return static_cast<int>(start) + LowestBit(x);
        ++w;
    } else {
        // Nothing below the window can be a member, so the search begins at its first word.
        w = m_base;
    }
    for (std::int32_t k = static_cast<std::int32_t>(w); k <= m_highWord; ++k)
        if (const std::uint32_t x = m_words[k - static_cast<std::int32_t>(m_base)])
            return k * 32 + LowestBit(x);
    return -1;
}

// Since -1 means both "start from the top" and "none", a loop must stop at -1: passing it back in
// would begin again at the last member.
int mkSet::Prev(int before) const {
    if (m_highWord < 0) return -1;
    if (before == -1) return Last();
    if (before <= 0) return -1;
    std::uint32_t start = static_cast<std::uint32_t>(before - 1);
    std::int32_t w = static_cast<std::int32_t>(start >> 5);
    const auto base = static_cast<std::int32_t>(m_base);
    if (w < base) return -1;
    std::uint32_t x;
    if (w > m_highWord) {
        // Words above the highest hold nothing, so the search drops straight to it and takes it
        // unmasked, as all its bits lie below `before`.
        w = m_highWord;
        x = m_words[w - base];
    } else {
        x = m_words[w - base] & BitRange(0, start & 31);
    }
    for (;;) {
        if (x) return w * 32 + HighestBit(x);
        if (--w < base) return -1;
        x = m_words[w - base];
    }
}

int mkSet::Last() const {
    if (m_highWord < 0) return -1;
    std::uint32_t x = Word(static_cast<std::uint32_t>(m_highWord));
    std::uint32_t r = m_size & 31;
    if (m_highWord == static_cast<std::int32_t>(m_numWords) - 1 && r != 0) {
        // The shift pushes out bits at or above the size. With size 40 and member 37, r is 8 and
        // bit 5 moves to bit 29, and 32 + 29 - 24 gives 37 again. A zero result means m_highWord
        // does not point at a word with members.
        x <<= 32 - r;
        if (x == 0) throw std::runtime_error("Prog err (LastMem)");
        return m_highWord * 32 + HighestBit(x) - static_cast<int>(32 - r);
    }
    if (x == 0) throw std::runtime_error("Prog err (LastMem)");
    return m_highWord * 32 + HighestBit(x);
}

int mkSet::NextNonMember(int from) const {
    if (from < 0) from = 0;
    std::uint32_t start = static_cast<std::uint32_t>(from);
    if (start >= m_size) return -1;
    for (std::uint32_t w = start >> 5; w < m_numWords; ++w) {
        // Word returns 0 outside the window, so unstored words count as non-members. The last word
        // is masked so that indices at or above the size are not reported.
        std::uint32_t x = ~Word(w);
        if (w == (start >> 5)) x &= ~((1u << (start & 31)) - 1);
        if (w == m_numWords - 1) x &= LastWordMask(m_size);
        if (x) return static_cast<int>(w * 32) + LowestBit(x);
    }
    return -1;
}

// ---- algebra
// -----------------------------------------------------------------------------------------------

mkSet& mkSet::UniteWith(const mkSet& other) {
    // An empty operand returns before the resize, so the size grows only when there are members to
    // add.
    if (other.m_highWord < 0) return *this;
    if (other.m_size > m_size) Resize(static_cast<int>(other.m_size), false);
    const std::uint32_t lo = CoverMembersOf(other);
    const std::uint32_t n = static_cast<std::uint32_t>(other.m_highWord) + 1 - lo;
    // Both pointers are taken after CoverMembersOf, which may move this set's storage.
    std::uint32_t* to = Slot(lo);
    const std::uint32_t* from = other.m_words + (lo - other.m_base);
    for (std::uint32_t k = 0; k < n; ++k)
        to[k] |= from[k];
    m_highWord = std::max(m_highWord, other.m_highWord);
    m_count = -1;
    return *this;
}

mkSet& mkSet::IntersectWith(const mkSet& other) {
    if (m_highWord < 0) return *this;
    const auto base = static_cast<std::int32_t>(m_base);
    const std::int32_t lo = std::max(base, static_cast<std::int32_t>(other.m_base));
    const std::int32_t n = std::min(m_highWord, other.m_highWord);
    // Without a common stretch the result is empty. Testing this first also guarantees that lo
    // lies inside the storage for the memset below.
    if (n < lo) {
        Clear();
        m_count = -1;
        return *this;
    }
    std::memset(m_words, 0, sizeof(std::uint32_t) * static_cast<std::uint32_t>(lo - base));
    for (std::int32_t w = lo; w <= n; ++w)
        m_words[w - base] &= other.m_words[w - static_cast<std::int32_t>(other.m_base)];
    ClearWordsAbove(static_cast<std::uint32_t>(n + 1));
    // The AND can empty the top word, so the highest one must be searched for again.
    RecomputeHighWord(n);
    m_count = -1;
    return *this;
}

mkSet& mkSet::RemoveAll(const mkSet& other) {
    if (other.m_highWord < 0) return *this;
    std::int32_t otherHigh = other.m_highWord;
    const std::int32_t lo = static_cast<std::int32_t>(std::max(m_base, other.m_base));
    std::int32_t n = std::min(m_highWord, otherHigh);
    for (std::int32_t w = lo; w <= n; ++w)
        m_words[w - static_cast<std::int32_t>(m_base)] &=
            ~other.m_words[w - static_cast<std::int32_t>(other.m_base)];
    // If the other set ends below this one's highest word, that word was not touched and
    // m_highWord is still exact.
    if (otherHigh >= m_highWord) RecomputeHighWord(m_highWord);
    m_count = -1;
    return *this;
}

mkSet& mkSet::XorWith(const mkSet& other) {
    if (other.m_highWord < 0) return *this;
    if (other.m_size > m_size) Resize(static_cast<int>(other.m_size), false);
    std::int32_t otherHigh = other.m_highWord;
    std::int32_t ownHigh = m_highWord;
    const std::uint32_t lo = CoverMembersOf(other);
    for (std::uint32_t w = lo; w <= static_cast<std::uint32_t>(otherHigh); ++w)
        *Slot(w) ^= other.m_words[w - other.m_base];
    // Only when both highest words coincide can they cancel, as in {40} with {40}, which leaves an
    // empty set. Otherwise the higher one survives unchanged.
    if (ownHigh == otherHigh)
        RecomputeHighWord(ownHigh);
    else
        m_highWord = std::max(ownHigh, otherHigh);
    m_count = -1;
    return *this;
}

// The copy carries over the size but not the fixed-size flag, so the result can grow to the other
// set's size.
mkSet mkSet::Union(const mkSet& other) const {
    mkSet result(*this);
    result.UniteWith(other);
    return result;
}

mkSet mkSet::Intersection(const mkSet& other) const {
    mkSet result(*this);
    result.IntersectWith(other);
    return result;
}

mkSet mkSet::Difference(const mkSet& other) const {
    mkSet result(*this);
    result.RemoveAll(other);
    return result;
}

mkSet mkSet::Xor(const mkSet& other) const {
    mkSet result(*this);
    result.XorWith(other);
    return result;
}

mkSet mkSet::Complement() const {
    mkSet result(*this);
    if (m_numWords > 0) {
        // The complement may have members in words this set does not store, so the result's window
        // is widened to the whole range.
        result.Cover(0, m_numWords - 1);
        for (std::uint32_t w = 0; w < m_numWords; ++w)
            *result.Slot(w) = ~Word(w);
        *result.Slot(m_numWords - 1) &= LastWordMask(m_size);
    }
    // The complement of a full set is empty, so the highest word has to be searched for from the
    // top. With size 40 and members 0..7 the result is 8..39 and the highest word is 1.
    result.RecomputeHighWord(static_cast<std::int32_t>(m_numWords) - 1);
    result.m_count = -1;
    return result;
}

// ---- relations and orderings
// -------------------------------------------------------------------------------

bool mkSet::IsEqual(const mkSet& other) const {
    if (m_highWord != other.m_highWord) return false;
    if (m_highWord < 0) return true;
    if (m_base == other.m_base)
        return std::memcmp(m_words, other.m_words,
                           sizeof(std::uint32_t) * (static_cast<std::uint32_t>(m_highWord) + 1 - m_base)) ==
               0;
    // The same members can sit in windows with different bases, so the words are compared by set
    // index, with those outside a window read as zero.
    for (std::uint32_t w = std::min(m_base, other.m_base); w <= static_cast<std::uint32_t>(m_highWord); ++w)
        if (Word(w) != other.Word(w)) return false;
    return true;
}

bool mkSet::IsSupersetOf(const mkSet& other) const {
    // A higher top word in the other set means a member this set lacks. An empty other set passes
    // the loop without a step, so it is a subset of any set.
    if (other.m_highWord > m_highWord) return false;
    for (std::int32_t w = static_cast<std::int32_t>(other.m_base); w <= other.m_highWord; ++w)
        if (other.m_words[w - static_cast<std::int32_t>(other.m_base)] & ~Word(static_cast<std::uint32_t>(w)))
            return false;
    return true;
}

// Outside the stretch shared by both windows one of the sets has only zero words, so this range is
// enough.
bool mkSet::Intersects(const mkSet& other) const {
    const std::int32_t lo = static_cast<std::int32_t>(std::max(m_base, other.m_base));
    std::int32_t n = std::min(m_highWord, other.m_highWord);
    for (std::int32_t w = lo; w <= n; ++w)
        if (m_words[w - static_cast<std::int32_t>(m_base)] &
            other.m_words[w - static_cast<std::int32_t>(other.m_base)])
            return true;
    return false;
}

int mkSet::CountCommon(const mkSet& other) const {
    const std::int32_t lo = static_cast<std::int32_t>(std::max(m_base, other.m_base));
    std::int32_t n = std::min(m_highWord, other.m_highWord);
    int count = 0;
    for (std::int32_t w = lo; w <= n; ++w)
        count += std::popcount(m_words[w - static_cast<std::int32_t>(m_base)] &
                               other.m_words[w - static_cast<std::int32_t>(other.m_base)]);
    return count;
}

int mkSetCompare(const mkSet& a, const mkSet& b) {
    if (a.HighWord() != b.HighWord()) return a.HighWord() < b.HighWord() ? -1 : 1;
    // Words below both bases are zero in both sets and are skipped. The order is not numeric: {0,
    // 33} sorts before {1, 32}, because word 0 is compared first and 1 < 2.
    for (std::int32_t w = static_cast<std::int32_t>(std::min(a.BaseWord(), b.BaseWord())); w <= a.HighWord();
         ++w) {
        const std::uint32_t wa = a.Word(static_cast<std::uint32_t>(w)),
                            wb = b.Word(static_cast<std::uint32_t>(w));
        if (wa != wb) return wa < wb ? -1 : 1;
    }
    return 0;
}

int mkSetCompareByCount(const mkSet& a, const mkSet& b) {
    int ca = a.Count(), cb = b.Count();
    if (ca != cb) return ca - cb;
    if (a.HighWord() != b.HighWord()) return a.HighWord() - b.HighWord();
    const auto low = static_cast<std::int32_t>(std::min(a.BaseWord(), b.BaseWord()));
    // Going downward lets the highest differing word decide, so here {0, 33} sorts after {1, 32}:
    // word 1 holds 2 against 1.
    for (std::int32_t w = a.HighWord(); w >= low; --w) {
        const std::uint32_t wa = a.Word(static_cast<std::uint32_t>(w)),
                            wb = b.Word(static_cast<std::uint32_t>(w));
        if (wa != wb) return wa < wb ? -1 : 1;
    }
    return 0;
}

// {1, 4, 9} against {1, 6} gives 4 - 6 = -2, and {1, 4} against {1} gives 4 + 1 = 5. Adding 1 in
// the second case keeps the result positive when the extra member is 0.
int mkSetCompareMembers(const mkSet& a, const mkSet& b) {
    if (a.IsEqual(b)) return 0;
    int ia = a.Next(-1), ib = b.Next(-1);
    for (;;) {
        if (ia == -1) return ib == -1 ? 0 : -1;
        if (ib == -1) return ia + 1;
        if (ia != ib) return ia - ib;
        ia = a.Next(ia);
        ib = b.Next(ib);
    }
}
