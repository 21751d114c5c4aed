// Copies of atom subsets into other molecules, contraction of an atom group into a nickname (superatom)
// and expansion of every nickname, with the renumbering tables such edits produce.
#pragma once

#include <memory>
#include <vector>

#include "chemcore/objects/mkNumberTable.h"
#include "chemcore/objects/mkSet.h"

class mkMolecule;

// One expanded nickname: its atom number when the expansion began and what came out of it (final
// numbering).
struct mkNicknameExpansion {
    int m_nicknameAtom = -1;
    mkSet m_expandedAtoms;
    mkSet m_expandedBonds;
};

// Appends the atoms of the set and the bonds of the bond set (null: every bond between them) to the
// destination, copied or moved out of the source. The tables give each source object's new number (-1 when
// not copied); the new-to-old tables, sized to the destination's final counts, each new object's source
// number (-1 for objects the destination had before). With markPartialRings a delocalised bond of the
// source whose rings are not all copied becomes a delocalised-order bond.
void mkCopyAtomsInto(mkMolecule& destination, mkMolecule& source, const mkSet& atoms, const mkSet* bonds,
                     mkNumberTable* atomTable, mkNumberTable* bondTable, mkNumberTable* newToOldAtoms,
                     mkNumberTable* newToOldBonds, bool move, bool markPartialRings);
std::unique_ptr<mkMolecule> mkCopyAtomsToNewMolecule(mkMolecule& source, const mkSet& atoms,
                                                     const mkSet* bonds, mkNumberTable* atomTable,
                                                     mkNumberTable* bondTable, mkNumberTable* newToOldAtoms,
                                                     mkNumberTable* newToOldBonds, bool move,
                                                     bool markPartialRings);

// Appends a superatom holding a copy of the group and links it where the group was bonded; the group's
// atoms stay for the caller to delete. -1, with the molecule unchanged and a line in the core log, when an
// outside atom is bonded to more than one atom of the group.
int mkContractToNickname(mkMolecule& molecule, const mkSet& group, mkNumberTable* atomTable);
// Expands every superatom, lowest number first and nested ones within; the tables and sets follow every
// step. True when at least one nickname was expanded.
// With cleanup, the atoms the expansions brought in are handed to the structure clean-up afterwards
// (mkRequestCleanup with the caller data).
bool mkExpandAllNicknames(mkMolecule& molecule, mkNumberTable* atomTable, mkNumberTable* bondTable,
                          mkSet* newAtoms, mkSet* newBonds, std::vector<mkNicknameExpansion>* expansions,
                          bool cleanup = false, void* callerData = nullptr);

// The structure clean-up a higher layer may install (none until then): called with the molecule, a request
// code, the atoms to clean and the bonds at them, a value (0.0 in) and the caller data; it returns a
// molecule whose contents replace the molecule's (deleted afterwards), or null to keep it as it is.
using mkCleanupHook = mkMolecule* (*)(mkMolecule& molecule, int request, const mkSet& atoms,
                                      const mkSet& bonds, double* value, void* callerData);
mkCleanupHook& mkGetCleanupHook();
// Asks the installed clean-up (request 3) to tidy the atoms; nothing happens without one.
void mkRequestCleanup(mkMolecule& molecule, const mkSet& atoms, void* callerData);

// table[k] becomes next[table[k]] (-1 when outside next).
void mkComposeRenumbering(mkNumberTable& table, const mkNumberTable& next);
