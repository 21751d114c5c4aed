// A whole drawing session with every recorded tool gives the same picture as its replay, as undo and redo,
// and as saving and loading it into a fresh canvas.
#include <fstream>

#include "SlatepenTestSupport.h"
#include "compat/imaging/Image.h"
#include "slatepen/FontBoxes.h"

namespace slatepen::testing {
namespace {

class SessionTest : public CanvasTest {
protected:
    // With SLATEPEN_DUMP set to a folder, a picture is written there as PNG to be looked at.
    static void Dump(const Bitmap& picture, const std::string& name) {
        const char* dump = std::getenv("SLATEPEN_DUMP");
        if (!dump) return;
        compat::imaging::Image image;
        image.CreateFromBitmap(picture);
        image.Save(std::string(dump) + "/" + name, compat::imaging::kFormatPng);
    }
    // Palette clicks at the centre of a control or band.
    void PaletteClick(const Rect& r, bool right = false) {
        const Point p = Centre(r);
        if (right)
            palette->OnRButtonDown(p);
        else
            palette->OnLButtonDown(p);
    }
    Rect Swatch(int id) { return palette->ControlRect(id); }

    void DrawEverything() {
        Tool(cmd::kPen);
        canvas->OnLButtonDown(MK_LBUTTON, {20, 20});
        for (int i = 1; i <= 12; ++i)
            canvas->OnMouseMove(MK_LBUTTON, {20 + i * 7, 20 + (i % 4) * 6});
        canvas->OnLButtonUp(0, {104, 26});
        Settle();

        PaletteClick(Swatch(1005));         // red pen
        PaletteClick(BoxBand(1004, 2, 12)); // width 4
        Tool(cmd::kLine);
        Drag({30, 60}, {200, 90});
        Tool(cmd::kArrow);
        Drag({40, 120}, {180, 160});

        Tool(cmd::kPolyline);
        canvas->OnMouseMove(0, {250, 30});
        Click({250, 30});
        canvas->OnMouseMove(0, {300, 70});
        Click({300, 70});
        canvas->OnMouseMove(0, {340, 40});
        DoubleClick({340, 40});

        PaletteClick(Swatch(1006), true); // green brush
        Tool(cmd::kRectangle);
        Drag({20, 200}, {110, 260});
        PaletteClick(BoxBand(1004, 2, 8)); // fill only
        Drag({130, 260}, {200, 200});      // drawn from bottom right
        PaletteClick(BoxBand(1004, 0, 8)); // outline only
        Tool(cmd::kRoundRect);
        Drag({220, 190}, {320, 270});
        PaletteClick(BoxBand(1004, 1, 8)); // outline and fill
        Tool(cmd::kEllipse);
        Drag({330, 180}, {450, 250});

        canvas->OnCommand(cmd::kTransparent);
        Tool(cmd::kRectangle);
        Drag({240, 100}, {330, 150});
        Tool(cmd::kEllipse);
        Drag({350, 100}, {460, 170});
        PaletteClick(BoxBand(1004, 2, 8)); // fill only, inverted
        Tool(cmd::kRoundRect);
        Drag({20, 150}, {120, 190});
        PaletteClick(BoxBand(1004, 0, 8)); // outline only: drawn as it is
        Tool(cmd::kRectangle);
        Drag({200, 160}, {230, 185});
        PaletteClick(BoxBand(1004, 1, 8));
        canvas->OnCommand(cmd::kTransparent);

        Tool(cmd::kAreaBrush);
        canvas->OnLButtonDown(MK_LBUTTON, {30, 290});
        for (int i = 1; i <= 6; ++i)
            canvas->OnMouseMove(MK_LBUTTON, {30 + i * 9, 290 + i * 3});
        canvas->OnLButtonUp(0, {84, 308});
        Settle();

        PaletteClick(Swatch(1007), true); // blue brush for the fill
        Tool(cmd::kFloodFill);
        Click({kWidth / 2 + 30, 60}); // the yellow block of the desktop
        Click({150, 225});            // inside the green rectangle

        Tool(cmd::kText);
        canvas->OnSizeChange(2); // 一号
        canvas->OnCommand(cmd::kBold);
        Type({120, 290, 330, 355}, u"课堂 Notes 第一课 abc");
        canvas->OnFaceChange(u"DejaVu Serif");
        canvas->OnSizeChange(kDefaultSizeEntry);
        canvas->OnCommand(cmd::kItalic);
        Type({340, 280, 470, 350}, u"Hello 世界");

        PaletteClick(BoxBand(1003, 1, 10)); // dashed pen, width 1
        Tool(cmd::kLine);
        Drag({10, 340}, {470, 330});
        host.cursorPos = {100, 100};
        Tool(cmd::kColorPick);
        Click({100, 100});
        Tool(cmd::kEllipse);
        Drag({60, 60}, {120, 110});
        Tool(cmd::kPointer);
    }
};

TEST_F(SessionTest, ReplayUndoRedoAndReloadGiveTheSamePicture) {
    DrawEverything();
    const Bitmap drawn = canvas->workPicture;
    EXPECT_GT(canvas->count, 40u);
    EXPECT_GT(Differences(drawn, host.desktop), 20000) << "the session drew on the desktop";
    EXPECT_EQ(canvas->texts.size(), 4u) << "two texts and two font records, each of merged changes";
    Dump(drawn, "session.png");

    // Replayed from the start by the playback dialog.
    canvas->OnCommand(cmd::kReplay);
    Settle();
    ASSERT_NE(canvas->playbackDlg, nullptr);
    EXPECT_EQ(Differences(canvas->view, host.desktop), 0) << "replay starts from the frozen desktop";
    canvas->playbackDlg->OnCommand(cmd::kToEnd);
    Settle();
    EXPECT_EQ(Differences(canvas->view, drawn), 0);
    Dump(canvas->view, "replay.png");
    canvas->playbackDlg->OnCommand(cmd::kClosePlayback);
    Settle();
    EXPECT_EQ(canvas->playbackDlg, nullptr);
    EXPECT_EQ(Differences(canvas->view, drawn), 0) << "closing shows the working picture again";

    // Undo of the last shape, then redo.
    const unsigned count = canvas->count;
    canvas->OnCommand(cmd::kUndo);
    Settle();
    EXPECT_EQ(canvas->count, count - 1);
    EXPECT_GT(Differences(canvas->workPicture, drawn), 100);
    canvas->OnCommand(cmd::kRedo);
    Settle();
    EXPECT_EQ(canvas->count, count);
    EXPECT_EQ(Differences(canvas->workPicture, drawn), 0);

    // Saved, and loaded into a fresh canvas over the same desktop.
    host.files = {Path("lesson.zsy")};
    canvas->OnCommand(cmd::kSaveRecords);
    Settle();
    const std::vector<std::string> texts = canvas->texts;
    ResetDrawStates();
    Records().MarkAllEmpty();
    MakeCanvas();
    host.files = {Path("lesson.zsy")};
    canvas->OnCommand(cmd::kOpenRecords);
    Settle();
    EXPECT_EQ(canvas->count, count);
    EXPECT_EQ(canvas->texts, texts);
    EXPECT_EQ(Differences(canvas->workPicture, drawn), 0);
    EXPECT_TRUE(ui().messageBoxes.empty());
}

TEST_F(SessionTest, AnimatedPlaybackDrawsTheSamePictureWithTimedSteps) {
    DrawEverything();
    const Bitmap drawn = canvas->workPicture;
    canvas->OnCommand(cmd::kReplay);
    Settle();
    CPlaybackDlg& dialog = *canvas->playbackDlg;
    host.cursorPos = {5, 5};
    host.cursorMoves.clear();
    const std::uint64_t start = clock.steadyMs;
    dialog.OnCommand(cmd::kPlay);
    // The first record is a pen stroke: no pause, one record per tick.
    compat::ui::RunLoopFor(21);
    EXPECT_EQ(dialog.position, 1);
    while (dialog.Playing() && clock.steadyMs - start < 600000)
        compat::ui::RunLoopFor(1000);
    EXPECT_FALSE(dialog.Playing());
    EXPECT_EQ(dialog.position, static_cast<int>(canvas->count));
    EXPECT_EQ(Differences(canvas->view, drawn), 0);
    // Each shape waited 2 + 1 seconds, each fill and text 2, and every record took one tick of 20 ms.
    std::uint64_t waits = 0;
    for (unsigned i = 0; i < canvas->count; ++i) {
        const char k = Records()[i].kind;
        if (std::string("*zR@r$").find(k) != std::string::npos) waits += 3000;
        if (k == kind::kFloodFill || k == kind::kText) waits += 2000;
    }
    EXPECT_GE(clock.steadyMs - start, waits + 20 * canvas->count);
    EXPECT_LT(clock.steadyMs - start, waits + 40 * canvas->count + 1000);
    EXPECT_EQ(host.cursorPos, (Point{5, 5})) << "the cursor goes back where it was";
    EXPECT_GT(host.cursorMoves.size(), 30u);
    dialog.OnCommand(cmd::kClosePlayback);
    Settle();
}

} // namespace
} // namespace slatepen::testing
