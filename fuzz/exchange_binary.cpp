// The binary exchange reader over arbitrary bytes: read, and when a document reads, write it in both forms
// and read the binary form again.
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "exchange/base/PLXBinary.h"
#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/xml/PLXMLWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PLXMemoryDataSource source(std::string_view(reinterpret_cast<const char*>(data), size));
    std::unique_ptr<PLXDocument> document = ReadPLXDocument(source, false);
    if (!document) return 0;

    PLXStringDataSink sink;
    try {
        WritePLXDocument(document.get(), sink);
    } catch (const std::exception&) {
        return 0; // a value the binary form cannot hold
    }
    PLXMemoryDataSource again(sink.data);
    if (!ReadPLXDocument(again, false)) __builtin_trap();

    std::ostringstream xml;
    try {
        WritePLXMLDocument(xml, document.get());
    } catch (const std::exception&) {
        // a text that cannot be converted to UTF-8
    }
    return 0;
}
