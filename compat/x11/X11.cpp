/*
 * Captures the screen, grabs global hot keys and finds windows by title through Xlib. Connection
 * owns the display that the rest borrows. CaptureRoot tries a shared-memory copy first and falls
 * back to XGetImage, and both paths end in Convert. HotKeys keeps a list of its grabs, which
 * Register and Unregister change and TakePressed matches against incoming key events. X errors
 * arrive later than the requests that cause them, so requests that may be refused run inside an
 * ErrorTrap, of which one at a time can exist in the process.
 */
#include "compat/x11/X11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "compat/gdi/Dib.h"
#include "compat/text/Text.h"

namespace compat::x11 {
namespace {

// Connection hands out its display as an untyped pointer; this turns it back.
Display* D(void* p) {
    return static_cast<Display*>(p);
}

// Errors of the requests made between Trap() and Release() are recorded instead of ending the process.
// Xlib keeps one error handler per process; the lock keeps two traps from overlapping.
std::mutex gTrapMutex;
int gTrappedError = 0;

// Only the first error is kept, as later ones are often its consequences. Xlib ignores the
// returned value.
int RecordError(Display*, XErrorEvent* event) {
    if (gTrappedError == 0) gTrappedError = event->error_code;
    return 0;
}

class ErrorTrap {
public:
    // The first XSync lets errors of earlier requests reach the old handler instead of being
    // counted here. The mutex is not recursive, so a second trap on the same thread while one is
    // alive would deadlock.
    explicit ErrorTrap(Display* display) : display_(display), lock_(gTrapMutex) {
        XSync(display_, False);
        gTrappedError = 0;
        previous_ = XSetErrorHandler(RecordError);
    }
    // Late errors are collected before the old handler returns. The lock is a member and is
    // released after this body, so the handler is never swapped back outside it.
    ~ErrorTrap() {
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    // Waits for the server and answers the first error since the trap was set (0 for none).
    int Check() {
        XSync(display_, False);
        return gTrappedError;
    }

private:
    Display* display_;
    std::lock_guard<std::mutex> lock_;
    XErrorHandler previous_ = nullptr;
};

// The only place in a capture attempt that sets error before CaptureRoot decides on its fallback,
// which relies on that.
bool Convert(XImage* image, Visual* visual, compat::gdi::Bitmap& out, std::string& error) {
    if (visual->c_class != TrueColor && visual->c_class != DirectColor) {
        error = "the screen's visual has no true colour";
        return false;
    }
    const int w = image->width, h = image->height;
    out.Resize(w, h);
    // With this layout a pixel already has the bitmap's order and only lacks alpha: 0x00112233
    // becomes 0xFF112233. Rows are stepped by bytes_per_line, which may be more than w * 4.
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                        visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 &&
                        visual->blue_mask == 0xFF;
    if (direct) {
        for (int y = 0; y < h; ++y) {
            const auto* src = reinterpret_cast<const std::uint32_t*>(
                image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line);
            std::uint32_t* dst = out.Row(y);
            for (int x = 0; x < w; ++x)
                dst[x] = src[x] | 0xFF000000u;
        }
        return true;
    }
    // A true-colour visual's masks and pixels are at most 32 bits wide.
    using compat::gdi::MaskChannel;
    const MaskChannel red(static_cast<std::uint32_t>(visual->red_mask)),
        green(static_cast<std::uint32_t>(visual->green_mask)),
        blue(static_cast<std::uint32_t>(visual->blue_mask));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // XGetPixel hides the image's depth and byte order, at the price of a call for each
            // pixel.
            const auto p = static_cast<std::uint32_t>(XGetPixel(image, x, y));
            out.SetPixel(x, y, compat::gdi::MakeColor(red.Of(p), green.Of(p), blue.Of(p)));
        }
    return true;
}

// Returns false with error untouched when shared memory does not work, for instance with a server
// on another machine, so that CaptureRoot can try the slower way.
bool CaptureShm(Display* display, int screen, compat::gdi::Bitmap& out, std::string& error) {
    Visual* visual = DefaultVisual(display, screen);
    const unsigned depth = DefaultDepth(display, screen);
    const int w = DisplayWidth(display, screen), h = DisplayHeight(display, screen);
    XShmSegmentInfo info{};
    XImage* image = XShmCreateImage(display, visual, depth, ZPixmap, nullptr, &info, w, h);
    if (!image) return false;
    info.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * image->height,
                        IPC_CREAT | 0600);
    if (info.shmid < 0) {
        XDestroyImage(image);
        return false;
    }
    info.shmaddr = image->data = static_cast<char*>(shmat(info.shmid, nullptr, 0));
    // Marked for removal at once: the segment goes away with the last detach, even after a crash.
    shmctl(info.shmid, IPC_RMID, nullptr);
    // Removal was requested before this test, so a failed shmat leaves no segment behind.
    if (info.shmaddr == reinterpret_cast<char*>(-1)) {
        image->data = nullptr;
        XDestroyImage(image);
        return false;
    }
    info.readOnly = False;
    bool ok = false;
    {
        ErrorTrap trap(display);
        // XShmAttach only queues a request; a refusal by the server shows up in Check, after the
        // round trip.
        if (XShmAttach(display, &info) && trap.Check() == 0) {
            ok = XShmGetImage(display, RootWindow(display, screen), image, 0, 0, AllPlanes) &&
                 trap.Check() == 0;
            // The trap's closing XSync makes the server carry out the detach before the segment is
            // let go below.
            XShmDetach(display, &info);
        }
    }
    if (ok) ok = Convert(image, visual, out, error);
    shmdt(info.shmaddr);
    // The segment is detached by now, so the image must not keep a pointer into it when it is
    // destroyed.
    image->data = nullptr;
    XDestroyImage(image);
    return ok;
}

// Prefers the UTF-8 title of newer window managers and falls back to the classic WM_NAME. Gives an
// empty string when neither can be read.
std::u16string WindowTitle(Display* display, Window window) {
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::u16string title;
    // The length is counted in 32-bit units, so at most 16384 bytes of title are read. A missing
    // property still returns Success, which is why the type and format are tested too.
    if (XGetWindowProperty(display, window, netName, 0, 4096, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data && type == utf8 && format == 8) {
        title = compat::text::FromUtf8(std::string(reinterpret_cast<char*>(data), count));
    }
    if (data) XFree(data);
    if (!title.empty()) return title;
    XTextProperty text{};
    if (XGetWMName(display, window, &text) && text.value) {
        char** list = nullptr;
        int n = 0;
        // A positive result counts characters that could not be converted and still comes with a
        // usable list; only negative ones are failures.
        if (Xutf8TextPropertyToTextList(display, &text, &list, &n) >= Success && list && n > 0)
            title = compat::text::FromUtf8(list[0]);
        if (list) XFreeStringList(list);
        XFree(text.value);
    }
    return title;
}

std::vector<Window> ClientList(Display* display) {
    std::vector<Window> out;
    // With True the atom is not created, so None means that no client has ever named such a list
    // on this server.
    const Atom clients = XInternAtom(display, "_NET_CLIENT_LIST", True);
    if (clients == None) return out;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), clients, 0, 1 << 16, False, XA_WINDOW, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32) {
        // Xlib returns format 32 data as an array of unsigned long, even where that is 64 bits
        // wide.
        const auto* windows = reinterpret_cast<const unsigned long*>(data);
        out.assign(windows, windows + count);
    }
    if (data) XFree(data);
    return out;
}

std::vector<Window> Children(Display* display, Window parent) {
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned n = 0;
    std::vector<Window> out;
    if (XQueryTree(display, parent, &root, &up, &children, &n) && children)
        out.assign(children, children + n);
    if (children) XFree(children);
    return out;
}

// Digits and capital letters are their own virtual-key codes; 0x70 to 0x87 are F1 to F24, so 0x73
// gives F4. Letters map to the lower-case symbol, the one the key has without Shift. Other keys
// give NoSymbol, and Register refuses them.
KeySym KeySymOf(unsigned virtualKey) {
    if (virtualKey >= '0' && virtualKey <= '9') return XK_0 + (virtualKey - '0');
    if (virtualKey >= 'A' && virtualKey <= 'Z') return XK_a + (virtualKey - 'A');
    if (virtualKey >= 0x70 && virtualKey <= 0x87) return XK_F1 + (virtualKey - 0x70);
    return NoSymbol;
}

// The modifier mask that a key with this symbol sets, or 0.
unsigned MaskOf(Display* display, KeySym symbol) {
    const KeyCode code = XKeysymToKeycode(display, symbol);
    // Unused slots of the modifier map hold 0, so a key that does not exist would match one of
    // them.
    if (code == 0) return 0;
    XModifierKeymap* map = XGetModifierMapping(display);
    unsigned mask = 0;
    for (int m = 0; m < 8 && mask == 0; ++m)
        for (int k = 0; k < map->max_keypermod; ++k)
            if (map->modifiermap[m * map->max_keypermod + k] == code) {
                // The map has eight rows, one per modifier bit. Num Lock found in row 4 gives 1 <<
                // 4 = 16, which is Mod2Mask.
                mask = 1u << m;
                break;
            }
    XFreeModifiermap(map);
    return mask;
}

// A key grab matches one exact modifier state, so a hot key must be grabbed once for each mix of
// lock keys. Caps Lock (2) and Num Lock (16) give 0, 2, 16 and 18. A lock without a modifier, or
// sharing one already listed, adds nothing.
std::vector<unsigned> LockCombinations(Display* display) {
    std::vector<unsigned> locks = {LockMask};
    for (KeySym s : {static_cast<KeySym>(XK_Num_Lock), static_cast<KeySym>(XK_Scroll_Lock)})
        if (unsigned m = MaskOf(display, s);
            m != 0 && std::find(locks.begin(), locks.end(), m) == locks.end())
            locks.push_back(m);
    std::vector<unsigned> out;
    for (unsigned set = 0; set < (1u << locks.size()); ++set) {
        unsigned mask = 0;
        for (std::size_t i = 0; i < locks.size(); ++i)
            if (set & (1u << i)) mask |= locks[i];
        out.push_back(mask);
    }
    return out;
}

unsigned LockMaskAll(Display* display) {
    unsigned all = 0;
    for (unsigned m : LockCombinations(display))
        all |= m;
    return all;
}

} // namespace

Connection::~Connection() {
    Close();
}

// Returns an empty string when DISPLAY is set, without testing that it can be opened. DISPLAY is
// looked at first, so a Wayland session with XWayland passes.
std::string SessionProblem() {
    const char* display = std::getenv("DISPLAY");
    if (display && *display) return {};
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && *wayland)
        return "this is a Wayland session without an X server: the screen can be captured and hot keys "
               "grabbed "
               "only through X11 (start an X session, or XWayland with DISPLAY set)";
    return "there is no X display: DISPLAY is not set";
}

// Any earlier connection is closed first, even if the new one then fails. The environment is
// examined only when no display is named.
bool Connection::Open(std::string& error, const char* displayName) {
    Close();
    if (!displayName) {
        error = SessionProblem();
        if (!error.empty()) return false;
    }
    display_ = XOpenDisplay(displayName);
    if (!display_) {
        const char* name = displayName ? displayName : std::getenv("DISPLAY");
        error = std::string("the X display \"") + (name ? name : "") + "\" cannot be opened";
        return false;
    }
    return true;
}

void Connection::Close() {
    if (display_) XCloseDisplay(D(display_));
    display_ = nullptr;
}

int Connection::ScreenWidth() const {
    return display_ ? DisplayWidth(D(display_), DefaultScreen(D(display_))) : 0;
}

int Connection::ScreenHeight() const {
    return display_ ? DisplayHeight(D(display_), DefaultScreen(D(display_))) : 0;
}

// Xlib may already have read events from this socket into its own queue, so a quiet descriptor
// does not prove that none are waiting.
int Connection::Fd() const {
    return display_ ? ConnectionNumber(D(display_)) : -1;
}

// False keeps the events already queued; True would discard them.
void Connection::Sync() const {
    if (display_) XSync(D(display_), False);
}

bool CaptureRoot(const Connection& connection, compat::gdi::Bitmap& out, std::string& error, bool useShm) {
    if (!connection.IsOpen()) {
        error = "there is no connection to the X server";
        return false;
    }
    Display* display = D(connection.Native());
    const int screen = DefaultScreen(display);
    // Only this call's own message tells a failed conversion from a shared-memory copy that did not work.
    error.clear();
    int major = 0, minor = 0;
    Bool pixmaps = False;
    if (useShm && XShmQueryVersion(display, &major, &minor, &pixmaps) &&
        CaptureShm(display, screen, out, error))
        return true;
    // A message here means that Convert refused the visual, and a picture fetched the other way
    // would meet the same refusal.
    if (!error.empty()) return false;
    XImage* image = nullptr;
    {
        ErrorTrap trap(display);
        image = XGetImage(display, RootWindow(display, screen), 0, 0, DisplayWidth(display, screen),
                          DisplayHeight(display, screen), AllPlanes, ZPixmap);
        if (trap.Check() != 0 && image) {
            XDestroyImage(image);
            image = nullptr;
        }
    }
    if (!image) {
        error = "the X server gave no picture of the screen";
        return false;
    }
    const bool ok = Convert(image, DefaultVisual(display, screen), out, error);
    XDestroyImage(image);
    return ok;
}

// With the connection already closed Ungrab does nothing, which is enough, as the server drops a
// client's grabs when it disconnects.
HotKeys::~HotKeys() {
    for (const Grab& g : grabs_)
        Ungrab(g);
}

void HotKeys::Ungrab(const Grab& grab) {
    if (!connection_.IsOpen()) return;
    Display* display = D(connection_.Native());
    for (unsigned lock : LockCombinations(display))
        XUngrabKey(display, static_cast<int>(grab.keycode), grab.modifiers | lock,
                   DefaultRootWindow(display));
    // The requests are only buffered until now; without the flush the key could stay grabbed until
    // some later call.
    XFlush(display);
}

bool HotKeys::Register(int id, unsigned modifiers, unsigned virtualKey, std::string& error) {
    if (!connection_.IsOpen()) {
        error = "there is no connection to the X server";
        return false;
    }
    Display* display = D(connection_.Native());
    const KeySym symbol = KeySymOf(virtualKey);
    const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
    if (code == 0) {
        error = "the key has no key code on this keyboard";
        return false;
    }
    unsigned mask = 0;
    if (modifiers & MOD_ALT) mask |= Mod1Mask;
    if (modifiers & MOD_CONTROL) mask |= ControlMask;
    if (modifiers & MOD_SHIFT) mask |= ShiftMask;
    if (modifiers & MOD_WIN) mask |= Mod4Mask;
    // An id in use is replaced. Its old grab goes before the new one is tried, so a refusal below
    // leaves the id without a hot key, while a key with no code returned earlier and kept it.
    Unregister(id);
    const Window root = DefaultRootWindow(display);
    int failure = 0;
    {
        ErrorTrap trap(display);
        // With Caps Lock and Num Lock as the locks, Control (4) is grabbed with masks 4, 6, 20 and
        // 22.
        for (unsigned lock : LockCombinations(display))
            XGrabKey(display, code, mask | lock, root, False, GrabModeAsync, GrabModeAsync);
        failure = trap.Check();
    }
    const Grab grab{id, code, mask};
    if (failure != 0) {
        // Some of the combinations may have been granted before one was refused, so all are
        // released. This runs outside the trap's scope, and ungrabbing does not touch another
        // client's grabs.
        Ungrab(grab);
        error = failure == BadAccess ? "the hot key is held by another program"
                                     : "the X server refused the hot key";
        return false;
    }
    XSelectInput(display, root, KeyPressMask);
    grabs_.push_back(grab);
    return true;
}

bool HotKeys::Unregister(int id) {
    auto it = std::find_if(grabs_.begin(), grabs_.end(), [&](const Grab& g) { return g.id == id; });
    if (it == grabs_.end()) return false;
    Ungrab(*it);
    grabs_.erase(it);
    return true;
}

// Empties the event queue without waiting and drops whatever is not a key press, so no other
// reader of events can share this connection. An id appears once for each press event, repeats
// included.
std::vector<int> HotKeys::TakePressed() {
    std::vector<int> pressed;
    if (!connection_.IsOpen()) return pressed;
    Display* display = D(connection_.Native());
    const unsigned locks = LockMaskAll(display);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != KeyPress) continue;
        // Lock bits and mouse buttons are taken out, so Control with Num Lock on, 4 + 16 = 20,
        // compares as 4, the mask that Register stored.
        const unsigned state = event.xkey.state & ~locks & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
        for (const Grab& g : grabs_)
            if (g.keycode == event.xkey.keycode && g.modifiers == state) pressed.push_back(g.id);
    }
    return pressed;
}

// The title must match exactly, and the first match wins when several windows share it. 0 means no
// match, no connection or an empty title, which is refused because windows without a readable
// title would all equal it.
std::uint64_t FindTopLevelWindow(const Connection& connection, const std::u16string& title) {
    if (!connection.IsOpen() || title.empty()) return 0;
    Display* display = D(connection.Native());
    std::vector<Window> candidates = ClientList(display);
    if (candidates.empty()) {
        // Without a window manager the top-level windows are the root's children; with one that keeps no
        // client list, they sit one level further down in its frames.
        for (Window w : Children(display, DefaultRootWindow(display))) {
            candidates.push_back(w);
            for (Window inner : Children(display, w))
                candidates.push_back(inner);
        }
    }
    ErrorTrap trap(display); // a window may go away while it is looked at
    // A window that vanishes meanwhile yields an empty title, which cannot match, so the trapped
    // error needs no check.
    for (Window w : candidates)
        if (WindowTitle(display, w) == title) return w;
    return 0;
}

} // namespace compat::x11
