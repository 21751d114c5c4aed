// The atom-type definitions reader over arbitrary text: a document that loads saves to one that loads to the
// same environments and types, and its environments, sorted and indexed, type each other's atoms (every
// pattern read as a small molecule) within the matcher's budget.
#include <cstdint>
#include <map>
#include <sstream>
#include <string>

#include "forcefield/typing/VrtFFAtomTypeSetter.h"

namespace {

// One environment seen as a molecule.
class PatternAsModel : public VrtFFModel {
public:
    explicit PatternAsModel(VrtFFAtomTypeLCE& lce) : lce_(lce) {}
    int GetNumAtoms() const override { return lce_.GetNumAtoms(); }
    VrtAtom* GetAtom(int i) const override { return lce_.GetAtom(i); }
    VrtAtom* GetAtom(int i) override { return lce_.GetAtom(i); }
    int GetNumBonds() const override { return lce_.GetNumBonds(); }
    VrtBond* GetBond(int i) const override { return lce_.GetBond(i); }
    VrtBond* GetBond(int i) override { return lce_.GetBond(i); }
    void SetAtomType(const VrtFFAtomTyper*, VrtAtom* atom, VrtFFAtomType* type) override {
        types_[atom] = type;
    }
    VrtFFAtomType* GetAtomType(const VrtFFAtomTyper*, VrtAtom* atom) override { return types_[atom]; }
    void SetCharge(const VrtFFAtomTyper*, VrtAtom*, double) override {}
    double GetCharge(const VrtFFAtomTyper*, VrtAtom*) override { return 0.0; }

private:
    VrtFFAtomTypeLCE& lce_;
    std::map<const VrtAtom*, VrtFFAtomType*> types_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    VrtFFAtomTypeSetter typer(nullptr);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    if (!typer.LoadDefinitions(in, "(fuzz)")) {
        if (typer.GetNumLCEs() != 0 || typer.GetNumAtomTypes() != 0) __builtin_trap();
        return 0;
    }
    std::ostringstream saved;
    if (!typer.SaveDefinitions(saved)) __builtin_trap();
    VrtFFAtomTypeSetter again(nullptr);
    std::istringstream savedIn(saved.str());
    if (!again.LoadDefinitions(savedIn)) __builtin_trap();
    if (again.GetNumLCEs() != typer.GetNumLCEs()) __builtin_trap();
    for (int row = 1; row <= typer.GetNumAtomTypes(); ++row)
        if ((typer.GetAtomType(row) != nullptr) != (again.GetAtomType(row) != nullptr)) __builtin_trap();

    typer.SortLCEs();
    typer.BuildSymbolIndex();
    for (int i = 0; i < typer.GetNumLCEs() && i < 4; ++i) {
        PatternAsModel model(*typer.GetLCE(i));
        typer.TypeAtoms(model);
        for (int a = 0; a < model.GetNumAtoms(); ++a) {
            VrtFFAtomType* type = model.GetAtomType(nullptr, model.GetAtom(a));
            if (type && typer.GetAtomType(type->GetRow()) != type) __builtin_trap();
        }
    }
    return 0;
}
