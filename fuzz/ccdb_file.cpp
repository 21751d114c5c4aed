// Cambridge FDAT text of any bytes through the CCDB filter (one molecule, the default) into a model.
#include "fuzz/RecordFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static HVWFilter* filter = recordfuzz::ListFilter("CCDBFilter");
    recordfuzz::ReadAndWriteBack(*filter, data, size, false);
    return 0;
}
