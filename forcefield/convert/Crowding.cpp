// Close contacts of a placed structure and the short relaxation that eases those the turning of branches
// leaves: the atoms move under springs that hold every bond length, bond angle, double-bond plane and the
// shape of every ring system without a large ring as placed, and a push between crowded atoms. Walls keep
// every bond and angle within the change the relaxation may keep and within what the quality report
// accepts, so that crowded atoms part by many small bends rather than a few that would be dropped.
#include "forcefield/convert/Crowding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <unordered_map>

#include "chemcore/objects/mkBond.h"
#include "forcefield/build/AngleGradient.h"
#include "forcefield/build/RingBlockOpter.h"
#include "forcefield/convert/Vrt2DStructureConverter.h"
#include "parameters/AtomTypeEntry.h"

namespace crowding {

namespace {

constexpr double kFarFraction = 0.75;
constexpr double kOneFourFraction = 0.68;
constexpr double kDonorAcceptorScale = 0.8;

bool IsAcceptorAtom(const vrtAtom* atom) {
    return atom->symbol == "N" || atom->symbol == "O";
}

bool IsDonorHydrogen(const vrtAtom* atom) {
    if (atom->symbol != "H") return false;
    for (const vrtBond* bond : atom->bonds)
        if (IsAcceptorAtom(bond->Other(atom))) return true;
    return false;
}

// Cell coordinates of a point in a grid of cells `cell` wide, and the key of a cell.
std::int64_t CellOf(double v, double cell) {
    return static_cast<std::int64_t>(std::floor(v / cell));
}
std::int64_t KeyOf(std::int64_t x, std::int64_t y, std::int64_t z) {
    return ((x & 0x1FFFFF) << 42) | ((y & 0x1FFFFF) << 21) | (z & 0x1FFFFF);
}

// Calls visit(i, k) once for every pair i > k of atoms closer than `reach`, found through a grid of cells
// `reach` wide, and `tick` (when given) every few thousand pairs looked at. False, after visiting only some
// of them, when more than kMostNearPairsPerAtom pairs per atom lie within reach.
template <typename Visit>
bool ForNearPairs(const std::vector<Point3D>& points, double reach, Visit visit,
                  const std::function<void()>* tick = nullptr) {
    constexpr std::size_t kTickEvery = 4096;
    const std::size_t most = kMostNearPairsPerAtom * std::max<std::size_t>(points.size(), 1);
    std::unordered_map<std::int64_t, std::vector<std::size_t>> cells;
    for (std::size_t i = 0; i < points.size(); ++i)
        cells[KeyOf(CellOf(points[i].x, reach), CellOf(points[i].y, reach), CellOf(points[i].z, reach))]
            .push_back(i);
    std::size_t looked = 0, near = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point3D& p = points[i];
        const std::int64_t cx = CellOf(p.x, reach), cy = CellOf(p.y, reach), cz = CellOf(p.z, reach);
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy)
                for (std::int64_t dz = -1; dz <= 1; ++dz) {
                    const auto found = cells.find(KeyOf(cx + dx, cy + dy, cz + dz));
                    if (found == cells.end()) continue;
                    for (std::size_t k : found->second) {
                        if (tick && ++looked % kTickEvery == 0) (*tick)();
                        if (k >= i || !(p.DistanceTo(points[k]) < reach)) continue;
                        if (++near > most) return false;
                        visit(i, k);
                    }
                }
    }
    return true;
}

double LargestRadius(const std::vector<double>& radii) {
    double largest = 0.0;
    for (const double radius : radii)
        largest = std::max(largest, radius);
    return largest;
}

std::vector<Point3D> PositionsOf(const std::vector<vrtAtom*>& atoms) {
    std::vector<Point3D> points;
    points.reserve(atoms.size());
    for (const vrtAtom* atom : atoms)
        points.push_back(atom->GetXYZ());
    return points;
}

} // namespace

int BondsApart(const vrtAtom* a, const vrtAtom* b) {
    if (a == b) return 0;
    int apart = 4;
    for (const vrtBond* first : a->bonds) {
        const vrtAtom* n1 = first->Other(a);
        if (n1 == b) return 1;
        for (const vrtBond* second : n1->bonds) {
            const vrtAtom* n2 = second->Other(n1);
            if (n2 == b)
                apart = std::min(apart, 2);
            else if (n2 != a && n2->FindBondTo(b))
                apart = std::min(apart, 3);
        }
    }
    return apart;
}

double Bound(const vrtAtom* a, const vrtAtom* b, double radiusSum, double fraction) {
    const bool hydrogenBond =
        (IsDonorHydrogen(a) && IsAcceptorAtom(b)) || (IsDonorHydrogen(b) && IsAcceptorAtom(a));
    return (hydrogenBond ? kDonorAcceptorScale : 1.0) * fraction * radiusSum;
}

double TurningBound(const vrtAtom* a, const vrtAtom* b, double radiusSum, int apart) {
    return Bound(a, b, radiusSum, apart <= 3 ? kOneFourFraction : kFarFraction);
}

double LargestTurningBound(const std::vector<double>& radii) {
    return 2.0 * kFarFraction * LargestRadius(radii);
}

bool VisitNearPairs(const std::vector<Point3D>& points, double reach,
                    const std::function<void(std::size_t, std::size_t)>& visit,
                    const std::function<void()>& tick) {
    return ForNearPairs(points, reach, visit, &tick);
}

std::vector<std::pair<std::size_t, std::size_t>> Contacts(const std::vector<vrtAtom*>& atoms,
                                                          const std::vector<double>& radii,
                                                          const std::function<void()>& tick, bool& tooDense) {
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    tooDense = false;
    const double reach = LargestTurningBound(radii);
    if (reach <= 0.0) return pairs;
    tooDense = !ForNearPairs(
        PositionsOf(atoms), reach,
        [&](std::size_t i, std::size_t k) {
            const double d = atoms[i]->GetXYZ().DistanceTo(atoms[k]->GetXYZ());
            const double sum = radii[i] + radii[k];
            if (d >= TurningBound(atoms[i], atoms[k], sum, 4)) return;
            const int apart = BondsApart(atoms[i], atoms[k]);
            if (apart >= 3 && d < TurningBound(atoms[i], atoms[k], sum, apart)) pairs.emplace_back(i, k);
        },
        &tick);
    if (tooDense) pairs.clear();
    return pairs;
}

namespace {

// The relaxation's target for a crowded pair: what the quality check asks (0.65 of the radius sum) with
// room to spare.
constexpr double kRelaxFraction = 0.72;
// The quality check's own bound, by which a relaxation is judged.
constexpr double kCheckFraction = 0.65;
constexpr int kRelaxSteps = 1500;
// Spring weights: lengths are held hardest, angles (as the distance of an angle's two ends) and planes
// softer, so that crowded atoms give way by bending a little, as a force field lets them.
constexpr double kBondWeight = 100.0;
constexpr double kAngleWeight = 40.0;
constexpr double kPlaneWeight = 300.0;
constexpr double kPushWeight = 60.0;
// The weight of the pushes that try again, from a kept result, to part pairs the springs held short of the
// bound: they outweigh the springs.
constexpr double kStrongPushWeight = 400.0;
// The walls of bonds and angles, and the share of the largest change kept at which they stand at most.
constexpr double kWallWeight = 3000.0;
constexpr double kAngleWallWeight = 3000.0; // per radian squared
constexpr double kWallFraction = 0.7;
// How far inside the angles the report accepts an angle's wall stands.
constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;
constexpr double kAcceptedMargin = 2.0 / kDegreesPerRadian;
// The share of its ideal length by which the relaxation may take a bond off it (the report allows 10
// percent): bonds hold their lengths far more stiffly than angles in a force field.
constexpr double kLengthShare = 0.03;
// The springs' weights, times these, in the further relaxations of one that could not be kept.
constexpr double kStifferSprings[] = {5.0, 20.0};
// The walls' weights, times this, in the last relaxation of one that still could not be kept: the pushes
// of many crowded pairs on one atom or ring system can press an angle or bond through the walls, past the
// change kept.
constexpr double kHoldingWalls = 10.0;
// A relaxation that changes a bond by more than this, or an angle by more than kLargestAngleChange, is
// dropped: the placed lengths and angles are the ideal ones.
constexpr double kLongestBondChange = 0.08;
constexpr double kLargestAngleChange = 10.0 * 3.14159265358979323846 / 180.0;
// Atoms closer than this lie on each other, which no bend of an angle is worse than: a relaxation that
// parts them may change angles by up to kLargestPartingAngleChange.
constexpr double kOnEachOther = 0.5;
constexpr double kLargestPartingAngleChange = 20.0 * 3.14159265358979323846 / 180.0;
// Ring systems with a ring of this many atoms or more relax like chains.
constexpr std::size_t kFlexibleRing = 9;

// A spring holds the distance of two atoms at `length`; below `shortest` and beyond `longest` a wall far
// stiffer than the spring stops it, so that the relaxation stays within what it may keep.
struct Spring {
    std::size_t i, k;
    double length, weight;
    double shortest = 0.0, longest = 1e9;
};

// An angle at `centre` between x and y that bends freely from `low` to `high` (radians) and meets a wall
// beyond.
struct Angle {
    std::size_t centre, x, y;
    double low, high;
};

// An atom held at its height over the plane of three others: a trigonal centre in the plane of its three
// neighbours, or a substituent of a double bond's end over the plane of the bond and the other end's
// substituent, which holds the bond's torsion and lets angles bend within the plane.
struct Plane {
    std::size_t centre, n1, n2, n3;
    double height = 0.0;
    // Held only from coming nearer the plane than `height` (a pyramid's floor), free to rise.
    bool floor = false;
};

struct Push {
    std::size_t i, k;
    double bound;
};

// The handedness of every centre with three or more neighbours out of one plane, and the side of every
// double bond's first substituents: a relaxation that changes any of them is dropped.
struct Shape {
    std::vector<std::pair<std::size_t, int>> handedness;
    std::vector<std::pair<std::size_t, int>> sides;
};

Point3D Scaled(const Point3D& p, double s) {
    return Point3D(p.x * s, p.y * s, p.z * s);
}

// The handedness at the centre of its first two neighbours and the one at `third`: 2, or 3 for the fourth
// neighbour, whose passing through the plane of the other three the first triple would not show.
int HandednessOf(const std::vector<Point3D>& p, const vrtAtom* centre, std::size_t third, double& volume) {
    const Point3D c = p[static_cast<std::size_t>(centre->index)];
    Point3D u[3];
    for (std::size_t n = 0; n < 3; ++n) {
        u[n] = p[static_cast<std::size_t>(centre->bonds[n == 2 ? third : n]->Other(centre)->index)] - c;
        const double l = u[n].Length();
        if (l > 0.0) u[n] = Scaled(u[n], 1.0 / l);
    }
    volume = u[0].Dot(Cross(u[1], u[2]));
    return volume > 0.0 ? 1 : -1;
}

// The side of y from x across the bond a-b: +1 cis, -1 trans.
int SideOf(const std::vector<Point3D>& p, std::size_t x, std::size_t a, std::size_t b, std::size_t y) {
    const Point3D axis = p[b] - p[a];
    const Point3D n1 = Cross(axis, p[x] - p[a]), n2 = Cross(axis, p[y] - p[b]);
    return n1.Dot(n2) >= 0.0 ? 1 : -1;
}

// The height of `atom` over the plane through n1, n2 and n3, signed by the plane's normal
// (n2 - n1) x (n3 - n1); 0 when the three lie on one line.
double HeightOver(const std::vector<Point3D>& p, std::size_t atom, std::size_t n1, std::size_t n2,
                  std::size_t n3) {
    const Point3D normal = Cross(p[n2] - p[n1], p[n3] - p[n1]);
    const double l = normal.Length();
    return l > 1e-9 ? (p[atom] - p[n1]).Dot(normal) / l : 0.0;
}

bool IsPlanarBond(const vrtBond* bond) {
    const int code = bond->coreBond ? bond->coreBond->m_order : bond->order;
    return code == 2 || bond->delocalized;
}

// The first neighbour of the atom other than `excluded`.
std::size_t OtherNeighbour(const vrtAtom* atom, const vrtAtom* excluded) {
    const vrtAtom* first = atom->bonds[0]->Other(atom);
    return static_cast<std::size_t>((first == excluded ? atom->bonds[1]->Other(atom) : first)->index);
}

// The shape of the structure at `p`: with `like`, measured at the centres and bonds `like` lists; without,
// at every centre of three or more neighbours clearly out of one plane, every one `stereoCentres` marks
// however flat it stands (a relaxation must not push it through to the other hand), and every double or
// delocalised bond with a substituent at each end but those of the `smallRingBonds`: a small ring holds
// its bonds' sides, a substituent trans to the ring's atoms, however far out of plane the placement left it
// (a side measured across a bond that stands near a right angle would be turned by any move).
Shape ShapeOf(const std::vector<vrtAtom*>& atoms, const std::vector<vrtBond*>& bonds,
              const std::vector<Point3D>& p, const Shape* like,
              const std::vector<char>* stereoCentres = nullptr,
              const std::set<std::pair<int, int>>* smallRingBonds = nullptr) {
    Shape listed;
    if (!like) {
        // An entry's first member is twice the atom's index, plus one for the triple with its fourth
        // neighbour.
        for (std::size_t i = 0; i < atoms.size(); ++i) {
            for (std::size_t third = 2; third < std::min<std::size_t>(atoms[i]->bonds.size(), 4); ++third) {
                double volume = 0.0;
                HandednessOf(p, atoms[i], third, volume);
                const bool pinned = stereoCentres && (*stereoCentres)[i] && volume != 0.0;
                if (std::fabs(volume) > 0.2 || pinned) listed.handedness.emplace_back(2 * i + (third - 2), 0);
            }
        }
        for (std::size_t j = 0; j < bonds.size(); ++j) {
            const vrtBond* bond = bonds[j];
            if (!bond->atom1 || !bond->atom2 || !IsPlanarBond(bond) || bond->atom1->bonds.size() < 2 ||
                bond->atom2->bonds.size() < 2)
                continue;
            // A bond to a linear centre (an azide's middle nitrogen, an allene's middle carbon) has its
            // neighbour beyond that centre on the bond's line: no side to keep, and one that flips by
            // rounding alone would drop every relaxation.
            if (bond->atom1->geometryClass == kGeometryClassLinear ||
                bond->atom2->geometryClass == kGeometryClassLinear)
                continue;
            const int a = bond->atom1->index, b = bond->atom2->index;
            if (!smallRingBonds || !smallRingBonds->count({std::min(a, b), std::max(a, b)}))
                listed.sides.emplace_back(j, 0);
        }
        like = &listed;
    }
    Shape shape;
    for (const auto& entry : like->handedness) {
        double volume = 0.0;
        shape.handedness.emplace_back(entry.first,
                                      HandednessOf(p, atoms[entry.first / 2], 2 + entry.first % 2, volume));
    }
    for (const auto& entry : like->sides) {
        const vrtBond* bond = bonds[entry.first];
        const auto a = static_cast<std::size_t>(bond->atom1->index),
                   b = static_cast<std::size_t>(bond->atom2->index);
        shape.sides.emplace_back(entry.first, SideOf(p, OtherNeighbour(bond->atom1, bond->atom2), a, b,
                                                     OtherNeighbour(bond->atom2, bond->atom1)));
    }
    return shape;
}

// Calls visit(centre, end, end) for every angle: every pair of an atom's neighbours.
template <typename Visit> void ForEachAngle(const std::vector<vrtAtom*>& atoms, Visit visit) {
    for (std::size_t c = 0; c < atoms.size(); ++c) {
        const std::vector<vrtBond*>& around = atoms[c]->bonds;
        for (std::size_t j = 1; j < around.size(); ++j)
            for (std::size_t k = 0; k < j; ++k)
                visit(c, static_cast<std::size_t>(around[j]->Other(atoms[c])->index),
                      static_cast<std::size_t>(around[k]->Other(atoms[c])->index));
    }
}

bool SameShape(const Shape& a, const Shape& b) {
    return a.handedness == b.handedness && a.sides == b.sides;
}

// The pairs three or more bonds apart closer than the quality check allows.
std::vector<std::pair<std::size_t, std::size_t>> CheckedContactPairs(const std::vector<vrtAtom*>& atoms,
                                                                     const std::vector<double>& radii,
                                                                     const std::vector<Point3D>& p) {
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    const double reach = 2.0 * kCheckFraction * LargestRadius(radii);
    if (reach <= 0.0) return pairs;
    ForNearPairs(p, reach, [&](std::size_t i, std::size_t k) {
        if (p[i].DistanceTo(p[k]) < Bound(atoms[i], atoms[k], radii[i] + radii[k], kCheckFraction) &&
            BondsApart(atoms[i], atoms[k]) >= 3)
            pairs.emplace_back(i, k);
    });
    return pairs;
}

int CheckedContacts(const std::vector<vrtAtom*>& atoms, const std::vector<double>& radii,
                    const std::vector<Point3D>& p) {
    return static_cast<int>(CheckedContactPairs(atoms, radii, p).size());
}

// Drops the rigid bodies that hold both atoms of a crowded pair (a boat's bow and stern, atoms across a
// fused system): no move of a rigid body parts its own atoms, so those atoms give way under the springs,
// as a chain's do. With `hanging`, also those that both atoms hang on, bonded to it and to no other body:
// two hydrogens of one ring system, or a ring hydrogen and a methoxy oxygen across a bay, part only by
// bends at their own atoms, which the walls keep small, unless the system's own shape gives way. `inBody`
// marks the atoms of the bodies kept.
void FreeSelfCrowdedBodies(const std::vector<vrtAtom*>& atoms,
                           const std::vector<std::pair<std::size_t, std::size_t>>& crowded, bool hanging,
                           std::vector<std::vector<std::size_t>>& bodies, std::vector<char>& inBody) {
    const std::size_t none = bodies.size();
    std::vector<std::size_t> bodyOf(inBody.size(), none);
    for (std::size_t b = 0; b < bodies.size(); ++b)
        for (std::size_t i : bodies[b])
            bodyOf[i] = b;
    const auto bodyHeldBy = [&](std::size_t i) {
        if (bodyOf[i] != none || !hanging) return bodyOf[i];
        std::size_t found = none;
        for (const vrtBond* bond : atoms[i]->bonds) {
            const auto j = static_cast<std::size_t>(bond->Other(atoms[i])->index);
            if (j >= bodyOf.size() || bodyOf[j] == none) continue;
            if (found != none && found != bodyOf[j]) return none;
            found = bodyOf[j];
        }
        return found;
    };
    std::vector<char> freed(bodies.size(), 0);
    for (const auto& [i, k] : crowded)
        if (const std::size_t body = bodyHeldBy(i); body != none && body == bodyHeldBy(k)) freed[body] = 1;
    std::size_t kept = 0;
    for (std::size_t b = 0; b < bodies.size(); ++b) {
        if (freed[b]) {
            for (std::size_t i : bodies[b])
                inBody[i] = 0;
            continue;
        }
        if (kept != b) bodies[kept] = std::move(bodies[b]);
        ++kept;
    }
    bodies.resize(kept);
}

std::vector<Point3D> RingAt(const std::vector<std::size_t>& ring, const std::vector<Point3D>& p) {
    std::vector<Point3D> points;
    points.reserve(ring.size());
    for (std::size_t i : ring)
        points.push_back(p[i]);
    return points;
}

// The six-rings, as atom indices in ring order, that are chairs with the atoms at `p`.
std::vector<std::vector<std::size_t>>
ChairRings(const std::vector<Vrt2DStructureConverter::ConverterRing>& rings, const std::vector<Point3D>& p) {
    std::vector<std::vector<std::size_t>> chairs;
    for (const auto& ring : rings) {
        if (ring.atoms.size() != 6) continue;
        std::vector<std::size_t> indices;
        for (const vrtAtom* atom : ring.atoms)
            if (atom && static_cast<std::size_t>(atom->index) < p.size())
                indices.push_back(static_cast<std::size_t>(atom->index));
        if (indices.size() == 6 && RingBlockOpter::IsChairShape(RingAt(indices, p)))
            chairs.push_back(indices);
    }
    return chairs;
}

bool ChairsKept(const std::vector<std::vector<std::size_t>>& chairs, const std::vector<Point3D>& p) {
    for (const auto& ring : chairs)
        if (!RingBlockOpter::IsChairShape(RingAt(ring, p))) return false;
    return true;
}

} // namespace

} // namespace crowding

bool Vrt2DStructureConverter::RelaxCrowdedAtoms(double onEachOtherBelow) {
    using namespace crowding;
    const std::size_t n = atoms.size();
    if (!AtomsInIndexOrder()) return false; // the lists are not paired one to one
    std::vector<Point3D> p = PositionsOf(atoms);
    const std::vector<double> radii = ContactRadii();
    const std::vector<std::pair<std::size_t, std::size_t>> crowded = CheckedContactPairs(atoms, radii, p);
    const int before = static_cast<int>(crowded.size());
    if (before == 0) return false;
    bool onEachOther = false;
    ForNearPairs(p, std::max(kOnEachOther, onEachOtherBelow), [&](std::size_t i, std::size_t k) {
        if (!atoms[i]->FindBondTo(atoms[k])) onEachOther = true;
    });
    const double largestAngleChange = onEachOther ? kLargestPartingAngleChange : kLargestAngleChange;
    // Every atom may give way; a ring system keeps the shape its closure gave it, moving as one rigid body
    // that tilts on the angles of its links. Springs over every bond and every angle (its two ends), at
    // their placed lengths; planes of trigonal centres, and every substituent of a double bond held at its
    // height over the plane of the bond and a substituent of the other end (a spring between the two
    // substituents would also hold the angles within the plane, which crowded atoms must bend).
    std::vector<Spring> springs;
    std::vector<Plane> planes;
    for (const vrtBond* bond : bonds) {
        if (!bond->atom1 || !bond->atom2) continue;
        const auto a = static_cast<std::size_t>(bond->atom1->index),
                   b = static_cast<std::size_t>(bond->atom2->index);
        // A bond's walls: within kWallFraction of the largest change kept, and no farther from its ideal
        // length than kLengthShare of it, or than placed.
        const double length = p[a].DistanceTo(p[b]), ideal = IdealBondLength(bond->atom1, bond->atom2);
        const double slack = kWallFraction * kLongestBondChange;
        const double shortest = std::max(length - slack, std::min(length, (1.0 - kLengthShare) * ideal));
        const double longest = std::min(length + slack, std::max(length, (1.0 + kLengthShare) * ideal));
        springs.push_back({a, b, length, kBondWeight, shortest, longest});
        if (!IsPlanarBond(bond)) continue;
        for (const vrtBond* fromA : bond->atom1->bonds)
            for (const vrtBond* fromB : bond->atom2->bonds) {
                if (fromA == bond || fromB == bond) continue;
                const auto x = static_cast<std::size_t>(fromA->Other(bond->atom1)->index);
                const auto y = static_cast<std::size_t>(fromB->Other(bond->atom2)->index);
                if (x != y) planes.push_back({y, x, a, b, HeightOver(p, y, x, a, b)});
            }
    }
    // Tetrahedral centres of four neighbours in no ring of three or four open no angle past 2.5 degrees less
    // than kWidestTetrahedralAngle (one placed wider opens no further): bending a crowded centre's angles
    // wide in round after round left it nearly flat, its configuration hanging on a small volume. The 2.5
    // degrees leave room for the steps after (the settling of ether and ester centres turns their
    // neighbours).
    std::vector<char> tetrahedral(n, 0);
    for (std::size_t c = 0; c < n; ++c)
        tetrahedral[c] = closeOpenedCentres_ && atoms[c]->geometryClass == kGeometryClassTetrahedral &&
                         atoms[c]->bonds.size() == 4;
    for (const ConverterRing& ring : rings)
        if (ring.atoms.size() <= 4)
            for (const vrtAtom* atom : ring.atoms)
                tetrahedral[static_cast<std::size_t>(atom->index)] = 0;
    constexpr double kOpenedTetrahedral = (kWidestTetrahedralAngle - 2.5) / crowding::kDegreesPerRadian;
    std::vector<Angle> angles;
    ForEachAngle(atoms, [&](std::size_t c, std::size_t x, std::size_t y) {
        springs.push_back({x, y, p[x].DistanceTo(p[y]), kAngleWeight});
        // An angle's walls, likewise: within kWallFraction of the largest change kept, and no farther out
        // of the angles the report accepts (less a margin) than placed.
        const double theta = AngleBetweenVectors(p[x] - p[c], p[y] - p[c]);
        const double slack = kWallFraction * largestAngleChange;
        double low = 0.0, high = 0.0;
        AcceptedAngleRange(atoms[x], atoms[c], atoms[y], low, high);
        low = low / crowding::kDegreesPerRadian + kAcceptedMargin;
        high = high / crowding::kDegreesPerRadian - kAcceptedMargin;
        if (tetrahedral[c]) high = std::min(high, kOpenedTetrahedral);
        angles.push_back({c, x, y, std::max(theta - slack, std::min(theta, low)),
                          std::min(theta + slack, std::max(theta, high))});
    });
    for (std::size_t c = 0; c < n; ++c) {
        const std::vector<vrtBond*>& around = atoms[c]->bonds;
        // A pyramidal centre (an amine's nitrogen) shares the trigonal class but not the plane.
        const bool pyramidal =
            atoms[c]->atomType && atoms[c]->atomType->Geometry == kGeometryTrigonalPyramidal;
        if (around.size() != 3 || atoms[c]->geometryClass != kGeometryClassTrigonal) continue;
        const auto x = static_cast<std::size_t>(around[0]->Other(atoms[c])->index);
        const auto y = static_cast<std::size_t>(around[1]->Other(atoms[c])->index);
        const auto z = static_cast<std::size_t>(around[2]->Other(atoms[c])->index);
        if (!pyramidal) {
            planes.push_back({c, x, y, z, 0.0});
            continue;
        }
        // A pyramidal centre may open no flatter than kFlattestPyramid: its angle walls alone let the
        // three angles open together, which the pushes about a crowded amine did until it lay nearly flat
        // (340-349 degrees). The floor is the height of a regular pyramid of that angle and the centre's
        // mean bond length over the plane of its neighbours, or the placed height when that is lower.
        const double placed = HeightOver(p, c, x, y, z);
        const double bond = (p[c].DistanceTo(p[x]) + p[c].DistanceTo(p[y]) + p[c].DistanceTo(p[z])) / 3.0;
        const double widest = kFlattestPyramid / 3.0 / crowding::kDegreesPerRadian;
        const double floor = bond * std::sqrt(std::max(0.0, (1.0 + 2.0 * std::cos(widest)) / 3.0));
        planes.push_back({c, x, y, z, std::copysign(std::min(std::fabs(placed), floor), placed), true});
    }
    // Pushes between atoms three or more bonds apart that could come within their target. A structure whose
    // atoms lie too densely for their pairs to be listed is past what a relaxation parts.
    std::vector<Push> pushes;
    const double reach = 2.0 * kRelaxFraction * LargestRadius(radii) + 0.5;
    const std::function<void()> tick = [this] { Checkpoint("relaxing crowded atoms"); };
    if (!ForNearPairs(
            p, reach,
            [&](std::size_t i, std::size_t k) {
                const double bound = Bound(atoms[i], atoms[k], radii[i] + radii[k], kRelaxFraction);
                if (p[i].DistanceTo(p[k]) < bound + 0.5 && BondsApart(atoms[i], atoms[k]) >= 3)
                    pushes.push_back({i, k, bound});
            },
            &tick))
        return false;

    std::vector<char> stereoCentres(n, 0);
    for (std::size_t i = 0; i < n; ++i)
        stereoCentres[i] = atoms[i]->bonds.size() >= 3 && IsStereoCentre(atoms[i]) ? 1 : 0;
    const std::set<std::pair<int, int>> smallRingBonds = SmallRingBonds();
    const Shape shape = ShapeOf(atoms, bonds, p, nullptr, &stereoCentres, &smallRingBonds);
    const std::vector<Point3D> start = p;
    std::vector<Point3D> force(n), trial(n);
    double stiffness = 1.0; // the springs' weights are multiplied by it
    double walls = 1.0;     // and the walls' by this
    double pushWeight = kPushWeight;
    const auto energy = [&](const std::vector<Point3D>& at, std::vector<Point3D>* gradient) {
        double e = 0.0;
        if (gradient) std::fill(gradient->begin(), gradient->end(), Point3D(0.0, 0.0, 0.0));
        const auto pull = [&](std::size_t i, std::size_t k, double d0, double weight, bool pushOnly,
                              double shortest = 0.0, double longest = 1e9) {
            Point3D v = at[i] - at[k];
            const double d = v.Length();
            const double stretch = d - d0;
            if (pushOnly && stretch >= 0.0) return;
            e += weight * stretch * stretch;
            double slope = 2.0 * weight * stretch;
            const double beyond = d > longest ? d - longest : std::min(0.0, d - shortest);
            e += walls * kWallWeight * beyond * beyond;
            slope += 2.0 * walls * kWallWeight * beyond;
            if (!gradient || d <= 1e-9) return;
            const Point3D g = Scaled(v, slope / d);
            (*gradient)[i] += g;
            (*gradient)[k] += Scaled(g, -1.0);
        };
        for (const Spring& s : springs)
            pull(s.i, s.k, s.length, stiffness * s.weight, false, s.shortest, s.longest);
        for (const Push& push : pushes)
            pull(push.i, push.k, push.bound, pushWeight, true);
        for (const Angle& angle : angles) {
            AngleGradient turn;
            if (!AngleGradientOf(at[angle.x], at[angle.centre], at[angle.y], turn)) continue;
            const double beyond =
                turn.angle > angle.high ? turn.angle - angle.high : std::min(0.0, turn.angle - angle.low);
            if (beyond == 0.0) continue;
            e += walls * kAngleWallWeight * beyond * beyond;
            if (!gradient) continue;
            const double slope = 2.0 * walls * kAngleWallWeight * beyond;
            (*gradient)[angle.x] += Scaled(turn.first, slope);
            (*gradient)[angle.y] += Scaled(turn.third, slope);
            (*gradient)[angle.centre] += Scaled(turn.vertex, slope);
        }
        for (const Plane& plane : planes) {
            Point3D normal = Cross(at[plane.n2] - at[plane.n1], at[plane.n3] - at[plane.n1]);
            const double l = normal.Length();
            if (l <= 1e-9) continue;
            normal = Scaled(normal, 1.0 / l);
            const double h = (at[plane.centre] - at[plane.n1]).Dot(normal) - plane.height;
            if (plane.floor && h * plane.height >= 0.0) continue;
            // A pyramid's floor is a wall, as firm as the bonds' and angles'.
            const double weight = plane.floor ? walls * kWallWeight : stiffness * kPlaneWeight;
            e += weight * h * h;
            if (!gradient) continue;
            // The centre is pulled into the plane and its neighbours towards it.
            const Point3D g = Scaled(normal, 2.0 * weight * h);
            (*gradient)[plane.centre] += g;
            for (std::size_t m : {plane.n1, plane.n2, plane.n3})
                (*gradient)[m] += Scaled(g, -1.0 / 3.0);
        }
        return e;
    };
    // The rigid bodies: the ring systems' atoms, but for systems with a large ring, whose closure saw none
    // of their substituents and hydrogens: such a ring gives way by its torsions, under the same springs
    // as a chain, while its small rings (an aromatic ring on its path, fused ones together) stay rigid.
    std::vector<std::size_t> largestRing(blocks.size(), 0);
    for (const ConverterRing& ring : rings)
        if (ring.block >= 0 && static_cast<std::size_t>(ring.block) < blocks.size())
            largestRing[static_cast<std::size_t>(ring.block)] =
                std::max(largestRing[static_cast<std::size_t>(ring.block)], ring.atoms.size());
    std::vector<std::vector<std::size_t>> bodies;
    std::vector<char> inBody(n, 0);
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const ConverterBlock& block = blocks[k];
        if (block.kind != kRingSystemBlock || block.atoms.size() < 2 || largestRing[k] >= kFlexibleRing)
            continue;
        bodies.emplace_back();
        for (const vrtAtom* atom : block.atoms) {
            const auto i = static_cast<std::size_t>(atom->index);
            if (i < n && !inBody[i]) {
                bodies.back().push_back(i);
                inBody[i] = 1;
            }
        }
    }
    // The small rings of the systems with a large ring: those that share atoms make one body.
    std::vector<std::size_t> group(n);
    for (std::size_t i = 0; i < n; ++i)
        group[i] = i;
    const auto root = [&group](std::size_t i) {
        while (group[i] != i)
            i = group[i] = group[group[i]];
        return i;
    };
    std::vector<char> inSmallRing(n, 0);
    for (const ConverterRing& ring : rings) {
        if (ring.block < 0 || static_cast<std::size_t>(ring.block) >= blocks.size() ||
            largestRing[static_cast<std::size_t>(ring.block)] < kFlexibleRing ||
            ring.atoms.size() >= kFlexibleRing)
            continue;
        std::size_t first = n;
        for (const vrtAtom* atom : ring.atoms) {
            const auto i = static_cast<std::size_t>(atom->index);
            if (i >= n || inBody[i]) continue;
            inSmallRing[i] = 1;
            if (first == n)
                first = i;
            else
                group[root(i)] = root(first);
        }
    }
    std::vector<std::size_t> bodyOfGroup(n, n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!inSmallRing[i]) continue;
        std::size_t& body = bodyOfGroup[root(i)];
        if (body == n) {
            body = bodies.size();
            bodies.emplace_back();
        }
        bodies[body].push_back(i);
        inBody[i] = 1;
    }
    // Atoms on each other part as before, ring systems rigid; a ring system that crowds itself gives way
    // only where nothing that bad is left to part.
    const std::vector<std::vector<std::size_t>> placedBodies = bodies;
    const std::vector<char> placedInBody = inBody;
    if (!onEachOther) FreeSelfCrowdedBodies(atoms, crowded, false, bodies, inBody);
    // One step down the gradient: free atoms move by it, a body by the mean of its atoms' moves and the
    // turn their moment gives, so that its shape stays exactly as it was. `rate` is the largest distance
    // an atom moves per unit of scale.
    struct BodyMove {
        Point3D centre, shift, axis;
        double turn = 0.0;
    };
    std::vector<BodyMove> bodyMoves(bodies.size());
    const auto planMoves = [&](const std::vector<Point3D>& at, const std::vector<Point3D>& gradient) {
        double rate = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            if (!inBody[i]) rate = std::max(rate, gradient[i].Length());
        for (std::size_t b = 0; b < bodies.size(); ++b) {
            BodyMove& move = bodyMoves[b];
            Point3D centre, shift, moment;
            for (std::size_t i : bodies[b])
                centre += at[i];
            centre = Scaled(centre, 1.0 / static_cast<double>(bodies[b].size()));
            double inertia = 0.0, reach = 0.0;
            for (std::size_t i : bodies[b]) {
                const Point3D arm = at[i] - centre;
                shift += Scaled(gradient[i], -1.0);
                moment += Cross(arm, Scaled(gradient[i], -1.0));
                inertia += arm.SquaredLength();
                reach = std::max(reach, arm.Length());
            }
            move.centre = centre;
            move.shift = Scaled(shift, 1.0 / static_cast<double>(bodies[b].size()));
            const double spin = inertia > 1e-9 ? moment.Length() / inertia : 0.0;
            move.axis = moment;
            move.turn = spin;
            rate = std::max(rate, move.shift.Length() + spin * reach);
        }
        return rate;
    };
    const auto applyMoves = [&](const std::vector<Point3D>& at, const std::vector<Point3D>& gradient,
                                double scale, std::vector<Point3D>& out) {
        for (std::size_t i = 0; i < n; ++i)
            if (!inBody[i]) out[i] = at[i] + Scaled(gradient[i], -scale);
        for (std::size_t b = 0; b < bodies.size(); ++b) {
            const BodyMove& move = bodyMoves[b];
            for (std::size_t i : bodies[b]) {
                Point3D turned = at[i];
                if (move.turn > 0.0)
                    RotateAboutAxis(move.centre, at[i], move.axis, move.turn * scale, turned);
                out[i] = turned + Scaled(move.shift, scale);
            }
        }
    };
    const auto descend = [&] {
        double e = energy(p, &force);
        double step = 0.002;
        for (int iteration = 0; iteration < kRelaxSteps && e > 1e-8; ++iteration) {
            Checkpoint("relaxing crowded atoms");
            const double rate = planMoves(p, force);
            if (rate < 1e-4) break;
            // No atom moves more than 0.05 A a step.
            applyMoves(p, force, std::min(step, 0.05 / rate), trial);
            const double next = energy(trial, nullptr);
            if (next < e) {
                p.swap(trial);
                e = energy(p, &force);
                step *= 1.2;
            } else {
                step *= 0.5;
            }
        }
    };
    // Kept only when fewer pairs crowd, no bond stretched, no angle bent too far, no bond length or angle the
    // report accepted made one it rejects (a crowded pair is not traded for another fault), no centre or
    // double bond changed its shape and every six-ring the closure made a chair is one still; atoms that lay
    // on each other part whatever the report then finds of the bends that part them. A double bond's plane
    // the pushes bend is left to the plane flattening that follows.
    const std::vector<std::vector<std::size_t>> chairs = ChairRings(rings, start);
    const auto acceptable = [&] {
        if (CheckedContacts(atoms, radii, p) >= before) return false;
        for (const vrtBond* bond : bonds) {
            if (!bond->atom1 || !bond->atom2) continue;
            const auto a = static_cast<std::size_t>(bond->atom1->index),
                       b = static_cast<std::size_t>(bond->atom2->index);
            const double now = p[a].DistanceTo(p[b]), was = start[a].DistanceTo(start[b]);
            if (std::fabs(now - was) > kLongestBondChange) return false;
            if (onEachOther) continue;
            const double ideal = IdealBondLength(bond->atom1, bond->atom2);
            if (IsWrongBondLength(ideal, now) && !IsWrongBondLength(ideal, was)) return false;
        }
        bool bent = false;
        ForEachAngle(atoms, [&](std::size_t c, std::size_t x, std::size_t y) {
            if (bent) return;
            const double was = AngleBetweenVectors(start[x] - start[c], start[y] - start[c]);
            const double now = AngleBetweenVectors(p[x] - p[c], p[y] - p[c]);
            bent = std::fabs(now - was) > largestAngleChange ||
                   (!onEachOther &&
                    IsWrongAngle(atoms[x], atoms[c], atoms[y], now * crowding::kDegreesPerRadian) &&
                    !IsWrongAngle(atoms[x], atoms[c], atoms[y], was * crowding::kDegreesPerRadian));
        });
        return !bent && SameShape(shape, ShapeOf(atoms, bonds, p, &shape)) &&
               (onEachOther || ChairsKept(chairs, p));
    };
    // The pushes may part crowded pairs at the cost of a bond or an angle: from where they left the atoms,
    // stiffer springs take back what was stretched or bent while the pushes hold what room they can. Pushes
    // that parted nothing are not tried again.
    const auto relax = [&] {
        stiffness = 1.0;
        descend();
        for (const double stiffer : kStifferSprings) {
            if (CheckedContacts(atoms, radii, p) >= before || acceptable()) break;
            stiffness = stiffer;
            descend();
        }
        return acceptable();
    };
    // One attempt from the placed atoms with the bodies as they stand: the result kept, or the placed atoms.
    const auto attempt = [&] {
        stiffness = 1.0;
        walls = 1.0;
        pushWeight = kPushWeight;
        p = start;
        bool relaxed = relax();
        const bool parted = !relaxed && CheckedContacts(atoms, radii, p) < before;
        if (!relaxed) p = start;
        // Where the springs balance a push short of the bound, the pair stays crowded: stronger pushes try
        // again from the result kept (or the start), which stays when theirs fails the same checks or parts
        // no further pair.
        if (const int left = relaxed ? CheckedContacts(atoms, radii, p) : before; left > 0) {
            const std::vector<Point3D> kept = p;
            pushWeight = kStrongPushWeight;
            if (relax() && CheckedContacts(atoms, radii, p) < left)
                relaxed = true;
            else
                p = kept;
        }
        // Pushes that parted pairs but could not be kept start again from the placed atoms within walls that
        // hold.
        if (!relaxed && parted) {
            stiffness = 1.0;
            pushWeight = kPushWeight;
            walls = kHoldingWalls;
            descend();
            relaxed = acceptable();
        }
        if (!relaxed) p = start;
        return relaxed;
    };
    bool relaxed = attempt();
    // Pairs left that hang on one ring system try again with that system free to give way; the result
    // that leaves fewer pairs is kept.
    if (!onEachOther && (!relaxed || CheckedContacts(atoms, radii, p) > 0)) {
        const int left = relaxed ? CheckedContacts(atoms, radii, p) : before;
        std::vector<std::vector<std::size_t>> freer = placedBodies;
        std::vector<char> freerInBody = placedInBody;
        FreeSelfCrowdedBodies(atoms, crowded, true, freer, freerInBody);
        if (freer.size() < bodies.size()) {
            const std::vector<Point3D> kept = p;
            bodies.swap(freer);
            inBody.swap(freerInBody);
            bodyMoves.resize(bodies.size());
            if (attempt() && CheckedContacts(atoms, radii, p) < left)
                relaxed = true;
            else
                p = kept;
        }
    }
    if (!relaxed) return false;
    for (std::size_t i = 0; i < n; ++i)
        atoms[i]->SetXYZ(p[i]);
    return true;
}
