// The legacy drawing reader over arbitrary bytes: a drawing that reads is built into an exchange document,
// which is then written in the binary form and must read back (a bond to a node that is not drawn, which has
// no ends, is not written).
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "conversions/KrvDocumentBuilder.h"
#include "conversions/KrvReader.h"
#include "exchange/base/PLXBinary.h"
#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/drawing/PLXDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::unique_ptr<PLXDocument> document;
    try {
        const KrvReader reader(in);
        document = KrvDocumentBuilder::Build(reader);
    } catch (const ffBinaryError&) {
        return 0;
    }
    PLXStringDataSink sink;
    try {
        WritePLXDocument(document.get(), sink);
    } catch (const std::exception&) {
        return 0; // a value the binary form cannot hold
    }
    PLXMemoryDataSource again(sink.data);
    if (!ReadPLXDocument(again, false)) __builtin_trap();
    return 0;
}
