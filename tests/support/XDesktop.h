// The X display of the window tests as a user's desktop: a window manager (openbox) for as long as an object
// lives, the screen's picture, and the pop-up windows (menus, tooltips) shown on it.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

class WindowManager {
public:
    // Starts openbox and waits until it has taken the display; `error` says why when it could not.
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    bool Running() const { return error.empty(); }
    std::string error;

private:
    pid_t pid_ = -1;
};

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The screen's pixels as 0xRRGGBB, row by row.
struct ScreenImage {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
    // Saves the picture as a PNG (through ImageMagick's convert); false when it could not.
    bool Save(const std::string& path) const;
};

ScreenImage CaptureScreen();
// The pop-up windows shown now (windows the window manager does not frame: menus, tooltips), on the screen.
std::vector<ScreenRect> ShownPopups();
// The shown window titled so (in UTF-8), on the screen; empty when there is none (toolkit dialogs that are
// no windows of the program's, a message box, say, are found so).
ScreenRect ShownWindowTitled(const std::string& title);
