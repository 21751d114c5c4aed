// Drawing records: applying and recording state changes, the drawing state, replay and the shape painters,
// undo, redo, clearing and the replay command.
#include <algorithm>
#include <cmath>

#include "compat/ui/MessageBox.h"
#include "compat/ui/Timers.h"
#include "slatepen/Canvas.h"
#include "slatepen/Commands.h"
#include "slatepen/Playback.h"

namespace slatepen {

using compat::gdi::DeviceContext;

namespace {

// Coordinates from a file can be anything: drawing keeps them within a range the rasteriser handles, far
// beyond any screen.
constexpr std::int64_t kCoordinateLimit = std::int64_t{1} << 20;

// Takes 64 bits so that callers can add offsets before the value is narrowed: 3000000 comes back
// as 1048576, and small values pass unchanged.
int Coord(std::int64_t v) {
    return static_cast<int>(std::clamp(v, -kCoordinateLimit, kCoordinateLimit));
}

// Puts the corners in order, since a shape can be recorded in any direction: (50, 40) to (10, 20)
// becomes the box 10, 20, 50, 40.
Rect Box(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b) {
    return {Coord(std::min(l, r)), Coord(std::min(t, b)), Coord(std::max(l, r)), Coord(std::max(t, b))};
}

// The number of times `step` can be taken from `length` before the rest is 0 or less, less one.
std::int64_t StepsLessOne(std::int64_t length, std::int64_t step) {
    // A step of 0 would divide by zero below, and a font from a file can have such a height or
    // width.
    if (length <= 0 || step <= 0) return 0;
    // Rounds the quotient up, then takes one off: 100 by 30 gives 4 - 1 = 3, and 90 by 30 gives 3
    // - 1 = 2.
    return (length + step - 1) / step - 1;
}

} // namespace

// Strings lie in texts in the order of the records that take one, so this count is also the
// position in texts of the string that belongs to the record at index.
std::size_t CCanvasWnd::StringsBefore(unsigned index) const {
    std::size_t n = 0;
    for (unsigned i = 0; i < index && i < kRecordSlots; ++i)
        if (TakesString(Records()[i].kind)) ++n;
    return n;
}

// Puts a changed setting into effect and records it for replay. Successive changes of the same
// kind share one record: three pen changes in a row leave just the last. At the drawing limit the
// call returns before anything is applied.
void CCanvasWnd::ApplyAndRecord(Apply what) {
    if (count > kDrawingLimit - 1) return;
    DrawState& s = Current();
    // Indexed by the value of Apply, so the order here has to match that enumeration, with Pen at
    // 1.
    const char kinds[] = {0, kind::kPen, kind::kBrush, kind::kFillMode, kind::kFont};
    const char k = kinds[static_cast<int>(what)];
    // The test for count comes first because with no records there is no slot before the current
    // one to look at.
    const bool merge = count > 0 && Records()[count - 1].kind == k;
    DrawRecord& r = merge ? Records()[count - 1] : Slot();
    const unsigned index = merge ? count - 1 : count;
    r.kind = k;
    switch (what) {
    case Apply::Pen:
        pen = MakePen(s.penStyle, s.penWidth, s.fgColor);
        // DrawOne reads these fields back in the same roles, here and in the cases below; a change
        // of layout has to be made in both places.
        r.bx = s.penStyle;
        r.by = s.penWidth;
        r.value = s.fgColor;
        textBox->SetTextColor(s.fgColor);
        break;
    case Apply::Brush:
        brush = {compat::gdi::BrushStyle::Solid, s.bgColor, 0};
        r.value = s.bgColor;
        textBox->SetBackColor(s.bgColor);
        break;
    case Apply::Fill:
        r.bx = s.outlineOn;
        r.by = s.fillOn;
        break;
    case Apply::Font: {
        font = compat::gdi::CreateFont(ToGdiFont(logFont));
        // The record keeps the face the font is drawn with (the one chosen last, or the default face before a
        // choice and after a replay reset it), so that a replay draws in the same font. Its string goes where
        // it belongs: in place of the merged record's string.
        const std::size_t at = StringsBefore(index);
        // Position at holds the merged record's old string. With two string records before it,
        // texts[2] is erased and the new face goes in at 2, so later pairing stays intact.
        if (merge && at < texts.size()) texts.erase(texts.begin() + static_cast<std::ptrdiff_t>(at));
        // The smaller of the two keeps the iterator within the list when texts holds fewer strings
        // than the records call for.
        texts.insert(texts.begin() + static_cast<std::ptrdiff_t>(std::min(at, texts.size())),
                     logFont.lfFaceName);
        r.bx = logFont.lfHeight;
        r.by = logFont.lfWeight;
        r.ax = logFont.lfUnderline;
        r.ay = logFont.lfItalic;
        textBox->SetFont(logFont);
        break;
    }
    }
    // Merging rewrites the last record in place, so the number of records stays as it is.
    if (!merge) Raise();
}

// The state a drawing starts from, as at the program's start: a replay from the first record draws each
// record with the state the records before it set, so the pen's style and width start over too (a later
// dashed pen would otherwise dash an earlier solid arrow).
void CCanvasWnd::ResetDrawState() {
    DrawState& s = Current();
    pen = MakePen(0, 2, 0);
    brush = {compat::gdi::BrushStyle::Solid, 0xFFFFFF, 0};
    logFont = DefaultLogFont();
    font = compat::gdi::CreateFont(ToGdiFont(logFont));
    s.penStyle = 0;
    s.penWidth = 2;
    s.fgColor = 0;
    s.fillOn = 1;
    s.outlineOn = 1;
    s.bgColor = 0xFFFFFF;
    // DrawOne takes strings one after another from this position. It has to start at 0 together
    // with record 0, or texts and fonts would be paired with the wrong strings.
    replayTextPos = 0;
    transparentText = false;
}

// There is a single saved copy, so a second call overwrites the first. The transparent flag is
// cleared and is not part of what RestoreDrawState brings back.
void CCanvasWnd::SaveDrawState() {
    transparentText = false;
    Saved() = Current();
    savedLogFont = logFont;
}

// Just the settings were saved; the pen, brush and font are built again from them so that they
// agree with the restored values.
void CCanvasWnd::RestoreDrawState() {
    const DrawState& s = Current() = Saved();
    logFont = savedLogFont;
    pen = MakePen(s.penStyle, s.penWidth, s.fgColor);
    brush = {compat::gdi::BrushStyle::Solid, s.bgColor, 0};
    font = compat::gdi::CreateFont(ToGdiFont(logFont));
}

// Starting at 0 resets the state, while a later start carries on with the current state and string
// position, which is how OnRedo adds a single record. The callback runs after the last record,
// which may be after this call has returned.
void CCanvasWnd::ReplayRecords(unsigned from, unsigned to, bool animate, std::function<void()> done) {
    if (from == 0) ResetDrawState();
    ReplayFrom(from, std::min<unsigned>(to, kRecordSlots), animate, std::move(done));
}

// The tool itself is switched, not just the cursor image, and the replay does not switch it back.
void CCanvasWnd::AnimateTo(int toolId, Point at) {
    tool = toolId;
    SetToolCursor();
    frame->SetCursorPos(at);
}

// The animation moves the cursor to the shape and pauses there; the pauses are steps of the canvas's work,
// so the loop carries on with the next record once they have passed.
void CCanvasWnd::ReplayFrom(unsigned i, unsigned to, bool animate, std::function<void()> done) {
    for (; i < to; ++i) {
        // A copy, because the steps queued below run after this loop has returned; they capture
        // the points by value.
        const DrawRecord r = Records()[i];
        const Point a{r.ax, r.ay}, b{r.bx, r.by};
        if (animate) {
            int shapeTool = 0;
            switch (r.kind) {
            // Freehand strokes and brush stamps move the cursor but do not pause: they leave the
            // switch with shapeTool at 0 and are drawn at once below.
            case kind::kPenStroke:
                AnimateTo(cmd::kPen, a);
                break;
            case kind::kBrushStamp:
                AnimateTo(cmd::kAreaBrush, a);
                break;
            case kind::kLine:
                shapeTool = cmd::kLine;
                break;
            case kind::kPolylineSegment:
                shapeTool = cmd::kPolyline;
                break;
            case kind::kArrow:
                shapeTool = cmd::kArrow;
                break;
            case kind::kRectangle:
                shapeTool = cmd::kRectangle;
                break;
            case kind::kRoundRect:
                shapeTool = cmd::kRoundRect;
                break;
            case kind::kEllipse:
                shapeTool = cmd::kEllipse;
                break;
            case kind::kFloodFill:
            case kind::kText: {
                AnimateTo(r.kind == kind::kFloodFill ? cmd::kFloodFill : cmd::kText, a);
                // The rest of the replay is carried by this step: it draws record i and restarts
                // the loop at i + 1. DrawOne reads the record again at that time, so the records
                // must stay unchanged while the replay runs.
                Work().Pause(animationPause, [=, this] {
                    DrawOne(i);
                    ReplayFrom(i + 1, to, animate, done);
                });
                return;
            }
            // Records that only change the state show no cursor movement and are applied without a
            // pause.
            default:
                break;
            }
            if (shapeTool != 0) {
                // For these shapes (bx, by) is the starting point and (ax, ay) the end. The cursor
                // waits at the start, the shape is drawn, and the cursor then rests at the end for
                // half as long: with a pause of 400, 400 and then 200.
                AnimateTo(shapeTool, b);
                Work().Pause(animationPause, [=, this] {
                    DrawOne(i);
                    frame->SetCursorPos(a);
                    Work().Pause(animationPause / 2, [=, this] { ReplayFrom(i + 1, to, animate, done); });
                });
                return;
            }
        }
        DrawOne(i);
    }
    // Reached once per replay, because a pass that queues a pause returns earlier. An empty range
    // comes straight here and still calls done.
    frame->ViewChanged();
    if (done) done();
}

// Draws one record, or applies it if it is a state change. Records have to be passed in order, as
// shapes use the pen, brush and font left by those before them and string records move
// replayTextPos on.
void CCanvasWnd::DrawOne(unsigned i) {
    DrawRecord& r = Records()[i];
    DrawState& s = Current();
    DeviceContext& dc = ClientDC();
    dc.SetROP2(compat::gdi::R2_COPYPEN);
    switch (r.kind) {
    case kind::kPenStroke:
    case kind::kLine:
    case kind::kPolylineSegment:
        dc.SelectPen(pen);
        dc.MoveTo({Coord(r.bx), Coord(r.by)});
        dc.LineTo({Coord(r.ax), Coord(r.ay)});
        break;
    case kind::kBrushStamp:
        // Widening to 64 bits before adding keeps a coordinate near the top of the int range from
        // overflowing; Box then clamps it. The stamp takes the brush colour directly, so the fill
        // setting has no effect on it.
        dc.FillRect(Box(r.ax, r.ay, std::int64_t{r.ax} + 15, std::int64_t{r.ay} + 10), brush.color);
        break;
    case kind::kFloodFill:
        FloodFillAt({Coord(r.ax), Coord(r.ay)});
        break;
    case kind::kArrow:
        // The tail is (bx, by) and the tip (ax, ay); the head takes up 10 percent of the length.
        DrawArrow(r.bx, r.by, r.ax, r.ay, s.penStyle, s.penWidth, 10, s.fgColor);
        break;
    case kind::kRectangle:
        DrawRectRecord(i, false);
        break;
    case kind::kRoundRect:
        DrawRectRecord(i, true);
        break;
    case kind::kEllipse:
        DrawEllipseRecord(i);
        break;
    case kind::kText:
        // A text record without a string left is skipped, so a missing side file costs the texts
        // but not the other shapes.
        if (replayTextPos < texts.size()) DrawTextRecord(i, texts[replayTextPos++]);
        break;
    case kind::kFont:
        // Without its string the whole record is ignored, and the font set before it stays in use.
        if (replayTextPos < texts.size()) {
            SetFaceName(logFont, texts[replayTextPos++]);
            logFont.lfHeight = r.bx;
            logFont.lfWeight = r.by;
            // The style fields hold one byte, so just the low byte of the recorded number counts.
            logFont.lfUnderline = static_cast<std::uint8_t>(r.ax & 0xFF);
            logFont.lfItalic = static_cast<std::uint8_t>(r.ay & 0xFF);
            // The width is not recorded; it follows the height as the size box sets it.
            logFont.lfWidth = static_cast<std::int32_t>(std::int64_t{r.bx} * 4 / 9);
            font = compat::gdi::CreateFont(ToGdiFont(logFont));
        }
        break;
    case kind::kPen:
        s.penStyle = r.bx;
        s.penWidth = r.by;
        s.fgColor = r.value;
        pen = MakePen(s.penStyle, s.penWidth, s.fgColor);
        break;
    case kind::kBrush:
        s.bgColor = r.value;
        brush = {compat::gdi::BrushStyle::Solid, s.bgColor, 0};
        break;
    case kind::kFillMode:
        s.outlineOn = r.bx;
        s.fillOn = r.by;
        break;
    case kind::kTransparentOn:
        transparentText = true;
        break;
    case kind::kTransparentOff:
        transparentText = false;
        break;
    default:
        break;
    }
}

void CCanvasWnd::FloodFillAt(Point seed) {
    DeviceContext& dc = ClientDC();
    // The fill spreads over neighbouring pixels of exactly this colour, so it has to be read
    // before filling. An invalid colour means the seed lies outside the drawing surface, and
    // nothing is filled.
    const Color under = dc.GetPixel(seed);
    dc.SelectBrush(brush);
    if (under != compat::gdi::CLR_INVALID) dc.ExtFloodFill(seed, under, compat::gdi::FloodFill::Surface);
}

// Draws plain and rounded rectangles alike; the lambda below is the one place where they differ.
void CCanvasWnd::DrawRectRecord(unsigned index, bool round) {
    const DrawRecord& r = Records()[index];
    const DrawState& s = Current();
    DeviceContext& dc = ClientDC();
    const std::int64_t l = r.bx, t = r.by, rr = r.ax, b = r.ay;
    const auto draw = [&](const Rect& box) {
        if (round)
            dc.RoundRect(box, cornerSize, cornerSize);
        else
            dc.Rectangle(box);
    };
    if (transparentText && s.fillOn) {
        // The inside is inverted; no outline is drawn.
        dc.SelectPen(nullPen);
        dc.SelectBrush(brush);
        dc.SetROP2(compat::gdi::R2_NOT);
        // From (10, 10) to (110, 60) the inverted box is 13, 13, 107, 57 with the outline setting
        // on, and 9, 9, 111, 61 with it off.
        draw(s.outlineOn ? Box(l + 3, t + 3, rr - 3, b - 3) : Box(l - 1, t - 1, rr + 1, b + 1));
        // The device context is shared, so a mode left at R2_NOT would make later drawing invert
        // too.
        dc.SetROP2(compat::gdi::R2_COPYPEN);
        return;
    }
    // With both settings off, the null pen and null brush leave the picture unchanged.
    dc.SelectPen(s.outlineOn ? pen : nullPen);
    dc.SelectBrush(s.fillOn ? brush : nullBrush);
    draw(s.outlineOn ? Box(l, t, rr, b) : Box(l - 1, t - 1, rr + 1, b + 1));
}

// Follows DrawRectRecord, except that an inverted ellipse with the outline setting on keeps its
// recorded box and is not drawn inwards by 3.
void CCanvasWnd::DrawEllipseRecord(unsigned index) {
    const DrawRecord& r = Records()[index];
    const DrawState& s = Current();
    DeviceContext& dc = ClientDC();
    const std::int64_t l = r.bx, t = r.by, rr = r.ax, b = r.ay;
    const Rect box = s.outlineOn ? Box(l, t, rr, b) : Box(l - 1, t - 1, rr + 1, b + 1);
    if (transparentText && s.fillOn) {
        dc.SelectPen(nullPen);
        dc.SelectBrush(brush);
        dc.SetROP2(compat::gdi::R2_NOT);
        dc.Ellipse(box);
        dc.SetROP2(compat::gdi::R2_COPYPEN);
        return;
    }
    dc.SelectPen(s.outlineOn ? pen : nullPen);
    dc.SelectBrush(s.fillOn ? brush : nullBrush);
    dc.Ellipse(box);
}

// Draws a shaft and a filled triangle with its point at (x1, y1). The two rear corners are found
// by turning the shaft's angle by alpha to either side and going back m from the tip.
void CCanvasWnd::DrawArrow(int x0, int y0, int x1, int y1, int style, int width, int headPercent,
                           Color color) {
    const double dx = static_cast<double>(x1) - x0, dy = static_cast<double>(y1) - y0;
    const double length = std::sqrt(dx * dx + dy * dy);
    // The head's half-angle grows with the width; it stays below a right angle, where the head would have
    // no end.
    const double alpha = std::clamp(width * 0.0785, -1.5, 1.5);
    // Dividing by the cosine puts the rear edge headPercent of the length behind the tip. For
    // length 100, 10 percent and width 2, alpha is 0.157 and m about 10.12, which is 10 along the
    // shaft.
    const double m = headPercent * length * 0.01 / std::cos(alpha);
    // An arrow whose ends coincide has length 0 and stops here, before the division by length
    // below.
    if (m == 0) return;
    // The angle to the horizontal without its direction, from 0 to a right angle; corner supplies
    // the signs. The limit of 1.0 keeps a rounding error out of acos.
    const double theta = std::acos(std::min(std::fabs(dx) / length, 1.0));
    const auto corner = [&](double angle) {
        // The corners lie behind the tip, so the offset is added when the arrow points left and
        // subtracted otherwise. From (0, 0) to (100, 0) with m 10.12 they are about (90, -1.6) and
        // (90, 1.6).
        const double px = x1 < x0 ? x1 + m * std::cos(angle) : x1 - m * std::cos(angle);
        const double py = y1 < y0 ? y1 + m * std::sin(angle) : y1 - m * std::sin(angle);
        // Clamped while still a double, because converting one beyond the integer's range is
        // undefined.
        return Point{Coord(static_cast<std::int64_t>(std::clamp(px, -1e9, 1e9))),
                     Coord(static_cast<std::int64_t>(std::clamp(py, -1e9, 1e9)))};
    };
    const Point p1 = corner(theta + alpha), p2 = corner(theta - alpha);
    DeviceContext& dc = ClientDC();
    const compat::gdi::Pen arrowPen = MakePen(style, width, color);
    dc.SetROP2(compat::gdi::R2_COPYPEN);
    dc.SelectPen(arrowPen);
    dc.MoveTo({Coord(x0), Coord(y0)});
    // The shaft ends at the rear edge of the head, so a wide pen does not cover the point: from 0
    // to 250 it stops at 225.
    dc.LineTo({Coord(x1 - (std::int64_t{x1} - x0) * headPercent / 100),
               Coord(y1 - (std::int64_t{y1} - y0) * headPercent / 100)});
    dc.SelectBrush({compat::gdi::BrushStyle::Solid, color, 0});
    const Point head[] = {{Coord(x1), Coord(y1)}, p1, p2};
    dc.Polygon(head, 3);
}

// Draws the frame and background unless the text is transparent, then breaks the string into lines
// by the font's width and height. Text that does not fit in the box is left out.
void CCanvasWnd::DrawTextRecord(unsigned index, const std::string& text) {
    const DrawRecord& r = Records()[index];
    DeviceContext& dc = ClientDC();
    const std::int64_t l = std::int64_t{r.ax} - 2, t = std::int64_t{r.ay} - 2;
    const std::int64_t rr = std::int64_t{r.bx} - 2, b = std::int64_t{r.by} - 2;
    dc.SetROP2(compat::gdi::R2_COPYPEN);
    if (!transparentText) {
        dc.SelectPen(kDefaultPen);
        dc.SelectBrush(brush);
        dc.Rectangle(Box(l, t, rr, b));
    }
    dc.SelectFont(font);
    dc.SetTextColor(Current().fgColor);
    dc.SetBkMode(compat::gdi::BackgroundMode::Transparent);
    dc.SetTextAlign(compat::gdi::kAlignLeft | compat::gdi::kAlignTop);
    // With a box 200 wide and 100 high and a font 16 wide and 36 high, this gives 12 to a line and
    // 2 lines. A width or height of 0 gives 0, and no text is drawn.
    const std::int64_t perLine = StepsLessOne(rr - l, logFont.lfWidth);
    const std::int64_t lines = StepsLessOne(b - t, logFont.lfHeight);
    // Lines are cut after whole characters, so a double-byte character is never split.
    std::string_view rest = text;
    for (std::int64_t i = 0; i < lines && !rest.empty() && perLine > 0; ++i) {
        const std::size_t cut =
            WholeCharacters(rest, static_cast<std::size_t>(std::min<std::int64_t>(perLine, 1 << 30)));
        // Nothing would be taken off the rest, so further passes could make no progress.
        if (cut == 0) break;
        // Each piece is converted after the cut, because cut counts bytes of the code page string
        // and not converted characters. With ay 50 and height 36 the lines start at 49 and 85.
        dc.TextOut({Coord(r.ax), Coord(t + 1 + i * logFont.lfHeight)}, FromCodePage(rest.substr(0, cut)));
        rest.remove_prefix(cut);
    }
    frame->ViewChanged();
}

// Undoing removes the last record and draws all the others again from the start, since a shape's
// pixels cannot be taken back singly and a state change has to be reversed as well.
void CCanvasWnd::OnUndo() {
    if (tool == cmd::kText) FinishPendingAction();
    frame->HideToolBars();
    undoing = true;
    Invalidate();
    Update();
    if (tool == cmd::kText) {
        compat::ui::KillTimer(window_, kTextBoxTimer);
        frame->ShowFontBar(false);
        textBox->SetText(u"");
        textBox->Show(false);
    }
    if (count > 0) {
        // Lowered first, so that count is the index of the removed record and StringsBefore finds
        // its string. The record itself stays in its slot, where OnRedo looks for it.
        --count;
        DrawRecord& last = Records()[count];
        if (TakesString(last.kind)) {
            // Such a record goes with its string and cannot be redone.
            const std::size_t at = StringsBefore(count);
            if (at < texts.size()) texts.erase(texts.begin() + static_cast<std::ptrdiff_t>(at));
            // OnRedo takes an empty slot as nothing to redo.
            last.kind = kind::kEmpty;
        }
    }
    ReplayRecords(0, count, false);
    Update();
    CommitPicture();
    undoing = false;
    frame->ToggleToolBars();
}

void CCanvasWnd::OnRedo() {
    // The limit is tested first, so the slot at count is read just when it is below the limit.
    if (count >= kDrawingLimit || Records()[count].kind == kind::kEmpty) return;
    ReplayRecords(count, count + 1, false);
    // Raised after the replay, which needs the old count as the index of the record to draw.
    ++count;
    CommitPicture();
}

void CCanvasWnd::OnClearAll() {
    if (tool == cmd::kText) FinishPendingAction();
    const int answer = ShowMessage(text::kClearAllQuestion, text::kAppTitle, compat::ui::MB_OKCANCEL);
    if (answer != compat::ui::IDOK) return;
    // Records and strings are dropped together, as they are paired by position. Marking the slots
    // empty as well keeps OnRedo from bringing back a cleared record.
    count = 0;
    texts.clear();
    Records().MarkAllEmpty();
    Invalidate();
    Update();
    CommitPicture();
    frame->ToggleToolBars();
}

void CCanvasWnd::OnReplay() {
    // The state has to be saved before ResetDrawState overwrites it, or RestoreDrawState would
    // bring back the starting state.
    SaveDrawState();
    FinishPendingAction();
    ResetDrawState();
    playback = std::make_unique<CPlaybackDlg>(*this);
    // A plain pointer to the dialog that playback owns; it is valid only until playback is
    // replaced or reset.
    playbackDlg = playback.get();
    playbackDlg->OnInitDialog();
    frame->OpenPlayback(*playbackDlg);
    frame->HideToolBars();
    Invalidate();
    Update();
}

} // namespace slatepen
