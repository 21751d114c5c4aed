// The CML reader over arbitrary text: load, convert to an exchange document, write that as CML and read
// the output again, which must give a document.
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "exchange/drawing/PLXDocument.h"
#include "formats/text/CMLDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string written;
    try {
        std::unique_ptr<PLXDocument> document(CMLDocument::Load(in)->ToPLXDocument());
        if (!document) return 0;
        written = CMLDocument(*document).GetText();
    } catch (const std::exception&) {
        return 0;
    }
    // A document without molecules is written as the XML declaration alone, which is no document to read.
    if (written.find('<', 1) == std::string::npos) return 0;
    // What was written reads again; a throw here ends the run as a failure.
    std::istringstream again(written);
    std::unique_ptr<PLXDocument> copy(CMLDocument::Load(again)->ToPLXDocument());
    if (!copy) __builtin_trap();
    return 0;
}
