// The container: hosts the control of a page the way a browser does (its class from the registry, its
// module loaded, the <param> keys through a property bag, the page's address as base), then runs the
// command-line steps, and reports what fails naming the page and the item.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace host {

struct HostOptions {
    std::string pagePath;
    std::vector<std::string> steps;
    // Shows the control in a window of the desktop (the toolkit's desktop backend must be started): the steps
    // run with the window's events handled (a wait lets the user work the control), and without steps the
    // host runs until the window is closed.
    bool window = false;
};

// Runs a page; the exit status: 0 when everything ran, 1 when the page, the control, its data or a step
// failed (each failure is written to `err`). Gets write their values to `out`.
int RunPage(const HostOptions& options, std::ostream& out, std::ostream& err);

// Registers (or unregisters) the control module at `modulePath`: its own registration entry point; the
// exit status as above.
int RegisterModule(const std::string& modulePath, bool registering, std::ostream& err);

} // namespace host
