#include "markwell/BrowsePage.h"

#include "compat/fs/Fs.h"
#include "compat/text/Text.h"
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
    DropCopy();
}

void BrowsePage::DropCopy() {
    if (!lastCopy_.empty()) compat::fs::DeleteFile(lastCopy_);
    lastCopy_.clear();
    copyOf_.clear();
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
    // The copy lies beside the document, so that style sheets named relative to it are found, under a
    // fresh hidden name of its own (never a file of the user's, such as an editor's "name.xml~"); a
    // document without a file yet, or in a folder that takes no new file, gets its copy in the
    // temporary folder.
    const std::u16string& path = doc_->PathName();
    if (lastCopy_.empty() || copyOf_ != path) {
        DropCopy();
        std::u16string made;
        compat::fs::File file;
        const std::size_t slash = path.rfind(u'/');
        if (slash != std::u16string::npos &&
            compat::fs::CreateUniqueFile(path.substr(0, slash), u"." + path.substr(slash + 1) + u"~", file,
                                         made) == 0) {
            file.Close();
            lastCopy_ = compat::text::FromUtf8(compat::fs::ToNativePath(made));
        } else {
            std::u16string base;
            if (MakeTempFileName(base) == 0) {
                compat::fs::DeleteFile(base);
                lastCopy_ = base + u".xml";
            }
        }
        copyOf_ = path;
    }
    const std::u16string copy = lastCopy_;
    if (copy.empty()) return;
    try {
        doc_->GetDom().save(copy);
    } catch (const dom::Error& e) {
        ShowParseError(e.Code(), ErrorText(e), doc_->GetDom().parseError(), u"error loading doc");
        return;
    }
    browser_->SetSilent(true);
    browser_->Navigate(copy);
}

} // namespace markwell
