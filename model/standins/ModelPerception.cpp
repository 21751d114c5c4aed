#include "model/standins/ModelPerception.h"

namespace {
ModelPerceptionBridge gDefaultBridge;
ModelPerceptionBridge* gBridge = nullptr;
ModelAtomTyping gTyping = nullptr;
}  // namespace

ErrCode ModelPerceptionBridge::PerceiveModel(ConnectionTable&) { return 0; }

void ModelPerceptionBridge::ApplyPerception(ModelObjectSet&) {}

void ModelPerceptionBridge::PerceiveForTyping(ModelObjectSet&) {}

std::vector<const AtomTypeEntry*> ModelPerceptionBridge::TypeAtoms(ModelObjectSet& set, bool allChargesExplicit) {
    if (!gTyping) return {};
    return gTyping(set, allChargesExplicit);
}

void SetModelAtomTyping(ModelAtomTyping typing) { gTyping = typing; }

void SetModelPerceptionBridge(ModelPerceptionBridge* bridge) { gBridge = bridge; }

ModelPerceptionBridge& GetModelPerceptionBridge() { return gBridge ? *gBridge : gDefaultBridge; }
