// veranthhost: hosts the control of a page and runs steps on it, off-screen or in a window of the desktop.
//   veranthhost [--register LIB | --unregister LIB]... [--window] [PAGE.html [STEP...]]
#include <iostream>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/main/HelpText.h"
#if VERANTH_DESKTOP_WINDOWS
#include "compat/ui/desktop/Desktop.h"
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
    if (!compat::ui::desktop::Start(argc, argv)) {
        std::cerr << "veranthhost: --window: no display can be opened (is DISPLAY set?)\n";
        return 1;
    }
    const int status = host::RunPage(options, std::cout, std::cerr);
    compat::ui::desktop::Stop();
    return status;
#else
    std::cerr << "veranthhost: --window: this build has no desktop windows\n";
    return 1;
#endif
}
