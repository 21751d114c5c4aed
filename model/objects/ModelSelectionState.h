// Which model objects (atoms, bonds, groups, fragments) a model has selected, with the atom and bond counts
// and the first four selected atoms in the order they were picked. A separate value type, so that a view can
// take snapshots for undo and comparison.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

class Atom;
class Bond;
class ModelObject;
template <class T> class FilterTemplate;

class ModelSelectionState {
public:
    static constexpr std::size_t kMaxOrder = 4;

    ModelSelectionState() = default;
    ModelSelectionState(const ModelSelectionState&) = default;
    ModelSelectionState& operator=(const ModelSelectionState&) = default;

    virtual ~ModelSelectionState() = default;
    virtual std::set<ModelObject*>& GetObjectSet() { return objects; }
    // Empties `out`, then appends each selected object (in set order) that the predicate accepts (all with
    // none); with `deep` also the members of selected groups.
    virtual void CollectSelected(std::vector<ModelObject*>& out, const FilterTemplate<ModelObject>* predicate,
                                 bool deep) const;
    // Appends the object when it is not itself selected and the predicate accepts it, then does the same for
    // the members of a group that are not selected.
    virtual void CollectMembers(std::vector<ModelObject*>& out, ModelObject* object,
                                const FilterTemplate<ModelObject>* predicate) const;
    // Appends the selected atoms: deep, also the atoms inside selected groups; else only atoms selected
    // themselves, in set order.
    virtual void GetSelectedAtoms(std::vector<Atom*>& out, bool deep) const;
    virtual void GetSelectedBonds(std::vector<Bond*>& out, bool deep) const;
    // A quick comparison: sizes and counts first; two states without selected atoms count as equal.
    virtual bool DiffersFrom(const ModelSelectionState& other) const;

    // The kept count; with `recount` the number of atoms GetSelectedAtoms (deep) yields.
    std::int32_t GetNumAtomsSelected(bool recount) const;
    bool Contains(const ModelObject* object) const {
        return objects.count(const_cast<ModelObject*>(object)) != 0;
    }

    std::set<ModelObject*> objects; // ordered by address
    std::vector<Atom*> order;       // at most kMaxOrder atoms, in the order they were selected
    std::int32_t atomsSelected = 0;
    std::int32_t bondsSelected = 0;
};
