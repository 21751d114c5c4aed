/*
 * Moves the leading prefixes of a chemical name behind its base, and back again. The forward
 * direction repeatedly skips locants, short hyphenated parts and listed prefixes until a round
 * makes no progress; the way back only swaps the two parts around the first zero byte.
 */
#include "platform/ChemicalName.h"

#include <vector>

#include "platform/IndexedStrings.h"

namespace {

constexpr int kPrefixList = 8000;

// The prefixes of list 8000, loaded on first use; an unavailable list gives none.
const std::vector<std::string>& Prefixes() {
    static const std::vector<std::string> prefixes = [] {
        std::vector<std::string> list;
        for (int item = 1; item <= 255; ++item) {
            std::u16string probe;
            // The first missing item ends the list, so later items would not be seen; an empty
            // item is merely left out.
            if (TryLoadIndexedString(probe, kPrefixList, item) != 0) break;
            std::string text = IndexedStringA(kPrefixList, item);
            if (!text.empty()) list.push_back(std::move(text));
        }
        return list;
    }();
    return prefixes;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A locant starting at `pos`: digits, ",", "'", '"' and a stereo "R" or "S" (after a digit, before "," or
// "-"), ended by "-". Returns the position after the "-", or `pos` when there is no locant.
std::size_t SkipLocant(std::string_view s, std::size_t pos) {
    for (std::size_t i = pos; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '-') return i + 1;
        if (IsDigit(c) || c == ',' || c == '\'' || c == '"') continue;
        if ((c == 'R' || c == 'S') && i > pos && IsDigit(s[i - 1]) && i + 1 < s.size() &&
            (s[i + 1] == ',' || s[i + 1] == '-'))
            continue;
        break;
    }
    return pos;
}

} // namespace

std::string ChemicalNameToStored(std::string_view name) {
    const std::size_t n = name.size();
    std::size_t pos = 0;
    while (pos < n) {
        const std::size_t start = pos;
        pos = SkipLocant(name, pos);
        const std::size_t left = n - pos;
        // Stops on the hyphen itself, which SkipLocant consumes in the next round: "cis-" moves
        // pos to 3, then to 4.
        if (left > 3 && name[pos + 2] == '-')
            pos += 2;
        else if (left > 4 && name[pos + 3] == '-')
            pos += 3;
        else if (left > 5 && name[pos + 4] == '-')
            pos += 4;
        for (const std::string& prefix : Prefixes()) {
            // At least two characters must remain after a listed prefix.
            if (prefix.size() + 2 <= n - pos && name.substr(pos, prefix.size()) == prefix) {
                pos += prefix.size();
                break;
            }
        }
        if (pos == start) break;
    }
    // With no listed prefix matching, "2-propanol" ends with pos 2 and is stored as "ropanol", a
    // zero byte and "2-p".
    if (pos + 1 >= n) return std::string(name);
    std::string stored(name.substr(pos + 1));
    stored += '\0';
    stored += name.substr(0, pos + 1);
    return stored;
}

std::string ChemicalNameToDisplay(std::string_view stored) {
    const std::size_t zero = stored.find('\0');
    if (zero == std::string_view::npos) return std::string(stored);
    return std::string(stored.substr(zero + 1)) + std::string(stored.substr(0, zero));
}
