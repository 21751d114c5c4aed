/*
 * Takes new values for a slider, turns the value into a fraction, a mark position and display
 * texts, and stores it as bytes. Dragging goes through SetFraction, which sets the value and hands
 * back fresh texts, while updates go through SetSliderButtonState and are ignored during a drag.
 * Separately, a table shared by the whole process holds at most one waiting value per command id
 * until TakeSliderValue or ClearSliderValues removes it.
 */
#include "control/ui/SliderButton.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

// A local static is built on first use, so static initialisers elsewhere can call in before this
// file's own have run.
std::map<std::uint32_t, double>& Table() {
    static std::map<std::uint32_t, double> table;
    return table;
}

template <class T> void Put(std::string& out, T v) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    // The stored form is little-endian; so is every machine this builds for, but say so once here.
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
    out.append(reinterpret_cast<const char*>(bytes), sizeof(T));
}

// Does no bounds check: the caller must have made sure that sizeof(T) bytes remain at `at`.
// Copying with memcpy avoids reading a double from an unaligned address.
template <class T> T Get(const std::string& in, std::size_t& at) {
    T v;
    std::memcpy(&v, in.data() + at, sizeof(T));
    at += sizeof(T);
    return v;
}

std::string Format(const char* format, double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, v);
    return buffer;
}

std::string FormatInt(const char* format, double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, static_cast<int>(std::trunc(v)));
    return buffer;
}

} // namespace

CguiSliderButton::CguiSliderButton(std::uint32_t commandId, std::u16string caption)
    : commandId_(commandId), caption_(std::move(caption)) {}

void CguiSliderButton::SetValue(double v, bool fromUpdate) {
    if (fromUpdate && dragging_) return;
    if (v == value_ || v < minimum_ || v > maximum_) return;
    if (decimals_ == 0) v = std::round(v); // half away from zero
    value_ = v;
}

double CguiSliderButton::GetFraction() const {
    if (minimum_ == maximum_) return 0;
    return (value_ - minimum_) / (maximum_ - minimum_);
}

SliderTexts CguiSliderButton::SetFraction(double fraction) {
    SetValue(minimum_ + (maximum_ - minimum_) * fraction, false);
    return UpdateTexts();
}

SliderTexts CguiSliderButton::UpdateTexts() const {
    if (decimals_ < 1)
        return {FormatInt("[%d]", value_), FormatInt("%d", minimum_), FormatInt("%d", maximum_)};
    // Clamped so that the format stays short; no range shows more digits than this.
    const std::string format = "[%." + std::to_string(std::min(decimals_, 15)) + "f]";
    return {Format(format.c_str(), value_), Format(format.c_str(), minimum_),
            Format(format.c_str(), maximum_)};
}

// With x0 = 10, x1 = 110 and a fraction of 0.25 the result is 25 + 10 - 1 = 34, one pixel left of
// the exact point.
int CguiSliderButton::MarkX(int x0, int x1) const {
    return static_cast<int>(std::trunc(GetFraction() * (x1 - x0) + x0 - 1));
}

std::string CguiSliderButton::Serialize() const {
    std::string out;
    Put(out, value_);
    Put(out, minimum_);
    Put(out, maximum_);
    Put(out, decimals_);
    Put(out, popupWidth_);
    Put(out, popupHeight_);
    return out;
}

bool CguiSliderButton::Deserialize(const std::string& bytes) {
    // Three doubles and three 32-bit integers make 36 bytes. This one test covers the six reads
    // below, which must keep the order of Serialize; extra bytes are ignored.
    if (bytes.size() < 3 * sizeof(double) + 3 * sizeof(std::int32_t)) return false;
    std::size_t at = 0;
    value_ = Get<double>(bytes, at);
    minimum_ = Get<double>(bytes, at);
    maximum_ = Get<double>(bytes, at);
    decimals_ = Get<std::int32_t>(bytes, at);
    popupWidth_ = Get<std::int32_t>(bytes, at);
    popupHeight_ = Get<std::int32_t>(bytes, at);
    return true;
}

void CguiSliderButton::CopyFrom(const CguiSliderButton& other) {
    commandId_ = other.commandId_;
    caption_ = other.caption_;
    value_ = other.value_;
    minimum_ = other.minimum_;
    maximum_ = other.maximum_;
    decimals_ = other.decimals_;
    popupWidth_ = other.popupWidth_;
    popupHeight_ = other.popupHeight_;
}

void SetSliderButtonState(CguiSliderButton* button, double value, double minimum, double maximum,
                          std::int32_t decimals) {
    if (!button) return;
    button->SetValue(value, true);
    if (minimum < maximum) {
        button->SetRange(minimum, maximum);
        if (button->GetDecimals() >= 0) button->SetDecimals(decimals);
    }
}

bool TakeSliderValue(std::uint32_t commandId, double& value) {
    auto it = Table().find(commandId);
    if (it == Table().end()) return false;
    value = it->second;
    Table().erase(it);
    return true;
}

bool HasSliderValue(std::uint32_t commandId) {
    return Table().count(commandId) != 0;
}

bool AddSliderValue(std::uint32_t commandId, double value) {
    return Table().emplace(commandId, value).second;
}

void CommitSliderValue(std::uint32_t commandId, double value) {
    Table()[commandId] = value;
}

void ClearSliderValues() {
    Table().clear();
}
