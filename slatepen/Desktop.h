// What the program needs of the desktop beyond its own windows: top-level windows of other programs by
// title, a copy of the whole screen, and the global hot key. X11Desktop serves them through X11; tests
// give their own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "compat/gdi/Gdi.h"

namespace slatepen {

class DesktopServices {
public:
    virtual ~DesktopServices() = default;
    virtual bool WindowExists(const std::u16string& title) = 0;
    virtual bool CaptureScreen(compat::gdi::Bitmap& into, std::string& error) = 0;
    // `modifiers` are MOD_ALT and the like, `key` a virtual-key code ('1').
    virtual bool RegisterHotKey(int id, unsigned modifiers, unsigned key, std::string& error) = 0;
    virtual void UnregisterHotKey(int id) = 0;
    // The hot keys pressed since the last call.
    virtual std::vector<int> TakeHotKeys() = 0;
};

// The desktop of an X11 session, over a connection of its own.
class X11Desktop : public DesktopServices {
public:
    X11Desktop();
    ~X11Desktop() override;
    // Connects to the X server; false with a message (no X server, a Wayland-only session).
    bool Open(std::string& error);
    bool WindowExists(const std::u16string& title) override;
    bool CaptureScreen(compat::gdi::Bitmap& into, std::string& error) override;
    bool RegisterHotKey(int id, unsigned modifiers, unsigned key, std::string& error) override;
    void UnregisterHotKey(int id) override;
    std::vector<int> TakeHotKeys() override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace slatepen
