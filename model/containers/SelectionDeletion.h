// Deleting the selected atoms of a model together with the atoms that only complete them (hydrogens, lone
// pairs, rectifying atoms), with the repairs the building options ask for. Every removal goes through the
// model, so inside an open undo command one undo brings everything back.
#pragma once

#include "platform/ErrorCodes.h"

class ViewableModel;

// The "Remove structure" command: one undo command around copying the selection into the atoms' selected
// marks and DeleteSelection; returns DeleteSelection's result.
ErrCode RemoveStructure(ViewableModel& model);
// Clears derived data, checks the command's preconditions (an error is returned), then DeleteSelectedAtoms.
ErrCode DeleteSelection(ViewableModel& model);
// Deletes the atoms whose selected mark is set; afterwards the atoms that lost a neighbour were the
// selection for the repair passes, and all marks are cleared.
ErrCode DeleteSelectedAtoms(ViewableModel& model);
