/*
 * Brings the cursor's display count to zero and selects cursors by resource id.
 */
#include "platform/Cursors.h"

#include <cstdint>

#include "compat/ui/Backend.h"

namespace ui = compat::ui;

void ShowCursorNormalized() {
    ui::Display& screen = ui::Screen();
    // The count is only learned by changing it: from -3 the calls give -2, -1, 0; from 2 they give
    // 3, 2, 1, 0.
    int count = screen.ShowCursor(true);
    while (count < 0)
        count = screen.ShowCursor(true);
    while (count > 0)
        count = screen.ShowCursor(false);
}

ui::CursorHandle SetCursorById(int id) {
    ui::Display& screen = ui::Screen();
    const bool fromModule = static_cast<std::int16_t>(id) < 30001;
    const ui::CursorHandle cursor = screen.LoadCursor(fromModule, id & 0xFFFF);
    if (cursor == ui::kNoCursor) return ui::kNoCursor;
    return screen.SetCursor(cursor);
}

void ShowArrowCursor() {
    ShowCursorNormalized();
    SetCursorById(ui::kCursorArrow);
}
