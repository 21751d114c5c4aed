#include "control/ctrl/OcxToolbar.h"

#include "compat/resources/Resources.h"
#include "compat/ui/Windows.h"

bool OcxToolbar::Create(compat::ui::WindowHandle control) {
    compat::ui::WindowTree& tree = compat::ui::Windows();
    if (!tree.Find(control)) return false;
    window_ = tree.Create(control, compat::ui::WindowClass::Window, kToolbarId, {0, 0, 0, kFixedHeight});
    return window_ != compat::ui::kNoWindow;
}

void OcxToolbar::Destroy() {
    if (window_ != compat::ui::kNoWindow) compat::ui::Windows().Destroy(window_);
    window_ = compat::ui::kNoWindow;
}

compat::ui::Rect OcxToolbar::CutStrip(const compat::ui::Rect& client, compat::ui::Rect& strip) const {
    compat::ui::Rect rest = client;
    strip = {};
    if (!IsShown()) return rest;
    strip = client;
    switch (position_) {
    case 1:
        strip.right = client.left + kFixedWidth;
        rest.left = strip.right;
        break;
    case 2:
        strip.bottom = client.top + kFixedHeight;
        rest.top = strip.bottom;
        break;
    case 3:
        strip.left = client.right - kFixedWidth;
        rest.right = strip.left;
        break;
    default:
        strip.top = client.bottom - kFixedHeight;
        rest.bottom = strip.top;
        break;
    }
    return rest;
}

void OcxToolbar::Layout(const compat::ui::Rect& client) {
    if (window_ == compat::ui::kNoWindow) return;
    compat::ui::WindowTree& tree = compat::ui::Windows();
    tree.Show(window_, IsShown());
    if (!IsShown()) return;
    compat::ui::Rect strip;
    CutStrip(client, strip);
    tree.Move(window_, strip, true);
}

std::u16string OcxToolbar::ToolTipText(std::uint32_t command, std::int32_t modelDisplayMode) {
    std::u16string text = compat::res::LoadString(static_cast<std::uint16_t>(command)).value_or(u"");
    if (const std::size_t newline = text.find(u'\n'); newline != std::u16string::npos)
        text = text.substr(newline + 1);
    // The item texts of the display-mode menu, by the model's display mode.
    static constexpr std::u16string_view kModeNames[] = {
        u"Wire Frame", u"Ball & Stick", u"Cylindrical Bonds", u"Space Filling",
        u"Sticks",     u"Ribbons",      u"Cartoons"};
    if (command == kDisplayModeButton && modelDisplayMode >= 0 && modelDisplayMode <= 6)
        text += u": " + std::u16string(kModeNames[modelDisplayMode]);
    return text;
}
