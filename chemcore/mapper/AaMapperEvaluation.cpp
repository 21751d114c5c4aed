// The comparison of complete mappings: the chemistry each implies has changed (changed atoms, ring
// changes, key and bond-order changes, pairs mapped), and for equal changes the drawing: torsions in 3D,
// bond directions in 2D.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "chemcore/mapper/AaMapperImpl.h"
#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkGeometryBasics.h"
#include "chemcore/objects/mkMolecule.h"
#include "hvutil/Point3D.h"

namespace AaMapper_Impl {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// `atom` must be an end of the bond; a number that is neither end gets m_iatm1 back without
// notice.
int OtherAtom(const mkMolecule& molecule, int bond, int atom) {
    const mkBond* b = molecule.GetBond(bond);
    return b->m_iatm1 == atom ? b->m_iatm2 : b->m_iatm1;
}

} // namespace

// ---- the evaluation

void AaMapper::Evaluate(const AtomMapping& mapping) {
    auto candidate = std::make_unique<MappingEvaluator>(*this, mapping);
    // The first mapping is taken uncounted; its evaluator does the counting when the next
    // candidate arrives.
    if (m_best.m_mapping.m_entries.empty()) {
        m_best.Adopt(mapping, std::move(candidate));
        return;
    }
    MappingEvaluator& q = *candidate;
    MappingEvaluator& s = m_best.GetEvaluator(*this);
    // Counting must come before Summarize(), which would otherwise add up an empty change list and
    // report no changes.
    q.EnsureCounted();
    s.EnsureCounted();
    q.Summarize();
    s.Summarize();
    // Lower is better, and each pair mapped more than the other mapping outweighs three changed
    // atoms. A candidate with one more pair, two more changed atoms and equal ring changes gets 2
    // + 0 - 3 = -1 and wins.
    const int pairs = 3 * (m_best.m_mapping.Count() - mapping.Count());
    const int rings = q.m_ringChanges - s.m_ringChanges;
    int d = (q.m_changedAtoms - s.m_changedAtoms) + rings + pairs;
    // At a draw the sum of changes replaces the number of changed atoms, so an atom changed in two
    // ways now weighs more than one changed in one way. Ring and pair terms stay in the score.
    if (d == 0) d = (q.m_changeSum - s.m_changeSum) + rings + pairs;
    if (d < 0) {
        m_best.Adopt(mapping, std::move(candidate));
        return;
    }
    if (d > 0) return;
    q.ComputeTieBreak();
    s.ComputeTieBreak();
    // m_tieB matters only when m_tieA is equal. A full draw keeps the present best, so among
    // equals the mapping evaluated first stays.
    if (q.m_tieA < s.m_tieA || (q.m_tieA == s.m_tieA && q.m_tieB < s.m_tieB))
        m_best.Adopt(mapping, std::move(candidate));
}

// The evaluator holds its own copy of the mapping but only a pointer to the mapper, which must
// outlive it.
MappingEvaluator::MappingEvaluator(AaMapper& owner, const AtomMapping& mapping)
    : m_mapping(mapping), m_owner(&owner) {}

void MappingEvaluator::EnsureCounted() {
    if (m_counted) return;
    m_counted = true;
    // Changes are kept by reactant atom number, so atoms outside the mapping stay at 0.
    m_changes.assign(static_cast<std::size_t>(m_owner->NumReactantAtoms()), 0);
    m_changedAtoms = m_changeSum = -1;
    m_ringChanges = 0;
    // The order matters: CountRingClosures() fills m_bondPairs, which CountKeyAndOrderChanges()
    // reads.
    CountAtomChanges();
    CountRingClosures();
    CountKeyAndOrderChanges();
}

// Gives each pair from m_startIndex on at most one change, from the first test that finds a
// difference: the number of mapped neighbours, then keys and labels (version 33 and up), then
// whether all neighbours are mapped, then ring membership.
void MappingEvaluator::CountAtomChanges() {
    const AaMapper& m = *m_owner;
    const mkSet& reactants = m_mapping.m_mappedReactants;
    const mkSet newProducts = m_mapping.GetNewProductAtoms();
    const mkMolecule& rm = m.m_reactantSide->m_molecule;
    const mkMolecule& pm = m.m_productSide->m_molecule;
    for (int i = std::max(m_mapping.m_startIndex, 0); i < m_mapping.Count(); ++i) {
        const MapEntry& e = m_mapping.m_entries[static_cast<std::size_t>(i)];
        const mkMemberList nr = m.m_reactantAlf->GetNeighborAtomSet(e.reactant);
        const mkMemberList np = m.m_productAlf->GetNeighborAtomSet(e.product);
        const auto ri = static_cast<std::size_t>(e.reactant), pi = static_cast<std::size_t>(e.product);
        const bool ringR = m.m_reactantSide->m_ringAtoms.IsMember(e.reactant);
        const bool ringP = m.m_productSide->m_ringAtoms.IsMember(e.product);
        int& change = m_changes[ri];
        if (nr.CountCommon(reactants) != np.CountCommon(newProducts)) {
            ++change;
        } else if (m.m_version >= 33 && (m.m_reactantFullKeys[ri] != m.m_productFullKeys[pi] ||
                                         rm.GetAtom(e.reactant)->m_label != pm.GetAtom(e.product)->m_label)) {
            ++change;
        } else if (reactants.IsSupersetOf(nr) != newProducts.IsSupersetOf(np)) {
            // Equal numbers of mapped neighbours can still differ here: with two of three mapped
            // on one side and two of two on the other, only the second atom has all its neighbours
            // mapped.
            ++change;
        } else if (ringR != ringP) {
            ++change;
            // Reached only when the earlier tests found no difference, so m_ringChanges leaves out
            // ring changes at atoms already counted as changed. Evaluate() adds it on top of the
            // changed atom itself.
            ++m_ringChanges;
        }
    }
}

// Collects the corresponding bonds in m_bondPairs. Growth along bonds records one bond per added
// pair, so the bond that closes a ring belongs to no entry and is looked up here: a six-membered
// ring grown from a seed gives five bonds from its entries and the sixth from the neighbour search
// of the last one.
void MappingEvaluator::CountRingClosures() {
    const AaMapper& m = *m_owner;
    const mkMolecule& rm = m.m_reactantSide->m_molecule;
    m_bondPairs.clear();
    const int start = std::max(m_mapping.m_startIndex, 0);
    for (int i = start + 1; i < m_mapping.Count(); ++i) {
        const MapEntry& e = m_mapping.m_entries[static_cast<std::size_t>(i)];
        if (e.reactantBond < 0) continue;
        m_bondPairs.emplace_back(e.reactantBond, e.productBond);
        // The only earlier entry is the starting one, so no ring can close yet.
        if (i == start + 1) continue;
        const int parent = OtherAtom(rm, e.reactantBond, e.reactant);
        if (!m.m_reactantSide->m_ringAtoms.IsMember(e.reactant) ||
            !m.m_productSide->m_ringAtoms.IsMember(e.product))
            continue;
        const mkMemberList neighbours = m.m_reactantAlf->GetNeighborAtomSet(e.reactant);
        for (int j = start; j < i; ++j) {
            const MapEntry& earlier = m_mapping.m_entries[static_cast<std::size_t>(j)];
            // The bond to the parent is already in the list; another neighbour mapped earlier
            // means a ring closes at this atom.
            if (earlier.reactant == parent || !neighbours.IsMember(earlier.reactant)) continue;
            const int productBond = m.m_productAdj->FindBond(e.product, earlier.product);
            if (productBond < 0) {
                // The ring closes in the reactant but not in the product. The change is charged to
                // this atom and its parent, not to the earlier neighbour.
                ++m_changes[static_cast<std::size_t>(e.reactant)];
                ++m_changes[static_cast<std::size_t>(parent)];
            } else {
                m_bondPairs.emplace_back(m.m_reactantAdj->FindBond(e.reactant, earlier.reactant),
                                         productBond);
            }
            // Only the earliest such neighbour is used, so an entry contributes one closing bond
            // at most.
            break;
        }
    }
}

void MappingEvaluator::CountKeyAndOrderChanges() {
    const AaMapper& m = *m_owner;
    for (int i = std::max(m_mapping.m_startIndex, 0); i < m_mapping.Count(); ++i) {
        const MapEntry& e = m_mapping.m_entries[static_cast<std::size_t>(i)];
        // From version 33 on, a key difference may already have been counted by
        // CountAtomChanges(). The second count raises m_changeSum but not the number of changed
        // atoms, which takes each atom once.
        if (m.m_reactantFullKeys[static_cast<std::size_t>(e.reactant)] !=
            m.m_productFullKeys[static_cast<std::size_t>(e.product)])
            ++m_changes[static_cast<std::size_t>(e.reactant)];
    }
    const mkMolecule& rm = m.m_reactantSide->m_molecule;
    for (const auto& [rb, pb] : m_bondPairs) {
        if (rb < 0 || pb < 0) continue;
        if (m.m_reactantBondCodes[static_cast<std::size_t>(rb)] ==
            m.m_productBondCodes[static_cast<std::size_t>(pb)])
            continue;
        const mkBond* bond = rm.GetBond(rb);
        // A bond whose code differs marks both its ends and so adds 2 to the sum.
        ++m_changes[static_cast<std::size_t>(bond->m_iatm1)];
        ++m_changes[static_cast<std::size_t>(bond->m_iatm2)];
    }
}

void MappingEvaluator::Summarize() {
    // -1 means not yet summed. Changes of 0, 2 and 1 give two changed atoms and a sum of 3.
    if (m_changedAtoms >= 0) return;
    m_changedAtoms = 0;
    m_changeSum = 0;
    for (int c : m_changes) {
        if (c != 0) ++m_changedAtoms;
        m_changeSum += c;
    }
}

void MappingEvaluator::ComputeTieBreak() {
    if (m_tieComputed) return;
    m_tieComputed = true;
    m_tieA = m_tieB = 0;
    // Both comparisons need the mapping's bonds, and the torsions read them from m_bondPairs,
    // which exists only after counting.
    if (!m_counted) EnsureCounted();
    AaMapper& m = *m_owner;
    // Torsions need 3D on both sides; if either lacks it, both are compared by their directions in
    // x and y.
    if (m.m_reactantSide->m_molecule.Has3DCoordinates() && m.m_productSide->m_molecule.Has3DCoordinates())
        CompareTorsions();
    else
        CompareBondAngles();
}

// Compares the dihedral angle of each reactant torsion whose three bonds are all mapped with that
// of the product torsion made of their images. m_tieA stays 0, so in 3D m_tieB alone decides.
void MappingEvaluator::CompareTorsions() {
    AaMapper& m = *m_owner;
    const TorsionTable& rt = m.GetReactantTorsions();
    const TorsionTable& pt = m.GetProductTorsions();
    std::vector<int> image(static_cast<std::size_t>(m.m_reactantSide->m_molecule.GetNB()), -1);
    for (const auto& [rb, pb] : m_bondPairs)
        if (rb >= 0) image[static_cast<std::size_t>(rb)] = pb;
    auto imageOf = [&](int bond) { return bond >= 0 ? image[static_cast<std::size_t>(bond)] : -1; };
    for (const auto& [a, b] : m_bondPairs) {
        if (a < 0 || static_cast<std::size_t>(a) >= rt.m_centralTorsions.size()) continue;
        for (int t : rt.m_centralTorsions[static_cast<std::size_t>(a)]) {
            const TorsionTable::Torsion& torsion = rt.m_torsions[static_cast<std::size_t>(t)];
            const int first = imageOf(torsion.first), last = imageOf(torsion.last);
            if (first < 0 || last < 0) continue;
            // An image b of -1 is harmless here, since Find() answers -1 for it.
            const int u = pt.Find(first, b, last);
            if (u < 0) continue;
            double delta =
                mkNormalizeAngle(mkNormalizeAngle(pt.m_torsions[static_cast<std::size_t>(u)].angle) -
                                 mkNormalizeAngle(torsion.angle));
            // Takes the shorter way round: 1.5 pi counts as 0.5 pi.
            if (delta >= std::numbers::pi) delta = kTwoPi - delta;
            // The square root keeps one large deviation from drowning several small ones: four
            // times the angle costs twice as much. A delta of 0.25 adds 5, and fractions are
            // dropped at each addition.
            m_tieB = static_cast<std::uint32_t>(m_tieB + 10.0 * std::sqrt(delta));
        }
    }
}

// Works in two stages on the quantized bond directions: m_tieA counts atoms where the drawing
// turns the other way, as in a mirrored part, and m_tieB sums how far corresponding bonds point
// apart.
void MappingEvaluator::CompareBondAngles() {
    AaMapper& m = *m_owner;
    const mkMolecule& rm = m.m_reactantSide->m_molecule;
    const mkMolecule& pm = m.m_productSide->m_molecule;
    const AngleQuantizer& quantizer = AngleQuantizer::Instance();
    std::vector<float> angleR(static_cast<std::size_t>(rm.GetNB()), 0),
        angleP(static_cast<std::size_t>(pm.GetNB()), 0);
    std::vector<int> givenBy(static_cast<std::size_t>(rm.GetNB()), -1);
    mkSet withAngleR(rm.GetNB()), withAngleP(pm.GetNB());
    auto direction = [&](const mkMolecule& molecule, int from, int to) {
        const Point3D& a = molecule.GetAtom(from)->GetXYZ();
        const Point3D& b = molecule.GetAtom(to)->GetXYZ();
        return quantizer.Quantize(static_cast<float>(b.y - a.y), static_cast<float>(b.x - a.x));
    };
    for (int i = 0; i < m_mapping.Count(); ++i) {
        const MapEntry& e = m_mapping.m_entries[static_cast<std::size_t>(i)];
        if (e.reactantBond < 0 || e.productBond < 0) continue;
        // Both sides measure from the entry's own atom towards the atom at the other end of its
        // bond, so the two angles of a bond pair are comparable.
        angleR[static_cast<std::size_t>(e.reactantBond)] =
            direction(rm, e.reactant, OtherAtom(rm, e.reactantBond, e.reactant));
        angleP[static_cast<std::size_t>(e.productBond)] =
            direction(pm, e.product, OtherAtom(pm, e.productBond, e.product));
        givenBy[static_cast<std::size_t>(e.reactantBond)] = i;
        withAngleR.SetMember(e.reactantBond);
        withAngleP.SetMember(e.productBond);
    }
    // Turning sense at atoms with two carried bonds.
    for (const MapEntry& e : m_mapping.m_entries) {
        const mkSet bondsR = m.m_reactantAlf->GetAtomBondSet(e.reactant).Intersection(withAngleR);
        const mkSet bondsP = m.m_productAlf->GetAtomBondSet(e.product).Intersection(withAngleP);
        if (bondsR.Count() <= 1 || bondsP.Count() <= 1) continue;
        std::vector<AtomPair> pairs;
        for (int bond = bondsR.Next(-1); bond >= 0; bond = bondsR.Next(bond)) {
            const int image = m.GetProductBondImage(m_mapping, bond);
            if (image >= 0) pairs.emplace_back(bond, image);
        }
        if (pairs.size() != 2) continue;
        // Puts the bond mapped earlier first, whatever the bond numbers, so that both differences
        // below are taken in mapping order.
        if (givenBy[static_cast<std::size_t>(pairs[1].first)] <
            givenBy[static_cast<std::size_t>(pairs[0].first)])
            std::swap(pairs[0], pairs[1]);
        double dR = angleR[static_cast<std::size_t>(pairs[0].first)] -
                    angleR[static_cast<std::size_t>(pairs[1].first)];
        double dP = angleP[static_cast<std::size_t>(pairs[0].second)] -
                    angleP[static_cast<std::size_t>(pairs[1].second)];
        // Directions lie between 0 and 2 pi, so one added turn is enough to make a difference
        // non-negative.
        if (dR < 0) dR += kTwoPi;
        if (dP < 0) dP += kTwoPi;
        // Below pi is one turning sense, from pi on the other: 0.5 pi against 1.5 pi counts, 0.5
        // pi against 0.9 pi does not.
        if ((dR < std::numbers::pi) != (dP < std::numbers::pi)) ++m_tieA;
    }
    // Directions of corresponding bonds.
    for (int i = 1; i < m_mapping.Count(); ++i) {
        const MapEntry& e = m_mapping.m_entries[static_cast<std::size_t>(i)];
        if (e.reactantBond < 0 || e.productBond < 0) continue;
        double delta = std::abs(angleR[static_cast<std::size_t>(e.reactantBond)] -
                                angleP[static_cast<std::size_t>(e.productBond)]);
        if (delta > std::numbers::pi) delta = kTwoPi - delta;
        // Rounded to the nearest whole number: directions one sector (pi / 32) apart add 3,
        // opposite ones add 18.
        m_tieB += static_cast<std::uint32_t>(std::floor(10.0 * std::sqrt(delta) + 0.5));
    }
}

// ---- torsions and directions

const TorsionTable& AaMapper::GetReactantTorsions() {
    // Built on first use and then shared by all evaluations, so later changes to the side
    // molecule's coordinates or bonds would not show.
    if (!m_reactantTorsions) {
        m_reactantTorsions = std::make_unique<TorsionTable>();
        m_reactantTorsions->Build(m_reactantSide->m_molecule);
    }
    return *m_reactantTorsions;
}

const TorsionTable& AaMapper::GetProductTorsions() {
    if (!m_productTorsions) {
        m_productTorsions = std::make_unique<TorsionTable>();
        m_productTorsions->Build(m_productSide->m_molecule);
    }
    return *m_productTorsions;
}

void TorsionTable::Build(mkMolecule& molecule) {
    m_torsions.clear();
    m_bondTorsions.assign(static_cast<std::size_t>(molecule.GetNB()), {});
    m_centralTorsions.assign(static_cast<std::size_t>(molecule.GetNB()), {});
    const mkAdj& adj = *molecule.GetAdj();
    auto add = [&](const int path[4]) {
        const int k = static_cast<int>(m_torsions.size());
        const int b1 = adj.FindBond(path[0], path[1]), b2 = adj.FindBond(path[1], path[2]),
                  b3 = adj.FindBond(path[2], path[3]);
        // Indices are appended in rising order, which keeps each bond's list sorted as the binary
        // search in Find() requires.
        for (int b : {b1, b2, b3})
            m_bondTorsions[static_cast<std::size_t>(b)].push_back(k);
        m_centralTorsions[static_cast<std::size_t>(b2)].push_back(k);
        const double angle =
            DihedralAngle(molecule.GetAtom(path[0])->GetXYZ(), molecule.GetAtom(path[1])->GetXYZ(),
                          molecule.GetAtom(path[2])->GetXYZ(), molecule.GetAtom(path[3])->GetXYZ());
        m_torsions.push_back({b1, b2, b3, angle});
    };
    // Every simple path of four atoms once, from its lower-numbered end, in lexicographic order.
    int path[4];
    for (path[0] = 0; path[0] < adj.GetNumAtoms(); ++path[0])
        for (int i = 0; i < adj.GetNumNeighbors(path[0]); ++i) {
            path[1] = adj.GetNeighbor(path[0], i);
            for (int j = 0; j < adj.GetNumNeighbors(path[1]); ++j) {
                path[2] = adj.GetNeighbor(path[1], j);
                if (path[2] == path[0]) continue;
                for (int k = 0; k < adj.GetNumNeighbors(path[2]); ++k) {
                    path[3] = adj.GetNeighbor(path[2], k);
                    // The test against path[0] keeps three-membered rings from giving a path that
                    // ends where it began. Of 0-1-2-3 and 3-2-1-0 the last test keeps the first.
                    if (path[3] == path[1] || path[3] == path[0] || path[3] < path[0]) continue;
                    add(path);
                }
            }
        }
}

int TorsionTable::Find(int a, int b, int c) const {
    for (int bond : {a, b, c})
        if (bond < 0 || static_cast<std::size_t>(bond) >= m_bondTorsions.size()) return -1;
    const auto& first = m_bondTorsions[static_cast<std::size_t>(a)];
    const auto& second = m_bondTorsions[static_cast<std::size_t>(b)];
    const auto& third = m_bondTorsions[static_cast<std::size_t>(c)];
    // The list ascends, so the first hit is the lowest torsion.
    for (int t : first)
        if (std::binary_search(second.begin(), second.end(), t) &&
            std::binary_search(third.begin(), third.end(), t))
            return t;
    return -1;
}

AngleQuantizer::AngleQuantizer()
    : m_tangents(16), m_binWidth(static_cast<float>((std::numbers::pi / 2) / 16)) {
    // Entry i is the tangent of the upper edge of sector i within a quadrant. Edge 16 would be pi
    // / 2, where the tangent has no finite value, so it is not stored.
    for (int i = 0; i < 16; ++i)
        m_tangents[static_cast<std::size_t>(i)] = std::tan(static_cast<float>(i) * m_binWidth);
}

const AngleQuantizer& AngleQuantizer::Instance() {
    static const AngleQuantizer quantizer;
    return quantizer;
}

float AngleQuantizer::Quantize(float y, float x) const {
    // The lower bound avoids a division by zero for vertical bonds. Two atoms at the same place
    // give a slope of 0 and so fall in the first sector.
    const float e = std::abs(y) / std::max(std::abs(x), 1e-7f);
    // Slopes steeper than the last stored edge stay in sector 16.
    int i = 16;
    for (int k = 1; k < 16; ++k)
        if (m_tangents[static_cast<std::size_t>(k)] >= e) {
            i = k;
            break;
        }
    // For y = 1 and x = 2 the slope 0.5 lies between the edges 4 (0.414) and 5 (0.535), so i is 5
    // and f is 4.5 * pi / 32, about 0.442.
    const float f = (static_cast<float>(i) - 0.5f) * m_binWidth;
    const float pi = static_cast<float>(std::numbers::pi);
    // The signs of x and y unfold the first-quadrant angle to the full circle: the same slope with
    // x = -2 gives pi - 0.442, about 2.70.
    if (x >= 0) return y >= 0 ? f : 2 * pi - f;
    return y >= 0 ? pi - f : pi + f;
}

} // namespace AaMapper_Impl
