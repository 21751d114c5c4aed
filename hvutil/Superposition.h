// Fitting lines and planes to points, and the rigid (optionally scaled) transform that lays one list of
// points onto another. Lists that take part together correspond by index.
#pragma once

#include <vector>

#include "hvutil/MatrixTemplate3D.h"
#include "hvutil/Point3D.h"

namespace hv {

// Eigenvalues and eigenvectors of a symmetric 3x3 matrix: one Householder step, QL with implicit shifts,
// then sorting into descending order.
struct EigenSymmetric3 {
    static constexpr int kSize = 3;
    double rows[3][3];  // the matrix; after Solve the eigenvectors, one per column
    double diagonal[3]; // after Solve the eigenvalues, largest first
    double offDiagonal[3];

    explicit EigenSymmetric3(const double matrix[3][3]);

    // False when the QL iteration did not converge within 32 sweeps for some eigenvalue; the values and
    // vectors reached so far are still sorted and left in place.
    bool Solve();

private:
    void Tridiagonalize();
    bool Diagonalize();
    void Sort();
};

// Least-squares plane: the mean of the points, the unit normal, and as the result the sum of the squared
// distances of the points from the plane. An empty list gives 0 with the origin and the normal (0, 0, 1).
double FitPlane(const std::vector<Point3D>& points, Point3D& centroid, Point3D& normal);

// Least-squares line as two points c + tmin*v and c + max(1, tmax)*v, with c the mean, v the unit direction
// and t the projections of the points. False only for an empty list.
bool FitLine(const std::vector<Point3D>& points, Point3D& firstEnd, Point3D& secondEnd);

// The transform that puts source 0 on target 0, the direction source 0 -> 1 along target 0 -> 1, and the
// best-spread further source point into the half-plane of its target point. Only indices present in both
// lists are used; empty lists give the identity.
void AlignPointSets(const std::vector<Point3D>& target, const std::vector<Point3D>& source,
                    MatrixTemplate3D<double>& transform);

// The transform that carries q0, q1, q2 onto p0, p1, p2 as closely as a turn about their common normal
// allows, with a least-squares uniform scale when `scale` is set. False (transform untouched) when either
// triple is nearly collinear or has coincident points.
bool AlignByThreePoints(const Point3D& p0, const Point3D& p1, const Point3D& p2, const Point3D& q0,
                        const Point3D& q1, const Point3D& q2, MatrixTemplate3D<double>& transform,
                        bool scale);

// Tries the triples of corresponding points and keeps the transform that carries `b` onto `a` with the least
// sum of squared distances (received by `error` when given). The squared-distance limits restrict which
// triples are tried. False, with the identity, when no triple gave a transform, when `b` has fewer than three
// points or when `a` has fewer points than `b`.
bool FindSuperposition(const std::vector<Point3D>& a, const std::vector<Point3D>& b,
                       MatrixTemplate3D<double>& transform, double minSquaredDistance,
                       double maxSquaredDistance, double* error, bool scale);

} // namespace hv
