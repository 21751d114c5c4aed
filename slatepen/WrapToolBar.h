// The drawing toolbar: 29 entries (buttons of 16 x 15 pictures, and separators) in rows, with 5-pixel
// borders, that the bar lays out and paints itself into a picture its window shows. An entry in the wrapped
// state ends its row.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "compat/gdi/Gdi.h"

namespace slatepen {

struct ToolEntry {
    int id; // 0: a separator
    const char16_t* tooltip;
};

// The drawing toolbar's entries in order.
extern const std::vector<ToolEntry> kDrawingTools;

struct ButtonState {
    bool enabled = true;
    bool checked = false;
};

class CWrapToolBar {
public:
    explicit CWrapToolBar(std::vector<ToolEntry> entries);

    // Every entry whose index plus one is a multiple of `n` gets the wrapped state, the others lose it.
    void WrapEvery(int n);
    bool Wrapped(std::size_t index) const { return wrapped_[index]; }

    static constexpr int kBorder = 5;
    static constexpr int kButtonWidth = 23, kButtonHeight = 22, kSeparatorWidth = 8;

    // The entries' rectangles in client pixels, and the client size they make.
    compat::gdi::Rect EntryRect(std::size_t index) const;
    compat::gdi::Size ClientSize() const;
    // The index of the button at a point, or none (separators are no buttons).
    std::optional<std::size_t> ButtonAt(compat::gdi::Point p) const;
    const std::vector<ToolEntry>& Entries() const { return entries_; }

    // Paints the bar into `image`: each button's picture, pressed while checked, grey while disabled.
    void Paint(compat::gdi::Bitmap& image, const std::function<ButtonState(int id)>& state,
               std::optional<std::size_t> hot) const;

private:
    void Layout();
    std::vector<ToolEntry> entries_;
    std::vector<bool> wrapped_;
    std::vector<compat::gdi::Rect> rects_;
    compat::gdi::Size size_;
};

// Draws the picture of a command's button (16 x 15 pixels at `origin`).
void DrawButtonPicture(compat::gdi::DeviceContext& dc, int id, compat::gdi::Point origin, bool enabled);

} // namespace slatepen
