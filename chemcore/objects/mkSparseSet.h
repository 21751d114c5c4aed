// A set of unsigned indices with few members spread over a large range: only the 32-bit words that hold
// members are stored, each with the index of its first bit, sorted by that index. The model's connection
// table keeps the serial numbers freed by removed atoms in one.
#pragma once

#include <cstdint>
#include <vector>

class mkSparseSet {
public:
    // "No index": the answer of Next when there is no further member; never a member itself.
    static constexpr std::uint32_t kNoIndex = 0xFFFFFFFFu;

    // One stored word: bit k of `bits` is the index base + k; base is a multiple of 32; bits is never 0.
    struct Word {
        std::uint32_t base;
        std::uint32_t bits;
    };

    explicit mkSparseSet(std::uint32_t size = 0) : m_size(size) {}

    bool IsMember(std::uint32_t i) const;
    // Adds i (kNoIndex is ignored); the size becomes i + 1 when that is larger.
    void Add(std::uint32_t i);
    void Remove(std::uint32_t i);
    // The smallest member above `after` (kNoIndex: the first member); kNoIndex when none.
    std::uint32_t Next(std::uint32_t after = kNoIndex) const;
    // Removes the members above last and below first; with setSize, the size becomes last + 1.
    void RestrictToRange(std::uint32_t first, std::uint32_t last, bool setSize);
    // Removes the members >= n and sets the size to n.
    void Resize(std::uint32_t n);

    std::uint32_t Count() const { return m_count; }
    std::uint32_t Size() const { return m_size; }
    const std::vector<Word>& Words() const { return m_words; }

private:
    // The first word whose base is not below the base of i.
    std::vector<Word>::iterator FindWord(std::uint32_t i);
    std::vector<Word>::const_iterator FindWord(std::uint32_t i) const;

    std::vector<Word> m_words;
    std::uint32_t m_count = 0;
    std::uint32_t m_size = 0;
};
