// Group and measurement tables of a model's chunk store: a storage header, then a stored table, decoded
// under both codes for a model of 64 atoms. Every atom index handed on must name one of them.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/FieldRegistry.h"
#include "platform/FileIO.h"
#include "platform/FourCC.h"
#include "platform/StoredModelTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InitFieldTables();
    constexpr std::int32_t kAtoms = 64;
    for (std::uint32_t code : {MakeFourCC("GRUP"), MakeFourCC("cMSR")}) {
        HVWMemIO io;
        io.BeginRead(std::string_view(reinterpret_cast<const char*>(data), size));
        StoredModelTable table;
        ReadStoredModelTable(*io.GetStorage(), code, 1, kAtoms, table);
        for (const StoredGroupEntry& g : table.groups)
            for (std::int32_t i : g.atoms)
                if (i < 0 || i >= kAtoms) std::abort();
        for (const StoredMeasurementEntry& m : table.measurements)
            for (std::int32_t i : m.atoms)
                if (i < -1 || i >= kAtoms) std::abort();
    }
    // Definitions read with the tables would otherwise pile up from input to input.
    FieldDefinitions().Clear();
    return 0;
}
