#include "grids/IsoSurface.h"

#include <algorithm>
#include <cmath>

#include "grids/DensityCube.h"

namespace {

const IsoSurfaceCase kCases[256] = {
#include "grids/IsoSurfaceCases.inc"
};

// Corner offsets (corners 1-8 at index 1-8) and edge corner pairs (edges 1-12 at index 1-12).
constexpr std::int32_t kCorner[9][3] = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                        {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
constexpr std::int32_t kEdge[13][2] = {{0, 0}, {1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 6}, {6, 7},
                                       {7, 8}, {8, 5}, {1, 5}, {2, 6}, {4, 8}, {3, 7}};

double LogIfPositive(double v, bool logarithmic) {
    return logarithmic && v > 0 ? std::log(v) : v;
}

} // namespace

const IsoSurfaceCase& GetIsoSurfaceCase(std::int32_t index) {
    return kCases[index & 255];
}

void IsoSurface::Reset() {
    mesh_.Clear();
    boxMin_ = boxMax_ = Point3D();
    radius_ = 0.0;
}

void IsoSurface::GradientAt(std::int32_t i, std::int32_t j, std::int32_t k, const std::vector<double>& v,
                            Point3D& g) const {
    if (v.empty()) return;
    const double* at = v.data() + (i + std::int64_t(nx_) * j + std::int64_t(slice_) * k);
    auto axis = [at](std::int32_t index, std::int32_t n, std::int64_t stride) {
        if (n < 2) return 0.0;
        if (index == 0) return at[stride] - at[0];
        if (index == n - 1) return at[0] - at[-stride];
        return (at[stride] - at[-stride]) * 0.5;
    };
    g.x = axis(i, nx_, 1);
    g.y = axis(j, ny_, nx_);
    g.z = axis(k, nz_, slice_);
}

void IsoSurface::CrossEdge(const Point3D& origin, std::int32_t a, std::int32_t b, Point3D& position,
                           Point3D& normal, double& value) const {
    const double va = cornerValues[static_cast<std::size_t>(a)],
                 vb = cornerValues[static_cast<std::size_t>(b)];
    const double la = LogIfPositive(va, logarithmic), lb = LogIfPositive(vb, logarithmic),
                 lc = LogIfPositive(contour, logarithmic);
    const double da = std::fabs(la - lc), db = std::fabs(lb - lc);
    const double t = da + db > 0 ? da / (da + db) : 0.0;
    const std::int32_t* ca = kCorner[a];
    const std::int32_t* cb = kCorner[b];
    position = Point3D(origin.x + (ca[0] + t * (cb[0] - ca[0])) * step_.x,
                       origin.y + (ca[1] + t * (cb[1] - ca[1])) * step_.y,
                       origin.z + (ca[2] + t * (cb[2] - ca[2])) * step_.z);
    // Normals and mapped values follow the stored values linearly, never their logarithms.
    const double s = vb != va ? (contour - va) / (vb - va) : 0.0;
    if (mapped) {
        const double ma = mappedValues[static_cast<std::size_t>(a)],
                     mb = mappedValues[static_cast<std::size_t>(b)];
        value = ma + s * (mb - ma);
    } else {
        value = 0;
    }
    if (normals) {
        const Point3D& ga = cornerGradients[static_cast<std::size_t>(a)];
        const Point3D& gb = cornerGradients[static_cast<std::size_t>(b)];
        Point3D n(ga.x + s * (gb.x - ga.x), ga.y + s * (gb.y - ga.y), ga.z + s * (gb.z - ga.z));
        const double len = std::sqrt(n.SquaredLength());
        if (len > 1e-10) n.DivideBy(len);
        normal = Point3D(-n.x, -n.y, -n.z);
    } else {
        normal = Point3D(0, 0, 0);
    }
}

std::int32_t IsoSurface::TriangulateCell(const Point3D& origin, std::int32_t index) {
    const IsoSurfaceCase& row = GetIsoSurfaceCase(index);
    Scratch::Edge* cut = scratch_.edges;
    for (std::int32_t e = 0; e < row.edgeCount; ++e) {
        const std::int32_t edge = row.edges[e];
        Scratch::Edge& v = cut[edge];
        CrossEdge(origin, kEdge[edge][0], kEdge[edge][1], v.position, v.normal, v.value);
    }
    for (std::int32_t t = 0; t < row.triangleCount; ++t) {
        const Scratch::Edge& a = cut[row.triangles[t][0]];
        const Scratch::Edge& b = cut[row.triangles[t][1]];
        const Scratch::Edge& c = cut[row.triangles[t][2]];
        if (mapped)
            mesh_.AddTriangle(a.position, a.normal, a.value, b.position, b.normal, b.value, c.position,
                              c.normal, c.value);
        else
            mesh_.AddTriangle(a.position, a.normal, b.position, b.normal, c.position, c.normal);
    }
    return 0;
}

namespace {

// Per case: the number of triangles, and the corners (bit n-1 for corner n) that its cut edges join.
struct CaseFigures {
    std::uint8_t triangles[256];
    std::uint8_t corners[256];
    CaseFigures() {
        for (std::int32_t c = 0; c < 256; ++c) {
            const IsoSurfaceCase& row = kCases[c];
            triangles[c] = static_cast<std::uint8_t>(row.triangleCount);
            std::uint32_t used = 0;
            for (std::int32_t e = 0; e < row.edgeCount; ++e)
                used |= 1u << (kEdge[row.edges[e]][0] - 1) | 1u << (kEdge[row.edges[e]][1] - 1);
            corners[c] = static_cast<std::uint8_t>(used);
        }
    }
};
const CaseFigures kFigures;

// fmin and fmax as the C library gives them (a value that is no number gives way to the other; of two equal
// values the second), without the call.
inline double Least(double a, double b) {
    if (a < b) return a;
    return b != b ? a : b;
}
inline double Greatest(double a, double b) {
    if (a > b) return a;
    return b != b ? a : b;
}

} // namespace

void IsoSurface::Scratch::MarkSlice(const double* slice, std::int32_t nx, std::int32_t ny, double level,
                                    std::vector<std::uint8_t>& faces) {
    // Corners below the level, then each cell's four corners in this slice as bits 0-3 in corner order
    // (1 (0,0), 2 (1,0), 3 (1,1), 4 (0,1)); the cell's case is its lower face | its upper face << 4.
    const std::size_t points = std::size_t(nx) * std::size_t(ny);
    below.resize(points);
    for (std::size_t p = 0; p < points; ++p)
        below[p] = level > slice[p];
    faces.resize(points);
    const std::uint8_t* b = below.data();
    for (std::int32_t j = 0; j + 1 < ny; ++j) {
        const std::uint8_t* r0 = b + std::size_t(nx) * std::size_t(j);
        const std::uint8_t* r1 = r0 + nx;
        std::uint8_t* f = faces.data() + std::size_t(nx) * std::size_t(j);
        for (std::int32_t i = 0; i + 1 < nx; ++i)
            f[i] = static_cast<std::uint8_t>(r0[i] | r0[i + 1] << 1 | r1[i + 1] << 2 | r1[i] << 3);
    }
}

ErrCode IsoSurface::Extract(const DensityCube& cube, const DensityCube* map, double c, bool withNormals,
                            bool log, std::int32_t& triangles) {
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
    if (cells && (static_cast<std::int64_t>(cube.values.size()) < points ||
                  (map && (map->gridX != nx_ || map->gridY != ny_ || map->gridZ != nz_ ||
                           static_cast<std::int64_t>(map->values.size()) < points)))) {
        triangles = mesh_.triangleCount;
        return ErrInvalidData();
    }
    if (cells) {
        const double* values = cube.values.data();
        const double* mappedAt = map ? map->values.data() : nullptr;
        const std::int64_t nx = nx_, slice = slice_;
        // The corners' offsets from the cell's lowest point in the value list.
        std::int64_t offset[9];
        for (std::int32_t n = 1; n <= 8; ++n)
            offset[n] = kCorner[n][0] + nx * kCorner[n][1] + slice * kCorner[n][2];
        // A first pass finds the cells the surface cuts, slice by slice, and counts their triangles so that
        // the mesh grows once; the walk then visits only those cells.
        std::vector<std::uint32_t>& cut = scratch_.cells;
        cut.clear();
        // Room for the cells of a surface that crosses the grid twice along each axis, so that the list
        // seldom grows by copying: room never written is never mapped.
        const std::int64_t cx = nx_ - 1, cy = ny_ - 1, cz = nz_ - 1;
        const std::int64_t room = std::min(cx * cy * cz, 2 * (cx * cy + cy * cz + cx * cz));
        if (cut.capacity() < static_cast<std::size_t>(room)) cut.reserve(static_cast<std::size_t>(room));
        std::int64_t count = 0;
        scratch_.MarkSlice(values, nx_, ny_, contour, scratch_.lower);
        for (std::int32_t k = 0; k + 1 < nz_; ++k) {
            scratch_.MarkSlice(values + slice * (k + 1), nx_, ny_, contour, scratch_.upper);
            const std::uint8_t* lower = scratch_.lower.data();
            const std::uint8_t* upper = scratch_.upper.data();
            for (std::int32_t j = 0; j + 1 < ny_; ++j) {
                const std::int64_t row = nx * j;
                for (std::int32_t i = 0; i + 1 < nx_; ++i) {
                    const std::uint32_t index = lower[row + i] | std::uint32_t(upper[row + i]) << 4;
                    // Cells wholly on one side add nothing.
                    if (index == 0 || index == 255) continue;
                    count += kFigures.triangles[index];
                    cut.push_back(static_cast<std::uint32_t>(row + i + slice * k));
                }
            }
            scratch_.lower.swap(scratch_.upper);
        }
        mesh_.ReserveTriangles(static_cast<std::size_t>(count), mapped);
        // The cells' lowest corner positions, advanced by adding the step after each cell, row and slice.
        auto coordinates = [](std::vector<double>& out, double start, double step, std::int32_t n) {
            out.resize(static_cast<std::size_t>(n));
            double at = start;
            for (double& v : out)
                v = at, at += step;
        };
        coordinates(scratch_.x, origin_.x, step_.x, nx_ - 1);
        coordinates(scratch_.y, origin_.y, step_.y, ny_ - 1);
        coordinates(scratch_.z, origin_.z, step_.z, nz_ - 1);
        for (const std::uint32_t point : cut) {
            const std::int32_t k = static_cast<std::int32_t>(point / slice);
            const std::int32_t j = static_cast<std::int32_t>(point % slice / nx);
            const std::int32_t i = static_cast<std::int32_t>(point % nx);
            const double* base = values + point;
            std::uint32_t index = 0;
            for (std::int32_t n = 1; n <= 8; ++n) {
                const double value = base[offset[n]];
                cornerValues[static_cast<std::size_t>(n)] = value;
                index |= std::uint32_t(contour > value) << (n - 1);
            }
            if (mappedAt)
                for (std::int32_t n = 1; n <= 8; ++n)
                    mappedValues[static_cast<std::size_t>(n)] = mappedAt[point + offset[n]];
            if (normals) {
                // The gradient of each corner that a cut edge joins.
                const std::uint32_t used = kFigures.corners[index];
                for (std::int32_t n = 1; n <= 8; ++n)
                    if (used >> (n - 1) & 1)
                        GradientAt(i + kCorner[n][0], j + kCorner[n][1], k + kCorner[n][2], cube.values,
                                   cornerGradients[static_cast<std::size_t>(n)]);
            }
            TriangulateCell(Point3D(scratch_.x[static_cast<std::size_t>(i)],
                                    scratch_.y[static_cast<std::size_t>(j)],
                                    scratch_.z[static_cast<std::size_t>(k)]),
                            static_cast<std::int32_t>(index));
        }
    }
    Point3D low(10000, 10000, 10000), high(-10000, -10000, -10000);
    for (const Point3D& p : mesh_.vertices) {
        low = Point3D(Least(low.x, p.x), Least(low.y, p.y), Least(low.z, p.z));
        high = Point3D(Greatest(high.x, p.x), Greatest(high.y, p.y), Greatest(high.z, p.z));
    }
    boxMin_ = low;
    boxMax_ = high;
    radius_ = std::sqrt((boxMax_ - boxMin_).SquaredLength()) / 2;
    mesh_.normalsAsComputed = true;
    triangles = mesh_.triangleCount;
    return 0;
}
