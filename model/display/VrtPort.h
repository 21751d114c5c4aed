// What the model needs of the drawing layer: the current drawing port (for captions), text measuring and the
// installed-font list. The drawing layer installs its own implementations at start-up; until then the
// defaults here answer neutrally (no current port, an estimated text width, no installed fonts).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/StorageRecord.h"

// A drawing port: a frame, a text font and size, and a pen that draws text.
class VrtPort {
public:
    virtual ~VrtPort() = default;
    // The frame rectangle (top, left, bottom, right) in pixels.
    virtual HVWRect GetFrameRect() const = 0;
    virtual std::int16_t GetTextFont() const = 0;
    virtual void SetTextFont(std::int16_t fontNumber) = 0;
    virtual std::int16_t GetTextSize() const = 0;
    virtual void SetTextSize(std::int16_t size) = 0;
    // Height of one line of text in the current font and size.
    virtual std::int32_t GetLineHeight() const = 0;
    virtual void MoveTo(std::int32_t x, std::int32_t y) = 0;
    // Draws the text at the pen with baseline alignment.
    virtual void DrawText(std::u16string_view text) = 0;
};

// The port the drawing code has made current, or null.
VrtPort* GetCurrentPort();
void SetCurrentPort(VrtPort* port);

// A font to measure with: face name and height in pixels.
struct VrtFont {
    std::u16string faceName;
    std::int16_t height = 0;
};

// Width in pixels of `count` characters of `text` from `first` (both clipped to the text).
std::int16_t MeasureTextWidth(const VrtFont& font, std::u16string_view text, std::size_t first,
                              std::size_t count);
using TextMeasurer = std::function<std::int16_t(const VrtFont& font, std::u16string_view text)>;
// Replaces the measurer; an empty function restores the default estimate (half the font height a character).
void SetTextMeasurer(TextMeasurer measurer);

// The installed-font list's number for a face name; 0 when the face is not installed.
std::int16_t IsFontAvailable(std::u16string_view faceName);
using FontLookup = std::function<std::int16_t(std::u16string_view faceName)>;
// Replaces the font lookup; an empty function restores the default (no installed fonts).
void SetFontLookup(FontLookup lookup);
