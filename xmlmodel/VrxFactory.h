// Creation of XML model elements by tag.
#pragma once

#include <cstdint>
#include <memory>

class PLXObject;
class PLXObjectFactory;

// The element of one of the 23 element tags, with its ID and defaults (atoms, bonds, groups and fragments
// from their class pools); any other tag, 0x8015 included, throws std::logic_error "Unrecognized tag in
// VrxCreateStandardObject".
std::unique_ptr<PLXObject> VrxCreateStandardObject(std::uint16_t tag, std::uint32_t id);
// Registers VrxCreateStandardObject for the 23 element tags, in the order of the element-name table.
void VrxRegisterStandardObjects(PLXObjectFactory& factory);
