// The X11 services of the annotation program: a connection of its own to the X server, a copy of the whole
// screen, global hot keys grabbed on the root window, and top-level windows found by their titles. A session
// without an X server (Wayland only) is refused with a message. Xlib's headers stay in the source file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compat/gdi/Gdi.h"

namespace compat::x11 {

class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Connects to `displayName` (null: $DISPLAY). False with a message when there is no X server to reach.
    bool Open(std::string& error, const char* displayName = nullptr);
    void Close();
    bool IsOpen() const { return display_ != nullptr; }
    void* Native() const { return display_; } // Display*
    int ScreenWidth() const;
    int ScreenHeight() const;
    // The connection's file descriptor, for an event loop to watch; -1 when closed.
    int Fd() const;
    // Sends what is buffered and waits until the server has handled it.
    void Sync() const;

private:
    void* display_ = nullptr;
};

// The message for a session that cannot reach an X server, or empty when $DISPLAY names one to try.
std::string SessionProblem();

// Copies the root window, the whole screen, into `out` (resized to the screen), through shared memory when
// the server offers it and `useShm`, else with XGetImage. False with a message on failure.
bool CaptureRoot(const Connection& connection, compat::gdi::Bitmap& out, std::string& error,
                 bool useShm = true);

// Modifier flags of hot keys, numbered as the platform numbers them.
constexpr unsigned MOD_ALT = 0x1;
constexpr unsigned MOD_CONTROL = 0x2;
constexpr unsigned MOD_SHIFT = 0x4;
constexpr unsigned MOD_WIN = 0x8;

// Global hot keys: a key with modifiers, grabbed on the root window in every combination of the lock keys
// (Caps Lock, Num Lock, Scroll Lock), so that it works whichever of them are on. Keys are virtual-key
// codes: '0' to '9', 'A' to 'Z' and F1 (0x70) to F24.
class HotKeys {
public:
    explicit HotKeys(Connection& connection) : connection_(connection) {}
    ~HotKeys();
    HotKeys(const HotKeys&) = delete;
    HotKeys& operator=(const HotKeys&) = delete;

    // False with a message when the key has no key code here or another program holds it already.
    bool Register(int id, unsigned modifiers, unsigned virtualKey, std::string& error);
    bool Unregister(int id);
    // The hot keys pressed since the last call, in order (reads the events that are waiting).
    std::vector<int> TakePressed();

private:
    struct Grab {
        int id;
        unsigned keycode;
        unsigned modifiers; // X modifier mask
    };
    void Ungrab(const Grab& grab);
    Connection& connection_;
    std::vector<Grab> grabs_;
};

// The X window of a top-level window with exactly this title (its EWMH name, else its plain name), or 0.
// Windows are taken from the window manager's client list, or from the root's children without one.
std::uint64_t FindTopLevelWindow(const Connection& connection, const std::u16string& title);

} // namespace compat::x11
