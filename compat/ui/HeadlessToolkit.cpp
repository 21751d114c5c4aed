/*
 * Replaces the user, the clock, the printer and the clipboard with plain memory that a test fills
 * beforehand and reads afterwards. Choosers, popups and dialogs take the front entry of their own
 * queue, and an empty queue mostly counts as a cancel. Nothing happens by itself: timers fire only
 * inside AdvanceTime, and posted actions wait for RunPosted, which Run calls. Printing goes
 * through a canvas that writes each drawing call down as text.
 */
#include "compat/ui/HeadlessToolkit.h"

#include <algorithm>

#include "compat/text/Text.h"

namespace compat::ui {

// ---- Clipboard ----

bool HeadlessClipboard::Open() {
    // Opening does not nest: a second Open before Close fails. Only successful calls are counted,
    // so equal opens and closes mean that each Open was matched.
    if (failOpen || isOpen) return false;
    isOpen = true;
    ++opens;
    return true;
}

void HeadlessClipboard::Close() {
    if (!isOpen) return;
    isOpen = false;
    ++closes;
}

std::optional<std::u16string> HeadlessClipboard::GetText() {
    // Null means either that the clipboard is not open or that it holds no text; HasText answers
    // without opening.
    return isOpen ? text : std::nullopt;
}

bool HeadlessClipboard::SetText(const std::u16string& value) {
    if (!isOpen) return false;
    text = value;
    return true;
}

// ---- Timers ----

struct HeadlessToolkit::TimerState {
    Timer* timer;
    int period = 0;
    // An absolute time on the toolkit's clock, meaningful only while the timer is running.
    long long due = 0;
    bool running = false;
};

// The toolkit keeps a plain pointer to state_ from construction to destruction, so it must outlive
// its timers.
class HeadlessTimer : public Timer {
public:
    explicit HeadlessTimer(HeadlessToolkit& kit) : kit_(kit), state_{this} {
        kit_.timers_.push_back(&state_);
    }
    ~HeadlessTimer() override {
        auto& t = kit_.timers_;
        t.erase(std::remove(t.begin(), t.end(), &state_), t.end());
    }
    void Start(int milliseconds) override {
        // A period of 0 would never move the due time forward, and AdvanceTime would loop for
        // ever.
        state_.period = std::max(1, milliseconds);
        state_.due = kit_.Now() + state_.period;
        state_.running = true;
    }
    void Stop() override { state_.running = false; }
    bool Running() const override { return state_.running; }

private:
    HeadlessToolkit& kit_;
    HeadlessToolkit::TimerState state_;
};

std::unique_ptr<Timer> HeadlessToolkit::CreateTimer() {
    return std::make_unique<HeadlessTimer>(*this);
}

// Moves the clock from tick to tick and then to the end. A timer of period 30 started at 0 fires
// at 30, 60 and 90 during an advance of 100; its next due time is 120 and the clock stops at 100.
void HeadlessToolkit::AdvanceTime(int milliseconds) {
    const long long end = now_ + milliseconds;
    for (;;) {
        // The earliest due timer fires next; a tick may start, stop or destroy timers.
        TimerState* next = nullptr;
        // The list is searched afresh on each pass because a tick can change it. The strict
        // comparison lets the timer created first win when two are due together.
        for (TimerState* t : timers_)
            if (t->running && t->due <= end && (!next || t->due < next->due)) next = t;
        if (!next) break;
        // The clock shows the due time during the tick, so a Start made there counts from that
        // moment.
        now_ = next->due;
        // The next due time is set before the tick: a Start inside the tick then overrides it, and
        // the state is not touched after a tick that may have destroyed it.
        next->due += next->period;
        if (next->timer->onTick) next->timer->onTick();
    }
    now_ = end;
}

// ---- Loop ----

HeadlessToolkit::~HeadlessToolkit() = default;

void HeadlessToolkit::RunPosted() {
    while (!posted.empty()) {
        std::vector<std::function<void()>> batch;
        // Actions may post more actions, which would invalidate the iteration if they went into
        // the same vector. They form the next batch instead: if A posts C while A and B are
        // waiting, the order is A, B, C.
        batch.swap(posted);
        for (auto& action : batch)
            action();
    }
}

int HeadlessToolkit::Run() {
    // Only the flag is cleared. A code given to Quit before Run is still returned.
    quitRequested = false;
    RunPosted();
    return quitCode;
}

// Only notes the request; RunPosted does not look at it, so actions already posted still run.
void HeadlessToolkit::Quit(int code) {
    quitRequested = true;
    quitCode = code;
}

void HeadlessToolkit::PumpEvents() {
    ++pumps;
    if (onPump) onPump();
}

void HeadlessToolkit::Post(std::function<void()> action) {
    posted.push_back(std::move(action));
}

void HeadlessToolkit::Reset() {
    // Windows go first, so that whatever their destruction posts or records is cleared below. The
    // clock, the timers and the printer's page size keep their values.
    for (Widget* w : TopLevels())
        w->Destroy();
    dialogScripts.clear();
    shownDialogs.clear();
    fileAnswers.clear();
    fileRequests.clear();
    fileTypeAnswers.clear();
    lastFileFilterIndex = 0;
    fontAnswers.clear();
    colourAnswers.clear();
    colourRequests.clear();
    screenSize = {1024, 768};
    popupAnswers.clear();
    popups.clear();
    printJobs.clear();
    printSetups = 0;
    printConfirmed = true;
    clipboard = HeadlessClipboard();
    cursor = {};
    widgetAtCursor = nullptr;
    cursorShape = CursorShape::Arrow;
    pumps = 0;
    onPump = nullptr;
    posted.clear();
    quitRequested = false;
    quitCode = 0;
    SetCapture(nullptr);
}

// ---- Scripted choices ----

void HeadlessToolkit::ScriptDialog(DialogWindow& dialog) {
    shownDialogs.push_back(dialog.GetText());
    if (dialogScripts.empty()) return;
    // The script leaves the queue before it runs, so a dialog it opens takes the following script.
    auto script = std::move(dialogScripts.front());
    dialogScripts.pop_front();
    script(dialog);
}

std::optional<std::u16string> HeadlessToolkit::ChooseFile(Widget*, const FileChooserSpec& spec) {
    fileRequests.push_back(spec);
    lastFileFilterIndex = spec.filterIndex;
    if (!fileTypeAnswers.empty()) {
        lastFileFilterIndex = fileTypeAnswers.front();
        fileTypeAnswers.pop_front();
    }
    // An empty queue and a queued null both cancel; the request has been recorded either way.
    if (fileAnswers.empty()) return std::nullopt;
    auto answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

bool HeadlessToolkit::ChooseColour(Widget*, std::uint32_t& colour) {
    colourRequests.push_back(colour);
    if (colourAnswers.empty()) return false;
    const auto answer = colourAnswers.front();
    colourAnswers.pop_front();
    // On a cancel the caller's colour stays as it was.
    if (!answer) return false;
    colour = *answer;
    return true;
}

bool HeadlessToolkit::ChooseFont(Widget*, FontSpec& font) {
    if (fontAnswers.empty()) return false;
    auto answer = fontAnswers.front();
    fontAnswers.pop_front();
    if (!answer) return false;
    font = *answer;
    return true;
}

namespace {

// Flattens the menu depth first: submenus add their items but no entry of their own. An item for
// which the handler gives no state counts as disabled.
void CollectStates(const MenuItem& item, const UpdateHandler& update,
                   std::vector<std::pair<int, CommandState>>& out) {
    for (const MenuItem& i : item.items) {
        if (i.kind == MenuKind::Popup) {
            CollectStates(i, update, out);
        } else if (i.kind != MenuKind::Separator && i.id != 0) {
            std::optional<CommandState> s = update ? update(i.id) : std::nullopt;
            out.emplace_back(i.id, s.value_or(CommandState{false, false}));
        }
    }
}

} // namespace

int HeadlessToolkit::PopupMenu(Widget*, const MenuItem& popup, Point screen, const UpdateHandler& update) {
    ShownPopup shown{popup, screen, {}};
    CollectStates(popup, update, shown.states);
    popups.push_back(shown);
    if (popupAnswers.empty()) return 0;
    const int id = popupAnswers.front();
    popupAnswers.pop_front();
    // A disabled item cannot be chosen.
    for (const auto& [cmd, state] : shown.states)
        if (cmd == id) return state.enabled ? id : 0;
    // The scripted id is not in this menu, so nothing is chosen.
    return 0;
}

namespace {

class RecordingCanvas : public PrintCanvas {
public:
    RecordingCanvas(const HeadlessToolkit& kit, PrintedPage* page) : kit_(kit), page_(page) {}
    void SetPage(PrintedPage* page) { page_ = page; }
    int PageWidth() const override { return kit_.printerWidth; }
    int PageHeight() const override { return kit_.printerHeight; }
    int PixelsPerInchY() const override { return kit_.printerDpi; }
    void SelectFont(const FontSpec& font) override {
        font_ = font;
        Record(u"font " + font.face + u" " + text::FromUtf8(std::to_string(font.height)));
    }
    // A fixed-pitch font of the asked height: characters are 3/5 of the height wide.
    TextMetrics Metrics() const override {
        // A negative height counts by its size and 0 stands for 100. Height -50 gives 50, 5 and
        // 30; at height 1 the width would round down to 0, so it is kept at 1.
        const int h = std::max(1, font_.height < 0 ? -font_.height : font_.height == 0 ? 100 : font_.height);
        return {h, h / 10, std::max(1, h * 3 / 5)};
    }
    void DrawText(int x, int y, const std::u16string& text) override {
        Record(u"text " + Num(x) + u" " + Num(y) + u" " + text);
    }
    void DrawLine(int x1, int y1, int x2, int y2) override {
        Record(u"line " + Num(x1) + u" " + Num(y1) + u" " + Num(x2) + u" " + Num(y2));
    }

private:
    static std::u16string Num(int v) { return text::FromUtf8(std::to_string(v)); }
    void Record(const std::u16string& op) {
        if (page_) page_->operations.push_back(op);
    }
    const HeadlessToolkit& kit_;
    PrintedPage* page_;
    FontSpec font_;
};

} // namespace

bool HeadlessToolkit::Print(Widget*, PrintJob& job, PrintMode mode, const std::u16string& title) {
    if (mode == PrintMode::Dialog && !printConfirmed) return false;
    PrintRecord record;
    record.mode = mode;
    record.title = title;
    // Takes what the job draws or selects during Begin, before there is a page; it is discarded
    // afterwards.
    PrintedPage setup;
    RecordingCanvas canvas(*this, &setup);
    record.pageCount = job.Begin(canvas);
    for (int p = 1; p <= record.pageCount; ++p) {
        record.pages.push_back({p, {}});
        // The canvas is pointed at the new page each time, since push_back may move the earlier
        // pages in memory.
        canvas.SetPage(&record.pages.back());
        job.PrintPage(canvas, p);
    }
    job.End();
    printJobs.push_back(std::move(record));
    return true;
}

HeadlessToolkit& HeadlessWidgets() {
    static HeadlessToolkit kit;
    return kit;
}

} // namespace compat::ui
