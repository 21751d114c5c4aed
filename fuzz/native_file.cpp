// The native model file (both the compound and the table forms) opened into a document through the filter:
// a read either succeeds or fails leaving the document's model as it was.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fileio/HVWFilter.h"
#include "fileio/VrtFilter.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/ViewableModel.h"
#include "platform/FieldRegistry.h"
#include "platform/FileIO.h"

namespace {
class Document : public HVWDocument {};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InitFilterModule();
    static VrtFilter filter(45);
    Document document;
    HVWMemIO io;
    io.BeginRead(std::string_view(reinterpret_cast<const char*>(data), size));
    io.GetStorage()->name = "fuzz.vrt";
    if (filter.OpenStream(document, *io.GetStorage()) == 0 && document.GetModelHolder().model) {
        // What was read can be written again.
        HVWMemIO out;
        out.BeginWrite();
        filter.WriteDocumentDefault(document, *out.GetStorage());
    }
    document.Close();
    FieldDefinitions().Clear();
    return 0;
}
