// The older table form of the native model file: the input is a table body of one of the versions 22346
// to 22370 (chosen by the first byte), read into a document whose model must survive a failed read.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fileio/VrtFilter.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/PartModel.h"
#include "model/containers/ViewableModel.h"
#include "platform/FieldRegistry.h"
#include "platform/FileIO.h"

namespace {
class Document : public HVWDocument {};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    InitFieldTables();
    Document document;
    NewPartModelForView(&document);
    ViewableModel* before = document.GetModelHolder().model;
    HVWMemIO io;
    io.BeginRead(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    HVWStorageRecord& r = *io.GetStorage();
    r.version = static_cast<std::int16_t>(22346 + data[0] % 25);
    r.byteOrderTag = (data[0] & 0x80) ? kByteOrderLittleEndian : kByteOrderBigEndian;
    if (ReadVrtTableFile(r, document) != 0 && document.GetModelHolder().model != before) std::abort();
    document.Close();
    FieldDefinitions().Clear();
    return 0;
}
