// Tetrahedral stereocentres: whether an atom is one, its drawn neighbourhood, and its parity from wedge and
// hash marks or from 3D coordinates.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "chemcore/molutil/mkAngularOrder.h"
#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkGeometryBasics.h"
#include "chemcore/objects/mkGlobals.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkVal.h"
#include "chemcore/perception/mkRingInfo.h"
#include "chemcore/stereo/mkStereoGeometry.h"
#include "chemcore/stereo/mkStereoModels.h"
#include "chemcore/stereo/mkStereoUtil.h"

namespace {

using namespace mkStereoGeometry;

// Bond angles are compared in radians. Between 175 and 185 degrees two bonds count as nearly in
// line, and the tests below treat that band apart because a small drawing error there would turn
// the result round.
constexpr double kDeg175 = 175.0 * kmkRadiansPerDegree;
constexpr double kDeg185 = 185.0 * kmkRadiansPerDegree;
constexpr double kDeg180 = 180.0 * kmkRadiansPerDegree;
constexpr double kDeg220 = 220.0 * kmkRadiansPerDegree;
// The sine of 5 degrees serves both axes: a bond direction with a smaller |sin| lies within 5
// degrees of horizontal, and one with a smaller |cos| within 5 degrees of vertical.
const double kSin5 = std::sin(5.0 * kmkRadiansPerDegree);
const double kCos85 = std::cos(85.0 * kmkRadiansPerDegree);

// An aziridine's nitrogen inverts too slowly to lose its configuration, as a bridgehead's cannot invert.
bool InThreeRing(const mkRingInfo& rings, int atom) {
    // Ring size is tested before membership, so larger rings never cost an atom lookup.
    for (int r = 0; r < rings.GetRingCount(); ++r)
        if (rings.GetRingSize(r) == 3 && rings.GetRingAtoms(r).IsMember(atom)) return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The drawn neighbourhood

mkSp3GraphicalStereoEnvironment::mkSp3GraphicalStereoEnvironment(mkMolecule* mol,
                                                                 const std::int32_t attach[4],
                                                                 const std::int32_t ligandAtoms[4],
                                                                 const std::int32_t bonds[4], bool remote,
                                                                 mkRingInfo* rings)
    // The sets are windowed: each holds a few ligands of the centre, and one is made for every centre.
    : markedLigands(mkSet::WindowedTag{}, mol ? mol->GetNA() : 0),
      upLigands(mkSet::WindowedTag{}, mol ? mol->GetNA() : 0),
      downLigands(mkSet::WindowedTag{}, mol ? mol->GetNA() : 0),
      centreOriginLigands(mkSet::WindowedTag{}, mol ? mol->GetNA() : 0),
      remoteOriginLigands(mkSet::WindowedTag{}, mol ? mol->GetNA() : 0),
      directionalLigands(mkSet::WindowedTag{}, mol ? mol->GetNA() : 0), molecule(mol),
      adjacency(mol ? mol->GetAdj(kmkErrDest_Throw, kmkErrDest_Discard) : nullptr), context(rings) {
    const int n = mol ? mol->GetNA() : 0;
    // Without a molecule or its adjacency the sets stay empty and no mark is reported;
    // PerceiveFromDrawing tests adjacency before it uses them.
    if (!mol || !adjacency) return;
    (void)ligandAtoms; // the ligands are the far atoms of the ligand bonds
    const bool centreOnly = mkGetGlobals().m_sp3EnvironmentOption;
    for (int k = 0; k < 4; ++k) {
        const int lb = bonds[k];
        // An unused ligand slot carries a negative bond index and is passed over, so a centre with
        // three ligands needs no special case.
        if (lb < 0 || lb >= mol->GetNB() || !mol->GetBond(lb)) continue;
        const mkBond* bond = mol->GetBond(lb);
        int h = attach[k];
        int t = bond->OtherAtom(h);
        if (t < 0) continue;
        // The bond's first atom is where its mark starts. Comparing it with the near end h tells
        // whether the mark starts on the centre's side or at the far end.
        int m = bond->m_iatm1;
        int o = bond->m_gstereo;
        if (IsNoStereoMark(o) && remote && t < adjacency->GetNumAtoms()) {
            // A mark one bond further out counts for this ligand.
            int arrived = lb;
            for (int pos = 0; t >= 0 && t < adjacency->GetNumAtoms() && pos < adjacency->GetNumNeighbors(t);
                 ++pos) {
                const int nb = adjacency->GetNeighborBond(t, pos);
                if (nb == lb || nb == arrived) continue;
                const mkBond* next = mol->GetBond(nb);
                if (!next || IsNoStereoMark(next->m_gstereo)) continue;
                // Both ends step outwards with the mark, so the later test m == h still asks
                // whether the mark starts at the end nearer the centre.
                h = t;
                t = next->OtherAtom(h);
                m = next->m_iatm1;
                o = next->m_gstereo;
                arrived = nb;
            }
            if (t < 0) continue;
        }
        if (IsNoStereoMark(o)) continue;
        // A single "either" mark is remembered for the whole centre, and PerceiveFromDrawing then
        // gives no parity, whatever the other marks say.
        if (o == kmkGStereoEither) {
            eitherMark = true;
            continue;
        }
        // With the global option set, marks that start at the far end are ignored instead of being
        // turned round below.
        if (centreOnly && m != h) continue;
        bool up = false, directional = false, atCentre = (m == h);
        switch (o) {
        case kmkGStereoUp:
        case kmkGStereoWedgeHollow:
            up = true;
            directional = true;
            break;
        case kmkGStereoDown:
            // A far atom with three or more neighbours may be a centre itself, so the mark keeps
            // the end it was drawn from. With fewer, the constructor below would refuse that atom,
            // so the hash is read as belonging to this centre whichever end it starts at; it
            // counts as directional only if it really starts here.
            if (t < adjacency->GetNumAtoms() && adjacency->GetNumNeighbors(t) >= 3) {
                directional = true;
            } else {
                directional = atCentre;
                atCentre = true;
            }
            break;
        // These marks look the same from both ends, so they are credited to the centre. As up
        // stays false, they mean a ligand below the plane.
        case kmkGStereoRectangHash:
        case kmkGStereoLineDash:
            atCentre = true;
            break;
        case kmkGStereoRectangSolid:
            up = true;
            atCentre = true;
            break;
        default:
            continue;
        }
        // In remote mode the mark may lie one bond further out, but what is stored is the centre's
        // own ligand, since later lookups go by ligand.
        const int recorded = remote ? bond->OtherAtom(attach[k]) : t;
        if (recorded < 0 || recorded >= n) continue;
        markedLigands.SetMember(recorded);
        if (directional) directionalLigands.SetMember(recorded);
        if (atCentre) {
            centreOriginLigands.SetMember(recorded);
        } else {
            // A mark starting at the far end describes the centre as seen from the ligand, so its
            // sense is reversed here. A solid wedge drawn from the ligand towards the centre
            // therefore ends up in downLigands.
            remoteOriginLigands.SetMember(recorded);
            up = !up;
        }
        (up ? upLigands : downLigands).SetMember(recorded);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Perception constructor

mkStereo_sp3::mkStereo_sp3(mkMolecule* mol, int atom, mkRingInfo* rings) {
    // Parity 1 and 2 are the two configurations, and 3 is a possible centre whose configuration is
    // not known. The checks run from cheap to costly, and a refused atom returns before parity is
    // set to 3.
    Init(kmkStereoKindSp3, atom, mol, rings);
    if (!mol || atom < 0 || atom >= mol->GetNA() || !mol->GetAtom(atom)) return;
    mkAdj* adj = mol->GetAdj(kmkErrDest_Throw, kmkErrDest_Discard);
    mkVal* val = mol->GetVal();
    if (!adj || !val || atom >= adj->GetNumAtoms()) return;
    const mkAtom& a = *mol->GetAtom(atom);
    const bool queryCharge = a.m_charge >= kmkQueryChargeMarker;
    const int e = EffectiveElement(a);
    const int neighbours = adj->GetNumNeighbors(atom);
    if (neighbours <= 2) return;
    const int t = val->GetTotalDegree(atom);
    if (t > 4) return;
    FillFromAdjacency(atom, *adj);
    CheckEquivalentHydrogens(atom, mol, val);
    CountLigandBonds(mol);
    const bool noDouble = doubleBondCount == 0;
    bool capable = false;
    // A double bond rules out carbon and nitrogen even at degree four. Other elements pass this
    // test, so a sulfur or phosphorus with a double bond can still qualify below.
    if (!noDouble && (e == 6 || e == 7)) {
        capable = false;
    } else if (t == 4) {
        capable = true;
    } else if (t == 3 && neighbours == 3) {
        // With three ligands in all, the lone pair must hold its place. Phosphorus and arsenic
        // qualify outright, sulfur with a double bond or a charge of +1 (a sulfoxide or a
        // sulfonium), and nitrogen only as a bridgehead or in a three-membered ring, which needs
        // ring information.
        if (e == 15 || e == 33)
            capable = true;
        else if (e == 16)
            capable = !noDouble || a.m_charge == 1;
        else if (e == 7)
            capable = rings && (rings->m_bridgeheadAtoms.IsMember(atom) || InThreeRing(*rings, atom));
        else
            capable = noDouble && (e == 6 || (e >= 220 && e <= 245) || queryCharge);
    }
    if (!capable) return;
    // Unknown is set first because the two perception methods write a parity only when they reach
    // a decision.
    parity = 3;
    const bool threeD = mol->Has3DCoordinates();
    // The members themselves are passed as the output references, so a decision lands in this
    // object. The drawing is read before the coordinates so that its parity can serve as the
    // expected value for PerceiveFrom3D.
    if (threeD || hasMarkedBond) PerceiveFromDrawing(rings, parity, ambiguous, true, -1, false);
    if (threeD) perceivedIn3D = PerceiveFrom3D(parity);
}

// ---------------------------------------------------------------------------------------------------------
// Parity from the drawn marks

namespace {

// Working state for one reading of a drawing. The bit ab collects every reversal of sense; the
// branches flip it for down marks, for awkward layouts and for changes of starting ligand, and
// Result turns it into 1 or 2 at the end.
struct Sp3Drawing {
    mkStereo_sp3& model;
    mkMolecule& mol;
    mkRingInfo* rings;
    mkAngularOrder order;
    bool ab = false;
    int n = 0;
    std::vector<double> gaps; // clockwise gap after each entry

    bool IsRingBond(int bond) const { return rings && rings->m_ringBonds.IsMember(bond); }
    bool IsRingAtom(int atom) const { return rings && rings->m_ringAtoms.IsMember(atom); }
    // Gives -1 for an atom that is not a ligand of this centre.
    int BondOf(int ligand) const {
        const int k = model.FindLigand(ligand);
        return k < 0 ? -1 : model.ligandBonds[k];
    }
    int AttachOf(int ligand) const {
        const int k = model.FindLigand(ligand);
        return k < 0 ? -1 : model.attachAtoms[k];
    }
    // Positions wrap in both directions. With four ligands, GapAfter(-1) computes (-1 + 4) % 4 =
    // 3, the gap between the last ligand and the first.
    double GapAfter(int pos) const { return gaps[static_cast<std::size_t>((pos % n + n) % n)]; }
    // A gap near zero means two bonds drawn on top of each other, whose order round the centre
    // cannot be relied on.
    static bool Degenerate(double gap) { return gap < kmkAngleEps; }
    double Sector(int ligand) const { return order.GetSpannedSector(order.IndexOf(ligand)); }
    double Direction(int ligand) const {
        const int from = AttachOf(ligand);
        return from < 0 ? 0.0 : DirectionAngle2D(mol, from, ligand);
    }
    // Changes which ligand the order starts from. Moving the start of a list of four by one place
    // is an odd permutation, so any change in the order's parity is carried into ab. The gaps are
    // rebuilt because they are stored by position.
    void Rotate(int ligand) {
        const bool before = order.m_parity;
        order.Rotate(ligand, 0);
        if (order.m_parity != before) ab = !ab;
        ComputeGaps();
    }
    // Needs n to be set and must run again after any change to the order, or GapAfter and
    // AllGapsBelow would answer for old positions.
    void ComputeGaps() {
        gaps.assign(static_cast<std::size_t>(n), 0.0);
        for (int k = 0; k < n; ++k) {
            double start = 0.0, end = 0.0;
            order.GetWedge(k, start, end);
            gaps[static_cast<std::size_t>(k)] = mkAngleDifference(end, start);
        }
    }
    // Overlapping bonds fail as well as wide gaps. Gaps of 120, 120 and 120 degrees pass a limit
    // of 175, while 90, 90 and 180 do not.
    bool AllGapsBelow(double limit) const {
        for (double g : gaps)
            if (g >= limit || Degenerate(g)) return false;
        return true;
    }
    int Result() const { return ab ? 2 : 1; }
};

} // namespace

// parityOut is written only where a branch decides, so the caller must give it a starting value.
// An assumedUp of zero or more treats that ligand as marked up, and exclusive then drops the drawn
// marks. With a negative assumedUp the drawn marks alone are used.
void mkStereo_sp3::PerceiveFromDrawing(mkRingInfo* rings, std::int32_t& parityOut, bool& ambiguousOut,
                                       bool report, int assumedUp, bool exclusive) {
    if (!molecule) return;
    mkSp3GraphicalStereoEnvironment* env = GetGraphicalEnvironment();
    if (!env || !env->adjacency) return;
    if (assumedUp < 0 && env->markedLigands.IsEmpty()) return;
    if (env->eitherMark) return;
    if (!LigandsDrawn(*molecule, ligands, attachAtoms)) return;
    auto warn = [&] {
        if (report) SetWarning(new mkErr(kmkErrStereoConflicting, centre));
    };

    // The values follow the order in which Sp3Drawing declares its members. The count and the gaps
    // are filled in once the order is built.
    Sp3Drawing d{*this, *molecule, rings, mkAngularOrder(), false, 0, {}};
    d.order.BuildFromPairs(*molecule, nullptr, 4, attachAtoms, ligands, mkAngularOrder::kClockwise);
    d.n = d.order.GetCount();
    // Fewer than three directions have no sense of rotation, so the parity is left as it was.
    if (d.n < 3) return;
    // The sense of the clockwise order is the starting point, and all later flips are applied on
    // top of it.
    d.ab = d.order.m_parity;
    d.ComputeGaps();

    // The marks that count.
    mkSet considered(env->markedLigands);
    // When one mark starts at the centre and one at a far end, the centre's own mark may stand
    // alone. It does so if its sector exceeds 220 degrees, or if it points out of the ring that
    // the centre belongs to; otherwise both marks count.
    if (env->centreOriginLigands.CountCommon(env->markedLigands) == 1 &&
        env->remoteOriginLigands.CountCommon(env->markedLigands) == 1) {
        const int c = env->centreOriginLigands.Intersection(env->markedLigands).Next(-1);
        if (d.order.IndexOf(c) >= 0 &&
            (d.Sector(c) > kDeg220 || (d.IsRingAtom(centre) && !d.IsRingAtom(c)))) {
            considered.Clear();
            considered.SetMember(c);
        }
    }
    mkSet up = considered.Intersection(env->upLigands);
    mkSet down = considered.Intersection(env->downLigands);
    if (assumedUp >= 0) {
        if (exclusive) {
            up.Clear();
            down.Clear();
        }
        // The assumed ligand is also taken out of the down set, so that it cannot carry both
        // senses.
        up.SetMember(assumedUp);
        down.SetMember(assumedUp, false);
    }
    // The lists are filled by walking the order, so their entries stand in clockwise sequence.
    std::vector<int> upList, downList, plainList;
    for (int k = 0; k < d.n; ++k) {
        const int l = d.order.GetLigand(k);
        if (up.IsMember(l))
            upList.push_back(l);
        else if (down.IsMember(l))
            downList.push_back(l);
        else
            plainList.push_back(l);
    }
    const int nu = static_cast<int>(upList.size()), nd = static_cast<int>(downList.size());

    if (d.n == 3) {
        const bool spread = d.AllGapsBelow(kDeg175);
        // Decides three ligands from one mark. The down flip comes first because inverse is
        // derived from the flipped bit. For an up mark with ab false, a sector of 150 degrees
        // gives 2 and one of 200 gives 1; for a down mark the two answers change places. Sectors
        // from 175 up to 185 go on to the ring and axis tests.
        auto singleMark = [&](int marked, bool isDown) {
            if (isDown) d.ab = !d.ab;
            const double s = d.Sector(marked);
            const int inverse = d.ab ? 1 : 2;
            if (s < kDeg175) {
                parityOut = inverse;
                return;
            }
            if (s >= kDeg185) {
                parityOut = d.Result();
                return;
            }
            const int markedBond = d.BondOf(marked);
            if (rings) {
                // A mark on a bridge bond is settled here without the ambiguous flag.
                if (rings->m_bridgeBonds.IsMember(markedBond)) {
                    parityOut = inverse;
                    return;
                }
                int lowestOther = -1;
                for (int k = 0; k < 4; ++k)
                    if (ligands[k] >= 0 && ligands[k] != marked &&
                        (lowestOther < 0 || ligands[k] < lowestOther))
                        lowestOther = ligands[k];
                // Outside rings, a marked bond drawn horizontally beside a vertical one is
                // accepted as a deliberate right-angled drawing. The vertical test looks only at
                // the other ligand with the lowest atom number.
                if (!d.IsRingAtom(centre) && std::fabs(std::sin(d.Direction(marked))) < kSin5 &&
                    lowestOther >= 0 && std::fabs(std::cos(d.Direction(lowestOther))) < kSin5) {
                    parityOut = inverse;
                    return;
                }
                // From here on the centre stays flagged as ambiguous, even where a parity is still
                // assigned.
                ambiguousOut = true;
                int ringBonds = 0, other = -1;
                for (int k = 0; k < 4; ++k) {
                    if (ligands[k] < 0) continue;
                    if (d.IsRingBond(ligandBonds[k]))
                        ++ringBonds;
                    else
                        other = ligands[k];
                }
                // The mark sits on one of two ring bonds and the ligand outside the ring is not
                // drawn horizontally, which is enough to choose a side.
                if (d.IsRingBond(markedBond) && ringBonds == 2 && other >= 0 &&
                    std::fabs(std::sin(d.Direction(other))) >= kSin5) {
                    parityOut = inverse;
                    return;
                }
                // A ring atom of a cage drawn with its two ring bonds nearly in a line and the mark on the
                // bond out of the ring: the ring bonds lie in the plane, and the side of that line the
                // marked bond leaves on decides, as it does past the band.
                if (!d.IsRingBond(markedBond) && ringBonds == 2 && d.IsRingAtom(centre)) {
                    // The band is split in the middle: a sector of 178 degrees gives the inverse
                    // result and 182 the direct one.
                    parityOut = s < kDeg180 ? inverse : d.Result();
                    return;
                }
                warn();
                return;
            }
            // Without ring information only the spacing of the bonds is left to judge by; if they
            // are not well spread the parity is left alone.
            ambiguousOut = true;
            if (spread)
                parityOut = inverse;
            else
                warn();
        };

        if (nu == 1 && nd == 1) {
            const int plain = plainList.empty() ? -1 : plainList[0];
            const int k = d.order.IndexOf(plain);
            if (k < 0) return;
            const double after = d.GapAfter(k), before = d.GapAfter(k - 1);
            // The gaps add up to 360 degrees, so at most one of the two beside the plain ligand
            // can reach 185. If one does, the drawing leaves no doubt.
            if (!(after < kDeg185 && before < kDeg185)) {
                const bool nextIsUp = d.order.GetLigand(k + 1) == upList[0];
                // Flips when the up ligand is the plain one's neighbour across the narrow gap.
                // With 60 degrees after the plain ligand and 200 before it, an up ligand next in
                // order flips the bit and a down one does not.
                if ((after < kDeg185) == nextIsUp) d.ab = !d.ab;
                parityOut = d.Result();
                return;
            }
            ambiguousOut = true;
            if (!rings) {
                warn();
                return;
            }
            const int ub = d.BondOf(upList[0]), db = d.BondOf(downList[0]);
            const bool uRing = d.IsRingBond(ub), dRing = d.IsRingBond(db);
            const mkBond* ubond = molecule->GetBond(ub);
            const mkBond* dbond = molecule->GetBond(db);
            int keep = -1;
            // Of two marks starting at the centre, one on a ring bond and one outside, the outside
            // one is kept.
            if (uRing != dRing && ubond && dbond && ubond->m_iatm1 == centre && dbond->m_iatm1 == centre) {
                keep = uRing ? downList[0] : upList[0];
            } else {
                bool allRing = true, allFusion = true;
                for (int q = 0; q < 4; ++q) {
                    if (ligands[q] < 0) continue;
                    if (!d.IsRingBond(ligandBonds[q])) allRing = false;
                    if (!rings->m_fusionBonds.IsMember(ligandBonds[q])) allFusion = false;
                }
                if (!allRing) {
                    warn();
                    return;
                }
                const double su = d.Sector(upList[0]), sd = d.Sector(downList[0]);
                int drop;
                // With sectors of 200 for up and 160 for down, an all-fusion centre drops the up
                // mark, while any other all-ring centre drops the down mark.
                if (allFusion)
                    drop = su > sd ? upList[0] : downList[0]; // the larger sector; ties drop the down mark
                else
                    drop = sd < su ? downList[0] : upList[0]; // the smaller sector; ties drop the up mark
                keep = drop == upList[0] ? downList[0] : upList[0];
            }
            // The mark that is kept is judged as if it were the only one; singleMark makes the
            // flip for a down mark itself, so none may be made before.
            singleMark(keep, keep == downList[0]);
            return;
        }
        if (nu + nd == 1) {
            singleMark(nu == 1 ? upList[0] : downList[0], nd == 1);
            return;
        }
        if ((nu == 2 && nd == 0) || (nd == 2 && nu == 0)) {
            // Two down marks mirror two up marks. A second flip follows when the plain ligand has
            // a gap over 185 degrees, or an overlapping bond, on either side.
            if (nd == 2) d.ab = !d.ab;
            if (!plainList.empty()) {
                const int k = d.order.IndexOf(plainList[0]);
                const double after = d.GapAfter(k), before = d.GapAfter(k - 1);
                if (after > kDeg185 || Sp3Drawing::Degenerate(after) || before > kDeg185 ||
                    Sp3Drawing::Degenerate(before))
                    d.ab = !d.ab;
            }
            parityOut = d.Result();
            return;
        }
        if ((nu == 2 && nd == 1) || (nu == 1 && nd == 2)) {
            // With all three ligands marked and evenly spread, the odd mark contradicts the other
            // two, so no parity is given. In a crowded drawing the odd mark decides, provided its
            // sector is below 185 degrees.
            if (spread) {
                ambiguousOut = true;
                warn();
                return;
            }
            const int minority = nu == 1 ? upList[0] : downList[0];
            if (d.Sector(minority) < kDeg185) {
                if (nd == 2) d.ab = !d.ab;
                parityOut = d.Result();
                return;
            }
            ambiguousOut = true;
            warn();
            return;
        }
        // Three marks of one sense are accepted only if the bonds are well spread.
        if (spread) {
            if (nd > 1) d.ab = !d.ab;
            parityOut = d.Result();
        } else {
            ambiguousOut = true;
            warn();
        }
        return;
    }

    // Four ligands.
    if (nu == 4 || nd == 4) {
        ambiguousOut = true;
        warn();
        return;
    }
    const bool spread4 = d.AllGapsBelow(kDeg175);
    if (nu == 3 || nd == 3) {
        // Three of one sense count as one mark of the other sense on the fourth ligand.
        const bool threeUp = nu == 3;
        int fourth = -1;
        for (int k = 0; k < 4; ++k) {
            const int l = d.order.GetLigand(k);
            const bool inThree = threeUp ? up.IsMember(l) : down.IsMember(l);
            if (!inThree) fourth = l;
        }
        // Only the lists are rewritten; the up and down sets keep the drawn marks. The branch
        // below that reads the sets needs one up and one down entry, which this step cannot
        // produce. Three up and one down, for example, becomes a single down mark and three plain
        // ligands.
        upList.clear();
        downList.clear();
        plainList.clear();
        for (int k = 0; k < 4; ++k) {
            const int l = d.order.GetLigand(k);
            if (l == fourth)
                (threeUp ? downList : upList).push_back(l);
            else
                plainList.push_back(l);
        }
    }
    const int u4 = static_cast<int>(upList.size()), d4 = static_cast<int>(downList.size());
    const int p4 = static_cast<int>(plainList.size());
    // True for ligands two places apart, in either direction: positions 3 and 1 give 2, and
    // positions 0 and 2 give -2 + 4 = 2.
    auto opposite = [&](int a, int b) {
        const int pa = d.order.IndexOf(a), pb = d.order.IndexOf(b);
        return ((pa - pb) % 4 + 4) % 4 == 2;
    };

    if ((u4 == 2 && d4 == 2) || (d4 == 2 && p4 == 2) || (u4 == 2 && p4 == 2)) {
        // The pair taken as upper is the up pair, or the plain pair when the other two are down.
        // No flip for down marks is needed, since the reading starts from the upper pair. Its two
        // members must face each other, or the marks describe no tetrahedron.
        const std::vector<int>& pair = u4 == 2 ? upList : plainList;
        if (!opposite(pair[0], pair[1])) {
            ambiguousOut = true;
            warn();
            return;
        }
        const int first = d.Sector(pair[1]) < d.Sector(pair[0]) ? pair[1] : pair[0];
        d.Rotate(first);
        parityOut = d.Result();
        return;
    }
    if ((u4 == 2 && d4 == 1) || (d4 == 2 && u4 == 1)) {
        if (!spread4) {
            ambiguousOut = true;
            warn();
            return;
        }
        const std::vector<int>& pair = u4 == 2 ? upList : downList;
        // The reading starts from one of the equal marks if they face each other, and from the odd
        // mark otherwise. In both cases the bit is flipped when the starting ligand is a down one.
        if (opposite(pair[0], pair[1])) {
            d.Rotate(pair[0]);
            if (d4 == 2) d.ab = !d.ab;
        } else if (u4 == 1) {
            d.Rotate(upList[0]);
        } else {
            d.Rotate(downList[0]);
            d.ab = !d.ab;
        }
        parityOut = d.Result();
        return;
    }
    if (u4 + d4 == 1) {
        const int marked = u4 == 1 ? upList[0] : downList[0];
        if (d4 == 1) d.ab = !d.ab;
        d.Rotate(marked);
        if (spread4 && d.Sector(marked) < kDeg175) {
            parityOut = d.Result();
            return;
        }
        const int markedBond = d.BondOf(marked);
        int plainRing = 0;
        for (int l : plainList)
            if (d.IsRingBond(d.BondOf(l))) ++plainRing;
        // Enough ring bonds settle a poorly spread drawing without a flag: two plain ones, or one
        // plain together with the marked one.
        if (rings && (plainRing > 1 || (plainRing == 1 && d.IsRingBond(markedBond)))) {
            parityOut = d.Result();
            return;
        }
        ambiguousOut = true;
        if (rings && d.IsRingBond(markedBond)) {
            for (int l : plainList) {
                const int from = d.AttachOf(l);
                const Point3D& pa = molecule->GetAtom(from)->GetXYZ();
                const Point3D& pl = molecule->GetAtom(l)->GetXYZ();
                // Looks for a nearly vertical plain bond, within about 5.7 degrees: an offset of
                // 0.05 across and 1 along gives 0.5 against 1 and passes. If the bisector with the
                // preceding bond is not close to vertical too, the ambiguous flag is withdrawn.
                if (std::fabs(pl.x - pa.x) * 10.0 >= std::fabs(pl.y - pa.y)) continue;
                const int pos = d.order.IndexOf(l);
                const double middle =
                    mkAngleBisector({d.order.GetAngle(pos - 1), d.order.GetAngle(pos)}, true);
                if (std::fabs(std::tan(middle)) < 10.0) {
                    ambiguousOut = false;
                    parityOut = d.Result();
                    return;
                }
            }
        }
        // Holds when the cosine of each gap is below that of 85 degrees, that is, when the gap is
        // within 5 degrees of 90 or 270, as in a drawn cross.
        bool rightAngles = true;
        for (double g : d.gaps)
            if (std::fabs(std::cos(g)) >= kCos85) rightAngles = false;
        // The three plain bonds in a fan with the marked one across from them (every gap still below 175
        // degrees, so no two bonds lie in a line): the order of the plain ones alone fixes the configuration,
        // as it does for the cross.
        if (rightAngles || spread4) {
            parityOut = d.Result();
            return;
        }
        warn();
        return;
    }
    if (u4 == 1 && d4 == 1) {
        const int upL = upList[0], downL = downList[0];
        const double su = d.Sector(upL), sd = d.Sector(downL);
        if (opposite(upL, downL)) {
            // Facing marks with both sectors over 175 degrees favour neither side, so no parity is
            // given.
            if (su > kDeg175 && sd > kDeg175) {
                ambiguousOut = true;
                warn();
                return;
            }
            int ringCount = 0;
            for (int k = 0; k < 4; ++k)
                if (ligands[k] >= 0 && d.IsRingBond(ligandBonds[k])) ++ringCount;
            const int ub = d.BondOf(upL), db = d.BondOf(downL);
            const bool bothMarkedRing = d.IsRingBond(ub) && d.IsRingBond(db);
            // True when three ring bonds meet here and the mark on a bridge bond has the larger
            // sector. With the up mark on a bridge bond, 210 for up and 150 for down sets it, and
            // the parity is withheld.
            const bool b = rings && ringCount == 3 &&
                           ((rings->m_bridgeBonds.IsMember(ub) && sd < su) ||
                            (rings->m_bridgeBonds.IsMember(db) && su < sd));
            if (!rings || ringCount != 3 || bothMarkedRing || b) {
                ambiguousOut = true;
                warn();
            }
            // A parity can be assigned here even though the warning was just raised; the flag then
            // tells callers how weak it is. The mark with the smaller sector is the starting
            // point, and a tie goes to the up mark.
            if (rings && !b && !(ringCount == 2 && bothMarkedRing)) {
                if (sd < su) {
                    d.Rotate(downL);
                    d.ab = !d.ab;
                } else {
                    d.Rotate(upL);
                }
                parityOut = d.Result();
            }
            return;
        }
        // Up and down next to each other: the two plain ligands follow each other too.
        int firstPlain = -1;
        for (int k = 0; k < 4; ++k)
            if (!up.IsMember(d.order.GetLigand(k)) && !down.IsMember(d.order.GetLigand(k)) &&
                !up.IsMember(d.order.GetLigand(k + 1)) && !down.IsMember(d.order.GetLigand(k + 1)))
                firstPlain = k;
        double gap = firstPlain >= 0 ? d.GapAfter(firstPlain) : 0.0;
        // Two overlapping plain bonds are counted as a full turn, so they fail the width test
        // below instead of passing as a narrow gap.
        if (Sp3Drawing::Degenerate(gap)) gap = 2.0 * std::numbers::pi;
        if (firstPlain >= 0 && gap > kDeg175) {
            ambiguousOut = true;
            warn();
            return;
        }
        d.Rotate(upL);
        parityOut = d.Result();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Parity from 3D coordinates

bool mkStereo_sp3::PerceiveFrom3D(int expectedParity) {
    // Returns true once the coordinates yield a configuration, even if it then disagrees with the
    // expected one. On false the members are untouched, so a parity read from the drawing
    // survives.
    if (!molecule || !molecule->Has3DCoordinates()) return false;
    Vec d[4];
    for (int k = 0; k < 3; ++k) {
        // The first three ligands must have positions; only the fourth may be missing.
        if (ligands[k] < 0 || !HasPosition(*molecule, ligands[k]) || !HasPosition(*molecule, attachAtoms[k]))
            return false;
        d[k] = Between(*molecule, attachAtoms[k], ligands[k]);
        if (IsZero(d[k])) return false;
        d[k] = Normalized(d[k]);
    }
    if (ligands[3] >= 0 && HasPosition(*molecule, ligands[3]) && HasPosition(*molecule, attachAtoms[3])) {
        d[3] = Between(*molecule, attachAtoms[3], ligands[3]);
    } else {
        // A missing fourth ligand is placed opposite the mean of the other three. In a regular
        // tetrahedron that mean has length 1/3; below 0.2 the three are too close to planar to
        // have a reliable side.
        d[3] = Scale(Add(Add(d[0], d[1]), d[2]), -1.0 / 3.0);
        if (Length(d[3]) < 0.2) return false;
    }
    if (IsZero(d[3])) return false;
    d[3] = Normalized(d[3]);

    struct Candidate {
        int swapped;
        double score;
        Vec reference, others[3], axis;
        bool marginal;
        int build;
    };
    // The first entry of a row is the ligand looked along, and the rest are ordered round the
    // axis. Rows 1 to 3 each exchange two entries of row 0, an odd permutation, which is why they
    // are marked as swapped.
    const int layout[4][4] = {{0, 1, 2, 3}, {1, 0, 2, 3}, {2, 1, 0, 3}, {3, 1, 2, 0}};
    std::vector<Candidate> candidates;
    for (int c = 0; c < 4; ++c) {
        Candidate cand{
            c == 0 ? 0 : 1, 0.0, d[layout[c][0]], {d[layout[c][1]], d[layout[c][2]], d[layout[c][3]]}, {},
            false,          c};
        cand.axis = Scale(Add(Add(cand.others[0], cand.others[1]), cand.others[2]), 1.0 / 3.0);
        // A view is rejected if its three ligands are nearly planar or if the reference lies on
        // their side instead of opposite them.
        if (Length(cand.axis) < 0.1 || Dot(cand.reference, cand.axis) > 0.0) {
            cand.score = 5000000.0;
        } else {
            cand.axis = Normalized(cand.axis);
            double score = 0.0;
            bool tooClose = false;
            for (const Vec& o : cand.others) {
                const double k = Dot(o, cand.axis);
                // The sum of squared cosines is small when the three ligands open wide about the
                // axis; a regular tetrahedron gives 3 × 1/9, about 0.33. A ligand within about 11
                // degrees of the axis (cosine over 0.98) has no dependable angle round it, so the
                // view is rejected.
                score += k * k;
                if (k > 0.98) tooClose = true;
                if (k > 0.96) cand.marginal = true;
            }
            cand.score = tooClose ? 5000000.0 : score;
            if (tooClose) cand.marginal = false;
        }
        candidates.push_back(cand);
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        // The 10 points are added only for comparison, so a marginal view loses to any sound one
        // but still beats a rejected one. The stable sort leaves equal scores in row order.
        return a.score + (a.marginal ? 10.0 : 0.0) < b.score + (b.marginal ? 10.0 : 0.0);
    });
    const Candidate& best = candidates.front();
    // Three squared cosines cannot add up to more than 3, so this catches just the case where all
    // four views were rejected.
    if (best.score > 3.0) return false;
    const AxisRotation rotation(best.axis);
    mkAngularOrder order;
    for (int k = 0; k < 3; ++k) {
        const Vec r = rotation.Apply(best.others[k]);
        // The keys 1 to 3 are places in the layout, not atom numbers, so the parity of the sort
        // tells how the layout's own sequence turns.
        order.AddAngle(k + 1, std::atan2(r.y, r.x));
    }
    order.Sort(centre, mkAngularOrder::kClockwise);
    int result = order.m_parity ? 2 : 1;
    // Undoes the exchange made by the row: 3 - 1 = 2 and 3 - 2 = 1.
    if (best.swapped) result = 3 - result;
    parity = result;
    ambiguous = false;
    // An expected value of 3 means the drawing gave no answer and cannot conflict. A real
    // disagreement puts the parity back to unknown, so neither source wins silently.
    if ((expectedParity == 1 || expectedParity == 2) && expectedParity != result) {
        parity = 3;
        SetWarning(new mkErr(kmkErrStereoConflicting, centre));
    }
    return true;
}
