// The "Browse" page: the document as the browser renders it, from a private copy saved beside the document.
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
    // Deletes the copy, if any.
    void DropCopy();
    compat::ui::WebView* browser_ = nullptr;
    std::u16string lastCopy_; // the copy the browser shows
    std::u16string copyOf_;   // the document path the copy was made for
};

} // namespace markwell
