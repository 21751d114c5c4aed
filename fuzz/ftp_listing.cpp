// FTP folder listings from a server, in both forms: every entry parsed has a name and is never "." or "..".
#include <cstdint>
#include <string_view>

#include "compat/net/Ftp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (bool machine : {true, false})
        for (const compat::net::FtpEntry& e : compat::net::ParseFtpListing(text, machine))
            if (e.name.empty() || e.name == "." || e.name == "..") __builtin_trap();
    return 0;
}
