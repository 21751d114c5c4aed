// Helpers shared by the table tests: memory records and the start-up of the field tables.
#pragma once

#include <string>

#include "platform/FieldRegistry.h"
#include "platform/FileIO.h"
#include "platform/StorageRecord.h"

namespace tabletest {

struct MemReader {
    MemReader(const std::string& bytes, std::int16_t version) {
        io.BeginRead(bytes);
        r().byteOrderTag = kByteOrderLittleEndian;
        r().version = version;
    }
    HVWStorageRecord& r() { return *io.GetStorage(); }
    HVWMemIO io;
};

struct MemWriter {
    explicit MemWriter(std::int16_t version = 20585) {
        io.BeginWrite();
        r().byteOrderTag = kByteOrderLittleEndian;
        r().version = version;
    }
    HVWStorageRecord& r() { return *io.GetStorage(); }
    const std::string& bytes() const { return io.buffer; }
    HVWMemIO io;
};

inline void Init() {
    InitFieldTables();
}

} // namespace tabletest
