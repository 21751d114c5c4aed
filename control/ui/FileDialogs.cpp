/*
 * Turns a list of file filters into the type list of a file chooser, runs the chooser and maps the
 * chosen type back to a filter. The constructor builds the entries and picks the starting type.
 * DoModal shows the chooser, then calls OnTypeChange, which sets the current filter and the final
 * name, and OnFileNameOK, which remembers the type. Type indexes count from 1, and
 * InstallFileDialogs makes the dialog the file chooser of ControlDocument.
 */
#include "control/ui/FileDialogs.h"

#include <set>

#include "compat/ui/Toolkit.h"
#include "control/docview/ControlDocument.h"
#include "platform/RegistryTool.h"

namespace {

std::u16string Lower(std::u16string s) {
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return s;
}

std::u16string Trim(const std::u16string& s) {
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    std::size_t b = 0, e = s.size();
    while (b < e && blank(s[b]))
        ++b;
    while (e > b && blank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

} // namespace

// Leaves typeIndex alone unless a listed filter bears the preselected name, so a -1 still tells
// the constructor to look for a remembered type.
std::u16string CguiFileDialog::BuildFilterString(const HVWFilterList& filters, bool open, bool addAllEntries,
                                                 const std::u16string& preselect, std::vector<Entry>& entries,
                                                 std::map<std::u16string, HVWFilter*>& byName,
                                                 int& typeIndex) {
    entries.clear();
    std::set<std::u16string> extensions;
    int count = 0;
    for (HVWFilter* filter : filters) {
        if (!filter || (open ? !filter->CanRead() : !filter->CanWrite())) continue;
        std::u16string pattern;
        bool added = false;
        for (int i = 0; i < filter->GetExtensionCount(); ++i) {
            const std::u16string ext = Lower(filter->GetExtension(i));
            if (!added && !extensions.count(ext)) {
                extensions.insert(ext);
                added = true;
            }
            if (!pattern.empty()) pattern += u";";
            pattern += u"*." + ext;
        }
        // An unlisted filter gets no entry of its own, though it may already have added an
        // extension to "All Readable Files".
        if (!filter->listed) continue;
        const std::u16string shown = open                          ? pattern
                                     : filter->GetExtensionCount() ? u"*." + Lower(filter->GetExtension(0))
                                                                   : u"";
        ++count;
        if (!preselect.empty() && preselect == filter->GetName()) typeIndex = count;
        entries.push_back({filter->GetName() + u" (" + shown + u")", pattern});
        byName.emplace(filter->GetName(), filter);
    }
    if (open && addAllEntries) {
        std::u16string all;
        for (const std::u16string& ext : extensions)
            all += (all.empty() ? u"*." : u";*.") + ext;
        entries.insert(entries.begin(), {{u"All Readable Files", all}, {u"All Files(*.*)", u"*.*"}});
        // The two entries put in front push the others down: a preselected second filter moves
        // from 2 to 4, while -1 stays as it is.
        if (typeIndex >= 0) typeIndex += 2;
    }
    std::u16string out;
    for (const Entry& e : entries) {
        out += e.text;
        out.push_back(u'\0');
        out += e.pattern;
        out.push_back(u'\0');
    }
    // One more NUL ends the list. The string holds NULs inside as well, so its length must come
    // from size(), not from a search for the first NUL.
    out.push_back(u'\0');
    return out;
}

CguiFileDialog::CguiFileDialog(const HVWFilterList& filters, bool open, std::u16string fileName,
                               std::u16string valueName, bool addAllEntries, std::u16string preselect)
    : valueName_(std::move(valueName)), fileName_(std::move(fileName)), open_(open) {
    filterString_ = BuildFilterString(filters, open, addAllEntries, preselect, entries_, byName_, typeIndex_);
    // A preselected type wins over the remembered one. The stored index was counted in the list as
    // shown, so it is not shifted for the two leading entries.
    if (typeIndex_ == -1 && !valueName_.empty()) {
        RegistryTool registry;
        std::uint32_t remembered = 0;
        if (registry.OpenSection(kSection, true) && registry.QueryDWord(valueName_, remembered))
            typeIndex_ = static_cast<int>(remembered);
    }
}

HVWFilter* CguiFileDialog::FindSelectedFilter(const std::u16string& typeText) const {
    // The last parenthesis is the one BuildFilterString added, so "Name (old) (*.abc)" gives the
    // key "Name (old)". The two "All" entries normally match no filter name and give null.
    const std::size_t paren = typeText.rfind(u'(');
    const std::u16string key =
        paren != std::u16string::npos && paren >= 1 ? Trim(typeText.substr(0, paren)) : typeText;
    const auto it = byName_.find(key);
    return it == byName_.end() ? nullptr : it->second;
}

std::u16string CguiFileDialog::StripExtension(const std::u16string& name) {
    // Only the file part counts: "my.data/model" has no extension to drop.
    const std::size_t slash = name.find_last_of(u"/\\");
    const std::size_t start = slash == std::u16string::npos ? 0 : slash + 1;
    const std::size_t dot = name.rfind(u'.');
    // A dot that begins the file part is kept: ".profile" stays whole, while "a.tar.gz" becomes
    // "a.tar".
    if (dot == std::u16string::npos || dot < start + 1) return name;
    return name.substr(0, dot);
}

std::u16string CguiFileDialog::OnTypeChange(int index, const std::u16string& name) {
    // The range check matters because a remembered index may exceed a list that has since become
    // shorter; the text is then empty.
    const std::u16string text = index >= 1 && index <= static_cast<int>(entries_.size())
                                    ? entries_[index - 1].text
                                    : std::u16string();
    current_ = FindSelectedFilter(text);
    if (open_) return name;
    defaultExtension_ =
        current_ && current_->GetExtensionCount() ? Lower(current_->GetExtension(0)) : std::u16string();
    if (name.empty()) return name;
    // On saving, "model.abc" becomes "model.xyz" when the first extension of the type is "xyz"; a
    // type without extensions leaves "model".
    std::u16string renamed = StripExtension(name);
    if (!defaultExtension_.empty()) renamed += u"." + defaultExtension_;
    return renamed;
}

bool CguiFileDialog::OnFileNameOK(int index) {
    // A registry failure is ignored: the chosen file stands even when its type cannot be
    // remembered.
    if (!valueName_.empty()) {
        RegistryTool registry;
        if (registry.OpenSection(kSection, false))
            registry.WriteDWord(valueName_, static_cast<std::uint32_t>(index));
    }
    return true;
}

bool CguiFileDialog::DoModal() {
    compat::ui::FileChooserSpec spec;
    spec.save = !open_;
    spec.defaultName = fileName_;
    for (const Entry& e : entries_)
        spec.filters.push_back({e.text, e.pattern});
    spec.filterIndex = typeIndex_ > 0 ? typeIndex_ : 1;
    compat::ui::Toolkit& kit = compat::ui::Tk();
    const std::optional<std::u16string> chosen = kit.ChooseFile(nullptr, spec);
    // Cancelling returns before the name, the current filter or the remembered type changes.
    if (!chosen) return false;
    const int index = kit.lastFileFilterIndex > 0 ? kit.lastFileFilterIndex : spec.filterIndex;
    fileName_ = OnTypeChange(index, *chosen);
    return OnFileNameOK(index);
}

void InstallFileDialogs() {
    ControlDocument::SetFileChooser([](bool open, ControlDocument::FileChoice& choice) {
        HVWFilterList* filters = GetFilterList();
        if (!filters) return false;
        // Saving passes an empty value name, so it neither reads nor stores a remembered type, and
        // it leaves out the two "All" entries.
        CguiFileDialog dialog(*filters, open, choice.path, open ? u"OpenFile" : u"", open);
        if (!dialog.DoModal()) return false;
        choice.path = dialog.GetPath();
        // Null when the chosen entry matches no filter, as with "All Files(*.*)", so the receiver
        // must allow for it.
        choice.filter = dialog.GetCurrentFilter();
        return true;
    });
}
