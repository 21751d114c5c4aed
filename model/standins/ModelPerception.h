// Perception of a model through the chemistry core (bond orders, delocalisation, rings) and the older
// rule-based typer. Both live above the model and register this bridge at start-up; without one every
// perception that is asked for fails with std::logic_error naming what is missing.
#pragma once

#include <vector>

#include "platform/ErrorCodes.h"

class Atom;
class ConnectionTable;
class CqvTblAtomType;
class ModelObjectSet;
class VrtConnectionTable;
struct AtomTypeEntry;

class ModelPerceptionBridge {
public:
    virtual ~ModelPerceptionBridge() = default;
    // ConnectionTable::Perceive: when the model asks for it, bond orders from the atom types, a Kekule
    // structure of the delocalised bonds, formal charges and the core's perception written into the
    // model's bonds and atoms. `changed` (may be null) tells whether a bond that had an order got another;
    // answers null. Errors pass to the caller.
    virtual Atom* Perceive(ConnectionTable& model, bool* changed);
    // Writes the core's ring results (ring atoms, smallest ring sizes, junctions) into the set's atoms.
    virtual void ApplyPerception(ModelObjectSet& set);
    // Bond orders, delocalisation, charges and rings over the set, ahead of atom typing.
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

// The rule-based typing of a set's atoms as the force-field library installs it at start-up: one building
// atom type per atom of the set, in list order. The bridge's TypeAtoms answers through it; without one no
// atom types are assigned.
using ModelAtomTyping = std::vector<const AtomTypeEntry*> (*)(ModelObjectSet& set, bool allChargesExplicit);
// Null removes it.
void SetModelAtomTyping(ModelAtomTyping typing);
bool IsModelAtomTypingInstalled();

// The same typing against another atom-type table, such as a file format's translation table: one entry of
// that table per atom of the set, in list order (null where none fits). Installed with the model's typing;
// TypeAtomsWithTable throws std::logic_error naming it when it is not.
using ModelTableTyping = std::vector<const AtomTypeEntry*> (*)(ModelObjectSet& set, CqvTblAtomType& table);
// Null removes it.
void SetModelTableTyping(ModelTableTyping typing);
std::vector<const AtomTypeEntry*> TypeAtomsWithTable(ModelObjectSet& set, CqvTblAtomType& table);
