// Embedded model data: the input walked as an enhanced metafile and as a Windows metafile, every gathered
// compound block read, and the input itself read as a clipboard block.
#include <cstdint>
#include <string>

#include "fileio/MetafileEmbeddedData.h"
#include "model/records/Compound.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    MetafileEmbeddedData collected;
    collected.CollectFromEnhMetafile(bytes);
    collected.CollectFromMetafile(bytes);
    for (const std::string& piece : collected.pieces) {
        Compound c;
        c.ReadEmbedded(piece);
    }
    Compound direct;
    direct.ReadEmbedded(bytes);
    return 0;
}
