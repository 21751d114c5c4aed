#include "control/ctrl/DataUrl.h"

#include "control/docview/ControlDocument.h"
#include "fileio/HVWFilter.h"
#include "platform/Encodings.h"

namespace {

char16_t Upper(char16_t c) {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
}

bool IsSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

bool IsAsciiAlnum(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

} // namespace

bool IsPdbEntryBody(std::u16string_view body, std::u16string& entry) {
    if (body.size() > 19 || body.size() < 6) return false;
    static constexpr std::u16string_view kTag = u"PDBID";
    for (std::size_t i = 0; i < kTag.size(); ++i)
        if (Upper(body[i]) != kTag[i]) return false;
    if (body[5] != u',' && body[5] != u'=') return false;
    entry = std::u16string(body.substr(6));
    return true;
}

std::u16string PdbIdentifierOf(std::u16string_view entry) {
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
    const std::size_t comma = body.find(u',');
    if (comma != std::u16string_view::npos && comma >= 1 && comma <= 99) {
        const std::u16string candidate(body.substr(0, comma));
        filter = FindFilterByMimeType(DocumentFilters(), candidate);
        if (!filter) return false;
        mimeType = candidate;
        data = body.substr(comma + 1);
    } else {
        filter = mimeType.empty() ? nullptr : FindFilterByMimeType(DocumentFilters(), mimeType);
        if (!filter) return false;
    }
    std::string text = BstrToString(std::u16string(data), 0);
    if (filter->IsBinaryFormat()) {
        std::string decoded;
        if (Base64Decode(text, decoded, false) == 0) return false;
        text = std::move(decoded);
    }
    bytes = std::move(text);
    return true;
}
