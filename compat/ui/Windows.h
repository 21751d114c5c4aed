// Windows as a tree: top-level windows and their child controls, with the state the controls keep (check
// state, selection, scroll position, pages of a property sheet). Messages and styles keep the system's
// numbering. The backend holds the tree (`Windows()`); the headless backend's tree is all there is.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compat/ui/Window.h"

namespace compat::ui {

// Window styles of child controls.
constexpr unsigned WS_CHILD = 0x40000000;
constexpr unsigned WS_BORDER = 0x00800000;
constexpr unsigned ES_AUTOHSCROLL = 0x0080;
// A key pressed (wParam: the virtual key), and the character it typed (wParam: the UTF-16 unit).
constexpr unsigned WM_KEYDOWN = 0x0100;
constexpr unsigned WM_CHAR = 0x0102;
// A command chosen from a menu or a toolbar (the low 16 bits of wParam: the command id).
constexpr unsigned WM_COMMAND = 0x0111;
// The mouse messages and their parameters: compat/ui/Input.h.
// Button messages.
constexpr unsigned BM_GETCHECK = 0x00F0;
constexpr unsigned BM_SETCHECK = 0x00F1;
constexpr unsigned BM_GETSTATE = 0x00F2;
constexpr unsigned BM_SETSTATE = 0x00F3;
// Combo box messages.
constexpr unsigned CB_GETCURSEL = 0x0147;
constexpr unsigned CB_SETCURSEL = 0x014E;
// List box messages and the extended-selection style.
constexpr unsigned LB_SETSEL = 0x0185;
constexpr unsigned LB_SETCURSEL = 0x0186;
constexpr unsigned LB_GETSEL = 0x0187;
constexpr unsigned LB_GETCURSEL = 0x0188;
constexpr unsigned LBS_EXTENDEDSEL = 0x0800;
// Edit controls: the selection as start (wParam) and end (lParam) character positions; EM_SETSEL with 0 and
// -1 selects the whole text. EM_GETSEL writes the two positions through wParam and lParam (when not null)
// and answers them packed as start | end << 16.
constexpr unsigned EM_GETSEL = 0x00B0;
constexpr unsigned EM_SETSEL = 0x00B1;
constexpr unsigned EM_SCROLLCARET = 0x00B7;
// Property sheet: activate the page of index wParam.
constexpr unsigned PSM_SETCURSEL = 0x0465;
// Scroll bar of a scroll bar control.
constexpr int SB_CTL = 2;
// RedrawWindow: erase the background.
constexpr unsigned RDW_ERASE = 0x0004;

enum class WindowClass : std::uint8_t {
    Window,
    Button,
    Static,
    Edit,
    ComboBox,
    ListBox,
    ScrollBar,
    PropertySheet
};

struct WindowState {
    WindowHandle parent = kNoWindow;
    WindowClass windowClass = WindowClass::Window;
    int id = 0;
    unsigned style = 0;
    Rect rect; // top-level: screen pixels; child: the parent's client coordinates
    std::u16string text;
    bool visible = true;
    void* userData = nullptr; // the window's user-data slot, not owned

    int check = 0;              // buttons: BM_SETCHECK
    int highlight = 0;          // buttons: BM_SETSTATE
    int itemCount = 0;          // list and combo boxes
    int currentSelection = -1;  // list and combo boxes; -1 for none
    std::vector<bool> selected; // list boxes: the items selected (LB_SETSEL)
    int selectionStart = 0;     // edit controls: EM_SETSEL
    int selectionEnd = 0;
    int scrollPos = 0;
    int scrollRedraws = 0;           // scroll position changes made with redraw
    std::vector<WindowHandle> pages; // property sheets: the page windows in page order
    int activePage = 0;
    int erases = 0;   // RedrawWindow with RDW_ERASE
    int repaints = 0; // moves made with repainting
};

class WindowTree {
public:
    // A new window at the bottom of its parent's children (so children stand in creation order).
    WindowHandle Create(WindowHandle parent, WindowClass windowClass, int id, const Rect& rect,
                        std::u16string text = {}, unsigned style = 0);
    // Destroys the window and its children; its handle is never reused.
    void Destroy(WindowHandle window);
    void Clear();

    // The window's state, valid until the window is destroyed; null for no window.
    WindowState* Find(WindowHandle window);
    const WindowState* Find(WindowHandle window) const;
    // The first direct child with the control id (GetDlgItem); kNoWindow when none.
    WindowHandle Child(WindowHandle parent, int id) const;
    // The direct children in Z order, top first.
    std::vector<WindowHandle> Children(WindowHandle parent) const;

    // The button, combo box, list box, edit and property sheet messages above; other messages answer 0. An
    // edit control takes WM_CHAR as typing does: the character replaces the selected text and the caret
    // follows it; a backspace (8) removes the selection, or the character before the caret.
    std::intptr_t Send(WindowHandle window, unsigned message, std::uintptr_t wParam = 0,
                       std::intptr_t lParam = 0);
    // SetScrollPos of a scroll bar control (bar SB_CTL); returns the previous position.
    int SetScrollPos(WindowHandle window, int bar, int pos, bool redraw);
    void Redraw(WindowHandle window, unsigned flags);
    void Move(WindowHandle window, const Rect& rect, bool repaint);
    void Show(WindowHandle window, bool show);
    void SetText(WindowHandle window, const std::u16string& text);
    std::u16string Text(WindowHandle window) const;
    void SetFocus(WindowHandle window) { focus_ = window; }
    WindowHandle Focus() const { return focus_; }
    // Centres the window over its parent (a top-level window over the desktop `desktop`).
    void Center(WindowHandle window, const Rect& desktop);
    // The window's rectangle in screen pixels.
    std::optional<Rect> ScreenRect(WindowHandle window) const;

private:
    std::vector<std::unique_ptr<WindowState>> windows_; // stable addresses; null once destroyed
    WindowHandle focus_ = kNoWindow;
};

// The current backend's windows.
WindowTree& Windows();

} // namespace compat::ui
