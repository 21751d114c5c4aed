// A canvas without a window: a host that only keeps what it is told and shows a given desktop, and a text
// box that only keeps its state. For drawing records off screen (the fuzz targets) and for tests.
#pragma once

#include <optional>
#include <string>

#include "slatepen/Canvas.h"

namespace slatepen {

// A text box that only keeps its state: off screen, and for tests.
class MemoryTextBox : public TextBox {
public:
    void SetText(const std::u16string& t) override { text = t; }
    std::u16string GetText() const override { return text; }
    void Show(bool s) override { visible = s; }
    bool IsVisible() const override { return visible; }
    void Move(const Rect& r) override { rect = r; }
    Rect WindowRect() const override { return rect; }
    void SetFocus() override { focused = true; }
    void HideCaret() override {}
    int LineCount() const override;
    void SetTextColor(Color c) override { textColor = c; }
    void SetBackColor(Color c) override { backColor = c; }
    void SetFont(const LogFont& f) override { font = f; }

    std::u16string text;
    bool visible = false;
    bool focused = false;
    Rect rect{0, 0, 100, 100};
    Color textColor = 0, backColor = 0xFFFFFF;
    LogFont font;
};

class OffscreenHost : public CanvasHost {
public:
    explicit OffscreenHost(Size screen) : screen_(screen), desktop(screen.cx, screen.cy, 0xFFFFFF) {}
    void HideToolBars() override {}
    void ToggleToolBars() override {}
    void ShowFontBar(bool) override {}
    void ShowFrame() override {}
    void HideFrame() override {}
    void MinimizeFrame() override {}
    void SetRecaptureOnHotKey() override {}
    bool HotKeyRegistered() const override { return true; }
    void SetCapture(bool) override {}
    void SetCursor(int) override {}
    void SetCursorPos(Point p) override { cursor_ = p; }
    Point GetCursorPos() const override { return cursor_; }
    Size ScreenSize() const override { return screen_; }
    bool CaptureDesktop(Bitmap& into, std::string&) override {
        into = desktop;
        return true;
    }
    void OpenPlayback(CPlaybackDlg&) override {}
    void ClosePlayback(CPlaybackDlg&) override {}
    std::optional<std::u16string> ChooseFile(const FileRequest&) override { return std::nullopt; }

private:
    Size screen_;
    Point cursor_;

public:
    Bitmap desktop;
};

} // namespace slatepen
