/*
 * Records a change by calling the virtual flag setter first, then overwriting the stored
 * modification time.
 */
#include "model/containers/HVWDocument.h"

#include "model/containers/SharedRoutines.h"

void HVWDocument::MarkModifiedAndStamp() {
    SetModifiedFlag(true);
    StampModificationTime();
}

void HVWDocument::StampModificationTime() {
    GetCurrentFileTime(modificationTime_);
}
