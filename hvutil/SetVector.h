// A sorted set of unsigned numbers, readable from a range list such as "1-5, 8, 10-".
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

class hvSetVector : public std::vector<std::uint32_t> {
public:
    // Ranges read by Parse may cover at most this many distinct values, or the size given at construction
    // when that is larger.
    static constexpr std::uint64_t kMaxRangeValues = 1u << 20;

    explicit hvSetVector(std::uint64_t size = 0)
        : m_size(size), m_rangeLimit(size > kMaxRangeValues ? size : kMaxRangeValues) {}
    virtual ~hvSetVector() = default;

    // The upper end of open ranges; grows to one more than any value added.
    std::uint64_t GetSize() const { return m_size; }

    // Inserts the value at its sorted place unless present.
    void Add(std::uint32_t value);

    // Replaces the values by the list in the text: numbers (decimal or "0x" hex) and ranges "n-m" and
    // "n-" (up to size - 1), separated by blanks or ","; the text "empty" is the empty set. False for a
    // bad number, a bad or descending range end, or a range that would add more values than allowed
    // (see kMaxRangeValues); the values read before the fault stay.
    bool Parse(std::string_view text, bool allowTrailing = false);

private:
    class RangeReader;
    class RangeUnion;

    std::uint64_t m_size;
    std::uint64_t m_rangeLimit; // from the caller's size, never from values read
};
