// Coordinate boxes, the axis-wise scale transform that maps one box onto another, the mapping of a whole
// molecule into a target frame, the largest safe integer scale, and the coordinate helpers that rest on
// them: centroids, the Angstrom check and positions for new substituents.
#pragma once

#include <array>
#include <vector>

#include "chemcore/objects/mkCoordinateSource.h"
#include "hvutil/Point3D.h"

class mkMolecule;
class mkSet;

// Minimum y, minimum x, maximum y, maximum x, minimum z, maximum z for boxes made from atoms; a caller's
// box may run the other way (top below bottom).
struct Box3D {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    double front = 0;
    double back = 0;

    // The box of the molecule's atoms of the set (every atom when null), in the molecule's own layout.
    static Box3D OfMolecule(const mkMolecule& molecule, const mkSet* atoms);

    double Width() const { return right - left; }
    double Height() const { return bottom - top; }
    double Depth() const { return back - front; }
    void Unite(const Box3D& other);
    void IncludePoint(double x, double y, double z);
    // Per axis this box's extent over the other's; an extent of the other of at most 1e-10 is replaced by
    // the fallback.
    std::array<double, 3> GetExtentRatio(const Box3D& other, double fallback) const;
};

// (c + before) * scale + after for each coordinate.
struct ScaleTransform3D {
    std::array<double, 3> scale{1, 1, 1};
    std::array<double, 3> before{};
    std::array<double, 3> after{};

    void Apply(Point3D& point) const;
    void ApplyToBox(Box3D& box) const;
    // A rectangle is the first four fields of a box.
    void ApplyToRect(Box3D& rect) const;
    // The transform mapping `from` onto `to`; uniform keeps one scale (its sign per axis).
    void SetFromBoxes(const Box3D& from, const Box3D& to, bool uniform);
    void SetFromCorners(const Point3D& from1, const Point3D& from2, const Point3D& to1, const Point3D& to2,
                        bool uniform);
};

// Where a molecule goes in a target frame: scaled to a bond length, moved to a target box, y flipped.
struct MoleculeBoxMapping {
    bool m_flipY = false;
    Box3D m_sourceBox;
    Box3D m_targetBox;
    double m_scale = 1;
    ScaleTransform3D m_transform;

    void Build(mkMolecule& molecule, bool flipY, const double* targetBondLength, const Box3D* targetBox);
};

// 100000, or less when the molecule's largest coordinate times it would not fit a 32-bit integer.
double GetIntegerCoordinateScale(const mkMolecule& molecule);

// The mean position of the atoms of the set; the origin for an empty set.
Point3D mkCentroidOfAtoms(const mkMolecule& molecule, const mkSet& atoms);
// 1 when the mean bond length looks like Angstrom for a molecule of its metal content, -1 when not, 0
// without bonds.
int mkCheckAngstromScale(mkMolecule& molecule, bool* is3D, double* meanBondLength);
// Positions in the drawing plane for `count` new neighbours of the atom, filling the widest gaps.
void mkNewSubstituentPositions(mkMolecule& molecule, int atom, int count, std::vector<mkPoint2D>& out);
mkPoint2D mkNewSubstituentPosition(mkMolecule& molecule, int atom);
