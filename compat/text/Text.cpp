/*
 * Converts text between UTF-16 and byte code pages, and measures characters in multi-byte text.
 * Code page 1252 goes through a local table; the others go through iconv, with little-endian
 * UTF-16 bytes as the intermediate form. A conversion loop runs until iconv stops at a bad
 * sequence, then writes a substitute, skips the input, resets the handle and resumes. The ANSI
 * code page is one setting for the whole process, read at each call that asks for it.
 */
#include "compat/text/Text.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <string>

namespace compat::text {
namespace {

unsigned gAnsiCodePage = 1252;

// Code page 1252 is converted here rather than through iconv: Windows maps the five bytes the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) to the C1 controls of the same value, and so do we.
constexpr char16_t k1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

unsigned Resolve(unsigned codePage) {
    return codePage == kAnsiCodePage ? gAnsiCodePage : codePage;
}

std::u16string From1252(std::string_view bytes) {
    std::u16string r(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        // Only 0x80 to 0x9F need the table: 0x80 becomes U+20AC, while 0xE9 is U+00E9 unchanged.
        r[i] = (b >= 0x80 && b < 0xA0) ? k1252High[b - 0x80] : static_cast<char16_t>(b);
    }
    return r;
}

std::string To1252(std::u16string_view text, char replacement, std::size_t& replaced) {
    std::string r;
    r.reserve(text.size());
    replaced = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            r.push_back(static_cast<char>(c));
            continue;
        }
        // The table is searched backwards from character to index, so U+20AC at index 0 gives byte
        // 0x80. A character found nowhere leaves -1 and is replaced.
        int found = -1;
        for (int k = 0; k < 32; ++k)
            if (k1252High[k] == c) found = k;
        if (found >= 0) {
            r.push_back(static_cast<char>(0x80 + found));
            continue;
        }
        // A surrogate pair is one character.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            ++i;
        r.push_back(replacement);
        ++replaced;
    }
    return r;
}

std::string IconvName(unsigned codePage) {
    if (codePage == kAnsiCodePage) codePage = gAnsiCodePage;
    if (codePage == kUtf8CodePage) return "UTF-8";
    return "CP" + std::to_string(codePage);
}

// One conversion handle for the length of a call.
class Converter {
public:
    Converter(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
    ~Converter() {
        // iconv_open reports failure as -1, which is not a handle and must not be closed.
        if (ok()) iconv_close(cd_);
    }
    // A copy would close the same handle twice.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Converts as much as possible; returns false on an invalid/unconvertible sequence (left at *in).
bool Step(iconv_t cd, const char*& in, std::size_t& inLeft, std::string& out) {
    char buf[1024];
    while (inLeft > 0) {
        char* o = buf;
        std::size_t oLeft = sizeof buf;
        // iconv moves `in` and `inLeft` past what it converted, so on failure the caller knows
        // where to resume.
        std::size_t r = iconv(cd, const_cast<char**>(&in), &inLeft, &o, &oLeft);
        // Appended before the result is checked, because a call that fails may already have
        // converted the text ahead of the bad sequence.
        out.append(buf, static_cast<std::size_t>(o - buf));
        if (r == static_cast<std::size_t>(-1)) {
            // A full buffer is no error: the loop goes round again with the buffer empty.
            if (errno == E2BIG) continue;
            return false;
        }
    }
    char* o = buf;
    std::size_t oLeft = sizeof buf;
    // A null input makes iconv write any closing shift sequence that a stateful encoding needs.
    iconv(cd, nullptr, nullptr, &o, &oLeft);
    out.append(buf, static_cast<std::size_t>(o - buf));
    return true;
}

std::u16string FromLE(const std::string& bytes) {
    // An odd last byte is dropped. Bytes are combined by hand, so AC 20 gives 0x20AC whatever the
    // host's byte order.
    std::u16string r(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < r.size(); ++i)
        r[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return r;
}

std::string ToLE(std::u16string_view text) {
    std::string r(text.size() * 2, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        r[2 * i] = static_cast<char>(text[i] & 0xFF);
        r[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return r;
}

} // namespace

unsigned AnsiCodePage() {
    return gAnsiCodePage;
}
void SetAnsiCodePage(unsigned codePage) {
    // 0 restores the default of 1252.
    gAnsiCodePage = codePage == 0 ? 1252 : codePage;
}

bool IsKnownCodePage(unsigned codePage) {
    // Needs no iconv, so it is known even where iconv lacks it.
    if (Resolve(codePage) == 1252) return true;
    return Converter("UTF-16LE", IconvName(codePage)).ok();
}

bool ToUtf16(std::string_view bytes, unsigned codePage, std::u16string& out, bool strict) {
    if (Resolve(codePage) == 1252) {
        out = From1252(bytes);
        // Every byte has a mapping here, so `strict` makes no difference.
        return true;
    }
    // Naming the byte order keeps iconv from putting a byte order mark before the text.
    Converter cv("UTF-16LE", IconvName(codePage));
    if (!cv.ok()) return false;
    std::string le;
    const char* in = bytes.data();
    std::size_t left = bytes.size();
    while (!Step(cv.get(), in, left, le)) {
        // `out` is assigned only at the end, so a failed call leaves it as it was.
        if (strict) return false;
        le.append("\xFD\xFF", 2); // U+FFFD, little-endian
        // Skips a single byte, so valid text right after a bad byte is kept: 61 FF 62 in UTF-8
        // gives "a", U+FFFD, "b".
        ++in;
        --left;
        // Returns the handle to its initial state, so the failed sequence does not affect what
        // follows.
        iconv(cv.get(), nullptr, nullptr, nullptr, nullptr);
    }
    out = FromLE(le);
    return true;
}

bool FromUtf16(std::u16string_view text, unsigned codePage, std::string& out, char replacement,
               std::size_t* replaced) {
    if (Resolve(codePage) == 1252) {
        std::size_t count = 0;
        out = To1252(text, replacement, count);
        if (replaced) *replaced = count;
        return true;
    }
    Converter cv(IconvName(codePage), "UTF-16LE");
    if (!cv.ok()) return false;
    std::string le = ToLE(text);
    std::string result;
    std::size_t count = 0;
    const char* in = le.data();
    std::size_t left = le.size();
    while (!Step(cv.get(), in, left, result)) {
        // Skip one character: a surrogate pair is two units.
        std::size_t unit = static_cast<std::size_t>(in - le.data()) / 2;
        // Counted in UTF-16 units, then doubled to bytes below. The pair D83D DE00 skips 4 bytes
        // and gives one replacement; a lone surrogate skips 2.
        std::size_t skip = 1;
        if (unit + 1 < text.size() && text[unit] >= 0xD800 && text[unit] < 0xDC00 &&
            text[unit + 1] >= 0xDC00 && text[unit + 1] < 0xE000)
            skip = 2;
        skip = std::min(skip * 2, left);
        if (skip == 0) break;
        result.push_back(replacement);
        ++count;
        in += skip;
        left -= skip;
        iconv(cv.get(), nullptr, nullptr, nullptr, nullptr);
    }
    out = std::move(result);
    // Written only on success; callers that do not need the count pass null.
    if (replaced) *replaced = count;
    return true;
}

std::u16string Widen(std::string_view ansi) {
    std::u16string r;
    // The result is not checked: when iconv cannot open the ANSI code page, the returned text is
    // empty.
    ToUtf16(ansi, kAnsiCodePage, r, false);
    return r;
}

std::string Narrow(std::u16string_view text) {
    std::string r;
    FromUtf16(text, kAnsiCodePage, r);
    return r;
}

std::u16string FromUtf8(std::string_view utf8) {
    std::u16string r;
    ToUtf16(utf8, kUtf8CodePage, r, false);
    return r;
}

std::string ToUtf8(std::u16string_view text) {
    std::string r;
    FromUtf16(text, kUtf8CodePage, r);
    return r;
}

std::size_t CharacterLength(std::string_view bytes, unsigned codePage) {
    if (bytes.empty()) return 0;
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(0);
    // Bytes below 0x80 stand alone in all the code pages handled here.
    if (lead < 0x80) return 1;
    switch (Resolve(codePage)) {
    case kUtf8CodePage: {
        // 0x80 to 0xC1 cannot start a UTF-8 sequence and count as one byte.
        const std::size_t n = lead >= 0xF0 && lead <= 0xF4  ? 4
                              : lead >= 0xE0                ? 3
                              : lead >= 0xC2 && lead < 0xE0 ? 2
                                                            : 1;
        // A sequence cut off by the end of the input, or with a bad continuation byte, also counts
        // as one byte, so a caller can always step forward.
        if (n == 1 || n > bytes.size()) return 1;
        for (std::size_t i = 1; i < n; ++i)
            if ((at(i) & 0xC0) != 0x80) return 1;
        return n;
    }
    case 932: {
        // The gap from 0xA0 to 0xDF holds no lead bytes; the half-width katakana there are single
        // bytes.
        const bool isLead = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
        // The second byte must be in range too: 83 41 is one character of two bytes, but 83 20
        // gives 1.
        return isLead && bytes.size() > 1 && at(1) >= 0x40 && at(1) != 0x7F && at(1) <= 0xFC ? 2 : 1;
    }
    case 936:
    case 949:
    case 950:
        return lead >= 0x81 && lead <= 0xFE && bytes.size() > 1 && at(1) >= 0x40 && at(1) != 0x7F &&
                       at(1) <= 0xFE
                   ? 2
                   : 1;
    // Other code pages are treated as one byte per character.
    default:
        return 1;
    }
}

std::size_t CharacterPrefix(std::string_view bytes, std::size_t limit, unsigned codePage) {
    std::size_t used = 0;
    while (used < bytes.size()) {
        const std::size_t n = CharacterLength(bytes.substr(used), codePage);
        // Stops before a character that would cross the limit: for 61 C3 A9 in UTF-8, a limit of 2
        // gives 1 and a limit of 3 gives 3.
        if (used + n > limit) break;
        used += n;
    }
    return used;
}

} // namespace compat::text
