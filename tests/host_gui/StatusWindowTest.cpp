// Windows of long operations on an X display (run under Xvfb): showing the Connolly surface of the sample
// page in the host's window starts the outside program, which here takes long; after its delay the status
// window appears with its busy band, and a real click on its Stop ends the program and the wait. The worker's
// progress dialog shows while its task runs, and its Cancel reaches the task.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "compat/registry/Registry.h"
#include "compat/x11/X11.h"
#include "control/view/ThreadProcess.h"
#include "host/Host.h"
#include "host/PngFile.h"
#include "tests/support/ScratchRegistry.h"
#include "tests/support/WindowTestSupport.h"
// Xlib last: its macros clash with the headers above.
// clang-format off
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
// clang-format on

namespace {

using Clock = std::chrono::steady_clock;

// The shown top-level window of the title, or 0.
std::uint64_t ShownWindow(const compat::x11::Connection& x, const std::u16string& title) {
    const std::uint64_t window = compat::x11::FindTopLevelWindow(x, title);
    if (!window) return 0;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(static_cast<::Display*>(x.Native()), static_cast<::Window>(window),
                              &attributes))
        return 0;
    return attributes.map_state == IsViewable ? window : 0;
}

// What the user's side saw: when the window appeared, how many pixels of a colour the screen showed, and
// whether the button was clicked.
struct Seen {
    std::atomic<long> shownAfterMs{-1};
    std::atomic<int> colourPixels{0};
    std::atomic<bool> clicked{false};
};

// The user: waits for the window of the title, takes a picture of the screen, counts the pixels of
// `colour` (0xRRGGBB) on it, and clicks the client point (x, y) of the window (`width` by `height` client
// pixels).
void User(Clock::time_point start, const std::u16string& title, int width, int height, int x0, int y0,
          std::uint32_t colour, const std::string& shot, Seen& seen) {
    compat::x11::Connection x;
    std::string error;
    if (!x.Open(error)) return;
    std::uint64_t window = 0;
    while (!window && Clock::now() - start < std::chrono::seconds(15)) {
        window = ShownWindow(x, title);
        if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!window) return;
    seen.shownAfterMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    compat::gdi::Bitmap screen;
    if (compat::x11::CaptureRoot(x, screen, error, false)) {
        compat::com::MemoryImage image;
        image.width = screen.Width();
        image.height = screen.Height();
        image.pixels.assign(screen.Data(),
                            screen.Data() + static_cast<std::size_t>(image.width) * image.height);
        int count = 0;
        for (std::uint32_t p : image.pixels)
            count += (p & 0xFFFFFF) == colour;
        seen.colourPixels = count;
        host::WritePng(shot, image, error);
    }
    auto* d = static_cast<::Display*>(x.Native());
    ::Window child = 0, root = 0;
    int left = 0, top = 0, gx = 0, gy = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    XGetGeometry(d, static_cast<::Window>(window), &root, &gx, &gy, &w, &h, &border, &depth);
    XTranslateCoordinates(d, static_cast<::Window>(window), DefaultRootWindow(d), 0, 0, &left, &top, &child);
    // Frames the toolkit may draw around the client area: equal at the sides, the rest above.
    const int side = std::max(0, (static_cast<int>(w) - width) / 2);
    const int above = std::max(0, static_cast<int>(h) - height - side);
    XTestFakeMotionEvent(d, -1, left + side + x0, top + above + y0, 0);
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    XTestFakeButtonEvent(d, 1, True, 0);
    XTestFakeButtonEvent(d, 1, False, 0);
    XSync(d, False);
    seen.clicked = true;
}

class StatusWindow : public ScratchRegistryTest {
protected:
    void SetUp() override {
        ScratchRegistryTest::SetUp();
        std::ostringstream e;
        ASSERT_EQ(host::RegisterModule(VERANTH_CONTROL_LIBRARY, true, e), 0) << e.str();
    }
};

TEST_F(StatusWindow, ALongConnollyRunShowsTheWindowAfterItsDelayAndStopEndsIt) {
    // The program's folder as its installer would register it; the program takes 20 s unless stopped.
    const std::string folder = dir_ + "/connolly";
    std::filesystem::create_directories(folder);
    const std::string program = folder + "/MSRoll.exe";
    std::ofstream(program) << "#!/bin/sh\nexec sleep 20\n";
    ::chmod(program.c_str(), 0755);
    std::ofstream(compat::reg::HiveFilePath(compat::reg::Hive::LocalMachine), std::ios::app)
        << "[Software\\Halvorne\\Connolly]\n\"Installdir\" sz \"" << folder << "\"\n";

    const std::string shot = std::filesystem::temp_directory_path() / "status_window.png";
    Seen seen;
    const Clock::time_point start = Clock::now();
    // Dialog 129 is 180 x 92 dialog units; Stop (67,72 50x14) is centred at client pixels (138, 128).
    std::thread user(User, start, u"Computation", 270, 150, 138, 128, 0x800080u, shot, std::ref(seen));
    host::HostOptions options{std::string(VERANTH_SAMPLES) + "/index.html",
                              {"ShowToolbar=0", "Surfaces.Item(1).Visible=true", "Surfaces.Item(1).Visible"},
                              true};
    std::ostringstream out, err;
    host::RunPage(options, out, err);
    const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    user.join();

    ASSERT_GE(seen.shownAfterMs, 0) << "no status window appeared; " << err.str();
    EXPECT_GE(seen.shownAfterMs, 1000) << "the window waits out its delay";
    EXPECT_GT(seen.colourPixels, 200) << "the busy band is drawn (" << shot << ")";
    EXPECT_TRUE(seen.clicked);
    EXPECT_LT(tookMs, 10000) << "Stop ended the 20 s program";
    EXPECT_NE(out.str().find("Surfaces.Item(1).Visible = false\n"), std::string::npos)
        << out.str() << err.str();
    // Back in the program's loop, the window is gone.
    Pump(300);
    compat::x11::Connection x;
    std::string error;
    ASSERT_TRUE(x.Open(error)) << error;
    EXPECT_EQ(ShownWindow(x, u"Computation"), 0u) << "the window is gone with the wait";
}

// The worker's progress dialog of a long task shows on the desktop with the task's status and progress, and a
// real click on Cancel asks the task to stop, which then returns its own result.
TEST(ProgressWindow, TheWorkersDialogShowsAndItsCancelAsksTheTask) {
    const std::string shot = std::filesystem::temp_directory_path() / "progress_window.png";
    Seen seen;
    const Clock::time_point start = Clock::now();
    // Dialog 758 is 273 x 59 dialog units; Cancel (112,38 50x14) is centred at client pixels (205, 73).
    std::thread user(User, start, u"Save AVI Movie", 410, 96, 205, 73, 0u, shot, std::ref(seen));
    ThreadProcess process(
        [](void*, ThreadProcess& p) -> std::int32_t {
            p.SetStatusText(u"Creating frame 4 of 10");
            p.SetProgressPos(40);
            for (int round = 0; round < 1500; ++round) {
                if (p.IsCancelled()) return 3;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return 99;
        },
        u"Save AVI Movie", true);
    EXPECT_EQ(process.RunModal(nullptr), 3) << "Cancel reached the task (99: it ran out its time)";
    user.join();
    EXPECT_GE(seen.shownAfterMs, 0) << "no progress dialog appeared";
    EXPECT_TRUE(seen.clicked);
    Pump(300);
    compat::x11::Connection x;
    std::string error;
    ASSERT_TRUE(x.Open(error)) << error;
    EXPECT_EQ(ShownWindow(x, u"Save AVI Movie"), 0u) << "the dialog is gone with the task";
}

} // namespace

int main(int argc, char** argv) {
    // A GLib or GTK critical ends the run as a failure.
    ::setenv("G_DEBUG", "fatal-criticals", 1);
    return RunWindowTests(argc, argv);
}
