// The stereo of a core molecule written into an exchange document made from it: a node of a stereocentre
// gets the tetrahedral geometry and the ordering of its bonds, a stereo double bond the circular ordering of
// its ligand bonds, so that readers which go by the orderings (InChI) see the configurations of a molecule
// without a drawing.
#pragma once

#include <vector>

class mkMolecule;
class PLXBond;
class PLXDocument;
class PLXNode;

// The document's nodes and bonds in ID order, when they stand for the molecule's atoms and bonds in number
// order (as the molfile conversion makes them: the same counts, each bond between the nodes of its atoms).
bool MoleculeObjects(PLXDocument& document, const mkMolecule& molecule, std::vector<PLXNode*>& nodes,
                     std::vector<PLXBond*>& bonds);

// For a molecule whose atoms all sit at the origin. The document's nodes and bonds must stand for the
// molecule's atoms and bonds in number order (as the molfile conversion makes them); otherwise, and for a
// drawn molecule, nothing is added. Returns whether orderings were written.
bool AddStereoOrderings(PLXDocument& document, mkMolecule& molecule);
