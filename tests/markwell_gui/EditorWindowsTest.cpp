// The editor's windows on a display (run under Xvfb): real files opened, edited through the windows with
// the mouse and the keyboard, and the saved bytes checked against xmllint and xmlstarlet.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/aui/aui.h>
#include <wx/checkbox.h>
#include <wx/evtloop.h>
#include <wx/fdrepdlg.h>
#include <wx/print.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <libintl.h>
#include <regex>

#include "../markwell/AppFixture.h"
#include "../support/FtpServer.h"
#include "compat/ui/HeadlessBackend.h"
#include "compat/ui/desktop/Controls.h"
#include "compat/ui/desktop/Desktop.h"
#include "markwell/FileBrowserBar.h"
#include "markwell/FtpDialogs.h"
#include "tests/support/WindowTestSupport.h"

namespace ui = compat::ui;
namespace mw = markwell;
namespace cmd = markwell::cmd;
namespace desk = compat::ui::desktop;

namespace {

// Output of a fixed command of the test (never built from outside input but for our own file names),
// through a file, so that signals of the window system cannot cut it short.
std::string Output(const std::string& command, int* status = nullptr) {
    char name[] = "/tmp/veranth-gui-out-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) return {};
    ::close(fd);
    const int rc = std::system(("(" + command + ") > '" + name + "'").c_str());
    if (status) *status = rc;
    std::string out = ReadFileBytes(name);
    std::remove(name);
    return out;
}

ui::HeadlessBackend& Boxes() {
    return dynamic_cast<ui::HeadlessBackend&>(ui::CurrentBackend());
}

class EditorWindows : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Boxes().messageBoxes.clear();
        Boxes().answers.clear();
    }
    void TearDown() override {
        if (app) {
            for (int i = 0; i < 8; ++i)
                Boxes().answers.push_back({ui::IDNO});
            app->CloseAll();
            app->ExitInstance();
        }
        Boxes().answers.clear();
        Pump(100);
        AppTest::TearDown();
    }
    void StartOn(const std::string& file) {
        Start(file);
        app->Frame()->SetRect({0, 0, 1200, 900});
        Pump(400);
    }
    wxFrame* Native() {
        return static_cast<wxFrame*>(dynamic_cast<desk::Wx<ui::MdiParentFrame>*>(app->Frame())->Native());
    }
    wxTreeCtrl* WxTree() { return dynamic_cast<desk::WxTreeView*>(Tree())->Tree(); }
    wxTreeItemId Id(ui::TreeItem item) { return dynamic_cast<desk::WxTreeView*>(Tree())->ShowItem(item); }
    // Clicks an item of the element tree with the mouse.
    void Click(ui::TreeItem item) {
        WxTree()->EnsureVisible(Id(item));
        Pump();
        wxRect r;
        ASSERT_TRUE(WxTree()->GetBoundingRect(Id(item), r, true));
        ClickAt(WxTree()->ClientToScreen(r.GetPosition() + wxPoint(4, r.height / 2)));
    }
    void ClickAt(wxPoint screen) {
        wxUIActionSimulator sim;
        sim.MouseMove(screen);
        Pump(60);
        sim.MouseClick();
        Pump();
    }
    // Types into the window under the mouse, as the keyboard would.
    void TypeLine(const char* text) {
        wxUIActionSimulator sim;
        sim.Text(text);
        Pump(80);
        sim.Char(WXK_RETURN);
        Pump(250);
    }
    // A key pressed in the main window (after a click on its status bar, which gives it the keyboard).
    void Keys(int key, int modifiers) {
        wxUIActionSimulator sim;
        auto* frame =
            static_cast<wxFrame*>(dynamic_cast<desk::Wx<ui::MdiParentFrame>*>(app->Frame())->Native());
        const wxRect r = frame->GetStatusBar()->GetScreenRect();
        ClickAt(r.GetPosition() + wxPoint(r.width / 2, r.height / 2));
        sim.Char(key, modifiers);
        Pump(400);
    }
    // Renames the first element under the root through the tree and gives it a new attribute through the
    // node page, then saves with Ctrl+S.
    void RenameAndAddAttribute(const std::u16string& rootName, const char* newName, const char* attribute) {
        const ui::TreeItem root = Find(rootName);
        ASSERT_NE(root, ui::kNoItem);
        const ui::TreeItem first = Tree()->FirstChild(root);
        Tree()->Expand(root);
        Click(first);
        ASSERT_EQ(Doc().CurrentKey(), first);
        WxTree()->EditLabel(Id(first));
        Pump();
        TypeLine(newName);
        ASSERT_EQ(Doc().CurrentNode().nodeName(), U(newName));
        // The list of the Nodes page takes the focus, then the new-attribute command arrives.
        wxListCtrl* list = dynamic_cast<desk::WxListView*>(Nodes()->List())->List();
        ClickAt(list->ClientToScreen(wxPoint(list->GetClientSize().x / 2, list->GetClientSize().y - 10)));
        ASSERT_TRUE(app->Frame()->Command(cmd::kNewAttribute));
        Pump();
        TypeLine(attribute);
        ASSERT_TRUE(Doc().CurrentNode().getAttribute(U(attribute)).has_value());
        Keys('s', wxMOD_CONTROL);
    }
    // The saved file against the original edited by xmlstarlet, both canonical.
    void ExpectSameAsXmlstarlet(const std::string& saved, const std::string& original,
                                const std::string& edit) {
        int status = 0;
        Output("xmllint --noout '" + saved + "' 2>&1", &status);
        EXPECT_EQ(status, 0);
        const std::string expected = folder + "/expected.xml";
        Output("xmlstarlet ed -P " + edit + " '" + original + "' > '" + expected + "'", &status);
        ASSERT_EQ(status, 0);
        const std::string ours = Output("xmllint --c14n '" + saved + "'");
        const std::string theirs = Output("xmllint --c14n '" + expected + "'");
        EXPECT_FALSE(ours.empty());
        if (ours != theirs) {
            std::size_t at = 0;
            while (at < ours.size() && at < theirs.size() && ours[at] == theirs[at])
                ++at;
            ADD_FAILURE() << "canonical forms differ at byte " << at
                          << ":\n ours:   " << ours.substr(at > 80 ? at - 80 : 0, 200)
                          << "\n theirs: " << theirs.substr(at > 80 ? at - 80 : 0, 200);
        }
    }
    std::string Copy(const std::string& from, const std::string& name) {
        const std::string to = folder + "/" + name;
        std::filesystem::copy_file(from, to);
        return to;
    }
};

const char kIsoCodes[] = "/usr/share/xml/iso-codes/iso_639-2.xml";
const char kMimeInfo[] = "/usr/share/mime/packages/freedesktop.org.xml";

TEST_F(EditorWindows, IsoCodesWithItsInternalDtdEditedAndSaved) {
    if (!std::filesystem::exists(kIsoCodes)) GTEST_SKIP() << "iso-codes is not installed";
    const std::string file = Copy(kIsoCodes, "iso_639-2.xml");
    StartOn(file);
    RenameAndAddAttribute(u"iso_639_entries", "entry", "note");
    EXPECT_FALSE(Doc().IsModified());
    ExpectSameAsXmlstarlet(file, kIsoCodes,
                           "-r '/iso_639_entries/iso_639_entry[1]' -v entry "
                           "-i '/iso_639_entries/entry[1]' -t attr -n note -v ''");
}

TEST_F(EditorWindows, SharedMimeInfoInItsNamespaceEditedAndSaved) {
    if (!std::filesystem::exists(kMimeInfo)) GTEST_SKIP() << "shared-mime-info is not installed";
    const std::string file = Copy(kMimeInfo, "freedesktop.org.xml");
    StartOn(file);
    RenameAndAddAttribute(u"mime-info", "renamed", "added");
    ExpectSameAsXmlstarlet(file, kMimeInfo,
                           "-N m=http://www.freedesktop.org/standards/shared-mime-info "
                           "-r '/m:mime-info/m:mime-type[1]' -v renamed "
                           "-i '/m:mime-info/m:renamed[1]' -t attr -n added -v ''");
}

TEST_F(EditorWindows, ValidationFailsAtTheLineXmllintNames) {
    if (!std::filesystem::exists(kIsoCodes)) GTEST_SKIP() << "iso-codes is not installed";
    std::string bytes = ReadFileBytes(kIsoCodes);
    const std::size_t at = bytes.find("<iso_639_entry", bytes.find("<iso_639_entries>"));
    bytes.insert(at, "<bogus/>\n\t");
    const std::string copy = Write("broken.xml", bytes);
    const std::string report = Output("xmllint --valid --noout '" + copy + "' 2>&1");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(report, m, std::regex("broken\\.xml:([0-9]+):")));
    StartOn(Copy(kIsoCodes, "good.xml"));
    mw::WriteProfileInt(mw::kSettingsSection, mw::kValidateOnParse, 1);
    Boxes().answers.push_back({ui::IDOK});
    EXPECT_EQ(app->OpenDocumentFile(U(copy)), nullptr);
    ASSERT_FALSE(Boxes().messageBoxes.empty());
    const std::string box = N(Boxes().messageBoxes.back().request.text);
    EXPECT_NE(box.find("DOM Line:\t " + m[1].str() + "\n"), std::string::npos) << box;
    mw::WriteProfileInt(mw::kSettingsSection, mw::kValidateOnParse, 0);
    EXPECT_NE(app->OpenDocumentFile(U(copy)), nullptr); // well-formed: it opens without validation
}

TEST_F(EditorWindows, FailingSavesKeepTheOldBytesAndClosingAfterASourceEditAsks) {
    const std::string file = Write("keep.xml", "<r><a/></r>\n");
    StartOn(file);
    Click(Find(u"a"));
    WxTree()->EditLabel(Id(Find(u"a")));
    Pump();
    TypeLine("b");
    ASSERT_TRUE(Doc().IsModified());

    compat::fs::FailWritesAfter(4);
    Boxes().answers.push_back({ui::IDOK});
    Keys('s', wxMOD_CONTROL);
    compat::fs::FailWritesAfter(-1);
    EXPECT_EQ(ReadFileBytes(file), "<r><a/></r>\n");
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_EQ(
        N(Boxes().messageBoxes.back().request.text).rfind("There was a problem saving the document.", 0), 0u);
    if (::geteuid() != 0) { // root writes into a read-only folder all the same
        ::chmod(folder.c_str(), 0555);
        Boxes().answers.push_back({ui::IDOK});
        Keys('s', wxMOD_CONTROL);
        ::chmod(folder.c_str(), 0755);
        EXPECT_EQ(ReadFileBytes(file), "<r><a/></r>\n");
        EXPECT_TRUE(Doc().IsModified());
    }
    Keys('s', wxMOD_CONTROL);
    EXPECT_EQ(ReadFileBytes(file), "<r><b/></r>\n");

    // An edit typed on the Source page, then the window closed: the program asks.
    Window()->Form()->Sheet()->SetActivePage(2);
    Pump(300);
    auto* edit = dynamic_cast<desk::WxTextEdit*>(Window()->Form()->Source()->Editor()->Edit());
    ASSERT_NE(edit, nullptr);
    const wxRect r = edit->Native()->GetScreenRect();
    ClickAt(r.GetPosition() + wxPoint(r.width - 20, r.height - 20));
    wxUIActionSimulator sim;
    sim.Char(WXK_END, wxMOD_CONTROL);
    sim.Text("<!--typed-->");
    Pump(300);
    ASSERT_TRUE(edit->Modified());
    Boxes().answers.push_back({ui::IDCANCEL});
    dynamic_cast<desk::Wx<ui::MdiChildFrame>*>(Window()->Frame())->Native()->Close();
    ASSERT_TRUE(WaitFor([&] {
        return !Boxes().messageBoxes.empty() &&
               N(Boxes().messageBoxes.back().request.text).rfind("Save changes to", 0) == 0;
    }));
    EXPECT_EQ(app->Documents().size(), 1u); // cancelled: the document stays
    EXPECT_NE(Doc().GetDom().xml().find(u"<!--typed-->"), std::u16string::npos); // carried into the document
}

TEST_F(EditorWindows, ALargeFileOpensWhileTheWindowServesItsEvents) {
    if (!std::filesystem::exists(kMimeInfo)) GTEST_SKIP() << "shared-mime-info is not installed";
    const std::string source = ReadFileBytes(kMimeInfo);
    const std::size_t open = source.find('>', source.find("<mime-info")) + 1;
    const std::size_t close = source.rfind("</mime-info>");
    std::string big = source.substr(0, open);
    const std::string body = source.substr(open, close - open);
    while (big.size() < 50u << 20)
        big += body;
    big += source.substr(close);
    const std::string file = Write("big.xml", big);
    StartOn(Write("small.xml", "<s/>"));
    int ticks = 0;
    std::unique_ptr<ui::Timer> timer = ui::Tk().CreateTimer();
    timer->onTick = [&] { ++ticks; };
    timer->Start(50);
    const auto start = std::chrono::steady_clock::now();
    mw::WorkSpaceDoc* doc = app->OpenDocumentFile(U(file));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    timer->Stop();
    ASSERT_NE(doc, nullptr);
    EXPECT_GT(ticks, 0) << "the timer did not fire during the open";
    EXPECT_EQ(Children(Tree()->RootItem()).back(), u"mime-info");
    std::printf("50 MB open to tree ready: %.2f s, %d timer ticks\n", seconds, ticks);
}

TEST_F(EditorWindows, BrowsePageRendersACopyBesideTheDocument) {
    const std::string file = Write("page.xml", "<?xml version=\"1.0\"?><page>hello</page>");
    StartOn(file);
    Window()->Form()->Sheet()->SetActivePage(1);
    Pump(500);
    mw::BrowsePage* page = Window()->Form()->Browse();
    ASSERT_TRUE(page->Initialised());
    const std::string copy = N(page->LastCopy());
    EXPECT_EQ(std::filesystem::path(copy).parent_path(), std::filesystem::path(file).parent_path());
    EXPECT_NE(ReadFileBytes(copy).find("<page>hello</page>"), std::string::npos);
}

// The web view of a document's Browse page.
wxWebView* BrowserOf(mw::ChildFrame* window) {
    mw::BrowsePage* page = window->Form()->Browse();
    return static_cast<wxWebView*>(dynamic_cast<desk::Wx<ui::WebView>*>(page->Browser())->Native());
}

// What a page's script answers, or "" when the page has none.
std::string Evaluate(wxWebView* view, const std::string& script) {
    wxString out;
    return view && view->RunScript(script, &out) ? out.ToStdString() : std::string();
}

// The browser serves every page from the same handler of local files: closing the window that showed the
// first page leaves the others theirs.
TEST_F(EditorWindows, BrowsePagesRenderAfterTheFirstBrowsingWindowCloses) {
    StartOn(Write("a.xml", "<a>first</a>"));
    mw::WorkSpaceDoc* first = &Doc();
    Window()->Form()->Sheet()->SetActivePage(1);
    ASSERT_TRUE(
        WaitFor([&] { return Evaluate(BrowserOf(Window()), "document.contentType") == "application/xml"; }));
    ASSERT_NE(app->OpenDocumentFile(U(Write("b.xml", "<b>second</b>"))), nullptr);
    ASSERT_TRUE(app->CloseDocument(*first));
    Pump(300);
    Window()->Form()->Sheet()->SetActivePage(1);
    EXPECT_TRUE(WaitFor([&] {
        return Evaluate(BrowserOf(Window()), "document.documentElement.textContent").find("second") !=
               std::string::npos;
    }));
}

// The pixels of the screen's rectangle dark enough to be text.
long DarkPixels(const ScreenImage& screen, const wxRect& r) {
    long dark = 0;
    for (int y = std::max(0, r.y); y < std::min(r.GetBottom() + 1, screen.height); ++y)
        for (int x = std::max(0, r.x); x < std::min(r.GetRight() + 1, screen.width); ++x)
            dark += (screen.At(x, y) & 0xFF) < 80;
    return dark;
}

// Documents of other XML types render on the Browse page as the browser types them by their content: an
// XHTML lesson as a page, a CML molecule and a schema as trees of their elements, each with what xmllint
// finds in it.
TEST_F(EditorWindows, BrowseRendersXmlDocumentsWhateverTheirExtension) {
    if (!wxWebView::IsBackendAvailable(wxWebViewBackendDefault)) GTEST_SKIP() << "no web view";
    struct Case {
        const char* from;
        const char* name;
        const char* type;
        std::string script; // what the browser shows, and what xmllint finds in the file
        const char* xpath;
    };
    // An XML document without style shows as the browser's tree of its elements, counted by their start tags.
    const auto tags = [](const char* name) {
        return "(document.body.innerText.match(/<(\\w+:)?" + std::string(name) + "[ />]/g) || []).length";
    };
    const Case cases[] = {
        {"/usr/share/doc/libxi-dev/inputlib.html", "inputlib.xhtml", "application/xhtml+xml",
         "document.title + '|' + document.getElementsByTagName('h2').length",
         "concat(//*[local-name()='title'], '|', count(//*[local-name()='h2']))"},
        {VERANTH_TEST_DATA "/conversions/inchi/caffeine.cml", "caffeine.cml", "application/xml", tags("atom"),
         "count(//*[local-name()='atom'])"},
        {"/usr/share/ffmpeg/ffprobe.xsd", "ffprobe.xsd", "application/xml", tags("element"),
         "count(//*[local-name()='element'])"},
    };
    for (const Case& c : cases) {
        if (!std::filesystem::exists(c.from)) {
            std::printf("%s is not installed; left out\n", c.from);
            continue;
        }
        const std::string file = Copy(c.from, c.name);
        std::string expected = Output("xmllint --xpath \"" + std::string(c.xpath) + "\" '" + file + "'");
        while (!expected.empty() && expected.back() == '\n')
            expected.pop_back();
        ASSERT_FALSE(expected.empty()) << c.name;
        if (!app)
            StartOn(file);
        else
            ASSERT_NE(app->OpenDocumentFile(U(file)), nullptr);
        Window()->Form()->Sheet()->SetActivePage(1);
        wxWebView* view = BrowserOf(Window());
        ASSERT_NE(view, nullptr);
        std::string type, shows;
        EXPECT_TRUE(WaitFor(
            [&] {
                Pump(200);
                type = Evaluate(view, "document.contentType");
                shows = Evaluate(view, c.script);
                return type == c.type && shows == expected;
            },
            10000))
            << c.name << ": " << type << " showing \"" << shows << "\" where xmllint finds \"" << expected
            << "\"";
        // And the screen shows it: dark text on the page.
        const wxRect area = view->GetScreenRect();
        EXPECT_TRUE(WaitFor([&] { return DarkPixels(CaptureScreen(), area) > 500; }, 5000))
            << c.name << ": the page stays blank";
        Screenshot(c.name);
    }
}

// Turns the toolkit's assertions into failures of the running test.
class AssertionsFail {
public:
    AssertionsFail() {
        previous_ = wxSetAssertHandler([](const wxString& file, int line, const wxString& func,
                                          const wxString& cond, const wxString& msg) {
            ADD_FAILURE() << "assertion at " << file.ToStdString() << ":" << line << " in "
                          << func.ToStdString() << ": " << cond.ToStdString() << " " << msg.ToStdString();
        });
    }
    ~AssertionsFail() { wxSetAssertHandler(previous_); }

private:
    wxAssertHandler_t previous_;
};

TEST_F(EditorWindows, EveryMenuOpensWithoutAnAssertionAndTheViewMenuShowsTheBars) {
    AssertionsFail failing;
    for (const bool withDocument : {true, false}) {
        if (!app)
            StartOn(Write("menus.xml", "<m/>"));
        else {
            app->CloseAll();
            Pump(300);
        }
        wxMenuBar* bar = Native()->GetMenuBar();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->FindMenu(wxString::FromUTF8("编辑")) != wxNOT_FOUND, withDocument);
        // The first menu opens from F10, the others one after another with the right arrow.
        Keys(WXK_F10, wxMOD_NONE);
        wxUIActionSimulator sim;
        for (std::size_t i = 1; i < bar->GetMenuCount(); ++i) {
            sim.Char(WXK_RIGHT);
            Pump(250);
        }
        sim.Char(WXK_ESCAPE);
        sim.Char(WXK_ESCAPE);
        Pump(200);
        for (std::size_t i = 0; i < bar->GetMenuCount(); ++i)
            bar->GetMenu(i)->UpdateUI(Native());
        // Both bars are shown, and the View menu says so.
        const wxMenu* view = bar->GetMenu(withDocument ? 2 : 1);
        ASSERT_EQ(view->GetMenuItemCount(), 2u);
        for (const wxMenuItem* item : view->GetMenuItems()) {
            EXPECT_TRUE(item->IsCheckable()) << item->GetItemLabelText();
            EXPECT_TRUE(item->IsChecked()) << item->GetItemLabelText();
        }
    }
}

// The screen rectangle of a tool bar's button as the toolkit's drawing library lays it out (the bar's
// own estimate assumes buttons of the picture's size).
wxRect ToolButtonRect(wxToolBar* bar, int position) {
    using NthItem = void* (*)(void*, int);
    using Allocation = void (*)(void*, int*);
    using Children = void* (*)(void*);
    static const auto nth = reinterpret_cast<NthItem>(::dlsym(RTLD_DEFAULT, "gtk_toolbar_get_nth_item"));
    static const auto allocation =
        reinterpret_cast<Allocation>(::dlsym(RTLD_DEFAULT, "gtk_widget_get_allocation"));
    static const auto children =
        reinterpret_cast<Children>(::dlsym(RTLD_DEFAULT, "gtk_container_get_children"));
    if (!nth || !allocation || !children) return {};
    // The bar's native window holds the tool bar itself.
    struct List {
        void* data;
        List* next;
        List* prev;
    };
    void* toolbar = bar->GetHandle();
    if (auto* first = static_cast<List*>(children(toolbar))) toolbar = first->data;
    void* item = nth(toolbar, position);
    if (!item) return {};
    int a[4] = {};
    allocation(item, a);
    const wxPoint origin = bar->GetScreenPosition();
    return {origin.x + a[0], origin.y + a[1], a[2], a[3]};
}

TEST_F(EditorWindows, MainToolBarButtonsRunTheirCommands) {
    StartOn(Write("tools.xml", "<t/>"));
    wxToolBar* bar = Native()->GetToolBar();
    ASSERT_NE(bar, nullptr);
    auto clickTool = [&](int command) {
        const auto& tools = app->Frame()->GetToolBar()->Tools();
        const auto at =
            std::find_if(tools.begin(), tools.end(), [&](const ui::ToolSpec& t) { return t.id == command; });
        ASSERT_NE(at, tools.end());
        const wxRect r = ToolButtonRect(bar, static_cast<int>(at - tools.begin()));
        ASSERT_FALSE(r.IsEmpty()) << "no layout of the tool bar's buttons";
        ClickAt(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
        Pump(300);
    };
    clickTool(cmd::kNew);
    EXPECT_TRUE(WaitFor([&] { return app->Documents().size() == 2; })) << "New made no document";
    EXPECT_EQ(Doc().Title(), u"new.xml");
    const int browserTool = bar->GetToolByPos(static_cast<int>(bar->GetToolsCount()) - 1)->GetId();
    clickTool(cmd::kToggleFileBrowser);
    EXPECT_TRUE(WaitFor([&] { return app->Browser()->Pane()->IsShown(); }))
        << "the File Browser stays hidden";
    EXPECT_TRUE(bar->GetToolState(browserTool));
    clickTool(cmd::kToggleFileBrowser);
    EXPECT_TRUE(WaitFor([&] { return !app->Browser()->Pane()->IsShown(); }));
    EXPECT_FALSE(bar->GetToolState(browserTool));
}

// The arrow of the Views button drops its menu down from the button's lower left corner.
TEST_F(EditorWindows, TheViewsMenuDropsDownBelowItsButton) {
    StartOn(Write("views.xml", "<v/>"));
    wxToolBar* bar = Native()->GetToolBar();
    const auto& tools = app->Frame()->GetToolBar()->Tools();
    const auto at =
        std::find_if(tools.begin(), tools.end(), [&](const ui::ToolSpec& t) { return t.id == cmd::kViews; });
    ASSERT_NE(at, tools.end());
    const wxRect button = ToolButtonRect(bar, static_cast<int>(at - tools.begin()));
    ASSERT_FALSE(button.IsEmpty()) << "no layout of the tool bar's buttons";
    // The Views are the Nodes page's: its list takes the keyboard first.
    wxListCtrl* list = dynamic_cast<desk::WxListView*>(Nodes()->List())->List();
    ClickAt(list->ClientToScreen(wxPoint(list->GetClientSize().x / 2, list->GetClientSize().y - 10)));
    // While the menu is up, a timer finds it among the pop-ups on the screen (the largest), then closes it.
    ScreenRect menu;
    wxTimer looker;
    looker.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (const ScreenRect& r : ShownPopups())
            if (r.width * r.height > menu.width * menu.height && r.height > 40) menu = r;
        if (menu.width == 0) return;
        looker.Stop();
        Screenshot();
        wxUIActionSimulator().Char(WXK_ESCAPE);
    });
    looker.Start(300);
    ClickAt(wxPoint(button.GetRight() - 4, button.y + button.height / 2)); // the arrow
    EXPECT_TRUE(WaitFor([&] { return menu.width > 0; })) << "no menu dropped down";
    looker.Stop();
    EXPECT_NEAR(menu.x, button.x, 8) << "the menu opens " << button.x - menu.x
                                     << " pixels left of its button";
    EXPECT_NEAR(menu.y, button.GetBottom() + 1, 8);
}

// Save As of a document of another XML type keeps it in view: every file is shown, its own among them, and
// the name typed over its own keeps its extension.
TEST_F(EditorWindows, SaveAsShowsADocumentOfAnotherType) {
    const std::string file = Copy(VERANTH_TEST_DATA "/conversions/inchi/caffeine.cml", "caffeine.cml");
    StartOn(file);
    // The toolkit's file dialog is no window of the program's: it is answered from the keyboard once up.
    wxTimer driver;
    driver.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        Screenshot();
        wxUIActionSimulator sim; // the name's stem is selected: typed over, the extension stays
        sim.Text("copy");
        sim.Char(WXK_RETURN);
    });
    driver.StartOnce(2000);
    ui::Tk().lastFileFilterIndex = 0;
    ASSERT_TRUE(app->Route(cmd::kSaveAs));
    EXPECT_EQ(ui::Tk().lastFileFilterIndex, 2) << "the dialog showed XML files only";
    EXPECT_EQ(N(Doc().PathName()), folder + "/copy.cml");
    EXPECT_TRUE(std::filesystem::exists(folder + "/copy.cml"));
}

// The node-path bar of each document's window names that document's current node: a document made with
// Ctrl+N after a node of another was clicked shows its own path, not the other's.
TEST_F(EditorWindows, ANewDocumentsNodePathBarShowsItsOwnPath) {
    StartOn(Write("deep.xml", "<top><middle><low/></middle></top>"));
    const auto pathShown = [&] {
        wxWindow* child = dynamic_cast<desk::Wx<ui::MdiChildFrame>*>(Window()->Frame())->Native();
        for (wxWindow* w : child->GetChildren())
            if (auto* bar = dynamic_cast<wxStatusBar*>(w)) return bar->GetStatusText(0).utf8_string();
        return std::string("(no status bar)");
    };
    Tree()->Expand(Find(u"top"));
    Tree()->Expand(Find(u"middle"));
    Click(Find(u"low"));
    ASSERT_EQ(pathShown(), "/top/middle/low/");
    Keys('n', wxMOD_CONTROL);
    ASSERT_EQ(app->Documents().size(), 2u);
    Pump(300);
    Screenshot();
    EXPECT_EQ(pathShown(), N(Doc().CurrentNodePath())) << "the new document's bar";
}

// The FTP connection is made on port 21: a server typed with another port is refused at once in the
// program's words, and the dialog stays open for the name alone; ":21" itself is taken as said.
TEST_F(EditorWindows, TheFtpConnectionDialogSaysThePortIs21) {
    StartOn(Write("connect.xml", "<c/>"));
    struct Case {
        std::vector<const char*> typed; // one text after another, each followed by OK
        const char* server;             // what the dialog answers
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {{"lessons.example:2121", "lessons.example"},
         "lessons.example",
         {"The FTP connection uses port 21. Give the server's name without \":2121\"."}},
        {{"lessons.example:21"}, "lessons.example", {}},
        {{"fe80::1"}, "fe80::1", {}}, // an address with colons of its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.front());
        std::size_t next = 0;
        wxTimer driver;
        driver.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            wxWindow* dialog = nullptr;
            for (wxWindow* w : wxTopLevelWindows)
                if (w->IsShown() && w->GetLabel() == "FTP Connection") dialog = w;
            auto* server = dialog ? dynamic_cast<wxTextCtrl*>(dialog->FindWindow(1021)) : nullptr;
            if (!server || next >= c.typed.size()) return;
            server->SetFocus();
            server->SelectAll();
            wxUIActionSimulator sim;
            sim.Text(c.typed[next++]);
            Pump(100);
            const wxRect ok = dialog->FindWindow(ui::IDOK)->GetScreenRect();
            sim.MouseMove(ok.x + ok.width / 2, ok.y + ok.height / 2);
            sim.MouseClick();
        });
        driver.Start(400);
        Boxes().messageBoxes.clear();
        Boxes().answers.push_back({ui::IDOK});
        std::u16string server, user, password;
        EXPECT_TRUE(mw::RunFtpConnectDialog(app->Frame(), server, user, password));
        driver.Stop();
        EXPECT_EQ(N(server), c.server);
        std::vector<std::string> shown;
        for (const auto& box : Boxes().messageBoxes)
            shown.push_back(N(box.request.text));
        EXPECT_EQ(shown, c.messages);
    }
}

// The FTP Open dialog on a loopback server: its tool bar's Up button, clicked in a sub-folder, lists the
// folder above.
TEST_F(EditorWindows, TheFtpDialogsUpButtonLeavesASubFolder) {
    LoopbackFtpServer ftp;
    std::string why;
    if (!ftp.Start(why)) GTEST_SKIP() << why;
    std::filesystem::create_directories(ftp.root + "/lessons/week1");
    StartOn(Write("ftp.xml", "<f/>"));
    mw::FtpFileDialog d("127.0.0.1", ftp.kUser, ftp.kPassword, ftp.port);
    std::vector<std::string> folders;
    bool upLooksEnabled = false;
    wxTimer driver;
    int step = 0;
    driver.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxWindow* dialog = dynamic_cast<desk::Wx<ui::DialogWindow>*>(d.Window())->Native();
        wxToolBar* bar = nullptr;
        for (wxWindow* c : dialog->GetChildren())
            if ((bar = dynamic_cast<wxToolBar*>(c))) break;
        if (!bar) return;
        switch (step++) {
        case 0:
            d.ListFolder("/lessons/week1");
            return;
        case 1: {
            folders.push_back(d.CurrentFolder());
            const wxRect up = ToolButtonRect(bar, 0);
            // The button looks usable: a dark picture, not the pale one of a greyed-out button.
            upLooksEnabled = bar->GetToolEnabled(bar->GetToolByPos(0)->GetId()) &&
                             DarkPixels(Screenshot("sub-folder"), up) > 10;
            wxUIActionSimulator sim;
            sim.MouseMove(up.x + up.width / 2, up.y + up.height / 2);
            sim.MouseClick();
            return;
        }
        case 2:
            folders.push_back(d.CurrentFolder());
            driver.Stop();
            d.Window()->EndModal(ui::IDCANCEL);
            return;
        }
    });
    driver.Start(500);
    d.Run(app->Frame());
    driver.Stop();
    EXPECT_TRUE(upLooksEnabled) << "Up is grey in a sub-folder";
    EXPECT_EQ(folders, (std::vector<std::string>{"/lessons/week1", "/lessons"}));
}

TEST_F(EditorWindows, CtrlWClosesOneDocumentAndAsksForAModifiedOne) {
    const std::string file = Write("first.xml", "<f/>");
    StartOn(file);
    app->NewDocument();
    Pump(300);
    ASSERT_EQ(app->Documents().size(), 2u);
    Keys('w', wxMOD_CONTROL);
    ASSERT_TRUE(WaitFor([&] { return app->Documents().size() == 1; }));
    EXPECT_EQ(Doc().PathName(), U(file));
    Doc().SetModifiedFlag(true);
    Boxes().answers.push_back({ui::IDCANCEL});
    wxUIActionSimulator().Char('w', wxMOD_CONTROL); // where the keyboard is left after the close
    Pump(400);
    ASSERT_FALSE(Boxes().messageBoxes.empty()) << "the keys of the document left in front do nothing";
    EXPECT_EQ(N(Boxes().messageBoxes.back().request.text), "Save changes to " + file + "?");
    EXPECT_EQ(app->Documents().size(), 1u);
    Boxes().answers.push_back({ui::IDNO});
    Keys('w', wxMOD_CONTROL);
    EXPECT_TRUE(WaitFor([&] { return app->Documents().empty(); }));
}

// The close button of a document's tab, driven through the tab row's close event (the button is drawn by the
// tab control, with no window of its own to click).
TEST_F(EditorWindows, ATabsCloseClosesItsDocumentAndAsksForAModifiedOne) {
    const std::string file = Write("tabbed.xml", "<t/>");
    StartOn(file);
    app->NewDocument();
    Pump(300);
    ASSERT_EQ(app->Documents().size(), 2u);
    wxAuiNotebook* tabs = static_cast<wxAuiMDIParentFrame*>(Native())->GetNotebook();
    ASSERT_EQ(tabs->GetPageCount(), 2u);
    const auto closeTab = [&] {
        wxAuiNotebookEvent e(wxEVT_AUINOTEBOOK_PAGE_CLOSE, tabs->GetId());
        e.SetSelection(tabs->GetSelection());
        e.SetEventObject(tabs);
        tabs->GetEventHandler()->ProcessEvent(e);
        Pump(400);
    };
    closeTab();
    ASSERT_TRUE(WaitFor([&] { return app->Documents().size() == 1; }));
    EXPECT_EQ(Doc().PathName(), U(file));
    EXPECT_EQ(tabs->GetPageCount(), 1u);
    Doc().SetModifiedFlag(true);
    Boxes().answers.push_back({ui::IDCANCEL});
    closeTab();
    ASSERT_FALSE(Boxes().messageBoxes.empty()) << "a modified document's tab closed without asking";
    EXPECT_EQ(N(Boxes().messageBoxes.back().request.text), "Save changes to " + file + "?");
    EXPECT_EQ(app->Documents().size(), 1u); // cancelled: the document and its tab stay
    EXPECT_EQ(tabs->GetPageCount(), 1u);
    Boxes().answers.push_back({ui::IDNO});
    closeTab();
    EXPECT_TRUE(WaitFor([&] { return app->Documents().empty(); }));
}

TEST_F(EditorWindows, PrintPreviewShowsTheNumberedSource) {
    std::string text = "<r>";
    for (int i = 0; i < 200; ++i)
        text += "\n<line>" + std::to_string(i) + "</line>";
    StartOn(Write("print.xml", text + "</r>"));
    int pages = 0;
    // The preview may take longer than a tick to appear on a loaded machine, and it counts the pages only
    // when it draws its first one: the timer looks again until the preview shows more than one page, or for
    // at most 30 s, then closes it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    wxTimer closer;
    closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* preview = dynamic_cast<wxPreviewFrame*>(w); preview && preview->IsShown()) {
                if (wxPreviewControlBar* bar = preview->GetControlBar(); bar && bar->GetPrintPreview())
                    pages = bar->GetPrintPreview()->GetMaxPage();
                if (pages < 2 && std::chrono::steady_clock::now() < deadline) return;
                closer.Stop();
                preview->Close();
                return;
            }
    });
    closer.Start(300);
    ASSERT_TRUE(app->Route(cmd::kPrintPreview));
    EXPECT_GE(pages, 2); // 200 lines do not fit on one page
}

// The check boxes a window and its descendants offer (enabled), by label.
void CheckBoxLabels(wxWindow* w, std::vector<std::string>& labels) {
    if (auto* box = dynamic_cast<wxCheckBox*>(w); box && box->IsEnabled())
        labels.push_back(box->GetLabel().ToStdString());
    for (wxWindow* c : w->GetChildren())
        CheckBoxLabels(c, labels);
}

TEST_F(EditorWindows, TheFindDialogOffersOnlyTheChoicesTheSearchHonours) {
    StartOn(Write("find.xml", "<r>word words</r>"));
    Window()->Form()->Sheet()->SetActivePage(2);
    Pump(300);
    auto* edit = dynamic_cast<desk::WxTextEdit*>(Window()->Form()->Source()->Editor()->Edit());
    ASSERT_NE(edit, nullptr);
    const wxRect r = edit->Native()->GetScreenRect();
    ClickAt(r.GetPosition() + wxPoint(20, 10));
    for (const bool replace : {false, true}) {
        Keys(replace ? 'h' : 'f', wxMOD_CONTROL);
        wxFindReplaceDialog* dialog = nullptr;
        ASSERT_TRUE(WaitFor([&] {
            for (wxWindow* w : wxTopLevelWindows)
                if ((dialog = dynamic_cast<wxFindReplaceDialog*>(w)) && dialog->IsShown()) return true;
            return false;
        })) << replace;
        std::vector<std::string> labels;
        CheckBoxLabels(dialog, labels);
        // Match case is honoured; a whole-word choice would be ignored by the search, so it is not offered
        // (the toolkit's dialog greys it out). Labels follow the program's language, so the boxes are
        // counted.
        EXPECT_EQ(labels.size(), 1u) << replace << ::testing::PrintToString(labels);
        dialog->Close();
        Pump(300);
    }
}

TEST_F(EditorWindows, StockButtonsFollowTheProgramsLanguage) {
    // The toolkit's own labels: wx's stock texts and the GTK stock buttons of the message boxes.
    const auto yes = [] {
        return std::string(wxGetStockLabel(wxID_YES).utf8_str()) + "|" + ::dgettext("gtk30", "_Yes");
    };
    EXPECT_EQ(yes(), "&Yes|_Yes");
    if (!desk::UseLanguage("zh_CN")) GTEST_SKIP() << "no zh_CN.UTF-8 locale (scripts/setup.sh makes it)";
    const std::string chinese = yes();
    const std::string no = std::string(wxGetStockLabel(wxID_NO).utf8_str()),
                      cancel = std::string(wxGetStockLabel(wxID_CANCEL).utf8_str());
    desk::UseLanguage(nullptr);
    EXPECT_EQ(chinese, "是(&Y)|是(_Y)");
    EXPECT_EQ(no, "否(&N)");
    EXPECT_EQ(cancel, "取消(&C)");
    EXPECT_EQ(yes(), "&Yes|_Yes"); // back to the language of before
}

// The editor under a window manager, which frames, maximizes and activates its windows as on a desktop.
class EditorUnderAWindowManager : public EditorWindows {
protected:
    void SetUp() override {
        manager = std::make_unique<WindowManager>();
        if (!manager->Running()) GTEST_SKIP() << manager->error;
        EditorWindows::SetUp();
    }
    void TearDown() override {
        EditorWindows::TearDown();
        manager.reset();
    }
    // The active document's sheet, its three tabs and its first page, on the screen beside the tree.
    void ExpectThreePages(const std::string& when) {
        Pump(500);
        auto* sheet = static_cast<wxNotebook*>(
            dynamic_cast<desk::Wx<ui::Notebook>*>(Window()->Form()->Sheet())->Native());
        ASSERT_EQ(sheet->GetPageCount(), 3u) << when;
        const wxRect tree = WxTree()->GetScreenRect(), pages = sheet->GetScreenRect(),
                     frame = Native()->GetScreenRect();
        EXPECT_GE(pages.width, 300) << when << ": the pages have no room";
        EXPECT_TRUE(frame.Contains(pages)) << when;
        EXPECT_LE(tree.GetRight(), pages.GetLeft()) << when;
        EXPECT_TRUE(sheet->GetPage(0)->IsShownOnScreen()) << when;
        // The screen shows the tabs' titles: dark text in the row of tabs below the page.
        const wxRect page = sheet->GetPage(0)->GetScreenRect();
        const wxRect tabs(pages.x, page.GetBottom() + 1, pages.width, pages.GetBottom() - page.GetBottom());
        EXPECT_GT(DarkPixels(Screenshot(when), tabs), 40) << when << ": no tab titles on the screen";
    }
    std::unique_ptr<WindowManager> manager;
};

TEST_F(EditorUnderAWindowManager, DocumentsShowTheirThreePagesMaximizedOrNot) {
    Start(VERANTH_TEST_DATA "/conversions/inchi/caffeine.cml");
    ASSERT_TRUE(WaitFor([&] { return Native()->IsShownOnScreen(); }));
    ExpectThreePages("opened");
    Native()->Maximize(true);
    ASSERT_TRUE(WaitFor([&] { return Native()->IsMaximized(); }));
    Keys('n', wxMOD_CONTROL);
    ASSERT_EQ(app->Documents().size(), 2u);
    ExpectThreePages("new-maximized");
    ASSERT_NE(app->OpenDocumentFile(U(Write("second.xml", "<second><a/></second>"))), nullptr);
    ExpectThreePages("opened-maximized");
    Native()->Maximize(false);
    ASSERT_TRUE(WaitFor([&] { return !Native()->IsMaximized(); }));
    ExpectThreePages("restored");
}

} // namespace

int main(int argc, char** argv) {
    return RunWindowTests(argc, argv);
}
