// The rxnfile reader over arbitrary text: read, and when a reaction reads, convert it to an exchange
// document and a core reaction, and write that as a reaction molfile.
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkMolecule.h"
#include "exchange/drawing/PLXDocument.h"
#include "formats/FormatCoreHooks.h"
#include "formats/mdl/MDLConnTab.h"
#include "formats/mdl/MDLMoleculeConversion.h"
#include "formats/mdl/MDLRxnFile.h"
#include "formats/mdl/TextLineReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The conversions run on the core path, with its stereo perception and reactions.
    static const bool wired = (InstallFormatCoreHooks(), true);
    (void)wired;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const char lineEnd = PeekLineEnd(in);
    try {
        MDLRxnFile reaction(in, true, lineEnd);
        std::unique_ptr<PLXDocument> document(reaction.ToPLXDocument());
        // The core reaction, and the reaction molfile written from it.
        if (std::unique_ptr<mkMolecule> molecule(RxnFileToMolecule(reaction, kmkErrDest_Discard)); molecule)
            MDLMolFile::FromMolecule(*molecule).WriteText(kMDLExportOptions);
    } catch (const std::exception&) {
    }
    return 0;
}
