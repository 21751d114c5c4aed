// Small pieces the editor's dialogs share: placing controls by dialog units, and the property sheet (pages
// on tabs with OK and Cancel, without Apply).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "compat/ui/Toolkit.h"

namespace markwell {

class PropertySheet {
public:
    // `pageSize` is the size of a page in dialog units.
    PropertySheet(compat::ui::Widget* owner, std::u16string caption, compat::ui::Size pageSize);
    ~PropertySheet();
    PropertySheet(const PropertySheet&) = delete;
    PropertySheet& operator=(const PropertySheet&) = delete;

    compat::ui::Toolkit& Kit() const { return kit_; }
    compat::ui::Rect Units(const compat::ui::Rect& dialogUnits) const {
        return kit_.DialogUnitsToPixels(dialogUnits);
    }
    compat::ui::Panel* AddPage(const std::u16string& title);
    compat::ui::Panel* Page(int index) const { return pages_[static_cast<std::size_t>(index)]; }
    int PageCount() const { return static_cast<int>(pages_.size()); }
    compat::ui::DialogWindow* Window() const { return dialog_; }

    // Shows the sheet on its first page until OK or Cancel; answers IDOK or IDCANCEL.
    int Run();

    // A page is initialised when it is first shown; OK runs the OK step of every page shown.
    std::function<void(int page)> onPageShown;
    std::function<void(int page)> onPageOk;

private:
    void Shown(int page);
    compat::ui::Toolkit& kit_;
    compat::ui::DialogWindow* dialog_;
    compat::ui::Notebook* tabs_;
    compat::ui::Size pageSize_;
    std::vector<compat::ui::Panel*> pages_;
    std::vector<bool> shown_;
};

} // namespace markwell
