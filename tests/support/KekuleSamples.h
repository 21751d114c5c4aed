// Large carbon frameworks for the tests and benchmarks of the bond-order solver: icosahedral fullerenes
// (the dodecahedron C20, then C60, C180, C540 ... each the leapfrog of the one before) and flat benzenoid
// sheets of n x m hexagons in a parallelogram. Each is a graph of carbons; as a core molecule every bond
// has the delocalised order, as aromatic input would give it. Also benzene drawn in one Kekule form.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "hvutil/PeriodicTable.h"

namespace kekulesample {

struct Framework {
    std::vector<std::array<double, 3>> xyz;
    std::vector<std::pair<int, int>> bonds; // lower atom first, sorted
};

namespace detail {

using Point = std::array<double, 3>;

inline Point Normalised(Point p) {
    const double l = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    return {p[0] / l, p[1] / l, p[2] / l};
}

// The faces of a convex polyhedron of unit-sphere points, each as its atoms in counterclockwise order seen
// from outside: neighbours are ordered by angle around the atom's outward direction, and a face is traced
// by always taking the next neighbour in that order.
inline std::vector<std::vector<int>> Faces(const Framework& f) {
    const int n = static_cast<int>(f.xyz.size());
    std::vector<std::vector<int>> around(static_cast<std::size_t>(n));
    for (auto [a, b] : f.bonds) {
        around[static_cast<std::size_t>(a)].push_back(b);
        around[static_cast<std::size_t>(b)].push_back(a);
    }
    for (int v = 0; v < n; ++v) {
        const Point& p = f.xyz[static_cast<std::size_t>(v)];
        // Two axes of the tangent plane at p.
        Point u = std::abs(p[0]) < 0.9 ? Point{1, 0, 0} : Point{0, 1, 0};
        const double d = u[0] * p[0] + u[1] * p[1] + u[2] * p[2];
        u = Normalised({u[0] - d * p[0], u[1] - d * p[1], u[2] - d * p[2]});
        const Point w = {p[1] * u[2] - p[2] * u[1], p[2] * u[0] - p[0] * u[2], p[0] * u[1] - p[1] * u[0]};
        auto angle = [&](int k) {
            const Point& q = f.xyz[static_cast<std::size_t>(k)];
            const Point r = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
            return std::atan2(r[0] * w[0] + r[1] * w[1] + r[2] * w[2],
                              r[0] * u[0] + r[1] * u[1] + r[2] * u[2]);
        };
        auto& list = around[static_cast<std::size_t>(v)];
        std::sort(list.begin(), list.end(), [&](int x, int y) { return angle(x) < angle(y); });
    }
    std::map<std::pair<int, int>, bool> used;
    std::vector<std::vector<int>> faces;
    for (int a = 0; a < n; ++a)
        for (int b : around[static_cast<std::size_t>(a)]) {
            if (used[{a, b}]) continue;
            std::vector<int> face;
            int from = a, to = b;
            while (!used[{from, to}]) {
                used[{from, to}] = true;
                face.push_back(from);
                // The neighbour of `to` that comes just before `from` in its order turns the walk left.
                const auto& list = around[static_cast<std::size_t>(to)];
                const auto at = std::find(list.begin(), list.end(), from) - list.begin();
                const int next = list[static_cast<std::size_t>((at + static_cast<long>(list.size()) - 1) %
                                                               static_cast<long>(list.size()))];
                from = to;
                to = next;
            }
            faces.push_back(face);
        }
    return faces;
}

inline void SortBonds(Framework& f) {
    for (auto& b : f.bonds)
        if (b.first > b.second) std::swap(b.first, b.second);
    std::sort(f.bonds.begin(), f.bonds.end());
}

// The leapfrog of a fullerene: one atom for every (face, edge of the face), each face shrunk to a ring of
// its own, the rings joined across the old edges; three times the atoms, every old atom a new hexagon.
inline Framework Leapfrog(const Framework& f) {
    Framework out;
    std::map<std::pair<int, int>, int> atomOf;                 // (face, position of the edge in the face)
    std::map<std::pair<int, int>, std::pair<int, int>> sideOf; // directed edge -> (face, position)
    const auto faces = Faces(f);
    for (std::size_t fi = 0; fi < faces.size(); ++fi) {
        const auto& face = faces[fi];
        Point centre{0, 0, 0};
        for (int v : face)
            for (int k = 0; k < 3; ++k)
                centre[static_cast<std::size_t>(k)] +=
                    f.xyz[static_cast<std::size_t>(v)][static_cast<std::size_t>(k)] /
                    static_cast<double>(face.size());
        for (std::size_t i = 0; i < face.size(); ++i) {
            const int a = face[i], b = face[(i + 1) % face.size()];
            Point p;
            for (std::size_t k = 0; k < 3; ++k)
                p[k] = centre[k] +
                       (f.xyz[static_cast<std::size_t>(a)][k] + f.xyz[static_cast<std::size_t>(b)][k]) / 2;
            atomOf[{static_cast<int>(fi), static_cast<int>(i)}] = static_cast<int>(out.xyz.size());
            sideOf[{a, b}] = {static_cast<int>(fi), static_cast<int>(i)};
            out.xyz.push_back(Normalised(p));
        }
        for (std::size_t i = 0; i < face.size(); ++i)
            out.bonds.emplace_back(atomOf[{static_cast<int>(fi), static_cast<int>(i)}],
                                   atomOf[{static_cast<int>(fi), static_cast<int>((i + 1) % face.size())}]);
    }
    for (auto [a, b] : f.bonds)
        out.bonds.emplace_back(atomOf[sideOf[{a, b}]], atomOf[sideOf[{b, a}]]);
    SortBonds(out);
    return out;
}

} // namespace detail

// C20 for level 0, C60 for level 1, C180, C540, ...
inline Framework Fullerene(int level) {
    // The dodecahedron: the cube's corners and three golden rectangles, bonds between points 2/phi apart.
    const double phi = (1 + std::sqrt(5.0)) / 2;
    Framework f;
    for (int x : {-1, 1})
        for (int y : {-1, 1})
            for (int z : {-1, 1})
                f.xyz.push_back({double(x), double(y), double(z)});
    for (int s : {-1, 1})
        for (int t : {-1, 1}) {
            f.xyz.push_back({0, s / phi, t * phi});
            f.xyz.push_back({s / phi, t * phi, 0});
            f.xyz.push_back({t * phi, 0, s / phi});
        }
    const double edge = 2 / phi;
    for (std::size_t a = 0; a < f.xyz.size(); ++a)
        for (std::size_t b = a + 1; b < f.xyz.size(); ++b) {
            double d = 0;
            for (std::size_t k = 0; k < 3; ++k)
                d += (f.xyz[a][k] - f.xyz[b][k]) * (f.xyz[a][k] - f.xyz[b][k]);
            if (std::abs(std::sqrt(d) - edge) < 1e-6)
                f.bonds.emplace_back(static_cast<int>(a), static_cast<int>(b));
        }
    for (auto& p : f.xyz)
        p = detail::Normalised(p);
    for (int k = 0; k < level; ++k)
        f = detail::Leapfrog(f);
    return f;
}

// A parallelogram of n x m hexagons (naphthalene 2 x 1, pyrene-like rhombi n x n), bond length 1.
inline Framework BenzenoidSheet(int n, int m) {
    Framework f;
    std::map<std::pair<long, long>, int> index; // corners by coordinates rounded to 1/1000
    auto corner = [&](double x, double y) {
        const std::pair<long, long> key{std::lround(x * 1000), std::lround(y * 1000)};
        auto it = index.find(key);
        if (it != index.end()) return it->second;
        const int id = static_cast<int>(f.xyz.size());
        index[key] = id;
        f.xyz.push_back({x, y, 0});
        return id;
    };
    const double pi = std::acos(-1.0);
    for (int b = 0; b < m; ++b)
        for (int a = 0; a < n; ++a) {
            const double cx = std::sqrt(3.0) * (a + b / 2.0), cy = 1.5 * b;
            int ids[6];
            for (int k = 0; k < 6; ++k)
                ids[k] = corner(cx + std::cos(pi / 6 + k * pi / 3), cy + std::sin(pi / 6 + k * pi / 3));
            for (int k = 0; k < 6; ++k)
                f.bonds.emplace_back(ids[k], ids[(k + 1) % 6]);
        }
    detail::SortBonds(f);
    f.bonds.erase(std::unique(f.bonds.begin(), f.bonds.end()), f.bonds.end());
    return f;
}

// The framework as carbons joined by delocalised bonds, in atom and bond order.
inline void Build(const Framework& f, mkMolecule& mol) {
    mol.Clear();
    hv::gPeriodicTable->EnsureLoaded();
    for (const auto& p : f.xyz) {
        mol.AppendAtom(mkNewAtom(6, p[0], p[1], p[2]));
    }
    for (auto [a, b] : f.bonds)
        mol.AppendBond(mkNewBond(a, b, kmkOrderDeloc));
}

// Benzene drawn flat with alternating single and double bonds: read without the perception, its double
// bonds would be E/Z units.
inline void DrawKekuleBenzene(mkMolecule& mol) {
    for (int k = 0; k < 6; ++k)
        mol.AppendAtom(
            mkNewAtom(6, 1.4 * std::cos(k * 1.0471975511965976), 1.4 * std::sin(k * 1.0471975511965976), 0));
    for (int k = 0; k < 6; ++k)
        mol.AppendBond(mkNewBond(k, (k + 1) % 6, k % 2 == 0 ? kmkOrderDouble : kmkOrderSingle));
}

} // namespace kekulesample
