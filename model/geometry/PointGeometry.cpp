/*
 * Converts atom positions to distances, angles and dihedrals and back, and finds ideal bond
 * lengths and angles in the force-field tables. Each atom refers to a distance, an angle and a
 * dihedral atom, and a kind flag says whether the third value is a dihedral or a second angle. The
 * Atom methods measure and place by this scheme, with PlaceByInternalCoordinates doing the
 * geometry, and RemeasureAcrossSet refreshes stored values after part of a model has moved. The
 * ideal-value functions pick a record by atom types, ring size and hydrogen class, then correct
 * lengths for bond order and neighbours.
 */
#include "model/geometry/PointGeometry.h"

#include <algorithm>
#include <cmath>

#include "model/containers/ConnectionTable.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "parameters/ParameterSet.h"

namespace {

bool NearZero(const Point3D& v) {
    return std::fabs(v.x) < 0.001 && std::fabs(v.y) < 0.001 && std::fabs(v.z) < 0.001;
}

Point3D Scaled(const Point3D& v, double s) {
    return Point3D(v.x * s, v.y * s, v.z * s);
}

// The first bond between the two atoms for which `accept` holds, or null.
template <class Accept> const Bond* BondBetween(const Atom* a, const Atom* b, Accept accept) {
    if (!a || !b) return nullptr;
    for (Bond* bond : a->GetBondList()) {
        if ((bond->GetAtom1() == b || bond->GetAtom2() == b) && accept(bond)) return bond;
    }
    return nullptr;
}

bool RealBondJoins(const Atom* a, const Atom* b) {
    return BondBetween(a, b, [](const Bond* bond) { return bond->IsRealBond(); }) != nullptr;
}

bool ShownBondJoins(const Atom* a, const Atom* b) {
    return BondBetween(a, b, [](const Bond* bond) { return bond->IsShownBond(); }) != nullptr;
}

} // namespace

void UnitVector(Point3D& out, const Point3D& p, const Point3D& q) {
    if (p.x == q.x && p.y == q.y && p.z == q.z) {
        out = Point3D(1.0, 0.0, 0.0);
        return;
    }
    out = p - q;
    const double length = out.Length();
    if (length != 0.0) out.DivideBy(length);
}

// With the normal n = (p1 - p2) x (p3 - p2), +1 means the side n points to. A p4 in the plane, or
// three points on one line (n is zero), also gives +1, so the result is never 0.
int SideOfPlane(const Point3D& p1, const Point3D& p2, const Point3D& p3, const Point3D& p4) {
    Point3D n;
    (p1 - p2).Cross(p3 - p2, n);
    return n.Dot(p2 - p4) > 0.0 ? -1 : 1;
}

double SquaredAtomDistance(const Atom* a, const Atom* b) {
    return a->GetXYZ().SquaredDistanceTo(b->GetXYZ());
}

double AtomDistance(const Atom* a, const Atom* b) {
    return a->GetXYZ().DistanceTo(b->GetXYZ());
}

double AtomAngleDegrees(const Atom* a, const Atom* b, const Atom* c) {
    return AngleBetweenVectors(a->GetXYZ() - b->GetXYZ(), c->GetXYZ() - b->GetXYZ()) * kDegreesPerRadian;
}

double DihedralAngleDegrees(const Atom* a, const Atom* b, const Atom* c, const Atom* d) {
    return DihedralAngle(a->GetXYZ(), b->GetXYZ(), c->GetXYZ(), d->GetXYZ()) * kDegreesPerRadian;
}

int IsFourthAtomAbovePlane(const Atom* a, const Atom* b, const Atom* c, const Atom* d) {
    return SideOfPlane(a->GetXYZ(), b->GetXYZ(), c->GetXYZ(), d->GetXYZ());
}

Point3D PlaceByInternalCoordinates(Point3D& out, const Point3D& A, double d, const Point3D& B, double a1,
                                   const Point3D& C, double a2, int kind) {
    Point3D result;
    const double s1 = std::sin(a1 / kDegreesPerRadian), c1 = std::cos(a1 / kDegreesPerRadian);
    double s2 = std::sin(a2 / kDegreesPerRadian), c2 = std::cos(a2 / kDegreesPerRadian);

    // With a1 near 0 or 180 degrees, C and a2 cannot matter. For A at the origin, B at (1, 0, 0),
    // d = 1.5 and a1 = 180, c1 is -1 and the result is (-1.5, 0, 0).
    if (std::fabs(s1) < 0.001) {
        // On the line A-B.
        Point3D u;
        UnitVector(u, B, A);
        if (NearZero(u))
            result = A + Point3D(d, 0.0, 0.0);
        else
            result = c1 > 0.0 ? A + Scaled(u, d) : A - Scaled(u, d);
        out = result;
        return result;
    }

    Point3D p, m, t;
    UnitVector(p, B, C);
    UnitVector(m, A, B);
    if (NearZero(p) || NearZero(m)) {
        result = A + Point3D(d, 0.0, 0.0);
        out = result;
        return result;
    }
    t = Point3D(m.z * p.y - m.y * p.z, m.x * p.z - m.z * p.x, m.y * p.x - m.x * p.y);
    if (NearZero(t)) {
        // A, B and C on one line: take a point off the line and use the dihedral formula.
        if (kind != 0) {
            const Point3D q = B + Point3D(m.y, m.z, m.x);
            a2 = DihedralAngle(result, A, B, q) * kDegreesPerRadian;
            s2 = std::sin(a2 / kDegreesPerRadian);
            c2 = std::cos(a2 / kDegreesPerRadian);
        }
        // Moving the components round by one place gives a unit vector to stand in for the
        // direction from C to B: m = (1, 0, 0) yields p = (0, 0, -1). Clearing kind then skips the
        // two-angle branch.
        p = Point3D(-m.y, -m.z, -m.x);
        p.Cross(m, t);
        kind = 0;
    }

    if (kind != 0) {
        const double between = AngleBetweenVectors(C - A, B - A) * kDegreesPerRadian;
        // Three angles around one atom add up to at most 360 degrees. With between = 120, a1 = 125
        // and a2 = 120 the sum is 365, so the second angle is taken as 115.
        if (between + a1 + a2 > 360.0) c2 = std::cos((360.0 - a1 - between) / kDegreesPerRadian);
        Point3D q;
        // From here m points from A to B, the reverse of before, and q from C to A. So r is minus
        // the cosine of the angle B-A-C, and an angle a2 with C means a product of -c2 with q.
        UnitVector(q, A, C);
        UnitVector(m, B, A);
        t = Point3D(m.z * q.y - m.y * q.z, m.x * q.z - m.z * q.x, m.y * q.x - m.x * q.y);
        const double r = m.Dot(q);
        const double S = 1.0 - r * r;
        if (S <= 0.0) {
            result = A - Scaled(m, d * c1);
        } else if (kind == 1 || kind == -1) {
            // Solves for the unit direction alpha*q + beta*m + gamma*t: alpha and beta meet the
            // two angles, and gamma makes up the unit length. With all three angles at 109.47
            // degrees, c1 = c2 = -1/3 and r = 1/3, so S = 8/9, alpha = 0.5, beta = -0.5, gamma2 =
            // 0.75 and gamma is 0.866 times kind.
            double alpha = -(c2 + r * c1) / S;
            double beta = (c1 + r * c2) / S;
            const double gamma2 = (1.0 + alpha * c2 - beta * c1) / S;
            double gamma;
            if (gamma2 >= 0.01) {
                gamma = kind * std::sqrt(gamma2);
            } else {
                // When the atoms are nearly flat, or gamma2 is negative because the angles cannot
                // be met together, a small fixed part along t is used. Rescaling to unit length
                // keeps the distance d, while the angles are met only approximately.
                Point3D direction = Scaled(q, alpha) + Scaled(m, beta) + Scaled(t, 0.01);
                const double length = direction.Length();
                alpha /= length;
                beta /= length;
                gamma = 0.01 / length;
            }
            result = A + Scaled(Scaled(q, alpha) + Scaled(m, beta) + Scaled(t, gamma), d);
        } else {
            // Here a2 is the angle to the plane normal t, not to C: gamma makes the part along the
            // unit normal c2, beta keeps the angle with B, and alpha takes the rest. With a1 = 90
            // and a2 = 60 the parts are 0 along m, 0.5 along the normal and 0.866 across.
            const double sigma = std::sqrt(S);
            const double gamma = c2 / sigma;
            // A second angle that cannot be reached with this first angle has no real solution; the
            // atom is then put in the plane (never a NaN position).
            double alpha = std::sqrt(std::max(0.0, s1 * s1 - c2 * c2)) / sigma;
            // q points away from C, so kind 2 puts the atom on the side of A-B away from C.
            if (kind != 2) alpha = -alpha;
            const double beta = c1 - alpha * r;
            result = A + Scaled(Scaled(m, beta) + Scaled(q, alpha) + Scaled(t, gamma), d);
        }
        out = result;
        return result;
    }

    const double r = m.Dot(p);
    if (1.0 - r * r > 0.0) t.DivideBy(std::sqrt(1.0 - r * r));
    Point3D u;
    t.Cross(m, u);
    // u, t and m are perpendicular unit vectors, so the bracket has length 1 and the atom lies at
    // distance d from A. With a1 = 90 and a2 = 0 only u is left.
    result = A + Scaled(Scaled(u, s1 * c2) + Scaled(t, s1 * s2) - Scaled(m, c1), d);
    out = result;
    return result;
}

void Atom::ComputeInternalCoordinates() {
    m_distance = m_angle = m_dihedral = 0.0;
    Atom* r1 = m_distanceAtom;
    Atom* r2 = m_angleAtom;
    Atom* r3 = m_dihedralAtom;
    if (!r1) return;
    m_distance = AtomDistance(r1, this);
    if (!r2) return;
    m_angle = AtomAngleDegrees(this, r1, r2);
    if (!r3) return;
    if (m_dihedralKind != 0) {
        m_dihedral = AtomAngleDegrees(this, r1, r3);
        // The kind is rewritten as +1 or -1, the form that goes with an angle to r3 when placing,
        // so a kind of 2 does not survive a measurement.
        m_dihedralKind = static_cast<std::int16_t>(IsFourthAtomAbovePlane(this, r1, r2, r3));
    } else {
        m_dihedral = DihedralAngleDegrees(this, r1, r2, r3);
    }
}

void Atom::PlaceFromInternalCoordinates() {
    Atom* r1 = m_distanceAtom;
    Atom* r2 = m_angleAtom;
    Atom* r3 = m_dihedralAtom;
    if (!r1) {
        m_position = Point3D();
        return;
    }
    const Point3D& A = r1->GetXYZ();
    if (m_distance < 0.003891) {
        m_position = A;
        return;
    }
    if (!r2 || !r3) {
        // Keep the direction from R1 to the current position.
        Point3D v = m_position - A;
        const double length = v.Length();
        if (length > 1e-10) v.DivideBy(length);
        m_position = A + Scaled(v, m_distance);
        if (!r2) return;
        // Keep the turn about the A-B axis, measured against an auxiliary point.
        const Point3D& B = r2->GetXYZ();
        // P is B plus the components of A - B moved round by one place. The turn is measured and
        // applied against the same P, so its choice cancels out. For A - B = (1.5, 0, 0) it is B +
        // (0, 0, 1.5).
        const Point3D P(B.x + (A.y - B.y), B.y + (A.z - B.z), B.z + (A.x - B.x));
        const double turn = DihedralAngle(m_position, A, B, P) * kDegreesPerRadian;
        Point3D placed;
        PlaceByInternalCoordinates(placed, A, m_distance, B, m_angle, P, turn, 0);
        m_position = placed;
        return;
    }
    Point3D placed;
    // Only the low byte of the kind counts, read as signed: a stored -1 has the low byte 0xFF and
    // comes out as -1 again.
    PlaceByInternalCoordinates(placed, A, m_distance, r2->GetXYZ(), m_angle, r3->GetXYZ(), m_dihedral,
                               static_cast<std::int8_t>(m_dihedralKind & 0xFF));
    m_position = placed;
}

void Atom::PlaceNearReferences() {
    Atom* r1 = m_distanceAtom;
    Atom* r2 = m_angleAtom;
    Atom* r3 = m_dihedralAtom;
    if (!r1) {
        m_position = Point3D();
        return;
    }
    const Point3D& A = r1->GetXYZ();
    if (!r2) {
        m_position = A + Point3D(0.0, 1.0, 0.0);
    } else if (!r3) {
        m_position = A;
        m_position.y += A.y < r2->GetXYZ().y ? -1.0 : 1.0;
    } else {
        // Repeats the step from r3 to r2 starting at r1, which puts the atom trans to r3; the
        // stored distance and angles are not read.
        m_position = A + (r2->GetXYZ() - r3->GetXYZ());
    }
}

// The parameters take r3 before r2. If one of the four is null, the stored value stays as it is.
void RecomputeThirdValue(Atom* r1, Atom* atom, Atom* r3, Atom* r2) {
    if (!r1 || !atom || !r3 || !r2) return;
    if (atom->GetDihedralKind() != 0) {
        atom->SetZMatrixDihedral(AtomAngleDegrees(atom, r1, r3));
        atom->SetDihedralKind(static_cast<std::int16_t>(IsFourthAtomAbovePlane(atom, r1, r2, r3)));
    } else {
        atom->SetZMatrixDihedral(DihedralAngleDegrees(atom, r1, r2, r3));
    }
}

void RemeasureAcrossSet(const std::vector<Atom*>& atoms, const std::set<Atom*>& moved, bool reposition,
                        const std::function<void(Atom*)>& moveToInternal) {
    auto in = [&moved](Atom* a) { return moved.count(a) != 0; };
    for (Atom* x : atoms) {
        if (!x) break;
        Atom* r1 = x->GetDistanceAtom();
        Atom* r2 = x->GetAngleAtom();
        Atom* r3 = x->GetDihedralAtom();
        if (r1) {
            // A value whose atoms all moved or all stayed is left alone, which holds as long as
            // the set moved as one rigid body.
            if (in(x) != in(r1)) x->SetZMatrixDistance(AtomDistance(x, r1));
        } else {
            x->SetZMatrixDistance(0.0);
        }
        if (r2) {
            if (r1 && (in(x) != in(r1) || in(x) != in(r2))) x->SetZMatrixAngle(AtomAngleDegrees(x, r1, r2));
        } else {
            x->SetZMatrixAngle(0.0);
        }
        if (r3) {
            // 0 means that none of the four atoms moved and 4 that all did; only a mixed count
            // needs a new value.
            const int inside = int(in(x)) + int(r1 && in(r1)) + int(r2 && in(r2)) + int(in(r3));
            if (inside != 0 && inside != 4) RecomputeThirdValue(r1, x, r3, r2);
        } else {
            x->SetZMatrixDihedral(0.0);
        }
    }
    if (!reposition) return;
    for (Atom* x : atoms) {
        if (!x) break;
        Atom* r1 = x->GetDistanceAtom();
        if (!r1 || !x->IsRectifierOrLonePair()) continue;
        Atom* r2 = x->GetAngleAtom();
        Atom* r3 = x->GetDihedralAtom();
        bool depends = false;
        // x depends on the set when a reference lies across the boundary and is held by a real
        // bond. For the third value the bond follows the kind: a dihedral runs r1-r2-r3, so r3
        // must be bonded to r2, while a second angle is measured at r1.
        if (in(x) != in(r1) && RealBondJoins(x, r1))
            depends = true;
        else if (r2 && in(x) != in(r2) && RealBondJoins(r1, r2))
            depends = true;
        else if (r3 && in(x) != in(r3))
            depends = x->GetDihedralKind() == 0 ? RealBondJoins(r2, r3) : RealBondJoins(r1, r3);
        if (depends && in(r1) && moveToInternal) moveToInternal(x);
    }
}

// --- force-field ideal values ---

int SmallRingSize(const Atom* a, const Atom* b, const Atom* c, const Atom* d) {
    if (!a || !c) return 0;
    if (d) return ShownBondJoins(d, a) ? 4 : 0;
    if (ShownBondJoins(c, a)) return 3;
    const auto& bonds = c->GetBondList();
    for (int i = bonds.Size() - 1; i >= 0; --i) {
        const Atom* p = bonds.At(i)->GetOtherAtom(c);
        // b must be passed over: being bonded to a as well, it would make an open angle look like
        // a four-membered ring.
        if (p == b || p == a || !p) continue;
        if (ShownBondJoins(p, a)) return 4;
    }
    return 0;
}

// A value the parameter files mark as not set.
constexpr double kUnsetParameter = -181.0;

// The tables answer null when they are missing or cannot be read (the failure is reported once).
const BondStretchRecord* FindBondStretchParameters(const Atom* a, const Atom* b) {
    if (!gBondStretchTable) return nullptr;
    return LookupOrReport([&] { return gBondStretchTable->FindParameters(a->typeNumber, b->typeNumber); },
                          static_cast<const BondStretchRecord*>(nullptr));
}

const AngleBendRecord* FindAngleBendParameters(const Atom* a, const Atom* b, const Atom* c) {
    // The ring size picks the table, and a missing ring table gives null without a second try in
    // the general one.
    const int ring = SmallRingSize(a, b, c);
    CqvTblAngleBend* table = ring == 3 ? gRing3AngleTable : ring == 4 ? gRing4AngleTable : gAngleBendTable;
    if (!table) return nullptr;
    return LookupOrReport([&] { return table->FindParameters(a->typeNumber, b->typeNumber, c->typeNumber); },
                          static_cast<const AngleBendRecord*>(nullptr));
}

const ElectronRecord* FindElectronegativityAdjustment(const Atom* a, const Atom* b, const Atom* c) {
    if (!gElectronTable) return nullptr;
    return LookupOrReport(
        [&] { return gElectronTable->FindParameters(a->typeNumber, b->typeNumber, c->typeNumber); },
        static_cast<const ElectronRecord*>(nullptr));
}

const ConjBondsRecord* FindConjugatedBondParameters(const Bond* bond) {
    if (!bond || !bond->GetAtom1() || !bond->GetAtom2() || !gConjBondsTable) return nullptr;
    return LookupOrReport(
        [&] {
            return gConjBondsTable->FindParameters(bond->GetAtom1()->typeNumber,
                                                   bond->GetAtom2()->typeNumber);
        },
        static_cast<const ConjBondsRecord*>(nullptr));
}

int HydrogenClassOfAngle(const Atom* a, const Atom* b, const Atom* c) {
    int n = 0;
    for (Bond* bond : b->GetBondList()) {
        if (n >= 2) break;
        if (!bond->IsRealBond()) continue;
        const Atom* p = bond->GetOtherAtom(b);
        if (p == a || p == c || !p) continue;
        if (p->IsRectificationAtom()) ++n;
    }
    const int r = b->CountRealBonds();
    const int l = b->GetTypeLigandCount();
    // The sum n + l - r is the rectification atoms found plus the ligands the type still lacks.
    // With l = r = 4, none gives 0, one gives 2 and two give 1: the result is an index into XR2,
    // XH2, XRH, not a count.
    if (n + l - r == 0) return 0;
    if (n + l == r + 1) return 2;
    return 1;
}

double ForceFieldIdealValue(const BondOrderValueFunction& bondOrderValue, const Atom* a1, const Atom* a2,
                            const Atom* a3, const Atom* a4, double fallback, std::int16_t* kindOut) {
    if (kindOut) *kindOut = 1;
    if (!a1 || !a2) return fallback;
    if (a3 && !a4) {
        const AngleBendRecord* record = FindAngleBendParameters(a1, a2, a3);
        if (!record) return fallback;
        // The record's three building angles in file order, picked by the hydrogen class; 0 and -181 both
        // mean that no angle is given.
        const double values[3] = {record->XR2, record->XH2, record->XRH};
        int k = HydrogenClassOfAngle(a1, a2, a3);
        // Without an XH2 value, classes 1 and 2 both go back to XR2: with XR2 = 109.5 and XH2 = 0,
        // class 1 gives 109.5.
        if (k == 2 || (k == 1 && IsNoBuildingAngle(values[1]))) k = !IsNoBuildingAngle(values[1]) ? 2 : 0;
        const double value = values[k];
        if (IsNoBuildingAngle(value) || value == 181.0) return fallback;
        if (kindOut) *kindOut = static_cast<std::int16_t>(record->Quality);
        return value;
    }
    if (a3) return fallback; // four atoms

    double x = fallback;
    if (const BondStretchRecord* record = FindBondStretchParameters(a1, a2)) {
        if (!IsNoBondLength(record->Length) && record->Length > 0.0) {
            x = record->Length;
            if (kindOut) *kindOut = static_cast<std::int16_t>(record->Quality);
        }
    }
    // Atoms without a bond get the length uncorrected. The corrections below apply to the caller's
    // fallback as well as to a table length, and leave kindOut alone.
    const Bond* bond = BondBetween(a1, a2, [](const Bond*) { return true; });
    if (!bond) return x;

    if (const ConjBondsRecord* conjugated = FindConjugatedBondParameters(bond))
        x = LengthAtBondOrder(x, conjugated->DLength, bondOrderValue ? bondOrderValue(bond) : 1.0,
                              bond->GetBondType() == kBondTriple);
    auto adjust = [&x, bond](const Atom* self, const Atom* partner) {
        for (Bond* other : self->GetBondList()) {
            if (other == bond || !other->IsShownBond()) continue;
            const Atom* n = other->GetOtherAtom(self);
            if (!n) continue;
            // self is the middle atom of the triple, so each further shown neighbour adds its own
            // shift to the length.
            const ElectronRecord* record = FindElectronegativityAdjustment(partner, self, n);
            if (record && record->DBondLength != kUnsetParameter) x += record->DBondLength;
        }
    };
    adjust(a1, a2);
    adjust(a2, a1);
    return x;
}

double ForceFieldIdealValue(const ConnectionTable* model, const Atom* a1, const Atom* a2, const Atom* a3,
                            const Atom* a4, double fallback, std::int16_t* kindOut) {
    BondOrderValueFunction order;
    // A null model leaves the function empty, and the conjugation step then uses a bond order of
    // 1.0.
    if (model) order = [model](const Bond* bond) { return model->GetBondOrderValue(bond); };
    return ForceFieldIdealValue(order, a1, a2, a3, a4, fallback, kindOut);
}
