// The application and its one frame: a window that covers the screen with the canvas as its only pane,
// three floating bars (the drawing toolbar, the palette bar and the font bar), the popup menu, the
// temporary exit with its hot key, the playback dialog's window and the small dialogs. The windows are the
// widget layer's (compat/ui), so the frame runs on the desktop and headless alike.
#pragma once

#include <memory>
#include <string>

#include "compat/ui/Frames.h"
#include "compat/ui/Toolkit.h"
#include "slatepen/Canvas.h"
#include "slatepen/Desktop.h"
#include "slatepen/FontBoxes.h"
#include "slatepen/PaletteBar.h"
#include "slatepen/WrapToolBar.h"

namespace slatepen {

class CSlatepenApp;

// The canvas's text box on an edit of the widget layer.
class WidgetTextBox : public TextBox {
public:
    // `focused` runs after the box took the focus, which can bring the frame up over the floating bars.
    WidgetTextBox(compat::ui::TextEdit* edit, std::function<void()> focused)
        : edit_(edit), focused_(std::move(focused)) {}
    void SetText(const std::u16string& text) override { edit_->SetText(text); }
    std::u16string GetText() const override { return edit_->GetText(); }
    void Show(bool show) override { edit_->Show(show); }
    bool IsVisible() const override { return edit_->IsShown(); }
    void Move(const Rect& r) override { edit_->SetRect({r.left, r.top, r.right, r.bottom}); }
    Rect WindowRect() const override;
    void SetFocus() override {
        edit_->SetFocus();
        if (focused_) focused_();
    }
    void HideCaret() override {}
    int LineCount() const override { return edit_->LineCount(); }
    void SetTextColor(Color color) override;
    void SetBackColor(Color color) override;
    void SetFont(const LogFont& font) override;

private:
    compat::ui::TextEdit* edit_;
    std::function<void()> focused_;
    Color text_ = 0, back_ = 0xFFFFFF;
};

class CMainFrame : public CanvasHost {
public:
    CMainFrame(CSlatepenApp& app, DesktopServices& desktop);
    ~CMainFrame() override;

    // Makes the frame and its bars (hidden) and registers the hot key; false when a window cannot be made.
    bool Create();

    // ---- Commands and messages ----
    // Every command goes to the canvas first, then to the frame's own routing.
    bool OnCmdMsg(int id);
    std::optional<compat::ui::CommandState> OnUpdateCmd(int id);
    void OnRelatedMenu();
    void OnHotKey(int id);
    void OnClose();
    void OnSetFocus();

    // ---- The bars ----
    void HideToolBars() override;
    void ToggleToolBars() override;
    void ShowFontBar(bool show) override;
    // The rows of the drawing toolbar: every entry whose index plus one is a multiple of 5 ends one.
    void WrapToolBar();

    // ---- CanvasHost ----
    void ShowFrame() override;
    void HideFrame() override;
    void MinimizeFrame() override;
    void SetRecaptureOnHotKey() override { recaptureOnHotKey = true; }
    bool HotKeyRegistered() const override { return hotKeyRegistered; }
    void SetCapture(bool capture) override;
    void SetCursor(int cursorId) override;
    void SetCursorPos(Point screen) override;
    Point GetCursorPos() const override;
    Size ScreenSize() const override;
    bool CaptureDesktop(Bitmap& into, std::string& error) override;
    void ViewChanged() override;
    void OpenPlayback(CPlaybackDlg& dialog) override;
    void ClosePlayback(CPlaybackDlg& dialog) override;
    std::optional<std::u16string> ChooseFile(const FileRequest& request) override;

    // ---- State ----
    CSlatepenApp& app;
    DesktopServices& desktop;
    std::unique_ptr<CCanvasWnd> canvas;
    CWrapToolBar drawBar{kDrawingTools};
    std::unique_ptr<CPaletteBar> paletteBar;
    CFontNameCombo fontNames;
    bool barsHidden = true;
    bool fontBarWanted_ = false; // the font bar is to show whenever the frame does
    bool recaptureOnHotKey = false;
    Rect barRect;
    bool hotKeyRegistered = false;
    bool closed = false;

    // The windows.
    compat::ui::Frame* window = nullptr;
    compat::ui::DrawingArea* canvasArea = nullptr;
    compat::ui::TextEdit* textEdit = nullptr;
    compat::ui::Frame* drawBarWindow = nullptr;
    compat::ui::DrawingArea* drawBarArea = nullptr;
    compat::ui::Frame* paletteWindow = nullptr;
    compat::ui::DrawingArea* paletteArea = nullptr;
    compat::ui::Frame* fontBar = nullptr;
    compat::ui::PaintedComboBox* fontNameBox = nullptr;
    compat::ui::ComboBox* sizeBox = nullptr;
    compat::ui::Frame* playbackWindow = nullptr;
    compat::ui::Slider* playbackSlider = nullptr;

private:
    void PaintDrawBar();
    void Present();
    void ShowBarsWithFrame();
    void RaiseBars();
    void PlacePalette();
    void OnDrawBarMouse(const compat::ui::MouseInput& input);
    void OnCanvasMouse(const compat::ui::MouseInput& input);
    bool CreateDrawBar();
    bool CreatePaletteBar();
    bool CreateFontBar();
    std::unique_ptr<WidgetTextBox> textBox_;
    compat::ui::Point paletteAsked_, paletteShift_; // where the palette was put, and how far off it came
    std::unique_ptr<compat::ui::Timer> paletteCheck_;
    int paletteChecks_ = 0;
    std::optional<std::size_t> hotButton_;
    std::optional<std::size_t> pressedButton_;
    bool presentPosted_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The About dialog (template 100, which the program's resources do not hold: showing it returns at once)
// and the properties dialog of the corner and the playback speed (template 190), which no command opens.
class CAboutDlg {
public:
    int DoModal();
};

class CPropertiesDlg {
public:
    // The radio buttons 1022, 1020, 1021, 1023 ("30" to "60") and 1024 to 1026 ("快", "中", "慢").
    void OnClicked(int id);
    int playbackSpeed = 1;
    int cornerValue = 30;
};

class CSlatepenApp {
public:
    explicit CSlatepenApp(DesktopServices& desktop);
    ~CSlatepenApp();
    // Start-up; false when the program is to end at once.
    bool InitInstance();
    void OnAppAbout();
    // True once the capture that follows start-up has been made.
    bool Started() const { return started_; }

    bool showAboutAtStart = true;
    DesktopServices& desktop;
    std::unique_ptr<CMainFrame> frame;

private:
    std::unique_ptr<compat::ui::Timer> loop_, hotKeys_;
    bool started_ = false;
};

} // namespace slatepen
