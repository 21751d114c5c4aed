// Text side files of the annotation program in its default code page: read, written and read again, which
// must give the same strings.
#include <cstdint>
#include <cstdlib>

#include "slatepen/DrawState.h"
#include "slatepen/SideFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    slatepen::SetTextCodePage(936);
    const std::vector<std::string> lines =
        slatepen::DecodeSideFile({reinterpret_cast<const char*>(data), size});
    if (slatepen::DecodeSideFile(slatepen::EncodeSideFile(lines)) != lines) std::abort();
    return 0;
}
