// Gaussian cube text of any bytes through the cube filter's atom reader into a model, and through the kind
// its header words give.
#include "fileio/filters/CubeFilter.h"
#include "fuzz/RecordFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static HVWFilter* filter = recordfuzz::ListFilter("CubeFilter");
    recordfuzz::ReadAndWriteBack(*filter, data, size, false);
    std::int32_t orbitals = 0;
    const CubeFilter::Kind kind =
        CubeKindOfText(std::string(reinterpret_cast<const char*>(data), size), orbitals);
    if (kind < CubeFilter::kTotalDensity || kind > CubeFilter::kNoKind) __builtin_trap();
    return 0;
}
