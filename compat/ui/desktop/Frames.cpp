#include "compat/ui/desktop/Frames.h"

#include <wx/fdrepdlg.h>

#include <dlfcn.h>

namespace compat::ui::desktop {

// ---- Menus and accelerators ----

std::pair<wxString, wxString> MenuText(const std::u16string& text) {
    const std::size_t tab = text.find(u'\t');
    // "&" marks the next letter as the mnemonic and "&&" stands for itself; an "&" before a blank or at the
    // end marks nothing and is shown as written ("Ball & Stick").
    std::u16string label = text.substr(0, tab);
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] != u'&') continue;
        if (i + 1 < label.size() && label[i + 1] == u'&')
            ++i;
        else if (i + 1 == label.size() || label[i + 1] == u' ')
            label.insert(i++, 1, u'&');
    }
    return {W(label), tab == std::u16string::npos ? wxString() : W(text.substr(tab + 1))};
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
            const wxItemKind kind = item.kind == MenuKind::Check   ? wxITEM_CHECK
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

namespace {

template <class Base> void BindFrameEvents(Base* frame, wxFrame* native) {
    native->Bind(wxEVT_MENU, WhileAlive<wxCommandEvent>(frame, [frame](wxCommandEvent& e) {
                     if (!frame->Command(CommandOf(e.GetId()))) e.Skip();
                 }));
    native->Bind(wxEVT_UPDATE_UI, WhileAlive<wxUpdateUIEvent>(frame, [frame](wxUpdateUIEvent& e) {
                     wxObject* o = e.GetEventObject();
                     // Menu items and tools only: the tool bar asks for its own window too, which is no
                     // command (and would be disabled with all its tools).
                     auto* menu = dynamic_cast<wxMenu*>(o);
                     auto* bar = dynamic_cast<wxToolBar*>(o);
                     const wxMenuItem* item = menu ? menu->FindItem(e.GetId()) : nullptr;
                     const wxToolBarToolBase* tool = bar ? bar->FindById(e.GetId()) : nullptr;
                     if (!item && !tool) return e.Skip();
                     const std::optional<CommandState> s = frame->UpdateCommand(CommandOf(e.GetId()));
                     e.Enable(s && s->enabled);
                     // Only items that can show a check take one; the toolkit refuses it on a plain item.
                     if (s && ((item && item->IsCheckable()) || (tool && tool->CanBeToggled())))
                         e.Check(s->checked);
                 }));
    native->Bind(wxEVT_CLOSE_WINDOW, WhileAlive<wxCloseEvent>(frame, [frame](wxCloseEvent& e) {
                     if (e.CanVeto()) e.Veto();
                     if (frame->onClose) frame->onClose();
                 }));
    native->Bind(wxEVT_CHAR_HOOK, WhileAlive<wxKeyEvent>(frame, [frame](wxKeyEvent& e) {
                     // Keys typed into an editor the widget keeps for itself (a label being edited) are its
                     // own.
                     wxWindow* focus = wxWindow::FindFocus();
                     if (focus && !Kit().windows.count(focus) && dynamic_cast<wxTextCtrl*>(focus))
                         return e.Skip();
                     const int key = KeyOf(e);
                     if (key == 0) return e.Skip();
                     for (const Accelerator& a : frame->Accelerators())
                         if (a.key == key && a.ctrl == e.ControlDown() && a.shift == e.ShiftDown() &&
                             a.alt == e.AltDown()) {
                             frame->Command(a.command);
                             return;
                         }
                     e.Skip();
                 }));
}

// ---- Frames ----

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

class WxFrame : public Wx<Frame> {
public:
    using Wx<Frame>::Wx;
    bool screen = false; // over the whole screen, with its bars above it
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
        static const auto windowOf =
            reinterpret_cast<WindowOf>(::dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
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

} // namespace

Frame* WxToolkit::CreateFrame(Widget* owner, const std::u16string& title, const Rect& rect,
                              FrameStyle style) {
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
                           : parent                           ? wxFRAME_FLOAT_ON_PARENT
                                                              : 0;
        const long kind = style == FrameStyle::Window ? wxDEFAULT_FRAME_STYLE
                                                      : wxCAPTION | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR;
        native = new wxFrame(parent, wxID_ANY, W(title), Pos(rect), wxDefaultSize, kind | layer);
        native->SetClientSize(Sz(rect));
        native->Move(Pos(rect));
    }
    w->Attach(native);
    BindFrameEvents(w.get(), native);
    return Own(std::move(w), nullptr);
}

MdiParentFrame* WxToolkit::CreateMdiParentFrame(const std::u16string& title, Size size) {
    auto w = std::make_unique<WxMdiParentFrame>(*this, nullptr, 0);
    // The documents sit in tabs that carry a close button; the toolkit's closing of a tab closes its
    // document's frame, as the window's close command does. Tabs move along the row but are not split off.
    auto* native = new wxAuiMDIParentFrame(nullptr, wxID_ANY, W(title), wxDefaultPosition,
                                           wxSize(size.width, size.height),
                                           wxDEFAULT_FRAME_STYLE | wxFRAME_NO_WINDOW_MENU);
    native->SetExtraStyle(native->GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
    native->GetNotebook()->SetWindowStyleFlag(wxAUI_NB_TOP | wxAUI_NB_TAB_MOVE | wxAUI_NB_SCROLL_BUTTONS |
                                              wxAUI_NB_CLOSE_ON_ACTIVE_TAB | wxNO_BORDER);
    w->Attach(native);
    w->aui.SetManagedWindow(native);
    w->aui.AddPane(native->GetClientWindow(), wxAuiPaneInfo().CenterPane().Name("documents"));
    w->aui.Update();
    BindFrameEvents(w.get(), native);
    native->Bind(wxEVT_DROP_FILES,
                 WhileAlive<wxDropFilesEvent>(w.get(), [frame = w.get()](wxDropFilesEvent& e) {
                     std::vector<std::u16string> files;
                     for (int i = 0; i < e.GetNumberOfFiles(); ++i)
                         files.push_back(U(e.GetFiles()[i]));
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
    auto* native =
        new wxAuiMDIChildFrame(static_cast<wxAuiMDIParentFrame*>(NativeOf(parent)), wxID_ANY, W(title));
    w->Attach(native);
    auto* frame = w.get();
    native->Bind(wxEVT_ACTIVATE, [frame, alive = std::weak_ptr<bool>(w->Alive())](wxActivateEvent& e) {
        e.Skip();
        auto a = alive.lock();
        if (!a || !*a || !frame->ParentFrame()) return; // the frame went first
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

DialogWindow* WxToolkit::CreateDialog(Widget* owner, const std::u16string& caption, Size clientSize,
                                      bool resizable) {
    auto w = std::make_unique<WxDialog>(*this, owner, resizable);
    wxWindow* parent = owner ? wxGetTopLevelParent(NativeOf(owner)) : wxTheApp->GetTopWindow();
    auto* native = new wxDialog(parent, wxID_ANY, W(caption), wxDefaultPosition, wxDefaultSize,
                                wxDEFAULT_DIALOG_STYLE | (resizable ? wxRESIZE_BORDER : 0));
    native->SetClientSize(clientSize.width, clientSize.height);
    native->SetEscapeId(IDCANCEL);
    native->SetAffirmativeId(IDOK);
    w->Attach(native);
    auto* dialog = w.get();
    native->Bind(wxEVT_BUTTON, WhileAlive<wxCommandEvent>(
                                   dialog, [dialog](wxCommandEvent& e) { dialog->Press(e.GetId()); }));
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
    auto act = [d](A a) {
        return WhileAlive<wxFindDialogEvent>(d, [d, a](wxFindDialogEvent&) { d->Act(a); });
    };
    native->Bind(wxEVT_FIND, act(A::FindNext));
    native->Bind(wxEVT_FIND_NEXT, act(A::FindNext));
    native->Bind(wxEVT_FIND_REPLACE, act(A::Replace));
    native->Bind(wxEVT_FIND_REPLACE_ALL, act(A::ReplaceAll));
    native->Bind(wxEVT_FIND_CLOSE, act(A::Close));
    return Own(std::move(w), nullptr);
}

DockPane* WxToolkit::CreateFrameDockPane(MdiParentFrame* frame, const std::u16string& title, Size size) {
    auto* parent = dynamic_cast<WxMdiParentFrame*>(frame);
    if (!parent) return Toolkit::CreateFrameDockPane(frame, title, size);
    auto w = std::make_unique<WxDockPane>(*this, frame, 0);
    auto* native =
        new wxPanel(parent->Native(), wxID_ANY, wxDefaultPosition, wxSize(size.width, size.height));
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

int WxToolkit::PopupMenu(Widget* owner, const MenuItem& popup, Point screen, const UpdateHandler& update) {
    wxWindow* w = owner ? NativeOf(owner) : wxTheApp->GetTopWindow();
    if (!w) return 0;
    wxMenu menu;
    FillMenu(&menu, popup.items, &update);
    const int id = w->GetPopupMenuSelectionFromUser(menu, w->ScreenToClient(wxPoint(screen.x, screen.y)));
    return id == wxID_NONE ? 0 : CommandOf(id);
}

} // namespace compat::ui::desktop
