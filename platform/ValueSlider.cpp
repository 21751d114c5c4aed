/*
 * Keeps a slider's position, its scroll bar and its floating label in step. SetSliderValue clamps
 * and stores the value, moves the scroll bar, joins the text of SliderNumberText with the units
 * and places the label over the matching point of the track. ValueSlider's own methods forward to
 * it or to the label window's text.
 */
#include "platform/ValueSlider.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "compat/ui/Backend.h"

namespace ui = compat::ui;

namespace {

std::u16string Ascii(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// x with four significant digits, trailing zeros and the point kept, as printf's "%#.4g" writes it.
std::string FourSignificantDigits(double x) {
    char buf[64];
    // Infinity and NaN have no exponent to look for, so they are written plainly.
    if (!std::isfinite(x)) {
        auto r = std::to_chars(buf, buf + sizeof buf, x);
        return std::string(buf, r.ptr);
    }
    // The exponent after rounding to four digits decides between the fixed and the exponent form.
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 3);
    std::string sci(buf, r.ptr);
    const int exponent = std::atoi(sci.c_str() + sci.find('e') + 1);
    // The exponent is read after rounding: 9999.6 becomes 1.000e+04, whose exponent 4 selects this
    // form.
    if (exponent < -4 || exponent >= 4) return sci;
    // 31.6228 has exponent 1 and gets two decimals, "31.62"; exponent 3 leaves none, so the point
    // is added below.
    r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 3 - exponent);
    std::string fixed(buf, r.ptr);
    if (fixed.find('.') == std::string::npos) fixed += '.';
    return fixed;
}

} // namespace

std::u16string SliderNumberText(std::int32_t labelMode, std::int16_t position) {
    char buf[64];
    // Position 15 reads "1.5 " in mode 1, "31.62 " in mode 2 and "15 " otherwise.
    if (labelMode == 1) {
        auto r = std::to_chars(buf, buf + sizeof buf, position / 10.0, std::chars_format::fixed, 1);
        return Ascii(std::string(buf, r.ptr) + " ");
    }
    if (labelMode == 2) return Ascii(FourSignificantDigits(std::pow(10.0, position / 10.0)) + " ");
    return Ascii(std::to_string(position) + " ");
}

void SetSliderValue(ValueSlider& slider, std::int16_t value) {
    ui::WindowTree& windows = ui::Windows();
    std::int16_t p = value;
    if (p > slider.maximum) p = slider.maximum;
    if (p < slider.minimum) p = slider.minimum;
    // The raw value is compared, not the clamped one. An unchanged position returns early, so a
    // change of units or label mode shows only after a call with kSliderRefreshLabel.
    if (value != kSliderRefreshLabel) {
        if (p == slider.position) return;
        slider.position = p;
        windows.SetScrollPos(slider.scrollBar, ui::SB_CTL, p, true);
    }
    const std::u16string text = SliderNumberText(slider.labelMode, slider.position) + slider.unitsText;

    const ui::Display& screen = ui::Screen();
    const std::int32_t h = static_cast<std::int16_t>(screen.fontLineHeight);
    const std::int32_t w = static_cast<std::int16_t>(screen.TextWidth(text));
    // An empty range would divide by zero below. The widened maximum stays in the slider.
    if (slider.maximum == slider.minimum) slider.maximum = static_cast<std::int16_t>(slider.minimum + 1);

    // In 64 bits, then kept to 32 as the label's coordinates are, so a wide track cannot overflow.
    const std::int64_t left = slider.trackLeft, right = slider.trackRight;
    const std::int64_t span = static_cast<std::int64_t>(slider.maximum) - slider.minimum;
    // With range 0 to 100, position 25, track 10 to 210 and a label 40 wide: 25 * 200 / 100 - 20 +
    // 10 = 40, so the label spans 40 to 80.
    std::int32_t x =
        static_cast<std::int32_t>((slider.position - slider.minimum) * (right - left) / span - w / 2 + left);
    std::int32_t x2 = static_cast<std::int32_t>(static_cast<std::int64_t>(x) + w);
    // At position 0 the same label would start at -10 and is moved to 10 to 50.
    if (x < left) {
        x = slider.trackLeft;
        x2 = static_cast<std::int32_t>(left + w);
    } else if (x2 > right) {
        x2 = slider.trackRight;
        x = static_cast<std::int32_t>(right - w);
    }
    const std::int32_t top = static_cast<std::int32_t>(static_cast<std::int64_t>(slider.trackTop) - 1 - h);

    // The label is emptied and redrawn at its old place before it moves; the new text follows once
    // the new rectangle is set.
    windows.SetText(slider.labelWindow, u"");
    windows.Redraw(slider.labelWindow, ui::RDW_ERASE);
    windows.Move(slider.labelWindow, {x, top, x2, top + h}, true);
    windows.SetText(slider.labelWindow, text);
}

void ValueSlider::SetValue(int value) {
    // The value is narrowed to 16 bits before it is clamped, so it must already fit them.
    SetSliderValue(*this, static_cast<std::int16_t>(value));
}

std::u16string ValueSlider::GetText() const {
    return ui::Windows().Text(labelWindow);
}

void ValueSlider::SetText(const std::u16string& text) {
    // This text lasts until SetSliderValue next rebuilds the label.
    ui::Windows().SetText(labelWindow, text);
}
