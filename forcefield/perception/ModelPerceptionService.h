// The model's perception through the chemistry core: the perception bridge that the force-field library
// installs for the model. Perceive is ConnectionTable::Perceive; typing runs the whole core perception
// first, the XML model reader only its ring results.
#pragma once

#include "model/standins/ModelPerception.h"

class CorePerceptionBridge : public ModelPerceptionBridge {
public:
    Atom* Perceive(ConnectionTable& model, bool* changed) override;
    void ApplyPerception(ModelObjectSet& set) override;
    void PerceiveForTyping(ModelObjectSet& set) override;
    void PerceiveTable(VrtConnectionTable& table, bool perceive) override;
};

// Registers the bridge with the model.
void InstallCorePerceptionBridge();
