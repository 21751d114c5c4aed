#include "forcefield/perception/ModelPerceptionService.h"

#include <map>

#include "forcefield/perception/ModelListTable.h"
#include "forcefield/perception/VrtMKMolConverter.h"
#include "forcefield/perception/VrtPerception.h"
#include "forcefield/typing/VrtAppModelWrapper.h"
#include "model/containers/ConnectionTable.h"
#include "model/containers/ViewableModel.h"
#include "model/geometry/RingPerception.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"

namespace {

// Runs the step on a perception over the set's core molecule: through the model adapter when the set is a
// viewable model, else over its plain lists.
template <class Step>
void WithPerception(ModelObjectSet& set, Step step) {
    if (auto* model = dynamic_cast<ViewableModel*>(&set)) {
        VrtAppModelWrapper wrapper(*model);
        VrtMKMolConverter converter(&wrapper);
        VrtPerception perception(&converter);
        step(perception);
    } else {
        ModelListTable table(set);
        VrtMKMolConverter converter(&table);
        VrtPerception perception(&converter);
        step(perception);
    }
}

// Bonds to lone pairs and dummies lose their order; a zero-order bond between real atoms becomes single.
void PrepareNonRealBonds(ConnectionTable& model) {
    for (std::int32_t i = model.GetNumBonds(); i-- > 0;) {
        Bond* bond = model.GetBond(i);
        if (bond->HasNonRealAtom()) {
            if (bond->GetOrder() != 0) {
                bond->SetStoredOrder(0);
                bond->SetBondType(bond->HasLonePairAtom() ? kBondNotReal : kBondZeroOrder);
            }
        } else if (bond->GetBondType() == kBondZeroOrder) {
            bond->SetStoredOrder(1);
            bond->SetBondType(kBondSingle);
        }
    }
}

} // namespace

Atom* CorePerceptionBridge::Perceive(ConnectionTable& model, bool* changed) {
    std::map<const Bond*, std::int32_t> before;
    for (const Bond* bond : model.GetBonds()) before.emplace(bond, bond->GetStoredOrder());
    if (changed) *changed = false;
    if (!model.m_perceptionNeeded) return nullptr;

    model.m_perceptionNeeded = false;
    PerceiveRingAtoms(model);
    PrepareNonRealBonds(model);
    model.AssignBondOrders(false);
    KekulizeDelocalizedBonds(&model);
    model.ApplyFormalCharges();
    WithPerception(model, [](VrtPerception& perception) { perception.Perceive(); });

    if (changed)
        for (std::int32_t i = model.GetNumBonds(); i-- > 0 && !*changed;) {
            const Bond* bond = model.GetBond(i);
            const auto found = before.find(bond);
            if (found != before.end() && found->second != 0 && found->second != bond->GetStoredOrder())
                *changed = true;
        }
    return nullptr;
}

void CorePerceptionBridge::ApplyPerception(ModelObjectSet& set) {
    WithPerception(set, [](VrtPerception& perception) { perception.ApplyRingResults(); });
}

void CorePerceptionBridge::PerceiveForTyping(ModelObjectSet& set) {
    WithPerception(set, [](VrtPerception& perception) { perception.Run(); });
}

void CorePerceptionBridge::PerceiveTable(VrtConnectionTable& table, bool perceive) {
    VrtMKMolConverter converter(&table);
    VrtPerception perception(&converter);
    if (perceive)
        perception.Run();
    else
        perception.ApplyRingResults();
}

void InstallCorePerceptionBridge() {
    static CorePerceptionBridge bridge;
    SetModelPerceptionBridge(&bridge);
}
