// Text encodings: UTF-16 <-> UTF-8, 8-bit code pages <-> UTF-8 (choosing the best code page for text coming
// back from UTF-8), automation values to 8-bit text, and Base64 with its optional marked form.
//
// The Unicode converters throw std::runtime_error with "Invalid UTF16 text", "Invalid UTF-8 text" or
// "Text cannot be converted to Unicode". Code page 0 is the ANSI code page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "compat/com/Variant.h"
#include "platform/ErrorCodes.h"

// The number of bytes UTF16ToUTF8 produces: 1 per unit below 0x80, 2 below 0x800, 2 per surrogate unit
// (4 per pair), 3 for the rest.
std::size_t UTF8Length(std::u16string_view text16);

std::string UTF16ToUTF8(std::u16string_view text16);
std::u16string UTF8ToUTF16(std::string_view text8);

// 8-bit text in `codePage` (0: not given) to UTF-8. A text the code page does not define falls back to the
// ANSI code page, then to 1252.
std::string ConvertToUTF8(std::string_view text8, unsigned codePage);

// UTF-8 to 8-bit text in the code page that holds it best, starting with the ANSI code page.
std::string ConvertFromUTF8(std::string_view text8);
// The same, starting with `codePage`; `codePage` returns the code page used.
std::string ConvertFromUTF8WithCodePage(std::string_view text8, unsigned& codePage);

// The text converted to 8-bit in `codePage`; characters the code page lacks become '?'.
std::string BstrToString(const compat::com::BSTR& bstr, unsigned codePage);

// Copies the value of `variant` (following a reference) into `bytes`: a text gives its 8-bit form in the ANSI
// code page and the result 8; an omitted optional argument gives 10; any other value gives 13
// (ErrInvalidData) and leaves `bytes` unchanged.
ErrCode VariantToBytes(const compat::com::VARIANT& variant, std::string& bytes);

// True when the text (after an optional "#ddd" marker) looks like Base64: each of its first 256 characters
// is white space, a letter or digit, '+', '/' or '='.
bool LooksLikeBase64(std::string_view text);

// Source of the random numbers behind the marker of marked Base64.
using Base64RandomSource = std::function<std::uint32_t()>;

// Encodes `data` into `text` (replaced); returns the number of characters, text.size(). `lineLength` is
// rounded down to a multiple of 4 (0: one line); lines end with CR LF. Marked text begins with "#" and three
// digits drawn from `random` (a non-deterministic source when empty) and uses an alphabet permuted by them.
std::size_t Base64Encode(std::string_view data, std::string& text, bool marked, int lineLength,
                         const Base64RandomSource& random = {});

// Decodes `text` into `data` (replaced); returns the number of bytes, data.size(). Characters outside the
// alphabet (blanks, CR, LF, '=') are skipped. Returns 0 with `data` empty for text that is not Base64, for
// marked text, and for any text when `requireMarked` is set: marked text is not admitted in this system.
std::size_t Base64Decode(std::string_view text, std::string& data, bool requireMarked);
