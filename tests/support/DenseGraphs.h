// Dense carbon skeletons of single bonds for the ring perception's tests and benchmark: complete graphs and
// k x k x m lattices, each atom bonded along x, y, z and, with diagonals, the body diagonal (valence 8
// inside).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"

namespace densegraphs {

struct Graph {
    std::string name;
    int atoms = 0;
    std::vector<std::pair<int, int>> bonds;
};

inline Graph Complete(int n) {
    Graph g{"complete graph K" + std::to_string(n), n, {}};
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            g.bonds.emplace_back(i, j);
    return g;
}

inline Graph Lattice(int k, int m, bool diagonals) {
    Graph g{"lattice " + std::to_string(k) + "x" + std::to_string(k) + "x" + std::to_string(m) +
                (diagonals ? " with diagonals" : ""),
            k * k * m,
            {}};
    auto at = [&](int x, int y, int z) { return (x * k + y) * m + z; };
    for (int x = 0; x < k; ++x)
        for (int y = 0; y < k; ++y)
            for (int z = 0; z < m; ++z) {
                if (x + 1 < k) g.bonds.emplace_back(at(x, y, z), at(x + 1, y, z));
                if (y + 1 < k) g.bonds.emplace_back(at(x, y, z), at(x, y + 1, z));
                if (z + 1 < m) g.bonds.emplace_back(at(x, y, z), at(x, y, z + 1));
                if (diagonals && x + 1 < k && y + 1 < k && z + 1 < m)
                    g.bonds.emplace_back(at(x, y, z), at(x + 1, y + 1, z + 1));
            }
    return g;
}

// n disjoint copies of a graph, as the fragments of one molecule.
inline Graph Copies(const Graph& g, int n) {
    Graph out{std::to_string(n) + " x " + g.name, 0, {}};
    for (int f = 0; f < n; ++f) {
        for (const auto& [a, b] : g.bonds)
            out.bonds.emplace_back(out.atoms + a, out.atoms + b);
        out.atoms += g.atoms;
    }
    return out;
}

inline void Build(const Graph& g, mkMolecule& mol) {
    mol.Clear();
    for (int i = 0; i < g.atoms; ++i)
        mol.AppendAtom(mkNewAtom(6, i, 0, 0));
    for (const auto& [a, b] : g.bonds)
        mol.AppendBond(mkNewBond(a, b, 1));
}

// Cyclomatic number of a connected graph.
inline int RingCount(const Graph& g) {
    return static_cast<int>(g.bonds.size()) - g.atoms + 1;
}

} // namespace densegraphs
