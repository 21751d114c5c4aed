// The framework's object for the active window.
#pragma once

#include "compat/ui/Window.h"

// Here the object is the window's handle.
compat::ui::WindowHandle GetActiveWindowObject();
