/*
 * Holds one more in-undo scope around the base replay, so the single refresh after all steps also
 * runs with the flag set.
 */
#include "model/containers/SharedRoutines.h"
#include "model/containers/ViewableModel.h"
#include "model/undo/UndoRedoSystem.h"

void UndoRedoSys3D::Undo(int n) {
    InUndoScope scope(m_inUndo);
    UndoRedoSystem::Undo(n);
    if (m_model) RefreshAfterUndoRedo(m_model);
}

void UndoRedoSys3D::Redo(int n) {
    InUndoScope scope(m_inUndo);
    UndoRedoSystem::Redo(n);
    if (m_model) RefreshAfterUndoRedo(m_model);
}
