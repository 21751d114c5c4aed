// The modeless status window that long operations advance. Windows stack up process-wide: the newest is
// the current one, and each shows itself only once its delay (1000 ms) has passed, so short operations
// never flash a window. This headless form keeps the state; the user-interface layer draws it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class HVWStatus {
public:
    static constexpr std::uint64_t kShowDelayMs = 1000;

    // Pushes the window on the stack. With `delay` false it shows at the first advance.
    explicit HVWStatus(bool delay = true);
    // Pops the window.
    ~HVWStatus();
    HVWStatus(const HVWStatus&) = delete;
    HVWStatus& operator=(const HVWStatus&) = delete;

    // The window on top of the stack, or null.
    static HVWStatus* Current();

    // -1 means no maximum.
    void SetMaximum(std::int32_t maximum);
    std::int32_t GetMaximum() const { return maximum_; }
    // One step of progress; shows the window once its delay has passed.
    void Advance();
    std::int32_t GetPosition() const { return position_; }
    // The status text: entry `index` of indexed list `id`, or else string-table entry `id`.
    void SetTextFromString(std::int32_t id, std::int32_t index);
    void SetText(std::u16string_view text) { text_.assign(text); }
    const std::u16string& GetText() const { return text_; }
    void SetTitle(std::u16string_view title) { title_.assign(title); }
    const std::u16string& GetTitle() const { return title_; }
    bool IsShown() const { return shown_; }
    // The Stop button: the request is kept; the window stays up and its owner decides when to stop.
    void RequestStop() { stopRequested_ = true; }
    bool IsStopRequested() const { return stopRequested_; }

private:
    HVWStatus* below_ = nullptr;
    std::uint64_t createdMs_ = 0;
    bool delay_ = true;
    bool shown_ = false;
    bool stopRequested_ = false;
    std::int32_t maximum_ = -1;
    std::int32_t position_ = 0;
    std::u16string text_;
    std::u16string title_;
};
