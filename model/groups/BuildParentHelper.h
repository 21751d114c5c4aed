// Files atoms that a command builds onto existing atoms into the group of those atoms.
#pragma once

#include <set>
#include <vector>

#include "model/objects/ModelObject.h"

class Atom;
class ViewableModel;

// Places atoms that a command creates next to existing atoms into the group of those atoms: registered as
// an observer of the model while it lives, it notes every atom added; AssignParents then moves them into
// the one group their old neighbours share (nothing moves with none or several).
class BuildParentHelper : public ModelObjectCallback {
public:
    explicit BuildParentHelper(ViewableModel* model);
    BuildParentHelper(const BuildParentHelper&) = delete;
    BuildParentHelper& operator=(const BuildParentHelper&) = delete;
    void OnObjectAdded(ModelObject* object) override;
    ~BuildParentHelper() override;
    virtual void AssignParents();

    // The atoms added since construction, each once, in the order in which they were first added.
    const std::vector<Atom*>& GetSeenAtoms() const;

private:
    // Drops repeated additions (keeping each atom's first) and sorts the lookup copy; a reader adds many
    // atoms, so no tree node is made per atom.
    void Settle() const;

    ViewableModel* m_model;
    mutable std::vector<Atom*> m_seen;
    mutable std::vector<Atom*> m_sorted; // m_seen in address order, for lookups
    mutable bool m_settled = true;
};
