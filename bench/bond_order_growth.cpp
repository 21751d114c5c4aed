// Growth of the model's bond orders from atom types and its Kekule pass on conjugated carbon frameworks that
// grow tenfold: polyenes of 400 to 400,000 carbons, annulenes (rings of 4k carbons, decided by the rule for
// such rings) of 400 to 40,000, linear polyacenes of 100, 1,000 and 10,000 rings,
// benzenoid sheets of 10 x 10, 14 x 14 and 20 x 20 hexagons and the fullerenes C60, C180, C540, C1620. Every
// carbon has the building table's alkene or benzene type and every bond is drawn single; building the model
// is untimed. Each line prints the time of each pass, the time of both per atom, and the atoms left without
// exactly one double bond (0 when the framework has a Kekule structure and the passes found it), with the
// error when the Kekule search stopped at its step limit (the backtracking search explodes on C1620). No
// peer: the chemistry core's own solver is measured beside RDKit by kekule_growth.
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "forcefield/params/ParameterSet.h"
#include "tests/model/ModelSetTestModel.h"
#include "tests/support/KekuleSamples.h"

namespace {

constexpr int kRounds = 3;

struct Job {
    std::string name;
    std::string type;
    int atoms;
    std::vector<std::pair<int, int>> bonds;
};

Job Polyene(int n) {
    Job job{"polyene " + std::to_string(n), "C Alkene", n, {}};
    for (int k = 0; k + 1 < n; ++k) job.bonds.emplace_back(k, k + 1);
    return job;
}

Job Annulene(int n) {
    Job job = Polyene(n);
    job.name = "annulene " + std::to_string(n);
    job.bonds.emplace_back(n - 1, 0);
    return job;
}

// Top row 0..r, bottom row r+1..2r+1, then the two outer atoms of each ring.
Job Polyacene(int rings) {
    Job job{"polyacene " + std::to_string(rings) + " rings", "C Benzene", 4 * rings + 2, {}};
    const int bottom = rings + 1;
    for (int k = 0; k <= rings; ++k) job.bonds.emplace_back(k, bottom + k);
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
    return {name + " (" + std::to_string(f.xyz.size()) + " atoms)", "C Benzene", static_cast<int>(f.xyz.size()),
            f.bonds};
}

void Build(TestTable& model, const Job& job, const AtomTypeEntry* type) {
    for (int k = 0; k < job.atoms; ++k) model.Add("C", k + 1)->SetAtomType(type);
    for (auto [a, b] : job.bonds) model.CreateBond(model.GetAtom(a), model.GetAtom(b));
}

int AtomsWithoutOneDouble(const TestTable& model) {
    int n = 0;
    for (const Atom* atom : model.GetAtoms()) {
        int doubles = 0;
        for (Bond* bond : atom->GetBondList()) doubles += bond->GetOrder() == 2 ? 1 : 0;
        n += doubles == 1 ? 0 : 1;
    }
    return n;
}

} // namespace

int main() {
    CqvParamters::Initialize(VERANTH_SOURCE_DIR "/data", true, nullptr);
    std::vector<Job> jobs;
    for (int n : {400, 4000, 40000, 400000}) jobs.push_back(Polyene(n));
    for (int n : {400, 4000, 40000}) jobs.push_back(Annulene(n));
    for (int n : {100, 1000, 10000}) jobs.push_back(Polyacene(n));
    for (int n : {10, 14, 20})
        jobs.push_back(FromFramework("sheet " + std::to_string(n) + "x" + std::to_string(n),
                                     kekulesample::BenzenoidSheet(n, n)));
    for (int level : {1, 2, 3, 4}) jobs.push_back(FromFramework("fullerene", kekulesample::Fullerene(level)));

    std::printf("%-34s %10s %10s %12s %10s\n", "framework", "orders ms", "Kekule ms", "us per atom", "unpaired");
    for (const Job& job : jobs) {
        const AtomTypeEntry* type = gBuildingAtomTypeTable->FindByName(job.type);
        std::unique_ptr<TestTable> model;
        std::string error;
        auto fresh = [&] {
            model = std::make_unique<TestTable>();
            Build(*model, job, type);
        };
        const double orders = bench::BestOf(kRounds, fresh, [&] { model->AssignBondOrders(false); });
        const double kekule = bench::BestOf(
            kRounds, [&] { fresh(); model->AssignBondOrders(false); },
            [&] {
                try {
                    KekulizeDelocalizedBonds(model.get());
                } catch (const std::runtime_error& e) {
                    error = e.what();
                }
            });
        const double best = orders + kekule;
        std::printf("%-34s %10.2f %10.2f %12.3f %10d%s%s\n", job.name.c_str(), orders * 1e3, kekule * 1e3,
                    best * 1e6 / job.atoms, AtomsWithoutOneDouble(*model), error.empty() ? "" : "  ", error.c_str());
    }
    DestroyParameterSet();
    return 0;
}
