// Aromatic rings of a block are built flat by the z-matrix, but an atom of such a ring may be placed by two
// angles from a neighbour that the closure moves: a sulphur of a dithiin fused between two benzene rings
// turned with the middle ring, or a neighbour whose angle the closure bent. The atom then follows it out of
// the plane and bends the ring, which the closure does not see, the angles at its ends being met all the
// same. The block is closed again while the aromatic rings' torsions are pulled towards zero, and the
// flatter closure kept when it stays as good otherwise: a helicene's rings laid on each other again or a
// bowl left open are not.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "chemcore/objects/mkBond.h"
#include "forcefield/build/MinRingClosure.h"
#include "forcefield/build/RingBlockOpter.h"
#include "forcefield/build/RingPlane.h"
#include "forcefield/convert/ConverterAtom.h"
#include "forcefield/convert/Vrt2DStructureConverter.h"

namespace {

// The largest aromatic ring looked at, in atoms.
constexpr std::size_t kLargestAromaticRing = 8;
// The weights of the pull towards flat rings, beside an angle term's, tried in turn.
constexpr double kPullWeights[] = {1.0, 0.1, 0.01};

bool IsDelocalised(const vrtBond* bond) {
    return bond && (bond->delocalized || (bond->coreBond && bond->coreBond->m_order == 6));
}

double LargestTorsion(const std::vector<std::vector<vrtAtom*>>& rings) {
    double largest = 0.0;
    for (const std::vector<vrtAtom*>& ring : rings)
        largest = std::max(largest, LargestRingTorsion(ring));
    return largest;
}

} // namespace

std::vector<std::vector<vrtAtom*>> RingBlockOpter::AromaticRings() const {
    std::vector<std::vector<vrtAtom*>> rings = ChordlessRings(kLargestAromaticRing);
    // The copies hold only the block's bonds: whether a ring carbonyl's double bond leaves its ring is
    // read from the converter's atoms.
    std::map<const vrtAtom*, vrtAtom*> sourceOf;
    for (const auto& [source, copy] : sourceToCopy)
        sourceOf.emplace(copy, source);
    std::vector<std::vector<vrtAtom*>> sources(rings.size());
    for (std::size_t r = 0; r < rings.size(); ++r)
        for (const vrtAtom* copy : rings[r])
            if (const auto found = sourceOf.find(copy); found != sourceOf.end())
                sources[r].push_back(found->second);
    const std::vector<char> conjugated = Vrt2DStructureConverter::FlatConjugatedRings(sources);
    // The rings the converter's perception takes as aromatic count as well: a charged nitrogen of an
    // imidazolium or a pyridinium has the ammonium's tetrahedral type, yet its ring lies flat.
    std::set<std::vector<const vrtAtom*>> perceived;
    if (converter)
        for (const Vrt2DStructureConverter::ConverterRing& ring : converter->rings)
            if (ring.aromatic) {
                std::vector<const vrtAtom*> members(ring.atoms.begin(), ring.atoms.end());
                std::sort(members.begin(), members.end());
                perceived.insert(members);
            }
    std::vector<std::vector<vrtAtom*>> out;
    for (std::size_t r = 0; r < rings.size(); ++r) {
        std::vector<vrtAtom*>& ring = rings[r];
        bool aromatic = true;
        for (std::size_t i = 0; i < ring.size() && aromatic; ++i)
            aromatic =
                ring[i]->HasPlanarGeometry() && IsDelocalised(FindBond(ring[i], ring[(i + 1) % ring.size()]));
        std::vector<const vrtAtom*> members(sources[r].begin(), sources[r].end());
        std::sort(members.begin(), members.end());
        const bool whole = sources[r].size() == ring.size();
        if (aromatic || (whole && (conjugated[r] || perceived.count(members))))
            out.push_back(std::move(ring));
    }
    return out;
}

void RingBlockOpter::FlattenAromaticRings(const std::vector<ZMatrixEntry>& built) {
    const std::vector<std::vector<vrtAtom*>> rings = AromaticRings();
    double least = LargestTorsion(rings);
    if (!(least > kFlatRingTorsion)) return;
    const BlockQuality before = Judge();
    if (before.open) return;
    const std::vector<std::vector<vrtAtom*>> saturated = SaturatedSixRings();
    const std::size_t chairs = CountChairs(saturated);
    const std::size_t met = StereoJunctionsMet();
    std::vector<vrtMinRingClosure::PulledTorsion> pulled;
    for (const std::vector<vrtAtom*>& ring : rings) {
        const std::size_t n = ring.size();
        for (std::size_t i = 0; i < n; ++i)
            pulled.push_back({{ring[i], ring[(i + 1) % n], ring[(i + 2) % n], ring[(i + 3) % n]}, 0.0});
    }
    // From the closed values, and from the built ones: a block closed by bending its angles is closed as
    // it stands, and only a closure from the open start bends it again. Each start is pulled hard first,
    // then more lightly: from the flat built start a light pull lets the bends close the rings while they
    // stay near their plane.
    const double limit = converter ? converter->GetOptions().timeLimitSeconds : 0.0;
    const auto late = [&] { return limit > 0.0 && converter->ElapsedSeconds() > 0.5 * limit; };
    std::vector<ZMatrixEntry> kept = KeepZMatrix();
    const std::vector<ZMatrixEntry> closed = kept;
    for (const std::vector<ZMatrixEntry>* start : {&closed, &built})
        for (const double weight : kPullWeights) {
            if (!(least > kFlatRingTorsion) || late()) break;
            RestoreZMatrix(*start);
            if (start == &built) PlaceAllAtoms();
            vrtMinRingClosure closure(this);
            closure.pulledTorsions = pulled;
            for (vrtMinRingClosure::PulledTorsion& term : closure.pulledTorsions)
                term.weight = weight;
            closure.Run();
            const BlockQuality after = Judge();
            const double torsion = LargestTorsion(rings);
            if (after.open || after.crowded > before.crowded || CountChairs(saturated) < chairs ||
                StereoJunctionsMet() < met || !(torsion < least))
                continue;
            least = torsion;
            kept = KeepZMatrix();
        }
    RestoreZMatrix(kept);
}
