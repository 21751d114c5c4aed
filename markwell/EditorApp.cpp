/*
 * Starts the program, owns the open documents with their windows, and carries out the commands
 * that no document window takes. A command id from a menu, tool or accelerator goes through Route
 * to the active window first and then to OnCmdMsg; update queries take the same path and bring
 * back a state. Files are opened through OpenFile and AddWindow and closed through CloseDocument,
 * which keep documents_, the recent list and the menus in step. InitInstance must have made the
 * frame before the other steps can work, and ExitInstance tears everything down without asking to
 * save.
 */
#include "markwell/EditorApp.h"

#include <algorithm>
#include <filesystem>

#include "compat/fs/Folders.h"
#include "compat/fs/Process.h"
#include "compat/text/Text.h"
#include "markwell/ElementView.h"
#include "markwell/FileBrowserBar.h"
#include "markwell/FtpDialogs.h"
#include "markwell/Messages.h"
#include "markwell/Resources.h"
#include "markwell/Settings.h"

namespace markwell {
namespace ui = compat::ui;

namespace {

constexpr char16_t kRecentSection[] = u"Recent File List";
constexpr int kSplashTimerPeriod = 1000;
constexpr int kSplashTickLimit = 5;

// A path as the program keeps it: absolute, so that it names the same file from any working folder.
std::u16string AbsolutePath(const std::u16string& path) {
    // Only a relative path is resolved and normalised: from /home/u, "docs/../a.xml" becomes
    // "/home/u/a.xml". A rooted path comes back as given.
    if (path.empty() || path.front() == u'/') return path;
    // With the error code std::filesystem::absolute reports a failure instead of throwing, and the
    // path is then kept as it came.
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(compat::text::ToUtf8(path), error);
    if (error) return path;
    return compat::text::FromUtf8(full.lexically_normal().string());
}

// The types the file dialogs offer: the document template's and every file.
const std::vector<ui::FileFilter>& DocumentFileTypes() {
    static const std::vector<ui::FileFilter> types = {{u"XML File (*.xml)", u"*.xml"},
                                                      {u"All Files (*.*)", u"*"}};
    return types;
}

} // namespace

// ---- Recent files ----

void RecentFiles::Load() {
    items_.clear();
    // Missing and blank entries are skipped, so the list has no gaps: with only File1 and File3
    // set it holds two items.
    for (int i = 1; i <= kSize; ++i)
        if (auto p = GetProfileString(kRecentSection, u"File" + Num(i)); p && !p->empty())
            items_.push_back(*p);
}

void RecentFiles::Store() const {
    // All four entries are written, blank beyond the end of the list; otherwise a removed file
    // would still be in the profile at the next Load.
    for (int i = 0; i < kSize; ++i)
        WriteProfileString(kRecentSection, u"File" + Num(i + 1),
                           i < static_cast<int>(items_.size()) ? items_[static_cast<std::size_t>(i)] : u"");
}

void RecentFiles::Add(const std::u16string& path) {
    if (path.empty()) return;
    // Erasing first keeps a path in the list once. With a, b, c, d stored, adding c gives c, a, b,
    // d, and adding e after that drops d.
    items_.erase(std::remove(items_.begin(), items_.end(), path), items_.end());
    items_.insert(items_.begin(), path);
    if (items_.size() > kSize) items_.resize(kSize);
    Store();
}

void RecentFiles::Remove(int index) {
    if (index < 0 || index >= static_cast<int>(items_.size())) return;
    items_.erase(items_.begin() + index);
    Store();
}

// ---- Start and end ----

EditorApp::EditorApp() = default;

// ExitInstance may already have run; it clears each pointer it destroys, so a second call finds
// nothing left to do.
EditorApp::~EditorApp() {
    ExitInstance();
}

// The order matters: the recent list is loaded before ShowMenus reads it, and the frame, its
// handlers and the browser exist before the first document opens a window in it. After a false
// return the destructor still cleans up what was made.
bool EditorApp::InitInstance(const std::vector<std::u16string>& arguments) {
    // A second instance ends at once, without a word.
    if (!compat::fs::AcquireInstanceLock("MarkwellProGlobalMutex")) return false;
    // The XML parser is part of the program; should it fail to start, offer its page.
    try {
        // A trial run: the document is dropped at once, and only whether making it throws counts.
        dom::Document::Create();
    } catch (const dom::Error&) {
        if (ShowMessage(u"Microsoft XML 3.0 or higher parser required. Install  it now?", ui::MB_YESNO) ==
            ui::IDYES) {
            const std::string opener = compat::fs::FindProgram("xdg-open");
            const std::u16string page =
                GetProfileString(kSettingsSection, kParserDownloadPage).value_or(kDefaultParserDownloadPage);
            if (!opener.empty()) compat::fs::StartProgram(opener, {compat::text::ToUtf8(page)});
        }
        // Start-up ends here whatever the answer was, even when the download page has been opened.
        return false;
    }
    recent_.Load();
    ui::Toolkit& kit = ui::Tk();
    frame_ = kit.CreateMdiParentFrame(LoadString(57344), {1000, 720});
    if (!frame_) return false;
    ui::ToolBar* bar = frame_->CreateToolBar();
    for (const ui::ToolSpec& t : LoadToolBar(kMainToolBar))
        bar->AddTool(t);
    bar->Realize();
    bar->onTool = [this](int id) { Route(id); };
    bar->onDropDown = [this](int id) {
        // Only the views button has a drop-down menu. It opens at the button's lower left corner,
        // and its choice is routed like any other command.
        if (id != cmd::kViews) return;
        const ui::Rect r = frame_->GetToolBar()->ToolRect(id);
        ui::MenuItem popup = LoadMenu(kViewsMenu).popups.front();
        AddMenuImages(popup.items, {kMainToolBar});
        const int chosen =
            ui::Tk().PopupMenu(frame_, popup, {r.left, r.bottom}, [this](int c) { return RouteUpdate(c); });
        if (chosen) Route(chosen);
    };
    frame_->CreateStatusBar(1);
    // The browser gets callbacks instead of the application itself: a chosen path is opened as a
    // document, and its edit-menu notification is passed on to the active window.
    browser_ = std::make_unique<FileBrowserBar>(
        frame_, [this](const std::u16string& path) { OpenDocumentFile(path); },
        [this](int w, int l) { OnParentNotify(w, l); });
    browser_->FillDrives(compat::fs::ListVolumes());
    // The pane's close button runs the toggle command rather than hiding the pane itself, so that
    // browserVisible_ and the tool's check mark follow.
    browser_->Pane()->onCloseButton = [this] { Route(cmd::kToggleFileBrowser); };
    frame_->ShowDockPane(browser_->Pane(), false);
    browserVisible_ = false;
    frame_->AcceptFiles(true);
    frame_->onDropFiles = [this](const std::vector<std::u16string>& files) {
        for (const std::u16string& f : files)
            OpenDocumentFile(f);
    };
    frame_->onCommand = [this](int id) { return Route(id); };
    frame_->onUpdateCommand = [this](int id) { return RouteUpdate(id); };
    // One refused close keeps the program running. The Exit command calls this same handler, so
    // both ways out ask about unsaved documents.
    frame_->onClose = [this] {
        if (CloseAll()) {
            ui::Tk().Quit(0);
            return true;
        }
        return false;
    };
    frame_->SetAccelerators(LoadAccelerators(kDocumentMenu));
    // No document is open yet, so this shows the default menus; AddWindow changes to the document
    // menus with the first one.
    ShowMenus();

    WorkSpaceDoc* first = nullptr;
    // Only the first argument is opened; further ones are ignored.
    if (!arguments.empty())
        first = OpenDocumentFile(arguments.front());
    else
        first = NewDocument();
    // The frame is still hidden at this point, so a failed first document ends the program without
    // a window having appeared.
    if (!first) return false;
    frame_->Show(true);
    ShowSplash();
    return true;
}

void EditorApp::ExitInstance() {
    splashTimer_.reset();
    if (splash_) {
        splash_->Destroy();
        splash_ = nullptr;
    }
    // Set before the windows go, because UpdateFrameTitle returns early on it and does not look
    // for an active window among those being destroyed.
    exiting_ = true;
    // Documents and browser go before the frame that their windows were created in. Within an
    // entry the window is declared after the document and is therefore destroyed first, while the
    // document it refers to still exists.
    documents_.clear();
    browser_.reset();
    if (frame_) {
        frame_->Destroy();
        frame_ = nullptr;
    }
}

void EditorApp::ShowSplash() {
    // The splash lives on the main thread: a timer closes it on its sixth tick.
    splash_ = ui::Tk().CreatePopupWindow(frame_, {360, 200});
    ui::ImageView* picture = ui::Tk().CreateImageView(splash_, 206, {0, 0, 360, 200});
    picture->SetImage(IconImage(206), 200);
    splashTicks_ = 0;
    splashTimer_ = ui::Tk().CreateTimer();
    splashTimer_->onTick = [this] {
        // The first five ticks raise the count from 0 to 5; the sixth fails this test and closes
        // the splash.
        if (splashTicks_ < kSplashTickLimit) {
            ++splashTicks_;
            return;
        }
        ++splashTicks_;
        splashTimer_->Stop();
        // Posted rather than done here: resetting the timer inside its own onTick would destroy
        // the function that is running. By the time it runs, ExitInstance may have taken the
        // splash away, hence the null check.
        ui::Tk().Post([this] {
            splashTimer_.reset();
            if (splash_) splash_->Destroy();
            splash_ = nullptr;
        });
    };
    splashTimer_->Start(kSplashTimerPeriod);
}

void EditorApp::About() {
    ui::Toolkit& kit = ui::Tk();
    const ui::Rect size = kit.DialogUnitsToPixels({0, 0, 230, 120});
    ui::DialogWindow* d = kit.CreateDialog(frame_, u"About", {size.Width(), size.Height()}, false);
    ui::ImageView* picture = kit.CreateImageView(d, 206, kit.DialogUnitsToPixels({7, 7, 223, 92}));
    picture->SetImage(IconImage(206), 96);
    kit.CreateButton(d, ui::IDOK, u"OK", kit.DialogUnitsToPixels({173, 99, 223, 113}), true);
    d->RunModal();
    d->Destroy();
}

// ---- Menus ----

void EditorApp::ShowMenus() {
    const bool hasDocuments = !documents_.empty();
    ui::MenuBarSpec menus = LoadMenu(hasDocuments ? kDocumentMenu : kDefaultMenu);
    for (ui::MenuItem& popup : menus.popups) {
        auto& items = popup.items;
        auto at = std::find_if(items.begin(), items.end(),
                               [](const ui::MenuItem& i) { return i.id == cmd::kMru1; });
        // With an empty list the resource's own placeholder item stays in the menu.
        if (at == items.end() || recent_.Items().empty()) continue;
        std::vector<ui::MenuItem> entries;
        // Ids run upwards from kMru1, and OnCmdMsg turns them back into indexes. The second entry,
        // /a/b.xml, gets kMru1 + 1 and the caption "&2 /a/b.xml", with the digit as its access
        // key.
        for (std::size_t i = 0; i < recent_.Items().size(); ++i)
            entries.push_back({ui::MenuKind::Normal,
                               cmd::kMru1 + static_cast<int>(i),
                               u"&" + Num(static_cast<long long>(i + 1)) + u" " + recent_.Items()[i],
                               {},
                               {}});
        // The erase gives back the position after the placeholder, so the entries are inserted
        // exactly where it stood.
        at = items.erase(at);
        items.insert(at, entries.begin(), entries.end());
    }
    for (ui::MenuItem& popup : menus.popups)
        AddMenuImages(popup.items, {kMainToolBar, kNodeToolBar});
    frame_->SetMenuBar(menus);
    frame_->SetAccelerators(LoadAccelerators(hasDocuments ? kDocumentMenu : kDefaultMenu));
    // The fresh bar carries the resource's edit menu, so the one last asked for is put back.
    if (hasDocuments) RebuildEditMenu(editMenu_);
}

// Swaps the contents of the Edit popup for the first popup of another menu resource. If the bar
// has no Edit popup or the resource is empty, nothing changes, and editMenu_ keeps naming the last
// menu that was really put in.
void EditorApp::RebuildEditMenu(int menuId) {
    const int index = frame_->FindMenu(kEditCaption);
    if (index < 0) return;
    const ui::MenuBarSpec source = LoadMenu(menuId);
    if (source.popups.empty()) return;
    std::vector<ui::MenuItem> items = source.popups.front().items;
    AddMenuImages(items, {kMainToolBar, kNodeToolBar, kFtpToolBar});
    frame_->SetMenuItems(index, items);
    editMenu_ = menuId;
}

void EditorApp::UpdateFrameTitle() {
    if (!frame_ || exiting_) return;
    std::u16string title = LoadString(57344);
    if (ChildFrame* active = ActiveWindow()) title += u" - " + active->Doc().Title();
    frame_->SetText(title);
}

void EditorApp::OnParentNotify(int wParam, int lParam) {
    // Other notifications stop here; only the edit-menu request is handed to the active window.
    if (wParam != kEditMenuNotify) return;
    if (ChildFrame* active = ActiveWindow()) active->OnParentNotify(wParam, lParam);
}

// ---- Routing ----

ChildFrame* EditorApp::ActiveWindow() const {
    ui::MdiChildFrame* active = frame_ ? frame_->ActiveChild() : nullptr;
    for (const OpenDocument& d : documents_)
        if (d.window->Frame() == active) return d.window.get();
    return nullptr;
}

// The active window has the first say. A handler answers true even when its command is disabled,
// so a command disabled there does not fall through to the application.
bool EditorApp::Route(int id) {
    CommandContext ctx{false, {}};
    if (ChildFrame* child = ActiveWindow(); child && child->OnCmdMsg(id, ctx)) return true;
    return OnCmdMsg(id, ctx);
}

std::optional<ui::CommandState> EditorApp::RouteUpdate(int id) {
    CommandContext ctx{true, {}};
    if (ChildFrame* child = ActiveWindow(); child && child->OnCmdMsg(id, ctx)) return ctx.state;
    if (OnCmdMsg(id, ctx)) return ctx.state;
    // Nobody has a handler, which is different from a handler that answers "disabled".
    return std::nullopt;
}

bool EditorApp::OnCmdMsg(int id, CommandContext& ctx) {
    if (id >= cmd::kMru1 && id < cmd::kMru1 + RecentFiles::kSize) {
        const int index = id - cmd::kMru1;
        return Handle(ctx, index < static_cast<int>(recent_.Items().size()), [&] {
            // A copy, because a successful open moves the path to the front of the list and would
            // change the string under a reference.
            const std::u16string path = recent_.Items()[static_cast<std::size_t>(index)];
            if (!OpenDocumentFile(path)) {
                // A failed open returns before it touches the list, so the index still names the
                // same entry.
                recent_.Remove(index);
                ShowMenus();
            }
        });
    }
    switch (id) {
    case cmd::kNew:
        return Handle(ctx, true, [&] { NewDocument(); });
    case cmd::kOpen:
        return Handle(ctx, true, [&] { OpenChosenFile(); });
    case cmd::kPrintSetup:
        return Handle(ctx, true, [&] { ui::Tk().PrintSetup(frame_); });
    case cmd::kAbout:
        return Handle(ctx, true, [&] { About(); });
    case cmd::kExit:
        return Handle(ctx, true, [&] {
            if (frame_->onClose) frame_->onClose();
        });
    case cmd::kOpenFtp:
        return Handle(ctx, true, [&] { OpenFtp(); });
    case cmd::kSettings:
        return Handle(ctx, true, [&] { RunSettingsDialog(frame_); });
    case cmd::kToggleFileBrowser:
        return Handle(
            ctx, true, [&] { ToggleBrowser(); }, browserVisible_);
    case cmd::kToolBar:
        return Handle(
            ctx, true, [&] { frame_->ShowToolBar(!frame_->ToolBarShown()); }, frame_->ToolBarShown());
    case cmd::kStatusBar:
        return Handle(
            ctx, true, [&] { frame_->ShowStatusBar(!frame_->StatusBarShown()); }, frame_->StatusBarShown());
    default:
        return false;
    }
}

// The flag, the pane and the tool's check mark change together here; the menu's check mark is read
// from the flag at its next update query.
void EditorApp::ToggleBrowser() {
    browserVisible_ = !browserVisible_;
    frame_->ShowDockPane(browser_->Pane(), browserVisible_);
    if (ui::ToolBar* bar = frame_->GetToolBar())
        bar->SetToolChecked(cmd::kToggleFileBrowser, browserVisible_);
}

bool EditorApp::OnDocumentCommand(WorkSpaceDoc& doc, int id, CommandContext& ctx) {
    switch (id) {
    case cmd::kSave:
        return Handle(ctx, true, [&] { SaveDocument(doc, false); });
    case cmd::kSaveAs:
        return Handle(ctx, true, [&] { SaveDocument(doc, true); });
    case cmd::kClose:
        return Handle(ctx, true, [&] { CloseDocument(doc); });
    default:
        return false;
    }
}

void EditorApp::OnCloseRequest(WorkSpaceDoc& doc) {
    // Closing is put off until the window's own close event has finished, since it destroys that
    // window. The document may be gone by then, so its pointer is only compared with the open ones
    // before it is used.
    ui::Tk().Post([this, d = &doc] {
        for (const OpenDocument& o : documents_)
            if (o.doc.get() == d) {
                CloseDocument(*d);
                return;
            }
    });
}

// ---- Documents ----

std::vector<WorkSpaceDoc*> EditorApp::Documents() const {
    std::vector<WorkSpaceDoc*> docs;
    for (const OpenDocument& d : documents_)
        docs.push_back(d.doc.get());
    return docs;
}

ChildFrame* EditorApp::WindowOf(const WorkSpaceDoc& doc) const {
    for (const OpenDocument& d : documents_)
        if (d.doc.get() == &doc) return d.window.get();
    return nullptr;
}

WorkSpaceDoc* EditorApp::AddWindow(std::unique_ptr<WorkSpaceDoc> doc) {
    WorkSpaceDoc* raw = doc.get();
    // Read before the entry is added: only the first document changes the menu bar from the
    // default to the document menus.
    const bool first = documents_.empty();
    documents_.push_back({std::move(doc), nullptr});
    documents_.back().window = std::make_unique<ChildFrame>(*this, *raw);
    if (first) ShowMenus();
    documents_.back().window->OnInitialUpdate();
    UpdateFrameTitle();
    return raw;
}

WorkSpaceDoc* EditorApp::NewDocument() {
    auto doc = std::make_unique<WorkSpaceDoc>();
    if (!doc->OnNewDocument()) return nullptr;
    return AddWindow(std::move(doc));
}

WorkSpaceDoc* EditorApp::OpenDocumentFile(const std::u16string& path) {
    return OpenFile(path, true);
}

// A file that is already open has its window activated and is neither read again nor moved in the
// recent list. Untitled documents have an empty path and are passed over in the search.
WorkSpaceDoc* EditorApp::OpenFile(const std::u16string& given, bool remember) {
    const std::u16string path = AbsolutePath(given);
    for (const OpenDocument& d : documents_)
        if (!d.doc->PathName().empty() && d.doc->PathName() == path) {
            d.window->Frame()->Activate();
            return d.doc.get();
        }
    auto doc = std::make_unique<WorkSpaceDoc>();
    if (!doc->OnOpenDocument(path)) return nullptr;
    // The path is set before the window is made, because the element tree's first update treats a
    // document without one as new.
    doc->SetPathName(path);
    if (remember) recent_.Add(path);
    WorkSpaceDoc* raw = AddWindow(std::move(doc));
    // AddWindow rebuilds the menus for the first document only, but the recent list may have
    // changed for any.
    ShowMenus();
    return raw;
}

void EditorApp::OpenChosenFile() {
    ui::FileChooserSpec spec;
    spec.title = u"Open";
    spec.filters = DocumentFileTypes();
    if (auto path = ui::Tk().ChooseFile(frame_, spec)) OpenDocumentFile(*path);
}

bool EditorApp::SaveDocument(WorkSpaceDoc& doc, bool saveAs) {
    // Text still being edited on the source page must reach the document before it is written.
    if (ChildFrame* w = WindowOf(doc)) w->CommitPendingEdits();
    std::u16string path = doc.PathName();
    if (saveAs || path.empty()) {
        ui::FileChooserSpec spec;
        spec.save = true;
        spec.title = u"Save As";
        spec.filters = DocumentFileTypes();
        spec.defaultName = path.empty() ? doc.Title() : FileNameOf(path);
        // The dialog opens in the document's folder (else in the program's working folder).
        if (const std::size_t slash = path.rfind(u'/'); slash != std::u16string::npos)
            spec.folder = path.substr(0, std::max<std::size_t>(slash, 1));
        // A document of another type (a .cml, an .xhtml) is saved with every file in view, its own among
        // them, rather than under a type that hides it.
        const std::u16string& name = spec.defaultName;
        if (name.size() < 4 || name.compare(name.size() - 4, 4, u".xml") != 0) spec.filterIndex = 2;
        std::optional<std::u16string> chosen = ui::Tk().ChooseFile(frame_, spec);
        if (!chosen) return false;
        path = *chosen;
        // Only the file name is searched for a dot: "notes" is saved as "notes.xml", while
        // "notes.cml" keeps its type.
        if (FileNameOf(path).find(u'.') == std::u16string::npos) path += u".xml";
    }
    // The document takes the new path only after a successful write; a failed Save As leaves it
    // under its old name.
    if (!doc.OnSaveDocument(path)) return false;
    if (path != doc.PathName()) {
        doc.SetPathName(path);
        recent_.Add(path);
        ShowMenus();
    }
    return true;
}

bool EditorApp::SaveModified(WorkSpaceDoc& doc) {
    // Comes before the modified test, since the pending text may be the only change there is.
    if (ChildFrame* w = WindowOf(doc)) w->CommitPendingEdits();
    if (!doc.IsModified()) return true;
    const int answer =
        ShowMessage(u"Save changes to " + (doc.PathName().empty() ? doc.Title() : doc.PathName()) + u"?",
                    ui::MB_YESNOCANCEL | ui::MB_ICONEXCLAMATION);
    if (answer == ui::IDCANCEL) return false;
    // An untitled document gets the Save As dialog here, and cancelling that also stops the close.
    if (answer == ui::IDYES) return SaveDocument(doc, false);
    return true;
}

bool EditorApp::CloseDocument(WorkSpaceDoc& doc) {
    if (!SaveModified(doc)) return false;
    auto it = std::find_if(documents_.begin(), documents_.end(),
                           [&](const OpenDocument& d) { return d.doc.get() == &doc; });
    if (it == documents_.end()) return false;
    // The entry is taken out of the list before anything is destroyed, so ActiveWindow cannot find
    // a half-closed window. The erase then shifts later entries into an emptied one, which leaves
    // the order of destruction to the two resets.
    OpenDocument closing = std::move(*it);
    documents_.erase(it);
    // The window goes first: its views refer to the document and deregister from it in their
    // destructors.
    closing.window.reset();
    closing.doc.reset();
    if (documents_.empty()) {
        ShowMenus();
    } else if (ChildFrame* next = ActiveWindow()) {
        // The keyboard goes on to the document that comes to the front, so that its keys keep working.
        next->Frame()->Activate();
        next->Elements()->Tree()->SetFocus();
    }
    UpdateFrameTitle();
    return true;
}

// Closes from the last document backwards and stops at the first refusal. Of three documents, a
// cancel at the second one asked leaves two open, while the third is already closed.
bool EditorApp::CloseAll() {
    while (!documents_.empty())
        if (!CloseDocument(*documents_.back().doc)) return false;
    return true;
}

void EditorApp::OpenFtp() {
    std::u16string server, user, password;
    if (!RunFtpConnectDialog(frame_, server, user, password)) return;
    const std::string s = compat::text::ToUtf8(server), u = compat::text::ToUtf8(user),
                      p = compat::text::ToUtf8(password);
    FtpFileDialog files(s, u, p, 21);
    if (files.Run(frame_) != ui::IDOK) return;
    // The local copy is no file of the user's: reopened from the recent list it would have lost its server,
    // and saving it would not reach the server.
    if (WorkSpaceDoc* doc = OpenFile(files.LocalPath(), false))
        doc->SetFtpOrigin(s, u, p, files.RemotePath(), 21);
}

} // namespace markwell
