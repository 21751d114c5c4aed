// Six-membered rings of tetrahedral atoms are built as chairs. The z-matrix gives each ring dihedral its
// side one atom at a time, and in a fused system the sides that stereo centres impose later, or a fused
// five-ring's small torsions, can leave a ring whose dihedrals do not alternate: the closure then ends in a
// boat or a twisted boat, which it cannot leave (the chair lies beyond a flat half-chair). The search closes
// such a block again while it pulls the ring's torsions towards a chair's, first as it stands, then with the
// side of one of the ring's dihedrals turned (the dihedrals after it alternating again), and keeps a closure
// that the plain closure then holds with more chairs and no stereo centre turned over.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "forcefield/build/MinRingClosure.h"
#include "forcefield/build/RingBlockOpter.h"
#include "forcefield/build/vrtZMatrix.h"
#include "forcefield/convert/ConverterAtom.h"
#include "forcefield/convert/Vrt2DStructureConverter.h"
#include "model/geometry/PointGeometry.h"

namespace {

// Ring torsions of a chair, in degrees: alternating, each of a size within these bounds.
constexpr double kChairLeast = 40.0;
constexpr double kChairMost = 75.0;
// The torsion a ring is pulled towards, in degrees: a chair of tetrahedral atoms.
constexpr double kChairTorsion = 56.0;
// Closures the search runs at most for one block, and rounds of turning one more dihedral.
constexpr int kMostChairRuns = 48;
constexpr int kMostChairRounds = 3;
// The work the search may do, in atoms placed from internal coordinates: at most this many, and at most
// kChairSearchShare times what the block's closures took before it.
constexpr std::size_t kChairSearchPlacements = 600000;
constexpr std::size_t kChairSearchShare = 12;
// The largest share by which a bond of a block the search takes on may be off its ideal length.
constexpr double kNearlyClosed = 0.1;

double TorsionOf(const std::vector<vrtAtom*>& ring, std::size_t i) {
    const std::size_t n = ring.size();
    return DihedralAngle(ring[i]->GetXYZ(), ring[(i + 1) % n]->GetXYZ(), ring[(i + 2) % n]->GetXYZ(),
                         ring[(i + 3) % n]->GetXYZ()) *
           kDegreesPerRadian;
}

bool IsChair(const std::vector<vrtAtom*>& ring) {
    std::vector<Point3D> points;
    points.reserve(ring.size());
    for (const vrtAtom* atom : ring)
        points.push_back(atom->GetXYZ());
    return RingBlockOpter::IsChairShape(points);
}

bool InRing(const std::vector<vrtAtom*>& ring, const vrtAtom* atom) {
    return std::find(ring.begin(), ring.end(), atom) != ring.end();
}

} // namespace

bool RingBlockOpter::IsChairShape(const std::vector<Point3D>& ring, double slack) {
    const std::size_t n = ring.size();
    const auto torsion = [&ring, n](std::size_t i) {
        return DihedralAngle(ring[i % n], ring[(i + 1) % n], ring[(i + 2) % n], ring[(i + 3) % n]) *
               kDegreesPerRadian;
    };
    if (n == 0) return false;
    double before = torsion(n - 1);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = torsion(i);
        if (!(std::fabs(t) >= kChairLeast - slack && std::fabs(t) <= kChairMost + slack) || t * before >= 0.0)
            return false;
        before = t;
    }
    return true;
}

std::vector<std::vector<vrtAtom*>> RingBlockOpter::SaturatedSixRings() const {
    std::vector<std::vector<vrtAtom*>> out;
    for (std::vector<vrtAtom*>& ring : ChordlessRings(6)) {
        if (ring.size() != 6) continue;
        bool saturated = true;
        for (std::size_t i = 0; i < ring.size() && saturated; ++i) {
            const vrtBond* bond = FindBond(ring[i], ring[(i + 1) % ring.size()]);
            saturated = ring[i]->geometryClass == kGeometryClassTetrahedral && bond && bond->IsTrueSingle();
        }
        if (saturated) out.push_back(std::move(ring));
    }
    return out;
}

std::vector<RingBlockOpter::StereoJunction> RingBlockOpter::StereoJunctions() const {
    std::vector<StereoJunction> out;
    if (!converter) return out;
    for (const vrtAtom* atom : atoms) {
        if (atom->bonds.size() < 3) continue;
        vrtAtom* centre = FindSourceAtom(atom);
        if (!centre || !converter->IsStereoCentre(centre)) continue;
        StereoJunction junction{atom, {}, false};
        const vrtAtom* x[3];
        for (int k = 0; k < 3; ++k) {
            junction.neighbours[k] = atom->bonds[static_cast<std::size_t>(k)]->Other(atom);
            x[k] = FindSourceAtom(junction.neighbours[k]);
        }
        if (!x[0] || !x[1] || !x[2]) continue;
        // The side the descriptor asks of the first neighbour, as a two-angle placement from the other two
        // takes it.
        junction.wanted = converter->CheckCentreStereo(centre, x[0], x[1], x[2]);
        out.push_back(junction);
    }
    return out;
}

std::size_t RingBlockOpter::StereoJunctionsMet(std::size_t* junctions) const {
    const std::vector<StereoJunction> list = StereoJunctions();
    if (junctions) *junctions = list.size();
    std::size_t met = 0;
    for (const StereoJunction& junction : list) {
        const vrtAtom* const* n = junction.neighbours;
        const Point3D p[3] = {n[0]->GetXYZ(), n[1]->GetXYZ(), n[2]->GetXYZ()};
        if (Vrt2DStructureConverter::StandsOnWantedSide(junction.wanted, junction.atom->GetXYZ(), p)) ++met;
    }
    return met;
}

std::size_t RingBlockOpter::CountChairs(const std::vector<std::vector<vrtAtom*>>& rings) {
    return static_cast<std::size_t>(std::count_if(rings.begin(), rings.end(), IsChair));
}

double RingBlockOpter::WorstAngleOff() const {
    vrtZMatrix tables(const_cast<RingBlockOpter*>(this));
    double worst = 0.0;
    for (vrtAtom* centre : atoms)
        for (std::size_t j = 1; j < centre->bonds.size(); ++j)
            for (std::size_t k = 0; k < j; ++k) {
                vrtAtom* first = centre->bonds[j]->Other(centre);
                vrtAtom* second = centre->bonds[k]->Other(centre);
                double ideal = tables.BondAngle(first, centre, second, false);
                if (ideal == kZMatrixUnset) continue;
                int size = 0;
                if (FindRingPath({first, centre, second}, 6, &size) && size >= 3)
                    ideal = std::min(ideal, 180.0 * (size - 2) / size);
                const double angle = AngleBetweenVectors(first->GetXYZ() - centre->GetXYZ(),
                                                         second->GetXYZ() - centre->GetXYZ()) *
                                     kDegreesPerRadian;
                worst = std::max(worst, std::fabs(angle - ideal));
            }
    return worst;
}

std::vector<std::vector<vrtAtom*>> RingBlockOpter::Chairs(const std::vector<std::vector<vrtAtom*>>& rings) {
    std::vector<std::vector<vrtAtom*>> out;
    std::copy_if(rings.begin(), rings.end(), std::back_inserter(out), IsChair);
    return out;
}

void RingBlockOpter::SearchChairs(const std::vector<ZMatrixEntry>& built) {
    const std::vector<std::vector<vrtAtom*>> rings = SaturatedSixRings();
    std::size_t chairs = CountChairs(rings);
    if (chairs == rings.size()) return;
    const BlockQuality before = Judge();
    // A block whose closures took much of the work is not searched, nor one left far open. One the closure
    // and the side search left a little open is (a pentacyclic triterpene whose twisted ring holds a bond
    // 6 % long), and a closure that leaves it no further open will do.
    if (placements > kChairSearchPlacements || (before.open && before.worst > kNearlyClosed)) return;
    const std::size_t met = StereoJunctionsMet();
    const double anglesBefore = WorstAngleOff();
    const double limit = converter ? converter->GetOptions().timeLimitSeconds : 0.0;
    const std::size_t budget = placements + std::min(kChairSearchPlacements, kChairSearchShare * placements);
    const auto late = [&] {
        return placements > budget || (limit > 0.0 && converter->ElapsedSeconds() > 0.5 * limit);
    };
    // The closed block, and the same with the dihedrals as the z-matrix built them (a twisted ring's closed
    // dihedrals may be too small to turn into a chair's).
    std::vector<ZMatrixEntry> kept = KeepZMatrix();
    std::vector<ZMatrixEntry> closed = kept;
    std::vector<ZMatrixEntry> fresh = kept;
    for (std::size_t i = 0; i < fresh.size() && i < built.size(); ++i)
        fresh[i].dihedral = built[i].dihedral;
    // Closed (or no further open than before), no more crowded, more chairs and no stereo centre mirrored.
    const auto better = [&] {
        const BlockQuality quality = Judge();
        const bool closes = !quality.open || (before.open && quality.worst <= before.worst);
        return closes && quality.crowded <= before.crowded && CountChairs(rings) > chairs &&
               StereoJunctionsMet() >= met;
    };
    std::vector<char> turned(atoms.size(), 0);
    int runs = 0;
    for (int round = 0; round < kMostChairRounds && chairs < rings.size(); ++round) {
        // No turn first (pulled towards either chair), then the dihedrals that run along a ring that is no
        // chair, by their list place.
        std::vector<std::size_t> candidates{atoms.size(), atoms.size() + 1};
        for (std::size_t i = 1; i < atoms.size(); ++i) {
            const vrtAtom* x = atoms[i];
            const auto* d = static_cast<const vrtAtom*>(x->distanceAtom);
            const auto* a = static_cast<const vrtAtom*>(x->angleAtom);
            const auto* t = static_cast<const vrtAtom*>(x->dihedralAtom);
            const double size = std::fabs(x->dihedral);
            if (turned[i] || x->dihedralKind != 0 || !d || !a || !t || !(size >= 1.0 && size < 179.0))
                continue;
            for (const std::vector<vrtAtom*>& ring : rings)
                if (!IsChair(ring) && InRing(ring, x) && InRing(ring, d) && InRing(ring, a) &&
                    InRing(ring, t)) {
                    candidates.push_back(i);
                    break;
                }
        }
        std::size_t chosen = atoms.size() + 2;
        std::vector<ZMatrixEntry> chosenFresh;
        for (std::size_t trialIndex = 0; trialIndex < 2 * candidates.size(); ++trialIndex) {
            if (runs >= kMostChairRuns || late()) break;
            ++runs;
            const std::size_t i = candidates[trialIndex % candidates.size()];
            const bool fromFresh = trialIndex >= candidates.size();
            RestoreZMatrix(fromFresh ? fresh : closed);
            if (i < atoms.size()) {
                atoms[i]->dihedral = -atoms[i]->dihedral;
                vrtZMatrix zmatrix(this);
                zmatrix.RealignRingDihedrals(i + 1);
            } else {
                PlaceAllAtoms();
            }
            const std::vector<ZMatrixEntry> trial = KeepZMatrix();
            // The plain closure from the pulled one must keep more chairs. Its fresh search may fall back
            // into the twisted ring when the block's ideal angles fit that better (a bridged bicycle):
            // then the plain closure settles from the pulled chair alone, which keeps it where the chair
            // is a closure of its own, if that bends no angle further than the block's closure did.
            PullTowardsChairs(rings, i == atoms.size() + 1);
            const std::vector<ZMatrixEntry> pulledState = KeepZMatrix();
            Close(pulledState);
            if (!better()) {
                RestoreZMatrix(pulledState);
                vrtMinRingClosure closure(this);
                closure.currentStartOnly = true;
                closure.Run();
                if (WorstAngleOff() > anglesBefore) continue;
            }
            if (!better()) continue;
            chairs = CountChairs(rings);
            kept = KeepZMatrix();
            chosen = i;
            chosenFresh = trial;
            if (chairs == rings.size()) break;
        }
        if (chosen > atoms.size() + 1) break;
        if (chosen < atoms.size()) turned[chosen] = 1;
        closed = kept;
        fresh = chosenFresh;
    }
    RestoreZMatrix(kept);
}

void RingBlockOpter::PullTowardsChairs(const std::vector<std::vector<vrtAtom*>>& rings, bool other) {
    // Each ring that is no chair is pulled towards the chair whose torsion signs agree best with its own,
    // or towards the other one; a chair is held as it is.
    std::vector<vrtMinRingClosure::PulledTorsion> pulled;
    for (const std::vector<vrtAtom*>& ring : rings) {
        const bool chair = IsChair(ring);
        double agreement = 0.0;
        for (std::size_t i = 0; i < ring.size(); ++i)
            agreement += (i % 2 == 0 ? 1.0 : -1.0) * TorsionOf(ring, i);
        const double first = (agreement >= 0.0) != (other && !chair) ? kChairTorsion : -kChairTorsion;
        for (std::size_t i = 0; i < ring.size(); ++i)
            pulled.push_back({{ring[i], ring[(i + 1) % 6], ring[(i + 2) % 6], ring[(i + 3) % 6]},
                              i % 2 == 0 ? first : -first});
    }
    vrtMinRingClosure closure(this);
    closure.pulledTorsions = std::move(pulled);
    closure.Run();
}

void RingBlockOpter::HoldRingTorsions(vrtMinRingClosure& closure,
                                      const std::vector<std::vector<vrtAtom*>>& rings) {
    for (const std::vector<vrtAtom*>& ring : rings)
        for (std::size_t i = 0; i < ring.size(); ++i)
            closure.pulledTorsions.push_back({{ring[i], ring[(i + 1) % ring.size()],
                                               ring[(i + 2) % ring.size()], ring[(i + 3) % ring.size()]},
                                              TorsionOf(ring, i)});
}
