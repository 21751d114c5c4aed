// The desktop backend's frames of several documents (wxWidgets): declarations shared by its sources, as
// controls made in a document's frame take their place in it.
#pragma once

#include <wx/aui/aui.h>
#include <wx/aui/tabmdi.h>

#include "compat/ui/desktop/Internal.h"

namespace compat::ui::desktop {

// A menu item's label and the keys shown beside it, as its text gives them after a tab.
std::pair<wxString, wxString> MenuText(const std::u16string& text);
// Appends the items to the menu; with an update handler, they are enabled and checked as it says.
void FillMenu(wxMenu* menu, const std::vector<MenuItem>& items, const UpdateHandler* update);

class WxMdiChildFrame;

class WxMdiParentFrame : public Wx<MdiParentFrame> {
public:
    using Wx<MdiParentFrame>::Wx;
    ~WxMdiParentFrame() override { aui.UnInit(); }
    wxAuiMDIParentFrame* FrameNative() const { return static_cast<wxAuiMDIParentFrame*>(native_); }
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
        while (menu->GetMenuItemCount() > 0)
            menu->Destroy(menu->FindItemByPosition(0));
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
    wxAuiMDIChildFrame* FrameNative() const { return static_cast<wxAuiMDIChildFrame*>(native_); }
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

} // namespace compat::ui::desktop
