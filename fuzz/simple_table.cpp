// Simple tables: a storage header, then a stored table in any version read; a table read whole is written
// and read back.
#include <cstdint>
#include <string>

#include "platform/FieldRegistry.h"
#include "platform/FileIO.h"
#include "platform/SimpleTable.h"
#include "platform/StorageRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InitFieldTables();
    {
        HVWMemIO io;
        io.BeginRead(std::string_view(reinterpret_cast<const char*>(data), size));
        HVWStorageRecord& record = *io.GetStorage();
        if (ReadStorageHeader(record, 20570, 20590, 0) == 0) {
            SimpleTable table;
            if (ReadStoredTable(table, record, true) == 0) {
                HVWMemIO out;
                out.BeginWrite();
                if (WriteStorageHeader(*out.GetStorage(), kTableVersionWritten) == 0 &&
                    table.Write(*out.GetStorage()) == 0) {
                    HVWMemIO again;
                    again.BeginRead(out.buffer);
                    HVWStorageRecord& second = *again.GetStorage();
                    SimpleTable copy;
                    if (ReadStorageHeader(second, 20570, 20590, 0) == 0) copy.Read(second, true);
                }
            }
        }
    }
    // Definitions read with the tables would otherwise pile up from input to input.
    FieldDefinitions().Clear();
    return 0;
}
