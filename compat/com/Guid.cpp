/*
 * Converts GUIDs to and from hexadecimal text in groups of 8-4-4-4-12 digits. Writing gives
 * uppercase in braces, while reading takes either case, with or without braces, so written text
 * reads back to the same value.
 */
#include "compat/com/Guid.h"

namespace compat::com {
namespace {

void AppendHex(std::u16string& out, std::uint64_t value, int digits) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    // Goes from the highest digit down and keeps leading zeros: 0x2A with four digits gives 002A.
    for (int i = digits - 1; i >= 0; --i)
        out += kDigits[(value >> (4 * i)) & 0xF];
}

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

} // namespace

std::u16string GuidToString(const GUID& guid) {
    std::u16string out = u"{";
    AppendHex(out, guid.data1, 8);
    out += u'-';
    AppendHex(out, guid.data2, 4);
    out += u'-';
    AppendHex(out, guid.data3, 4);
    out += u'-';
    AppendHex(out, guid.data4[0], 2);
    AppendHex(out, guid.data4[1], 2);
    out += u'-';
    for (int i = 2; i < 8; ++i)
        AppendHex(out, guid.data4[i], 2);
    out += u'}';
    return out;
}

bool GuidFromString(std::u16string_view text, GUID& guid) {
    // 38 characters are the 36 of the bare form plus two braces, which must both be present.
    if (text.size() == 38) {
        if (text.front() != u'{' || text.back() != u'}') return false;
        text = text.substr(1, 36);
    }
    if (text.size() != 36) return false;
    std::uint8_t bytes[16];
    std::size_t n = 0;
    for (std::size_t i = 0; i < 36;) {
        // The hyphens fall between whole digit pairs, so reading text[i + 1] stays inside the 36
        // characters, and the 32 digits fill the 16 bytes exactly.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != u'-') return false;
            ++i;
            continue;
        }
        const int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes[n++] = static_cast<std::uint8_t>(hi << 4 | lo);
        i += 2;
    }
    GUID g;
    // The text has the most significant digits first; building the fields by shifts keeps the
    // result independent of the host's byte order.
    g.data1 = static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
              static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
    g.data2 = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
    g.data3 = static_cast<std::uint16_t>(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i)
        g.data4[i] = bytes[8 + i];
    // Assigned only after the whole text has parsed, so a failure leaves the caller's value
    // unchanged.
    guid = g;
    return true;
}

} // namespace compat::com
