// Growth of Kekulisation on carbon frameworks that grow: icosahedral fullerenes C60, C180, C540 (each the
// leapfrog of the one before), the same with one carbon made a nitrogen cation (a choice of valence state
// for the solver), and flat benzenoid sheets of 10 x 10, 14 x 14 and 20 x 20 hexagons (about n, 2n and 4n
// atoms), beside RDKit's Kekulize of the same graphs. Both sides start from a built molecule whose
// framework bonds are aromatic (ours: delocalised order), building untimed. Line "with rings": ours solves
// from nothing (ring perception, delocalisation, the bond-order solver), RDKit finds its rings
// (GetSymmSSSR) and kekulises; line "solver only": both sides have their rings beforehand, untimed. Each
// side reports the double bonds it placed; the sides alternate from round to round.
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkDekek.h"
#include "tests/support/KekuleSamples.h"

namespace {

// Many rounds: the smallest jobs take well under a millisecond, where a busy machine moves single rounds
// most.
constexpr int kRounds = 7;

struct Job {
    std::string name;
    kekulesample::Framework framework;
    int cation = -1; // the atom that is a nitrogen cation, or none
};

std::vector<Job> Jobs() {
    std::vector<Job> jobs;
    for (int cation : {-1, 0})
        for (int level : {1, 2, 3}) {
            Job job{"", kekulesample::Fullerene(level), cation};
            const std::size_t n = job.framework.xyz.size();
            job.name =
                cation < 0 ? "fullerene C" + std::to_string(n) : "fullerene C" + std::to_string(n - 1) + "N+";
            jobs.push_back(job);
        }
    for (int n : {10, 14, 20}) {
        Job job{"", kekulesample::BenzenoidSheet(n, n)};
        job.name = "sheet " + std::to_string(n) + "x" + std::to_string(n) + " (" +
                   std::to_string(job.framework.xyz.size()) + " atoms)";
        jobs.push_back(job);
    }
    return jobs;
}

// The peer's script: the same graphs as aromatic carbons, each kekulised after its rings are found (timed
// with them, or found beforehand).
std::string PeerScript(const std::vector<Job>& jobs, bool withRings) {
    std::string graphs = "graphs = [\n";
    for (const Job& job : jobs) {
        graphs += "(" + std::to_string(job.framework.xyz.size()) + ", " + std::to_string(job.cation) + ", [";
        for (auto [a, b] : job.framework.bonds)
            graphs += "(" + std::to_string(a) + "," + std::to_string(b) + "),";
        graphs += "]),\n";
    }
    graphs += "]\n";
    return R"(
import time
from rdkit import Chem, RDLogger
RDLogger.DisableLog('rdApp.*')
)" + graphs +
           "with_rings = " + (withRings ? "True" : "False") + R"(
words = []
for atoms, cation, bonds in graphs:
    m = Chem.RWMol()
    for i in range(atoms):
        a = Chem.Atom(7 if i == cation else 6)
        if i == cation:
            a.SetFormalCharge(1)
        a.SetIsAromatic(True)
        a.SetNoImplicit(True)
        a.SetNumExplicitHs(1 if sum(1 for b in bonds if i in b) == 2 else 0)
        m.AddAtom(a)
    for u, v in bonds:
        m.AddBond(u, v, Chem.BondType.AROMATIC)
    m.UpdatePropertyCache(False)
    if not with_rings:
        Chem.GetSymmSSSR(m)
    t = time.perf_counter()
    if with_rings:
        Chem.GetSymmSSSR(m)
)" + bench::kRdkitKekulizeTail;
}

// Our side of one job: seconds, and the double bonds placed.
double Ours(const Job& job, bool withRings, int& doubles) {
    mkMolecule mol;
    kekulesample::Build(job.framework, mol);
    if (job.cation >= 0) {
        mol.GetAtom(job.cation)->m_type = 7;
        mol.GetAtom(job.cation)->m_charge = 1;
    }
    if (!withRings) mol.GetPercep();
    const double start = bench::Now();
    mkDekekRequest request(mol, kmkDekek_Default, nullptr, false);
    const bool ok = mkDekekulize(request);
    const double elapsed = bench::Now() - start;
    doubles = 0;
    for (int b = 0; b < mol.GetNB(); ++b)
        doubles += mol.GetBond(b)->m_order == kmkOrderDouble ? 1 : 0;
    return ok ? elapsed : -1;
}

} // namespace

int main() {
    const std::vector<Job> jobs = Jobs();
    for (bool withRings : {true, false}) {
        const std::size_t count = jobs.size();
        std::vector<double> ours(count, -1), peer(count, -1);
        std::vector<int> found(count, 0);
        std::vector<std::int64_t> peerFound(count, 0);
        const std::string script = PeerScript(jobs, withRings);
        bench::Alternate(
            kRounds,
            [&] {
                for (std::size_t i = 0; i < count; ++i) {
                    const double t = Ours(jobs[i], withRings, found[i]);
                    if (t >= 0 && (ours[i] < 0 || t < ours[i])) ours[i] = t;
                }
            },
            [&] { bench::KeepBestPairs(bench::PeerPythonLine(script), peer, peerFound); });
        std::printf("%s: best of %d alternating rounds; building untimed on both sides\n",
                    withRings ? "with rings (ours: perception and solver; RDKit: GetSymmSSSR and Kekulize)"
                              : "solver only (rings found beforehand on both sides)",
                    kRounds);
        for (std::size_t i = 0; i < count; ++i) {
            const std::string peerDid = peerFound[i] < 0
                                            ? std::string("gave up (KekulizeException), time to the refusal")
                                            : std::to_string(peerFound[i]);
            std::printf("%s, %zu bonds: ours %d double bonds, RDKit %s\n", jobs[i].name.c_str(),
                        jobs[i].framework.bonds.size(), found[i], peerDid.c_str());
            const std::string label = jobs[i].name + (withRings ? ", with rings" : ", solver only");
            bench::Report(label.c_str(), ours[i], peer[i], "RDKit");
        }
    }
    return 0;
}
