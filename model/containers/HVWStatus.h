// The modeless status window that long operations on the user-interface thread keep on their stack: a text, a
// bar it draws itself and a Stop button (dialog 129). It stays hidden for its first second, so that short
// operations show nothing, and it changes only when its owner calls it: each call paints at once, so the
// window stays current while the owner keeps the thread busy. Open status windows form a process-wide stack,
// so that code deep inside an operation finds the window of the operation that runs it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "compat/ui/ModelessDialog.h"

class HVWStatus : public compat::ui::ModelessHandler {
public:
    static constexpr int kTemplateId = 129;
    static constexpr int kTextControl = 1002;
    static constexpr std::uint32_t kShowDelayMs = 1000;
    // The bar's colours (0x00BBGGRR): the determinate fill and the busy band's two stripes.
    static constexpr std::uint32_t kBarColour = 0x008000FF;
    static constexpr std::uint32_t kStripeColour1 = 0x00800080;
    static constexpr std::uint32_t kStripeColour2 = 0x00808080;

    // Pushes the window on the stack; no window is made yet.
    HVWStatus();
    // Destroys the window; pops this status from the stack when it is the top.
    ~HVWStatus() override;
    HVWStatus(const HVWStatus&) = delete;
    HVWStatus& operator=(const HVWStatus&) = delete;

    // The top of the status stack, or null.
    static HVWStatus* GetTop();

    // Makes the (hidden) window; false when it cannot be made, and every call then only keeps its values.
    bool Create();
    void SetTitle(std::u16string_view title);
    void SetText(std::u16string_view text);
    // Entry `index` of indexed list `id` (0: string-table entry `id`); nothing changes when it cannot load.
    void SetIndexedText(std::int32_t id, std::int32_t index);
    // Past the show time: makes the window when there is none, and shows it when hidden.
    void ShowIfDue();
    // Stores the work done (or the full scale: a count of steps, 0 for no bar, -1 for a busy band), then
    // shows the window when due and repaints the bar at once.
    void SetPosition(std::int32_t position);
    void SetProgress(std::int32_t total);

    std::int32_t GetPosition() const { return position_; }
    std::int32_t GetTotal() const { return total_; }
    const std::u16string& GetText() const { return text_; }
    const std::u16string& GetTitle() const { return title_; }
    // Whether Stop was pressed: the window first takes the input its user has given it.
    bool IsStopRequested();
    // The window, or null before it is made.
    compat::ui::ModelessDialog* GetWindow() const { return window_.get(); }
    // Where the bar is drawn, in client pixels.
    compat::ui::Rect GetProgressArea() const { return area_; }

    // The Stop button: the request is kept; the window stays up.
    void OnCommand(compat::ui::ModelessDialog& dialog, int id) override;

private:
    void OnInitDialog();
    void OnPaint();
    void RepaintBar();

    HVWStatus* next_ = nullptr;
    std::int32_t position_ = 0;
    std::int32_t total_ = 0;
    bool stopRequested_ = false;
    std::uint32_t showTime_ = 0;
    compat::ui::Rect area_;
    std::u16string text_;
    std::u16string title_;
    std::unique_ptr<compat::ui::ModelessDialog> window_;
    bool tried_ = false;
};
