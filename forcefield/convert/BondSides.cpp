/*
 * Walks each connected part of the structure depth first with an explicit stack, numbering atoms
 * in preorder so that a subtree is one unbroken run. Low marks passed up to each parent then tell
 * ring bonds from the rest. Each atom must stand at the place its index names, since neighbours
 * are found by index.
 */
#include "forcefield/convert/BondSides.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "forcefield/convert/ConverterAtom.h"

BondSides::BondSides(const std::vector<vrtAtom*>& atoms, const std::vector<vrtBond*>& bonds) {
    const std::size_t n = atoms.size();
    std::unordered_map<const vrtBond*, std::size_t> bondAt;
    for (std::size_t j = 0; j < bonds.size(); ++j)
        bondAt.emplace(bonds[j], j);
    first.assign(n, kNone);
    past.assign(n, 0);
    component.assign(n, 0);
    parent.assign(n, kNone);
    depth.assign(n, 0);
    parentBond.assign(n, -1);
    child.assign(bonds.size(), kNone);
    std::vector<std::size_t> low(n, 0);
    std::vector<std::pair<std::size_t, std::size_t>> stack; // atom, next bond of its list
    // A null atom or an index outside the list gives kNone, and the walk skips that bond.
    const auto indexOf = [n](const vrtAtom* atom) {
        return atom && static_cast<std::size_t>(atom->index) < n ? static_cast<std::size_t>(atom->index)
                                                                 : kNone;
    };
    for (std::size_t root = 0; root < n; ++root) {
        if (first[root] != kNone) continue;
        const std::size_t id = componentSize.size(), start = order.size();
        const auto enter = [&](std::size_t v) {
            first[v] = low[v] = order.size();
            component[v] = id;
            order.push_back(v);
            stack.emplace_back(v, 0);
        };
        enter(root);
        while (!stack.empty()) {
            auto& [v, next] = stack.back();
            const std::vector<vrtBond*>& around = atoms[v]->bonds;
            if (next < around.size()) {
                const vrtBond* bond = around[next++];
                const auto found = bondAt.find(bond);
                const std::size_t w = indexOf(bond->Other(atoms[v]));
                if (found == bondAt.end() || w == kNone) continue;
                // Compares bonds, not atoms, so a second listed bond to the parent would still
                // close a ring.
                if (static_cast<std::ptrdiff_t>(found->second) == parentBond[v]) continue;
                if (first[w] == kNone) {
                    parent[w] = v;
                    depth[w] = depth[v] + 1;
                    parentBond[w] = static_cast<std::ptrdiff_t>(found->second);
                    enter(w); // invalidates v and next
                } else {
                    low[v] = std::min(low[v], first[w]);
                }
                continue;
            }
            // Copied because the pop destroys the entry v refers to.
            const std::size_t done = v;
            stack.pop_back();
            past[done] = order.size();
            if (parent[done] == kNone) continue;
            low[parent[done]] = std::min(low[parent[done]], low[done]);
            // No bond from the child's subtree reaches the parent or above: with triangle 0-1-2
            // entered in that order and 3 hanging on 2, low[3] = 3 exceeds first[2] = 2, while
            // low[2] = 0 leaves 1-2 unmarked.
            if (low[done] > first[parent[done]]) child[static_cast<std::size_t>(parentBond[done])] = done;
        }
        componentSize.push_back(order.size() - start);
    }
}
