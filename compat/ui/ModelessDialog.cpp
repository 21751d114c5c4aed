/*
 * Builds a window from a dialog template and keeps its caption, controls, place and picture here,
 * telling the current backend when the first three or the visibility change. Painting goes into
 * the picture and reaches the backend only through Present. A dialog joins the open list once the
 * backend has opened it, and its destructor takes it off again before closing the backend's
 * window.
 */
#include "compat/ui/ModelessDialog.h"

#include <algorithm>

#include "compat/resources/LastError.h"
#include "compat/resources/Resources.h"
#include "compat/text/Text.h"
#include "compat/ui/Backend.h"

namespace compat::ui {
namespace {

// These pointers own nothing: the creator holds the dialog through its unique_ptr.
std::vector<ModelessDialog*>& Open() {
    static std::vector<ModelessDialog*> open;
    return open;
}

} // namespace

// The owner serves only to place the window at creation and is not kept. The handler is held by
// reference, so it must live as long as presses can arrive.
ModelessDialog::ModelessDialog(int templateId, WindowHandle, ModelessHandler& handler)
    : templateId_(templateId), handler_(handler) {}

ModelessDialog::~ModelessDialog() {
    auto& open = Open();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
    CurrentBackend().CloseModeless(*this);
}

// The pointer stays good for the dialog's life, as the control list is not resized after creation.
const Control* ModelessDialog::FindControl(int id) const {
    for (const Control& c : controls_)
        if (c.id == id) return &c;
    return nullptr;
}

void ModelessDialog::SetCaption(std::u16string_view caption) {
    caption_.assign(caption);
    CurrentBackend().UpdateModeless(*this);
}

bool ModelessDialog::SetControlText(int id, std::u16string_view text) {
    for (Control& c : controls_)
        if (c.id == id) {
            c.text.assign(text);
            CurrentBackend().UpdateModeless(*this);
            return true;
        }
    return false;
}

bool ModelessDialog::CentreText(int id) {
    for (Control& c : controls_)
        if (c.id == id) {
            c.centred = true;
            CurrentBackend().UpdateModeless(*this);
            return true;
        }
    return false;
}

void ModelessDialog::Show(bool show) {
    if (visible_ == show) return;
    visible_ = show;
    CurrentBackend().UpdateModeless(*this);
}

void ModelessDialog::Center() {
    const Rect desktop = CurrentBackend().DesktopRect();
    // Taken before the edges move. A dialog 300 wide on a desktop from 0 to 1024 gets left = (1024
    // - 300) / 2 = 362.
    const int w = rect_.Width(), h = rect_.Height();
    rect_.left = desktop.left + (desktop.Width() - w) / 2;
    rect_.top = desktop.top + (desktop.Height() - h) / 2;
    rect_.right = rect_.left + w;
    rect_.bottom = rect_.top + h;
    CurrentBackend().UpdateModeless(*this);
}

void ModelessDialog::Erase(const Rect& area) {
    const int w = ClientWidth();
    // On a client area 100 wide and at least 4 high, the area {-5, 2, 10, 4} clears columns 0 to 9
    // of rows 2 and 3, the first of them starting at index 2 * 100 + 0 = 200.
    const int left = std::max(area.left, 0), right = std::min(area.right, w);
    const int top = std::max(area.top, 0), bottom = std::min(area.bottom, ClientHeight());
    for (int y = top; y < bottom; ++y)
        std::fill_n(picture_.begin() + static_cast<std::ptrdiff_t>(y) * w + left, std::max(0, right - left),
                    0u);
}

void ModelessDialog::Present(const Rect& area) {
    ++presents_;
    CurrentBackend().PresentModeless(*this, area);
}

void ModelessDialog::TakeInput() {
    CurrentBackend().TakeModelessInput(*this);
}

void ModelessDialog::Press(int id) {
    handler_.OnCommand(*this, id);
}

std::unique_ptr<ModelessDialog> CreateModelessDialog(int templateId, WindowHandle owner,
                                                     ModelessHandler& handler) {
    // Must come before the cast to 16 bits, which would turn 65537 into 1 and find a different
    // template.
    if (templateId < 1 || templateId > 0xFFFF) {
        SetLastError(res::kErrResourceNameNotFound);
        return nullptr;
    }
    const res::DialogTemplate* t = res::FindDialog(static_cast<std::uint16_t>(templateId));
    if (!t) return nullptr;
    // The constructor is private and open to this friend function, but not to std::make_unique.
    std::unique_ptr<ModelessDialog> dialog(new ModelessDialog(templateId, owner, handler));
    if (t->caption) dialog->caption_ = text::FromUtf8(t->caption);
    Backend& backend = CurrentBackend();
    // The desktop's corner serves when there is no owner or the backend has no rectangle for it.
    Rect origin = backend.DesktopRect();
    if (owner != kNoWindow)
        if (auto r = backend.WindowRect(owner)) origin = *r;
    const int w = DialogUnitsToPixelsX(t->width), h = DialogUnitsToPixelsY(t->height);
    dialog->rect_ = {origin.left, origin.top, origin.left + w, origin.top + h};
    dialog->controls_ = TemplateControls(*t);
    dialog->picture_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0u);
    // The backend receives a dialog that is already filled in, picture included. If it refuses,
    // the unique_ptr destroys the dialog, so CloseModeless is called for a window that never
    // opened.
    if (!backend.OpenModeless(*dialog)) return nullptr;
    Open().push_back(dialog.get());
    return dialog;
}

std::vector<ModelessDialog*> ModelessDialogs() {
    // A copy, so destroying a dialog does not disturb a walk over it, though that dialog's pointer
    // in the copy then dangles.
    return Open();
}

} // namespace compat::ui
