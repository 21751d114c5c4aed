// The headless toolkit: widgets that keep their state in memory, with the user's part played by scripts
// (modal dialogs, file and font choosers, popup menus) and a clock that tests advance. It records what was
// shown, printed and placed on the clipboard.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "compat/ui/Toolkit.h"

namespace compat::ui {

class HeadlessClipboard : public Clipboard {
public:
    bool Open() override;
    void Close() override;
    bool HasText() override { return text.has_value(); }
    std::optional<std::u16string> GetText() override;
    bool SetText(const std::u16string& value) override;

    std::optional<std::u16string> text;
    bool failOpen = false; // Open fails (another program holds the clipboard)
    bool isOpen = false;
    int opens = 0, closes = 0;
};

// One drawing operation on a printed page: "text x y TEXT", "line x1 y1 x2 y2" or "font FACE HEIGHT".
struct PrintedPage {
    int page = 0;
    std::vector<std::u16string> operations;
};

struct PrintRecord {
    PrintMode mode = PrintMode::Dialog;
    std::u16string title;
    int pageCount = 0;
    std::vector<PrintedPage> pages;
};

struct ShownPopup {
    MenuItem popup;
    Point at;
    std::vector<std::pair<int, CommandState>> states; // each command item's state when shown
};

class HeadlessToolkit : public Toolkit {
public:
    HeadlessToolkit() = default;
    ~HeadlessToolkit() override;

    // Scripts: each modal dialog run takes the next dialog script after its onInit (an unscripted dialog
    // is cancelled); choosers and popups take their next answer (none: cancelled, no command).
    std::deque<std::function<void(DialogWindow&)>> dialogScripts;
    std::vector<std::u16string> shownDialogs; // captions, in order
    std::deque<std::optional<std::u16string>> fileAnswers;
    std::vector<FileChooserSpec> fileRequests;
    // The type each answered file chooser ends with (1-based); none queued: the type it started with.
    std::deque<int> fileTypeAnswers;
    std::deque<std::optional<FontSpec>> fontAnswers;
    std::deque<std::optional<std::uint32_t>> colourAnswers;
    std::vector<std::uint32_t> colourRequests; // the colour each colour chooser opened at
    // The headless screen.
    Size screenSize{1024, 768};
    std::deque<int> popupAnswers;
    std::vector<ShownPopup> popups;

    // Printing: the page size of the headless printer, the record of jobs, and whether the print dialog is
    // confirmed.
    int printerWidth = 4800, printerHeight = 6600, printerDpi = 600;
    bool printConfirmed = true;
    std::vector<PrintRecord> printJobs;
    int printSetups = 0;

    HeadlessClipboard clipboard;

    // The mouse: its position, the widget under it, the cursor shape last set.
    Point cursor;
    Widget* widgetAtCursor = nullptr;
    CursorShape cursorShape = CursorShape::Arrow;

    // The clock and the loop.
    void AdvanceTime(int milliseconds);
    long long Now() const { return now_; }
    int pumps = 0;
    std::function<void()> onPump;
    void RunPosted();
    std::vector<std::function<void()>> posted;
    bool quitRequested = false;
    int quitCode = 0;

    // Destroys every window and forgets scripts and records.
    void Reset();

    std::unique_ptr<Timer> CreateTimer() override;
    void ScriptDialog(DialogWindow& dialog) override;
    int Run() override;
    void Quit(int code) override;
    void PumpEvents() override;
    void Post(std::function<void()> action) override;
    Point CursorPosition() const override { return cursor; }
    void SetCursor(CursorShape shape) override { cursorShape = shape; }
    Widget* WidgetAt(Point) const override { return widgetAtCursor; }
    Clipboard& SystemClipboard() override { return clipboard; }
    std::optional<std::u16string> ChooseFile(Widget* owner, const FileChooserSpec& spec) override;
    bool ChooseFont(Widget* owner, FontSpec& font) override;
    bool ChooseColour(Widget* owner, std::uint32_t& colour) override;
    Size ScreenSize() const override { return screenSize; }
    int PopupMenu(Widget* owner, const MenuItem& popup, Point screen, const UpdateHandler& update) override;
    bool Print(Widget* owner, PrintJob& job, PrintMode mode, const std::u16string& title) override;
    void PrintSetup(Widget*) override { ++printSetups; }

private:
    friend class HeadlessTimer;
    struct TimerState;
    std::vector<TimerState*> timers_;
    long long now_ = 0;
};

// The process's headless toolkit.
HeadlessToolkit& HeadlessWidgets();

} // namespace compat::ui
