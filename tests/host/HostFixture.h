// A host that runs pages against one control module, registered in a scratch registry as a host's installer
// would, on a hand-driven clock and a fresh headless desktop.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "compat/clock/Clock.h"
#include "compat/ui/HeadlessBackend.h"
#include "compat/ui/Timers.h"
#include "host/Host.h"
#include "tests/support/ScratchRegistry.h"

class HostFixture : public ScratchRegistryTest {
protected:
    explicit HostFixture(std::string module) : module_(std::move(module)) {}
    void SetUp() override {
        ScratchRegistryTest::SetUp();
        compat::ui::Headless().Reset();
        compat::ui::ResetTimers();
        std::ostringstream e;
        ASSERT_EQ(host::RegisterModule(module_, true, e), 0) << e.str();
    }
    void TearDown() override {
        compat::ui::Headless().Reset();
        compat::ui::ResetTimers();
        ScratchRegistryTest::TearDown();
    }
    // Runs the page at `path` with the steps; what it prints goes to `out` and `err`.
    int RunPath(const std::string& path, std::vector<std::string> steps) {
        out.str("");
        err.str("");
        host::HostOptions options{path, std::move(steps)};
        return host::RunPage(options, out, err);
    }
    compat::clock::ManualSource clock;
    compat::clock::ScopedSource scoped{clock};
    std::ostringstream out, err;

private:
    std::string module_;
};
