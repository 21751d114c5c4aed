// The first page of an exchange document as one core molecule: nodes become atoms (elements, labels read as
// generic nicknames, pseudo elements or R-groups, element lists, attachment points, nickname contents
// expanded in place), bonds become core bonds with their orders, wedges and query features, stereo comes
// from the bond orderings where the drawing does not decide it, and 3D geometry objects become geometry
// atoms. Features the core cannot hold reject the structure as "Incomprehensible PLX" with the cause.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chemcore/objects/mkErr.h"

class mkMolecule;
class PLXDocument;

// Option bits: 2 colour flags; 4 untranslatable features reject the structure when nobody can be asked;
// 8 do not add 4.
inline constexpr std::uint32_t kPLXToMolColourFlags = 2;
inline constexpr std::uint32_t kPLXToMolRejectUntranslatable = 4;
inline constexpr std::uint32_t kPLXToMolKeepOptions = 8;

// A new molecule owned by the caller (an empty one for a document without page or atoms), or null after a
// failure delivered to `errors`. The maps receive the atom and bond numbers of the outermost objects that
// stand for atoms and bonds; the messages receive every warning and rejection text in order. Any of the
// three may be null.
mkMolecule* ReadMoleculeFromPLX(const PLXDocument& document, std::map<std::uint32_t, int>* outerNodeAtoms,
                                std::map<std::uint32_t, int>* outerBondNumbers, std::uint32_t options,
                                std::vector<std::string>* messages, mkErrDest errors);

// The core road's reader: options 4, errors thrown (mkErr2).
std::unique_ptr<mkMolecule> CoreMoleculeFromPLX(const PLXDocument& document);
