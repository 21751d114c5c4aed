// Z-matrix construction of a ring block: values from the parameter tables and geometry rules, side
// decisions, and placement of each atom from its references.
#include "forcefield/build/vrtZMatrix.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkRingInfo.h"
#include "chemcore/stereo/mkStereo.h"
#include "chemcore/stereo/mkStereoUtil.h"
#include "forcefield/build/RingBlockOpter.h"
#include "forcefield/convert/ConverterAtom.h"
#include "forcefield/convert/Vrt2DStructureConverter.h"
#include "model/geometry/PointGeometry.h"
#include "model/standins/VrtStaticVector.h"
#include "parameters/AtomTypeEntry.h"
#include "parameters/CqvTblElement.h"
#include "parameters/ForceFieldTables.h"
#include "parameters/ParameterSet.h"
#include "platform/StorageRecord.h"

namespace {

// An ideal angle from this on (degrees) makes its vertex a linear atom.
constexpr double kLinearAngle = 179.0;
// The most (degrees) by which the ring angles at a flat atom inside three rings may miss 360 and still be
// spread so that they add up to it.
constexpr double kLargestPlanarShortfall = 20.0;

bool IsUnset(double value) {
    return value == kZMatrixUnset;
}

double CurrentAngle(vrtAtom* a, vrtAtom* b, vrtAtom* c) {
    const Point3D pa = a->GetXYZ(), pb = b->GetXYZ(), pc = c->GetXYZ();
    return AngleBetweenVectors(pa - pb, pc - pb) * kDegreesPerRadian;
}

double CurrentDihedral(vrtAtom* a, vrtAtom* b, vrtAtom* c, vrtAtom* d) {
    const Point3D pa = a->GetXYZ(), pb = b->GetXYZ(), pc = c->GetXYZ(), pd = d->GetXYZ();
    return DihedralAngle(pa, pb, pc, pd) * kDegreesPerRadian;
}

// Within 0.1 degree of 0 or 180 at the middle atom (current positions).
bool CurrentlyCollinear(vrtAtom* a, vrtAtom* b, vrtAtom* c) {
    const Point3D pa = a->GetXYZ(), pb = b->GetXYZ(), pc = c->GetXYZ();
    return ArePointsNearlyCollinear(pa, pb, pc, 0.1);
}

int TypeNumberOf(const vrtAtom* atom) {
    return atom->atomType ? atom->atomType->TypeNumber : 0;
}

int CoreOrderBetween(const RingBlockOpter* block, const vrtAtom* a, const vrtAtom* b) {
    const vrtBond* bond = block->FindBond(a, b);
    return bond ? bond->CoreOrder() : 0;
}

// The torsion of a ring bond with single bonds around it, by ring size.
double RingTorsion(int ringSize) {
    switch (ringSize) {
    case 4:
        return 5.0;
    case 5:
        return 30.0;
    case 6:
        return 60.0;
    case 7:
        return 74.0;
    case 8:
        return 92.0;
    default:
        return 0.0;
    }
}

// Where a pair of neighbours of an atom keeps its angle as a z-matrix value: the value of whichever end has
// the atom as its distance atom and the other end as its angle atom, or as its second-angle atom.
double* PairAngleValue(vrtAtom* centre, vrtAtom* p, vrtAtom* q) {
    for (vrtAtom* end : {p, q}) {
        vrtAtom* other = end == p ? q : p;
        if (end->distanceAtom != centre) continue;
        if (end->angleAtom == other) return &end->angle;
        if (end->dihedralAtom == other && end->dihedralKind != 0) return &end->dihedral;
    }
    return nullptr;
}

} // namespace

vrtZMatrix::vrtZMatrix(RingBlockOpter* owner) : vrtGetNextAtom(owner) {}

vrtZMatrix::~vrtZMatrix() = default;

std::uint32_t vrtZMatrix::GetPriority(vrtAtom* atom, vrtAtom* anchor) {
    if (choosingFirst) return atom->ringState > 0 ? 0x80000000u : 0u;
    return vrtGetNextAtom::GetPriority(atom, anchor);
}

bool vrtZMatrix::IsLinear(vrtAtom*, vrtAtom*, vrtAtom*) {
    return false;
}

bool vrtZMatrix::IsBetter(int classA, vrtAtom* a, vrtAtom* anchorA, int classB, vrtAtom* b, vrtAtom* anchorB,
                          bool& closes) {
    if (b && classA >= 8 && classB >= 8 && anchorA) {
        const bool closed = TrialRingClosure(a, anchorA);
        if (closed && !closes) {
            closes = true;
            return true;
        }
        if (!closed && closes) return false;
    }
    bool tie = false;
    const bool better = vrtGetNextAtom::IsBetter(classA, a, anchorA, classB, b, anchorB, tie);
    if (tie) return a->serialNumber < b->serialNumber;
    return better;
}

void vrtZMatrix::Consider(int placementClass, vrtAtom* atom, vrtAtom* anchor, int& bestClass, vrtAtom*& best,
                          vrtAtom*& bestAnchor, bool& closes, bool requireBetter) {
    const bool take = !best || (!requireBetter && atom != best) ||
                      IsBetter(placementClass, atom, anchor, bestClass, best, bestAnchor, closes);
    if (!take) return;
    bestClass = placementClass;
    best = atom;
    bestAnchor = anchor;
    if (placementClass >= 8 && anchor && !closes && TrialRingClosure(atom, anchor)) closes = true;
}

int vrtZMatrix::SnapshotPositions() {
    inputPositions.clear();
    for (vrtAtom* atom : block->atoms)
        inputPositions[atom] = atom->GetXYZ();
    return 0;
}

double vrtZMatrix::InputDistance(vrtAtom* a, vrtAtom* b) const {
    return MeasureDistance(inputPositions, a, b);
}

double vrtZMatrix::InputAngle(vrtAtom* a, vrtAtom* vertex, vrtAtom* c) const {
    return MeasureAngle(inputPositions, a, vertex, c);
}

double vrtZMatrix::InputDihedral(vrtAtom* a, vrtAtom* b, vrtAtom* c, vrtAtom* d) const {
    return MeasureDihedral(inputPositions, a, b, c, d);
}

int vrtZMatrix::InputSide(vrtAtom* x, vrtAtom* d, vrtAtom* a, vrtAtom* t) const {
    const Point3D& px = inputPositions.at(x);
    const Point3D& pd = inputPositions.at(d);
    Point3D normal;
    (px - pd).Cross(inputPositions.at(a) - pd, normal);
    return normal.Dot(inputPositions.at(t) - pd) >= 0.0 ? 1 : -1;
}

int vrtZMatrix::Orientation(vrtAtom* a, vrtAtom* b, vrtAtom* c, vrtAtom* d) {
    const Point3D pa = a->GetXYZ(), pb = b->GetXYZ(), pc = c->GetXYZ(), pd = d->GetXYZ();
    Point3D normal;
    (pa - pb).Cross(pc - pb, normal);
    return normal.Dot(pd - pb) > 0.0 ? 1 : -1;
}

namespace {
// Whether a neighbour of the atom in its block is of tetrahedral geometry.
bool BesideTetrahedralAtom(const vrtAtom* atom) {
    return std::any_of(atom->bonds.begin(), atom->bonds.end(), [atom](const vrtBond* bond) {
        const vrtAtom* other = bond->Other(atom);
        return other->atomType && other->atomType->Geometry == kGeometryTetrahedral;
    });
}
} // namespace

void vrtZMatrix::PlaceAtom(vrtAtom* x) {
    vrtAtom* d = DistanceAtomOf(x);
    if (!d) {
        x->SetXYZ(Point3D());
        return;
    }
    const Point3D pd = d->GetXYZ();
    if (x->distance < 0.003891) {
        x->SetXYZ(pd);
        return;
    }
    vrtAtom* a = AngleAtomOf(x);
    vrtAtom* t = DihedralAtomOf(x);
    auto placeAlongDistance = [&]() {
        Point3D direction = x->GetXYZ() - pd;
        if (direction.Length() > 1e-10) direction.Normalize();
        direction *= x->distance;
        x->SetXYZ(pd + direction);
    };
    Point3D placed;
    if (a && t) {
        // Two angles at a trigonal planar centre put the atom in the plane only while they and the angle
        // between the references add up to a full turn; beside a tetrahedral ring atom, a closure that
        // bends that atom's angle would lift it out, bending a benzene ring closed at one of its own bonds.
        // The second angle there is what the plane leaves. Other centres keep their angles: a system of
        // flat atoms that cannot lie in a plane (a fullerene, a bowl) or a flat macrocycle is closed as
        // its angles give.
        double third = x->dihedral;
        if (x->dihedralKind != 0 && d->HasPlanarGeometry() && d->geometryClass == kGeometryClassTrigonal &&
            BesideTetrahedralAtom(d))
            third = 360.0 - x->angle -
                    AngleBetweenVectors(a->GetXYZ() - pd, t->GetXYZ() - pd) * kDegreesPerRadian;
        PlaceByInternalCoordinates(placed, pd, x->distance, a->GetXYZ(), x->angle, t->GetXYZ(), third,
                                   static_cast<std::int8_t>(x->dihedralKind & 0xFF));
        x->SetXYZ(placed);
    } else if (a) {
        placeAlongDistance();
        const Point3D pa = a->GetXYZ();
        const Point3D h = pa + Point3D(pd.y - pa.y, pd.z - pa.z, pd.x - pa.x);
        const double turn = DihedralAngle(x->GetXYZ(), pd, pa, h) * kDegreesPerRadian;
        PlaceByInternalCoordinates(placed, pd, x->distance, pa, x->angle, h, turn, 0);
        x->SetXYZ(placed);
    } else {
        placeAlongDistance();
    }
}

int vrtZMatrix::BuildZMatrix() {
    auto& list = block->atoms;
    if (list.empty()) return 0;
    SnapshotPositions();
    block->SetAllPlaced(0);
    InitQueue();

    vrtAtom* anchor = nullptr;
    vrtAtom* chosen = nullptr;
    choosingFirst = true;
    ChooseNextAtom(list[0], anchor, chosen);
    if (chosen) {
        block->SwapAtoms(list[0], chosen);
        AssignReferenceAtoms(list[0], nullptr);
        list[0]->placed = 1;
    }
    choosingFirst = false;
    for (std::size_t i = 1; i < list.size(); ++i) {
        if (block->converter) block->converter->Checkpoint("ordering");
        chosen = nullptr;
        ChooseNextAtom(list[i], anchor, chosen);
        if (!chosen) break;
        block->SwapAtoms(list[i], chosen);
        vrtAtom* x = list[i];
        AssignReferenceAtoms(x, anchor);
        ReachAcrossLinearRun(x);
        UpdateLinkStates(x);
        MeasureFromInput(x);
        x->placed = 1;
    }

    block->SetAllPlaced(0);
    alternateSide = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        vrtAtom* x = list[i];
        vrtAtom* d = DistanceAtomOf(x);
        vrtAtom* a = AngleAtomOf(x);
        vrtAtom* t = DihedralAtomOf(x);
        if (x->dihedralKind == 3) {
            ResolveSide(x);
            if (x->dihedralKind == 3) {
                x->dihedralKind = 1;
                if (x->ringState > 0 && d && d->ringState == 2) {
                    PlaceAtom(x);
                    // The other side when the ring beyond a junction reference would fold back onto X.
                    auto flipsAcross = [&](vrtAtom* pivot) {
                        for (vrtBond* bond : pivot->bonds) {
                            vrtAtom* o = bond->Other(pivot);
                            if (!o->placed || o == d || o == x) continue;
                            if (std::fabs(CurrentDihedral(x, d, pivot, o)) >= 135.0 &&
                                ClosesRing({x, d, pivot, o}, 10))
                                return true;
                        }
                        return false;
                    };
                    if (a && a->ringState == 2 && flipsAcross(a)) x->dihedralKind = -1;
                    if (x->dihedralKind == 1 && t && t->ringState == 2 && flipsAcross(t))
                        x->dihedralKind = -1;
                }
            }
        }
        ApplyJunctionStereo(x);
        if (x->dihedralAtom && x->dihedralKind == 0) ChooseDihedralValue(x, false);
        if (i > 0) PlaceAtom(x);
        x->placed = 1;
    }
    return 0;
}

void vrtZMatrix::MeasureFromInput(vrtAtom* x) {
    vrtAtom* d = DistanceAtomOf(x);
    if (!d) return;
    x->distance = InputDistance(x, d);
    vrtAtom* a = AngleAtomOf(x);
    if (!a) {
        x->angle = x->dihedral = 0.0;
        x->dihedralKind = 0;
        return;
    }
    x->angle = StandardAngle(x, d, a);
    vrtAtom* t = DihedralAtomOf(x);
    if (!t) {
        x->dihedral = 0.0;
        return;
    }
    if (x->dihedralKind != 0) {
        const vrtBond* xd = block->FindBond(x, d);
        const vrtBond* dt = block->FindBond(d, t);
        auto usable = [](const vrtBond* b) { return b->JoinsRealAtoms() || b->HasNoDummyEnd(); };
        x->dihedral = xd && dt && usable(xd) && usable(dt) ? StandardAngle(x, d, t) : InputAngle(x, d, t);
    } else {
        x->dihedral = InputDihedral(x, d, a, t);
    }
}

double vrtZMatrix::StandardAngle(vrtAtom* x, vrtAtom* d, vrtAtom* a) {
    const vrtBond* xd = block->FindBond(x, d);
    const vrtBond* da = block->FindBond(d, a);
    if (!xd || !da) return InputAngle(x, d, a);
    const int n = d->CountRealBonds();
    const bool hypervalent = n > 4 || (n > 3 && d->symbol == "Ir");
    if (hypervalent && InputAngle(x, d, a) >= 170.0) return 80.0;
    if (n == 6) return 90.0;
    if (n == 5) {
        vrtAtom* xa = AngleAtomOf(x);
        vrtAtom* xt = DihedralAtomOf(x);
        if (xt && xa && InputAngle(xa, d, xt) >= 170.0) return 90.0;
        for (vrtBond* bond : d->bonds) {
            if (!bond->JoinsRealAtoms()) continue;
            vrtAtom* o = bond->Other(d);
            if (o == x || InputAngle(x, d, o) < 170.0) continue;
            if (o == xa || o == xt) return 90.0;
            break;
        }
        return 120.0;
    }
    const int o1 = xd->CoreOrder(), o2 = da->CoreOrder();
    if (o1 == 1 && o2 == 1) return 109.5;
    if (o1 != 3 && o2 != 3 && !(o1 == 2 && o2 == 2)) return 120.0;
    if (o1 == 2 && o2 == 2) {
        // Both double bonds inside one small ring whose other bonds at X and A are double too.
        vrtAtom* cx = nullptr;
        vrtAtom* ca = nullptr;
        if (ClosesRing({x, d, a}, 8, nullptr, &cx) && ClosesRing({a, d, x}, 8, nullptr, &ca) && cx && ca &&
            CoreOrderBetween(block, x, cx) == 2 && CoreOrderBetween(block, a, ca) == 2)
            return 120.0;
    }
    return 180.0;
}

int vrtZMatrix::RefineZMatrix() {
    auto& list = block->atoms;
    SnapshotPositions();
    block->RefreshFillerMarks();
    block->SetAllPlaced(0);
    for (vrtAtom* x : list) {
        SetZMatrixValues(x);
        if (x->dihedralKind == 3)
            x->dihedralKind = InputSide(x, DistanceAtomOf(x), AngleAtomOf(x), DihedralAtomOf(x));
        x->placed = 1;
    }
    AdjustRingAngles();
    block->SetAllPlaced(0);
    for (std::size_t i = 0; i < list.size(); ++i) {
        vrtAtom* x = list[i];
        if (x->dihedralKind == 3) {
            ResolveSide(x);
            if (x->dihedralKind == 3) x->dihedralKind = 1;
        }
        if (x->dihedralAtom && x->dihedralKind == 0 && IsUnset(x->dihedral) && i > 1)
            ChooseDihedralValue(x, true);
        if (i > 0) {
            if (x->distanceAtom) FixPlanarJunction(x);
            PlaceAtom(x);
        }
        x->placed = 1;
    }
    return 0;
}

void vrtZMatrix::RealignRingDihedrals(std::size_t from) {
    auto& list = block->atoms;
    block->SetAllPlaced(0);
    for (std::size_t i = 0; i < list.size(); ++i) {
        vrtAtom* x = list[i];
        vrtAtom* d = DistanceAtomOf(x);
        vrtAtom* a = AngleAtomOf(x);
        vrtAtom* t = DihedralAtomOf(x);
        const double size = std::fabs(x->dihedral);
        int s = 0;
        vrtAtom* c = nullptr;
        if (i >= from && d && a && t && x->dihedralKind == 0 && !IsUnset(x->dihedral) && size >= 1.0 &&
            size < 179.0 && ClosesRing({t, a, d, x}, 8, &s, &c) && s > 4 && c && c->placed) {
            const double g = CurrentDihedral(d, a, t, c);
            if (std::fabs(g) > 1.0 && std::fabs(g) < 179.0) x->dihedral = g < 0.0 ? size : -size;
        }
        if (i > 0) PlaceAtom(x);
        x->placed = 1;
    }
}

void vrtZMatrix::SetZMatrixValues(vrtAtom* x) {
    vrtAtom* d = DistanceAtomOf(x);
    if (!d) {
        x->dihedralKind = 0;
        x->distance = x->angle = x->dihedral = 0.0;
        return;
    }
    SetBondLength(x, true);
    vrtAtom* a = AngleAtomOf(x);
    if (!a) {
        x->dihedral = x->angle = 0.0;
        x->dihedralKind = 0;
        return;
    }
    x->angle = BondAngle(x, d, SubstituteAngleAtom(x, d, a), true);
    vrtAtom* t = DihedralAtomOf(x);
    if (!t) {
        x->dihedral = 0.0;
        x->dihedralKind = 0;
    } else if (x->dihedralKind != 0) {
        x->dihedral = BondAngle(x, d, SubstituteAngleAtom(x, d, t), true);
        x->dihedralKind = 3;
    } else {
        ChooseDihedralValue(x, true);
    }
}

vrtAtom* vrtZMatrix::LinearRunEnd(vrtAtom* from, vrtAtom* first, vrtAtom** last) {
    vrtAtom* previous = from;
    vrtAtom* current = first;
    // Bounded by the block: a run never closes on itself, but a walk must not loop on a malformed block.
    for (std::size_t steps = 0; steps < block->atoms.size(); ++steps) {
        if (current->bonds.size() != 2 || !current->placed) break;
        vrtAtom* next = current->bonds[0]->Other(current);
        if (next == previous) next = current->bonds[1]->Other(current);
        if (next == previous || !next->placed || BondAngle(previous, current, next, false) < kLinearAngle)
            break;
        previous = current;
        current = next;
    }
    if (last) *last = previous;
    return current;
}

void vrtZMatrix::ReachAcrossLinearRun(vrtAtom* x) {
    vrtAtom* d = DistanceAtomOf(x);
    vrtAtom* a = AngleAtomOf(x);
    vrtAtom* t = DihedralAtomOf(x);
    if (!d || !a || !t || x->dihedralKind != 0 || !block->FindBond(a, t)) return;
    // Only a run that starts at A: D, A and T on one line.
    if (a->bonds.size() != 2 || BondAngle(d, a, t, false) < kLinearAngle) return;
    vrtAtom* before = nullptr;
    vrtAtom* end = LinearRunEnd(d, a, &before);
    if (end == a) return;
    for (vrtBond* bond : end->bonds) {
        vrtAtom* o = bond->Other(end);
        if (o == before || o == x || o == d || !o->placed) continue;
        x->dihedralAtom = o;
        return;
    }
}

vrtAtom* vrtZMatrix::SubstituteAngleAtom(vrtAtom* x, vrtAtom* d, vrtAtom* r) {
    if (block->FindBond(d, r)) return r;
    for (vrtBond* bond : d->bonds) {
        vrtAtom* s = bond->Other(d);
        if (s == x || !s->placed) continue;
        if (CurrentlyCollinear(d, s, r)) return s;
    }
    return r;
}

double vrtZMatrix::BondLengthFromTables(vrtAtom* a, vrtAtom* b) {
    if (gBondStretchTable) {
        const BondStretchRecord* record = gBondStretchTable->FindParameters(TypeNumberOf(a), TypeNumberOf(b));
        if (record && record->Length != 0.0) {
            const vrtBond* bond = block->FindBond(a, b);
            return bond ? bond->NaturalLength(record->Length) : record->Length;
        }
    }
    auto radius = [](const vrtAtom* atom) {
        return gElementTable ? gElementTable->GetCovRad(atom->symbol) : 1.0;
    };
    double length = radius(a) + radius(b);
    const int order = CoreOrderBetween(block, a, b);
    if (order == 2) length *= 0.86;
    if (order == 3) length *= 0.78;
    return length;
}

void vrtZMatrix::SetBondLength(vrtAtom* x, bool measure) {
    vrtAtom* d = DistanceAtomOf(x);
    if (!d) {
        x->distance = 0.0;
        return;
    }
    x->distance = BondLengthFromTables(x, d);
    if (x->distance == kZMatrixUnset && measure) x->distance = x->GetXYZ().DistanceTo(d->GetXYZ());
}

namespace {

// The angle X-D-A at a planar centre D of three neighbours when the table gives the two angles to its third
// neighbour E and none for X-D-A: the three angles of a planar centre add up to 360 degrees. A ring ketone's
// C-C(=O)-C is none of the table's, C-C=O is (122.5), and the ring angle is 115 rather than the trigonal
// 120 (the force field relaxes cyclohexanone's to 116.5). `fallback` otherwise. The block's atoms are copies
// holding the bonds inside the block only: E is found among the bonds of the converter's atom of D's index.
// Taken in six-rings only: a macrocycle closes well at 120 and its crowding depends on it.
template <typename TableAngle>
double PlanarRemainder(const Vrt2DStructureConverter* converter, vrtAtom* x, vrtAtom* d, vrtAtom* a,
                       double fallback, const TableAngle& tableAngle) {
    if (!converter || d->index < 0 || static_cast<std::size_t>(d->index) >= converter->atoms.size())
        return fallback;
    const vrtAtom* source = converter->atoms[static_cast<std::size_t>(d->index)];
    vrtAtom* third = nullptr;
    int real = 0;
    for (vrtBond* bond : source->bonds) {
        if (!bond->JoinsRealAtoms()) continue;
        ++real;
        vrtAtom* other = bond->Other(source);
        if (other->index != x->index && other->index != a->index) third = other;
    }
    if (real != 3 || !third) return fallback;
    const double first = tableAngle(x, d, third, kZMatrixUnset);
    const double second = tableAngle(a, d, third, kZMatrixUnset);
    if (first == kZMatrixUnset || second == kZMatrixUnset) return fallback;
    const double rest = 360.0 - first - second;
    return rest > 90.0 && rest < 150.0 ? rest : fallback;
}

} // namespace

double vrtZMatrix::BondAngle(vrtAtom* x, vrtAtom* d, vrtAtom* a, bool measure) {
    const bool bonded = block->FindBond(x, d) && block->FindBond(d, a);
    const bool threeRing = block->FindBond(x, a) != nullptr;
    if (bonded && d->atomType) {
        if (d->HasPolyhedralGeometry()) return threeRing ? 60.0 : PolyhedralAngle(x, d, a);
        // The general angle-bending record, when it gives an angle (0 and -181 give none).
        auto tableAngle = [](vrtAtom* p, vrtAtom* centre, vrtAtom* q, double fallback) {
            if (!gAngleBendTable) return fallback;
            const AngleBendRecord* record =
                gAngleBendTable->FindParameters(TypeNumberOf(p), TypeNumberOf(centre), TypeNumberOf(q));
            if (!record || IsNoBuildingAngle(record->XR2)) return fallback;
            return record->XR2;
        };
        double value = tableAngle(x, d, a, threeRing ? 60.0 : d->GetIdealBondAngle());
        if (d->ringSize == 6 && d->HasPlanarGeometry() && tableAngle(x, d, a, kZMatrixUnset) == kZMatrixUnset)
            value = PlanarRemainder(block->converter, x, d, a, value, tableAngle);
        if (value == 180.0) {
            vrtAtom* c = nullptr;
            if (ClosesRing({x, d, a}, 6, nullptr, &c) && c && c->atomType &&
                tableAngle(c, x, d, x->atomType ? x->GetIdealBondAngle() : 0.0) == 180.0)
                value = 120.0;
        }
        if (value == kZMatrixUnset && measure) value = CurrentAngle(x, d, a);
        return value;
    }
    if (bonded) {
        if (threeRing) return 60.0;
        if (measure) return CurrentAngle(x, d, a);
        const int sum = CoreOrderBetween(block, x, d) + CoreOrderBetween(block, d, a);
        return sum == 2 ? 109.5 : sum == 3 ? 120.0 : 180.0;
    }
    return measure ? CurrentAngle(x, d, a) : 180.0;
}

double vrtZMatrix::PolyhedralAngle(vrtAtom* x, vrtAtom* d, vrtAtom* a) {
    const int geometry = d->GetGeometryIndex();
    const int count = geometry == kGeometrySquarePlanar ? 4 : geometry == kGeometryOctahedral ? 6 : 5;
    std::vector<vrtAtom*> ligands;
    for (vrtBond* bond : d->bonds) {
        if (static_cast<int>(ligands.size()) >= count) break;
        if (bond->JoinsRealAtoms()) ligands.push_back(bond->Other(d));
    }
    int n = static_cast<int>(ligands.size());
    for (int i = 0; i < static_cast<int>(ligands.size()); ++i)
        if (ligands[static_cast<std::size_t>(i)] == x) n = i;
    const double m = CurrentAngle(x, d, a);
    auto mRule = [m]() { return m < 135.0 ? 90.0 : 180.0; };
    if (n >= count) return 90.0;

    // The angles between the ligands placed before X: trans pairs above the threshold, cis pairs otherwise.
    auto pairAngle = [&](vrtAtom* li, vrtAtom* lj) {
        if (lj->angleAtom == li) return lj->angle;
        if (lj->dihedralAtom == li && lj->dihedralKind != 0) return lj->dihedral;
        return CurrentAngle(li, d, lj);
    };
    const bool bipyramid = geometry == kGeometryTrigonalBipyramidal;
    const int transLimit = geometry == kGeometryOctahedral ? 3 : bipyramid ? 1 : 2;
    std::vector<std::pair<vrtAtom*, vrtAtom*>> trans; // axial pair for the bipyramid
    std::vector<std::pair<vrtAtom*, vrtAtom*>> cis;
    std::pair<vrtAtom*, vrtAtom*> equatorial{nullptr, nullptr};
    bool thirdEquatorial = false;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            vrtAtom* li = ligands[static_cast<std::size_t>(i)];
            vrtAtom* lj = ligands[static_cast<std::size_t>(j)];
            const double value = pairAngle(li, lj);
            if (bipyramid) {
                if (value > 150.0 && trans.empty()) {
                    trans.push_back({li, lj});
                } else if (value > 105.0) {
                    if (!equatorial.first)
                        equatorial = {li, lj};
                    else if (li != equatorial.first && li != equatorial.second)
                        thirdEquatorial = true;
                    else if (lj != equatorial.first && lj != equatorial.second)
                        thirdEquatorial = true;
                }
                continue;
            }
            if (value > 135.0 && static_cast<int>(trans.size()) < transLimit)
                trans.push_back({li, lj});
            else
                cis.push_back({li, lj});
        }
    const int t = static_cast<int>(trans.size());
    auto inPair = [a](const std::pair<vrtAtom*, vrtAtom*>& p) { return p.first == a || p.second == a; };
    auto inAnyTrans = [&]() {
        for (const auto& p : trans)
            if (inPair(p)) return true;
        return false;
    };
    const bool aIsDihedral = x->dihedralAtom == a;
    const bool aIsAngle = x->angleAtom == a;

    if (bipyramid) {
        const bool axial =
            !trans.empty() && n > 1 && ((trans[0].first == ligands[0] && trans[0].second == ligands[1]));
        const bool eq01 = equatorial.first == ligands[0] && n > 1 && equatorial.second == ligands[1];
        switch (n) {
        case 1:
            return m < 105.0 ? 90.0 : m < 150.0 ? 120.0 : 180.0;
        case 2:
            if (axial) return 90.0;
            if (eq01) {
                if (aIsDihedral && x->angle > 1.0) return 120.0;
                return m <= 105.0 ? 90.0 : 120.0;
            }
            if (m >= 150.0) return 180.0;
            if (m >= 105.0) return 120.0;
            return aIsAngle || x->angle > 105.0 ? 90.0 : 120.0;
        case 3:
            if (!trans.empty()) return inPair(trans[0]) ? 90.0 : 120.0;
            if (!equatorial.first) return 120.0;
            if (thirdEquatorial) return 90.0;
            if (inPair(equatorial)) {
                if (aIsDihedral) {
                    const bool angleInEq =
                        x->angleAtom == equatorial.first || x->angleAtom == equatorial.second;
                    if (angleInEq) return x->angle <= 105.0 ? 90.0 : 120.0;
                    return x->angle <= 135.0 ? 120.0 : 90.0;
                }
                return m <= 105.0 ? 90.0 : 120.0;
            }
            if (aIsAngle) return m <= 135.0 ? 90.0 : 180.0;
            return x->angle > 105.0 ? 90.0 : 180.0;
        case 4:
            if (!trans.empty()) return inPair(trans[0]) ? 90.0 : 120.0;
            if (!thirdEquatorial) return equatorial.first && inPair(equatorial) ? 120.0 : 90.0;
            return inPair(equatorial) ? 90.0 : 180.0;
        default:
            return m;
        }
    }

    // Square planar, square pyramidal, octahedral.
    if (n == 1) return mRule();
    if (n != 0 && aIsDihedral && x->angle > 135.0) return 90.0;
    // A ligand cis to one member of a trans pair is cis to the other as well.
    auto isCis = [&cis](const vrtAtom* p, const vrtAtom* q) {
        for (const auto& pair : cis)
            if ((pair.first == p && pair.second == q) || (pair.first == q && pair.second == p)) return true;
        return false;
    };
    for (const auto& pair : trans)
        for (int i = 0; i < n; ++i) {
            vrtAtom* r = ligands[static_cast<std::size_t>(i)];
            if (r == pair.first || r == pair.second) continue;
            if (isCis(r, pair.first) && !isCis(r, pair.second)) cis.push_back({r, pair.second});
            if (isCis(r, pair.second) && !isCis(r, pair.first)) cis.push_back({r, pair.first});
        }
    auto cisToThreeEarlier = [&](vrtAtom* ligand) {
        int found = 0;
        for (int i = 0; i < n; ++i)
            if (isCis(ligand, ligands[static_cast<std::size_t>(i)])) ++found;
        return found >= 3;
    };
    switch (n) {
    case 2:
        if (t > 0) return 90.0;
        if (geometry == kGeometrySquarePlanar && aIsDihedral) return 180.0;
        return mRule();
    case 3:
        if (t == 0) return mRule();
        if (inPair(trans[0])) return 90.0;
        return geometry == kGeometrySquarePlanar ? 180.0 : mRule();
    case 4:
        if (inAnyTrans()) return 90.0;
        if (aIsDihedral && (geometry == kGeometrySquarePyramidal ||
                            (x->angleAtom && cisToThreeEarlier(static_cast<vrtAtom*>(x->angleAtom)))))
            return 180.0;
        return mRule();
    case 5:
        if (t == 0) return 180.0;
        return inAnyTrans() ? 90.0 : 180.0;
    default:
        return m;
    }
}

namespace {

constexpr double kHalfTurn = 3.14159265358979323846;

// An atom that lies in the plane of its ring: a planar geometry, or a bent one with a multiple or
// delocalised bond (the pyridine nitrogen, the furan oxygen and the thiophene sulphur of a five-ring).
bool LiesFlatInItsRing(const vrtAtom* atom) {
    if (!atom || !atom->atomType) return false;
    return atom->HasPlanarGeometry() ||
           (atom->atomType->Geometry == kGeometryBent && atom->atomType->GetPiBondWeight() > 0);
}

// The angle between sides 0 and 1 of the flat polygon with the given side lengths whose corners lie on one
// circle; 108 for five equal sides, 120 for six. 0 when no such polygon holds the circle's centre.
double CyclicPolygonAngle(const std::vector<double>& sides) {
    double longest = 0.0;
    for (double side : sides) {
        if (!(side > 0.0)) return 0.0;
        longest = std::max(longest, side);
    }
    const auto excess = [&sides](double radius) {
        double sum = 0.0;
        for (double side : sides)
            sum += 2.0 * std::asin(std::min(1.0, side / (2.0 * radius)));
        return sum - 2.0 * kHalfTurn;
    };
    double low = longest / 2.0, high = longest * 10.0;
    if (excess(low) < 0.0) return 0.0;
    for (int step = 0; step < 100; ++step) {
        const double mid = 0.5 * (low + high);
        (excess(mid) > 0.0 ? low : high) = mid;
    }
    const double radius = 0.5 * (low + high);
    const double a = 2.0 * std::asin(std::min(1.0, sides[0] / (2.0 * radius)));
    const double b = 2.0 * std::asin(std::min(1.0, sides[1] / (2.0 * radius)));
    return (kHalfTurn - 0.5 * (a + b)) * kDegreesPerRadian;
}

// The atoms of the ring of five or six that the path x, d, r closes through `closing` (the ring atom bonded
// to x), in ring order from x; empty when they cannot be walked.
std::vector<vrtAtom*> RingInOrder(vrtAtom* x, vrtAtom* d, vrtAtom* r, vrtAtom* closing, int size) {
    if (!closing) return {};
    for (vrtBond* first : r->bonds) {
        vrtAtom* m1 = first->Other(r);
        if (m1 == d || m1 == x || m1 == closing) continue;
        if (size == 5 && closing->FindBondTo(m1)) return {x, d, r, m1, closing};
        if (size != 6) continue;
        for (vrtBond* second : m1->bonds) {
            vrtAtom* m2 = second->Other(m1);
            if (m2 != r && m2 != d && m2 != x && m2 != closing && closing->FindBondTo(m2))
                return {x, d, r, m1, m2, closing};
        }
    }
    return {};
}

} // namespace

double vrtZMatrix::CapRingAngle(vrtAtom* x, vrtAtom* d, vrtAtom* r, double value) {
    int size = 0;
    vrtAtom* closing = nullptr;
    if (!ClosesRing({x, d, r}, 6, &size, &closing)) return value;
    if (size == 3) return std::min(value, 60.0);
    if (size == 4) return std::min(value, 90.0);
    // A ring that lies flat (an aromatic ring, a pyridone or chromone, a five-ring with one saturated atom
    // beside four flat ones, as in indene or an oxindole) takes the angles of the flat polygon of its bond
    // lengths, so that it closes in its plane: the table's 122.5 degrees at a ring carbonyl or the 109.5 of
    // a ring oxygen or sulphur would leave it puckered, and a sulphur's long bonds need a narrow angle.
    const std::vector<vrtAtom*> ring = RingInOrder(x, d, r, closing, size);
    int flat = 0;
    const vrtAtom* bent = nullptr;
    for (vrtAtom* atom : ring) {
        if (LiesFlatInItsRing(atom))
            ++flat;
        else
            bent = atom;
    }
    const std::size_t n = ring.size();
    const bool lieFlat = n == 5 ? flat >= 4 : n == 6 && (flat == 6 || (flat == 5 && bent->symbol != "C"));
    if (lieFlat) {
        std::vector<double> sides(n);
        for (std::size_t i = 0; i < n; ++i)
            sides[i] = BondLengthFromTables(ring[i], ring[(i + 1) % n]);
        if (const double angle = CyclicPolygonAngle(sides); angle > 0.0)
            return n == 5 ? std::min(value, angle) : angle;
    }
    if (size != 5) return value;
    // The angles of a five-membered ring add up to at most 540 degrees (exactly when it is flat), so three
    // or more planar atoms at 111 leave a ring that cannot close (a ring with a double bond and a
    // carbonyl): its planar atoms take the regular pentagon's 108.
    double cap = d->HasPlanarGeometry() ? 111.0 : 104.0;
    if (n == 5 && flat >= 3 && LiesFlatInItsRing(d)) cap = 108.0;
    return std::min(value, cap);
}

void vrtZMatrix::AdjustRingAngles() {
    for (vrtAtom* x : block->atoms) {
        vrtAtom* d = DistanceAtomOf(x);
        vrtAtom* a = AngleAtomOf(x);
        if (!d || !a) continue;
        x->angle = CapRingAngle(x, d, a, x->angle);
        if (vrtAtom* t = DihedralAtomOf(x); t && x->dihedralKind != 0)
            x->dihedral = CapRingAngle(x, d, t, x->dihedral);
    }
    for (vrtAtom* q : block->atoms)
        if (q->bonds.size() == 3 && q->GetGeometryIndex() == kGeometryTrigonalPlanar) PlanarAngleSum(q);
}

void vrtZMatrix::PlanarAngleSum(vrtAtom* q) {
    vrtAtom* p[3] = {q->bonds[0]->Other(q), q->bonds[1]->Other(q), q->bonds[2]->Other(q)};
    double* values[3];
    bool fixed[3];
    int sizes[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        vrtAtom* u = p[i];
        vrtAtom* v = p[(i + 1) % 3];
        values[i] = PairAngleValue(q, u, v);
        if (!values[i]) return;
        fixed[i] = ClosesRing({u, q, v}, 8, &sizes[i]);
    }
    // At the junction of two fused rings the third angle runs along their common envelope, which has
    // the two rings' sizes less 2 atoms: two fused five-rings make an envelope of 8. That angle is what
    // the two ring angles leave of 360 degrees, not a ring's own.
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        if (fixed[i] && fixed[j] && fixed[k] && sizes[i] == sizes[j] + sizes[k] - 2) fixed[i] = false;
    }
    int free = 0;
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        sum += *values[i];
        if (!fixed[i]) ++free;
    }
    // An atom inside three rings (the middle atom of a naphthalene peri-fused with a five-ring through a
    // sulphur) has every angle a ring's, and they still add up to 360 degrees when it lies flat. When one
    // ring is smaller than the other two and not of flat atoms alone, the rings that are not of flat atoms
    // alone take up a small difference, while the flat rings keep their flat polygons' angles. A large
    // difference is left (a cage), and so is an atom whose smallest ring is flat (the indole inside an
    // ergoline keeps its pentagon) or holds another atom inside three rings: the rings close round into a
    // curved surface (a bowl, a fullerene).
    const auto insideThreeRings = [this](vrtAtom* atom) {
        if (atom->bonds.size() != 3) return false;
        for (int i = 0; i < 3; ++i)
            if (!ClosesRing({atom->bonds[i]->Other(atom), atom, atom->bonds[(i + 1) % 3]->Other(atom)}, 8))
                return false;
        return true;
    };
    int smallest = 0;
    for (int i = 1; i < 3; ++i)
        if (sizes[i] < sizes[smallest]) smallest = i;
    const bool alone =
        sizes[smallest] < sizes[(smallest + 1) % 3] && sizes[smallest] < sizes[(smallest + 2) % 3];
    if (free == 0 && alone && std::fabs(sum - 360.0) <= kLargestPlanarShortfall) {
        bool curved = false, flatRing[3] = {true, true, true};
        for (int i = 0; i < 3; ++i) {
            int size = 0;
            vrtAtom* closing = nullptr;
            const std::vector<vrtAtom*> ring = ClosesRing({p[i], q, p[(i + 1) % 3]}, 6, &size, &closing)
                                                   ? RingInOrder(p[i], q, p[(i + 1) % 3], closing, size)
                                                   : std::vector<vrtAtom*>{};
            if (ring.empty()) curved = true; // a ring of more than six atoms: left as it is
            for (vrtAtom* atom : ring) {
                if (i == smallest && atom != q && insideThreeRings(atom)) curved = true;
                flatRing[i] = flatRing[i] && LiesFlatInItsRing(atom);
            }
        }
        for (int i = 0; i < 3 && !curved && !flatRing[smallest]; ++i)
            if (!flatRing[i]) {
                fixed[i] = false;
                ++free;
            }
    }
    if (free == 0) return;
    const double correction = (sum - 360.0) / free;
    for (int i = 0; i < 3; ++i)
        if (!fixed[i]) *values[i] -= correction;
}

void vrtZMatrix::FixPlanarJunction(vrtAtom* x) {
    vrtAtom* d = DistanceAtomOf(x);
    vrtAtom* a = AngleAtomOf(x);
    vrtAtom* t = DihedralAtomOf(x);
    if (!d || d->bonds.size() != 3 || d->GetGeometryIndex() != kGeometryTrigonalPlanar) return;
    if (!block->FindBond(x, d) || x->dihedralKind == 0 || !a || !t || !a->placed || !t->placed) return;
    if (!block->IsClosureBond(d, a) && !block->IsClosureBond(d, t)) return;
    vrtAtom* p[3] = {d->bonds[0]->Other(d), d->bonds[1]->Other(d), d->bonds[2]->Other(d)};
    double* values[3];
    double current[3];
    bool fixed[3];
    bool withX[3];
    int sizes[3] = {0, 0, 0};
    bool inRing[3];
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        vrtAtom* u = p[i];
        vrtAtom* v = p[(i + 1) % 3];
        values[i] = PairAngleValue(d, u, v);
        withX[i] = u == x || v == x;
        if (withX[i] && !values[i]) return;
        inRing[i] = ClosesRing({u, d, v}, 8, &sizes[i]);
        fixed[i] = !withX[i] || inRing[i];
        current[i] = values[i] ? *values[i] : CurrentAngle(u, d, v);
        sum += current[i];
    }
    // As in PlanarAngleSum: at the junction of two fused rings the angle along their common envelope is
    // what the two ring angles leave of 360 degrees (two fused five-rings, the second closing at D).
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        if (withX[i] && inRing[i] && inRing[j] && inRing[k] && sizes[i] == sizes[j] + sizes[k] - 2)
            fixed[i] = false;
    }
    int free = 0;
    for (int i = 0; i < 3; ++i)
        if (!fixed[i]) ++free;
    if (free == 0) return;
    const double correction = (sum - 360.0) / free;
    for (int i = 0; i < 3; ++i)
        if (!fixed[i]) *values[i] -= correction;
}

bool vrtZMatrix::CisInDrawing(vrtAtom* x, vrtAtom* d, vrtAtom* a, vrtAtom* t, int& angleX, int& angleT) {
    angleX = angleT = 0;
    auto drawn = [this](vrtAtom* atom, int& px, int& py) {
        auto it = inputPositions.find(atom);
        const Point3D p = it != inputPositions.end() ? it->second : atom->GetXYZ();
        px = static_cast<int>(p.x * 60.0);
        py = static_cast<int>(p.y * -60.0);
    };
    int xx, xy, dx, dy, ax, ay, tx, ty;
    drawn(x, xx, xy);
    drawn(d, dx, dy);
    drawn(a, ax, ay);
    drawn(t, tx, ty);
    if ((xx == dx && dx == ax) || (xy == dy && dy == ay) || (tx == dx && dx == ax) || (ty == dy && dy == ay))
        return false;
    const HVWRect around{-10, -10, 10, 10};
    const int xFromD = PointToAngle(around, xx - dx, xy - dy);
    const int aFromD = PointToAngle(around, ax - dx, ay - dy);
    const int tFromA = PointToAngle(around, tx - ax, ty - ay);
    angleX = (xFromD - aFromD + 900) % 360;
    angleT = (tFromA - aFromD + 900) % 360;
    if (ClosesRing({x, d, a, t}, 8)) return true;
    if (std::abs(angleX - angleT) == 180) return false;
    return (angleX <= 180 && angleT <= 180) || (angleX >= 180 && angleT >= 180) || angleX == 0 || angleT == 0;
}

bool vrtZMatrix::DecideSide(vrtAtom* x, vrtAtom* d, vrtAtom* a, vrtAtom* t, bool cis, int angleX, int angleT,
                            bool& undecided, bool recurse) {
    undecided = true;
    if (angleX == 0 || angleT == 180 || !recurse) return true;
    bool positive = true;
    if (SideFromNeighbours(x, d, a, t, cis, positive)) {
        undecided = false;
        return positive;
    }
    return true;
}

bool vrtZMatrix::SideFromNeighbours(vrtAtom* x, vrtAtom* d, vrtAtom* a, vrtAtom* t, bool cis,
                                    bool& positive) {
    if (!ClosesRing({x, d, a, t}, 0)) return false;
    const bool snapshot = !inputPositions.empty();
    for (auto it = t->bonds.rbegin(); it != t->bonds.rend(); ++it) {
        vrtAtom* n = (*it)->Other(t);
        if (n == d || n == a || n == x || !n->placed) continue;
        int angleX = 0, angleT = 0;
        if (CisInDrawing(d, a, t, n, angleX, angleT) != cis || !ClosesRing({x, d, a, t, n}, 0)) continue;
        const double g = snapshot ? InputDihedral(d, a, t, n) : CurrentDihedral(d, a, t, n);
        if (std::fabs(g) > 1.0 && std::fabs(g) < 179.0) {
            positive = g < 0.0;
            return true;
        }
    }
    if (d->ringState == 2) {
        for (vrtBond* bond : d->bonds) {
            vrtAtom* n = bond->Other(d);
            if (n == a || n == t || n == x || !n->placed || !ClosesRing({n, d, a, t}, 0)) continue;
            const double g = snapshot ? InputDihedral(n, d, a, t) : CurrentDihedral(n, d, a, t);
            positive = g < 0.0;
            return true;
        }
    }
    return false;
}

bool vrtZMatrix::RingWalkSide(vrtAtom* x, vrtAtom* d, vrtAtom* a, vrtAtom* t, vrtAtom* c, bool& positive) {
    std::vector<vrtAtom*> path{c, t, a, d, x}; // newest first
    bool parity = false;
    for (int step = 0; step < 8; ++step) {
        vrtAtom* newest = path.front();
        vrtAtom* next = nullptr;
        for (auto it = newest->bonds.rbegin(); it != newest->bonds.rend() && !next; ++it) {
            vrtAtom* n = (*it)->Other(newest);
            if (!n->placed || std::find(path.begin() + 1, path.begin() + 5, n) != path.begin() + 5) continue;
            if (n == newest) continue;
            std::vector<vrtAtom*> trial{n};
            trial.insert(trial.end(), path.begin(), path.begin() + std::min<std::size_t>(path.size(), 6));
            if (block->FindRingPath(trial, 8)) next = n;
        }
        if (!next) return false;
        path.insert(path.begin(), next);
        const double value = CurrentDihedral(path[0], path[1], path[2], path[3]);
        const double size = std::fabs(value);
        if (size >= 1.0 && size < 179.0) {
            positive = (value < 0.0 && !parity) || (value > 0.0 && parity);
            return true;
        }
        if (size >= 179.0) parity = !parity;
    }
    return false;
}

void vrtZMatrix::ChooseDihedralValue(vrtAtom* x, bool refining) {
    vrtAtom* d = DistanceAtomOf(x);
    vrtAtom* a = AngleAtomOf(x);
    vrtAtom* t = DihedralAtomOf(x);
    if (!d || !a || !t) return;
    bool positive = true;
    bool undecided = true;
    int s = 0;
    vrtAtom* c = nullptr;
    const bool ring = ClosesRing({t, a, d, x}, 8, &s, &c);
    bool cis = ring;
    double measured = 0.0; // the refining pass's current torsion (0 when the ring decided the side)

    if (ring && s > 4 && c && c->placed) {
        const double g = CurrentDihedral(d, a, t, c);
        if (std::fabs(g) > 1.0 && std::fabs(g) < 179.0) {
            positive = g < 0.0;
            undecided = false;
        } else {
            vrtAtom* f = nullptr;
            for (auto it = a->bonds.rbegin(); it != a->bonds.rend() && !f; ++it) {
                vrtAtom* n = (*it)->Other(a);
                if (n->placed && n != t && n != d) f = n;
            }
            if (f) {
                positive = Orientation(d, a, t, f) < 0;
                undecided = false;
            } else {
                if (std::fabs(g) <= 1.0 && RingWalkSide(x, d, a, t, c, positive)) undecided = false;
                if (undecided && SideFromNeighbours(x, d, a, t, true, positive)) undecided = false;
            }
        }
    } else if (refining) {
        const bool proper = !CurrentlyCollinear(x, d, a) && !CurrentlyCollinear(d, a, t);
        const double g = proper ? CurrentDihedral(x, d, a, t) : ring ? 1.0 : 180.0;
        measured = g;
        cis = std::fabs(g) <= 90.0;
        positive = g > 0.0;
        undecided = false;
    } else {
        int angleX = 0, angleT = 0;
        const bool drawnCis = CisInDrawing(x, d, a, t, angleX, angleT);
        cis = ring || drawnCis;
        positive = DecideSide(x, d, a, t, cis, angleX, angleT, undecided, true);
    }

    const vrtBond* xd = block->FindBond(x, d);
    const vrtBond* da = block->FindBond(d, a);
    const vrtBond* at = block->FindBond(a, t);
    // A double bond with a descriptor keeps it where the rules above cannot see it: in a ring of eight or
    // fewer atoms, which they take as cis, and without a drawing (a line notation), where they take it as
    // trans, so that a ring of more than eight atoms lost its (Z) bond. A drawing, where there is one,
    // shows the configuration itself. An aromatic ring's bonds keep the ring's own sides.
    Vrt2DStructureConverter* converter = block->converter;
    if ((ring || block->undrawn) && da && da->CoreOrder() == 2 && !da->delocalized && converter &&
        converter->HasBondStereo(d, a)) {
        cis = converter->IsCisAcrossBond(x, d, a, t);
        undecided = false;
    }
    if (!xd || !da || !at) {
        x->dihedral = !inputPositions.empty() ? InputDihedral(x, d, a, t) : CurrentDihedral(x, d, a, t);
        return;
    }
    const bool singleXD = xd->IsTrueSingle(), singleDA = da->IsTrueSingle(), singleAT = at->IsTrueSingle();
    double value = 0.0;
    if (!cis) {
        if (singleXD == singleAT)
            value = 180.0;
        else
            value = (singleXD ? d : a)->GetPiBondWeight() != 0 ? 180.0 : 120.0;
    } else if (singleDA && singleXD && singleAT) {
        if (!ring) {
            value = 60.0;
        } else if (s > 4 && x->ringState == 2 && t->ringState == 2) {
            // A junction torsion: eclipsed when T closes rings through two different neighbours.
            int closing = 0;
            for (vrtBond* bond : t->bonds) {
                vrtAtom* o = bond->Other(t);
                if (o == a || o == x || o == d) continue;
                if (ClosesRing({x, d, a, t, o}, 8)) ++closing;
            }
            if (closing >= 2)
                value = 0.0;
            else
                value = IsUnset(x->dihedral) ? RingTorsion(s) : std::fabs(x->dihedral);
        } else {
            value = RingTorsion(s);
        }
    } else if (singleDA) {
        if (refining && std::fabs(measured) > 60.0)
            value = 120.0;
        else if (singleXD || singleAT || !ring || s <= 6)
            value = 0.0;
        else
            value = 40.0;
    } else {
        value = 0.0;
    }
    if (undecided && value != 0.0 && value != 180.0 && (!x->filler || d->GetGeometryIndex() < 5) &&
        (!t->filler || a->GetGeometryIndex() < 5)) {
        const bool wasSet = alternateSide;
        alternateSide = !alternateSide;
        if (wasSet) positive = !positive;
    }
    if (!positive && value != 180.0) value = -value;
    x->dihedral = value;
}

bool vrtZMatrix::TrialRingClosure(vrtAtom* x, vrtAtom* anchor) {
    AssignReferenceAtoms(x, anchor);
    vrtAtom* a = AngleAtomOf(x);
    vrtAtom* t = DihedralAtomOf(x);
    if (x->distanceAtom != anchor || !a || !t || a == t) return false;
    x->dihedral = kZMatrixUnset;
    int angleX = 0, angleT = 0;
    const bool cis = CisInDrawing(x, anchor, a, t, angleX, angleT);
    bool undecided = true;
    DecideSide(x, anchor, a, t, cis, angleX, angleT, undecided, true);
    return !undecided;
}

void vrtZMatrix::ResolveSide(vrtAtom* x) {
    vrtAtom* d = DistanceAtomOf(x);
    vrtAtom* a = AngleAtomOf(x);
    vrtAtom* t = DihedralAtomOf(x);
    if (!d || !a || !t) return;
    // A neighbour of D already on one side of the same references.
    for (auto it = d->bonds.rbegin(); it != d->bonds.rend(); ++it) {
        vrtAtom* e = (*it)->Other(d);
        if (e == x || e == a || e == t || e->dihedralKind == 3) continue;
        if (e->distanceAtom == d && e->angleAtom == a && e->dihedralAtom == t && e->dihedralKind != 0) {
            x->dihedralKind = -e->dihedralKind;
            return;
        }
        if (e->distanceAtom == d && e->angleAtom == t && e->dihedralAtom == a && e->dihedralKind != 0) {
            x->dihedralKind = e->dihedralKind;
            return;
        }
        if (e->placed) {
            x->dihedralKind = -Orientation(e, d, a, t);
            return;
        }
    }
    // X continues a ring through A (or T) whose closing atom is placed: put X along that ring's torsion.
    auto alongRing = [&](vrtAtom* via, vrtAtom* other, double viaAngle) {
        vrtAtom* c = nullptr;
        if (!ClosesRing({via, d, x}, 8, nullptr, &c) || !c || !c->placed || c == other) return false;
        if (!ClosesRing({other, d, via, c}, 8)) return false;
        const double v = CurrentDihedral(other, d, via, c);
        Point3D placed;
        PlaceByInternalCoordinates(placed, d->GetXYZ(), x->distance, via->GetXYZ(), viaAngle, c->GetXYZ(),
                                   std::fabs(v) < 1.0 ? 180.0 : -v, 0);
        x->SetXYZ(placed);
        x->dihedralKind = Orientation(x, d, a, t);
        ApplyBridgeheadParity(x);
        return true;
    };
    if (alongRing(a, t, x->angle)) return;
    alongRing(t, a, x->dihedral);
}

namespace {

// The number of the core bond in the molecule, -1 when it is not there.
int CoreBondNumber(const mkMolecule* molecule, const vrtBond* bond) {
    if (!bond || !bond->coreBond) return -1;
    for (int i = 0; i < molecule->GetNB(); ++i)
        if (molecule->GetBond(i) == bond->coreBond) return i;
    return -1;
}

// Breadth-first from `start`, never through `avoid`: the first atom of `targets` met and the atom it was
// reached from (`avoid` when the start is a target itself).
bool FindNearestInSet(vrtAtom* start, vrtAtom* avoid, const std::vector<vrtAtom*>& targets, vrtAtom*& found,
                      vrtAtom*& predecessor) {
    auto isTarget = [&targets](const vrtAtom* atom) {
        return std::find(targets.begin(), targets.end(), atom) != targets.end();
    };
    if (isTarget(start)) {
        found = start;
        predecessor = avoid;
        return true;
    }
    std::vector<vrtAtom*> queue{start};
    std::vector<const vrtAtom*> seen{start, avoid};
    for (std::size_t head = 0; head < queue.size(); ++head) {
        vrtAtom* atom = queue[head];
        for (vrtBond* bond : atom->bonds) {
            vrtAtom* next = bond->Other(atom);
            if (std::find(seen.begin(), seen.end(), next) != seen.end()) continue;
            if (isTarget(next)) {
                found = next;
                predecessor = atom;
                return true;
            }
            seen.push_back(next);
            queue.push_back(next);
        }
    }
    return false;
}

// Whether the atoms near a reference (itself, its path neighbour and a common neighbour of the two) carry a
// non-single core bond.
bool HasPiBondNear(vrtAtom* reference, vrtAtom* predecessor) {
    VrtStaticVector<vrtAtom*, 3> near;
    near.PushBack(reference);
    near.PushBack(predecessor);
    for (vrtBond* bond : reference->bonds) {
        vrtAtom* common = bond->Other(reference);
        if (common != predecessor && predecessor->FindBondTo(common)) {
            near.PushBack(common);
            break;
        }
    }
    for (int i = 0; i < near.GetSize(); ++i)
        for (const vrtBond* bond : near.At(i)->bonds)
            if (bond->IsNotSingle()) return true;
    return false;
}

// The parity of the first of the path atoms whose angle and dihedral atoms both have ranks and whose kind is
// a side; false when none qualifies. `ranks` gives each ranked atom its rank.
bool FirstRankedParity(const std::vector<vrtAtom*>& candidates, const std::map<const VrtAtom*, int>& ranks,
                       vrtAtom*& chosen, bool& parity) {
    auto rankOf = [&ranks](const VrtAtom* atom) {
        auto it = ranks.find(atom);
        return it == ranks.end() ? 0 : it->second;
    };
    for (vrtAtom* p : candidates) {
        if (!p || !p->angleAtom || !p->dihedralAtom) continue;
        const int angleRank = rankOf(p->angleAtom), dihedralRank = rankOf(p->dihedralAtom);
        if (!angleRank || !dihedralRank || (p->dihedralKind != 1 && p->dihedralKind != -1)) continue;
        const int own = rankOf(p);
        parity = p->dihedralKind == 1 ? PermutationParity4(angleRank, own, dihedralRank, -1)
                                      : PermutationParity4(angleRank, -1, dihedralRank, own);
        chosen = p;
        return true;
    }
    return false;
}

// Inverts the side when the parity of the reference frame (2, s, 3, -s) equals q.
void InvertSideOnParity(vrtAtom* x, bool q) {
    const int s = x->dihedralKind == -1 ? -1 : 1;
    if (PermutationParity4(2, s, 3, -s) == q) x->dihedralKind = -x->dihedralKind;
}

} // namespace

void vrtZMatrix::ApplyJunctionStereo(vrtAtom* x) {
    vrtAtom* d = DistanceAtomOf(x);
    vrtAtom* a = AngleAtomOf(x);
    vrtAtom* t = DihedralAtomOf(x);
    mkMolecule* molecule = block->converter ? block->converter->molecule : nullptr;
    if (x->dihedralKind == 0 || !d || !a || !t || d->ringState != 2 || !molecule) return;
    mkStereo* stereo = molecule->GetStereo();
    const int descriptor = stereo ? stereo->GetAtomDescriptor(d->index) : 4;
    if (descriptor == 1 || descriptor == 2) return;
    const mkRingInfo* rings = molecule->GetRingInfo();
    if (!rings) return;
    const mkSet& fusion = rings->m_fusionBonds;
    auto fusionBonds = [&](const vrtAtom* atom, vrtBond** only) {
        int count = 0;
        for (vrtBond* bond : atom->bonds) {
            const int number = CoreBondNumber(molecule, bond);
            if (number >= 0 && fusion.IsMember(number)) {
                ++count;
                if (only) *only = bond;
            }
        }
        return count;
    };
    vrtBond* fused = nullptr;
    if (fusionBonds(d, &fused) != 1 || fused->CoreOrder() != 1) return;
    vrtAtom* j = fused->Other(d);
    if (fusionBonds(j, nullptr) != 1) return;

    // Each reference other than J must reach J by single bonds at both ends of its path.
    VrtStaticVector<int, 3> ringSizes;
    VrtStaticVector<bool, 3> piFlags;
    vrtAtom* predecessors[3] = {nullptr, nullptr, nullptr}; // of X, A, T
    vrtAtom* references[3] = {x, a, t};
    for (int i = 0; i < 3; ++i) {
        vrtAtom* reference = references[i];
        if (reference == j) {
            predecessors[i] = d;
            continue;
        }
        vrtAtom* found = nullptr;
        vrtAtom* p = nullptr;
        if (!FindNearestInSet(reference, d, {j}, found, p)) return;
        if (CoreOrderBetween(block, d, reference) != 1 || CoreOrderBetween(block, j, p) != 1) return;
        predecessors[i] = p;
        ringSizes.PushBack(reference->ringSize);
        piFlags.PushBack(reference->ringSize < 6 && HasPiBondNear(reference, p));
    }
    int small = 0;
    bool smallWithPi = false;
    for (int i = 0; i < ringSizes.GetSize(); ++i)
        if (ringSizes.At(i) < 6) {
            ++small;
            smallWithPi = piFlags.At(i);
        }
    if (!(small == 2 || (small == 1 && smallWithPi))) return;

    const std::map<const VrtAtom*, int> ranks{{d, 1}, {predecessors[1], 2}, {predecessors[2], 3}};
    vrtAtom* chosen = nullptr;
    bool q = false;
    // No ranked predecessor: nothing tells the side, which stays as it is.
    if (!FirstRankedParity({predecessors[0], predecessors[1], predecessors[2]}, ranks, chosen, q)) return;
    const int jDescriptor = stereo ? stereo->GetAtomDescriptor(j->index) : 4;
    if (jDescriptor == 1 || jDescriptor == 2) {
        int fourth = -1;
        const mkSet neighbours = molecule->GetNeighborAtoms(j->index);
        if (neighbours.Count() == 4)
            for (int n = 0; n < molecule->GetNA(); ++n) {
                if (!neighbours.IsMember(n)) continue;
                bool isPredecessor = false;
                for (vrtAtom* p : predecessors)
                    isPredecessor = isPredecessor || (p && p->index == n);
                if (!isPredecessor) {
                    fourth = n;
                    break;
                }
            }
        const int angleIndex = static_cast<vrtAtom*>(chosen->angleAtom)->index;
        const int dihedralIndex = static_cast<vrtAtom*>(chosen->dihedralAtom)->index;
        const bool odd = chosen->dihedralKind == 1
                             ? PermutationParity4(angleIndex, chosen->index, dihedralIndex, fourth)
                             : PermutationParity4(angleIndex, fourth, dihedralIndex, chosen->index);
        if (odd != (jDescriptor == 1)) q = !q;
    }
    InvertSideOnParity(x, q);
}

void vrtZMatrix::ApplyBridgeheadParity(vrtAtom* x) {
    vrtAtom* d = DistanceAtomOf(x);
    vrtAtom* a = AngleAtomOf(x);
    vrtAtom* t = DihedralAtomOf(x);
    mkMolecule* molecule = block->converter ? block->converter->molecule : nullptr;
    if (!d || !a || !t || !molecule) return;
    const mkRingInfo* rings = molecule->GetRingInfo();
    if (!rings) return;
    const mkSet& bridgeheads = rings->m_bridgeheadAtoms;
    if (d->index < 0 || !bridgeheads.IsMember(d->index)) return;
    std::vector<vrtAtom*> others;
    for (vrtAtom* atom : block->atoms)
        if (atom != d && atom->index >= 0 && bridgeheads.IsMember(atom->index)) others.push_back(atom);
    vrtAtom* met[3] = {nullptr, nullptr, nullptr};
    vrtAtom* predecessors[3] = {nullptr, nullptr, nullptr}; // from X, A, T
    vrtAtom* starts[3] = {x, a, t};
    for (int i = 0; i < 3; ++i)
        if (!FindNearestInSet(starts[i], d, others, met[i], predecessors[i])) return;
    if (met[0] != met[1] || met[1] != met[2]) return;
    const std::map<const VrtAtom*, int> ranks{
        {predecessors[0], 1}, {predecessors[1], 2}, {predecessors[2], 3}};
    vrtAtom* chosen = nullptr;
    bool q = false;
    // No ranked predecessor: nothing tells the side, which stays as it is.
    if (!FirstRankedParity({predecessors[0], predecessors[1], predecessors[2]}, ranks, chosen, q)) return;
    InvertSideOnParity(x, q);
}
