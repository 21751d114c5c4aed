// The exchange XML reader over arbitrary text: parse, and when a document reads, write it and parse it again.
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "exchange/drawing/PLXDocument.h"
#include "exchange/xml/PLXMLParser.h"
#include "exchange/xml/PLXMLWriter.h"

namespace {

std::unique_ptr<PLXDocument> Parse(const char* text, std::size_t size) {
    PLXMLParser parser;
    try {
        if (!parser.ParseBuffer(text, size, true)) return nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
    return parser.TakeDocument();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<PLXDocument> document = Parse(reinterpret_cast<const char*>(data), size);
    if (!document) return 0;
    std::ostringstream out;
    try {
        WritePLXMLDocument(out, document.get());
    } catch (const std::exception&) {
        return 0; // a text that cannot be converted to UTF-8
    }
    const std::string text = out.str();
    if (!Parse(text.data(), text.size())) __builtin_trap();
    return 0;
}
