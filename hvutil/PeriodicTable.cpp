/*
 * Loads element and isotope records from text and answers look-ups by number or symbol. ParseTable
 * reads each line through a FieldReader; element rows go to m_elements at their atomic number, and
 * marked isotopes also get a record in m_isotopeSymbols. Both kinds share m_index, where the sign
 * of the stored value tells them apart, and RecordOfIndexValue turns it back into a record. The
 * table starts empty, so EnsureLoaded must run before look-ups that expect the built-in data.
 * References and pointers handed out lead into these containers and last only until the table
 * changes.
 */
#include "hvutil/PeriodicTable.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "hvutil/ColorNames.h"
#include "hvutil/DoubleToInt.h"
#include "hvutil/Elements.h"
#include "hvutil/PeriodicTableData.h"
#include "hvutil/TextUtil.h"

namespace hv {

// ---- Start-up objects -------------------------------------------------------------------------

namespace {

hvPeriodicTable sPeriodicTable;

// The null name ends the list, not the code 0, which BLACK uses. Codes may repeat: 0xC0C0C0 has
// three names, and GetName answers with the first, GREY.
const hvCodeNamesMap<unsigned long>::Row kColorRows[] = {
    {0x0000FF, "RED"},          {0x00FF00, "GREEN"},
    {0xFF0000, "BLUE"},         {0x000000, "BLACK"},
    {0xFFFFFF, "WHITE"},        {0x7F7F7F, "DARK_GREY"},
    {0xC0C0C0, "GREY"},         {0xFF00FF, "MAGENTA"},
    {0x00FFFF, "YELLOW"},       {0xFFFF00, "CYAN"},
    {0x7F007F, "PURPLE"},       {0xC0C0C0, "DIALOG_COLOR"},
    {0x007FFF, "ORANGE"},       {0x00FF7F, "LIME"},
    {0x7F0000, "DARK_BLUE"},    {0xFF7F00, "LIGHT_BLUE"},
    {0x007F7F, "BROWN_YELLOW"}, {0x80FFFF, "LIGHT_YELLOW"},
    {0x00007F, "BROWN"},        {0xC0C0C0, "GRAY"},
    {0xBA7888, "Undef"},        {0, nullptr},
};

const std::string& UnknownSymbol() {
    static const std::string text = "?";
    return text;
}

const std::vector<std::int32_t>& EmptyValences() {
    static const std::vector<std::int32_t> list;
    return list;
}

// Gives GetElementByIndex something to refer to for an index beyond the table, so its callers need
// no null check.
const hvElement& EmptyRecord() {
    static const hvElement record;
    return record;
}

} // namespace

// The address is fixed before start-up code runs, but the table behind it is constructed in this
// unit's turn; start-up code of other units must not count on it.
hvPeriodicTable* gPeriodicTable = &sPeriodicTable;
const hvCodeNamesMap<unsigned long> gColorNames("Colors", kColorRows, true);

// ---- hvIsotope / hvElement --------------------------------------------------------------------

hvIsotope::hvIsotope(double mass, double abund, const char* mark)
    : exactMass(mass), abundance(abund), massNumber(DoubleToIntX86(std::floor(mass + 0.5))) {
    if (mark && *mark) m_mark = mark;
}

// A charged atom borrows the valences of the element with the same number of electrons: number 7
// with charge +1 looks up 6, with charge -1 it looks up 8. An element without valences of its own
// returns its empty list whatever the charge.
const std::vector<std::int32_t>& hvElement::GetValences(const hvElement* record, int charge) {
    if (!record) return EmptyValences();
    if (charge == 0 || record->valences.empty()) return record->valences;
    // Worked out in 64 bits, so that an extreme charge cannot overflow before the range test.
    const std::int64_t other = static_cast<std::int64_t>(record->number) - charge;
    if (other <= 0 || other > INT32_MAX || !gPeriodicTable->HasElementData(static_cast<std::int32_t>(other)))
        return EmptyValences();
    return gPeriodicTable->GetElementByIndex(static_cast<std::uint32_t>(other)).valences;
}

const hvIsotope* hvElement::GetMostAbundantIsotope(const hvElement* record) {
    if (!record || record->isotopes.empty()) return nullptr;
    const hvIsotope* best = &record->isotopes.front();
    // The strict comparison lets the first of equally abundant isotopes win.
    for (const hvIsotope& iso : record->isotopes)
        if (iso.abundance > best->abundance) best = &iso;
    return best;
}

double hvElement::GetMainIsotopeMass(const hvElement* record) {
    if (!record) return 0.0;
    const hvIsotope* main = GetMostAbundantIsotope(record);
    // An element listed without isotopes falls back to its tabulated mass.
    return main ? main->exactMass : record->mass.GetValue();
}

// ---- Line reading -----------------------------------------------------------------------------

namespace {

bool IsFieldSpace(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// Reads the fields of one line the way stream extraction does: each read skips blanks and tabs
// first; a number ends where its characters end. After the first failed read every later read fails.
class FieldReader {
public:
    explicit FieldReader(std::string_view line) : m_rest(line) {}

    // On failure `out` keeps what it held, which lets ParseTable preset its defaults; the same
    // holds for Number.
    bool Word(std::string& out) {
        if (!SkipSpace()) return false;
        std::size_t n = 0;
        while (n < m_rest.size() && !IsFieldSpace(m_rest[n]))
            ++n;
        out.assign(m_rest.substr(0, n));
        m_rest.remove_prefix(n);
        return true;
    }

    template <class T> bool Number(T& out) {
        if (!SkipSpace()) return false;
        T value{};
        // Only the characters of the number are consumed, so "12ab" gives 12 and leaves "ab" for
        // the next read.
        const std::size_t used = ScanNumber(m_rest, value);
        if (used == 0) return Fail();
        out = value;
        m_rest.remove_prefix(used);
        return true;
    }

    // Whatever is left of the line, blanks and tabs trimmed; empty after a failed read.
    std::string Rest() const {
        if (m_failed) return std::string();
        std::string_view r = m_rest;
        while (!r.empty() && (r.front() == ' ' || r.front() == '\t'))
            r.remove_prefix(1);
        while (!r.empty() && (r.back() == ' ' || r.back() == '\t'))
            r.remove_suffix(1);
        return std::string(r);
    }

private:
    bool SkipSpace() {
        if (m_failed) return false;
        while (!m_rest.empty() && IsFieldSpace(m_rest.front()))
            m_rest.remove_prefix(1);
        // Reaching the end of the line counts as a failed read and blocks all later ones.
        return m_rest.empty() ? Fail() : true;
    }
    bool Fail() {
        m_failed = true;
        return false;
    }

    std::string_view m_rest;
    bool m_failed = false;
};

hvRealNum Exact(double value) {
    return hvRealNum(value, 0.0);
}

} // namespace

// ---- hvPeriodicTable --------------------------------------------------------------------------

hvPeriodicTable::hvPeriodicTable() {
    m_elements.reserve(115);
}

hvPeriodicTable::~hvPeriodicTable() {
    Clear();
}

void hvPeriodicTable::LoadBuiltInTable() {
    std::string error;
    ParseTable(detail::BuiltInElementText(), error);
}

void hvPeriodicTable::EnsureLoaded() {
    // Any record with a symbol counts as loaded, so a table filled by ParseTable is kept; after
    // Clear the next call loads the built-in text again.
    if (!HasElementRecords()) LoadBuiltInTable();
}

// Adds to whatever the table holds. It stops at the first bad line, which it copies to `error`;
// rows read before that line stay in the table. Isotope rows belong to the last element row above
// them, tracked in `current`, so the order of the lines matters.
bool hvPeriodicTable::ParseTable(std::string_view text, std::string& error) {
    std::uint32_t current = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // One line; CR LF, LF CR and LF CR LF each end it once.
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end;
        if (pos < text.size()) {
            const char first = text[pos++];
            if (first == '\r') {
                if (pos < text.size() && text[pos] == '\n') ++pos;
            } else if (pos < text.size() && text[pos] == '\r') {
                ++pos;
                if (pos < text.size() && text[pos] == '\n') ++pos;
            }
        }
        if (line.empty() || line.front() == '#') continue;

        try {
            FieldReader in(line);
            const char lead = line.front();
            // A capital letter or "*" opens an element row; a line with any other first character,
            // a blank included, is read as an isotope row.
            if ((lead >= 'A' && lead <= 'Z') || lead == '*') {
                hvElement rec;
                std::int64_t number = 0;
                double mass = 0.0, ionization = 0.0, electronegativity = 0.0, melting = 0.0, boiling = 0.0,
                       density = 0.0, radius = 0.0;
                std::string valenceWord;
                // The results of the reads are not tested: a row that ends early leaves the
                // remaining fields at their presets. A field that is no number where one is due
                // does the same to everything after it. The field order here is the format of the
                // row.
                in.Word(rec.symbol);
                in.Number(number);
                in.Number(mass);
                in.Word(valenceWord);
                in.Word(rec.name);
                in.Number(ionization);
                in.Number(electronegativity);
                in.Number(melting);
                in.Number(boiling);
                in.Number(density);
                in.Number(radius);
                rec.discovery = in.Rest();
                // A missing or unreadable number is still 0 here and is turned down too.
                if (number < 1 || number > kMaxElementNumber) {
                    error.assign(line);
                    return false;
                }
                // Blanks separate the fields, so a symbol containing one is written with "_"; the
                // index holds the form with the blank.
                std::replace(rec.symbol.begin(), rec.symbol.end(), '_', ' ');
                rec.number = static_cast<std::int32_t>(number);
                rec.mass = Exact(mass);
                // The first character of the word is passed over, and each digit after it is one
                // valence. A word "x426" gives the default 4 and the sorted list 2, 4, 6.
                for (std::size_t i = 1; i < valenceWord.size(); ++i)
                    if (valenceWord[i] >= '0' && valenceWord[i] <= '9')
                        rec.valences.push_back(valenceWord[i] - '0');
                // Must come before the sort, as the default is the valence written first, not the
                // smallest.
                rec.defaultValence = rec.valences.empty() ? 0 : rec.valences.front();
                // GetValence searches this list by halving and needs it ascending.
                std::sort(rec.valences.begin(), rec.valences.end());
                rec.ionization = Exact(ionization);
                rec.electronegativity = Exact(electronegativity);
                rec.meltingPoint = Exact(melting);
                rec.boilingPoint = Exact(boiling);
                rec.density = Exact(density);
                rec.radius = DoubleToIntX86(radius);
                current = static_cast<std::uint32_t>(number);
                SetElement(current, rec);
            } else {
                double mass = 0.0, abundance = 0.0;
                std::string mark;
                in.Number(mass);
                in.Number(abundance);
                in.Word(mark);
                // Turns down an isotope row before any element row; the negated comparison also
                // catches a NaN mass.
                if (current == 0 || !(mass > 0.0)) {
                    error.assign(line);
                    return false;
                }
                // The index is in range because SetElement enlarged the vector when `current` was
                // set.
                hvElement& owner = m_elements[current];
                owner.isotopes.emplace_back(mass, abundance, mark.c_str());
                if (!mark.empty()) {
                    // The copy keeps the owner's atomic number and valences, so looking up the
                    // mark leads to the same element; symbol, mass and mass number become the
                    // isotope's own.
                    hvElement iso = owner;
                    iso.symbol = mark;
                    iso.mass = Exact(mass);
                    // The field has 16 bits, so the rounded mass is clamped rather than wrapped.
                    iso.massNumber = static_cast<std::int16_t>(
                        std::clamp<std::int32_t>(owner.isotopes.back().massNumber, INT16_MIN, INT16_MAX));
                    iso.isotopes.push_back(owner.isotopes.back());
                    m_isotopeSymbols.push_back(std::move(iso));
                    // Stores the one-based position, negated: the first isotope record gets -1,
                    // the third -3. It must follow the push_back, whose new size it uses. A mark
                    // already in the index is redirected to the new record.
                    m_index[mark] = -static_cast<std::int32_t>(m_isotopeSymbols.size());
                }
            }
        } catch (const std::exception&) {
            error.assign(line);
            return false;
        }
    }
    return true;
}

void hvPeriodicTable::SetElement(std::uint32_t number, const hvElement& record) {
    if (number > kMaxElementNumber) return;
    // Numbers skipped over become blank records, recognised elsewhere by their empty symbol.
    if (m_elements.size() <= number) m_elements.resize(number + 1);
    hvElement& slot = m_elements[number];
    // When a number is given a new symbol, the old one leaves the index, but only if it still
    // leads to this number; another record may have taken it over since.
    if (!slot.symbol.empty()) {
        auto it = m_index.find(slot.symbol);
        if (it != m_index.end() && it->second == static_cast<std::int32_t>(number)) m_index.erase(it);
    }
    slot = record;
    m_index[record.symbol] = static_cast<std::int32_t>(number);
}

void hvPeriodicTable::Clear() {
    m_elements.clear();
    m_isotopeSymbols.clear();
    m_index.clear();
}

bool hvPeriodicTable::HasElementData(std::int32_t number) const {
    // Being inside the vector is not enough, since gaps between loaded numbers, and slot 0, hold
    // records without a symbol.
    return number > 0 && static_cast<std::size_t>(number) < m_elements.size() &&
           !m_elements[number].symbol.empty();
}

bool hvPeriodicTable::HasElementRecords() const {
    return std::any_of(m_elements.begin(), m_elements.end(),
                       [](const hvElement& e) { return !e.symbol.empty(); });
}

const hvElement& hvPeriodicTable::GetElementByIndex(std::uint32_t index) const {
    // A gap inside the vector returns its own blank record, so callers that must tell it from an
    // element ask HasElementData.
    return index < m_elements.size() ? m_elements[index] : EmptyRecord();
}

const std::string& hvPeriodicTable::GetSymbol(std::uint32_t number) const {
    // The bound is tested first, so that the cast to a signed number cannot turn a huge value
    // negative.
    if (number > INT32_MAX || !HasElementData(static_cast<std::int32_t>(number))) return UnknownSymbol();
    return m_elements[number].symbol;
}

hvRealNum hvPeriodicTable::GetMass(std::uint32_t number) const {
    if (number > INT32_MAX || !HasElementData(static_cast<std::int32_t>(number))) return hvRealNum(0.0, 0.0);
    return m_elements[number].mass;
}

const hvElement* hvPeriodicTable::RecordOfIndexValue(std::int32_t value) const {
    // Positive values index m_elements directly; -1 means position 0 of m_isotopeSymbols and -3
    // position 2. The value 0 gives position -1 and so null.
    if (value > 0) return static_cast<std::size_t>(value) < m_elements.size() ? &m_elements[value] : nullptr;
    const std::int64_t pos = -static_cast<std::int64_t>(value) - 1;
    if (pos < 0 || static_cast<std::uint64_t>(pos) >= m_isotopeSymbols.size()) return nullptr;
    return &m_isotopeSymbols[static_cast<std::size_t>(pos)];
}

std::int32_t hvPeriodicTable::GetAtomicNumber(std::string_view symbol) const {
    auto it = m_index.find(symbol);
    if (it == m_index.end()) return 0;
    if (it->second > 0) return it->second;
    const hvElement* rec = RecordOfIndexValue(it->second);
    // An isotope's mark answers with the atomic number of its element.
    return rec ? rec->number : 0;
}

// Takes the whole text as a symbol if it is one, otherwise the longest symbol that the text begins
// with: with "C" and "Cl" in the index, "Clx" gives the record of "Cl". Null when nothing fits.
const hvElement* hvPeriodicTable::FindElement(std::string_view text) const {
    if (text.empty()) return nullptr;
    auto exact = m_index.find(text);
    if (exact != m_index.end()) return RecordOfIndexValue(exact->second);
    const hvElement* best = nullptr;
    std::size_t bestLength = 0;
    // Keys are sorted, so those sharing the first character lie together; the scan starts at the
    // one-character key and ends when that character changes.
    for (auto it = m_index.lower_bound(text.substr(0, 1));
         it != m_index.end() && !it->first.empty() && it->first.front() == text.front(); ++it) {
        const std::string& key = it->first;
        if (key.size() > bestLength && text.size() >= key.size() && text.compare(0, key.size(), key) == 0) {
            if (const hvElement* rec = RecordOfIndexValue(it->second)) {
                best = rec;
                bestLength = key.size();
            }
        }
    }
    return best;
}

std::int32_t hvPeriodicTable::LookupSymbol(std::string_view text, std::size_t* matchedLength,
                                           bool allowIsotopes) const {
    const hvElement* rec = FindElement(text);
    // Set from the match even when the isotope is then refused, so a result of 0 can come with a
    // length above 0.
    if (matchedLength) *matchedLength = rec ? rec->symbol.size() : 0;
    // ParseTable gives a mass number only to isotope records, so 0 marks a plain element.
    if (rec && (allowIsotopes || rec->massNumber == 0)) return rec->number;
    return 0;
}

std::int32_t hvPeriodicTable::GetValence(std::uint32_t number, std::int32_t minimum) const {
    if (number == 0 || number > INT32_MAX || !HasElementData(static_cast<std::int32_t>(number))) return 0;
    // With no minimum asked, metals report no valence even where the table lists some.
    if (minimum == 0 && IsMetalElement(static_cast<std::int32_t>(number))) return 0;
    const std::vector<std::int32_t>& list = m_elements[number].valences;
    // Picks the smallest listed valence that reaches the minimum, or the largest when none does:
    // from 2, 4, 6 a minimum of 3 gives 4 and a minimum of 7 gives 6.
    auto it = std::lower_bound(list.begin(), list.end(), minimum);
    if (it != list.end()) return *it;
    return list.empty() ? 0 : list.back();
}

// ---- Default valences -------------------------------------------------------------------------

std::int32_t DefaultValence(std::int32_t number) {
    // Fixed values, independent of the loaded table and of a record's defaultValence. Entry 0 is
    // filler, so the atomic number is the index: 6 gives 4 and 26 gives 8.
    static constexpr std::int8_t kTable[104] = {
        0,                              // 0
        1, 0, 1, 2, 3, 4,  3, 2,  1, 0, // 1-10
        1, 2, 3, 4, 5, 6,  1, 0,  1, 2, // 11-20
        3, 4, 5, 6, 7, 8,  9, 10, 2, 2, // 21-30
        3, 4, 5, 2, 1, 0,  1, 2,  3, 4, // 31-40
        5, 6, 7, 8, 9, 10, 1, 2,  3, 4, // 41-50
        3, 2, 1, 0, 1, 2,  3, 0,  0, 0, // 51-60
        0, 0, 0, 0, 0, 0,  0, 0,  0, 0, // 61-70
        0, 0, 5, 6, 7, 4,  3, 4,  1, 2, // 71-80
        3, 4, 3, 2, 1, 0,  1, 2,  3, 4, // 81-90
        5, 6, 0, 0, 0, 0,  0, 0,  0, 0, // 91-100
        0, 0, 0,                        // 101-103
    };
    // Numbers outside 1 to 103 have no entry and give 0, the same answer as the zeros within the
    // table.
    return number > 0 && number <= 103 ? kTable[number] : 0;
}

} // namespace hv
