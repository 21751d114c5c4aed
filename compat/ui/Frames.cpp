/*
 * Keeps the state of frames, document children and modal dialogs, and turns to the toolkit to make
 * bars and panes and to play a dialog's script. A child frame adds itself to its parent when built
 * and is forgotten when destroyed, which may pass activation to another child. In a modal run, a
 * press goes to onCommand before it can end the dialog.
 */
#include "compat/ui/Frames.h"

#include <algorithm>

#include "compat/ui/MessageBox.h"
#include "compat/ui/Toolkit.h"

namespace compat::ui {

// ---- Frame ----

int Frame::FindMenu(const std::u16string& caption) const {
    for (int i = static_cast<int>(menus_.popups.size()) - 1; i >= 1; --i)
        if (menus_.popups[static_cast<std::size_t>(i)].text == caption) return i;
    return -1;
}

void Frame::SetMenuItems(int index, const std::vector<MenuItem>& items) {
    if (index >= 0 && index < static_cast<int>(menus_.popups.size()))
        menus_.popups[static_cast<std::size_t>(index)].items = items;
}

ToolBar* Frame::CreateToolBar() {
    // SetBars ignores a null argument, so making one bar leaves the other untouched.
    if (!GetToolBar()) SetBars(Kit().CreateFrameToolBar(this), nullptr);
    return GetToolBar();
}

StatusBar* Frame::CreateStatusBar(int panes) {
    if (!GetStatusBar()) SetBars(nullptr, Kit().CreateFrameStatusBar(this, panes));
    return GetStatusBar();
}

void Frame::ShowToolBar(bool show) {
    if (ToolBar* t = GetToolBar()) t->Show(show);
}

void Frame::ShowStatusBar(bool show) {
    if (StatusBar* s = GetStatusBar()) s->Show(show);
}

bool Frame::ToolBarShown() const {
    return GetToolBar() && GetToolBar()->IsShown();
}

bool Frame::StatusBarShown() const {
    return GetStatusBar() && GetStatusBar()->IsShown();
}

// ---- MDI ----

MdiChildFrame* MdiParentFrame::ActiveChild() const {
    return active_;
}

DockPane* MdiParentFrame::CreateDockPane(const std::u16string& title, DockSide, Size size) {
    return Kit().CreateFrameDockPane(this, title, size);
}

void MdiParentFrame::ShowDockPane(DockPane* pane, bool show) {
    if (pane) pane->Show(show);
}

void MdiParentFrame::SetActiveChild(MdiChildFrame* child) {
    if (child == active_) return;
    MdiChildFrame* old = active_;
    // Set before the callbacks, so both handlers already see the new child as active; the old
    // child is told first.
    active_ = child;
    if (old && old->onActivate) old->onActivate(false);
    if (child && child->onActivate) child->onActivate(true);
}

void MdiParentFrame::ForgetChild(MdiChildFrame* child) {
    children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
    if (active_ == child) {
        // Cleared first, so SetActiveChild does not call onActivate on the child being destroyed.
        // The most recently added remaining child takes over.
        active_ = nullptr;
        if (!children_.empty()) SetActiveChild(children_.back());
    }
}

MdiChildFrame::MdiChildFrame(Toolkit& toolkit, MdiParentFrame* parent, int id)
    : Frame(toolkit, parent, id), parentFrame_(parent) {
    if (parent) parent->AddChild(this);
}

MdiChildFrame::~MdiChildFrame() {
    // The parent must outlive its children, as it is called through a plain pointer here.
    if (parentFrame_) parentFrame_->ForgetChild(this);
}

void MdiChildFrame::Activate() {
    if (parentFrame_) parentFrame_->SetActiveChild(this);
}

// ---- Dialogs ----

DialogWindow::DialogWindow(Toolkit& toolkit, Widget* owner, bool resizable)
    : Widget(toolkit, nullptr, 0), owner_(owner), resizable_(resizable) {}

int DialogWindow::RunModal() {
    // Clears the end state of an earlier run, so the same dialog can be run again.
    ResetRun();
    if (onInit) onInit();
    Kit().ScriptDialog(*this);
    // A script that never ended the dialog counts as a cancel, so RunModal always returns.
    if (!ended_) EndModal(IDCANCEL);
    return endCode_;
}

void DialogWindow::EndModal(int code) {
    ended_ = true;
    endCode_ = code;
}

void DialogWindow::Press(int id) {
    // A command the handler took does not close the dialog, not even OK, unless the handler calls
    // EndModal itself.
    if (onCommand && onCommand(id)) return;
    if (id == IDOK || id == IDCANCEL) EndModal(id);
}

} // namespace compat::ui
