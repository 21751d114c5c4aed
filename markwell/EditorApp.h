// The editor program: start-up and shut-down, the single-instance guard, the main frame with its tool bar,
// status bar and File Browser, the documents and their windows, the recent-file list, the splash screen and
// the About box, and the routing of every command.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "compat/ui/Toolkit.h"
#include "markwell/ChildFrame.h"
#include "markwell/Commands.h"
#include "markwell/Resources.h"
#include "markwell/WorkSpaceDoc.h"

namespace markwell {

class FileBrowserBar;

// The four most recent files, kept in the profile's "Recent File List" ("File1" to "File4").
class RecentFiles {
public:
    static constexpr int kSize = 4;
    void Load();
    void Add(const std::u16string& path);
    void Remove(int index);
    const std::vector<std::u16string>& Items() const { return items_; }

private:
    void Store() const;
    std::vector<std::u16string> items_;
};

class EditorApp : public MainWindow, public CommandTarget {
public:
    EditorApp();
    ~EditorApp() override;

    // Start-up: false when the program is to end at once (another instance runs, the main window or the
    // first document could not be made).
    bool InitInstance(const std::vector<std::u16string>& arguments);
    void ExitInstance();

    // MainWindow
    compat::ui::MdiParentFrame* Frame() const override { return frame_; }
    void RebuildEditMenu(int menuId) override;
    void OnParentNotify(int wParam, int lParam) override;
    bool OnDocumentCommand(WorkSpaceDoc& doc, int id, CommandContext& ctx) override;
    void OnCloseRequest(WorkSpaceDoc& doc) override;
    // "MarkwellPro - " and the active document's title, or the program's name alone without documents.
    void UpdateFrameTitle() override;

    // Commands of the application and the main frame.
    bool OnCmdMsg(int id, CommandContext& ctx) override;
    // A command as the menus, tool bar and accelerators send it: the active document window first.
    bool Route(int id);
    std::optional<compat::ui::CommandState> RouteUpdate(int id);

    // Documents.
    WorkSpaceDoc* OpenDocumentFile(const std::u16string& path);
    WorkSpaceDoc* NewDocument();
    bool SaveDocument(WorkSpaceDoc& doc, bool saveAs);
    // Asks to save a modified document; false when the user cancels (or the save fails).
    bool SaveModified(WorkSpaceDoc& doc);
    bool CloseDocument(WorkSpaceDoc& doc);
    bool CloseAll();
    std::vector<WorkSpaceDoc*> Documents() const;
    ChildFrame* WindowOf(const WorkSpaceDoc& doc) const;
    ChildFrame* ActiveWindow() const;

    RecentFiles& Recent() { return recent_; }
    FileBrowserBar* Browser() const { return browser_.get(); }
    int EditMenu() const { return editMenu_; }
    compat::ui::Panel* Splash() const { return splash_; }

    // The Open FTP command's steps (the connection and file dialogs, then the document).
    void OpenFtp();

private:
    struct OpenDocument {
        std::unique_ptr<WorkSpaceDoc> doc;
        std::unique_ptr<ChildFrame> window;
    };
    WorkSpaceDoc* AddWindow(std::unique_ptr<WorkSpaceDoc> doc);
    // Opens a file, or activates its window; `remember` puts it in the recent-file list.
    WorkSpaceDoc* OpenFile(const std::u16string& path, bool remember);
    void ShowMenus();
    void ToggleBrowser();
    void ShowSplash();
    void About();
    void OpenChosenFile();

    compat::ui::MdiParentFrame* frame_ = nullptr;
    std::unique_ptr<FileBrowserBar> browser_;
    bool browserVisible_ = false;
    std::vector<OpenDocument> documents_;
    RecentFiles recent_;
    int editMenu_ = kBrowseMenu;
    compat::ui::Panel* splash_ = nullptr;
    std::unique_ptr<compat::ui::Timer> splashTimer_;
    int splashTicks_ = 0;
    bool exiting_ = false; // the windows go one by one: no title updates meanwhile
};

} // namespace markwell
