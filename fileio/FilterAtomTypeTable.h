// The atom-type vocabularies of text formats: an atom-type table in the XML parameter-table form, keyed by
// the format's type text, that gives the element symbol, charge, geometry and multiple-bond counts of each
// type. Readers translate a record's type texts through it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "parameters/AtomTypeEntry.h"
#include "platform/ErrorCodes.h"

struct ModelFileRecord;

class FilterAtomTypeTable : public CqvTblAtomType {
public:
    explicit FilterAtomTypeTable(const std::string& path) : CqvTblAtomType(path) {}

    // A filter's table may leave out the force-field columns "Text__" and "VDW".
    bool CheckHeader(const std::vector<std::string>& fileLabels) const override;
    // The geometry cell may also hold the geometry's code.
    bool ReadRow(int rowIndex, const std::vector<std::string>& cells) override;

    // Reads the file on the first call (a missing or unreadable file holds no types); true when the table
    // holds at least one type.
    bool LoadTypes();
    // The type whose name equals the text exactly, when its element is known.
    bool Lookup(const std::string& typeText, std::string& symbol, double& charge, std::int32_t& geometry,
                std::uint8_t& doubleCount, std::uint8_t& tripleCount, std::uint8_t& delocalizedCount);
    // Atoms start to start + count - 1 (count -1: to the last atom); 1000 with the message of the last type
    // missing from the table, 0 when every type was found.
    ErrCode TranslateAtomTypes(ModelFileRecord& record, std::int32_t start, std::int32_t count,
                               bool withCharges);
};
