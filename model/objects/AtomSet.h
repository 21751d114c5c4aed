// Ordered sets of atoms bound to a model with flood fills over bonds; the flood-fill walker (over a set
// or over the atoms' work marks); the scope buffer that shows only the selection for a while; and the
// reordering of three or four selected atoms into a bonded chain.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "model/objects/ModelObject.h"

class Atom;
class Bond;
class ModelObjectSet;
class ViewableModel;

class AtomSet {
public:
    using Members = std::set<Atom*>;

    explicit AtomSet(ModelObjectSet* model) : m_model(model) {}
    AtomSet(const AtomSet&) = default;
    AtomSet& operator=(const AtomSet&) = default;
    virtual ~AtomSet();

    // Whether the fills may cross the bond; true here.
    virtual bool AcceptBond(Bond* bond) const;
    virtual bool SecondQuery() const { return true; }

    bool Contains(const Atom* atom) const;
    void SetMember(Atom* atom, bool member);
    // The atom and everything reachable from it over accepted bonds, not passing through atoms already in
    // the set.
    void AddConnected(Atom* atom);
    // Depth-first fill over every bond (AcceptBond not consulted).
    void AddConnectedAll(Atom* atom);

    ModelObjectSet* GetModel() const { return m_model; }
    const Members& GetMembers() const { return m_members; }
    Members& GetMembers() { return m_members; }
    std::size_t Size() const { return m_members.size(); }
    bool IsEmpty() const { return m_members.empty(); }
    void Clear() { m_members.clear(); }

private:
    ModelObjectSet* m_model;
    Members m_members;
};

// Depth-first walk over bonds, from the last bond of each atom to the first. With a set, membership is
// the visited test; without one, the atoms' work marks are. The caller marks or inserts the start atom.
class AtomFloodWalker {
public:
    void Push(Atom* atom);
    void Run(const FilterTemplate<Bond>* bondFilter, AtomSet* set);
    // A null function means no bond filter.
    void RunWithFunction(bool (*function)(Bond*), AtomSet* set);

private:
    struct Frame {
        Atom* atom;
        std::int16_t remaining;
    };
    std::deque<std::unique_ptr<Frame>> m_frames;
};

// While it lives, optionally hides the unselected visible atoms and shows the selected hidden ones;
// restores every visibility it changed when destroyed.
class SelectedAtomBuffer {
public:
    SelectedAtomBuffer(ViewableModel* model, bool hideUnselected, bool showSelected);
    SelectedAtomBuffer(const SelectedAtomBuffer&) = delete;
    SelectedAtomBuffer& operator=(const SelectedAtomBuffer&) = delete;
    virtual ~SelectedAtomBuffer();

    const std::map<Atom*, std::uint8_t>& GetSaved() const { return m_saved; }

private:
    std::map<Atom*, std::uint8_t> m_saved;
};

// Reorders three or four atoms (selection order) into a bonded chain where the joined pairs allow it;
// other lengths are left alone. `joined` tells whether a selected bond joins two atoms. The viewable
// model's OrderSelectedAtomsAsChain runs this over its selection list.
void OrderAtomsAsChain(std::vector<Atom*>& atoms, const std::function<bool(Atom*, Atom*)>& joined);
