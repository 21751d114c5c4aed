// Predicates that ask the model.
#include "model/Atom.h"
#include "model/ModelObject.h"
#include "model/ModelObjectSet.h"
#include "model/ViewableModel.h"

// Without an atom or a model the answer is false, so the model is not asked.
bool IsAtomSelectedF::Test(Atom* atom) const {
    return atom && m_model && m_model->IsAtomSelected(atom, m_flag != 0);
}

bool IsAtomVisibleF::Test(Atom* atom) const {
    return atom && m_model && m_model->IsObjectVisible(atom);
}

bool GetMkMolAtomF::Test(Atom* atom) const {
    if (!atom) return false;
    // Lone pairs are tested before dummies, so their own switch alone decides whether this step
    // lets them through.
    if (atom->IsLonePair()) {
        if (!m_includeLonePairs) return false;
    } else if (atom->IsDummy()) {
        return false;
    }
    if (atom->IsHydrogen() && !m_includeHydrogens) return false;
    // With m_visibleOnly set, a missing model rejects the atom.
    if (m_visibleOnly && !(m_model && m_model->IsAtomVisible(atom))) return false;
    return true;
}
