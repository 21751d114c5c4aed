// Open-valence filling of the internal-coordinate builder: for each ligand an atom's type geometry still
// lacks, a new atom of the type's rectification type bonded to it and placed where the geometry puts it.
#include <algorithm>
#include <cmath>

#include "model/building/CalcSortBuilder.h"
#include "model/containers/ConnectionTable.h"
#include "model/geometry/InternalCoordinateBuilder.h"
#include "model/geometry/PointGeometry.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelObject.h"
#include "parameters/AtomTypeEntry.h"

namespace {

// Angles are in degrees. At either end three atoms no longer define a plane, so they cannot anchor
// a dihedral: 179.95 counts as straight, 179.5 does not.
bool NearlyStraight(double angle) {
    return angle < 0.1 || angle > 179.9;
}

// The atom's real neighbours sorted by index, the angle at the atom for every pair, and the widest pair.
struct LigandAngles {
    std::vector<Atom*> ligands;
    // Symmetric, with a zero diagonal, and indexed like ligands.
    std::vector<std::vector<double>> angle;
    // Stays -1, as do first and second, when there are fewer than two ligands, so the pair may be
    // used only from two ligands up.
    double largest = -1.0;
    int first = -1;
    int second = -1;

    double At(int i, int k) const { return angle[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)]; }
    Atom* L(int i) const { return ligands[static_cast<std::size_t>(i)]; }
    int Count() const { return static_cast<int>(ligands.size()); }
    // The ligand whose largest angle to the others is the smallest (the one without a trans partner).
    int LeastOpposed(double& itsLargest) const {
        // The start value of 181 lies above any angle, so the first ligand is always taken, and a
        // tie keeps the lower index. With five of six octahedral ligands, the one facing the gap
        // has a widest angle near 90 and the other four near 180, so it is the one returned. No
        // ligands gives -1.
        int best = -1;
        itsLargest = 181.0;
        for (int i = 0; i < Count(); ++i) {
            double widest = 0.0;
            for (int k = 0; k < Count(); ++k)
                if (k != i) widest = std::max(widest, At(i, k));
            if (widest < itsLargest) {
                itsLargest = widest;
                best = i;
            }
        }
        return best;
    }
};

// A snapshot: ligands added later do not appear in it. The fill routines index it by the count n
// they are given, so n has to match the number of ligands collected here.
LigandAngles CollectLigandAngles(const Atom* atom) {
    LigandAngles out;
    for (int i = 0; i < atom->GetNumBonds(); ++i) {
        const Bond* bond = atom->GetBond(i);
        Atom* other = bond->GetOtherAtom(atom);
        if (bond->IsRealBond() && other && other != atom) out.ligands.push_back(other);
    }
    // Sorting makes the choice of reference ligands follow the atom order in the model and not the
    // order of the centre's bonds.
    std::stable_sort(out.ligands.begin(), out.ligands.end(), AtomIndexLess);
    const std::size_t n = out.ligands.size();
    out.angle.assign(n, std::vector<double>(n, 0.0));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t k = i + 1; k < n; ++k) {
            const double a = AtomAngleDegrees(out.ligands[i], atom, out.ligands[k]);
            out.angle[i][k] = out.angle[k][i] = a;
            // The strict comparison keeps the earliest pair on a tie, and first is always below
            // second because k starts above i.
            if (a > out.largest) {
                out.largest = a;
                out.first = static_cast<int>(i);
                out.second = static_cast<int>(k);
            }
        }
    return out;
}

// The smallest angle at the centre between the new atom and the centre's other real neighbours.
double ClosestLigandAngle(const Atom* centre, const Atom* added) {
    // A centre without other ligands gives 180, which the placement test reads as no collision.
    double closest = 180.0;
    for (int i = 0; i < centre->GetNumBonds(); ++i) {
        const Bond* bond = centre->GetBond(i);
        const Atom* other = bond->GetOtherAtom(centre);
        if (!bond->IsRealBond() || !other || other == centre || other == added) continue;
        closest = std::min(closest, AtomAngleDegrees(added, centre, other));
    }
    return closest;
}

} // namespace

// Makes and bonds the atom but leaves its final angles and position to the caller. The callers
// here replace angles and references yet never set a distance, so the standard distance has to be
// set in this step.
ErrCode InternalCoordinateBuilder::AddRectifier(Atom* atom, Atom*& newAtom) {
    newAtom = nullptr;
    const ErrCode err =
        m_model->AddBondedAtom(atom, atom->GetRectificationType(), 0, false, 1, &newAtom, nullptr);
    if (err || !newAtom) {
        // Success without an atom is turned into an error as well, so a zero return means newAtom
        // can be used.
        ReportOperationError(0, err ? err : ErrInvalidData());
        return err ? err : ErrInvalidData();
    }
    m_model->SetAtomVisible(newAtom, m_model->IsAtomVisible(atom));
    newAtom->PlaceNearReferences();
    SetStandardDistance(newAtom, false);
    return 0;
}

namespace {

// Places the new atom from its values; when a second-angle placement lands on a present ligand, the other
// side is taken (the two mirror positions of a second-angle definition).
void PlaceAwayFromLigands(Atom* added, Atom* centre) {
    // Straight across from a reference: the two-angle placement is degenerate there, so the position is
    // taken directly.
    Atom* across = nullptr;
    // The tolerance only absorbs rounding: a value of 180 means exactly opposite. The angle is
    // tested first. The third value counts only for a non-zero kind, where it is an angle at the
    // centre and not a torsion.
    if (std::fabs(added->GetZMatrixAngle() - 180.0) < 1e-9)
        across = added->GetAngleAtom();
    else if (added->GetDihedralKind() != 0 && std::fabs(added->GetZMatrixDihedral() - 180.0) < 1e-9)
        across = added->GetDihedralAtom();
    // Both references can give a line through the centre only when the new atom's distance is
    // measured from that same centre.
    if (across && across != centre && added->GetDistanceAtom() == centre) {
        Point3D direction;
        UnitVector(direction, centre->GetXYZ(), across->GetXYZ());
        direction.SetLength(added->GetZMatrixDistance());
        added->SetXYZ(centre->GetXYZ() + direction);
        return;
    }
    added->PlaceFromInternalCoordinates();
    // Kind 0 is a torsion with a single solution, so there is no other side to try. Otherwise, 30
    // degrees or more to each present ligand counts as a free place.
    if (added->GetDihedralKind() == 0 || ClosestLigandAngle(centre, added) >= 30.0) return;
    const Point3D first = added->GetXYZ();
    added->SetDihedralKind(-added->GetDihedralKind());
    added->PlaceFromInternalCoordinates();
    // When both sides are crowded the first choice is restored, kind and position together, so
    // that the stored values still describe the coordinates. The sign a caller passes is therefore
    // a preference: a request for +1 that lands on a ligand ends as -1.
    if (ClosestLigandAngle(centre, added) < 30.0) {
        added->SetDihedralKind(-added->GetDihedralKind());
        added->SetXYZ(first);
    }
}

} // namespace

ErrCode InternalCoordinateBuilder::AddRectifierAt(Atom* atom, Atom* angleReference, Atom* thirdReference,
                                                  double angle, double third, std::int32_t kind,
                                                  Atom*& newAtom) {
    // With kind 0 the third value is a torsion; with 1 or -1 it is a second angle at the centre,
    // measured from thirdReference, and the sign picks one of two mirror positions. All references
    // and values must be set before the placement, which reads them.
    if (const ErrCode err = AddRectifier(atom, newAtom)) return err;
    newAtom->SetDistanceAtom(atom);
    newAtom->SetAngleAtom(angleReference);
    newAtom->SetDihedralAtom(thirdReference);
    newAtom->SetZMatrixAngle(angle);
    newAtom->SetZMatrixDihedral(third);
    newAtom->SetDihedralKind(kind);
    PlaceAwayFromLigands(newAtom, atom);
    return 0;
}

ErrCode InternalCoordinateBuilder::AddRectifierAtRightAngle(Atom* atom, Atom*& newAtom) {
    if (const ErrCode err = AddRectifier(atom, newAtom)) return err;
    newAtom->SetZMatrixAngle(90.0);
    // The references are those the new atom already has from AddRectifier; only the angle and the
    // dihedral are replaced here.
    const Atom* angleReference = newAtom->GetAngleAtom();
    const bool wide = angleReference && angleReference->GetTypeGeometry() > 10 &&
                      FindBondBetween(angleReference, newAtom->GetDistanceAtom());
    newAtom->SetZMatrixDihedral(wide ? 45.0 : 90.0);
    PlaceAwayFromLigands(newAtom, atom);
    return 0;
}

// Leaves the choice of position to AddBondedAtom and sets no references or distance itself, so it
// serves where no ligand geometry has to be kept.
ErrCode InternalCoordinateBuilder::AddLigandByBuildingOrder(Atom* atom, Atom*& newAtom) {
    newAtom = nullptr;
    const ErrCode err =
        m_model->AddBondedAtom(atom, atom->GetRectificationType(), 0, true, 1, &newAtom, nullptr);
    if (err || !newAtom) {
        ReportOperationError(0, err ? err : ErrInvalidData());
        return err ? err : ErrInvalidData();
    }
    HideIfParentHidden(newAtom, atom);
    return 0;
}

void InternalCoordinateBuilder::HideIfParentHidden(Atom* newAtom, Atom* atom) {
    // Works one way only: a hidden parent hides the new atom, but a visible parent never reveals a
    // hidden one.
    if (m_model->IsAtomVisible(atom) || !m_model->IsAtomVisible(newAtom)) return;
    newAtom->GetDisplayProperties().visibility = ModelDisplayProperties::kHidden;
    // The field is written directly, so the owner has to be told separately.
    newAtom->GetDisplayProperties().NotifyOwner();
}

// Finds an atom that can fix a torsion about the atom-neighbour bond. Returning the neighbour
// itself means none was found, and callers must test for that. newAtom may be null when the atom
// is not made yet.
Atom* InternalCoordinateBuilder::FindNonCollinearReference(Atom* newAtom, Atom* atom, Atom* neighbour) {
    // Its one bond leads back to the atom, so nothing lies further out.
    if (neighbour->GetNumBonds() <= 1) return neighbour;
    std::vector<Atom*> path{atom, neighbour};
    // Breadth-first outward from the neighbour; each step remembers the two atoms before it.
    struct Step {
        Atom* at;
        Atom* before;
        Atom* beforeThat;
    };
    std::vector<Step> queue{{neighbour, atom, nullptr}};
    std::vector<const Atom*> seen{newAtom, atom, neighbour};
    // The limit of 4096 steps bounds the search in a very large straight network.
    for (std::size_t q = 0; q < queue.size() && q < 4096; ++q) {
        // A copy, because push_back below may move the queue's storage.
        const Step step = queue[q];
        for (int i = 0; i < step.at->GetNumBonds(); ++i) {
            const Bond* bond = step.at->GetBond(i);
            Atom* next = bond->GetOtherAtom(step.at);
            if (!bond->IsRealBond() || !next || std::find(seen.begin(), seen.end(), next) != seen.end())
                continue;
            seen.push_back(next);
            // Only atoms that continue straight on are queued, so the first bend leaves the
            // starting line. For a chain M-C-N-C-H searched from M, with N and the second C
            // straight on, both are passed over and the H, at about 109 degrees, is returned.
            if (!NearlyStraight(AtomAngleDegrees(step.before, step.at, next))) return next;
            queue.push_back({next, step.at, step.before});
        }
    }
    return neighbour;
}

namespace {

// The routines by geometry; `b` is the builder and `c` the centre.
class Filler {
public:
    // Failure is sticky: once a step sets failed, At, RightAngle, Opposite and RightOf return null
    // without touching their arguments. A routine can thus pass on a null atom from a failed step,
    // but must check failed before it reads that atom itself.
    Filler(InternalCoordinateBuilder& builder, Atom* centre) : b(builder), c(centre) {}

    // Does not look at failed first, unlike the other steps.
    Atom* Free() {
        Atom* added = nullptr;
        if (b.AddLigandByBuildingOrder(c, added)) failed = true;
        return added;
    }
    Atom* At(Atom* angleReference, Atom* thirdReference, double angle, double third, std::int32_t kind) {
        if (failed) return nullptr;
        Atom* added = nullptr;
        if (b.AddRectifierAt(c, angleReference, thirdReference, angle, third, kind, added)) failed = true;
        return added;
    }
    Atom* RightAngle() {
        if (failed) return nullptr;
        Atom* added = nullptr;
        if (b.AddRectifierAtRightAngle(c, added)) failed = true;
        return added;
    }
    // Straight opposite `l1`.
    Atom* Opposite(Atom* l1) {
        if (failed) return nullptr;
        // The new atom does not exist yet, hence the null. A result equal to l1 means no bend was
        // found, and another ligand of the centre is tried next.
        Atom* third = b.FindNonCollinearReference(nullptr, c, l1);
        if (third == l1) third = nullptr;
        for (int i = 0; !third && i < c->GetNumBonds(); ++i) {
            Atom* other = c->GetNeighbour(i);
            if (other && other != l1 && other != c) third = other;
        }
        // With l1 as the only neighbour it serves as third reference too. This works because an
        // angle of 180 is placed along the line from l1, without the third reference.
        return At(l1, third ? third : l1, 180.0, 0.0, 0);
    }
    // At 90 degrees from `l1`, with a third reference found outward from `l1`. When every atom around
    // lies on one line, any direction at right angles does: the new atom is put there and measured.
    Atom* RightOf(Atom* l1, Atom* fallback) {
        if (failed) return nullptr;
        Atom* found = b.FindNonCollinearReference(nullptr, c, l1);
        // Torsion 0 turns the new atom to the same side of the bond as the atom found.
        if (found != l1 && found != c) return At(l1, found, 90.0, 0.0, 0);
        // A fallback opposite l1 is on the same line and gives no direction, so it is refused
        // here; the square-planar routine passes just such a ligand.
        if (fallback && !AreAtomsNearlyCollinear(l1, c, fallback)) return At(l1, fallback, 90.0, 90.0, 1);
        Atom* added = nullptr;
        if (b.AddRectifier(c, added)) {
            failed = true;
            return nullptr;
        }
        Point3D axis;
        UnitVector(axis, l1->GetXYZ(), c->GetXYZ());
        // The helper must not be parallel to the axis, or the cross product would vanish. An axis
        // of (1, 0, 0) takes the y direction, one of (0, 0, 1) takes x.
        const Point3D helper = std::fabs(axis.x) < 0.9 ? Point3D(1.0, 0.0, 0.0) : Point3D(0.0, 1.0, 0.0);
        Point3D perpendicular;
        axis.Cross(helper, perpendicular);
        // A unit length stands in when no positive distance is set, so the new atom never falls on
        // the centre.
        perpendicular.SetLength(added->GetZMatrixDistance() > 0.0 ? added->GetZMatrixDistance() : 1.0);
        added->SetXYZ(c->GetXYZ() + perpendicular);
        added->SetDistanceAtom(c);
        added->SetAngleAtom(l1);
        // A third reference equal to one of the other three atoms defines no dihedral, so it is
        // dropped before the values are measured.
        if (added->GetDihedralAtom() == added || added->GetDihedralAtom() == c ||
            added->GetDihedralAtom() == l1)
            added->SetDihedralAtom(nullptr);
        // The reverse of the other steps: here the position comes first and the internal values
        // are derived from it.
        added->ComputeInternalCoordinates();
        return added;
    }

    InternalCoordinateBuilder& b;
    Atom* c;
    bool failed = false;
};

void FillTrigonalPlanar(Filler& f, int n) {
    LigandAngles present = CollectLigandAngles(f.c);
    Atom* l1 = n >= 1 ? present.L(0) : f.Free();
    Atom* l2 = n >= 2 ? present.L(1) : f.Free();
    // The angle below reads both ligands before At could stop on a failure, so the check has to
    // come here.
    if (f.failed || !l1 || !l2) return;
    const double theta = AtomAngleDegrees(l1, f.c, l2);
    // The new atom lies on the outer bisector, in the plane: a present angle of 120 gives 120 to
    // each ligand, one of 100 gives 130, and the three always add up to 360.
    f.At(l1, l2, 180.0 - theta / 2.0, 180.0 - theta / 2.0, 1);
}

void FillSquarePlanar(Filler& f, int n) {
    LigandAngles present = CollectLigandAngles(f.c);
    if (n <= 1) {
        Atom* l1 = n == 1 ? present.L(0) : f.Free();
        if (f.failed) return;
        Atom* l2 = f.Opposite(l1);
        Atom* l3 = f.RightOf(l1, l2);
        // The second angle of 180 puts this atom straight across from l3, completing two trans
        // pairs.
        f.At(l1, l3, 90.0, 180.0, 1);
        return;
    }
    if (n == 2) {
        Atom* l1 = present.L(0);
        Atom* l2 = present.L(1);
        const double theta = present.At(0, 1);
        // 135 lies halfway between the ideal cis angle of 90 and the trans angle of 180.
        if (theta <= 135.0) {
            Atom* l3 = f.At(l1, l2, 180.0, 90.0, 1);
            f.At(l1, l3, 180.0 - theta, 90.0, 1);
            return;
        }
        Atom* l3 = nullptr;
        // A bent pair fixes the plane by itself: 170 degrees puts l3 at 95 from each ligand, on
        // the open side. A straight pair whose ligands carry further atoms takes its direction
        // from those atoms instead.
        if (!NearlyStraight(theta) || (l1->GetNumBonds() == 1 && l2->GetNumBonds() == 1))
            l3 = f.At(l1, l2, 180.0 - theta / 2.0, 180.0 - theta / 2.0, 1);
        else
            l3 = f.RightOf(l1, l2);
        f.At(l1, l3, theta / 2.0, 180.0, 1);
        return;
    }
    // The widest pair counts as trans, so the gap is opposite the remaining ligand. The search for
    // that ligand ends at index 2 at the latest.
    const int a = present.first;
    const int bIndex = present.second;
    int cIndex = 0;
    while (cIndex == a || cIndex == bIndex)
        ++cIndex;
    f.At(present.L(a), present.L(cIndex), 90.0, 180.0, 1);
}

void FillOctahedral(Filler& f, int n) {
    LigandAngles present = CollectLigandAngles(f.c);
    if (n <= 1) {
        Atom* l1 = n == 1 ? present.L(0) : f.Free();
        if (f.failed) return;
        Atom* l2 = f.RightAngle();
        if (f.failed) return;
        // With l1 on +z and l2 on +x, this atom and the next take the two y directions.
        Atom* l3 = f.At(l1, l2, 90.0, 90.0, 1);
        f.At(l1, l2, 90.0, 90.0, -1);
        // Right angles to l1 and l3 leave only +x and -x. One of them holds l2, so the collision
        // test in PlaceAwayFromLigands settles on the other; the last atom finds -z in the same
        // way.
        Atom* l5 = f.At(l1, l3, 90.0, 90.0, 1);
        (void)l5;
        f.At(l2, l3, 90.0, 90.0, -1);
        return;
    }
    if (n == 2) {
        Atom* l1 = present.L(0);
        Atom* l2 = present.L(1);
        if (present.At(0, 1) <= 135.0) {
            // Cis pair, say on +x and +y: the first two atoms go to both z directions, and the
            // next two avoid l2 and l1 and end on -y and -x.
            Atom* l3 = f.At(l1, l2, 90.0, 90.0, 1);
            f.At(l1, l2, 90.0, 90.0, -1);
            f.At(l1, l3, 90.0, 90.0, 1);
            f.At(l2, l3, 90.0, 90.0, -1);
        } else {
            Atom* l3 = f.At(l1, l2, 90.0, 90.0, 1);
            Atom* l4 = f.At(l1, l3, 90.0, 90.0, 1);
            f.At(l1, l3, 90.0, 90.0, -1);
            f.At(l1, l4, 90.0, 90.0, 1);
        }
        return;
    }
    if (n == 3) {
        // Above 135 two of the three are trans. The third then gets a ligand opposite it and one
        // on each side of the plane.
        if (present.largest > 135.0) {
            Atom* a = present.L(present.first);
            int cIndex = 0;
            while (cIndex == present.first || cIndex == present.second)
                ++cIndex;
            Atom* cl = present.L(cIndex);
            f.At(a, cl, 90.0, 90.0, 1);
            f.At(a, cl, 90.0, 90.0, -1);
            f.At(a, cl, 90.0, 180.0, 1);
        } else {
            Atom* l1 = present.L(0);
            Atom* l2 = present.L(1);
            Atom* l3 = present.L(2);
            // No trans pair, so each new atom goes opposite one present ligand: l1 through the
            // angle of 180, l2 and l3 through the second angle of 180.
            f.At(l1, l2, 180.0, 90.0, 1);
            f.At(l1, l2, 90.0, 180.0, 1);
            f.At(l1, l3, 90.0, 180.0, 1);
        }
        return;
    }
    if (n == 4) {
        // The widest pair comes first, so entries 2 and 3 are the ligands that decide between a
        // square and two neighbouring gaps.
        std::vector<int> order{present.first, present.second};
        for (int i = 0; i < 4; ++i)
            if (i != present.first && i != present.second) order.push_back(i);
        Atom* a = present.L(order[0]);
        Atom* cl = present.L(order[2]);
        Atom* d = present.L(order[3]);
        if (present.At(order[2], order[3]) > 135.0) {
            f.At(a, cl, 90.0, 90.0, 1);
            f.At(a, cl, 90.0, 90.0, -1);
        } else {
            f.At(a, cl, 90.0, 180.0, 1);
            // One gap is opposite cl, filled above; this one is opposite d, so the sign is chosen
            // for the side of the plane where d is not.
            f.At(a, cl, 90.0, 90.0, IsFourthAtomAbovePlane(d, f.c, a, cl) == -1 ? 1 : -1);
        }
        return;
    }
    double widest = 0.0;
    const int lone = present.LeastOpposed(widest);
    // Ligand 0 is itself the one without a partner, so it cannot be paired with itself as second
    // reference; the new atom goes straight across from it by the first angle.
    if (lone <= 0) {
        f.At(present.L(0), present.L(1), 180.0, 90.0, 1);
        return;
    }
    Atom* first = present.L(0);
    f.At(first, present.L(lone), 180.0 - present.At(lone, 0), 180.0, 1);
}

void FillTrigonalBipyramidal(Filler& f, int n) {
    LigandAngles present = CollectLigandAngles(f.c);
    // Takes l1 and l2 as the axis: one equatorial atom at right angles, then two more at 120
    // degrees from it, one on each side.
    auto axialPair = [&](Atom* l1, Atom* l2) {
        Atom* l3 = f.RightOf(l1, l2);
        f.At(l1, l3, 90.0, 120.0, 1);
        f.At(l1, l3, 90.0, 120.0, -1);
    };
    if (n <= 1) {
        Atom* l1 = n == 1 ? present.L(0) : f.Free();
        if (f.failed) return;
        Atom* l2 = f.Opposite(l1);
        if (f.failed) return;
        axialPair(l1, l2);
        return;
    }
    if (n == 2) {
        Atom* l1 = present.L(0);
        Atom* l2 = present.L(1);
        const double theta = present.At(0, 1);
        // The limits lie midway between the ideal angles: 150 between 180 and 120 (both axial),
        // 105 between 120 and 90. A pair between the limits is equatorial, and a narrower one is
        // taken as l1 axial and l2 equatorial.
        if (theta > 150.0) {
            axialPair(l1, l2);
        } else if (theta > 105.0) {
            Atom* axial = f.At(l1, l2, 90.0, 90.0, 1);
            f.At(l1, axial, 90.0, 180.0, 1);
            f.At(l1, l2, 120.0, 120.0, 1);
        } else {
            f.At(l1, l2, 180.0, 90.0, 1);
            f.At(l1, l2, 90.0, 120.0, 1);
            f.At(l1, l2, 90.0, 120.0, -1);
        }
        return;
    }
    if (n == 3) {
        if (present.largest > 150.0) {
            int cIndex = 0;
            while (cIndex == present.first || cIndex == present.second)
                ++cIndex;
            Atom* first = present.L(present.first);
            Atom* cl = present.L(cIndex);
            f.At(first, cl, 90.0, 120.0, 1);
            f.At(first, cl, 90.0, 120.0, -1);
        } else {
            int outside = 0;
            while (outside == present.first || outside == present.second)
                ++outside;
            // The widest pair is taken as equatorial and the remaining ligand as axial, so the
            // gaps are opposite that one and at 120 degrees from both of the pair.
            Atom* p1 = present.L(present.first);
            Atom* p2 = present.L(present.second);
            f.At(present.L(outside), p1, 180.0, 90.0, 1);
            f.At(p1, p2, 120.0, 120.0, 1);
        }
        return;
    }
    // Four ligands from here on. With both axial places filled, the last one is equatorial, at 120
    // degrees from the other two.
    if (present.largest > 150.0) {
        std::vector<int> rest;
        for (int i = 0; i < 4; ++i)
            if (i != present.first && i != present.second) rest.push_back(i);
        f.At(present.L(rest[0]), present.L(rest[1]), 120.0, 120.0, 1);
        return;
    }
    double widest = 0.0;
    // Without a trans pair the gap is axial: three equatorial ligands see each other at 120, while
    // the axial one sees at most about 90 and is picked.
    const int lone = present.LeastOpposed(widest);
    if (lone <= 0)
        f.At(present.L(0), present.L(1), 180.0, 90.0, 1);
    else
        f.At(present.L(0), present.L(lone), 180.0 - present.At(lone, 0), 180.0, 1);
}

void FillSquarePyramidal(Filler& f, int n) {
    LigandAngles present = CollectLigandAngles(f.c);
    if (n <= 1) {
        Atom* l1 = n == 1 ? present.L(0) : f.Free();
        if (f.failed) return;
        // l1 acts as the apex and l2 as the first base atom; the other three follow at both sides
        // of l2 and opposite it.
        Atom* l2 = f.RightOf(l1, nullptr);
        if (f.failed) return;
        f.At(l1, l2, 90.0, 90.0, 1);
        f.At(l1, l2, 90.0, 90.0, -1);
        f.At(l1, l2, 90.0, 180.0, 1);
        return;
    }
    if (n == 2) {
        Atom* l1 = present.L(0);
        Atom* l2 = present.L(1);
        if (present.At(0, 1) > 135.0) {
            Atom* apex = f.At(l1, l2, 90.0, 90.0, 1);
            f.At(apex, l1, 90.0, 90.0, 1);
            f.At(apex, l1, 90.0, 90.0, -1);
        } else {
            // A cis pair is read as l1 at the apex and l2 in the base.
            f.At(l1, l2, 90.0, 180.0, 1);
            f.At(l1, l2, 90.0, 90.0, 1);
            f.At(l1, l2, 90.0, 90.0, -1);
        }
        return;
    }
    if (n == 3) {
        int third = 0;
        while (third == present.first || third == present.second)
            ++third;
        Atom* p1 = present.L(present.first);
        Atom* p2 = present.L(present.second);
        Atom* t = present.L(third);
        if (present.largest > 135.0) {
            f.At(t, p1, 90.0, 90.0, 1);
            f.At(t, p1, 90.0, 90.0, -1);
        } else {
            // After the swap p1 is whichever of the pair lies closer to t. The new atoms go
            // opposite p2 and then on the side of the plane away from t.
            if (present.At(present.second, third) < present.At(present.first, third)) std::swap(p1, p2);
            f.At(p1, p2, 90.0, 180.0, 1);
            f.At(p1, p2, 90.0, 90.0, IsFourthAtomAbovePlane(t, f.c, p1, p2) == -1 ? 1 : -1);
        }
        return;
    }
    double widest = 0.0;
    const int lone = present.LeastOpposed(widest);
    // When even the least opposed ligand has a partner beyond 135, all four form the base and the
    // apex is missing. It needs two base ligands that are not trans to each other, hence the
    // search for the one nearest to ligand 0.
    if (widest > 135.0) {
        int nearest = 1;
        for (int i = 2; i < 4; ++i)
            if (present.At(0, i) < present.At(0, nearest)) nearest = i;
        f.At(present.L(0), present.L(nearest), 90.0, 90.0, 1);
    } else if (lone <= 0) {
        f.At(present.L(0), present.L(1), 180.0, 90.0, 1);
    } else {
        f.At(present.L(0), present.L(lone), 90.0, 180.0, 1);
    }
}

void FillSevenLigands(Filler& f, int n) {
    if (n <= 1) {
        LigandAngles present = CollectLigandAngles(f.c);
        Atom* l1 = n == 1 ? present.L(0) : f.Free();
        if (f.failed) return;
        Atom* l2 = f.RightAngle();
        f.At(l1, l2, 120.0, 128.0, 1);
        f.At(l1, l2, 120.0, 52.0, -1);
    } else if (n <= 5) {
        // Two to five ligands are completed to six as an octahedron and the seventh is added below
        // without a fixed direction. With six present only that last step runs.
        FillOctahedral(f, n);
    }
    if (!f.failed && f.c->CountRealBonds() <= 6) f.Free();
}

} // namespace

// Picks a routine by the type's geometry, hands it the present ligand count and lets it add the
// missing atoms through Filler. Returns 1 when a step failed, and atoms added before that stay.
// Zero also covers an atom with nothing to fill: no type, no rectification type, geometry 0 or
// enough ligands.
std::uint8_t InternalCoordinateBuilder::FillOpenValences(Atom*& atom) {
    if (!atom || !m_model) return 0;
    const std::int32_t index = atom->GetIndex();
    const AtomTypeEntry* type = atom->GetAtomType();
    if (!type || !type->RectificationType || type->Geometry == 0) return 0;
    const int ligands = type->GetNumLigands();
    int n = atom->CountRealBonds();
    if (n >= ligands) return 0;
    // A second stop for the generic loop beside the ligand count. With 10 atoms, 9 bonds and 2 of
    // 6 ligands present it is 14.
    const std::int32_t target = std::max(m_model->GetNumAtoms(), m_model->GetNumBonds()) + ligands - n;

    Filler filler(*this, atom);
    bool generic = true;
    switch (type->Geometry) {
    case kGeometryTrigonalPlanar:
        FillTrigonalPlanar(filler, n);
        generic = false;
        break;
    case kGeometrySquarePlanar:
        FillSquarePlanar(filler, n);
        generic = false;
        break;
    case kGeometryTrigonalBipyramidal:
        FillTrigonalBipyramidal(filler, n);
        generic = false;
        break;
    case kGeometrySquarePyramidal:
    case kGeometryFiveLigands:
        FillSquarePyramidal(filler, n);
        generic = false;
        break;
    case kGeometryOctahedral:
    case kGeometrySixLigands:
        FillOctahedral(filler, n);
        generic = false;
        break;
    case 13:
        FillSevenLigands(filler, n);
        generic = false;
        break;
    case 14:
    case 15:
    case kGeometryTenLigands:
        // Only the first six places follow a geometry; generic stays true, so the loop below adds
        // the rest by building order.
        if (n < 6) FillOctahedral(filler, n);
        break;
    default:
        break;
    }
    if (generic && !filler.failed) {
        // Counted again because the octahedral routine may have added ligands since n was read.
        n = atom->CountRealBonds();
        while (n < ligands && m_model->GetNumAtoms() < target) {
            Atom* added = nullptr;
            if (AddLigandByBuildingOrder(atom, added)) {
                filler.failed = true;
                break;
            }
            ++n;
        }
    }
    // The pointer is fetched again by the index noted before the additions, so the caller goes on
    // with the atom the model now holds there.
    if (index >= 0 && index < m_model->GetNumAtoms()) atom = m_model->GetAtom(index);
    return filler.failed ? 1 : 0;
}

ErrCode InternalCoordinateBuilder::FillAllOpenValences(bool allAtoms) {
    if (!m_model || !m_options.autoRectify) return 0;
    auto qualifies = [](const Atom* atom) {
        const AtomTypeEntry* type = atom->GetAtomType();
        return type && type->RectificationType && type->Geometry != 0 && atom->IsRealAtom();
    };
    if (allAtoms) {
        // Counting down from the starting number means that atoms added behind the current ones
        // during the loop are not visited and filled in turn.
        for (std::int32_t i = m_model->GetNumAtoms() - 1; i >= 0; --i) {
            Atom* atom = m_model->GetAtom(i);
            // The result is dropped on purpose of the loop's scope: a failure at one atom does not
            // keep the others from being filled, and the function still returns 0.
            if (qualifies(atom)) FillOpenValences(atom);
        }
        return 0;
    }
    IsAtomObjectF marked;
    BondIsAtomToAtomBondF joined;
    // Sets the work marks that the loop below filters by, so it has to run first.
    m_model->MarkConnectedAtoms(marked, joined);
    bool perceive = false;
    for (std::int32_t i = m_model->GetNumAtoms() - 1; i >= 0; --i) {
        Atom* atom = m_model->GetAtom(i);
        if (!atom->workMark || !qualifies(atom)) continue;
        FillOpenValences(atom);
        // Read after the filling, through the pointer that FillOpenValences may have renewed.
        if (atom->typePiWeight > 0) perceive = true;
    }
    // Requested once after the loop, and only on this path; the run over all atoms leaves the flag
    // as it was.
    if (perceive) m_model->m_perceptionNeeded = true;
    return 0;
}
