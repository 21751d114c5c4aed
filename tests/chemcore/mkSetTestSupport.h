// Helpers shared by the bit-set tests: a memory archive, a plain reference model of a set and the
// invariant check every operation must keep.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "chemcore/objects/mkSet.h"
#include "hvutil/hvArchive.h"

namespace settest {

// The memory archive over the byte vectors these tests build their cases from.
class MemArchive : public hvMemoryArchive {
public:
    explicit MemArchive(unsigned mode, const std::vector<std::uint8_t>& bytes = {}, bool knowsSize = true)
        : hvMemoryArchive(mode, bytes.data(), bytes.size(), knowsSize) {}

    std::vector<std::uint8_t> Bytes() const {
        const std::string& bytes = hvMemoryArchive::Bytes();
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
};

inline std::vector<int> Members(const mkSet& set) {
    std::vector<int> out;
    for (int m = set.Next(-1); m != -1; m = set.Next(m))
        out.push_back(m);
    return out;
}

inline mkSet Make(int size, const std::vector<int>& members) {
    mkSet set(size);
    for (int m : members)
        set.SetMember(m, true);
    return set;
}

// The representation invariants: nothing at or above the size, an exact highest word, a true cached count.
inline ::testing::AssertionResult Consistent(const mkSet& set) {
    const std::uint32_t words = set.Size() == 0 ? 0 : (set.Size() - 1) / 32 + 1;
    if (set.NumWords() != words) return ::testing::AssertionFailure() << "word count " << set.NumWords();
    // An ordinary set's storage covers its whole size; a windowed one's only has to hold its members.
    if (!set.IsWindowed() && (set.BaseWord() != 0 || set.Capacity() < words))
        return ::testing::AssertionFailure() << "capacity " << set.Capacity() << " from " << set.BaseWord();
    int high = -1, count = 0;
    for (std::uint32_t w = 0; w < std::max(words, set.BaseWord() + set.Capacity()); ++w) {
        std::uint32_t x = set.Word(w);
        if (w >= words && x)
            return ::testing::AssertionFailure() << "bits in word " << w << " above the size";
        if (w + 1 == words && (set.Size() & 31) && (x >> (set.Size() & 31)))
            return ::testing::AssertionFailure() << "bits above the size in the last word";
        if (x) high = static_cast<int>(w);
        for (; x; x &= x - 1)
            ++count;
    }
    if (set.HighWord() != high)
        return ::testing::AssertionFailure() << "highest word " << set.HighWord() << ", expected " << high;
    if (set.CachedCount() != -1 && set.CachedCount() != count)
        return ::testing::AssertionFailure() << "cached count " << set.CachedCount() << ", true " << count;
    return ::testing::AssertionSuccess();
}

} // namespace settest
