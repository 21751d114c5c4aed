// The drawing canvas: the frame's only pane, covering the screen. It keeps the frozen picture of the
// desktop, paints its background by the screen mode, turns mouse input into drawing operations of the
// current tool, records them, and keeps the working picture (what the screen shows with all drawing so far).
//
// The canvas draws into `view`, the picture its window shows; a window backend presents it. What the canvas
// needs of its frame and of the window system comes through CanvasHost, and the in-place text box through
// TextBox, so the same canvas runs behind a window and off screen.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compat/gdi/Gdi.h"
#include "compat/ui/Window.h"
#include "slatepen/DrawState.h"
#include "slatepen/Records.h"
#include "slatepen/Sequencer.h"

namespace slatepen {

using compat::gdi::Bitmap;
using compat::gdi::Point;
using compat::gdi::Rect;
using compat::gdi::Size;

class CPaletteBar;
class CPlaybackDlg;

// A file dialog's settings: `filter` is pairs of label and pattern separated by "|".
struct FileRequest {
    bool open = true;
    std::u16string title;
    std::u16string filter;
    std::u16string defaultExtension;
};

class CanvasHost {
public:
    virtual ~CanvasHost() = default;
    // The frame's bars.
    virtual void HideToolBars() = 0;
    virtual void ToggleToolBars() = 0;
    virtual void ShowFontBar(bool show) = 0;
    // The frame's window and its way back through the hot key.
    virtual void ShowFrame() = 0;
    virtual void HideFrame() = 0;
    virtual void MinimizeFrame() = 0;
    virtual void SetRecaptureOnHotKey() = 0;
    virtual bool HotKeyRegistered() const = 0;
    // Mouse capture and the cursor (screen coordinates).
    virtual void SetCapture(bool capture) = 0;
    virtual void SetCursor(int cursorId) = 0;
    virtual void SetCursorPos(Point screen) = 0;
    virtual Point GetCursorPos() const = 0;
    // The primary screen's size, and a copy of what it shows.
    virtual Size ScreenSize() const = 0;
    virtual bool CaptureDesktop(Bitmap& into, std::string& error) = 0;
    // The canvas's picture changed; the window shows it anew.
    virtual void ViewChanged() {}
    // The playback dialog's window opens and closes.
    virtual void OpenPlayback(CPlaybackDlg& dialog) = 0;
    virtual void ClosePlayback(CPlaybackDlg& dialog) = 0;
    // A file dialog; nothing when it is cancelled.
    virtual std::optional<std::u16string> ChooseFile(const FileRequest& request) = 0;
};

// The in-place text box of the text tool: a multi-line edit over the canvas.
class TextBox {
public:
    virtual ~TextBox() = default;
    virtual void SetText(const std::u16string& text) = 0;
    virtual std::u16string GetText() const = 0;
    virtual void Show(bool show) = 0;
    virtual bool IsVisible() const = 0;
    // The window rectangle in screen coordinates.
    virtual void Move(const Rect& rect) = 0;
    virtual Rect WindowRect() const = 0;
    virtual void SetFocus() = 0;
    virtual void HideCaret() = 0;
    virtual int LineCount() const = 0;
    virtual void SetTextColor(Color color) = 0;
    virtual void SetBackColor(Color color) = 0;
    virtual void SetFont(const LogFont& font) = 0;
};

// Mouse flags of the button and move messages.
constexpr unsigned MK_LBUTTON = 0x1;
constexpr unsigned MK_RBUTTON = 0x2;
constexpr unsigned MK_SHIFT = 0x4;
constexpr unsigned MK_CONTROL = 0x8;
constexpr unsigned MK_MBUTTON = 0x10;

// What ApplyAndRecord applies.
enum class Apply { Pen = 1, Brush = 2, Fill = 3, Font = 4 };

class CCanvasWnd {
public:
    // `window` names the canvas's timers.
    CCanvasWnd(CanvasHost& host, TextBox& textBox, compat::ui::WindowHandle window);
    ~CCanvasWnd();
    CCanvasWnd(const CCanvasWnd&) = delete;
    CCanvasWnd& operator=(const CCanvasWnd&) = delete;

    // ---- Entry points: input, commands and the frame's calls. Each runs as the canvas's work (Work()), so
    // input that comes while some work pauses is handled after it, in order. ----
    void OnCreate();
    void PrepareBitmaps(CPaletteBar* paletteBar);
    void CaptureScreen();
    void OnLButtonDown(unsigned flags, Point point);
    void OnMouseMove(unsigned flags, Point point);
    void OnLButtonUp(unsigned flags, Point point);
    void OnLButtonDblClk(unsigned flags, Point point);
    void OnRButtonUp(unsigned flags, Point point);
    // Commands; false when the canvas does not handle the id (the frame's routing takes it then).
    bool OnCommand(int id);
    // Whether a command is enabled and checked now.
    struct CommandState {
        bool enabled = true;
        bool checked = false;
    };
    std::optional<CommandState> OnUpdateCommand(int id) const;
    // The font boxes.
    void OnFaceChange(const std::u16string& face);
    void OnSizeChange(int entry);
    // Any painting the window system asks for: the background by the rules of the screen mode.
    void OnPaint();

    // ---- Tools and commands: OnCommand runs them as work; called directly they run at once ----
    void OnTool(int id);
    void OnScreenMode();
    void OnTransparent();
    void OnStartItem();
    void OnTemporaryExit();
    void OnUndo();
    void OnRedo();
    void OnClearAll();
    void OnReplay();
    void OnSaveRecords();
    void OnOpenRecords();
    void OnSavePicture();
    void OnLoadPicture();
    void OnBold();
    void OnItalic();
    void OnUnderline();

    // ---- Drawing records, replay and the painters ----
    void ApplyAndRecord(Apply what);
    void ResetDrawState();
    void SaveDrawState();
    void RestoreDrawState();
    // Draws records [from, to) on the canvas. With `animate` the cursor moves to each shape with pauses, and
    // `done` runs when the last record is drawn (without, before the call returns).
    void ReplayRecords(unsigned from, unsigned to, bool animate, std::function<void()> done = {});
    void DrawRectRecord(unsigned index, bool round);
    void DrawEllipseRecord(unsigned index);
    void DrawArrow(int x0, int y0, int x1, int y1, int style, int width, int headPercent, Color color);
    void DrawTextRecord(unsigned index, const std::string& text);

    // ---- Pictures and painting ----
    void CommitPicture();
    void FinishPendingAction();
    void SetToolCursor();
    bool PickColorAtCursor(Color& color, int& x, int& y);
    // The canvas is to be painted anew (at the next turn of the loop, or at Update).
    void Invalidate();
    // Paints now what Invalidate asked for.
    void Update();

    // ---- Flashing marks and the magnifier ----
    void StopFlashing();
    void SnapshotView();

    // ---- State ----
    CanvasHost* frame;
    TextBox* textBox;
    CPaletteBar* paletteBar = nullptr;
    std::unique_ptr<CPlaybackDlg> playback;
    CPlaybackDlg* playbackDlg = nullptr; // the open playback dialog; mouse input is ignored meanwhile
    compat::gdi::Pen pen;
    compat::gdi::Pen nullPen{compat::gdi::PenStyle::Null, 1, 0};
    compat::gdi::Brush brush;
    compat::gdi::Brush nullBrush{compat::gdi::BrushStyle::Null, 0, 0};
    compat::gdi::Font font;
    int tool = 32011;
    std::u16string recordPath;
    std::vector<std::string> texts; // the strings of the "a" and "4" records, in the texts' code page
    std::size_t replayTextPos = 0;
    int cornerSize = 50;
    bool transparentText = false;
    int animationPause = 2000;
    LogFont logFont;
    LogFont savedLogFont;
    unsigned count = 0;
    int flashTicks = 0;
    bool flashReady = true;
    int flashPhase = 1;
    bool markMode = false;
    Point markPos;
    Point anchor;
    Point blockPoints[50];
    int blockPointCount = 0;
    bool startChecked = true;
    Rect dragRect;
    bool bold = false, italic = false, underline = false;
    bool undoing = false;
    int zoomLevel = 0;
    Bitmap workPicture, firstPicture, zoomView;
    Point polyPrev;
    int polyVertexCount = 0;
    Point dragLast;
    Rect screenRect;
    int screenMode = 0;

    // What the canvas's window shows, and the device context drawing goes to.
    Bitmap view;
    compat::gdi::DeviceContext& ClientDC() { return *dc_; }
    Sequencer& Work() { return sequencer_; }
    bool HasCapture() const { return capture_; }
    compat::ui::WindowHandle Window() const { return window_; }
    // Expires when the canvas goes: work posted for later checks it.
    const std::shared_ptr<bool>& Alive() const { return alive_; }

private:
    DrawRecord& Slot() { return Records()[count]; }
    void Raise() {
        if (count < kDrawingLimit) ++count;
    }
    void LButtonDown(unsigned flags, Point point);
    void MouseMove(unsigned flags, Point point);
    void LButtonUp(unsigned flags, Point point);
    void LButtonDblClk(unsigned flags, Point point);
    void RButtonUp(unsigned flags, Point point);
    void Command(int id);
    // Strings of text and font records before slot `index`: the index in `texts` of that slot's string.
    std::size_t StringsBefore(unsigned index) const;
    void DrawOne(unsigned index);
    // The background colour floods the area of the pixel's colour around `seed`, drawing and replaying alike.
    void FloodFillAt(Point seed);
    // One stamp of the area brush at `at` while drawing: painted and counted as a record.
    void StampBrush(Point at);
    void ReplayFrom(unsigned from, unsigned to, bool animate, std::function<void()> done);
    void Capture();
    void Release();
    // Paints the background: the magnifier's view, the working picture, or the screen mode's picture; `bare`
    // paints the screen mode's picture whatever the rest.
    void EraseBackground(bool bare = false);
    // The rest of a capture: `picture` (none: keep the pictures) becomes the frozen desktop and the working
    // picture, the frame and its bars show, the screen mode returns to the desktop.
    void Freeze(const Bitmap* picture);
    // Rubber bands in the inverting mix mode: the band from `from` to `to` for the current tool.
    void DrawBand(Point from, Point to);
    void CommitText(std::function<void()> then);
    void FinishTextDrag(Point point);
    void AnimateTo(int toolId, Point at);
    void LoadRecordFile(const std::u16string& path);
    bool ReadSideFile(const std::u16string& path, std::vector<std::string>& into);
    // The flashing tools' parts of the input handlers.
    void FlashDown(Point point);
    void FlashMove(unsigned flags, Point point);
    void FlashUp(Point point);
    void FlashDoubleClick();
    void FlashRightButton();
    void OnFlashTimer();
    void FinishFlashing();
    void DrawCross(Point at, const compat::gdi::Pen& crossPen);
    void DrawFlashRect();
    void DrawFlashBlock(bool closed);
    void MagnifierUp(Point point);
    void MagnifierRightButton();
    void LeaveMagnifier();
    void TextBoxTimer();

    compat::ui::WindowHandle window_;
    std::unique_ptr<compat::gdi::DeviceContext> dc_;
    Sequencer sequencer_;
    bool capture_ = false;
    bool needsPaint_ = false;
    bool paintPosted_ = false;
    int flashLimit_ = 12;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace slatepen
