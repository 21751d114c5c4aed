/*
 * Paints the colour, fill, width and style choices into a bitmap and turns clicks on them into
 * changes of the shared drawing state. The layout is kept in dialog units and converted to pixels
 * when needed. A click sets the highlight flags or colours, asks for a deferred repaint, writes
 * the value into Current() and has the canvas apply and record it. The upper box has two meanings,
 * fill modes or pen widths, and the canvas's tool decides which at the time of the click or paint.
 */
#include "slatepen/PaletteBar.h"

#include <algorithm>
#include <iterator>

#include "compat/ui/Timers.h"
#include "slatepen/Canvas.h"
#include "slatepen/Commands.h"

namespace slatepen {
namespace {

constexpr int kFillWidthBox = 1004;
constexpr int kStyleBox = 1003;
constexpr int kFgIndicator = 1000;
constexpr int kBgIndicator = 1001;
constexpr Color kHighlight = 0xC0C000;
constexpr Color kFace = 0xC0C0C0;
constexpr Color kGreyFrame = 0x808080;

// Template 103: 64 x 85 dialog units.
constexpr int kTemplateWidth = 64, kTemplateHeight = 85;

// Ids from 1005 up are the swatches, joined by id with the constructor's colour list, so the order
// of either list is free.
const PaletteControl kControls[] = {
    {kFillWidthBox, {1, 2, 31, 49}},  {kStyleBox, {1, 52, 31, 83}}, {kFgIndicator, {37, 6, 52, 21}},
    {kBgIndicator, {43, 10, 58, 25}}, {1005, {34, 31, 47, 38}},     {1006, {49, 31, 62, 38}},
    {1007, {34, 40, 47, 47}},         {1008, {49, 40, 62, 47}},     {1011, {34, 49, 47, 56}},
    {1015, {49, 49, 62, 56}},         {1009, {34, 58, 47, 65}},     {1010, {49, 58, 62, 65}},
    {1012, {34, 67, 47, 74}},         {1016, {49, 67, 62, 74}},     {1013, {34, 76, 47, 83}},
    {1014, {49, 76, 62, 83}},
};

// The right and bottom edges are outside, so a point on the edge that two bands share belongs to
// the lower one only.
bool Inside(const Rect& r, Point p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Band k of n equal steps: [T + (2k + 1)H / d, T + (2k + 3)H / d] over the box's width.
Rect Band(const Rect& box, int k, int d) {
    // With the default base units the upper box runs from y 3 to 74, so H is 71 and d = 8 gives
    // the bands 11 to 29, 29 to 47 and 47 to 65. Dividing last makes one band's bottom equal the
    // next one's top, so no gap opens.
    const int h = box.Height();
    return {box.left, box.top + (2 * k + 1) * h / d, box.right, box.top + (2 * k + 3) * h / d};
}

const int kWidths[5] = {2, 3, 4, 5, 6};

} // namespace

// Colours are 0x00BBGGRR, so 0x0000FF is red. Building a bar also resets the drawing state, to
// values that agree with the initial highlights: width 2 is widthSel[0], fill with outline is
// fillSel[1].
CPaletteBar::CPaletteBar(int baseX, int baseY)
    : swatches{{1005, 0x0000FF}, {1006, 0x00FF00}, {1007, 0xFF0000}, {1008, 0x008080},
               {1011, 0x800000}, {1015, 0x000000}, {1009, 0x000080}, {1010, 0x800080},
               {1012, 0x808000}, {1016, 0xFFFFFF}, {1013, 0x008000}, {1014, 0x808080}},
      baseX_(baseX), baseY_(baseY) {
    // Painting for a shape tool does not compute the fill bands, so the one highlighted at the
    // start needs its place here; it is what Band gives for k = 1 with base units 6 and 12.
    fillBands[1] = {2, 29, 47, 47};
    DrawState& s = Current();
    s.fgColor = 0;
    s.bgColor = 0xFFFFFF;
    s.outlineOn = 1;
    s.fillOn = 1;
    s.penWidth = 2;
    const compat::gdi::Size size = ClientSize();
    image.Resize(size.cx, size.cy, kFace);
}

// Rounds to the nearest pixel, halves upwards: 31 units at base 6 are 46.5, and (186 + 2) / 4
// gives 47.
Rect CPaletteBar::Pixels(const Rect& u) const {
    auto x = [&](int v) { return (v * baseX_ + 2) / 4; };
    auto y = [&](int v) { return (v * baseY_ + 4) / 8; };
    return {x(u.left), y(u.top), x(u.right), y(u.bottom)};
}

compat::gdi::Size CPaletteBar::ClientSize() const {
    const Rect r = Pixels({0, 0, kTemplateWidth, kTemplateHeight});
    return {r.right, r.bottom};
}

Rect CPaletteBar::ControlRect(int id) const {
    for (const PaletteControl& c : kControls)
        if (c.id == id) return Pixels(c.units);
    return {};
}

// Relies on the shape commands having consecutive ids from rectangle to ellipse. Without a canvas
// the bar acts as for a non-shape tool.
bool CPaletteBar::ShapeTool() const {
    return canvas && canvas->tool >= cmd::kRectangle && canvas->tool <= cmd::kEllipse;
}

void CPaletteBar::ComputeFillBands() {
    for (int k = 0; k < 3; ++k)
        fillBands[k] = Band(ControlRect(kFillWidthBox), k, 8);
}

void CPaletteBar::ComputeWidthBands() {
    for (int k = 0; k < 5; ++k)
        widthBands[k] = Band(ControlRect(kFillWidthBox), k, 12);
}

void CPaletteBar::ComputeStyleBands() {
    for (int k = 0; k < 4; ++k)
        styleBands[k] = Band(ControlRect(kStyleBox), k, 10);
}

void CPaletteBar::UpdateFg() {
    // An unchanged colour leaves no record. Without a canvas the drawing state keeps its old
    // colour too, and only the bar's own fg differs.
    if (fg == Current().fgColor || !canvas) return;
    Current().fgColor = fg;
    canvas->ApplyAndRecord(Apply::Pen);
}

void CPaletteBar::UpdateBg() {
    if (bg == Current().bgColor || !canvas) return;
    Current().bgColor = bg;
    canvas->ApplyAndRecord(Apply::Brush);
}

void CPaletteBar::OnLButtonDown(Point p) {
    for (const Swatch& s : swatches)
        if (Inside(ControlRect(s.id), p)) {
            fg = s.color;
            Repaint();
            UpdateFg();
            return;
        }
    DrawState& state = Current();
    // A width and a style are highlighted one at a time: choosing either clears both.
    const auto clearPenSelection = [this] {
        std::fill(std::begin(widthSel), std::end(widthSel), false);
        std::fill(std::begin(styleSel), std::end(styleSel), false);
    };
    if (ShapeTool()) {
        ComputeFillBands();
        static const int kModes[3][2] = {{0, 1}, {1, 1}, {1, 0}}; // fill, outline
        for (int k = 0; k < 3; ++k)
            if (Inside(fillBands[k], p)) {
                state.fillOn = kModes[k][0];
                state.outlineOn = kModes[k][1];
                for (int j = 0; j < 3; ++j)
                    fillSel[j] = j == k;
                Repaint();
                if (canvas) canvas->ApplyAndRecord(Apply::Fill);
                return;
            }
    } else {
        ComputeWidthBands();
        for (int k = 0; k < 5; ++k)
            if (Inside(widthBands[k], p)) {
                clearPenSelection();
                widthSel[k] = true;
                Repaint();
                if (state.penWidth == kWidths[k]) return;
                state.penWidth = kWidths[k];
                if (canvas) canvas->ApplyAndRecord(Apply::Pen);
                return;
            }
    }
    ComputeStyleBands();
    for (int k = 0; k < 4; ++k)
        if (Inside(styleBands[k], p)) {
            clearPenSelection();
            styleSel[k] = true;
            // Every width in kWidths is above 1, so the next click on a width band counts as a
            // change and is recorded.
            state.penWidth = 1;
            Repaint();
            if (state.penStyle == k) return;
            state.penStyle = k;
            if (canvas) canvas->ApplyAndRecord(Apply::Pen);
            return;
        }
}

void CPaletteBar::OnRButtonDown(Point p) {
    for (const Swatch& s : swatches)
        if (Inside(ControlRect(s.id), p)) bg = s.color;
    Repaint();
    UpdateBg();
}

void CPaletteBar::OnLButtonDblClk(Point p) {
    const Rect fgRect = ControlRect(kFgIndicator), bgRect = ControlRect(kBgIndicator);
    Color* target = nullptr;
    // The indicators overlap and the foreground one is painted on top, so it is tested first: by
    // default pixel (70, 20) lies in both and picks fg.
    if (Inside(fgRect, p))
        target = &fg;
    else if (Inside(bgRect, p))
        target = &bg;
    if (!target || !chooseColor) return;
    Color choice = *target;
    if (!chooseColor(choice)) return;
    *target = choice;
    Repaint();
    if (target == &fg)
        UpdateFg();
    else
        UpdateBg();
}

void CPaletteBar::Repaint() {
    // Several calls before the loop turns share one paint, which shows the state as it is by then;
    // callers may thus ask for it before they finish their change.
    if (paintPosted_) return;
    paintPosted_ = true;
    std::weak_ptr<bool> alive = alive_;
    compat::ui::PostTask([this, alive] {
        // The task may outlive the bar; alive_ goes with the bar, so its members are not touched
        // afterwards.
        if (alive.expired()) return;
        // Cleared before painting, so that a Repaint called from onRepaint posts a new task.
        paintPosted_ = false;
        OnPaint();
        if (onRepaint) onRepaint();
    });
}

void CPaletteBar::OnPaint() {
    const compat::gdi::Size size = ClientSize();
    image.Resize(size.cx, size.cy, kFace);
    compat::gdi::DeviceContext dc(&image);
    const compat::gdi::Pen black{compat::gdi::PenStyle::Solid, 1, 0};
    const compat::gdi::Brush hollow{compat::gdi::BrushStyle::Null, 0, 0};
    auto frameRect = [&](const Rect& r, Color c) {
        dc.SelectPen({compat::gdi::PenStyle::Solid, 1, c});
        dc.SelectBrush(hollow);
        dc.Rectangle({r.left - 1, r.top - 1, r.right + 1, r.bottom + 1});
    };
    // 1. The indicators, the background one behind the other, and the swatches.
    dc.FillRect(ControlRect(kBgIndicator), bg);
    frameRect(ControlRect(kBgIndicator), 0);
    dc.FillRect(ControlRect(kFgIndicator), fg);
    frameRect(ControlRect(kFgIndicator), 0);
    for (const Swatch& s : swatches) {
        dc.FillRect(ControlRect(s.id), s.color);
        frameRect(ControlRect(s.id), 0);
    }
    const Rect box = ControlRect(kFillWidthBox);
    frameRect(box, kGreyFrame);
    // 2. Fill modes for the shape tools, pen widths for the others.
    if (ShapeTool()) {
        for (int k = 0; k < 3; ++k)
            if (fillSel[k]) dc.FillRect(fillBands[k], kHighlight);
        const Rect inner{box.left + 4, box.top + 4, box.right - 4, box.bottom - 4};
        for (int k = 0; k < 3; ++k) {
            const Rect band = Band(inner, k, 8);
            const Rect sample{band.left + 3, band.top + 3, band.right - 3, band.bottom - 3};
            // The samples follow the order of the modes in OnLButtonDown: outline only, both, fill
            // only.
            dc.SelectPen(k == 2 ? compat::gdi::Pen{compat::gdi::PenStyle::Null, 1, 0} : black);
            dc.SelectBrush(k == 0 ? hollow : compat::gdi::Brush{compat::gdi::BrushStyle::Solid, 0xFFFFFF, 0});
            dc.Rectangle(sample);
        }
    } else {
        ComputeWidthBands();
        for (int k = 0; k < 5; ++k)
            if (widthSel[k]) dc.FillRect(widthBands[k], kHighlight);
        for (int j = 1; j <= 5; ++j) {
            // The middle of band j - 1: by default the first line is at 3 + 71 / 6 = 14, between
            // the band's edges 8 and 20.
            const int y = box.top + j * box.Height() / 6;
            dc.SelectPen({compat::gdi::PenStyle::Solid, kWidths[j - 1], 0});
            dc.MoveTo({box.left + 5, y});
            dc.LineTo({box.right - 6, y});
        }
    }
    // 3. The pen styles.
    const Rect styles = ControlRect(kStyleBox);
    frameRect(styles, kGreyFrame);
    ComputeStyleBands();
    for (int k = 0; k < 4; ++k)
        if (styleSel[k]) dc.FillRect(styleBands[k], kHighlight);
    for (int j = 1; j <= 4; ++j) {
        const int y = styles.top + j * styles.Height() / 5;
        dc.SelectPen(MakePen(j - 1, 1, 0));
        dc.MoveTo({styles.left + 5, y});
        dc.LineTo({styles.right - 5, y});
    }
}

} // namespace slatepen
