/*
 * Holds the one hook table shared by the linear notations and works out which bonds of a molecule
 * lie in rings. LinearRingBonds prefers the result of the molecule's ring perception; when there
 * is none or it failed, it falls back on CycleBonds, which needs only atoms and bonds. The
 * fallback yields ring bonds but no ring list, so an empty list does not mean an acyclic molecule.
 */
#include "formats/linear/LinearCoreHooks.h"

#include <algorithm>

#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkRingInfo.h"

LinearCoreHooks& LinearGetCoreHooks() {
    // Built on the first call with its pointers null; callers get a mutable reference, so a hook
    // assigned through it is seen by later calls.
    static LinearCoreHooks hooks;
    return hooks;
}

namespace {

// Marks every bond that is no bridge: an iterative depth-first search with low links, so deep chains
// need no recursion.
void CycleBonds(const mkMolecule& molecule, mkSet& ringBonds) {
    const int na = molecule.GetNA();
    const int nb = molecule.GetNB();
    std::vector<std::vector<std::pair<int, int>>> adjacency(static_cast<std::size_t>(na));
    for (int b = 0; b < nb; ++b) {
        const mkBond* bond = molecule.GetBond(b);
        if (!bond || bond->m_iatm1 < 0 || bond->m_iatm2 < 0 || bond->m_iatm1 >= na || bond->m_iatm2 >= na ||
            bond->m_iatm1 == bond->m_iatm2)
            continue;
        adjacency[static_cast<std::size_t>(bond->m_iatm1)].push_back({bond->m_iatm2, b});
        adjacency[static_cast<std::size_t>(bond->m_iatm2)].push_back({bond->m_iatm1, b});
    }
    std::vector<int> order(static_cast<std::size_t>(na), -1), low(static_cast<std::size_t>(na), 0);
    struct Frame {
        int atom, viaBond;
        std::size_t next;
    };
    std::vector<Frame> stack;
    std::vector<char> bridge(static_cast<std::size_t>(nb), 0);
    int counter = 0;
    for (int start = 0; start < na; ++start) {
        if (order[static_cast<std::size_t>(start)] >= 0) continue;
        order[static_cast<std::size_t>(start)] = low[static_cast<std::size_t>(start)] = counter++;
        stack.push_back({start, -1, 0});
        while (!stack.empty()) {
            Frame& top = stack.back();
            const auto& edges = adjacency[static_cast<std::size_t>(top.atom)];
            if (top.next < edges.size()) {
                const auto [other, bond] = edges[top.next++];
                // Skips the bond by index, not by parent atom, so a second bond between the same
                // two atoms still counts as a way back and closes a cycle.
                if (bond == top.viaBond) continue;
                if (order[static_cast<std::size_t>(other)] < 0) {
                    order[static_cast<std::size_t>(other)] = low[static_cast<std::size_t>(other)] = counter++;
                    // The push may reallocate the stack and leave `top` dangling, so nothing reads
                    // `top` after it in this pass.
                    stack.push_back({other, bond, 0});
                } else {
                    low[static_cast<std::size_t>(top.atom)] = std::min(
                        low[static_cast<std::size_t>(top.atom)], order[static_cast<std::size_t>(other)]);
                }
            } else {
                const Frame done = top;
                stack.pop_back();
                if (!stack.empty()) {
                    const int parent = stack.back().atom;
                    low[static_cast<std::size_t>(parent)] = std::min(
                        low[static_cast<std::size_t>(parent)], low[static_cast<std::size_t>(done.atom)]);
                    // Nothing below the bond reaches the parent or earlier by another way. In a
                    // chain 0-1, low[1] = 1 exceeds order[0] = 0: a bridge. In a triangle 0-1-2,
                    // the bond 2-0 lowers low[2] and then low[1] to 0, so no bond is marked.
                    if (low[static_cast<std::size_t>(done.atom)] > order[static_cast<std::size_t>(parent)])
                        bridge[static_cast<std::size_t>(done.viaBond)] = 1;
                }
            }
        }
    }
    for (int b = 0; b < nb; ++b) {
        const mkBond* bond = molecule.GetBond(b);
        // Bonds left out of the adjacency were never walked and so carry no bridge mark; without
        // the same tests here they would pass as ring bonds.
        if (bond && !bridge[static_cast<std::size_t>(b)] && bond->m_iatm1 != bond->m_iatm2 &&
            bond->m_iatm1 >= 0 && bond->m_iatm2 >= 0 && bond->m_iatm1 < na && bond->m_iatm2 < na)
            ringBonds.SetMember(b);
    }
}

} // namespace

mkSet LinearRingBonds(mkMolecule& molecule, std::vector<LinearRing>* rings) {
    mkSet ringBonds(molecule.GetNB());
    // The molecule's own ring perception, once the core builds one.
    if (mkRingInfo* info = molecule.GetRingInfo(); info && !info->PerceptionFailed()) {
        if (rings) {
            rings->clear();
            const mkSet perceived = info->GetRingSet(kmkRingsPerceived);
            for (int r = perceived.Next(); r >= 0 && r < info->GetRingCount(); r = perceived.Next(r))
                rings->push_back({info->GetRingAtoms(r), info->GetRingBonds(r)});
        }
        ringBonds = info->m_ringBonds;
        ringBonds.Resize(molecule.GetNB());
        return ringBonds;
    }
    if (rings) rings->clear();
    ringBonds = mkSet(molecule.GetNB());
    CycleBonds(molecule, ringBonds);
    return ringBonds;
}
