#include "control/ui/DragPump.h"

#include "compat/ui/Input.h"
#include "compat/ui/Windows.h"

bool PumpOneMessage(unsigned first, unsigned last, const MessagePreTranslator& preTranslate) {
    const std::optional<compat::ui::QueuedMessage> message = compat::ui::PeekMessage(first, last, true);
    if (!message) return false;
    if (!preTranslate || !preTranslate(*message)) {
        compat::ui::TranslateMessage(*message);
        compat::ui::DispatchMessage(*message);
    }
    return true;
}

bool PumpKeysWhileDragging(bool middle, const MessagePreTranslator& preTranslate) {
    const unsigned release = middle ? compat::ui::WM_MBUTTONUP : compat::ui::WM_LBUTTONUP;
    if (compat::ui::PeekMessage(release, release, false)) return false;
    // A release that never reaches the queue (the button let go over another program, the capture taken
    // away) ends the drag too, so that the loop cannot wait for it for ever.
    if (!compat::ui::IsKeyDown(middle ? compat::ui::VK_MBUTTON : compat::ui::VK_LBUTTON)) return false;
    if (compat::ui::PeekMessage(compat::ui::WM_CAPTURECHANGED, compat::ui::WM_CAPTURECHANGED, false))
        return false;
    for (;;) {
        if (compat::ui::PeekMessage(compat::ui::WM_SYSCOMMAND, compat::ui::WM_SYSCOMMAND, false))
            PumpOneMessage(compat::ui::WM_SYSCOMMAND, compat::ui::WM_SYSCOMMAND, preTranslate);
        else if (compat::ui::PeekMessage(compat::ui::WM_SYSKEYDOWN, compat::ui::WM_SYSKEYUP, false))
            PumpOneMessage(compat::ui::WM_SYSKEYDOWN, compat::ui::WM_SYSKEYUP, preTranslate);
        else if (compat::ui::PeekMessage(compat::ui::WM_KEYDOWN, compat::ui::WM_KEYUP, false))
            PumpOneMessage(compat::ui::WM_KEYDOWN, compat::ui::WM_KEYUP, preTranslate);
        else
            return true;
    }
}
