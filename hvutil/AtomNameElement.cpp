#include "hvutil/AtomNameElement.h"

#include <algorithm>
#include <string>

#include "hvutil/PeriodicTable.h"

namespace hv {
namespace {

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

int NumberOfSymbol(std::string_view symbol) {
    gPeriodicTable->EnsureLoaded();
    return gPeriodicTable->GetAtomicNumber(symbol);
}

// The element of one letter in either case ("D", deuterium, is hydrogen); 0 for anything else.
int OneLetter(char c) {
    if (!IsLetter(c)) return 0;
    if (Upper(c) == 'D') return 1;
    const char symbol[] = {Upper(c)};
    return NumberOfSymbol(std::string_view(symbol, 1));
}

// The element of two letters in either case; 0 when they name none.
int TwoLetters(char first, char second) {
    if (!IsLetter(first) || !IsLetter(second)) return 0;
    const char symbol[] = {Upper(first), Lower(second)};
    return NumberOfSymbol(std::string_view(symbol, 2));
}

// Residues whose old atom names put a letter of the residue's part (adenine, nicotinamide) in column 13,
// before the element: their element always stands in column 14.
bool IsColumn14Residue(std::string_view residue) {
    static constexpr std::string_view kResidues[] = {"ADR", "COA", "FAD", "GPG", "NAD", "NAL", "NDP"};
    return std::find(std::begin(kResidues), std::end(kResidues), residue) != std::end(kResidues);
}

// The ambiguous atoms of old files (" AD1" of asparagine, " AE2" of glutamine: oxygen or nitrogen, the file
// did not tell), read as the side chains hold them; 0 for any other atom.
int AmbiguousAtom(std::string_view name, std::string_view residue) {
    const bool d12 = name == " AD1" || name == " AD2";
    const bool e12 = name == " AE1" || name == " AE2";
    if ((residue == "ASP" && d12) || (residue == "GLU" && e12)) return 8;
    if (((residue == "ASN" || residue == "ASX") && d12) || ((residue == "GLN" || residue == "GLX") && e12))
        return name[3] == '1' ? 8 : 7;
    return 0;
}

// Two letters that an unaligned name also uses for a one-letter element at a side-chain or phosphate
// position (C-alpha, N-delta, P-beta, S-gamma, ...), and every pair that begins a hydrogen's name.
bool IsPositionPair(char first, char second) {
    static constexpr std::string_view kPairs[] = {"CA", "CD", "CE", "NA", "NB", "ND",
                                                  "NE", "PA", "PB", "PD", "SB", "SG"};
    const char pair[] = {Upper(first), Upper(second)};
    return pair[0] == 'H' ||
           std::find(std::begin(kPairs), std::end(kPairs), std::string_view(pair, 2)) != std::end(kPairs);
}

} // namespace

int ElementOfAtomRecord(std::string_view elementColumns, std::string_view name, std::string_view residue) {
    const std::string_view element = Trimmed(elementColumns);
    if (element.size() == 1)
        if (const int z = OneLetter(element[0])) return z;
    if (element.size() == 2)
        if (const int z = TwoLetters(element[0], element[1])) return z;

    std::string columns(name.substr(0, std::min<std::size_t>(name.size(), 4)));
    columns.resize(4, ' ');
    const char c13 = columns[0], c14 = columns[1], c15 = columns[2], c16 = columns[3];
    const std::string_view res = Trimmed(residue);
    // Old files name calcium's residue CAL.
    if (res == "CAL" || columns == " CAL") return 20;
    if (IsColumn14Residue(res)) return OneLetter(c14);
    if (const int z = AmbiguousAtom(columns, res)) return z;
    if (!IsLetter(c13)) {
        // The name starts in column 14 (a digit before it is the old place of a hydrogen's number): one
        // letter, or two where column 14 alone is no element (" ZN ").
        if (const int z = OneLetter(c14)) return z;
        return TwoLetters(c14, c15);
    }
    // Four-character names beginning with H are hydrogens ("HG21"): no such name is a metal's.
    if ((Upper(c13) == 'H' || Upper(c13) == 'D') && c16 != ' ') return 1;
    if (!IsLetter(c14)) return OneLetter(c13);
    if (const int z = TwoLetters(c13, c14)) return z;
    return OneLetter(c13);
}

int ElementOfUnalignedAtomName(std::string_view name, std::string_view residue) {
    const std::string_view trimmed = Trimmed(name);
    const std::string_view res = Trimmed(residue);
    if (trimmed.size() >= 2 && IsLetter(trimmed[1])) {
        const bool digitsAfter =
            std::all_of(trimmed.begin() + 2, trimmed.end(), [](char c) { return IsDigit(c); });
        if (trimmed == res || (digitsAfter && !IsPositionPair(trimmed[0], trimmed[1])))
            if (const int z = TwoLetters(trimmed[0], trimmed[1])) return z;
    }
    std::string columns = trimmed.size() >= 4 ? std::string(trimmed) : " " + std::string(trimmed);
    return ElementOfAtomRecord({}, columns, res);
}

} // namespace hv
