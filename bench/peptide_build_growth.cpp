// Growth of the 2D-to-3D build on linear peptides: poly-L-phenylalanine from SMILES,
// N[C@@H](Cc1ccccc1)C(=O) repeated 50, 200, 1,000 and 2,000 times (the last with a terminal O), built in 3D
// with every hydrogen explicit and no time limit. The SMILES is read beforehand, untimed; each line gives the
// best of a few rounds, the time per atom and the exponent of the growth from the size before (1 for a cost
// linear in the residues). No peer side: RDKit's ETKDGv3 embedding runs past a minute at 50 residues.
//   bench_peptide_build_growth [RESIDUES...]   (other sizes)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "chemcore/objects/mkMolecule.h"
#include "forcefield/convert/Vrt2DStructureConverter.h"
#include "forcefield/perception/PerceptionInstall.h"
#include "forcefield/typing/ModelAtomTyping.h"
#include "formats/FormatCoreHooks.h"
#include "formats/linear/SMILESToMolecule.h"
#include "hvutil/PeriodicTable.h"
#include "parameters/ParameterSet.h"

namespace {

constexpr int kRounds = 3;

std::string Peptide(int residues) {
    std::string text;
    for (int k = 0; k < residues; ++k)
        text += "N[C@@H](Cc1ccccc1)C(=O)";
    return text + "O";
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes{50, 200, 1000, 2000};
    if (argc > 1) {
        sizes.clear();
        for (int k = 1; k < argc; ++k)
            sizes.push_back(std::atoi(argv[k]));
    }
    hv::gPeriodicTable->EnsureLoaded();
    InstallFormatCoreHooks();
    InstallModelPerception();
    InstallModelAtomTyping();
    CqvParamters::Initialize(VERANTH_DATA_FOLDER, true, nullptr);

    std::printf("%-20s %8s %8s %10s %12s %9s\n", "job", "atoms", "built", "ms", "us per atom", "exponent");
    double lastSeconds = 0.0;
    int lastResidues = 0;
    for (int residues : sizes) {
        if (residues <= 0) continue;
        std::unique_ptr<mkMolecule> read(
            SMILESToMolecule(Peptide(residues), 0, nullptr, nullptr, kmkErrDest_Discard));
        if (!read) {
            std::printf("Phe%d: the SMILES was not read\n", residues);
            return 1;
        }
        std::unique_ptr<mkMolecule> copy;
        bool built = false;
        const double seconds = bench::BestOf(
            kRounds, [&] { copy = std::make_unique<mkMolecule>(*read); },
            [&] {
                ConvertOptions options;
                options.timeLimitSeconds = 0.0;
                Vrt2DStructureConverter converter(nullptr, options);
                built = converter.Setup(copy.get(), false) && converter.Convert(true, false);
            });
        char exponent[32] = "";
        if (lastResidues > 0 && lastSeconds > 0.0)
            std::snprintf(exponent, sizeof exponent, "%.2f",
                          std::log(seconds / lastSeconds) / std::log(double(residues) / lastResidues));
        std::printf("%-20s %8d %8s %10.1f %12.2f %9s\n", ("Phe" + std::to_string(residues)).c_str(),
                    copy->GetNA(), built ? "yes" : "FAILED", seconds * 1e3, seconds * 1e6 / copy->GetNA(),
                    exponent);
        std::fflush(stdout);
        lastSeconds = seconds;
        lastResidues = residues;
    }
    DestroyParameterSet();
    return 0;
}
