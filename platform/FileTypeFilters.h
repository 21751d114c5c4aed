// What the file layer asks of the file filters: the process-wide ordered filter list that the filter
// framework builds once at start-up and registers here. It is null until then.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class FileTypeFilter {
public:
    virtual ~FileTypeFilter() = default;
    // True for a filter of a template format.
    virtual bool IsTemplateFormat() const = 0;
    // Extension `i` (0-based), empty when `i` is out of range.
    virtual std::u16string GetExtension(int i) const = 0;
    // True when the extension list holds `extension`, compared without regard to case.
    virtual bool HasExtension(std::u16string_view extension) const = 0;
    // The `i`-th four-character file type code (0-based), 0 when out of range.
    virtual std::uint32_t GetFileTypeCode(int i) const = 0;
};

using FileTypeFilterList = std::vector<const FileTypeFilter*>;

// The registered list (not owned), or null.
const FileTypeFilterList* GetFileTypeFilterList();
void SetFileTypeFilterList(const FileTypeFilterList* list);
