// Small builders of core molecules for the tests.
#pragma once

#include <initializer_list>
#include <vector>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkSet.h"

struct TestBond {
    int a, b, order;
};

// Atoms of the given elements at (i, 0, 0) and the given bonds; element -1 leaves an empty slot.
inline void BuildMolecule(mkMolecule& mol, std::initializer_list<int> elements,
                          std::initializer_list<TestBond> bonds) {
    mol.Clear();
    int i = 0;
    for (int z : elements) {
        mol.AppendAtom(z < 0 ? nullptr : mkNewAtom(z, static_cast<double>(i), 0.0, 0.0));
        ++i;
    }
    for (const TestBond& b : bonds)
        mol.AppendBond(b.order < 0 ? nullptr : mkNewBond(b.a, b.b, b.order));
}

// A set of the given size holding the members.
inline mkSet SetOf(std::initializer_list<int> members, int size = 8) {
    mkSet set(size);
    for (int m : members)
        set.SetMember(m);
    return set;
}

inline std::vector<int> SetMembers(const mkSet& set) {
    std::vector<int> members;
    for (int i = set.Next(-1); i >= 0; i = set.Next(i))
        members.push_back(i);
    return members;
}
