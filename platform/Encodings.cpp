/*
 * Converts text between UTF-8, UTF-16 and code pages, and bytes to and from base64. UTF-16 is the
 * middle step: text in a code page is widened first and then encoded as UTF-8, and the way back
 * runs in reverse. Going back, the code page is chosen by counting the characters each candidate
 * would lose. Malformed Unicode is reported by std::runtime_error, while VariantToBytes answers
 * with codes and Base64Decode with a length of 0. Marked base64 starts with '#' and three digits,
 * from which its shuffled alphabet is derived.
 */
#include "platform/Encodings.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <utility>

#include "compat/text/Text.h"

namespace {

constexpr const char* kInvalidUtf16 = "Invalid UTF16 text";
constexpr const char* kInvalidUtf8 = "Invalid UTF-8 text";
constexpr const char* kNotConvertible = "Text cannot be converted to Unicode";

constexpr unsigned kWesternCodePage = 1252;

// Code pages tried, in order, for text coming back from UTF-8.
constexpr std::array<unsigned, 9> kCandidateCodePages = {
    compat::text::kAnsiCodePage, 1255, 1256, 1250, 1251, 932, 950, 936, 949};

// Byte that stands for a character a candidate code page cannot hold while the candidates are compared.
constexpr char kProbeReplacement = '\x7F';

bool IsHighSurrogate(char16_t u) {
    return u >= 0xD800 && u < 0xDC00;
}
bool IsLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u < 0xE000;
}
bool IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// The number of characters the conversion to `codePage` cannot hold, or nothing for a code page that is not
// available here. Each call converts into a fresh buffer, so the count is this code page's own.
std::optional<std::size_t> CountReplacements(std::u16string_view text, unsigned codePage) {
    std::string out;
    std::size_t replaced = 0;
    // `replaced` can be above zero on success; only a failed conversion gives no value.
    if (!compat::text::FromUtf16(text, codePage, out, kProbeReplacement, &replaced)) return std::nullopt;
    return replaced;
}

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsAsciiAlnum(char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// "#" and three decimal digits at the start of the text.
bool HasBase64Marker(std::string_view text) {
    return text.size() >= 4 && text[0] == '#' && IsDigit(text[1]) && IsDigit(text[2]) && IsDigit(text[3]);
}

// The alphabet of marked text: the standard alphabet shuffled in three passes, one per marker digit, each a
// sequence of 11 to 20 exchanges driven by a small generator seeded from the digit and the pass.
std::string MarkedAlphabet(const char digits[3]) {
    // Exchanges only reorder the 64 characters, so each still occurs once and stands for one
    // value. The same three digits give the same alphabet.
    std::string alphabet(kBase64Alphabet);
    for (unsigned pass = 0; pass < 3; ++pass) {
        // This is the character code, not the digit's value: '2' is 50 and gives 11 exchanges, '1'
        // is 49 and gives 20.
        const unsigned c = static_cast<unsigned char>(digits[pass]);
        std::uint32_t state = c * 2654435761u + (pass + 1) * 0x9E3779B9u;
        const unsigned exchanges = 11 + c % 10;
        for (unsigned k = 0; k < exchanges; ++k) {
            state = state * 1664525u + 1013904223u;
            // The top six bits of the 32-bit state give 0 to 63, exactly the alphabet's index
            // range.
            const unsigned i = state >> 26;
            state = state * 1664525u + 1013904223u;
            const unsigned j = state >> 26;
            std::swap(alphabet[i], alphabet[j]);
        }
    }
    return alphabet;
}

int Base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

} // namespace

// Each half of a surrogate pair counts 2, which makes the 4 bytes a pair needs. Nothing is
// validated here; an unpaired half counts 2 as well.
std::size_t UTF8Length(std::u16string_view text16) {
    std::size_t length = 0;
    for (char16_t u : text16) {
        if (u < 0x80)
            length += 1;
        else if (u < 0x800 || (u >= 0xD800 && u < 0xE000))
            length += 2;
        else
            length += 3;
    }
    return length;
}

std::string UTF16ToUTF8(std::u16string_view text16) {
    std::string out;
    out.reserve(UTF8Length(text16));
    auto put = [&out](unsigned byte) { out.push_back(static_cast<char>(byte)); };
    for (std::size_t i = 0; i < text16.size(); ++i) {
        const char16_t u = text16[i];
        if (u < 0x80) {
            put(u);
        } else if (u < 0x800) {
            put(0xC0 | (u >> 6));
            put(0x80 | (u & 0x3F));
        } else if (IsLowSurrogate(u)) {
            throw std::runtime_error(kInvalidUtf16);
        } else if (IsHighSurrogate(u)) {
            // A high surrogate needs a low one right after it.
            if (i + 1 >= text16.size() || !IsLowSurrogate(text16[i + 1]))
                throw std::runtime_error(kInvalidUtf16);
            const char16_t low = text16[++i];
            // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600, written as F0 9F 98 80.
            const std::uint32_t c =
                0x10000 + ((static_cast<std::uint32_t>(u) - 0xD800) << 10) + (low - 0xDC00);
            put(0xF0 | (c >> 18));
            put(0x80 | ((c >> 12) & 0x3F));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        } else {
            put(0xE0 | (u >> 12));
            put(0x80 | ((u >> 6) & 0x3F));
            put(0x80 | (u & 0x3F));
        }
    }
    return out;
}

std::u16string UTF8ToUTF16(std::string_view text8) {
    // Counts the units to reserve: one for each byte that starts a character, and a second for a
    // four-byte lead, which becomes a surrogate pair.
    std::size_t units = 0;
    for (char ch : text8) {
        const auto b = static_cast<unsigned char>(ch);
        if (!IsContinuation(b)) ++units;
        if (b >= 0xF0) ++units;
    }
    std::u16string out;
    out.reserve(units);

    const std::size_t n = text8.size();
    for (std::size_t i = 0; i < n;) {
        const auto b0 = static_cast<unsigned char>(text8[i]);
        std::size_t trail;
        std::uint32_t c;
        if (b0 < 0x80) {
            trail = 0;
            c = b0;
        } else if ((b0 & 0xE0) == 0xC0) {
            trail = 1;
            c = b0 & 0x1F;
        } else if ((b0 & 0xF0) == 0xE0) {
            trail = 2;
            c = b0 & 0x0F;
        } else if ((b0 & 0xF8) == 0xF0) {
            trail = 3;
            c = b0 & 0x07;
        } else {
            // Reached by a continuation byte without a lead and by bytes from F8 up.
            throw std::runtime_error(kInvalidUtf8);
        }
        // `n - i` includes the lead byte, so it has to exceed `trail`. E2 82 at the end has 2
        // bytes left and needs 3, so it throws before anything is read past the end.
        if (trail >= n - i) throw std::runtime_error(kInvalidUtf8);
        for (std::size_t k = 1; k <= trail; ++k) {
            const auto b = static_cast<unsigned char>(text8[i + k]);
            if (!IsContinuation(b)) throw std::runtime_error(kInvalidUtf8);
            // Each trailing byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            c = (c << 6) | (b & 0x3F);
        }
        i += trail + 1;
        if (trail < 3) {
            out.push_back(static_cast<char16_t>(c));
            continue;
        }
        // Four bytes: only characters outside the basic plane that UTF-16 can hold.
        if (c < 0x10000 || c > 0x10FFFF) throw std::runtime_error(kInvalidUtf8);
        // What is left fits in 20 bits, ten for each surrogate.
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
    return out;
}

std::string ConvertToUTF8(std::string_view text8, unsigned codePage) {
    if (text8.empty()) return {};
    std::u16string text16;
    // The caller's code page comes first, with 0 meaning none given; then the ANSI code page and
    // at last 1252. Each is tried only if the one before it failed.
    bool ok = codePage != 0 && compat::text::ToUtf16(text8, codePage, text16, true);
    if (!ok) ok = compat::text::ToUtf16(text8, compat::text::kAnsiCodePage, text16, true);
    if (!ok) ok = compat::text::ToUtf16(text8, kWesternCodePage, text16, true);
    if (!ok) throw std::runtime_error(kNotConvertible);
    return UTF16ToUTF8(text16);
}

std::string ConvertFromUTF8(std::string_view text8) {
    // The code page finally chosen ends in this local and is lost; a caller that needs it uses
    // ConvertFromUTF8WithCodePage.
    unsigned codePage = compat::text::kAnsiCodePage;
    return ConvertFromUTF8WithCodePage(text8, codePage);
}

// `codePage` goes in as the preferred page and comes out as the one used. It stays as it was when
// it holds the whole text or when no candidate is available.
std::string ConvertFromUTF8WithCodePage(std::string_view text8, unsigned& codePage) {
    const std::u16string text16 = UTF8ToUTF16(text8);
    const std::optional<std::size_t> own = CountReplacements(text16, codePage);
    if (!own || *own != 0) {
        // The first candidate that holds every character; otherwise the one that replaces fewest
        // (the earliest on a tie).
        std::optional<unsigned> best;
        std::size_t fewest = std::numeric_limits<std::size_t>::max();
        for (unsigned candidate : kCandidateCodePages) {
            const std::optional<std::size_t> replaced = CountReplacements(text16, candidate);
            if (!replaced) continue;
            if (*replaced == 0) {
                best = candidate;
                break;
            }
            // Strictly less, so the earlier page wins a tie: with losses of 5, 2 and 2 the second
            // page is taken.
            if (*replaced < fewest) {
                fewest = *replaced;
                best = candidate;
            }
        }
        if (best) codePage = *best;
    }
    std::string out;
    compat::text::FromUtf16(text16, codePage, out, '?');
    // One terminating null that was converted along with the text is dropped; further ones stay.
    if (!out.empty() && out.back() == '\0') out.pop_back();
    return out;
}

std::string BstrToString(const compat::com::BSTR& bstr, unsigned codePage) {
    std::string out;
    if (!bstr.empty()) compat::text::FromUtf16(bstr, codePage, out, '?');
    return out;
}

// Success is answered with the variant type, not with 0: VT_BSTR when `bytes` was filled, VT_ERROR
// for an omitted optional argument, which leaves `bytes` unchanged.
ErrCode VariantToBytes(const compat::com::VARIANT& variant, std::string& bytes) {
    using namespace compat::com;
    VARIANT value;
    // Works on a copy, so the caller's variant is not altered.
    if (CopyIndirect(variant, value) != S_OK) return ErrInvalidData();
    if (value.vt == VT_BSTR) {
        bytes = BstrToString(value.text, compat::text::kAnsiCodePage);
        return VT_BSTR;
    }
    if (value.vt == VT_ERROR && value.errorValue == DISP_E_PARAMNOTFOUND) return VT_ERROR;
    return ErrInvalidData();
}

bool LooksLikeBase64(std::string_view text) {
    if (text.empty()) return false;
    if (HasBase64Marker(text)) text.remove_prefix(4);
    // At most 256 characters behind the marker are looked at, so a true result says nothing about
    // later ones. Base64Decode skips what it cannot map.
    const std::size_t tested = std::min<std::size_t>(text.size(), 256);
    for (std::size_t i = 0; i < tested; ++i) {
        const char c = text[i];
        if (!IsBlank(c) && !IsAsciiAlnum(c) && c != '+' && c != '/' && c != '=') return false;
    }
    return true;
}

std::size_t Base64Encode(std::string_view data, std::string& text, bool marked, int lineLength,
                         const Base64RandomSource& random) {
    // Rounded down to whole groups of four: 78 gives lines of 76, and 1 to 3 give 0, which means
    // no line breaks at all.
    const std::size_t perLine = lineLength > 0 ? static_cast<std::size_t>(lineLength - lineLength % 4) : 0;
    const std::size_t length = data.size();
    // The exact output size. Four bytes unmarked make 2 groups, 8 characters; with lines of 4 come
    // two breaks of 2 characters, 12 in all.
    std::size_t size = 4 * ((marked ? 1 : 0) + (length % 3 != 0 ? 1 : 0) + length / 3);
    if (perLine > 0) size += 2 * ((size + perLine - 1) / perLine);

    std::string out;
    out.reserve(size);
    std::size_t line = 0;
    auto endGroup = [&] {
        line += 4;
        if (perLine > 0 && line >= perLine) {
            out += "\r\n";
            line = 0;
        }
    };

    std::string alphabet(kBase64Alphabet);
    if (marked) {
        std::uint32_t number;
        if (random) {
            // Draws again until the number lies in 101 to 999. A supplied source must yield such a
            // remainder at some point, or the loop does not end.
            do
                number = random() % 1000;
            while (number <= 100);
        } else {
            std::random_device device;
            do
                number = device() % 1000;
            while (number <= 100);
        }
        // Least significant digit first.
        const char digits[3] = {static_cast<char>('0' + number % 10),
                                static_cast<char>('0' + number / 10 % 10),
                                static_cast<char>('0' + number / 100)};
        out.push_back('#');
        out.append(digits, 3);
        alphabet = MarkedAlphabet(digits);
        endGroup(); // the marker fills a group of the first line
    }

    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        // Three bytes make 24 bits, cut into four six-bit indexes: "Man" is 0x4D616E, indexes 19,
        // 22, 5 and 46, or "TWFu" in the standard alphabet.
        const std::uint32_t v =
            (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out.push_back(alphabet[v >> 18]);
        out.push_back(alphabet[(v >> 12) & 0x3F]);
        out.push_back(alphabet[(v >> 6) & 0x3F]);
        out.push_back(alphabet[v & 0x3F]);
        endGroup();
    }
    // One or two bytes are left over. The absent ones count as zero bits and '=' fills the group:
    // "M" becomes "TQ==" in the standard alphabet.
    if (const std::size_t rest = length - i; rest > 0) {
        std::uint32_t v = std::uint32_t{bytes[i]} << 16;
        if (rest == 2) v |= std::uint32_t{bytes[i + 1]} << 8;
        out.push_back(alphabet[v >> 18]);
        out.push_back(alphabet[(v >> 12) & 0x3F]);
        out.push_back(rest == 2 ? alphabet[(v >> 6) & 0x3F] : '=');
        out.push_back('=');
        endGroup();
    }
    // endGroup has already closed a full last line, so only a partly filled one still needs its
    // break.
    if (perLine > 0 && line > 0) out += "\r\n";

    // Assigned only at the end, so `data` may be a view into `text`.
    text = std::move(out);
    return text.size();
}

std::size_t Base64Decode(std::string_view text, std::string& data, bool requireMarked) {
    // Cleared before the input is read, so `text` must not be a view into `data`.
    data.clear();
    if (!LooksLikeBase64(text)) return 0;
    if (requireMarked || HasBase64Marker(text)) return 0;

    std::string out;
    out.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t bits = 0;
    int count = 0;
    for (char ch : text) {
        const int value = Base64Value(static_cast<unsigned char>(ch));
        // Passes over line breaks, blanks and '=' without ending the group.
        if (value < 0) continue;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        if (++count == 4) {
            out.push_back(static_cast<char>(bits >> 16));
            out.push_back(static_cast<char>((bits >> 8) & 0xFF));
            out.push_back(static_cast<char>(bits & 0xFF));
            bits = 0;
            count = 0;
        }
    }
    // Two leftover characters hold 12 bits, one byte and 4 spare: "TQ" is 1232, and 1232 >> 4 is
    // 77, 'M'. Three hold 18 bits, two bytes and 2 spare. A single one has too few bits for a byte
    // and is dropped.
    if (count == 2) {
        out.push_back(static_cast<char>(bits >> 4));
    } else if (count == 3) {
        out.push_back(static_cast<char>(bits >> 10));
        out.push_back(static_cast<char>((bits >> 2) & 0xFF));
    }
    data = std::move(out);
    return data.size();
}
