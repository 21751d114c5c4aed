// Layout helpers of the editor's dialogs and pages: the anchor table that keeps controls at chosen edges
// of their parent while it is resized, the resizable-dialog minimum, and the tool bar placed in a dialog's
// placeholder.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "compat/ui/Toolkit.h"

namespace markwell {

// Anchor flags.
constexpr int kAnchorLeft = 1;
constexpr int kAnchorRight = 2;
constexpr int kAnchorTop = 4;
constexpr int kAnchorBottom = 8;
constexpr int kAnchorShowInside = 16;

class AnchorTable {
public:
    virtual ~AnchorTable() = default;
    // Flags 0 adds nothing. The first entry records the parent's client size.
    void Add(compat::ui::Widget* control, int flags);
    // Moves the controls after `parent` changed size.
    void Reposition(compat::ui::Widget* parent);

private:
    struct Entry {
        int flags;
        compat::ui::Widget* window;
        compat::ui::Rect rect;
    };
    std::vector<Entry> entries_;
    int width_ = 0, height_ = 0;
};

// A resizable dialog never gets smaller than it opened, and its anchored controls follow its size.
void MakeResizable(compat::ui::DialogWindow* dialog, AnchorTable& anchors);

// A tool bar made in a dialog's placeholder (the placeholder's rectangle and parent): its buttons' commands
// go to `onCommand`, its drop-down arrows to `onDropDown`. Null when the tool bar has no buttons.
compat::ui::ToolBar* CreateHostedToolBar(compat::ui::Widget* placeholder, int toolBarId,
                                         std::function<void(int)> onCommand,
                                         std::function<void(int)> onDropDown);

// The list mode a view command chooses (small icons, large icons, list, details); nothing for others.
std::optional<compat::ui::ListMode> ListModeOf(int id);
// The view command of a list mode (its radio mark in the views menus).
int ViewCommandOf(compat::ui::ListMode mode);
// The first item of a list whose label is exactly `text` (letter case counts, unlike the list's own search,
// so that a name differing only in case is never taken for it); -1 when none.
int FindExactItem(const compat::ui::ListView* list, const std::u16string& text);
// Runs a view command (59408 to 59413) on a list: the mode changes and the items are arranged. Answers
// whether the command was one.
bool ApplyViewCommand(compat::ui::ListView* list, int id);

} // namespace markwell
