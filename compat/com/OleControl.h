// What a container and an embedded control ask of each other: the container's site (its page's address,
// whether it runs or designs), the control's object (site, in-place window, closing), its drawing into a
// memory image for a container's snapshot, and its safety options for scripting.
#pragma once

#include <cstdint>
#include <vector>

#include "compat/com/Unknown.h"
#include "compat/com/Variant.h"
#include "compat/ui/Window.h"

namespace compat::com {

inline constexpr IID IID_IClientSite = MakeGuid("a0b519bd-ab1f-4489-abeb-d2bc8f3f6660");
inline constexpr IID IID_IOleObject = MakeGuid("87670846-8186-412a-bf64-e67088567aa4");
inline constexpr IID IID_IViewObject = MakeGuid("c3600c79-dd73-44ac-9890-cecbb7eb5308");
inline constexpr IID IID_IObjectSafety = MakeGuid("55ce12df-c8ba-47b5-9a8c-3b5927618735");
inline constexpr IID IID_IOleInPlaceActiveObject = MakeGuid("0b5c3a4e-6f21-4d8e-9a37-5e2f41c7d803");
inline constexpr IID IID_IWindowMessages = MakeGuid("4f1d6c2a-93b7-4e58-a0c1-7d2e5b8f9c36");

// Object safety options.
constexpr std::uint32_t INTERFACESAFE_FOR_UNTRUSTED_CALLER = 1;
constexpr std::uint32_t INTERFACESAFE_FOR_UNTRUSTED_DATA = 2;

class IClientSite : public IUnknown {
public:
    // The address of the document that holds the control (a page's URL), empty when it has none.
    virtual HRESULT GetBaseUrl(BSTR& url) = 0;
    // The container's user mode: true while it runs the document, false in a designer.
    virtual HRESULT GetAmbientUserMode(bool& userMode) = 0;
};

class IOleObject : public IUnknown {
public:
    virtual HRESULT SetClientSite(IClientSite* site) = 0;
    // Creates the control's window as a child of `parent` over `rect` (the parent's client coordinates) and
    // makes it run.
    virtual HRESULT InPlaceActivate(compat::ui::WindowHandle parent, const compat::ui::Rect& rect) = 0;
    // Destroys the window and lets go of the site; the object lives on until its last release.
    virtual HRESULT Close() = 0;
};

// A memory image a container hands a control to draw into: 32-bit pixels 0xAARRGGBB, rows top to bottom.
struct MemoryImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;
};

class IViewObject : public IUnknown {
public:
    // Draws the control's picture into the whole image.
    virtual HRESULT Draw(MemoryImage& image) = 0;
};

// The user's input to a running control, as the container's message loop hands it over: a key (WM_KEYDOWN)
// or a typed character (WM_CHAR) for the control's focused window, a left-button press or release
// (WM_LBUTTONDOWN, WM_LBUTTONUP) on its view, or a command chosen from its own menu or toolbar (WM_COMMAND).
class IOleInPlaceActiveObject : public IUnknown {
public:
    // S_OK when the control took the message, S_FALSE when it had nothing to do with it.
    virtual HRESULT DeliverInput(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};

// An in-process host's own channel to the control: it names the picture that the "PRINT" load-time key
// draws into. Scripts cannot reach it (it is no dispatch member), so no script value ever becomes a target.
inline constexpr IID IID_IHostPrintChannel = MakeGuid("da7e3794-84de-474a-a237-4d0bb2975713");
class IHostPrintChannel : public IUnknown {
public:
    // The image (owned by the host, null for none), the part of it to draw into as a page, and the page's
    // dots per inch.
    virtual HRESULT SetPrintTarget(MemoryImage* image, const compat::ui::Rect& area,
                                   std::int32_t dotsPerInch = 96) = 0;
};

// The input of a container that shows the control in a window of its own: the window system's mouse and key
// messages with the platform's numbers (WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_CONTEXTMENU, WM_KEYDOWN, ...).
// Mouse points are in the control's client coordinates, packed x | y << 16 in lParam, except WM_CONTEXTMENU,
// whose point is on the screen. S_OK when the control took the message, S_FALSE when not.
// WM_MOUSEWHEEL carries its turn (120 a notch) in the high word of wParam. Key messages carry the virtual key
// in wParam and the modifiers held in lParam (4 Shift, 8 Ctrl, 16 Alt).
class IWindowMessages : public IUnknown {
public:
    virtual HRESULT OnWindowMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
    // What the control's window shows now, over the whole image: the control, or its view alone while the
    // view is full screen (drawing for the window leaves no mode, unlike IViewObject::Draw).
    virtual HRESULT PaintWindow(MemoryImage& image) = 0;
    // Whether the control's view is full screen, so that the window covers the screen.
    virtual HRESULT GetFullScreen(bool& on) = 0;
    // A number that changes whenever what PaintWindow gives changes without input from the window (the view
    // drew a new frame: a spin, a step of the container's); the window repaints when it changes.
    virtual HRESULT GetPictureVersion(std::uint64_t& version) = 0;
};

class IObjectSafety : public IUnknown {
public:
    virtual HRESULT GetInterfaceSafetyOptions(const IID& iid, std::uint32_t* supported,
                                              std::uint32_t* enabled) = 0;
    virtual HRESULT SetInterfaceSafetyOptions(const IID& iid, std::uint32_t mask, std::uint32_t enabled) = 0;
};

} // namespace compat::com
