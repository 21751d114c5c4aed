// InChI reading over arbitrary text: the structure (read by the library in a child process) and, when one
// comes back, its InChI written again; the key of the text.
#include <cstdint>
#include <memory>
#include <string>

#include "exchange/drawing/PLXDocument.h"
#include "formats/FormatCoreHooks.h"
#include "formats/text/InChI.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool wired = (InstallFormatCoreHooks(), true);
    (void)wired;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string reason;
    std::unique_ptr<PLXDocument> document(InChIToPLXDocument(text, &reason));
    // Every failure names its reason.
    if (!document && reason.empty()) __builtin_trap();
    if (document) {
        try {
            PLXDocumentToInChI(*document);
        } catch (const std::exception&) {
        }
    }
    InChIKeyFromInChI(text);
    return 0;
}
