// A host that runs pages against one control module, registered in a scratch registry as a host's installer
// would, on a hand-driven clock and a fresh headless desktop.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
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

// Writes the bytes as the file `name` in `dir` and a page beside it whose object's SRC names the file (and,
// when `editable`, whose document may change); the page's path.
inline std::string WriteSrcPage(const std::string& dir, const std::string& name, const std::string& bytes,
                                bool editable = false) {
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    const std::string page = dir + "/" + name + (editable ? ".editable.html" : ".html");
    std::ofstream(page) << "<html><body><object classid=\"clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF\" "
                           "width=\"320\" height=\"240\">\n<param name=\"SRC\" value=\""
                        << name << "\">\n"
                        << (editable ? "<param name=\"VIEWONLY\" value=\"false\">\n" : "")
                        << "</object></body></html>\n";
    return page;
}

// What a step printed after "<step> = ", to the end of the output; "" when it printed nothing.
inline std::string StepAnswer(const std::string& output, const std::string& step) {
    const std::string prefix = step + " = ";
    const std::size_t at = output.find(prefix);
    return at == std::string::npos ? std::string() : output.substr(at + prefix.size());
}
