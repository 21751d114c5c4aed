// The text-building box: a one-line edit box, a child of the view's window, that the view places where the
// user clicked in text-building mode. Enter turns its text into atoms inside one "Add atoms" command, in
// place of the selected atoms or at the box's point; Escape closes it without building. The text stays from
// one showing to the next.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "compat/ui/Window.h"
#include "hvutil/Point3D.h"
#include "platform/ErrorCodes.h"

class ViewableModel;

class TextBuildingBox {
public:
    // The model the view shows (may be null), and the view's point (window client coordinates) as a model
    // position.
    using ModelOf = std::function<ViewableModel*()>;
    using PointToModel = std::function<Point3D(int x, int y)>;

    TextBuildingBox() = default;
    TextBuildingBox(const TextBuildingBox&) = delete;
    TextBuildingBox& operator=(const TextBuildingBox&) = delete;
    ~TextBuildingBox();

    // Makes the hidden edit window (child, border, automatic horizontal scrolling) in the view's window at
    // (10, 10) to (100, 100), control id 1; false when it cannot be made.
    bool Create(compat::ui::WindowHandle view, ModelOf model, PointToModel toModel);
    void Destroy();
    // Hides the box, or shows it over the rectangle (left 100, top 100, right 200, bottom 150 without one)
    // with its whole text selected and the keyboard focus.
    void ShowAt(bool show, const compat::ui::Rect* rect = nullptr);
    // A message for the box: a key-down of Enter (13) commits the text and of Escape (27) hides the box,
    // both consumed (true); everything else goes on (false).
    bool PreTranslateMessage(unsigned message, std::uintptr_t wParam);
    // Builds the text (see the .cpp); 0, or the error that was reported.
    ErrCode CommitText();

    compat::ui::WindowHandle GetWindow() const { return edit_; }
    bool IsVisible() const;
    bool HasSelection() const;
    std::u16string GetText() const;
    compat::ui::Rect GetRect() const;

private:
    compat::ui::WindowHandle edit_ = compat::ui::kNoWindow;
    ModelOf model_;
    PointToModel toModel_;
};
