// What the converter's tests share: molecules from SMILES or from listed atoms and bonds, the start-up the
// converter needs (core, perception, typing, the data folder's tables, the model's bridge), and a view that
// counts the model's data-changed notifications.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chemcore/objects/mkMolecule.h"
#include "forcefield/convert/StructureConversionInstall.h"
#include "forcefield/perception/PerceptionInstall.h"
#include "forcefield/typing/ModelAtomTyping.h"
#include "formats/linear/SMILESToMolecule.h"
#include "hvutil/PeriodicTable.h"
#include "model/containers/ModelView.h"
#include "model/containers/ProcessSwitches.h"
#include "model/standins/ModelPerception.h"
#include "parameters/ParameterSet.h"
#include "tests/support/BuildFolders.h"

namespace converter_samples {

inline std::unique_ptr<mkMolecule> Smiles(const std::string& text) {
    return std::unique_ptr<mkMolecule>(SMILESToMolecule(text, 0, nullptr, nullptr, kmkErrDest_Throw));
}

struct CoreAtom {
    int element;
    Point3D position;
};
struct CoreBond {
    int a;
    int b;
    int order; // core order code
};
inline std::unique_ptr<mkMolecule> Core(const std::vector<CoreAtom>& atoms,
                                        const std::vector<CoreBond>& bonds) {
    auto molecule = std::make_unique<mkMolecule>();
    for (const CoreAtom& a : atoms)
        molecule->AppendAtom(mkNewAtom(a.element, a.position.x, a.position.y, a.position.z));
    for (const CoreBond& b : bonds)
        molecule->AppendBond(mkNewBond(b.a, b.b, b.order));
    return molecule;
}

class CountingView : public ModelView {
public:
    void NotifyDataChanged() override { ++changes; }
    int changes = 0;
};

class ConverterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        hv::gPeriodicTable->EnsureLoaded();
        InstallModelPerception();
        InstallModelAtomTyping();
        InstallStructureConversion();
        CqvParamters::Initialize(testsupport::DataFolder(), true, nullptr);
    }
    void TearDown() override {
        SetStructureConversionOptions({});
        SetModelAtomTyping(nullptr);
        SetModelPerceptionBridge(nullptr);
        SetOldTypeSetterHooks({});
        DestroyParameterSet();
        ResetProcessSwitches();
    }
};

} // namespace converter_samples
