#include "compat/ui/desktop/Desktop.h"

#include <wx/artprov.h>
#include <wx/colordlg.h>
#include <wx/odcombo.h>
#include <wx/evtloop.h>
#include <wx/statline.h>
#include <wx/aui/aui.h>
#include <wx/clipbrd.h>
#include <wx/dcscreen.h>
#include <wx/fdrepdlg.h>
#include <wx/filedlg.h>
#include <wx/filesys.h>
#include <wx/fontdlg.h>
#include <wx/printdlg.h>
#include <wx/prntbase.h>
#include <wx/print.h>
#include <wx/uri.h>
#include <wx/webview.h>
#include <wx/wfstream.h>

#include <dlfcn.h>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "compat/ui/HeadlessBackend.h"
#include "compat/ui/desktop/Controls.h"

namespace compat::ui::desktop {

// ---- The toolkit ----

class WxToolkit : public Toolkit {
public:
    ~WxToolkit() override = default;

    MdiParentFrame* CreateMdiParentFrame(const std::u16string& title, Size size) override;
    MdiChildFrame* CreateMdiChildFrame(MdiParentFrame* parent, const std::u16string& title) override;
    DialogWindow* CreateDialog(Widget* owner, const std::u16string& caption, Size clientSize, bool resizable) override;
    FindReplaceDialog* CreateFindReplaceDialog(Widget* owner, bool replace) override;
    Panel* CreatePopupWindow(Widget* owner, Size size) override;
    Panel* CreatePanel(Widget* parent, int id, const Rect& rect) override;
    Label* CreateLabel(Widget* parent, int id, const std::u16string& text, const Rect& rect) override;
    ImageView* CreateImageView(Widget* parent, int id, const Rect& rect) override;
    Button* CreateButton(Widget* parent, int id, const std::u16string& text, const Rect& rect, bool isDefault) override;
    CheckBox* CreateCheckBox(Widget* parent, int id, const std::u16string& text, const Rect& rect) override;
    TextEdit* CreateTextEdit(Widget* parent, int id, const Rect& rect, TextEditStyle style) override;
    ComboBox* CreateComboBox(Widget* parent, int id, const Rect& rect) override;
    TreeView* CreateTreeView(Widget* parent, int id, const Rect& rect, bool editLabels) override;
    ListView* CreateListView(Widget* parent, int id, const Rect& rect, bool editLabels, bool singleSelection) override;
    WebView* CreateWebView(Widget* parent, int id, const Rect& rect) override;
    Notebook* CreateNotebook(Widget* parent, int id, const Rect& rect, bool tabsAtBottom) override;
    Splitter* CreateSplitter(Widget* parent, int id) override;
    ToolBar* CreateToolBar(Widget* parent, int id, const Rect& rect) override;
    std::unique_ptr<Timer> CreateTimer() override;
    Frame* CreateFrame(Widget* owner, const std::u16string& title, const Rect& rect, FrameStyle style) override;
    DrawingArea* CreateDrawingArea(Widget* parent, int id, const Rect& rect) override;
    Slider* CreateSlider(Widget* parent, int id, const Rect& rect) override;
    PaintedComboBox* CreatePaintedComboBox(Widget* parent, int id, const Rect& rect) override;
    bool ChooseColour(Widget* owner, std::uint32_t& colour) override;
    Size ScreenSize() const override;
    ToolBar* CreateFrameToolBar(Frame* frame) override;
    StatusBar* CreateFrameStatusBar(Frame* frame, int panes) override;
    DockPane* CreateFrameDockPane(MdiParentFrame* frame, const std::u16string& title, Size size) override;
    Size DialogBaseUnits() const override;
    int Run() override;
    void Quit(int code) override;
    void PumpEvents() override;
    void Post(std::function<void()> action) override;
    Point CursorPosition() const override;
    void SetCursor(CursorShape shape) override;
    Widget* WidgetAt(Point screen) const override;
    Clipboard& SystemClipboard() override;
    std::optional<std::u16string> ChooseFile(Widget* owner, const FileChooserSpec& spec) override;
    bool ChooseFont(Widget* owner, FontSpec& font) override;
    int PopupMenu(Widget* owner, const MenuItem& popup, Point screen, const UpdateHandler& update) override;
    bool Print(Widget* owner, PrintJob& job, PrintMode mode, const std::u16string& title) override;
    void PrintSetup(Widget* owner) override;

    template <class T>
    T* Own(std::unique_ptr<T> w, Widget* parent) {
        return Adopt(std::move(w), parent);
    }
    // The native window that children of `widget` are made in (the desktop itself for null).
    wxWindow* NativeOf(Widget* widget) const;

    std::unordered_map<wxWindow*, Widget*> windows;
    std::unordered_map<Widget*, wxWindow*> natives;
    wxPrintData printData;
    int exitCode = 0;
    mutable Size baseUnits;
};

namespace {
WxToolkit* gKit = nullptr;
bool gRunning = false;

class DesktopBackend : public HeadlessBackend {
public:
    MessageBoxAnswer ShowMessageBox(const MessageBoxRequest& request) override;
};
DesktopBackend* gBackend = nullptr;
} // namespace

WxToolkit& Kit() {
    return *gKit;
}

std::unordered_map<int, int>& CommandOfId();

void Register(wxWindow* window, Widget* widget) {
    if (!gKit) return;
    gKit->windows[window] = widget;
    gKit->natives[widget] = window;
}

void Unregister(wxWindow* window) {
    if (!gKit) return;
    auto it = gKit->windows.find(window);
    if (it == gKit->windows.end()) return;
    gKit->natives.erase(it->second);
    gKit->windows.erase(it);
}

Widget* WidgetOf(wxWindow* window) {
    for (wxWindow* w = window; w && gKit; w = w->GetParent()) {
        auto it = gKit->windows.find(w);
        if (it != gKit->windows.end()) return it->second;
    }
    return nullptr;
}

// Menu and tool ids of the toolkit stay below 0x7FFF; commands above get ids of the toolkit's own.
int WxId(int command) {
    if (command >= 0 && command < 0x7FFF) return command;
    static std::unordered_map<int, int> ids;
    auto it = ids.find(command);
    if (it != ids.end()) return it->second;
    const int id = wxWindow::NewControlId();
    ids[command] = id;
    CommandOfId()[id] = command;
    return id;
}

std::unordered_map<int, int>& CommandOfId() {
    static std::unordered_map<int, int> commands;
    return commands;
}

int CommandOf(int id) {
    auto it = CommandOfId().find(id);
    return it == CommandOfId().end() ? id : it->second;
}

wxWindow* WxToolkit::NativeOf(Widget* widget) const {
    if (!widget) return nullptr;
    auto it = natives.find(widget);
    return it == natives.end() ? nullptr : it->second;
}

// ---- Pictures ----

wxBitmap ImageByName(const std::string& name, int size) {
    const wxSize s(size, size);
    for (const std::string& candidate : {name, name + "-symbolic"}) {
        wxBitmap b = wxArtProvider::GetBitmap(wxString::FromUTF8(candidate), wxART_OTHER, s);
        if (b.IsOk()) {
            if (b.GetWidth() != size) {
                wxImage img = b.ConvertToImage();
                img.Rescale(size, size, wxIMAGE_QUALITY_HIGH);
                b = wxBitmap(img);
            }
            return b;
        }
    }
    // A drawn stand-in: a framed square with the name's first letter.
    wxBitmap b(size, size);
    wxMemoryDC dc(b);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(wxPen(wxColour(60, 90, 160), std::max(1, size / 16)));
    dc.SetBrush(wxBrush(wxColour(220, 230, 250)));
    dc.DrawRoundedRectangle(1, 1, size - 2, size - 2, size / 6);
    dc.SetFont(wxFontInfo(std::max(6, size / 2)).Bold());
    dc.SetTextForeground(wxColour(40, 60, 120));
    const wxString letter = name.empty() ? wxString("?") : wxString::FromUTF8(name.substr(0, 1)).Upper();
    const wxSize t = dc.GetTextExtent(letter);
    dc.DrawText(letter, (size - t.x) / 2, (size - t.y) / 2);
    if (name == "markwell-logo") {
        dc.SetFont(wxFontInfo(std::max(8, size / 10)).Bold());
        const wxSize u = dc.GetTextExtent("MarkwellPro");
        dc.DrawText("MarkwellPro", (size - u.x) / 2, size - u.y - size / 12);
    }
    dc.SelectObject(wxNullBitmap);
    return b;
}

wxImageList* MakeImageList(const std::vector<std::string>& names, int size) {
    auto* list = new wxImageList(size, size, true, static_cast<int>(names.size()));
    for (const std::string& n : names)
        list->Add(ImageByName(n, size));
    return list;
}

// ---- Plain controls ----

namespace {

// Window ids of the toolkit stay below 0x7FFF; a widget keeps its own id in any case.
int WinId(int id) {
    return id > 0 && id < 0x7FFF ? id : wxID_ANY;
}

wxPoint Pos(const Rect& r) {
    return {r.left, r.top};
}
wxSize Sz(const Rect& r) {
    return {std::max(1, r.Width()), std::max(1, r.Height())};
}

class WxPanel : public Wx<Panel> {
public:
    using Wx<Panel>::Wx;
};
class WxLabel : public Wx<Label> {
public:
    using Wx<Label>::Wx;
};

class WxImageView : public Wx<ImageView> {
public:
    using Wx<ImageView>::Wx;
    void SetImage(const std::string& name, int size) override {
        ImageView::SetImage(name, size);
        if (auto* s = dynamic_cast<wxStaticBitmap*>(native_)) {
            const wxSize area = s->GetSize();
            s->SetBitmap(ImageByName(name, std::max(8, std::min({size, area.x, area.y}))));
        }
    }
};

class WxButton : public Wx<Button> {
public:
    using Wx<Button>::Wx;
};

class WxCheckBox : public Wx<CheckBox> {
public:
    using Wx<CheckBox>::Wx;
    void SetChecked(bool checked) override { static_cast<wxCheckBox*>(native_)->SetValue(checked); }
    bool IsChecked() const override { return static_cast<wxCheckBox*>(native_)->GetValue(); }
};

// A box whose items the widget keeps and its native box shows as well.
template <class Base>
class WxItemBox : public Wx<Base> {
public:
    using Wx<Base>::Wx;
    wxItemContainer* Items() const { return dynamic_cast<wxItemContainer*>(this->native_); }
    int InsertItem(int index, const std::u16string& text, int indent) override {
        const int at = ComboBox::InsertItem(index, text, indent);
        Items()->Insert(W(std::u16string(static_cast<std::size_t>(std::max(0, indent)) * 3, u' ') + text), at);
        return at;
    }
    void DeleteItem(int index) override {
        ComboBox::DeleteItem(index);
        if (index >= 0 && index < static_cast<int>(Items()->GetCount())) Items()->Delete(index);
    }
    void SetSelection(int index) override {
        ComboBox::SetSelection(index);
        Items()->SetSelection(this->Selection() < 0 ? wxNOT_FOUND : this->Selection());
    }
};

class WxComboBox : public WxItemBox<ComboBox> {
public:
    using WxItemBox<ComboBox>::WxItemBox;
    std::u16string GetText() const override { return ItemText(Selection()); }
};

// Local files shown by the browser: by path, with the type their name gives once the mark of a copy is set
// aside, so that the copies "a.xml~" and ".a.xml~5f3c.tmp" show as XML.
class LocalFileHandler : public wxWebViewHandler {
public:
    LocalFileHandler() : wxWebViewHandler("localfile") {}
    wxFSFile* GetFile(const wxString& uri) override {
        wxString path = wxURI::Unescape(uri.Mid(wxString("localfile://").length()));
        auto* stream = new wxFFileInputStream(path);
        if (!stream->IsOk()) {
            delete stream;
            return nullptr;
        }
        wxString name = path;
        if (name.EndsWith(".tmp") && name.AfterLast('/').Contains("~")) name = name.BeforeLast('~');
        while (name.EndsWith("~")) name.RemoveLast();
        wxString mime = "application/octet-stream";
        const wxString ext = name.AfterLast('.').Lower();
        if (ext == "xml" || ext == "xsl" || ext == "xslt" || ext == "svg") mime = ext == "svg" ? "image/svg+xml" : "application/xml";
        else if (ext == "css") mime = "text/css";
        else if (ext == "html" || ext == "htm") mime = "text/html";
        else if (ext == "txt") mime = "text/plain";
        else if (ext == "png") mime = "image/png";
        else if (ext == "jpg" || ext == "jpeg") mime = "image/jpeg";
        return new wxFSFile(stream, uri, mime, wxString(), wxDateTime::Now());
    }
};

class WxWebView : public Wx<WebView> {
public:
    using Wx<WebView>::Wx;
    wxWebView* browser = nullptr;
    void Navigate(const std::u16string& path) override {
        WebView::Navigate(path);
        if (!browser) return;
        wxString url = "localfile://";
        const std::string p = text::ToUtf8(path);
        for (unsigned char c : p) {
            if (std::isalnum(c) || std::strchr("/-._~", c))
                url += static_cast<char>(c);
            else
                url += wxString::Format("%%%02X", c);
        }
        browser->LoadURL(url);
    }
};

class WxNotebook : public Wx<Notebook> {
public:
    using Wx<Notebook>::Wx;
    wxNotebook* Book() const { return static_cast<wxNotebook*>(native_); }
    void AddPage(Widget* page, const std::u16string& title) override {
        pages_.push_back(page);
        titles_.push_back(title);
        Book()->AddPage(desktop::Kit().NativeOf(page), W(title), pages_.size() == 1);
    }
    int PageCount() const override { return static_cast<int>(pages_.size()); }
    Widget* Page(int index) const override {
        return index >= 0 && index < PageCount() ? pages_[static_cast<std::size_t>(index)] : nullptr;
    }
    int ActivePage() const override { return Book()->GetSelection(); }
    void SetActivePage(int index) override {
        if (index >= 0 && index < PageCount() && index != ActivePage()) Book()->SetSelection(index);
    }
    std::vector<Widget*> pages_;
    std::vector<std::u16string> titles_;
};

class WxSplitter : public Wx<Splitter> {
public:
    using Wx<Splitter>::Wx;
    void SetPanes(Widget* left, Widget* right, int sash) override {
        Splitter::SetPanes(left, right, sash);
        static_cast<wxSplitterWindow*>(native_)->SplitVertically(desktop::Kit().NativeOf(left), desktop::Kit().NativeOf(right), sash);
    }
};

class WxToolBar : public Wx<ToolBar> {
public:
    using Wx<ToolBar>::Wx;
    wxToolBar* Bar() const { return static_cast<wxToolBar*>(native_); }
    void AddTool(const ToolSpec& t) override {
        ToolBar::AddTool(t);
        if (t.kind == ToolKind::Separator) {
            Bar()->AddSeparator();
            return;
        }
        const wxItemKind kind = t.kind == ToolKind::Check ? wxITEM_CHECK
                                : t.kind == ToolKind::DropDown ? wxITEM_DROPDOWN
                                                               : wxITEM_NORMAL;
        Bar()->AddTool(WxId(t.id), W(t.tooltip), ImageByName(t.image, 16), W(t.tooltip), kind);
    }
    void Realize() override { Bar()->Realize(); }
    void SetToolEnabled(int id, bool enabled) override {
        ToolBar::SetToolEnabled(id, enabled);
        Bar()->EnableTool(WxId(id), enabled);
    }
    void SetToolChecked(int id, bool checked) override {
        ToolBar::SetToolChecked(id, checked);
        Bar()->ToggleTool(WxId(id), checked);
    }
    Rect ToolRect(int id) const override {
        for (int i = 0; i < static_cast<int>(Bar()->GetToolsCount()); ++i) {
            const wxToolBarToolBase* t = Bar()->GetToolByPos(i);
            if (t && t->GetId() == WxId(id)) {
                const wxSize m = Bar()->GetToolSize();
                const wxSize sep = Bar()->GetToolSeparation() > 0 ? wxSize(Bar()->GetToolSeparation(), 0) : wxSize(8, 0);
                int x = 0;
                for (int k = 0; k < i; ++k) x += Bar()->GetToolByPos(k)->IsSeparator() ? sep.x : m.x;
                const wxPoint o = Bar()->ClientToScreen(wxPoint(x, 0));
                return {o.x, o.y, o.x + m.x, o.y + m.y};
            }
        }
        return {};
    }
    void Bind() {
        Bar()->wxEvtHandler::Bind(wxEVT_TOOL, WhileAlive<wxCommandEvent>(this, [this](wxCommandEvent& e) {
            if (onTool)
                onTool(CommandOf(e.GetId()));
            else
                e.Skip();
        }));
        Bar()->wxEvtHandler::Bind(wxEVT_TOOL_DROPDOWN, WhileAlive<wxCommandEvent>(this, [this](wxCommandEvent& e) {
            if (onDropDown)
                onDropDown(CommandOf(e.GetId()));
            else
                e.Skip();
        }));
    }
};

class WxStatusBar : public Wx<StatusBar> {
public:
    using Wx<StatusBar>::Wx;
    void SetPaneText(int pane, const std::u16string& text) override {
        StatusBar::SetPaneText(pane, text);
        auto* bar = static_cast<wxStatusBar*>(native_);
        if (pane < bar->GetFieldsCount()) bar->SetStatusText(W(text), pane);
    }
};

class WxTimer : public Timer {
public:
    WxTimer() {
        timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (onTick) onTick();
        });
    }
    void Start(int ms) override { timer_.Start(std::max(1, ms)); }
    void Stop() override { timer_.Stop(); }
    bool Running() const override { return timer_.IsRunning(); }

private:
    wxTimer timer_;
};

} // namespace

// ---- Frames ----

namespace {

std::pair<wxString, wxString> MenuText(const std::u16string& text) {
    const std::size_t tab = text.find(u'\t');
    if (tab == std::u16string::npos) return {W(text), wxString()};
    return {W(text.substr(0, tab)), W(text.substr(tab + 1))};
}

// Menu items carry no shortcuts of their own: the frame's accelerator table decides which keys are
// commands, so that keys typed into an in-place editor stay its own.
void FillMenu(wxMenu* menu, const std::vector<MenuItem>& items, const UpdateHandler* update) {
    for (const MenuItem& item : items) {
        switch (item.kind) {
        case MenuKind::Separator:
            menu->AppendSeparator();
            break;
        case MenuKind::Popup: {
            auto* sub = new wxMenu;
            FillMenu(sub, item.items, update);
            menu->AppendSubMenu(sub, MenuText(item.text).first);
            break;
        }
        default: {
            auto [label, keys] = MenuText(item.text);
            if (!keys.empty()) label += "    " + keys;
            const wxItemKind kind = item.kind == MenuKind::Check ? wxITEM_CHECK
                                    : item.kind == MenuKind::Radio ? wxITEM_RADIO
                                                                   : wxITEM_NORMAL;
            auto* mi = new wxMenuItem(menu, WxId(item.id), label, wxString(), kind);
            if (!item.image.empty() && kind == wxITEM_NORMAL) mi->SetBitmap(ImageByName(item.image, 16));
            menu->Append(mi);
            if (update) {
                const std::optional<CommandState> s = (*update)(item.id);
                mi->Enable(s && s->enabled);
                if (kind != wxITEM_NORMAL && s) mi->Check(s->checked);
            }
            break;
        }
        }
    }
}

int KeyOf(const wxKeyEvent& e) {
    const int code = e.GetKeyCode();
    if (code >= 'a' && code <= 'z') return code - 'a' + 'A';
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) return code;
    switch (code) {
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE:
        return kKeyDelete;
    case WXK_INSERT:
    case WXK_NUMPAD_INSERT:
        return kKeyInsert;
    case WXK_BACK:
        return kKeyBack;
    case WXK_ESCAPE:
        return kKeyEscape;
    default:
        if (code >= WXK_F1 && code <= WXK_F12) return kKeyF1 + (code - WXK_F1);
        return 0;
    }
}

template <class Base>
void BindFrameEvents(Base* frame, wxFrame* native) {
    native->Bind(wxEVT_MENU, WhileAlive<wxCommandEvent>(frame, [frame](wxCommandEvent& e) {
        if (!frame->Command(CommandOf(e.GetId()))) e.Skip();
    }));
    native->Bind(wxEVT_UPDATE_UI, WhileAlive<wxUpdateUIEvent>(frame, [frame](wxUpdateUIEvent& e) {
        wxObject* o = e.GetEventObject();
        // Menu items and tools only: the tool bar asks for its own window too, which is no command (and
        // would be disabled with all its tools).
        auto* menu = dynamic_cast<wxMenu*>(o);
        auto* bar = dynamic_cast<wxToolBar*>(o);
        const wxMenuItem* item = menu ? menu->FindItem(e.GetId()) : nullptr;
        const wxToolBarToolBase* tool = bar ? bar->FindById(e.GetId()) : nullptr;
        if (!item && !tool) return e.Skip();
        const std::optional<CommandState> s = frame->UpdateCommand(CommandOf(e.GetId()));
        e.Enable(s && s->enabled);
        // Only items that can show a check take one; the toolkit refuses it on a plain item.
        if (s && ((item && item->IsCheckable()) || (tool && tool->CanBeToggled()))) e.Check(s->checked);
    }));
    native->Bind(wxEVT_CLOSE_WINDOW, WhileAlive<wxCloseEvent>(frame, [frame](wxCloseEvent& e) {
        if (e.CanVeto()) e.Veto();
        if (frame->onClose) frame->onClose();
    }));
    native->Bind(wxEVT_CHAR_HOOK, WhileAlive<wxKeyEvent>(frame, [frame](wxKeyEvent& e) {
        // Keys typed into an editor the widget keeps for itself (a label being edited) are its own.
        wxWindow* focus = wxWindow::FindFocus();
        if (focus && !Kit().windows.count(focus) && dynamic_cast<wxTextCtrl*>(focus)) return e.Skip();
        const int key = KeyOf(e);
        if (key == 0) return e.Skip();
        for (const Accelerator& a : frame->Accelerators())
            if (a.key == key && a.ctrl == e.ControlDown() && a.shift == e.ShiftDown() && a.alt == e.AltDown()) {
                frame->Command(a.command);
                return;
            }
        e.Skip();
    }));
}

class WxMdiChildFrame;

class WxMdiParentFrame : public Wx<MdiParentFrame> {
public:
    using Wx<MdiParentFrame>::Wx;
    ~WxMdiParentFrame() override { aui.UnInit(); }
    wxMDIParentFrame* FrameNative() const { return static_cast<wxMDIParentFrame*>(native_); }
    void SetMenuBar(const MenuBarSpec& menus) override {
        MdiParentFrame::SetMenuBar(menus);
        auto* bar = new wxMenuBar;
        for (const MenuItem& popup : menus.popups) {
            auto* menu = new wxMenu;
            FillMenu(menu, popup.items, nullptr);
            bar->Append(menu, MenuText(popup.text).first);
        }
        FrameNative()->SetMenuBar(bar);
    }
    void SetMenuItems(int index, const std::vector<MenuItem>& items) override {
        MdiParentFrame::SetMenuItems(index, items);
        wxMenuBar* bar = FrameNative()->GetMenuBar();
        if (!bar || index < 0 || index >= static_cast<int>(bar->GetMenuCount())) return;
        wxMenu* menu = bar->GetMenu(static_cast<std::size_t>(index));
        while (menu->GetMenuItemCount() > 0) menu->Destroy(menu->FindItemByPosition(0));
        FillMenu(menu, items, nullptr);
    }
    void ShowToolBar(bool show) override {
        if (wxToolBar* t = FrameNative()->GetToolBar()) {
            t->Show(show);
            FrameNative()->SendSizeEvent();
        }
    }
    void ShowStatusBar(bool show) override {
        if (wxStatusBar* s = FrameNative()->GetStatusBar()) {
            s->Show(show);
            FrameNative()->SendSizeEvent();
        }
    }
    void AcceptFiles(bool accept) override {
        MdiParentFrame::AcceptFiles(accept);
        FrameNative()->DragAcceptFiles(accept);
    }
    void Activate() override { FrameNative()->Raise(); }
    void ShowDockPane(DockPane* pane, bool show) override {
        wxWindow* w = desktop::Kit().NativeOf(pane);
        if (!w) return;
        aui.GetPane(w).Show(show);
        aui.Update();
    }
    wxAuiManager aui;
};

class WxMdiChildFrame : public Wx<MdiChildFrame> {
public:
    using Wx<MdiChildFrame>::Wx;
    wxMDIChildFrame* FrameNative() const { return static_cast<wxMDIChildFrame*>(native_); }
    void Activate() override {
        MdiChildFrame::Activate();
        FrameNative()->Activate();
    }
    // The frame's contents stand above its status bar.
    void AddContent(wxWindow* w, bool statusBar) {
        if (!sizer) {
            sizer = new wxBoxSizer(wxVERTICAL);
            FrameNative()->SetSizer(sizer);
        }
        if (statusBar) {
            sizer->Add(w, 0, wxEXPAND);
            status = w;
        } else if (status) {
            sizer->Insert(sizer->GetItemCount() - 1, w, 1, wxEXPAND);
        } else {
            sizer->Add(w, 1, wxEXPAND);
        }
        FrameNative()->Layout();
    }
    wxWindow* status = nullptr;
    wxBoxSizer* sizer = nullptr;
};

class WxDockPane : public Wx<DockPane> {
public:
    using Wx<DockPane>::Wx;
    bool IsShown() const override {
        auto* frame = dynamic_cast<WxMdiParentFrame*>(Parent());
        return frame ? frame->aui.GetPane(native_).IsShown() : Wx<DockPane>::IsShown();
    }
};

class WxDialog : public Wx<DialogWindow> {
public:
    using Wx<DialogWindow>::Wx;
    wxDialog* Dialog() const { return static_cast<wxDialog*>(native_); }
    int RunModal() override {
        ResetRun();
        if (onInit) onInit();
        if (Ended()) return EndCode();
        Dialog()->CentreOnParent();
        Dialog()->ShowModal();
        return EndCode();
    }
    void EndModal(int code) override {
        DialogWindow::EndModal(code);
        if (Dialog()->IsModal()) Dialog()->EndModal(code);
    }
    void SetMinSize(Size size) override {
        DialogWindow::SetMinSize(size);
        Dialog()->SetMinSize(wxSize(size.width, size.height));
    }
};

class WxFindReplace : public Wx<FindReplaceDialog> {
public:
    using Wx<FindReplaceDialog>::Wx;
    std::u16string FindText() const override { return U(data.GetFindString()); }
    std::u16string ReplaceText() const override { return U(data.GetReplaceString()); }
    bool MatchCase() const override { return data.GetFlags() & wxFR_MATCHCASE; }
    bool SearchDown() const override { return data.GetFlags() & wxFR_DOWN; }
    // The dialog's data lives as long as the native dialog, which may outlive this widget.
    std::shared_ptr<wxFindReplaceData> owned = std::make_shared<wxFindReplaceData>(wxFR_DOWN);
    wxFindReplaceData& data = *owned;
};

} // namespace

// ---- Frames of their own style, drawing areas, sliders and painted boxes ----

namespace {

class WxFrame : public Wx<Frame> {
public:
    using Wx<Frame>::Wx;
    bool screen = false;  // over the whole screen, with its bars above it
    wxTopLevelWindow* Top() const { return dynamic_cast<wxTopLevelWindow*>(native_); }
    void Activate() override {
        if (auto* t = Top()) {
            t->Raise();
            t->SetFocus();
        }
    }
    // Raising a floating bar must leave the keyboard focus where it is (a text may be typed into the
    // window below it): the toolkit's own raise also activates, so the native window is raised alone
    // where the toolkit's drawing library is loaded.
    void Raise() override {
        auto* t = Top();
        if (!t) return;
        using WindowOf = void* (*)(void*);
        using RaiseWindow = void (*)(void*);
        static const auto windowOf = reinterpret_cast<WindowOf>(::dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
        static const auto raise = reinterpret_cast<RaiseWindow>(::dlsym(RTLD_DEFAULT, "gdk_window_raise"));
        if (windowOf && raise)
            if (void* native = windowOf(t->GetHandle())) {
                raise(native);
                return;
            }
        t->Raise();
    }
    void Minimize() override {
        Frame::Minimize();
        if (auto* t = Top()) t->Iconize(true);
    }
    void Maximize() override {
        Frame::Maximize();
        if (auto* t = Top()) t->Iconize(false);
    }
};

wxImage ImageOf(int width, int height, const std::uint32_t* pixels) {
    wxImage image(std::max(width, 1), std::max(height, 1), false);
    unsigned char* rgb = image.GetData();
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < n; ++i) {
        rgb[3 * i] = (pixels[i] >> 16) & 0xFF;
        rgb[3 * i + 1] = (pixels[i] >> 8) & 0xFF;
        rgb[3 * i + 2] = pixels[i] & 0xFF;
    }
    return image;
}

wxStockCursor StockCursor(CursorShape shape) {
    switch (shape) {
    case CursorShape::No: return wxCURSOR_NO_ENTRY;
    case CursorShape::Wait: return wxCURSOR_WAIT;
    case CursorShape::Cross: return wxCURSOR_CROSS;
    case CursorShape::Pencil: return wxCURSOR_PENCIL;
    case CursorShape::PaintBrush: return wxCURSOR_PAINT_BRUSH;
    case CursorShape::IBeam: return wxCURSOR_IBEAM;
    case CursorShape::Magnifier: return wxCURSOR_MAGNIFIER;
    case CursorShape::Bullseye: return wxCURSOR_BULLSEYE;
    case CursorShape::Hand: return wxCURSOR_HAND;
    case CursorShape::Spray: return wxCURSOR_SPRAYCAN;
    default: return wxCURSOR_ARROW;
    }
}

class WxDrawingArea : public Wx<DrawingArea> {
public:
    using Wx<DrawingArea>::Wx;
    void SetPicture(int width, int height, const std::uint32_t* pixels) override {
        DrawingArea::SetPicture(width, height, pixels);
        if (width <= 0 || height <= 0 || !pixels) return;
        bitmap = wxBitmap(ImageOf(width, height, pixels));
        if (native_) native_->Refresh(false);
    }
    void SetCursorShape(CursorShape shape) override {
        if (shape == Cursor() && cursorSet_) return;
        DrawingArea::SetCursorShape(shape);
        cursorSet_ = true;
        if (native_) native_->SetCursor(wxCursor(StockCursor(shape)));
    }
    void SetToolTip(const std::u16string& text) override {
        if (text == ToolTip()) return;
        DrawingArea::SetToolTip(text);
        if (native_) native_->SetToolTip(W(text));
    }
    void WarpPointer(Point client) override {
        DrawingArea::WarpPointer(client);
        if (native_) native_->WarpPointer(client.x, client.y);
    }
    wxBitmap bitmap;

private:
    bool cursorSet_ = false;
};

unsigned MouseFlags(const wxMouseEvent& e) {
    return (e.LeftIsDown() ? kMouseLeft : 0) | (e.RightIsDown() ? kMouseRight : 0) |
           (e.MiddleIsDown() ? kMouseMiddle : 0) | (e.ShiftDown() ? kMouseShift : 0) |
           (e.ControlDown() ? kMouseControl : 0);
}

class WxSlider : public Wx<Slider> {
public:
    using Wx<Slider>::Wx;
    wxSlider* Native() const { return static_cast<wxSlider*>(native_); }
    void SetRange(int minimum, int maximum) override {
        Slider::SetRange(minimum, maximum);
        Native()->SetRange(minimum, std::max(minimum + 1, maximum));
    }
    void SetPosition(int position) override {
        Slider::SetPosition(position);
        Native()->SetValue(position);
    }
    int Position() const override { return Native()->GetValue(); }
};

class WxPaintedComboBox;

// The owner-drawn box asks its widget to paint each item into a picture.
class PaintedBox : public wxOwnerDrawnComboBox {
public:
    PaintedBox(WxPaintedComboBox* widget, wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
        : wxOwnerDrawnComboBox(parent, id, "", pos, size, 0, nullptr, 0), widget_(widget) {}
    void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override;
    wxCoord OnMeasureItem(size_t item) const override;
    void Forget() { widget_ = nullptr; }

private:
    WxPaintedComboBox* widget_;
};

class WxPaintedComboBox : public WxItemBox<PaintedComboBox> {
public:
    using WxItemBox<PaintedComboBox>::WxItemBox;
    ~WxPaintedComboBox() override {
        if (Box()) Box()->Forget();
    }
    PaintedBox* Box() const { return static_cast<PaintedBox*>(native_); }
    void SetDropWidth(int width) override {
        PaintedComboBox::SetDropWidth(width);
        Box()->SetPopupMinWidth(width);
    }
    void SetItemHeight(int height) override {
        PaintedComboBox::SetItemHeight(height);
        Box()->Refresh();
    }
    std::u16string EditText() const override { return U(Box()->GetValue()); }
    std::u16string GetText() const override { return EditText(); }
};

void PaintedBox::OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const {
    if (!widget_ || item == wxNOT_FOUND || !widget_->onDrawItem || rect.width <= 0 || rect.height <= 0) return;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height),
                                      0xFFFFFFFFu);
    widget_->onDrawItem(item, rect.width, rect.height, (flags & wxODCB_PAINTING_SELECTED) != 0, pixels);
    dc.DrawBitmap(wxBitmap(ImageOf(rect.width, rect.height, pixels.data())), rect.x, rect.y);
}

wxCoord PaintedBox::OnMeasureItem(size_t) const {
    return widget_ ? widget_->ItemHeight() : 16;
}

} // namespace

Frame* WxToolkit::CreateFrame(Widget* owner, const std::u16string& title, const Rect& rect, FrameStyle style) {
    auto w = std::make_unique<WxFrame>(*this, nullptr, 0);
    wxFrame* native = nullptr;
    if (style == FrameStyle::Screen) {
        const wxSize screen = wxGetDisplaySize();
        native = new wxFrame(nullptr, wxID_ANY, W(title), wxPoint(0, 0), screen, wxBORDER_NONE);
        w->screen = true;
    } else {
        wxWindow* parent = owner ? NativeOf(owner) : nullptr;
        // The bars of a screen frame stay on top, and neither the frame nor its bars' tie to it does: a
        // window manager keeps a tied window in its owner's layer and gives it the place below the active
        // window, so that the bars would start, and stay, behind the frame.
        auto* screenOwner = dynamic_cast<WxFrame*>(owner);
        const long layer = screenOwner && screenOwner->screen ? wxSTAY_ON_TOP
                           : parent                          ? wxFRAME_FLOAT_ON_PARENT
                                                             : 0;
        native = new wxFrame(parent, wxID_ANY, W(title), Pos(rect), wxDefaultSize,
                             wxCAPTION | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR | layer);
        native->SetClientSize(Sz(rect));
        native->Move(Pos(rect));
    }
    w->Attach(native);
    BindFrameEvents(w.get(), native);
    return Own(std::move(w), nullptr);
}

DrawingArea* WxToolkit::CreateDrawingArea(Widget* parent, int id, const Rect& rect) {
    auto w = std::make_unique<WxDrawingArea>(*this, parent, id);
    auto* native = new wxWindow(NativeOf(parent), WinId(id), Pos(rect), Sz(rect), wxWANTS_CHARS | wxBORDER_NONE);
    native->SetBackgroundStyle(wxBG_STYLE_PAINT);
    w->Attach(native);
    auto* area = w.get();
    native->Bind(wxEVT_PAINT, WhileAlive<wxPaintEvent>(area, [area, native](wxPaintEvent&) {
        wxPaintDC dc(native);
        if (area->bitmap.IsOk()) dc.DrawBitmap(area->bitmap, 0, 0);
    }));
    using K = MouseInput::Kind;
    const std::pair<wxEventTypeTag<wxMouseEvent>, K> kinds[] = {
        {wxEVT_LEFT_DOWN, K::LeftDown},   {wxEVT_LEFT_UP, K::LeftUp},     {wxEVT_LEFT_DCLICK, K::LeftDouble},
        {wxEVT_RIGHT_DOWN, K::RightDown}, {wxEVT_RIGHT_UP, K::RightUp},   {wxEVT_MOTION, K::Move},
    };
    for (const auto& [type, kind] : kinds)
        native->Bind(type, WhileAlive<wxMouseEvent>(area, [area, kind = kind, native](wxMouseEvent& e) {
                         e.Skip();
                         if (kind == K::LeftDown || kind == K::RightDown) native->SetFocus();
                         area->Mouse(kind, {e.GetX(), e.GetY()}, MouseFlags(e));
                     }));
    native->Bind(wxEVT_KEY_DOWN, WhileAlive<wxKeyEvent>(area, [area](wxKeyEvent& e) {
        if (!area->onKey || !area->onKey(KeyOf(e), e.ControlDown(), e.ShiftDown(), e.AltDown())) e.Skip();
    }));
    return Own(std::move(w), parent);
}

Slider* WxToolkit::CreateSlider(Widget* parent, int id, const Rect& rect) {
    auto w = std::make_unique<WxSlider>(*this, parent, id);
    auto* native = new wxSlider(NativeOf(parent), WinId(id), 0, 0, 1, Pos(rect), Sz(rect), wxSL_HORIZONTAL);
    w->Attach(native);
    auto* slider = w.get();
    native->Bind(wxEVT_SLIDER, WhileAlive<wxCommandEvent>(slider, [slider](wxCommandEvent&) {
        if (slider->onScroll) slider->onScroll(slider->Position());
    }));
    return Own(std::move(w), parent);
}

PaintedComboBox* WxToolkit::CreatePaintedComboBox(Widget* parent, int id, const Rect& rect) {
    auto w = std::make_unique<WxPaintedComboBox>(*this, parent, id);
    auto* native = new PaintedBox(w.get(), NativeOf(parent), WinId(id), Pos(rect), Sz(rect));
    w->Attach(native);
    auto* box = w.get();
    native->Bind(wxEVT_COMBOBOX, WhileAlive<wxCommandEvent>(box, [box](wxCommandEvent& e) { box->Choose(e.GetSelection()); }));
    native->Bind(wxEVT_COMBOBOX_DROPDOWN, WhileAlive<wxCommandEvent>(box, [box](wxCommandEvent& e) {
        e.Skip();
        if (box->onDropDown) box->onDropDown();
    }));
    return Own(std::move(w), parent);
}

bool WxToolkit::ChooseColour(Widget* owner, std::uint32_t& colour) {
    wxColourData data;
    data.SetChooseFull(true);
    data.SetColour(wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    wxWindow* parent = owner ? wxGetTopLevelParent(NativeOf(owner)) : wxTheApp->GetTopWindow();
    wxColourDialog dialog(parent, &data);
    if (dialog.ShowModal() != wxID_OK) return false;
    const wxColour c = dialog.GetColourData().GetColour();
    colour = c.Red() | (static_cast<std::uint32_t>(c.Green()) << 8) | (static_cast<std::uint32_t>(c.Blue()) << 16);
    return true;
}

Size WxToolkit::ScreenSize() const {
    const wxSize s = wxGetDisplaySize();
    return {s.x, s.y};
}

// ---- Making widgets ----

MdiParentFrame* WxToolkit::CreateMdiParentFrame(const std::u16string& title, Size size) {
    auto w = std::make_unique<WxMdiParentFrame>(*this, nullptr, 0);
    auto* native = new wxMDIParentFrame(nullptr, wxID_ANY, W(title), wxDefaultPosition, wxSize(size.width, size.height),
                                        wxDEFAULT_FRAME_STYLE | wxFRAME_NO_WINDOW_MENU);
    native->SetExtraStyle(native->GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
    w->Attach(native);
    w->aui.SetManagedWindow(native);
    w->aui.AddPane(native->GetClientWindow(), wxAuiPaneInfo().CenterPane().Name("documents"));
    w->aui.Update();
    BindFrameEvents(w.get(), native);
    native->Bind(wxEVT_DROP_FILES, WhileAlive<wxDropFilesEvent>(w.get(), [frame = w.get()](wxDropFilesEvent& e) {
        std::vector<std::u16string> files;
        for (int i = 0; i < e.GetNumberOfFiles(); ++i) files.push_back(U(e.GetFiles()[i]));
        if (frame->onDropFiles) frame->onDropFiles(files);
    }));
    native->Bind(wxEVT_AUI_PANE_CLOSE, [](wxAuiManagerEvent& e) {
        if (!gKit) return;
        e.Veto();
        if (auto* pane = dynamic_cast<DockPane*>(WidgetOf(e.GetPane()->window)); pane && pane->onCloseButton)
            pane->onCloseButton();
    });
    return Own(std::move(w), nullptr);
}

MdiChildFrame* WxToolkit::CreateMdiChildFrame(MdiParentFrame* parent, const std::u16string& title) {
    auto w = std::make_unique<WxMdiChildFrame>(*this, parent, 0);
    auto* native = new wxMDIChildFrame(static_cast<wxMDIParentFrame*>(NativeOf(parent)), wxID_ANY, W(title));
    w->Attach(native);
    auto* frame = w.get();
    native->Bind(wxEVT_ACTIVATE, [frame, alive = std::weak_ptr<bool>(w->Alive())](wxActivateEvent& e) {
        e.Skip();
        auto a = alive.lock();
        if (!a || !*a || !frame->ParentFrame()) return;  // the frame went first
        if (e.GetActive()) frame->ParentFrame()->SetActiveChild(frame);
    });
    native->Bind(wxEVT_CLOSE_WINDOW, WhileAlive<wxCloseEvent>(frame, [frame](wxCloseEvent& e) {
        if (e.CanVeto()) e.Veto();
        if (frame->onClose) frame->onClose();
    }));
    MdiChildFrame* made = Own(std::move(w), parent);
    native->Show();
    made->Activate();
    return made;
}

DialogWindow* WxToolkit::CreateDialog(Widget* owner, const std::u16string& caption, Size clientSize, bool resizable) {
    auto w = std::make_unique<WxDialog>(*this, owner, resizable);
    wxWindow* parent = owner ? wxGetTopLevelParent(NativeOf(owner)) : wxTheApp->GetTopWindow();
    auto* native = new wxDialog(parent, wxID_ANY, W(caption), wxDefaultPosition, wxDefaultSize,
                                wxDEFAULT_DIALOG_STYLE | (resizable ? wxRESIZE_BORDER : 0));
    native->SetClientSize(clientSize.width, clientSize.height);
    native->SetEscapeId(IDCANCEL);
    native->SetAffirmativeId(IDOK);
    w->Attach(native);
    auto* dialog = w.get();
    native->Bind(wxEVT_BUTTON, WhileAlive<wxCommandEvent>(dialog, [dialog](wxCommandEvent& e) { dialog->Press(e.GetId()); }));
    native->Bind(wxEVT_CLOSE_WINDOW, WhileAlive<wxCloseEvent>(dialog, [dialog](wxCloseEvent& e) {
        if (e.CanVeto()) e.Veto();
        dialog->Press(IDCANCEL);
    }));
    return Own(std::move(w), nullptr);
}

FindReplaceDialog* WxToolkit::CreateFindReplaceDialog(Widget* owner, bool replace) {
    auto w = std::make_unique<WxFindReplace>(*this, owner, replace);
    wxWindow* parent = owner ? wxGetTopLevelParent(NativeOf(owner)) : wxTheApp->GetTopWindow();
    // The editors search by case and direction only: the whole-word choice, which nothing would honour, is
    // greyed out.
    auto* native = new wxFindReplaceDialog(parent, &w->data, replace ? "Replace" : "Find",
                                           (replace ? wxFR_REPLACEDIALOG : 0) | wxFR_NOWHOLEWORD);
    w->Attach(native);
    native->Bind(wxEVT_DESTROY, [keep = w->owned](wxWindowDestroyEvent& e) { e.Skip(); });
    auto* d = w.get();
    using A = FindReplaceDialog::Action;
    auto act = [d](A a) { return WhileAlive<wxFindDialogEvent>(d, [d, a](wxFindDialogEvent&) { d->Act(a); }); };
    native->Bind(wxEVT_FIND, act(A::FindNext));
    native->Bind(wxEVT_FIND_NEXT, act(A::FindNext));
    native->Bind(wxEVT_FIND_REPLACE, act(A::Replace));
    native->Bind(wxEVT_FIND_REPLACE_ALL, act(A::ReplaceAll));
    native->Bind(wxEVT_FIND_CLOSE, act(A::Close));
    return Own(std::move(w), nullptr);
}

Panel* WxToolkit::CreatePopupWindow(Widget* owner, Size size) {
    auto w = std::make_unique<WxPanel>(*this, nullptr, 0);
    wxWindow* parent = owner ? NativeOf(owner) : nullptr;
    auto* native = new wxFrame(parent, wxID_ANY, "", wxDefaultPosition, wxSize(size.width, size.height),
                               wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT | wxBORDER_SIMPLE);
    native->CentreOnScreen();
    w->Attach(native);
    native->Show();
    return Own(std::move(w), nullptr);
}

Panel* WxToolkit::CreatePanel(Widget* parent, int id, const Rect& rect) {
    auto w = std::make_unique<WxPanel>(*this, parent, id);
    wxWindow* np = NativeOf(parent);
    auto* native = new wxPanel(np, WinId(id), Pos(rect), Sz(rect));
    w->Attach(native);
    if (auto* child = dynamic_cast<WxMdiChildFrame*>(parent)) child->AddContent(native, false);
    return Own(std::move(w), parent);
}

Label* WxToolkit::CreateLabel(Widget* parent, int id, const std::u16string& text, const Rect& rect) {
    auto w = std::make_unique<WxLabel>(*this, parent, id);
    wxWindow* native;
    if (text.empty() && rect.Height() <= 2)
        native = new wxStaticLine(NativeOf(parent), wxID_ANY, Pos(rect), Sz(rect));
    else if (text.empty())
        native = new wxStaticBox(NativeOf(parent), wxID_ANY, "", Pos(rect), Sz(rect));
    else
        native = new wxStaticText(NativeOf(parent), wxID_ANY, W(text), Pos(rect), Sz(rect));
    w->Attach(native);
    w->Label::SetText(text);
    return Own(std::move(w), parent);
}

ImageView* WxToolkit::CreateImageView(Widget* parent, int id, const Rect& rect) {
    auto w = std::make_unique<WxImageView>(*this, parent, id);
    auto* native = new wxStaticBitmap(NativeOf(parent), wxID_ANY, wxBitmap(), Pos(rect), Sz(rect));
    w->Attach(native);
    return Own(std::move(w), parent);
}

Button* WxToolkit::CreateButton(Widget* parent, int id, const std::u16string& text, const Rect& rect, bool isDefault) {
    auto w = std::make_unique<WxButton>(*this, parent, id, isDefault);
    auto* native = new wxButton(NativeOf(parent), WinId(id), W(text), Pos(rect), Sz(rect));
    if (isDefault) native->SetDefault();
    w->Attach(native);
    if (!dynamic_cast<DialogWindow*>(parent)) {
        auto* b = w.get();
        native->Bind(wxEVT_BUTTON, WhileAlive<wxCommandEvent>(b, [b](wxCommandEvent&) { b->Click(); }));
    }
    return Own(std::move(w), parent);
}

CheckBox* WxToolkit::CreateCheckBox(Widget* parent, int id, const std::u16string& text, const Rect& rect) {
    auto w = std::make_unique<WxCheckBox>(*this, parent, id);
    w->Attach(new wxCheckBox(NativeOf(parent), WinId(id), W(text), Pos(rect), Sz(rect)));
    return Own(std::move(w), parent);
}

TextEdit* WxToolkit::CreateTextEdit(Widget* parent, int id, const Rect& rect, TextEditStyle style) {
    return Own(std::make_unique<WxTextEdit>(*this, parent, id, style, NativeOf(parent), rect), parent);
}

ComboBox* WxToolkit::CreateComboBox(Widget* parent, int id, const Rect& rect) {
    auto w = std::make_unique<WxComboBox>(*this, parent, id);
    auto* native = new wxComboBox(NativeOf(parent), WinId(id), "", Pos(rect), Sz(rect), 0, nullptr, wxCB_READONLY);
    w->Attach(native);
    auto* box = w.get();
    native->Bind(wxEVT_COMBOBOX, WhileAlive<wxCommandEvent>(box, [box](wxCommandEvent& e) { box->Choose(e.GetSelection()); }));
    return Own(std::move(w), parent);
}

TreeView* WxToolkit::CreateTreeView(Widget* parent, int id, const Rect& rect, bool editLabels) {
    return Own(std::make_unique<WxTreeView>(*this, parent, id, editLabels, NativeOf(parent), rect), parent);
}

ListView* WxToolkit::CreateListView(Widget* parent, int id, const Rect& rect, bool editLabels, bool single) {
    return Own(std::make_unique<WxListView>(*this, parent, id, editLabels, single, NativeOf(parent), rect), parent);
}

WebView* WxToolkit::CreateWebView(Widget* parent, int id, const Rect& rect) {
    auto w = std::make_unique<WxWebView>(*this, parent, id);
    wxWindow* native = nullptr;
    if (wxWebView::IsBackendAvailable(wxWebViewBackendDefault)) {
        w->browser = wxWebView::New(NativeOf(parent), WinId(id), wxWebViewDefaultURLStr, Pos(rect), Sz(rect));
        if (w->browser) {
            w->browser->RegisterHandler(wxSharedPtr<wxWebViewHandler>(new LocalFileHandler));
            native = w->browser;
        }
    }
    if (!native)
        native = new wxStaticText(NativeOf(parent), WinId(id), "This system has no browser component to show the page.",
                                  Pos(rect), Sz(rect));
    w->Attach(native);
    return Own(std::move(w), parent);
}

Notebook* WxToolkit::CreateNotebook(Widget* parent, int id, const Rect& rect, bool tabsAtBottom) {
    auto w = std::make_unique<WxNotebook>(*this, parent, id);
    auto* native = new wxNotebook(NativeOf(parent), WinId(id), Pos(rect), Sz(rect), tabsAtBottom ? wxNB_BOTTOM : 0);
    w->Attach(native);
    auto* book = w.get();
    native->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [book, alive = std::weak_ptr<bool>(w->Alive())](wxBookCtrlEvent& e) {
        e.Skip();
        auto a = alive.lock();
        if (a && *a && book->onPageChanged && e.GetSelection() >= 0) book->onPageChanged(e.GetSelection());
    });
    return Own(std::move(w), parent);
}

Splitter* WxToolkit::CreateSplitter(Widget* parent, int id) {
    auto w = std::make_unique<WxSplitter>(*this, parent, id);
    auto* native = new wxSplitterWindow(NativeOf(parent), WinId(id), wxDefaultPosition, wxDefaultSize,
                                        wxSP_LIVE_UPDATE | wxSP_3D);
    native->SetMinimumPaneSize(20);
    w->Attach(native);
    if (auto* child = dynamic_cast<WxMdiChildFrame*>(parent)) child->AddContent(native, false);
    return Own(std::move(w), parent);
}

ToolBar* WxToolkit::CreateToolBar(Widget* parent, int id, const Rect& rect) {
    auto w = std::make_unique<WxToolBar>(*this, parent, id);
    auto* native = new wxToolBar(NativeOf(parent), WinId(id), Pos(rect), Sz(rect), wxTB_FLAT | wxTB_HORIZONTAL | wxTB_NODIVIDER);
    w->Attach(native);
    w->Bind();
    return Own(std::move(w), parent);
}

ToolBar* WxToolkit::CreateFrameToolBar(Frame* frame) {
    auto* f = dynamic_cast<wxFrame*>(NativeOf(frame));
    if (!f) return Toolkit::CreateFrameToolBar(frame);
    auto w = std::make_unique<WxToolBar>(*this, frame, 0xE800);
    w->Attach(f->CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL));
    w->Bind();
    if (auto* parent = dynamic_cast<WxMdiParentFrame*>(frame)) parent->aui.Update();
    return Own(std::move(w), frame);
}

StatusBar* WxToolkit::CreateFrameStatusBar(Frame* frame, int panes) {
    auto w = std::make_unique<WxStatusBar>(*this, frame, 0xE801);
    wxWindow* native = NativeOf(frame);
    wxStatusBar* bar;
    if (auto* child = dynamic_cast<WxMdiChildFrame*>(frame)) {
        bar = new wxStatusBar(native, wxID_ANY, wxSTB_DEFAULT_STYLE & ~wxSTB_SIZEGRIP);
        bar->SetFieldsCount(std::max(1, panes));
        child->AddContent(bar, true);
    } else {
        bar = static_cast<wxFrame*>(native)->CreateStatusBar(std::max(1, panes));
    }
    w->Attach(bar);
    return Own(std::move(w), frame);
}

DockPane* WxToolkit::CreateFrameDockPane(MdiParentFrame* frame, const std::u16string& title, Size size) {
    auto* parent = dynamic_cast<WxMdiParentFrame*>(frame);
    if (!parent) return Toolkit::CreateFrameDockPane(frame, title, size);
    auto w = std::make_unique<WxDockPane>(*this, frame, 0);
    auto* native = new wxPanel(parent->Native(), wxID_ANY, wxDefaultPosition, wxSize(size.width, size.height));
    w->Attach(native);
    w->DockPane::SetText(title);
    parent->aui.AddPane(native, wxAuiPaneInfo()
                                    .Left()
                                    .Caption(W(title))
                                    .BestSize(size.width, size.height)
                                    .MinSize(32, 32)
                                    .CloseButton(true)
                                    .Hide());
    parent->aui.Update();
    return Own(std::move(w), frame);
}

std::unique_ptr<Timer> WxToolkit::CreateTimer() {
    return std::make_unique<WxTimer>();
}

Size WxToolkit::DialogBaseUnits() const {
    if (baseUnits.width == 0) {
        wxScreenDC dc;
        dc.SetFont(*wxNORMAL_FONT);
        const wxSize letters = dc.GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        baseUnits = {std::max(4, (letters.x / 26 + 1) / 2), std::max(8, dc.GetCharHeight())};
    }
    return baseUnits;
}

// ---- The loop and the mouse ----

int WxToolkit::Run() {
    exitCode = 0;
    wxTheApp->MainLoop();
    return exitCode;
}

void WxToolkit::Quit(int code) {
    exitCode = code;
    if (wxTheApp) wxTheApp->ExitMainLoop();
}

void WxToolkit::PumpEvents() {
    if (!wxTheApp) return;
    // Timers and window updates only: the user's input waits, so nothing starts in the middle of the work.
    wxEventLoopGuarantor loop;
    if (wxEventLoopBase* active = wxEventLoopBase::GetActive())
        active->YieldFor(wxEVT_CATEGORY_TIMER | wxEVT_CATEGORY_UI);
}

void WxToolkit::Post(std::function<void()> action) {
    if (wxTheApp) wxTheApp->CallAfter(std::move(action));
}

Point WxToolkit::CursorPosition() const {
    const wxPoint p = wxGetMousePosition();
    return {p.x, p.y};
}

void WxToolkit::SetCursor(CursorShape shape) {
    const wxStockCursor c = shape == CursorShape::No ? wxCURSOR_NO_ENTRY : shape == CursorShape::Wait ? wxCURSOR_WAIT
                                                                                                       : wxCURSOR_ARROW;
    wxSetCursor(wxCursor(c));
}

Widget* WxToolkit::WidgetAt(Point screen) const {
    return WidgetOf(wxFindWindowAtPoint(wxPoint(screen.x, screen.y)));
}

// ---- Services ----

namespace {

class WxClipboard : public Clipboard {
public:
    bool Open() override { return wxTheClipboard->Open(); }
    void Close() override { wxTheClipboard->Close(); }
    bool HasText() override {
        ClipboardLock lock(*this);
        return lock.IsOpen() && wxTheClipboard->IsSupported(wxDF_UNICODETEXT);
    }
    std::optional<std::u16string> GetText() override {
        wxTextDataObject data;
        if (!wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || !wxTheClipboard->GetData(data)) return std::nullopt;
        return U(data.GetText());
    }
    bool SetText(const std::u16string& text) override { return wxTheClipboard->SetData(new wxTextDataObject(W(text))); }
};

// A page of a printout, in printer pixels whatever the device (the preview draws smaller).
class DcCanvas : public PrintCanvas {
public:
    explicit DcCanvas(wxPrintout& out) : out_(out) {}
    void Prepare() {
        dc_ = out_.GetDC();
        int pw = 0, ph = 0, dw = 0, dh = 0;
        out_.GetPageSizePixels(&pw, &ph);
        dc_->GetSize(&dw, &dh);
        width_ = std::max(1, pw);
        height_ = std::max(1, ph);
        dc_->SetUserScale(static_cast<double>(dw) / width_, static_cast<double>(dh) / height_);
        int ppx = 0, ppy = 0;
        out_.GetPPIPrinter(&ppx, &ppy);
        ppi_ = ppy > 0 ? ppy : 72;
    }
    int PageWidth() const override { return width_; }
    int PageHeight() const override { return height_; }
    int PixelsPerInchY() const override { return ppi_; }
    void SelectFont(const FontSpec& font) override {
        const int pixels = font.height < 0 ? -font.height : std::max(1, font.height);
        wxFont f(wxFontInfo(wxSize(0, pixels)).FaceName(W(font.face)).Family(wxFONTFAMILY_TELETYPE));
        if (!f.IsOk()) f = wxFont(wxFontInfo(wxSize(0, pixels)).Family(wxFONTFAMILY_TELETYPE));
        dc_->SetFont(f);
    }
    TextMetrics Metrics() const override {
        wxCoord w = 0, h = 0, descent = 0, leading = 0;
        dc_->GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", &w, &h, &descent, &leading);
        return {static_cast<int>(h), static_cast<int>(leading), std::max(1, static_cast<int>(w / 52))};
    }
    void DrawText(int x, int y, const std::u16string& text) override { dc_->DrawText(W(text), x, y); }
    void DrawLine(int x1, int y1, int x2, int y2) override {
        dc_->SetPen(*wxBLACK_PEN);
        dc_->DrawLine(x1, y1, x2, y2);
    }

private:
    wxPrintout& out_;
    wxDC* dc_ = nullptr;
    int width_ = 1, height_ = 1, ppi_ = 72;
};

class JobPrintout : public wxPrintout {
public:
    JobPrintout(PrintJob& job, const std::u16string& title) : wxPrintout(W(title)), job_(&job), canvas_(*this) {}
    void OnPreparePrinting() override {
        if (!job_) return;
        canvas_.Prepare();
        pages_ = std::max(1, job_->Begin(canvas_));
        begun_ = true;
    }
    bool HasPage(int page) override { return page >= 1 && page <= pages_; }
    void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override {
        *minPage = 1;
        *maxPage = pages_;
        *from = 1;
        *to = pages_;
    }
    bool OnPrintPage(int page) override {
        if (!job_) return false;
        canvas_.Prepare();
        job_->PrintPage(canvas_, page);
        return true;
    }
    // Ends the job; the printout, deleted later by the toolkit, no longer reaches it.
    void Detach() {
        if (job_ && begun_) job_->End();
        job_ = nullptr;
    }
    ~JobPrintout() override { Detach(); }

private:
    PrintJob* job_;
    DcCanvas canvas_;
    int pages_ = 1;
    bool begun_ = false;
};

} // namespace

Clipboard& WxToolkit::SystemClipboard() {
    static WxClipboard clipboard;
    return clipboard;
}

std::optional<std::u16string> WxToolkit::ChooseFile(Widget* owner, const FileChooserSpec& spec) {
    wxString wildcard;
    for (const FileFilter& f : spec.filters) {
        if (!wildcard.empty()) wildcard += "|";
        wildcard += W(f.label) + "|" + W(f.pattern);
    }
    wxWindow* parent = owner ? wxGetTopLevelParent(NativeOf(owner)) : wxTheApp->GetTopWindow();
    wxFileDialog dialog(parent, W(spec.title), W(spec.folder), W(spec.defaultName), wildcard,
                        spec.save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return U(dialog.GetPath());
}

bool WxToolkit::ChooseFont(Widget* owner, FontSpec& font) {
    wxFontData data;
    wxFontInfo info(std::max(6, (font.height < 0 ? -font.height : 14) * 72 / 96));
    data.SetInitialFont(wxFont(info.FaceName(W(font.face))));
    wxWindow* parent = owner ? wxGetTopLevelParent(NativeOf(owner)) : wxTheApp->GetTopWindow();
    wxFontDialog dialog(parent, data);
    if (dialog.ShowModal() != wxID_OK) return false;
    const wxFont chosen = dialog.GetFontData().GetChosenFont();
    font.face = U(chosen.GetFaceName());
    font.height = -(chosen.GetPointSize() * 96 / 72);
    font.weight = chosen.GetWeight() >= wxFONTWEIGHT_BOLD ? 700 : 400;
    font.italic = chosen.GetStyle() == wxFONTSTYLE_ITALIC;
    font.fixedPitch = chosen.IsFixedWidth();
    return true;
}

int WxToolkit::PopupMenu(Widget* owner, const MenuItem& popup, Point screen, const UpdateHandler& update) {
    wxWindow* w = owner ? NativeOf(owner) : wxTheApp->GetTopWindow();
    if (!w) return 0;
    wxMenu menu;
    FillMenu(&menu, popup.items, &update);
    const int id = w->GetPopupMenuSelectionFromUser(menu, w->ScreenToClient(wxPoint(screen.x, screen.y)));
    return id == wxID_NONE ? 0 : CommandOf(id);
}

bool WxToolkit::Print(Widget* owner, PrintJob& job, PrintMode mode, const std::u16string& title) {
    wxWindow* parent = owner ? wxGetTopLevelParent(NativeOf(owner)) : wxTheApp->GetTopWindow();
    wxPrintDialogData dialogData(printData);
    if (mode == PrintMode::Preview) {
        auto* printout = new JobPrintout(job, title);
        auto* preview = new wxPrintPreview(printout, nullptr, &dialogData);
        if (!preview->IsOk()) {
            delete preview;
            return false;
        }
        // The job belongs to the caller: the preview is shown until it is closed.
        auto* frame = new wxPreviewFrame(preview, parent, W(title), wxDefaultPosition, wxSize(800, 900));
        frame->InitializeWithModality(wxPreviewFrame_AppModal);
        wxGUIEventLoop loop;
        frame->Bind(wxEVT_CLOSE_WINDOW, [&loop](wxCloseEvent& e) {
            e.Skip();
            loop.Exit();
        });
        frame->Show();
        loop.Run();
        printout->Detach();
        return true;
    }
    wxPrinter printer(&dialogData);
    JobPrintout printout(job, title);
    const bool ok = printer.Print(parent, &printout, mode == PrintMode::Dialog);
    if (ok) printData = printer.GetPrintDialogData().GetPrintData();
    return ok;
}

void WxToolkit::PrintSetup(Widget* owner) {
    wxPageSetupDialogData data(printData);
    wxWindow* parent = owner ? wxGetTopLevelParent(NativeOf(owner)) : wxTheApp->GetTopWindow();
    wxPageSetupDialog dialog(parent, &data);
    if (dialog.ShowModal() == wxID_OK) printData = dialog.GetPageSetupDialogData().GetPrintData();
}

MessageBoxAnswer DesktopBackend::ShowMessageBox(const MessageBoxRequest& request) {
    // Answers given beforehand (a test's) stand for the user's; the box is recorded instead of shown.
    if (!answers.empty()) return HeadlessBackend::ShowMessageBox(request);
    long style = 0;
    switch (request.style & MB_TYPEMASK) {
    case MB_OKCANCEL:
        style = wxOK | wxCANCEL;
        break;
    case MB_YESNO:
        style = wxYES_NO;
        break;
    case MB_YESNOCANCEL:
        style = wxYES_NO | wxCANCEL;
        break;
    default:
        style = wxOK;
        break;
    }
    switch (request.style & MB_ICONMASK) {
    case MB_ICONHAND:
        style |= wxICON_ERROR;
        break;
    case MB_ICONQUESTION:
        style |= wxICON_QUESTION;
        break;
    case MB_ICONEXCLAMATION:
        style |= wxICON_WARNING;
        break;
    case MB_ICONASTERISK:
        style |= wxICON_INFORMATION;
        break;
    default:
        break;
    }
    wxWindow* parent = wxGetActiveWindow();
    if (!parent) parent = wxTheApp->GetTopWindow();
    wxMessageDialog dialog(parent, W(request.text), W(request.caption), style);
    MessageBoxAnswer answer;
    messageBoxes.push_back({request, answer});
    switch (dialog.ShowModal()) {
    case wxID_OK:
        answer.button = IDOK;
        break;
    case wxID_YES:
        answer.button = IDYES;
        break;
    case wxID_NO:
        answer.button = IDNO;
        break;
    default:
        answer.button = (request.style & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
        break;
    }
    messageBoxes.back().answer = answer;
    return answer;
}

// ---- Start and stop ----

namespace {
// The program parses its own command line.
class DesktopApp : public wxApp {
public:
    bool OnInit() override { return true; }
};
} // namespace

bool Start(int& argc, char** argv) {
    if (gRunning) return true;
    wxApp::SetInstance(new DesktopApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "The windows cannot be shown: no display could be opened.\n");
        return false;
    }
    wxTheApp->CallOnInit();
    wxInitAllImageHandlers();
    wxTheApp->SetExitOnFrameDelete(false);
    gKit = new WxToolkit;
    gBackend = new DesktopBackend;
    SetToolkit(gKit);
    SetBackend(gBackend);
    gRunning = true;
    return true;
}

void Stop() {
    if (!gRunning) return;
    for (Widget* w : gKit->TopLevels())
        w->Destroy();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    SetToolkit(nullptr);
    SetBackend(nullptr);
    delete gKit;
    gKit = nullptr;
    delete gBackend;
    gBackend = nullptr;
    wxTheApp->OnExit();
    wxEntryCleanup();
    gRunning = false;
}

bool Running() {
    return gRunning;
}

} // namespace compat::ui::desktop
