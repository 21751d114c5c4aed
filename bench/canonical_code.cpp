// The canonical code of fresh molecules (every cache dropped first, so the delocalisation, symmetry and
// stereo perceptions run anew) beside RDKit's sanitisation plus canonical SMILES of fresh copies of the
// same molecules (those of rdkit-data that the tests use). Run RDKit with Debian's /usr/bin/python3.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkCanonicalCode.h"
#include "chemcore/perception/mkPerceptionInstall.h"
#include "chemcore/stereo/mkStereoInstall.h"
#include "tests/support/MoleculeTable.h"

namespace {

constexpr int kRounds = 5;

const char* kPeerScript = R"(
import sys, time
sys.path.insert(0, "%s/tools/samples")
import molecule_tables as t
from rdkit import Chem
mols = [m for p in t.RING_SOURCES for _, _, m in t.read_source(p)]
best = None
for _ in range(%d):
    fresh = [Chem.Mol(m) for m in mols]
    start = time.perf_counter()
    for m in fresh:
        Chem.SanitizeMol(m)
        Chem.MolToSmiles(m)
    elapsed = time.perf_counter() - start
    best = elapsed if best is None else min(best, elapsed)
print(len(mols), best)
)";

} // namespace

int main() {
    mkInstallStereo();
    mkInstallPerception();
    const std::vector<std::unique_ptr<mkMolecule>> molecules = moltable::BuildAll("ring_data.tsv");
    std::size_t bytes = 0;
    const double best = bench::BestOf(kRounds, [&] {
        bytes = 0;
        for (auto& mol : molecules) {
            mol->InvalidatePerception();
            mkCanonicalCode code(mol.get(), 0, nullptr, nullptr, 0, nullptr, 7);
            bytes += code.m_serCt.size();
        }
    });
    char script[2048];
    std::snprintf(script, sizeof script, kPeerScript, VERANTH_SOURCE_DIR, kRounds);
    int peerCount = 0;
    const double peer = bench::PeerPythonSeconds(script, peerCount);
    std::printf("%zu molecules (RDKit read %d), %zu code bytes, best of %d rounds\n", molecules.size(), peerCount, bytes,
                kRounds);
    bench::Report("canonical code of fresh molecules", best, peer, "RDKit SanitizeMol + MolToSmiles");
    return bytes > 0 ? 0 : 1;
}
