// Reading an SD file of a few thousand molecules (the NCI SMILES file of rdkit-data, written once by RDKit
// with 2D coordinates into the temporary folder) beside RDKit on the same file, in two comparisons that
// each give both sides the same work:
//   read only           our SD scanner and molfile conversion into core molecules, against
//                       SDMolSupplier(sanitize=False): the graph as the file gives it, no perception;
//   read and perceive   the same followed by our ring perception and aromatic rings on every molecule,
//                       against SDMolSupplier with its default sanitisation (rings, aromaticity, valences).
// The sides alternate round by round; RDKit's passes are timed inside Python, without its start-up. Each
// side prints what it did: molecules, atoms, rings and aromatic rings.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "BenchSupport.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkPercep.h"
#include "chemcore/perception/mkRingInfo.h"
#include "formats/FormatCoreHooks.h"
#include "formats/mdl/MDLMoleculeConversion.h"
#include "formats/mdl/SDFile.h"

namespace {

constexpr int kRounds = 4;

struct Tally {
    std::int64_t molecules = 0, atoms = 0, rings = 0, aromaticRings = 0;
};

// One pass of RDKit over the file; `sanitize` chooses the comparison.
double RDKitPass(const std::string& path, bool sanitize, Tally& t) {
    const std::string script =
        "import time\nfrom rdkit import Chem, RDLogger\nRDLogger.DisableLog('rdApp.*')\n"
        "t = time.perf_counter()\n"
        "mols = [m for m in Chem.SDMolSupplier('" +
        path + "', sanitize=" + (sanitize ? "True" : "False") +
        ") if m]\n"
        "s = time.perf_counter() - t\n"
        "atoms = sum(m.GetNumAtoms() for m in mols)\n"
        "rings = sum(m.GetRingInfo().NumRings() for m in mols) if " +
        (sanitize ? "True" : "False") +
        " else 0\n"
        "arom = sum(1 for m in mols for r in m.GetRingInfo().BondRings() "
        "if all(m.GetBondWithIdx(b).GetIsAromatic() for b in r)) if " +
        (sanitize ? "True" : "False") +
        " else 0\n"
        "print(s, len(mols), atoms, rings, arom)\n";
    double seconds = -1;
    if (!bench::PeerPythonValues(script, seconds, t.molecules, t.atoms, t.rings, t.aromaticRings)) return -1;
    return seconds;
}

double OurPass(const std::string& text, bool perceive, Tally& t) {
    t = Tally();
    return bench::TimeOf([&] {
        std::istringstream in(text);
        SDFileScanner scanner(in, true);
        for (int kind = scanner.Next(); kind != SDFileScanner::kEnd; kind = scanner.Next()) {
            if (kind != SDFileScanner::kMolfile) continue;
            std::unique_ptr<mkMolecule> molecule(MolFileToMolecule(scanner.GetMolFile(), kmkErrDest_Discard));
            if (!molecule) continue;
            ++t.molecules;
            t.atoms += molecule->GetNA();
            if (!perceive) continue;
            t.rings += molecule->GetRingInfo()->GetPerceivedRingCount();
            t.aromaticRings += molecule->GetPercep()->GetAromaticRings(kmkRingsPerceived).Count();
        }
    });
}

void Print(const char* side, const Tally& t) {
    std::printf("  %-6s %lld molecules, %lld atoms, %lld rings, %lld aromatic rings\n", side,
                static_cast<long long>(t.molecules), static_cast<long long>(t.atoms),
                static_cast<long long>(t.rings), static_cast<long long>(t.aromaticRings));
}

} // namespace

int main() {
    // The product's path: the conversions with the core's stereo perception, rings and reactions.
    InstallFormatCoreHooks();
    const std::string path = bench::NciSdFile();
    if (path.empty()) {
        std::printf(
            "sd_read: the SD file could not be written (RDKit, Debian's python3-rdkit and rdkit-data)\n");
        return 0;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::printf("%s, %d rounds, sides alternating\n", path.c_str(), kRounds);
    for (const bool perceive : {false, true}) {
        Tally ours, theirs;
        double ourTime = -1, peerTime = -1;
        bench::Alternate(
            kRounds, [&] { return OurPass(text.str(), perceive, ours); },
            [&] { return RDKitPass(path, perceive, theirs); }, ourTime, peerTime);
        bench::Report(perceive ? "SD file, read and perceive" : "SD file, read only", ourTime, peerTime,
                      perceive ? "RDKit sanitised" : "RDKit unsanitised");
        Print("ours", ours);
        Print("RDKit", theirs);
    }
    return 0;
}
