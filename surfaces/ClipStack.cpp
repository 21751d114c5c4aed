/*
 * Saves and restores the current drawing port's clip region on a stack shared by all ports.
 */
#include "surfaces/ClipStack.h"

#include <vector>

#include "compat/gdi/Gdi.h"
#include "render/DrawingPort.h"

namespace {

std::vector<compat::gdi::Region>& Stack() {
    static std::vector<compat::gdi::Region> stack;
    return stack;
}

} // namespace

void PushClipRegion() {
    compat::gdi::Region region;
    if (DrawingPort* port = GetCurrentDrawingPort()) port->GetClip(region);
    Stack().push_back(region);
}

// The entry is dropped even without a current port, so pushes and pops stay paired.
void PopClipRegion() {
    if (Stack().empty()) return;
    const compat::gdi::Region region = Stack().back();
    Stack().pop_back();
    if (DrawingPort* port = GetCurrentDrawingPort()) port->SetClip(&region);
}

std::size_t ClipStackDepth() {
    return Stack().size();
}
