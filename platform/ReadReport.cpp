/*
 * Puts together the texts of read errors and notes. Error places are joined from indexed strings
 * around the known parts, while the notes' wording is written here in English.
 */
#include "platform/ReadReport.h"

#include "platform/IndexedStrings.h"

namespace {

std::string S(int id) {
    return IndexedStringA(id, 0);
}

} // namespace

std::string QuotedLineText(std::string_view text) {
    // A text of exactly 120 bytes is quoted whole; one of 121 becomes 123 with the dots.
    if (text.size() <= kQuotedLineLength) return std::string(text);
    return std::string(text.substr(0, kQuotedLineLength)) + "...";
}

std::string ReadPlaceText(const ReadPlace& place) {
    std::string parts;
    // The separator goes before a part when another precedes it, so a place with the line alone
    // has none.
    const auto add = [&](const std::string& part) {
        if (!parts.empty()) parts += S(7363);
        parts += part;
    };
    if (!place.file.empty()) add(S(7140) + place.file + S(7241));
    if (place.line > 0) add(S(7367) + std::to_string(place.line));
    if (place.text) add(S(7239) + QuotedLineText(*place.text) + S(7241));
    return parts.empty() ? std::string() : S(7362) + parts + S(7364);
}

std::string ReadErrorText(std::string_view reason, const ReadPlace& place) {
    return std::string(reason) + ReadPlaceText(place);
}

std::string ReadNote(std::int32_t line, std::string_view text) {
    if (line <= 0) return std::string(text);
    return "line " + std::to_string(line) + ": " + std::string(text);
}

std::string LeftOutBondText(std::string_view bond, std::string_view key, std::string_view missing) {
    return "the " + std::string(bond) + " is left out: no atom has " + std::string(key) + " " +
           std::string(missing);
}
