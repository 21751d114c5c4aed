/*
 * Routes perception and atom typing to code registered at run time through three file-level
 * pointers: the bridge, the model typing and the table typing. While no bridge is set a default
 * one answers, and its perception methods throw. The default TypeAtoms goes through the typing
 * pointer, so typing can work without a registered bridge.
 */
#include "model/standins/ModelPerception.h"

#include <stdexcept>

#include "model/containers/ConnectionTable.h"

namespace {
ModelPerceptionBridge gDefaultBridge;
ModelPerceptionBridge* gBridge = nullptr;
ModelAtomTyping gTyping = nullptr;
ModelTableTyping gTableTyping = nullptr;

[[noreturn]] void FailNotInstalled() {
    throw std::logic_error("the model's perception through the chemistry core is not installed");
}
} // namespace

Atom* ModelPerceptionBridge::Perceive(ConnectionTable& model, bool* changed) {
    if (changed) *changed = false;
    // A model that needs no perception gets through even with the default bridge; one with the
    // flag set reaches the throw.
    if (!model.m_perceptionNeeded) return nullptr;
    FailNotInstalled();
}

void ModelPerceptionBridge::ApplyPerception(ModelObjectSet&) {
    FailNotInstalled();
}

void ModelPerceptionBridge::PerceiveForTyping(ModelObjectSet&) {
    FailNotInstalled();
}

std::vector<const AtomTypeEntry*> ModelPerceptionBridge::TypeAtoms(ModelObjectSet& set,
                                                                   bool allChargesExplicit) {
    // Without a typing the result is empty, not one null per atom, so callers must check its size
    // before indexing by atom.
    if (!gTyping) return {};
    return gTyping(set, allChargesExplicit);
}

void SetModelAtomTyping(ModelAtomTyping typing) {
    gTyping = typing;
}

bool IsModelAtomTypingInstalled() {
    return gTyping != nullptr;
}

void ModelPerceptionBridge::PerceiveTable(VrtConnectionTable&, bool) {
    FailNotInstalled();
}

void SetModelPerceptionBridge(ModelPerceptionBridge* bridge) {
    gBridge = bridge;
}

ModelPerceptionBridge& GetModelPerceptionBridge() {
    return gBridge ? *gBridge : gDefaultBridge;
}

void SetModelTableTyping(ModelTableTyping typing) {
    gTableTyping = typing;
}

std::vector<const AtomTypeEntry*> TypeAtomsWithTable(ModelObjectSet& set, CqvTblAtomType& table) {
    if (!gTableTyping)
        throw std::logic_error(
            "the typing of atoms against a file format's atom-type table is not installed");
    return gTableTyping(set, table);
}
