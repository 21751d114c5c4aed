/*
 * Builds the window of one document: the element tree on the left of a splitter and a notebook of
 * three pages on the right. The constructors create the windows and callbacks; OnInitialUpdate
 * must follow, since it creates the notebook and its pages. Commands go from the active page to
 * the view of the active column, then to the pane switch and at last to the main window. Notices
 * from views and pages travel the other way, through the callbacks in the page context.
 */
#include "markwell/ChildFrame.h"

#include "markwell/BrowsePage.h"
#include "markwell/ElementView.h"
#include "markwell/NodePage.h"
#include "markwell/Resources.h"
#include "markwell/SourcePage.h"
#include "markwell/SourcePrinter.h"

namespace markwell {
namespace ui = compat::ui;

namespace {
constexpr int kFormId = 0xE901; // the second pane of the splitter
constexpr int kSheetId = 0x3020;
} // namespace

// ---- Form view ----

FormView::FormView(ui::Widget* parent, WorkSpaceDoc& doc, PageContext context)
    : doc_(doc), context_(std::move(context)) {
    const ui::Size s = parent->ClientSize();
    panel_ = parent->Kit().CreatePanel(parent, kFormId, {0, 0, s.width, s.height});
    // This can fire before OnInitialUpdate has made the notebook, which is why Relayout checks
    // sheet_.
    panel_->onSize = [this] { Relayout(); };
    doc_.AddView(this);
}

FormView::~FormView() {
    // Balances AddView in the constructor; the document must therefore outlive this view.
    doc_.RemoveView(this);
}

void FormView::OnInitialUpdate() {
    ui::Toolkit& kit = panel_->Kit();
    const ui::Size s = panel_->ClientSize();
    sheet_ = kit.CreateNotebook(panel_, kSheetId, {0, 0, s.width, s.height}, true);
    auto page = [&](const char16_t* title) {
        ui::Panel* p = kit.CreatePanel(sheet_, 0, {0, 0, s.width, s.height});
        sheet_->AddPage(p, title);
        return p;
    };
    // The order of these three calls fixes the tab indices that Page() maps back to pages.
    nodes_ = std::make_unique<NodePage>(page(u"Nodes"), &doc_, context_);
    browse_ = std::make_unique<BrowsePage>(page(u"Browse"), &doc_, context_);
    source_ = std::make_unique<EditPage>(page(u"Source"), &doc_, context_);
    // The first page is initialised by hand, because the page-change handler is installed only
    // afterwards.
    nodes_->Initialise();
    // A click on a tab gives the page the focus; a page is initialised when it is first shown.
    sheet_->onPageChanged = [this](int index) {
        if (SheetPage* p = Page(index)) {
            p->Initialise();
            p->Focus();
        }
    };
    Relayout();
}

void FormView::Relayout() {
    if (!sheet_) return;
    const ui::Size s = panel_->ClientSize();
    sheet_->SetRect({0, 0, s.width, s.height});
}

SheetPage* FormView::Page(int index) const {
    switch (index) {
    case 0:
        return nodes_.get();
    case 1:
        return browse_.get();
    case 2:
        return source_.get();
    default:
        return nullptr;
    }
}

SheetPage* FormView::ActivePage() const {
    return sheet_ ? Page(sheet_->ActivePage()) : nullptr;
}

// Pages not yet initialised are passed over. Each of the others decides in OnKickIdle what to do;
// the Browse page, for one, refreshes only if the document is modified.
void FormView::OnUpdate(DocView*, int) {
    for (int i = 0; i < 3; ++i)
        if (SheetPage* p = Page(i); p && p->Initialised()) p->OnKickIdle();
}

bool FormView::OnCmdMsg(int id, CommandContext& ctx) {
    if (HandlePrintCommand(id, ctx, doc_, panel_)) return true;
    switch (id) {
    case cmd::kViews:
        // Before OnInitialUpdate both pointers are null and would compare equal, so nodes_ is
        // tested as well.
        return Handle(ctx, ActivePage() == nodes_.get() && nodes_, [] {});
    default:
        return false;
    }
}

// ---- Child frame ----

ChildFrame::ChildFrame(MainWindow& main, WorkSpaceDoc& doc) : main_(main), doc_(doc) {
    ui::Toolkit& kit = ui::Tk();
    frame_ = kit.CreateMdiChildFrame(main.Frame(), doc.Title());
    status_ = frame_->CreateStatusBar(1);
    splitter_ = kit.CreateSplitter(frame_, 0xE900 - 1);
    PageContext context;
    // These callbacks hold a plain pointer to this frame, and the views and pages get them with
    // the context, so none of those may outlive the frame.
    context.notifyFrame = [this](int w, int l) { OnParentNotify(w, l); };
    context.notifyMain = [this](int w, int l) { main_.OnParentNotify(w, l); };
    context.setStatus = [this](const std::u16string& t) { status_->SetPaneText(0, t); };
    elements_ = std::make_unique<ElementView>(splitter_, doc, context);
    form_ = std::make_unique<FormView>(splitter_, doc, context);
    splitter_->SetPanes(elements_->Tree(), form_->Panel(), 200);
    // On leaving, the edit menu goes back to its element-tree form, so that one built for a page
    // of this window does not linger.
    frame_->onActivate = [this](bool active) {
        if (!active)
            main_.RebuildEditMenu(kElementTreeMenu);
        else
            main_.UpdateFrameTitle();
    };
    frame_->onClose = [this] {
        main_.OnCloseRequest(doc_);
        return false; // the main window destroys the frame when the document closes
    };
    doc.onTitleChanged = [this](const std::u16string& t) {
        frame_->SetText(t);
        main_.UpdateFrameTitle();
    };
}

ChildFrame::~ChildFrame() {
    // The callback captures this frame, while the document can live on and change its title.
    doc_.onTitleChanged = nullptr;
    frame_->Destroy(); // first: its windows raise no more events for the views going next
    elements_.reset();
    form_.reset();
}

void ChildFrame::OnInitialUpdate() {
    elements_->OnInitialUpdate();
    form_->OnInitialUpdate();
    // The node-path bar starts with this document's current node, before any node is clicked.
    try {
        // If the path cannot be determined, the bar is left as it is and the window still opens.
        status_->SetPaneText(0, doc_.CurrentNodePath());
    } catch (const dom::Error&) {
    }
    frame_->Activate();
}

void ChildFrame::OnParentNotify(int wParam, int lParam) {
    // A zero lParam stands for the browse menu; other notices are ignored.
    if (wParam == kEditMenuNotify) main_.RebuildEditMenu(lParam ? lParam : kBrowseMenu);
}

void ChildFrame::CommitPendingEdits() {
    // A source page that was never initialised has no edits to bring into the document.
    if (EditPage* source = form_->Source(); source && source->Initialised()) source->SourceToDocument();
}

int ChildFrame::ActiveColumn() {
    // The splitter gives a negative column when neither pane is active; the last known one then
    // stands in, so that commands keep going to the pane used before.
    const int column = splitter_->ActiveColumn();
    if (column >= 0) lastColumn_ = column;
    return lastColumn_;
}

// The first target that returns true ends the search, so a page can take over a command that the
// form view or the main window also knows.
bool ChildFrame::OnCmdMsg(int id, CommandContext& ctx) {
    const int column = ActiveColumn();
    if (column == 1)
        if (SheetPage* page = form_->ActivePage(); page && page->OnCmdMsg(id, ctx)) return true;
    CommandTarget* view = column == 0 ? static_cast<CommandTarget*>(elements_.get()) : form_.get();
    if (view->OnCmdMsg(id, ctx)) return true;
    // With only two panes, next and previous come to the same switch: from the tree to the active
    // page, or from the form back to the tree.
    if (id == cmd::kNextPane || id == cmd::kPrevPane)
        return Handle(ctx, true, [&] {
            if (column == 0) {
                if (SheetPage* p = form_->ActivePage()) p->Focus();
            } else {
                elements_->Tree()->SetFocus();
            }
        });
    return main_.OnDocumentCommand(doc_, id, ctx);
}

} // namespace markwell
