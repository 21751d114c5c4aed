// Growth of label building: a label typed on one end atom of an alkane chain of n, 10n and 100n carbons (30
// to 3,000, as a label stands for at most 10,000 atoms; the chain built untimed, through its own label), and
// a long label built alone, of n, 10n and 100n carbons. Each line gives the best of a few rounds and the time
// per atom of the model afterwards; the cost per atom should stay level as the models grow. No peer builds
// typed labels.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "forcefield/library/SubstructureTable.h"
#include "forcefield/typing/LabelSubstructureFinder.h"
#include "forcefield/typing/ModelAtomTyping.h"
#include "model/building/BuildingOperations.h"
#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "parameters/ParameterSet.h"

namespace {

constexpr int kRounds = 3;

// "CH3(CH2)kCH3" with k spelled as nested multipliers of at most 1000.
std::string Alkane(int carbons) {
    const int inner = carbons - 2;
    if (inner <= 1000) return "CH3(CH2)" + std::to_string(inner) + "CH3";
    return "CH3((CH2)100)" + std::to_string(inner / 100) + "CH3";
}

// n, 10n and 100n carbons; VERANTH_BENCH_SMALL=1 stops at 10n.
std::vector<int> BenchSizes() {
    if (std::getenv("VERANTH_BENCH_SMALL")) return {30, 300};
    return {30, 300, 3000};
}

} // namespace

int main() {
    CqvParamters::Initialize(VERANTH_DATA_FOLDER, true, CreateVrtParameters);
    InstallModelAtomTyping();
    InstallLabelSubstructureFinder();
    std::printf("%-34s %10s %10s %12s\n", "job", "atoms", "ms", "us per atom");
    for (int carbons : BenchSizes()) {
        std::unique_ptr<ViewableModel> model;
        const double seconds = bench::BestOf(
            kRounds,
            [&] {
                model = std::make_unique<ViewableModel>();
                model->ApplyAtomLabel(Alkane(carbons), Point3D());
                model->ClearSelectionMarks();
                for (Atom* atom : model->GetAtoms())
                    if (atom->GetSymbol() == "C" && atom->CountHeavyNeighbours() == 1) {
                        atom->selectedMark = 1;
                        break;
                    }
            },
            [&] { model->ApplyAtomLabel("CH2OH", NoInsertionPoint()); });
        const int atoms = model->GetNumAtoms();
        std::printf("%-34s %10d %10.2f %12.3f\n",
                    ("CH2OH on a C" + std::to_string(carbons) + " chain").c_str(), atoms, seconds * 1e3,
                    seconds * 1e6 / atoms);
    }
    for (int carbons : BenchSizes()) {
        int atoms = 0;
        const double seconds = bench::BestOf(kRounds, [&] {
            ViewableModel model;
            model.ApplyAtomLabel(Alkane(carbons), Point3D());
            atoms = model.GetNumAtoms();
        });
        std::printf("%-34s %10d %10.2f %12.3f\n", ("C" + std::to_string(carbons) + " label alone").c_str(),
                    atoms, seconds * 1e3, seconds * 1e6 / atoms);
    }
    DestroyParameterSet();
    return 0;
}
