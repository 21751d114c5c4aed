/*
 * Builds the About window in code, runs it modally and opens its links. The three addresses are
 * read from the settings each time the window is shown, put on the buttons as text, and checked
 * only when a button is pressed. A press goes from the handler through AboutLinkTarget, which
 * gives an empty string for an address it refuses, and only a non-empty result reaches OpenUrl.
 * The background is computed pixel by pixel.
 */
#include "control/ui/AboutBox.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "compat/text/Text.h"
#include "compat/ui/Backend.h"
#include "compat/ui/Dialog.h"
#include "control/module/OrpluginApp.h"
#include "control/ui/Feedback.h"
#include "platform/RegistryTool.h"

namespace {

using Kind = compat::res::ControlKind;

// An empty stored value counts as absent, so the fallback is used for it as well as for a missing
// section or name.
std::u16string Setting(const char16_t* name, const char16_t* fallback) {
    RegistryTool registry;
    std::u16string value;
    if (registry.OpenSection(u"Preference", true) && registry.ReadString(name, value) && !value.empty())
        return value;
    return fallback;
}

// Accepts ASCII letters, digits, dots and hyphens, plus "_" and "+" when the part is not a host. A
// colon or "@" fails, so a host with a port number or a user name is refused, as is any non-ASCII
// letter, whose UTF-8 bytes fall outside the ranges.
bool PlainAddressPart(const std::string& s, bool host) {
    if (s.empty() || s.size() > 253) return false;
    for (char c : s) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum && c != '.' && c != '-' && (host || (c != '_' && c != '+'))) return false;
    }
    return s.front() != '.' && s.front() != '-';
}

// The window's buttons: OK and Escape end it, a link opens its address and keeps the window up.
class AboutHandler : public compat::ui::DialogHandler {
public:
    explicit AboutHandler(const AboutLinks& links) : links_(links) {}
    void OnCommand(compat::ui::Dialog& dialog, int id) override {
        switch (id) {
        case compat::ui::IDOK:
            // ShowAboutBox reads this code back through EndCode.
            dialog.End(1);
            break;
        case compat::ui::IDCANCEL:
            dialog.End(2);
            break;
        case kAboutSupportLink:
            Open(links_.support, false);
            break;
        case kAboutHomeLink:
            Open(links_.home, false);
            break;
        case kAboutMailLink:
            Open(links_.email, true);
            break;
        default:
            break;
        }
    }

private:
    static void Open(const std::u16string& text, bool email) {
        const std::string target = AboutLinkTarget(text, email);
        if (!target.empty()) OpenUrl(target);
    }
    // Held by reference: the AboutLinks object must outlive the handler, as the local in
    // ShowAboutBox does.
    const AboutLinks& links_;
};

// The About picture: a pale blue ground with a rule under the title and a small ring of six atoms in
// ball-and-stick form at the top right; light enough for dark text over it.
std::vector<std::uint32_t> AboutPicture() {
    const int w = kAboutWidth, h = kAboutHeight;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    // Packs a pixel as 0xAARRGGBB with full alpha. Channels are clamped to 0..255 and then cut to
    // whole numbers, so rgb(70, 110, 170) gives 0xFF466EAA.
    auto rgb = [](double r, double g, double b) {
        auto c = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 255.0)); };
        return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
    };
    for (int y = 0; y < h; ++y) {
        // Runs from 0 in the top row to 1 in the bottom row, which takes the ground from (236,
        // 243, 250) to (196, 214, 235).
        const double t = static_cast<double>(y) / (h - 1);
        for (int x = 0; x < w; ++x)
            pixels[static_cast<std::size_t>(y) * w + x] = rgb(236 - 40 * t, 243 - 29 * t, 250 - 15 * t);
    }
    for (int y = 78; y < 80; ++y)
        for (int x = 40; x < w - 40; ++x)
            pixels[static_cast<std::size_t>(y) * w + x] = rgb(70, 110, 170);
    // With this centre and these radii the ring spans about y 8 to 76 and x 330 to 390. It
    // therefore stays above the rule at y 78 and inside the area scanned below; moving or
    // enlarging it means checking both.
    const double cx = 360, cy = 42, ring = 26, atom = 7.5, bond = 2.2;
    double ax[6], ay[6];
    for (int i = 0; i < 6; ++i) {
        // Atoms sit 60 degrees apart starting at 30. As y grows downward, atom 1 at 90 degrees is
        // the lowest, at (360, 68).
        ax[i] = cx + ring * std::cos(std::numbers::pi / 3 * i + std::numbers::pi / 6);
        ay[i] = cy + ring * std::sin(std::numbers::pi / 3 * i + std::numbers::pi / 6);
    }
    for (int y = 0; y < 90; ++y)
        for (int x = 300; x < w; ++x) {
            std::uint32_t& p = pixels[static_cast<std::size_t>(y) * w + x];
            for (int i = 0; i < 6; ++i) { // bonds: within `bond` of the segment to the next atom
                const double bx = ax[(i + 1) % 6] - ax[i], by = ay[(i + 1) % 6] - ay[i];
                // The pixel's projection on the bond, 0 at this atom and 1 at the next; the clamp
                // makes the nearer end count for pixels beyond the segment.
                const double t =
                    std::clamp(((x - ax[i]) * bx + (y - ay[i]) * by) / (bx * bx + by * by), 0.0, 1.0);
                if (std::hypot(x - ax[i] - t * bx, y - ay[i] - t * by) <= bond) p = rgb(90, 96, 110);
            }
            // Drawn after the bonds so that the balls cover the bond ends.
            for (int i = 0; i < 6; ++i) { // atoms: shaded from the upper left
                const double d = std::hypot(x - ax[i], y - ay[i]);
                if (d > atom) continue;
                // Brightness is 1 at the point 2.5 pixels left of and above the centre and falls
                // to 0 at a distance of 12 (7.5 * 1.6). The far rim is about 11 away, so it stays
                // just above 0.
                const double light = 1 - std::hypot(x - ax[i] + 2.5, y - ay[i] + 2.5) / (atom * 1.6);
                const bool oxygen = i == 1;
                p = oxygen ? rgb(150 + 105 * light, 30 + 90 * light, 30 + 90 * light)
                           : rgb(70 + 150 * light, 75 + 150 * light, 85 + 150 * light);
            }
        }
    return pixels;
}

} // namespace

AboutLinks AboutLinks::FromSettings() {
    return {Setting(u"Support Page", u"https://www.halvorne.com/support"),
            Setting(u"Home Page", u"https://www.halvorne.com"), Setting(u"E-mail", u"info@halvorne.com")};
}

std::string AboutLinkTarget(const std::u16string& text, bool email) {
    const std::string s = compat::text::ToUtf8(text);
    if (email) {
        // The first "@" splits the address; a second one lands in the host part and is refused
        // there.
        const std::size_t at = s.find('@');
        if (at == std::string::npos || !PlainAddressPart(s.substr(0, at), false) ||
            !PlainAddressPart(s.substr(at + 1), true))
            return {};
        return "mailto:" + s;
    }
    constexpr std::string_view scheme = "https://";
    // The prefix test is case-sensitive, so the scheme must be written in small letters.
    if (s.rfind(scheme, 0) != 0) return {};
    // Searched from behind the scheme, whose own slashes would otherwise match. Without a further
    // slash the rest is all host and the path loop does not run.
    const std::size_t slash = s.find('/', scheme.size());
    if (!PlainAddressPart(
            s.substr(scheme.size(), slash == std::string::npos ? std::string::npos : slash - scheme.size()),
            true))
        return {};
    // The path: letters, digits and the few marks of a plain page address, nothing a program could take
    // for an option or a second argument.
    for (std::size_t i = slash == std::string::npos ? s.size() : slash; i < s.size(); ++i) {
        const char c = s[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
              c == '.' || c == '-' || c == '_' || c == '~'))
            return {};
    }
    return s;
}

int ShowAboutBox(const std::string& version, compat::ui::WindowHandle owner) {
    using compat::ui::Rect;
    const AboutLinks links = AboutLinks::FromSettings();
    compat::ui::Backend& backend = compat::ui::CurrentBackend();
    compat::ui::Dialog dialog(0, owner);
    dialog.caption = u"About";
    // Centred over the owner (the desktop when there is none).
    Rect over = backend.DesktopRect();
    // If the owner's rectangle cannot be had, the desktop's stays in use. For an owner from (0, 0)
    // to (1000, 800) the window's corner falls at (291, 227).
    if (owner != compat::ui::kNoWindow)
        if (auto r = backend.WindowRect(owner)) over = *r;
    const int left = (over.left + over.right) / 2 - kAboutWidth / 2,
              top = (over.top + over.bottom) / 2 - kAboutHeight / 2;
    dialog.rect = {left, top, left + kAboutWidth, top + kAboutHeight};
    auto add = [&dialog](Kind kind, int id, const std::u16string& text, Rect r, bool centred = false) {
        compat::ui::Control c;
        c.kind = kind;
        c.id = id;
        c.text = text;
        c.rect = r;
        c.centred = centred;
        dialog.controls.push_back(std::move(c));
    };
    // x0 is 189: labels end 5 pixels left of it and values start at it. The link rows follow from
    // y0 in steps of 26, each button 22 high.
    const int x0 = kAboutWidth / 2 - 20, y0 = 190;
    add(Kind::Static, -1, u"", {0, 0, kAboutWidth, kAboutHeight});
    // back() is the control just added, so the picture must be set before the next add.
    dialog.controls.back().picture = AboutPicture();
    dialog.controls.back().pictureWidth = kAboutWidth;
    add(Kind::Static, -1, u"Veranth ActiveX Control", {20, 40, kAboutWidth - 20, 70}, true);
    if (!version.empty()) {
        add(Kind::Static, -1, u"Version:", {x0 - 125, y0 - 60, x0 - 5, y0 - 45});
        add(Kind::Static, -1, compat::text::FromUtf8(version), {x0, y0 - 60, kAboutWidth - 10, y0 - 45});
    }
    // The links are buttons that show their addresses.
    add(Kind::Static, -1, u"Support && Services:", {x0 - 125, y0 + 3, x0 - 5, y0 + 18});
    add(Kind::Button, kAboutSupportLink, links.support, {x0, y0, kAboutWidth - 10, y0 + 22});
    add(Kind::Static, -1, u"Orders && Info:", {x0 - 125, y0 + 29, x0 - 5, y0 + 44});
    add(Kind::Button, kAboutHomeLink, links.home, {x0, y0 + 26, kAboutWidth - 10, y0 + 48});
    add(Kind::Button, kAboutMailLink, links.email, {x0, y0 + 52, kAboutWidth - 10, y0 + 74});
    add(Kind::DefButton, compat::ui::IDOK, u"OK",
        {kAboutWidth - 100, kAboutHeight - 55, kAboutWidth - 30, kAboutHeight - 32});
    AboutHandler handler(links);
    backend.RunModal(dialog, handler);
    // Whatever end code is not 1 is reported as 2.
    return dialog.EndCode() == 1 ? 1 : 2;
}

void InstallAboutBox() {
    // The active window is asked for when the command runs, not at installation, so the box is
    // placed over the window in use at that moment.
    OrpluginApp::SetAboutHandler([] { ShowAboutBox("11.0", compat::ui::CurrentBackend().ActiveWindow()); });
}
