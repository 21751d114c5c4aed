// The canonical code of fresh molecules (every cache dropped first, so the delocalisation, symmetry and
// stereo perceptions run anew) beside RDKit's sanitisation plus canonical SMILES of fresh copies of the
// same molecules (those of rdkit-data that the tests use). The sides alternate from round to round; each
// prints the characters it wrote. Run RDKit with Debian's /usr/bin/python3.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkCanonicalCode.h"
#include "tests/support/MoleculeTable.h"

namespace {

constexpr int kRounds = 5;

const char* kPeerScript = R"(
import sys, time
sys.path.insert(0, "%s/tools/samples")
import molecule_tables as t
from rdkit import Chem
mols = [m for p in t.RING_SOURCES for _, _, m in t.read_source(p)]
fresh = [Chem.Mol(m) for m in mols]
written = 0
start = time.perf_counter()
for m in fresh:
    Chem.SanitizeMol(m)
    written += len(Chem.MolToSmiles(m))
elapsed = time.perf_counter() - start
print(len(mols), elapsed, written)
)";

} // namespace

int main() {
    const std::vector<std::unique_ptr<mkMolecule>> molecules = moltable::BuildAll("ring_data.tsv");
    std::size_t bytes = 0;
    auto ours = [&] {
        bytes = 0;
        return bench::TimeOf([&] {
            for (auto& mol : molecules) {
                mol->InvalidatePerception();
                mkCanonicalCode code(mol.get(), 0, nullptr, nullptr, 0, nullptr, 7);
                bytes += code.m_serCt.size();
            }
        });
    };
    char script[2048];
    std::snprintf(script, sizeof script, kPeerScript, VERANTH_SOURCE_DIR);
    int peerCount = 0;
    std::int64_t peerCharacters = 0;
    auto peer = [&] {
        double seconds = -1;
        return bench::PeerPythonValues(script, peerCount, seconds, peerCharacters) ? seconds : -1.0;
    };
    double best = -1, peerBest = -1;
    bench::Alternate(kRounds, ours, peer, best, peerBest);
    std::printf(
        "%zu molecules (RDKit read %d), ours %zu code bytes, RDKit %lld SMILES characters, best of %d "
        "alternating rounds\n",
        molecules.size(), peerCount, bytes, static_cast<long long>(peerCharacters), kRounds);
    bench::Report("canonical code of fresh molecules", best, peerBest, "RDKit SanitizeMol + MolToSmiles");
    return bytes > 0 ? 0 : 1;
}
