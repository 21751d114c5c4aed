/*
 * Grows sets of atoms by walking over bonds, and puts three or four atoms into bonded order. The
 * fills record an atom as soon as they find it, before walking its own bonds, so rings come to an
 * end. AddConnected seeds the set and hands it to AtomFloodWalker, which asks the set's AcceptBond
 * at each new atom; AddConnectedAll keeps its own stack and crosses every bond.
 */
#include "model/objects/AtomSet.h"

#include <algorithm>
#include <array>

#include "model/containers/ModelObjectSet.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"

AtomSet::~AtomSet() {
    m_members.clear();
}

bool AtomSet::AcceptBond(Bond*) const {
    return true;
}

bool AtomSet::Contains(const Atom* atom) const {
    return m_members.count(const_cast<Atom*>(atom)) != 0;
}

void AtomSet::SetMember(Atom* atom, bool member) {
    if (member)
        m_members.insert(atom);
    else
        m_members.erase(atom);
}

void AtomSet::AddConnected(Atom* atom) {
    if (!atom) return;
    // The walker inserts only the neighbours it reaches, so the start goes in first. A start that
    // is already a member is still walked from.
    m_members.insert(atom);
    AtomFloodWalker walker;
    walker.Push(atom);
    walker.Run(nullptr, this);
}

void AtomSet::AddConnectedAll(Atom* atom) {
    if (!atom) return;
    std::vector<Atom*> stack;
    stack.reserve(m_model ? static_cast<std::size_t>(std::max(0, m_model->GetNumAtoms())) : 16);
    m_members.insert(atom);
    stack.push_back(atom);
    while (!stack.empty()) {
        Atom* current = stack.back();
        stack.pop_back();
        for (Bond* bond : current->GetBondList()) {
            Atom* neighbour = bond->GetOtherAtom(current);
            if (neighbour && m_members.insert(neighbour).second) stack.push_back(neighbour);
        }
    }
}

void AtomFloodWalker::Push(Atom* atom) {
    if (!atom) return;
    m_frames.push_back(std::make_unique<Frame>(Frame{atom, static_cast<std::int16_t>(atom->GetNumBonds())}));
}

void AtomFloodWalker::Run(const FilterTemplate<Bond>* bondFilter, AtomSet* set) {
    while (!m_frames.empty()) {
        Frame& frame = *m_frames.back();
        if (frame.remaining <= 0) {
            m_frames.pop_back();
            continue;
        }
        // Counting down before the lookup turns the count into the bond index: three bonds are
        // visited as 2, 1, 0.
        --frame.remaining;
        Bond* bond = frame.atom->GetBond(frame.remaining);
        Atom* next = bond ? bond->GetOtherAtom(frame.atom) : nullptr;
        if (!next) continue;
        // With a set, AcceptBond decides and bondFilter is not consulted.
        if (set) {
            if (set->Contains(next) || !set->AcceptBond(bond)) continue;
            set->SetMember(next, true);
        } else {
            if (next->workMark != 0 || (bondFilter && !bondFilter->Test(bond))) continue;
            next->workMark = 1;
        }
        Push(next);
    }
}

void AtomFloodWalker::RunWithFunction(bool (*function)(Bond*), AtomSet* set) {
    BondFunctionF filter(function);
    Run(function ? &filter : nullptr, set);
}

void OrderAtomsAsChain(std::vector<Atom*>& atoms, const std::function<bool(Atom*, Atom*)>& joined) {
    auto j = [&joined](Atom* a, Atom* b) { return joined && joined(a, b); };
    if (atoms.size() == 3) {
        Atom* a1 = atoms[0];
        Atom* a2 = atoms[1];
        Atom* a3 = atoms[2];
        const bool j12 = j(a1, a2);
        if ((j12 && j(a2, a3)) || !j(a1, a3)) return;
        // Atoms 1 and 3 are joined here. If 1 and 2 are as well, atom 1 is the middle: 2, 1, 3.
        // Otherwise atom 3 moves next to atom 1: 1, 3, 2.
        if (j12)
            atoms = {a2, a1, a3};
        else
            atoms = {a1, a3, a2};
        return;
    }
    if (atoms.size() != 4) return;
    if (j(atoms[0], atoms[1]) && j(atoms[1], atoms[2]) && j(atoms[2], atoms[3])) return;
    // The first path through all four atoms, trying the orders of the original positions in sequence.
    std::array<int, 4> order = {0, 1, 2, 3};
    // Bonds 0-2, 2-1 and 1-3 match at the third order tried, 0 2 1 3. A star of one centre and
    // three ends has no such path and keeps its order.
    do {
        if (j(atoms[order[0]], atoms[order[1]]) && j(atoms[order[1]], atoms[order[2]]) &&
            j(atoms[order[2]], atoms[order[3]])) {
            const std::vector<Atom*> copy = atoms;
            for (int i = 0; i < 4; ++i)
                atoms[i] = copy[order[i]];
            return;
        }
    } while (std::next_permutation(order.begin(), order.end()));
}
