// The scope buffer that shows only the selection for a while.
#include "model/containers/ViewableModel.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/objects/Atom.h"
#include "model/objects/AtomSet.h"

// Each atom whose state changes has its own visibility setting saved before it is overwritten, and
// atoms already in the wanted state are left out of m_saved. The map holds plain pointers, so the
// atoms must outlive this buffer. A null model leaves the map empty and the destructor has nothing
// to undo.
SelectedAtomBuffer::SelectedAtomBuffer(ViewableModel* model, bool hideUnselected, bool showSelected) {
    if (!model) return;
    const std::vector<Atom*>& atoms = model->GetAtoms();
    if (hideUnselected) {
        for (Atom* atom : atoms) {
            // A null entry ends the pass instead of being skipped.
            if (!atom) break;
            if (model->IsAtomSelected(atom, true) || !model->IsObjectVisible(atom)) continue;
            ModelDisplayProperties& record = atom->GetDisplayProperties();
            m_saved.emplace(atom, record.visibility);
            record.visibility = ModelDisplayProperties::kHidden;
            record.NotifyOwner();
        }
    }
    if (showSelected) {
        for (Atom* atom : atoms) {
            if (!atom) break;
            if (!model->IsAtomSelected(atom, true) || model->IsObjectVisible(atom)) continue;
            ModelDisplayProperties& record = atom->GetDisplayProperties();
            m_saved.emplace(atom, record.visibility); // keeps an earlier saved value
            record.visibility = ModelDisplayProperties::kShown;
            record.NotifyOwner();
        }
    }
}

// Puts back the stored setting rather than a computed one, so an atom that followed its parent
// does so again.
SelectedAtomBuffer::~SelectedAtomBuffer() {
    for (auto& [atom, visibility] : m_saved) {
        ModelDisplayProperties& record = atom->GetDisplayProperties();
        record.visibility = visibility;
        record.NotifyOwner();
    }
    m_saved.clear();
}
