// The last steps of a placement: the double and delocalised bonds whose ends and substituents stand out of
// one plane (a ring bent by its closure, a substituent placed off its centre's plane), and the rings that
// lie flat but stand bent, are flattened by a short minimisation that pulls every such set of atoms, and
// every aromatic, conjugated or planar-centred ring, onto its least-squares plane while springs hold every
// bond length and bond angle as placed and keep atoms from coming closer than they are. The result is kept
// only when fewer bonds stand out of their planes or fewer such rings are bent, and nothing else the
// report judges got worse. The bond angles a ring closure left outside the angles the
// report accepts (a bridgehead pinched shut, a ring atom opened wide) are then eased back by the same
// minimisation, walls pushing every angle into its range; kept only when fewer angles are wrong and
// nothing else got worse.
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "forcefield/build/AngleGradient.h"
#include "forcefield/build/Minimize.h"
#include "forcefield/build/RingBlockOpter.h"
#include "forcefield/build/RingPlane.h"
#include "forcefield/convert/Crowding.h"
#include "forcefield/convert/Vrt2DStructureConverter.h"
#include "hvutil/Superposition.h"

namespace flattening {

constexpr double kBondWeight = 500.0;  // per A^2
constexpr double kAngleWeight = 20.0;  // per radian^2
constexpr double kWallWeight = 3000.0; // per radian^2 beyond the angles the report accepts
constexpr double kPlaneWeight = 300.0; // per A^2 of residual
constexpr double kPushWeight = 100.0;  // per A^2 closer than held
constexpr double kHandWeight = 300.0;  // per A^6 of triple product short of the least held
// The share of a centre's triple product held while angles are eased: a centre pushed into its range may
// not pass through the plane of three of its neighbours.
constexpr double kHeldHandedness = 0.5;
constexpr double kDegreesPerRadian = 57.29577951308232;
// How far inside the angles the report accepts an angle's wall stands.
constexpr double kAcceptedMargin = 2.0 / kDegreesPerRadian;
// How far, in degrees, a chair's torsions may leave the chair range while its shape is settled.
constexpr double kChairSlack = 5.0;
// Pairs three or more bonds apart are held no closer than they stand or than this share of their radius sum.
constexpr double kHeldFraction = 0.72;
// The quality check's share of the radius sum, by which the result is judged.
constexpr double kCheckFraction = 0.65;
// The largest change of a bond's length the result may keep: placed lengths are the ideal ones.
constexpr double kLongestBondChange = 0.05;
constexpr int kMostIterations = 400;

// A three-bonded centre of pyramidal type (an amine's nitrogen).
bool IsPyramidalCentre(const vrtAtom* atom) {
    return atom->bonds.size() == 3 && atom->atomType &&
           atom->atomType->Geometry == kGeometryTrigonalPyramidal;
}

struct HeldAngle {
    std::size_t centre, x, y;
    double start, theta, low, high;   // radians: the angle as placed, the angle held and its walls
    double acceptedLow, acceptedHigh; // degrees: the angles the report accepts
    bool Accepts(double t) const {
        return t * kDegreesPerRadian >= acceptedLow && t * kDegreesPerRadian <= acceptedHigh;
    }
};

// A centre's handedness: the triple product of the bond vectors to three of its neighbours, held on its
// side at no less than `least`.
struct HeldHandedness {
    std::size_t centre, n1, n2, n3;
    double sign, least;
};

struct HeldDistance {
    std::size_t i, k;
    double length;
};

Point3D Scaled(const Point3D& p, double s) {
    return Point3D(p.x * s, p.y * s, p.z * s);
}

// The signs that fix a structure's configuration: the handedness of every stereo centre and of every
// centre of four neighbours that stands clearly out of one plane, and the side across each double bond of
// its ends' first substituents but for those of small rings, which the ring holds cis. A centre of three
// that is no stereo centre has no handedness to keep: a bent ring's atom passes through its plane as the
// ring flattens.
std::vector<int> Configuration(const std::vector<vrtAtom*>& atoms, const std::vector<char>& stereoCentres,
                               const std::vector<Vrt2DStructureConverter::PlanarBondSet>& sets,
                               const std::set<std::pair<int, int>>& smallRingBonds,
                               const std::vector<int>* like, std::vector<HeldHandedness>* held = nullptr) {
    std::vector<int> signs;
    std::size_t next = 0;
    const auto record = [&](double value, bool wanted) {
        if (like) {
            signs.push_back((*like)[next++] == 0 ? 0 : (value > 0.0 ? 1 : -1));
            return;
        }
        signs.push_back(wanted ? (value > 0.0 ? 1 : -1) : 0);
    };
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        const std::vector<vrtBond*>& around = atoms[i]->bonds;
        if (around.size() < 3) continue;
        const Point3D c = atoms[i]->GetXYZ();
        Point3D u[4];
        const std::size_t m = std::min<std::size_t>(around.size(), 4);
        for (std::size_t k = 0; k < m; ++k) {
            u[k] = around[k]->Other(atoms[i])->GetXYZ() - c;
            const double l = u[k].Length();
            if (l > 0.0) u[k] = Scaled(u[k], 1.0 / l);
        }
        for (std::size_t third = 2; third < m; ++third) {
            Point3D normal;
            u[0].Cross(u[1], normal);
            const double volume = normal.Dot(u[third]);
            const bool wanted = stereoCentres[i] ? volume != 0.0 : m == 4 && std::fabs(volume) > 0.2;
            if (held && wanted) {
                const auto at = [&](std::size_t k) {
                    return static_cast<std::size_t>(around[k]->Other(atoms[i])->index);
                };
                // The product of the bonds as they stand, not of their unit vectors.
                Point3D across;
                (atoms[at(0)]->GetXYZ() - c).Cross(atoms[at(1)]->GetXYZ() - c, across);
                const double product = across.Dot(atoms[at(third)]->GetXYZ() - c);
                held->push_back({i, at(0), at(1), at(third), product > 0.0 ? 1.0 : -1.0,
                                 kHeldHandedness * std::fabs(product)});
            }
            record(volume, wanted);
        }
    }
    for (const auto& set : sets) {
        if (set.atoms.size() < 4 || smallRingBonds.count({std::min(set.a->index, set.b->index),
                                                          std::max(set.a->index, set.b->index)}))
            continue;
        const std::vector<vrtBond*>& fromA = set.a->bonds;
        const std::vector<vrtBond*>& fromB = set.b->bonds;
        if (fromA.size() < 2 || fromB.size() < 2) continue;
        const vrtAtom* x = fromA[0]->Other(set.a) == set.b ? fromA[1]->Other(set.a) : fromA[0]->Other(set.a);
        const vrtAtom* y = fromB[0]->Other(set.b) == set.a ? fromB[1]->Other(set.b) : fromB[0]->Other(set.b);
        const Point3D axis = set.b->GetXYZ() - set.a->GetXYZ();
        Point3D n1, n2;
        axis.Cross(x->GetXYZ() - set.a->GetXYZ(), n1);
        axis.Cross(y->GetXYZ() - set.b->GetXYZ(), n2);
        record(n1.Dot(n2), true);
    }
    return signs;
}

// The objective: planes, bond lengths, bond angles and held distances over the atoms' coordinates.
class PlaneObjective : public vrtMinimize {
public:
    Vrt2DStructureConverter* converter = nullptr; // whose time limit is checked at every evaluation
    const char* stage = "";                       // named when the time runs out
    std::vector<std::vector<std::size_t>> planes;
    std::vector<HeldDistance> bonds, floors;
    std::vector<HeldAngle> angles;
    std::vector<HeldHandedness> hands;
    double floorWeight = kPushWeight;

    int Evaluate(const double* v, double* g, int n, double& objective) override {
        converter->Checkpoint(stage);
        std::fill(g, g + n, 0.0);
        const auto at = [v](std::size_t i) { return Point3D(v[3 * i], v[3 * i + 1], v[3 * i + 2]); };
        const auto add = [g](std::size_t i, const Point3D& d) {
            g[3 * i] += d.x;
            g[3 * i + 1] += d.y;
            g[3 * i + 2] += d.z;
        };
        double e = 0.0;
        std::vector<Point3D> points, slopes;
        for (const auto& plane : planes) {
            points.clear();
            for (std::size_t i : plane)
                points.push_back(at(i));
            e += kPlaneWeight * PlaneResidualSlopes(points, kPlaneWeight, slopes);
            for (std::size_t k = 0; k < plane.size(); ++k)
                add(plane[k], slopes[k]);
        }
        const auto spring = [&](const HeldDistance& held, double weight, bool pushOnly) {
            const Point3D d = at(held.i) - at(held.k);
            const double length = d.Length();
            const double stretch = length - held.length;
            if ((pushOnly && stretch >= 0.0) || length < 1e-9) return;
            e += weight * stretch * stretch;
            const Point3D slope = Scaled(d, 2.0 * weight * stretch / length);
            add(held.i, slope);
            add(held.k, Scaled(slope, -1.0));
        };
        for (const HeldDistance& bond : bonds)
            spring(bond, kBondWeight, false);
        for (const HeldDistance& floor : floors)
            spring(floor, floorWeight, true);
        for (const HeldAngle& angle : angles) {
            AngleGradient turn;
            if (!AngleGradientOf(at(angle.x), at(angle.centre), at(angle.y), turn)) continue;
            const double bend = turn.angle - angle.theta;
            const double beyond =
                turn.angle > angle.high ? turn.angle - angle.high : std::min(0.0, turn.angle - angle.low);
            e += kAngleWeight * bend * bend + kWallWeight * beyond * beyond;
            const double slope = 2.0 * kAngleWeight * bend + 2.0 * kWallWeight * beyond;
            add(angle.x, Scaled(turn.first, slope));
            add(angle.y, Scaled(turn.third, slope));
            add(angle.centre, Scaled(turn.vertex, slope));
        }
        for (const HeldHandedness& hand : hands) {
            const Point3D c = at(hand.centre);
            const Point3D a = at(hand.n1) - c, b = at(hand.n2) - c, d = at(hand.n3) - c;
            Point3D ab, bd, da;
            a.Cross(b, ab);
            b.Cross(d, bd);
            d.Cross(a, da);
            const double shortfall = hand.least - hand.sign * ab.Dot(d);
            if (shortfall <= 0.0) continue;
            e += kHandWeight * shortfall * shortfall;
            // The triple product's derivative by each arm is the cross product of the other two.
            const double slope = -2.0 * kHandWeight * shortfall * hand.sign;
            add(hand.n1, Scaled(bd, slope));
            add(hand.n2, Scaled(da, slope));
            add(hand.n3, Scaled(ab, slope));
            add(hand.centre, Scaled(bd + da + ab, -slope));
        }
        objective = e;
        return 0;
    }
};

} // namespace flattening

bool Vrt2DStructureConverter::AtomsInIndexOrder() const {
    for (std::size_t i = 0; i < atoms.size(); ++i)
        if (atoms[i]->index != static_cast<std::int32_t>(i)) return false;
    return true;
}

bool Vrt2DStructureConverter::FlattenBondPlanes(double firmerHolds) {
    return SettleShape(false, firmerHolds);
}

bool Vrt2DStructureConverter::EaseWrongAngles() {
    return SettleShape(true, 1.0);
}

bool Vrt2DStructureConverter::SettleShape(bool easeAngles, double firmerHolds) {
    using namespace flattening;
    const std::size_t n = atoms.size();
    if (!AtomsInIndexOrder()) return false; // the lists are not paired one to one
    const std::vector<PlanarBondSet> sets = PlanarBondSets();
    const auto bentPlanes = [&sets] {
        int count = 0;
        for (const PlanarBondSet& set : sets)
            count += PlaneResidual(set) > kLargestPlaneResidual;
        return count;
    };
    // The rings that lie flat: aromatic rings, rings of planar centres (a fused cycloheptatriene) and
    // conjugated rings that the core does not take as aromatic (a pyranone, a ring thione). Each is pulled
    // flat as a whole: the planes of its double bonds alone let it twist about its single bonds.
    std::vector<std::vector<vrtAtom*>> ringAtoms;
    for (const ConverterRing& ring : rings)
        ringAtoms.push_back(ring.atoms);
    const std::vector<char> conjugated = FlatConjugatedRings(ringAtoms);
    std::vector<const std::vector<vrtAtom*>*> flatRings;
    for (std::size_t r = 0; r < rings.size(); ++r) {
        const auto planar = [](const vrtAtom* atom) { return atom->HasPlanarGeometry(); };
        if (rings[r].aromatic || conjugated[r] ||
            std::all_of(rings[r].atoms.begin(), rings[r].atoms.end(), planar))
            flatRings.push_back(&rings[r].atoms);
    }
    const auto bentRings = [&flatRings] {
        int count = 0;
        for (const std::vector<vrtAtom*>* ring : flatRings)
            count += LargestRingTorsion(*ring) > kFlatRingTorsion;
        return count;
    };
    const int bentBefore = bentPlanes();
    const int bentRingsBefore = bentRings();
    if (bentBefore == 0 && bentRingsBefore == 0 && !easeAngles) return false;
    const auto index = [](const vrtAtom* atom) { return static_cast<std::size_t>(atom->index); };

    PlaneObjective objective;
    // Every angle is held as placed between walls just inside the angles the report accepts. While planes
    // are flattened an angle outside them is held where it is; while angles are eased its walls push it in.
    for (std::size_t c = 0; c < n; ++c) {
        const std::vector<vrtBond*>& around = atoms[c]->bonds;
        const Point3D centre = atoms[c]->GetXYZ();
        const bool pyramidal = easeAngles && IsPyramidalCentre(atoms[c]);
        for (std::size_t j = 1; j < around.size(); ++j)
            for (std::size_t k = 0; k < j; ++k) {
                const vrtAtom* x = around[j]->Other(atoms[c]);
                const vrtAtom* y = around[k]->Other(atoms[c]);
                HeldAngle angle{c, index(x), index(y), 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
                angle.start = AngleBetweenVectors(x->GetXYZ() - centre, y->GetXYZ() - centre);
                angle.theta = angle.start;
                AcceptedAngleRange(x, atoms[c], y, angle.acceptedLow, angle.acceptedHigh);
                angle.low = angle.acceptedLow / kDegreesPerRadian + kAcceptedMargin;
                angle.high = angle.acceptedHigh / kDegreesPerRadian - kAcceptedMargin;
                if (easeAngles) {
                    angle.theta = std::clamp(angle.theta, angle.low, angle.high);
                } else {
                    angle.low = std::min(angle.theta, angle.low);
                    angle.high = std::max(angle.theta, angle.high);
                }
                // While angles are eased, a pyramidal nitrogen's open no wider than a third of
                // kFlattestPyramid, or than they are held: the others give way where one is eased open.
                // (Flattening a ring's plane may open it: held, it left an indole fused to it bent.)
                if (pyramidal)
                    angle.high = std::min(angle.high,
                                          std::max(angle.theta, kFlattestPyramid / 3.0 / kDegreesPerRadian));
                objective.angles.push_back(angle);
            }
    }
    const auto wrongAngles = [&] {
        int count = 0;
        for (const HeldAngle& angle : objective.angles) {
            const Point3D c = atoms[angle.centre]->GetXYZ();
            count += !angle.Accepts(
                AngleBetweenVectors(atoms[angle.x]->GetXYZ() - c, atoms[angle.y]->GetXYZ() - c));
        }
        return count;
    };
    const int wrongBefore = easeAngles ? wrongAngles() : 0;
    if (easeAngles && wrongBefore == 0) return false;
    objective.converter = this;
    objective.floorWeight = firmerHolds * kPushWeight;
    objective.stage = easeAngles ? "easing bond angles" : "flattening double-bond planes";
    for (const PlanarBondSet& set : sets) {
        objective.planes.emplace_back();
        for (const vrtAtom* atom : set.atoms)
            objective.planes.back().push_back(index(atom));
    }
    for (const std::vector<vrtAtom*>* ring : flatRings) {
        objective.planes.emplace_back();
        for (const vrtAtom* atom : *ring)
            objective.planes.back().push_back(index(atom));
    }
    for (const vrtBond* bond : bonds)
        if (bond->atom1 && bond->atom2)
            objective.bonds.push_back({index(bond->atom1), index(bond->atom2),
                                       bond->atom1->GetXYZ().DistanceTo(bond->atom2->GetXYZ())});
    const std::vector<double> radii = ContactRadii();
    const auto contacts = [&] {
        int count = 0;
        for (std::size_t i = 1; i < n; ++i)
            for (std::size_t k = 0; k < i; ++k)
                if (atoms[i]->GetXYZ().DistanceTo(atoms[k]->GetXYZ()) <
                        crowding::Bound(atoms[i], atoms[k], radii[i] + radii[k], kCheckFraction) &&
                    crowding::BondsApart(atoms[i], atoms[k]) >= 3)
                    ++count;
        return count;
    };
    const double reach = crowding::LargestTurningBound(radii) + 1.0;
    for (std::size_t i = 1; i < n; ++i) {
        Checkpoint(objective.stage);
        for (std::size_t k = 0; k < i; ++k) {
            const double d = atoms[i]->GetXYZ().DistanceTo(atoms[k]->GetXYZ());
            if (d > reach || crowding::BondsApart(atoms[i], atoms[k]) < 3) continue;
            const double held =
                std::min(d, crowding::Bound(atoms[i], atoms[k], radii[i] + radii[k], kHeldFraction));
            objective.floors.push_back({i, k, held});
        }
    }

    std::vector<char> stereoCentres(n, 0);
    for (std::size_t i = 0; i < n; ++i)
        stereoCentres[i] = atoms[i]->bonds.size() >= 3 && IsStereoCentre(atoms[i]);
    const std::set<std::pair<int, int>> smallRingBonds = SmallRingBonds();
    const std::vector<int> configuration = Configuration(atoms, stereoCentres, sets, smallRingBonds, nullptr,
                                                         easeAngles ? &objective.hands : nullptr);
    const int contactsBefore = contacts();
    // The six-rings of tetrahedral atoms joined by single bonds, whose chairs the flattening may not bend.
    std::vector<std::vector<vrtAtom*>> saturated;
    for (const ConverterRing& ring : rings) {
        bool six = ring.atoms.size() == 6;
        for (std::size_t i = 0; i < ring.atoms.size() && six; ++i) {
            const vrtBond* bond = ring.atoms[i]->FindBondTo(ring.atoms[(i + 1) % 6]);
            six = ring.atoms[i]->geometryClass == kGeometryClassTetrahedral && bond && bond->IsTrueSingle();
        }
        if (six) saturated.push_back(ring.atoms);
    }
    // The chairs as placed, which must stay chairs: a torsion that eases a few degrees past the chair range
    // leaves the ring a chair.
    const std::vector<std::vector<vrtAtom*>> chairs = RingBlockOpter::Chairs(saturated);
    const auto chairsKept = [&chairs] {
        for (const std::vector<vrtAtom*>& ring : chairs) {
            std::vector<Point3D> points;
            for (const vrtAtom* atom : ring)
                points.push_back(atom->GetXYZ());
            if (!RingBlockOpter::IsChairShape(points, kChairSlack)) return false;
        }
        return true;
    };
    // The angle sums of the pyramidal nitrogens, none of which easing angles may flatten past
    // kFlattestPyramid (it opened a bridged bicyclic amine's nitrogen from 338 to 341 degrees).
    const auto pyramids = [&] {
        std::vector<double> sums;
        for (const vrtAtom* atom : atoms) {
            if (!IsPyramidalCentre(atom)) continue;
            const Point3D c = atom->GetXYZ();
            double sum = 0.0;
            for (std::size_t i = 0; i < 3; ++i)
                sum += AngleBetweenVectors(atom->bonds[i]->Other(atom)->GetXYZ() - c,
                                           atom->bonds[(i + 1) % 3]->Other(atom)->GetXYZ() - c);
            sums.push_back(sum * kDegreesPerRadian);
        }
        return sums;
    };
    const std::vector<double> pyramidsBefore = pyramids();
    std::vector<Point3D> start(n);
    std::vector<double> values(3 * n);
    for (std::size_t i = 0; i < n; ++i) {
        start[i] = atoms[i]->GetXYZ();
        values[3 * i] = start[i].x;
        values[3 * i + 1] = start[i].y;
        values[3 * i + 2] = start[i].z;
    }
    int iterations = 0;
    const unsigned char stop = 0;
    objective.Minimize(static_cast<int>(3 * n), values.data(), -1.0, 1e-4, kMostIterations, iterations, 0,
                       0.0, &stop, nullptr);
    for (std::size_t i = 0; i < n; ++i)
        atoms[i]->SetXYZ(Point3D(values[3 * i], values[3 * i + 1], values[3 * i + 2]));

    // Kept only when fewer bonds stand out of their planes or fewer flat rings are bent, and neither count
    // grew (while angles are eased: neither grew, and fewer angles are wrong), no bond changed its length
    // by more than kLongestBondChange or left the report's range, no angle left the angles the report
    // accepts, no more pairs crowd, no chair was lost, no amine flattened (while angles are eased) and every
    // centre and double bond kept its configuration.
    const int bentAfter = bentPlanes(), bentRingsAfter = bentRings();
    const bool noWorse = bentAfter <= bentBefore && bentRingsAfter <= bentRingsBefore;
    const bool better = noWorse && (easeAngles ? wrongAngles() < wrongBefore
                                               : bentAfter < bentBefore || bentRingsAfter < bentRingsBefore);
    bool kept = better && contacts() <= contactsBefore && chairsKept() &&
                Configuration(atoms, stereoCentres, sets, smallRingBonds, &configuration) == configuration;
    const std::vector<double> pyramidsAfter = pyramids();
    for (std::size_t i = 0; i < pyramidsAfter.size() && kept && easeAngles; ++i)
        kept = pyramidsAfter[i] <= std::max(pyramidsBefore[i], kFlattestPyramid) + 0.01;
    for (const HeldDistance& bond : objective.bonds) {
        if (!kept) break;
        const double length = atoms[bond.i]->GetXYZ().DistanceTo(atoms[bond.k]->GetXYZ());
        const double ideal = IdealBondLength(atoms[bond.i], atoms[bond.k]);
        const auto inRange = [ideal](double d) {
            return ideal == 0.0 || std::fabs(ideal - d) <= 0.1 * ideal;
        };
        kept = std::fabs(length - bond.length) <= kLongestBondChange &&
               (inRange(length) || !inRange(bond.length));
    }
    for (const HeldAngle& angle : objective.angles) {
        if (!kept) break;
        const Point3D c = atoms[angle.centre]->GetXYZ();
        const double theta = AngleBetweenVectors(atoms[angle.x]->GetXYZ() - c, atoms[angle.y]->GetXYZ() - c);
        kept = angle.Accepts(theta) || !angle.Accepts(angle.start);
    }
    const bool closer = contacts() > contactsBefore;
    if (!kept)
        for (std::size_t i = 0; i < n; ++i)
            atoms[i]->SetXYZ(start[i]);
    // Many planes pulled flat at once can press atoms past the holds: a flattening that brought pairs
    // closer than the report allows tries once more with holds four times firmer.
    if (!kept && closer && !easeAngles && firmerHolds == 1.0) return SettleShape(false, 4.0);
    return kept;
}
