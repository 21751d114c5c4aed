// The desktop windows of --window are a module of their own, which the host opens only when a window is asked
// for: a run without one (the help, a page saved or drawn off-screen, a script) maps none of the toolkit's
// libraries (wxWidgets, GTK, the web view's engine), which are most of what the program would load.
#pragma once

// The module's file, looked for beside the program.
inline constexpr const char* kDesktopModuleFile = "libveranthhost_desktop.so";

extern "C" {
// Starts the desktop toolkit on the display named by the environment and installs it as the current one;
// false (with a message on the standard error) when no display can be opened.
using VeranthDesktopStartFn = bool (*)(int* argc, char** argv);
// Closes every window and stops the toolkit; the headless toolkit is current again.
using VeranthDesktopStopFn = void (*)();
}
