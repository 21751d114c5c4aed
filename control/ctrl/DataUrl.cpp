/*
 * Parses the body of a "data:" address, either as a databank entry or as inline data to be
 * decoded. A caller tests for the entry form first and passes its text on to be reduced to a plain
 * identifier; other bodies go to the decoder, which finds a document filter by MIME type and lets
 * it decide whether base64 is needed. The functions keep no state, but the decoder both reads and
 * writes the caller's MIME type, so one call can affect the next.
 */
#include "control/ctrl/DataUrl.h"

#include "control/docview/ControlDocument.h"
#include "fileio/HVWFilter.h"
#include "platform/Encodings.h"

namespace {

// ASCII letters only, independent of the locale: 'a' (97) becomes 'A' (65), and other characters
// stay as they are.
char16_t Upper(char16_t c) {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
}

bool IsSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

bool IsAsciiAlnum(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

} // namespace

bool IsPdbEntryBody(std::u16string_view body, std::u16string& entry) {
    // Six characters are the tag and its separator, so body[5] exists below and the entry may be
    // empty. The upper limit of 19 leaves 13 for the entry.
    if (body.size() > 19 || body.size() < 6) return false;
    static constexpr std::u16string_view kTag = u"PDBID";
    for (std::size_t i = 0; i < kTag.size(); ++i)
        if (Upper(body[i]) != kTag[i]) return false;
    if (body[5] != u',' && body[5] != u'=') return false;
    entry = std::u16string(body.substr(6));
    return true;
}

// For example " 1abc :A" is cut to " 1abc " and trimmed to "1abc".
std::u16string PdbIdentifierOf(std::u16string_view entry) {
    // A text that begins with ":" is left whole and then fails the checks below, as ":" is no
    // letter or digit.
    if (const std::size_t colon = entry.find(u':'); colon != std::u16string_view::npos && colon >= 1)
        entry = entry.substr(0, colon);
    while (!entry.empty() && IsSpace(entry.front()))
        entry.remove_prefix(1);
    while (!entry.empty() && IsSpace(entry.back()))
        entry.remove_suffix(1);
    if (entry.size() != 4) return {};
    for (char16_t c : entry)
        if (!IsAsciiAlnum(c)) return {};
    return std::u16string(entry);
}

bool DecodeDataBody(std::u16string_view body, std::u16string& mimeType, std::string& bytes) {
    HVWFilter* filter = nullptr;
    std::u16string_view data = body;
    bool base64 = false;
    const std::size_t comma = body.find(u',');
    // A comma at position 0 or beyond 99 belongs to the data, and the caller's mimeType then has
    // to name the filter.
    if (comma != std::u16string_view::npos && comma >= 1 && comma <= 99) {
        // The media type and its parameters: ";base64" marks encoded data, others (a charset) change nothing.
        std::u16string_view type = body.substr(0, comma);
        const std::size_t semicolon = type.find(u';');
        // For "text/plain;charset=x;base64" the loop sees "charset=x", then "base64". Without a
        // semicolon rest is empty and the loop does not run.
        for (std::u16string_view rest = semicolon == std::u16string_view::npos ? std::u16string_view()
                                                                               : type.substr(semicolon + 1);
             !rest.empty();) {
            const std::size_t next = rest.find(u';');
            const std::u16string_view parameter = rest.substr(0, next);
            if (EqualsNoCase(parameter, u"base64")) base64 = true;
            rest = next == std::u16string_view::npos ? std::u16string_view() : rest.substr(next + 1);
        }
        type = type.substr(0, semicolon);
        data = body.substr(comma + 1);
        // With ";base64,QUJD" the type is empty: the base64 mark still holds, and the filter comes
        // from mimeType below.
        if (!type.empty()) {
            filter = FindFilterByMimeType(DocumentFilters(), type);
            if (!filter) return false;
            // Set before the data is decoded, so the new type remains even if the base64 below
            // fails.
            mimeType = std::u16string(type);
        }
    }
    if (!filter) {
        filter = mimeType.empty() ? nullptr : FindFilterByMimeType(DocumentFilters(), mimeType);
        if (!filter) return false;
    }
    std::string text = BstrToString(std::u16string(data), 0);
    // A binary format is taken as base64 even without the mark, since its raw bytes cannot travel
    // as text.
    if (base64 || filter->IsBinaryFormat()) {
        std::string decoded;
        // Zero decoded bytes count as failure, so empty base64 data is refused, while an empty
        // text for a text format succeeds with no bytes.
        if (Base64Decode(text, decoded, false) == 0) return false;
        text = std::move(decoded);
    }
    bytes = std::move(text);
    return true;
}
