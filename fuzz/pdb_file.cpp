// PDB text of any bytes through the macromolecule reader; what it reads is written (unless the writer refuses
// it) and read again, and the second reading must hold as many atoms as the first wrote.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fileio/macromol/PDBReader.h"
#include "fileio/macromol/PDBWriter.h"

namespace {

// The atoms the writer writes: those of the models when the tree holds models (atoms before the first MODEL
// record belong to none), else all.
std::size_t WrittenAtoms(const ExMacroMol& tree) {
    std::size_t inModels = 0;
    bool models = false;
    for (const ExObject* c : tree.Children())
        if (c->GetKind() == kExMacroMol) {
            models = true;
            inModels += CountSubtreeAtoms(*static_cast<const ExGroup*>(c));
        }
    return models ? inModels : CountSubtreeAtoms(tree);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    PDBReader reader(in);
    std::unique_ptr<ExMacroMol> tree = reader.ReadMacroMol();
    if (!tree) return 0;
    std::ostringstream out;
    // Coordinates beyond the eight columns are refused by the writer.
    if (!PDBWriter(out).Write(*tree)) return 0;
    std::istringstream again(out.str());
    PDBReader second(again);
    std::unique_ptr<ExMacroMol> reread = second.ReadMacroMol();
    const std::size_t written = WrittenAtoms(*tree);
    if (written > 0 && (!reread || CountSubtreeAtoms(*reread) != written)) std::abort();
    return 0;
}
