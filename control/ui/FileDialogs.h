// The control's open and save dialogs over a list of filters: the filter string with "All Readable Files"
// and "All Files(*.*)" for opening, the filter of the chosen type, the file name kept in line with the chosen
// format when saving, and the chosen type remembered in the registry section "FileDialog\Selection".
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fileio/HVWFilter.h"

namespace compat::ui {
struct FileFilter;
}

class CguiFileDialog {
public:
    // One entry of the type list: its display text and its pattern.
    struct Entry {
        std::u16string text;
        std::u16string pattern;
    };

    // `valueName`: the registry value under which the chosen type is remembered (empty: not remembered).
    // `preselect`: the name of a filter whose entry starts selected, when no remembered type is found.
    CguiFileDialog(const HVWFilterList& filters, bool open, std::u16string fileName = {},
                   std::u16string valueName = {}, bool addAllEntries = false, std::u16string preselect = {});

    // The platform filter string: text, NUL, pattern, NUL for each entry, and one more NUL.
    static std::u16string BuildFilterString(const HVWFilterList& filters, bool open, bool addAllEntries,
                                            const std::u16string& preselect, std::vector<Entry>& entries,
                                            std::map<std::u16string, HVWFilter*>& byName, int& typeIndex);
    // The filter of a type's display text (the text before its last "(", trimmed); null for the "all"
    // entries.
    HVWFilter* FindSelectedFilter(const std::u16string& typeText) const;
    // The name without the extension of its file part; folder names are never cut.
    static std::u16string StripExtension(const std::u16string& name);
    // The user chose the type at 1-based `index`: the current filter and, when saving, the default extension
    // and the name follow it. Answers the name as it now reads.
    std::u16string OnTypeChange(int index, const std::u16string& name);
    // The user confirmed a name with the type at `index`: the type is remembered. False when the options of
    // the chosen filter do not take their values (the dialog stays open).
    bool OnFileNameOK(int index);

    // Runs the dialog through the toolkit's file chooser; the chosen path and filter on OK.
    bool DoModal();

    const std::u16string& GetFilterString() const { return filterString_; }
    const std::vector<Entry>& GetEntries() const { return entries_; }
    int GetTypeIndex() const { return typeIndex_; }
    const std::u16string& GetDefaultExtension() const { return defaultExtension_; }
    HVWFilter* GetCurrentFilter() const { return current_; }
    const std::u16string& GetPath() const { return fileName_; }

    static constexpr const char16_t* kSection = u"FileDialog\\Selection";

private:
    std::map<std::u16string, HVWFilter*> byName_;
    std::vector<Entry> entries_;
    std::u16string filterString_;
    std::u16string defaultExtension_;
    std::u16string valueName_;
    std::u16string fileName_;
    HVWFilter* current_ = nullptr;
    int typeIndex_ = -1;
    bool open_;
};

// Installs the Open and Save As dialogs of the control's documents over the module's filter list.
void InstallFileDialogs();
