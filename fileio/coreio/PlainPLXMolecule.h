// The core molecule of an exchange document's plain structure: the element nodes and bonds of the first
// page's fragments, for the formats whose readers give exchange documents (CML, the connection-table,
// ChemNote and SMD texts). What only the full exchange conversions interpret (nicknames, element lists,
// generic and attachment nodes, multicentre bonds) is refused with a message naming it, never dropped.
#pragma once

#include <memory>

class PLXDocument;
class mkMolecule;

// Throws std::runtime_error for what it does not read; an empty molecule for a page without structure.
std::unique_ptr<mkMolecule> PlainPLXToMolecule(const PLXDocument& document);
