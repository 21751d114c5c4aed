// Bond orders from 3D, an agreement figure: rdkit-data's cdk2 molecules (3D, hydrogens) read as a file
// without bond orders gives them (every bond single, hydrogens and coordinates kept) through the model's read
// path, typed and perceived; a molecule agrees when every atom's sum of bond orders is the file's. Printed
// for all molecules and for the uncharged ones, with the molecules that differ (with -v, each differing atom
// with its sums, its bonds and the types). Open Babel, reading the same molecules as XYZ, gets 34 of 47 and
// 28 of 36 uncharged.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fileio/FilterReadWrite.h"
#include "forcefield/perception/PerceptionInstall.h"
#include "forcefield/typing/ModelAtomTyping.h"
#include "parameters/AtomTypeEntry.h"
#include "parameters/ParameterSet.h"
#include "tests/forcefield/ModelSamples.h"

using namespace samples;

namespace {

// The molecule's heavy-atom types, then each atom whose sum differs with its bonds: order and type code as
// read (from lengths) and after perception.
void PrintDiffering(int number, const ViewableModel& model, const std::vector<std::pair<int, int>>& read,
                    const std::vector<int>& ours, const std::vector<int>& file) {
    auto typeName = [&](std::size_t i) {
        const AtomTypeEntry* type = model.GetAtoms()[i]->GetAtomType();
        return type ? type->Name.c_str() : "(none)";
    };
    std::printf("%d:", number);
    for (std::size_t i = 0; i < ours.size(); ++i)
        if (model.GetAtoms()[i]->GetSymbol() != "H") std::printf(" %zu:%s", i + 1, typeName(i));
    std::printf("\n");
    for (std::size_t i = 0; i < ours.size(); ++i) {
        if (ours[i] == file[i]) continue;
        const Atom* atom = model.GetAtoms()[i];
        std::printf("%d: atom %zu %s sum %d, file %d, type %s\n", number, i + 1, atom->GetSymbol().c_str(),
                    ours[i], file[i], typeName(i));
        for (const Bond* bond : atom->GetBondList()) {
            const auto& [order, code] = read[static_cast<std::size_t>(bond->GetIndex())];
            std::printf("   bond %d-%d read %d/%d now %d/%d\n", bond->GetAtom1()->GetIndex() + 1,
                        bond->GetAtom2()->GetIndex() + 1, order, code, bond->GetStoredOrder(),
                        bond->GetBondType());
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    const bool verbose = argc > 1 && std::strcmp(argv[1], "-v") == 0;
    if (!std::filesystem::exists(samples::kCdk2)) {
        std::printf("rdkit-data's cdk2.sdf is not installed\n");
        return 0;
    }
    hv::gPeriodicTable->EnsureLoaded();
    InstallModelPerception();
    InstallModelAtomTyping();
    CqvParamters::Initialize(std::string(VERANTH_SOURCE_DIR) + "/data", true, nullptr);
    int agreed = 0, uncharged = 0, unchargedAgreed = 0, molecules = 0;
    std::string differing;
    for (const auto& molecule : samples::ReadSDFile(samples::kCdk2)) {
        ++molecules;
        ViewableModel model;
        ModelFileRecord record = RecordWithoutOrders(*molecule);
        if (BuildModelFromRecord(model, BuildingOptions(), record) != 0) {
            differing += " " + std::to_string(molecules) + "(unread)";
            continue;
        }
        std::vector<std::pair<int, int>> read;
        for (const Bond* bond : model.GetBonds())
            read.emplace_back(bond->GetStoredOrder(), bond->GetBondType());
        model.m_perceptionNeeded = true;
        model.PerceiveModel();
        const std::vector<int> ours = OrderSums(model), file = OrderSums(*molecule);
        const bool same = ours == file;
        if (verbose && !same) PrintDiffering(molecules, model, read, ours, file);
        agreed += same;
        if (!Charged(*molecule)) {
            ++uncharged;
            unchargedAgreed += same;
        }
        if (!same) differing += " " + std::to_string(molecules);
    }
    std::printf(
        "cdk2 read without bond orders, typed and perceived: %d of %d molecules, %d of %d uncharged, with "
        "the file's order sums on every atom\ndiffering:%s\n",
        agreed, molecules, unchargedAgreed, uncharged, differing.c_str());
    return 0;
}
