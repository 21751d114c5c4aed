// Walks, one at a time, every simple path of a given number of atoms through the bond graph of a molecule;
// each undirected path comes once, oriented from its lower-numbered end, in lexicographic order.
#pragma once

#include <vector>

class mkAdj;
class mkMolecule;

class mkPathEnum_Imp;

class mkPathEnumerator {
public:
    // Takes the molecule's connection table; a bad table throws mkErr2.
    explicit mkPathEnumerator(mkMolecule& molecule);
    virtual ~mkPathEnumerator();
    mkPathEnumerator(const mkPathEnumerator&) = delete;
    mkPathEnumerator& operator=(const mkPathEnumerator&) = delete;

    // Starts a walk over paths of n atoms.
    void First(int n);
    // True when a further path is available through GetPath.
    bool Next();
    const std::vector<int>& GetPath() const;

private:
    mkPathEnum_Imp* m_imp;
};
