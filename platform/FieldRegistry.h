// The process-wide list of field definitions that all typed tables share, and the start-up of the field
// tables.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/ErrorCodes.h"

class FieldDefinition;
class LayoutList;
class SimpleTable;

class FieldRegistry {
public:
    FieldRegistry();
    ~FieldRegistry();
    FieldRegistry(const FieldRegistry&) = delete;
    FieldRegistry& operator=(const FieldRegistry&) = delete;

    FieldDefinition* FindById(std::uint32_t fieldId) const;
    FieldDefinition* FindByName(std::string_view name) const;
    FieldDefinition* Add(std::unique_ptr<FieldDefinition> definition);
    void MakeUniqueName(FieldDefinition& definition) const;

    // Reconciles a stored column's definition with the registry.
    void MatchDefinition(const FieldDefinition& d, const LayoutList* layouts, FieldDefinition*& out,
                         bool& convert);
    void MatchTable(SimpleTable& table);

    std::size_t Count() const { return definitions_.size(); }
    void Clear(); // for tests

private:
    std::vector<std::unique_ptr<FieldDefinition>> definitions_;
};

extern FieldRegistry* gFieldRegistry;
FieldRegistry& FieldDefinitions(); // the static registry (gFieldRegistry when set)

// Sets the two global pointers and builds the field-type list (idempotent).
void InitFieldTables();
