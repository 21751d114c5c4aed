// Pseudo elements 220 to 245 (query atoms, isotope atoms, superatoms, annotations, attachment points)
// on top of the element table; every other number or symbol goes to hv::gPeriodicTable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class hvPseudoElementTable {
public:
    static constexpr std::uint32_t kFirst = 220;
    static constexpr std::uint32_t kLast = 245;
    static constexpr std::uint32_t kCount = kLast - kFirst + 1;
    // Numbers of this band are reserved: their valence is 0.
    static constexpr std::uint32_t kReservedFirst = 128;
    static constexpr std::uint32_t kReservedLast = 218;
    // The first numbers of the band name amino-acid residues ("Gly" 128 to "Hyp" 151).
    static constexpr std::uint32_t kResidueCount = 24;

    hvPseudoElementTable(); // fills the 26 rows

    // Stores one row; a null name stores the symbol as the name. Numbers outside 220-245 are ignored.
    void SetEntry(std::int32_t valence, std::uint32_t number, const char* symbol, const char* name);

    const std::string& GetSymbol(std::uint32_t number) const;
    const std::string& GetName(std::uint32_t number) const; // "" outside 220-245
    std::int32_t GetNumber(std::string_view symbol) const;
    std::int32_t GetValence(std::uint32_t number, std::int32_t minimum) const;
    bool IsKnownNumber(std::uint32_t number) const;

    static bool IsPseudoNumber(std::uint32_t number) { return number >= kFirst && number <= kLast; }
    static bool IsResidueNumber(std::uint32_t number) {
        return number >= kReservedFirst && number < kReservedFirst + kResidueCount;
    }

private:
    std::string m_symbols[kCount];
    std::string m_names[kCount];
    std::int32_t m_valences[kCount] = {};
    std::string m_residues[kResidueCount];
};
