// Label building: the atoms and bonds of a typed label, made in a model. The label is parsed into a branch
// tree (ModelLabelParser.h); one atom is made per element node and one group of atoms per substructure node,
// and the parts are bonded left to right by their free valences. A label that replaces atoms bonds to the
// atoms the replaced ones were bonded to.
#pragma once

#include <string>
#include <vector>

#include "hvutil/Point3D.h"
#include "platform/ErrorCodes.h"

class Atom;
class ConnectionTable;

struct LabelBuildResult {
    // The model's atom count before the build: every atom from this index on is new.
    std::int32_t firstNewIndex = 0;
    // The new atom that stands where the label was typed (null when nothing was made).
    Atom* anchor = nullptr;
    // The atoms made, in the order they were made, and those of them that came with a substructure's
    // coordinates, one list per substructure.
    std::vector<Atom*> newAtoms;
    std::vector<std::vector<Atom*>> substructureBlocks;
};

// Builds the label after the model's atoms. `replaced` are the atoms the label takes the place of (may be
// empty); their bonds to the other atoms are taken over by the label's atoms and removed from them, the
// replaced atoms themselves stay for the caller to remove. `position` is where the anchor goes; it receives
// the offset the new atoms were moved by. Errors: 8 for a text over 1024 bytes, the parser's errors, 1
// when a bond cannot be made, the stored error 13 for a substructure coordinate outside -2000 to 2000.
ErrCode BuildLabelAtoms(ConnectionTable& model, const std::vector<Atom*>& replaced, std::string text,
                        Point3D& position, LabelBuildResult& result);
