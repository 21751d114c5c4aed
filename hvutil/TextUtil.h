// Number <-> text conversion and small text chores on 8-bit text.
//
// Every number conversion here is locale-free: the decimal separator is always ".", whatever the
// process locale says, and nothing here reads or changes the locale. Numbers are range-checked.
//
// Two strengths of parsing:
//  - lenient (ParseInt, ParseDouble, ...): 0 for text that does not begin with a number; whatever
//    follows the number is ignored;
//  - strict (TryParseInt, TryParseDouble, TryParseReal, ScanStrict): leading and trailing whitespace is
//    allowed, anything else after the number fails; on failure the output is left untouched.
// ScanNumber is the building block for readers that walk a line: it reads one number at the start of
// a text and tells how many characters it used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "hvutil/PushLocale.h"

namespace hv {

// The whitespace set of the trim, blank and strict-parse functions.
inline constexpr std::string_view kWhitespace = " \t\n\r";

// ---- Number to text --------------------------------------------------------------------------
// Without a format: decimal for integers; a double gets six significant digits in fixed or exponent
// form, whichever is shorter (2.5 -> "2.5", 1e7 -> "1e+07").
// With a printf-style format ("%3d", "%.3f", "%08.2e", "0x%X", ...): flags "-+ #0", width, precision,
// the conversions d i u o x X c and f F e E g G a A, and "%%". The value is the argument of every
// conversion in the format; an integer given to a floating conversion is converted to double, a double
// given to an integer conversion is truncated toward zero (saturating, NaN gives 0). Length modifiers
// are accepted; "hh" and "h" narrow the value as printf does. An unknown conversion is copied as it
// stands. The result is cut to 255 characters.
std::string IntToString(int value, const char* format = nullptr);
std::string UIntToString(std::uint32_t value, const char* format = nullptr);
std::string Int64ToString(std::int64_t value, const char* format = nullptr);
std::string UInt64ToString(std::uint64_t value, const char* format = nullptr);
std::string DoubleToString(double value, const char* format = nullptr);

// ---- Text to number, building block ------------------------------------------------------------
// Reads one number at the start of the text the way scanf reads "%d" / "%lld" / "%u" / "%llu" / "%lf"
// / "%f": leading whitespace (" \t\n\v\f\r"), an optional "+" or "-", then the digits; a double also
// takes a fraction, an exponent, "inf", "infinity", "nan" and "0x" hexadecimal floating forms.
// Returns the number of characters used (whitespace included), or 0 when the text does not begin
// with a number or the number does not fit the type (unsigned types take no "-"); `out` is written
// only on success.
std::size_t ScanNumber(std::string_view text, int& out);
std::size_t ScanNumber(std::string_view text, std::int64_t& out);
std::size_t ScanNumber(std::string_view text, std::uint32_t& out);
std::size_t ScanNumber(std::string_view text, std::uint64_t& out);
std::size_t ScanNumber(std::string_view text, double& out);
std::size_t ScanNumber(std::string_view text, float& out);

// ---- Text to number, strict ---------------------------------------------------------------------
// True when the text holds exactly one number (as ScanNumber reads it) with nothing but whitespace
// after it; `out` is written only then.
bool ScanStrict(std::string_view text, int& out);
bool ScanStrict(std::string_view text, std::int64_t& out);
bool ScanStrict(std::string_view text, std::uint32_t& out);
bool ScanStrict(std::string_view text, std::uint64_t& out);
bool ScanStrict(std::string_view text, double& out);
bool ScanStrict(std::string_view text, float& out);

// Strict integer; `out` may be null. "42" and " 42 " pass, "42abc", "4.2", "" and "   " fail.
bool TryParseInt(const std::string& text, int* out);
// Strict number: an integer first, otherwise a real ("1e5" -> 100000.0, "7,5" fails). `out` may be null.
bool TryParseDouble(const std::string& text, double* out);
bool TryParseDouble(const char* text, double* out); // a null text fails
// Strict real only. `out` may be null.
bool TryParseReal(const std::string& text, double* out);

// ---- Text to number, lenient --------------------------------------------------------------------
// 0 for a null or empty text or one that does not begin with a number; text behind the number is
// ignored ("12abc" -> 12). An integer outside the int range gives INT_MIN or INT_MAX; a real too large
// gives +-infinity, one too small +-0.
int ParseInt(const char* text);
double ParseDouble(const char* text);
int ParseIntStr(const std::string& text);
double ParseDoubleStr(const std::string& text);

// True when the text begins with at least one digit (decimal; with `hex` also a-f and A-F). Decimal
// mode skips one leading "+" or "-" first; hex mode takes no sign. Without `allowTrailing` anything
// after the digits makes it false. `end` (when not null) receives the position behind the digits, or
// the text itself for a null or empty text.
bool IsNumber(const char* text, bool hex, bool allowTrailing, const char** end = nullptr);

// A decimal number (see IsNumber) or "0x"/"0X" followed by hexadecimal digits (up to 32 bits, stored
// as their bit pattern). False for a null or empty text, for a bad number and for a decimal number
// outside the int range; `out` (may be null) is written only on success. `end` as for IsNumber; "0x"
// alone sets it behind the "0x".
bool ParseIntOrHex(const char* text, int* out, bool allowTrailing, const char** end = nullptr);

// ---- Text tests and comparison (case folding is ASCII only) ------------------------------------
// True when `text` begins with `prefix`. A null prefix matches only an empty text; a null text only a
// null or empty prefix.
bool StartsWith(const char* text, const char* prefix, bool caseSensitive);
bool EqualsText(std::string_view a, std::string_view b, bool caseSensitive);
// Compares the upper-case forms: negative, zero or positive.
int CompareNoCase(std::string_view a, std::string_view b);
bool ContainsText(std::string_view text, std::string_view part, bool caseSensitive);
// Offset of the first occurrence of `part` in `text`, both folded to upper case; -1 when there is none
// or either is null or `part` is empty.
std::ptrdiff_t FindNoCase(const char* text, const char* part);
// True for an empty text or one of whitespace only.
bool IsBlank(std::string_view text);
// Looks at no more than `maxLength` characters, stopping at the terminating zero: true when each lies
// in 0x20..0x7E, or is tab, LF or CR when `allowWhitespace`. A negative maximum gives false, zero
// gives true; a null text gives true.
bool IsPrintable(const char* text, bool allowWhitespace, int maxLength);
// "-" and the en and em dashes of code page 1252 (0x96, 0x97).
bool IsDashChar(unsigned char c);

// ---- Text editing --------------------------------------------------------------------------------
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
std::string Trim(std::string_view text);

// Replaces occurrences of `find` (never overlapping; inserted text is not searched again); only the
// first with `firstOnly`. Returns whether anything was replaced; an empty `find` replaces nothing.
bool ReplaceInPlace(std::string& text, std::string_view find, std::string_view replacement,
                    bool caseSensitive, bool firstOnly);
std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement,
                       bool caseSensitive, bool firstOnly);

// Side 1 keeps the first `width` characters, any other side the last `width`.
std::string CutToWidth(std::string_view text, std::size_t width, int side);
// Fill to `width` behind (PadRight) or in front of (PadLeft) the text. A longer text is cut by
// CutToWidth with the mode as side, except in mode 2, which leaves it whole.
std::string PadRight(std::string_view text, std::size_t width, char fill, int mode);
std::string PadLeft(std::string_view text, std::size_t width, char fill, int mode);
// Centres the text: an odd remainder of fill goes to the right; one missing character is filled on
// the right. With `leftOnly` only the left fill is added. Longer texts as for PadRight.
std::string PadCenter(std::string_view text, std::size_t width, char fill, int mode, bool leftOnly);
// A text longer than `width` (less the suffix length, in unsigned arithmetic) becomes its first
// characters followed by the suffix, so the result has `width` characters; otherwise it is unchanged.
std::string Abbreviate(std::string_view text, std::size_t width, const char* suffix);

} // namespace hv
