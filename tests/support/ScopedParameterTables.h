// Force-field tables read from XML text for one test: each is installed as its process-wide table and the
// earlier pointer comes back when the scope ends.
#pragma once

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "parameters/ParameterSet.h"

// A table file in the XML table form with the given column labels and rows of cells (an empty cell is
// written as an empty element).
inline std::string TableXml(const std::vector<std::string>& columns,
                            const std::vector<std::vector<std::string>>& rows) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XmlTable version=\"1\">\n<data_dict>\n";
    for (const std::string& c : columns)
        xml += "<column label=\"" + c + "\"/>\n";
    xml += "</data_dict>\n<row_data>\n";
    for (const auto& row : rows) {
        xml += "<row>";
        for (std::size_t i = 0; i < row.size() && i < columns.size(); ++i)
            xml += "<" + columns[i] + ">" + row[i] + "</" + columns[i] + ">";
        xml += "</row>\n";
    }
    return xml + "</row_data>\n</XmlTable>\n";
}

// A type of a test table: the name, element and geometry given, every count and number 0.
inline AtomTypeEntry TestAtomType(const std::string& name, const std::string& symbol, int geometry) {
    AtomTypeEntry e;
    e.Name = name;
    e.Symbol = symbol;
    e.Geometry = geometry;
    e.TypeNumber = e.MaxRing = 0;
    e.Double = e.Triple = e.Delocalized = 0;
    return e;
}

// The 13 columns of an atom-type row from the fields a test sets; the rectification type by name.
inline std::vector<std::string> AtomTypeRow(const AtomTypeEntry& e, const std::string& rectification = "") {
    auto i = [](int v) { return std::to_string(v); };
    auto d = [](double v) {
        std::ostringstream out;
        out << v;
        return out.str();
    };
    const char* orders[] = {"", "Single", "Double", "Triple", "", "Delocalized"};
    const std::string order = e.BoundToOrder >= 0 && e.BoundToOrder <= 5 ? orders[e.BoundToOrder] : "";
    return {
        e.Name,      e.Symbol,     d(e.VDW),         i(e.TypeNumber),
        d(e.Charge), i(e.MaxRing), rectification,    GetGeometryNames()[static_cast<std::size_t>(e.Geometry)],
        i(e.Double), i(e.Triple),  i(e.Delocalized), order,
        ""};
}

class ScopedParameterTables {
public:
    ScopedParameterTables() = default;
    ScopedParameterTables(const ScopedParameterTables&) = delete;
    ScopedParameterTables& operator=(const ScopedParameterTables&) = delete;
    ~ScopedParameterTables() {
        for (auto it = restore_.rbegin(); it != restore_.rend(); ++it)
            (*it)();
        ForgetReportedTableFailures();
    }

    // Reads `xml` into a new table of type T and makes it the process-wide `pointer` for the scope.
    template <class T> T& Install(T*& pointer, const std::string& xml) {
        auto table = std::make_shared<T>("(test table)");
        std::istringstream in(xml);
        int rows = 0;
        table->ReadDocument(in, rows);
        T* saved = pointer;
        pointer = table.get();
        restore_.push_back([&pointer, saved, table] { pointer = saved; });
        return *table;
    }

    // The building atom-type table of the given entries, in order; the rectification names pair an entry's
    // index with the name of its rectification type; `boundTo` names the bound-to types by entry index.
    CqvTblAtomType& InstallBuildingTypes(const std::vector<AtomTypeEntry>& entries,
                                         const std::vector<std::pair<int, std::string>>& rectifications = {},
                                         const std::vector<std::string>& boundTo = {}) {
        std::vector<std::vector<std::string>> rows;
        for (std::size_t k = 0; k < entries.size(); ++k) {
            std::string rectification;
            for (const auto& [index, name] : rectifications)
                if (index == static_cast<int>(k)) rectification = name;
            rows.push_back(AtomTypeRow(entries[k], rectification));
            if (k < boundTo.size()) rows.back().back() = boundTo[k];
        }
        std::vector<std::string> columns;
        CqvTblAtomType("").GetColumnNames(columns);
        return Install(gBuildingAtomTypeTable, TableXml(columns, rows));
    }

    // Element rows: symbol, covalent radius, colour cell ("#RRGGBB"), atomic number.
    CqvTblElement& InstallElements(const std::vector<std::vector<std::string>>& rows) {
        return Install(gElementTable, TableXml({"Symbol", "Cov_Rad", "Color", "Atomic_Number"}, rows));
    }

private:
    std::vector<std::function<void()>> restore_;
};
