/*
 * Finds resources by scanning an optional overlay and then the generated table for the first entry
 * that passes a type test and an id or name test. The public lookups hand their tests to one
 * shared search, which sets the last error on failure and leaves it alone on success. String and
 * dialog lookups go through the lookup by id and unpack its entry.
 */
#include "compat/resources/Resources.h"

#include <cstring>

#include "compat/resources/LastError.h"
#include "compat/text/Text.h"

namespace compat::res {
namespace {

std::span<const ResourceEntry> gOverlay;

template <class TypeMatch, class Match> const ResourceEntry* Search(TypeMatch typeMatch, Match match) {
    // Spans both tables, so a type present in just one of them still makes a missing id report
    // 1814 rather than 1813.
    bool typeSeen = false;
    // The overlay comes first, so its entry wins over a generated one with the same type and id.
    for (std::span<const ResourceEntry> table :
         {gOverlay, std::span<const ResourceEntry>(kResourceTable, kResourceCount)}) {
        for (const ResourceEntry& e : table) {
            if (!typeMatch(e)) continue;
            typeSeen = true;
            if (match(e)) return &e;
        }
    }
    SetLastError(typeSeen ? kErrResourceNameNotFound : kErrResourceTypeNotFound);
    return nullptr;
}

auto TypeIs(std::uint32_t type) {
    // Entries with a text type hold 0 in `type`; the null test keeps a search for type 0 from
    // matching them.
    return [type](const ResourceEntry& e) { return e.typeName == nullptr && e.type == type; };
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

} // namespace

const ResourceEntry* Find(std::uint32_t type, std::uint16_t id) {
    return Search(TypeIs(type), [id](const ResourceEntry& e) { return e.name == nullptr && e.id == id; });
}

const ResourceEntry* Find(std::uint32_t type, std::string_view name) {
    return Search(TypeIs(type),
                  [name](const ResourceEntry& e) { return e.name != nullptr && name == e.name; });
}

const ResourceEntry* FindByTypeName(std::string_view typeName, std::uint16_t id) {
    auto typeMatch = [typeName](const ResourceEntry& e) {
        if (e.typeName) return EqualIgnoringCase(typeName, e.typeName);
        // Standard types (small numbers) have no text; custom ones are their four characters.
        if (typeName.size() != 4 || e.type <= 0xFFFF) return false;
        // The first character sits in the highest byte: 0x4C495354 unpacks to "LIST".
        const char code[4] = {static_cast<char>(e.type >> 24), static_cast<char>(e.type >> 16),
                              static_cast<char>(e.type >> 8), static_cast<char>(e.type)};
        return EqualIgnoringCase(typeName, std::string_view(code, 4));
    };
    return Search(typeMatch, [id](const ResourceEntry& e) { return e.name == nullptr && e.id == id; });
}

std::optional<std::u16string> LoadString(std::uint16_t id) {
    const ResourceEntry* e = Find(kTypeStringTable, id);
    if (!e) return std::nullopt;
    return compat::text::FromUtf8(std::string_view(reinterpret_cast<const char*>(e->data), e->size));
}

const DialogTemplate* FindDialog(std::uint16_t id) {
    const ResourceEntry* e = Find(kTypeDialog, id);
    // Null also when the entry carries no dialog; the last error is then not set.
    return e ? e->dialog : nullptr;
}

void SetOverlay(std::span<const ResourceEntry> entries) {
    gOverlay = entries;
}

} // namespace compat::res
