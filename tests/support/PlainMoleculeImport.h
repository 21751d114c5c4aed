// A core-molecule import for tests of the readers above it: the molecule's atoms (element, position, formal
// charge) and bonds (order) go into the model as they are, with no 3D building, so that a reader's grouping
// and naming can be tested without the structure builder. Installed for the scope's lifetime.
#pragma once

#include <memory>
#include <vector>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "hvutil/PeriodicTable.h"
#include "model/containers/ConnectionTable.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/standins/ModelConvertor.h"

namespace plainimport {

class Convertor : public ModelConvertor {
public:
    explicit Convertor(mkMolecule& molecule) : molecule_(molecule) {}
    std::string GetMoleculeName() const override { return molecule_.m_name; }
    void TransferToModel(ConnectionTable& model, std::int32_t) override {
        hv::gPeriodicTable->EnsureLoaded();
        std::vector<Atom*> atoms(static_cast<std::size_t>(molecule_.GetNA()), nullptr);
        for (int i = 0; i < molecule_.GetNA(); ++i) {
            const mkAtom* core = molecule_.GetAtom(i);
            if (!core) continue;
            Atom* atom = model.CreateAtom();
            atom->SetSymbol(hv::gPeriodicTable->GetSymbol(static_cast<std::uint32_t>(core->m_type)));
            atom->SetXYZ(core->GetXYZ());
            atom->SetFormalCharge(core->m_charge);
            atom->SetSerialNumber(model.GetNumAtoms());
            atoms[static_cast<std::size_t>(i)] = atom;
        }
        for (int j = 0; j < molecule_.GetNB(); ++j) {
            const mkBond* core = molecule_.GetBond(j);
            if (!core || core->m_iatm1 < 0 || core->m_iatm2 < 0) continue;
            Atom* u = atoms[static_cast<std::size_t>(core->m_iatm1)];
            Atom* v = atoms[static_cast<std::size_t>(core->m_iatm2)];
            if (!u || !v) continue;
            if (Bond* bond = model.CreateBond(u, v)) bond->SetOrderAndType(core->m_order, false, false);
        }
        model.RebuildFreeSerialNumbers();
        if (ModelGroupHierarchy* hierarchy = model.GetGroupHierarchy()) hierarchy->MarkFragmentsDirty();
    }

private:
    mkMolecule& molecule_;
};

class Bridge : public MoleculeImportBridge {
public:
    std::int32_t CountAtoms(const mkMolecule& molecule) const override {
        std::int32_t n = 0;
        for (int i = 0; i < molecule.GetNA(); ++i) n += molecule.GetAtom(i) ? 1 : 0;
        return n;
    }
    bool Has3DCoordinates(const mkMolecule&) const override { return true; }
    std::unique_ptr<ModelConvertor> MakeConvertor(mkMolecule& molecule, bool) override {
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
