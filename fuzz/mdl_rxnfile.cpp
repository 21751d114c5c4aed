// The rxnfile reader over arbitrary text: read, and when a reaction reads, convert it to an exchange
// document.
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "exchange/PLXDocument.h"
#include "formats/mdl/MDLRxnFile.h"
#include "formats/mdl/TextLineReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const char lineEnd = PeekLineEnd(in);
    try {
        MDLRxnFile reaction(in, true, lineEnd);
        std::unique_ptr<PLXDocument> document(reaction.ToPLXDocument());
    } catch (const std::exception&) {
    }
    return 0;
}
