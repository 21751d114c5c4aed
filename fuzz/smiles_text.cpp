// The SMILES, SMARTS and SMIRKS parser over arbitrary text, read as the control reads a line notation: the
// parsed graph converted to an exchange document, the text read into a core molecule, and the molecule's
// SMILES read again. The InChI of a document is left to the InChI target: its Kekule structure search grows
// with the aromatic atoms of a line notation and took most of this target's time.
#include <cstdint>
#include <memory>
#include <string>

#include "chemcore/objects/mkMolecule.h"
#include "exchange/drawing/PLXDocument.h"
#include "formats/FormatCoreHooks.h"
#include "formats/linear/LinearNotationWriter.h"
#include "formats/linear/SMILESParser.h"
#include "formats/linear/SMILESReader.h"
#include "formats/linear/SMILESToMolecule.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The conversions run on the core path, with its stereo perception and reactions.
    static const bool wired = (InstallFormatCoreHooks(), true);
    (void)wired;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        SMILESParser graph(text);
        std::unique_ptr<PLXDocument> document(SMILESReader::ToPLXDocument(graph));
    } catch (const std::exception&) {
    }
    std::unique_ptr<mkMolecule> molecule(
        SMILESToMolecule(text, kSMILESRadicals, nullptr, nullptr, kmkErrDest_Discard));
    if (molecule) {
        const std::string written = MoleculeToSMILES(molecule.get(), 0, kmkErrDest_Discard);
        std::unique_ptr<mkMolecule> again(SMILESToMolecule(written, 0, nullptr, nullptr, kmkErrDest_Discard));
    }
    return 0;
}
