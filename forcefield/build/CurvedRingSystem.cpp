// A fused system of flat ring atoms that cannot lie in one plane (a fullerene cage, a bowl of five- and
// six-rings): the sides of its two-angle placements come from one orientation of its rings, so that every
// atom bends the same way out of the surface. Drawn flat or without coordinates, the sides the z-matrix gave
// such a system are those of a drawing, and no closure of them can make a closed cage.
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "forcefield/build/RingBlockOpter.h"
#include "forcefield/build/vrtZMatrix.h"
#include "forcefield/convert/ConverterAtom.h"

namespace {

// The faces are the chordless rings up to this size.
constexpr std::size_t kLargestFace = 7;

using Ring = std::vector<vrtAtom*>;

bool Bonded(const RingBlockOpter& block, const vrtAtom* a, const vrtAtom* b) {
    return block.FindBond(a, b) != nullptr;
}

// Turns the rings so that two rings sharing a bond run along it in opposite directions; false when they
// cannot (a bond in more than two rings, or a surface that cannot be oriented).
bool OrientRings(std::vector<Ring>& rings) {
    using Edge = std::pair<const vrtAtom*, const vrtAtom*>;
    std::map<Edge, std::vector<std::size_t>> sharing;
    for (std::size_t r = 0; r < rings.size(); ++r)
        for (std::size_t i = 0; i < rings[r].size(); ++i) {
            const vrtAtom* a = rings[r][i];
            const vrtAtom* b = rings[r][(i + 1) % rings[r].size()];
            auto& list = sharing[a < b ? Edge{a, b} : Edge{b, a}];
            list.push_back(r);
            if (list.size() > 2) return false;
        }
    // Whether ring r runs from a to b.
    const auto runs = [&rings](std::size_t r, const vrtAtom* a, const vrtAtom* b) {
        const Ring& ring = rings[r];
        for (std::size_t i = 0; i < ring.size(); ++i)
            if (ring[i] == a) return ring[(i + 1) % ring.size()] == b;
        return false;
    };
    std::vector<int> state(rings.size(), 0); // 0 not reached, 1 kept, 2 to be reversed
    for (std::size_t seed = 0; seed < rings.size(); ++seed) {
        if (state[seed]) continue;
        state[seed] = 1;
        std::vector<std::size_t> queue{seed};
        while (!queue.empty()) {
            const std::size_t r = queue.back();
            queue.pop_back();
            const Ring& ring = rings[r];
            for (std::size_t i = 0; i < ring.size(); ++i) {
                const vrtAtom* a = ring[i];
                const vrtAtom* b = ring[(i + 1) % ring.size()];
                const bool forward = (state[r] == 1) == runs(r, a, b);
                for (std::size_t other : sharing[a < b ? Edge{a, b} : Edge{b, a}]) {
                    if (other == r) continue;
                    // The other ring must run b to a once turned.
                    const bool otherForward = runs(other, a, b);
                    const int wanted = otherForward == forward ? 2 : 1;
                    if (state[other] == 0) {
                        state[other] = wanted;
                        queue.push_back(other);
                    } else if (state[other] != wanted) {
                        return false;
                    }
                }
            }
        }
    }
    for (std::size_t r = 0; r < rings.size(); ++r)
        if (state[r] == 2) std::reverse(rings[r].begin(), rings[r].end());
    return true;
}

} // namespace

std::vector<std::vector<vrtAtom*>> RingBlockOpter::ChordlessRings(std::size_t largest) const {
    const RingBlockOpter& block = *this;
    std::map<const vrtAtom*, std::size_t> place;
    for (std::size_t i = 0; i < block.atoms.size(); ++i)
        place.emplace(block.atoms[i], i);
    std::vector<std::vector<vrtAtom*>> rings;
    std::vector<vrtAtom*> path;
    // Paths from `start` through atoms listed after it; a ring is kept once, in the direction whose second
    // atom is listed before its last.
    const auto extend = [&](auto& self, vrtAtom* start) -> void {
        vrtAtom* tip = path.back();
        for (vrtBond* bond : tip->bonds) {
            vrtAtom* next = bond->Other(tip);
            if (next == start && path.size() >= 3) {
                if (place.at(path[1]) > place.at(path.back())) continue;
                bool chordless = true;
                for (std::size_t i = 0; i < path.size() && chordless; ++i)
                    for (std::size_t j = i + 2; j < path.size() && chordless; ++j)
                        if (!(i == 0 && j + 1 == path.size()) && Bonded(block, path[i], path[j]))
                            chordless = false;
                if (chordless) rings.push_back(path);
                continue;
            }
            if (place.at(next) <= place.at(start) || path.size() >= largest) continue;
            if (std::find(path.begin(), path.end(), next) != path.end()) continue;
            path.push_back(next);
            self(self, start);
            path.pop_back();
        }
    };
    for (vrtAtom* start : block.atoms) {
        path.assign(1, start);
        extend(extend, start);
    }
    return rings;
}

bool RingBlockOpter::IsFlatAtomSystem() const {
    if (atoms.size() < 6) return false;
    for (const vrtAtom* atom : atoms)
        if (atom->ringState <= 0 || !atom->HasPlanarGeometry()) return false;
    return true;
}

bool RingBlockOpter::OrientCurvedSides() {
    std::vector<Ring> rings = ChordlessRings(kLargestFace);
    if (rings.empty() || !OrientRings(rings)) return false;
    for (vrtAtom* x : atoms) {
        if (x->dihedralKind != 1 && x->dihedralKind != -1) continue;
        auto* d = static_cast<vrtAtom*>(x->distanceAtom);
        auto* a = static_cast<vrtAtom*>(x->angleAtom);
        auto* t = static_cast<vrtAtom*>(x->dihedralAtom);
        if (!d || !a || !t || d->bonds.size() != 3) continue;
        // The order of D's three neighbours round D that the oriented rings give: a ring running
        // p -> D -> n puts n, then p, next to each other in that order; the third neighbour follows.
        vrtAtom* turn[3] = {nullptr, nullptr, nullptr};
        for (const Ring& ring : rings) {
            const auto at = std::find(ring.begin(), ring.end(), d);
            if (at == ring.end()) continue;
            const std::size_t i = static_cast<std::size_t>(at - ring.begin());
            turn[0] = ring[(i + 1) % ring.size()];
            turn[1] = ring[(i + ring.size() - 1) % ring.size()];
            break;
        }
        if (!turn[0]) continue;
        for (vrtBond* bond : d->bonds)
            if (vrtAtom* other = bond->Other(d); other != turn[0] && other != turn[1]) turn[2] = other;
        const auto where = [&turn](const vrtAtom* atom) {
            for (int k = 0; k < 3; ++k)
                if (turn[k] == atom) return k;
            return -1;
        };
        const int pa = where(a), pt = where(t), px = where(x);
        if (pa < 0 || pt < 0 || px < 0 || pa == pt || pt == px || pa == px) continue;
        const int kind = (pt - pa + 3) % 3 == 1 ? 1 : -1;
        x->dihedralKind = kind;
    }
    return true;
}
