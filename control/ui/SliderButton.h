// The slider button of the control's toolbars and context popups: a numeric setting of a command with its
// range and decimals, the texts of its drop-down's value strip, the mark it draws on its scale, its stored
// form, and the process-wide table through which a committed slider value reaches the command's handler.
#pragma once

#include <cstdint>
#include <string>

struct SliderTexts {
    std::string value;
    std::string minimum;
    std::string maximum;
};

class CguiSliderButton {
public:
    CguiSliderButton(std::uint32_t commandId, std::u16string caption);

    std::uint32_t GetCommandId() const { return commandId_; }
    const std::u16string& GetCaption() const { return caption_; }

    // Ignored while dragging when it comes from an update, when equal to the value or outside the range;
    // with 0 decimals the value is rounded half away from zero.
    void SetValue(double v, bool fromUpdate);
    double GetValue() const { return value_; }
    void SetRange(double minimum, double maximum) {
        minimum_ = minimum;
        maximum_ = maximum;
    }
    double GetMinimum() const { return minimum_; }
    double GetMaximum() const { return maximum_; }
    void SetDecimals(std::int32_t decimals) { decimals_ = decimals; }
    std::int32_t GetDecimals() const { return decimals_; }
    void SetDragging(bool dragging) { dragging_ = dragging; }
    bool IsDragging() const { return dragging_; }
    void SetPopupSize(std::int32_t width, std::int32_t height) {
        popupWidth_ = width;
        popupHeight_ = height;
    }
    std::int32_t GetPopupWidth() const { return popupWidth_; }
    std::int32_t GetPopupHeight() const { return popupHeight_; }

    // Where the value lies in the range, 0 to 1; 0 for an empty range.
    double GetFraction() const;
    // The value at a fraction of the range (as the thumb moves), not from an update; answers the texts.
    SliderTexts SetFraction(double fraction);
    // The value strip's texts: "[v]", "min", "max" for whole numbers, else all three as "[%.Nf]".
    SliderTexts UpdateTexts() const;
    // The x of the value mark on a scale from x0 to x1.
    int MarkX(int x0, int x1) const;

    // The stored form after the button's own: value, minimum, maximum (doubles), decimals, popup width and
    // height (32-bit), little-endian.
    std::string Serialize() const;
    // False (nothing changed) when the bytes are too few.
    bool Deserialize(const std::string& bytes);
    // Everything but the dragging flag.
    void CopyFrom(const CguiSliderButton& other);

private:
    std::uint32_t commandId_;
    std::u16string caption_;
    double value_ = 0, minimum_ = 0, maximum_ = 0;
    std::int32_t decimals_ = 0;
    bool dragging_ = false;
    std::int32_t popupWidth_ = 120, popupHeight_ = 80;
};

// Sets the button's value as an update does; a range is taken only when minimum < maximum, and then the
// decimals too unless the button's are negative. Callers that only show a value pass 1, 0 and -1.
void SetSliderButtonState(CguiSliderButton* button, double value, double minimum, double maximum,
                          std::int32_t decimals);

// The values waiting for their commands' handlers, by command id.
// Copies the value out and removes it; false when none waits.
bool TakeSliderValue(std::uint32_t commandId, double& value);
bool HasSliderValue(std::uint32_t commandId);
// Adds only when none waits for the id.
bool AddSliderValue(std::uint32_t commandId, double value);
// Sets (adds or overwrites) the value a released thumb commits.
void CommitSliderValue(std::uint32_t commandId, double value);
void ClearSliderValues();
