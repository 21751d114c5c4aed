#include "markwell/BrowsePage.h"

#include "compat/fs/Fs.h"
#include "markwell/Messages.h"
#include "markwell/Resources.h"

namespace markwell {
namespace ui = compat::ui;

namespace {
constexpr int kBrowserId = 1008;
} // namespace

BrowsePage::BrowsePage(ui::Panel* panel, WorkSpaceDoc* doc, PageContext context)
    : SheetPage(panel, doc, std::move(context)) {}

BrowsePage::~BrowsePage() {
    if (!lastCopy_.empty()) compat::fs::DeleteFile(lastCopy_);
    if (!untitledCopy_.empty() && untitledCopy_ != lastCopy_) compat::fs::DeleteFile(untitledCopy_);
}

void BrowsePage::OnInitDialog() {
    const ui::Size s = panel_->ClientSize();
    browser_ = panel_->Kit().CreateWebView(panel_, kBrowserId, {0, 0, s.width, s.height});
    anchors_.Add(browser_, kAnchorLeft | kAnchorRight | kAnchorTop | kAnchorBottom);
    browser_->onSetFocus = [this] {
        if (context_.notifyMain) context_.notifyMain(kEditMenuNotify, kBrowseMenu);
        Refresh();
    };
    Refresh();
}

void BrowsePage::Focus() {
    if (browser_) browser_->SetFocus();
}

void BrowsePage::OnKickIdle() {
    if (doc_ && doc_->IsModified()) Refresh();
}

void BrowsePage::Refresh() {
    if (!doc_ || !browser_ || WorkSpaceDoc::Dragging()) return;
    // The copy lies beside the document, so that style sheets named relative to it are found; a document
    // without a file yet gets its copy in the temporary folder.
    std::u16string copy;
    if (!doc_->PathName().empty()) {
        copy = doc_->PathName() + u"~";
    } else {
        std::u16string base;
        if (untitledCopy_.empty() && MakeTempFileName(base) == 0) {
            compat::fs::DeleteFile(base);
            untitledCopy_ = base + u".xml";
        }
        copy = untitledCopy_;
    }
    if (copy.empty()) return;
    try {
        doc_->GetDom().save(copy);
    } catch (const dom::Error& e) {
        ShowParseError(e.Code(), ErrorText(e), doc_->GetDom().parseError(), u"error loading doc");
        return;
    }
    browser_->SetSilent(true);
    browser_->Navigate(copy);
    lastCopy_ = copy;
}

} // namespace markwell
