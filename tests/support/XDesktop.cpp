/*
 * Looks at and drives the X display from outside the toolkit, through Xlib calls of its own. Each
 * public query opens its own connection to the default display and closes it before it returns, so
 * no X state passes between calls, and a display that cannot be opened gives an empty result. A
 * WindowManager object starts openbox as a child process and holds its constructor until the root
 * window names a new check window; the destructor ends the child. Pictures are taken from the root
 * window and saved through wxImage.
 */
#include "tests/support/XDesktop.h"

#include <wx/image.h>
#include <wx/imagpng.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "compat/fs/Process.h"
// Xlib comes last: its macros (None, Bool, Status) would clash with the headers above.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

namespace {

// The check window a window manager names on the root, or 0 when none names one that exists (a manager
// that ended may leave its name behind).
Window ManagerCheckWindow(Display* d) {
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType, &type, &format, &count,
                       &after, &data);
    // Xlib hands format 32 items over as an array of longs, which is also the size of a Window, so
    // the first item can be read in place.
    Window window = count > 0 && data ? *reinterpret_cast<Window*>(data) : 0;
    if (data) XFree(data);
    XWindowAttributes a{};
    // Asking after a window that is gone raises BadWindow, which ends the process under Xlib's
    // default handler; the caller must have IgnoreErrors installed.
    if (window && !XGetWindowAttributes(d, window, &a)) window = 0;
    return window;
}

// Ignores the errors of asking after windows that are gone.
int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

WindowManager::WindowManager() {
    const std::string openbox = compat::fs::FindProgram("openbox");
    if (openbox.empty()) {
        error = "openbox is not installed";
        return;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        error = "no display";
        return;
    }
    // The handler is process-wide, so the previous one is kept and put back after the connection
    // is closed.
    const auto previousHandler = XSetErrorHandler(IgnoreErrors);
    // Taken before the fork, so that a manager already named on the root is not mistaken for the
    // new one.
    const Window before = ManagerCheckWindow(d);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::execl(openbox.c_str(), "openbox", "--sm-disable", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Up once it names a check window of its own.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool up = false;
    while (!up && std::chrono::steady_clock::now() < end) {
        const Window now = ManagerCheckWindow(d);
        up = now != 0 && now != before;
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XCloseDisplay(d);
    XSetErrorHandler(previousHandler);
    if (!up) error = "openbox did not start";
}

WindowManager::~WindowManager() {
    // A pid of -1 must not reach kill, where it would address every process that may be signalled.
    // Waiting after the signal reaps the child.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

ScreenImage CaptureScreen() {
    ScreenImage out;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return out;
    out.width = DisplayWidth(d, DefaultScreen(d));
    out.height = DisplayHeight(d, DefaultScreen(d));
    XImage* image = XGetImage(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(out.width),
                              static_cast<unsigned>(out.height), AllPlanes, ZPixmap);
    // Sized even when XGetImage gave nothing, so that At stays in range; the pixels are then all
    // 0.
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    if (image) {
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                out.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) +
                           static_cast<std::size_t>(x)] = XGetPixel(image, x, y) & 0xFFFFFF;
        XDestroyImage(image);
    }
    XCloseDisplay(d);
    return out;
}

bool ScreenImage::Save(const std::string& path) const {
    if (width <= 0 || height <= 0) return false;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    // The buffer starts uncleared; the loop fills it completely because CaptureScreen makes
    // exactly width * height pixels.
    wxImage image(width, height, false);
    unsigned char* rgb = image.GetData();
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        rgb[3 * i] = (pixels[i] >> 16) & 0xFF;
        rgb[3 * i + 1] = (pixels[i] >> 8) & 0xFF;
        rgb[3 * i + 2] = pixels[i] & 0xFF;
    }
    return image.SaveFile(path, wxBITMAP_TYPE_PNG);
}

std::vector<ScreenRect> ShownPopups() {
    std::vector<ScreenRect> out;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return out;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a{};
            // Only direct children of the root are asked, so their positions are already screen
            // coordinates.
            if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && a.override_redirect)
                out.push_back({a.x, a.y, a.width, a.height});
        }
        if (children) XFree(children);
    }
    XCloseDisplay(d);
    return out;
}

namespace {

std::string TitleOf(Display* d, Window w) {
    const Atom name = XInternAtom(d, "_NET_WM_NAME", False), utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // The length counts 32-bit units, so up to 4096 bytes are read; a missing title or one of
    // another type leaves the string empty.
    if (XGetWindowProperty(d, w, name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data)
        title.assign(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    return title;
}

// Searches depth first, a window before its children. A window that is not viewable ends its
// branch, since nothing below it can be viewable; out is written only on a match.
bool FindTitled(Display* d, Window w, const std::string& title, ScreenRect& out) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return false;
    if (TitleOf(d, w) == title) {
        int x = 0, y = 0;
        Window child = 0;
        // The attributes give a position relative to the parent, which may be a window manager's
        // frame, so the origin is translated to the root.
        XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
        out = {x, y, a.width, a.height};
        return true;
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    bool found = false;
    if (XQueryTree(d, w, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i)
            found = FindTitled(d, children[i], title, out);
        if (children) XFree(children);
    }
    return found;
}

} // namespace

ScreenRect ShownWindowTitled(const std::string& title) {
    ScreenRect out;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return out;
    FindTitled(d, DefaultRootWindow(d), title, out);
    XCloseDisplay(d);
    return out;
}
