#include "hvutil/SetVector.h"

#include <algorithm>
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

// Ranges expand to at most `budget` values in all, so a list cannot ask for billions of them.
bool hvSetVector::AddRange(std::uint64_t low, std::uint64_t high, std::uint64_t budget) {
    const std::uint64_t count = high - low + 1;
    if (high > 0xFFFFFFFFu || count > budget || size() > budget - count) return false;
    const std::size_t oldCount = size();
    reserve(oldCount + count);
    for (std::uint64_t v = low; v <= high; ++v)
        push_back(static_cast<std::uint32_t>(v));
    if (oldCount > 0 && (*this)[oldCount - 1] >= low) {
        std::inplace_merge(begin(), begin() + static_cast<std::ptrdiff_t>(oldCount), end());
        erase(std::unique(begin(), end()), end());
    }
    m_size = std::max(m_size, high + 1);
    return true;
}

bool hvSetVector::Parse(std::string_view text, bool allowTrailing) {
    clear();
    if (text == "empty") return true;
    RangeReader reader(text, allowTrailing);
    std::uint64_t low = 0, high = 0;
    while (reader.Next(low, high)) {
        if (high == RangeReader::kOpen) {
            if (low >= m_size) continue; // also every open range of an empty size
            high = m_size - 1;
        }
        if (low == high) {
            Add(static_cast<std::uint32_t>(low));
        } else if (!AddRange(low, high, m_rangeLimit)) {
            return false;
        }
    }
    return !reader.Failed();
}
