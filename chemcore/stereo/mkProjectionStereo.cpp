// Stereo read from projection drawings without wedges: sugar rings in Haworth perspective, cyclohexanes as
// chairs and open chains as Fischer crosses. Each reader records the atom's tetrahedral model as usual and
// then overrides the value with what the projection says.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "chemcore/molutil/mkAngularOrder.h"
#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkGeometryBasics.h"
#include "chemcore/objects/mkMeasures.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkRingInfo.h"
#include "chemcore/perception/mkRingTransit.h"
#include "chemcore/stereo/mkGraphicalStereo.h"
#include "chemcore/stereo/mkStereoGeometry.h"
#include "chemcore/stereo/mkStereoModels.h"
#include "chemcore/stereo/mkStereoUtil.h"

namespace {

// Angles in this code are held in radians, and the degree limits written in the tests are
// multiplied by this before they are compared.
constexpr double kDeg = kmkRadiansPerDegree;
constexpr double kPi = std::numbers::pi;
constexpr double kVerticalRatio = 0.17632; // tan 10 degrees

// Both limits are included, and nothing is wrapped at 360 degrees. A range across zero has to be
// tested as the complement of its opposite, as the Haworth reader does with 89 to 271.
bool Within(double angle, double lowDeg, double highDeg) {
    return angle >= lowDeg * kDeg && angle <= highDeg * kDeg;
}
// Accepts 10 degrees to either side of straight up (90) or straight down (270), and expects a
// direction already normalised to 0 to 360.
bool Vertical(double angle) {
    return Within(angle, 80, 100) || Within(angle, 260, 280);
}

const Point3D& P(const mkMolecule& mol, int atom) {
    return mol.GetAtom(atom)->GetXYZ();
}

// The first comparison also guards the division: it can only hold when dy is not zero. A zero
// vector is therefore neither vertical nor horizontal. With dy = 6 a dx of 1 gives 0.167 and
// passes, while with dy = 5 it gives 0.2 and fails.
bool IsVerticalVector(double dx, double dy) {
    return std::fabs(dy) > std::fabs(dx) && std::fabs(dx / dy) < kVerticalRatio;
}
bool IsHorizontalVector(double dx, double dy) {
    return std::fabs(dy) < std::fabs(dx) && std::fabs(dy / dx) < kVerticalRatio;
}

// Every ring atom and every neighbour of one has its position (a missing atom cannot be walked, a
// coordinate that is no number shows no direction).
bool RingAtomsPresent(mkMolecule& mol, const mkSet& atoms) {
    // The neighbours are checked along with the ring atoms because the readers take directions to
    // substituents as well as along ring edges. Without an adjacency table a non-empty set fails,
    // and an empty set passes.
    mkAdj* adj = mol.GetAdj(kmkErrDest_Throw, kmkErrDest_Discard);
    for (int a = atoms.Next(-1); a >= 0; a = atoms.Next(a)) {
        if (!mkStereoGeometry::HasPosition(mol, a) || !adj || a >= adj->GetNumAtoms()) return false;
        for (int k = 0; k < adj->GetNumNeighbors(a); ++k)
            if (!mkStereoGeometry::HasPosition(mol, adj->GetNeighbor(a, k))) return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Fischer crosses

void mkGraphicalStereo::ReadFischerProjections() {
    mkMolecule& mol = *m_pMolecule;
    if (!m_pAdj || !m_pRingInfo) return;
    // The Fischer reader takes a carbon outside rings, sorts its neighbours into the four arms of
    // a cross, looks for support for a projection beyond the two vertical arms, and only then
    // turns the clockwise order of the neighbours into a parity.
    const mkSet& ringAtoms = m_pRingInfo->m_ringAtoms;
    for (int s = 0; s < m_nAtomsCopy && s < m_pAdj->GetNumAtoms(); ++s) {
        const mkAtom* atom = mol.GetAtom(s);
        const int value = m_atoms.GetValue(s);
        // An atom that already has value 1 or 2 is left alone, so this reader only fills in
        // centres which the earlier readers left open.
        if (!atom || value == 1 || value == 2 || ringAtoms.IsMember(s) || EffectiveElement(*atom) != 6)
            continue;
        const int count = m_pAdj->GetNumNeighbors(s);
        if (count < 3 || count > 4) continue;
        // Each arm holds one neighbour, and a second one in the same direction overwrites the
        // first. That leaves another arm empty, so the checks after the loop reject the atom: four
        // neighbours must fill four arms, three must fill both vertical arms and one side.
        int upper = -1, lower = -1, left = -1, right = -1;
        bool positions = true;
        for (int k = 0; k < count && positions; ++k) {
            const int n = m_pAdj->GetNeighbor(s, k);
            if (!mkStereoGeometry::HasPosition(mol, n) || !mkStereoGeometry::HasPosition(mol, s)) {
                positions = false;
                break;
            }
            const double dx = P(mol, n).x - P(mol, s).x, dy = P(mol, n).y - P(mol, s).y;
            // Only the vertical arms are held to the 10 degree limit. Every other direction counts
            // as left or right by the sign of dx, so a slanted side bond still fits the cross.
            if (IsVerticalVector(dx, dy))
                (dy > 0.0 ? upper : lower) = n;
            else
                (dx < 0.0 ? left : right) = n;
        }
        if (!positions || upper < 0 || lower < 0) continue;
        if (count == 3 && left < 0 && right < 0) continue;
        if (count == 4 && (left < 0 || right < 0)) continue;

        bool cross = false;
        // Support from one of the two vertical neighbours is enough. Without it the atom is
        // skipped, since four bonds at right angles alone do not show that a projection is meant.
        for (int D : {upper, lower}) {
            if (cross) break;
            // This test relies on the Haworth and chair readers having run before: a vertical
            // neighbour they have set marks this atom as part of a chain attached to a projected
            // ring.
            const int source = m_atoms.GetSource(D);
            if (source == kmkSourceHaworth || source == kmkSourceChair) {
                cross = true;
                break;
            }
            // A vertical neighbour in a ring supports the cross when neither side arm is a carbon.
            // With a carbon at the side the search goes on to the bonds beyond the neighbour.
            if (ringAtoms.IsMember(D)) {
                const bool carbonSide = (left >= 0 && mol.GetAtom(left)->m_type == 6) ||
                                        (right >= 0 && mol.GetAtom(right)->m_type == 6);
                if (!carbonSide) {
                    cross = true;
                    break;
                }
            }
            for (int k = 0; k < m_pAdj->GetNumNeighbors(D) && !cross; ++k) {
                const int G = m_pAdj->GetNeighbor(D, k);
                if (G == s || !mol.GetAtom(G)) continue;
                if (m_pRingInfo->m_ringBonds.IsMember(m_pAdj->GetNeighborBond(D, k))) continue;
                const double dx = P(mol, G).x - P(mol, D).x, dy = P(mol, G).y - P(mol, D).y;
                const bool zero = dx == 0.0 && dy == 0.0;
                // The chain beyond the vertical neighbour has to continue vertically to a carbon
                // or turn off horizontally to an atom of whatever element. An atom drawn exactly
                // on top of the neighbour has no direction and is let through.
                const bool fits = zero ||
                                  (IsVerticalVector(dx, dy) && EffectiveElement(*mol.GetAtom(G)) == 6) ||
                                  IsHorizontalVector(dx, dy);
                if (!fits) continue;
                // A vertical neighbour with two bonds has only this one continuation, so there is
                // no further angle to test.
                if (m_pAdj->GetNumNeighbors(D) == 2) {
                    cross = true;
                    break;
                }
                const mkAngularOrder around(mol, nullptr, D, mkAngularOrder::kClockwise);
                if (around.GetSpannedSector(around.IndexOf(G)) <= 160.0 * kDeg) continue;
                const mkAngularOrder atS(mol, nullptr, s, mkAngularOrder::kClockwise);
                const double sector = atS.GetSpannedSector(atS.IndexOf(D));
                // In a right-angled cross the opening around a vertical arm, from the ligand on
                // one side to the ligand on the other, is 180 degrees with four ligands and 90 +
                // 180 = 270 with three. Both ranges allow 20 degrees either way.
                if ((count == 4 && Within(sector, 160, 200)) || (count == 3 && Within(sector, 250, 290)))
                    cross = true;
            }
        }
        if (!cross) continue;
        // In a Fischer cross the vertical bonds point away from the viewer and the horizontal ones
        // towards the viewer. The marks read here (1 towards, 2 away, 0 for no mark or no such
        // arm) are compared with that convention.
        const int U = GetBondStereoEnd(s, upper), W = GetBondStereoEnd(s, lower);
        const int L = left >= 0 ? GetBondStereoEnd(s, left) : 0,
                  R = right >= 0 ? GetBondStereoEnd(s, right) : 0;
        // One bond towards and the opposite one away cannot belong to a flat cross, so the atom
        // keeps the value it had.
        if ((U == 2 && W == 1) || (U == 1 && W == 2) || (L == 2 && R == 1) || (L == 1 && R == 2)) continue;
        const bool agree = U == 2 || W == 2 || L == 1 || R == 1;
        const bool contra = U == 1 || W == 1 || L == 2 || R == 2;
        mkAngularOrder order(mol, nullptr, s, mkAngularOrder::kClockwise);
        // Marks that only contradict the convention describe the cross seen from behind, which
        // inverts the parity. Upper = 1 alone inverts it; upper = 2 alone does not; upper = 2 with
        // right = 2 is mixed, so the parity stays and the atom is noted as ambiguous below.
        if (contra && !agree) order.m_parity = !order.m_parity;
        // With four ligands the parity refers to an order that begins at the upper arm, so it has
        // to be read after this rotation.
        if (count == 4) order.Rotate(upper, 0);
        const bool p = order.m_parity;
        mkStereo_sp3 model(&mol, s, m_pRingInfo);
        // The model is stored first because its result tells whether the atom can be a centre. The
        // projection replaces the value only when that is above 0, and storing the model later
        // would overwrite what the projection set.
        StoreTetrahedralModel(model);
        if (m_atoms.GetValue(s) > 0) {
            // A true parity means 1 here, whereas a true flag gives 2 in the Haworth and chair
            // readers. The three mappings are not interchangeable.
            m_atoms.SetValue(s, p ? 1 : 2, kmkSourceFischer);
            m_bsAmbiguousAtoms.SetMember(s, agree && contra);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Haworth perspective

void mkGraphicalStereo::ReadHaworthProjections() {
    mkMolecule& mol = *m_pMolecule;
    if (!m_pAdj || !m_pRingInfo || !m_pAlf) return;
    mkRingInfo& rings = *m_pRingInfo;
    const mkSet fusionAtoms = rings.GetFusionAtoms();
    const double sin5 = std::sin(5.0 * kDeg), sin20 = std::sin(20.0 * kDeg);
    // Each ring goes through two passes. The first gathers evidence that the ring is drawn in
    // perspective at all, and the second assigns values to its atoms. The second pass accepts much
    // looser directions, so it must not run on a ring that failed the first.
    for (int r = 0; r < rings.GetRingCount(); ++r) {
        if (m_delocalizedRings.IsMember(r)) continue;
        const mkSet& ringBonds = rings.GetRingBonds(r);
        if (!RingAtomsPresent(mol, rings.GetRingAtoms(r))) continue;
        mkRingTransit_WithAngles* walk = GetRingTransit(r);
        if (!walk || walk->GetSize() < 3 || !walk->IsConvex()) continue;
        const int n = walk->GetSize();
        const std::vector<int>& order = walk->GetOrder();
        // A triangle qualifies only if at least one of its angles from GetAngleAt lies within 5
        // degrees of 0 or 180. Using the sine covers both directions and the wrap at 360 in one
        // test.
        if (n == 3) {
            bool flat = false;
            for (int i = 0; i < 3; ++i)
                if (std::fabs(std::sin(walk->GetAngleAt(i))) <= sin5) flat = true;
            if (!flat) continue;
        }
        bool skip = false;
        // A single near-vertical angle from GetAngleAt, or a corner within 10 degrees of straight,
        // rules out the whole ring, because vertical substituents could then not be told from
        // ordinary flat ones.
        for (int i = 0; i < n && !skip; ++i)
            if (Vertical(walk->GetAngleAt(i)) || Within(walk->GetAngle(i), 170, 190)) skip = true;
        if (skip) continue;

        int vertical = 0;
        bool flag = false;
        for (int i = 0; i < n; ++i) {
            const int E = order[static_cast<std::size_t>(i)];
            const int count = m_pAdj->GetNumNeighbors(E);
            if (count != 3 && count != 4) continue;
            const int ringsOfE = rings.GetRingsContainingAtom(E, 0).Count();
            if (count == 4 && ringsOfE == 3 && fusionAtoms.IsMember(E)) continue;
            const double beta = walk->GetBisector(i);
            // Bond i of the walk joins atoms i and i + 1, so the bond before atom i is i - 1,
            // wrapped: for i = 0 in a six-membered ring it is bond 5.
            const int prevBond = walk->GetBonds()[static_cast<std::size_t>((i + n - 1) % n)];
            const int nextBond = walk->GetBonds()[static_cast<std::size_t>(i)];
            for (int k = 0; k < count; ++k) {
                const int X = m_pAdj->GetNeighbor(E, k);
                const int b = m_pAdj->GetNeighborBond(E, k);
                const mkBond* bond = mol.GetBond(b);
                if (!bond || !mol.GetAtom(X) || ringBonds.IsMember(b)) continue;
                if (rings.m_crowdedFusionBonds.IsMember(b)) continue;
                if (!rings.m_ringBonds.IsMember(b) && fusionAtoms.IsMember(E) && ringsOfE >= 3) continue;
                // A bond with a wedge or hash already states its own direction and gives no
                // evidence for a projection.
                if (bond->m_gstereo != 0) continue;
                const double w = DirectionAngle2D(mol, E, X);
                if (!Vertical(w)) continue;
                const bool fused = rings.m_fusionBonds.IsMember(b);
                const double tol = (fused ? 30.0 : 16.0) * kDeg;
                // Direction of the substituent relative to the bisector of the ring corner. Near 0
                // it stands straight out from the ring, as in a flat drawing, and is not counted.
                // With beta = 30 and w = 90 the result is 60, which passes the 16 degree
                // tolerance.
                const double w2 = mkNormalizeAngle(w - beta);
                if (w2 < tol || w2 > 2.0 * kPi - tol) continue;
                // When the bisector itself is nearly vertical, only a substituent pointing the
                // opposite way counts: beta = 90 with w = 270 gives 180 and passes.
                if ((beta > 80 * kDeg && beta < 100 * kDeg) || (beta > 260 * kDeg && beta < 280 * kDeg))
                    if (w2 < kPi - tol || w2 > kPi + tol) continue;
                if (count == 4) {
                    int Y = -1;
                    for (int q = 0; q < count; ++q) {
                        const int cand = m_pAdj->GetNeighbor(E, q);
                        if (cand != X && !ringBonds.IsMember(m_pAdj->GetNeighborBond(E, q)) &&
                            mol.GetAtom(cand))
                            Y = cand;
                    }
                    if (Y >= 0) {
                        // Two substituents spread evenly about the bisector look the same in a
                        // flat ring. With beta = 0 and bonds at 90 and 270 their mean lies on the
                        // bisector line and the sine is 0, so they are skipped. With beta = 60 the
                        // same bonds give a sine of about 0.87 and count.
                        const double mean = mkAngleBisector({w, DirectionAngle2D(mol, E, Y)}, false);
                        if (std::fabs(std::sin(mean - beta)) < sin20) continue;
                    }
                }
                // A substituent on the bisector's side is discarded if its bond shares a
                // four-membered ring with a neighbouring, nearly horizontal fusion bond: it is
                // then the side of a fused square and not a vertical substituent.
                if (!Within(w2, 89, 271)) {
                    bool blocked = false;
                    for (int rb : {prevBond, nextBond}) {
                        if (!rings.m_fusionBonds.IsMember(rb) || !mol.GetBond(rb)) continue;
                        const mkBond* ringBond = mol.GetBond(rb);
                        const double dir = DirectionAngle2D(mol, ringBond->m_iatm1, ringBond->m_iatm2);
                        if (std::fabs(std::sin(dir)) > std::sin(10.0 * kDeg)) continue;
                        const mkSet shared =
                            rings.GetRingsContaining(rb, 0).Intersection(rings.GetRingsContaining(b, 0));
                        for (int q = shared.Next(-1); q >= 0; q = shared.Next(q))
                            if (rings.GetRingSize(q) == 4) blocked = true;
                    }
                    if (blocked) continue;
                }
                // Where the substituent bond and both ring bonds at this atom are fusion bonds,
                // membership in more than one three-membered ring explains the vertical line, so
                // it is not counted.
                if (fused && rings.m_fusionBonds.IsMember(prevBond) &&
                    rings.m_fusionBonds.IsMember(nextBond)) {
                    int small = 0;
                    const mkSet through = rings.GetRingsContaining(b, 0);
                    for (int q = through.Next(-1); q >= 0; q = through.Next(q))
                        if (rings.GetRingSize(q) == 3) ++small;
                    if (small > 1) continue;
                }
                const double shorter = std::min(mkBondLength(mol, prevBond, false, nullptr),
                                                mkBondLength(mol, nextBond, false, nullptr));
                // A short bond pointing against the bisector from a sharp corner is strong enough
                // evidence by itself. It sets the flag and is then not added to the count of
                // vertical substituents.
                if (mkBondLength(mol, b, false, nullptr) < 2.0 * shorter &&
                    walk->GetAngle(i) > 285.0 * kDeg && Within(w2, 89, 271)) {
                    flag = true;
                } else if (!fused && (rings.m_ringBonds.IsMember(b) || !rings.m_junctionAtoms.IsMember(E))) {
                    ++vertical;
                }
                if (!fused) {
                    const int previous = order[static_cast<std::size_t>((i + n - 1) % n)];
                    const mkAngularOrder around(mol, nullptr, E, mkAngularOrder::kClockwise);
                    const int at = around.IndexOf(previous);
                    // The substituent comes directly after the previous ring atom in clockwise
                    // order, ahead of the next ring atom. That position also settles the question
                    // for the whole ring.
                    if (at >= 0 && around.GetLigand(at + 1) == X) flag = true;
                }
            }
        }
        // Two counted vertical substituents or one flag are needed. A single vertical bond occurs
        // in ordinary flat drawings too.
        if (vertical <= 1 && !flag) continue;

        // A bold front edge: Up ring bonds whose wide end faces the viewer.
        bool g = false, h = false;
        for (int i = 0; i < n; ++i) {
            const int rb = walk->GetBonds()[static_cast<std::size_t>(i)];
            const mkBond* ringBond = mol.GetBond(rb);
            if (!ringBond || ringBond->m_gstereo != kmkGStereoUp) continue;
            const int a = order[static_cast<std::size_t>(i)];
            const double theta = DirectionAngle2D(mol, a, order[static_cast<std::size_t>((i + 1) % n)]);
            int compare = -1;
            // Comparing against the first bond atom on a rising edge and the second on a falling
            // edge makes the result independent of the walk: g means that the bond's first atom is
            // the lower one, h that it is the upper one. Edges within 10 degrees of horizontal set
            // neither.
            if (Within(theta, 10, 170))
                compare = ringBond->m_iatm1;
            else if (Within(theta, 190, 350))
                compare = ringBond->m_iatm2;
            if (compare < 0) continue;
            (compare == a ? g : h) = true;
        }

        if (m_averageBondLength < 0.0) m_averageBondLength = mol.GetAverageBondLength(nullptr);
        // Coordinate differences below a twentieth of the average bond length count as level. For
        // an average of 30 that is 1.5. The average is computed once, with the negative start
        // value marking it as not yet taken.
        const double t = std::fabs(m_averageBondLength) / 20.0;
        for (int i = 0; i < n; ++i) {
            const int E = order[static_cast<std::size_t>(i)];
            const int count = m_pAdj->GetNumNeighbors(E);
            if (count != 3 && count != 4) continue;
            int ups = 0, downs = 0, sides = 0, upAtom = -1, downAtom = -1;
            for (int k = 0; k < count; ++k) {
                const int X = m_pAdj->GetNeighbor(E, k);
                const int b = m_pAdj->GetNeighborBond(E, k);
                const mkBond* bond = mol.GetBond(b);
                if (!bond || !mol.GetAtom(X) || ringBonds.IsMember(b) || bond->m_gstereo != 0) continue;
                const double dir = DirectionAngle2D(mol, E, X);
                // Once the ring is accepted, an unmarked substituent counts as up or down unless
                // it lies within 10 degrees of horizontal. Of several on one side, the one
                // reaching farthest up or down is kept.
                if (Within(dir, 10, 170)) {
                    ++ups;
                    if (upAtom < 0 || P(mol, X).y > P(mol, upAtom).y) upAtom = X;
                } else if (Within(dir, 190, 350)) {
                    ++downs;
                    if (downAtom < 0 || P(mol, X).y < P(mol, downAtom).y) downAtom = X;
                } else {
                    ++sides;
                }
            }
            if (ups + downs + sides == 0) continue;
            // The upper substituent takes precedence. With neither an upper nor a lower one this
            // is -1, which the three-neighbour case below has to handle.
            const int e = upAtom >= 0 ? upAtom : downAtom;
            const int prev = order[static_cast<std::size_t>((i + n - 1) % n)];
            const int next = order[static_cast<std::size_t>((i + 1) % n)];
            const double d1x = P(mol, prev).x - P(mol, E).x, d1y = P(mol, prev).y - P(mol, E).y;
            const double d2x = P(mol, next).x - P(mol, E).x, d2y = P(mol, next).y - P(mol, E).y;
            mkAngularOrder around(mol, nullptr, E, mkAngularOrder::kClockwise);
            bool unknown = false;
            if (count == 3) {
                bool H = around.m_parity;
                // The clockwise order is taken on paper, while the ring is seen edge-on. An atom
                // with its previous neighbour to the right and its next to the left keeps the
                // parity, and the reverse arrangement inverts it, since such atoms lie on opposite
                // edges of the ring.
                if (!(d1x > t && d2x < -t)) {
                    if (d1x < -t && d2x > t) {
                        H = !H;
                    } else if ((d1y > t && d2y < t) || (d1y < t && d2y > t)) {
                        // At a side corner the left-to-right test decides nothing, so the
                        // substituent does: pointing down inverts the parity, pointing up keeps
                        // it. A purely horizontal one shows neither, and the value becomes 3.
                        if (e < 0)
                            unknown = true;
                        else if (P(mol, E).y > P(mol, e).y)
                            H = !H;
                    }
                }
                around.m_parity = H;
            } else {
                // With four neighbours the order has to begin at the next ring atom before the
                // parity is read. The position of both ring neighbours then decides on the
                // inversion, and the substituents are not consulted.
                around.Rotate(next, 0);
                bool H = around.m_parity;
                if (!(d1x > t && d2x < -t)) {
                    if ((d1x < -t && d2x > t) || (d1y < -t && d2y > t)) H = !H;
                }
                around.m_parity = H;
            }
            bool H = around.m_parity;
            // Bold edges in the g sense alone turn the ring over and invert the reading. If both
            // senses occur nothing is inverted, and the atom is noted as ambiguous below.
            if (g && !h) H = !H;
            // Compared with one substituent up and one down, a pair on the same side has one
            // member moved past a ring bond in the clockwise order. That is a single exchange, so
            // the parity flips.
            if (ups == 2 || downs == 2) H = !H;
            mkStereo_sp3 model(&mol, E, m_pRingInfo);
            StoreTetrahedralModel(model);
            const int value = m_atoms.GetValue(E);
            // The model stored just before shows what the marks alone give. A ring atom that gets
            // 1 or 2 from them keeps that value, and an incapable atom stays incapable.
            if (value > 0 && !(rings.m_ringAtoms.IsMember(E) && (value == 1 || value == 2))) {
                m_atoms.SetValue(E, unknown ? 3 : (H ? 2 : 1), kmkSourceHaworth);
                m_bsAmbiguousAtoms.SetMember(E, g && h);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Chairs

void mkGraphicalStereo::ReadChairProjections() {
    mkMolecule& mol = *m_pMolecule;
    if (!m_pAdj || !m_pRingInfo || !m_pAlf) return;
    mkRingInfo& rings = *m_pRingInfo;
    for (int r = 0; r < rings.GetRingCount(); ++r) {
        if (m_delocalizedRings.IsMember(r)) continue;
        if (!RingAtomsPresent(mol, rings.GetRingAtoms(r))) continue;
        mkRingTransit_WithAngles* walk = GetRingTransit(r);
        // The first reading uses the molecule's own coordinates. ReadChairRing itself switches to
        // the mirrored copy where the outline calls for it.
        if (walk) ReadChairRing(r, mol, *walk, false);
    }
}

// Coordinates come from the drawing argument and the walk, but neighbours, marks, ring data and
// results belong to m_pMolecule. Atom and ring numbers must therefore mean the same in both. The
// method finds the two ends of the chair, sorts each atom's substituents into axial and
// equatorial, and weighs the resulting parity against the marks.
void mkGraphicalStereo::ReadChairRing(int r, mkMolecule& drawing, mkRingTransit_WithAngles& walkRef,
                                      bool mirrored) {
    mkMolecule& mol = *m_pMolecule;
    mkRingInfo& rings = *m_pRingInfo;
    constexpr double kConcave = 175.0 * kDeg;
    mkRingTransit_WithAngles* walk = &walkRef;
    {
        const int n = walk->GetSize();
        if (n < 4 || n > 8) return;
        const std::vector<int>& order = walk->GetOrder();
        const mkSet& ringBonds = rings.GetRingBonds(r);
        // Accepts an index on either side of the range, so callers may add or subtract freely: in
        // a six-membered ring -1 becomes 5 and 7 becomes 1.
        auto at = [&](int i) { return order[static_cast<std::size_t>(((i % n) + n) % n)]; };
        auto turn = [&](int i) { return walk->GetAngle(((i % n) + n) % n); };
        auto concave = [&](int i) { return turn(i) < kConcave; };
        // The corner with the largest angle, the first one on a tie, serves as the origin for the
        // outline patterns and as one end of the chair.
        int o = 0;
        for (int i = 1; i < n; ++i)
            if (turn(i) > turn(o)) o = i;
        if (!Within(turn(o), 180, 350)) return;
        bool coincident = false;
        for (int i = 0; i < n; ++i) {
            const Point3D &a = P(drawing, at(i - 1)), &b = P(drawing, at(i));
            if (a.x == b.x && a.y == b.y && a.z == b.z) coincident = true;
        }
        // Two successive ring atoms at the same point leave an edge without direction, and the
        // later steps need a direction for every edge.
        if (coincident) return;
        bool outlineU = false, outlineV = false;
        // A six-membered chair has two opposite corners that bend inwards. Counted from the
        // sharpest corner they are 2 and 5 in one outline and 1 and 4 in its mirror image. The
        // patterns exclude each other, because corner 2 must be concave in the first and not in
        // the second.
        if (n == 6) {
            outlineU = !concave(o) && !concave(o + 1) && concave(o + 2) && !concave(o + 3) &&
                       !concave(o + 4) && concave(o + 5);
            outlineV = !concave(o) && concave(o + 1) && !concave(o + 2) && !concave(o + 3) &&
                       concave(o + 4) && !concave(o + 5);
        }
        if (outlineV && !outlineU && !mirrored) {
            // This outline is the mirror image of the other one: the ring is read in a mirrored copy of the
            // drawing and every configuration found there is inverted.
            if (!m_chairMirror) {
                // The copy is made once and kept for later rings. Only x changes sign, so
                // numbering and bonds stay as they are.
                m_chairMirror = std::make_unique<mkMolecule>(mol);
                for (int a = 0; a < m_chairMirror->GetNA(); ++a)
                    if (mkAtom* atom = m_chairMirror->GetAtom(a)) atom->XYZ().x = -atom->XYZ().x;
            }
            mkRingInfo* mirrorRings = m_chairMirror->GetRingInfo();
            // The ring number is used in both molecules, so the copy's ring list must hold the
            // same atoms under that number. Otherwise the ring is left unread.
            if (!mirrorRings || r >= mirrorRings->GetRingCount() ||
                !mirrorRings->GetRingAtoms(r).IsEqual(rings.GetRingAtoms(r)))
                return;
            mkRingTransit_WithAngles mirroredWalk(m_chairMirror.get(), r, mkRingTransit::kCounterclockwise);
            // Passing true keeps the mirror branch from being entered again, so the recursion goes
            // one level deep.
            ReadChairRing(r, *m_chairMirror, mirroredWalk, true);
            return;
        }
        bool irregular = false;
        if (outlineU || outlineV) {
            if (rings.m_fusionBonds.IsSupersetOf(ringBonds)) return;
        } else {
            // Without a clear chair outline, the inward corners must supply the evidence. Only
            // corners that no neighbouring ring accounts for are counted.
            int counted = 0;
            for (int step = 1; step <= n; ++step) {
                const int i = o + step;
                if (!concave(i)) continue;
                const int E = at(i);
                if (m_atoms.GetSource(E) == kmkSourceHaworth) continue;
                if (m_pAlf->GetAtomBondSet(E).CountCommon(rings.m_fusionBonds) > 2) continue;
                bool duplicate = false;
                const mkSet& atoms = rings.GetRingAtoms(r);
                for (int a = atoms.Next(-1); a >= 0; a = atoms.Next(a)) {
                    if (a == E) continue;
                    const Point3D &p = P(drawing, a), &q = P(drawing, E);
                    if (p.x == q.x && p.y == q.y && p.z == q.z) duplicate = true;
                }
                if (duplicate) {
                    // An atom drawn on top of another ring atom discards the corners counted so
                    // far, and counting starts again behind it.
                    counted = 0;
                    continue;
                }
                const double angle = turn(i);
                if (!Within(angle, 115, 135)) irregular = true;
                bool uncount = false;
                const int b1 = walk->GetBonds()[static_cast<std::size_t>(((i - 1) % n + n) % n)];
                const int b2 = walk->GetBonds()[static_cast<std::size_t>(((i % n) + n) % n)];
                const mkSet others =
                    rings.GetRingsContaining(b1, 0).Intersection(rings.GetRingsContaining(b2, 0));
                for (int q = others.Next(-1); q >= 0; q = others.Next(q)) {
                    if (q == r) continue;
                    const int size = rings.GetRingSize(q);
                    const double regular = size <= 8 ? 180.0 - 360 / size : 120.0;
                    // A corner whose angle matches a regular ring filling it is explained by that
                    // ring. For a six-membered neighbour the regular angle is 180 - 60 = 120, so a
                    // corner of 115 degrees is not counted.
                    if (std::fabs(angle / kDeg - regular) <= 10.0) uncount = true;
                }
                if (!uncount) ++counted;
            }
            // The division is integral: rings of four to seven atoms need one such corner, rings
            // of eight need two.
            if (counted < n / 4) return;
            bool blocked = false;
            for (int q = 0; q < rings.GetRingCount() && !blocked; ++q) {
                if (q == r) continue;
                const int shared = rings.GetRingBonds(q).CountCommon(ringBonds);
                const int size = rings.GetRingSize(q);
                const bool touches = shared >= 2 || (shared == 1 && size <= 8 &&
                                                     rings.GetRingAtoms(q)
                                                         .Intersection(rings.GetRingAtoms(r))
                                                         .Intersects(rings.m_junctionAtoms));
                if (!touches) continue;
                mkRingTransit_WithAngles* other = GetRingTransit(q);
                // A neighbouring convex ring of up to eight atoms explains the bent outline as
                // ordinary fusion or bridging. A larger one does so only if no inspected corner
                // fell outside 115 to 135 degrees.
                if ((other && other->IsConvex() && size <= 8) || (size > 8 && !irregular)) blocked = true;
            }
            if (blocked) return;
        }

        int ends[2] = {o, o + n / 2};
        // An odd ring has two atoms opposite the origin, and the sharper corner becomes the end.
        // The larger cosine picks it: cos 300 = 0.5 beats cos 240 = -0.5.
        if (n % 2 == 1 && std::cos(turn(o + n / 2 + 1)) > std::cos(turn(o + n / 2))) ends[1] = o + n / 2 + 1;
        if ((outlineU || outlineV) && turn(ends[1]) < 270.0 * kDeg) {
            bool excluded = false;
            for (int b = ringBonds.Next(-1); b >= 0; b = ringBonds.Next(b))
                if (rings.m_crowdedFusionBonds.IsMember(b)) excluded = true;
            if (excluded) return;
        }
        auto meanX = [&](int i) {
            return (P(drawing, at(i - 1)).x + P(drawing, at(i)).x + P(drawing, at(i + 1)).x) / 3.0;
        };
        // The ends are ordered from left to right by the mean x of each end and its two
        // neighbours, which depends less on one atom's position. The rest of the reading relies on
        // firstEnd being the left one.
        if (meanX(ends[1]) < meanX(ends[0])) std::swap(ends[0], ends[1]);
        const int firstEnd = at(ends[0]), secondEnd = at(ends[1]);

        // Once set, this stays set for the rest of the walk, so the atoms read after a
        // contradiction are noted as ambiguous too, but not those read before it.
        bool ringAmbiguous = false;
        bool early = true;
        for (int step = 0; step < n; ++step) {
            const int i = ends[0] + step;
            const int E = at(i);
            // Tells the two paths between the ends apart: true from the left end up to the atom
            // before the right end, false from the right end onwards.
            if (E == secondEnd) early = false;
            const int count = m_pAdj->GetNumNeighbors(E);
            if (count != 3 && count != 4) continue;
            bool triple = false;
            for (int k = 0; k < count; ++k) {
                const mkBond* bond = mol.GetBond(m_pAdj->GetNeighborBond(E, k));
                if (bond && bond->m_order == kmkOrderTriple) triple = true;
            }
            if (triple) continue;
            const bool isEnd = E == firstEnd || E == secondEnd;
            const int rel = ((i - o) % n + n) % n;
            double rho;
            if (isEnd) {
                rho = walk->GetBisector(((i % n) + n) % n);
                if (E == firstEnd) rho = mkNormalizeAngle(rho + kPi);
            } else {
                // The last atom before the origin uses its previous neighbour, the others their
                // next one. The distance test then turns the line so that it points away from the
                // left end whichever neighbour was used.
                const int later = rel == n - 1 ? at(i - 1) : at(i + 1);
                rho = DirectionAngle2D(drawing, later, E);
                if (mkAtomDistance(drawing, later, firstEnd, nullptr) >
                    mkAtomDistance(drawing, E, firstEnd, nullptr))
                    rho = mkNormalizeAngle(rho + kPi);
            }
            // Half-width of the zone around the reference line that counts as equatorial, wider at
            // the two ends.
            const double tau = (isEnd ? 20.0 : 10.0) * kDeg;
            struct Candidate {
                int atom;
                double sine;
                int bond;
            };
            std::vector<Candidate> candidates;
            int equatorial = -1, equatorialBond = -1;
            for (int k = 0; k < count; ++k) {
                const int b = m_pAdj->GetNeighborBond(E, k);
                if (ringBonds.IsMember(b)) continue;
                const int X = m_pAdj->GetNeighbor(E, k);
                const double relative = mkNormalizeAngle(DirectionAngle2D(drawing, E, X) - rho);
                // Directions clearly off the reference line are axial candidates, and the sine
                // tells the side. At an end with rho = 0, a bond at 90 degrees is a candidate with
                // sine 1, while one at 15 degrees is within the 20 degree zone and equatorial.
                if ((relative >= tau && relative <= kPi - tau) ||
                    (relative >= kPi + tau && relative <= 2 * kPi - tau))
                    candidates.push_back({X, std::sin(relative), b});
                else {
                    equatorial = X;
                    equatorialBond = b;
                }
            }
            // Taken before the equatorial bond may join the list, because the weighing below asks
            // whether a real axial direction was seen.
            const bool hadCandidate = !candidates.empty();
            // The equatorial bond enters with sine 0 and so takes the side the axial one leaves
            // free: next to a sine of 0.9 it becomes the lower one, next to -0.9 the upper one.
            if (candidates.size() == 1 && equatorial >= 0)
                candidates.push_back({equatorial, 0.0, equatorialBond});
            int upperAxial = -1, lowerAxial = -1, upperBond = -1, lowerBond = -1;
            if (candidates.size() == 2) {
                if (candidates[1].sine > candidates[0].sine) std::swap(candidates[0], candidates[1]);
                upperAxial = candidates[0].atom;
                upperBond = candidates[0].bond;
                lowerAxial = candidates[1].atom;
                lowerBond = candidates[1].bond;
            } else if (!candidates.empty()) {
                (candidates[0].sine > 0.0 ? upperAxial : lowerAxial) = candidates[0].atom;
                (candidates[0].sine > 0.0 ? upperBond : lowerBond) = candidates[0].bond;
            }

            // The first candidate in the order just made: the upper one of two.
            const int firstCandidate = candidates.empty() ? -1 : candidates[0].atom;
            mkAngularOrder around(drawing, nullptr, E, mkAngularOrder::kClockwise);
            bool q = around.m_parity;
            if (count == 4 && upperAxial >= 0 && lowerAxial >= 0) {
                // With both positions filled the order starts at the lower substituent, and the
                // inverted parity is used from there. In the other cases the parity of the
                // unrotated order stands.
                around.Rotate(lowerAxial, 0);
                q = !around.m_parity;
            }
            // Holds only if the lower substituent is the sole candidate, since of two the upper
            // one comes first. The parity then refers to the opposite side.
            if (firstCandidate >= 0 && firstCandidate == lowerAxial) q = !q;
            const bool concaveE = concave(i);
            const bool neighbourOfFirst = m_pAdj->FindBond(E, firstEnd) >= 0;
            const bool neighbourOfSecond = m_pAdj->FindBond(E, secondEnd) >= 0;
            const int prev = at(i - 1), next = at(i + 1);
            const int prevAt = around.IndexOf(prev);
            // The four cases correct the paper order for the way the chair is folded at this atom.
            // They form one chain, so an atom is inverted at most once here, and the order of the
            // tests matters where several apply.
            if (count == 4 && concave(ends[0]) && neighbourOfFirst && concaveE == early)
                q = !q;
            else if (count == 4 && concave(ends[1]) && neighbourOfSecond && concaveE == !early)
                q = !q;
            else if (concaveE && !isEnd && (upperAxial >= 0) == early)
                q = !q;
            else if (!concaveE && prevAt >= 0 && around.GetLigand(prevAt + 1) != next)
                q = !q;

            // Has to be read before the model is stored again, because the contradiction test
            // further down compares the chair with this earlier value.
            const int before = m_atoms.GetValue(E);
            mkStereo_sp3 model(&mol, E, m_pRingInfo);
            StoreTetrahedralModel(model);
            const int recorded = m_atoms.GetValue(E);
            if (recorded <= 0) continue;
            auto coded = [&](int bond) {
                const mkBond* b = bond >= 0 ? mol.GetBond(bond) : nullptr;
                return b && b->m_gstereo != 0;
            };
            bool wedgesWin = false;
            // If the atom was unspecified before or shows no axial direction, the chair cannot
            // decide, and a mark on the equatorial bond is the better source.
            if ((before == 3 || !hadCandidate) && coded(equatorialBond)) wedgesWin = true;
            // A bridgehead's substituent off the ring is a bridge, not an axial or equatorial bond: the rings
            // of a cage that a layout happens to draw as chairs would each read it and contradict each other,
            // so the configuration its marks give stays.
            if (model.hasMarkedBond && (recorded == kmkStereoP1 || recorded == kmkStereoP2) &&
                m_pRingInfo->m_bridgeheadAtoms.IsMember(E))
                wedgesWin = true;
            // Marks on both substituents that the model reads without ambiguity outweigh the chair
            // reading.
            if (upperAxial >= 0 && lowerAxial >= 0 && coded(upperBond) && coded(lowerBond) &&
                !model.ambiguous)
                wedgesWin = true;
            if (count == 4 && upperAxial >= 0 && lowerAxial >= 0 && !model.ambiguous &&
                coded(upperBond) != coded(lowerBond)) {
                // With only one of the two marked, the marks prevail if the first three sectors
                // around the atom are each narrower than 175 degrees, so that the bonds are spread
                // around it.
                bool narrow = true;
                for (int k = 0; k < 3; ++k) {
                    double start = 0.0, end = 0.0;
                    around.GetWedge(k, start, end);
                    if (mkAngleDifference(end, start) >= kConcave) narrow = false;
                }
                if (narrow) wedgesWin = true;
            }
            if (wedgesWin) continue;
            if (before == 3 || !hadCandidate) {
                m_atoms.SetValue(E, 3, kmkSourceChair);
            } else {
                // A reading from the mirrored copy is inverted: q true gives 2 in the original
                // drawing and 1 in the copy.
                const int v = (q != mirrored) ? 2 : 1;
                // The chair and the earlier value disagree, so neither is kept: the atom becomes
                // unspecified.
                if ((v == 1 && before == 2) || (v == 2 && before == 1)) {
                    m_atoms.SetValue(E, 3, kmkSourceChair);
                    ringAmbiguous = true;
                } else {
                    m_atoms.SetValue(E, v, kmkSourceChair);
                }
            }
            // This writes the state both ways, so an earlier ambiguity is cleared when the ring
            // has had no contradiction so far. The tests below can set it again and must come
            // after it.
            m_bsAmbiguousAtoms.SetMember(E, ringAmbiguous);
            // Where the chair has replaced what the marks gave, the atom is also noted as
            // ambiguous if its depth differs from that of its first ligand.
            if (m_atoms.GetValue(E) != recorded) {
                const mkAngularOrder fresh(drawing, nullptr, E, mkAngularOrder::kClockwise);
                if (fresh.GetCount() > 0 && P(drawing, E).z != P(drawing, fresh.GetLigand(0)).z)
                    m_bsAmbiguousAtoms.SetMember(E);
                if (count == 3) {
                    int loose = -1, looseCount = 0;
                    for (int k = 0; k < count; ++k) {
                        const int b = m_pAdj->GetNeighborBond(E, k);
                        if (!rings.m_ringBonds.IsMember(b) && coded(b)) {
                            loose = m_pAdj->GetNeighbor(E, k);
                            ++looseCount;
                        }
                    }
                    // For three neighbours, a single marked bond off the rings that stands in an
                    // opening of more than 180 degrees has a meaning of its own, so overruling it
                    // is recorded as ambiguous.
                    if (looseCount == 1 && fresh.GetSpannedSector(fresh.IndexOf(loose)) > kPi)
                        m_bsAmbiguousAtoms.SetMember(E);
                }
            }
        }
    }
}
