// The force-field table reader over arbitrary text, read into each kind of table: the atom-type table (its
// names resolved after the last row), the element table and the keyed parameter tables; every lookup
// answers from rows that were read whole.
#include <cstdint>
#include <sstream>
#include <string>

#include "parameters/ParameterSet.h"

namespace {

template <class Table, class Check> void ReadInto(const std::string& text, Check&& check) {
    Table table("(fuzz)");
    std::istringstream in(text);
    int rows = 0;
    // A document without columns leaves the table unloaded; a lookup would then go to the file.
    if (!table.ReadDocument(in, rows) || !table.IsLoaded()) return;
    check(table, rows);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ReadInto<CqvTblAtomType>(text, [](CqvTblAtomType& table, int rows) {
        if (static_cast<int>(table.GetEntries().size()) != rows) __builtin_trap();
        for (const AtomTypeEntry* e : table.GetEntries()) {
            if (e->RectificationType && !table.HoldsEntry(e->RectificationType)) __builtin_trap();
            if (e->BoundToType && !table.HoldsEntry(e->BoundToType)) __builtin_trap();
            e->GetIdealBondAngle();
            e->GetNumLigands();
            table.FindByName(e->Name);
        }
    });
    ReadInto<CqvTblElement>(text, [](CqvTblElement& table, int rows) {
        if (table.GetRowCount() != rows) __builtin_trap();
        for (int i = 0; i < rows; ++i)
            if (!table.FindBySymbol(table.GetEntry(i)->Symbol)) __builtin_trap();
    });
    ReadInto<CqvTblBondStretch>(text, [](CqvTblBondStretch& table, int) { table.FindParameters(1, 5); });
    ReadInto<CqvTblAngleBend>(text, [](CqvTblAngleBend& table, int) { table.FindParameters(5, 1, 2); });
    ReadInto<CqvTblTorsional>(text, [](CqvTblTorsional& table, int) { table.GetRows(); });
    ReadInto<CqvTblOutofplane>(text, [](CqvTblOutofplane& table, int) { table.GetRows(); });
    ReadInto<CqvTblMM2Constants>(text, [](CqvTblMM2Constants& table, int) { table.GetRows(); });
    return 0;
}
