// Growth of the model's bond orders from atom types and its Kekule pass on conjugated carbon frameworks that
// grow tenfold: polyenes of 400 to 400,000 carbons, annulenes (rings of 4k carbons, decided by the rule for
// such rings) of 400 to 40,000, linear polyacenes of 100, 1,000 and 10,000 rings,
// benzenoid sheets of 10 x 10, 14 x 14 and 20 x 20 hexagons and the fullerenes C60, C180, C540, C1620. Every
// carbon has the building table's alkene or benzene type and every bond is drawn single; building the model
// is untimed. Each line prints the time of each pass, the time of both per atom, and the atoms left without
// exactly one double bond (0 when the framework has a Kekule structure and the passes found it), with the
// error when the Kekule search stopped at its step limit. Beside the Kekule pass of the ring frameworks
// stands RDKit's Kekulize of the same graphs as aromatic carbons, its rings found beforehand (untimed, as
// our bond orders are); both print the double bonds placed, and the sides alternate from round to round.
// The polyenes have no peer figure (RDKit keeps no aromatic bond outside a ring), nor the polyacenes past 100
// rings (RDKit's ring search alone takes minutes there).
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "parameters/ParameterSet.h"
#include "tests/model/ModelSetTestModel.h"
#include "tests/support/KekuleSamples.h"

namespace {

constexpr int kRounds = 3;

struct Job {
    std::string name;
    std::string type;
    int atoms;
    std::vector<std::pair<int, int>> bonds;
    bool rings = true; // RDKit takes it as aromatic carbons
};

Job Polyene(int n) {
    Job job{"polyene " + std::to_string(n), "C Alkene", n, {}, false};
    for (int k = 0; k + 1 < n; ++k)
        job.bonds.emplace_back(k, k + 1);
    return job;
}

Job Annulene(int n) {
    Job job = Polyene(n);
    job.name = "annulene " + std::to_string(n);
    job.bonds.emplace_back(n - 1, 0);
    job.rings = true;
    return job;
}

// Top row 0..r, bottom row r+1..2r+1, then the two outer atoms of each ring.
Job Polyacene(int rings) {
    Job job{"polyacene " + std::to_string(rings) + " rings", "C Benzene", 4 * rings + 2, {}};
    const int bottom = rings + 1;
    for (int k = 0; k <= rings; ++k)
        job.bonds.emplace_back(k, bottom + k);
    for (int k = 0; k < rings; ++k) {
        const int up = 2 * (rings + 1) + 2 * k;
        job.bonds.emplace_back(k, up);
        job.bonds.emplace_back(up, k + 1);
        job.bonds.emplace_back(bottom + k, up + 1);
        job.bonds.emplace_back(up + 1, bottom + k + 1);
    }
    return job;
}

Job FromFramework(const std::string& name, const kekulesample::Framework& f) {
    return {name + " (" + std::to_string(f.xyz.size()) + " atoms)", "C Benzene",
            static_cast<int>(f.xyz.size()), f.bonds};
}

void Build(TestTable& model, const Job& job, const AtomTypeEntry* type) {
    for (int k = 0; k < job.atoms; ++k)
        model.Add("C", k + 1)->SetAtomType(type);
    for (auto [a, b] : job.bonds)
        model.CreateBond(model.GetAtom(a), model.GetAtom(b));
}

int AtomsWithoutOneDouble(const TestTable& model) {
    int n = 0;
    for (const Atom* atom : model.GetAtoms()) {
        int doubles = 0;
        for (Bond* bond : atom->GetBondList())
            doubles += bond->GetOrder() == 2 ? 1 : 0;
        n += doubles == 1 ? 0 : 1;
    }
    return n;
}

int DoubleBonds(const TestTable& model) {
    int n = 0;
    for (const Bond* bond : model.GetBonds())
        n += bond->GetOrder() == 2 ? 1 : 0;
    return n;
}

// The peer's script: the ring frameworks as aromatic carbons (a hydrogen on each atom with two neighbours),
// rings found untimed, then Kekulize timed; "seconds doubles" per graph (doubles -1 where it gives up).
std::string PeerScript(const std::vector<const Job*>& jobs) {
    std::string graphs = "graphs = [\n";
    for (const Job* job : jobs) {
        graphs += "(" + std::to_string(job->atoms) + ", [";
        for (auto [a, b] : job->bonds)
            graphs += "(" + std::to_string(a) + "," + std::to_string(b) + "),";
        graphs += "]),\n";
    }
    graphs += "]\n";
    return R"(
import time
from rdkit import Chem, RDLogger
RDLogger.DisableLog('rdApp.*')
)" + graphs +
           R"(
words = []
for atoms, bonds in graphs:
    degree = [0] * atoms
    for u, v in bonds:
        degree[u] += 1
        degree[v] += 1
    m = Chem.RWMol()
    for i in range(atoms):
        a = Chem.Atom(6)
        a.SetIsAromatic(True)
        a.SetNoImplicit(True)
        a.SetNumExplicitHs(1 if degree[i] == 2 else 0)
        m.AddAtom(a)
    for u, v in bonds:
        m.AddBond(u, v, Chem.BondType.AROMATIC)
    m.UpdatePropertyCache(False)
    Chem.GetSymmSSSR(m)
    t = time.perf_counter()
)" + bench::kRdkitKekulizeTail;
}

} // namespace

int main() {
    CqvParamters::Initialize(VERANTH_SOURCE_DIR "/data", true, nullptr);
    std::vector<Job> jobs;
    for (int n : {400, 4000, 40000, 400000})
        jobs.push_back(Polyene(n));
    for (int n : {400, 4000, 40000})
        jobs.push_back(Annulene(n));
    for (int n : {100, 1000, 10000}) {
        jobs.push_back(Polyacene(n));
        jobs.back().rings = n <= 100;
    }
    for (int n : {10, 14, 20})
        jobs.push_back(FromFramework("sheet " + std::to_string(n) + "x" + std::to_string(n),
                                     kekulesample::BenzenoidSheet(n, n)));
    for (int level : {1, 2, 3, 4})
        jobs.push_back(FromFramework("fullerene", kekulesample::Fullerene(level)));

    const std::size_t count = jobs.size();
    std::vector<double> orders(count, -1), kekule(count, -1);
    std::vector<int> unpaired(count, 0), doubles(count, 0);
    std::vector<std::string> errors(count);
    auto ourRound = [&] {
        for (std::size_t i = 0; i < count; ++i) {
            const Job& job = jobs[i];
            const AtomTypeEntry* type = gBuildingAtomTypeTable->FindByName(job.type);
            std::unique_ptr<TestTable> model;
            auto fresh = [&] {
                model = std::make_unique<TestTable>();
                Build(*model, job, type);
            };
            const double o = bench::BestOf(1, fresh, [&] { model->AssignBondOrders(false); });
            const double k = bench::BestOf(
                1,
                [&] {
                    fresh();
                    model->AssignBondOrders(false);
                },
                [&] {
                    try {
                        KekulizeDelocalizedBonds(model.get());
                        errors[i].clear();
                    } catch (const std::runtime_error& e) {
                        errors[i] = e.what();
                    }
                });
            if (orders[i] < 0 || o < orders[i]) orders[i] = o;
            if (kekule[i] < 0 || k < kekule[i]) kekule[i] = k;
            unpaired[i] = AtomsWithoutOneDouble(*model);
            doubles[i] = DoubleBonds(*model);
        }
    };
    std::vector<const Job*> ringJobs;
    for (const Job& job : jobs)
        if (job.rings) ringJobs.push_back(&job);
    const std::string script = PeerScript(ringJobs);
    std::vector<double> peer(ringJobs.size(), -1);
    std::vector<std::int64_t> peerDoubles(ringJobs.size(), 0);
    bench::Alternate(kRounds, ourRound,
                     [&] { bench::KeepBestPairs(bench::PeerPythonLine(script), peer, peerDoubles); });

    std::printf(
        "best of %d alternating rounds; building untimed; RDKit: Kekulize of the ring frameworks as aromatic "
        "carbons, rings found beforehand\n",
        kRounds);
    std::printf("%-34s %10s %10s %12s %10s %10s %10s %12s\n", "framework", "orders ms", "Kekule ms",
                "us per atom", "unpaired", "doubles", "RDKit ms", "RDKit doubles");
    for (std::size_t i = 0, r = 0; i < count; ++i) {
        const Job& job = jobs[i];
        std::string peerMs = "-", peerDid = "-";
        if (job.rings) {
            if (peer[r] >= 0) peerMs = std::to_string(peer[r] * 1e3).substr(0, 8);
            peerDid = peerDoubles[r] < 0 ? "gave up" : std::to_string(peerDoubles[r]);
            ++r;
        }
        std::printf("%-34s %10.2f %10.2f %12.3f %10d %10d %10s %12s%s%s\n", job.name.c_str(), orders[i] * 1e3,
                    kekule[i] * 1e3, (orders[i] + kekule[i]) * 1e6 / job.atoms, unpaired[i], doubles[i],
                    peerMs.c_str(), peerDid.c_str(), errors[i].empty() ? "" : "  ", errors[i].c_str());
    }
    DestroyParameterSet();
    return 0;
}
