/*
 * Measures molecules as coordinate boxes and derives from pairs of boxes the transforms that carry
 * coordinates from one frame to another. A mapping is built in steps: the source box comes from
 * the atoms, the target box is resized and shifted, and the two then become opposite corners for
 * the scale transform. A y flip is expressed by a target box whose top exceeds its bottom, which
 * turns the y scale negative. The remaining functions work directly on a molecule's coordinates
 * and bond lengths.
 */
#include "chemcore/molutil/mkBoxes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "chemcore/molutil/mkAngularOrder.h"
#include "chemcore/molutil/mkSelections.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkMolecule.h"

namespace {

constexpr double kFlatExtent = 1e-10;

} // namespace

// ---- boxes

Box3D Box3D::OfMolecule(const mkMolecule& molecule, const mkSet* atoms) {
    double bounds[6];
    molecule.GetBoundingBox(bounds, atoms);
    return {bounds[0], bounds[1], bounds[2], bounds[3], bounds[4], bounds[5]};
}

void Box3D::Unite(const Box3D& other) {
    // Both boxes must run from minimum to maximum. A default box is all zeros, so uniting into one
    // keeps the origin inside the result.
    top = std::min(top, other.top);
    left = std::min(left, other.left);
    bottom = std::max(bottom, other.bottom);
    right = std::max(right, other.right);
    front = std::min(front, other.front);
    back = std::max(back, other.back);
}

void Box3D::IncludePoint(double x, double y, double z) {
    top = std::min(top, y);
    left = std::min(left, x);
    bottom = std::max(bottom, y);
    right = std::max(right, x);
    front = std::min(front, z);
    back = std::max(back, z);
}

std::array<double, 3> Box3D::GetExtentRatio(const Box3D& other, double fallback) const {
    // Extents keep their sign, so a box that runs the other way yields a negative ratio; this is
    // how a flip reaches the transform.
    auto ratio = [fallback](double mine, double theirs) {
        return mine / (std::abs(theirs) <= kFlatExtent ? fallback : theirs);
    };
    return {ratio(Width(), other.Width()), ratio(Height(), other.Height()), ratio(Depth(), other.Depth())};
}

// ---- scale transforms

void ScaleTransform3D::Apply(Point3D& point) const {
    // The first shift puts the source corner at zero, so that scaling leaves that corner fixed.
    // With before -2, scale 3 and after 10, x = 4 becomes (4 - 2) * 3 + 10 = 16.
    point.x = (point.x + before[0]) * scale[0] + after[0];
    point.y = (point.y + before[1]) * scale[1] + after[1];
    point.z = (point.z + before[2]) * scale[2] + after[2];
}

void ScaleTransform3D::ApplyToBox(Box3D& box) const {
    Point3D first(box.left, box.top, box.front);
    Point3D second(box.right, box.bottom, box.back);
    Apply(first);
    Apply(second);
    box.left = first.x;
    box.right = second.x;
    box.front = first.z;
    box.back = second.z;
    // A negative y scale reverses the two corners, so they are exchanged to keep top the smaller
    // value: 0 to 4 under scale -1 becomes top -4, bottom 0.
    box.top = scale[1] < 0 ? second.y : first.y;
    box.bottom = scale[1] < 0 ? first.y : second.y;
}

void ScaleTransform3D::ApplyToRect(Box3D& rect) const {
    // The depth is a dummy zero and is not copied back, so the rectangle's front and back stay as
    // they were.
    Box3D box{rect.top, rect.left, rect.bottom, rect.right, 0, 0};
    ApplyToBox(box);
    rect.top = box.top;
    rect.left = box.left;
    rect.bottom = box.bottom;
    rect.right = box.right;
}

void ScaleTransform3D::SetFromBoxes(const Box3D& from, const Box3D& to, bool uniform) {
    // In the uniform case a flat depth gets this huge ratio so that it does not win the minimum
    // below. Ratios of 2, -0.5 and 1e30 give m = 0.5 and the scales 0.5, -0.5 and 0.5.
    const double fill = uniform ? 1e30 : 1.0;
    scale = to.GetExtentRatio(from, fill);
    if (std::abs(from.Depth()) <= kFlatExtent || std::abs(to.Depth()) <= kFlatExtent) scale[2] = fill;
    if (uniform) {
        double m = std::numeric_limits<double>::infinity();
        for (double s : scale)
            if (std::abs(s) > kFlatExtent) m = std::min(m, std::abs(s));
        if (std::isfinite(m))
            for (double& s : scale)
                s = s >= m ? m : -m;
    }
    before = {-from.left, -from.top, -from.front};
    after = {to.left, to.top, to.front};
}

void ScaleTransform3D::SetFromCorners(const Point3D& from1, const Point3D& from2, const Point3D& to1,
                                      const Point3D& to2, bool uniform) {
    const Box3D from{from1.y, from1.x, from2.y, from2.x, from1.z, from2.z};
    const Box3D to{to1.y, to1.x, to2.y, to2.x, to1.z, to2.z};
    SetFromBoxes(from, to, uniform);
}

// ---- a molecule in a target frame

void MoleculeBoxMapping::Build(mkMolecule& molecule, bool flipY, const double* targetBondLength,
                               const Box3D* targetBox) {
    m_flipY = flipY;
    m_sourceBox = Box3D::OfMolecule(molecule, nullptr);
    m_targetBox = targetBox ? *targetBox : m_sourceBox;
    const Point3D anchor = targetBox ? Point3D(targetBox->left, targetBox->top, targetBox->front) : Point3D();
    // After the swap, top holds the larger y and the height is negative, which makes the y scale
    // of the final transform negative.
    if (flipY) std::swap(m_targetBox.top, m_targetBox.bottom);
    if (targetBondLength) {
        m_scale = 1;
        const bool use3D = targetBox && targetBox->back - targetBox->front > 1e-5;
        const double length = molecule.MedianBondLength(nullptr, use3D, nullptr);
        // A median length near zero leaves the scale at 1 instead of dividing by it. Going from
        // 1.5 to 30 gives 20, but a box 100 wide around a molecule 10 wide then cuts that to 10.
        if (length >= 1e-5) m_scale = *targetBondLength / length;
        if (targetBox) {
            // A given box also limits the scale, so that the scaled molecule fits it; an axis that the box
            // or the molecule leaves flat sets no limit.
            const double target[3] = {targetBox->Width(), targetBox->Height(), targetBox->Depth()};
            const double source[3] = {m_sourceBox.Width(), m_sourceBox.Height(), m_sourceBox.Depth()};
            for (int axis = 0; axis < (use3D ? 3 : 2); ++axis)
                if (std::abs(target[axis]) > kFlatExtent && std::abs(source[axis]) > kFlatExtent)
                    m_scale = std::min(m_scale, std::abs(target[axis] / source[axis]));
        }
        m_targetBox.right = m_targetBox.left + m_sourceBox.Width() * m_scale;
        m_targetBox.back = m_targetBox.front + m_sourceBox.Depth() * m_scale;
        if (flipY)
            m_targetBox.top = m_targetBox.bottom + m_sourceBox.Height() * m_scale;
        else
            m_targetBox.bottom = m_targetBox.top + m_sourceBox.Height() * m_scale;
        // Without a given box the anchor is the origin, so the corner with the smallest x and y
        // moves there. With a given box both shifts come out as 0.
        const double dx = anchor.x - m_targetBox.left;
        const double dy = anchor.y - (flipY ? m_targetBox.bottom : m_targetBox.top);
        m_targetBox.left += dx;
        m_targetBox.right += dx;
        m_targetBox.top += dy;
        m_targetBox.bottom += dy;
    }
    m_transform.SetFromCorners(Point3D(m_sourceBox.left, m_sourceBox.top, m_sourceBox.front),
                               Point3D(m_sourceBox.right, m_sourceBox.bottom, m_sourceBox.back),
                               Point3D(m_targetBox.left, m_targetBox.top, m_targetBox.front),
                               Point3D(m_targetBox.right, m_targetBox.bottom, m_targetBox.back), false);
}

double GetIntegerCoordinateScale(const mkMolecule& molecule) {
    const Box3D box = Box3D::OfMolecule(molecule, nullptr);
    double m = 0;
    for (double v : {box.top, box.left, box.bottom, box.right, box.front, box.back})
        m = std::max(m, std::abs(v));
    const double scale = 100000.0;
    // The bound lies 256 below 2^31, and the test avoids dividing by an extent of about 0. A
    // largest coordinate of 100000 lowers the scale to about 21474.8.
    if (m > 1e-6) return std::min(scale, 2147483392.0 / m);
    return scale;
}

// ---- coordinate helpers

Point3D mkCentroidOfAtoms(const mkMolecule& molecule, const mkSet& atoms) {
    Point3D sum;
    int count = 0;
    for (int a = atoms.Next(-1); a >= 0; a = atoms.Next(a)) {
        // Members beyond the atom slots or on empty slots are left out of both the sum and the
        // count.
        if (a >= molecule.GetNA() || !molecule.GetAtom(a)) continue;
        sum += molecule.GetAtom(a)->GetXYZ();
        ++count;
    }
    if (count > 0) sum.DivideBy(static_cast<double>(count));
    return sum;
}

int mkCheckAngstromScale(mkMolecule& molecule, bool* is3D, double* meanBondLength) {
    if (is3D) *is3D = molecule.Has3DCoordinates();
    const double length = molecule.GetAverageBondLength(nullptr);
    if (meanBondLength) *meanBondLength = length;
    const int bonds = molecule.GetNB();
    if (bonds == 0) return 0;
    double f = 0;
    const mkSet metals = mkGetMetalAtoms(molecule);
    // f is the share of the bonds that belong to metal atoms, and it shifts and widens the
    // accepted range. With 10 bonds, 5 of them at metals, f = 0.5 and the mean length must lie
    // between 1.05 and 3.0.
    if (!metals.IsEmpty()) f = static_cast<double>(molecule.GetAlf()->GetAtomBonds(metals).Count()) / bonds;
    const double lo = bonds >= 3 ? 0.9 + 0.3 * f : 0.5 + 0.3 * f;
    const double hi = bonds >= 3 ? 2.0 + 2 * f : 3.0 + 2 * f;
    return lo <= length && length <= hi ? 1 : -1;
}

void mkNewSubstituentPositions(mkMolecule& molecule, int atom, int count, std::vector<mkPoint2D>& out) {
    out.clear();
    mkAngularOrder order(molecule, nullptr, atom, mkAngularOrder::kCounterclockwise);
    // The atom must occupy its slot, as the pointer is used without a test.
    const Point3D& centre = molecule.GetAtom(atom)->GetXYZ();
    for (int k = 0; k < count; ++k) {
        int j = order.AddImplicitLigand(-1, 0);
        const int n = order.GetCount();
        // Wraps the returned index into 0 to n - 1, so that -1 means the last entry.
        j = (j + n) % n;
        const mkAngularOrder::Entry& entry = order.GetEntry(j);
        out.push_back({centre.x + entry.dx, centre.y + entry.dy});
    }
}

mkPoint2D mkNewSubstituentPosition(mkMolecule& molecule, int atom) {
    std::vector<mkPoint2D> points;
    mkNewSubstituentPositions(molecule, atom, 1, points);
    return points.front();
}
