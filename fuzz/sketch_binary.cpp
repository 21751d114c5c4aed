// Sketch bytes of any kind through the sketch reader (either form, recognised from the first bytes) and the
// conversion into an exchange document, which is then converted back into a sketch and written in the
// binary form; that sketch must read again. Reading errors of the bytes are expected; crashes are not.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "exchange/drawing/PLXDocument.h"
#include "formats/sketch/MDLSketchObj.h"
#include "formats/sketch/PLXToSketch.h"
#include "formats/sketch/SketchToPLX.h"
#include "hvutil/PeriodicTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (hv::gPeriodicTable) hv::gPeriodicTable->EnsureLoaded();
    std::unique_ptr<PLXDocument> document;
    try {
        const MDLSketchFile sketch(std::string_view(reinterpret_cast<const char*>(data), size));
        sketch.ToText(kSketchLittleEndian);
        document = SketchToPLXDocument(sketch);
    } catch (const ffBinaryError&) {
        return 0;
    } catch (const std::runtime_error&) {
        return 0; // a record too long for its length word
    }
    std::string written;
    try {
        written = WriteSketchOfDocument(*document, kSketchLittleEndian);
    } catch (const std::runtime_error&) {
        return 0; // a font the document's font table lacks, or a record too long to write
    }
    const MDLSketchFile again(written);
    SketchToPLXDocument(again);
    return 0;
}
