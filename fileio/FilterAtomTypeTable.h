// The atom-type vocabularies of text formats: a table in the XML parameter-table form, keyed by the format's
// type text, that gives the element symbol, charge, geometry and multiple-bond counts of each type. Readers
// translate a record's type texts through it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ErrorCodes.h"

struct ModelFileRecord;

class FilterAtomTypeTable {
public:
    // One row of the table.
    struct FilterAtomType {
        std::string name, symbol;
        double charge = 0;
        std::int32_t maxRing = 0;
        std::int32_t geometry = 0;
        std::uint8_t doubleCount = 0, tripleCount = 0, delocalizedCount = 0;
    };

    explicit FilterAtomTypeTable(std::string path) : path(std::move(path)) {}

    // Loads the file on the first call; true when the table holds at least one row.
    bool EnsureLoaded();
    bool Lookup(const std::string& typeText, std::string& symbol, double& charge, std::int32_t& geometry,
                std::uint8_t& doubleCount, std::uint8_t& tripleCount, std::uint8_t& delocalizedCount);
    // Atoms start to start + count - 1 (count -1: to the last atom); 1000 with the message of the last type
    // missing from the table, 0 when every type was found.
    ErrCode TranslateAtomTypes(ModelFileRecord& record, std::int32_t start, std::int32_t count, bool withCharges);

    std::vector<FilterAtomType> types;
    std::string path;
    std::uint8_t loaded = 0;

private:
    void Load();
};
