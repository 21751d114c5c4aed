// Tinker XYZ text of any bytes through both Tinker MM3 filters (MM3 and MM3 for proteins) into a model; a
// model read is written back and must read again with as many atoms.
#include "fuzz/RecordFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static HVWFilter* mm3 = recordfuzz::ListFilter("TinkerFilter(20)");
    static HVWFilter* proteins = recordfuzz::ListFilter("TinkerFilter(21)");
    recordfuzz::ReadAndWriteBack(*mm3, data, size);
    recordfuzz::ReadAndWriteBack(*proteins, data, size);
    return 0;
}
