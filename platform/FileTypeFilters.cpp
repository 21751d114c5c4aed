/*
 * Holds the last registered pointer, without copying the list or locking.
 */
#include "platform/FileTypeFilters.h"

namespace {
const FileTypeFilterList* gFilterList = nullptr;
}

const FileTypeFilterList* GetFileTypeFilterList() {
    return gFilterList;
}
void SetFileTypeFilterList(const FileTypeFilterList* list) {
    gFilterList = list;
}
