// A core-molecule import for tests of the readers above it: the molecule goes into the model as it is (the
// force-field tests' model builder), with no 3D building, so that a reader's grouping and naming can be
// tested apart from the structure builder. Installed for the scope's lifetime.
#pragma once

#include <memory>
#include <vector>

#include "chemcore/objects/mkMolecule.h"
#include "model/containers/ViewableModel.h"
#include "model/standins/ModelConvertor.h"
#include "tests/forcefield/ModelSamples.h"

namespace plainimport {

class Convertor : public ModelConvertor {
public:
    explicit Convertor(mkMolecule& molecule) : molecule_(molecule) {}
    std::string GetMoleculeName() const override { return molecule_.m_name; }
    void TransferToModel(ConnectionTable& model, std::int32_t) override {
        if (auto* viewable = dynamic_cast<ViewableModel*>(&model)) samples::AddMolecule(*viewable, molecule_);
    }

private:
    mkMolecule& molecule_;
};

class Bridge : public MoleculeImportBridge {
public:
    std::int32_t CountAtoms(const mkMolecule& molecule) const override {
        std::int32_t n = 0;
        for (int i = 0; i < molecule.GetNA(); ++i)
            n += molecule.GetAtom(i) ? 1 : 0;
        return n;
    }
    bool Has3DCoordinates(const mkMolecule&) const override { return true; }
    std::unique_ptr<ModelConvertor> MakeConvertor(mkMolecule& molecule, bool,
                                                  const MoleculeImportOptions&) override {
        return std::make_unique<Convertor>(molecule);
    }
};

// Installs the plain import for its lifetime and puts the previous state back.
class Scope {
public:
    Scope() : hadBridge_(MoleculeImportBridgeInstalled()), previous_(&GetMoleculeImportBridge()) {
        SetMoleculeImportBridge(&bridge_);
    }
    ~Scope() { SetMoleculeImportBridge(hadBridge_ ? previous_ : nullptr); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    Bridge bridge_;
    bool hadBridge_;
    MoleculeImportBridge* previous_;
};

} // namespace plainimport
