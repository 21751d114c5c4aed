/*
 * Asks the current UI backend on each call and caches nothing.
 */
#include "platform/FrameworkWindow.h"

#include "compat/ui/Backend.h"

compat::ui::WindowHandle GetActiveWindowObject() {
    return compat::ui::CurrentBackend().ActiveWindow();
}
