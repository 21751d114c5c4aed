// The model's answer to an atom index column: atom labels ("C(12)") and bonds of a model's atom set, so that
// a table column shows the atoms it names. Also the start-up registration of the model-side services the
// table columns use.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ColumnLayouts.h"

class ModelObjectSet;

class ConnectionTableAtomLabels : public AtomIndexLabels {
public:
    explicit ConnectionTableAtomLabels(const ModelObjectSet& model) : m_model(model) {}

    std::int32_t GetAtomCount() const override;
    // The set's own label of the atom (the connection table gives "C(12)"); empty outside the set.
    std::string GetAtomLabel(std::int32_t index) const override;
    // False when either index lies outside the set.
    bool AtomsShareBond(std::int32_t a, std::int32_t b) const override;

private:
    const ModelObjectSet& m_model;
};

// Lets the word column check element symbols against the periodic table. Called once at start-up.
void RegisterModelColumnServices();
