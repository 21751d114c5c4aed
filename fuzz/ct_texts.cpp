// The connection-table, SMD and ChemNote readers over arbitrary text, in the mode the first byte picks:
// read, convert to an exchange document and write the record in all three forms.
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "exchange/drawing/PLXDocument.h"
#include "formats/mdl/TextLineReader.h"
#include "formats/text/CTText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::int32_t mode = data[0] % 3;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    const char lineEnd = PeekLineEnd(in);
    try {
        CTTextReader record(in, mode, lineEnd);
        std::unique_ptr<PLXDocument> document(record.ToPLXDocument());
        WriteCTText(record);
        WriteSMDText(record);
        WriteChemNoteText(record);
    } catch (const std::exception&) {
    }
    return 0;
}
