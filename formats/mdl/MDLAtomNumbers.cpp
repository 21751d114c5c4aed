/*
 * Translates between atom symbols and MDL numbers by searching a small table of special symbols
 * before the shared periodic table. Both directions use the same special table, so an entry added
 * there works both ways. EnsureLoaded has to precede the lookups in the periodic table.
 */
#include "formats/mdl/MDLAtomNumbers.h"

#include <cctype>
#include <iterator>

#include "hvutil/PeriodicTable.h"

namespace {
struct SpecialSymbol {
    std::int32_t number;
    const char* symbol;
};

constexpr SpecialSymbol kSpecial[] = {
    {104, "D"},   {105, "T"},   {106, "R"},   {107, "X"},   {108, "Gly"}, {109, "Ala"}, {110, "Val"},
    {111, "Leu"}, {112, "Ile"}, {113, "Ser"}, {114, "Thr"}, {115, "Asp"}, {116, "Asn"}, {117, "Glu"},
    {118, "Gln"}, {119, "Lys"}, {120, "Hyl"}, {121, "His"}, {122, "Arg"}, {123, "Phe"}, {124, "Tyr"},
    {125, "Trp"}, {126, "Thy"}, {127, "Cys"}, {128, "Cst"}, {129, "Met"}, {130, "Pro"}, {131, "Hyp"},
    {132, "H+"},  {133, "H2"},  {159, "Pol"}, {257, "Q"},   {258, "A"},
};
} // namespace

std::string AtomSymbolFromNumber(std::int32_t number) {
    for (const SpecialSymbol& entry : kSpecial)
        if (entry.number == number) return entry.symbol;
    // Tested before the cast, which would turn a negative number into a huge index. Numbers in the
    // gaps, such as 134, also end here.
    if (number < 0 || number > 103) return {};
    hv::gPeriodicTable->EnsureLoaded();
    return hv::gPeriodicTable->GetElementByIndex(static_cast<std::uint32_t>(number)).symbol;
}

std::int32_t AtomNumberFromSymbol(std::string_view symbol) {
    for (const SpecialSymbol& entry : kSpecial)
        if (symbol == entry.symbol) return entry.number;
    hv::gPeriodicTable->EnsureLoaded();
    return hv::gPeriodicTable->GetAtomicNumber(symbol);
}

std::string UsualAtomSymbol(const std::string& symbol) {
    hv::gPeriodicTable->EnsureLoaded();
    const hv::hvPeriodicTable& table = *hv::gPeriodicTable;
    // A symbol the element table knows is returned as it is; only unknown ones that start with a
    // letter are respelled, "BR" by way of "br" to "Br".
    if (symbol.empty() || table.GetAtomicNumber(symbol) != 0 ||
        !std::isalpha(static_cast<unsigned char>(symbol[0])))
        return symbol;
    std::string usual = symbol;
    for (char& c : usual)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    usual[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(usual[0])));
    return table.GetAtomicNumber(usual) != 0 ? usual : symbol;
}
