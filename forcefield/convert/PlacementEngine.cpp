// The converter's 3D placement engine: geometry classes, ideal bond lengths, the rules that place one atom
// beside an already placed centre, the joining of blocks along their links and the completion with
// hydrogens. An atom counts as placed while its `visited` mark is set. Angles are radians here.
#include "forcefield/convert/Vrt2DStructureConverter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <limits>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkVal.h"
#include "chemcore/stereo/mkStereo.h"
#include "chemcore/stereo/mkStereoModels.h"
#include "forcefield/convert/BondSides.h"
#include "forcefield/convert/Crowding.h"
#include "parameters/AtomTypeEntry.h"
#include "parameters/CqvTblElement.h"
#include "parameters/ForceFieldTables.h"
#include "parameters/ParameterSet.h"

namespace {

constexpr double kRightAngle = 1.5707963267948966;
constexpr double kTrigonalAngle = 2.0943951023931953;
constexpr double kTetrahedralAngle = 1.911135530933791; // 109.5 degrees
constexpr double kFreeTetrahedralAngle = 2.1855012893472994;
// At a tetrahedral atom of a three-membered ring the two free bonds lie in the plane bisecting the ring
// angle, 116 degrees apart (cyclopropane's H-C-H): each 122 degrees from the bisector.
constexpr double kThreeRingFreeAngle = 2.1293016874330819;
constexpr double kSixtyDegrees = 1.0471975511965976;
constexpr double kTolerance = 0.0001;

Point3D Scaled(const Point3D& p, double s) {
    return Point3D(p.x * s, p.y * s, p.z * s);
}

bool SamePoint(const Point3D& a, const Point3D& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The unit point at distance 1 from the centre towards p.
Point3D UnitFrom(const Point3D& centre, const Point3D& p) {
    Point3D q = p;
    Vrt2DStructureConverter::MoveToDistance(centre, 1.0, q);
    return q;
}

// Positions of the atom's placed neighbours, in bond-list order.
std::vector<Point3D> PlacedNeighbourPositions(const vrtAtom* atom,
                                              std::vector<vrtAtom*>* neighbours = nullptr) {
    std::vector<vrtBond*> placed;
    atom->CollectBonds(placed, 1, false);
    std::vector<Point3D> points;
    points.reserve(placed.size());
    for (vrtBond* bond : placed) {
        vrtAtom* other = bond->atom1 == atom ? bond->atom2 : bond->atom1;
        points.push_back(other->GetXYZ());
        if (neighbours) neighbours->push_back(other);
    }
    return points;
}

int ElementOf(const vrtAtom* atom) {
    return atom->coreAtom ? atom->coreAtom->m_type : 0;
}

// +1 or -1 from the handedness of the unit directions of ligands 1, 2, 3 seen from ligand 0: parity 1
// (ligands 1, 2, 3 clockwise with ligand 0 towards the viewer) gives a positive determinant.
int ParityOfDirections(const Point3D d[4]) {
    const double det = d[1].Dot(Cross(d[2], d[3])) - d[0].Dot(Cross(d[2], d[3])) +
                       d[0].Dot(Cross(d[1], d[3])) - d[0].Dot(Cross(d[1], d[2]));
    return det > 0.0 ? 1 : 2;
}

// The geometry class of an atom without a usable type, by its number of bonds.
int ClassByBondCount(int count) {
    switch (count) {
    case 1:
        return 5;
    case 2:
        return 4;
    case 3:
        return 3;
    case 4:
        return 2;
    case 5:
    case 6:
        return 1;
    default:
        return 0;
    }
}

// Whether the atom is a carbon, nitrogen or oxygen with a double bond.
bool IsSecondRowWithDoubleBond(const vrtAtom* atom) {
    const int element = ElementOf(atom);
    if (element < 6 || element > 8) return false;
    for (const vrtBond* bond : atom->bonds)
        if (bond->CoreOrder() == 2) return true;
    return false;
}

// The ligands a geometry class has room for.
int LigandsOf(int geometryClass) {
    switch (geometryClass) {
    case 1:
        return 6;
    case 2:
        return 4;
    case 3:
        return 3;
    case 4:
        return 2;
    case 5:
        return 1;
    default:
        return 6;
    }
}

} // namespace

// ---- set-up and marks ----

void Vrt2DStructureConverter::AssignGeometryClasses() {
    // Implicit hydrogens count as ligands; a molecule the core cannot count gives none.
    std::vector<int> implicit;
    try {
        if (mkVal* valence = molecule ? molecule->GetVal() : nullptr)
            for (const vrtAtom* atom : atoms)
                implicit.push_back(atom->index >= 0 &&
                                           static_cast<std::size_t>(atom->index) < valence->m_hCounts.size()
                                       ? valence->m_hCounts[static_cast<std::size_t>(atom->index)] >> 4
                                       : 0);
    } catch (const std::exception&) {
        implicit.clear();
    }
    for (std::size_t n = 0; n < atoms.size(); ++n) {
        vrtAtom* atom = atoms[n];
        atom->placed = 0;
        if (atom->atomType) atom->typeNumber = atom->atomType->TypeNumber;
        int geometryClass = -1;
        if (atom->atomType) {
            switch (atom->atomType->Geometry) {
            case kGeometryOneLigand:
                geometryClass = 5;
                break;
            case kGeometryLinear:
                geometryClass = 4;
                break;
            case kGeometryBent:
            case kGeometryTrigonalPlanar:
            case kGeometryTrigonalPyramidal:
                geometryClass = 3;
                break;
            case kGeometryTetrahedral:
                geometryClass = 2;
                break;
            case kGeometryOctahedral:
                geometryClass = 1;
                break;
            default:
                break;
            }
        }
        if (geometryClass < 0) geometryClass = ClassByBondCount(atom->GetNumBonds());
        // A type whose geometry holds fewer ligands than the atom has (a thiophosphoryl P typed pyramidal
        // with four neighbours) would leave the rules no direction for the last ones, which then stay on
        // top of the others: the ligand count decides instead.
        const int ligands = atom->GetNumBonds() + (n < implicit.size() ? implicit[n] : 0);
        if (ligands > LigandsOf(geometryClass) && ClassByBondCount(ligands) != 0)
            geometryClass = ClassByBondCount(ligands);
        // A carbon, nitrogen or oxygen with a double bond is planar whatever its charge: the table types an
        // iminium's or an azoxy group's N+ as the ammonium's tetrahedral nitrogen, which put the double
        // bond's substituents on no side its descriptor could give.
        if (geometryClass == kGeometryClassTetrahedral && ligands <= 3 && IsSecondRowWithDoubleBond(atom))
            geometryClass = kGeometryClassTrigonal;
        atom->geometryClass = geometryClass;
    }
}

void Vrt2DStructureConverter::SetAllVisited(bool flag) {
    for (vrtAtom* atom : atoms)
        atom->visited = flag ? 1 : 0;
}

// ---- geometry ----

void Vrt2DStructureConverter::MoveToDistance(const Point3D& origin, double length, Point3D& point) {
    Point3D d = point - origin;
    const double l = d.Length();
    if (l == 0.0) {
        point = Point3D(origin.x + length, origin.y, origin.z);
        return;
    }
    point = origin + Scaled(d, length / l);
}

void Vrt2DStructureConverter::RotateAboutAxis(const Point3D& centre, const Point3D& point,
                                              const Point3D& axis, double angle, Point3D& result) {
    Point3D k = axis;
    const double l = k.Length();
    if (l == 0.0)
        k = Point3D(0.0, 0.0, 1.0);
    else
        k = Scaled(k, 1.0 / l);
    const Point3D v = point - centre;
    const double c = std::cos(angle), s = std::sin(angle);
    // Rodrigues: v c + (k x v) s + k (k . v)(1 - c).
    const Point3D turned = Scaled(v, c) + Scaled(Cross(k, v), s) + Scaled(k, k.Dot(v) * (1.0 - c));
    result = centre + turned;
}

double Vrt2DStructureConverter::CovalentBondLength(const vrtBond* bond) {
    const vrtAtom* a = bond->atom1;
    const vrtAtom* b = bond->atom2;
    const auto radius = [](const vrtAtom* atom) {
        return gElementTable ? gElementTable->GetCovRadByNumber(ElementOf(atom)) : 1.0;
    };
    double length = radius(a) + radius(b);
    const int code = bond->coreBond ? bond->coreBond->m_order : bond->order;
    if (code == 2) length *= 0.86;
    if (code == 3) length *= 0.78;
    return length;
}

double Vrt2DStructureConverter::BondLength(const vrtBond* bond) {
    const vrtAtom* a = bond->atom1;
    const vrtAtom* b = bond->atom2;
    const int t1 = a->atomType ? a->atomType->TypeNumber : 0;
    const int t2 = b->atomType ? b->atomType->TypeNumber : 0;
    double table = 0.0;
    if (gBondStretchTable) {
        const BondStretchRecord* record = gBondStretchTable->FindParameters(t1, t2);
        if (record && !IsNoBondLength(record->Length)) table = record->Length;
    }
    const double length = bond->NaturalLength(table);
    return length != 0.0 ? length : CovalentBondLength(bond);
}

double Vrt2DStructureConverter::IdealBondLength(const vrtAtom* atom, const vrtAtom* neighbour) {
    const vrtBond* bond = atom->FindBondTo(neighbour);
    return bond ? BondLength(bond) : 0.0;
}

// ---- placement rules ----

bool Vrt2DStructureConverter::PlaceNeighbour(vrtAtom* atom, vrtAtom* centre, Point3D& position,
                                             bool honourStereo) {
    switch (centre->geometryClass) {
    case kGeometryClassTerminal:
        return PlaceTerminal(atom, centre, position);
    case kGeometryClassLinear:
        return PlaceLinear(atom, centre, position);
    case kGeometryClassTrigonal:
        return PlaceTrigonal(atom, centre, position, honourStereo);
    case kGeometryClassTetrahedral:
        return PlaceTetrahedral(atom, centre, position, honourStereo);
    case kGeometryClassOctahedral:
        return PlaceOctahedral(atom, centre, position);
    default:
        return false;
    }
}

bool Vrt2DStructureConverter::PlaceTerminal(vrtAtom* atom, vrtAtom* centre, Point3D& position) {
    Point3D q = atom->GetXYZ();
    MoveToDistance(centre->GetXYZ(), IdealBondLength(atom, centre), q);
    position = q;
    return true;
}

bool Vrt2DStructureConverter::PlaceLinear(vrtAtom* atom, vrtAtom* centre, Point3D& position) {
    const Point3D c = centre->GetXYZ();
    const std::vector<Point3D> p = PlacedNeighbourPositions(centre);
    Point3D q = atom->GetXYZ();
    if (p.size() == 1) q = c - (p[0] - c);
    MoveToDistance(c, IdealBondLength(atom, centre), q);
    position = q;
    return true;
}

namespace {

// Whether the centre's type is one of the three-ligand class whose bonds stand as a tetrahedron's do: a
// bent centre without multiple bonds (the oxygen of an alcohol or ether, a sulphide's sulphur) or a
// pyramidal one (an amine's nitrogen). Its ideal angle is 109.5 degrees, not the 120 of a planar centre.
bool HasTetrahedralAngles(const vrtAtom* centre) {
    const AtomTypeEntry* type = centre->atomType;
    if (!type || (type->Geometry != kGeometryBent && type->Geometry != kGeometryTrigonalPyramidal))
        return false;
    return centre->GetIdealBondAngle() < 119.0;
}

// The first placed neighbour of the atom other than `excluded`; null when there is none.
vrtAtom* OtherPlacedNeighbour(const vrtAtom* atom, const vrtAtom* excluded) {
    for (const vrtBond* bond : atom->bonds) {
        vrtAtom* other = bond->Other(atom);
        if (other != excluded && other->visited) return other;
    }
    return nullptr;
}

// The atom bonded to `atom` by its double bond other than the one to `from`; null when there is none.
vrtAtom* OtherCumulatedNeighbour(const vrtAtom* atom, const vrtAtom* from) {
    for (const vrtBond* bond : atom->bonds) {
        vrtAtom* other = bond->Other(atom);
        if (other != from && bond->coreBond && bond->coreBond->m_order == 2) return other;
    }
    return nullptr;
}

// The cumulated atoms (two bonds, both double) that follow `end` from `first` on, in order: the inner
// atoms of the chain `end` ends. Empty when `first` is not one; a closed ring of them stops at one lap.
std::vector<vrtAtom*> CumulatedRun(const vrtAtom* end, vrtAtom* first, std::size_t bound) {
    auto cumulated = [](const vrtAtom* a) {
        if (a->bonds.size() != 2) return false;
        for (const vrtBond* bond : a->bonds)
            if (!bond->coreBond || bond->coreBond->m_order != 2) return false;
        return true;
    };
    std::vector<vrtAtom*> run;
    const vrtAtom* from = end;
    for (vrtAtom* at = first; at && at != end && cumulated(at) && run.size() < bound;) {
        run.push_back(at);
        vrtAtom* next = OtherCumulatedNeighbour(at, from);
        from = at;
        at = next;
    }
    return run;
}

} // namespace

bool Vrt2DStructureConverter::PlaceTrigonal(vrtAtom* atom, vrtAtom* centre, Point3D& position,
                                            bool honourStereo) {
    const Point3D c = centre->GetXYZ();
    std::vector<vrtAtom*> neighbours;
    const std::vector<Point3D> p = PlacedNeighbourPositions(centre, &neighbours);
    // The bonds of an ether's or alcohol's oxygen, a sulphide's sulphur or an amine's nitrogen stand at the
    // tetrahedral angle, and a pyramidal centre with two bonds placed takes its third out of their plane,
    // where a tetrahedral centre would: at 120 degrees, in the plane, they made every C-O-C 8 degrees too
    // wide and half the amines planar. The settling of chain centres then opens each angle as far as the
    // groups on either side push it.
    const bool tetrahedralAngles = HasTetrahedralAngles(centre);
    if (tetrahedralAngles && p.size() == 2) return PlaceTetrahedral(atom, centre, position, honourStereo);
    // A pyramidal stereo centre (a sulfoxide's sulphur, a phosphine's phosphorus) stands as a tetrahedron
    // with its lone pair, its third ligand on the side the descriptor gives: planar it has no handedness.
    if (honourStereo && !p.empty() && centre->atomType &&
        centre->atomType->Geometry == kGeometryTrigonalPyramidal && IsStereoCentre(centre))
        return PlaceTetrahedral(atom, centre, position, honourStereo);
    const double turn = tetrahedralAngles ? kTetrahedralAngle : kTrigonalAngle;
    Point3D q = atom->GetXYZ();
    if (p.size() == 1) {
        vrtAtom* n1 = neighbours[0];
        centre->visited = 0;
        std::vector<vrtAtom*> beyond;
        PlacedNeighbourPositions(n1, &beyond);
        centre->visited = 1;
        // N1's first other neighbour that makes a plane with the bond: one on the bond's line (the trans
        // ligand of an octahedral metal) gives no axis to turn about, and every atom placed from it went onto
        // the bond, two hydrogens of an NH2 ligand onto one point.
        vrtAtom* y = nullptr;
        for (vrtAtom* other : beyond)
            if (!y && Cross(c - p[0], other->GetXYZ() - p[0]).SquaredLength() > kTolerance) y = other;
        // The configuration holds across the bond to n1, or across the middle bond of a chain of an odd
        // number of cumulated double bonds that n1 begins: the chain's atoms stand on one line, so the
        // plane and the side come from a placed ligand of the chain's far end.
        const vrtAtom *across1 = centre, *across2 = n1;
        if (const std::vector<vrtAtom*> inner = CumulatedRun(centre, n1, atoms.size());
            inner.size() >= 2 && inner.size() % 2 == 0) {
            const vrtAtom* farEnd = OtherCumulatedNeighbour(inner.back(), inner[inner.size() - 2]);
            vrtAtom* ligand =
                farEnd && farEnd->visited ? OtherPlacedNeighbour(farEnd, inner.back()) : nullptr;
            if (ligand && Cross(c - p[0], ligand->GetXYZ() - p[0]).SquaredLength() > kTolerance) {
                y = ligand;
                across1 = inner[inner.size() / 2 - 1];
                across2 = inner[inner.size() / 2];
            }
        }
        if (y) {
            const Point3D t = y->GetXYZ();
            const Point3D axis = Cross(c - p[0], t - p[0]);
            Point3D q1, q2;
            RotateAboutAxis(c, p[0], axis, turn, q1);
            RotateAboutAxis(c, p[0], axis, -turn, q2);
            const double d1 = q1.SquaredDistanceTo(t), d2 = q2.SquaredDistanceTo(t);
            if (honourStereo && HasBondStereo(across1, across2) && IsCisAcrossBond(atom, across1, across2, y))
                q = (d1 > d2 || d1 == d2) ? q2 : q1;
            else
                q = d1 < d2 ? q2 : q1;
        } else {
            const Point3D u = c - p[0];
            const Point3D axis = Cross(u, u + Point3D(1.0, 1.0, 0.0));
            RotateAboutAxis(c, p[0], axis, turn, q);
        }
    } else if (p.size() == 2) {
        const Point3D m = Scaled(UnitFrom(c, p[0]) + UnitFrom(c, p[1]), 0.5);
        q = c - (m - c);
    }
    MoveToDistance(c, IdealBondLength(atom, centre), q);
    position = q;
    return true;
}

namespace {

// The size of the ring the centre's neighbours A and B close with it: 3 when A is bonded to B, 4 when they
// share a neighbour other than the centre, else 0.
int SmallRingClosed(const vrtAtom* centre, const vrtAtom* a, const vrtAtom* b) {
    if (a->FindBondTo(b)) return 3;
    for (const vrtBond* bond : a->bonds) {
        const vrtAtom* across = bond->Other(a);
        if (across != centre && across != b && across->FindBondTo(b)) return 4;
    }
    return 0;
}

// The fourth bond of a tetrahedral centre in a three- or four-membered ring with two of its three placed
// neighbours: the mirror image of the third neighbour's bond across the ring's plane, so that the two
// substituents share the plane bisecting the ring angle (opposite the three, the last one would stand 90
// degrees from the other substituent at a three-ring, 95 at a four-ring's, and 125 from its ring bonds).
// False when no single pair of the neighbours closes such a ring, and at a four-ring whose third neighbour
// belongs to the centre's ring system: a fused ring holds that bond where no mirror image of it fits.
bool MirrorAcrossSmallRing(const Point3D& c, const vrtAtom* centre, const std::vector<Point3D>& p,
                           const std::vector<vrtAtom*>& neighbours, Point3D& q) {
    int pairs = 0, size = 0;
    std::size_t third = 0;
    for (std::size_t k = 0; k < 3; ++k)
        if (const int closed = SmallRingClosed(centre, neighbours[(k + 1) % 3], neighbours[(k + 2) % 3])) {
            ++pairs;
            size = closed;
            third = k;
        }
    if (pairs != 1 || (size == 4 && neighbours[third]->block == centre->block)) return false;
    const Point3D normal = Cross(p[(third + 1) % 3] - c, p[(third + 2) % 3] - c);
    const double length = normal.Length();
    if (!(length > 0.0)) return false;
    const Point3D n = Scaled(normal, 1.0 / length);
    const Point3D s = UnitFrom(c, p[third]) - c;
    q = c + s - Scaled(n, 2.0 * s.Dot(n));
    return true;
}

// The parity (1 or 2) the centre's ligands would have with the atom at the given position.
int ParityOfPlacement(mkMolecule* molecule, const std::vector<vrtAtom*>& atoms, const vrtAtom* centre,
                      const vrtAtom* atom, const Point3D& atomPosition) {
    // The ligands in the order the centre's descriptor refers to (the core's connection-table order, a
    // missing one last); ligands not yet placed stand opposite the placed ones.
    const mkStereo_sp3 order(molecule, centre->index, 0);
    const Point3D c = centre->GetXYZ();
    Point3D d[4];
    Point3D sum;
    int known = 0;
    bool unknown[4] = {true, true, true, true};
    for (int k = 0; k < 4; ++k) {
        const int ligand = order.ligands[k];
        if (ligand < 0 || static_cast<std::size_t>(ligand) >= atoms.size()) continue;
        vrtAtom* other = atoms[static_cast<std::size_t>(ligand)];
        if (other != atom && !other->visited) continue;
        d[k] = UnitFrom(c, other == atom ? atomPosition : other->GetXYZ()) - c;
        sum += d[k];
        unknown[k] = false;
        ++known;
    }
    const Point3D opposite = Scaled(sum, -1.0 / (known > 0 ? known : 1));
    for (int k = 0; k < 4; ++k)
        if (unknown[k]) d[k] = opposite;
    return ParityOfDirections(d);
}

} // namespace

bool Vrt2DStructureConverter::PlaceTetrahedral(vrtAtom* atom, vrtAtom* centre, Point3D& position,
                                               bool honourStereo) {
    const Point3D c = centre->GetXYZ();
    std::vector<vrtAtom*> neighbours;
    const std::vector<Point3D> p = PlacedNeighbourPositions(centre, &neighbours);
    Point3D q = atom->GetXYZ();
    if (p.size() == 1) {
        vrtAtom* n1 = neighbours[0];
        Point3D axis, g;
        if (!GetNeighbourPlane(n1, centre, axis, g)) {
            const Point3D u = p[0] - c;
            axis = Cross(u, u + Point3D(1.0, 1.0, 0.0));
        }
        RotateAboutAxis(c, p[0], axis, kTetrahedralAngle, q);
        if (!SamePoint(g, p[0])) {
            if (n1->GetNumBonds() == 2 && centre->GetNumBonds() == 3) {
                Point3D turned;
                RotateAboutAxis(c, q, c - p[0], kSixtyDegrees, turned);
                q = turned;
            } else {
                Point3D q2;
                RotateAboutAxis(c, p[0], axis, -kTetrahedralAngle, q2);
                // Three other neighbours of N1 have their centroid on the bond's axis, equally far from both
                // candidates, so that rounding would choose, eclipsed half the time: the first of them
                // decides instead, which puts the atom anti to it (staggered).
                Point3D ref = g;
                std::vector<vrtAtom*> around;
                const std::vector<Point3D> aroundAt = PlacedNeighbourPositions(n1, &around);
                std::vector<Point3D> others;
                for (std::size_t k = 0; k < around.size(); ++k)
                    if (around[k] != centre) others.push_back(aroundAt[k]);
                if (others.size() == 3) ref = others[0];
                const bool sameTurn = atom->block == centre->block && atom->sameTurn;
                if (!sameTurn && others.size() == 2 && n1->geometryClass == kGeometryClassTetrahedral) {
                    // Two other neighbours of a tetrahedral N1: anti to their centroid is eclipsed with N1's
                    // fourth place, and a chain of such centres then folds onto itself (a chain carrying a
                    // branch at every atom lays its atoms on each other). The atom goes anti to the later of
                    // the two instead: a written chain gives its branch first and goes on through its later
                    // bond, so the branch goes anti to N1's branch and the chain, placed next, anti to N1's
                    // chain.
                    const Point3D plane = Cross(others[1] - p[0], c - p[0]);
                    if (plane.SquaredLength() > kTolerance) {
                        RotateAboutAxis(c, p[0], plane, kTetrahedralAngle, q);
                        RotateAboutAxis(c, p[0], plane, -kTetrahedralAngle, q2);
                        ref = others[1];
                    }
                }
                if (!sameTurn) {
                    if (q.SquaredDistanceTo(ref) < q2.SquaredDistanceTo(ref)) q = q2;
                } else {
                    if (!(q.SquaredDistanceTo(ref) < q2.SquaredDistanceTo(ref))) q = q2;
                    if (n1->GetNumBonds() == 2) {
                        Point3D b1, b2;
                        RotateAboutAxis(c, q, c - p[0], -kSixtyDegrees, b1);
                        RotateAboutAxis(c, q, c - p[0], kSixtyDegrees, b2);
                        const auto flat = [&](const Point3D& b) {
                            const double dx = b.x - c.x, dy = b.y - c.y;
                            return dx * dx + dy * dy;
                        };
                        q = flat(b2) < flat(b1) ? b1 : b2;
                    }
                }
            }
        }
    } else if (p.size() == 2) {
        const Point3D u1 = UnitFrom(c, p[0]), u2 = UnitFrom(c, p[1]);
        const Point3D m = Scaled(u1 + u2, 0.5);
        const Point3D d = u2 - u1;
        const double free =
            neighbours[0]->FindBondTo(neighbours[1]) ? kThreeRingFreeAngle : kFreeTetrahedralAngle;
        Point3D q1, q2;
        RotateAboutAxis(c, m, d, free, q1);
        RotateAboutAxis(c, m, d, -free, q2);
        if (honourStereo && IsStereoCentre(centre)) {
            // The mirror image whose handedness gives the centre's descriptor.
            const int descriptor = molecule->GetStereo()->GetAtomDescriptor(centre->index);
            q = ParityOfPlacement(molecule, atoms, centre, atom, q1) == descriptor ? q1 : q2;
        } else {
            q = q1;
            Point3D normal, g;
            GetNeighbourPlane(neighbours[0], centre, normal, g);
            if (!SamePoint(g, u1) && q1.SquaredDistanceTo(g) < q2.SquaredDistanceTo(g)) q = q2;
        }
    } else if (p.size() == 3) {
        if (!MirrorAcrossSmallRing(c, centre, p, neighbours, q)) {
            const Point3D k = Scaled(UnitFrom(c, p[0]) + UnitFrom(c, p[1]) + UnitFrom(c, p[2]), 1.0 / 3.0);
            q = c - (k - c);
        }
    }
    MoveToDistance(c, IdealBondLength(atom, centre), q);
    position = q;
    return true;
}

bool Vrt2DStructureConverter::PlaceOctahedral(vrtAtom* atom, vrtAtom* centre, Point3D& position) {
    const Point3D c = centre->GetXYZ();
    const std::vector<Point3D> p = PlacedNeighbourPositions(centre);
    const double length = IdealBondLength(atom, centre);
    Point3D q = atom->GetXYZ();
    switch (p.size()) {
    case 1:
        q = c - (p[0] - c);
        break;
    case 2: {
        Point3D axis = Cross(p[0] - c, p[1] - c);
        if (axis.SquaredLength() < kTolerance) axis = Cross(p[0] - c, (p[0] + Point3D(0.0, 0.0, 1.0)) - c);
        RotateAboutAxis(c, p[0], axis, kRightAngle, q);
        break;
    }
    case 3:
        q = c - ((p[0] + p[1] + p[2]) - Scaled(c, 3.0));
        break;
    case 4: {
        Point3D axis = Cross(p[0] - c, p[1] - c);
        if (axis.SquaredLength() < kTolerance) axis = Cross(p[0] - c, p[2] - c);
        if (axis.SquaredLength() < kTolerance) {
            // All three along one line: any direction across the first bond.
            const Point3D u = p[0] - c;
            axis =
                Cross(u, std::fabs(u.x) < std::fabs(u.z) ? Point3D(1.0, 0.0, 0.0) : Point3D(0.0, 0.0, 1.0));
        }
        const double l = axis.Length();
        q = l > 0.0 ? c + Scaled(axis, length / l) : q;
        break;
    }
    case 5:
        q = c - ((p[0] + p[1] + p[2] + p[3] + p[4]) - Scaled(c, 5.0));
        break;
    default:
        break;
    }
    MoveToDistance(c, length, q);
    position = q;
    return true;
}

bool Vrt2DStructureConverter::GetNeighbourPlane(vrtAtom* atom, vrtAtom* excluded, Point3D& normal,
                                                Point3D& centroid) {
    const Point3D x = atom->GetXYZ();
    centroid = x;
    std::vector<vrtAtom*> neighbours;
    std::vector<Point3D> p = PlacedNeighbourPositions(atom, &neighbours);
    for (std::size_t k = 0; k < neighbours.size(); ++k) {
        if (neighbours[k] == excluded) {
            p.erase(p.begin() + static_cast<std::ptrdiff_t>(k));
            break;
        }
    }
    const std::size_t m = p.size();
    if (m == 0) return false;
    Point3D sum;
    for (const Point3D& point : p)
        sum += UnitFrom(x, point);
    centroid = Scaled(sum, 1.0 / static_cast<double>(m));
    const Point3D v = excluded->GetXYZ() - x;
    const Point3D h = p[0];
    Point3D made;
    bool haveNormal = false;
    if (atom->geometryClass == 2 && (m == 1 || m == 3)) {
        made = Cross(h - x, v);
        haveNormal = true;
    } else if (atom->geometryClass == 2 && m == 2) {
        made = Cross(centroid - x, v);
        haveNormal = true;
    } else if (atom->geometryClass == 3 && (m == 1 || m == 2)) {
        made = Cross(h - x, v);
        haveNormal = true;
    }
    if (!haveNormal) return false;
    normal = made;
    return made.SquaredLength() > kTolerance;
}

// ---- stereo tests ----

bool Vrt2DStructureConverter::IsStereoCentre(const vrtAtom* atom) {
    mkStereo* stereo = molecule->GetStereo();
    if (!stereo) return false;
    const int descriptor = stereo->GetAtomDescriptor(atom->index);
    const int source = stereo->m_atoms.GetSource(atom->index);
    return (descriptor == 1 || descriptor == 2) && source != 6 && source != 7;
}

int Vrt2DStructureConverter::FindCoreBond(const vrtAtom* a, const vrtAtom* b) const {
    // The converter bond between the two holds its core bond's number: no scan of every core bond for each
    // placed atom (the cost of a large structure's placement grew with the square of its size).
    if (const vrtBond* bond = a->FindBondTo(b))
        if (bond->index >= 0 && bond->index < molecule->GetNB() &&
            molecule->GetBond(bond->index) == bond->coreBond)
            return bond->index;
    const int p = a->index, q = b->index;
    for (int j = 0; j < molecule->GetNB(); ++j) {
        const mkBond* bond = molecule->GetBond(j);
        if (!bond) continue;
        if ((bond->m_iatm1 == p && bond->m_iatm2 == q) || (bond->m_iatm1 == q && bond->m_iatm2 == p))
            return j;
    }
    return -1;
}

bool Vrt2DStructureConverter::HasBondStereo(const vrtAtom* a, const vrtAtom* b) {
    const int bond = FindCoreBond(a, b);
    if (bond < 0) return false;
    mkStereo* stereo = molecule->GetStereo();
    const int descriptor = stereo ? stereo->GetBondDescriptor(bond) : 4;
    return descriptor == 1 || descriptor == 2;
}

bool Vrt2DStructureConverter::IsCisAcrossBond(const vrtAtom* x, const vrtAtom* a, const vrtAtom* b,
                                              const vrtAtom* y) {
    const int bond = FindCoreBond(a, b);
    mkStereo* stereo = molecule->GetStereo();
    if (bond < 0 || !stereo) return false;
    return stereo->GetBondRelation(bond, x->index, y->index) == 13;
}

mkStereo_sp3* Vrt2DStructureConverter::MakeCentreStereoModel(const vrtAtom* centre, const vrtAtom* x1,
                                                             const vrtAtom* x2, const vrtAtom* x3,
                                                             const vrtAtom* x4, int descriptor) {
    const vrtAtom* ligands[4] = {x1, x2, x3, x4};
    int numbers[4], bondNumbers[4];
    for (int k = 0; k < 4; ++k) {
        numbers[k] = ligands[k] ? ligands[k]->index : -1;
        bondNumbers[k] = ligands[k] ? FindCoreBond(centre, ligands[k]) : -1;
    }
    return new mkStereo_sp3(centre->index, numbers[0], numbers[1], numbers[2], numbers[3], bondNumbers[0],
                            bondNumbers[1], bondNumbers[2], bondNumbers[3], descriptor);
}

bool Vrt2DStructureConverter::CheckCentreStereo(const vrtAtom* centre, const vrtAtom* x1, const vrtAtom* x2,
                                                const vrtAtom* x3) {
    if (!IsStereoCentre(centre)) return true;
    const int descriptor = molecule->GetStereo()->GetAtomDescriptor(centre->index);
    mkStereo_sp3 fromMolecule(molecule, centre->index, descriptor);
    std::unique_ptr<mkStereo_sp3> wanted(MakeCentreStereoModel(centre, x1, x2, x3, nullptr, descriptor));
    const bool same = fromMolecule.IsSameConfiguration(*wanted);
    return descriptor == 2 ? same : !same;
}

bool Vrt2DStructureConverter::JunctionMeetsStereo(const vrtAtom* centre, const vrtAtom* const x[3],
                                                  const Point3D& c, const Point3D p[3]) {
    // The side the descriptor asks of the first neighbour, as a two-angle placement from the other two takes
    // it, and the side it is on.
    return StandsOnWantedSide(CheckCentreStereo(centre, x[0], x[1], x[2]), c, p);
}

bool Vrt2DStructureConverter::StandsOnWantedSide(bool wanted, const Point3D& c, const Point3D p[3]) {
    Point3D normal;
    (p[0] - c).Cross(p[1] - c, normal);
    return (normal.Dot(p[2] - c) >= 0.0) == wanted;
}

// ---- blocks ----

void Vrt2DStructureConverter::ConverterBlock::SetAtomsVisited(bool flag) {
    for (vrtAtom* atom : atoms)
        atom->visited = flag ? 1 : 0;
}

void Vrt2DStructureConverter::ConverterBlock::SetLinkAtomsVisited(bool flag) {
    for (BlockBond& link : links)
        if (link.atom2) link.atom2->visited = flag ? 1 : 0;
}

void Vrt2DStructureConverter::ConverterBlock::Translate(const Point3D& offset) {
    for (vrtAtom* atom : atoms)
        atom->SetXYZ(atom->GetXYZ() + offset);
}

void Vrt2DStructureConverter::ConverterBlock::Rotate(const Point3D& centre, const Point3D& axis,
                                                     double angle) {
    for (vrtAtom* atom : atoms) {
        Point3D turned;
        Vrt2DStructureConverter::RotateAboutAxis(centre, atom->GetXYZ(), axis, angle, turned);
        atom->SetXYZ(turned);
    }
}

namespace {

// The placed atoms outside the block that any turn of it about an axis through `pivot` can bring within
// kNearContact of one of its atoms: those within the block's reach from the pivot and that distance. A
// block atom lies on the pivot, so the closest contact is never more than its distance to the nearest of
// them; past kNearContact no turn is tried at all. Only these need measuring for every turn, which keeps a
// long chain of blocks (a 500-residue peptide's rings) from measuring every block against the whole
// structure.
constexpr double kNearContact = 10.0;
std::vector<Point3D> NearOutsideAtoms(const std::vector<vrtAtom*>& all,
                                      const Vrt2DStructureConverter::ConverterBlock& block, int blockIndex,
                                      const Point3D& pivot) {
    double reach = 0.0;
    for (const vrtAtom* inside : block.atoms)
        reach = std::max(reach, pivot.DistanceTo(inside->GetXYZ()));
    const double bound = (reach + kNearContact) * (reach + kNearContact);
    std::vector<Point3D> near;
    for (const vrtAtom* other : all)
        if (other->visited && other->block != blockIndex) {
            const Point3D p = other->GetXYZ();
            if (p.SquaredDistanceTo(pivot) <= bound) near.push_back(p);
        }
    return near;
}

// The smallest distance between an atom of the block and the placed atoms outside it near it; at most
// kNearContact.
double ClosestOutsideContact(const std::vector<Point3D>& near,
                             const Vrt2DStructureConverter::ConverterBlock& block) {
    double closest = kNearContact * kNearContact;
    for (const vrtAtom* inside : block.atoms) {
        const Point3D p = inside->GetXYZ();
        for (const Point3D& other : near)
            closest = std::min(closest, p.SquaredDistanceTo(other));
    }
    return std::sqrt(closest);
}

// Moves the block so that the atom sits where the partner's geometry wants it, turns it so that the bond
// points where the block's geometry wants the partner, and sets the torsion about the link; false when the
// partner's geometry gives no position (the block stays).
bool AlignBlockOnLink(Vrt2DStructureConverter& converter, Vrt2DStructureConverter::ConverterBlock& block,
                      vrtAtom* atom, vrtAtom* partner) {
    Point3D q;
    atom->visited = 0;
    const bool placed = converter.PlaceNeighbour(atom, partner, q, true);
    atom->visited = 1;
    if (!placed) return false;
    block.Translate(q - atom->GetXYZ());

    Point3D r;
    partner->visited = 0;
    const bool wanted = converter.PlaceNeighbour(partner, atom, r, true);
    partner->visited = 1;
    if (wanted) {
        const Point3D u = partner->GetXYZ() - q;
        const Point3D w = r - q;
        const double t = AngleBetweenVectors(w, u);
        if (std::fabs(t) > kTolerance) {
            Point3D axis = Cross(w, u);
            // The bond opposite the one wanted (a ring laid along a chain's line): a half turn about any axis
            // across it. The z axis served before, which may lie along the bond, and the half turn then left
            // the bond where it was: a piperidine's N-substituent in its ring's plane.
            if (axis.SquaredLength() <= kTolerance)
                axis = Cross(w, std::fabs(w.x) < std::fabs(w.z) ? Point3D(1.0, 0.0, 0.0)
                                                                : Point3D(0.0, 0.0, 1.0));
            block.Rotate(q, axis, t);
        }
    }

    Point3D w1, w2, g1, g2;
    if (!converter.GetNeighbourPlane(atom, partner, w1, g1) ||
        !converter.GetNeighbourPlane(partner, atom, w2, g2))
        return true;
    const double g = AngleBetweenVectors(w2, w1);
    if (std::fabs(g) <= kTolerance) return true;
    const double h = AngleBetweenVectors(w1, g2 - q);
    block.Rotate(q, partner->GetXYZ() - q, h > kRightAngle ? -g : g);
    return true;
}

} // namespace

namespace {

// The turn about the unit axis (from `a` towards `b`) that brings x's direction across the axis onto y's.
double TurnOnto(const Point3D& x, const Point3D& a, const Point3D& axis, const Point3D& y, const Point3D& b) {
    Point3D vx = x - a, vy = y - b;
    vx = vx - Scaled(axis, vx.Dot(axis));
    vy = vy - Scaled(axis, vy.Dot(axis));
    return std::atan2(axis.Dot(Cross(vx, vy)), vx.Dot(vy));
}

} // namespace

bool Vrt2DStructureConverter::FlattenDoubleLink(ConverterBlock& block, vrtAtom* atom, vrtAtom* partner) {
    const vrtBond* link = atom->FindBondTo(partner);
    if (!link || !link->coreBond || link->coreBond->m_order != 2) return false;
    vrtAtom* x = OtherPlacedNeighbour(atom, partner);
    vrtAtom* y = OtherPlacedNeighbour(partner, atom);
    if (!x || !y) return true;
    const Point3D q = atom->GetXYZ();
    Point3D axis = partner->GetXYZ() - q;
    if (axis.Length() <= kTolerance) return true;
    axis = Scaled(axis, 1.0 / axis.Length());
    const double cis = TurnOnto(x->GetXYZ(), q, axis, y->GetXYZ(), partner->GetXYZ());
    const double trans = cis > 0.0 ? cis - 2.0 * kRightAngle : cis + 2.0 * kRightAngle;
    double turn = std::fabs(cis) < std::fabs(trans) ? cis : trans;
    if (HasBondStereo(atom, partner)) turn = IsCisAcrossBond(x, atom, partner, y) ? cis : trans;
    if (std::fabs(turn) > kTolerance) block.Rotate(q, axis, turn);
    return true;
}

void Vrt2DStructureConverter::AttachBlock(int blockIndex, vrtAtom* atom, vrtAtom* partner) {
    ConverterBlock& block = blocks[static_cast<std::size_t>(blockIndex)];
    if (!AlignBlockOnLink(*this, block, atom, partner)) return;
    // The torsion the link's planes give leaves a double bond between two blocks twisted whenever the two
    // normals are not turned the right way round: such a link is laid flat, its substituents on the sides
    // its stereo descriptor gives, and keeps that turn.
    if (FlattenDoubleLink(block, atom, partner)) return;
    // The link's torsion puts the two blocks' planes together; where that makes the block run into atoms
    // already placed (ortho substituents of two joined rings), the block turns about the link bond to the
    // turn, in steps of 30 degrees, that leaves the closest contact farthest away.
    constexpr double kClash = 1.2;
    const Point3D q = atom->GetXYZ();
    const std::vector<Point3D> near = NearOutsideAtoms(atoms, block, blockIndex, q);
    double best = ClosestOutsideContact(near, block);
    if (best >= kClash) return;
    const Point3D axis = partner->GetXYZ() - q;
    int bestStep = 0;
    for (int step = 1; step < 12; ++step) {
        block.Rotate(q, axis, kSixtyDegrees / 2.0);
        const double contact = ClosestOutsideContact(near, block);
        if (contact > best + 1e-9) {
            best = contact;
            bestStep = step;
        }
    }
    block.Rotate(q, axis, kSixtyDegrees / 2.0 * (bestStep - 11));
}

bool Vrt2DStructureConverter::PlaceBlocks() {
    if (blocks.size() < 2) return false;
    for (ConverterBlock& block : blocks)
        block.visited = 0;
    for (ConverterBlock& first : blocks) {
        if (first.visited) continue;
        first.visited = 1;
        first.SetLinkAtomsVisited(false);
        std::deque<ConverterBlock*> queue{&first};
        while (!queue.empty()) {
            ConverterBlock* c = queue.front();
            queue.pop_front();
            for (BlockBond& link : c->links) {
                ConverterBlock& h = blocks[static_cast<std::size_t>(link.otherBlock)];
                if (h.visited) continue;
                for (BlockBond& onward : h.links)
                    if (onward.atom2 && !blocks[static_cast<std::size_t>(onward.otherBlock)].visited)
                        onward.atom2->visited = 0;
                AttachBlock(link.otherBlock, link.atom2, static_cast<vrtAtom*>(link.insideAtom));
                h.visited = 1;
                queue.push_back(&h);
            }
        }
    }
    return true;
}

// ---- hydrogen completion ----

namespace {

// Makes k hydrogens of the atom explicit and places them beside it.
int AddCountedHydrogens(Vrt2DStructureConverter& converter, vrtAtom* atom, int k) {
    mkMolecule* molecule = converter.molecule;
    CqvTblAtomType* atomTypeTable = converter.atomTypeTable;
    std::vector<vrtAtom*>& atoms = converter.atoms;
    std::vector<vrtBond*>& bonds = converter.bonds;
    if (atom->geometryClass == 0) {
        int c = 0;
        for (vrtBond* bond : atom->bonds)
            if (bond->GetOrder() > 0) ++c;
        switch (c + k) {
        case 1:
            atom->geometryClass = 5;
            break;
        case 4:
            atom->geometryClass = 2;
            break;
        case 2:
        case 3:
            atom->geometryClass = 3;
            break;
        default:
            break;
        }
    }
    const AtomTypeEntry* hydrogenType = nullptr;
    if (k > 0) {
        if (atom->atomType && atom->rectificationType)
            hydrogenType = atom->rectificationType;
        else if (atom->atomType && atom->atomType->RectificationType &&
                 atom->atomType->RectificationType->Symbol == "H")
            hydrogenType = atom->atomType->RectificationType;
        else
            hydrogenType = atomTypeTable ? atomTypeTable->FindByName("H") : nullptr;
    }
    for (int h = 0; h < k; ++h) {
        const int coreIndex = molecule->AppendAtom(mkNewAtom(1, 0.0, 0.0, 0.0));
        auto* hydrogen = new vrtAtom(molecule, coreIndex);
        atoms.push_back(hydrogen);
        const int coreBond = molecule->AppendBond(mkNewBond(atom->index, coreIndex, 1));
        auto* bond = new vrtBond(atom, hydrogen, molecule->GetBond(coreBond), static_cast<int>(bonds.size()));
        bond->order = 1;
        bonds.push_back(bond);
        molecule->InvalidatePerception();
        atom->AddBond(bond);
        hydrogen->AddBond(bond);
        hydrogen->atomType = hydrogenType;
        if (hydrogenType) {
            hydrogen->typeNumber = hydrogenType->TypeNumber;
            hydrogen->rectificationType = hydrogenType->RectificationType;
        }
        hydrogen->geometryClass = 5;
        Point3D position;
        if (converter.PlaceNeighbour(hydrogen, atom, position, false)) hydrogen->SetXYZ(position);
        hydrogen->visited = 1;
    }
    atom->coreAtom->m_labelHCount = 0;
    return k;
}

} // namespace

namespace {

// The molecule's valence cache; null when the core cannot read its connection table (an element it does
// not know), whose atoms then get no hydrogens.
mkVal* ValenceCache(mkMolecule* molecule) {
    try {
        return molecule->GetVal();
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace

int Vrt2DStructureConverter::AddHydrogens(vrtAtom* atom) {
    mkVal* valence = ValenceCache(molecule);
    const int k = valence ? (valence->m_hCounts[static_cast<std::size_t>(atom->index)] >> 4) : 0;
    return AddCountedHydrogens(*this, atom, k);
}

namespace {

using crowding::Contacts;

// One pair across a turned bond: with the side's atom turned by t about the bond, the squared distance is
// a - b cos(phase + t), kept as a - b (cos(phase) cos(t) - sin(phase) sin(t)) so that a trial turn costs
// no cosine per pair. The pair's atoms are `side` (turned) and `other`.
struct TurnedPair {
    double a = 0.0;
    double b = 0.0;
    double cosPhase = 1.0;
    double sinPhase = 0.0;
    double bound = 0.0;
    double was = 0.0; // the distance before the turn
    std::size_t side = 0;
    std::size_t other = 0;
};

// Atoms closer than this (A) lie on each other: a turn brings no pair that close, nor closer if it already
// is, however much overlap it eases elsewhere. The sum of shortfalls rates one such pair like a few crowded
// ones, yet nothing after the turning parts atoms that far inside each other.
constexpr double kOnEachOther = 1.0;

// How far the pairs across the bond overlap with the side turned by t: the sum of the squared shortfalls;
// infinite when the turn lays a pair on each other.
double Overlap(const std::vector<TurnedPair>& pairs, double t) {
    const double cosTurn = std::cos(t), sinTurn = std::sin(t);
    double sum = 0.0;
    for (const TurnedPair& pair : pairs) {
        const double d =
            std::sqrt(std::max(0.0, pair.a - pair.b * (pair.cosPhase * cosTurn - pair.sinPhase * sinTurn)));
        if (d < kOnEachOther && d < pair.was - 1e-9) return std::numeric_limits<double>::infinity();
        if (d < pair.bound) sum += (pair.bound - d) * (pair.bound - d);
    }
    return sum;
}

// Work space of BestTurn, kept from bond to bond so that each bond costs no allocation and no pass over
// the whole structure beyond one look at each atom's place: in a long chain every bond has a side of
// hundreds of atoms, and clearing tables the size of the structure bond by bond grew with its square.
struct TurnSpace {
    struct Cylinder {
        double z = 0.0, r = 0.0, phi = 0.0;
        bool angled = false; // phi computed
    };
    std::vector<Point3D> position; // every atom's place, kept as the atoms turn
    std::vector<Cylinder> at;
    // Stamps of the bond counts from a side atom: each bond's stamps start past the last bond's, so that
    // none is cleared between bonds.
    std::vector<std::size_t> stamp;
    std::size_t stampBase = 0;
    std::vector<std::size_t> nearby;
    std::vector<std::size_t> hits; // the side atoms within a cell of the binned ones
    std::vector<TurnedPair> pairs;
    // The atoms off the side in reach, by their cell (key) and then their place in the atom list.
    std::vector<std::pair<std::int64_t, std::size_t>> bins;
};

// The turn about the axis (through `origin` along the unit `axis`) of the side's atoms (`sideAtoms`, in
// any order, marked in `side`) that leaves the least overlap across the side's border; 0 when no turn is
// better than the present one. Each pair's distance is a function of the turn alone, so every trial turn
// costs a square root per pair and no atom moves until the best one is known: 10 degree steps, then two
// refinements about the best. The pairs are left in `space.pairs`.
double BestTurn(const std::vector<vrtAtom*>& atoms, const std::vector<double>& radii,
                const std::vector<char>& side, const std::vector<std::size_t>& sideAtoms,
                const Point3D& origin, const Point3D& axis, double cell, TurnSpace& space) {
    // A frame across the axis.
    Point3D e1 = Cross(axis, std::fabs(axis.x) < 0.9 ? Point3D(1.0, 0.0, 0.0) : Point3D(0.0, 1.0, 0.0));
    e1 = Scaled(e1, 1.0 / e1.Length());
    const Point3D e2 = Cross(axis, e1);
    std::vector<TurnSpace::Cylinder>& at = space.at;
    at.resize(atoms.size());
    const std::vector<Point3D>& position = space.position;
    // Every atom's place along and away from the axis; its angle about the axis only once it is paired.
    const auto angleOf = [&](std::size_t i) {
        TurnSpace::Cylinder& place = at[i];
        if (!place.angled) {
            const Point3D v = position[i] - origin;
            const Point3D radial = v - Scaled(axis, place.z);
            place.phi = std::atan2(radial.Dot(e2), radial.Dot(e1));
            place.angled = true;
        }
        return place.phi;
    };
    // The side's atoms keep the square of their distance from the axis until it is needed.
    double zLow = std::numeric_limits<double>::max(), zHigh = -zLow, rHigh = 0.0, reach = 0.0;
    for (std::size_t i : sideAtoms) {
        const Point3D v = position[i] - origin;
        const double z = v.Dot(axis);
        at[i] = {z, (v - Scaled(axis, z)).SquaredLength(), 0.0, false};
        zLow = std::min(zLow, z);
        zHigh = std::max(zHigh, z);
        rHigh = std::max(rHigh, at[i].r);
        reach = std::max(reach, v.SquaredLength());
    }
    rHigh = std::sqrt(rHigh);
    const auto slot = [&atoms](const vrtAtom* atom) {
        return static_cast<std::size_t>(atom->index) < atoms.size() ? static_cast<std::size_t>(atom->index)
                                                                    : 0;
    };
    // The atoms off the side that some side atom could meet in a turn: a turn keeps every distance from the
    // origin, so only atoms within one cell of the side's reach from it, and within one cell of the side's
    // span along and away from the axis. They are binned by those two places in cells `cell` wide (the
    // largest bound), so that each side atom meets only those of the nine cells about its own.
    reach = std::sqrt(reach) + cell;
    reach *= reach;
    const auto binOf = [cell](double v) { return static_cast<std::int64_t>(std::floor(v / cell)); };
    const auto keyOf = [](std::int64_t z, std::int64_t r) { return (z << 32) ^ (r & 0xFFFFFFFF); };
    std::vector<std::pair<std::int64_t, std::size_t>>& bins = space.bins;
    bins.clear();
    // The cells the binned atoms span: a side atom two cells or more outside them meets none.
    std::int64_t zBinLow = std::numeric_limits<std::int64_t>::max(), zBinHigh = -zBinLow, rBinHigh = -1;
    for (std::size_t k = 0; k < atoms.size(); ++k) {
        if (side[k]) continue;
        const Point3D v = position[k] - origin;
        if (v.SquaredLength() >= reach) continue;
        const double z = v.Dot(axis);
        if (z <= zLow - cell || z >= zHigh + cell) continue;
        at[k] = {z, (v - Scaled(axis, z)).Length(), 0.0, false};
        if (at[k].r < rHigh + cell) {
            const std::int64_t zk = binOf(at[k].z), rk = binOf(at[k].r);
            bins.emplace_back(keyOf(zk, rk), k);
            zBinLow = std::min(zBinLow, zk);
            zBinHigh = std::max(zBinHigh, zk);
            rBinHigh = std::max(rBinHigh, rk);
        }
    }
    std::sort(bins.begin(), bins.end());
    std::vector<std::size_t>& stamp = space.stamp;
    if (stamp.size() != atoms.size()) {
        stamp.assign(atoms.size(), 0);
        space.stampBase = 0;
    }
    const std::size_t base = space.stampBase;
    space.stampBase += 2 * atoms.size() + 2;
    std::vector<TurnedPair>& pairs = space.pairs;
    pairs.clear();
    // The side atoms that may meet a binned one, in atom order: the pairs come as a scan of all atoms
    // gives them.
    std::vector<std::size_t>& hits = space.hits;
    hits.clear();
    for (std::size_t i : sideAtoms) {
        if (bins.empty()) break;
        const std::int64_t zi = binOf(at[i].z);
        if (zi < zBinLow - 1 || zi > zBinHigh + 1) continue;
        at[i].r = std::sqrt(at[i].r);
        if (binOf(at[i].r) <= rBinHigh + 1) hits.push_back(i);
    }
    std::sort(hits.begin(), hits.end());
    for (std::size_t i : hits) {
        space.nearby.clear();
        const std::int64_t zi = binOf(at[i].z), ri = binOf(at[i].r);
        for (std::int64_t dz = -1; dz <= 1; ++dz)
            for (std::int64_t dr = -1; dr <= 1; ++dr) {
                const std::int64_t key = keyOf(zi + dz, ri + dr);
                for (auto found =
                         std::lower_bound(bins.begin(), bins.end(), std::make_pair(key, std::size_t{0}));
                     found != bins.end() && found->first == key; ++found)
                    space.nearby.push_back(found->second);
            }
        // A side atom that meets no atom in any turn needs no bond count.
        if (space.nearby.empty()) continue;
        // Atoms within two bonds of atom i keep their distance (stamp 2i+2), three apart are stamped 2i+1.
        const std::size_t near = base + 2 * i + 2, three = base + 2 * i + 1;
        stamp[i] = near;
        for (const vrtBond* first : atoms[i]->bonds) {
            const vrtAtom* n1 = first->Other(atoms[i]);
            stamp[slot(n1)] = near;
            for (const vrtBond* second : n1->bonds) {
                const vrtAtom* n2 = second->Other(n1);
                stamp[slot(n2)] = near;
            }
        }
        for (const vrtBond* first : atoms[i]->bonds) {
            const vrtAtom* n1 = first->Other(atoms[i]);
            for (const vrtBond* second : n1->bonds) {
                const vrtAtom* n2 = second->Other(n1);
                for (const vrtBond* third : n2->bonds) {
                    std::size_t& mark = stamp[slot(third->Other(n2))];
                    if (mark != near) mark = three;
                }
            }
        }
        // The pairs in atom order, as a scan of all atoms gives them.
        std::sort(space.nearby.begin(), space.nearby.end());
        for (std::size_t k : space.nearby) {
            if (stamp[k] == near) continue;
            const double bound =
                crowding::TurningBound(atoms[i], atoms[k], radii[i] + radii[k], stamp[k] == three ? 3 : 4);
            const double dz = at[i].z - at[k].z, dr = at[i].r - at[k].r;
            // The closest the pair can come in any turn.
            if (dz * dz + dr * dr >= bound * bound) continue;
            const double phase = angleOf(i) - angleOf(k);
            const double a = at[i].r * at[i].r + at[k].r * at[k].r + dz * dz, b = 2.0 * at[i].r * at[k].r;
            const double cosPhase = std::cos(phase);
            pairs.push_back(
                {a, b, cosPhase, std::sin(phase), bound, std::sqrt(std::max(0.0, a - b * cosPhase)), i, k});
        }
    }
    const double now = Overlap(pairs, 0.0);
    if (now <= 0.0) return 0.0;
    constexpr double kStep = kSixtyDegrees / 6.0;
    double best = now, bestTurn = 0.0;
    const auto trial = [&](double t) {
        const double overlap = Overlap(pairs, t);
        if (overlap < best - 1e-9 || (overlap <= best + 1e-12 && std::fabs(t) < std::fabs(bestTurn))) {
            best = std::min(best, overlap);
            bestTurn = t;
        }
    };
    for (int step = 1; step < 36; ++step)
        trial(step <= 18 ? step * kStep : (step - 36) * kStep);
    for (double refine : {kStep / 2.0, kStep / 4.0}) {
        const double centre = bestTurn;
        trial(centre - refine);
        trial(centre + refine);
    }
    return best < now - 1e-9 ? bestTurn : 0.0;
}

// The rules place every atom from its neighbours alone, so two branches of a finished structure, hydrogens
// included, can end up on top of each other. Each bond in no ring whose two sides hold such a contact turns
// the smaller side about it to the turn that leaves the least overlap across it. Nothing moves in a
// structure without contacts. A turn can make room for the next bond's (three aryl rings on one carbon turn
// into a propeller one by one), so the bonds are visited again, at most kTurningPasses times, while some
// turn moves; the time limit is checked at every bond tried.
constexpr int kTurningPasses = 6;
// Turning and relaxing alternate while a relaxation is kept: each parts what it can within its limits and
// can free a turn or a further bend.
constexpr int kCrowdingRounds = 3;

// The C-N bond of an amide: a planar nitrogen of the set's amide type beside a trigonal carbon.
bool IsAmideBond(const vrtAtom* a, const vrtAtom* b) {
    constexpr int kAmideNitrogen = 9;
    const auto amideNitrogen = [](const vrtAtom* atom) {
        return atom->symbol == "N" && atom->atomType && atom->atomType->TypeNumber == kAmideNitrogen;
    };
    const auto trigonalCarbon = [](const vrtAtom* atom) {
        return atom->symbol == "C" && atom->geometryClass == kGeometryClassTrigonal;
    };
    return (amideNitrogen(a) && trigonalCarbon(b)) || (amideNitrogen(b) && trigonalCarbon(a));
}

void TurnBranchesApart(Vrt2DStructureConverter& converter) {
    std::vector<vrtAtom*>& atoms = converter.atoms;
    const std::size_t n = atoms.size();
    for (std::size_t i = 0; i < n; ++i)
        if (atoms[i]->index != static_cast<std::int32_t>(i)) return; // the lists are not paired one to one
    const std::vector<double> radii = converter.ContactRadii();
    bool tooDense = false;
    std::vector<std::pair<std::size_t, std::size_t>> contacts = Contacts(
        atoms, radii, [&converter] { converter.Checkpoint("turning branches apart"); }, tooDense);
    if (contacts.empty()) return;
    const std::vector<vrtBond*>& bonds = converter.bonds;
    // The structure's bonds do not change while branches turn: the sides of every bond in no ring are
    // found once, and a bond is tried only when a contact may cross it, so that each costs time by its
    // side and not by the whole structure.
    const BondSides sides(atoms, bonds);
    std::vector<char> crossed(bonds.size(), 0), componentCrossed;
    // Marks the bonds a contact may cross: those on the tree path between its atoms; for atoms of two
    // disconnected parts, every bond of both.
    const auto markCrossed = [&](std::size_t i, std::size_t k) {
        if (sides.component[i] != sides.component[k]) {
            for (std::size_t part : {sides.component[i], sides.component[k]}) {
                if (componentCrossed[part]) continue;
                componentCrossed[part] = 1;
                for (std::size_t j = 0; j < bonds.size(); ++j)
                    if (sides.child[j] != BondSides::kNone && sides.component[sides.child[j]] == part)
                        crossed[j] = 1;
            }
            return;
        }
        while (i != k) {
            if (sides.depth[i] < sides.depth[k]) std::swap(i, k);
            crossed[static_cast<std::size_t>(sides.parentBond[i])] = 1;
            i = sides.parent[i];
        }
    };
    std::vector<char> side(n, 0);
    std::vector<std::size_t> sideAtoms;
    TurnSpace space;
    space.position.reserve(n);
    for (const vrtAtom* atom : atoms)
        space.position.push_back(atom->GetXYZ());
    // The turns move the places kept here; the atoms take them once, however the turning ends.
    struct WriteBack {
        const std::vector<vrtAtom*>& atoms;
        const std::vector<Point3D>& position;
        ~WriteBack() {
            for (std::size_t i = 0; i < atoms.size(); ++i)
                atoms[i]->SetXYZ(position[i]);
        }
    } writeBack{atoms, space.position};
    // Each part's run of the walk's preorder: a part is walked whole before the next.
    std::vector<std::size_t> partStart(sides.componentSize.size(), 0);
    for (std::size_t c = 1; c < partStart.size(); ++c)
        partStart[c] = partStart[c - 1] + sides.componentSize[c - 1];
    // The atoms of order[from .. to), or of every other place of the preorder when `outside`.
    const auto takeRun = [&](std::size_t from, std::size_t to, bool outside) {
        if (!outside) {
            for (std::size_t p = from; p < to; ++p)
                sideAtoms.push_back(sides.order[p]);
            return;
        }
        for (std::size_t p = 0; p < from; ++p)
            sideAtoms.push_back(sides.order[p]);
        for (std::size_t p = to; p < n; ++p)
            sideAtoms.push_back(sides.order[p]);
    };
    const double cell = crowding::LargestTurningBound(radii);
    bool moved = true;
    for (int pass = 0; pass < kTurningPasses && moved; ++pass) {
        moved = false;
        std::fill(crossed.begin(), crossed.end(), 0);
        componentCrossed.assign(sides.componentSize.size(), 0);
        for (std::size_t c = 0; c < contacts.size(); ++c) {
            if (c % 1024 == 1023) converter.Checkpoint("turning branches apart");
            markCrossed(contacts[c].first, contacts[c].second);
        }
        for (std::size_t j = 0; j < bonds.size(); ++j) {
            const vrtBond* bond = bonds[j];
            vrtAtom* a = bond->atom1;
            vrtAtom* b = bond->atom2;
            // Turning about a double or triple bond would change its configuration, and about an amide's or
            // ester's C-N or C-O bond would lift its substituents out of the group's plane.
            if (!a || !b || a->GetNumBonds() < 2 || b->GetNumBonds() < 2 || bond->IsNotSingle() ||
                IsAmideBond(a, b) || Vrt2DStructureConverter::EsterCarbonylOf(a, b) ||
                Vrt2DStructureConverter::EsterCarbonylOf(b, a) ||
                Vrt2DStructureConverter::ArylEtherAlkylOf(a, b) ||
                Vrt2DStructureConverter::ArylEtherAlkylOf(b, a))
                continue;
            // A bond in a ring has no sides; one that no contact crosses is left as it is.
            const std::size_t top = sides.child[j];
            if (top == BondSides::kNone || !crossed[j]) continue;
            const auto ib = static_cast<std::size_t>(b->index);
            // The side of b: what b reaches without the bond.
            const bool childSide = top == ib;
            const std::size_t subtree = sides.past[top] - sides.first[top];
            const std::size_t sizeB =
                childSide ? subtree : sides.componentSize[sides.component[ib]] - subtree;
            // The smaller side turns: the same shape, less of the structure moved. The side away from b is
            // everything else, other parts of the structure included.
            const bool flip = 2 * sizeB > n;
            const std::size_t part = sides.component[ib];
            // The side of b is the subtree of `top` or the rest of b's part; the side turned is that or
            // everything else. Taken from the runs of the preorder, then put in atom order, so that each
            // bond costs time by its side. The last bond's marks go first.
            for (std::size_t x : sideAtoms)
                side[x] = 0;
            sideAtoms.clear();
            if (childSide)
                takeRun(sides.first[top], sides.past[top], flip);
            else {
                const std::size_t from = partStart[part], to = from + sides.componentSize[part];
                if (!flip) {
                    takeRun(from, sides.first[top], false);
                    takeRun(sides.past[top], to, false);
                } else {
                    takeRun(from, to, true);
                    takeRun(sides.first[top], sides.past[top], false);
                }
            }
            if (sideAtoms.empty()) continue;
            for (std::size_t x : sideAtoms)
                side[x] = 1;
            converter.Checkpoint("turning branches apart");
            const std::size_t pivot = static_cast<std::size_t>(flip ? a->index : b->index);
            const Point3D origin = space.position[pivot];
            Point3D axis = space.position[ib] - space.position[static_cast<std::size_t>(a->index)];
            if (axis.Length() <= kTolerance) continue;
            axis = Scaled(axis, 1.0 / axis.Length());
            const double turn = BestTurn(atoms, radii, side, sideAtoms, origin, axis, cell, space);
            if (turn == 0.0) continue;
            // The turn of Vrt2DStructureConverter::RotateAboutAxis, its sine and cosine taken once.
            const Point3D k = Scaled(axis, 1.0 / axis.Length());
            const double c = std::cos(turn), s = std::sin(turn);
            for (std::size_t x : sideAtoms) {
                const Point3D v = space.position[x] - origin;
                const Point3D turned =
                    origin + (Scaled(v, c) + Scaled(Cross(k, v), s) + Scaled(k, k.Dot(v) * (1.0 - c)));
                space.position[x] = turned;
            }
            moved = true;
            // Only pairs across the bond changed: those the turn parted leave the contacts, and those it
            // brought together, all among the pairs the turn was chosen by, join them.
            contacts.erase(std::remove_if(contacts.begin(), contacts.end(),
                                          [&](const std::pair<std::size_t, std::size_t>& c) {
                                              return side[c.first] != side[c.second];
                                          }),
                           contacts.end());
            for (const TurnedPair& pair : space.pairs) {
                if (space.position[pair.side].DistanceTo(space.position[pair.other]) >= pair.bound) continue;
                contacts.emplace_back(pair.side, pair.other);
                markCrossed(pair.side, pair.other);
            }
            if (contacts.empty()) return;
        }
    }
}

} // namespace

int Vrt2DStructureConverter::AddAllHydrogens() {
    SetAllVisited(true);
    const std::size_t count = atoms.size();
    // Every count is read before the first hydrogen is added: each addition drops the molecule's caches,
    // and the counts of the atoms not yet completed do not change by it.
    // An atom whose input gave its hydrogens (a bracket atom of a SMILES, a molfile's H0) gets as many,
    // though the core fills its valence: [S](=O)=O stays a sulphonyl radical, not a sulphinic acid, and
    // [CH2] a carbene, not methane.
    std::vector<int> implicit(count, 0);
    if (mkVal* valence = ValenceCache(molecule))
        for (std::size_t i = 0; i < count; ++i) {
            const int filled = valence->m_hCounts[static_cast<std::size_t>(atoms[i]->index)] >> 4;
            const mkAtom* core = atoms[i]->coreAtom;
            implicit[i] =
                core && core->m_labelHCount >= 0 ? std::min(filled, int(core->m_labelHCount)) : filled;
        }
    for (std::size_t i = 0; i < count; ++i)
        AddCountedHydrogens(*this, atoms[i], implicit[i]);
    // Branches turn once per placement, or again when hydrogens came since: a checked conversion completes
    // its hydrogens before its report and the model's import asks again, and a second turning pass there
    // would move what the report describes (and give a checked conversion other coordinates).
    const bool added = atoms.size() > count;
    if (placedHere_ && (added || !branchesTurned_)) {
        // The crowding is parted with the tetrahedral centres kept from opening wide. Where that leaves
        // atoms on atoms or angles the report rejects (a porphyrin's side chains that part only by bending,
        // a strained cyclophane), it is parted again from the same start with the centres free, and that
        // is kept when it ends better.
        std::vector<Point3D> start;
        for (const vrtAtom* atom : atoms)
            start.push_back(atom->GetXYZ());
        {
            // Set for the first pass only, however it ends (a spent time limit throws).
            struct Closing {
                bool& flag;
                ~Closing() { flag = false; }
            } closing{closeOpenedCentres_ = true};
            SettleCrowding();
        }
        const bool onAtoms = HasAtomsOnAtoms();
        const int wrong = WrongAngleCount();
        if (onAtoms || wrong > 0) {
            std::vector<Point3D> closed;
            for (std::size_t i = 0; i < atoms.size(); ++i) {
                closed.push_back(atoms[i]->GetXYZ());
                atoms[i]->SetXYZ(start[i]);
            }
            SettleCrowding();
            const bool freeOnAtoms = HasAtomsOnAtoms();
            if (freeOnAtoms > onAtoms || (freeOnAtoms == onAtoms && WrongAngleCount() >= wrong))
                for (std::size_t i = 0; i < atoms.size(); ++i)
                    atoms[i]->SetXYZ(closed[i]);
        }
        branchesTurned_ = true;
        RefuseAtomsOnAtoms();
    }
    return static_cast<int>(atoms.size() - count);
}

void Vrt2DStructureConverter::SettleCrowding() {
    // A relaxation can free a turn that was blocked before: another round while one moves atoms. The angles
    // at chain centres settle once branches no longer lie on each other, before the first relaxation eases
    // what their opening brought together. Esters, aryl ethers and disulphides are set first: branches then
    // turn apart about the bonds that are free to turn.
    PlaneEsters();
    PlaneArylEthers();
    TwistDisulphides();
    for (int round = 0; round < kCrowdingRounds; ++round) {
        TurnBranchesApart(*this);
        if (round == 0) SettleChainCentres();
        if (!RelaxCrowdedAtoms()) break;
    }
    FlattenBondPlanes();
    // Easing the angles may tilt a plane the flattening had set flat (a strained cyclophane's ring): a
    // second flattening then takes it back, kept as the first only where nothing else got worse.
    if (EaseWrongAngles()) FlattenBondPlanes();
    // Atoms left closer than a bond (two rings of a steroid drawn without its stereo folded onto each
    // other) are parted by a relaxation that bends angles as far as for atoms on one point; what that leaves
    // refuses the structure.
    if (HasAtomsOnAtoms()) RelaxCrowdedAtoms(kAtomsOnAtoms);
    // What the relaxation did not part may be two parts of a salt laid on each other: moving them apart
    // whole (and relaxing again) comes before refusing.
    if (HasAtomsOnAtoms() && MovePartsApart() && HasAtomsOnAtoms()) RelaxCrowdedAtoms(kAtomsOnAtoms);
}

int Vrt2DStructureConverter::WrongAngleCount() const {
    int count = 0;
    for (const vrtAtom* centre : atoms) {
        const Point3D c = centre->GetXYZ();
        for (std::size_t j = 1; j < centre->bonds.size(); ++j)
            for (std::size_t k = 0; k < j; ++k) {
                const vrtAtom* x = centre->bonds[j]->Other(centre);
                const vrtAtom* y = centre->bonds[k]->Other(centre);
                if (!x || !y) continue;
                count += IsWrongAngle(x, centre, y,
                                      AngleBetweenVectors(x->GetXYZ() - c, y->GetXYZ() - c) * 180.0 / M_PI);
            }
    }
    return count;
}

bool Vrt2DStructureConverter::MovePartsApart() {
    if (!AtomsInIndexOrder()) return false; // parts are numbered by the atoms' places
    std::vector<Point3D> points;
    points.reserve(atoms.size());
    for (const vrtAtom* atom : atoms)
        points.push_back(atom->GetXYZ());
    // The parts of the structure no bond joins (the ions of a salt, a solvent), numbered.
    std::vector<int> part(atoms.size(), -1);
    std::vector<std::size_t> partSize;
    for (std::size_t first = 0; first < atoms.size(); ++first) {
        if (part[first] >= 0) continue;
        const int number = static_cast<int>(partSize.size());
        std::vector<std::size_t> reached{first};
        part[first] = number;
        for (std::size_t at = 0; at < reached.size(); ++at)
            for (const vrtBond* bond : atoms[reached[at]]->bonds)
                if (const vrtAtom* next = bond->Other(atoms[reached[at]]); next && part[next->index] < 0) {
                    part[static_cast<std::size_t>(next->index)] = number;
                    reached.push_back(static_cast<std::size_t>(next->index));
                }
        partSize.push_back(reached.size());
    }
    std::vector<std::pair<std::size_t, std::size_t>> apart;
    crowding::VisitNearPairs(
        points, kAtomsOnAtoms,
        [&](std::size_t i, std::size_t k) {
            if (part[i] != part[k]) apart.emplace_back(i, k);
        },
        [this] { Checkpoint("moving parts apart"); });
    bool moved = false;
    // Parts laid on each other move apart whole: the smaller steps away from the other, along the line of
    // the pair, until none of its atoms comes within a contact of an atom of another part.
    constexpr double kPartContact = 2.0, kPartStep = 1.0;
    constexpr int kPartSteps = 100;
    for (const auto& [i, k] : apart) {
        if (atoms[i]->GetXYZ().DistanceTo(atoms[k]->GetXYZ()) >= kAtomsOnAtoms) continue; // already moved
        const bool iMoves =
            partSize[static_cast<std::size_t>(part[i])] <= partSize[static_cast<std::size_t>(part[k])];
        const int mover = iMoves ? part[i] : part[k];
        Point3D step = atoms[iMoves ? i : k]->GetXYZ() - atoms[iMoves ? k : i]->GetXYZ();
        if (step.Normalize() <= kTolerance) step = Point3D(1.0, 0.0, 0.0);
        step = Scaled(step, kPartStep);
        for (int n = 0; n < kPartSteps; ++n) {
            bool clear = true;
            std::vector<Point3D> now;
            now.reserve(atoms.size());
            for (const vrtAtom* atom : atoms)
                now.push_back(atom->GetXYZ());
            crowding::VisitNearPairs(
                now, kPartContact,
                [&](std::size_t x, std::size_t y) {
                    if (part[x] != part[y] && (part[x] == mover || part[y] == mover)) clear = false;
                },
                [this] { Checkpoint("moving parts apart"); });
            if (clear) break;
            for (std::size_t x = 0; x < atoms.size(); ++x)
                if (part[x] == mover) atoms[x]->SetXYZ(atoms[x]->GetXYZ() + step);
            moved = true;
        }
    }
    return moved;
}

bool Vrt2DStructureConverter::HasAtomsOnAtoms() {
    try {
        RefuseAtomsOnAtoms();
    } catch (const ConversionTimeLimit&) {
        throw;
    } catch (const std::runtime_error&) {
        return true;
    }
    return false;
}

void Vrt2DStructureConverter::RefuseAtomsOnAtoms() {
    std::vector<Point3D> points;
    points.reserve(atoms.size());
    for (const vrtAtom* atom : atoms)
        points.push_back(atom->GetXYZ());
    std::size_t first = 0, second = 0;
    bool found = false;
    const bool listed = crowding::VisitNearPairs(
        points, kAtomsOnAtoms,
        [&](std::size_t i, std::size_t k) {
            if (found || atoms[i]->FindBondTo(atoms[k])) return;
            found = true;
            first = k;
            second = i;
        },
        [this] { Checkpoint("the close-contact check"); });
    if (!found && listed) return;
    char text[160];
    if (found)
        std::snprintf(text, sizeof text, "the 3D build left atoms %d and %d on each other (%.2f A apart)",
                      atoms[first]->serialNumber, atoms[second]->serialNumber,
                      points[first].DistanceTo(points[second]));
    else
        std::snprintf(text, sizeof text, "the 3D build left the atoms lying on each other");
    throw std::runtime_error(text);
}
