// The structure import over arbitrary bytes: the first byte picks the MIME type (and whether the other
// exchange and text types are candidates), the rest is the data. A document that reads is converted into a
// core molecule, which is written as an exchange document again and read back; a rejection is an answer like
// any other.
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkMolecule.h"
#include "conversions/KrvDocumentBuilder.h"
#include "conversions/MoleculeToPLX.h"
#include "conversions/PLXToMolecule.h"
#include "conversions/StructureImport.h"
#include "exchange/drawing/PLXDocument.h"
#include "formats/FormatCoreHooks.h"
#include "formats/sketch/SketchToPLX.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool wired = (InstallFormatCoreHooks(), SetLegacyDrawingImportReader(&ImportLegacyDrawing),
                               SetSketchTextImportReader(&ImportSketchText),
                               SetSketchBinaryImportReader(&ImportSketchBinary), true);
    (void)wired;
    if (size == 0) return 0;
    static const std::vector<std::string> types = {
        "chemical/x-plx",     "text/xml",         "chemical/x-mdl-molfile", "chemical/x-mdl-rxn",
        "chemical/x-smiles",  "chemical/x-cml",   "chemical/x-msi-molfile", "chemical/x-smd",
        "chemical/x-ct",      "chemical/x-inchi", "chemical/x-plexane",     "chemical/x-mdl-isis",
        "chemical/x-mdl-tgf",
    };
    const std::string& type = types[data[0] % types.size()];
    const std::vector<std::string> candidates = data[0] & 0x80 ? types : std::vector<std::string>();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    PLXDocumentHolder holder;
    std::string error;
    if (ImportStructure(in, type, candidates, holder, kImportNoFitting, &error).empty() || !holder.Get())
        return 0;
    const std::unique_ptr<mkMolecule> molecule(ReadMoleculeFromPLX(
        *holder.Get(), nullptr, nullptr, kPLXToMolRejectUntranslatable, nullptr, kmkErrDest_Discard));
    if (!molecule) return 0;
    const std::unique_ptr<PLXDocument> again =
        MoleculeToPLXDocument(*molecule, nullptr, nullptr, nullptr, 0, false);
    if (again)
        std::unique_ptr<mkMolecule>(ReadMoleculeFromPLX(
            *again, nullptr, nullptr, kPLXToMolRejectUntranslatable, nullptr, kmkErrDest_Discard));
    return 0;
}
