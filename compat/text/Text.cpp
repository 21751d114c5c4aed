#include "compat/text/Text.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <string>

namespace compat::text {
namespace {

unsigned gAnsiCodePage = 1252;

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
        if (ok()) iconv_close(cd_);
    }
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
        std::size_t r = iconv(cd, const_cast<char**>(&in), &inLeft, &o, &oLeft);
        out.append(buf, static_cast<std::size_t>(o - buf));
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) continue;
            return false;
        }
    }
    char* o = buf;
    std::size_t oLeft = sizeof buf;
    iconv(cd, nullptr, nullptr, &o, &oLeft);
    out.append(buf, static_cast<std::size_t>(o - buf));
    return true;
}

std::u16string FromLE(const std::string& bytes) {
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

}  // namespace

unsigned AnsiCodePage() { return gAnsiCodePage; }
void SetAnsiCodePage(unsigned codePage) { gAnsiCodePage = codePage == 0 ? 1252 : codePage; }

bool IsKnownCodePage(unsigned codePage) { return Converter("UTF-16LE", IconvName(codePage)).ok(); }

bool ToUtf16(std::string_view bytes, unsigned codePage, std::u16string& out, bool strict) {
    Converter cv("UTF-16LE", IconvName(codePage));
    if (!cv.ok()) return false;
    std::string le;
    const char* in = bytes.data();
    std::size_t left = bytes.size();
    while (!Step(cv.get(), in, left, le)) {
        if (strict) return false;
        le.append("\xFD\xFF", 2);  // U+FFFD, little-endian
        ++in;
        --left;
        iconv(cv.get(), nullptr, nullptr, nullptr, nullptr);
    }
    out = FromLE(le);
    return true;
}

bool FromUtf16(std::u16string_view text, unsigned codePage, std::string& out, char replacement,
               std::size_t* replaced) {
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
        std::size_t skip = 1;
        if (unit + 1 < text.size() && text[unit] >= 0xD800 && text[unit] < 0xDC00 && text[unit + 1] >= 0xDC00 &&
            text[unit + 1] < 0xE000)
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
    if (replaced) *replaced = count;
    return true;
}

std::u16string Widen(std::string_view ansi) {
    std::u16string r;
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

}  // namespace compat::text
