// The ring-template index reader over arbitrary bytes: a load that succeeds holds exactly the file's record
// count; one that fails keeps nothing unless the file was read whole and only repeated a key. The code
// hashes of every kind stay non-negative over the same bytes.
#include <cstdint>
#include <string>
#include <string_view>

#include "forcefield/build/RingTemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    vrtRingTemplate store("", "");
    const bool loaded = store.LoadIndexBytes(bytes, "(fuzz)");
    const std::size_t keys = store.GetPrimaryKeys().size();
    const std::uint32_t count = size >= 4
                                    ? std::uint32_t{data[0]} | (std::uint32_t{data[1]} << 8) |
                                          (std::uint32_t{data[2]} << 16) | (std::uint32_t{data[3]} << 24)
                                    : 0;
    if (loaded && keys != count) __builtin_trap();
    if (!loaded && keys >= count && keys != 0) __builtin_trap();
    if (keys > size / 8) __builtin_trap();
    if (loaded && (store.GetPrimaryHashKind() < 1 || store.GetPrimaryHashKind() > 9)) __builtin_trap();
    for (int kind = 1; kind <= 9; ++kind)
        if (RingCodeHash(kind, bytes) < 0) __builtin_trap();
    return 0;
}
