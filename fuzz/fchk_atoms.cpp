// Formatted checkpoint text of any bytes through the checkpoint filter's atom reader into a model.
#include "fuzz/RecordFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static HVWFilter* filter = recordfuzz::ListFilter("FChkFilter");
    recordfuzz::ReadAndWriteBack(*filter, data, size, false);
    return 0;
}
