// Lookup of the module's resources by type and integer id or name.
//
// A failed lookup returns null (or nothing) and sets the last-error value (compat/resources/LastError.h) to
// the system's number: 1813 when the module has no resource of that type, 1814 when the type exists but not
// the id or name.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "compat/resources/ResourceTable.h"

namespace compat::res {

constexpr int kErrResourceTypeNotFound = 1813;
constexpr int kErrResourceNameNotFound = 1814;

const ResourceEntry* Find(std::uint32_t type, std::uint16_t id);
const ResourceEntry* Find(std::uint32_t type, std::string_view name);

// A custom resource by the text of its type, matched without regard to ASCII case: a text of four
// characters names a four-character type ("List" finds "LIST"), a longer one a type held by name
// ("List_HASH" finds "LIST_HASH").
const ResourceEntry* FindByTypeName(std::string_view typeName, std::uint16_t id);

// The string-table entry `id` as UTF-16.
std::optional<std::u16string> LoadString(std::uint16_t id);

// The dialog template `id`.
const DialogTemplate* FindDialog(std::uint16_t id);

// For tests: extra entries searched before the generated table; an empty span removes them. The entries
// must outlive their use.
void SetOverlay(std::span<const ResourceEntry> entries);

} // namespace compat::res
