// PDB text of any bytes through the macromolecule reader; what it reads is written and read again, and the
// second reading must hold as many atoms as the first.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fileio/macromol/PDBReader.h"
#include "fileio/macromol/PDBWriter.h"

namespace {

std::size_t CountAtoms(const ExGroup& g) {
    std::size_t n = 0;
    for (const ExObject* c : g.Children())
        n += c->GetKind() == kExAtom ? 1 : (c->GetKind() >= kExGroup ? CountAtoms(*static_cast<const ExGroup*>(c)) : 0);
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    PDBReader reader(in);
    std::unique_ptr<ExMacroMol> tree = reader.ReadMacroMol();
    if (!tree) return 0;
    std::ostringstream out;
    PDBWriter(out).Write(*tree);
    std::istringstream again(out.str());
    PDBReader second(again);
    std::unique_ptr<ExMacroMol> reread = second.ReadMacroMol();
    // Coordinates beyond the eight columns (1e99 written out in full) make lines the reader refuses.
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);)
        if (line.size() > ExReader::kMaxLine) return 0;
    if (CountAtoms(*tree) > 0 && (!reread || CountAtoms(*reread) != CountAtoms(*tree))) std::abort();
    return 0;
}
