// The text-building box: a one-line edit box the view places where the user clicked in text-building mode.
// Enter turns its text into atoms inside one "Add atoms" command, in place of the selected atoms or at the
// box's point; Escape closes it without building. The text stays from one showing to the next.
#pragma once

#include <functional>
#include <string>

#include "compat/ui/Widgets.h"
#include "hvutil/Point3D.h"
#include "platform/ErrorCodes.h"

class ViewableModel;

class TextBuildingBox {
public:
    // The view's point (window client coordinates) as a model position.
    using PointToModel = std::function<Point3D(int x, int y)>;

    // Makes the hidden edit box, a child of the view's widget at (10, 10) to (100, 100), control id 1.
    bool Create(compat::ui::Toolkit& toolkit, compat::ui::Widget* parent, ViewableModel* model, PointToModel toModel);
    // Hides the box, or shows it at the rectangle (left 100, top 100, right 200, bottom 150 without one)
    // with its whole text selected and the keyboard focus.
    void ShowAt(bool show, const compat::ui::Rect* rect = nullptr);
    // Enter (13) commits the text and Escape (27) hides the box; both are consumed (true).
    bool HandleKey(int key);
    // Builds the text (see the .cpp); 0, or the error that was reported.
    ErrCode CommitText();

    compat::ui::TextEdit* GetEdit() const { return edit_; }
    bool IsVisible() const { return edit_ && edit_->IsShown(); }

private:
    compat::ui::TextEdit* edit_ = nullptr;
    ViewableModel* model_ = nullptr;
    PointToModel toModel_;
};
