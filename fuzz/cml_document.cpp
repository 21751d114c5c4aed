// The CML reader over arbitrary text: load, convert to an exchange document, write that as CML and read
// the output again.
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "exchange/PLXDocument.h"
#include "formats/text/CMLDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        std::unique_ptr<PLXDocument> document(CMLDocument::Load(in)->ToPLXDocument());
        if (!document) return 0;
        std::istringstream again(CMLDocument(*document).GetText());
        std::unique_ptr<PLXDocument> copy(CMLDocument::Load(again)->ToPLXDocument());
    } catch (const std::exception&) {
    }
    return 0;
}
