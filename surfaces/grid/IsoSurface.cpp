/*
 * Turns a grid of values into triangles at a contour value, cell by cell, in the manner of
 * marching cubes. Extract takes over the grid's shape and the options, counts the triangles in a
 * first pass and, in a second, loads each cut cell's corner values, mapped values and gradients
 * into members. TriangulateCell and CrossEdge read those members, so they depend on Extract having
 * set them for the current cell. Triangles are appended to the mesh, so Reset must come first when
 * a fresh surface is wanted.
 */
#include "surfaces/grid/IsoSurface.h"

#include <cmath>

#include "surfaces/grid/DensityCube.h"

namespace {

// Indexed by the corner bits: bit n-1 is set when corner n lies below the contour. Each row lists
// the cut edges and the triangles as triples of edge numbers.
const IsoSurfaceCase kCases[256] = {
#include "surfaces/grid/IsoSurfaceCases.inc"
};

// Corner offsets (corners 1-8 at index 1-8) and edge corner pairs (edges 1-12 at index 1-12).
constexpr std::int32_t kCorner[9][3] = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                        {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
// The numbering must match the case table's; note that edge 11 joins corners 4 and 8, and edge 12
// corners 3 and 7.
constexpr std::int32_t kEdge[13][2] = {{0, 0}, {1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 6}, {6, 7},
                                       {7, 8}, {8, 5}, {1, 5}, {2, 6}, {4, 8}, {3, 7}};

// The crossing of each edge of the current cell, computed once per cell.
struct EdgeVertex {
    Point3D position, normal;
    double value = 0;
};

// Zero and negative values pass unchanged, so the logarithm is not taken where it is undefined.
double LogIfPositive(double v, bool logarithmic) { return logarithmic && v > 0 ? std::log(v) : v; }

} // namespace

const IsoSurfaceCase& GetIsoSurfaceCase(std::int32_t index) {
    return kCases[index & 255];
}

void IsoSurface::Reset() {
    mesh_.Clear();
    boxMin_ = boxMax_ = Point3D();
    radius_ = 0.0;
}

// Central differences inside the grid and one-sided ones at its ends, per grid step: values 1, 4,
// 9 along an axis give 3, 4, 5. An axis of one point gives 0, and an empty list leaves g as it
// was.
void IsoSurface::GradientAt(std::int32_t i, std::int32_t j, std::int32_t k, const std::vector<double>& v,
                            Point3D& g) const {
    if (v.empty()) return;
    auto at = [&](std::int32_t a, std::int32_t b, std::int32_t c) {
        return v[static_cast<std::size_t>(a + std::int64_t(nx_) * b + std::int64_t(slice_) * c)];
    };
    auto axis = [&](std::int32_t index, std::int32_t n, auto value) {
        if (n < 2) return 0.0;
        if (index == 0) return value(1) - value(0);
        if (index == n - 1) return value(n - 1) - value(n - 2);
        return (value(index + 1) - value(index - 1)) * 0.5;
    };
    g.x = axis(i, nx_, [&](std::int32_t a) { return at(a, j, k); });
    g.y = axis(j, ny_, [&](std::int32_t b) { return at(i, b, k); });
    g.z = axis(k, nz_, [&](std::int32_t c) { return at(i, j, c); });
}

void IsoSurface::CrossEdge(const Point3D& origin, std::int32_t a, std::int32_t b, Point3D& position, Point3D& normal,
                           double& value) const {
    const double va = cornerValues[static_cast<std::size_t>(a)], vb = cornerValues[static_cast<std::size_t>(b)];
    const double la = LogIfPositive(va, logarithmic), lb = LogIfPositive(vb, logarithmic),
                 lc = LogIfPositive(contour, logarithmic);
    const double da = std::fabs(la - lc), db = std::fabs(lb - lc);
    // Absolute distances keep t between 0 and 1, and two corners both at the contour give corner
    // a. On the logarithmic scale, values 1 and 100 with contour 10 give t = 0.5, while the linear
    // s below is 9/99, about 0.09.
    const double t = da + db > 0 ? da / (da + db) : 0.0;
    const std::int32_t* ca = kCorner[a];
    const std::int32_t* cb = kCorner[b];
    position = Point3D(origin.x + (ca[0] + t * (cb[0] - ca[0])) * step_.x,
                       origin.y + (ca[1] + t * (cb[1] - ca[1])) * step_.y,
                       origin.z + (ca[2] + t * (cb[2] - ca[2])) * step_.z);
    // Normals and mapped values follow the stored values linearly, never their logarithms.
    const double s = vb != va ? (contour - va) / (vb - va) : 0.0;
    if (mapped) {
        const double ma = mappedValues[static_cast<std::size_t>(a)], mb = mappedValues[static_cast<std::size_t>(b)];
        value = ma + s * (mb - ma);
    } else {
        value = 0;
    }
    if (normals) {
        const Point3D& ga = cornerGradients[static_cast<std::size_t>(a)];
        const Point3D& gb = cornerGradients[static_cast<std::size_t>(b)];
        Point3D n(ga.x + s * (gb.x - ga.x), ga.y + s * (gb.y - ga.y), ga.z + s * (gb.z - ga.z));
        const double len = std::sqrt(n.SquaredLength());
        // A nearly zero gradient has no usable direction and is left undivided, which avoids
        // dividing by zero.
        if (len > 1e-10) n.DivideBy(len);
        // Turned against the gradient, so that the normal points towards lower values, out of a
        // positive lobe.
        normal = Point3D(-n.x, -n.y, -n.z);
    } else {
        normal = Point3D(0, 0, 0);
    }
}

std::int32_t IsoSurface::TriangulateCell(const Point3D& origin, std::int32_t index) {
    const IsoSurfaceCase& row = GetIsoSurfaceCase(index);
    // Indexed by edge number, with slot 0 unused. Only the edges the row lists are computed, so
    // its triangles may name no others.
    EdgeVertex cut[13];
    for (std::int32_t e = 0; e < row.edgeCount; ++e) {
        const std::int32_t edge = row.edges[e];
        EdgeVertex& v = cut[edge];
        CrossEdge(origin, kEdge[edge][0], kEdge[edge][1], v.position, v.normal, v.value);
    }
    for (std::int32_t t = 0; t < row.triangleCount; ++t) {
        const EdgeVertex& a = cut[row.triangles[t][0]];
        const EdgeVertex& b = cut[row.triangles[t][1]];
        const EdgeVertex& c = cut[row.triangles[t][2]];
        if (mapped)
            mesh_.AddTriangle(a.position, a.normal, a.value, b.position, b.normal, b.value, c.position, c.normal,
                              c.value);
        else
            mesh_.AddTriangle(a.position, a.normal, b.position, b.normal, c.position, c.normal);
    }
    return 0;
}

// The count returned is the mesh's total, including triangles from earlier calls. On invalid data
// the mesh, box and radius stay as they were, though the options and grid shape are already
// replaced.
ErrCode IsoSurface::Extract(const DensityCube& cube, const DensityCube* map, double c, bool withNormals, bool log,
                            std::int32_t& triangles) {
    contour = c;
    normals = withNormals;
    logarithmic = log;
    mapped = map != nullptr;
    nx_ = cube.gridX;
    ny_ = cube.gridY;
    nz_ = cube.gridZ;
    origin_ = cube.origin;
    step_ = cube.step;
    slice_ = nx_ * ny_;
    const std::int64_t points = std::int64_t(nx_) * ny_ * nz_;
    // The walk reads every point the counts name: a cube without those values, or a mapped cube of another
    // grid, adds nothing.
    const bool cells = nx_ >= 2 && ny_ >= 2 && nz_ >= 2;
    // A grid with fewer than two points along an axis has no cells, so it skips this test and is
    // not an error.
    if (cells && (static_cast<std::int64_t>(cube.values.size()) < points ||
                  (map && (map->gridX != nx_ || map->gridY != ny_ || map->gridZ != nz_ ||
                           static_cast<std::int64_t>(map->values.size()) < points)))) {
        triangles = mesh_.triangleCount;
        return ErrInvalidData();
    }
    const std::vector<double>& v = cube.values;
    if (cells) {
        // The corners' offsets from the cell's lowest point in the value list.
        std::int64_t offset[9];
        // On a grid of 10 by 10 points per layer, corner 7 at (1, 1, 1) lies 1 + 10 + 100 = 111
        // values on.
        for (std::int32_t n = 1; n <= 8; ++n)
            offset[n] = kCorner[n][0] + std::int64_t(nx_) * kCorner[n][1] + std::int64_t(slice_) * kCorner[n][2];
        const double* values = v.data();
        // A corner exactly at the contour does not count as below it. With only corners 1 and 2
        // below, the index is 1 + 2 = 3.
        auto caseAt = [&](const double* base) {
            // Branch-free: most cells lie wholly on one side, and this test is the walk's cost.
            return std::int32_t(contour > base[offset[1]]) | std::int32_t(contour > base[offset[2]]) << 1 |
                   std::int32_t(contour > base[offset[3]]) << 2 | std::int32_t(contour > base[offset[4]]) << 3 |
                   std::int32_t(contour > base[offset[5]]) << 4 | std::int32_t(contour > base[offset[6]]) << 5 |
                   std::int32_t(contour > base[offset[7]]) << 6 | std::int32_t(contour > base[offset[8]]) << 7;
        };
        // A first pass counts the triangles, so that the mesh grows once.
        std::int64_t count = 0;
        // Uses the same caseAt as the second pass, so the two agree on every cell.
        for (std::int32_t k = 0; k + 1 < nz_; ++k)
            for (std::int32_t j = 0; j + 1 < ny_; ++j) {
                const double* row = values + std::int64_t(nx_) * j + std::int64_t(slice_) * k;
                for (std::int32_t i = 0; i + 1 < nx_; ++i) count += GetIsoSurfaceCase(caseAt(row + i)).triangleCount;
            }
        const auto more = static_cast<std::size_t>(3 * count);
        mesh_.vertices.reserve(mesh_.vertices.size() + more);
        mesh_.normals.reserve(mesh_.normals.size() + more);
        if (mapped) mesh_.values.reserve(mesh_.values.size() + more);
        Point3D corner = origin_;
        for (std::int32_t k = 0; k + 1 < nz_; ++k, corner.z += step_.z) {
            corner.y = origin_.y;
            for (std::int32_t j = 0; j + 1 < ny_; ++j, corner.y += step_.y) {
                corner.x = origin_.x;
                const std::int64_t row = std::int64_t(nx_) * j + std::int64_t(slice_) * k;
                // The corner moves on in the loop header, so that the continue for uncut cells
                // still advances it in step with i.
                for (std::int32_t i = 0; i + 1 < nx_; ++i, corner.x += step_.x) {
                    const double* base = values + row + i;
                    const std::int32_t index = caseAt(base);
                    // Cells wholly on one side add nothing.
                    if (index == 0 || index == 255) continue;
                    for (std::int32_t n = 1; n <= 8; ++n) {
                        cornerValues[static_cast<std::size_t>(n)] = base[offset[n]];
                        // The cube's own index is used on the map, which is why both grids must
                        // have the same counts.
                        if (mapped) mappedValues[static_cast<std::size_t>(n)] = map->values[static_cast<std::size_t>(row + i + offset[n])];
                    }
                    // Done for cut cells only; the differences reach beyond the cell, so the whole
                    // value list is passed.
                    if (normals)
                        for (std::int32_t n = 1; n <= 8; ++n)
                            GradientAt(i + kCorner[n][0], j + kCorner[n][1], k + kCorner[n][2], v,
                                       cornerGradients[static_cast<std::size_t>(n)]);
                    TriangulateCell(corner, index);
                }
            }
        }
    }
    // Inverted start values let the first vertex replace both ends, which holds for coordinates
    // within 10000 of zero. The walk covers the whole mesh, earlier triangles included.
    boxMin_ = Point3D(10000, 10000, 10000);
    boxMax_ = Point3D(-10000, -10000, -10000);
    for (const Point3D& p : mesh_.vertices) {
        boxMin_ = Point3D(std::fmin(boxMin_.x, p.x), std::fmin(boxMin_.y, p.y), std::fmin(boxMin_.z, p.z));
        boxMax_ = Point3D(std::fmax(boxMax_.x, p.x), std::fmax(boxMax_.y, p.y), std::fmax(boxMax_.z, p.z));
    }
    // Half the box diagonal: a box of 2 by 3 by 6 has diagonal 7 and radius 3.5.
    radius_ = std::sqrt((boxMax_ - boxMin_).SquaredLength()) / 2;
    mesh_.normalsAsComputed = true;
    triangles = mesh_.triangleCount;
    return 0;
}
