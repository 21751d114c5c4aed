// Stored R-group tables read from arbitrary bytes, with and without a known remaining size: a read either
// gives a table that stores again and reads back alike, or fails and leaves the table empty.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "chemcore/rgroup/mkRGroup.h"
#include "hvutil/hvArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (bool knowsSize : {true, false}) {
        mkRGroupTable table;
        hvMemoryArchive in(hvArchive::kReading, data, size, knowsSize);
        try {
            table.Serialize(in);
        } catch (const std::exception&) {
            if (table.GetNumGroups() != 0 || table.GetNumTies() != 0 || !table.NumberToName().empty() ||
                !table.SetPairs().empty())
                std::abort();
            continue;
        }
        hvMemoryArchive out(hvArchive::kWriting);
        try {
            table.Serialize(out);
        } catch (const std::exception&) {
            continue; // what was read but cannot be stored again is refused, never written wrong
        }
        mkRGroupTable again;
        hvMemoryArchive back(hvArchive::kReading, out.Bytes());
        again.Serialize(back);
        if (again.Compare(table) != 0) std::abort();
    }
    return 0;
}
