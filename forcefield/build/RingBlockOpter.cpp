#include "forcefield/build/RingBlockOpter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "forcefield/build/MinRingClosure.h"
#include "forcefield/build/RingPlane.h"
#include "forcefield/build/vrtZMatrix.h"
#include "forcefield/convert/ConverterAtom.h"
#include "forcefield/convert/Vrt2DStructureConverter.h"

namespace {
// Atoms of a block closer than this (A), neither bonded nor sharing a neighbour, lie on each other.
constexpr double kOverlap = 1.0;
// Atoms of a closed block closer than this (A), neither bonded nor sharing a neighbour, crowd each other
// (or the hydrogens they get): a ring laid over another.
constexpr double kCrowded = 2.0;
// The turn (degrees) given to a winding flat system's dihedrals to start its closure out of the plane.
constexpr double kWindingTurn = 15.0;
// The side search: rounds of turning one more side, closures run at most, and the least drop of the worst
// bond's share that counts as a better closure.
constexpr int kMostSideRounds = 3;
constexpr int kMostSideRuns = 40;
// The work the side search may do, in atoms placed from internal coordinates (about a second's worth); a
// block whose first closure took more than a quarter of it (a large ring) is not searched.
constexpr std::size_t kSideSearchPlacements = 2500000;
constexpr double kWorstGain = 1e-3;
// A bond whose length is off by more than this share (half again) is one no closure of a possible
// configuration leaves: only then may a side at a stereo centre go back to the z-matrix's.
constexpr double kImpossibleOpen = 0.5;
// A block whose closure leaves a bond off by more than this share is far open (0.3 A for a C-C bond).
constexpr double kFarOpen = 0.2;
// A block whose closure leaves a bond off by more than this share has it reported by the quality check.
constexpr double kReportedOpen = 0.1;
// Atoms of a block closer than this (A), neither bonded nor sharing a neighbour, lie across each other at
// a bond's distance: the substituents they get then lie on atoms.
constexpr double kLyingAcross = 1.6;
// Rounds of the relaxation in space, each pushing apart the pairs the one before brought together.
constexpr int kMostSpaceRounds = 3;
// The weight of a flat ring's plane in the relaxation in space, per A^2 of its atoms' squared heights over
// their least-squares plane, beside a bond's spring of weight 1.
constexpr double kFlatRingPlaneWeight = 30.0;
// The largest share by which a bond of a drawing taken for a block may be off the tables' length (about
// 0.2 A for a C-C bond, within what a force field relaxes).
constexpr double kLargestDrawnShare = 0.15;
// The relaxation of a drawing taken for a block: its steps, and the weight of an angle's spring beside a
// bond's.
constexpr int kDrawnRelaxSteps = 2000;
constexpr double kDrawnAngleWeight = 0.3;

// A spring between two of a block's atoms (by list place): a bond at its tables' length, an angle at its
// ideal value as the distance of its two ends, or, pushing only, a pair held at least `length` apart.
struct Spring {
    std::size_t i, k;
    double length, weight;
    bool bond = false;
    bool pushing = false;
};

// The springs across the bond b-c that keep each neighbour a of b and d of c cis or trans as they stand.
void AddTorsionSprings(vrtZMatrix& tables, std::map<const vrtAtom*, std::size_t>& place, vrtAtom* b,
                       vrtAtom* c, std::vector<Spring>& springs) {
    constexpr double kRadians = 3.14159265358979323846 / 180.0;
    const double bc = tables.BondLengthFromTables(b, c);
    for (const vrtBond* ab : b->bonds) {
        vrtAtom* a = ab->Other(b);
        if (a == c) continue;
        for (const vrtBond* cd : c->bonds) {
            vrtAtom* d = cd->Other(c);
            if (d == b || d == a) continue;
            const double la = tables.BondLengthFromTables(a, b), ld = tables.BondLengthFromTables(c, d);
            const double ta = tables.BondAngle(a, b, c, false), td = tables.BondAngle(b, c, d, false);
            if (la == kZMatrixUnset || ld == kZMatrixUnset || ta == kZMatrixUnset || td == kZMatrixUnset)
                continue;
            // b at the origin, c along x, a and d in the xy plane: d on a's side when cis.
            const double torsion = DihedralAngle(a->GetXYZ(), b->GetXYZ(), c->GetXYZ(), d->GetXYZ());
            const double side = std::fabs(torsion) < 0.5 * 3.14159265358979323846 ? 1.0 : -1.0;
            const Point3D pa(la * std::cos(ta * kRadians), la * std::sin(ta * kRadians), 0.0);
            const Point3D pd(bc - ld * std::cos(td * kRadians), side * ld * std::sin(td * kRadians), 0.0);
            springs.push_back({place[a], place[d], pa.DistanceTo(pd), kDrawnAngleWeight});
        }
    }
}

// The springs of every bond and every angle of the block; false when a bond has no length in the tables.
// With `torsions`, also one across every bond that does not turn (a double or delocalised bond) between
// the neighbours of its ends, at the distance the ideal lengths and angles give them cis or trans, as
// they now stand.
bool CollectSprings(RingBlockOpter& block, std::vector<Spring>& springs, bool torsions = false) {
    const std::vector<vrtAtom*>& atoms = block.atoms;
    std::map<const vrtAtom*, std::size_t> place;
    for (std::size_t i = 0; i < atoms.size(); ++i)
        place.emplace(atoms[i], i);
    vrtZMatrix tables(&block);
    for (std::size_t v = 0; v < atoms.size(); ++v) {
        vrtAtom* centre = atoms[v];
        for (std::size_t j = 0; j < centre->bonds.size(); ++j) {
            vrtAtom* first = centre->bonds[j]->Other(centre);
            const double l1 = tables.BondLengthFromTables(centre, first);
            if (l1 == kZMatrixUnset || !(l1 > 0.0)) return false;
            const std::size_t f = place[first];
            if (f > v) springs.push_back({v, f, l1, 1.0, true});
            for (std::size_t k = 0; k < j; ++k) {
                vrtAtom* second = centre->bonds[k]->Other(centre);
                const double l2 = tables.BondLengthFromTables(centre, second);
                double angle = tables.BondAngle(first, centre, second, false);
                if (l2 == kZMatrixUnset || !(l2 > 0.0) || angle == kZMatrixUnset) continue;
                // In a small ring no angle is wider than the regular polygon's.
                int size = 0;
                if (block.FindRingPath({first, centre, second}, 6, &size) && size >= 3)
                    angle = std::min(angle, 180.0 * (size - 2) / size);
                const double cosine = std::cos(angle * 3.14159265358979323846 / 180.0);
                springs.push_back({f, place[second], std::sqrt(l1 * l1 + l2 * l2 - 2.0 * l1 * l2 * cosine),
                                   kDrawnAngleWeight});
            }
            if (torsions && f > v && !centre->bonds[j]->IsTrueSingle())
                AddTorsionSprings(tables, place, centre, first, springs);
        }
    }
    return true;
}

// A centre held to one hand: the triple product (first - centre) . ((second - centre) x (third - centre))
// kept at least kLeastHandedness on the side of `sign`.
struct Handedness {
    std::size_t centre, first, second, third;
    double sign;
};
constexpr double kLeastHandedness = 1.0; // A^3, about a third of a tetrahedral carbon's

// Relaxes the positions against the springs (and the hands, and the atoms of each of `planes` pulled onto
// their least-squares plane) by steepest descent with an adaptive step. Springs hold a flat ring's shape
// only to second order: a ring bent by tens of degrees changes its atoms' distances by hundredths of an
// Angstrom, so a ring is held flat by its plane alone.
void RelaxSprings(Vrt2DStructureConverter* converter, const std::vector<Spring>& springs,
                  std::vector<Point3D>& p, const std::vector<Handedness>& hands = {},
                  const std::vector<std::vector<std::size_t>>& planes = {}) {
    std::vector<Point3D> gradient(p.size()), trial(p.size());
    const auto energy = [&](const std::vector<Point3D>& at, std::vector<Point3D>* g) {
        double e = 0.0;
        if (g) std::fill(g->begin(), g->end(), Point3D());
        for (const Spring& spring : springs) {
            Point3D along = at[spring.i] - at[spring.k];
            const double d = along.Length();
            const double stretch = d - spring.length;
            if (spring.pushing && stretch >= 0.0) continue;
            e += spring.weight * stretch * stretch;
            if (!g || !(d > 1e-9)) continue;
            along *= 2.0 * spring.weight * stretch / d;
            (*g)[spring.i] += along;
            (*g)[spring.k] = (*g)[spring.k] - along;
        }
        std::vector<Point3D> points, slopes;
        for (const std::vector<std::size_t>& plane : planes) {
            points.clear();
            for (std::size_t i : plane)
                points.push_back(at[i]);
            e += kFlatRingPlaneWeight * PlaneResidualSlopes(points, kFlatRingPlaneWeight, slopes);
            if (!g) continue;
            for (std::size_t k = 0; k < plane.size(); ++k)
                (*g)[plane[k]] += slopes[k];
        }
        for (const Handedness& hand : hands) {
            const Point3D a = at[hand.first] - at[hand.centre], b = at[hand.second] - at[hand.centre],
                          c = at[hand.third] - at[hand.centre];
            Point3D bc, ca, ab;
            b.Cross(c, bc);
            c.Cross(a, ca);
            a.Cross(b, ab);
            const double short_ = kLeastHandedness - hand.sign * a.Dot(bc);
            if (!(short_ > 0.0)) continue;
            e += short_ * short_;
            if (!g) continue;
            const double rate = -2.0 * short_ * hand.sign;
            Point3D all = bc + ca + ab;
            bc *= rate;
            ca *= rate;
            ab *= rate;
            all *= rate;
            (*g)[hand.first] += bc;
            (*g)[hand.second] += ca;
            (*g)[hand.third] += ab;
            (*g)[hand.centre] = (*g)[hand.centre] - all;
        }
        return e;
    };
    double e = energy(p, &gradient), step = 0.01;
    for (int iteration = 0; iteration < kDrawnRelaxSteps && e > 1e-10; ++iteration) {
        if (converter && iteration % 100 == 0) converter->Checkpoint("ring closure");
        double fastest = 0.0;
        for (const Point3D& g : gradient)
            fastest = std::max(fastest, g.Length());
        if (!(fastest > 1e-8)) break;
        const double scaleStep = std::min(step, 0.05 / fastest); // no atom moves more than 0.05 A a step
        for (std::size_t i = 0; i < p.size(); ++i) {
            trial[i] = gradient[i];
            trial[i] *= -scaleStep;
            trial[i] += p[i];
        }
        const double next = energy(trial, nullptr);
        if (next < e) {
            p.swap(trial);
            e = energy(p, &gradient);
            step *= 1.2;
        } else {
            step *= 0.5;
        }
    }
}
} // namespace

RingBlockOpter::RingBlockOpter(Vrt2DStructureConverter* owner, int block)
    : converter(owner), blockIndex(block) {
    if (!converter || block < 0 || block >= static_cast<int>(converter->blocks.size())) return;
    const auto& sources = converter->blocks[static_cast<std::size_t>(block)].atoms;
    for (vrtAtom* source : sources) {
        auto* copy = new vrtAtom(*source);
        copy->bonds.clear();
        atoms.push_back(copy);
        sourceToCopy.emplace(source, copy);
    }
    // Each bond inside the block is met from both ends: every copy gets its own copy of each of its bonds.
    for (vrtAtom* source : sources) {
        vrtAtom* copy = sourceToCopy[source];
        for (vrtBond* bond : source->bonds) {
            vrtAtom* other = bond->Other(source);
            if (!other || other->block != block) continue;
            auto* bondCopy = new vrtBond(copy, sourceToCopy[other], bond->coreBond);
            bondCopy->order = bond->CoreOrder();
            // The copy keeps the perception's delocalised mark: the ring rules tell an aromatic ring's
            // written single bonds from true ones by it.
            bondCopy->delocalized = bond->delocalized;
            bonds.push_back(bondCopy);
            copy->AddBond(bondCopy);
            ++bondCount;
        }
    }
    bondCount /= 2;
}

RingBlockOpter::~RingBlockOpter() {
    for (vrtAtom* atom : atoms)
        delete atom;
    for (vrtBond* bond : bonds)
        delete bond;
    atoms.clear();
    bonds.clear();
    sourceToCopy.clear();
}

void RingBlockOpter::Run() {
    // The drawing, kept by atom: the ordering moves the atoms in the list.
    std::vector<std::pair<vrtAtom*, Point3D>> drawn;
    for (vrtAtom* atom : atoms)
        drawn.emplace_back(atom, atom->GetXYZ());
    // A structure without coordinates: the atoms are spread along x first, so that the z-matrix measures
    // no zero lengths.
    if (atoms.size() >= 3) {
        const Point3D first = atoms[0]->GetXYZ();
        const Point3D second = atoms[1]->GetXYZ();
        const Point3D third = atoms[2]->GetXYZ();
        const bool same = first.x == second.x && first.y == second.y && first.z == second.z &&
                          second.x == third.x && second.y == third.y && second.z == third.z;
        if (same) {
            const double x0 = first.x;
            for (std::size_t i = 1; i < atoms.size(); ++i) {
                const Point3D p = atoms[i]->GetXYZ();
                atoms[i]->SetXYZ(p.x + static_cast<double>(i) + x0, p.y, p.z);
            }
            const Point3D p = atoms[1]->GetXYZ();
            atoms[0]->SetXYZ(p.x, p.y + 1.0, p.z);
            drawn.clear();
            undrawn = true;
        }
    }
    BuildZMatrix();
    const std::vector<ZMatrixEntry> unturned = KeepZMatrix();
    FixTwoAngleSigns();
    const std::vector<ZMatrixEntry> built = KeepZMatrix();
    const std::size_t placedWhenBuilt = placements;
    CloseAndSearch(built, unturned);
    FuseUnspecifiedJunctionsTrans(built, unturned, placedWhenBuilt);
    FreeConjugatedChains();
    FlattenAromaticRings(built);
    TakeDrawingWhenBetter(drawn);
    RelaxOpenBlock();
}

void RingBlockOpter::CloseAndSearch(const std::vector<ZMatrixEntry>& built,
                                    const std::vector<ZMatrixEntry>& unturned) {
    Close(built);
    SearchSides(built, unturned);
    SearchJunctions(built, unturned);
    SearchChairs(built);
}

void RingBlockOpter::RelaxOpenBlock() {
    const BlockQuality closed = Judge();
    if (closed.worst <= kReportedOpen && OverlappingPairs(kLyingAcross).empty()) return;
    // No closure of internal coordinates brought the block together (a cage whose bridges no turn of the
    // dihedrals and no bend within bounds joins) or kept two of its atoms from lying across each other (a
    // cyclophane whose rings, held flat, bring their inner atoms within a bond's length): its atoms relax
    // in space from where they stand towards the tables' lengths, the ideal angles and the sides of its
    // double bonds, while the crowding pairs are pushed apart. Taken when that closes it better, lays
    // nothing on anything and mirrors no stereo centre.
    std::vector<Spring> springs;
    if (!CollectSprings(*this, springs, true)) return;
    std::vector<Point3D> p;
    std::map<const vrtAtom*, std::size_t> place;
    for (const vrtAtom* atom : atoms) {
        place.emplace(atom, p.size());
        p.push_back(atom->GetXYZ());
    }
    // The stereo centres held to the hands their descriptors ask.
    std::vector<Handedness> hands;
    for (const StereoJunction& junction : StereoJunctions())
        hands.push_back({place[junction.atom], place[junction.neighbours[0]], place[junction.neighbours[1]],
                         place[junction.neighbours[2]], junction.wanted ? 1.0 : -1.0});
    const std::size_t met = StereoJunctionsMet();
    const std::vector<ZMatrixEntry> kept = KeepZMatrix();
    // The pairs that crowd each other are pushed apart, those as the block stands and, in the rounds
    // after, those the relaxation brought together.
    std::set<std::pair<std::size_t, std::size_t>> pushed;
    for (int round = 0; round < kMostSpaceRounds; ++round) {
        std::size_t added = 0;
        for (const auto& [a, b] : OverlappingPairs(kCrowded))
            if (pushed.insert({place[a], place[b]}).second) {
                springs.push_back({place[a], place[b], vrtMinRingClosure::kClashDistance, 1.0, false, true});
                ++added;
            }
        if (round > 0 && added == 0) break;
        RelaxSprings(converter, springs, p, hands);
        for (std::size_t i = 0; i < atoms.size(); ++i)
            atoms[i]->SetXYZ(p[i]);
    }
    // A closure that laid the block onto itself can thread a chain through a flat ring, and the pushes part
    // them only by bending the ring until the chain slips past. Parted, the block relaxes once more with
    // its flat rings pulled onto their planes, the pairs crowding now pushed apart too; kept unless that
    // judges worse or lays atoms on each other.
    std::vector<std::vector<std::size_t>> planes;
    bool bent = false;
    for (const std::vector<vrtAtom*>& ring : AromaticRings()) {
        planes.emplace_back();
        for (const vrtAtom* atom : ring)
            planes.back().push_back(place[atom]);
        bent = bent || LargestRingTorsion(ring) > kFlatRingTorsion;
    }
    if (bent) {
        const BlockQuality parted = Judge();
        const std::vector<ZMatrixEntry> relaxed = KeepZMatrix();
        for (const auto& [a, b] : OverlappingPairs(kCrowded))
            if (pushed.insert({place[a], place[b]}).second)
                springs.push_back({place[a], place[b], vrtMinRingClosure::kClashDistance, 1.0, false, true});
        RelaxSprings(converter, springs, p, hands, planes);
        for (std::size_t i = 0; i < atoms.size(); ++i)
            atoms[i]->SetXYZ(p[i]);
        if (parted.Beats(Judge()) || !OverlappingPairs(kOverlap).empty()) RestoreZMatrix(relaxed);
    }
    if (!Judge().Beats(closed) || !OverlappingPairs(kOverlap).empty() || StereoJunctionsMet() < met)
        RestoreZMatrix(kept);
}

void RingBlockOpter::FreeConjugatedChains() {
    if (IsFlatAtomSystem() || HalfTimeSpent() || OverlappingPairs(kOverlap).empty()) return;
    const BlockQuality was = Judge();
    // A closed block was unfolded by its closure; one far open has more wrong than its chains.
    if (!was.open || was.worst > kFarOpen) return;
    // Open with atoms on atoms (a large ring whose conjugated chain, drawn s-cis, runs round onto itself and
    // leaves no room to close): closed again with those chains free to turn, and kept when it closes, or
    // leaves fewer atoms crowded with no bond further open.
    const std::vector<ZMatrixEntry> kept = KeepZMatrix();
    const auto better = [&was](const BlockQuality& now) {
        return !now.open || (now.worst <= was.worst && now.crowded < was.crowded);
    };
    const std::vector<std::vector<vrtAtom*>> rings = SaturatedSixRings();
    const std::vector<std::vector<vrtAtom*>> chairs = Chairs(rings);
    CloseTurningConjugated();
    const BlockQuality free = Judge();
    if (!better(free)) {
        RestoreZMatrix(kept);
        return;
    }
    // The chains' turns reach into the rings beside them and may flip a chair there (a decalin fused to a
    // spirotetronate macrocycle): the block is then closed again from where it stood with those chairs
    // held, and that is kept when it is as good by the same measure, no worse than the free closure, and
    // keeps more chairs.
    const std::size_t freeChairs = CountChairs(rings);
    if (freeChairs == chairs.size() || HalfTimeSpent()) return;
    const std::vector<ZMatrixEntry> freed = KeepZMatrix();
    RestoreZMatrix(kept);
    CloseTurningConjugated(chairs);
    const BlockQuality held = Judge();
    if (!better(held) || free.Beats(held) || CountChairs(rings) <= freeChairs) RestoreZMatrix(freed);
}

void RingBlockOpter::TakeDrawingWhenBetter(const std::vector<std::pair<vrtAtom*, Point3D>>& drawn) {
    if (drawn.size() != atoms.size() || drawn.empty()) return;
    const BlockQuality closed = Judge();
    const bool overlapping = !OverlappingPairs(kOverlap).empty();
    if (!overlapping && closed.worst <= kFarOpen) return;
    // The closure left the block far open or laid atoms on each other (a flat macrocycle whose path of
    // ideal angles runs over itself, a ring of linear atoms with no dihedral to turn): the drawing, a flat
    // layout without overlap, is relaxed in its plane towards the tables' bond lengths and the ideal angles,
    // and taken when it is better.
    for (const auto& entry : drawn)
        if (entry.second.z != drawn.front().second.z) return;
    // A flat layout suits atoms of planar geometry, and others only with two ring bonds: a junction that
    // is not planar would have its fourth neighbour put in its plane.
    for (const vrtAtom* atom : atoms)
        if (!atom->HasPlanarGeometry() && atom->bonds.size() > 2) return;
    std::map<const vrtAtom*, std::size_t> place;
    for (std::size_t i = 0; i < atoms.size(); ++i)
        place.emplace(atoms[i], i);
    std::vector<Point3D> p(atoms.size());
    for (const auto& [atom, where] : drawn)
        p[place[atom]] = where;
    std::vector<Spring> springs;
    if (!CollectSprings(*this, springs)) return;
    double drawnSum = 0.0, idealSum = 0.0;
    for (const Spring& spring : springs) {
        if (!spring.bond) continue;
        const double length = p[spring.i].DistanceTo(p[spring.k]);
        if (!(length > 1e-6)) return; // atoms drawn on each other: no layout
        drawnSum += length;
        idealSum += spring.length;
    }
    if (!(drawnSum > 0.0)) return;
    // The drawing at the tables' bond lengths on average, then relaxed.
    const double scale = idealSum / drawnSum;
    for (Point3D& point : p)
        point = Point3D(point.x * scale, point.y * scale, point.z);
    RelaxSprings(converter, springs, p);
    const std::vector<ZMatrixEntry> kept = KeepZMatrix();
    for (std::size_t i = 0; i < atoms.size(); ++i)
        atoms[i]->SetXYZ(p[i]);
    const BlockQuality flat = Judge();
    // Taken when nothing lies on anything: closed, or nearly so where the closure was worse.
    const bool nearlyClosed = flat.worst <= kLargestDrawnShare && (overlapping || flat.worst < closed.worst);
    if (!OverlappingPairs(kOverlap).empty() || (flat.open && !nearlyClosed)) RestoreZMatrix(kept);
}

void RingBlockOpter::Close(const std::vector<ZMatrixEntry>& built) {
    {
        vrtMinRingClosure closure(this);
        closure.Run();
    }
    // A system of flat atoms that stays open cannot lie in a plane (a cage, a bowl): it is built again from
    // the z-matrix's own values with the sides of its rings' orientation, and its closure may turn the
    // dihedrals about its delocalised bonds. The better of the two is kept.
    bool open = false;
    double worst = 0.0;
    const double strain = BondLengthStrain(&open, &worst);
    // A flat system that closes in the plane may still wind round onto itself (a helicene's far rings on
    // its first): it is built again from its closed values turned a little out of the plane, and its closure
    // turns the dihedrals about its delocalised bonds while it pushes the atoms that lay on each other
    // apart. Kept only when it stays closed and nothing lies on anything any more.
    if (!open && IsFlatAtomSystem()) {
        if (OverlappingPairs(kOverlap).empty()) return;
        const std::vector<ZMatrixEntry> flat = KeepZMatrix();
        for (vrtAtom* atom : atoms)
            if (atom->dihedralKind == 0 && !std::isnan(atom->dihedral)) atom->dihedral += kWindingTurn;
        PlaceAllAtoms();
        {
            vrtMinRingClosure closure(this);
            closure.turnDelocalized = true;
            closure.clashPairs = OverlappingPairs(2.0 * kOverlap);
            closure.Run();
        }
        bool openAgain = false;
        BondLengthStrain(&openAgain);
        if (openAgain || !OverlappingPairs(kOverlap).empty()) RestoreZMatrix(flat);
        return;
    }
    if (!IsFlatAtomSystem()) {
        if (!open) UnfoldClosedBlock();
        return;
    }
    if (!open) return;
    const std::vector<ZMatrixEntry> closed = KeepZMatrix();
    RestoreZMatrix(built);
    if (!OrientCurvedSides()) {
        RestoreZMatrix(closed);
        return;
    }
    PlaceAllAtoms();
    {
        vrtMinRingClosure closure(this);
        closure.turnDelocalized = true;
        closure.Run();
    }
    // Kept only when it closes better throughout: a lower sum with one bond left further open is no gain.
    double worstAgain = 0.0;
    if (BondLengthStrain(nullptr, &worstAgain) >= strain || worstAgain > worst) RestoreZMatrix(closed);
}

RingBlockOpter::BlockQuality RingBlockOpter::Judge() const {
    BlockQuality quality;
    BondLengthStrain(&quality.open, &quality.worst);
    quality.crowded = OverlappingPairs(kCrowded).size();
    return quality;
}

bool RingBlockOpter::BlockQuality::Beats(const BlockQuality& other) const {
    if (open != other.open) return !open;
    if (crowded != other.crowded) return crowded < other.crowded;
    return worst < other.worst - kWorstGain;
}

void RingBlockOpter::SearchSides(const std::vector<ZMatrixEntry>& built,
                                 const std::vector<ZMatrixEntry>& unturned) {
    if (IsFlatAtomSystem() || placements > kSideSearchPlacements / 4) return;
    BlockQuality best = Judge();
    // A closed block is searched only when atoms lie on each other; mere crowding is left to the unfolding.
    if (!best.open && OverlappingPairs(kOverlap).empty()) return;
    // A two-angle placement puts its atom on one side of its references; when the side is wrong for the
    // ring beyond (a cage whose bridge was sent the wrong way), no turn of the dihedrals closes the rings
    // and the closure ends open or crowded. The sides are turned one at a time, the closure run again from
    // the built values, and the best closure kept; a turn that helps is kept and the others tried again
    // on top of it. Sides at stereo centres stay as their descriptors put them, but for one case: where
    // the descriptor turned the side the z-matrix gave and the block stays wide open, the descriptors cannot
    // all be met (a bridgehead of a bicycle given the configuration no cage has). Such a side goes back
    // to the z-matrix's when that alone closes the block.
    std::vector<std::size_t> free, stereo;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        const vrtAtom* x = atoms[i];
        if ((x->dihedralKind != 1 && x->dihedralKind != -1) || !x->dihedralAtom || x->ringState <= 0)
            continue;
        if (x->dihedralKind != unturned[i].kind) {
            stereo.push_back(i);
            continue;
        }
        const vrtAtom* centre =
            converter ? FindSourceAtom(static_cast<const vrtAtom*>(x->distanceAtom)) : nullptr;
        if (!centre || !converter->IsStereoCentre(centre)) free.push_back(i);
    }
    const double limit = converter ? converter->GetOptions().timeLimitSeconds : 0.0;
    // The search is a repair, never a reason to run out of time: it stops at half the limit.
    const std::size_t budget = placements + kSideSearchPlacements;
    const auto late = [&] {
        return placements > budget || (limit > 0.0 && converter->ElapsedSeconds() > 0.5 * limit);
    };
    std::vector<ZMatrixEntry> kept = KeepZMatrix();
    std::vector<ZMatrixEntry> start = built;
    // A turn that leaves the block open is no better for a smaller worst bond when it costs chairs: the
    // cage it twists then relaxes worse in space than the open chairs do. Nor is one that closes a block
    // the report would take as closed already (no bond off by more than a tenth): such a block relaxes in
    // space with its chairs kept, where the twisted cage keeps a flat bridgehead.
    const std::vector<std::vector<vrtAtom*>> rings = SaturatedSixRings();
    std::size_t chairs = CountChairs(rings);
    int runs = 0;
    for (const std::vector<std::size_t>* tier : {&free, &stereo}) {
        if (tier == &stereo && !(best.open && best.worst > kImpossibleOpen)) break;
        std::vector<char> turned(atoms.size(), 0);
        const int rounds = tier == &stereo ? 1 : kMostSideRounds;
        for (int round = 0; round < rounds && (best.open || best.crowded > 0); ++round) {
            std::size_t chosen = atoms.size();
            std::vector<ZMatrixEntry> chosenStart;
            for (std::size_t i : *tier) {
                if (runs >= kMostSideRuns || late()) break;
                if (turned[i]) continue;
                ++runs;
                RestoreZMatrix(start);
                atoms[i]->dihedralKind = -atoms[i]->dihedralKind;
                const std::vector<ZMatrixEntry> trial = KeepZMatrix();
                Close(trial);
                const BlockQuality quality = Judge();
                if (!quality.Beats(best) || (tier == &stereo && quality.open)) continue;
                const std::size_t nowChairs = CountChairs(rings);
                if ((quality.open || best.worst <= kReportedOpen) && nowChairs < chairs) continue;
                chairs = nowChairs;
                best = quality;
                kept = KeepZMatrix();
                chosen = i;
                chosenStart = trial;
                if (!best.open && best.crowded == 0) break;
            }
            if (chosen == atoms.size()) break;
            turned[chosen] = 1;
            start = chosenStart;
        }
    }
    RestoreZMatrix(kept);
}

void RingBlockOpter::SearchJunctions(const std::vector<ZMatrixEntry>& built,
                                     const std::vector<ZMatrixEntry>& unturned) {
    std::size_t junctions = 0;
    std::size_t met = StereoJunctionsMet(&junctions);
    if (met == junctions || IsFlatAtomSystem() || placements > kSideSearchPlacements / 4) return;
    // A fused stereo centre that places none of its ring neighbours by two angles (its last ring bond is
    // a closure bond) takes its configuration from the dihedrals about its bonds, which the z-matrix gives
    // without regard to it, and the closure keeps the mirror image it started from.
    const double limit = converter ? converter->GetOptions().timeLimitSeconds : 0.0;
    const std::size_t budget = placements + kSideSearchPlacements / 4;
    const auto late = [&] {
        return placements > budget || (limit > 0.0 && converter->ElapsedSeconds() > 0.5 * limit);
    };
    BlockQuality best = Judge();
    std::vector<ZMatrixEntry> kept = KeepZMatrix();
    int runs = 0;
    for (std::size_t i = 0; i < atoms.size() && met < junctions; ++i) {
        vrtAtom* x = atoms[i];
        if (x->dihedralKind != 0 || !x->dihedralAtom || std::isnan(built[i].dihedral)) continue;
        const vrtAtom* own = FindSourceAtom(x);
        const vrtAtom* from = FindSourceAtom(static_cast<const vrtAtom*>(x->distanceAtom));
        if (!(own && converter->IsStereoCentre(own)) && !(from && converter->IsStereoCentre(from))) continue;
        if (runs >= kMostSideRuns || late()) break;
        ++runs;
        RestoreZMatrix(built);
        x->dihedral += 180.0;
        Close(KeepZMatrix());
        const BlockQuality quality = Judge();
        const std::size_t now = StereoJunctionsMet();
        if (now <= met || best.Beats(quality)) continue;
        met = now;
        best = quality;
        kept = KeepZMatrix();
    }
    // A cage whose descriptors turned sides the z-matrix gave can close with a bridgehead inside out. The
    // z-matrix's own sides close it in one handedness, and its mirror image (every dihedral and side
    // negated) may be the one the descriptors ask: taken when it meets more of them and stays as closed.
    if (met < junctions && !late()) {
        RestoreZMatrix(unturned);
        Close(KeepZMatrix());
        if (2 * StereoJunctionsMet() < junctions)
            for (vrtAtom* atom : atoms) {
                const Point3D p = atom->GetXYZ();
                atom->SetXYZ(p.x, p.y, -p.z);
                if (atom->dihedralKind == 1 || atom->dihedralKind == -1)
                    atom->dihedralKind = -atom->dihedralKind;
                else if (!std::isnan(atom->dihedral))
                    atom->dihedral = -atom->dihedral;
            }
        const BlockQuality quality = Judge();
        if (StereoJunctionsMet() > met && (best.open || !quality.open) && quality.crowded <= best.crowded)
            kept = KeepZMatrix();
    }
    RestoreZMatrix(kept);
}

void RingBlockOpter::UnfoldClosedBlock() {
    const std::vector<std::pair<vrtAtom*, vrtAtom*>> overlapping = OverlappingPairs(kCrowded);
    if (overlapping.empty()) return;
    // A large ring closes by its dihedrals alone and may do so with one side laid over the other (a
    // macrocycle drawn folded): the closure runs again from the closed values while it pushes the atoms that
    // lie on each other apart. Kept only when the rings stay closed and fewer atoms lie on each other.
    const std::vector<ZMatrixEntry> closed = KeepZMatrix();
    {
        vrtMinRingClosure closure(this);
        closure.clashPairs = OverlappingPairs(1.25 * kCrowded);
        closure.Run();
    }
    bool openAgain = false;
    BondLengthStrain(&openAgain);
    if (openAgain || OverlappingPairs(kCrowded).size() >= overlapping.size()) RestoreZMatrix(closed);
    // Where atoms still lie on each other, the dihedrals about the single bonds of conjugated chains may
    // turn as well (a polyene drawn all s-cis, its path of ideal angles running round onto itself).
    if (HalfTimeSpent() || OverlappingPairs(kOverlap).empty()) return;
    const std::vector<ZMatrixEntry> unfolded = KeepZMatrix();
    const std::size_t crowded = OverlappingPairs(kCrowded).size();
    CloseTurningConjugated();
    BondLengthStrain(&openAgain);
    if (openAgain || OverlappingPairs(kCrowded).size() >= crowded) RestoreZMatrix(unfolded);
}

bool RingBlockOpter::HalfTimeSpent() const {
    const double limit = converter ? converter->GetOptions().timeLimitSeconds : 0.0;
    return limit > 0.0 && converter->ElapsedSeconds() > 0.5 * limit;
}

void RingBlockOpter::CloseTurningConjugated(const std::vector<std::vector<vrtAtom*>>& held) {
    {
        vrtMinRingClosure closure(this);
        closure.clashPairs = OverlappingPairs(1.25 * kCrowded);
        closure.turnConjugated = true;
        HoldRingTorsions(closure, held);
        closure.Run();
    }
    // The pushes may leave the rings open: closed once more from there, without them.
    bool open = false;
    BondLengthStrain(&open);
    if (!open) return;
    vrtMinRingClosure closure(this);
    closure.turnConjugated = true;
    HoldRingTorsions(closure, held);
    closure.Run();
}

std::vector<std::pair<vrtAtom*, vrtAtom*>> RingBlockOpter::OverlappingPairs(double within) const {
    std::vector<std::pair<vrtAtom*, vrtAtom*>> pairs;
    for (std::size_t i = 0; i < atoms.size(); ++i)
        for (std::size_t k = 0; k < i; ++k) {
            if (atoms[i]->GetXYZ().DistanceTo(atoms[k]->GetXYZ()) >= within || FindBond(atoms[i], atoms[k]))
                continue;
            bool shared = false;
            for (const vrtBond* bond : atoms[i]->bonds)
                if (FindBond(bond->Other(atoms[i]), atoms[k])) shared = true;
            if (!shared) pairs.emplace_back(atoms[i], atoms[k]);
        }
    return pairs;
}

std::vector<RingBlockOpter::ZMatrixEntry> RingBlockOpter::KeepZMatrix() const {
    std::vector<ZMatrixEntry> kept;
    kept.reserve(atoms.size());
    for (const vrtAtom* atom : atoms)
        kept.push_back({atom->dihedralKind, atom->angle, atom->dihedral, atom->GetXYZ()});
    return kept;
}

void RingBlockOpter::RestoreZMatrix(const std::vector<ZMatrixEntry>& kept) {
    for (std::size_t i = 0; i < atoms.size() && i < kept.size(); ++i) {
        atoms[i]->dihedralKind = kept[i].kind;
        atoms[i]->angle = kept[i].angle;
        atoms[i]->dihedral = kept[i].dihedral;
        atoms[i]->SetXYZ(kept[i].where);
    }
}

double RingBlockOpter::BondLengthStrain(bool* open, double* worst) const {
    vrtZMatrix tables(const_cast<RingBlockOpter*>(this));
    std::vector<vrtBond*> all;
    CollectBonds(all);
    double sum = 0.0;
    if (open) *open = false;
    for (vrtBond* bond : all) {
        const double ideal = tables.BondLengthFromTables(bond->atom1, bond->atom2);
        if (ideal == kZMatrixUnset || !(ideal > 0.0)) continue;
        const double share = (bond->atom1->GetXYZ().DistanceTo(bond->atom2->GetXYZ()) - ideal) / ideal;
        sum += share * share;
        if (open && std::fabs(share) > 0.05) *open = true;
        if (worst) *worst = std::max(*worst, std::fabs(share));
    }
    return sum;
}

bool RingBlockOpter::BuildZMatrix() {
    vrtZMatrix zmatrix(this);
    zmatrix.BuildZMatrix();
    zmatrix.RefineZMatrix();
    return true;
}

void RingBlockOpter::RefreshFillerMarks() {
    if (!fillerMarksStale) return;
    for (vrtAtom* atom : atoms)
        atom->filler = atom->IsFiller() ? 1 : 0;
    fillerMarksStale = false;
}
