/*
 * Holds the element rows in file order and looks them up by symbol, position or atomic number.
 * Each lookup calls EnsureLoaded first, which brings in the file on first use. The pointers handed
 * out point into rows_, so they hold only until Clear runs.
 */
#include "parameters/CqvTblElement.h"

void CqvTblElement::GetColumnNames(std::vector<std::string>& names) const {
    for (const char* name : {"Symbol", "Cov_Rad", "Color", "Atomic_Number"})
        names.emplace_back(name);
}

void CqvTblElement::Clear(int) {
    rows_.clear();
    symbolIndex_.clear();
}

bool CqvTblElement::ReadRow(int, const std::vector<std::string>& cells) {
    Record record;
    // The cells follow the order of GetColumnNames, and ReadRows passes on only rows of that
    // length. A colour that cannot be read leaves kNoCellColour, and the row is still kept.
    record.Symbol = cells[0];
    record.CovRad = CellReal(cells[1]);
    ParseColorCell(cells[2], record.Color);
    record.AtomicNumber = CellInteger(cells[3]);
    rows_.push_back(record);
    // The first row of a symbol wins.
    symbolIndex_.emplace(record.Symbol, static_cast<int>(rows_.size()) - 1);
    return true;
}

const CqvTblElement::Record* CqvTblElement::FindBySymbol(const std::string& symbol) {
    EnsureLoaded();
    const auto it = symbolIndex_.find(symbol);
    return it == symbolIndex_.end() ? nullptr : &rows_[static_cast<std::size_t>(it->second)];
}

const CqvTblElement::Record* CqvTblElement::GetEntry(int index) {
    EnsureLoaded();
    // GetRowCount does not load the table itself, so it must come after EnsureLoaded.
    if (index < 0 || index >= GetRowCount()) return nullptr;
    return &rows_[static_cast<std::size_t>(index)];
}

const CqvTblElement::Record* CqvTblElement::FindByNumber(int atomicNumber) {
    EnsureLoaded();
    for (const Record& record : rows_)
        if (record.AtomicNumber == atomicNumber) return &record;
    return nullptr;
}

double CqvTblElement::GetCovRad(const std::string& symbol) {
    const Record* record = FindBySymbol(symbol);
    return record ? record->CovRad : 1.0;
}

double CqvTblElement::GetCovRadByNumber(int atomicNumber) {
    const Record* record = FindByNumber(atomicNumber);
    return record ? record->CovRad : 1.0;
}
