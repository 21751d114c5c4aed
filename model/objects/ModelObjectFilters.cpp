// Predicates that ask the model.
#include "model/containers/ModelObjectSet.h"
#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "model/objects/ModelObject.h"

bool IsAtomSelectedF::Test(Atom* atom) const {
    return atom && m_model && m_model->IsAtomSelected(atom, m_flag != 0);
}

bool IsAtomVisibleF::Test(Atom* atom) const {
    return atom && m_model && m_model->IsObjectVisible(atom);
}

bool GetMkMolAtomF::Test(Atom* atom) const {
    if (!atom) return false;
    if (atom->IsLonePair()) {
        if (!m_includeLonePairs) return false;
    } else if (atom->IsDummy() && atom->GetPseudoAtomText().empty()) {
        // A dummy atom is written only when it names what a file's atom was (an R-group or list atom).
        return false;
    }
    // A hydrogen isotope (deuterium, tritium) is an atom of its own even where hydrogens are left to be
    // implied: a writer that dropped it would give plain hydrogen.
    if (atom->IsHydrogen() && !m_includeHydrogens && atom->GetSymbol() != "D" && atom->GetMassNumber() == 0)
        return false;
    if (m_visibleOnly && !(m_model && m_model->IsAtomVisible(atom))) return false;
    return true;
}
