// The control's toolbar: its position along one edge of the control (or hidden), where its strip lies in
// the control's client area, and the tool-tip texts of its buttons.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "compat/gdi/Gdi.h"
#include "compat/ui/Frames.h"
#include "compat/ui/Window.h"

class OcxToolbar {
public:
    static constexpr int kToolbarId = 171;
    // The strip's thickness: the height laid out horizontally, the width laid out vertically.
    static constexpr int kFixedHeight = 26;
    static constexpr int kFixedWidth = 26;
    static constexpr std::uint32_t kDisplayModeButton = 31746;

    // Makes the toolbar's window as a child of the control's window; false when it cannot be made.
    bool Create(compat::ui::WindowHandle control);
    void Destroy();
    compat::ui::WindowHandle GetWindow() const { return window_; }

    // 0 hidden, 1 left, 2 top, 3 right, 4 bottom; other values hide it as well.
    void SetPosition(std::int32_t position) { position_ = position; }
    std::int32_t GetPosition() const { return position_; }
    bool IsShown() const { return window_ != compat::ui::kNoWindow && position_ >= 1 && position_ <= 4; }

    // Cuts the toolbar's strip from the client rectangle and answers what is left for the view; the strip
    // itself goes to `strip`. A hidden toolbar leaves the whole rectangle.
    compat::ui::Rect CutStrip(const compat::ui::Rect& client, compat::ui::Rect& strip) const;
    // Places the toolbar's window along its edge of the parent's client rectangle.
    void Layout(const compat::ui::Rect& client);

    // The buttons in their order (0 between groups, where a separator stands), and where each lies on a
    // strip of the given size: side by side along a horizontal strip, one below the other along a vertical
    // one; a button that does not fit is left out, as the toolbar lists it in its overflow menu.
    static const std::vector<std::uint32_t>& Buttons();
    struct ButtonPlace {
        std::uint32_t command = 0;
        int index = 0; // the button's image in the strip of images
        compat::gdi::Rect rect;
    };
    static std::vector<ButtonPlace> PlaceButtons(int width, int height, bool vertical);
    // Draws the buttons onto the toolbar's face (the strip at its own size): each button's image, checked
    // buttons pressed in, disabled ones greyed. `state` answers a command's state (nothing: enabled).
    void
    DrawButtons(compat::gdi::Bitmap& face,
                const std::function<std::optional<compat::ui::CommandState>(std::uint32_t)>& state) const;
    bool IsVertical() const { return position_ == 1 || position_ == 3; }

    // The tool tip of a button: the text after the "\n" of the command's string (all of it without one);
    // the display-mode button adds ": " and the name of the model's display mode (0 to 6, -1 for none).
    static std::u16string ToolTipText(std::uint32_t command, std::int32_t modelDisplayMode);

private:
    compat::ui::WindowHandle window_ = compat::ui::kNoWindow;
    std::int32_t position_ = 4;
};
