// Storage records: a header, then a sequence of reads chosen by the input's own bytes.
#include <cstdint>
#include <string>

#include "platform/FileIO.h"
#include "platform/StorageRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    HVWMemIO io;
    io.BeginRead(std::string_view(reinterpret_cast<const char*>(data), size));
    HVWStorageRecord& record = *io.GetStorage();
    if (ReadStorageHeader(record, 0, 100, 3) != 0) return 0;
    for (int step = 0; step < 64; ++step) {
        std::int16_t op = 0;
        if (ReadShort(op, record) != 0) break;
        ErrCode err = 0;
        std::string text;
        switch (static_cast<std::uint16_t>(op) % 8) {
        case 0: { std::int32_t v; err = ReadLong(v, record); break; }
        case 1: { double v; err = ReadDouble(v, record); break; }
        case 2: { HVWRect r; err = ReadRect(r, record); break; }
        case 3: { HVWPoint p; err = ReadPoint16(p, record); break; }
        case 4: err = ReadLengthPrefixedString(record, text); break;
        case 5: err = ReadLengthPrefixedStringCopy(record, text); break;
        case 6: { HVWPointList points; err = ReadPointArray(points, record); break; }
        default: { double xyz[3]; err = ReadPoint3f(xyz, record); break; }
        }
        if (err != 0) break;
    }
    return 0;
}
