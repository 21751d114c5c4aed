/*
 * Keeps dialog controls at chosen edges of a resized parent, translates view commands to list
 * modes and back, and puts a tool bar in a placeholder's spot. AnchorTable::Add stores each
 * control's rectangle and, once, the parent's client size; Reposition later works out new places
 * from those stored values, so repeated resizing adds up no drift. MakeResizable ties Reposition
 * to the dialog's size event.
 */
#include "markwell/Layout.h"

#include "markwell/Resources.h"

namespace markwell {
namespace ui = compat::ui;

namespace {

// One axis of an anchored control: which edges it follows, its place when added, the parent's size then
// and now, its current length; sets its new start and end.
void Follow(bool low, bool high, int addedLow, int addedHigh, int recorded, int now, int length, int& start,
            int& end) {
    // Added at 10 to 110 in a parent 200 wide that is now 260: both edges give 10 to 170, the high
    // edge alone with length 100 gives 70 to 170, the low edge alone 10 to 110. With neither flag,
    // start and end keep the values passed in.
    if (low && high) {
        start = addedLow;
        end = addedHigh - recorded + now;
    } else if (high) {
        end = addedHigh - recorded + now;
        start = end - length;
    } else if (low) {
        start = addedLow;
        end = start + length;
    }
}

} // namespace

void AnchorTable::Add(ui::Widget* control, int flags) {
    if (flags == 0 || !control) return;
    entries_.push_back({flags, control, control->GetRect()});
    // The size is recorded only once, so controls should be added before the parent is resized; a
    // later rectangle would be measured against the old size. The table keeps bare pointers, so
    // the controls must outlive its use.
    if (width_ == 0 && height_ == 0 && control->Parent()) {
        const ui::Size s = control->Parent()->ClientSize();
        width_ = s.width;
        height_ = s.height;
    }
}

void AnchorTable::Reposition(ui::Widget* parent) {
    // Without a recorded size there is nothing to measure against, and a minimized parent's size
    // must not drive the layout.
    if (!parent || (width_ == 0 && height_ == 0) || parent->IsMinimized()) return;
    const ui::Size c = parent->ClientSize();
    for (const Entry& e : entries_) {
        const ui::Rect r = e.window->GetRect();
        ui::Rect n = r;
        Follow(e.flags & kAnchorLeft, e.flags & kAnchorRight, e.rect.left, e.rect.right, width_, c.width,
               r.Width(), n.left, n.right);
        Follow(e.flags & kAnchorTop, e.flags & kAnchorBottom, e.rect.top, e.rect.bottom, height_, c.height,
               r.Height(), n.top, n.bottom);
        e.window->Refresh();
        if (e.flags & kAnchorShowInside) {
            const bool inside = r.left >= 0 && r.top >= 0 && r.right <= c.width && r.bottom <= c.height;
            if (inside) {
                e.window->Show(true);
                e.window->SetRect(n);
            } else {
                e.window->Show(false);
            }
        } else {
            e.window->SetRect(n);
            e.window->Refresh();
        }
    }
}

std::optional<ui::ListMode> ListModeOf(int id) {
    switch (id) {
    case cmd::kViewSmallIcons:
        return ui::ListMode::SmallIcon;
    case cmd::kViewLargeIcons:
        return ui::ListMode::Icon;
    case cmd::kViewList:
        return ui::ListMode::List;
    case cmd::kViewDetails:
        return ui::ListMode::Report;
    default:
        return std::nullopt;
    }
}

int ViewCommandOf(ui::ListMode mode) {
    switch (mode) {
    case ui::ListMode::Icon:
        return cmd::kViewLargeIcons;
    case ui::ListMode::Report:
        return cmd::kViewDetails;
    case ui::ListMode::List:
        return cmd::kViewList;
    // Small icons and any mode not named above share this answer.
    default:
        return cmd::kViewSmallIcons;
    }
}

int FindExactItem(const ui::ListView* list, const std::u16string& text) {
    for (int i = 0; i < list->ItemCount(); ++i)
        if (list->ItemText(i, 0) == text) return i;
    return -1;
}

bool ApplyViewCommand(ui::ListView* list, int id) {
    if (id == cmd::kViewLineUp) list->Arrange();
    std::optional<ui::ListMode> mode = ListModeOf(id);
    // These two commands have no mode in ListModeOf; both switch the list to large icons.
    if (id == cmd::kViewLineUp || id == cmd::kViewAutoArrange) mode = ui::ListMode::Icon;
    if (!mode) return false;
    list->SetMode(*mode);
    list->Arrange();
    return true;
}

void MakeResizable(ui::DialogWindow* dialog, AnchorTable& anchors) {
    const ui::Rect r = dialog->GetRect();
    dialog->SetMinSize({r.Width(), r.Height()});
    // The handler holds the table by reference, so the table must live as long as the dialog can
    // send size events.
    dialog->onSize = [dialog, &anchors] { anchors.Reposition(dialog); };
}

ui::ToolBar* CreateHostedToolBar(ui::Widget* placeholder, int toolBarId, std::function<void(int)> onCommand,
                                 std::function<void(int)> onDropDown) {
    const std::vector<ui::ToolSpec> tools = LoadToolBar(toolBarId);
    // Checked before anything is created, so on null the placeholder stays as it was.
    if (tools.empty() || !placeholder || !placeholder->Parent()) return nullptr;
    ui::ToolBar* bar =
        placeholder->Kit().CreateToolBar(placeholder->Parent(), 0xE800, placeholder->GetRect());
    for (const ui::ToolSpec& t : tools)
        bar->AddTool(t);
    bar->Realize();
    bar->onTool = std::move(onCommand);
    bar->onDropDown = std::move(onDropDown);
    // The placeholder is only hidden, not destroyed; the bar takes over its rectangle.
    placeholder->Show(false);
    return bar;
}

} // namespace markwell
