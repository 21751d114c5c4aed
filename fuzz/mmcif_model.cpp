// CIF text of any bytes through the mmCIF filter into a model: the record read, the model built from it
// with its alternate locations and models; a model read is written back and must read again with as many
// atoms.
#include "fuzz/RecordFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static HVWFilter* filter = recordfuzz::ListFilter("CIFFilter");
    recordfuzz::ReadAndWriteBack(*filter, data, size);
    return 0;
}
