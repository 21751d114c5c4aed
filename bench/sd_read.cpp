// Reading an SD file of a few thousand molecules into core molecules (SD scanner, molfile reader, core
// conversion) beside RDKit's SDMolSupplier with its defaults on the same file. The file is written once
// by RDKit from the NCI SMILES file of rdkit-data (2D coordinates) into the temporary folder.
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "BenchSupport.h"
#include "chemcore/objects/mkMolecule.h"
#include "formats/FormatCoreHooks.h"
#include "formats/mdl/MDLMoleculeConversion.h"
#include "formats/mdl/SDFile.h"

namespace {
// Seconds that RDKit needs for one pass of SDMolSupplier over the file, measured inside Python; also the
// number of molecules it read.
double RDKitSeconds(const std::string& path, int& count) {
    const std::string script = "import time\nfrom rdkit import Chem, RDLogger\n"
                               "RDLogger.DisableLog('rdApp.*')\nbest = 1e9\nfor _ in range(3):\n"
                               "    t = time.perf_counter(); n = sum(1 for m in Chem.SDMolSupplier('" + path + "') if m)\n"
                               "    best = min(best, time.perf_counter() - t)\nprint(best, n)\n";
    double seconds = -1.0;
    return bench::PeerPythonValues(script, seconds, count) ? seconds : -1.0;
}

double OurSeconds(const std::string& text, int& count) {
    return bench::BestOf(3, [&] {
        std::istringstream in(text);
        SDFileScanner scanner(in, true);
        count = 0;
        for (int kind = scanner.Next(); kind != SDFileScanner::kEnd; kind = scanner.Next()) {
            if (kind != SDFileScanner::kMolfile) continue;
            std::unique_ptr<mkMolecule> molecule(MolFileToMolecule(scanner.GetMolFile(), kmkErrDest_Discard));
            if (molecule) ++count;
        }
    });
}
} // namespace

int main() {
    // The product's path: the conversions with the core's stereo perception, rings and reactions.
    InstallFormatCoreHooks();
    const std::string path = bench::NciSdFile();
    if (path.empty()) {
        std::printf("sd_read: the SD file could not be written (RDKit, Debian's python3-rdkit and rdkit-data)\n");
        return 0;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    int ours = 0, theirs = 0;
    const double ourTime = OurSeconds(text.str(), ours);
    const double peerTime = RDKitSeconds(path, theirs);
    std::printf("%s: %d molecules read by us, %d by RDKit\n", path.c_str(), ours, theirs);
    bench::Report("SD file to core molecules", ourTime, peerTime, "RDKit SDMolSupplier");
    return 0;
}
