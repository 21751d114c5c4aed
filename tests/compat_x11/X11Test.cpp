// The X11 services under a private X server (label gui): the screen's copy, hot keys pressed through
// XTest, windows by title, and the refusal of a session without an X server.
// gtest comes first: Xlib's macros (None, Bool, Status) would clash with it.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// clang-format on
#include <stdlib.h>

#include <string>
#include <vector>

#include "compat/x11/X11.h"

using namespace compat::x11;

namespace {

// Runs the X11 services against a live server and checks them with plain Xlib calls. The fixture
// opens one connection, whose display also injects the key events, while each test window gets a
// connection of its own and so belongs to another client. Requests are synchronised before a
// helper returns, so a test can capture or query straight afterwards. Without a server the
// fixture's tests are skipped; the session test does without the fixture and changes the
// environment instead.
class X11 : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // Skipping here keeps the test body from running. TearDown still runs, with no displays to
        // close.
        if (!connection.Open(error)) GTEST_SKIP() << "no X server: " << error;
        // Borrowed from the connection, so TearDown must not close it; only the displays in
        // `others` are closed there.
        display = static_cast<Display*>(connection.Native());
    }
    // A window of the given colour and title, mapped and drawn.
    Window Show(int x, int y, int w, int h, unsigned long pixel, const char* title) {
        // The server destroys a client's windows when its connection closes, so the display is
        // kept until TearDown to hold the window on screen.
        Display* d = XOpenDisplay(nullptr);
        others.push_back(d);
        XSetWindowAttributes a{};
        a.background_pixel = pixel;
        // Keeps a window manager from moving or framing the window, so the pixels lie where the
        // test expects them.
        a.override_redirect = True;
        const Window win = XCreateWindow(d, DefaultRootWindow(d), x, y, w, h, 0, CopyFromParent, InputOutput,
                                         CopyFromParent, CWBackPixel | CWOverrideRedirect, &a);
        Xutf8SetWMProperties(d, win, title, title, nullptr, 0, nullptr, nullptr, nullptr);
        XMapRaised(d, win);
        XClearWindow(d, win);
        // Waits until the server has handled the requests; otherwise a capture over the other
        // connection could come before the drawing.
        XSync(d, False);
        return win;
    }
    void TearDown() override {
        for (Display* d : others)
            XCloseDisplay(d);
    }
    void Press(KeySym symbol, unsigned modifiersDown) {
        std::vector<KeyCode> held;
        if (modifiersDown & MOD_ALT) held.push_back(XKeysymToKeycode(display, XK_Alt_L));
        // The modifiers go down before the key and come up after it, so the key press carries them
        // in its state.
        for (KeyCode k : held)
            XTestFakeKeyEvent(display, k, True, 0);
        const KeyCode code = XKeysymToKeycode(display, symbol);
        XTestFakeKeyEvent(display, code, True, 0);
        XTestFakeKeyEvent(display, code, False, 0);
        for (KeyCode k : held)
            XTestFakeKeyEvent(display, k, False, 0);
        XSync(display, False);
    }
    // One press and release flips the lock. The state belongs to the server and outlives the test,
    // so each call needs a second one to undo it.
    void Toggle(KeySym lock) {
        const KeyCode code = XKeysymToKeycode(display, lock);
        XTestFakeKeyEvent(display, code, True, 0);
        XTestFakeKeyEvent(display, code, False, 0);
        XSync(display, False);
    }

    Connection connection;
    Display* display = nullptr;
    std::vector<Display*> others;
};

TEST_F(X11, CaptureEqualsTheRootWindowsImage) {
    Show(20, 30, 120, 80, 0xFF0000, "red block");
    Show(200, 100, 50, 50, 0x00FF00, "green block");
    compat::gdi::Bitmap shm, plain;
    std::string error;
    // The last argument selects the way of capturing; both ways must match the image that Xlib
    // itself returns.
    ASSERT_TRUE(CaptureRoot(connection, shm, error, true)) << error;
    ASSERT_TRUE(CaptureRoot(connection, plain, error, false)) << error;
    ASSERT_EQ(shm.Width(), connection.ScreenWidth());
    ASSERT_EQ(shm.Height(), connection.ScreenHeight());
    XImage* root = XGetImage(display, DefaultRootWindow(display), 0, 0, connection.ScreenWidth(),
                             connection.ScreenHeight(), AllPlanes, ZPixmap);
    ASSERT_NE(root, nullptr);
    long differ = 0;
    for (int y = 0; y < shm.Height(); ++y)
        for (int x = 0; x < shm.Width(); ++x) {
            const unsigned long p = XGetPixel(root, x, y);
            // The server's pixel has red in the high byte and Color has it in the low one:
            // 0xFF0000 becomes 0x0000FF.
            const compat::gdi::Color c = compat::gdi::MakeColor((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
            if (shm.GetPixel(x, y) != c || plain.GetPixel(x, y) != c) ++differ;
        }
    XDestroyImage(root);
    EXPECT_EQ(differ, 0);
    // The red block covers columns 20 to 139 and rows 30 to 109, so this point is well inside it.
    EXPECT_EQ(shm.GetPixel(50, 50), 0x0000FFu) << "red, as 0x00BBGGRR";
    EXPECT_EQ(shm.GetPixel(220, 120), 0x00FF00u);
    // A message left in `error` by an earlier call is no failure of this one.
    std::string stale = "an earlier failure";
    compat::gdi::Bitmap again;
    EXPECT_TRUE(CaptureRoot(connection, again, stale, false)) << stale;
    EXPECT_TRUE(stale.empty());
}

TEST_F(X11, HotKeyArrivesWhateverLockKeysAreOn) {
    HotKeys keys(connection);
    std::string error;
    ASSERT_TRUE(keys.Register(2001, MOD_ALT, '1', error)) << error;
    Press(XK_1, MOD_ALT);
    EXPECT_EQ(keys.TakePressed(), std::vector<int>{2001});
    Press(XK_1, 0);
    Press(XK_2, MOD_ALT);
    // Being empty also shows that the earlier call took 2001 out of the list.
    EXPECT_TRUE(keys.TakePressed().empty()) << "only Alt+1";
    Toggle(XK_Caps_Lock);
    Toggle(XK_Num_Lock);
    // X matches a key grab against the exact modifier state, lock keys included, so a grab for Alt
    // alone would miss this press.
    Press(XK_1, MOD_ALT);
    EXPECT_EQ(keys.TakePressed(), std::vector<int>{2001});
    Toggle(XK_Caps_Lock);
    Toggle(XK_Num_Lock);

    // Another program cannot take it while it is held, and gets it once it is let go.
    Connection other;
    ASSERT_TRUE(other.Open(error));
    HotKeys taken(other);
    EXPECT_FALSE(taken.Register(7, MOD_ALT, '1', error));
    EXPECT_NE(error.find("another program"), std::string::npos) << error;
    EXPECT_TRUE(keys.Unregister(2001));
    EXPECT_TRUE(taken.Register(7, MOD_ALT, '1', error)) << error;
    EXPECT_FALSE(keys.Register(1, MOD_ALT, 0x2F, error)) << "a key without a key code";
}

TEST_F(X11, TopLevelWindowsAreFoundByTheirExactTitle) {
    const Window w = Show(0, 0, 10, 10, 0, "Corvane多媒体网络教室");
    EXPECT_EQ(FindTopLevelWindow(connection, u"Corvane多媒体网络教室"), w);
    // A mere beginning of the title is no match, and 0 means that no window was found.
    EXPECT_EQ(FindTopLevelWindow(connection, u"Corvane"), 0u);
    EXPECT_EQ(FindTopLevelWindow(connection, u"Corvane_Penslate"), 0u);
}

TEST(X11Session, WithoutAnXServerTheSessionIsRefusedWithAMessage) {
    const char* saved = std::getenv("DISPLAY");
    // Copied before the variable is removed, because the pointer from getenv need not stay valid
    // after that.
    const std::string display = saved ? saved : "";
    ::unsetenv("DISPLAY");
    ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    Connection c;
    std::string error;
    EXPECT_FALSE(c.Open(error));
    EXPECT_NE(error.find("Wayland"), std::string::npos) << error;
    ::unsetenv("WAYLAND_DISPLAY");
    EXPECT_FALSE(c.Open(error));
    EXPECT_NE(error.find("DISPLAY is not set"), std::string::npos) << error;
    // A display named by the caller is tried even with DISPLAY unset, and the message repeats its
    // name.
    EXPECT_FALSE(c.Open(error, ":4711"));
    EXPECT_NE(error.find(":4711"), std::string::npos);
    // Later tests in the same process open the default display and need the variable back.
    if (saved) ::setenv("DISPLAY", display.c_str(), 1);
}

} // namespace
