// Maestro text of any bytes through the macromolecule reader; what it reads is written and read again, and
// the second reading must hold as many atoms as the first.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fileio/macromol/MaestroReader.h"
#include "fileio/macromol/MaestroWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    MaestroReader reader(in);
    std::unique_ptr<ExMacroMol> tree = reader.ReadMacroMol();
    if (!tree) return 0;
    std::ostringstream out;
    MaestroWriter(out).Write(*tree);
    // Escapes and padding may stretch a row past the longest line the reader takes.
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);)
        if (line.size() > MaestroReader::kMaxMaestroLine) return 0;
    std::istringstream again(out.str());
    MaestroReader second(again);
    std::unique_ptr<ExMacroMol> reread = second.ReadMacroMol();
    if (!reread || CountSubtreeAtoms(*reread) != CountSubtreeAtoms(*tree)) std::abort();
    return 0;
}
