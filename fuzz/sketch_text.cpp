// Transportable graphics text of any kind through the sketch reader in its text form, the conversion into an
// exchange document and back, written as text again; the written text must read again. Reading errors of the
// bytes are expected; crashes are not.
#include <cstdint>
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
    // Always the text form: a "$" before the bytes.
    const std::string text = "$" + std::string(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<PLXDocument> document;
    try {
        const MDLSketchFile sketch(text);
        sketch.ToText(kSketchText);
        document = SketchToPLXDocument(sketch);
    } catch (const ffBinaryError&) {
        return 0;
    }
    std::string written;
    try {
        written = WriteSketchOfDocument(*document, kSketchText);
    } catch (const std::runtime_error&) {
        return 0;
    }
    const MDLSketchFile again(written);
    SketchToPLXDocument(again);
    return 0;
}
