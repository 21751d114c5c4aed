/*
 * Moves lists of IDs and numbers between memory and their two stored forms: packed 32-bit values
 * in binary, and words separated by white space in XML. The binary readers take a byte length and
 * derive the number of entries from it. The text parsers share one splitter and differ in the test
 * a word must pass and in how it is converted. They keep what they have read when they meet a word
 * that does not fit, rather than reporting an error.
 */
#include "exchange/base/PLXValueLists.h"

#include <stdexcept>

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLWriter.h"

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The white-space separated words of a text.
std::vector<std::string_view> Words(std::string_view text) {
    // The words are views into the given text, so that text must outlive them.
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && IsSpace(text[pos]))
            ++pos;
        const std::size_t start = pos;
        while (pos < text.size() && !IsSpace(text[pos]))
            ++pos;
        // White space at the end of the text leaves an empty word, which is dropped here.
        if (pos > start) words.push_back(text.substr(start, pos - start));
    }
    return words;
}

// True when the word begins with an integer (optional sign, then a digit).
bool BeginsWithInteger(std::string_view word) {
    std::size_t p = 0;
    if (p < word.size() && (word[p] == '+' || word[p] == '-')) ++p;
    return p < word.size() && IsDigit(word[p]);
}

// True when the word begins with a number (optional sign, then a digit or a point and a digit).
bool BeginsWithNumber(std::string_view word) {
    std::size_t p = 0;
    if (p < word.size() && (word[p] == '+' || word[p] == '-')) ++p;
    if (p < word.size() && word[p] == '.') ++p;
    // So "-.5" and "5." pass, while "." and "e5" do not.
    return p < word.size() && IsDigit(word[p]);
}

// Capacity worth reserving for `count` values of `width` bytes: never more than the source still holds.
std::size_t Reservable(const PLXDataSource& source, std::uint64_t count, std::uint64_t width) {
    const std::uint64_t remaining = source.Remaining();
    // The length comes from the data and may claim more than is there. Returning 0 only gives up
    // the reservation; the list still grows as values arrive.
    if (remaining == kPLXUnknownRemaining || count * width > remaining) return 0;
    return static_cast<std::size_t>(count);
}

} // namespace

void PLXReadCheckedIDList(PLXDataSource& source, std::uint32_t length, PLXIDList& list, const char* badLength,
                          const char* negativeID) {
    // Tested before the list is cleared, so a bad length leaves the old contents in place. A
    // negative ID is found later, when the list already holds the IDs read before it.
    if (length % 4 != 0) throw std::runtime_error(badLength);
    list.clear();
    list.reserve(Reservable(source, length / 4, 4));
    for (std::uint32_t i = 0; i < length / 4; ++i) {
        const std::uint32_t id = source.GetUINT32();
        if (static_cast<std::int32_t>(id) < 0) throw std::runtime_error(negativeID);
        list.push_back(id);
    }
}

void PLXAppendIDList(PLXDataSource& source, std::uint32_t length, PLXIDList& list) {
    // Existing entries stay, and IDs are taken as they come, without the sign check of the other
    // reader.
    list.reserve(list.size() + Reservable(source, length / 4, 4));
    for (std::uint32_t i = 0; i < length / 4; ++i)
        list.push_back(source.GetUINT32());
}

void PLXPutIDListAttribute(PLXDataSink& sink, std::uint16_t tag, const PLXIDList& list) {
    // The header carries the size in bytes, not entries: three IDs give 12.
    sink.PutAttributeHeader(tag, 4 * std::uint64_t(list.size()));
    for (std::uint32_t id : list)
        sink.PutUINT32(id);
}

std::string PLXIDListText(const PLXIDList& list, bool leadingBlank) {
    std::string text;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // IDs 3 and 7 give "3 7", or " 3 7" with the leading blank.
        if (leadingBlank || i > 0) text += ' ';
        text += std::to_string(list[i]);
    }
    return text;
}

PLXIDList PLXParseIDList(std::string_view text) {
    PLXIDList list;
    for (std::string_view word : Words(text)) {
        // Parsing ends at the first word that is no integer: "3 7 x 9" yields 3 and 7, and the 9
        // is not reached.
        if (!BeginsWithInteger(word)) break;
        list.push_back(PLXMLLeadingID(word));
    }
    return list;
}

std::vector<std::int32_t> PLXParseIntList(std::string_view text) {
    std::vector<std::int32_t> list;
    for (std::string_view word : Words(text)) {
        if (!BeginsWithInteger(word)) break;
        list.push_back(PLXMLLeadingInt(word));
    }
    return list;
}

std::vector<double> PLXParseNumberList(std::string_view text) {
    std::vector<double> list;
    for (std::string_view word : Words(text)) {
        // The wider test lets through words that begin with a decimal point, which the integer
        // lists stop at.
        if (!BeginsWithNumber(word)) break;
        list.push_back(PLXMLLeadingNumber(word));
    }
    return list;
}
