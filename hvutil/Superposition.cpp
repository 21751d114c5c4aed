#include "hvutil/Superposition.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace hv {
namespace {

constexpr double kTiny = 1e-10;
constexpr double kCollinear = 0.999;

Point3D Unit(Point3D v) {
    v.Normalize();
    return v;
}

MatrixTemplate3D<double> FromRows(const Point3D& r0, const Point3D& r1, const Point3D& r2) {
    const Point3D rows[3] = {r0, r1, r2};
    double values[16] = {};
    for (int r = 0; r < 3; ++r) {
        values[r] = rows[r].x;
        values[4 + r] = rows[r].y;
        values[8 + r] = rows[r].z;
    }
    values[15] = 1.0;
    MatrixTemplate3D<double> m;
    m.SetFromArray(values);
    return m;
}

MatrixTemplate3D<double> FromColumns(const Point3D& c0, const Point3D& c1, const Point3D& c2) {
    return FromRows(c0, c1, c2).Transpose();
}

void Translate(MatrixTemplate3D<double>& m, const Point3D& by) {
    m[12] += by.x;
    m[13] += by.y;
    m[14] += by.z;
}

Point3D Centroid(const std::vector<Point3D>& points) {
    Point3D c;
    for (const Point3D& p : points)
        c += p;
    c *= 1.0 / static_cast<double>(points.size());
    return c;
}

// Sums of the products of the centred coordinates: xx, xy, xz, yy, yz, zz.
struct Scatter {
    double xx = 0, xy = 0, xz = 0, yy = 0, yz = 0, zz = 0;
};

Scatter ScatterAbout(const std::vector<Point3D>& points, const Point3D& c) {
    Scatter s;
    for (const Point3D& p : points) {
        const Point3D d = p - c;
        s.xx += d.x * d.x;
        s.xy += d.x * d.y;
        s.xz += d.x * d.z;
        s.yy += d.y * d.y;
        s.yz += d.y * d.z;
        s.zz += d.z * d.z;
    }
    return s;
}

// The eigenvector of the smallest eigenvalue (the last column after sorting), and that value.
Point3D SmallestEigenvector(const double matrix[3][3], double& value) {
    EigenSymmetric3 eigen(matrix);
    eigen.Solve(); // on a QL failure the vectors reached so far are used
    value = eigen.diagonal[2];
    return Unit(Point3D(eigen.rows[0][2], eigen.rows[1][2], eigen.rows[2][2]));
}

// An orthonormal right-handed frame (x, y, n) in the plane of a triple, from its two unit edge directions.
void TripleFrame(const Point3D& e1, const Point3D& e2, Point3D& x, Point3D& y, Point3D& n) {
    n = Unit(Cross(e1, e2));
    // Any in-plane x serves, since the in-plane turn is fitted afterwards; the X axis is projected into the
    // plane unless the plane is nearly perpendicular to it, where the projection would vanish.
    const Point3D reference = std::fabs(n.x) > 0.9 ? Point3D(0, 1, 0) : Point3D(1, 0, 0);
    x = Unit(Cross(n, Cross(n, reference)));
    y = Unit(Cross(n, x));
}

// Unit edge directions p1 -> p0 and p1 -> p2 of a triple; false when they are nearly parallel or an edge
// has no length.
bool TripleEdges(const Point3D& p0, const Point3D& p1, const Point3D& p2, Point3D& e1, Point3D& e2) {
    e1 = p1 - p0;
    e2 = p1 - p2;
    if (e1.Normalize() <= kTiny || e2.Normalize() <= kTiny) return false;
    return std::fabs(e1.Dot(e2)) <= kCollinear;
}

} // namespace

EigenSymmetric3::EigenSymmetric3(const double matrix[3][3]) : diagonal{}, offDiagonal{} {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rows[r][c] = matrix[r][c];
}

bool EigenSymmetric3::Solve() {
    Tridiagonalize();
    const bool converged = Diagonalize();
    Sort();
    return converged;
}

void EigenSymmetric3::Tridiagonalize() {
    const double a = rows[0][1], b = rows[0][2];
    const double a00 = rows[0][0], a11 = rows[1][1], a22 = rows[2][2], a12 = rows[1][2];
    if (b == 0.0) {
        diagonal[0] = a00;
        diagonal[1] = a11;
        diagonal[2] = a22;
        offDiagonal[0] = a;
        offDiagonal[1] = a12;
        offDiagonal[2] = 0.0;
        const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        std::copy(&identity[0][0], &identity[0][0] + 9, &rows[0][0]);
        return;
    }
    const double v = std::hypot(a, b);
    const double s = b / v, u = a / v;
    const double w = s * (a22 - a11) + 2.0 * u * a12;
    diagonal[0] = a00;
    diagonal[1] = a11 + s * w;
    diagonal[2] = a22 - s * w;
    offDiagonal[0] = v;
    offDiagonal[1] = a12 - u * w;
    offDiagonal[2] = 0.0;
    const double householder[3][3] = {{1, 0, 0}, {0, u, s}, {0, s, -u}};
    std::copy(&householder[0][0], &householder[0][0] + 9, &rows[0][0]);
}

bool EigenSymmetric3::Diagonalize() {
    double* d = diagonal;
    double* e = offDiagonal;
    bool converged = true;
    for (int l = 0; l < kSize; ++l) {
        int sweeps = 0;
        int m;
        do {
            for (m = l; m < kSize - 1; ++m) {
                const double dd = std::fabs(d[m]) + std::fabs(d[m + 1]);
                if (std::fabs(e[m]) + dd == dd) break;
            }
            if (m == l) break;
            if (sweeps++ == 32) {
                converged = false;
                break;
            }
            double g = (d[l + 1] - d[l]) / (2.0 * e[l]);
            double r = std::hypot(g, 1.0);
            g = d[m] - d[l] + e[l] / (g + (g >= 0.0 ? r : -r));
            double s = 1.0, c = 1.0, p = 0.0;
            int i;
            for (i = m - 1; i >= l; --i) {
                double f = s * e[i];
                const double b = c * e[i];
                r = std::hypot(f, g);
                e[i + 1] = r;
                if (r == 0.0) { // underflow: deflate and sweep again
                    d[i + 1] -= p;
                    e[m] = 0.0;
                    break;
                }
                s = f / r;
                c = g / r;
                g = d[i + 1] - p;
                r = (d[i] - g) * s + 2.0 * c * b;
                p = s * r;
                d[i + 1] = g + p;
                g = c * r - b;
                for (int k = 0; k < kSize; ++k) {
                    f = rows[k][i + 1];
                    rows[k][i + 1] = s * rows[k][i] + c * f;
                    rows[k][i] = c * rows[k][i] - s * f;
                }
            }
            if (r == 0.0 && i >= l) continue;
            d[l] -= p;
            e[l] = g;
            e[m] = 0.0;
        } while (m != l);
        if (!converged) break;
    }
    return converged;
}

void EigenSymmetric3::Sort() {
    for (int i = 0; i < kSize - 1; ++i) {
        int best = i;
        for (int j = i + 1; j < kSize; ++j)
            if (diagonal[j] > diagonal[best]) best = j;
        if (best == i) continue;
        std::swap(diagonal[i], diagonal[best]);
        for (int k = 0; k < kSize; ++k)
            std::swap(rows[k][i], rows[k][best]);
    }
}

double FitPlane(const std::vector<Point3D>& points, Point3D& centroid, Point3D& normal) {
    if (points.empty()) {
        centroid = Point3D();
        normal = Point3D(0, 0, 1);
        return 0.0;
    }
    centroid = Centroid(points);
    const Scatter s = ScatterAbout(points, centroid);
    const double matrix[3][3] = {{s.xx, s.xy, s.xz}, {s.xy, s.yy, s.yz}, {s.xz, s.yz, s.zz}};
    double smallest = 0.0;
    normal = SmallestEigenvector(matrix, smallest);
    return smallest;
}

bool FitLine(const std::vector<Point3D>& points, Point3D& firstEnd, Point3D& secondEnd) {
    if (points.empty()) return false;
    const Point3D c = Centroid(points);
    const Scatter s = ScatterAbout(points, c);
    const double inertia[3][3] = {
        {s.yy + s.zz, -s.xy, -s.xz}, {-s.xy, s.xx + s.zz, -s.yz}, {-s.xz, -s.yz, s.xx + s.yy}};
    double smallest = 0.0;
    const Point3D v = SmallestEigenvector(inertia, smallest);
    // The ends start at the centroid and one unit along the direction and are pushed out to the extreme
    // projections of the points.
    double tMin = 0.0, tMax = 1.0;
    for (const Point3D& p : points) {
        const double t = (p - c).Dot(v);
        tMin = std::min(tMin, t);
        tMax = std::max(tMax, t);
    }
    firstEnd = Point3D(c.x + tMin * v.x, c.y + tMin * v.y, c.z + tMin * v.z);
    secondEnd = Point3D(c.x + tMax * v.x, c.y + tMax * v.y, c.z + tMax * v.z);
    return true;
}

void AlignPointSets(const std::vector<Point3D>& target, const std::vector<Point3D>& source,
                    MatrixTemplate3D<double>& transform) {
    transform.SetIdentity();
    const std::size_t count = std::min(target.size(), source.size());
    if (count == 0) return;
    const Point3D& a0 = source[0];
    const Point3D& b0 = target[0];
    MatrixTemplate3D<double> toAxes, fromAxes; // source frame -> axes, axes -> target frame
    if (count >= 2) {
        const Point3D a = Unit(source[1] - a0);
        const Point3D f = Unit(target[1] - b0);
        bool haveThird = false;
        double bestCos = kCollinear;
        Point3D l, w;
        for (std::size_t i = 2; i < count; ++i) {
            Point3D li = source[i] - a0;
            // A point on top of source 0 gives no direction; it would make the frame collapse.
            if (li.Normalize() <= kTiny) continue;
            const double cosine = std::fabs(li.Dot(a));
            if (cosine < bestCos) {
                bestCos = cosine;
                haveThird = true;
                l = li;
                w = Unit(target[i] - b0);
            }
        }
        if (haveThird) {
            const Point3D n = Unit(Cross(a, l));
            toAxes = FromRows(a, n, Cross(a, n));
            const Point3D nt = Unit(Cross(f, w));
            fromAxes = FromColumns(f, nt, Cross(f, nt));
        } else {
            const Point3D origin;
            toAxes.AlignDirection(Point3D(1, 0, 0), a, origin);
            fromAxes.AlignDirection(f, Point3D(1, 0, 0), origin);
        }
    }
    Translate(transform, Point3D(-a0.x, -a0.y, -a0.z));
    transform.Multiply(toAxes);
    transform.Multiply(fromAxes);
    Translate(transform, b0);
}

bool AlignByThreePoints(const Point3D& p0, const Point3D& p1, const Point3D& p2, const Point3D& q0,
                        const Point3D& q1, const Point3D& q2, MatrixTemplate3D<double>& transform,
                        bool scale) {
    Point3D u1, u2, s1, s2;
    if (!TripleEdges(q0, q1, q2, u1, u2) || !TripleEdges(p0, p1, p2, s1, s2)) return false;

    Point3D cP = p0 + p1 + p2, cQ = q0 + q1 + q2;
    cP.DivideBy(3.0);
    cQ.DivideBy(3.0);

    Point3D xQ, yQ, nQ, xP, yP, nP;
    TripleFrame(u1, u2, xQ, yQ, nQ);
    TripleFrame(s1, s2, xP, yP, nP);

    // Both triples in their own frames: in the XY plane, centred on the origin.
    const Point3D* p[3] = {&p0, &p1, &p2};
    const Point3D* q[3] = {&q0, &q1, &q2};
    Point3D X[3], Y[3];
    double angle[3], weight[3];
    for (int i = 0; i < 3; ++i) {
        const Point3D dq = *q[i] - cQ, dp = *p[i] - cP;
        X[i] = Point3D(xQ.Dot(dq), yQ.Dot(dq), nQ.Dot(dq));
        Y[i] = Point3D(xP.Dot(dp), yP.Dot(dp), nP.Dot(dp));
        const Point3D ux = Unit(X[i]), uy = Unit(Y[i]);
        // The angle from Y to X in the plane. atan2 of the cross and dot products equals the arccosine of the
        // dot product with the sign of the turn, without the arccosine's failure on a rounded cosine above 1
        // and its loss of precision near 0.
        angle[i] = std::atan2(-(ux.x * uy.y - ux.y * uy.x), ux.Dot(uy));
        weight[i] = X[i].Length() * Y[i].Length();
    }

    // The in-plane turn that minimises the squared distances. atan2 picks the minimum where the denominator
    // is negative (atan would give the maximum there).
    const double num = weight[1] * std::sin(angle[0] - angle[1]) + weight[2] * std::sin(angle[0] - angle[2]);
    const double den =
        weight[0] + weight[1] * std::cos(angle[0] - angle[1]) + weight[2] * std::cos(angle[0] - angle[2]);
    const double turn = std::atan2(num, den) - angle[0];
    MatrixTemplate3D<double> inPlane;
    inPlane.RotateZ(turn);

    double k = 1.0;
    if (scale) {
        // Least-squares uniform scale of the turned triple onto the other.
        double dots = 0.0, squares = 0.0;
        for (int i = 0; i < 3; ++i) {
            const Point3D z = inPlane.TransformPoint(X[i]);
            dots += Y[i].Dot(z);
            squares += z.SquaredLength();
        }
        if (squares > 0.0) k = dots / squares;
    }
    MatrixTemplate3D<double> scaling;
    scaling[0] = scaling[5] = scaling[10] = k;

    MatrixTemplate3D<double> result;
    Translate(result, Point3D(-cQ.x, -cQ.y, -cQ.z));
    result.Multiply(FromRows(xQ, yQ, nQ));
    result.Multiply(inPlane);
    result.Multiply(scaling);
    result.Multiply(FromColumns(xP, yP, nP));
    Translate(result, cP);
    transform = result;
    return true;
}

bool FindSuperposition(const std::vector<Point3D>& a, const std::vector<Point3D>& b,
                       MatrixTemplate3D<double>& transform, double minSquaredDistance,
                       double maxSquaredDistance, double* error, bool scale) {
    transform.SetIdentity();
    const std::size_t count = b.size();
    if (count < 3 || a.size() < count) return false;

    const bool nonNegativeLimits = minSquaredDistance >= 0.0 && maxSquaredDistance >= 0.0;
    const bool positiveLimits = minSquaredDistance > 0.0 && maxSquaredDistance > 0.0;
    auto outside = [&](const Point3D& p, const Point3D& q) {
        const double d = p.SquaredDistanceTo(q);
        return d < minSquaredDistance || d > maxSquaredDistance;
    };

    double best = std::numeric_limits<double>::max();
    bool found = false;
    std::vector<std::size_t> candidates;
    candidates.reserve(count);
    MatrixTemplate3D<double> trial;
    for (std::size_t k = 2; k < count; ++k) {
        candidates.clear();
        for (std::size_t j = 1; j < k; ++j) {
            const std::size_t newCandidate = j - 1;
            if (!(nonNegativeLimits && outside(a[newCandidate], a[k]))) candidates.push_back(newCandidate);
            if (positiveLimits && outside(a[j], a[k])) continue;
            for (const std::size_t i : candidates) {
                if (positiveLimits && outside(a[i], a[j])) continue;
                if (!AlignByThreePoints(a[k], a[j], a[i], b[k], b[j], b[i], trial, scale)) continue;
                double sum = 0.0;
                for (std::size_t n = 0; n < count && sum <= best; ++n)
                    sum += a[n].SquaredDistanceTo(trial.TransformPoint(b[n]));
                if (sum < best) {
                    best = sum;
                    transform = trial;
                    found = true;
                    if (error) *error = sum;
                }
            }
        }
    }
    return found;
}

} // namespace hv
