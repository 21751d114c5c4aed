// The main of a window-test binary: starts the desktop backend on the X server, runs the tests and stops
// it again; without an X server it says so and exits 77, which CTest counts as skipped.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>

#include "compat/ui/desktop/Desktop.h"

inline int RunWindowTests(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!compat::ui::desktop::Start(argc, argv)) {
        std::printf("skipping the window tests: no X server\n");
        return 77;
    }
    const int result = RUN_ALL_TESTS();
    compat::ui::desktop::Stop();
    return result;
}
