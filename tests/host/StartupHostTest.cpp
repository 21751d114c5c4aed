// What the host program loads: a run without a window (the help, a page saved and drawn off-screen) maps
// none of the desktop toolkit's libraries, which only --window opens, and a run that draws no picture (the
// help, a page read and saved) none of the drawing libraries, which the control opens when it first draws,
// and a run that downloads nothing none of the network's.
// The dynamic loader's own record of the objects it started (LD_DEBUG=files) is read, so a library brought
// in by any module of the run is seen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/host/HostFixture.h"
#include "tests/support/PeerShell.h"

namespace {

using peershell::Quoted;
using peershell::Shell;

// Libraries of the desktop stack: the toolkit, GTK and GDK, the web view's engine.
constexpr const char* kDesktopLibraries[] = {"libwx_", "libgtk-3.so", "libgdk-3.so", "libwebkit2gtk"};
// Libraries of the control's drawing: Mesa's off-screen GL and the compiler its software renderer runs on.
constexpr const char* kDrawingLibraries[] = {"libOSMesa.so", "libLLVM"};
// The transfer library and the TLS library it brings, which only a download opens.
constexpr const char* kNetworkLibraries[] = {"libcurl.so", "libgnutls.so"};

// The command that runs `program` with `args` (already quoted for the shell) and the variables `settings`
// without a display, so that no window can open and keep the test waiting.
std::string WithoutDisplay(const std::string& program, const std::string& args,
                           const std::string& settings = "") {
    return "env -u DISPLAY -u WAYLAND_DISPLAY -u GDK_BACKEND " + settings + " " + Quoted(program) + " " +
           args;
}

class HostStartup : public HostFixture {
protected:
    HostStartup() : HostFixture(VERANTH_CONTROL_LIBRARY) {}
    // Runs the host program with `args` (already quoted for the shell); the objects the loader started, one
    // path a line. `output` receives what the program printed.
    std::string StartedObjects(const std::string& args, int& status, std::string& output) {
        const std::string folder = dir_ + "/loader";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        output = Shell(WithoutDisplay(VERANTH_HOST_PROGRAM, args,
                                      "LD_DEBUG=files LD_DEBUG_OUTPUT=" + Quoted(folder + "/ld")) +
                           " >/dev/null",
                       &status);
        std::string objects;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::ifstream in(entry.path());
            for (std::string line; std::getline(in, line);)
                if (const std::size_t at = line.find("calling init: "); at != std::string::npos)
                    objects += line.substr(at + 14) + "\n";
        }
        return objects;
    }
};

TEST_F(HostStartup, OnlyAWindowLoadsTheDesktopLibrariesAndOnlyTheControlTheDrawingOnes) {
    const std::string page = Quoted(std::string(VERANTH_SAMPLES) + "/index.html");
    const struct {
        const char* what;
        std::string args;
        int status;
        bool desktop, drawing;
        const char* loaded; // an object the run must have started: the record is the loader's real one
    } cases[] = {
        {"the help", "--help", 0, false, false, "libcompat.so"},
        {"a page read and saved",
         page + " Atoms.Count --save " + Quoted(dir_ + "/only.mol") + " chemical/x-mdl-molfile Bonds.Count",
         0, false, false, "libveranthctl.so"},
        {"a page saved and drawn off-screen",
         page + " --save " + Quoted(dir_ + "/out.mol") + " chemical/x-mdl-molfile --snapshot " +
             Quoted(dir_ + "/out.png"),
         0, false, true, "libveranthctl.so"},
        // Without a display the window cannot be shown, but the toolkit was loaded to find that out.
        {"a window without a display", "--window " + page, 1, true, true, "libveranthhost_desktop.so"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int status = -1;
        std::string output;
        const std::string objects = StartedObjects(c.args, status, output);
        EXPECT_EQ(status, c.status) << output;
        EXPECT_NE(objects.find(c.loaded), std::string::npos) << objects;
        for (const char* library : kDesktopLibraries)
            EXPECT_EQ(objects.find(library) != std::string::npos, c.desktop) << library << " in\n" << objects;
        for (const char* library : kDrawingLibraries)
            EXPECT_EQ(objects.find(library) != std::string::npos, c.drawing) << library << " in\n" << objects;
        for (const char* library : kNetworkLibraries)
            EXPECT_EQ(objects.find(library), std::string::npos) << library << " in\n" << objects;
    }
    EXPECT_EQ(std::filesystem::file_size(dir_ + "/only.mol"), std::filesystem::file_size(dir_ + "/out.mol"));
    EXPECT_GT(std::filesystem::file_size(dir_ + "/out.mol"), 1000u);
    EXPECT_GT(std::filesystem::file_size(dir_ + "/out.png"), 1000u);
}

TEST_F(HostStartup, AWindowWithoutItsModuleIsRefusedPlainly) {
    // The program alone in a folder (a second name of its file), its desktop module not beside it.
    const std::string alone = dir_ + "/alone";
    std::filesystem::create_directory(alone);
    std::error_code linked;
    std::filesystem::create_hard_link(VERANTH_HOST_PROGRAM, alone + "/veranthhost", linked);
    if (linked) std::filesystem::copy_file(VERANTH_HOST_PROGRAM, alone + "/veranthhost");
    int status = -1;
    const std::string output =
        Shell(WithoutDisplay(alone + "/veranthhost",
                             "--window " + Quoted(std::string(VERANTH_SAMPLES) + "/index.html")),
              &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(output.find("veranthhost: --window: the desktop windows cannot be loaded"), std::string::npos)
        << output;
    EXPECT_NE(output.find("libveranthhost_desktop.so"), std::string::npos) << output;
}

} // namespace
