// Progress lines of the iterative computations (minimisation, dynamics), from string list 279.
#include <string>

#include "model/containers/ConnectionTable.h"
#include "platform/IndexedStrings.h"

namespace {

constexpr int kProgressList = 279;
constexpr int kIterationItem = 17;

// "  Iteration " + the iteration right-aligned in 4 characters + ": "; false when the list is missing.
bool IterationPrefix(std::u16string& text, std::int32_t iteration) {
    // A nonzero result means the string was not loaded, so the text is emptied and the caller gets
    // no partial prefix.
    if (TryLoadIndexedString(text, kProgressList, kIterationItem) != 0) {
        text.clear();
        return false;
    }
    std::u16string digits;
    // The 64-bit copy lets even the most negative 32-bit iteration be negated without overflow.
    std::int64_t value = iteration;
    const bool negative = value < 0;
    if (negative) value = -value;
    // The loop runs at least once, so 0 still gives one digit. Digits arrive lowest first and go
    // in front: 305 builds "5", "05", "305".
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value != 0);
    if (negative) digits.insert(digits.begin(), u'-');
    // The minus sign counts towards the width: -12 gets one leading space, while 12345 is neither
    // padded nor cut.
    if (digits.size() < 4) text.append(4 - digits.size(), u' ');
    text += digits;
    text += u": ";
    return true;
}

} // namespace

void ConnectionTable::FormatProgressLine(std::u16string& text, std::int32_t iteration,
                                         std::u16string_view label, std::u16string_view suffix) {
    text.clear();
    // Iteration 0 leaves the prefix out. When the prefix fails to load, the label and suffix are
    // dropped too.
    if (iteration != 0 && !IterationPrefix(text, iteration)) return;
    text += label;
    text += suffix;
}

void ConnectionTable::ReportIterationEnd(std::int32_t iteration, std::int32_t message, std::int32_t reason) {
    if (!m_progressReport.reportOn) return;
    std::u16string text;
    // Unlike in FormatProgressLine, iteration 0 gets its prefix here as well.
    if (!IterationPrefix(text, iteration)) return;
    std::u16string item;
    if (TryLoadIndexedString(item, kProgressList, message) == 0) text += item;
    if (reason != 0 && TryLoadIndexedString(item, kProgressList, reason) == 0) text += item;
    ShowStatusText(text, nullptr, nullptr, nullptr, nullptr);
}

void ConnectionTable::ReportProgress(std::int32_t iteration, std::u16string_view label,
                                     std::u16string_view suffix) {
    if (!m_progressReport.reportOn) return;
    std::u16string text;
    FormatProgressLine(text, iteration, label, suffix);
    ShowStatusText(text, nullptr, nullptr, nullptr, nullptr);
}
