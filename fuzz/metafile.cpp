// Metafiles: the input walked as an enhanced metafile (with its header's facts) and as a Windows metafile
// (with and without the stored picture form's two frame values), every comment of the latter taken out, and
// the embedded-data walk over both.
#include <cstdint>
#include <string>

#include "compat/metafile/Metafile.h"
#include "fileio/MetafileEmbeddedData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::size_t seen = 0;
    const auto count = [&](const compat::metafile::MetaRecord& r) { seen += r.bytes.size(); };
    compat::metafile::EmfInfo info;
    std::string error;
    compat::metafile::WalkEnhMetafile(bytes, count, &error, &info);
    const auto comment = [&](const compat::metafile::MetaRecord& r) {
        std::string_view text;
        if (compat::metafile::MetafileComment(r, text)) seen += text.size();
    };
    compat::metafile::WalkMetafile(bytes, comment, &error);
    if (bytes.size() > 8) compat::metafile::WalkMetafile(bytes.substr(8), comment, &error);
    MetafileEmbeddedData collected;
    collected.CollectFromEnhMetafile(bytes);
    collected.CollectFromMetafile(bytes);
    (void)seen;
    return 0;
}
