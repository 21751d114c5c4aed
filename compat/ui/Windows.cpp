/*
 * Keeps the windows in one flat vector, where a handle is a slot's index plus one and each window
 * names its parent by handle. The tree is never stored as such: child lookups scan the vector, and
 * screen positions come from walking up the parent handles. Nearly every operation goes through
 * `Find` and does nothing, or answers an empty value, when the handle names no live window.
 * Messages change only the stored state; nothing is drawn, and redraw requests are just counted.
 */
#include "compat/ui/Windows.h"

#include <algorithm>
#include <utility>

#include "compat/ui/Backend.h"

namespace compat::ui {

WindowHandle WindowTree::Create(WindowHandle parent, WindowClass windowClass, int id, const Rect& rect,
                                std::u16string text, unsigned style) {
    WindowState w;
    // A parent that is not alive is replaced by `kNoWindow`, so the new window becomes top-level.
    w.parent = Find(parent) ? parent : kNoWindow;
    w.windowClass = windowClass;
    w.id = id;
    w.style = style;
    w.rect = rect;
    w.text = std::move(text);
    windows_.push_back(std::make_unique<WindowState>(std::move(w)));
    // The size after the push is the new index plus one: the first window gets handle 1, which
    // leaves 0 free for `kNoWindow`.
    return static_cast<WindowHandle>(windows_.size());
}

void WindowTree::Destroy(WindowHandle window) {
    if (!Find(window)) return;
    // `Children` returns its own list, so the recursion can empty slots while this loop runs. Each
    // nested call also drops the focus if its window held it.
    for (WindowHandle child : Children(window))
        Destroy(child);
    // The slot is emptied, not erased, because erasing would shift the later windows and change
    // what their handles name.
    windows_[window - 1].reset();
    if (focus_ == window) focus_ = kNoWindow;
}

void WindowTree::Clear() {
    // Numbering starts at 1 again after this, so handles and `WindowState` pointers from before
    // must be dropped.
    windows_.clear();
    focus_ = kNoWindow;
}

WindowState* WindowTree::Find(WindowHandle window) {
    if (window == kNoWindow || window > windows_.size() || !windows_[window - 1]) return nullptr;
    return windows_[window - 1].get();
}

const WindowState* WindowTree::Find(WindowHandle window) const {
    return const_cast<WindowTree*>(this)->Find(window);
}

WindowHandle WindowTree::Child(WindowHandle parent, int id) const {
    // `Children` lists only live windows, so `Find` cannot return null here.
    for (WindowHandle child : Children(parent))
        if (Find(child)->id == id) return child;
    return kNoWindow;
}

std::vector<WindowHandle> WindowTree::Children(WindowHandle parent) const {
    std::vector<WindowHandle> r;
    // Top-level windows store `kNoWindow` as parent, so without this check they would be listed as
    // children of no window.
    if (parent == kNoWindow) return r;
    for (std::size_t i = 0; i < windows_.size(); ++i)
        if (windows_[i] && windows_[i]->parent == parent) r.push_back(static_cast<WindowHandle>(i + 1));
    return r;
}

std::intptr_t WindowTree::Send(WindowHandle window, unsigned message, std::uintptr_t wParam,
                               std::intptr_t lParam) {
    WindowState* w = Find(window);
    if (!w) return 0;
    // Goes through the signed type so that a -1 passed in the unsigned wParam arrives as -1.
    const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    switch (message) {
    case BM_GETCHECK:
        return w->check;
    case BM_SETCHECK:
        w->check = index;
        return 0;
    case BM_GETSTATE:
        return w->highlight ? 0x0004 : 0;
    case BM_SETSTATE:
        w->highlight = wParam != 0;
        return 0;
    case CB_GETCURSEL:
    case LB_GETCURSEL:
        return w->currentSelection;
    case CB_SETCURSEL:
    case LB_SETCURSEL:
        // An index outside the items (-1 among them) clears the selection and answers the error value -1.
        if (index < 0 || index >= w->itemCount) {
            w->currentSelection = -1;
            return -1;
        }
        w->currentSelection = index;
        return index;
    // Here lParam is the item and wParam the on/off flag. The flags are first fitted to
    // `itemCount`, with new ones off; item -1 sets them all.
    case LB_SETSEL: {
        const int item = static_cast<int>(lParam);
        w->selected.resize(static_cast<std::size_t>(w->itemCount > 0 ? w->itemCount : 0), false);
        if (item == -1) {
            w->selected.assign(w->selected.size(), wParam != 0);
            return 0;
        }
        if (item < 0 || item >= w->itemCount) return -1;
        w->selected[static_cast<std::size_t>(item)] = wParam != 0;
        return 0;
    }
    case LB_GETSEL:
        // Checked against the flags, not `itemCount`, as the vector may still be empty; an item
        // without a flag counts as not selected.
        return index >= 0 && static_cast<std::size_t>(index) < w->selected.size() && w->selected[index] ? 1
                                                                                                        : 0;
    case EM_SETSEL: {
        const int length = static_cast<int>(w->text.size());
        // Negative or too large positions become the text length: with 5 characters, 2 and -1 give
        // the selection 2 to 5.
        auto clampPosition = [length](std::intptr_t p) {
            return p < 0 || p > length ? length : static_cast<int>(p);
        };
        w->selectionStart = clampPosition(static_cast<std::intptr_t>(wParam));
        w->selectionEnd = clampPosition(lParam);
        if (w->selectionStart > w->selectionEnd) std::swap(w->selectionStart, w->selectionEnd);
        return 0;
    }
    case EM_GETSEL:
        if (wParam) *reinterpret_cast<int*>(wParam) = w->selectionStart;
        if (lParam) *reinterpret_cast<int*>(lParam) = w->selectionEnd;
        // Selection 2 to 5 answers 2 | 5 << 16 = 327682; only the low 16 bits of each position
        // fit.
        return static_cast<std::intptr_t>((w->selectionStart & 0xFFFF) | ((w->selectionEnd & 0xFFFF) << 16));
    case WM_CHAR: {
        if (w->windowClass != WindowClass::Edit) return 0;
        const std::size_t length = w->text.size();
        // Both ends are clamped again because the text can be changed through `Find` without
        // touching the selection.
        std::size_t start =
            std::min<std::size_t>(static_cast<std::size_t>(std::max(w->selectionStart, 0)), length);
        const std::size_t end =
            std::min<std::size_t>(static_cast<std::size_t>(std::max(w->selectionEnd, 0)), length);
        if (wParam == 8) {
            // With "abcd" and 1 to 3 selected, X gives "aXd" with the caret at 2; a backspace then
            // gives "ad" with the caret at 1. At position 0 nothing is removed.
            if (start == end && start > 0) --start;
            w->text.erase(start, end - start);
        } else {
            w->text.replace(start, end - start, 1, static_cast<char16_t>(wParam));
            ++start;
        }
        w->selectionStart = w->selectionEnd = static_cast<int>(start);
        return 0;
    }
    case PSM_SETCURSEL:
        if (index < 0 || static_cast<std::size_t>(index) >= w->pages.size()) return 0;
        w->activePage = index;
        return 1;
    default:
        return 0;
    }
}

int WindowTree::SetScrollPos(WindowHandle window, int bar, int pos, bool redraw) {
    WindowState* w = Find(window);
    // This 0 looks the same as a previous position of 0. The new position is stored without a
    // range check.
    if (!w || bar != SB_CTL) return 0;
    const int previous = w->scrollPos;
    w->scrollPos = pos;
    if (redraw) ++w->scrollRedraws;
    return previous;
}

void WindowTree::Redraw(WindowHandle window, unsigned flags) {
    if (WindowState* w = Find(window))
        if (flags & RDW_ERASE) ++w->erases;
}

void WindowTree::Move(WindowHandle window, const Rect& rect, bool repaint) {
    if (WindowState* w = Find(window)) {
        w->rect = rect;
        if (repaint) ++w->repaints;
    }
}

void WindowTree::Show(WindowHandle window, bool show) {
    if (WindowState* w = Find(window)) w->visible = show;
}

void WindowTree::SetText(WindowHandle window, const std::u16string& text) {
    if (WindowState* w = Find(window)) {
        w->text = text;
        // The old positions belonged to the replaced text, so the caret returns to the start.
        w->selectionStart = w->selectionEnd = 0;
    }
}

std::u16string WindowTree::Text(WindowHandle window) const {
    const WindowState* w = Find(window);
    return w ? w->text : std::u16string();
}

void WindowTree::Center(WindowHandle window, const Rect& desktop) {
    WindowState* w = Find(window);
    if (!w) return;
    Rect area = desktop;
    // A child's rectangle is relative to its parent, so the area starts at 0, 0: a window 80 wide
    // in a parent 200 wide gets left 60. A wider window gets a negative offset.
    if (const WindowState* p = Find(w->parent)) area = {0, 0, p->rect.Width(), p->rect.Height()};
    const int width = w->rect.Width(), height = w->rect.Height();
    w->rect.left = area.left + (area.Width() - width) / 2;
    w->rect.top = area.top + (area.Height() - height) / 2;
    w->rect.right = w->rect.left + width;
    w->rect.bottom = w->rect.top + height;
}

std::optional<Rect> WindowTree::ScreenRect(WindowHandle window) const {
    const WindowState* w = Find(window);
    if (!w) return std::nullopt;
    Rect r = w->rect;
    // Adds each ancestor's origin until `Find` returns null above the top-level window: left 10 in
    // a parent at 100 becomes 110.
    for (const WindowState* p = Find(w->parent); p; p = Find(p->parent)) {
        r.left += p->rect.left;
        r.right += p->rect.left;
        r.top += p->rect.top;
        r.bottom += p->rect.top;
    }
    return r;
}

WindowTree& Windows() {
    // Asked anew on each call, so the answer follows the current backend.
    return CurrentBackend().Windows();
}

} // namespace compat::ui
