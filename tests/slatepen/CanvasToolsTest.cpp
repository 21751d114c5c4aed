// The canvas's tools, records, undo and redo, the screen modes and the temporary exit, driven by
// synthetic mouse input.
#include <cmath>

#include "SlatepenTestSupport.h"
#include "slatepen/FontBoxes.h"

namespace slatepen::testing {
namespace {

// Drives a canvas through the calls a window would make: tools chosen as commands, mouse presses,
// moves and releases, and colour or font changes. The results are read from the record list, shown
// by Kinds() as a string with one character per record, from the work picture, which holds
// finished drawing, and from the view, which also shows bands and flashing marks. Settle() stands
// between many actions and their checks so that put-off work has run. Answers to message boxes are
// queued before the command that asks. Some tests fill the record slots and the count by hand to
// reach a state directly.
class CanvasTools : public CanvasTest {
protected:
    // The tool is chosen before the drag because the mouse input is drawn with whichever tool is
    // current.
    void Shape(int tool, Point from, Point to) {
        Tool(tool);
        Drag(from, to);
    }
};

// Two pen changes in a row share one record, so the later width joins the earlier colour: the
// record ends with colour 0x0000FF in value and width 5 in by. The brush change is of another kind
// and opens a second record, which gives "12" and not "112".
TEST_F(CanvasTools, StateChangesMergeWithTheRecordBeforeOfTheSameKind) {
    Current().fgColor = 0x0000FF;
    canvas->ApplyAndRecord(Apply::Pen);
    Current().penWidth = 5;
    canvas->ApplyAndRecord(Apply::Pen);
    Current().bgColor = 0x00FF00;
    canvas->ApplyAndRecord(Apply::Brush);
    EXPECT_EQ(Kinds(), "12");
    EXPECT_EQ(Records()[0].by, 5);
    EXPECT_EQ(Records()[0].value, 0x0000FFu);
    EXPECT_EQ(box.textColor, 0x0000FFu);
    EXPECT_EQ(box.backColor, 0x00FF00u);

    // Size and face are both font changes, so the two calls leave a single "4" in third place. Its
    // bx carries the font height, 16 for this entry, while the face goes into texts.
    canvas->OnSizeChange(18); // "12"
    canvas->OnFaceChange(u"DejaVu Serif");
    Settle();
    EXPECT_EQ(Kinds(), "124");
    EXPECT_EQ(canvas->texts, std::vector<std::string>{"DejaVu Serif"})
        << "one face string for the merged record";
    EXPECT_EQ(Records()[2].bx, 16);
    EXPECT_EQ(canvas->logFont.lfWidth, 7);
    // Entry 0 changes height and width together: 16 by 7 becomes 56 by 24.
    canvas->OnSizeChange(0); // "初号"
    Settle();
    EXPECT_EQ(canvas->logFont.lfHeight, 56);
    EXPECT_EQ(canvas->logFont.lfWidth, 24);
}

// Five moves give five records. The button goes up at (60, 25), the point the fifth move had
// already reached, and adds no sixth. In each record bx and by are the start and ax and ay the
// end, so a gap in the stroke would show as a mismatch between neighbours.
TEST_F(CanvasTools, FreehandStrokeIsOneRecordPerStepEachStartingWhereTheLastEnded) {
    Tool(cmd::kPen);
    canvas->OnLButtonDown(MK_LBUTTON, {10, 10});
    for (int i = 1; i <= 5; ++i)
        canvas->OnMouseMove(MK_LBUTTON, {10 + 10 * i, 10 + 3 * i});
    canvas->OnMouseMove(MK_RBUTTON, {200, 200}); // the right button alone draws nothing
    canvas->OnLButtonUp(0, {60, 25});
    Settle();
    ASSERT_EQ(Kinds(), "#####");
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(Records()[i].bx, Records()[i - 1].ax);
        EXPECT_EQ(Records()[i].by, Records()[i - 1].ay);
    }
    // The second move ends at (30, 16) and the third at (40, 19). Halfway between them, at x = 35,
    // the stroke is at y = 17.5, so this pixel lies on it.
    EXPECT_EQ(canvas->workPicture.GetPixel(35, 17), 0u) << "drawn in black";
}

// Three vertices give three records, because the first click already stores a segment from (20,
// 20) to itself. The others run from (20, 20) to (80, 20) and from there to (80, 80), the point of
// the double click.
TEST_F(CanvasTools, PolylineEndsAtADoubleClickAndTheNextStartsWithAZeroSegment) {
    Tool(cmd::kPolyline);
    Click({20, 20});
    canvas->OnMouseMove(0, {80, 20}); // the band follows without a button
    // The band is drawn on the view alone. If it reached the work picture, each mouse move would
    // leave a line behind.
    EXPECT_GT(Differences(canvas->view, canvas->workPicture), 0);
    Click({80, 20});
    DoubleClick({80, 80});
    EXPECT_EQ(Kinds(), "zzz");
    // A vertex count of zero is what makes the next click open a new polyline; otherwise (150,
    // 150) would be joined to (80, 80).
    EXPECT_EQ(canvas->polyVertexCount, 0);
    Click({150, 150});
    ASSERT_EQ(Kinds(), "zzzz");
    EXPECT_EQ(Records()[3].bx, Records()[3].ax) << "a new polyline starts with a segment of no length";
    EXPECT_EQ(Records()[1].bx, 20);
    EXPECT_EQ(Records()[2].bx, 80);
    EXPECT_EQ(Records()[2].by, 20);
}

// Undoing a shape lowers the count but leaves the record in its slot, and redo raises the count
// over that slot again. The pictures kept after two and after three shapes are the references for
// what redo must draw.
TEST_F(CanvasTools, UndoAndRedo) {
    Shape(cmd::kRectangle, {10, 10}, {60, 60});
    Shape(cmd::kEllipse, {80, 10}, {140, 60});
    const Bitmap two = canvas->workPicture;
    Shape(cmd::kLine, {10, 100}, {200, 120});
    const Bitmap three = canvas->workPicture;
    canvas->OnCommand(cmd::kUndo);
    canvas->OnCommand(cmd::kUndo);
    Settle();
    EXPECT_EQ(canvas->count, 1u);
    EXPECT_TRUE(canvas->OnUpdateCommand(cmd::kRedo)->enabled);
    canvas->OnCommand(cmd::kRedo);
    Settle();
    EXPECT_EQ(Differences(canvas->workPicture, two), 0) << "redo draws the undone shape again";
    // Three shapes, two undone, a new one drawn: redo brings back the third, whose slot follows it.
    canvas->OnCommand(cmd::kUndo);
    Settle();
    // At this point the count is 1, so the new rectangle overwrites the ellipse in slot 1 and the
    // count becomes 2. Slot 2 still holds the line, which is why redo stays enabled and the kinds
    // end as "@@*".
    Shape(cmd::kRectangle, {300, 200}, {350, 250});
    EXPECT_EQ(Kinds(), "@@");
    ASSERT_TRUE(canvas->OnUpdateCommand(cmd::kRedo)->enabled);
    canvas->OnCommand(cmd::kRedo);
    Settle();
    EXPECT_EQ(Kinds(), "@@*");
    EXPECT_EQ(canvas->workPicture.GetPixel(100, 110), three.GetPixel(100, 110));
}

// The font record and the two texts own one string each, in the order of the records, hence three
// strings for "4aa". Undo has to drop the last string together with its record, or later strings
// would no longer match their records. The slot is emptied as well, unlike that of an undone
// shape, so redo finds nothing there.
TEST_F(CanvasTools, UndoOfATextOrFontRecordRemovesItsStringAndCannotBeRedone) {
    Tool(cmd::kText);
    canvas->OnSizeChange(5);
    Type({20, 20, 200, 80}, u"第一");
    Type({20, 120, 200, 180}, u"第二");
    EXPECT_EQ(Kinds(), "4aa");
    EXPECT_EQ(canvas->texts.size(), 3u);
    canvas->OnCommand(cmd::kUndo);
    Settle();
    EXPECT_EQ(canvas->texts.size(), 2u);
    EXPECT_EQ(FromCodePage(canvas->texts.back()), u"第一");
    EXPECT_EQ(Records()[2].kind, kind::kEmpty);
    EXPECT_FALSE(canvas->OnUpdateCommand(cmd::kRedo)->enabled);
}

// The unfinished text has no record yet, so a single undo does two things: it discards the box
// with its text and takes back the line, bringing the count from 1 to 0.
TEST_F(CanvasTools, UndoWithTheTextToolClearsAndHidesTheBox) {
    Shape(cmd::kLine, {10, 10}, {100, 100});
    Tool(cmd::kText);
    Drag({20, 150}, {200, 220});
    ASSERT_TRUE(box.visible);
    box.text = u"unfinished";
    canvas->OnCommand(cmd::kUndo);
    Settle();
    EXPECT_FALSE(box.visible);
    EXPECT_EQ(box.text, u"");
    EXPECT_EQ(canvas->count, 0u);
}

TEST_F(CanvasTools, TextBoxOpensOnlyForADragOfMoreThanTenPixelsAndBlankTextsLeaveNoRecord) {
    Tool(cmd::kText);
    EXPECT_TRUE(host.fontBarShown);
    // From x = 20 to x = 30 is exactly 10 pixels, and the limit itself does not count as more than
    // ten. The height of 60 does not make up for it.
    Drag({20, 20}, {30, 80});
    EXPECT_FALSE(box.visible) << "10 pixels wide";
    Drag({20, 20}, {80, 80});
    EXPECT_TRUE(box.visible);
    EXPECT_EQ(box.rect, (Rect{20, 20, 80, 80}));
    // Spaces and line ends alone count as blank. The right button closes the box, and that is the
    // moment when a text would otherwise become a record.
    box.text = u"   \r\n ";
    canvas->OnRButtonUp(0, {0, 0});
    Settle();
    EXPECT_EQ(canvas->count, 0u);
    EXPECT_FALSE(box.visible);
    // The box grows with its lines, never shrinks.
    Drag({20, 20}, {200, 40});
    // The text is assigned straight to the box, so the new size is looked for only after the loop
    // has run for a second. Three lines of 21 + 5 = 26 pixels need 78, more than the 20 pixels
    // that were dragged.
    box.text = u"one\rtwo\rthree";
    compat::ui::RunLoopFor(1000);
    EXPECT_EQ(box.rect.Height(), 3 * (21 + 5));
}

// The cut is made in bytes, while each of these characters takes two. Nine bytes would end in the
// middle of the fifth character, so the line stops after 8 bytes and the remaining 4 of the 12 go
// to the second line.
TEST_F(CanvasTools, TextLinesAreCutAfterWholeCharacters) {
    // A box of 10 widths of 9 pixels holds 9 bytes a line; "一二三四五" is 10 bytes in GBK.
    Records()[0] = {kind::kText, {0, 0, 0}, 102, 102, 102 + 90, 102 + 2 * 21 + 1, 0};
    canvas->count = 1;
    const std::string text = ToCodePage(u"一二三四五六");
    ASSERT_EQ(text.size(), 12u);
    canvas->transparentText = true;
    canvas->DrawTextRecord(0, text);
    // Two lines of 21 pixels: 8 bytes (four characters) on each, no half character.
    Bitmap expected(kWidth, kHeight);
    // What DrawTextRecord drew is set aside here, and the same two lines are then drawn by hand on
    // a fresh canvas. The bitmap named expected therefore holds the tested result and the view the
    // reference; the comparison works the same in either direction.
    expected = canvas->view;
    MakeCanvas();
    Records()[0] = {kind::kText, {0, 0, 0}, 102, 102, 102 + 90, 102 + 2 * 21 + 1, 0};
    canvas->count = 1;
    canvas->transparentText = true;
    compat::gdi::DeviceContext& dc = canvas->ClientDC();
    dc.SelectFont(canvas->font);
    dc.SetTextColor(0);
    dc.SetBkMode(compat::gdi::BackgroundMode::Transparent);
    // The first line sits at y = 101, one above the record's 102, and the second 21 pixels lower
    // at 122.
    dc.TextOut({102, 101}, u"一二三四");
    dc.TextOut({102, 122}, u"五六");
    EXPECT_EQ(Differences(canvas->view, expected), 0);
}

// Pen and brush get different colours so that a fill with the wrong one would show. The pixel at
// the click and a second one at (299, 89) prove that the fill spreads through the block.
TEST_F(CanvasTools, FloodFillPaintsTheBackgroundColourLiveAsItsReplayDoes) {
    Current().bgColor = 0x00FF00;
    canvas->ApplyAndRecord(Apply::Brush);
    Current().fgColor = 0x0000FF;
    canvas->ApplyAndRecord(Apply::Pen);
    Tool(cmd::kFloodFill);
    Click({kWidth / 2 + 30, 60}); // the yellow block of the desktop
    EXPECT_EQ(canvas->workPicture.GetPixel(kWidth / 2 + 30, 60), 0x00FF00u);
    EXPECT_EQ(canvas->workPicture.GetPixel(kWidth / 2 + 59, 89), 0x00FF00u);
    const Bitmap live = canvas->workPicture;
    // Undo followed by redo makes the fill come from its record instead of from the mouse, and
    // every pixel must match the live result.
    canvas->OnCommand(cmd::kUndo);
    canvas->OnCommand(cmd::kRedo);
    Settle();
    EXPECT_EQ(Differences(canvas->workPicture, live), 0);
}

TEST_F(CanvasTools, ArrowHeads) {
    // No length: nothing at all.
    const Bitmap before = canvas->view;
    canvas->DrawArrow(50, 50, 50, 50, 0, 2, 10, 0x0000FF);
    EXPECT_EQ(Differences(canvas->view, before), 0);
    // The head's half-angle is width x 0.0785: wider pens have wider heads; at width 20 and beyond (from a
    // file) the head stays finite.
    auto headWidth = [&](int width) {
        MakeCanvas();
        canvas->DrawArrow(20, 100, 420, 100, 0, width, 10, 0x0000FF);
        int top = 100;
        while (top > 0 && canvas->view.GetPixel(382, top - 1) == 0x0000FFu)
            --top;
        return 100 - top;
    };
    // 38 pixels from the tip, outlined with the pen.
    const int w1 = headWidth(1), w4 = headWidth(4), w25 = headWidth(25);
    // For width 1 the half-angle is 0.0785, and 38 x tan(0.0785) is about 3; half the pen's width
    // is added for the outline. For width 4 the sum is about 12.3 + 2. At width 25 the angle would
    // be 1.96, past the right angle at 1.57 where the tangent jumps to negative values, so the
    // plain formula cannot serve there.
    EXPECT_NEAR(w1, 38 * std::tan(0.0785) + 0.5, 1.5);
    EXPECT_NEAR(w4, 38 * std::tan(0.314) + 2, 1.5);
    EXPECT_GT(w25, w4);
    EXPECT_LT(w25, kHeight);
}

// A full list turns away shapes and state changes alike, and the cursor tells the user so at the
// next mouse move. Undo must still work, since it is a way to make room again.
TEST_F(CanvasTools, RecordsBeyondTheLimitAreRefused) {
    for (unsigned i = 0; i < kDrawingLimit; ++i)
        Records()[i] = {kind::kPenStroke, {0, 0, 0}, 1, 1, 2, 2, 0};
    canvas->count = kDrawingLimit;
    Tool(cmd::kRectangle);
    Drag({10, 10}, {60, 60});
    EXPECT_EQ(canvas->count, kDrawingLimit);
    canvas->OnMouseMove(0, {5, 5});
    EXPECT_EQ(host.cursor, cursor::kListFull);
    Current().fgColor = 0xFF;
    canvas->ApplyAndRecord(Apply::Pen);
    EXPECT_EQ(canvas->count, kDrawingLimit);
    // A colour applied without a record would be missing when the records are replayed, so the pen
    // must stay as it was.
    EXPECT_NE(canvas->pen.color, 0xFFu) << "not even applied";
    canvas->OnCommand(cmd::kUndo);
    Settle();
    EXPECT_EQ(canvas->count, kDrawingLimit - 1);
}

TEST_F(CanvasTools, TransparentDisplayIsRecordedAndInvertsFilledShapes) {
    canvas->OnCommand(cmd::kTransparent);
    EXPECT_TRUE(canvas->OnUpdateCommand(cmd::kTransparent)->checked);
    Shape(cmd::kRectangle, {100, 100}, {200, 200});
    canvas->OnCommand(cmd::kTransparent);
    // Switching on leaves "i" and switching off leaves "c", so a replay inverts just the shapes
    // recorded between them.
    EXPECT_EQ(Kinds(), "i@c");
    const Color under = host.desktop.GetPixel(150, 150);
    // Inverting flips every colour bit of the desktop pixel: black turns to white, and 0x00FFFF to
    // 0xFF0000.
    EXPECT_EQ(canvas->workPicture.GetPixel(150, 150), under ^ 0xFFFFFFu);
    EXPECT_EQ(canvas->workPicture.GetPixel(101, 101), host.desktop.GetPixel(101, 101))
        << "the outline's inset stays as it was";
}

// The cycle runs from the desktop through white (1), black (2) and the last picture (3) back to
// the first. The first step asks nothing because there are no records yet; once the line exists,
// each step asks whether to clear the records, IDNO keeping them and IDYES dropping them.
TEST_F(CanvasTools, ScreenModesCycleWhiteBlackLastAndFirstPicture) {
    canvas->OnCommand(cmd::kScreenMode);
    Settle();
    EXPECT_EQ(canvas->screenMode, 1);
    EXPECT_EQ(canvas->view.GetPixel(5, 5), 0xFFFFFFu);
    Shape(cmd::kLine, {10, 10}, {100, 10});
    EXPECT_EQ(canvas->workPicture.GetPixel(50, 10), 0u);
    EXPECT_EQ(canvas->workPicture.GetPixel(50, 50), 0xFFFFFFu) << "the white board is part of the picture";
    ui().answers.push_back({compat::ui::IDNO});
    canvas->OnCommand(cmd::kScreenMode); // black, the record kept
    Settle();
    EXPECT_EQ(canvas->view.GetPixel(50, 10), 0u);
    EXPECT_EQ(canvas->view.GetPixel(50, 50), 0u);
    EXPECT_EQ(canvas->count, 1u);
    EXPECT_FALSE(canvas->startChecked);
    ASSERT_EQ(ui().messageBoxes.size(), 1u);
    EXPECT_EQ(ui().messageBoxes[0].request.caption, u"提示!");
    ui().answers.push_back({compat::ui::IDNO});
    canvas->OnCommand(cmd::kScreenMode); // the last picture: the desktop with the kept record
    Settle();
    EXPECT_EQ(canvas->screenMode, 3);
    EXPECT_EQ(canvas->view.GetPixel(50, 10), 0u);
    EXPECT_EQ(canvas->view.GetPixel(50, 50), host.desktop.GetPixel(50, 50));
    ui().answers.push_back({compat::ui::IDYES});
    canvas->OnCommand(cmd::kScreenMode); // the first picture, the records cleared
    Settle();
    EXPECT_EQ(canvas->count, 0u);
    EXPECT_EQ(Differences(canvas->view, host.desktop), 0);
}

TEST_F(CanvasTools, ClearAllAsksFirst) {
    Shape(cmd::kLine, {10, 10}, {100, 10});
    ui().answers.push_back({compat::ui::IDCANCEL});
    canvas->OnCommand(cmd::kClearAll);
    Settle();
    EXPECT_EQ(canvas->count, 1u);
    // No answer is queued this time, and the headless default lets the clearing go ahead.
    canvas->OnCommand(cmd::kClearAll);
    Settle();
    EXPECT_EQ(canvas->count, 0u);
    // Clearing empties the slots as well as the count, so the line cannot come back the way an
    // undone shape can.
    EXPECT_EQ(Records()[0].kind, kind::kEmpty);
    EXPECT_EQ(Differences(canvas->workPicture, host.desktop), 0);
    EXPECT_EQ(ui().messageBoxes.back().request.text, u"删除所有的作图记录？");
    EXPECT_EQ(ui().messageBoxes.back().request.caption, u"Draw");
}

// The three answers take three paths: IDCANCEL leaves the frame up, IDYES hides it and keeps the
// picture, and IDNO hides it and asks for a new capture on return.
TEST_F(CanvasTools, TemporaryExit) {
    Shape(cmd::kLine, {10, 10}, {100, 10});
    const Bitmap drawn = canvas->workPicture;
    ui().answers.push_back({compat::ui::IDCANCEL});
    canvas->OnCommand(cmd::kTemporaryExit);
    EXPECT_TRUE(host.frameShown);
    ui().answers.push_back({compat::ui::IDYES});
    canvas->OnCommand(cmd::kTemporaryExit);
    EXPECT_FALSE(host.frameShown);
    EXPECT_FALSE(host.recapture);
    EXPECT_EQ(host.calls.back(), "hide frame");
    EXPECT_EQ(ui().messageBoxes.back().request.caption, u"请按Alt+1激活");
    ui().answers.push_back({compat::ui::IDNO});
    canvas->OnCommand(cmd::kTemporaryExit);
    EXPECT_TRUE(host.recapture);
    // The frame's hot key captures anew: the records stay, the picture is the new desktop.
    host.desktop = SyntheticDesktop(kWidth, kHeight);
    host.desktop.SetPixel(300, 300, 0x123456);
    canvas->CaptureScreen();
    Settle();
    EXPECT_EQ(canvas->count, 1u);
    EXPECT_EQ(canvas->workPicture.GetPixel(300, 300), 0x123456u);
    // The line passed through (50, 10), yet the plain desktop is expected there: the capture keeps
    // the record but does not paint it into the new picture.
    EXPECT_EQ(canvas->workPicture.GetPixel(50, 10), host.desktop.GetPixel(50, 10));

    // Without the hot key the temporary exit has no way back: it is off.
    host.hotKey = false;
    EXPECT_FALSE(canvas->OnUpdateCommand(cmd::kTemporaryExit)->enabled);
    const std::size_t shown = ui().messageBoxes.size();
    // The command is sent although it is disabled, to show that the handler itself also stops
    // before asking.
    canvas->OnCommand(cmd::kTemporaryExit);
    EXPECT_EQ(ui().messageBoxes.size(), shown);
}

TEST_F(CanvasTools, ColourPickTakesThePixelUnderTheCursorAsPen) {
    host.cursorPos = {kWidth / 2 + 10, 40};
    Tool(cmd::kColorPick);
    Click(host.cursorPos);
    EXPECT_EQ(Current().fgColor, 0x00FFFFu);
    EXPECT_EQ(palette->fg, 0x00FFFFu);
    EXPECT_EQ(Kinds(), "1");
    // The click at (0, 5) lies inside the canvas while the cursor is at x = -1. That nothing is
    // picked shows that the position comes from the host's cursor and not from the mouse message.
    host.cursorPos = {-1, 5};
    Click({0, 5});
    EXPECT_EQ(Kinds(), "1") << "outside the screen nothing is picked";
}

TEST_F(CanvasTools, FlashingBlocksAndMarksLeaveNothingBehind) {
    const Bitmap clean = canvas->view;
    Tool(cmd::kFlashRect);
    Drag({200, 200}, {100, 100});
    const Bitmap reversed = canvas->view;
    EXPECT_GT(Differences(reversed, clean), 0);
    EXPECT_EQ(canvas->count, 0u) << "never recorded";
    canvas->OnRButtonUp(0, {0, 0});
    Settle();
    EXPECT_EQ(Differences(canvas->view, clean), 0);
    Drag({100, 100}, {200, 200});
    EXPECT_EQ(Differences(canvas->view, reversed), 0) << "either way round the same rectangle";
    compat::ui::RunLoopFor(13000);
    EXPECT_TRUE(canvas->flashReady) << "ends by itself after 13 ticks";
    EXPECT_EQ(Differences(canvas->view, clean), 0);

    Tool(cmd::kFlashBlock);
    for (int i = 0; i < 26; ++i)
        Click({10 + i * 15, 300 - (i % 3) * 20});
    EXPECT_EQ(canvas->blockPointCount, 50);
    canvas->OnLButtonDblClk(MK_LBUTTON, {400, 300});
    Settle(100);
    // flashReady is true while no flash is running, so false here means that the double click
    // closed the block and set it flashing.
    EXPECT_FALSE(canvas->flashReady);

    Tool(cmd::kFlashMark);
    EXPECT_TRUE(canvas->markMode);
    Settle();
    Click({240, 100});
    EXPECT_GT(Differences(canvas->view, clean), 0);
    Tool(cmd::kPointer); // within the first second: the cross stays until that part is painted
    EXPECT_FALSE(canvas->markMode);
    EXPECT_GT(Differences(canvas->view, clean), 0);
}

TEST_F(CanvasTools, MagnifierZoomsTwiceAndTheRightButtonReturnsToThePen) {
    Tool(cmd::kMagnifier);
    // A part of 400 x 300 pixels fills the 480 x 360 view, 1.2 times in each direction. Around
    // (50, 100) it would begin to the left of the picture and above it, so both starts are held at
    // 0.
    Click({50, 100}); // 50 pixels from the left edge: the source starts at x = 0
    compat::gdi::DeviceContext expectDc;
    Bitmap expected(kWidth, kHeight);
    expectDc.SetBitmap(&expected);
    Bitmap source = host.desktop;
    compat::gdi::DeviceContext from(&source);
    expectDc.StretchBlt({0, 0, kWidth, kHeight}, from, {0, 0, 400, 300});
    EXPECT_EQ(Differences(canvas->view, expected), 0);
    Click({300, 200});
    const Bitmap twice = canvas->view;
    Click({300, 200});
    EXPECT_EQ(canvas->zoomLevel, 2);
    EXPECT_EQ(Differences(canvas->view, twice), 0) << "a third click does nothing";
    // Leaving the magnifier gives back the plain desktop, so the zoom has changed what is shown
    // and not the picture itself.
    canvas->OnRButtonUp(0, {300, 200});
    Settle();
    EXPECT_EQ(canvas->tool, cmd::kPen);
    EXPECT_EQ(Differences(canvas->view, host.desktop), 0);
}

} // namespace
} // namespace slatepen::testing
