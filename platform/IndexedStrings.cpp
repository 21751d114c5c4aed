/*
 * Fetches texts and raw bytes from resources and offers small helpers to compare, convert and
 * format strings. LoadIndexedString is the base of the indexed lookups and throws ResourceErr on
 * failure; AppendIndexedString lets that pass, TryLoadIndexedString turns it into a code, and
 * IndexedString turns it into an empty text. Lookups clear the system's last error first, so that
 * an older error is not taken for their own.
 */
#include "platform/IndexedStrings.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>

#include "compat/resources/LastError.h"
#include "compat/resources/Resources.h"
#include "compat/text/Text.h"
#include "platform/Alerts.h"

namespace {

constexpr std::uint32_t kTypeStri = MakeFourCC("STRI");

// The system's error for the last failed lookup, never 0 so that a failure is never read as success.
ErrCode LookupError(ErrCode fallback) {
    ErrCode e = compat::LastError();
    return e != 0 ? e : fallback;
}

// Item `item` (1-based) of a "STRI" list, or an error code.
ErrCode ListItem(const compat::res::ResourceEntry& list, int item, std::string_view& out) {
    // The list is a little-endian 16-bit count, then strings that each have a length byte in
    // front. In 02 00 02 'h' 'i' 01 'x', item 2 skips from offset 2 past "hi" to offset 5 and
    // yields "x". The view points into the resource's own bytes.
    std::string_view bytes(reinterpret_cast<const char*>(list.data), list.size);
    if (bytes.size() < 2) return ErrInvalidData();
    unsigned count = static_cast<unsigned char>(bytes[0]) | (static_cast<unsigned char>(bytes[1]) << 8);
    if (item < 1 || static_cast<unsigned>(item) > count) return ErrNotFound();
    std::size_t pos = 2;
    for (int i = 1;; ++i) {
        if (pos >= bytes.size()) return ErrInvalidData();
        std::size_t length = static_cast<unsigned char>(bytes[pos]);
        ++pos;
        if (length > bytes.size() - pos) return ErrInvalidData();
        if (i == item) {
            out = bytes.substr(pos, length);
            return 0;
        }
        pos += length;
    }
}

char16_t FoldAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

// Compares two sequences ignoring ASCII case, then by code.
template <class S, class Value> int CompareFolded(const S& a, const S& b, Value value) {
    // Case decides only between texts of equal length that otherwise match: "a" sorts before "B",
    // and "AB" before "ab". The result is 0 only for identical sequences.
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        int ca = FoldAscii(static_cast<char16_t>(value(a[i])));
        int cb = FoldAscii(static_cast<char16_t>(value(b[i])));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = 0; i < n; ++i) {
        int ca = value(a[i]), cb = value(b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return 0;
}

} // namespace

ErrCode LoadIndexedString(std::u16string& text, int listId, int item) {
    // Both numbers are cut to 16 bits, so the item 65536 acts as 0. Item 0 reads a plain string
    // resource with that id; other values pick from a 'STRI' list, and a negative one fails there
    // as not found.
    const auto id = static_cast<std::uint16_t>(listId);
    const auto index = static_cast<std::int16_t>(item);
    if (index == 0) {
        text.clear();
        compat::SetLastError(0);
        std::optional<std::u16string> s = compat::res::LoadString(id);
        if (!s) throw ResourceErr(LookupError(ErrResourceNotFound()), listId);
        text = std::move(*s);
        return 0;
    }
    compat::SetLastError(0);
    const compat::res::ResourceEntry* list = compat::res::Find(kTypeStri, id);
    if (!list) throw ResourceErr(LookupError(ErrResourceNotFound()), listId);
    std::string_view bytes;
    if (ErrCode e = ListItem(*list, index, bytes)) throw ResourceErr(e, listId);
    text = compat::text::Widen(bytes);
    return 0;
}

ErrCode TryLoadIndexedString(std::u16string& text, int listId, int item) {
    try {
        return LoadIndexedString(text, listId, item);
    } catch (const ResourceErr& e) {
        return e.code;
    }
}

ErrCode AppendIndexedString(std::string& bytes, int listId, int item) {
    std::u16string text;
    LoadIndexedString(text, listId, item);
    bytes += compat::text::Narrow(text);
    return 0;
}

std::u16string IndexedString(int listId, int item) {
    std::u16string text;
    if (TryLoadIndexedString(text, listId, item) != 0) return {};
    return ExpandAppName(text);
}

std::string IndexedStringA(int listId, int item) {
    return compat::text::Narrow(IndexedString(listId, item));
}

ErrCode LoadRawResource(std::string& bytes, std::uint32_t type, std::int32_t id) {
    // Only the low 16 bits of the id count, and 0 is looked up by the name "ZERO". A failure never
    // returns 0, and bytes keeps its old content.
    const auto low = static_cast<std::uint16_t>(id);
    compat::SetLastError(0);
    const compat::res::ResourceEntry* e =
        low == 0 ? compat::res::Find(type, "ZERO") : compat::res::Find(type, low);
    if (!e) return LookupError(1);
    bytes.assign(reinterpret_cast<const char*>(e->data), e->size);
    return 0;
}

ErrCode LoadResourceText(std::u16string& text, std::uint32_t type, std::int32_t id) {
    std::string bytes;
    ErrCode e = LoadRawResource(bytes, type, id);
    text = e == 0 ? compat::text::Widen(bytes) : std::u16string();
    return e;
}

const char* FourCharCodeToText(std::uint32_t code) {
    // Shared by all calls: a second call overwrites the text of the first, so copy it before
    // calling again. A zero byte in the code ends the text early.
    static char buffer[5];
    for (int i = 0; i < 4; ++i)
        buffer[i] = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
    buffer[4] = '\0';
    return buffer;
}

// The table must have kPairTableSize rows, since only a match ends the scan sooner. The first
// match wins, and a stored -1 looks the same as no match.
std::int32_t LookupPairValue(const std::int32_t (*table)[2], std::int32_t key) {
    for (std::size_t i = 0; i < kPairTableSize; ++i)
        if (table[i][0] == key) return table[i][1];
    return -1;
}

std::int32_t LookupPairKey(const std::int32_t (*table)[2], std::int32_t value) {
    for (std::size_t i = 0; i < kPairTableSize; ++i)
        if (table[i][1] == value) return table[i][0];
    return -1;
}

int StringToInt(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || (bytes[i] >= '\t' && bytes[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < bytes.size() && (bytes[i] == '+' || bytes[i] == '-')) negative = bytes[i++] == '-';
    long long v = 0;
    for (; i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
        v = v * 10 + (bytes[i] - '0');
        // Stops before long long can overflow, yet lets 2147483648 through so that "-2147483648"
        // gives INT_MIN exactly; without the sign it is clamped to INT_MAX.
        if (v > static_cast<long long>(INT_MAX) + 1) break;
    }
    if (negative) v = -v;
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

int CompareText(std::size_t length1, std::size_t length2, const char* text1, const char* text2) {
    std::string_view a(length1 ? text1 : "", length1), b(length2 ? text2 : "", length2);
    if (length1 >= 1 && length1 <= 255 && length2 >= 1 && length2 <= 255)
        return CompareFolded(a, b, [](char c) { return static_cast<int>(static_cast<unsigned char>(c)); });
    std::u16string wa = compat::text::Widen(a), wb = compat::text::Widen(b);
    return CompareFolded(wa, wb, [](char16_t c) { return static_cast<int>(c); });
}

int CompareStrings(std::string_view a, std::string_view b) {
    return CompareText(a.size(), b.size(), a.data(), b.data());
}

// Texts that differ only in ASCII case give 0 here, unlike in CompareStrings: "ab" and "AB" count
// as equal.
int CompareStringsQuick(std::string_view a, std::string_view b) {
    if (a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
            return FoldAscii(static_cast<unsigned char>(x)) == FoldAscii(static_cast<unsigned char>(y));
        }))
        return 0;
    return CompareStrings(a, b);
}

std::string NewLineString() {
    return "\r\n";
}

std::string StringFromPascal(std::string_view buffer) {
    if (buffer.empty()) return {};
    std::size_t length = static_cast<unsigned char>(buffer[0]);
    // substr stops at the end of the buffer, so a length byte larger than what follows gives a
    // shorter text.
    return std::string(buffer.substr(1, length));
}

std::string BytesToString(const void* bytes, std::size_t length) {
    if (length == 0) return {};
    return std::string(static_cast<const char*>(bytes), length);
}

std::string FormatIntPadded(std::int32_t value, int width) {
    // The longest value, "-2147483648", has 11 characters, so the conversion fits. Width only adds
    // spaces on the left: 42 in width 5 gets three of them, and longer numbers are not cut.
    char buffer[16];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    std::string digits(buffer, end);
    if (width > 0 && digits.size() < static_cast<std::size_t>(width))
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
    return digits;
}
