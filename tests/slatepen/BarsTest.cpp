// The palette bar, the font boxes and the playback dialog.
#include <fstream>

#include "SlatepenTestSupport.h"
#include "compat/registry/Registry.h"
#include "slatepen/FontBoxes.h"

namespace slatepen::testing {
namespace {

class Bars : public CanvasTest {};

TEST_F(Bars, SwatchesRecordOnlyChangesAndMergeOnlyWithTheirOwnKind) {
    palette->OnLButtonDown(Centre(palette->ControlRect(1015))); // black: already the pen's colour
    EXPECT_EQ(canvas->count, 0u);
    palette->OnLButtonDown(Centre(palette->ControlRect(1005)));
    palette->OnRButtonDown(Centre(palette->ControlRect(1006)));
    palette->OnLButtonDown(Centre(palette->ControlRect(1007)));
    EXPECT_EQ(Kinds(), "121");
    EXPECT_EQ(Records()[2].value, 0xFF0000u);
    EXPECT_EQ(Records()[1].value, 0x00FF00u);
    palette->OnRButtonDown({0, 0}); // off the swatches: the background stays
    EXPECT_EQ(Kinds(), "121");
    Settle();
    EXPECT_EQ(
        palette->image.GetPixel(Centre(palette->ControlRect(1000)).x, Centre(palette->ControlRect(1000)).y),
        0xFF0000u)
        << "the foreground indicator shows the colour";
}

TEST_F(Bars, WidthsAndStyles) {
    palette->OnLButtonDown(Centre(BoxBand(1003, 2, 10))); // dot: width 1
    EXPECT_EQ(Current().penStyle, 2);
    EXPECT_EQ(Current().penWidth, 1);
    EXPECT_FALSE(palette->widthSel[0]) << "the width highlight goes";
    palette->OnLButtonDown(Centre(BoxBand(1004, 3, 12))); // width 5, the style kept
    EXPECT_EQ(Current().penWidth, 5);
    EXPECT_EQ(Current().penStyle, 2);
    EXPECT_EQ(Kinds(), "1");
    EXPECT_EQ(Records()[0].bx, 2);
    EXPECT_EQ(Records()[0].by, 5);
    palette->OnLButtonDown(Centre(BoxBand(1003, 2, 10))); // the same style again: width 1, nothing recorded
    EXPECT_EQ(Current().penWidth, 1);
    EXPECT_EQ(Records()[0].by, 5);
    EXPECT_EQ(canvas->pen.width, 5) << "the pen keeps its width until the next pen change";
}

TEST_F(Bars, ShapeToolsShowFillModesAndTheOthersWidths) {
    const Rect box = palette->ControlRect(1004);
    auto highlighted = [&](const Rect& band) {
        const Point c{band.left + 1, band.top + 1};
        return palette->image.GetPixel(c.x, c.y) == 0xC0C000u;
    };
    palette->OnPaint();
    EXPECT_TRUE(highlighted(BoxBand(1004, 0, 12))) << "width 2 is chosen at start";
    Tool(cmd::kRectangle);
    EXPECT_TRUE(highlighted(palette->fillBands[1])) << "outline and fill";
    palette->OnLButtonDown(Centre(BoxBand(1004, 2, 8)));
    Settle();
    EXPECT_EQ(Current().fillOn, 1);
    EXPECT_EQ(Current().outlineOn, 0);
    EXPECT_TRUE(highlighted(BoxBand(1004, 2, 8)));
    EXPECT_EQ(Kinds(), "3");
    EXPECT_GT(box.Width(), 0);
}

TEST_F(Bars, ColourDialogOnTheIndicators) {
    palette->chooseColor = [](Color& c) {
        c = 0x123456;
        return true;
    };
    palette->OnLButtonDblClk(Centre(palette->ControlRect(1000)));
    EXPECT_EQ(Current().fgColor, 0x123456u);
    const Rect bg = palette->ControlRect(1001);
    palette->OnLButtonDblClk({bg.right - 2, bg.bottom - 2}); // the part the foreground does not cover
    EXPECT_EQ(Current().bgColor, 0x123456u);
    EXPECT_EQ(Kinds(), "12");
    palette->chooseColor = [](Color&) { return false; };
    palette->OnLButtonDblClk(Centre(palette->ControlRect(1000)));
    EXPECT_EQ(Kinds(), "12");
}

TEST_F(Bars, AFullRecordListUpdatesTheBarButNotTheDrawing) {
    canvas->count = kDrawingLimit;
    palette->OnLButtonDown(Centre(palette->ControlRect(1005)));
    EXPECT_EQ(palette->fg, 0x0000FFu);
    EXPECT_EQ(canvas->count, kDrawingLimit);
    EXPECT_NE(canvas->pen.color, 0x0000FFu);
}

TEST(FontBoxes, SizeEntries) {
    EXPECT_EQ(FontSizeHeight(kDefaultSizeEntry), 21);
    EXPECT_EQ(std::u16string(kFontSizes[kDefaultSizeEntry].name), u"三号");
    EXPECT_EQ(FontSizeHeight(18), 16);
    EXPECT_EQ(FontSizeHeight(0), 56);
    EXPECT_EQ(FontSizeHeight(31), 144);
    EXPECT_EQ(FontSizeHeight(32), 0);
    EXPECT_EQ(FontSizeHeight(-1), 0);
}

class FaceBox : public CanvasTest {};

TEST_F(FaceBox, VerticalFacesComeFirstOnceAndTheChineseFaceIsSelected) {
    CFontNameCombo combo;
    combo.FillFaces({{u"Arial", true, true, false},
                     {u"@宋体", true, true, false},
                     {u"宋体", true, true, false},
                     {u"Fixedsys", false, false, false},
                     {u"@黑体", true, true, false},
                     {u"黑体", true, true, false},
                     {u"Arial", true, false, false},
                     {u"Symbol", true, true, true}});
    EXPECT_EQ(combo.items, (std::vector<std::u16string>{u"宋体", u"黑体", u"Arial", u"Symbol"}));
    EXPECT_EQ(combo.SelectedFace(), u"宋体");
    EXPECT_EQ(combo.faces.count(u"Fixedsys"), 0u) << "raster faces are left out";
    EXPECT_EQ(combo.faces[u"Symbol"].charSet, 2);
    EXPECT_EQ(combo.faces[u"Arial"].isTrueType, 1) << "the first report of a face counts";
}

TEST_F(FaceBox, TheInstalledFacesHoldTheChineseFace) {
    CFontNameCombo combo;
    combo.FillFaces();
    ASSERT_GE(combo.selection, 0) << "a CJK face stands in for 宋体 (fonts-wqy-zenhei)";
    EXPECT_EQ(combo.SelectedFace(), u"宋体");
    EXPECT_GT(combo.normalItemHeight, 0);
}

TEST_F(FaceBox, PreviewModeFromTheMachineSettingsAndTheCodeWord) {
    const std::string hive = (folder / "registry" / "HKLM.reg.txt").string();
    CFontNameCombo combo;
    combo.LoadPreviewMode();
    EXPECT_TRUE(combo.previewMode) << "no key: on";
    std::ofstream(hive) << "[Software\\FontTest]\n\"Value\" dword 0x00000000\n";
    combo.LoadPreviewMode();
    EXPECT_FALSE(combo.previewMode);
    std::ofstream(hive) << "[Software\\FontTest]\n";
    combo.LoadPreviewMode();
    EXPECT_TRUE(combo.previewMode) << "an unreadable value counts as 1";
    std::ofstream(hive) << "[Software\\FontTest]\n\"Value\" dword 0x00000002\n";
    combo.LoadPreviewMode();
    EXPECT_FALSE(combo.previewMode);

    combo.OnDropDown(u"qumote");
    EXPECT_TRUE(combo.previewMode);
    EXPECT_EQ(combo.itemHeight, 24);
    EXPECT_EQ(combo.dropWidth, 300);
    combo.OnDropDown(u"QuMoTe");
    EXPECT_FALSE(combo.previewMode);
    EXPECT_EQ(combo.dropWidth, combo.normalDropWidth);
    combo.OnDropDown(u"Arial");
    EXPECT_FALSE(combo.previewMode);
    compat::reg::Key key;
    ASSERT_EQ(compat::reg::OpenKey(compat::reg::Hive::LocalMachine, u"Software\\FontTest", false, key), 0);
    compat::reg::Value v;
    ASSERT_EQ(compat::reg::QueryValue(key, u"Value", v), 0);
    EXPECT_EQ(v.data[0], 2) << "the mode is never written back";
}

TEST_F(FaceBox, ItemsDrawTheirNamesAndInPreviewTheirOwnFonts) {
    CFontNameCombo combo;
    combo.FillFaces({{u"DejaVu Sans", true, true, false}, {u"DejaVu Serif", true, false, false}});
    Bitmap normal(300, 24, 0x808080), preview(300, 24, 0x808080);
    compat::gdi::DeviceContext dc(&normal);
    combo.previewMode = false;
    combo.DrawItem(dc, 1, {0, 0, 300, 24}, true, false);
    EXPECT_EQ(normal.GetPixel(150, 2), 0xD77800u) << "the selection's colour";
    dc.SetBitmap(&preview);
    combo.previewMode = true;
    combo.DrawItem(dc, 1, {0, 0, 300, 24}, false, false);
    EXPECT_GT(Differences(normal, preview), 100);
}

class PlaybackDialog : public CanvasTest {
protected:
    void ThreeShapes() {
        Tool(cmd::kRectangle);
        Drag({10, 10}, {100, 100});
        Tool(cmd::kEllipse);
        Drag({150, 10}, {250, 100});
        Tool(cmd::kLine);
        Drag({10, 200}, {400, 200});
    }
};

TEST_F(PlaybackDialog, PlayWithoutRecordsOnlyResets) {
    Current().fgColor = 0xFF;
    canvas->OnCommand(cmd::kReplay);
    Settle();
    CPlaybackDlg& d = *canvas->playbackDlg;
    EXPECT_EQ(d.sliderMax, 0);
    d.OnCommand(cmd::kPlay);
    Settle();
    EXPECT_FALSE(d.Playing());
    EXPECT_EQ(Current().fgColor, 0u);
    EXPECT_TRUE(host.barsHidden);
    d.OnCommand(cmd::kClosePlayback);
    Settle();
    EXPECT_EQ(Current().fgColor, 0xFFu) << "closing brings back the state of before";
    EXPECT_FALSE(host.barsHidden);
    EXPECT_EQ(canvas->playback, nullptr);
}

TEST_F(PlaybackDialog, TheSliderShowsThePictureOfItsPosition) {
    ThreeShapes();
    const Bitmap all = canvas->workPicture;
    canvas->OnCommand(cmd::kUndo);
    Settle();
    const Bitmap two = canvas->workPicture;
    canvas->OnCommand(cmd::kRedo);
    Settle();
    canvas->OnCommand(cmd::kReplay);
    Settle();
    CPlaybackDlg& d = *canvas->playbackDlg;
    d.OnHScroll(3);
    Settle();
    EXPECT_EQ(Differences(canvas->view, all), 0);
    d.OnHScroll(2);
    Settle();
    EXPECT_EQ(Differences(canvas->view, two), 0) << "back: drawn again from the start";
    // The canvas takes no mouse input meanwhile.
    Tool(cmd::kLine);
    Drag({0, 300}, {400, 300});
    EXPECT_EQ(canvas->count, 3u);
    d.OnCommand(cmd::kClosePlayback);
    Settle();
}

TEST_F(PlaybackDialog, EscapePausesBetweenRecordsAndPutsTheCursorBack) {
    ThreeShapes();
    Current().fgColor = 0x00FF00;
    canvas->ApplyAndRecord(Apply::Pen);
    canvas->OnCommand(cmd::kReplay);
    Settle();
    CPlaybackDlg& d = *canvas->playbackDlg;
    host.cursorPos = {7, 7};
    d.OnCommand(cmd::kPlay);
    compat::ui::RunLoopFor(1000); // in the middle of the rectangle's wait
    EXPECT_EQ(host.cursorPos, (Point{10, 10})) << "at the rectangle's start";
    d.OnEscape();
    EXPECT_TRUE(d.Playing()) << "seen once the record is drawn";
    compat::ui::RunLoopFor(3000);
    EXPECT_FALSE(d.Playing());
    EXPECT_EQ(d.position, 1);
    EXPECT_EQ(host.cursorPos, (Point{7, 7}));
    d.OnCommand(cmd::kPlay);
    compat::ui::RunLoopFor(2500);
    d.OnCommand(cmd::kClosePlayback); // in the middle: after the record, the state of before comes back
    Settle();
    EXPECT_EQ(canvas->playbackDlg, nullptr);
    EXPECT_EQ(Current().fgColor, 0x00FF00u);
    EXPECT_EQ(canvas->pen.color, 0x00FF00u);
}

} // namespace
} // namespace slatepen::testing
