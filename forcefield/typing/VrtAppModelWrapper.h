// The control's model as a force-field model: atoms and bonds come straight from the model's lists, and the
// types and charges a typer assigns are kept in the model's own per-atom property columns ("Atom Type" and
// "Charge", with the typer's name as their source), so that they outlive the wrapper and are saved and shown
// with the model. Built on the stack for one typing or perception pass; it owns nothing.
#pragma once

#include <string>

#include "forcefield/interfaces/VrtFFModel.h"

class Atom;
class ViewableModel;

class VrtAppModelWrapper final : public VrtFFModel {
public:
    static constexpr const char* kAtomTypeProperty = "Atom Type";
    static constexpr const char* kChargeProperty = "Charge";

    explicit VrtAppModelWrapper(ViewableModel& model) : model_(model) {}
    VrtAppModelWrapper(const VrtAppModelWrapper&) = delete;
    VrtAppModelWrapper& operator=(const VrtAppModelWrapper&) = delete;

    int GetNumAtoms() const override;
    VrtAtom* GetAtom(int i) const override;
    VrtAtom* GetAtom(int i) override;
    int GetNumBonds() const override;
    VrtBond* GetBond(int i) const override;
    VrtBond* GetBond(int i) override;

    // Stores the type's name (an empty text for no type) as the atom's value in the typer's text column.
    void SetAtomType(const VrtFFAtomTyper* typer, VrtAtom* atom, VrtFFAtomType* type) override;
    // The typer's type for the stored text: by number when the text is a whole decimal integer, else by
    // name; null when nothing is stored.
    VrtFFAtomType* GetAtomType(const VrtFFAtomTyper* typer, VrtAtom* atom) override;
    void SetCharge(const VrtFFAtomTyper* typer, VrtAtom* atom, double charge) override;
    double GetCharge(const VrtFFAtomTyper* typer, VrtAtom* atom) override;
    // 0.0 with `missing` set when the typer stored no charge for the atom.
    double GetCharge(const VrtFFAtomTyper* typer, VrtAtom* atom, bool& missing);

private:
    ViewableModel& model_;
};
