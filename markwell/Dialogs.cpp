/*
 * Builds a modal dialog of tabbed pages with OK and Cancel, and sets up a page only once it is
 * shown. A caller adds its pages and sets the two callbacks before Run, which opens page 0 and
 * waits for the dialog to end. The shown_ flags join the two halves: OK passes over pages that
 * were never initialised.
 */
#include "markwell/Dialogs.h"

#include "compat/ui/MessageBox.h"

namespace markwell {
namespace ui = compat::ui;

namespace {
constexpr int kTabsId = 0x3020;
constexpr int kTabHeight = 14; // dialog units of the tab row
} // namespace

PropertySheet::PropertySheet(ui::Widget* owner, std::u16string caption, ui::Size pageSize)
    : kit_(ui::Tk()), pageSize_(pageSize) {
    const ui::Rect client = Units({0, 0, pageSize.width + 14, pageSize.height + kTabHeight + 34});
    dialog_ = kit_.CreateDialog(owner, caption, {client.Width(), client.Height()}, false);
    tabs_ = kit_.CreateNotebook(dialog_, kTabsId,
                                Units({7, 7, 7 + pageSize.width, 7 + pageSize.height + kTabHeight}), false);
    // In dialog units, a page 100 high puts the buttons at 127 to 141 in a dialog 148 high, which
    // leaves a margin of 7.
    const int y = pageSize.height + kTabHeight + 13;
    const int right = pageSize.width + 7;
    kit_.CreateButton(dialog_, ui::IDOK, u"OK", Units({right - 104, y, right - 54, y + 14}), true);
    kit_.CreateButton(dialog_, ui::IDCANCEL, u"Cancel", Units({right - 50, y, right, y + 14}), false);
}

PropertySheet::~PropertySheet() {
    dialog_->Destroy();
}

ui::Panel* PropertySheet::AddPage(const std::u16string& title) {
    ui::Panel* page = kit_.CreatePanel(tabs_, 0, Units({0, 0, pageSize_.width, pageSize_.height}));
    pages_.push_back(page);
    shown_.push_back(false);
    tabs_->AddPage(page, title);
    return page;
}

void PropertySheet::Shown(int page) {
    if (page < 0 || page >= PageCount() || shown_[static_cast<std::size_t>(page)]) return;
    // Set before the callback, so that a page change raised inside it cannot initialise the page
    // twice.
    shown_[static_cast<std::size_t>(page)] = true;
    if (onPageShown) onPageShown(page);
}

int PropertySheet::Run() {
    dialog_->onInit = [this] {
        tabs_->SetActivePage(0);
        Shown(0);
        tabs_->onPageChanged = [this](int page) { Shown(page); };
    };
    dialog_->onCommand = [this](int id) {
        if (id != ui::IDOK) return false;
        for (int p = 0; p < PageCount(); ++p)
            if (shown_[static_cast<std::size_t>(p)] && onPageOk) onPageOk(p);
        dialog_->EndModal(ui::IDOK);
        return true;
    };
    return dialog_->RunModal();
}

} // namespace markwell
