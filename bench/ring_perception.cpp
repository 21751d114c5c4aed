// Ring perception beside RDKit's GetSymmSSSR on the same molecules (those of rdkit-data that the tests
// use): ours perceives each molecule's rings from scratch, its connection table included; RDKit's times
// only GetSymmSSSR on molecules it has already read (run with Debian's /usr/bin/python3).
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "chemcore/perception/mkRingInfo.h"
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
    start = time.perf_counter()
    for m in mols:
        Chem.GetSymmSSSR(m)
    elapsed = time.perf_counter() - start
    best = elapsed if best is None else min(best, elapsed)
print(len(mols), best)
)";

// RDKit's best round in seconds, or a negative value when the peer could not run.
double PeerSeconds(int& count) {
    char script[2048];
    std::snprintf(script, sizeof script, kPeerScript, VERANTH_SOURCE_DIR, kRounds);
    const std::string path = "/tmp/veranth-bench-rings.py";
    if (FILE* f = std::fopen(path.c_str(), "w")) {
        std::fputs(script, f);
        std::fclose(f);
    } else {
        return -1;
    }
    FILE* pipe = popen(("/usr/bin/python3 " + path + " 2>/dev/null").c_str(), "r");
    if (!pipe) return -1;
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    const int status = pclose(pipe);
    std::remove(path.c_str());
    if (!read || status != 0) return -1;
    std::vector<std::string> words = moltable::SplitWords(line);
    double seconds = -1;
    if (words.size() != 2 || !hv::ScanStrict(words[0], count) || !hv::ScanStrict(words[1], seconds)) return -1;
    return seconds;
}

} // namespace

int main() {
    const auto tables = moltable::LoadFile(std::string(VERANTH_SOURCE_DIR) + "/tests/data/molecules/ring_data.tsv");
    std::vector<std::unique_ptr<mkMolecule>> molecules;
    for (const auto& table : tables) {
        molecules.push_back(std::make_unique<mkMolecule>());
        moltable::Build(table, *molecules.back());
    }
    double best = -1;
    long rings = 0;
    for (int round = 0; round < kRounds; ++round) {
        rings = 0;
        const double start = bench::Now();
        for (auto& mol : molecules) {
            mol->InvalidatePerception();
            rings += mol->GetRingInfo()->GetPerceivedRingCount();
        }
        const double elapsed = bench::Now() - start;
        if (best < 0 || elapsed < best) best = elapsed;
    }
    int peerCount = 0;
    const double peer = PeerSeconds(peerCount);
    std::printf("%zu molecules (RDKit read %d), %ld perceived rings, best of %d rounds\n", molecules.size(), peerCount,
                rings, kRounds);
    bench::Report("ring perception (rdkit-data molecules)", best, peer, "RDKit GetSymmSSSR");
    return 0;
}
