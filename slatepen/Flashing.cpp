// The tools that only point at things: the flashing irregular block, the flashing rectangle block, the
// flashing mark and the magnifier. They draw inverted straight on the canvas, are never recorded and never
// enter the working picture; a repaint removes what they leave.
#include <algorithm>

#include "compat/ui/Timers.h"
#include "slatepen/Canvas.h"
#include "slatepen/Commands.h"

namespace slatepen {

using compat::gdi::DeviceContext;

namespace {
const compat::gdi::Brush kDefaultBrush{compat::gdi::BrushStyle::Solid, 0xFFFFFF, 0};
} // namespace

// R2_NOT inverts what lies under the strokes, so drawing the same cross at the same place again
// restores the canvas. That is how the mark flashes without saving a background. The pen gives
// only the width and pattern of the strokes, not their colour.
void CCanvasWnd::DrawCross(Point at, const compat::gdi::Pen& crossPen) {
    DeviceContext& dc = ClientDC();
    dc.SetROP2(compat::gdi::R2_NOT);
    dc.SelectPen(crossPen);
    const int x = at.x, y = at.y;
    const Point lines[4][2] = {{{x, y - 10}, {x, y + 10}},
                               {{x - 10, y}, {x + 10, y}},
                               {{x - 10, y - 10}, {x + 10, y + 10}},
                               {{x + 10, y - 10}, {x - 10, y + 10}}};
    for (const auto& l : lines) {
        dc.MoveTo(l[0]);
        dc.LineTo(l[1]);
    }
    // The drawing mode stays with the device context, so it is put back here; later drawing on it
    // would otherwise be inverted too.
    dc.SetROP2(compat::gdi::R2_COPYPEN);
    frame->ViewChanged();
}

void CCanvasWnd::DrawFlashRect() {
    DeviceContext& dc = ClientDC();
    dc.SetROP2(compat::gdi::R2_NOT);
    dc.SelectPen(kDefaultPen);
    dc.SelectBrush(kDefaultBrush);
    // A drag may run in any direction, so the corners are sorted: from (50, 40) to (10, 90) gives
    // 10, 40, 50, 90. The brush inverts the inside along with the frame.
    dc.Rectangle({std::min(anchor.x, markPos.x), std::min(anchor.y, markPos.y), std::max(anchor.x, markPos.x),
                  std::max(anchor.y, markPos.y)});
    dc.SetROP2(compat::gdi::R2_COPYPEN);
    frame->ViewChanged();
}

// Closed, the block is a polygon whose inside is inverted too; open, only the lines between the
// points are. The count is held to 50, the same cap the mouse methods keep when they add points.
void CCanvasWnd::DrawFlashBlock(bool closed) {
    DeviceContext& dc = ClientDC();
    dc.SetROP2(compat::gdi::R2_NOT);
    dc.SelectPen(kDefaultPen);
    dc.SelectBrush(kDefaultBrush);
    const std::size_t n = static_cast<std::size_t>(std::clamp(blockPointCount, 0, 50));
    if (closed)
        dc.Polygon(blockPoints, n);
    else
        dc.Polyline(blockPoints, n);
    dc.SetROP2(compat::gdi::R2_COPYPEN);
    frame->ViewChanged();
}

// Ends a flash and makes the tool ready for the next one. The inverted pixels are not undone one
// by one: the repaint asked for here removes them. The tool and markMode stay as they are, so the
// user can point again at once.
void CCanvasWnd::StopFlashing() {
    compat::ui::KillTimer(window_, kFlashTimer);
    flashTicks = 0;
    flashReady = true;
    flashPhase = 1;
    blockPointCount = 0;
    Invalidate();
}

namespace {
void StartFlashTimer(compat::ui::WindowHandle window, CCanvasWnd& canvas, const std::shared_ptr<bool>& alive,
                     const std::function<void()>& tick) {
    // The timer can outlive the canvas. The callback holds only a weak pointer, and once that has
    // expired it leaves the canvas reference alone.
    std::weak_ptr<bool> weak = alive;
    compat::ui::SetTimer(window, kFlashTimer, 1000,
                         [&canvas, weak, tick](compat::ui::WindowHandle, std::uintptr_t) {
                             if (!weak.expired()) canvas.Work().Tick(tick);
                         });
}
} // namespace

// One tick a second: each draws the shape again, which inverts it once more, and the count ends
// the flashing. With a limit of 12 the 13th tick stops it, as 13 > 12; the mark lowers its limit
// to 11 on its first tick and so stops at the 12th.
void CCanvasWnd::OnFlashTimer() {
    if (markMode) {
        DrawCross(markPos, pen);
        flashPhase = !flashPhase;
        flashLimit_ = 11;
    }
    if (tool == cmd::kFlashRect) {
        DrawFlashRect();
        flashPhase = !flashPhase;
    }
    if (tool == cmd::kFlashBlock) {
        DrawFlashBlock(true);
        flashPhase = !flashPhase;
    }
    if (++flashTicks > flashLimit_) StopFlashing();
}

void CCanvasWnd::FlashDown(Point point) {
    // While a shape flashes, flashReady is false and a press is ignored, so anchor and the block's
    // points stay fixed for the timer's redraws.
    if (!flashReady) return;
    anchor = point;
    dragLast = point;
    if (tool == cmd::kFlashBlock && blockPointCount < 50) blockPoints[blockPointCount++] = point;
    Capture();
}

void CCanvasWnd::FlashMove(unsigned flags, Point point) {
    if (!flashReady) return;
    const bool button = (flags & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) != 0;
    if ((tool == cmd::kFlashRect && button) || (tool == cmd::kFlashBlock && blockPointCount > 0)) {
        // The band is drawn at its old end first, which removes it because drawing is inverted,
        // and then at the new one. dragLast must therefore hold the end drawn last.
        DrawBand(anchor, dragLast);
        DrawBand(anchor, point);
        dragLast = point;
    }
}

void CCanvasWnd::FlashUp(Point point) {
    // The mark needs no capture and can be moved while it flashes: the running timer is stopped
    // and the counters start over at the new point.
    if (markMode) {
        if (!flashReady) {
            compat::ui::KillTimer(window_, kFlashTimer);
            if (flashPhase != 0 && flashTicks > 0) DrawCross(markPos, pen);
            flashReady = true;
            flashTicks = 0;
            flashPhase = 1;
        }
        markPos = point;
        flashReady = false;
        flashLimit_ = 12;
        DrawCross(point, pen);
        StartFlashTimer(window_, *this, alive_, [this] { OnFlashTimer(); });
        return;
    }
    if (!capture_) return;
    if (tool == cmd::kFlashRect) {
        Release();
        markPos = point;
        flashReady = false;
        flashLimit_ = 12;
        DrawFlashRect();
        StartFlashTimer(window_, *this, alive_, [this] { OnFlashTimer(); });
    } else if (tool == cmd::kFlashBlock && flashReady) {
        // Press and release both add a point, so a drag gives an edge of the block and a plain
        // click the same point twice. The 50 places are used up after 25 clicks.
        Release();
        anchor = point;
        dragLast = point;
        if (blockPointCount < 50) blockPoints[blockPointCount++] = point;
    }
}

void CCanvasWnd::FlashDoubleClick() {
    // A double click ends the point list and starts the flashing. With flashReady now false, the
    // release that follows it adds no further point. In the other cases a double click stops the
    // flashing.
    if (tool == cmd::kFlashBlock && flashReady) {
        DrawFlashBlock(false);
        flashReady = false;
        flashLimit_ = 12;
        StartFlashTimer(window_, *this, alive_, [this] { OnFlashTimer(); });
        return;
    }
    StopFlashing();
}

void CCanvasWnd::FlashRightButton() {
    StopFlashing();
}

// For leaving a flashing tool: the timer goes and the counters return to their starting values, so
// the next tool finds flashReady true. Unlike StopFlashing it asks for no repaint.
void CCanvasWnd::FinishFlashing() {
    if (tool == cmd::kFlashBlock || tool == cmd::kFlashRect) {
        compat::ui::KillTimer(window_, kFlashTimer);
        if (flashPhase == 0 && flashTicks > 0) {
            if (tool == cmd::kFlashBlock)
                DrawFlashBlock(true);
            else
                DrawFlashRect();
        }
        flashReady = true;
        flashTicks = 0;
        flashPhase = 1;
        if (tool == cmd::kFlashBlock) blockPointCount = 0;
    }
    if (markMode) {
        compat::ui::KillTimer(window_, kFlashTimer);
        // Drawn once more with a wide pen: inverted, its colour does not show.
        if (flashPhase != 0 && flashTicks > 0) DrawCross(markPos, MakePen(0, 3, 0x0000FF));
        markMode = false;
        flashReady = true;
        flashTicks = 0;
        flashPhase = 1;
    }
}

// ---- The magnifier ----

void CCanvasWnd::SnapshotView() {
    zoomView = view;
}

// Stretches a 400 by 300 part around the point over the whole screen rectangle, at most twice.
// SnapshotView must have filled zoomView before the first click.
void CCanvasWnd::MagnifierUp(Point point) {
    if (zoomLevel >= 2) return;
    ++zoomLevel;
    const int width = screenRect.right, height = screenRect.bottom;
    // The part is pushed back inside the picture at its edges: with a width of 1024, a click at x
    // = 900 would reach 1100, so left becomes 624.
    int left = point.x - 200;
    if (left < 0)
        left = 0;
    else if (point.x + 200 > width)
        left = width - 400;
    int top = point.y - 150;
    if (top < 0)
        top = 0;
    else if (point.y + 150 > height)
        top = height - 300;
    DeviceContext from(&zoomView);
    ClientDC().StretchBlt(screenRect, from, {left, top, left + 400, top + 300});
    frame->ViewChanged();
    // Taken after the stretch, so that the second click enlarges what the first one showed.
    SnapshotView();
}

void CCanvasWnd::MagnifierRightButton() {
    zoomLevel = 0;
    tool = cmd::kPen;
    Invalidate();
    Update();
}

void CCanvasWnd::LeaveMagnifier() {
    // Whatever the magnifier showed, the other tool starts from the full picture: the records are drawn
    // again over the screen mode's background.
    frame->HideToolBars();
    zoomLevel = 0;
    needsPaint_ = false;
    // The order counts: background, then the records on top of it, then the commit. Without
    // records the bare background is committed.
    EraseBackground(true);
    if (count > 0) ReplayRecords(0, count, false);
    CommitPicture();
}

} // namespace slatepen
