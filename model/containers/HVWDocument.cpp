#include "model/containers/HVWDocument.h"

void GetCurrentFileTime(compat::clock::FileTime& time) {
    time = compat::clock::CurrentFileTime();
}

void HVWDocument::MarkModifiedAndStamp() {
    SetModifiedFlag(true);
    StampModificationTime();
}

void HVWDocument::StampModificationTime() {
    GetCurrentFileTime(modificationTime_);
}
