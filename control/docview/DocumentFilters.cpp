/*
 * Keeps one unowned pointer to the registered filter list and searches that list by MIME type or
 * extension. Lookups go through the getter, which answers a shared empty list while none is
 * registered, so they never meet a null list. The registered list must outlive its registration.
 */
#include "control/docview/DocumentFilters.h"

#include <algorithm>

namespace {

const DocumentFilterList* gList = nullptr;

const DocumentFilterList& EmptyList() {
    static const DocumentFilterList empty;
    return empty;
}

} // namespace

void SetDocumentFilterList(const DocumentFilterList* list) {
    gList = list;
}

const DocumentFilterList& GetDocumentFilterList() {
    return gList ? *gList : EmptyList();
}

DocumentFilter* FindFilterByMimeType(std::u16string_view mimeType) {
    if (mimeType.empty()) return nullptr;
    for (DocumentFilter* filter : GetDocumentFilterList()) {
        for (int i = 0;; ++i) {
            const std::u16string mime = filter->GetMimeType(i);
            if (mime.empty()) break;
            if (mime == mimeType) return filter;
        }
    }
    return nullptr;
}

DocumentFilter* FindFilterByExtension(std::u16string_view extension, const DocumentFilter* after) {
    if (extension.empty()) return nullptr;
    const DocumentFilterList& list = GetDocumentFilterList();
    auto it = list.begin();
    // Passing each result back as `after` walks the claiming filters in list order. A filter that
    // is not in the current list ends the walk with null.
    if (after) {
        it = std::find(list.begin(), list.end(), after);
        if (it == list.end()) return nullptr;
        ++it;
    }
    for (; it != list.end(); ++it)
        if ((*it)->HasExtension(extension)) return *it;
    return nullptr;
}

std::u16string FirstMimeType(const DocumentFilter& filter) {
    return filter.GetMimeType(0);
}
