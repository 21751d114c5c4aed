/*
 * Turns mouse input and commands into pixels on `view` and into numbered drawing records, and
 * rebuilds the background when a repaint is due. Input handlers queue their work on the sequencer.
 * A press usually fills the slot at `count`, moves draw inverting bands, and the release draws the
 * final shape, raises `count` and copies `view` to `workPicture`. A repaint replaces the whole of
 * `view`, so drawing lasts only once CommitPicture has copied it. PrepareBitmaps must run before
 * the first capture, because Freeze sizes the working picture by `screenRect`.
 */
#include "slatepen/Canvas.h"

#include "slatepen/Offscreen.h"

#include <algorithm>

#include "compat/text/Text.h"
#include "compat/ui/MessageBox.h"
#include "compat/ui/Timers.h"
#include "slatepen/Commands.h"
#include "slatepen/FontBoxes.h"
#include "slatepen/PaletteBar.h"
#include "slatepen/Playback.h"

namespace slatepen {

using compat::gdi::DeviceContext;

namespace {

// The pause timer of the canvas's work; the canvas's own timers are 2 and 4.
constexpr std::uintptr_t kWorkTimer = 100;

constexpr unsigned kButtons = MK_LBUTTON | MK_RBUTTON | MK_MBUTTON;

// A drag up and to the left still gives an ordered rectangle: from (80, 60) to (20, 10) it returns
// {20, 10, 80, 60}.
Rect Normalized(int l, int t, int r, int b) {
    return {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

} // namespace

// Lines are counted by carriage returns, so empty text has one line and "a\r\nb" has two; a line
// feed on its own adds none.
int MemoryTextBox::LineCount() const {
    return 1 +
           static_cast<int>(std::count_if(text.begin(), text.end(), [](char16_t c) { return c == u'\r'; }));
}

CCanvasWnd::CCanvasWnd(CanvasHost& host, TextBox& box, compat::ui::WindowHandle window)
    : frame(&host), textBox(&box), window_(window), dc_(std::make_unique<DeviceContext>(&view)),
      sequencer_(window, kWorkTimer) {}

// Posted tasks and the text box timer hold `this` beside a weak pointer to `alive_` and test
// whether it has expired. `alive_` is the last member declared, so it is destroyed first, ahead of
// the sequencer and the device context.
CCanvasWnd::~CCanvasWnd() {
    *alive_ = false;
    compat::ui::KillWindowTimers(window_);
}

// ---- Creation, bitmaps, capture and painting ----

void CCanvasWnd::OnCreate() {
    // The box takes its font and colours from `logFont` and Current() below, so the drawing state
    // has to be set up first.
    ResetDrawState();
    textBox->Show(false);
    textBox->Move({0, 0, 100, 100});
    textBox->SetFont(logFont);
    textBox->SetTextColor(Current().fgColor);
    textBox->SetBackColor(Current().bgColor);
}

// Gives all four pictures the size of the screen, so canvas points and screen points can be used
// interchangeably. The palette bar may be null; otherwise it gets a pointer back to this canvas.
void CCanvasWnd::PrepareBitmaps(CPaletteBar* bar) {
    paletteBar = bar;
    if (paletteBar) paletteBar->canvas = this;
    const Size screen = frame->ScreenSize();
    screenRect = {0, 0, screen.cx, screen.cy};
    workPicture.Resize(screen.cx, screen.cy);
    firstPicture.Resize(screen.cx, screen.cy);
    zoomView.Resize(screen.cx, screen.cy);
    view.Resize(screen.cx, screen.cy);
    Records().MarkAllEmpty();
}

void CCanvasWnd::CaptureScreen() {
    Bitmap desktop;
    std::string error;
    if (!frame->CaptureDesktop(desktop, error)) {
        ShowMessage(text::kCaptureFailed + compat::text::FromUtf8(error));
        // With no picture the earlier ones stay as they are, but the frame still comes up and any
        // half-finished action is ended.
        Freeze(nullptr);
        return;
    }
    Freeze(&desktop);
}

void CCanvasWnd::Freeze(const Bitmap* picture) {
    if (picture) {
        // A picture of another size is placed at the top left over black, as the screen's copy would be.
        workPicture.Resize(screenRect.right, screenRect.bottom);
        compat::gdi::DeviceContext to(&workPicture);
        compat::gdi::DeviceContext from(const_cast<Bitmap*>(picture));
        to.BitBlt({0, 0, std::min(picture->Width(), screenRect.right),
                   std::min(picture->Height(), screenRect.bottom)},
                  from, {0, 0});
        // Both pictures start out equal: `firstPicture` stays the undrawn background for screen
        // modes 0 and 3, while `workPicture` gathers the drawing.
        firstPicture = workPicture;
    }
    frame->ShowFrame();
    frame->ToggleToolBars();
    FinishPendingAction();
    screenMode = 0;
    Invalidate();
}

void CCanvasWnd::OnPaint() {
    Work().Run([this] {
        needsPaint_ = true;
        Update();
    });
}

// Several calls before the next turn of the loop share one posted task. If Update runs in the
// meantime it clears `needsPaint_`, and the task then paints nothing.
void CCanvasWnd::Invalidate() {
    needsPaint_ = true;
    if (paintPosted_) return;
    paintPosted_ = true;
    std::weak_ptr<bool> alive = alive_;
    compat::ui::PostTask([this, alive] {
        if (alive.expired()) return;
        paintPosted_ = false;
        Work().Run([this] { Update(); });
    });
}

void CCanvasWnd::Update() {
    if (!needsPaint_) return;
    // The flag is cleared before painting, so an Invalidate made from within ViewChanged asks for
    // another repaint and is not lost.
    needsPaint_ = false;
    EraseBackground();
}

// The first matching case wins: the magnifier's view, then the working picture when records count,
// then the plain fill of mode 1 or 2, then the first picture for modes 0 and 3. Callers that want
// the mode's own picture without `bare` must get past the second case, which is why OnScreenMode
// sets `count` to 0 before it repaints.
void CCanvasWnd::EraseBackground(bool bare) {
    if (!bare && tool == cmd::kMagnifier) {
        view = zoomView;
    } else if (!bare && count > 0 && !undoing && !playbackDlg) {
        view = workPicture;
    } else if (screenMode == 1 || screenMode == 2) {
        view.Resize(screenRect.right, screenRect.bottom, screenMode == 1 ? 0xFFFFFF : 0);
    } else {
        view = firstPicture;
    }
    frame->ViewChanged();
}

void CCanvasWnd::CommitPicture() {
    frame->HideToolBars();
    if (tool == cmd::kText) frame->ShowFontBar(false);
    // A pending repaint is served before the copy, and it replaces `view`. Drawing that is to be
    // kept must therefore be made with no repaint pending; CommitText calls Update before it draws
    // for this reason.
    Update();
    workPicture = view;
    if (tool == cmd::kText) frame->ShowFontBar(true);
}

// Must run while `tool` still names the tool being left, since the font bar and the magnifier are
// closed by that value. Zeroing `polyVertexCount` makes the next polyline press start a new chain
// and not join the last one.
void CCanvasWnd::FinishPendingAction() {
    FinishFlashing();
    if (tool == cmd::kText) frame->ShowFontBar(false);
    if (tool == cmd::kMagnifier) LeaveMagnifier();
    blockPointCount = 0;
    polyVertexCount = 0;
}

void CCanvasWnd::SetToolCursor() {
    // A full record list overrides the tool's cursor, matching the mouse handlers, which ignore
    // presses from that point on. A tool without a table entry gets the pointer.
    if (count >= kDrawingLimit) {
        frame->SetCursor(cursor::kListFull);
        return;
    }
    static const struct {
        int tool, cursor;
    } kCursors[] = {{cmd::kFloodFill, cursor::kFloodFill},
                    {cmd::kAreaBrush, cursor::kAreaBrush},
                    {cmd::kPen, cursor::kPen},
                    {cmd::kLine, cursor::kLine},
                    {cmd::kArrow, cursor::kArrow},
                    {cmd::kPolyline, cursor::kPolyline},
                    {cmd::kRectangle, cursor::kRectangle},
                    {cmd::kRoundRect, cursor::kRoundRect},
                    {cmd::kEllipse, cursor::kEllipse},
                    {cmd::kText, cursor::kText},
                    {cmd::kPointer, cursor::kPointer},
                    {cmd::kMagnifier, cursor::kMagnifier},
                    {cmd::kFlashBlock, cursor::kFlashBlock},
                    {cmd::kFlashRect, cursor::kFlashRect},
                    {cmd::kFlashMark, cursor::kFlashMark},
                    {cmd::kColorPick, cursor::kColorPick}};
    int id = cursor::kPointer;
    for (const auto& c : kCursors)
        if (c.tool == tool) id = c.cursor;
    frame->SetCursor(id);
}

// On failure the three outputs keep their old values. Valid positions run from 0 to the screen
// size minus one, so x = 1920 is refused on a screen 1920 wide.
bool CCanvasWnd::PickColorAtCursor(Color& color, int& x, int& y) {
    const Point p = frame->GetCursorPos();
    const Size screen = frame->ScreenSize();
    if (p.x < 0 || p.y < 0 || p.x >= screen.cx || p.y >= screen.cy) return false;
    const Color c = ClientDC().GetPixel(p);
    if (c == compat::gdi::CLR_INVALID) return false;
    color = c;
    x = p.x;
    y = p.y;
    return true;
}

// `capture_` also tells LButtonUp that a press began the shape, so a release without one adds no
// record.
void CCanvasWnd::Capture() {
    capture_ = true;
    frame->SetCapture(true);
}

void CCanvasWnd::Release() {
    capture_ = false;
    frame->SetCapture(false);
}

// The point is the stamp's top left corner: a stamp at (100, 50) fills {100, 50, 115, 60}. The
// caller must have filled the slot already, because Raise counts it here.
void CCanvasWnd::StampBrush(Point at) {
    ClientDC().FillRect({at.x, at.y, at.x + 15, at.y + 10}, brush.color);
    Raise();
    frame->ViewChanged();
}

// R2_NOT inverts the pixels under the band, so drawing the same band again restores them: 0x0000FF
// turns to 0xFFFF00 and back. Erasing therefore needs exactly the points, tool and pen the band
// was drawn with. The mix mode and the brush are put back at the end but the pen is not, so
// drawing code selects its own pen each time.
void CCanvasWnd::DrawBand(Point from, Point to) {
    DeviceContext& dc = ClientDC();
    const int saved = dc.SetROP2(compat::gdi::R2_NOT);
    const compat::gdi::Brush oldBrush = dc.SelectBrush(nullBrush);
    const Rect box = Normalized(from.x, from.y, to.x, to.y);
    switch (tool) {
    case cmd::kLine:
    case cmd::kArrow:
    case cmd::kPolyline:
        dc.SelectPen(pen);
        dc.MoveTo(from);
        dc.LineTo(to);
        break;
    case cmd::kRectangle:
        dc.SelectPen(pen);
        dc.Rectangle(box);
        break;
    case cmd::kRoundRect:
        dc.SelectPen(kDefaultPen);
        dc.RoundRect(box, cornerSize, cornerSize);
        break;
    case cmd::kEllipse:
        dc.SelectPen(pen);
        dc.Ellipse(box);
        break;
    case cmd::kText:
    case cmd::kFlashRect:
        dc.SelectPen(kDefaultPen);
        dc.Rectangle(box);
        break;
    case cmd::kFlashBlock:
        dc.SelectPen(kDefaultPen);
        dc.MoveTo(from);
        dc.LineTo(to);
        break;
    default:
        break;
    }
    dc.SelectBrush(oldBrush);
    dc.SetROP2(saved);
    frame->ViewChanged();
}

// ---- Input ----

void CCanvasWnd::OnLButtonDown(unsigned flags, Point point) {
    // The arguments are captured by value, since the work may wait behind a paused step and run
    // after this call has returned.
    Work().Run([=, this] { LButtonDown(flags, point); });
}
void CCanvasWnd::OnMouseMove(unsigned flags, Point point) {
    Work().Run([=, this] { MouseMove(flags, point); });
}
void CCanvasWnd::OnLButtonUp(unsigned flags, Point point) {
    Work().Run([=, this] { LButtonUp(flags, point); });
}
void CCanvasWnd::OnLButtonDblClk(unsigned flags, Point point) {
    Work().Run([=, this] { LButtonDblClk(flags, point); });
}
void CCanvasWnd::OnRButtonUp(unsigned flags, Point point) {
    Work().Run([=, this] { RButtonUp(flags, point); });
}

// Writes to the slot at `count` without counting it; the record becomes part of the drawing only
// at Raise. Line, arrow, rectangle, round rectangle and ellipse keep their start in bx, by until
// the release sets the end in ax, ay.
void CCanvasWnd::LButtonDown(unsigned, Point point) {
    if (playbackDlg || count >= kDrawingLimit) return;
    if (tool != cmd::kColorPick && tool != cmd::kPointer) frame->HideToolBars();
    DrawRecord& slot = Slot();
    DeviceContext& dc = ClientDC();
    switch (tool) {
    case cmd::kColorPick: {
        Color color = 0;
        int x = 0, y = 0;
        if (PickColorAtCursor(color, x, y)) {
            Current().fgColor = color;
            if (paletteBar) {
                paletteBar->fg = color;
                paletteBar->Repaint();
            }
            ApplyAndRecord(Apply::Pen);
        }
        break;
    }
    case cmd::kLine:
    case cmd::kArrow:
    case cmd::kRectangle:
    case cmd::kRoundRect:
    case cmd::kEllipse:
        slot.bx = point.x;
        slot.by = point.y;
        dragLast = point;
        Capture();
        break;
    case cmd::kPolyline: {
        // The band from the last vertex goes first; the segment is drawn where it was.
        if (polyVertexCount > 0) DrawBand(polyPrev, dragLast);
        Point start = point;
        if (polyVertexCount > 0)
            start = count > 0 ? Point{Records()[count - 1].ax, Records()[count - 1].ay} : polyPrev;
        slot.bx = start.x;
        slot.by = start.y;
        slot.ax = point.x;
        slot.ay = point.y;
        polyPrev = point;
        dragLast = point;
        // The segment is complete at the press, kind and both ends included. The release only
        // counts it, and the next press reads its start from that record's ax, ay.
        ++polyVertexCount;
        Capture();
        dc.SelectPen(pen);
        dc.MoveTo(start);
        dc.LineTo(point);
        slot.kind = kind::kPolylineSegment;
        frame->ViewChanged();
        break;
    }
    case cmd::kFlashBlock:
    case cmd::kFlashRect:
        FlashDown(point);
        break;
    case cmd::kPen:
        // Only the start is stored here. Pen records are made by the moves, so a click without a
        // move leaves none.
        slot.bx = point.x;
        slot.by = point.y;
        break;
    case cmd::kAreaBrush:
        slot.kind = kind::kBrushStamp;
        slot.ax = point.x;
        slot.ay = point.y;
        StampBrush(point);
        break;
    case cmd::kFloodFill:
        slot.kind = kind::kFloodFill;
        slot.ax = point.x;
        slot.ay = point.y;
        FloodFillAt(point);
        Raise();
        frame->ViewChanged();
        CommitPicture();
        break;
    case cmd::kText:
        anchor = point;
        dragLast = point;
        Capture();
        // Left and top hold the raw press point until FinishTextDrag puts the corners in order.
        dragRect.left = point.x;
        dragRect.top = point.y;
        break;
    default:
        break;
    }
}

void CCanvasWnd::MouseMove(unsigned flags, Point point) {
    SetToolCursor();
    if (playbackDlg || count >= kDrawingLimit) return;
    // Moves with Control or Shift held draw nothing and leave `dragLast` alone, so the next plain
    // move still erases the band that is really on the picture.
    if (flags & (MK_CONTROL | MK_SHIFT)) return;
    const unsigned buttons = flags & kButtons;
    if (buttons == MK_RBUTTON) return;
    DeviceContext& dc = ClientDC();
    DrawRecord& slot = Slot();
    // Erases the band at its old end, draws it at the new one and remembers that end for the next
    // erase.
    auto band = [&](Point from) {
        DrawBand(from, dragLast);
        DrawBand(from, point);
        dragLast = point;
    };
    switch (tool) {
    case cmd::kAreaBrush:
        slot.kind = kind::kBrushStamp;
        slot.ax = point.x;
        slot.ay = point.y;
        if (buttons == MK_LBUTTON) StampBrush(point);
        break;
    case cmd::kPen:
        if (buttons != 0) {
            slot.kind = kind::kPenStroke;
            slot.ax = point.x;
            slot.ay = point.y;
            dc.SelectPen(pen);
            dc.MoveTo({slot.bx, slot.by});
            dc.LineTo(point);
            Raise();
            // Raise has moved on to the next slot while `slot` still refers to the finished
            // stroke, so Slot() is called again to store the next start. A press at (10, 10) with
            // moves to (12, 10) and (15, 11) records (10, 10)-(12, 10) and (12, 10)-(15, 11).
            Slot().bx = point.x;
            Slot().by = point.y;
            frame->ViewChanged();
        }
        break;
    case cmd::kLine:
    case cmd::kArrow:
    case cmd::kRectangle:
    case cmd::kRoundRect:
    case cmd::kEllipse:
        if (buttons != 0) band({slot.bx, slot.by});
        break;
    case cmd::kPolyline:
        // No button is needed here: between clicks the band follows the mouse from the last
        // vertex.
        if (polyVertexCount > 0) band(polyPrev);
        break;
    case cmd::kText:
        if (buttons != 0) band(anchor);
        break;
    case cmd::kFlashBlock:
    case cmd::kFlashRect:
        FlashMove(flags, point);
        break;
    default:
        break;
    }
}

void CCanvasWnd::LButtonUp(unsigned, Point point) {
    if (playbackDlg || count >= kDrawingLimit) return;
    if (tool == cmd::kText) {
        FinishTextDrag(point);
        return;
    }
    if (tool == cmd::kMagnifier) {
        MagnifierUp(point);
        return;
    }
    DrawRecord& slot = Slot();
    const bool shape = tool == cmd::kLine || tool == cmd::kArrow || tool == cmd::kPolyline ||
                       tool == cmd::kRectangle || tool == cmd::kRoundRect || tool == cmd::kEllipse;
    if (shape && capture_) {
        Release();
        // The rubber band goes before the shape is drawn, so the picture holds what a replay draws.
        if (tool != cmd::kPolyline) DrawBand({slot.bx, slot.by}, dragLast);
        DeviceContext& dc = ClientDC();
        switch (tool) {
        case cmd::kLine:
            slot.ax = point.x;
            slot.ay = point.y;
            slot.kind = kind::kLine;
            dc.SelectPen(pen);
            dc.MoveTo({slot.bx, slot.by});
            dc.LineTo(point);
            break;
        case cmd::kArrow:
            slot.ax = point.x;
            slot.ay = point.y;
            slot.kind = kind::kArrow;
            DrawArrow(slot.bx, slot.by, slot.ax, slot.ay, Current().penStyle, Current().penWidth, 10,
                      Current().fgColor);
            break;
        case cmd::kRectangle:
        case cmd::kRoundRect:
        case cmd::kEllipse:
            slot.kind = tool == cmd::kRectangle   ? kind::kRectangle
                        : tool == cmd::kRoundRect ? kind::kRoundRect
                                                  : kind::kEllipse;
            // The record painters read their corners from the slot by index, so the end point must
            // be stored before they are called.
            slot.ax = point.x;
            slot.ay = point.y;
            if (tool == cmd::kEllipse)
                DrawEllipseRecord(count);
            else
                DrawRectRecord(count, tool == cmd::kRoundRect);
            break;
        default:
            break;
        }
        // Counting comes after the drawing, because the painters above use `count` as the index of
        // the shape's own slot.
        Raise();
        frame->ViewChanged();
    }
    if (tool == cmd::kFlashBlock || tool == cmd::kFlashRect || markMode) FlashUp(point);
    // This relies on the order of the tool ids: those below kPointer are committed at each
    // release. A pen drag thus makes many records but is copied to the working picture once, at
    // its end.
    if (tool < cmd::kPointer) CommitPicture();
}

void CCanvasWnd::LButtonDblClk(unsigned, Point) {
    if (playbackDlg) return;
    if (tool == cmd::kFlashBlock || tool == cmd::kFlashRect) FlashDoubleClick();
    // Ends the chain: the next press starts at its own point and not at the last segment's end.
    if (tool == cmd::kPolyline) polyVertexCount = 0;
}

void CCanvasWnd::RButtonUp(unsigned, Point) {
    if (playbackDlg) return;
    if (tool == cmd::kMagnifier) MagnifierRightButton();
    if (tool == cmd::kFlashBlock || tool == cmd::kFlashRect || markMode) FlashRightButton();
    if (tool == cmd::kText) {
        // The bars are toggled in the callback, after the text has been drawn, because CommitText
        // finishes its work only after a pause.
        CommitText([this] { frame->ToggleToolBars(); });
        return;
    }
    frame->ToggleToolBars();
}

// ---- The text box ----

void CCanvasWnd::CommitText(std::function<void()> then) {
    std::u16string typed = textBox->GetText();
    textBox->HideCaret();
    while (!typed.empty() && (typed.back() == u' ' || typed.back() == u'\t' || typed.back() == u'\r' ||
                              typed.back() == u'\n' || typed.back() == u'\v' || typed.back() == u'\f'))
        typed.pop_back();
    textBox->SetText(u"");
    textBox->Show(false);
    compat::ui::KillTimer(window_, kTextBoxTimer);
    Work().Pause(500, [this, typed, then = std::move(then)] {
        Invalidate();
        Update();
        // A text that no record can take any more is dropped with its string, so that the strings stay
        // paired with their records.
        if (!typed.empty() && count < kDrawingLimit) {
            DrawRecord& slot = Slot();
            const Rect box = textBox->WindowRect();
            slot.kind = kind::kText;
            slot.ax = box.left;
            slot.ay = box.top;
            slot.bx = box.right;
            slot.by = box.bottom;
            const std::string bytes = ToCodePage(typed);
            // `texts` holds one string for each text or font record, in record order. With two
            // such records before this slot the new string goes in at index 2; the clamp to the
            // size keeps the insert position valid when fewer strings are stored.
            const std::size_t at = std::min(StringsBefore(count), texts.size());
            texts.insert(texts.begin() + static_cast<std::ptrdiff_t>(at), bytes);
            DrawTextRecord(count, bytes);
            Raise();
            CommitPicture();
        }
        if (then) then();
    });
}

void CCanvasWnd::FinishTextDrag(Point point) {
    Release();
    // The text typed in the previous box is drawn at its old place before the box moves to the new
    // rectangle. Both sides must exceed 10, so a plain click just commits the old text and opens
    // no box.
    CommitText([this, point] {
        dragRect = Normalized(dragRect.left, dragRect.top, point.x, point.y);
        if (dragRect.Width() > 10 && dragRect.Height() > 10) {
            textBox->Move(dragRect);
            textBox->Show(true);
            textBox->SetFocus();
            std::weak_ptr<bool> alive = alive_;
            compat::ui::SetTimer(window_, kTextBoxTimer, 1000,
                                 [this, alive](compat::ui::WindowHandle, std::uintptr_t) {
                                     if (!alive.expired()) Work().Tick([this] { TextBoxTimer(); });
                                 });
        }
    });
}

// Lets the box grow with its text but never shrinks it. Three lines at font height 20 need 3 * (20
// + 5) = 75: a box 60 high becomes 75, one 80 high stays. The 64-bit product and the bound of 1 <<
// 20 keep the narrowing to int in range.
void CCanvasWnd::TextBoxTimer() {
    const std::int64_t limit = static_cast<std::int64_t>(textBox->LineCount()) * (logFont.lfHeight + 5);
    Rect box = textBox->WindowRect();
    if (box.Height() <= limit && limit < (1 << 20)) {
        box.bottom = box.top + static_cast<int>(limit);
        textBox->Move(box);
    }
}

// ---- Commands ----

namespace {

// The commands the canvas runs besides its tools, each with its handler: the one list both the routing and
// the dispatch read.
struct CanvasCommand {
    int id;
    void (CCanvasWnd::*run)();
};

constexpr CanvasCommand kCanvasCommands[] = {
    {cmd::kScreenMode, &CCanvasWnd::OnScreenMode},
    {cmd::kTransparent, &CCanvasWnd::OnTransparent},
    {cmd::kStartItem, &CCanvasWnd::OnStartItem},
    {cmd::kTemporaryExit, &CCanvasWnd::OnTemporaryExit},
    {cmd::kUndo, &CCanvasWnd::OnUndo},
    {cmd::kRedo, &CCanvasWnd::OnRedo},
    {cmd::kClearAll, &CCanvasWnd::OnClearAll},
    {cmd::kReplay, &CCanvasWnd::OnReplay},
    {cmd::kSaveRecords, &CCanvasWnd::OnSaveRecords},
    {cmd::kOpenRecords, &CCanvasWnd::OnOpenRecords},
    {cmd::kSavePicture, &CCanvasWnd::OnSavePicture},
    {cmd::kLoadPicture, &CCanvasWnd::OnLoadPicture},
    {cmd::kBold, &CCanvasWnd::OnBold},
    {cmd::kItalic, &CCanvasWnd::OnItalic},
    {cmd::kUnderline, &CCanvasWnd::OnUnderline},
};

const CanvasCommand* FindCanvasCommand(int id) {
    for (const CanvasCommand& c : kCanvasCommands)
        if (c.id == id) return &c;
    return nullptr;
}

} // namespace

// Whether the id is handled is decided at once, but the command itself may still be waiting in the
// queue when true is returned.
bool CCanvasWnd::OnCommand(int id) {
    if (!FindCanvasCommand(id) && (id < cmd::kFirstTool || id > cmd::kLastTool)) return false;
    Work().Run([this, id] { Command(id); });
    return true;
}

// Expects an id that OnCommand has let through: whatever is not in the table is taken for a tool.
void CCanvasWnd::Command(int id) {
    if (const CanvasCommand* c = FindCanvasCommand(id))
        (this->*c->run)();
    else
        OnTool(id);
}

std::optional<CCanvasWnd::CommandState> CCanvasWnd::OnUpdateCommand(int id) const {
    if (id >= cmd::kFirstTool && id <= cmd::kLastTool) return CommandState{true, id == tool};
    switch (id) {
    case cmd::kTransparent:
        return CommandState{true, transparentText};
    case cmd::kStartItem:
        return CommandState{true, startChecked};
    case cmd::kUndo:
    case cmd::kClearAll:
    case cmd::kReplay:
        return CommandState{count > 0, false};
    case cmd::kRedo:
        // A filled slot at `count` is a record that can be brought back. The bound is tested first
        // to keep the index inside the record array.
        return CommandState{count < kRecordSlots && Records()[count].kind != kind::kEmpty, false};
    case cmd::kBold:
        return CommandState{true, bold};
    case cmd::kItalic:
        return CommandState{true, italic};
    case cmd::kUnderline:
        return CommandState{true, underline};
    case cmd::kTemporaryExit:
        return CommandState{frame->HotKeyRegistered(), false};
    default:
        return std::nullopt;
    }
}

void CCanvasWnd::OnTool(int id) {
    if (id == tool) return;
    FinishPendingAction();
    if (id >= cmd::kPen && id <= cmd::kEllipse) {
        if (paletteBar) paletteBar->Repaint();
    } else if (id == cmd::kText) {
        frame->ShowFontBar(true);
    } else if (id == cmd::kMagnifier) {
        frame->HideToolBars();
        // The view is brought up to date and snapshotted while `tool` is still the old one; with
        // the magnifier set, a repaint would show `zoomView` instead.
        Update();
        zoomLevel = 0;
        SnapshotView();
    } else if (id == cmd::kFlashMark) {
        tool = id;
        markMode = true;
        return;
    }
    tool = id;
}

void CCanvasWnd::OnTransparent() {
    transparentText = !transparentText;
    // The switch is a record of its own. When the list is full the flag still changes, but nothing
    // is recorded.
    if (count < kDrawingLimit) {
        Slot().kind = transparentText ? kind::kTransparentOn : kind::kTransparentOff;
        Raise();
    }
}

void CCanvasWnd::OnStartItem() {
    startChecked = !startChecked;
}

void CCanvasWnd::OnScreenMode() {
    unsigned keep = count;
    if (count > 0) {
        const int answer = ShowMessage(text::kScreenModeQuestion, text::kScreenModeCaption,
                                       compat::ui::MB_YESNO | compat::ui::MB_ICONQUESTION);
        if (answer == compat::ui::IDYES) {
            keep = 0;
            texts.clear();
        } else {
            startChecked = false;
        }
    }
    // `count` stays 0 until the new background is committed, so that repaints take the mode's
    // picture and not the old working one. Modes run 0, 1, 2, 3 and back to 0. Only mode 3 draws
    // the kept records again; in the others they count once more at the end without being drawn.
    count = 0;
    frame->HideToolBars();
    screenMode = (screenMode + 1) % 4;
    if (screenMode == 3) {
        workPicture = firstPicture;
        Invalidate();
        Update();
        ReplayRecords(0, keep, false);
    } else {
        FinishPendingAction();
        Invalidate();
        Update();
    }
    CommitPicture();
    frame->ToggleToolBars();
    count = keep;
}

void CCanvasWnd::OnTemporaryExit() {
    // Without the hot key there is no way back to a hidden frame: the command stays off then.
    if (!frame->HotKeyRegistered()) return;
    // Yes minimizes and hides the frame with the drawing untouched. No ends the pending action and
    // asks for a new capture when the hot key brings the frame back. Cancel changes nothing.
    const int answer =
        ShowMessage(text::kTemporaryExitQuestion, text::kTemporaryExitCaption, compat::ui::MB_YESNOCANCEL);
    if (answer == compat::ui::IDYES) {
        frame->MinimizeFrame();
        frame->HideFrame();
    } else if (answer == compat::ui::IDNO) {
        FinishPendingAction();
        Invalidate();
        frame->SetRecaptureOnHotKey();
        frame->HideFrame();
        frame->HideToolBars();
        frame->ShowFontBar(false);
    }
}

// ---- Font boxes ----

void CCanvasWnd::OnFaceChange(const std::u16string& face) {
    Work().Run([this, face] {
        Current().faceName = ToCodePage(face);
        SetFaceName(logFont, Current().faceName);
        ApplyAndRecord(Apply::Font);
    });
}

void CCanvasWnd::OnSizeChange(int entry) {
    Work().Run([this, entry] {
        // A height of zero or less leaves the font as it was and records nothing.
        const int height = FontSizeHeight(entry);
        if (height <= 0) return;
        logFont.lfHeight = height;
        // Integer division rounds down: height 36 gives width 16, and height 20 gives 8.
        logFont.lfWidth = height * 4 / 9;
        ApplyAndRecord(Apply::Font);
    });
}

void CCanvasWnd::OnBold() {
    bold = !bold;
    // 700 is the bold weight, and 0 leaves the weight to the font's default. As with the other
    // style toggles, `logFont` is changed before ApplyAndRecord is called.
    logFont.lfWeight = bold ? 700 : 0;
    ApplyAndRecord(Apply::Font);
}

void CCanvasWnd::OnItalic() {
    italic = !italic;
    logFont.lfItalic = italic ? 1 : 0;
    ApplyAndRecord(Apply::Font);
}

void CCanvasWnd::OnUnderline() {
    underline = !underline;
    logFont.lfUnderline = underline ? 1 : 0;
    ApplyAndRecord(Apply::Font);
}

} // namespace slatepen
