/*
 * Runs a full-screen drawing window with its floating bars, and the start and end of the program
 * around it. Commands from buttons, popup menu and accelerators meet in OnCmdMsg, which offers
 * them to the canvas before its own few; mouse input over the canvas goes straight to it. The
 * canvas calls back through the host methods, and Present posts one repaint that brings its
 * picture to the window. InitInstance must make the frame before the timers that serve it, and
 * takes the first screen capture before ShowFrame. The flags barsHidden and fontBarWanted_ survive
 * hiding the frame, so the bars return as they were.
 */
#include "slatepen/MainFrame.h"

#include <algorithm>

#include "compat/text/Text.h"
#include "compat/ui/Timers.h"
#include "compat/x11/X11.h"
#include "slatepen/Commands.h"
#include "slatepen/Files.h"
#include "slatepen/Playback.h"

namespace slatepen {

namespace ui = compat::ui;

namespace {

constexpr int kPaneFirst = 0xE900;
constexpr int kTextBoxId = 109;
constexpr int kSliderId = 1027;
// The canvas's timers run on this window number of the loop.
constexpr ui::WindowHandle kCanvasTimers = 0x5E1A;
// The playback window's Esc key.
constexpr int kEscapeCommand = 1;

// InitInstance looks for both windows by these names: finding the first ends the program, finding
// the second only suppresses the About dialog.
constexpr const char16_t* kPenslateWindow = u"Corvane_Penslate";
constexpr const char16_t* kClassroomWindow = u"Corvane多媒体网络教室";

// Menu 128: its one popup.
ui::MenuItem RelatedMenu() {
    // The entries reuse the toolbar's command ids, so the popup needs no handlers of its own:
    // OnRelatedMenu asks OnUpdateCmd for their state and passes the choice to OnCmdMsg.
    ui::MenuItem popup;
    popup.kind = ui::MenuKind::Popup;
    popup.items = {{ui::MenuKind::Check, cmd::kStartItem, u"启动", {}, {}},
                   {ui::MenuKind::Separator, 0, u"", {}, {}},
                   {ui::MenuKind::Normal, cmd::kOpenRecords, u"打开", {}, {}},
                   {ui::MenuKind::Normal, cmd::kSaveRecords, u"保存", {}, {}},
                   {ui::MenuKind::Separator, 0, u"", {}, {}},
                   {ui::MenuKind::Normal, cmd::kExit, u"退出", {}, {}}};
    return popup;
}

// Accelerators 128.
std::vector<ui::Accelerator> Accelerators() {
    // The main frame, the drawing toolbar and the font bar each get this list, so the keys work
    // whichever of these windows is active. kKeyF1 + 11 is F12 and relies on the function key
    // codes being consecutive.
    return {{true, false, false, 'O', cmd::kOpenRecords},
            {true, false, false, 'S', cmd::kSaveRecords},
            {false, false, false, ui::kKeyF1 + 11, cmd::kExit},
            {true, false, false, 'Z', cmd::kUndo}};
}

// The font bar's three style buttons, laid out and painted as the drawing toolbar is.
// The size box is wider than the 70 pixels of its toolbar slot: the desktop's combo boxes spend some 40
// pixels on their frame and arrow, and the names of the sizes must stay readable.
constexpr int kSizeBoxWidth = 90;

const std::vector<ToolEntry> kStyleButtons = {{cmd::kBold, u""}, {cmd::kItalic, u""}, {cmd::kUnderline, u""}};

// Several canvas cursors share one toolkit shape, and an id without a case falls back to the
// cross, so a new cursor id still gives a visible pointer.
ui::CursorShape ShapeOf(int cursorId) {
    switch (cursorId) {
    case cursor::kFloodFill:
        return ui::CursorShape::Spray;
    case cursor::kAreaBrush:
        return ui::CursorShape::PaintBrush;
    case cursor::kPen:
        return ui::CursorShape::Pencil;
    case cursor::kText:
        return ui::CursorShape::IBeam;
    case cursor::kMagnifier:
        return ui::CursorShape::Magnifier;
    case cursor::kFlashBlock:
    case cursor::kFlashRect:
        return ui::CursorShape::Bullseye;
    case cursor::kColorPick:
        return ui::CursorShape::Hand;
    case cursor::kListFull:
        return ui::CursorShape::No;
    case cursor::kPointer:
        return ui::CursorShape::Arrow;
    default:
        return ui::CursorShape::Cross;
    }
}

// Keeps the low 24 bits, the three colour channels: 0xFF112233 becomes 0x112233.
Color ToColour(std::uint32_t c) {
    return c & 0xFFFFFF;
}

} // namespace

// ---- The text box ----

Rect WidgetTextBox::WindowRect() const {
    const ui::Rect r = edit_->GetRect();
    return {r.left, r.top, r.right, r.bottom};
}

// The edit takes both colours in one call, so each setter remembers its own and sends the other
// along unchanged. Until set, they are black text on white.
void WidgetTextBox::SetTextColor(Color color) {
    text_ = color;
    edit_->SetColours(text_, back_);
}

void WidgetTextBox::SetBackColor(Color color) {
    back_ = color;
    edit_->SetColours(text_, back_);
}

// The face name is converted from the text code page and then replaced by its substitute before
// the edit sees it. Weights are reduced to two: 600 and above become 700, and all below, such as
// 599 or 0, become 400.
void WidgetTextBox::SetFont(const LogFont& font) {
    ui::FontSpec spec;
    spec.face = compat::gdi::SubstituteFace(FromCodePage(font.lfFaceName));
    spec.height = font.lfHeight;
    spec.weight = font.lfWeight >= 600 ? 700 : 400;
    spec.italic = font.lfItalic != 0;
    spec.underline = font.lfUnderline != 0;
    edit_->SetFont(spec);
}

// ---- The frame ----

CMainFrame::CMainFrame(CSlatepenApp& a, DesktopServices& d) : app(a), desktop(d) {}

// Posted jobs hold a weak pointer to alive_ and test whether it has expired, which happens when
// the members are destroyed after this body.
CMainFrame::~CMainFrame() {
    *alive_ = false;
    // The canvas refers to *textBox_, which is declared after it and would therefore be destroyed
    // first. Resetting the canvas here keeps that reference valid for the canvas's whole life.
    canvas.reset();
    // The bars and the playback window go before the main window they were created under. A
    // pointer is null if Create stopped early or the playback window is already closed, hence the
    // test.
    for (ui::Widget* w : {static_cast<ui::Widget*>(playbackWindow), static_cast<ui::Widget*>(fontBar),
                          static_cast<ui::Widget*>(paletteWindow), static_cast<ui::Widget*>(drawBarWindow),
                          static_cast<ui::Widget*>(window)})
        if (w) w->Destroy();
}

// Builds everything hidden; ShowFrame makes it visible later. On false the windows made so far
// stay in their members, and the destructor destroys them.
bool CMainFrame::Create() {
    ui::Toolkit& kit = ui::Tk();
    const ui::Size screen = kit.ScreenSize();
    // A window without caption or border over the whole primary screen.
    window = kit.CreateFrame(nullptr, text::kAppTitle, {0, 0, screen.width, screen.height},
                             ui::FrameStyle::Screen);
    if (!window) return false;
    window->onCommand = [this](int id) { return OnCmdMsg(id); };
    window->onUpdateCommand = [this](int id) { return OnUpdateCmd(id); };
    // Closing only hides the windows and ends the loop, through OnClose; the destructor destroys
    // them.
    window->onClose = [this] {
        OnClose();
        return false;
    };
    window->onSetFocus = [this] { OnSetFocus(); };
    window->SetAccelerators(Accelerators());
    window->Show(false);

    // 1. The canvas as the first pane.
    canvasArea = kit.CreateDrawingArea(window, kPaneFirst, {0, 0, screen.width, screen.height});
    ui::TextEditStyle style;
    style.multiline = true;
    style.processTabs = true;
    textEdit = kit.CreateTextEdit(canvasArea, kTextBoxId, {0, 0, 100, 100}, style);
    if (!canvasArea || !textEdit) return false;
    textEdit->Show(false);
    // The callback raises the bars again whenever the text box takes the focus. The box must exist
    // before the canvas, which receives a reference to it.
    textBox_ = std::make_unique<WidgetTextBox>(textEdit, [this] { RaiseBars(); });
    canvas = std::make_unique<CCanvasWnd>(*this, *textBox_, kCanvasTimers);
    canvas->OnCreate();
    // The palette bar object is made ahead of its window because PrepareBitmaps takes a pointer to
    // it; CreatePaletteBar then only adds the window around it.
    paletteBar = std::make_unique<CPaletteBar>();
    canvas->PrepareBitmaps(paletteBar.get());
    canvasArea->onMouse = [this](const ui::MouseInput& input) { OnCanvasMouse(input); };

    // 2 to 5. The bars, made hidden.
    if (!CreateDrawBar() || !CreatePaletteBar() || !CreateFontBar()) return false;

    // 6. The hot key of the temporary exit. Without it a hidden frame has no way back: that is said, and
    // the temporary exit is off.
    std::string error;
    // The hot key is Alt+1. A failure does not stop start-up: the result is kept for the canvas,
    // which can ask through HotKeyRegistered.
    hotKeyRegistered = desktop.RegisterHotKey(kHotKeyId, compat::x11::MOD_ALT, '1', error);
    if (!hotKeyRegistered) ShowMessage(text::kHotKeyUnavailable + compat::text::FromUtf8(error));
    return true;
}

bool CMainFrame::CreateDrawBar() {
    // The rows must be set before ClientSize is read, since the window is sized from it. Nothing
    // is painted yet, because drawBarArea is still null.
    WrapToolBar();
    const Size size = drawBar.ClientSize();
    drawBarWindow = ui::Tk().CreateFrame(window, u"多媒体工具", {10, 50, 10 + size.cx, 50 + size.cy},
                                         ui::FrameStyle::Tool);
    if (!drawBarWindow) return false;
    drawBarWindow->onCommand = [this](int id) { return OnCmdMsg(id); };
    drawBarWindow->SetAccelerators(Accelerators());
    drawBarArea = ui::Tk().CreateDrawingArea(drawBarWindow, 0xE800, {0, 0, size.cx, size.cy});
    drawBarArea->onMouse = [this](const ui::MouseInput& input) { OnDrawBarMouse(input); };
    drawBarWindow->Show(false);
    PaintDrawBar();
    return true;
}

bool CMainFrame::CreatePaletteBar() {
    const compat::gdi::Size size = paletteBar->ClientSize();
    paletteWindow = ui::Tk().CreateFrame(window, u"调色板", {0, 0, size.cx, size.cy}, ui::FrameStyle::Tool);
    if (!paletteWindow) return false;
    paletteArea = ui::Tk().CreateDrawingArea(paletteWindow, 103, {0, 0, size.cx, size.cy});
    // Copies the bar's own image to the window; it is also called once by hand below, so the
    // window has a picture before it is first shown.
    paletteBar->onRepaint = [this] {
        paletteArea->SetPicture(paletteBar->image.Width(), paletteBar->image.Height(),
                                paletteBar->image.Data());
    };
    // The colour is written back only when the dialog is confirmed; on cancel `c` keeps its value
    // and the bar is told false.
    paletteBar->chooseColor = [this](Color& c) {
        std::uint32_t rgb = c;
        if (!ui::Tk().ChooseColour(paletteWindow, rgb)) return false;
        c = ToColour(rgb);
        return true;
    };
    paletteArea->onMouse = [this](const ui::MouseInput& input) {
        const compat::gdi::Point p{input.client.x, input.client.y};
        switch (input.kind) {
        case ui::MouseInput::Kind::LeftDown:
            paletteBar->OnLButtonDown(p);
            break;
        case ui::MouseInput::Kind::RightDown:
            paletteBar->OnRButtonDown(p);
            break;
        case ui::MouseInput::Kind::LeftDouble:
            paletteBar->OnLButtonDblClk(p);
            break;
        default:
            break;
        }
    };
    paletteBar->OnPaint();
    paletteBar->onRepaint();
    paletteWindow->Show(false);
    return true;
}

bool CMainFrame::CreateFontBar() {
    const ui::Size screen = ui::Tk().ScreenSize();
    // A local that the two lambdas below capture by copy, since they run long after this method
    // has returned.
    CWrapToolBar styles(kStyleButtons);
    const Size stylesSize = styles.ClientSize();
    const int height = std::max(30, stylesSize.cy);
    // Left to right: the name box from 4 to 164, the size box from 168 to 258, and the style
    // buttons from 266 on. Changing one width means changing the matching rectangles below.
    const int width = 4 + 160 + 4 + kSizeBoxWidth + 8 + stylesSize.cx;
    // The place follows the screen size: on 1920 by 1080 the bar's corner is at 1450, 36.
    const int left = screen.width - 470, top = screen.height / 30;
    fontBar =
        ui::Tk().CreateFrame(window, u"字体", {left, top, left + width, top + height}, ui::FrameStyle::Tool);
    if (!fontBar) return false;
    fontBar->onCommand = [this](int id) { return OnCmdMsg(id); };
    fontBar->SetAccelerators(Accelerators());
    fontNameBox = ui::Tk().CreatePaintedComboBox(fontBar, cmd::kFontName, {4, 3, 164, 27});
    // Must run before the items, the selection and the item height are read from fontNames. The
    // box's items keep the order of fontNames.items, so the index given to onDrawItem fits both.
    fontNames.FillFaces();
    for (const std::u16string& face : fontNames.items)
        fontNameBox->InsertItem(fontNameBox->Count(), face, 0);
    fontNameBox->SetSelection(fontNames.selection);
    // The floor of 16 pixels also covers a height that is still 0, its initial value.
    fontNameBox->SetItemHeight(std::max(fontNames.normalItemHeight, 16));
    fontNameBox->onDrawItem = [this](int index, int w, int h, bool selected,
                                     std::vector<std::uint32_t>& pixels) {
        // Each item is drawn on a white bitmap of its own, and the pixels are then handed over row
        // by row.
        Bitmap item(w, h, 0xFFFFFF);
        compat::gdi::DeviceContext dc(&item);
        fontNames.DrawItem(dc, index, {0, 0, w, h}, selected, false);
        // The factors are widened before multiplying, so the product is not computed in int.
        pixels.assign(item.Data(), item.Data() + static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    };
    // Opening the list can toggle the preview mode, so the item height and the drop width are
    // applied again each time.
    fontNameBox->onDropDown = [this] {
        fontNames.OnDropDown(fontNameBox->EditText());
        fontNameBox->SetItemHeight(std::max(fontNames.itemHeight, 16));
        fontNameBox->SetDropWidth(fontNames.dropWidth);
    };
    fontNameBox->onSelChanged = [this] {
        // Without a selection the index is negative and there is no text to fetch, so the canvas
        // keeps its face.
        if (fontNameBox->Selection() >= 0)
            canvas->OnFaceChange(fontNameBox->ItemText(fontNameBox->Selection()));
    };
    sizeBox = ui::Tk().CreateComboBox(fontBar, cmd::kFontSize, {168, 3, 168 + kSizeBoxWidth, 27});
    // Entries are appended in table order, so a position in the box is also the index in
    // kFontSizes; kDefaultSizeEntry and the index passed to OnSizeChange depend on that.
    for (const FontSize& s : kFontSizes)
        sizeBox->InsertItem(sizeBox->Count(), s.name, 0);
    sizeBox->SetSelection(kDefaultSizeEntry);
    sizeBox->onSelChanged = [this] { canvas->OnSizeChange(sizeBox->Selection()); };
    const int stylesLeft = 168 + kSizeBoxWidth + 8;
    auto* stylesArea =
        ui::Tk().CreateDrawingArea(fontBar, 232, {stylesLeft, 0, stylesLeft + stylesSize.cx, stylesSize.cy});
    // The style buttons are painted as enabled in all cases; only the checked state comes from the
    // canvas, and an id it does not know counts as unchecked. No button is highlighted.
    auto paintStyles = [this, stylesArea, styles] {
        Bitmap image;
        styles.Paint(
            image,
            [this](int id) {
                const auto s = canvas->OnUpdateCommand(id);
                return ButtonState{true, s && s->checked};
            },
            std::nullopt);
        stylesArea->SetPicture(image.Width(), image.Height(), image.Data());
    };
    // Acts on release alone, without remembering where the button went down. The repaint comes
    // after the command so that it shows the new checked state; Present does not paint this area.
    stylesArea->onMouse = [this, styles, paintStyles](const ui::MouseInput& input) {
        if (input.kind != ui::MouseInput::Kind::LeftUp) return;
        if (const auto i = styles.ButtonAt({input.client.x, input.client.y})) {
            OnCmdMsg(styles.Entries()[*i].id);
            paintStyles();
        }
    };
    paintStyles();
    fontBar->Show(false);
    return true;
}

void CMainFrame::WrapToolBar() {
    // Rows of five: entries 0 to 4 form the first, 5 to 9 the second.
    drawBar.WrapEvery(5);
    if (drawBarArea) PaintDrawBar();
}

// Asks for every button's state afresh, so any change of state needs just a repaint. A command
// nobody knows is drawn disabled, and a pressed button takes precedence over the hovered one.
void CMainFrame::PaintDrawBar() {
    if (!drawBarArea) return;
    Bitmap image;
    drawBar.Paint(
        image,
        [this](int id) {
            const auto s = OnUpdateCmd(id);
            return ButtonState{s && s->enabled, s && s->checked};
        },
        pressedButton_ ? pressedButton_ : hotButton_);
    drawBarArea->SetPicture(image.Width(), image.Height(), image.Data());
}

// A click counts only if press and release fall on the same button, so sliding off before letting
// go cancels it.
void CMainFrame::OnDrawBarMouse(const ui::MouseInput& input) {
    const auto at = drawBar.ButtonAt({input.client.x, input.client.y});
    switch (input.kind) {
    case ui::MouseInput::Kind::Move:
        // Repaints and changes the tooltip only when the pointer enters another button or leaves
        // them all, not on each movement.
        if (at != hotButton_) {
            hotButton_ = at;
            drawBarArea->SetToolTip(at ? drawBar.Entries()[*at].tooltip : u"");
            PaintDrawBar();
        }
        break;
    case ui::MouseInput::Kind::LeftDown:
        pressedButton_ = at;
        PaintDrawBar();
        break;
    case ui::MouseInput::Kind::LeftUp: {
        // Copied and cleared before the command runs, so that repaints made meanwhile no longer
        // show the button as pressed.
        const auto pressed = pressedButton_;
        pressedButton_.reset();
        // Two empty optionals compare equal, so the first test is needed: a press and release both
        // off the buttons must not reach the index below.
        if (pressed && pressed == at) {
            // The state is asked for at the release, because a disabled button can still be
            // pressed.
            const auto s = OnUpdateCmd(drawBar.Entries()[*at].id);
            if (s && s->enabled) OnCmdMsg(drawBar.Entries()[*at].id);
        }
        PaintDrawBar();
        break;
    }
    default:
        break;
    }
}

// The canvas acts on the right button's release only; a right press falls to the default and is
// dropped.
void CMainFrame::OnCanvasMouse(const ui::MouseInput& input) {
    const Point p{input.client.x, input.client.y};
    switch (input.kind) {
    case ui::MouseInput::Kind::LeftDown:
        canvas->OnLButtonDown(input.flags, p);
        break;
    case ui::MouseInput::Kind::LeftUp:
        canvas->OnLButtonUp(input.flags, p);
        break;
    case ui::MouseInput::Kind::LeftDouble:
        canvas->OnLButtonDblClk(input.flags, p);
        break;
    case ui::MouseInput::Kind::RightUp:
        canvas->OnRButtonUp(input.flags, p);
        break;
    case ui::MouseInput::Kind::Move:
        canvas->OnMouseMove(input.flags, p);
        break;
    default:
        break;
    }
}

// Returns whether somebody handled the id. A command taken by the canvas is followed by Present,
// as it may have changed the picture or the button states. The canvas is tested because window
// callbacks are installed before it exists.
bool CMainFrame::OnCmdMsg(int id) {
    if (canvas && canvas->OnCommand(id)) {
        Present();
        return true;
    }
    switch (id) {
    case cmd::kRelatedMenu:
        OnRelatedMenu();
        return true;
    case cmd::kExit:
        OnClose();
        return true;
    case cmd::kAbout:
        app.OnAppAbout();
        return true;
    default:
        return false;
    }
}

// The canvas's answer wins. The fallback keeps the frame's own commands, and opening and saving
// records, enabled when the canvas gives none; an empty result means the command is unknown.
std::optional<ui::CommandState> CMainFrame::OnUpdateCmd(int id) {
    if (canvas)
        if (const auto s = canvas->OnUpdateCommand(id)) return ui::CommandState{s->enabled, s->checked};
    if (id == cmd::kRelatedMenu || id == cmd::kExit || id == cmd::kAbout || id == cmd::kOpenRecords ||
        id == cmd::kSaveRecords)
        return ui::CommandState{true, false};
    return std::nullopt;
}

// Opens next to the toolbar's top left corner: with the toolbar at 10, 50 the menu appears at 7,
// 75. An id of 0 means nothing was chosen.
void CMainFrame::OnRelatedMenu() {
    const ui::Rect r = drawBarWindow->GetRect();
    const int id = ui::Tk().PopupMenu(window, RelatedMenu(), {r.left - 3, r.top + 25},
                                      [this](int command) { return OnUpdateCmd(command); });
    if (id != 0) OnCmdMsg(id);
}

// Brings the frame back from the temporary exit. After OnClose it does nothing, so a key press
// still waiting cannot show the windows again.
void CMainFrame::OnHotKey(int id) {
    if (closed) return;
    canvas->Work().Run([this, id] {
        // The capture must come before the window is shown, or the frame itself would be in the
        // picture. The request holds for one return only.
        if (id == kHotKeyId && recaptureOnHotKey) {
            canvas->CaptureScreen();
            recaptureOnHotKey = false;
        }
        window->Show(true);
        window->Maximize();
        window->Activate();
        ShowBarsWithFrame();
        RaiseBars();
        Present();
    });
}

// The flag lets this run once, although it is reached from both the window's close and the exit
// command.
void CMainFrame::OnClose() {
    if (closed) return;
    closed = true;
    desktop.UnregisterHotKey(kHotKeyId);
    for (ui::Widget* w : {static_cast<ui::Widget*>(drawBarWindow), static_cast<ui::Widget*>(paletteWindow),
                          static_cast<ui::Widget*>(fontBar), static_cast<ui::Widget*>(window)})
        if (w) w->Show(false);
    ui::Tk().Quit(0);
}

// Keyboard input belongs to the canvas, so the frame passes its focus on. The area does not exist
// yet while the frame is being created.
void CMainFrame::OnSetFocus() {
    if (canvasArea) canvasArea->SetFocus();
}

// Covers the toolbar and the palette; the font bar is switched on its own by ShowFontBar.
void CMainFrame::HideToolBars() {
    if (barsHidden) return;
    drawBarWindow->Show(false);
    paletteWindow->Show(false);
    barsHidden = true;
}

// barsHidden starts as true, so the first call shows the bars. The palette is placed before it is
// shown, to avoid a visible jump.
void CMainFrame::ToggleToolBars() {
    barsHidden = !barsHidden;
    if (barsHidden) {
        drawBarWindow->Show(false);
        paletteWindow->Show(false);
        return;
    }
    PlacePalette();
    paletteWindow->Show(true);
    drawBarWindow->Show(true);
    // A window manager may place newly shown windows under the active one.
    RaiseBars();
    PaintDrawBar();
    // It may also add the frames' captions, above the points asked for, and take its time: for two seconds
    // after the bars show, where they came is looked at and the palette put right.
    paletteChecks_ = 0;
    // Replacing the timer drops the one from an earlier toggle, so the checks start over. Twenty
    // ticks of 100 ms make the two seconds.
    paletteCheck_ = ui::Tk().CreateTimer();
    paletteCheck_->onTick = [this] {
        // The twentieth tick stops the timer but still corrects the palette once more; when the
        // bars were hidden meanwhile, nothing is moved.
        if (barsHidden || ++paletteChecks_ >= 20) paletteCheck_->Stop();
        if (barsHidden) return;
        const ui::Rect palette = paletteWindow->GetRect();
        // Asked for at y 300 but found at 324, the palette has a shift of 24; PlacePalette then
        // asks for 276, and the frame lands at 300.
        paletteShift_ = {palette.left - paletteAsked_.x, palette.top - paletteAsked_.y};
        PlacePalette();
    };
    paletteCheck_->Start(100);
}

// The palette bar floats under the drawing toolbar. Its frame overlaps the toolbar's lower border only: an
// overlap of 17 pixels would cover the last row of buttons, which would then take no clicks. The point
// asked for is off by the shift the window manager was last seen to give the palette's frame.
void CMainFrame::PlacePalette() {
    const ui::Rect bar = drawBarWindow->GetRect();
    const ui::Rect palette = paletteWindow->GetRect();
    barRect = {bar.left, bar.top, bar.right, bar.bottom};
    // Two pixels to the left of the toolbar, and overlapping its bottom by at most its border.
    const ui::Point want{bar.left - 2, bar.bottom - std::min(17, CWrapToolBar::kBorder)};
    // Already in place: returning keeps paletteAsked_ as it was, so the measured shift stays
    // valid.
    if (palette.left == want.x && palette.top == want.y) return;
    paletteAsked_ = {want.x - paletteShift_.x, want.y - paletteShift_.y};
    paletteWindow->SetRect({paletteAsked_.x, paletteAsked_.y, paletteAsked_.x + palette.Width(),
                            paletteAsked_.y + palette.Height()});
}

void CMainFrame::ShowFontBar(bool show) {
    if (!fontBar) return;
    // Remembers the wish apart from what is visible: HideFrame hides the bar without changing this
    // flag, and ShowBarsWithFrame reads it.
    fontBarWanted_ = show;
    fontBar->Show(show);
    if (show) fontBar->Raise();
}

void CMainFrame::ShowFrame() {
    window->Show(true);
    ShowBarsWithFrame();
    RaiseBars();
    Present();
}

// The bars belong to the frame: hidden with it, they come back with it as they were.
void CMainFrame::ShowBarsWithFrame() {
    if (!barsHidden) {
        drawBarWindow->Show(true);
        paletteWindow->Show(true);
    }
    if (fontBar && fontBarWanted_) fontBar->Show(true);
}

// The bars float above the frame, also where no window manager keeps them there.
void CMainFrame::RaiseBars() {
    // Hidden bars are skipped. The playback window is raised last, so it ends above the others.
    for (ui::Frame* bar : {drawBarWindow, paletteWindow, fontBar, playbackWindow})
        if (bar && bar->IsShown()) bar->Raise();
}

// Neither barsHidden nor fontBarWanted_ is touched here, which is what lets ShowBarsWithFrame
// restore the same bars.
void CMainFrame::HideFrame() {
    window->Show(false);
    for (ui::Frame* bar : {drawBarWindow, paletteWindow, fontBar})
        if (bar) bar->Show(false);
}

void CMainFrame::MinimizeFrame() {
    window->Minimize();
}

void CMainFrame::SetCapture(bool capture) {
    if (capture)
        canvasArea->CaptureMouse();
    else
        canvasArea->ReleaseMouse();
}

void CMainFrame::SetCursor(int cursorId) {
    canvasArea->SetCursorShape(ShapeOf(cursorId));
}

void CMainFrame::SetCursorPos(Point screen) {
    canvasArea->WarpPointer({screen.x, screen.y});
}

Point CMainFrame::GetCursorPos() const {
    const ui::Point p = ui::Tk().CursorPosition();
    return {p.x, p.y};
}

Size CMainFrame::ScreenSize() const {
    const ui::Size s = ui::Tk().ScreenSize();
    return {s.width, s.height};
}

bool CMainFrame::CaptureDesktop(Bitmap& into, std::string& error) {
    return desktop.CaptureScreen(into, error);
}

void CMainFrame::ViewChanged() {
    Present();
}

// The canvas's picture goes to its window once the current work is done.
void CMainFrame::Present() {
    // Any number of calls before the posted job runs give a single repaint.
    if (presentPosted_) return;
    presentPosted_ = true;
    // The job may run after the frame is destroyed, so the weak pointer must be tested before any
    // member is used.
    std::weak_ptr<bool> alive = alive_;
    ui::Tk().Post([this, alive] {
        if (alive.expired()) return;
        // Cleared before painting, so that a change reported from here on posts a new repaint.
        presentPosted_ = false;
        if (!canvas) return;
        canvasArea->SetPicture(canvas->view.Width(), canvas->view.Height(), canvas->view.Data());
        PaintDrawBar();
    });
}

// The lambdas keep references to `dialog`, so it must live until ClosePlayback has been called.
void CMainFrame::OpenPlayback(CPlaybackDlg& dialog) {
    ui::Toolkit& kit = ui::Tk();
    const ui::Rect size = kit.DialogUnitsToPixels({0, 0, 172, 18});
    // Each of the four buttons is at least 72 pixels wide, so the window is at least 288, and the
    // slider below them gets at least 28 in height.
    const int buttons = 26, width = std::max(size.Width(), 4 * 72),
              height = buttons + std::max(size.Height(), 28);
    const ui::Size screen = kit.ScreenSize();
    const int left = (screen.width - width) / 2, top = (screen.height - height) / 2;
    playbackWindow = kit.CreateFrame(window, u"复习控制 - 播放时按ESC键暂停",
                                     {left, top, left + width, top + height}, ui::FrameStyle::Tool);
    // Menu 249's four commands, as a row of buttons over the slider.
    const struct {
        int id;
        const char16_t* text;
    } kCommands[] = {{cmd::kToStart, u"到记录首"},
                     {cmd::kPlay, u"开始播放"},
                     {cmd::kToEnd, u"到记录尾"},
                     {cmd::kClosePlayback, u" 关闭 "}};
    int x = 0;
    for (const auto& c : kCommands) {
        ui::Button* b = kit.CreateButton(playbackWindow, c.id, c.text, {x, 0, x + width / 4, buttons}, false);
        b->onClick = [&dialog, id = c.id] { dialog.OnCommand(id); };
        x += width / 4;
    }
    playbackSlider = kit.CreateSlider(playbackWindow, kSliderId, {0, buttons, width, height});
    playbackSlider->onScroll = [&dialog](int position) { dialog.OnHScroll(position); };
    // The range is set before the position, so that the position falls within the new limits.
    dialog.onSlider = [this, &dialog] {
        if (!playbackSlider) return;
        playbackSlider->SetRange(0, dialog.sliderMax);
        playbackSlider->SetPosition(dialog.sliderPos);
    };
    dialog.onSlider();
    playbackWindow->SetAccelerators({{false, false, false, ui::kKeyEscape, kEscapeCommand}});
    // The key counts as handled only when the dialog's OnEscape says so.
    playbackWindow->onCommand = [&dialog](int id) { return id == kEscapeCommand && dialog.OnEscape(); };
    playbackWindow->Show(true);
}

// The request can come from the window's own close button, whose click handler is then still
// running. The window is therefore hidden at once but destroyed only by a posted job.
void CMainFrame::ClosePlayback(CPlaybackDlg& dialog) {
    dialog.onSlider = nullptr;
    if (!playbackWindow) return;
    playbackWindow->Show(false);
    ui::Widget* doomed = playbackWindow;
    // Cleared now, so that RaiseBars and the destructor no longer use a window that is about to
    // go.
    playbackWindow = nullptr;
    playbackSlider = nullptr;
    std::weak_ptr<bool> alive = alive_;
    ui::Tk().Post([doomed, alive] {
        if (!alive.expired()) doomed->Destroy();
    });
}

// The filter is a row of names and patterns, each ended by a bar: "A|*.a|B|*.b||" gives two
// filters. Text after the last bar is dropped. An empty result from the chooser is passed on as it
// is.
std::optional<std::u16string> CMainFrame::ChooseFile(const FileRequest& request) {
    ui::FileChooserSpec spec;
    spec.save = !request.open;
    spec.title = request.title;
    std::vector<std::u16string> parts;
    std::u16string part;
    for (char16_t c : request.filter) {
        if (c == u'|') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // Taken in pairs; a last part without a partner is left out, and so is a pair with an empty
    // name. Writing i + 1 on the left avoids subtracting from a size of 0.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
        if (!parts[i].empty()) spec.filters.push_back({parts[i], parts[i + 1]});
    std::optional<std::u16string> chosen = ui::Tk().ChooseFile(window, spec);
    // A name saved without an extension gets the default one.
    if (chosen && spec.save && !request.defaultExtension.empty() && LowerExtension(*chosen).empty())
        *chosen += u"." + request.defaultExtension;
    return chosen;
}

// ---- The dialogs ----

int CAboutDlg::DoModal() {
    // No window opens and nothing waits, so start-up goes straight on after OnAppAbout.
    return ui::IDCANCEL;
}

// The corner ids do not run in the order of their values: 1022 sets 30 and 1020 sets 60, so the
// value cannot be computed from the id. Other ids change nothing.
void CPropertiesDlg::OnClicked(int id) {
    switch (id) {
    case 1022:
        cornerValue = 30;
        break;
    case 1020:
        cornerValue = 60;
        break;
    case 1021:
        cornerValue = 90;
        break;
    case 1023:
        cornerValue = 120;
        break;
    case 1024:
        playbackSpeed = 1;
        break;
    case 1025:
        playbackSpeed = 2;
        break;
    case 1026:
        playbackSpeed = 3;
        break;
    default:
        break;
    }
}

// ---- The application ----

CSlatepenApp::CSlatepenApp(DesktopServices& d) : desktop(d) {}

// Both timers stop before the frame goes, because their ticks reach into it and its canvas.
CSlatepenApp::~CSlatepenApp() {
    if (loop_) loop_->Stop();
    if (hotKeys_) hotKeys_->Stop();
    frame.reset();
}

// Returns before start-up is complete: the capture and the first showing of the frame follow from
// the loop, and Started stays false until then.
bool CSlatepenApp::InitInstance() {
    // 1. The classroom product's own pointer program is running: end at once.
    if (desktop.WindowExists(kPenslateWindow)) return false;
    // 2. Inside the classroom product the About dialog is not shown.
    if (desktop.WindowExists(kClassroomWindow)) showAboutAtStart = false;
    // 3. The settings live under "Varnholt".
    LoadTextCodePage();
    // 4. The frame.
    frame = std::make_unique<CMainFrame>(*this, desktop);
    // The frame object is kept on failure and cleaned up by the destructor; no timer has been
    // started yet.
    if (!frame->Create()) return false;
    // The canvas's timers and pauses, and the hot key, are served from the toolkit's loop.
    loop_ = ui::Tk().CreateTimer();
    // Zero means it only serves what is due and returns, so the toolkit's loop is not held up.
    loop_->onTick = [] { ui::RunLoopFor(0); };
    loop_->Start(10);
    hotKeys_ = ui::Tk().CreateTimer();
    // Hot keys are polled, so a press takes effect after up to about 50 ms. Each pending id is
    // handled in turn.
    hotKeys_->onTick = [this] {
        if (!frame) return;
        for (int id : desktop.TakeHotKeys())
            frame->OnHotKey(id);
    };
    hotKeys_->Start(50);
    // 5. The About dialog.
    if (showAboutAtStart) OnAppAbout();
    // 6 to 8. A second later the desktop is captured, which shows the frame and its bars.
    CCanvasWnd& canvas = *frame->canvas;
    // The second's pause runs while the frame is still hidden, and the capture comes before
    // ShowFrame, so the program's own windows are not in the first picture. The reference to the
    // canvas is good as long as the frame exists.
    canvas.Work().Run([this, &canvas] {
        canvas.Work().Pause(1000, [this, &canvas] {
            canvas.CaptureScreen();
            frame->ShowFrame();
            started_ = true;
        });
    });
    return true;
}

void CSlatepenApp::OnAppAbout() {
    CAboutDlg().DoModal();
}

} // namespace slatepen
