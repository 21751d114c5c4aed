#include "hvutil/SetVector.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string>

#include "hvutil/TextUtil.h"
#include "hvutil/Tokenizer.h"

// Reads the ranges of a list one at a time.
class hvSetVector::RangeReader {
public:
    RangeReader(std::string_view text, bool allowTrailing)
        : m_tokenizer(std::string(text), nullptr, 0), m_allowTrailing(allowTrailing) {
        m_tokenizer.SetDelimiters(" -,");
    }

    // The next range: (n, n), (n, m) or the open range (n, kOpen). False at the end of the list or on
    // a fault (then Failed()).
    bool Next(std::uint64_t& low, std::uint64_t& high) {
        std::string token;
        char delimiter = 0;
        if (!m_tokenizer.NextToken(token, &delimiter)) return false;
        std::uint64_t n = 0;
        if (!ReadNumber(token, n)) return Fail();
        low = high = n;
        if (delimiter != '-') return true;
        if (!m_tokenizer.NextToken(token, &delimiter)) {
            high = kOpen;
            return true;
        }
        std::uint64_t m = 0;
        if ((!token.empty() && token.back() == '-') || !ReadNumber(token, m) || m < n) return Fail();
        high = m;
        return true;
    }

    bool Failed() const { return m_error; }

    static constexpr std::uint64_t kOpen = ~std::uint64_t(0);

private:
    bool ReadNumber(const std::string& token, std::uint64_t& value) const {
        int v = 0;
        if (!hv::ParseIntOrHex(token.c_str(), &v, m_allowTrailing) || v < 0) return false;
        value = static_cast<std::uint64_t>(v);
        return true;
    }
    bool Fail() {
        m_error = true;
        return false;
    }

    hv::hvTokenizer m_tokenizer;
    bool m_allowTrailing;
    bool m_error = false;
};

void hvSetVector::Add(std::uint32_t value) {
    auto it = std::lower_bound(begin(), end(), value);
    if (it == end() || *it != value) insert(it, value);
    m_size = std::max<std::uint64_t>(m_size, std::uint64_t(value) + 1);
}

// The ranges of a list as disjoint, non-touching intervals with the count of values they cover. Merging
// intervals instead of values makes a list cost what its text and its distinct values cost: repeating a
// large range adds no work.
class hvSetVector::RangeUnion {
public:
    // Adds [low, high] unless the union would then cover more than `budget` values; false then.
    bool Add(std::uint64_t low, std::uint64_t high, std::uint64_t budget) {
        auto first = m_ranges.upper_bound(low);
        if (first != m_ranges.begin() && std::prev(first)->second + 1 >= low) --first;
        std::uint64_t mergedLow = low, mergedHigh = high, absorbed = 0;
        auto last = first;
        for (; last != m_ranges.end() && last->first <= mergedHigh + 1; ++last) {
            mergedLow = std::min(mergedLow, last->first);
            mergedHigh = std::max(mergedHigh, last->second);
            absorbed += last->second - last->first + 1;
        }
        const std::uint64_t covered = m_covered - absorbed + (mergedHigh - mergedLow + 1);
        if (covered > budget) return false;
        m_ranges.erase(first, last);
        m_ranges.emplace(mergedLow, mergedHigh);
        m_covered = covered;
        return true;
    }

    void CopyTo(std::vector<std::uint32_t>& values) const {
        values.reserve(values.size() + static_cast<std::size_t>(m_covered));
        for (const auto& [low, high] : m_ranges)
            for (std::uint64_t v = low; v <= high; ++v)
                values.push_back(static_cast<std::uint32_t>(v));
    }

private:
    std::map<std::uint64_t, std::uint64_t> m_ranges; // low -> high
    std::uint64_t m_covered = 0;
};

bool hvSetVector::Parse(std::string_view text, bool allowTrailing) {
    clear();
    if (text == "empty") return true;
    RangeReader reader(text, allowTrailing);
    RangeUnion ranges;
    std::uint64_t low = 0, high = 0;
    bool ok = true;
    while (ok && reader.Next(low, high)) {
        if (high == RangeReader::kOpen) {
            if (low >= m_size) continue; // also every open range of an empty size
            high = m_size - 1;
        }
        if (high > 0xFFFFFFFFu) {
            ok = false;
        } else if (low == high) {
            ranges.Add(low, high, ~std::uint64_t(0)); // single values are bounded by the text
        } else {
            ok = ranges.Add(low, high, m_rangeLimit);
        }
        if (ok) m_size = std::max(m_size, high + 1);
    }
    // The values read before a fault stay.
    ranges.CopyTo(*this);
    return ok && !reader.Failed();
}
