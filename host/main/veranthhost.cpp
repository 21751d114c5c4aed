// veranthhost: hosts the control of a page and runs steps on it, off-screen or in a window of the desktop.
//   veranthhost [--register LIB | --unregister LIB]... [--window] [PAGE.html [STEP...]]
#include <iostream>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/main/HelpText.h"
#if VERANTH_DESKTOP_WINDOWS
#include <dlfcn.h>
#include <unistd.h>

#include "host/main/DesktopModule.h"

namespace {

// The folder of this program, with its closing slash; empty when it cannot be told.
std::string ProgramFolder() {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return {};
    path.resize(static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/') + 1);
}

// Runs the page in a window: opens the desktop module beside the program, starts the toolkit, runs the page
// and stops the toolkit. The module and what it links join the process's lookup order (RTLD_GLOBAL), so
// that the OpenGL it brings first is the one the control module's calls reach.
int RunPageInWindow(const host::HostOptions& options, int& argc, char** argv) {
    const std::string path = ProgramFolder() + kDesktopModuleFile;
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    auto start =
        module ? reinterpret_cast<VeranthDesktopStartFn>(::dlsym(module, "VeranthDesktopStart")) : nullptr;
    auto stop =
        module ? reinterpret_cast<VeranthDesktopStopFn>(::dlsym(module, "VeranthDesktopStop")) : nullptr;
    if (!start || !stop) {
        const char* why = ::dlerror();
        std::cerr << "veranthhost: --window: the desktop windows cannot be loaded (" << (why ? why : path)
                  << ")\n";
        return 1;
    }
    if (!start(&argc, argv)) {
        std::cerr << "veranthhost: --window: no display can be opened (is DISPLAY set?)\n";
        return 1;
    }
    const int status = host::RunPage(options, std::cout, std::cerr);
    stop();
    return status;
}

} // namespace
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        (args.empty() ? std::cerr : std::cout) << HostHelpText();
        return args.empty() ? 2 : 0;
    }
    std::size_t i = 0;
    while (i < args.size() && (args[i] == "--register" || args[i] == "--unregister")) {
        if (i + 1 >= args.size()) {
            std::cerr << "veranthhost: " << args[i] << " needs the module's path\n";
            return 2;
        }
        if (const int status = host::RegisterModule(args[i + 1], args[i] == "--register", std::cerr))
            return status;
        i += 2;
    }
    host::HostOptions options;
    if (i < args.size() && args[i] == "--window") {
        options.window = true;
        ++i;
    }
    if (i >= args.size()) return 0;
    options.pagePath = args[i];
    options.steps.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
    if (!options.window) return host::RunPage(options, std::cout, std::cerr);
#if VERANTH_DESKTOP_WINDOWS
    return RunPageInWindow(options, argc, argv);
#else
    std::cerr << "veranthhost: --window: this build has no desktop windows\n";
    return 1;
#endif
}
