// The framework's value slider: a scroll bar control with a value label standing above it at the point of
// the track that matches the position.
#pragma once

#include <cstdint>
#include <string>

#include "compat/ui/Window.h"
#include "platform/DialogItems.h"

class ValueSlider : public FrameworkControl {
public:
    std::u16string unitsText; // appended to the number in the label
    compat::ui::WindowHandle labelWindow = compat::ui::kNoWindow;
    compat::ui::WindowHandle scrollBar = compat::ui::kNoWindow;                // SB_CTL
    std::int32_t trackLeft = 0, trackTop = 0, trackRight = 0, trackBottom = 0; // in the label's parent
    std::int16_t minimum = 0, maximum = 0;
    std::int16_t position = 0;
    std::int32_t labelMode = 0; // 1: tenths; 2: powers of ten in tenths of a decade; other: whole numbers

    void SetValue(int value) override;
    std::u16string GetText() const override;
    void SetText(const std::u16string& text) override;
};

// Position -99 only refreshes the label.
constexpr std::int16_t kSliderRefreshLabel = -99;

void SetSliderValue(ValueSlider& slider, std::int16_t value);
// The label's number text for a position: "%.1f ", "%#.4g " or "%d " by the label mode.
std::u16string SliderNumberText(std::int32_t labelMode, std::int16_t position);
