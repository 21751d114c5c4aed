/*
 * Looks up a format's atom type texts in a parameter table and writes what the matching rows say
 * into a record's columns. The base class reads the file, while the overrides here loosen its
 * rules for the header and the geometry cell. LoadTypes is the gate to the rows: Lookup and
 * TranslateAtomTypes call it themselves, and a table that cannot be read behaves as one without
 * types.
 */
#include "fileio/FilterAtomTypeTable.h"

#include <algorithm>

#include "hvutil/PeriodicTable.h"
#include "model/records/ModelFileRecord.h"
#include "parameters/ParameterSet.h"
#include "platform/IndexedStrings.h"

namespace {

bool KnownElement(const std::string& symbol) {
    if (FindElementRecord(symbol)) return true;
    if (!hv::gPeriodicTable) return false;
    hv::gPeriodicTable->EnsureLoaded();
    return hv::gPeriodicTable->GetAtomicNumber(symbol) > 0;
}

} // namespace

bool FilterAtomTypeTable::CheckHeader(const std::vector<std::string>& fileLabels) const {
    std::vector<std::string> names;
    GetColumnNames(names);
    for (const std::string& name : names) {
        // These two may be absent. Every other expected column must be present, in any order, and
        // extra columns in the file do no harm.
        if (name == "Text__" || name == "VDW") continue;
        if (std::find(fileLabels.begin(), fileLabels.end(), name) == fileLabels.end()) return false;
    }
    return true;
}

bool FilterAtomTypeTable::ReadRow(int rowIndex, const std::vector<std::string>& cells) {
    // The base call has to come first: it appends the entry that is then fetched from the back of
    // the list.
    CqvTblAtomType::ReadRow(rowIndex, cells);
    AtomTypeEntry* entry = GetEntries().back();
    // A geometry of 0 is ambiguous: the cell may name the first geometry, or hold text that is no
    // geometry name. Only in the second case is it read as a number, so a cell "3" gives code 3,
    // and a code out of range leaves 0.
    if (entry->Geometry == 0 && cells[7] != GetGeometryNames()[0]) {
        const int code = StringToInt(cells[7]);
        if (code >= 0 && code <= kGeometryTenLigands) entry->Geometry = code;
    }
    return true;
}

bool FilterAtomTypeTable::LoadTypes() {
    try {
        EnsureLoaded();
    } catch (const std::exception&) {
        return false; // no such file: no types
    }
    return !GetEntries().empty();
}

bool FilterAtomTypeTable::Lookup(const std::string& typeText, std::string& symbol, double& charge,
                                 std::int32_t& geometry, std::uint8_t& doubleCount, std::uint8_t& tripleCount,
                                 std::uint8_t& delocalizedCount) {
    LoadTypes();
    for (const AtomTypeEntry* t : GetEntries()) {
        if (t->Name != typeText) continue;
        // The first row with the name decides. If its element is unknown the search ends, and the
        // output arguments stay untouched.
        if (!KnownElement(t->Symbol)) return false;
        symbol = t->Symbol;
        charge = t->Charge;
        geometry = t->Geometry;
        doubleCount = static_cast<std::uint8_t>(t->Double);
        tripleCount = static_cast<std::uint8_t>(t->Triple);
        delocalizedCount = static_cast<std::uint8_t>(t->Delocalized);
        return true;
    }
    return false;
}

ErrCode FilterAtomTypeTable::TranslateAtomTypes(ModelFileRecord& record, std::int32_t start,
                                                std::int32_t count, bool withCharges) {
    LoadTypes();
    // Example: with 10 atoms, start 8 and count 5 the end is min(10, 13) = 10, so atoms 8 and 9
    // are translated.
    const std::int32_t end = count < 0 ? record.atomCount : std::min(record.atomCount, start + count);
    ErrCode result = 0;
    auto put = [](auto& list, std::size_t i, auto value) {
        // Lists that are empty or too short are skipped, so a reader gets only the columns it
        // sized.
        if (i < list.size()) list[i] = value;
    };
    for (std::int32_t i = std::max(start, 0); i < end; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const std::string text = k < record.typeTexts.size() ? record.typeTexts[k] : std::string();
        std::string symbol;
        double charge = 0;
        std::int32_t geometry = 0;
        std::uint8_t d = 0, t = 0, l = 0;
        if (!Lookup(text, symbol, charge, geometry, d, t, l)) {
            // The loop goes on after an unknown type, so the remaining atoms are still translated.
            // The atom itself gets an empty symbol and zeros in place of older values.
            result =
                SetErrorText(ErrInvalidDataType(), IndexedStringA(7526, 0) + text + IndexedStringA(7527, 0) +
                                                       GetFileName() + IndexedStringA(7528, 0));
            symbol.clear();
            charge = 0;
            geometry = 0;
            d = t = l = 0;
        }
        put(record.symbols, k, symbol);
        if (withCharges) put(record.charges, k, charge);
        put(record.geometries, k, geometry);
        put(record.doubleCounts, k, d);
        put(record.tripleCounts, k, t);
        put(record.delocalizedCounts, k, l);
    }
    return result;
}
