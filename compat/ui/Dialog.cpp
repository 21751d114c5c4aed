/*
 * Turns a dialog template into a Dialog in pixels and has the current backend run it. Caption,
 * rectangle and controls are filled in before RunModal, so the handler's OnInit finds them
 * complete. The handler finishes by calling End, whose code RunModalDialog reads back once the
 * backend returns.
 */
#include "compat/ui/Dialog.h"

#include "compat/resources/LastError.h"
#include "compat/resources/Resources.h"
#include "compat/text/Text.h"
#include "compat/ui/Backend.h"

namespace compat::ui {
namespace {

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDivRound(int a, int b, int c) {
    long long p = static_cast<long long>(a) * b;
    // Integer division truncates toward zero, so a negative product is negated before the half is
    // added. 5 horizontal units give 30 / 4, rounded to 8, and -5 gives -8.
    long long q = p >= 0 ? (p + c / 2) / c : -((-p + c / 2) / c);
    return static_cast<int>(q);
}

} // namespace

int DialogUnitsToPixelsX(int units) {
    return MulDivRound(units, kDialogBaseUnitX, 4);
}
int DialogUnitsToPixelsY(int units) {
    return MulDivRound(units, kDialogBaseUnitY, 8);
}

Control* Dialog::FindControl(int id) {
    // The first match wins. The pointer goes into the vector, so adding or removing controls can
    // invalidate it.
    for (Control& c : controls)
        if (c.id == id) return &c;
    return nullptr;
}

void Dialog::End(int code) {
    ended_ = true;
    endCode_ = code;
}

void DialogHandler::OnInit(Dialog&) {}
void DialogHandler::OnCommand(Dialog& dialog, int id) {
    dialog.End(id);
}
void DialogHandler::OnPageCommand(Dialog&, int, int) {}
void DialogHandler::OnTrack(Dialog&, int, int) {}
bool DialogHandler::OnIdle(Dialog&) {
    return false;
}

std::vector<Control> TemplateControls(const res::DialogTemplate& t) {
    std::vector<Control> controls;
    for (std::uint32_t i = 0; i < t.controlCount; ++i) {
        const res::DialogControl& c = t.controls[i];
        Control control;
        control.kind = c.kind;
        control.id = c.id;
        // Right and bottom are converted from the summed units, so controls that touch in the
        // template still touch in pixels. With x 1 and width 1 the edges are 2 and 3; converting
        // the width alone would put the right edge at 4.
        control.rect = {DialogUnitsToPixelsX(c.x), DialogUnitsToPixelsY(c.y),
                        DialogUnitsToPixelsX(c.x + c.width), DialogUnitsToPixelsY(c.y + c.height)};
        control.text = text::FromUtf8(c.text ? c.text : "");
        controls.push_back(std::move(control));
    }
    return controls;
}

int RunModalDialog(int templateId, WindowHandle owner, DialogHandler& handler) {
    // Checked before the cast to 16 bits, which would turn 65537 into 1.
    if (templateId < 1 || templateId > 0xFFFF) {
        SetLastError(res::kErrResourceNameNotFound);
        return -1;
    }
    const res::DialogTemplate* t = res::FindDialog(static_cast<std::uint16_t>(templateId));
    if (!t) return -1;

    Backend& backend = CurrentBackend();
    Dialog dialog(templateId, owner);
    if (t->caption) dialog.caption = text::FromUtf8(t->caption);
    Rect origin = backend.DesktopRect();
    if (owner != kNoWindow)
        if (auto r = backend.WindowRect(owner)) origin = *r;
    dialog.rect = {origin.left, origin.top, origin.left + DialogUnitsToPixelsX(t->width),
                   origin.top + DialogUnitsToPixelsY(t->height)};
    dialog.controls = TemplateControls(*t);
    backend.RunModal(dialog, handler);
    return dialog.EndCode();
}

} // namespace compat::ui
