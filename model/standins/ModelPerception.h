// Perception of a model through the chemistry core (bond orders, delocalisation, atom types) and the older
// rule-based typer. Both live above the model and register this bridge at start-up; without one perception
// changes nothing and no atom types are assigned.
#pragma once

#include <vector>

#include "platform/ErrorCodes.h"

class ConnectionTable;
class ModelObjectSet;
class VrtConnectionTable;
struct AtomTypeEntry;

class ModelPerceptionBridge {
public:
    virtual ~ModelPerceptionBridge() = default;
    // Perception of the whole model and writing its results back; 0 or an error code.
    virtual ErrCode PerceiveModel(ConnectionTable& model);
    // Writes perception results back into the model.
    virtual void ApplyPerception(ModelObjectSet& set);
    // Bond orders, delocalisation and rings over the set, ahead of atom typing.
    virtual void PerceiveForTyping(ModelObjectSet& set);
    // One building atom type per atom of the set, in list order (entries may be null).
    virtual std::vector<const AtomTypeEntry*> TypeAtoms(ModelObjectSet& set, bool allChargesExplicit);
    // Ring marks of a free-standing table such as an environment pattern, written into its atoms; with
    // `perceive` also its bond orders and delocalisation.
    virtual void PerceiveTable(VrtConnectionTable& table, bool perceive);
};

// The caller keeps ownership; null restores the default.
void SetModelPerceptionBridge(ModelPerceptionBridge* bridge);
ModelPerceptionBridge& GetModelPerceptionBridge();
