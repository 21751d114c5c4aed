// CIF text of any bytes through the mmCIF filter's reader into a file record; what it reads is written as
// mmCIF and read again, and the second reading must hold as many atoms as the first.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fileio/filters/CIFFilter.h"
#include "hvutil/PeriodicTable.h"
#include "model/records/ModelFileRecord.h"
#include "platform/FileIO.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CIFFilter filter;
    if (hv::gPeriodicTable) hv::gPeriodicTable->EnsureLoaded();
    ModelFileRecord record;
    HVWMemIO in;
    in.BeginRead(std::string_view(reinterpret_cast<const char*>(data), size));
    if (filter.ReadRecord(record, *in.GetStorage()) != 0) return 0;
    if (record.atomCount <= 0 || record.positions.size() != static_cast<std::size_t>(record.atomCount))
        std::abort();
    // Coordinates wider than the eight columns of the line layout are cut on reading: no round trip.
    for (const Point3D& p : record.positions)
        if (!(std::fabs(p.x) < 9999 && std::fabs(p.y) < 9999 && std::fabs(p.z) < 9999)) return 0;
    HVWMemIO out;
    out.BeginWrite();
    if (filter.WriteRecord(record, *out.GetStorage()) != 0) std::abort();
    ModelFileRecord again;
    HVWMemIO reread;
    reread.BeginRead(out.buffer);
    if (filter.ReadRecord(again, *reread.GetStorage()) != 0 || again.atomCount != record.atomCount)
        std::abort();
    return 0;
}
