// The test at the head of each pass of a drag loop: whether the drag goes on, while keyboard and
// system-command messages waiting in the thread's queue are let through (so modifier keys, shortcuts and
// system commands keep working during the drag). Mouse movement and painting are left in the queue.
#pragma once

#include <functional>

#include "compat/ui/MessageQueue.h"

// The application's pre-translation of a message; true when it took the message.
using MessagePreTranslator = std::function<bool(const compat::ui::QueuedMessage&)>;

// Takes the next waiting message of the range; unless the pre-translation takes it, translates it (key
// presses into characters) and dispatches it. False when none of the range waits.
bool PumpOneMessage(unsigned first, unsigned last, const MessagePreTranslator& preTranslate = {});
// False once the drag's button (the middle one, else the left one) is released: its release waiting in the
// queue (left there for the caller), the button no longer held, or the mouse capture lost. Otherwise every
// waiting system command, then system key, then key message is dispatched, and the answer is true.
bool PumpKeysWhileDragging(bool middle, const MessagePreTranslator& preTranslate = {});
