// The "Browse" page: the document as the browser renders it, from a copy saved beside the document.
#pragma once

#include <string>

#include "markwell/SheetPage.h"
#include "markwell/WorkSpaceDoc.h"

namespace markwell {

class BrowsePage : public SheetPage {
public:
    BrowsePage(compat::ui::Panel* panel, WorkSpaceDoc* doc, PageContext context);
    ~BrowsePage() override;

    compat::ui::WebView* Browser() const { return browser_; }
    const std::u16string& LastCopy() const { return lastCopy_; }
    void OnKickIdle() override;
    void Focus() override;
    void Refresh();

private:
    void OnInitDialog() override;
    compat::ui::WebView* browser_ = nullptr;
    std::u16string lastCopy_;
    std::u16string untitledCopy_;
};

} // namespace markwell
