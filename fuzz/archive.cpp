// The binary archive stream reading counts, strings and marks from arbitrary bytes, with and without a
// known remaining size.
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "hvutil/hvArchive.h"

namespace {

void Walk(hvMemoryArchive& ar) {
    try {
        for (int step = 0; step < 1000; ++step) {
            std::uint32_t op = ar.ReadCount() % 3;
            std::string text;
            if (op == 0)
                ar.ReadString(text);
            else if (op == 1)
                ar.Mark("atoms");
            else
                ar.ReadCount();
        }
    } catch (const std::exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hvMemoryArchive known(hvArchive::kReading, data, size, true);
    Walk(known);
    hvMemoryArchive unknown(hvArchive::kReading, data, size, false);
    Walk(unknown);
    return 0;
}
