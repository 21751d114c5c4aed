// Cursor services: a display count brought back to zero, cursors by resource id.
#pragma once

#include "compat/ui/Display.h"

// Shows the cursor until its display count is not negative, then hides it down to 0.
void ShowCursorNormalized();
// Ids below 30001 (read as signed 16-bit) load from the module's resources, others from the system's
// cursors. On success the cursor becomes current and the previous one is returned; else kNoCursor.
compat::ui::CursorHandle SetCursorById(int id);
// ShowCursorNormalized, then the system arrow.
void ShowArrowCursor();
