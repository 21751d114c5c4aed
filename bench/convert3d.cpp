// 2D-to-3D conversion of the first 500 NCI SMILES of rdkit-data, in milliseconds per molecule, beside RDKit's
// ETKDGv3 embedding (EmbedMolecule), the same followed by its MMFF94 minimisation (MMFFOptimizeMolecule), and
// Open Babel's --gen3d. Same work on both sides: the SMILES are read beforehand, untimed (ours into core
// molecules, RDKit's with AddHs); the timed step makes the 3D structure with every hydrogen explicit. Ours
// reads the product's data folder, ring templates included. Open Babel runs as a process on one OpenMP
// thread: its --gen3d run less the same command without --gen3d (start-up, reading and writing). The sides
// alternate round by round and each prints what it did: molecules converted, atoms, failures.
//   bench_convert3d [SMILES-FILE [COUNT [rdkit]]]   (another set, how many of it, 0 for all; "rdkit": no Open
//   Babel pass, which takes minutes a thousand molecules)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkMolecule.h"
#include "forcefield/convert/Vrt2DStructureConverter.h"
#include "forcefield/perception/PerceptionInstall.h"
#include "forcefield/typing/ModelAtomTyping.h"
#include "formats/FormatCoreHooks.h"
#include "formats/linear/SMILESToMolecule.h"
#include "hvutil/PeriodicTable.h"
#include "parameters/ParameterSet.h"

namespace {

std::string gSmiles = "/usr/share/RDKit/Data/NCI/first_5K.smi";
int gMolecules = 500;
constexpr int kRounds = 2;

struct Tally {
    std::int64_t molecules = 0, atoms = 0, failures = 0;
};

const char* kPeerScript = R"(
import time
from rdkit import Chem, RDLogger
from rdkit.Chem import AllChem
RDLogger.DisableLog('rdApp.*')
texts = [l.split()[0] for l in open("%s") if l.split()][:%d]
mols = [Chem.AddHs(m) for m in (Chem.MolFromSmiles(s) for s in texts) if m is not None]
minimise = %s
fail = 0
t = time.perf_counter()
for m in mols:
    p = AllChem.ETKDGv3(); p.randomSeed = 42
    try: placed = AllChem.EmbedMolecule(m, p) == 0
    except RuntimeError: placed = False  # a bounds-matrix violation on some NCI structures
    if not placed: fail += 1
    elif minimise: AllChem.MMFFOptimizeMolecule(m)
s = time.perf_counter() - t
print(s, len(mols) - fail, sum(m.GetNumAtoms() for m in mols), fail)
)";

bool RDKitPass(bool minimise, double& seconds, Tally& t) {
    char script[4096];
    std::snprintf(script, sizeof script, kPeerScript, gSmiles.c_str(), gMolecules > 0 ? gMolecules : 1 << 30,
                  minimise ? "True" : "False");
    return bench::PeerPythonValues(script, seconds, t.molecules, t.atoms, t.failures);
}

// One pass of ours over fresh copies of the molecules read: conversion with hydrogens.
double OurPass(const std::vector<std::unique_ptr<mkMolecule>>& read, Tally& t) {
    std::vector<std::unique_ptr<mkMolecule>> copies;
    for (const auto& m : read)
        copies.emplace_back(new mkMolecule(*m));
    t = Tally();
    return bench::TimeOf([&] {
        for (auto& m : copies) {
            Vrt2DStructureConverter converter(nullptr);
            bool ok = converter.Setup(m.get(), false) && converter.Convert(true, false);
            for (int i = 0; ok && i < m->GetNA(); ++i) {
                const Point3D& p = m->GetAtom(i)->GetXYZ();
                ok = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
            }
            if (ok)
                ++t.molecules;
            else
                ++t.failures;
            t.atoms += m->GetNA();
        }
    });
}

void Print(const char* side, const Tally& t) {
    std::printf("  %-22s %lld molecules in 3D, %lld atoms with hydrogens, %lld failures\n", side,
                static_cast<long long>(t.molecules), static_cast<long long>(t.atoms),
                static_cast<long long>(t.failures));
}

void ReportPerMolecule(const char* label, double ours, std::int64_t ourCount, double peer,
                       std::int64_t peerCount, const char* peerName) {
    const double a = ours * 1000.0 / static_cast<double>(ourCount > 0 ? ourCount : 1);
    if (peer > 0) {
        const double b = peer * 1000.0 / static_cast<double>(peerCount > 0 ? peerCount : 1);
        std::printf("%-28s ours %7.2f ms/mol   %-26s %7.2f ms/mol   ratio %.2f\n", label, a, peerName, b,
                    a / b);
    } else {
        std::printf("%-28s ours %7.2f ms/mol   %-26s (not available)\n", label, a, peerName);
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) gSmiles = argv[1];
    if (argc > 2) gMolecules = std::atoi(argv[2]);
    std::ifstream in(gSmiles);
    if (!in) {
        std::printf("convert3d: %s missing (rdkit-data)\n", gSmiles.c_str());
        return 1;
    }
    hv::gPeriodicTable->EnsureLoaded();
    InstallFormatCoreHooks();
    InstallModelPerception();
    InstallModelAtomTyping();
    CqvParamters::Initialize(VERANTH_DATA_FOLDER, true, nullptr);

    std::vector<std::string> texts;
    for (std::string line;
         std::getline(in, line) && (gMolecules <= 0 || static_cast<int>(texts.size()) < gMolecules);)
        if (!line.empty()) texts.push_back(line.substr(0, line.find_first_of(" \t")));
    const std::string subset = "/tmp/veranth_bench_convert3d.smi";
    {
        std::ofstream out(subset);
        for (const std::string& text : texts)
            out << text << "\n";
    }
    std::vector<std::unique_ptr<mkMolecule>> read;
    for (const std::string& text : texts)
        if (mkMolecule* m = SMILESToMolecule(text, 0, nullptr, nullptr, kmkErrDest_Discard))
            read.emplace_back(m);
    std::printf("%zu SMILES, %zu read, %d rounds, sides alternating\n", texts.size(), read.size(), kRounds);

    for (const bool minimise : {false, true}) {
        Tally ours, theirs;
        double best = -1, peer = -1;
        bench::Alternate(
            kRounds, [&] { return OurPass(read, ours); },
            [&] {
                double seconds = -1;
                return RDKitPass(minimise, seconds, theirs) ? seconds : -1.0;
            },
            best, peer);
        ReportPerMolecule("convert with hydrogens", best, ours.molecules + ours.failures, peer,
                          theirs.molecules + theirs.failures,
                          minimise ? "RDKit ETKDGv3 + MMFF94" : "RDKit ETKDGv3");
        Print("ours", ours);
        Print(minimise ? "RDKit embed + MMFF" : "RDKit embed", theirs);
    }

    if (argc > 3 && std::string(argv[3]) == "rdkit") return 0;
    // Open Babel: --gen3d less the same read and write without it.
    Tally ours;
    double best = -1, babel = -1;
    // One OpenMP thread, as the other sides run: with its default team Open Babel's force field spins for
    // minutes on a loaded machine (ethanol alone did not finish in a minute here).
    const std::string babelCommand = "OMP_NUM_THREADS=1 timeout 900 obabel -ismi '" + subset + "' -h ";
    const std::string gen3d = babelCommand + "--gen3d -osdf -O /dev/null >/dev/null 2>&1";
    const std::string plain = babelCommand + "-osdf -O /dev/null >/dev/null 2>&1";
    bench::Alternate(
        kRounds, [&] { return OurPass(read, ours); },
        [&] {
            const double whole = bench::TimeCommand(gen3d), base = bench::TimeCommand(plain);
            return whole >= 0 && base >= 0 ? whole - base : -1.0;
        },
        best, babel);
    ReportPerMolecule("convert with hydrogens", best, ours.molecules + ours.failures, babel,
                      static_cast<std::int64_t>(texts.size()), "Open Babel --gen3d");
    Print("ours", ours);
    std::printf("  %-22s %zu SMILES given to obabel -h --gen3d (less its run without --gen3d)\n",
                "Open Babel", texts.size());
    return 0;
}
