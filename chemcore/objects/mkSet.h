// The chemistry core's bit set: subsets of atoms, bonds, rings, fragments and element numbers. A value type
// tuned for small sets: up to 256 members live inside the object, larger sizes on the heap. Two caches keep
// loops short: the index of the highest non-zero 32-bit word (bounds every loop; -1 exactly when empty) and
// the member count (-1 when unknown).
//
// A set's storage is a window of consecutive words starting at a base word; every word outside it is zero.
// An ordinary set's window starts at word 0 and covers its whole size. A windowed set (mkSet::Windowed,
// and every copy of a set larger than the inline words) keeps only the words from its lowest to its highest
// member, growing the window when a member falls outside it, so a few nearby members of a very large index
// range cost a few words: the neighbour sets and ring sets of a large molecule stay small. Both kinds
// behave alike in every operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "chemcore/objects/mkObject.h"

class hvArchive;
class mkOutput;

// Options of the text form of a set.
struct mkSetFormat {
    // Non-zero: a run of three or more consecutive members prints as "first-last".
    std::int32_t ranges = 1;
    // Once the text has reached this many characters, "..." ends it.
    std::int32_t maxLength = 5000000;
    // Prefix "[#=count] ".
    bool showCount = false;
    // printf-style format of one member number.
    std::string numberFormat = "%d";
};

class mkSet : public mkObject {
public:
    // Words kept inside the object (256 bits).
    static constexpr std::uint32_t kInlineWords = 8;

    // The largest size every set of which has an archive form: the form's 16-bit length counts the bytes
    // up to the highest member.
    static constexpr std::uint32_t kStorableSize = 0xFFFFu * 8;
    // Process-wide maximum size in bits, kStorableSize at start. Callers lift it for a scope with
    // ValueRestorer.
    static std::uint32_t s_maxSize;
    // Process-wide size given to sets constructed with size -1.
    static std::uint32_t s_defaultSize;

    // An empty set of `size` bits (-1: the default size). The size is not checked against the maximum.
    explicit mkSet(int size = -1);
    // A copy that is not fixed-size (windowed beyond the inline words); a size above the maximum raises
    // the size error.
    mkSet(const mkSet& other);
    // Takes over the other set's storage; the other set is left empty with size 0.
    mkSet(mkSet&& other) noexcept;
    ~mkSet() override;

    mkSet& operator=(const mkSet& other) {
        Copy(other);
        return *this;
    }
    mkSet& operator=(mkSet&& other);

    // A set of size index + 1 holding only index.
    static mkSet FromMember(int index);
    // An empty windowed set of `size` bits: its storage covers only the words that hold members.
    static mkSet Windowed(int size);
    // The same, made in place (for containers of many sets).
    struct WindowedTag {};
    mkSet(WindowedTag, int size);

    // Assignment. A fixed-size set keeps its size and takes only the members below it.
    void Copy(const mkSet& other);
    // Changes the size; with fill, the new indices become members. Growth above the maximum is the size
    // error; shrinking drops the members at or above the new size and keeps the storage.
    void Resize(int newSize, bool fill = false);
    // Empties the set and gives it a new size.
    void ResetSize(int size);
    // Removes every member; size and storage are kept. An empty set is left untouched.
    void Clear();

    bool IsMember(int i) const {
        if (m_highWord < 0 || i < 0 || static_cast<std::uint32_t>(i) >= m_size) return false;
        const std::uint32_t k = (static_cast<std::uint32_t>(i) >> 5) - m_base;
        return k < m_capacity && ((m_words[k] >> (i & 31)) & 1u);
    }
    // Adds (value true) or removes an index. -1 is ignored; lower indices raise "Memory overflow (in sets)";
    // an index at or above the size first grows the set to index + 1.
    void SetMember(int i, bool value = true) {
        // Adding an index inside the size is the common case; everything else goes the long way.
        if (value && i >= 0 && static_cast<std::uint32_t>(i) < m_size &&
            (static_cast<std::uint32_t>(i) >> 5) - m_base < m_capacity) {
            const std::uint32_t w = static_cast<std::uint32_t>(i) >> 5;
            m_words[w - m_base] |= 1u << (i & 31);
            if (static_cast<std::int32_t>(w) > m_highWord) m_highWord = static_cast<std::int32_t>(w);
            m_count = -1;
            return;
        }
        SetMemberSlow(i, value);
    }
    // Adds every index of first..last.
    void SetRange(int first, int last);
    // Resizes first when a size is given, then makes every index below the size a member.
    void Fill(int size = -1);
    // Removes every member >= index.
    void RemoveFrom(int index, bool rescan = true);
    // Removes the members first..last.
    void RemoveRange(int first, int last);
    // Removes the members above last and below first; with shrink, resizes the set to last + 1.
    void RestrictToRange(int first, int last, bool shrink = false);
    // Moves the members from..to (to = -1: up to the highest member) by delta.
    void Shift(int delta, int from, int to = -1);

    // The member count (computed and cached when unknown).
    int Count() const;
    bool IsEmpty() const { return m_highWord < 0; }
    // Every index below the size is a member (true for size 0).
    bool IsFull() const;
    // The smallest member above `after` (-1: the first member); -1 when none.
    int Next(int after = -1) const {
        // A later member in the same word is found here; the rest of the search is out of line.
        if (after >= -1 && m_highWord >= 0 && static_cast<std::int64_t>(after) + 1 < m_size) {
            const std::uint32_t start = static_cast<std::uint32_t>(after + 1);
            const std::uint32_t w = start >> 5;
            if (static_cast<std::int32_t>(w) <= m_highWord && w - m_base < m_capacity) {
                const std::uint32_t x = m_words[w - m_base] >> (start & 31);
                if (x) return static_cast<int>(start) + __builtin_ctz(x);
            }
        }
        return NextSlow(after);
    }
    // The largest member below `before` (-1: the last member); -1 when none.
    int Prev(int before = -1) const;
    // The highest member; -1 when empty.
    int Last() const;
    // The smallest index >= from and below the size that is not a member; -1 when none.
    int NextNonMember(int from) const;

    // In-place algebra; each returns the set itself.
    mkSet& UniteWith(const mkSet& other);
    mkSet& IntersectWith(const mkSet& other);
    mkSet& RemoveAll(const mkSet& other);
    mkSet& XorWith(const mkSet& other);

    // New sets built from a copy of this set.
    mkSet Union(const mkSet& other) const;
    mkSet Intersection(const mkSet& other) const;
    mkSet Difference(const mkSet& other) const;
    mkSet Xor(const mkSet& other) const;
    mkSet Complement() const;

    // Same members (sizes are not compared).
    bool IsEqual(const mkSet& other) const;
    bool IsSupersetOf(const mkSet& other) const;
    bool Intersects(const mkSet& other) const;
    int CountCommon(const mkSet& other) const;

    // Text form: "empty" for no members, else the members with runs as "a-b", e.g. "1-3,7,8,10".
    std::string Format(const mkSetFormat& options) const;
    std::string Format() const;
    // Writes the text form and a line end to the core output.
    void Print() const;
    // Writes "label: ", blanks up to `width`, then the set as Print does; a null label prints the set alone.
    void PrintLabelled(const char* label, int width) const;

    // The archive form with the size.
    void Serialize(hvArchive& archive) override;
    // The archive form: [32-bit size when withSize] 16-bit length, then the byte form.
    void Serialize(hvArchive& archive, bool withSize);
    // The byte form: words 0 to the highest word, little-endian, trailing zero bytes removed.
    void ToBytes(std::vector<std::uint8_t>& bytes) const;
    // Makes the members exactly those of a byte form. The size is kept: a byte form holding an index at or
    // above it raises the size error and leaves the set unchanged.
    void FromBytes(const std::uint8_t* bytes, std::size_t length);

    // Read access to the representation.
    std::uint32_t Size() const { return m_size; }
    std::uint32_t NumWords() const { return m_numWords; }
    std::uint32_t Capacity() const { return m_capacity; }
    // The word index of the first stored word (0 for an ordinary set).
    std::uint32_t BaseWord() const { return m_base; }
    std::int32_t HighWord() const { return m_highWord; }
    // The cached member count: -1 when unknown.
    std::int32_t CachedCount() const { return m_count; }
    // The stored words: word BaseWord() first.
    const std::uint32_t* Words() const { return m_words; }
    // Word i of the set (0 outside the storage).
    std::uint32_t Word(std::uint32_t i) const {
        const std::uint32_t k = i - m_base;
        return k < m_capacity ? m_words[k] : 0u;
    }
    bool IsOnHeap() const { return m_onHeap; }
    bool IsWindowed() const { return m_windowed; }
    bool IsFixedSize() const { return m_fixedSize; }
    void SetFixedSize(bool fixed) { m_fixedSize = fixed; }

private:
    void SetMemberSlow(int i, bool value);
    int NextSlow(int after) const;
    void GrowStorage(std::uint32_t numWords);
    // Makes the storage cover words lo..hi (hi below the word count). Only a windowed set can lack them.
    void Cover(std::uint32_t lo, std::uint32_t hi) {
        if (lo < m_base || hi - m_base >= m_capacity) Rewindow(lo, hi);
    }
    void Rewindow(std::uint32_t lo, std::uint32_t hi);
    // The lowest non-zero word; the set must not be empty.
    std::uint32_t LowWord() const;
    // Makes the storage cover the words that hold the other set's members (not empty); returns the lowest.
    std::uint32_t CoverMembersOf(const mkSet& other);
    std::uint32_t* Slot(std::uint32_t w) { return m_words + (w - m_base); }
    void RecomputeHighWord(std::int32_t from);
    void ClearWordsAbove(std::uint32_t fromWord);

    std::uint32_t m_inline[kInlineWords];
    std::uint32_t* m_words;
    std::uint32_t m_capacity;
    bool m_onHeap;
    bool m_fixedSize;
    bool m_windowed = false;
    std::uint32_t m_base = 0;
    std::uint32_t m_size;
    std::uint32_t m_numWords;
    std::int32_t m_highWord;
    mutable std::int32_t m_count;
};

// Orderings, each negative, 0 or positive.
// Highest words first, then the words from word 0 upward compared unsigned. Keys ordered containers.
int mkSetCompare(const mkSet& a, const mkSet& b);
// Member counts first, then highest words, then the words from the highest downward compared unsigned.
int mkSetCompareByCount(const mkSet& a, const mkSet& b);
// 0 when equal; else the difference of the first differing members of the ascending member lists; -1 when
// a runs out first, member(a) + 1 when b runs out first.
int mkSetCompareMembers(const mkSet& a, const mkSet& b);

// Writes the set's text form to the output.
mkOutput& operator<<(mkOutput& output, const mkSet& set);
// mkSet::Serialize with the size; returns the archive for chaining.
hvArchive& mkSerializeSet(hvArchive& archive, mkSet& set);
