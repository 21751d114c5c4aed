// MOPAC graph files of any bytes, binary or text, through the MOPAC graph filter into a model and its
// compound's wave-function chunks.
#include "fuzz/RecordFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static HVWFilter* filter = recordfuzz::ListFilter("GPTFilter");
    recordfuzz::ReadAndWriteBack(*filter, data, size, false);
    return 0;
}
