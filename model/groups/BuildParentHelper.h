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

    const std::vector<Atom*>& GetSeenAtoms() const { return m_seen; }

private:
    ViewableModel* m_model;
    std::vector<Atom*> m_seen;
    std::set<Atom*> m_seenSet;
};
