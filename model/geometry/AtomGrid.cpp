/*
 * Finds the axis-aligned box around the real atoms of a list or a model and hands it to a grid,
 * with or without their largest type radius. The public functions are thin fronts over one
 * template, so the radius look-up is compiled out where nobody asks for it. AtomGrid takes its own
 * bounds by the same path, and gives the grid base the atoms and their positions.
 */
#include "model/geometry/AtomGrid.h"

#include <cmath>
#include <limits>

#include "model/containers/ModelObjectSet.h"
#include "model/objects/Atom.h"

namespace {

// The bounds of SetBoundsFromAtoms; the largest radius only when it is asked for (0 otherwise).
template <bool kWithRadius> double BoundAtoms(const std::vector<Atom*>& atoms, VrtGrid& grid) {
    constexpr double kLargest = std::numeric_limits<double>::max();
    Point3D min(kLargest, kLargest, kLargest);
    Point3D max(-kLargest, -kLargest, -kLargest);
    double maxRadius = 0.0;
    for (const Atom* atom : atoms) {
        if (!atom || !atom->IsRealAtom()) continue;
        const Point3D& p = atom->GetXYZ();
        // A NaN coordinate would make every comparison false; such an atom cannot be gridded anyway.
        if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) continue;
        min.x = std::min(min.x, p.x);
        min.y = std::min(min.y, p.y);
        min.z = std::min(min.z, p.z);
        max.x = std::max(max.x, p.x);
        max.y = std::max(max.y, p.y);
        max.z = std::max(max.z, p.z);
        if constexpr (kWithRadius) {
            const double radius = atom->GetTypeRadius();
            if (radius > maxRadius) maxRadius = radius;
        }
    }
    // With no usable atom the box arrives here still inverted, min at the largest double and max
    // at its negative.
    grid.SetBounds(min, max);
    return maxRadius;
}

} // namespace

double SetBoundsFromAtoms(const std::vector<Atom*>& atoms, VrtGrid& grid) {
    return BoundAtoms<true>(atoms, grid);
}

void SetBoundsOfAtoms(const std::vector<Atom*>& atoms, VrtGrid& grid) {
    BoundAtoms<false>(atoms, grid);
}

double SetBoundsFromAtoms(const ModelObjectSet* model, VrtGrid& grid) {
    // A null model is treated as an empty list, which gives radius 0.
    static const std::vector<Atom*> kNone;
    return SetBoundsFromAtoms(model ? model->GetAtoms() : kNone, grid);
}

void AtomGrid::ComputeBounds() {
    m_maxRadius = SetBoundsFromAtoms(m_model, *this);
}

// The pointer must have been stored as an Atom, as AddTyped does; the cast is unchecked.
Point3D AtomGrid::GetPosition(const void* object) const {
    return static_cast<const Atom*>(object)->GetXYZ();
}

void AtomGrid::AddAllAtoms() {
    if (!m_model) return;
    for (Atom* atom : m_model->GetAtoms())
        if (atom && atom->IsRealAtom()) AddTyped(atom);
}
