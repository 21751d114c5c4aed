/*
 * Places, draws and docks the control's toolbar. A fixed command list, with zeros for gaps, is
 * turned into button rectangles for the given size, and drawing walks the same rectangles to paint
 * frames and images, asking a callback for each button's state. The toolbar's window starts
 * without a width; the layout step cuts a strip from one edge of the client area and moves the
 * window there. Tooltips come from string resources, with the current display mode added for one
 * button.
 */
#include "control/ctrl/OcxToolbar.h"

#include "compat/imaging/Image.h"
#include "compat/resources/Resources.h"
#include "compat/ui/Windows.h"

namespace {

// The button images: resource BITMAP 171, 16 x 15 each, side by side; grey 192 is transparent.
constexpr int kImageWidth = 16, kImageHeight = 15;
constexpr int kButtonWidth = 23, kButtonHeight = 22, kSeparator = 8, kMargin = 3;

// Decoded once, at first use, and shared by the toolbars in the process. If the resource is
// missing, the image stays as constructed, so DrawButtons tests IsValid() before reading pixels.
const compat::imaging::Image& ButtonImages() {
    static const compat::imaging::Image images = [] {
        compat::imaging::Image image;
        if (const compat::res::ResourceEntry* entry =
                compat::res::FindByTypeName("BITMAP", OcxToolbar::kToolbarId);
            entry && entry->data)
            image.Decode(entry->data, entry->size, compat::imaging::kFormatBmp);
        return image;
    }();
    return images;
}

// Draws a one-pixel border just inside r, whose right and bottom edges are exclusive. The columns
// are drawn after the rows, so the top-right corner ends dark and the bottom-left one light.
void Frame(compat::gdi::Bitmap& face, const compat::gdi::Rect& r, compat::gdi::Color light,
           compat::gdi::Color dark) {
    for (int x = r.left; x < r.right; ++x) {
        face.SetPixel(x, r.top, light);
        face.SetPixel(x, r.bottom - 1, dark);
    }
    for (int y = r.top; y < r.bottom; ++y) {
        face.SetPixel(r.left, y, light);
        face.SetPixel(r.right - 1, y, dark);
    }
}

} // namespace

// A zero stands for a separator. The order fixes both the place of each button and its image, so a
// command added here needs an image at the same position in the bitmap.
const std::vector<std::uint32_t>& OcxToolbar::Buttons() {
    static const std::vector<std::uint32_t> buttons = {
        32526, 0, kDisplayModeButton, 0, 32513, 32514, 32515, 32516, 0, 33593, 33594, 33602};
    return buttons;
}

// Lays the buttons out along the bar's long side and centres them across it. The first one on a
// horizontal bar takes 3 to 26; the separator after it moves the next to 34.
std::vector<OcxToolbar::ButtonPlace> OcxToolbar::PlaceButtons(int width, int height, bool vertical) {
    std::vector<ButtonPlace> places;
    const int length = vertical ? height : width, across = vertical ? width : height;
    const int side = (across - kButtonHeight) / 2;
    int at = kMargin, index = 0;
    for (std::uint32_t command : Buttons()) {
        if (command == 0) {
            at += kSeparator;
            continue;
        }
        const int size = vertical ? kButtonHeight : kButtonWidth;
        // The first button that does not fit ends the layout, so a short bar shows the beginning
        // of the list without holes.
        if (at + size > length - kMargin) break;
        // The index counts buttons and not separators, because the bitmap holds no image for a
        // gap.
        ButtonPlace place{command, index++, {}};
        place.rect = vertical ? compat::gdi::Rect{side, at, side + kButtonWidth, at + size}
                              : compat::gdi::Rect{at, side, at + size, side + kButtonHeight};
        places.push_back(place);
        at += size;
    }
    return places;
}

void OcxToolbar::DrawButtons(
    compat::gdi::Bitmap& face,
    const std::function<std::optional<compat::ui::CommandState>(std::uint32_t)>& state) const {
    const compat::imaging::Image& images = ButtonImages();
    const compat::imaging::RGBQuad clear{192, 192, 192, 0};
    for (const ButtonPlace& place : PlaceButtons(face.Width(), face.Height(), IsVertical())) {
        // Without a callback, or when it has no answer for a command, the default state is used.
        const compat::ui::CommandState s =
            state ? state(place.command).value_or(compat::ui::CommandState{}) : compat::ui::CommandState{};
        const compat::gdi::Rect& r = place.rect;
        if (s.checked) {
            // A checked button is pressed in: a light face inside a dark frame.
            for (int y = r.top + 1; y < r.bottom - 1; ++y)
                for (int x = r.left + 1; x < r.right - 1; ++x)
                    face.SetPixel(x, y, compat::gdi::MakeColor(255, 226, 170));
            Frame(face, r, compat::gdi::MakeColor(70, 70, 110), compat::gdi::MakeColor(70, 70, 110));
        }
        // Without images the checked frames are still drawn, but the buttons have no pictures.
        if (!images.IsValid()) continue;
        // Centres the image: (23 - 16) / 2 and (22 - 15) / 2 both give 3, so it starts 3 pixels in
        // from the left and top.
        const int left = r.left + (r.Width() - kImageWidth) / 2,
                  top = r.top + (r.Height() - kImageHeight) / 2;
        for (int y = 0; y < kImageHeight; ++y)
            for (int x = 0; x < kImageWidth; ++x) {
                // Button 2, for instance, reads columns 32 to 47. The test below keeps a bitmap
                // that is too small from being read beyond its edge.
                const int sx = place.index * kImageWidth + x;
                if (sx >= images.GetWidth() || y >= images.GetHeight()) continue;
                // The image is stored bottom-up.
                const compat::imaging::RGBQuad c = images.GetPixelColor(sx, images.GetHeight() - 1 - y);
                if (c.red == clear.red && c.green == clear.green && c.blue == clear.blue) continue;
                // A disabled button shows its image in a light grey.
                const int grey = (c.red + c.green + c.blue) / 3 / 2 + 110;
                // The grey formula maps black to 110 and white to 255 / 2 + 110 = 237, so the
                // result fits the byte it is cast to.
                const compat::gdi::Color colour =
                    s.enabled ? compat::gdi::MakeColor(c.red, c.green, c.blue)
                              : compat::gdi::MakeColor(static_cast<std::uint8_t>(grey),
                                                       static_cast<std::uint8_t>(grey),
                                                       static_cast<std::uint8_t>(grey));
                face.SetPixel(left + x, top + y, colour);
            }
    }
}

// The width is 0 until Layout gives the window its strip. False means that the control's window is
// unknown or that no window could be made.
bool OcxToolbar::Create(compat::ui::WindowHandle control) {
    compat::ui::WindowTree& tree = compat::ui::Windows();
    if (!tree.Find(control)) return false;
    window_ = tree.Create(control, compat::ui::WindowClass::Window, kToolbarId, {0, 0, 0, kFixedHeight});
    return window_ != compat::ui::kNoWindow;
}

void OcxToolbar::Destroy() {
    if (window_ != compat::ui::kNoWindow) compat::ui::Windows().Destroy(window_);
    // Resetting the handle makes a second Destroy, or a later Layout, do nothing.
    window_ = compat::ui::kNoWindow;
}

// Splits client into the toolbar's strip and the rest, which is returned. A hidden toolbar gives
// an empty strip and the whole area back. Position 2, for example, puts the strip at the top and
// starts the rest at its lower edge.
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
    // Position values other than 1, 2 and 3 dock at the bottom.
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
    // Just the strip matters here; the returned rest is dropped, so the control has to call
    // CutStrip itself to learn its own drawing area.
    CutStrip(client, strip);
    tree.Move(window_, strip, true);
}

// A command's string may hold a long prompt, a newline and the short tip: "Reset the view\nReset"
// gives "Reset". Without a newline the whole string is the tip.
std::u16string OcxToolbar::ToolTipText(std::uint32_t command, std::int32_t modelDisplayMode) {
    std::u16string text = compat::res::LoadString(static_cast<std::uint16_t>(command)).value_or(u"");
    if (const std::size_t newline = text.find(u'\n'); newline != std::u16string::npos)
        text = text.substr(newline + 1);
    // The item texts of the display-mode menu, by the model's display mode.
    static constexpr std::u16string_view kModeNames[] = {
        u"Wire Frame", u"Ball & Stick", u"Cylindrical Bonds", u"Space Filling",
        u"Sticks",     u"Ribbons",      u"Cartoons"};
    // The range test guards the array of seven names. Mode 1 adds ": Ball & Stick"; a mode outside
    // 0 to 6 adds nothing.
    if (command == kDisplayModeButton && modelDisplayMode >= 0 && modelDisplayMode <= 6)
        text += u": " + std::u16string(kModeNames[modelDisplayMode]);
    return text;
}
