// The element table of the whole system: symbols, names, standard masses, usual valences, isotopes
// and a few physical constants for the elements 1 to 111, filled once per process from the built-in
// element text and read-only afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hvutil/RealNum.h"

namespace hv {

// One isotope of an element.
class hvIsotope {
public:
    // An empty mark counts as no mark. The mass number is floor(exactMass + 0.5).
    hvIsotope(double exactMass, double abundance, const char* mark = nullptr);

    const char* GetMark() const { return m_mark ? m_mark->c_str() : nullptr; } // null when none

    double exactMass; // daltons
    double abundance; // natural abundance in percent
    std::int32_t massNumber;

private:
    std::optional<std::string> m_mark; // never present and empty
};

// One element record (or an isotope-symbol record such as "D"). Records are values.
class hvElement {
public:
    hvRealNum mass{0.0};                // standard atomic mass; for an isotope symbol its exact mass
    std::vector<hvIsotope> isotopes;    // in the order of the text
    std::int32_t number = 0;            // atomic number
    std::int16_t massNumber = 0;        // 0 for an element; the mass number of an isotope symbol
    std::string symbol;                 // empty for a slot without data
    std::vector<std::int32_t> valences; // sorted ascending
    std::int32_t defaultValence = 0;    // the first valence written in the text
    std::string name;
    hvRealNum density{0.0};           // g/cm3
    hvRealNum meltingPoint{0.0};      // degrees Celsius
    hvRealNum boilingPoint{0.0};      // degrees Celsius
    hvRealNum ionization{0.0};        // first ionisation energy, kJ/mol
    hvRealNum electronegativity{0.0}; // Pauling
    std::int32_t radius = 0;          // pm
    std::string discovery;

    // The valences of the element with the same electron count as an ion of `record` with `charge`
    // (the record's own list for charge 0 or when that list is empty); an empty list for a null record
    // or an element without data.
    static const std::vector<std::int32_t>& GetValences(const hvElement* record, int charge);
    // The isotope with the greatest abundance (the first of equals); null for none.
    static const hvIsotope* GetMostAbundantIsotope(const hvElement* record);
    // The exact mass of the most abundant isotope; the standard mass when the record lists no isotopes
    // (0 for a null record).
    static double GetMainIsotopeMass(const hvElement* record);
};

class hvPeriodicTable {
public:
    // Element numbers above this are refused by ParseTable and ignored by SetElement.
    static constexpr std::uint32_t kMaxElementNumber = 999;

    hvPeriodicTable();
    hvPeriodicTable(const hvPeriodicTable&) = delete;
    hvPeriodicTable& operator=(const hvPeriodicTable&) = delete;
    virtual ~hvPeriodicTable();

    // Parses the built-in element text into this table (the result is ignored: the text is known good).
    void LoadBuiltInTable();
    // Loads the built-in table when the table holds no element records.
    void EnsureLoaded();

    // Reads element and isotope lines. False at the first bad line, whose text goes to `error`;
    // records stored before it stay.
    bool ParseTable(std::string_view text, std::string& error);

    void SetElement(std::uint32_t number, const hvElement& record);
    void Clear();

    bool HasElementData(std::int32_t number) const;
    // True when at least one element record holds data.
    bool HasElementRecords() const;
    // The record at `index`; an index at or past the table size gives an empty record.
    const hvElement& GetElementByIndex(std::uint32_t index) const;
    std::size_t GetTableSize() const { return m_elements.size(); }
    std::size_t GetIsotopeSymbolCount() const { return m_isotopeSymbols.size(); }
    std::size_t GetSymbolIndexSize() const { return m_index.size(); }

    // "?" for a number without data.
    const std::string& GetSymbol(std::uint32_t number) const;
    // A copy of the mass; 0 (uncertainty 0, no text) for a number without data.
    hvRealNum GetMass(std::uint32_t number) const;
    // Exact look-up: the element number of an element or isotope symbol, else 0.
    std::int32_t GetAtomicNumber(std::string_view symbol) const;
    // The record of the symbol equal to the text, else of the longest symbol the text begins with
    // (case-sensitive); null when none fits.
    const hvElement* FindElement(std::string_view text) const;
    // FindElement; `matchedLength` receives the symbol's length (0 when none). The element number, or
    // 0 when nothing fits or the match is an isotope symbol and those are not allowed.
    std::int32_t LookupSymbol(std::string_view text, std::size_t* matchedLength = nullptr,
                              bool allowIsotopes = false) const;
    // 0 without data, and for a metal when `minimum` is 0; else the first valence not below `minimum`,
    // or the largest one (0 for an empty list).
    std::int32_t GetValence(std::uint32_t number, std::int32_t minimum) const;

private:
    const hvElement* RecordOfIndexValue(std::int32_t value) const;

    std::vector<hvElement> m_elements;       // by element number; slot 0 stays empty
    std::vector<hvElement> m_isotopeSymbols; // "D", "T"
    // Element symbol -> number (> 0); isotope symbol -> -(position in m_isotopeSymbols + 1).
    std::map<std::string, std::int32_t, std::less<>> m_index;
};

// The one table of the process; constructed empty at load, filled by LoadBuiltInTable.
extern hvPeriodicTable* gPeriodicTable;

// The default valence of an element (1 to 103), 0 for every other number.
std::int32_t DefaultValence(std::int32_t number);

} // namespace hv
