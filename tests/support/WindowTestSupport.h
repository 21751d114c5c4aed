// Shared by the window-test binaries: pumping the desktop backend's events, waiting for a condition while
// they are pumped, and the main that starts the backend on the X server or, without one, says so and
// exits 77, which CTest counts as skipped.
#pragma once

#include <gtest/gtest.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "compat/ui/desktop/Desktop.h"
#include "tests/support/XDesktop.h"

// Handles the window system's events for the given time.
inline void Pump(int milliseconds = 150) {
    wxEventLoopGuarantor loop;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do {
        wxEventLoopBase::GetActive()->YieldFor(wxEVT_CATEGORY_ALL);
        wxMilliSleep(5);
    } while (std::chrono::steady_clock::now() < end);
}

// Pumps events until the condition holds or the time is up; answers the condition.
template <class Condition> bool WaitFor(Condition ready, int milliseconds = 8000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        if (ready()) return true;
        Pump(20);
    }
    return ready();
}

#ifdef VERANTH_SCREENS
// The screen now, also saved as screens/<suite>.<test>[-what].png in the build for a person to look at.
inline ScreenImage Screenshot(const std::string& what = {}) {
    const ScreenImage image = CaptureScreen();
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "screen";
    if (!what.empty()) name += "-" + what;
    std::error_code error;
    std::filesystem::create_directories(VERANTH_SCREENS, error);
    const std::string path = std::string(VERANTH_SCREENS) + "/" + name + ".png";
    if (image.Save(path)) std::printf("screenshot: %s\n", path.c_str());
    return image;
}
#endif

inline int RunWindowTests(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!compat::ui::desktop::Start(argc, argv)) {
        std::printf("skipping the window tests: no X server\n");
        return 77;
    }
    const int result = RUN_ALL_TESTS();
    // The tests' verdict is in; a toolkit or web view that does not let go of the process at clean-up must
    // not turn it into a time-out, so after a generous wait the process ends with the verdict and says why.
    std::fflush(stdout);
    std::thread([result] {
        std::this_thread::sleep_for(std::chrono::seconds(20));
        std::fprintf(stderr,
                     "window tests: the toolkit's clean-up did not end within 20 s; ending the process\n");
        _exit(result);
    }).detach();
    compat::ui::desktop::Stop();
    return result;
}
