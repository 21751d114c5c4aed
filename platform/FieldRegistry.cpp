/*
 * Keeps the shared field definitions and fits the columns of a table to them. MatchTable takes the
 * columns in turn and asks MatchDefinition to pick an existing definition or add one, and to say
 * whether the cells need converting. It then brings the label, dependent layouts, cells and the
 * column's definition into line with the answer.
 */
#include "platform/FieldRegistry.h"

#include "platform/CFieldTypeListMgr.h"
#include "platform/ColumnLayouts.h"
#include "platform/FieldDefinition.h"
#include "platform/FieldType.h"
#include "platform/IndexedStrings.h"
#include "platform/Layout.h"
#include "platform/SimpleTable.h"

FieldRegistry* gFieldRegistry = nullptr;

FieldRegistry& FieldDefinitions() {
    static FieldRegistry registry;
    return gFieldRegistry ? *gFieldRegistry : registry;
}

void InitFieldTables() {
    RegisterColumnLayouts(); // the built-in types make their own layouts from the start
    gFieldTypeList = &FieldTypeList();
    gFieldRegistry = &FieldDefinitions();
    if (gFieldTypeList->Count() < 16) gFieldTypeList->BuildList();
}

FieldRegistry::FieldRegistry() = default;
FieldRegistry::~FieldRegistry() = default;

FieldDefinition* FieldRegistry::FindById(std::uint32_t fieldId) const {
    for (const auto& d : definitions_)
        if (d->fieldId == fieldId) return d.get();
    return nullptr;
}

FieldDefinition* FieldRegistry::FindByName(std::string_view name) const {
    for (const auto& d : definitions_)
        if (CompareStringsQuick(d->name, name) == 0) return d.get();
    return nullptr;
}

// Definitions are held by pointer, so the returned address survives growth of the vector and stays
// valid until Clear. Duplicate names or ids are not checked here.
FieldDefinition* FieldRegistry::Add(std::unique_ptr<FieldDefinition> definition) {
    definitions_.push_back(std::move(definition));
    return definitions_.back().get();
}

// Suffixes accumulate: with "Mass" and "Mass 2" taken, "Mass" becomes "Mass 2 3".
void FieldRegistry::MakeUniqueName(FieldDefinition& definition) const {
    if (!FindByName(definition.name)) return;
    std::string name = definition.name;
    int counter = 2;
    do {
        name += ' ';
        name += std::to_string(counter++);
    } while (FindByName(name));
    definition.name = std::move(name);
}

void FieldRegistry::Clear() {
    definitions_.clear();
}

void FieldRegistry::MatchDefinition(const FieldDefinition& d, const LayoutList* layouts,
                                    FieldDefinition*& out, bool& convert) {
    FieldDefinition* q = FindByName(d.name);
    // q is the match by name and r the match by id; they are equal when one definition has both.
    FieldDefinition* r = (q && q->fieldId == d.fieldId) ? q : FindById(d.fieldId);
    convert = false;
    if (q && q == r) {
        out = q;
        convert = !FieldTypesCompatible(q->type, d.type);
    } else if (q && r && FieldTypesCompatible(r->type, d.type)) {
        // With two different matches, the id wins if its type fits, and the name is tried next.
        out = r;
    } else if (q && FieldTypesCompatible(q->type, d.type)) {
        out = q;
    } else if (q && (!layouts || layouts->FindById(q->fieldId))) {
        // The name belongs to an incompatible type whose field is already among the layouts, or no
        // layouts were given, so the column gets its own definition under a new name.
        auto copy = std::make_unique<FieldDefinition>(d.name, d.fieldId, d.type);
        MakeUniqueName(*copy);
        out = Add(std::move(copy));
    } else if (q) {
        out = q;
        convert = true;
    } else if (r) {
        out = r;
        convert = !FieldTypesCompatible(r->type, d.type);
    } else {
        out = Add(std::make_unique<FieldDefinition>(d.name, d.fieldId, d.type));
    }
}

void FieldRegistry::MatchTable(SimpleTable& table) {
    LayoutList& columns = table.layouts;
    for (Layout* p : columns) {
        FieldDefinition* s = p->definition;
        const std::uint32_t c = p->fieldId;
        // A column read from a table always has its definition; one without has nothing to match.
        FieldDefinition probe(s ? s->name : std::string(), c, p->fieldType);
        FieldDefinition* n = nullptr;
        bool convert = false;
        MatchDefinition(probe, &columns, n, convert);
        std::string shown;
        p->GetLabel(shown);
        // A label that equals the stored name follows the matched definition's name; a different
        // label is kept.
        if (CompareStrings(probe.name, shown) == 0) p->SetLabel(n->name);
        if (c != n->fieldId)
            for (Layout* other : columns)
                other->RenumberDependent(c, n->fieldId);
        if (convert) {
            // Conversion comes before SetDefinition, while the layout still carries its old
            // definition.
            table.records.ConvertColumn(*n, *p);
            p->SetDefinition(n);
        } else {
            p->SetDefinition(n);
            // A compatible column only changes its id: if 7 was matched to 9, its cells move from
            // 7 to 9.
            if (c != n->fieldId) table.records.RenumberCells(c, n->fieldId);
        }
    }
}
