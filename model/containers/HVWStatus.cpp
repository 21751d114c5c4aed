/*
 * Runs a progress window that ShowIfDue brings up only after a delay, so a task that ends sooner
 * need not show one. Title and text set before the window exists are stored and handed over on its
 * creation there. Setting the position or the total checks whether the window is due and redraws
 * the bar. Status objects form a linked stack with the newest on top, and a running task polls
 * IsStopRequested to learn of a stop command.
 */
#include "model/containers/HVWStatus.h"

#include <algorithm>
#include <cstring>

#include "compat/clock/Clock.h"
#include "compat/gdi/Gdi.h"
#include "compat/resources/Resources.h"
#include "platform/Cursors.h"
#include "platform/IndexedStrings.h"

namespace gdi = compat::gdi;
namespace ui = compat::ui;

namespace {

HVWStatus*& Top() {
    static HVWStatus* top = nullptr;
    return top;
}

} // namespace

HVWStatus::HVWStatus() : next_(Top()), showTime_(compat::clock::TickCount() + kShowDelayMs) {
    Top() = this;
}

HVWStatus::~HVWStatus() {
    window_.reset();
    // Status windows end in the reverse order of their making; one ended out of order leaves no link to
    // itself.
    HVWStatus** link = &Top();
    // Following the address of each link lets the top entry and one further down be unlinked in
    // the same way.
    while (*link && *link != this)
        link = &(*link)->next_;
    if (*link) *link = next_;
}

HVWStatus* HVWStatus::GetTop() {
    return Top();
}

bool HVWStatus::Create() {
    if (window_) return true;
    window_ = ui::CreateModelessDialog(kTemplateId, ui::kNoWindow, *this);
    if (!window_) return false;
    OnInitDialog();
    return true;
}

void HVWStatus::OnInitDialog() {
    window_->Center();
    window_->CentreText(kTextControl);
    const int w = window_->ClientWidth(), h = window_->ClientHeight();
    // The bar takes the middle three fifths of the width. A client area of 400 by 160 gives left
    // 80, top 80, right 320 and bottom 100.
    area_ = {w / 5, 4 * (h / 8), w - w / 5, h - 3 * (h / 8)};
}

void HVWStatus::SetTitle(std::u16string_view title) {
    if (window_)
        window_->SetCaption(title);
    else
        title_.assign(title);
}

void HVWStatus::SetText(std::u16string_view text) {
    if (window_)
        window_->SetControlText(kTextControl, text);
    else
        text_.assign(text);
}

void HVWStatus::SetIndexedText(std::int32_t id, std::int32_t index) {
    std::u16string text;
    if (index == 0) {
        // With index 0 the id names a single string resource and must fit in 16 bits; otherwise it
        // names a list and index picks the item. A failed load leaves the current text unchanged.
        if (id < 0 || id > 0xFFFF) return;
        const auto entry = compat::res::LoadString(static_cast<std::uint16_t>(id));
        if (!entry) return;
        text = *entry;
    } else if (TryLoadIndexedString(text, id, index) != 0) {
        return;
    }
    SetText(text);
}

void HVWStatus::ShowIfDue() {
    if (compat::clock::TickCount() <= showTime_) return;
    if (!window_) {
        if (tried_) return;
        // Set before the attempt, so a failed creation is not repeated at each progress update.
        tried_ = true;
        if (!Create()) return;
        window_->SetControlText(kTextControl, text_);
        window_->SetCaption(title_);
    }
    if (!window_->IsVisible()) {
        window_->Show(true);
        // The background is erased first because OnPaint draws only the bar over the existing
        // picture. The first showing presents the whole client area; later updates present just
        // the bar.
        window_->Erase({0, 0, window_->ClientWidth(), window_->ClientHeight()});
        OnPaint();
        window_->Present({0, 0, window_->ClientWidth(), window_->ClientHeight()});
        ShowArrowCursor();
    }
}

void HVWStatus::SetPosition(std::int32_t position) {
    position_ = position;
    RepaintBar();
}

void HVWStatus::SetProgress(std::int32_t total) {
    total_ = total;
    RepaintBar();
}

void HVWStatus::RepaintBar() {
    ShowIfDue();
    if (!window_ || !window_->IsVisible()) return;
    OnPaint();
    window_->Present(area_);
}

bool HVWStatus::IsStopRequested() {
    // A stop command reaches OnCommand through the input taken here, so a long task has to call
    // this regularly.
    if (window_) window_->TakeInput();
    return stopRequested_;
}

void HVWStatus::OnCommand(ui::ModelessDialog&, int id) {
    if (id == 2) stopRequested_ = true;
}

void HVWStatus::OnPaint() {
    // A total of 0 means no bar, which also keeps the division below from dividing by zero.
    if (total_ == 0) return;
    const int w = window_->ClientWidth(), h = window_->ClientHeight();
    gdi::Bitmap canvas(w, h);
    std::vector<std::uint32_t>& picture = window_->Picture();
    std::memcpy(canvas.Data(), picture.data(), picture.size() * sizeof(std::uint32_t));
    gdi::DeviceContext dc(&canvas);
    const gdi::Rect inner{area_.left + 1, area_.top + 1, area_.right - 1, area_.bottom - 1};
    if (total_ != -1) {
        const std::int64_t width = inner.right - inner.left;
        // The 64-bit width keeps the product from overflowing. With an inside from 81 to 319,
        // position 50 of 200 gives 238 * 50 / 200 = 59, so the fill ends at 140.
        const auto right = static_cast<int>(inner.left + width * position_ / total_);
        dc.FillRect({inner.left, inner.top, right, inner.bottom}, kBarColour);
    } else {
        // The busy band: slanted stripes of two colours side by side, clipped to the bar's inside.
        const gdi::Region clip(inner);
        dc.SelectClipRegion(&clip);
        dc.SelectPen(gdi::Pen{gdi::PenStyle::Null, 1, 0});
        bool first = true;
        // Each stripe is 8 wide and its lower edge lies 8 to the right of its upper edge. The loop
        // goes on until a stripe's upper left corner reaches the right end, so the slant leaves no
        // gap there.
        for (int x = area_.left; x - 8 < inner.right; x += 8, first = !first) {
            dc.SelectBrush(gdi::Brush{gdi::BrushStyle::Solid, first ? kStripeColour1 : kStripeColour2, 0});
            const gdi::Point stripe[4] = {
                {x, area_.bottom}, {x - 8, area_.top}, {x, area_.top}, {x + 8, area_.bottom}};
            dc.Polygon(stripe, 4);
        }
        // The region is local to this branch, so it is deselected before it goes out of scope.
        dc.SelectClipRegion(nullptr);
    }
    std::memcpy(picture.data(), canvas.Data(), picture.size() * sizeof(std::uint32_t));
}
