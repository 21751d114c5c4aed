/*
 * Maps between numbers and symbols for pseudo elements and amino-acid residues, and hands whatever
 * it does not hold to the global element table. The constructor fills fixed arrays indexed by the
 * number minus the start of its band, and the lookups by number reverse that offset. Symbol lookup
 * scans the same arrays linearly, so the position of a row decides its number. The fallback paths
 * dereference hv::gPeriodicTable, which must therefore be set before they are used.
 */
#include "hvutil/PseudoElementTable.h"

#include "hvutil/PeriodicTable.h"

hvPseudoElementTable::hvPseudoElementTable() {
    struct Row {
        std::int32_t valence;
        const char* symbol;
        const char* name;
    };
    // Row order is the numbering: "A" at index 0 becomes 220, "D" at index 5 becomes 225 and "Cus"
    // at index 25 becomes 245. Inserting or moving a row renumbers the ones after it.
    static const Row kRows[kCount] = {
        {1, "A", "Any non-H"},
        {1, "L", "List"},
        {1, "X", "Halogen"},
        {1, "Q", "Heteroatom"},
        {1, "M", "Metal"},
        {1, "D", "Deuterium"},
        {1, "T", "Tritium"},
        {0, "Neu", "Neutron"},
        {0, "Su", "Superatom"},
        {0, "R", "Any atom or H"},
        {0, "Del", "Delrep"},
        {0, "SubX", "Substit"},
        {0, "Txt", "Text annotation"},
        {0, "Var", "Var attach grp"},
        {0, "[*]", "Cutoff"},
        {1, "Alk", "Alkyl"},
        {1, "Alp", "Aliphatic"},
        {1, "Ar", "Aryl"},
        {1, "EWG", "El-withdr"},
        {1, "EDG", "El-donat"},
        {0, "[#]", "Geom"},
        {0, "HAcc", "H-acceptor"},
        {0, "HDon", "H-donor"},
        {0, "Icp", "ConnectionTableClip"},
        {0, "[@]", "StaticBlob"},
        {0, "Cus", "Match Custom elm"},
    };
    for (std::uint32_t i = 0; i < kCount; ++i)
        SetEntry(kRows[i].valence, kFirst + i, kRows[i].symbol, kRows[i].name);
    // The amino acids in the order of the formula's residue table; the protein analyser's side-chain
    // links (Ser 133, Lys 139, Arg 142, Cys 147, Pro 150) follow this numbering.
    static const char* const kResidues[kResidueCount] = {
        "Gly", "Ala", "Val", "Leu", "Ile", "Ser", "Thr", "Asp", "Asn", "Glu", "Gln", "Lys",
        "Hyl", "His", "Arg", "Phe", "Tyr", "Trp", "Thy", "Cys", "Cst", "Met", "Pro", "Hyp",
    };
    for (std::uint32_t i = 0; i < kResidueCount; ++i)
        m_residues[i] = kResidues[i];
}

void hvPseudoElementTable::SetEntry(std::int32_t valence, std::uint32_t number, const char* symbol,
                                    const char* name) {
    // Must precede the subtraction, which is unsigned and would wrap to a huge index for numbers
    // below 220.
    if (!IsPseudoNumber(number)) return;
    const std::uint32_t i = number - kFirst;
    m_symbols[i] = symbol ? symbol : "";
    // The symbol is stored first because a null name copies it from the array.
    m_names[i] = name ? name : m_symbols[i];
    m_valences[i] = valence;
}

const std::string& hvPseudoElementTable::GetSymbol(std::uint32_t number) const {
    if (IsPseudoNumber(number)) return m_symbols[number - kFirst];
    // Only 128 to 151 have residue symbols; the rest of the reserved band, such as 152, falls
    // through to the element table.
    if (IsResidueNumber(number)) return m_residues[number - kReservedFirst];
    return hv::gPeriodicTable->GetSymbol(number);
}

const std::string& hvPseudoElementTable::GetName(std::uint32_t number) const {
    // Static, so the returned reference stays valid after the call.
    static const std::string none;
    return IsPseudoNumber(number) ? m_names[number - kFirst] : none;
}

std::int32_t hvPseudoElementTable::GetNumber(std::string_view symbol) const {
    // Every atom of a read molecule comes through here: entries of another length or first byte are passed
    // over before the whole texts are compared.
    auto same = [&](const std::string& entry) {
        return entry.size() == symbol.size() && (symbol.empty() || entry[0] == symbol[0]) && entry == symbol;
    };
    // The search order settles clashes: a pseudo symbol wins over a residue, and both win over an
    // element with the same symbol.
    for (std::uint32_t i = 0; i < kCount; ++i)
        if (same(m_symbols[i])) return static_cast<std::int32_t>(kFirst + i);
    for (std::uint32_t i = 0; i < kResidueCount; ++i)
        if (same(m_residues[i])) return static_cast<std::int32_t>(kReservedFirst + i);
    return hv::gPeriodicTable->GetAtomicNumber(symbol);
}

std::int32_t hvPseudoElementTable::GetValence(std::uint32_t number, std::int32_t minimum) const {
    // Covers the whole reserved band, residues included, so `minimum` has no effect here or for
    // pseudo elements.
    if (number >= kReservedFirst && number <= kReservedLast) return 0;
    if (IsPseudoNumber(number)) return m_valences[number - kFirst];
    return hv::gPeriodicTable->GetValence(number, minimum);
}

bool hvPseudoElementTable::IsKnownNumber(std::uint32_t number) const {
    if (IsPseudoNumber(number) || IsResidueNumber(number)) return true;
    // The range test comes first so that the cast cannot turn a large number negative.
    return number <= INT32_MAX && hv::gPeriodicTable->HasElementData(static_cast<std::int32_t>(number));
}
