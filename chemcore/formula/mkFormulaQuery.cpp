// The formula query: formula text with counts, ranges and bounds per element, read into a minimum and a
// maximum count per element and the sets of elements named, required and excluded.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <string_view>
#include <vector>

#include "chemcore/formula/mkFormula.h"
#include "chemcore/objects/mkCoreObjects.h"
#include "chemcore/objects/mkOutput.h"
#include "hvutil/PeriodicTable.h"
#include "hvutil/PseudoElementTable.h"

namespace {

// Counts that add up beyond the 32-bit field stay at its end.
std::int32_t SaturatedSum(std::int64_t sum) {
    // The caller has to add in 64 bits, or the sum would overflow before the clamp could see it.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

// Groups nest at most this deep.
constexpr int kMaxGroupDepth = 32;

// One item read from the text, with inclusive bounds. They have 64 bits so that a count times a
// group multiplier can be formed first and judged by FitsCount afterwards.
struct Range {
    std::int32_t element;
    std::int64_t low;
    std::int64_t high;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The cast is needed because the <cctype> functions are undefined for negative char values.
bool IsLetter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

char Upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool FitsCount(std::int64_t value) {
    return value >= INT32_MIN && value <= INT32_MAX;
}

} // namespace

// Reads formula text by recursive descent: Items loops over symbols and groups, calling itself for
// each group, Symbol recognises an element and Count reads the amount after it. m_pos is the one
// shared position. After a failure it may stand anywhere, so the caller has to refuse the whole
// text. The reader only views the text, which must outlive it.
class mkFormulaQuery::Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    // The items up to the end of the text (close 0) or up to the closing bracket.
    bool Items(std::vector<Range>& out, char close, int depth, std::int32_t& charge) {
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (IsBlank(c) || c == ',') {
                ++m_pos;
                continue;
            }
            // A bracket of the wrong kind is not matched here and fails the letter test below, so
            // "(CH2]" is refused.
            if (close != 0 && c == close) {
                ++m_pos;
                return true;
            }
            if (c == '(' || c == '[') {
                // The depth counts the groups already open, so a 33rd level is refused; this
                // bounds the recursion whatever the input.
                if (depth >= kMaxGroupDepth) return false;
                ++m_pos;
                std::vector<Range> inner;
                if (!Items(inner, c == '(' ? ')' : ']', depth + 1, charge)) return false;
                std::int64_t multiplier = 1;
                const std::size_t before = m_pos;
                // A group without a number is taken once; only a number too large is an error,
                // which m_overflow tells apart. Both bounds are multiplied: "(CH2)3" gives C 3 and
                // H 6, "(CH2-3)2" gives H 4 to 6.
                if (!Number(multiplier)) {
                    if (m_overflow) return false;
                    m_pos = before;
                }
                for (Range& r : inner) {
                    r.low *= multiplier;
                    r.high *= multiplier;
                    if (!FitsCount(r.low) || !FitsCount(r.high)) return false;
                    out.push_back(r);
                }
                continue;
            }
            if (!IsLetter(c)) return false;
            // A symbol with no amount after it means exactly one.
            Range range{0, 1, 1};
            std::size_t length = 0;
            range.element = Symbol(length);
            if (range.element == 0) return false;
            m_pos += length;
            if (!Count(range, charge)) return false;
            out.push_back(range);
        }
        // Running out of text is right at the top level, but inside a group the closing bracket is
        // missing.
        return close == 0;
    }

    // Moves past blanks as well as testing, and ParseText calls it for that effect alone.
    bool AtEnd() {
        while (m_pos < m_text.size() && IsBlank(m_text[m_pos]))
            ++m_pos;
        return m_pos >= m_text.size();
    }

    std::size_t m_pos = 0;

private:
    // A run of digits after white space; false without digits or when the value leaves the count range.
    bool Number(std::int64_t& value) {
        while (m_pos < m_text.size() && IsBlank(m_text[m_pos]))
            ++m_pos;
        if (m_pos >= m_text.size() || !std::isdigit(static_cast<unsigned char>(m_text[m_pos]))) return false;
        // Set only once a digit has been seen, so that a caller's default, such as the multiplier
        // 1, survives when there is no number.
        value = 0;
        while (m_pos < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_pos]))) {
            value = value * 10 + (m_text[m_pos] - '0');
            ++m_pos;
            // Tested after each digit, so the value never grows far enough to overflow 64 bits.
            if (value > INT32_MAX) {
                m_overflow = true;
                return false;
            }
        }
        return true;
    }

    // Reads the amount after a symbol into the range: "2" gives 2 to 2, "2-4" gives 2 to 4, and
    // with nothing there the range keeps its 1 to 1. False means that the text is malformed or a
    // number too large.
    bool Count(Range& range, std::int32_t& charge) {
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && IsBlank(m_text[m_pos]))
            ++m_pos;
        const char c = m_pos < m_text.size() ? m_text[m_pos] : '\0';
        std::int64_t n = 0;
        if (std::isdigit(static_cast<unsigned char>(c))) {
            Number(n);
            if (m_overflow) return false;
            range.low = range.high = n;
            const std::size_t afterNumber = m_pos;
            while (m_pos < m_text.size() && IsBlank(m_text[m_pos]))
                ++m_pos;
            if (m_pos < m_text.size() && m_text[m_pos] == '-') {
                ++m_pos;
                std::int64_t m = 0;
                const std::size_t afterDash = m_pos;
                if (Number(m)) {
                    // The bounds may come in either order: "C4-2" is read as 2 to 4.
                    range.low = std::min(n, m);
                    range.high = std::max(n, m);
                    return true;
                }
                if (m_overflow) return false;
                // A dash with no number after it is a negative charge, accepted only at the end of
                // the text: "Cl1-" gives one Cl and charge -1, while "C2-H" is refused.
                m_pos = afterDash;
                if (!AtEnd()) return false;
                --charge;
                return true;
            }
            m_pos = afterNumber;
            return true;
        }
        if (c == '<' || c == '>') {
            ++m_pos;
            const bool inclusive = m_pos < m_text.size() && m_text[m_pos] == '=';
            if (inclusive) ++m_pos;
            if (!Number(n)) return false;
            // Strict bounds move by one to become inclusive: "<5" gives 0 to 4, "<=5" gives 0 to
            // 5, ">2" gives 3 up to the open bound.
            if (c == '<') {
                range.low = 0;
                range.high = inclusive ? n : n - 1;
            } else {
                range.low = inclusive ? n : n + 1;
                range.high = kmkFormulaOpenHigh;
            }
            return true;
        }
        m_pos = start;
        return true;
    }

    // The element number of the symbol at the current letter (0 when none) and its length.
    std::int32_t Symbol(std::size_t& length) const {
        const hvPseudoElementTable& table = mkPseudoElements();
        const std::size_t left = m_text.size() - m_pos;
        const char l0 = m_text[m_pos];
        const char l1 = left > 1 ? m_text[m_pos + 1] : '\0';
        const char l2 = left > 2 ? m_text[m_pos + 2] : '\0';
        // Accepts only real elements, D and T, so that a single letter is never read as another
        // entry of the table.
        auto oneLetter = [&](char letter) {
            const std::int32_t e = table.GetNumber(std::string(1, Upper(letter)));
            return (e > 0 && e <= 111) || e == kmkElemDeuterium || e == kmkElemTritium ? e : 0;
        };
        const std::int32_t one = oneLetter(l0);
        const std::int32_t two = IsLetter(l1) ? table.GetNumber(std::string{Upper(l0), Lower(l1)}) : 0;
        const std::int32_t three =
            IsLetter(l1) && IsLetter(l2) ? table.GetNumber(std::string{Upper(l0), Lower(l1), Lower(l2)}) : 0;
        auto take = [&](std::int32_t e, std::size_t n) {
            length = n;
            return e;
        };
        // With a capital first, case decides and the longest match wins: "Co" is cobalt, but "CO"
        // is carbon, then oxygen. If nothing fits, as with "AL", where A is no element, the rules
        // below ignore case and find Al.
        if (std::isupper(static_cast<unsigned char>(l0))) {
            const bool lower1 = std::islower(static_cast<unsigned char>(l1)) != 0;
            const bool lower2 = std::islower(static_cast<unsigned char>(l2)) != 0;
            if (lower1 && lower2 && three) return take(three, 3);
            if (lower1 && two) return take(two, 2);
            if (one) return take(one, 1);
        }
        // Without help from case, two letters that are each an element are read one at a time:
        // "co" gives C, then O. "cl" becomes Cl because L is no element. Three letters come last,
        // so "gly" is found only because neither "g" nor "gl" is a symbol.
        if (two) return one && oneLetter(l1) ? take(one, 1) : take(two, 2);
        if (one) return take(one, 1);
        if (three) return take(three, 3);
        return 0;
    }

    std::string_view m_text;
    bool m_overflow = false;
};

mkFormulaQuery::mkFormulaQuery() {
    ResetQuery();
}

mkFormulaQuery::mkFormulaQuery(const mkFormulaQuery& other) = default;

mkFormulaQuery& mkFormulaQuery::operator=(const mkFormulaQuery& other) = default;

mkFormulaQuery::~mkFormulaQuery() = default;

// Reset comes first because it sets m_maxElement, from which the sets are sized to hold the
// numbers 0 to m_maxElement.
void mkFormulaQuery::ResetQuery() {
    Reset();
    m_cited.fill(false);
    m_maxCounts.fill(0);
    m_exactMatch = false;
    m_readAny = false;
    for (mkSet* set : {&m_citedElements, &m_requiredElements, &m_excludedElements})
        set->ResetSize(m_maxElement + 1);
}

std::int32_t mkFormulaQuery::GetMaxCount(std::int32_t element) const {
    if (element < 0 || element > m_maxElement) return 0;
    return m_maxCounts[static_cast<std::size_t>(element)];
}

bool mkFormulaQuery::IsCited(std::int32_t element) const {
    return element >= 0 && element <= m_maxElement && m_cited[static_cast<std::size_t>(element)];
}

// The order of the steps matters: WidenHydrogen takes the D and T maxima off a hydrogen maximum to
// which FoldIsotopes has added them, and both can cite further elements, so the sets are rebuilt
// last.
bool mkFormulaQuery::ParseQuery(const std::string& text, bool isotopes, bool widen, mkErrDest errors) {
    ResetQuery();
    if (!ParseText(text, errors)) return false;
    if (isotopes) FoldIsotopes();
    if (widen) WidenHydrogen(isotopes);
    RebuildSets();
    return true;
}

// Items for the same element add up, within a text and over several calls: "CH3CH2OH" gives C 2, H
// 6 and O 1. The totals are formed in local arrays and stored only if the whole text is good, so
// an invalid token leaves the counts as they were. The sets are not updated here.
bool mkFormulaQuery::ParseText(const std::string& text, mkErrDest errors) {
    hv::gPeriodicTable->EnsureLoaded();
    Reader reader(text);
    reader.AtEnd();
    m_exactMatch = reader.m_pos < text.size() && text[reader.m_pos] == '=';
    if (m_exactMatch) ++reader.m_pos;
    std::vector<Range> ranges;
    std::int32_t charge = 0;
    bool ok = reader.Items(ranges, 0, 0, charge);
    // The counts are added up in 64 bits and must still fit.
    std::array<std::int64_t, kmkFormulaSlots> low{}, high{};
    for (std::size_t e = 0; e < low.size(); ++e) {
        low[e] = m_counts[e];
        high[e] = m_maxCounts[e];
    }
    for (const Range& r : ranges) {
        if (r.element < 0 || r.element > m_maxElement) continue;
        const auto e = static_cast<std::size_t>(r.element);
        low[e] += r.low;
        high[e] += r.high;
        if (!FitsCount(low[e]) || !FitsCount(high[e])) ok = false;
    }
    if (!ok) return mkDeliverErrorText(errors, "Invalid token in formula: " + text);
    for (const Range& r : ranges) {
        if (r.element < 0 || r.element > m_maxElement) continue;
        m_cited[static_cast<std::size_t>(r.element)] = true;
        m_readAny = true;
    }
    for (std::size_t e = 0; e < low.size(); ++e) {
        m_counts[e] = static_cast<std::int32_t>(low[e]);
        m_maxCounts[e] = static_cast<std::int32_t>(high[e]);
    }
    m_charge += charge;
    m_text.clear();
    // m_readAny stays set until ResetQuery, so a text naming nothing fails only if no earlier call
    // has named an element.
    if (!m_readAny) return mkDeliverErrorText(errors, "Non-sensical formula");
    return true;
}

// Counts D and T as hydrogens with extra neutrons, as AddAtom does for atoms. "CD3H" starts with D
// 3 and H 1 and ends with H 4 and Neu 3; D keeps its own 3. Minimum and maximum are folded
// separately, so ranges stay ranges.
void mkFormulaQuery::FoldIsotopes() {
    const auto d = static_cast<std::size_t>(kmkElemDeuterium), t = static_cast<std::size_t>(kmkElemTritium);
    const auto neu = static_cast<std::size_t>(kmkElemNeutron);
    if (m_maxCounts[d] == 0 && m_maxCounts[t] == 0) return;
    const auto wide = [](std::int32_t v) { return static_cast<std::int64_t>(v); };
    m_counts[1] = SaturatedSum(wide(m_counts[1]) + m_counts[d] + m_counts[t]);
    m_maxCounts[1] = SaturatedSum(wide(m_maxCounts[1]) + m_maxCounts[d] + m_maxCounts[t]);
    m_counts[neu] = SaturatedSum(wide(m_counts[neu]) + m_counts[d] + 2 * wide(m_counts[t]));
    m_maxCounts[neu] = SaturatedSum(wide(m_maxCounts[neu]) + m_maxCounts[d] + 2 * wide(m_maxCounts[t]));
    m_cited[1] = m_cited[neu] = true;
}

// Lets unnamed isotopes stand for the plain hydrogens. After folding, "CH4" has 4 hydrogens beyond
// D and T, so D and T each become 0 to 4. For "CD3H" this is 4 - 3 = 1: T becomes 0 to 1, while D,
// named in the text, keeps its 3.
void mkFormulaQuery::WidenHydrogen(bool isotopes) {
    const auto d = static_cast<std::size_t>(kmkElemDeuterium), t = static_cast<std::size_t>(kmkElemTritium);
    const auto neu = static_cast<std::size_t>(kmkElemNeutron);
    if (isotopes) {
        const std::int64_t extra = std::max<std::int64_t>(0, static_cast<std::int64_t>(m_maxCounts[1]) -
                                                                 m_maxCounts[d] - m_maxCounts[t]);
        if (extra != 0)
            for (std::size_t isotope : {d, t})
                if (!m_cited[isotope]) {
                    m_maxCounts[isotope] = SaturatedSum(m_maxCounts[isotope] + extra);
                    m_cited[isotope] = true;
                }
    }
    // The open range replaces the neutron counts that FoldIsotopes may have set, so neutrons no
    // longer restrict the query.
    m_counts[neu] = kmkFormulaOpenLow;
    m_maxCounts[neu] = kmkFormulaOpenHigh;
    m_cited[neu] = true;
}

// A cited element is required when its minimum is above 0 and excluded when its maximum is 0 as
// well. "Cl0" excludes chlorine; "Cl0-2" only cites it.
void mkFormulaQuery::RebuildSets() {
    m_citedElements.Clear();
    m_requiredElements.Clear();
    m_excludedElements.Clear();
    for (std::int32_t e = 0; e <= m_maxElement; ++e) {
        const auto i = static_cast<std::size_t>(e);
        if (!m_cited[i]) continue;
        m_citedElements.SetMember(e);
        if (m_counts[i] > 0)
            m_requiredElements.SetMember(e);
        else if (m_maxCounts[i] == 0)
            m_excludedElements.SetMember(e);
    }
}

void mkFormulaQuery::Dump() const {
    mkOutput& out = mkCoreOutput();
    for (std::int32_t e = 0; e <= m_maxElement; ++e) {
        const auto i = static_cast<std::size_t>(e);
        if (!m_cited[i]) continue;
        out.Printf("%s(%d-%d)", mkPseudoElements().GetSymbol(static_cast<std::uint32_t>(e)).c_str(),
                   m_counts[i], m_maxCounts[i]);
    }
    if (!out.m_atLineStart) out.NewLine();
    // Indents the lines that follow until the function returns.
    mkIndenter indent(3, out);
    out.Printf("Exact match = %s", m_exactMatch ? "T" : "F");
    out.NewLine();
    const std::pair<const char*, const mkSet*> sets[] = {
        {"Any & all query elements cited ", &m_citedElements},
        {"Elements that must be present  ", &m_requiredElements},
        {"Elements that must be absent   ", &m_excludedElements},
    };
    for (const auto& [label, set] : sets) {
        out.PutText(label);
        out.PutText(set->Format().c_str());
        out.NewLine();
    }
}
