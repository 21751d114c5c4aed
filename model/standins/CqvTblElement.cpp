/*
 * Keeps one process-wide map from element symbol to record, which both look-ups and both modifying
 * calls share.
 */
#include "model/standins/CqvTblElement.h"

#include <map>

namespace {

std::map<std::string, CqvElementRecord>& Records() {
    static std::map<std::string, CqvElementRecord> records;
    return records;
}

} // namespace

const CqvElementRecord* CqvTblElement::FindBySymbol(const std::string& symbol) {
    auto& records = Records();
    auto it = records.find(symbol);
    // Points into the map: later insertions leave it valid, SetRecord for the same symbol
    // overwrites what it shows, and Clear invalidates it.
    return it == records.end() ? nullptr : &it->second;
}

double CqvTblElement::GetCovRad(const std::string& symbol) {
    const CqvElementRecord* record = FindBySymbol(symbol);
    return record ? record->covalentRadius : 1.0;
}

void CqvTblElement::SetRecord(const CqvElementRecord& record) {
    Records()[record.symbol] = record;
}

void CqvTblElement::Clear() {
    Records().clear();
}
