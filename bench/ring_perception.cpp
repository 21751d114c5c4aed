// Ring perception beside RDKit's GetSymmSSSR on the same molecules (those of rdkit-data that the tests
// use), measured two ways. From scratch: ours perceives each molecule's rings anew, its connection table
// included; RDKit's rings are reset first (SanitizeMol with no operations, not timed), so GetSymmSSSR
// finds them anew. Already perceived: ours answers from the rings it keeps, RDKit's GetSymmSSSR from the
// rings that reading the molecules perceived. The sides alternate from round to round. Run RDKit with
// Debian's /usr/bin/python3.
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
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
def best(reset):
    best = None
    for _ in range(%d):
        if reset:
            for m in mols:
                Chem.SanitizeMol(m, Chem.SanitizeFlags.SANITIZE_NONE)
        start = time.perf_counter()
        for m in mols:
            Chem.GetSymmSSSR(m)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best
fresh = best(True)
print(len(mols), fresh, best(False))
)";

// RDKit's best rounds in seconds from scratch and already perceived; false when the peer could not run.
bool PeerSeconds(int& count, double& fresh, double& cached, int rounds) {
    char script[2048];
    std::snprintf(script, sizeof script, kPeerScript, VERANTH_SOURCE_DIR, rounds);
    return bench::PeerPythonValues(script, count, fresh, cached);
}

// Our best round in seconds; with fresh, every molecule's caches are dropped first.
double OurSeconds(const std::vector<std::unique_ptr<mkMolecule>>& molecules, bool fresh, long& rings, int rounds) {
    return bench::BestOf(rounds, [&] {
        rings = 0;
        for (auto& mol : molecules) {
            if (fresh) mol->InvalidatePerception();
            rings += mol->GetRingInfo()->GetPerceivedRingCount();
        }
    });
}

// Dense graphs: complete graphs and a lattice of valence 8 (a 12 x 12 x 12 grid, each atom bonded along
// x, y, z and the body diagonal), as bond lists the peer script rebuilds.
struct DenseGraph {
    std::string name;
    int atoms = 0;
    std::vector<std::pair<int, int>> bonds;
};

std::vector<DenseGraph> DenseGraphs() {
    std::vector<DenseGraph> out;
    for (const int n : {22, 30}) {
        DenseGraph g{"complete graph K" + std::to_string(n), n, {}};
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                g.bonds.emplace_back(i, j);
        out.push_back(g);
    }
    const int k = 12;
    DenseGraph lattice{"valence-8 lattice of 1728 atoms", k * k * k, {}};
    auto at = [k](int x, int y, int z) { return (x * k + y) * k + z; };
    for (int x = 0; x < k; ++x)
        for (int y = 0; y < k; ++y)
            for (int z = 0; z < k; ++z) {
                if (x + 1 < k) lattice.bonds.emplace_back(at(x, y, z), at(x + 1, y, z));
                if (y + 1 < k) lattice.bonds.emplace_back(at(x, y, z), at(x, y + 1, z));
                if (z + 1 < k) lattice.bonds.emplace_back(at(x, y, z), at(x, y, z + 1));
                if (x + 1 < k && y + 1 < k && z + 1 < k)
                    lattice.bonds.emplace_back(at(x, y, z), at(x + 1, y + 1, z + 1));
            }
    out.push_back(lattice);
    return out;
}

// Our perception of each dense graph once (it may end at the search's time limit, marked failed) beside
// RDKit's GetSymmSSSR of the same graph.
void DenseGraphFigures() {
    for (const DenseGraph& g : DenseGraphs()) {
        mkMolecule mol;
        for (int i = 0; i < g.atoms; ++i)
            mol.AppendAtom(mkNewAtom(6, i, 0, 0));
        for (const auto& [a, b] : g.bonds)
            mol.AppendBond(mkNewBond(a, b, 1));
        const double start = bench::Now();
        const mkRingInfo* rings = mol.GetRingInfo();
        const double ours = bench::Now() - start;
        std::string script = "import time\nfrom rdkit import Chem\nm = Chem.RWMol()\n";
        script += "for _ in range(" + std::to_string(g.atoms) + "): m.AddAtom(Chem.Atom(6))\n";
        script += "for a, b in [";
        for (const auto& [a, b] : g.bonds)
            script += "(" + std::to_string(a) + "," + std::to_string(b) + "),";
        script += "]: m.AddBond(a, b, Chem.BondType.SINGLE)\n";
        script += "m.UpdatePropertyCache(strict=False)\nstart = time.perf_counter()\n";
        script += "n = len(Chem.GetSymmSSSR(m))\nprint(n, time.perf_counter() - start)\n";
        int peerRings = 0;
        const double peer = bench::PeerPythonSeconds(script, peerRings);
        std::printf("%s: %d rings%s (RDKit %d)\n", g.name.c_str(), rings->GetRingCount(),
                    rings->PerceptionFailed() ? ", perception failed" : "", peerRings);
        bench::Report(("ring perception of the " + g.name).c_str(), ours, peer, "RDKit GetSymmSSSR");
    }
}

} // namespace

int main() {
    DenseGraphFigures();
    const std::vector<std::unique_ptr<mkMolecule>> molecules = moltable::BuildAll("ring_data.tsv");
    long rings = 0, cachedRings = 0;
    int peerCount = 0;
    double fresh = -1, cached = -1, peerFresh = -1, peerCached = -1;
    // Round by round, the sides alternate; one pass of each kind per side and round.
    for (int round = 0; round < kRounds; ++round) {
        auto ours = [&] {
            const double f = OurSeconds(molecules, true, rings, 1);
            const double c = OurSeconds(molecules, false, cachedRings, 1);
            if (fresh < 0 || f < fresh) fresh = f;
            if (cached < 0 || c < cached) cached = c;
        };
        auto peer = [&] {
            double f = -1, c = -1;
            if (!PeerSeconds(peerCount, f, c, 1)) return;
            if (peerFresh < 0 || f < peerFresh) peerFresh = f;
            if (peerCached < 0 || c < peerCached) peerCached = c;
        };
        if (round % 2 == 0) ours(), peer();
        else peer(), ours();
    }
    std::printf("%zu molecules (RDKit read %d), %ld perceived rings, best of %d rounds, sides alternating\n",
                molecules.size(), peerCount, rings, kRounds);
    bench::Report("ring perception from scratch", fresh, peerFresh, "RDKit GetSymmSSSR");
    bench::Report("rings already perceived", cached, peerCached, "RDKit GetSymmSSSR");
    return rings == cachedRings ? 0 : 1;
}
