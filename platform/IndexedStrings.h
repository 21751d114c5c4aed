// Indexed resource strings and small 8-bit string helpers.
//
// A string list is a "STRI" resource: a little-endian 16-bit item count, then per item one length byte and
// that many bytes of ANSI text. Items are numbered from 1; item 0 stands for the string-table entry whose id
// is the list id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "platform/ErrorCodes.h"

// Thrown by LoadIndexedString: the error code and the resource id that failed.
class ResourceErr : public std::exception {
public:
    ResourceErr(ErrCode code, int resourceId) : code(code), resourceId(resourceId) {}
    const char* what() const noexcept override { return "resource cannot be loaded"; }

    ErrCode code;
    int resourceId;
};

// Sets `text` to item `item` (a signed 16-bit number) of list `listId`; returns 0 or throws ResourceErr.
ErrCode LoadIndexedString(std::u16string& text, int listId, int item);
// The same, returning the error code instead of throwing; 0 on success.
ErrCode TryLoadIndexedString(std::u16string& text, int listId, int item);
// Appends the ANSI form of the item to `bytes`; ResourceErr passes through.
ErrCode AppendIndexedString(std::string& bytes, int listId, int item);
// The item with every "%APP%" replaced by the application's display name; empty when it cannot be loaded.
std::u16string IndexedString(int listId, int item);
std::string IndexedStringA(int listId, int item);

// Copies the bytes of custom resource `type` (a four-character code), `id` taken modulo 65536 (0 selects the
// entry named "ZERO"). Returns 0 or the system error of the failed lookup (1 when there is none).
ErrCode LoadRawResource(std::string& bytes, std::uint32_t type, std::int32_t id);
// LoadRawResource converted from the ANSI code page (empty on failure); returns its error.
ErrCode LoadResourceText(std::u16string& text, std::uint32_t type, std::int32_t id);

// The four characters of `code`, most significant byte first, zero-terminated, in one static buffer that the
// next call overwrites.
const char* FourCharCodeToText(std::uint32_t code);

// Linear search in a table of exactly kPairTableSize pairs: the second member of the first pair whose first
// member is `key` (LookupPairValue), or the first member of the first pair whose second member is `value`
// (LookupPairKey); -1 when none matches.
constexpr std::size_t kPairTableSize = 179;
std::int32_t LookupPairValue(const std::int32_t (*table)[2], std::int32_t key);
std::int32_t LookupPairKey(const std::int32_t (*table)[2], std::int32_t value);

// Leading blanks, an optional sign and decimal digits, as the C runtime's atoi reads them; 0 when there are
// no digits. Values beyond the 32-bit range saturate.
int StringToInt(std::string_view bytes);

// Three-way comparison: ignoring ASCII case first, then, for texts equal so, by character code, so "abc" and
// "ABC" are not equal. Texts of 1 to 255 bytes compare as bytes, others as their UTF-16 form.
int CompareText(std::size_t length1, std::size_t length2, const char* text1, const char* text2);
int CompareStrings(std::string_view a, std::string_view b);
// 0 for texts of the same length that are equal ignoring ASCII case, else CompareStrings.
int CompareStringsQuick(std::string_view a, std::string_view b);

std::string NewLineString(); // "\r\n"
// The text of a length-prefixed buffer (first byte = length); a length beyond the buffer takes what is there.
std::string StringFromPascal(std::string_view buffer);
std::string BytesToString(const void* bytes, std::size_t length);
// `value` in decimal, preceded by blanks up to `width` characters.
std::string FormatIntPadded(std::int32_t value, int width);
