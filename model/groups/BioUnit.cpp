/*
 * Classifies residue names and hands out the backbone atoms a unit stores. Name lookup pads or
 * cuts the name to three characters, packs them into one integer and scans a table of such
 * integers built on first use. The nucleotide test never consults that table: it strips the name
 * down to a single base letter. The atom getters only read pointers given at construction.
 */
#include "model/groups/BioUnit.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "model/objects/Atom.h"

namespace {

// An entry's position is its type number, so the order must keep to the ranges in IsAminoAcidType
// and IsNucleotideType, with "UNK" at 43.
constexpr const char* kResidueTable[kResidueTableSize] = {
    "ALA", "GLY", "LEU", "SER", "VAL", "THR", "LYS", "ASP", "ILE", "ASN", // 0-9
    "GLU", "PRO", "ARG", "PHE", "GLN", "TYR", "HIS", "CYS", "MET", "TRP", // 10-19
    "ASX", "GLX", "PCA", "HYP",                                           // 20-23
    "  A", "  C", "  G", "  T", "  U", " +U", "  I", "1MA", "5MC", "OMC", // 24-33
    "1MG", "2MG", "M2G", "7MG", "OMG", " YG", "H2U", "5MU", "PSU",        // 34-42
    "UNK", "ACE", "FOR", "HOH", "DOD", "SO4", "PO4", "NAD", "COA",        // 43-51
};

char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Three characters as one number, upper case, for comparing names without regard to case.
std::uint32_t UpperKey(std::string_view code) {
    // Eight bits per character, first character highest: "ALA" gives 0x414C41. Three characters
    // fit in 32 bits, so equal keys mean equal names apart from case.
    std::uint32_t key = 0;
    for (char c : code)
        key = key << 8 | static_cast<unsigned char>(AsciiUpper(c));
    return key;
}

} // namespace

std::int32_t GetResidueTypeIndex(std::string_view name) {
    // The table's names as keys, made once; the first entry of a name wins.
    static const std::array<std::uint32_t, kResidueTableSize> keys = [] {
        std::array<std::uint32_t, kResidueTableSize> made{};
        for (std::int32_t i = 0; i < kResidueTableSize; ++i)
            made[static_cast<std::size_t>(i)] = UpperKey(kResidueTable[i]);
        return made;
    }();
    char padded[3] = {' ', ' ', ' '};
    const std::string_view given = name.substr(0, 3);
    // Right-aligned to match the table's blanks: "A" becomes "  A" and finds 24, while "DA"
    // becomes " DA", which has no entry and ends as 43.
    std::copy(given.begin(), given.end(), padded + (3 - given.size()));
    std::string_view code(padded, 3);
    if (code == "TPO")
        code = "THR";
    else if (code == "SEP")
        code = "SER";
    const std::uint32_t key = UpperKey(code);
    for (std::int32_t i = 0; i < kResidueTableSize; ++i)
        if (keys[static_cast<std::size_t>(i)] == key) return i;
    return kUnknownResidueType;
}

bool IsStandardNucleotideName(std::string_view name) {
    while (!name.empty() && name.front() == ' ')
        name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    if (!name.empty() && (name.back() == '5' || name.back() == '3')) name.remove_suffix(1);
    if (!name.empty() && AsciiUpper(name.front()) == 'D') name.remove_prefix(1);
    // "DA5" has shrunk to "A" by now. A lone "D" is empty and "DA53" is still "A5", so both are
    // refused.
    if (name.size() != 1) return false;
    const char base = AsciiUpper(name.front());
    return base == 'A' || base == 'C' || base == 'G' || base == 'T' || base == 'U';
}

void StringToUpper(std::string& text) {
    for (char& c : text)
        c = AsciiUpper(c);
}

// Nucleotide kinds such as kAtomP give null here. A known kind returns the stored pointer as it
// is, which may itself be null.
Atom* AminoAcidUnit::GetAtom(std::int32_t kind) const {
    switch (kind) {
    case kAtomN:
        return n;
    case kAtomCA:
        return ca;
    case kAtomC:
        return c;
    case kAtomO:
        return o;
    default:
        return nullptr;
    }
}

Atom* NucleicAcidUnit::GetAtom(std::int32_t kind) const {
    switch (kind) {
    case kAtomP:
        return p;
    case kAtomO5:
        return o5;
    case kAtomC5:
        return c5;
    case kAtomC4:
        return c4;
    default:
        return nullptr;
    }
}
