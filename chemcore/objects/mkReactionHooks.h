// What the reaction needs of parts of the core built above it: the reaction atom mapper, the substructure
// copy and the delocalised bonds of the delocalisation perception. Each entry has a default that works
// without those parts; the part that provides the real service installs it at start-up.
#pragma once

#include "chemcore/objects/mkNumberTable.h"

class hvTimeout;
class mkMolecule;
class mkPercep;
class mkReaction;
class mkSet;

struct mkReactionHooks {
    // Links reactant atoms to product atoms. Default (mkMapNoReactionAtoms): links none.
    void (*mapAtoms)(mkReaction& reaction, hvTimeout* limit, int version, int options);
    // Copies the atoms of the source and the bonds (null: every bond among those atoms) into the
    // destination's molecule part, filling the atom and bond tables (old -> new, -1 not copied) and clearing
    // the two further tables. Default (mkCopySubstructureBySubset): the molecule's subset copy.
    void (*copySubstructure)(mkMolecule& destination, mkMolecule& source, const mkSet& atoms,
                             const mkSet* bonds, mkNumberTable* atomTable, mkNumberTable* bondTable,
                             mkNumberTable* table3, mkNumberTable* table4);
    // The delocalised bonds of a delocalisation perception. Default: none is known (null).
    const mkSet* (*delocalisedBonds)(mkPercep& percep);
};

// The process-wide hooks (installed at start-up; tests may install and reset them).
mkReactionHooks& mkGetReactionHooks();
// Puts every entry back to its default.
void mkResetReactionHooks();

// The entries' defaults. The mapper without a search stores the centre-rules version it is given
// (quantized), marks the map as the mapper's (AutoAaMap), builds the component ranges and empties the step
// records; it links no atom, so a perceived centre marks every bond of the steps "unmapped".
void mkMapNoReactionAtoms(mkReaction& reaction, hvTimeout* limit, int version, int options);
void mkCopySubstructureBySubset(mkMolecule& destination, mkMolecule& source, const mkSet& atoms,
                                const mkSet* bonds, mkNumberTable* atomTable, mkNumberTable* bondTable,
                                mkNumberTable* table3, mkNumberTable* table4);

// The calls through the hooks.
void mkMapReactionAtoms(mkReaction& reaction, hvTimeout* limit, int version, int options);
void mkCopySubstructure(mkMolecule& destination, mkMolecule& source, const mkSet& atoms, const mkSet* bonds,
                        mkNumberTable* atomTable, mkNumberTable* bondTable, mkNumberTable* table3,
                        mkNumberTable* table4);
