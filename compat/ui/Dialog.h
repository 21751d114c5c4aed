// Modal dialogs built from the module's dialog templates (compat/resources), run by the current backend.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compat/resources/ResourceTable.h"
#include "compat/ui/Window.h"

namespace compat::ui {

// Dialog base units of the dialog font: one horizontal unit is 6/4 pixel, one vertical unit 13/8 pixel.
constexpr int kDialogBaseUnitX = 6;
constexpr int kDialogBaseUnitY = 13;
int DialogUnitsToPixelsX(int units);
int DialogUnitsToPixelsY(int units);

// A child window of a dialog. `rect` is relative to the dialog's client area, in pixels.
struct Control {
    res::ControlKind kind = res::ControlKind::Static;
    int id = -1;
    Rect rect;
    std::u16string text;
    bool checked = false;
    bool visible = true;
    bool enabled = true;
    int icon = 0; // a static showing the system icon with this id
    // Lists, sliders and progress bars: the items of a list and its selection (-1 none), the range and
    // position of a slider or progress bar (0 to 100 unless set) and an up-down's range. An up-down's
    // command carries the press's delta as its position (-1 the upper arrow, 1 the lower); a colour
    // button's position is its colour (0x00BBGGRR), a tab control's items are its tabs.
    std::vector<std::u16string> items;
    int selection = -1;
    int minimum = 0, maximum = 100;
    int position = 0;
    bool centred = false; // a static whose text is centred
    // A static showing a picture: top-down 0xAARRGGBB pixels, `pictureWidth` per row; the controls after it
    // in the dialog are drawn over it.
    std::vector<std::uint32_t> picture;
    int pictureWidth = 0;
    // An owner-drawn static: its owner puts what it shows into `picture` (at the control's size) whenever
    // that changes, and without a picture it shows its text centred. A left click in it is its command,
    // with the point in `clicked` (relative to the control).
    bool ownerDrawn = false;
    Point clicked;
};

// A running dialog: caption, window rectangle in screen pixels and its controls.
class Dialog {
public:
    Dialog(int templateId, WindowHandle owner) : templateId_(templateId), owner_(owner) {}

    int TemplateId() const { return templateId_; }
    WindowHandle Owner() const { return owner_; }

    std::u16string caption;
    Rect rect;
    std::vector<Control> controls;
    // The pages of the dialog's tab control (a control of kind Tabs, one item per page), not owned: each page
    // is a child dialog whose control rectangles are relative to the page, which fills the tab control's
    // rectangle less 5 pixels on the left, 42 at the top and 6 on the right and at the bottom. Only the page
    // of the chosen tab shows.
    std::vector<Dialog*> pages;
    static Rect PageRect(const Rect& tabs) {
        return {tabs.left + 5, tabs.top + 42, tabs.right - 6, tabs.bottom - 6};
    }

    Control* FindControl(int id);
    void End(int code);
    bool Ended() const { return ended_; }
    int EndCode() const { return endCode_; }

private:
    int templateId_;
    WindowHandle owner_;
    bool ended_ = false;
    int endCode_ = 0;
};

// What a dialog does: the dialog procedure. The default ends the dialog with the command's id.
class DialogHandler {
public:
    virtual ~DialogHandler() = default;
    virtual void OnInit(Dialog& dialog);
    virtual void OnCommand(Dialog& dialog, int id);
    // A control of page `page` (an index into the dialog's pages) was worked; the page's controls hold
    // their new state. The default does nothing.
    virtual void OnPageCommand(Dialog& dialog, int page, int id);
    // A slider moved while its thumb is held (a drag): `page` is an index into the dialog's pages, -1 for
    // the dialog's own controls, and the slider holds its new position. Letting go of the thumb reaches
    // OnCommand or OnPageCommand as any other change does. The default does nothing.
    virtual void OnTrack(Dialog& dialog, int page, int id);
    // Called while the dialog waits for its user (a modal loop with nothing to deliver); answers whether it
    // wants further idle calls. The default wants none.
    virtual bool OnIdle(Dialog& dialog);
    // Whether the dialog works while it is shown (a progress dialog): a desktop shows such a dialog even
    // when its user is scripted.
    virtual bool WorksWhileShown() const { return false; }
};

// The controls of a template, in pixels relative to the client area.
std::vector<Control> TemplateControls(const res::DialogTemplate& t);

// Builds dialog `templateId` (placed at the owner's top-left, else the desktop's) and runs it modally until
// the handler ends it; returns the end code. A missing template returns -1 with the last-error value set.
int RunModalDialog(int templateId, WindowHandle owner, DialogHandler& handler);

} // namespace compat::ui
