// Nickname expansion: replacing a superatom of a molecule by the atoms and bonds of its group, bonded to
// the outer atoms through the links and numbered where the superatom was.
#pragma once

#include <cstdint>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkSet.h"

class mkMolecule;

// What mkMolecule::ExpandNickname is asked to do and where it reports.
struct mkExpandNicknameRequest {
    std::int32_t superatom = -1;
    mkNumberTable* atomTable = nullptr;  // old atom number -> new (-1 = gone)
    mkNumberTable* bondTable = nullptr;  // old bond number -> new
    mkNumberTable* innerTable = nullptr; // inner atom number -> new atom number in the molecule
    mkSet* atomSet = nullptr;            // the atoms of the expanded group
    mkSet* bondSet = nullptr;            // the bonds of the expanded group
    std::int32_t nestedOption = 0;       // handed to the expansion of nested nicknames
    bool expandNested = false;           // expand the nicknames inside the group first
    void* layout = nullptr;              // reserved for a layout step; no effect
    mkSet layoutAtoms;                   // reserved for a layout step; no effect
};

// The bond joining two atoms: through the connection table when it exists, else by scanning the bond
// slots; -1 when none.
int mkFindBondBetween(mkMolecule& molecule, int a, int b);
// Moves the bond's end at oldAtom to newAtom (nothing when neither end is oldAtom).
void mkMoveBondEnd(mkMolecule& molecule, int bond, int oldAtom, int newAtom);

// Expands every superatom of the molecule, nested ones first, and returns the atoms of the expanded
// groups. With atomTable, the table of old atom numbers to final ones. Groups nested deeper than
// kmkMaxNicknameDepth raise std::runtime_error("Error expanding nickname").
inline constexpr int kmkMaxNicknameDepth = 64;
mkSet mkExpandNestedNicknames(mkMolecule& molecule, std::int32_t nestedOption,
                              mkNumberTable* atomTable = nullptr);
