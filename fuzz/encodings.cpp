// UTF conversions, code-page choice and Base64 over arbitrary bytes.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/Encodings.h"

// Traps when UTF8Length disagrees with the bytes UTF16ToUTF8 makes, or when Base64 does not
// round-trip. Each group of conversions has its own try block, so a std::runtime_error in one
// still lets the later steps run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        std::u16string wide = UTF8ToUTF16(bytes);
        std::string back = UTF16ToUTF8(wide);
        if (back.size() != UTF8Length(wide)) __builtin_trap();
        ConvertFromUTF8(bytes);
    } catch (const std::runtime_error&) {
    }
    // The same bytes read as UTF-16 units.
    std::u16string units(size / 2, u'\0');
    // Low byte first: 41 00 gives 0x0041. An odd last byte is left out, so 5 bytes make 2 units.
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    try {
        UTF16ToUTF8(units);
    } catch (const std::runtime_error&) {
    }
    try {
        ConvertToUTF8(bytes, 932);
    } catch (const std::runtime_error&) {
    }
    LooksLikeBase64(bytes);
    std::string decoded;
    Base64Decode(bytes, decoded, false);
    std::string encoded;
    Base64Encode(bytes, encoded, false, 76);
    std::string again;
    Base64Decode(encoded, again, false);
    // Only encoded output must decode back exactly; the result of decoding the raw input is not
    // checked.
    if (again != bytes) __builtin_trap();
    return 0;
}
