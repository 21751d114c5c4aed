#include "forcefield/typing/ModelAtomTyping.h"

#include <stdexcept>

#include "forcefield/params/ParameterSet.h"
#include "forcefield/typing/VrtOldAtomTypeSetter.h"
#include "model/containers/ModelObjectSet.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/standins/ModelPerception.h"

namespace {

// The set's atoms and bonds as a connection table, for the length of one typing call.
class ModelSetTable final : public VrtConnectionTable {
public:
    explicit ModelSetTable(ModelObjectSet& set) : set_(set) {}
    int GetNumAtoms() const override { return set_.GetNumAtoms(); }
    VrtAtom* GetAtom(int i) const override { return set_.GetAtoms()[static_cast<std::size_t>(i)]; }
    VrtAtom* GetAtom(int i) override { return set_.GetAtoms()[static_cast<std::size_t>(i)]; }
    int GetNumBonds() const override { return set_.GetNumBonds(); }
    VrtBond* GetBond(int i) const override { return set_.GetBonds()[static_cast<std::size_t>(i)]; }
    VrtBond* GetBond(int i) override { return set_.GetBonds()[static_cast<std::size_t>(i)]; }

private:
    ModelObjectSet& set_;
};

} // namespace

std::vector<const AtomTypeEntry*> TypeModelAtoms(ModelObjectSet& set, bool allChargesExplicit) {
    if (!gBuildingAtomTypeTable) return {};
    try {
        VrtOldAtomTypeSetter* typer = gBuildingAtomTypeTable->GetOldTypeSetter();
        ModelSetTable table(set);
        std::vector<const AtomTypeEntry*> types = typer->TypeAtoms(table, allChargesExplicit, false);
        if (typer->Failed()) ReportTableFailure(std::runtime_error(typer->GetFailure()));
        return types;
    } catch (const std::exception& failure) {
        ReportTableFailure(failure);
        return {};
    }
}

void InstallModelAtomTyping() {
    InstallOldTypeSetter();
    SetModelAtomTyping(TypeModelAtoms);
}
