#include "fileio/FilterAtomTypeTable.h"

#include <algorithm>
#include <fstream>
#include <map>

#include "hvutil/PeriodicTable.h"
#include "hvutil/XmlDoc.h"
#include "model/records/ModelFileRecord.h"
#include "forcefield/params/ParameterSet.h"
#include "platform/IndexedStrings.h"

namespace {

// The columns a filter table must carry ("Text__" and "VDW" of the force-field tables may be left out).
const char* const kColumns[] = {"Name",   "Symbol", "Charge",   "Max_Ring",    "Rectification_Type", "Geometry",
                                "Double", "Triple", "Delocalized", "Bound_to_Order", "Bound_to_Type"};

// Geometry cells hold the code or the geometry's name.
const char* const kGeometryNames[] = {"0 Ligand",      "1 Ligand",      "Linear",       "Bent",
                                      "Trigonal planar", "Trigonal pyramidal", "Square planar", "Tetrahedral",
                                      "Trigonal bipyramidal", "Square pyramidal", "5 Ligands", "Octahedral",
                                      "6 Ligands", "7 Ligands", "8 Ligands", "9 Ligands", "10 Ligands"};

std::int32_t GeometryCode(const std::string& cell) {
    for (std::size_t k = 0; k < std::size(kGeometryNames); ++k)
        if (cell == kGeometryNames[k]) return static_cast<std::int32_t>(k);
    return StringToInt(cell);
}

double Real(const std::string& cell) {
    // Leading blanks, then the longest number; 0 when none.
    std::size_t k = 0;
    while (k < cell.size() && (cell[k] == ' ' || cell[k] == '\t')) ++k;
    std::size_t end = k;
    if (end < cell.size() && (cell[end] == '+' || cell[end] == '-')) ++end;
    while (end < cell.size() && ((cell[end] >= '0' && cell[end] <= '9') || cell[end] == '.')) ++end;
    double value = 0;
    const std::string number = cell.substr(k, end - k);
    if (number.empty()) return 0;
    const char* first = number.c_str();
    bool negative = *first == '-';
    if (*first == '+' || *first == '-') ++first;
    double scale = 1;
    bool fraction = false;
    for (const char* c = first; *c; ++c) {
        if (*c == '.') {
            if (fraction) break;
            fraction = true;
            continue;
        }
        if (fraction) {
            scale /= 10;
            value += (*c - '0') * scale;
        } else {
            value = value * 10 + (*c - '0');
        }
    }
    return negative ? -value : value;
}

bool KnownElement(const std::string& symbol) {
    if (FindElementRecord(symbol)) return true;
    if (!hv::gPeriodicTable) return false;
    hv::gPeriodicTable->EnsureLoaded();
    return hv::gPeriodicTable->GetAtomicNumber(symbol) > 0;
}

} // namespace

void FilterAtomTypeTable::Load() {
    types.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    CXmlDoc doc;
    if (!doc.Load(in) || !doc.GetRoot() || doc.GetRoot()->GetName() != "XmlTable") return;
    const CXmlNode* root = doc.GetRoot();
    const bool labelsInAttributes = Real(root->GetAttribute("version")) > 0;
    const CXmlNode* dict = root->FindChild("data_dict");
    if (!dict) return;
    std::vector<CXmlNode*> columns;
    dict->FindChildren("column", columns);
    std::vector<std::string> labels;
    for (const CXmlNode* c : columns) {
        if (labelsInAttributes) {
            labels.push_back(c->GetAttribute("label"));
        } else if (const CXmlNode* label = c->FindChild("label")) {
            labels.push_back(label->GetText());
        }
    }
    for (const char* needed : kColumns)
        if (std::find(labels.begin(), labels.end(), needed) == labels.end()) return;  // the header check fails
    const CXmlNode* rows = root->FindChild("row_data");
    if (!rows || columns.empty()) return;
    std::vector<CXmlNode*> rowNodes;
    rows->FindChildren("row", rowNodes);
    for (const CXmlNode* row : rowNodes) {
        auto cell = [&](const char* column) {
            const CXmlNode* n = row->FindChild(column);
            return n ? n->GetText() : std::string();
        };
        FilterAtomType t;
        t.name = cell("Name");
        t.symbol = cell("Symbol");
        t.charge = Real(cell("Charge"));
        t.maxRing = StringToInt(cell("Max_Ring"));
        t.geometry = GeometryCode(cell("Geometry"));
        t.doubleCount = static_cast<std::uint8_t>(StringToInt(cell("Double")));
        t.tripleCount = static_cast<std::uint8_t>(StringToInt(cell("Triple")));
        t.delocalizedCount = static_cast<std::uint8_t>(StringToInt(cell("Delocalized")));
        types.push_back(std::move(t));
    }
}

bool FilterAtomTypeTable::EnsureLoaded() {
    if (!loaded) {
        loaded = 1;
        Load();
    }
    return !types.empty();
}

bool FilterAtomTypeTable::Lookup(const std::string& typeText, std::string& symbol, double& charge,
                                 std::int32_t& geometry, std::uint8_t& doubleCount, std::uint8_t& tripleCount,
                                 std::uint8_t& delocalizedCount) {
    EnsureLoaded();
    for (const FilterAtomType& t : types) {
        if (t.name != typeText) continue;
        if (!KnownElement(t.symbol)) return false;
        symbol = t.symbol;
        charge = t.charge;
        geometry = t.geometry;
        doubleCount = t.doubleCount;
        tripleCount = t.tripleCount;
        delocalizedCount = t.delocalizedCount;
        return true;
    }
    return false;
}

ErrCode FilterAtomTypeTable::TranslateAtomTypes(ModelFileRecord& record, std::int32_t start, std::int32_t count,
                                                bool withCharges) {
    EnsureLoaded();
    const std::int32_t end = count < 0 ? record.atomCount : std::min(record.atomCount, start + count);
    ErrCode result = 0;
    auto put = [](auto& list, std::size_t i, auto value) {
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
            result = SetErrorText(ErrInvalidDataType(), IndexedStringA(7526, 0) + text + IndexedStringA(7527, 0) +
                                                            path + IndexedStringA(7528, 0));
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
