// Atom and bond selections over a core molecule: metals, cumulated centres, connected pieces of a set and
// the atoms that carry attachment lists. Each returns a new set (or fills the caller's outputs) and
// changes nothing. (Hydrogen selections: mkHydrogenSelections.h; fragment parts: mkSelectAtomsAndBonds.)
#pragma once

#include <utility>
#include <vector>

#include "chemcore/objects/mkSet.h"

class mkMolecule;
class mkVarAttachAtom;

// The atoms of metal elements (3, 4, 11 to 13, 19 to 32, 37 to 51, 55 to 84, 87 to 111) and of the
// generic metal 224, one bit per atom slot; the same with and without a perception.
mkSet mkGetMetalAtoms(const mkMolecule& molecule);
// The centres of cumulated double bonds: atoms with exactly two neighbours whose two bonds are double;
// the same with and without a perception.
mkSet mkGetCumulatedAtoms(mkMolecule& molecule);
// The connected pieces of the set (every atom, or every bond in bond mode, when null), in the order of
// their lowest members; pieces do not cross objects outside the set.
void mkSplitIntoConnectedSets(mkMolecule& molecule, std::vector<mkSet>& out, const mkSet* within,
                              bool bondMode);
// The variable attachments and the centroid geometry objects with their attachment lists.
mkSet mkCollectAttachmentLists(mkMolecule& molecule,
                               std::vector<std::pair<int, const mkVarAttachAtom*>>& out);
