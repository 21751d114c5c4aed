// Cartesian coordinate text of any bytes through the "Cart Coords 2" filter into a model; a model read is
// written back and must read again with as many atoms.
#include "fuzz/RecordFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static HVWFilter* filter = recordfuzz::ListFilter("Cart2Filter");
    recordfuzz::ReadAndWriteBack(*filter, data, size);
    return 0;
}
