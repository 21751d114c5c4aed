// The palette bar: a small floating bar that shows and sets the foreground colour (pen and text), the
// background colour (brush), and for the shape tools the fill mode, for the others the pen width, and the
// pen style. Every change goes through the canvas's ApplyAndRecord and becomes a drawing record.
//
// The bar paints itself into `image` (its client area); a window shows that picture and hands the bar its
// mouse clicks in client pixels.
#pragma once

#include <functional>
#include <memory>

#include "compat/gdi/Gdi.h"
#include "slatepen/DrawState.h"

namespace slatepen {

class CCanvasWnd;

using compat::gdi::Point;
using compat::gdi::Rect;

// The controls of the bar's template, in dialog units.
struct PaletteControl {
    int id;
    Rect units; // x, y, x + width, y + height
};

class CPaletteBar {
public:
    // Dialog base units of the bar's font (宋体 9 points): pixels per 4 horizontal and per 8 vertical
    // dialog units.
    explicit CPaletteBar(int baseX = 6, int baseY = 12);

    // ---- The bar's messages (client pixels) ----
    void OnLButtonDown(Point point);
    void OnRButtonDown(Point point);
    void OnLButtonDblClk(Point point);
    // Paints the whole bar into `image`.
    void OnPaint();
    // The bar is to be painted anew, at the next turn of the loop; its window is told then.
    void Repaint();

    void UpdateFg();
    void UpdateBg();

    // The client size, and a control's rectangle in client pixels.
    compat::gdi::Size ClientSize() const;
    Rect ControlRect(int id) const;

    CCanvasWnd* canvas = nullptr;
    Color fg = 0;
    Color bg = 0xFFFFFF;
    struct Swatch {
        int id;
        Color color;
    };
    Swatch swatches[12];
    Rect styleBands[4];
    bool styleSel[4] = {false, false, false, false};
    Rect widthBands[5];
    bool widthSel[5] = {true, false, false, false, false};
    Rect fillBands[3];
    bool fillSel[3] = {false, true, false};

    // The colour dialog (full open, any colour): true with the choice in the colour, false when cancelled.
    std::function<bool(Color&)> chooseColor;
    // Called after the bar painted itself anew.
    std::function<void()> onRepaint;
    compat::gdi::Bitmap image;

private:
    Rect Pixels(const Rect& units) const;
    void ComputeFillBands();
    void ComputeWidthBands();
    void ComputeStyleBands();
    bool ShapeTool() const;
    int baseX_, baseY_;
    bool paintPosted_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace slatepen
