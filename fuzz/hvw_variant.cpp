// Named typed values: a storage header, then a variant's tagged items.
#include <cstdint>
#include <string>

#include "platform/FileIO.h"
#include "platform/HVWVariant.h"
#include "platform/StorageRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    HVWMemIO io;
    io.BeginRead(std::string_view(reinterpret_cast<const char*>(data), size));
    HVWVariant variant("start");
    if (variant.Read(*io.GetStorage()) != 0 && (variant.name != "start" || variant.type != 0))
        __builtin_trap();
    return 0;
}
