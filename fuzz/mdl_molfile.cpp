// The molfile reader (V2000, V3000 and RG files) over arbitrary text: read, and when a table reads, convert
// it to an exchange document and a core molecule, write it in both versions and read the output again.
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
#include "formats/mdl/TextLineReader.h"

namespace {
void WriteAndRead(MDLMolFile& file, int version) {
    file.SetOutputVersion(version);
    std::string text;
    try {
        text = file.WriteText(kMDLExportOptions);
    } catch (const std::exception&) {
        return; // a value that does not fit its column, or an incomplete 3D feature
    }
    std::istringstream again(text);
    try {
        MDLMolFile copy(again, true, '\n');
    } catch (const std::exception&) {
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The conversions run on the core path, with its stereo perception and reactions.
    static const bool wired = (InstallFormatCoreHooks(), true);
    (void)wired;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const char lineEnd = PeekLineEnd(in);
    std::unique_ptr<MDLMolFile> file;
    try {
        file = std::make_unique<MDLMolFile>(in, true, lineEnd);
    } catch (const std::exception&) {
        return 0;
    }
    try {
        std::unique_ptr<PLXDocument> document(file->ToPLXDocument());
    } catch (const std::exception&) {
    }
    try {
        std::unique_ptr<mkMolecule> molecule(MolFileToMolecule(file.get(), kmkErrDest_Discard));
        if (molecule) {
            MDLMolFile rebuilt = MDLMolFile::FromMolecule(*molecule);
            WriteAndRead(rebuilt, 1);
        }
    } catch (const std::exception&) {
    }
    WriteAndRead(*file, 1);
    WriteAndRead(*file, 2);
    return 0;
}
