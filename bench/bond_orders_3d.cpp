// Bond orders from 3D, an agreement figure: rdkit-data's cdk2 molecules (3D, hydrogens) read as a file without
// bond orders gives them (every bond single, hydrogens and coordinates kept) through the model's read path,
// typed and perceived; a molecule agrees when every atom's sum of bond orders is the file's. Printed for all
// molecules and for the uncharged ones, with the molecules that differ. Open Babel, reading the same
// molecules as XYZ, gets 34 of 47 and 28 of 36 uncharged.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "chemcore/mkCoreInstall.h"
#include "fileio/FilterReadWrite.h"
#include "forcefield/params/ParameterSet.h"
#include "forcefield/perception/PerceptionInstall.h"
#include "forcefield/typing/ModelAtomTyping.h"
#include "model/records/ModelFileRecord.h"
#include "tests/forcefield/ModelSamples.h"

namespace {

// The record a reader of a format without bond orders makes: symbols, positions, bonded pairs.
ModelFileRecord RecordWithoutOrders(const mkMolecule& molecule) {
    ModelFileRecord record;
    record.perceiveTypes = 1;
    record.atomCount = molecule.GetNA();
    for (int i = 0; i < molecule.GetNA(); ++i) {
        const mkAtom& atom = *molecule.GetAtom(i);
        record.symbols.push_back(hv::gPeriodicTable->GetSymbol(static_cast<std::uint32_t>(atom.m_type)));
        record.positions.push_back(atom.GetXYZ());
    }
    record.bondCount = molecule.GetNB();
    for (int j = 0; j < molecule.GetNB(); ++j) {
        record.bondAtoms1.push_back(molecule.GetBond(j)->m_iatm1);
        record.bondAtoms2.push_back(molecule.GetBond(j)->m_iatm2);
    }
    return record;
}

std::vector<int> FileOrderSums(const mkMolecule& molecule) {
    std::vector<int> sums(static_cast<std::size_t>(molecule.GetNA()), 0);
    for (int j = 0; j < molecule.GetNB(); ++j) {
        const mkBond& bond = *molecule.GetBond(j);
        sums[static_cast<std::size_t>(bond.m_iatm1)] += bond.m_order;
        sums[static_cast<std::size_t>(bond.m_iatm2)] += bond.m_order;
    }
    return sums;
}

std::vector<int> ModelOrderSums(const ViewableModel& model) {
    std::vector<int> sums(static_cast<std::size_t>(model.GetNumAtoms()), 0);
    for (const Bond* bond : model.GetBonds()) {
        const int order = bond->GetOrder();
        sums[static_cast<std::size_t>(bond->GetAtom1()->GetIndex())] += order;
        sums[static_cast<std::size_t>(bond->GetAtom2()->GetIndex())] += order;
    }
    return sums;
}

bool Charged(const mkMolecule& molecule) {
    for (int i = 0; i < molecule.GetNA(); ++i)
        if (molecule.GetAtom(i)->m_charge != 0) return true;
    return false;
}

} // namespace

int main() {
    if (!std::filesystem::exists(samples::kCdk2)) {
        std::printf("rdkit-data's cdk2.sdf is not installed\n");
        return 0;
    }
    hv::gPeriodicTable->EnsureLoaded();
    mkInstallCore();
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
        model.m_perceptionNeeded = true;
        model.PerceiveModel();
        const bool same = ModelOrderSums(model) == FileOrderSums(*molecule);
        agreed += same;
        if (!Charged(*molecule)) {
            ++uncharged;
            unchargedAgreed += same;
        }
        if (!same) differing += " " + std::to_string(molecules);
    }
    std::printf("cdk2 read without bond orders, typed and perceived: %d of %d molecules, %d of %d uncharged, with "
                "the file's order sums on every atom\ndiffering:%s\n",
                agreed, molecules, unchargedAgreed, uncharged, differing.c_str());
    return 0;
}
