#include "compat/resources/Resources.h"

#include <cstring>

#include "compat/resources/LastError.h"
#include "compat/text/Text.h"

namespace compat::res {
namespace {

std::span<const ResourceEntry> gOverlay;

template <class Match> const ResourceEntry* Search(std::uint32_t type, Match match) {
    bool typeSeen = false;
    for (std::span<const ResourceEntry> table :
         {gOverlay, std::span<const ResourceEntry>(kResourceTable, kResourceCount)}) {
        for (const ResourceEntry& e : table) {
            if (e.type != type) continue;
            typeSeen = true;
            if (match(e)) return &e;
        }
    }
    SetLastError(typeSeen ? kErrResourceNameNotFound : kErrResourceTypeNotFound);
    return nullptr;
}

} // namespace

const ResourceEntry* Find(std::uint32_t type, std::uint16_t id) {
    return Search(type, [id](const ResourceEntry& e) { return e.name == nullptr && e.id == id; });
}

const ResourceEntry* Find(std::uint32_t type, std::string_view name) {
    return Search(type, [name](const ResourceEntry& e) { return e.name != nullptr && name == e.name; });
}

std::optional<std::u16string> LoadString(std::uint16_t id) {
    const ResourceEntry* e = Find(kTypeStringTable, id);
    if (!e) return std::nullopt;
    return compat::text::FromUtf8(std::string_view(reinterpret_cast<const char*>(e->data), e->size));
}

const DialogTemplate* FindDialog(std::uint16_t id) {
    const ResourceEntry* e = Find(kTypeDialog, id);
    return e ? e->dialog : nullptr;
}

void SetOverlay(std::span<const ResourceEntry> entries) {
    gOverlay = entries;
}

} // namespace compat::res
