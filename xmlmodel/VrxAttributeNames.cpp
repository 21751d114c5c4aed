/*
 * Translates between 16-bit attribute ids and their XML names through two maps built from the
 * attribute list of the header. The lookups and the count reach the maps through BuiltTables,
 * which runs InitVrxAttributeNames once on first use, so no caller has to initialise anything
 * beforehand. InitVrxAttributeNames turns the constant rows into the id map and then derives the
 * name map from it. After that the maps are not changed, and the lookups just read them.
 */
#include "xmlmodel/VrxAttributeNames.h"

#include <functional>
#include <map>

namespace {

// One list entry as plain constant data. The name points at a string literal, so it stays valid
// for the whole run and needs no owner.
struct AttributeRow {
    std::uint16_t id;
    const char* name;
};

// Expands the attribute list into rows: #name turns the bare word into a string, so X(0x0284,
// cartCoords) becomes {0x0284, "cartCoords"}. The braces also reject an id that does not fit 16
// bits at compile time.
constexpr AttributeRow kRows[] = {
#define VRX_ATTRIBUTE_ROW(id, name) {id, #name},
    VRX_ATTRIBUTE_LIST(VRX_ATTRIBUTE_ROW)
#undef VRX_ATTRIBUTE_ROW
};

// The two directions of the same mapping. The ids map compares with std::less<>, which lets find
// take a string_view directly; with the default comparison a lookup would have to build a
// std::string first.
struct AttributeTables {
    std::map<std::uint16_t, std::string> names;
    std::map<std::string, std::uint16_t, std::less<>> ids;
};

// Both tables exist empty from the first call; InitVrxAttributeNames fills them.
AttributeTables& Tables() {
    // A function-local static is constructed on the first call, so the tables can be used even
    // from the static initialisers of other source files, whatever order those run in.
    static AttributeTables tables;
    return tables;
}

// The accessor for readers, in contrast to Tables, which hands out the maps whether filled or not.
const AttributeTables& BuiltTables() {
    // The comma expression runs the fill and yields true, so the fill becomes part of initialising
    // a static: the language runs it once and makes other threads arriving here wait until it has
    // finished.
    static const bool built = (InitVrxAttributeNames(), true);
    (void)built;
    return Tables();
}

} // namespace

void InitVrxAttributeNames() {
    // This has to be Tables and not BuiltTables: BuiltTables calls this function while
    // initialising its static, and entering that initialisation again from here would be undefined
    // behaviour.
    AttributeTables& tables = Tables();
    // The names map stands for both maps, as they are filled in the same call. This makes an
    // explicit call before or after the first lookup harmless.
    if (!tables.names.empty()) return;
    // emplace leaves an existing key alone, so if two rows shared an id the earlier row would
    // supply its name.
    for (const AttributeRow& row : kRows)
        tables.names.emplace(row.id, row.name);
    // Ascending ids; a name already present keeps its first id.
    for (const auto& [id, name] : tables.names)
        tables.ids.emplace(name, id);
}

// A known id returns a copy of its table name, such as "charge" for 0x0285. An unknown id gets a
// made-up name that still shows the number, so the caller receives a non-empty text either way.
std::string GetVrxAttributeName(std::uint16_t id) {
    const AttributeTables& tables = BuiltTables();
    auto it = tables.names.find(id);
    if (it != tables.names.end()) return it->second;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name = "attrib";
    // Takes the four hexadecimal digits from the highest to the lowest, leading zeros included.
    // For 0x02AF the shifts 12, 8, 4 and 0 pick 0, 2, 10 and 15, giving "attrib02af".
    for (int shift = 12; shift >= 0; shift -= 4)
        name += kHex[(id >> shift) & 0xF];
    return name;
}

// Goes through the name map alone and does not parse the made-up names of GetVrxAttributeName back
// into ids, so that conversion is one-way for unknown ids.
std::uint16_t GetVrxAttributeID(std::string_view name) {
    const AttributeTables& tables = BuiltTables();
    auto it = tables.ids.find(name);
    // 0 can serve as "not found" because no entry of the list has that id; the lowest is 0x0100.
    // An attribute added with id 0 could not be told from a miss.
    return it == tables.ids.end() ? 0 : it->second;
}

// Counts the keys of the id map and not the rows, so a repeated id would count once.
std::size_t VrxAttributeCount() {
    return BuiltTables().names.size();
}
