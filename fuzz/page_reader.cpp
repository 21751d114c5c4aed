// The host's page reader and its command-line steps over arbitrary bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "host/HostSteps.h"
#include "host/PageReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    host::Page page;
    std::string error;
    if (host::ReadPage(bytes, u"file:///pages/index.html", page, error)) {
        if (page.object.width < 1 || page.object.height < 1) __builtin_trap();
    } else if (error.empty()) {
        __builtin_trap(); // a refused page always says why
    }
    // The same bytes as command-line items, split at line breaks.
    std::vector<std::string> items;
    std::string item;
    for (char c : bytes) {
        if (c == '\n') {
            items.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    items.push_back(item);
    std::vector<host::Step> steps;
    host::ParseSteps(items, steps, error, nullptr);
    for (const host::Step& s : steps)
        host::FormatValue(s.value);
    return 0;
}
