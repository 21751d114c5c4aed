// The desktop backend of the user-interface stand-in, on wxWidgets 3.2 over GTK 3: it installs a toolkit and
// a backend whose windows are real ones. Programs start it once, before making any window.
#pragma once

namespace compat::ui::desktop {

// Starts the toolkit on the display named by the environment and installs it; false (with a message on the
// standard error) when no display can be opened.
bool Start(int& argc, char** argv);
// Closes every window and stops the toolkit; the headless toolkit is current again.
void Stop();
// Whether Start succeeded and Stop has not run.
bool Running();
// Sets the language of the toolkit's own texts (the buttons of message boxes, the standard dialogs) and the
// process's locale, by a name such as "zh_CN"; false, with nothing changed, when the system lacks that
// locale. Null goes back to the language the process had before.
bool UseLanguage(const char* name);

// The backend is a headless backend with real message boxes: every box is recorded in its messageBoxes,
// and while answers are queued in its script a box takes the next one instead of being shown.

} // namespace compat::ui::desktop
