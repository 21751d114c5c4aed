// The MIME-typed structure reader over arbitrary bytes: the first byte picks one accepted MIME type (or, past
// the list, every type tried by content), the rest is the data. A molecule that reads is written as a molfile
// in both versions and as SMILES, and each molfile of a molecule (not a reaction, whose sides may be empty)
// must read again.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "chemcore/objects/mkMolecule.h"
#include "fileio/coreio/CoreStructureImport.h"
#include "fileio/coreio/PlainPLXMolecule.h"
#include "fileio/coreio/vrtMkmolRead.h"
#include "fileio/coreio/vrtMkmolWrite.h"
#include "formats/FormatCoreHooks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool wired = (InstallFormatCoreHooks(), SetPLXMoleculeReader(&PlainPLXToMolecule), true);
    (void)wired;
    if (size == 0) return 0;
    const std::vector<std::string>& types = vrtMkmolRead::AcceptedMimeTypes();
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::unique_ptr<mkMolecule> molecule;
    try {
        if (data[0] < types.size()) {
            vrtMkmolRead reader(bytes, types[data[0]], true);
            molecule.reset(reader.TakeMolecule());
        } else {
            vrtMkmolRead reader(bytes, true);
            molecule.reset(reader.TakeMolecule());
        }
    } catch (const vrtMkmolReadError&) {
        return 0;
    }
    if (!molecule) return 0;
    const vrtMkmolWrite writer(molecule.get(), false);
    (void)writer.ToSMILES();
    for (int version : {1, 2}) {
        const std::string text = writer.ToMolfile(version);
        if (text.empty()) continue;
        // What the writer wrote reads again, and as a molfile.
        vrtMkmolRead again(text, "chemical/x-mdl-molfile", false);
        if (molecule->GetNA() > 0 && !molecule->IsReaction() &&
            !std::unique_ptr<mkMolecule>(again.TakeMolecule()))
            __builtin_trap();
    }
    return 0;
}
