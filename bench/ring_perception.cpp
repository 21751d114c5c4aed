// Ring perception beside RDKit's GetSymmSSSR on the same molecules (those of rdkit-data that the tests
// use), measured two ways. From scratch: ours perceives each molecule's rings anew, its connection table
// included; RDKit's rings are reset first (SanitizeMol with no operations, not timed), so GetSymmSSSR
// finds them anew. Already perceived: ours answers from the rings it keeps, RDKit's GetSymmSSSR from the
// rings that reading the molecules perceived. The sides alternate from round to round. Run RDKit with
// Debian's /usr/bin/python3.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkPercep.h"
#include "chemcore/perception/mkRingInfo.h"
#include "tests/support/DenseGraphs.h"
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
double OurSeconds(const std::vector<std::unique_ptr<mkMolecule>>& molecules, bool fresh, long& rings,
                  int rounds) {
    return bench::BestOf(rounds, [&] {
        rings = 0;
        for (auto& mol : molecules) {
            if (fresh) mol->InvalidatePerception();
            rings += mol->GetRingInfo()->GetPerceivedRingCount();
        }
    });
}

// Dense graphs: complete graphs K12, K16, K22, K30 and lattices of valence 8 of n, 2n and 4n atoms (12 x 12
// x 3, x 6, x 12, each atom bonded along x, y, z and the body diagonal), built on both sides from one bond
// list. Ours perceives the whole ring result (its connection table included); RDKit runs GetSymmSSSR on a
// molecule whose rings were reset. Both print the rings they found and their largest size: on these graphs
// RDKit reports that it could not find the expected number of rings and switches to an approximate
// algorithm, whose rings reach far larger sizes, while ours keeps the minimum basis and its equal-size
// alternatives (every triangle of K_n, every four-ring of the lattice). Then, on those rings, ours builds its
// perception (aromatic, antiaromatic and conjugated rings, fused systems) and RDKit runs SetAromaticity,
// which does less: its figure is a bound.
const char* kDensePeerScript = R"(
import time
from rdkit import Chem, RDLogger
RDLogger.DisableLog("rdApp.*")
m = Chem.RWMol()
for _ in range(atoms): m.AddAtom(Chem.Atom(6))
for a, b in bonds: m.AddBond(a, b, Chem.BondType.SINGLE)
m = m.GetMol()
m.UpdatePropertyCache(strict=False)
Chem.SanitizeMol(m, Chem.SanitizeFlags.SANITIZE_NONE)
start = time.perf_counter()
rings = Chem.GetSymmSSSR(m)
elapsed = time.perf_counter() - start
start = time.perf_counter()
Chem.SetAromaticity(m)
aromatic = time.perf_counter() - start
print(len(rings), max(len(r) for r in rings), elapsed, aromatic, sum(b.GetIsAromatic() for b in m.GetBonds()))
)";

// RDKit's GetSymmSSSR of the graph: its ring count, largest ring and seconds; then the seconds of its
// aromaticity perception on those rings and the aromatic bonds found; false when it could not run.
bool DensePeer(const densegraphs::Graph& g, int& rings, int& largest, double& seconds,
               double& aromaticSeconds, int& aromaticBonds) {
    std::string script = "atoms = " + std::to_string(g.atoms) + "\nbonds = [";
    for (const auto& [a, b] : g.bonds)
        script += "(" + std::to_string(a) + "," + std::to_string(b) + "),";
    script += "]\n";
    script += kDensePeerScript;
    return bench::PeerPythonValues(script, rings, largest, seconds, aromaticSeconds, aromaticBonds);
}

void DenseGraphFigures() {
    std::vector<densegraphs::Graph> graphs;
    for (const int n : {12, 16, 22, 30})
        graphs.push_back(densegraphs::Complete(n));
    for (const int m : {3, 6, 12})
        graphs.push_back(densegraphs::Lattice(12, m, true));
    for (const densegraphs::Graph& g : graphs) {
        int basis = 0, extra = 0, largest = 0, peerRings = 0, peerLargest = 0, aromatic = 0, peerAromatic = 0;
        bool failed = false;
        double ours = -1, peer = -1, ourAromatic = -1, peerAromaticBest = -1;
        bench::Alternate(
            3,
            [&] {
                mkMolecule mol;
                densegraphs::Build(g, mol);
                const double start = bench::Now();
                mkRingInfo* rings = mol.GetRingInfo();
                const double elapsed = bench::Now() - start;
                basis = rings->m_basisRings.Count();
                extra = rings->m_extraRings.Count();
                failed = rings->PerceptionFailed();
                largest = 0;
                for (int r = 0; r < rings->GetRingCount(); ++r)
                    largest = std::max(largest, rings->GetRingSize(r));
                const double percepStart = bench::Now();
                const mkPercep* percep = mol.GetPercep();
                const double percepSeconds = bench::Now() - percepStart;
                aromatic = percep ? percep->m_bsAromatic.Count() : -1;
                if (ourAromatic < 0 || percepSeconds < ourAromatic) ourAromatic = percepSeconds;
                return elapsed;
            },
            [&] {
                double seconds = -1, aromaticSeconds = -1;
                if (!DensePeer(g, peerRings, peerLargest, seconds, aromaticSeconds, peerAromatic))
                    return -1.0;
                if (peerAromaticBest < 0 || aromaticSeconds < peerAromaticBest)
                    peerAromaticBest = aromaticSeconds;
                return seconds;
            },
            ours, peer);
        std::printf(
            "%s (%d atoms, %zu bonds, %d independent rings): ours %d basis + %d extra rings, largest %d%s; "
            "RDKit %d rings, largest %d\n",
            g.name.c_str(), g.atoms, g.bonds.size(), densegraphs::RingCount(g), basis, extra, largest,
            failed ? ", perception failed" : "", peerRings, peerLargest);
        bench::Report(("ring perception of the " + g.name).c_str(), ours, peer, "RDKit GetSymmSSSR");
        std::printf("  then aromaticity on those rings: ours %d aromatic bonds; RDKit %d\n", aromatic,
                    peerAromatic);
        bench::Report(("aromaticity of the " + g.name).c_str(), ourAromatic, peerAromaticBest,
                      "RDKit SetAromaticity");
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
        if (round % 2 == 0)
            ours(), peer();
        else
            peer(), ours();
    }
    std::printf("%zu molecules (RDKit read %d), %ld perceived rings, best of %d rounds, sides alternating\n",
                molecules.size(), peerCount, rings, kRounds);
    bench::Report("ring perception from scratch", fresh, peerFresh, "RDKit GetSymmSSSR");
    bench::Report("rings already perceived", cached, peerCached, "RDKit GetSymmSSSR");
    return rings == cachedRings ? 0 : 1;
}
