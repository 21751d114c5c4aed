// A process-wide stack of saved clip regions of the current drawing port, so that code that narrows the clip
// for a while (framed text boxes) can restore the previous clip afterwards. User-interface thread only.
#pragma once

#include <cstddef>

// Saves a copy of the current port's clip region (an empty region without a port).
void PushClipRegion();
// Makes the most recently saved region the current port's clip and drops it; nothing on an empty stack.
void PopClipRegion();
std::size_t ClipStackDepth();
