#include "model/standins/ModelPerception.h"

namespace {
ModelPerceptionBridge gDefaultBridge;
ModelPerceptionBridge* gBridge = nullptr;
}  // namespace

ErrCode ModelPerceptionBridge::PerceiveModel(ConnectionTable&) { return 0; }

void ModelPerceptionBridge::ApplyPerception(ModelObjectSet&) {}

void ModelPerceptionBridge::PerceiveForTyping(ModelObjectSet&) {}

std::vector<const AtomTypeEntry*> ModelPerceptionBridge::TypeAtoms(ModelObjectSet&, bool) { return {}; }

void ModelPerceptionBridge::PerceiveTable(VrtConnectionTable&, bool) {}

void SetModelPerceptionBridge(ModelPerceptionBridge* bridge) { gBridge = bridge; }

ModelPerceptionBridge& GetModelPerceptionBridge() { return gBridge ? *gBridge : gDefaultBridge; }
