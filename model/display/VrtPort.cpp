/*
 * Keeps the current drawing port and two replaceable hooks, one measuring text and one looking up
 * fonts, in function-local statics. Without hooks, text width is estimated and font lookups give
 * 0.
 */
#include "model/display/VrtPort.h"

#include <algorithm>
#include <utility>

namespace {

// Returns a reference to the pointer, so SetCurrentPort can assign through it. The port is not
// owned.
VrtPort*& CurrentPort() {
    static VrtPort* port = nullptr;
    return port;
}

TextMeasurer& Measurer() {
    static TextMeasurer measurer;
    return measurer;
}

FontLookup& Lookup() {
    static FontLookup lookup;
    return lookup;
}

} // namespace

VrtPort* GetCurrentPort() {
    return CurrentPort();
}

void SetCurrentPort(VrtPort* port) {
    CurrentPort() = port;
}

std::int16_t MeasureTextWidth(const VrtFont& font, std::u16string_view text, std::size_t first,
                              std::size_t count) {
    // Clamping both values keeps substr from throwing; a start past the end measures an empty
    // string.
    first = std::min(first, text.size());
    count = std::min(count, text.size() - first);
    std::u16string_view part = text.substr(first, count);
    if (const TextMeasurer& measurer = Measurer()) return measurer(font, part);
    // Half the font height per character: 5 characters at height 12 give 30. A negative height
    // counts as 0.
    const std::int64_t width =
        static_cast<std::int64_t>(part.size()) * std::max<std::int16_t>(font.height, 0) / 2;
    return static_cast<std::int16_t>(std::min<std::int64_t>(width, INT16_MAX));
}

void SetTextMeasurer(TextMeasurer measurer) {
    Measurer() = std::move(measurer);
}

std::int16_t IsFontAvailable(std::u16string_view faceName) {
    if (const FontLookup& lookup = Lookup()) return lookup(faceName);
    return 0;
}

void SetFontLookup(FontLookup lookup) {
    Lookup() = std::move(lookup);
}
