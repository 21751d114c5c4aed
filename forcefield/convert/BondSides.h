// The bonds in no ring of a converted structure and the two sides of each bond, shared by the turning of
// branches and the settling of the angles at chain centres.
#pragma once

#include <cstddef>
#include <vector>

class vrtAtom;
class vrtBond;

// The bonds in no ring and the two sides of each, from one depth-first walk over the structure: a bond in
// no ring joins a parent of the walk's tree to a child, and the child's side is the child's subtree, a run
// of the walk's preorder.
struct BondSides {
    std::vector<std::size_t> order;       // atoms in preorder
    std::vector<std::size_t> first, past; // an atom's subtree: order[first .. past)
    std::vector<std::size_t> component, componentSize;
    std::vector<std::size_t> parent, depth;
    std::vector<std::ptrdiff_t> parentBond; // -1 at a root
    std::vector<std::size_t> child;         // the child end of a bond in no ring, else none
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    BondSides(const std::vector<vrtAtom*>& atoms, const std::vector<vrtBond*>& bonds);

    bool InSubtree(std::size_t top, std::size_t x) const {
        return first[x] >= first[top] && first[x] < past[top];
    }
};
