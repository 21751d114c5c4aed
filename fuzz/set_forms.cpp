// The archive forms of bit sets and set arrays read from arbitrary bytes, with and without a known
// remaining size; whatever is read must keep the set's own invariants.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkSet.h"
#include "chemcore/objects/mkSetArray.h"
#include "hvutil/hvArchive.h"

namespace {

// Walks the members both ways; a broken highest word or a bit above the size shows up here.
void Check(const mkSet& set) {
    int count = 0, last = -1;
    for (int m = set.Next(-1); m != -1; m = set.Next(m)) {
        if (m <= last || static_cast<std::uint32_t>(m) >= set.Size()) std::abort();
        last = m;
        ++count;
    }
    if (set.Last() != last || set.Count() != count || set.IsEmpty() != (count == 0)) std::abort();
}

void Read(const std::uint8_t* data, std::size_t size, bool knowsSize) {
    const int form = size > 0 ? data[0] % 3 : 0;
    hvMemoryArchive archive(hvArchive::kReading, size > 0 ? data + 1 : data, size > 0 ? size - 1 : 0,
                            knowsSize);
    try {
        if (form == 2) {
            mkSetArray array(2, 64);
            array.Serialize(archive);
            for (std::uint32_t i = 0; i < array.Count(); ++i)
                Check(array[i]);
        } else {
            mkSet set(100);
            set.Serialize(archive, form == 1);
            Check(set);
        }
    } catch (const mkErr2&) {
    } catch (const std::exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Read(data, size, true);
    Read(data, size, false);
    return 0;
}
