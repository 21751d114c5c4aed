// Code pages and UTF-16 strings: the platform's 8-bit/UTF-16 conversions, backed by iconv.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace compat::text {

// Code page numbers follow the Windows numbering (1252 Western, 1251 Cyrillic, 932 Japanese, 65001 UTF-8).
// Code page 0 stands for the "ANSI" code page, which is 1252 unless set.
constexpr unsigned kAnsiCodePage = 0;
constexpr unsigned kUtf8CodePage = 65001;

unsigned AnsiCodePage();
void SetAnsiCodePage(unsigned codePage); // 0 restores the default (1252)

// True when the code page is one iconv can convert here.
bool IsKnownCodePage(unsigned codePage);

// 8-bit text in `codePage` to UTF-16. With `strict`, a byte sequence the code page does not define makes the
// call fail (out unchanged); otherwise each such byte becomes U+FFFD. False also for an unknown code page.
bool ToUtf16(std::string_view bytes, unsigned codePage, std::u16string& out, bool strict);

// UTF-16 to 8-bit text in `codePage`. A character the code page cannot hold becomes `replacement`, counted in
// `*replaced` when given. False only for an unknown code page (out unchanged).
bool FromUtf16(std::u16string_view text, unsigned codePage, std::string& out, char replacement = '?',
               std::size_t* replaced = nullptr);

// The number of bytes of the first character of `bytes` in `codePage`: 2 for a lead byte of a double-byte
// code page (932, 936, 949, 950) followed by a trail byte, the length of a complete UTF-8 sequence, else 1
// (0 for no bytes). Cutting text only after whole characters keeps double-byte characters together.
std::size_t CharacterLength(std::string_view bytes, unsigned codePage);
// The longest prefix of `bytes` of at most `limit` bytes that ends after a whole character.
std::size_t CharacterPrefix(std::string_view bytes, std::size_t limit, unsigned codePage);

// Lenient conversions in the ANSI code page, for names and messages.
std::u16string Widen(std::string_view ansi);
std::string Narrow(std::u16string_view text);

// Lenient UTF-8 <-> UTF-16 for file-system paths and the like (invalid input becomes U+FFFD / '?').
std::u16string FromUtf8(std::string_view utf8);
std::string ToUtf8(std::u16string_view text);

} // namespace compat::text
