/*
 * Turns numbers into text and text into numbers, and offers byte-wise helpers to test, search,
 * trim, replace and pad strings. The number parsers first scan text into a small result record,
 * then the public functions apply their own policy to it: report the length read, insist that the
 * whole text is a number, or fall back to zero and limits. Formatting wraps the number in a tagged
 * value and interprets a printf-like format itself, so the type of the number never has to match
 * the format. Case folding covers ASCII only. The functions keep no state between calls.
 */
#include "hvutil/TextUtil.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <type_traits>

namespace hv {

namespace {

// ---- Scanning ---------------------------------------------------------------------------------

// The characters scanf skips in the "C" locale.
constexpr std::string_view kScanSpace = " \t\n\v\f\r";
constexpr std::size_t kNpos = std::string_view::npos;

bool IsScanSpace(char c) {
    return c != '\0' && kScanSpace.find(c) != kNpos;
}
// These range tests do not depend on the locale and accept negative char values, which
// std::isdigit and its relatives do not.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Letters outside ASCII pass through unchanged and no character changes length. FindNoCase and
// ReplaceInPlace rely on this when they use offsets from a folded copy in the original text.
char ToUpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::size_t SkipScanSpace(std::string_view t, std::size_t i) {
    while (i < t.size() && IsScanSpace(t[i]))
        ++i;
    return i;
}

// Sign and magnitude stay apart so that one scan serves each integer type; IntFromScan then checks
// the range. `found` with `overflow` means that digits were present but did not fit, and
// `magnitude` is then not usable.
struct IntScan {
    bool found = false;
    bool negative = false;
    bool overflow = false; // more than 64 bits of magnitude
    std::uint64_t magnitude = 0;
    std::size_t end = 0;
};

// Whitespace, an optional sign and decimal digits, as "%d" reads them.
IntScan ScanInteger(std::string_view t) {
    IntScan r;
    std::size_t i = SkipScanSpace(t, 0);
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        r.negative = t[i] == '-';
        ++i;
    }
    // A sign without a digit behind it is no number, so "-" and "- 5" both leave `found` false.
    if (i >= t.size() || !IsDigit(t[i])) return r;
    // The sign was consumed above because from_chars takes no '+' and no minus for an unsigned
    // type. On overflow it still moves past all the digits, so `end` is right in that case too.
    auto res = std::from_chars(t.data() + i, t.data() + t.size(), r.magnitude, 10);
    r.found = true;
    r.overflow = res.ec == std::errc::result_out_of_range;
    r.end = static_cast<std::size_t>(res.ptr - t.data());
    return r;
}

template <class I> bool IntFromScan(const IntScan& s, I& out) {
    if (!s.found || s.overflow) return false;
    if constexpr (std::is_signed_v<I>) {
        using U = std::make_unsigned_t<I>;
        const std::uint64_t maxPos = static_cast<U>(std::numeric_limits<I>::max());
        if (s.negative) {
            // The negative side reaches one further than the positive: for int, 2147483648 is
            // accepted here but 2147483649 is not.
            if (s.magnitude > maxPos + 1) return false;
            // Negating magnitude - 1 and then subtracting 1 stays in range at the minimum:
            // 2147483648 becomes 2147483647, then -2147483647, then -2147483648. Zero is handled
            // apart because magnitude - 1 would wrap.
            out = s.magnitude == 0 ? I(0) : static_cast<I>(-static_cast<I>(s.magnitude - 1) - 1);
        } else {
            if (s.magnitude > maxPos) return false;
            out = static_cast<I>(s.magnitude);
        }
    } else {
        // "-0" passes as zero; any other negative text is refused rather than wrapped to a large
        // unsigned value.
        if (s.negative && s.magnitude != 0) return false;
        if (s.magnitude > std::numeric_limits<I>::max()) return false;
        out = static_cast<I>(s.magnitude);
    }
    return true;
}

// `value` already carries the sign. `negative` is kept for out-of-range texts, where `value` stays
// 0 and LenientDouble builds a signed infinity or zero from the flags.
struct RealScan {
    bool found = false;
    bool outOfRange = false;
    bool overflow = false; // with outOfRange: too large (else too small)
    bool negative = false;
    double value = 0.0;
    std::size_t end = 0;
};

// Whether an out-of-range number text (no sign) is too large rather than too small: compares the
// position of its first significant digit plus its exponent with zero.
bool TooLarge(std::string_view s, bool hex) {
    auto isDig = [hex](char c) { return hex ? IsHexDigit(c) : IsDigit(c); };
    std::size_t i = 0;
    // Digits of the integer part count from the first nonzero one. Zeros after the point count
    // only while nothing significant has come before, so "0.001" gives two and "100.001" gives
    // none.
    std::int64_t intDigits = 0, fracZeros = 0;
    bool significant = false;
    for (; i < s.size() && isDig(s[i]); ++i) {
        if (s[i] != '0') significant = true;
        if (significant) ++intDigits;
    }
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && isDig(s[i]); ++i) {
            if (!significant) {
                if (s[i] == '0')
                    ++fracZeros;
                else
                    significant = true;
            }
        }
    }
    // "1e400" has one integer digit, so 1 + 400 is positive and the number is too large.
    // "0.001e-400" gives -2 - 400, which is negative, so it is too small.
    std::int64_t magnitude = intDigits > 0 ? intDigits : -fracZeros;
    // The exponent after 'p' is a power of two and one hex digit spans four of them, so the digit
    // position is scaled before the two are added.
    if (hex) magnitude *= 4;
    std::int64_t exponent = 0;
    if (i < s.size() && ((!hex && (s[i] == 'e' || s[i] == 'E')) || (hex && (s[i] == 'p' || s[i] == 'P')))) {
        ++i;
        bool neg = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
        // Further exponent digits are read but dropped once the value reaches 10^12, which keeps
        // the multiplication from overflowing on very long exponents.
        for (; i < s.size() && IsDigit(s[i]); ++i)
            if (exponent < 1'000'000'000'000LL) exponent = exponent * 10 + (s[i] - '0');
        if (neg) exponent = -exponent;
    }
    return magnitude + exponent > 0;
}

// Whitespace, an optional sign and a real number, as "%lf" reads it.
template <class F> RealScan ScanRealAs(std::string_view t) {
    RealScan r;
    std::size_t i = SkipScanSpace(t, 0);
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        r.negative = t[i] == '-';
        ++i;
    }
    // from_chars would accept a minus of its own, so without this test "+-5" would read as -5.
    if (i >= t.size() || t[i] == '+' || t[i] == '-') return r;
    const char* first = t.data() + i;
    const char* last = t.data() + t.size();
    // Parsing directly into F applies the range and rounding of that type: "1e39" is out of range
    // for float but fine for double. A float result passes through the double in RealScan without
    // loss.
    F value{};
    // Hexadecimal form "0x1.8p3"; "0x" without hex digits reads as the number 0.
    if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
        // from_chars does not know the "0x" prefix, so it starts behind it. When no hex digit
        // follows, control falls through to the decimal parse, which reads the "0" and ends at the
        // 'x'.
        auto res = std::from_chars(first + 2, last, value, std::chars_format::hex);
        if (res.ec != std::errc::invalid_argument) {
            r.found = true;
            r.end = static_cast<std::size_t>(res.ptr - t.data());
            // from_chars reports only that the value does not fit and leaves `value` alone, so the
            // matched text is examined again to tell overflow from underflow.
            if (res.ec == std::errc::result_out_of_range) {
                r.outOfRange = true;
                r.overflow = TooLarge(
                    std::string_view(first + 2, static_cast<std::size_t>(res.ptr - first - 2)), true);
            } else {
                r.value = static_cast<double>(r.negative ? -value : value);
            }
            return r;
        }
    }
    auto res = std::from_chars(first, last, value, std::chars_format::general);
    if (res.ec == std::errc::invalid_argument) return r;
    r.found = true;
    r.end = static_cast<std::size_t>(res.ptr - t.data());
    if (res.ec == std::errc::result_out_of_range) {
        r.outOfRange = true;
        r.overflow = TooLarge(std::string_view(first, static_cast<std::size_t>(res.ptr - first)), false);
    } else {
        r.value = static_cast<double>(r.negative ? -value : value);
    }
    return r;
}

bool OnlyScanSpaceFrom(std::string_view t, std::size_t i) {
    return SkipScanSpace(t, i) == t.size();
}

// Returns the number of characters used, leading whitespace included, or 0 on failure. A success
// takes at least one digit, so 0 is unambiguous; `out` is written only on success.
template <class I> std::size_t ScanIntegerAs(std::string_view text, I& out) {
    IntScan s = ScanInteger(text);
    I v{};
    if (!IntFromScan(s, v)) return 0;
    out = v;
    return s.end;
}

// The whole text must be the number, apart from whitespace on either side: " 12 " passes, "12a"
// does not. `out` keeps its value on failure.
template <class I> bool ScanStrictInteger(std::string_view text, I& out) {
    IntScan s = ScanInteger(text);
    I v{};
    if (!IntFromScan(s, v) || !OnlyScanSpaceFrom(text, s.end)) return false;
    out = v;
    return true;
}

template <class F> std::size_t ScanRealNumber(std::string_view text, F& out) {
    RealScan s = ScanRealAs<F>(text);
    // Overflow and underflow both count as failure here, unlike in LenientDouble, which turns them
    // into infinity and zero.
    if (!s.found || s.outOfRange) return 0;
    out = static_cast<F>(s.value);
    return s.end;
}

template <class F> bool ScanStrictReal(std::string_view text, F& out) {
    RealScan s = ScanRealAs<F>(text);
    if (!s.found || s.outOfRange || !OnlyScanSpaceFrom(text, s.end)) return false;
    out = static_cast<F>(s.value);
    return true;
}

// Never fails: text without a number gives 0, trailing text is ignored ("12abc" is 12), and a
// value outside the int range is held at the nearer limit.
int LenientInt(std::string_view text) {
    IntScan s = ScanInteger(text);
    if (!s.found) return 0;
    int v = 0;
    if (IntFromScan(s, v)) return v;
    return s.negative ? INT_MIN : INT_MAX;
}

double LenientDouble(std::string_view text) {
    RealScan s = ScanRealAs<double>(text);
    if (!s.found) return 0.0;
    if (!s.outOfRange) return s.value;
    double v = s.overflow ? std::numeric_limits<double>::infinity() : 0.0;
    // Negating also applies to zero, so a negative number too small for a double gives -0.0.
    return s.negative ? -v : v;
}

// ---- Formatting -------------------------------------------------------------------------------

constexpr std::size_t kMaxFormatted = 255; // what a 256-byte print buffer holds
// Both width and precision stop here while their digits are read, so a long digit run in a format
// can neither overflow the int nor ask for huge padding.
constexpr int kMaxWidth = 4096;
constexpr int kMaxPrecision = 1100; // beyond this every digit of a double is zero

// The one number being formatted, either a real or an integer. The integer is held as raw bits
// with its width and signedness, so that each conversion can read it in its own way.
struct Value {
    bool isReal = false;
    double real = 0.0;
    bool isSigned = true;
    std::uint64_t bits = 0;
    int bitWidth = 32;
};

// One parsed '%' directive. A precision of -1 means none was given, which differs from an explicit
// 0; a width of 0 means no padding.
struct Directive {
    bool left = false, plus = false, space = false, alt = false, zero = false;
    int width = 0;
    int precision = -1;
    int narrow = 0; // 8 for "hh", 16 for "h"
    char conv = 0;
};

std::uint64_t MaskBits(std::uint64_t v, int bits) {
    // Shifting a 64-bit value by 64 is undefined, so full width is handled without a shift.
    return bits >= 64 ? v : (v & ((std::uint64_t(1) << bits) - 1));
}

// Reads the low `bits` bits as two's complement. With 8 bits, 200 has its top bit set and comes
// out as -56, while 300 is first masked to 44.
std::int64_t SignExtend(std::uint64_t v, int bits) {
    if (bits >= 64) return static_cast<std::int64_t>(v);
    const std::uint64_t m = MaskBits(v, bits);
    const std::uint64_t sign = std::uint64_t(1) << (bits - 1);
    return (m & sign) ? static_cast<std::int64_t>(m | ~((std::uint64_t(1) << bits) - 1))
                      : static_cast<std::int64_t>(m);
}

// Pads `body` (sign/prefix in `head`, digits in `body`) to the width.
std::string Justify(const Directive& dir, std::string head, std::string body, bool zeroAllowed) {
    const std::size_t len = head.size() + body.size();
    const std::size_t width = static_cast<std::size_t>(dir.width);
    if (len >= width) return head + body;
    const std::size_t pad = width - len;
    // Testing '-' before '0' makes left alignment win when both flags are given, as in printf.
    if (dir.left) return head + body + std::string(pad, ' ');
    // Zeros go between the sign or prefix and the digits: -42 at width 6 becomes "-00042". With
    // spaces the padding goes in front of the head instead.
    if (dir.zero && zeroAllowed) return head + std::string(pad, '0') + body;
    return std::string(pad, ' ') + head + body;
}

// Formats any Value with an integer conversion. The sign or prefix is kept in `head` and the
// digits in `body` form until Justify joins them, so that zero padding can go between.
std::string FormatInteger(const Directive& dir, const Value& v) {
    // The integer as signed and unsigned bit patterns of its width.
    std::uint64_t bits;
    int bitWidth;
    if (v.isReal) {
        // Converting a double outside the int64 range is undefined, so the real is truncated, NaN
        // becomes 0 and the ends are clamped. The upper test uses >= because 2^63 itself is
        // already one too large.
        double r = std::trunc(v.real);
        std::int64_t i;
        if (std::isnan(r))
            i = 0;
        else if (r >= 9223372036854775808.0)
            i = INT64_MAX;
        else if (r < -9223372036854775808.0)
            i = INT64_MIN;
        else
            i = static_cast<std::int64_t>(r);
        bits = static_cast<std::uint64_t>(i);
        bitWidth = 64;
    } else {
        bits = v.bits;
        bitWidth = v.bitWidth;
    }
    // "h" and "hh" cut the number to 16 or 8 bits: 300 with "%hhd" prints 44. Without them the
    // number's own width counts, whatever the format says.
    if (dir.narrow) bitWidth = dir.narrow;

    if (dir.conv == 'c') return Justify(dir, "", std::string(1, static_cast<char>(bits & 0xFF)), false);

    const bool isSignedConv = dir.conv == 'd' || dir.conv == 'i';
    bool negative = false;
    std::uint64_t magnitude;
    if (isSignedConv) {
        const std::int64_t s = SignExtend(bits, bitWidth);
        negative = s < 0;
        // Complement plus one on the unsigned value gives the magnitude even for INT64_MIN, whose
        // negation does not exist as int64.
        magnitude = negative ? (~static_cast<std::uint64_t>(s) + 1) : static_cast<std::uint64_t>(s);
    } else {
        magnitude = MaskBits(bits, bitWidth);
    }
    const int base = dir.conv == 'o' ? 8 : (dir.conv == 'x' || dir.conv == 'X') ? 16 : 10;
    char buf[72];
    auto res = std::to_chars(buf, buf + sizeof buf, magnitude, base);
    std::string digits(buf, res.ptr);
    if (dir.conv == 'X')
        for (char& c : digits)
            c = ToUpperAscii(c);
    // As in printf, zero with an explicit precision of 0 prints no digits. This has to come before
    // the '#' step, which puts a single "0" back for octal.
    if (dir.precision == 0 && magnitude == 0) digits.clear();
    if (dir.precision > 0 && digits.size() < static_cast<std::size_t>(dir.precision))
        digits.insert(0, static_cast<std::size_t>(dir.precision) - digits.size(), '0');

    std::string head;
    if (isSignedConv) {
        if (negative)
            head = "-";
        else if (dir.plus)
            head = "+";
        else if (dir.space)
            head = " ";
    }
    if (dir.alt) {
        if (dir.conv == 'o' && (digits.empty() || digits[0] != '0')) digits.insert(0, 1, '0');
        if ((dir.conv == 'x' || dir.conv == 'X') && magnitude != 0) head = dir.conv == 'x' ? "0x" : "0X";
    }
    // An explicit precision switches the '0' flag off, so "%08.3d" of 5 is padded with spaces to "
    // 005".
    return Justify(dir, head, digits, dir.precision < 0);
}

std::string ToChars(double v, std::chars_format fmt, int precision) {
    // Large enough for the longest fixed form: a double has up to 309 digits before the point, and
    // FormatReal limits the precision to kMaxPrecision.
    char buf[1500];
    auto res = precision < 0 ? std::to_chars(buf, buf + sizeof buf, v, fmt)
                             : std::to_chars(buf, buf + sizeof buf, v, fmt, precision);
    if (res.ec != std::errc()) return std::string();
    return std::string(buf, res.ptr);
}

// Inserts a decimal point before the exponent mark (or at the end) when there is none.
void EnsurePoint(std::string& s, char expMark) {
    // Serves the '#' flag, which demands a point even without a fraction: "5e+00" becomes
    // "5.e+00".
    if (s.find('.') != std::string::npos) return;
    std::size_t e = s.find(expMark);
    s.insert(e == std::string::npos ? s.size() : e, 1, '.');
}

// Removes trailing zeros of the fraction (and a bare point) ahead of the exponent mark.
void StripFractionZeros(std::string& s, char expMark) {
    std::size_t point = s.find('.');
    if (point == std::string::npos) return;
    std::size_t e = s.find(expMark);
    std::size_t mantEnd = e == std::string::npos ? s.size() : e;
    std::size_t cut = mantEnd;
    // In "1.500e+10" the cut moves back from the 'e' to just behind the 5, giving "1.5e+10". When
    // only zeros follow the point, as in "2.000", the point goes too and "2" remains.
    while (cut > point + 1 && s[cut - 1] == '0')
        --cut;
    if (cut == point + 1) cut = point;
    s.erase(cut, mantEnd - cut);
}

std::string FormatReal(const Directive& dir, const Value& v) {
    double x = v.isReal ? v.real
                        : (v.isSigned ? static_cast<double>(SignExtend(v.bits, v.bitWidth))
                                      : static_cast<double>(v.bits));
    const char conv = dir.conv;
    const bool upper = conv == 'F' || conv == 'E' || conv == 'G' || conv == 'A';
    const char lower = static_cast<char>(upper ? conv - 'A' + 'a' : conv);
    std::string head;
    // signbit also sees the sign of -0.0, which a comparison with zero would miss. The body is
    // then made from the absolute value, so the sign appears only in `head`.
    if (std::signbit(x))
        head = "-";
    else if (dir.plus)
        head = "+";
    else if (dir.space)
        head = " ";
    x = std::fabs(x);

    std::string body;
    bool finite = std::isfinite(x);
    if (!finite) {
        body = std::isnan(x) ? "nan" : "inf";
    } else {
        const int prec = dir.precision < 0 ? -1 : std::min(dir.precision, kMaxPrecision);
        switch (lower) {
        case 'f':
            body = ToChars(x, std::chars_format::fixed, prec < 0 ? 6 : prec);
            if (dir.alt) EnsurePoint(body, 'e');
            break;
        case 'e':
            body = ToChars(x, std::chars_format::scientific, prec < 0 ? 6 : prec);
            if (dir.alt) EnsurePoint(body, 'e');
            break;
        case 'g': {
            // For 'g' the precision counts significant digits, not decimals, and 0 is treated as
            // 1.
            const int p = prec < 0 ? 6 : (prec == 0 ? 1 : prec);
            int exp10 = 0;
            if (x != 0.0) {
                // The exponent is taken after rounding to p digits, since rounding can raise it:
                // 999999.6 at p = 6 becomes 1.00000e+06, so the exponent is 6 and not 5.
                std::string sci = ToChars(x, std::chars_format::scientific, p - 1);
                // from_chars refuses a leading '+', so the exponent is read from behind it; a '-'
                // is left for from_chars to read.
                std::size_t e = sci.find('e');
                if (e != std::string::npos)
                    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+'), sci.data() + sci.size(), exp10);
            }
            // 1234.5 at p = 6 has exponent 3, so it is printed fixed with 6 - 1 - 3 = 2 decimals
            // as "1234.50" and then stripped to "1234.5".
            if (p > exp10 && exp10 >= -4)
                body = ToChars(x, std::chars_format::fixed, p - 1 - exp10);
            else
                body = ToChars(x, std::chars_format::scientific, p - 1);
            if (dir.alt)
                EnsurePoint(body, 'e');
            else
                StripFractionZeros(body, 'e');
            break;
        }
        default: // 'a'
            body = ToChars(x, std::chars_format::hex, prec);
            if (dir.alt) EnsurePoint(body, 'p');
            // to_chars writes hex floats without a prefix. Putting it in `head` behind the sign
            // keeps zero padding between "0x" and the digits.
            head += "0x";
            break;
        }
    }
    if (upper) {
        for (char& c : head)
            c = ToUpperAscii(c);
        for (char& c : body)
            c = ToUpperAscii(c);
    }
    // Infinity and NaN are padded with spaces even under the '0' flag.
    return Justify(dir, head, body, finite);
}

// Interprets `format` for a single number. Each number directive prints that same value, so "%d
// %x" with 255 gives "255 ff", and there is no argument list that could run out or mismatch.
std::string FormatWithDirectives(const char* format, const Value& v) {
    std::string out;
    const char* p = format;
    while (*p && out.size() < kMaxFormatted) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        const char* start = p++;
        if (*p == '%') {
            out += '%';
            ++p;
            continue;
        }
        Directive dir;
        for (;; ++p) {
            if (*p == '-')
                dir.left = true;
            else if (*p == '+')
                dir.plus = true;
            else if (*p == ' ')
                dir.space = true;
            else if (*p == '#')
                dir.alt = true;
            else if (*p == '0')
                dir.zero = true;
            else if (*p == '\'' || *p == 'I')
                ; // digit grouping: the "C" locale has none
            else
                break;
        }
        // A '*' is skipped and leaves the width at 0; as a precision it counts as not given.
        if (*p == '*') {
            ++p; // no argument to take a width from
        } else {
            for (; IsDigit(*p); ++p)
                dir.width = std::min(kMaxWidth, dir.width * 10 + (*p - '0'));
        }
        if (*p == '.') {
            ++p;
            // A point without digits means precision 0, as in printf.
            dir.precision = 0;
            if (*p == '*') {
                ++p;
                dir.precision = -1;
            } else {
                for (; IsDigit(*p); ++p)
                    dir.precision = std::min(kMaxWidth, dir.precision * 10 + (*p - '0'));
            }
        }
        if (p[0] == 'h' && p[1] == 'h') {
            dir.narrow = 8;
            p += 2;
        } else if (*p == 'h') {
            dir.narrow = 16;
            ++p;
        } else if (p[0] == 'l' && p[1] == 'l') {
            // Length marks other than h and hh are only skipped, because the Value knows its own
            // width: "%d" prints a 64-bit number in full.
            p += 2;
        } else if (*p == 'l' || *p == 'L' || *p == 'q' || *p == 'j' || *p == 'z' || *p == 't') {
            ++p;
        }
        dir.conv = *p;
        switch (dir.conv) {
        case 'd':
        case 'i':
        case 'u':
        case 'o':
        case 'x':
        case 'X':
        case 'c':
            out += FormatInteger(dir, v);
            ++p;
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            out += FormatReal(dir, v);
            ++p;
            break;
        case '%':
            out += '%';
            ++p;
            break;
        default:
            // An unsupported conversion is copied to the output as written, so "%s" stays "%s".
            // The test keeps `p` on the terminator when the format ends inside a directive.
            if (*p) ++p;
            out.append(start, p);
            break;
        }
    }
    // The loop checks the length only between pieces, so one wide directive can overshoot the
    // limit and is cut back here.
    if (out.size() > kMaxFormatted) out.resize(kMaxFormatted);
    return out;
}

std::string FormatInt(const Value& v, const char* format) {
    if (format) return FormatWithDirectives(format, v);
    char buf[32];
    // Without a format the result is plain decimal and the length limit does not apply.
    auto res = v.isSigned ? std::to_chars(buf, buf + sizeof buf, SignExtend(v.bits, v.bitWidth))
                          : std::to_chars(buf, buf + sizeof buf, v.bits);
    return std::string(buf, res.ptr);
}

Value IntValue(std::uint64_t bits, bool isSigned, int bitWidth) {
    Value v;
    v.bits = bits;
    v.isSigned = isSigned;
    v.bitWidth = bitWidth;
    return v;
}

// ---- Text helpers -----------------------------------------------------------------------------

// The text up to its first zero byte: the parsers of std::string read it as a C string does.
std::string_view CText(const std::string& s) {
    return std::string_view(s.c_str());
}

bool IsWhitespace(char c) {
    return kWhitespace.find(c) != kNpos;
}

std::string Upper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        c = ToUpperAscii(c);
    return r;
}

std::size_t FindUpper(std::string_view text, std::string_view part) {
    // An empty part counts as not found here, while ContainsText reports it as contained.
    if (part.empty()) return kNpos;
    return Upper(text).find(Upper(part));
}

} // namespace

// ---- Number to text ---------------------------------------------------------------------------

std::string IntToString(int value, const char* format) {
    // The cast through uint32 leaves the upper 32 bits zero; SignExtend restores the sign later
    // from bit 31, so -1 is stored as 0xFFFFFFFF and printed as -1.
    return FormatInt(IntValue(static_cast<std::uint32_t>(value), true, 32), format);
}

std::string UIntToString(std::uint32_t value, const char* format) {
    return FormatInt(IntValue(value, false, 32), format);
}

std::string Int64ToString(std::int64_t value, const char* format) {
    return FormatInt(IntValue(static_cast<std::uint64_t>(value), true, 64), format);
}

std::string UInt64ToString(std::uint64_t value, const char* format) {
    return FormatInt(IntValue(value, false, 64), format);
}

std::string DoubleToString(double value, const char* format) {
    if (format) {
        Value v;
        v.isReal = true;
        v.real = value;
        return FormatWithDirectives(format, v);
    }
    // Six significant digits, like "%g"; a caller that needs the exact value back has to pass a
    // format with more.
    return ToChars(value, std::chars_format::general, 6);
}

// ---- Text to number -----------------------------------------------------------------------------

std::size_t ScanNumber(std::string_view text, int& out) {
    return ScanIntegerAs(text, out);
}
std::size_t ScanNumber(std::string_view text, std::int64_t& out) {
    return ScanIntegerAs(text, out);
}
std::size_t ScanNumber(std::string_view text, std::uint32_t& out) {
    return ScanIntegerAs(text, out);
}
std::size_t ScanNumber(std::string_view text, std::uint64_t& out) {
    return ScanIntegerAs(text, out);
}
std::size_t ScanNumber(std::string_view text, double& out) {
    return ScanRealNumber(text, out);
}
std::size_t ScanNumber(std::string_view text, float& out) {
    return ScanRealNumber(text, out);
}

bool ScanStrict(std::string_view text, int& out) {
    return ScanStrictInteger(text, out);
}
bool ScanStrict(std::string_view text, std::int64_t& out) {
    return ScanStrictInteger(text, out);
}
bool ScanStrict(std::string_view text, std::uint32_t& out) {
    return ScanStrictInteger(text, out);
}
bool ScanStrict(std::string_view text, std::uint64_t& out) {
    return ScanStrictInteger(text, out);
}
bool ScanStrict(std::string_view text, double& out) {
    return ScanStrictReal(text, out);
}
bool ScanStrict(std::string_view text, float& out) {
    return ScanStrictReal(text, out);
}

// `out` may be null when only the check is wanted, and it is left alone on failure.
bool TryParseInt(const std::string& text, int* out) {
    int v = 0;
    if (!ScanStrict(CText(text), v)) return false;
    if (out) *out = v;
    return true;
}

bool TryParseDouble(const std::string& text, double* out) {
    int i = 0;
    double d = 0.0;
    // Trying int first makes "-0" give plain 0, where TryParseReal gives -0.0. Reals and integers
    // beyond the int range take the second path.
    if (ScanStrict(CText(text), i))
        d = i;
    else if (!ScanStrict(CText(text), d))
        return false;
    if (out) *out = d;
    return true;
}

bool TryParseDouble(const char* text, double* out) {
    return text && TryParseDouble(std::string(text), out);
}

bool TryParseReal(const std::string& text, double* out) {
    double d = 0.0;
    if (!ScanStrict(CText(text), d)) return false;
    if (out) *out = d;
    return true;
}

int ParseInt(const char* text) {
    return text ? LenientInt(text) : 0;
}
double ParseDouble(const char* text) {
    return text ? LenientDouble(text) : 0.0;
}
int ParseIntStr(const std::string& text) {
    return LenientInt(CText(text));
}
double ParseDoubleStr(const std::string& text) {
    return LenientDouble(CText(text));
}

// Checks for a run of digits only: no whitespace, no "0x", and a sign only in decimal. `end`
// receives the first character that is not part of the run, even when the result is false.
bool IsNumber(const char* text, bool hex, bool allowTrailing, const char** end) {
    if (!text || !*text) {
        if (end) *end = text;
        return false;
    }
    const char* p = text;
    if (!hex && (*p == '+' || *p == '-')) ++p;
    const char* q = p;
    while (hex ? IsHexDigit(*q) : IsDigit(*q))
        ++q;
    if (end) *end = q;
    if (q == p) return false;
    return allowTrailing || *q == '\0';
}

bool ParseIntOrHex(const char* text, int* out, bool allowTrailing, const char** end) {
    if (!text || !*text) return false;
    if (IsNumber(text, false, allowTrailing, end)) {
        int v = 0;
        // IsNumber has checked only the form, so a run such as "99999999999" still fails here on
        // its range.
        if (!IntFromScan(ScanInteger(text), v)) return false; // outside the int range
        if (out) *out = v;
        return true;
    }
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const char* p = text + 2;
        const char* q = p;
        while (IsHexDigit(*q))
            ++q;
        if (end) *end = q;
        if (q == p || (*q && !allowTrailing)) return false;
        std::uint64_t v = 0;
        auto res = std::from_chars(p, q, v, 16);
        // Up to 32 bits are accepted and the bit pattern is kept, so "0xFFFFFFFF" yields -1 rather
        // than an error.
        if (res.ec != std::errc() || v > 0xFFFFFFFFu) return false;
        if (out) *out = static_cast<int>(static_cast<std::uint32_t>(v));
        return true;
    }
    return false;
}

// ---- Text tests and comparison ------------------------------------------------------------------

bool StartsWith(const char* text, const char* prefix, bool caseSensitive) {
    // A null text counts as empty. A null prefix matches only null or empty text, whereas an empty
    // prefix matches everything.
    if (!prefix) return !text || !*text;
    if (!text) return !*prefix;
    for (; *prefix; ++prefix, ++text) {
        if (!*text) return false;
        char a = *text, b = *prefix;
        if (!caseSensitive) {
            a = ToUpperAscii(a);
            b = ToUpperAscii(b);
        }
        if (a != b) return false;
    }
    return true;
}

bool EqualsText(std::string_view a, std::string_view b, bool caseSensitive) {
    if (a.size() != b.size()) return false;
    if (caseSensitive) return a == b;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ToUpperAscii(a[i]) != ToUpperAscii(b[i])) return false;
    return true;
}

int CompareNoCase(std::string_view a, std::string_view b) {
    // Byte by byte as unsigned characters, then by length, as the comparison of the upper-case copies
    // would order them, without making the copies.
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // The unsigned comparison puts bytes above 127 after ASCII. Folding to upper case also
        // matters for order: '_' sorts after the letters, which folding to lower case would
        // reverse.
        const auto x = static_cast<unsigned char>(ToUpperAscii(a[i])),
                   y = static_cast<unsigned char>(ToUpperAscii(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool ContainsText(std::string_view text, std::string_view part, bool caseSensitive) {
    if (caseSensitive) return text.find(part) != kNpos;
    return Upper(text).find(Upper(part)) != std::string::npos;
}

std::ptrdiff_t FindNoCase(const char* text, const char* part) {
    if (!text || !part) return -1;
    // The offset found in the folded copy is valid in `text` as well, because folding keeps the
    // length.
    const std::size_t pos = FindUpper(text, part);
    return pos == kNpos ? -1 : static_cast<std::ptrdiff_t>(pos);
}

bool IsBlank(std::string_view text) {
    for (char c : text)
        if (!IsWhitespace(c)) return false;
    return true;
}

bool IsPrintable(const char* text, bool allowWhitespace, int maxLength) {
    // A negative length is refused even for a null text, which otherwise counts as printable.
    if (maxLength < 0) return false;
    if (!text) return true;
    // Reading stops at `maxLength` or the terminator, whichever comes first, so a buffer of that
    // length needs no terminator.
    for (int i = 0; i < maxLength && text[i]; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c <= 0x7E) continue;
        if (allowWhitespace && (c == '\t' || c == '\n' || c == '\r')) continue;
        return false;
    }
    return true;
}

bool IsDashChar(unsigned char c) {
    // The unsigned parameter matters: where plain char is signed, bytes 0x96 and 0x97 would be
    // negative and never match.
    return c == 0x2D || c == 0x96 || c == 0x97;
}

// ---- Text editing -------------------------------------------------------------------------------

std::string TrimLeft(std::string_view text) {
    // Text that is empty or all whitespace has no such position and gives an empty string;
    // TrimRight does the same.
    const std::size_t first = text.find_first_not_of(kWhitespace);
    return first == kNpos ? std::string() : std::string(text.substr(first));
}

std::string TrimRight(std::string_view text) {
    const std::size_t last = text.find_last_not_of(kWhitespace);
    return last == kNpos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string Trim(std::string_view text) {
    return TrimLeft(TrimRight(text));
}

bool ReplaceInPlace(std::string& text, std::string_view find, std::string_view replacement,
                    bool caseSensitive, bool firstOnly) {
    // An empty search text would match at each position without moving `pos` forward, so the loop
    // would not end.
    if (find.empty()) return false;
    // Folding keeps every character in its place, so the folded copy gives the offsets in the text.
    const std::string folded = caseSensitive ? std::string() : Upper(text);
    const std::string foldedFind = caseSensitive ? std::string() : Upper(find);
    const std::string_view haystack = caseSensitive ? std::string_view(text) : std::string_view(folded);
    const std::string_view needle = caseSensitive ? find : std::string_view(foldedFind);
    std::string result;
    std::size_t pos = 0;
    bool replaced = false;
    // The search runs on the untouched input while the output grows in `result`, so inserted text
    // is not searched again: replacing "a" by "aa" ends normally. `text` is only overwritten after
    // the loop, when `find` and `replacement` are no longer read.
    while (pos <= text.size()) {
        const std::size_t hit = haystack.find(needle, pos);
        if (hit == kNpos) break;
        result.append(text, pos, hit - pos);
        result.append(replacement);
        pos = hit + find.size();
        replaced = true;
        if (firstOnly) break;
    }
    if (!replaced) return false;
    result.append(text, pos, std::string::npos);
    text = std::move(result);
    return true;
}

std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement,
                       bool caseSensitive, bool firstOnly) {
    std::string copy(text);
    ReplaceInPlace(copy, find, replacement, caseSensitive, firstOnly);
    return copy;
}

// Side 1 keeps the beginning, any other value the end: "abcdef" at width 4 gives "abcd" or "cdef".
std::string CutToWidth(std::string_view text, std::size_t width, int side) {
    if (text.size() <= width) return std::string(text);
    return std::string(side == 1 ? text.substr(0, width) : text.substr(text.size() - width));
}

std::string PadRight(std::string_view text, std::size_t width, char fill, int mode) {
    if (text.size() < width) return std::string(text) + std::string(width - text.size(), fill);
    // Mode matters only for text longer than the width: 2 returns it uncut, other values go to
    // CutToWidth as the side to keep.
    if (text.size() == width || mode == 2) return std::string(text);
    return CutToWidth(text, width, mode);
}

std::string PadLeft(std::string_view text, std::size_t width, char fill, int mode) {
    if (text.size() < width) return std::string(width - text.size(), fill) + std::string(text);
    if (text.size() == width || mode == 2) return std::string(text);
    return CutToWidth(text, width, mode);
}

std::string PadCenter(std::string_view text, std::size_t width, char fill, int mode, bool leftOnly) {
    if (text.size() < width) {
        const std::size_t missing = width - text.size();
        // A single missing character goes to the right. Returning here keeps it there even with
        // `leftOnly`, which would otherwise add nothing.
        if (missing == 1) return std::string(text) + fill;
        // The smaller half goes left: "ab" at width 5 lacks 3 and gets one fill in front and two
        // behind. With `leftOnly` the right part is left off, so the result is shorter than
        // `width`.
        const std::size_t e = missing / 2;
        std::string r = std::string(e, fill) + std::string(text);
        if (!leftOnly) r.append(missing - e, fill);
        return r;
    }
    if (text.size() == width || mode == 2) return std::string(text);
    return CutToWidth(text, width, mode);
}

std::string Abbreviate(std::string_view text, std::size_t width, const char* suffix) {
    // The suffix counts toward the width: "abcdefgh" at width 6 with "..." keeps three characters
    // and becomes "abc...".
    if (suffix) width -= std::strlen(suffix); // wraps for a suffix longer than the width
    if (text.size() <= width) return std::string(text);
    std::string r(text.substr(0, width));
    if (suffix) r += suffix;
    return r;
}

} // namespace hv
