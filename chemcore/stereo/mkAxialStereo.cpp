// Axial stereo: hindered biaryl axes and cumulated chains with an even number of double bonds, their axis
// ends and ligands, and their parity from drawn marks or 3D coordinates.
#include <cmath>
#include <numbers>
#include <vector>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkGeometryBasics.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkVal.h"
#include "chemcore/perception/mkRingInfo.h"
#include "chemcore/stereo/mkGraphicalStereo.h"
#include "chemcore/stereo/mkStereoGeometry.h"
#include "chemcore/stereo/mkStereoModels.h"
#include "chemcore/stereo/mkStereoUtil.h"

namespace {

using namespace mkStereoGeometry;

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Missing ligands are held as -1, so atom numbers go through this check before they index the
// adjacency.
bool InAdj(const mkAdj* adj, int atom) {
    return adj && atom >= 0 && atom < adj->GetNumAtoms();
}

// Atomic numbers of groups 14 and 15, from carbon (6) and nitrogen (7) down to lead (82) and
// bismuth (83).
bool IsGroup14Or15(int e) {
    return e == 6 || e == 7 || e == 14 || e == 15 || e == 32 || e == 33 || e == 50 || e == 51 || e == 82 ||
           e == 83;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Cumulenes

mkStereo_Tet_Cumulenyl::mkStereo_Tet_Cumulenyl(mkMolecule* mol, int centreAtom, int parityValue,
                                               mkRingInfo* rings) {
    // Collects the chain outward from its centre: the centre's own bonds, then one more double
    // bond beyond each of the first two neighbours. That covers chains of two and of four double
    // bonds.
    Init(kmkStereoKindTetCumulene, -1, mol, rings);
    mkAdj* adj = mol ? mol->GetAdj(kmkErrDest_Throw, kmkErrDest_Discard) : nullptr;
    if (InAdj(adj, centreAtom)) {
        chainBonds.ResetSize(mol->GetNB());
        for (int k = 0; k < adj->GetNumNeighbors(centreAtom); ++k)
            chainBonds.SetMember(adj->GetNeighborBond(centreAtom, k));
        for (int k = 0; k < 2 && k < adj->GetNumNeighbors(centreAtom); ++k) {
            const int n = adj->GetNeighbor(centreAtom, k);
            // Only an atom with two neighbours can carry the chain on. The double-bond test below
            // keeps out the single bond to a ligand, as at an end whose other ligand is an
            // implicit hydrogen.
            if (adj->GetNumNeighbors(n) != 2) continue;
            for (int q = 0; q < 2; ++q) {
                const int b = adj->GetNeighborBond(n, q);
                const mkBond* bond = mol->GetBond(b);
                if (!chainBonds.IsMember(b) && bond && bond->m_order == kmkOrderDouble) {
                    chainBonds.SetMember(b);
                    break;
                }
            }
        }
        BuildFromChain(mol, rings);
    }
    // The given parity replaces the 3 that BuildFromChain sets.
    parity = parityValue;
}

mkStereo_Tet_Cumulenyl::mkStereo_Tet_Cumulenyl(mkMolecule* mol, const mkSet& chain, mkRingInfo* rings) {
    Init(kmkStereoKindTetCumulene, -1, mol, rings);
    chainBonds = chain;
    BuildFromChain(mol, rings);
    // A parity of 3 here means the axis was built completely. The marks are read first and the
    // coordinates second, and both write the same member, so a result from 3D replaces the drawn
    // one.
    if (parity == 3) {
        PerceiveFromDrawing(rings, parity, ambiguous, true, -1, false);
        if (mol->Has3DCoordinates()) perceivedIn3D = PerceiveFrom3D(parity);
    }
}

mkStereo_Tet_Cumulenyl::~mkStereo_Tet_Cumulenyl() = default;

// Fills the centre and the four ligand slots. Each early return leaves before parity is set to 3,
// which tells the constructor not to perceive anything.
void mkStereo_Tet_Cumulenyl::BuildFromChain(mkMolecule* mol, mkRingInfo*) {
    if (!mol || FindChainEnds(mol) != 2) return;
    mkAdj* adj = mol->GetAdj(kmkErrDest_Throw, kmkErrDest_Discard);
    mkVal* val = mol->GetVal();
    mkAlf* alf = mol->GetAlf();
    if (!adj || !val || !alf) return;
    const mkSet chainAtoms = alf->GetBondAtoms(chainBonds);
    // Two walkers step from the end atoms into the chain until they stand on the same atom.
    int walker[2] = {chainEnds[0], chainEnds[1]};
    mkSet visited[2] = {mkSet(mol->GetNA()), mkSet(mol->GetNA())};
    visited[0].SetMember(walker[0]);
    visited[1].SetMember(walker[1]);
    int middle = walker[0] == walker[1] ? walker[0] : -1;
    // The walkers take turns. In a chain a-b-c-d-e they go to b, d, c and c, and meet at the
    // centre c. The step limit ends the loop when a walker is stuck, and centre then becomes -1.
    for (int step = 0; middle < 0 && step < 2 * chainAtoms.Count() + 2; ++step) {
        const int w = step % 2;
        if (!InAdj(adj, walker[w])) break;
        for (int k = 0; k < adj->GetNumNeighbors(walker[w]); ++k) {
            const int n = adj->GetNeighbor(walker[w], k);
            if (chainAtoms.IsMember(n) && !visited[w].IsMember(n)) {
                walker[w] = n;
                visited[w].SetMember(n);
                break;
            }
        }
        if (walker[0] == walker[1]) middle = walker[0];
    }
    centre = middle;
    for (int k = 0; k < 2; ++k) {
        const int end = chainEnds[k];
        // Besides its chain bond an end needs at least one drawn ligand, and its total degree may
        // not exceed three.
        if (!InAdj(adj, end) || adj->GetNumNeighbors(end) < 2 || val->GetTotalDegree(end) > 3) return;
    }
    for (int k = 0; k < 2; ++k) {
        mkDoubleBondDescription d;
        d.Build(mol, terminalBonds[k]);
        // The description may start from either atom of the bond. Turning it round makes its A
        // side the chain end, so that ligA1 and ligA2 are the ligands outside the chain.
        if (d.endA != chainEnds[k]) d.SwapEnds();
        // Slots 0 and 1 belong to one end and slots 2 and 3 to the other. The parity code depends
        // on this layout when it takes k / 2 as the end and k ^ 1 as the other ligand there.
        attachAtoms[2 * k] = attachAtoms[2 * k + 1] = chainEnds[k];
        ligands[2 * k] = d.ligA1;
        ligands[2 * k + 1] = d.ligA2;
        ligandBonds[2 * k] = d.bondA1;
        ligandBonds[2 * k + 1] = d.bondA2;
    }
    // The end with the lowest-numbered ligand goes first, so the slots do not depend on which
    // chain end was found first. Ligands {7, 9, 4, 12} become {4, 12, 7, 9}: whole ends are
    // exchanged, and the order within an end stays.
    int smallest = -1, where = -1;
    for (int k = 0; k < 4; ++k)
        if (ligands[k] >= 0 && (smallest < 0 || ligands[k] < smallest)) {
            smallest = ligands[k];
            where = k;
        }
    if (where >= 2) {
        for (int k = 0; k < 2; ++k) {
            std::swap(attachAtoms[k], attachAtoms[k + 2]);
            std::swap(ligands[k], ligands[k + 2]);
            std::swap(ligandBonds[k], ligandBonds[k + 2]);
        }
    }
    CheckEquivalentHydrogens(attachAtoms[0], mol, val);
    CheckEquivalentHydrogens(attachAtoms[2], mol, val);
    CountLigandBonds(mol);
    for (int k = 0; k < 2; ++k) {
        const mkAtom* a = mol->GetAtom(chainEnds[k]);
        if (!a || !IsGroup14Or15(EffectiveElement(*a))) return;
    }
    // 3 stands for an axis without a known sense; perception replaces it by 1 or 2.
    parity = 3;
}

// ---------------------------------------------------------------------------------------------------------
// Hindered biaryls

mkStereo_Tet_HinderedBiaryl::mkStereo_Tet_HinderedBiaryl(mkMolecule* mol, int atom, int axis, int parityValue,
                                                         mkGraphicalStereo* stereo) {
    Init(kmkStereoKindBiaryl, atom, mol, nullptr);
    axisBond = axis;
    BuildFromAxis(mol, stereo);
    // Overrides the value from BuildFromAxis, whether or not the axis was found.
    parity = parityValue;
}

mkStereo_Tet_HinderedBiaryl::mkStereo_Tet_HinderedBiaryl(mkMolecule* mol, int atom, int axis,
                                                         mkGraphicalStereo* stereo, mkRingInfo* rings) {
    Init(kmkStereoKindBiaryl, atom, mol, rings);
    axisBond = axis;
    BuildFromAxis(mol, stereo);
    // Perceives only a completely built axis, drawing first and coordinates second, as for the
    // cumulenes.
    if (parity == 3) {
        PerceiveFromDrawing(rings, parity, ambiguous, true, -1, false);
        if (mol->Has3DCoordinates()) perceivedIn3D = PerceiveFrom3D(parity);
    }
}

void mkStereo_Tet_HinderedBiaryl::BuildFromAxis(mkMolecule* mol, mkGraphicalStereo* stereo) {
    // The axis must already be listed by the graphical stereo object, whose record supplies the
    // atoms and ring neighbours used below.
    if (!mol || !stereo || !stereo->m_bsAxisBonds.IsMember(axisBond)) return;
    mkAdj* adj = mol->GetAdj(kmkErrDest_Throw, kmkErrDest_Discard);
    if (!adj) return;
    const mkAxisRecord& record = stereo->GetAxis(axisBond);
    for (int k = 0; k < 2; ++k) {
        const int axisAtom = record.atoms[k];
        for (int q = 0; q < 2; ++q) {
            const int slot = 2 * k + q;
            attachAtoms[slot] = axisAtom;
            ligands[slot] = record.ringNeighbours[slot];
            ligandBonds[slot] = InAdj(adj, axisAtom) && InAdj(adj, ligands[slot])
                                    ? adj->FindBond(axisAtom, ligands[slot])
                                    : -1;
        }
    }
    CountLigandBonds(mol);
    // In a biaryl the mark may be drawn one bond further out, from a ring neighbour to its ortho
    // substituent. Such a mark counts as well, unless it is of the "either" kind.
    if (!hasMarkedBond) {
        for (int slot = 0; slot < 4; ++slot) {
            const int beyond = record.orthoSubstituents[slot];
            if (!InAdj(adj, ligands[slot]) || !InAdj(adj, beyond)) continue;
            const mkBond* bond = mol->GetBond(adj->FindBond(ligands[slot], beyond));
            const int code = bond ? bond->m_gstereo : 0;
            if (!IsNoStereoMark(code) && code != kmkGStereoEither) hasMarkedBond = true;
        }
    }
    parity = 3;
}

// ---------------------------------------------------------------------------------------------------------
// Parity of the axial family from drawn marks

void mkStereoModel_Axial::PerceiveFromDrawing(mkRingInfo* rings, std::int32_t& parityOut, bool& ambiguousOut,
                                              bool report, int assumedUp, bool exclusive) {
    // Reduces the marks to one key ligand and its sense, then turns that into parity 1 or 2. Early
    // returns leave parityOut as it was, and ambiguousOut is only ever set, not cleared. A
    // non-negative assumedUp treats that ligand atom as marked up, so no drawn mark is needed;
    // exclusive then ignores the drawn ones.
    if (!molecule) return;
    mkSp3GraphicalStereoEnvironment* env = GetGraphicalEnvironment();
    mkAdj* adj = env ? env->adjacency : nullptr;
    if (!adj) return;
    if (assumedUp < 0 && env->markedLigands.IsEmpty()) return;
    if (env->eitherMark) return;
    if (!LigandsDrawn(*molecule, ligands, attachAtoms)) return;
    // Each end needs one real ligand, because a missing one is placed below from its neighbour at
    // the same end.
    if ((ligands[0] < 0 && ligands[1] < 0) || (ligands[2] < 0 && ligands[3] < 0)) return;
    auto warn = [&] {
        ambiguousOut = true;
        if (report) SetWarning(new mkErr(kmkErrStereoConflicting, centre));
    };

    // The next atom along the axis from each end.
    const int ends[2] = {attachAtoms[0], attachAtoms[2]};
    if (ends[0] == ends[1] || !InAdj(adj, ends[0]) || !InAdj(adj, ends[1])) return;
    int partner[2] = {-1, -1};
    for (int e = 0; e < 2; ++e) {
        // The first neighbour that is no ligand lies along the axis; the ligand angles at this end
        // are measured from its direction.
        for (int k = 0; k < adj->GetNumNeighbors(ends[e]); ++k) {
            const int n = adj->GetNeighbor(ends[e], k);
            if (FindLigand(n) < 0) {
                partner[e] = n;
                break;
            }
        }
        if (partner[e] < 0 || !HasPosition(*molecule, partner[e])) return;
    }
    double a[4] = {};
    for (int k = 0; k < 4; ++k) {
        if (ligands[k] < 0) continue;
        const int e = k / 2;
        double v = mkNormalizeAngle(DirectionAngle2D(*molecule, ends[e], ligands[k]) -
                                    DirectionAngle2D(*molecule, ends[e], partner[e]));
        // Rounding can put a ligand that lies along the axis just below a full turn. Both sides of
        // zero become exactly 0, so the order of the angles stays stable.
        if (v < kmkAngleEps || kTwoPi - v < kmkAngleEps) v = 0.0;
        a[k] = v;
    }
    // A missing ligand gets the mirror image of its partner across the axis: with the drawn one at
    // 120 degrees, it stands at 240.
    for (int k = 0; k < 4; ++k)
        if (ligands[k] < 0) a[k] = mkNormalizeAngle(kTwoPi - a[k ^ 1]);
    // True when the end's second ligand is met before its first on turning from the axis. For
    // angles of 240 and 120 degrees the test 120 < 240 holds.
    const bool firstEndTurn = a[1] < a[0];
    const bool secondEndTurn = a[3] < a[2];

    mkSet considered(env->markedLigands);
    // With one marked ligand in each of the two origin sets, a centre in a ring and a marked
    // centre-side ligand outside the rings, only that ligand's mark is used.
    if (rings && env->centreOriginLigands.CountCommon(env->markedLigands) == 1 &&
        env->remoteOriginLigands.CountCommon(env->markedLigands) == 1) {
        const int c = env->centreOriginLigands.Intersection(env->markedLigands).Next(-1);
        if (rings->m_ringAtoms.IsMember(centre) && !rings->m_ringAtoms.IsMember(c)) {
            considered.Clear();
            considered.SetMember(c);
        }
    }
    bool up[4] = {}, down[4] = {};
    for (int k = 0; k < 4; ++k) {
        if (ligands[k] < 0) continue;
        up[k] = considered.IsMember(ligands[k]) && env->upLigands.IsMember(ligands[k]);
        down[k] = considered.IsMember(ligands[k]) && env->downLigands.IsMember(ligands[k]) && !up[k];
        if (assumedUp >= 0) {
            if (exclusive) up[k] = down[k] = false;
            if (ligands[k] == assumedUp) {
                up[k] = true;
                down[k] = false;
            }
        }
    }
    // Opposite marks on the two ligands of one end say the same thing twice. The down mark is
    // dropped so that the end counts once: up on 0 and down on 1 leave nu = 1 and nd = 0.
    for (int e = 0; e < 2; ++e) {
        const int p = 2 * e, q = p + 1;
        if (up[p] && down[q]) down[q] = false;
        if (up[q] && down[p]) down[p] = false;
    }
    int nu = 0, nd = 0;
    for (int k = 0; k < 4; ++k) {
        nu += up[k];
        nd += down[k];
    }

    // The slot whose mark settles the parity, and whether that mark is up; the branches below
    // differ only in how they choose it.
    int key = -1;
    bool keyUp = false;
    if (nu == 3 || nd == 3) {
        // Three marks of one sense: the one ligand without that mark, taken with the opposite sense.
        const bool* three = nu == 3 ? up : down;
        for (int k = 0; k < 4; ++k)
            if (!three[k]) key = k;
        if (key < 0 || ligands[key] < 0) return;
        keyUp = nu != 3;
    } else if (nu == 2 || nd == 2) {
        const bool* s = nu == 2 ? up : down;
        // With two marks of one sense, an end with both ligands present must carry exactly one of
        // them. Two or none there is a conflict.
        for (int e = 0; e < 2; ++e) {
            const int p = 2 * e, q = p + 1;
            if (ligands[p] >= 0 && ligands[q] >= 0 && s[p] == s[q]) {
                warn();
                return;
            }
        }
        auto bothIn = [&](int i, int j) { return ligands[i] >= 0 && ligands[j] >= 0 && s[i] && s[j]; };
        // The two marks must lead to the same parity. When both ends turn alike, slots 0 and 3 or
        // 1 and 2 would contradict each other; when they turn differently, 0 and 2 or 1 and 3
        // would.
        const bool pass =
            secondEndTurn == firstEndTurn ? !bothIn(0, 3) && !bothIn(1, 2) : !bothIn(0, 2) && !bothIn(1, 3);
        if (!pass) {
            warn();
            return;
        }
        // The marks agree by now, so the lowest marked slot serves as the key.
        for (int k = 0; k < 4 && key < 0; ++k)
            if (s[k]) key = k;
        if (key < 0) return;
        keyUp = s == up;
    } else if (nu == 1 && nd == 1) {
        // Goes round the slots looking for neighbours that are both marked or both unmarked. With
        // four ligands, up on 0 and down on 3 match at slots 1 and 2, and the up slot 0 becomes
        // the key. Up on 0 and down on 2 match nowhere, which is a conflict.
        static const int pairs[4][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
        for (const auto& p : pairs) {
            const int i = p[0], j = p[1];
            if (ligands[i] < 0 || ligands[j] < 0) continue;
            if ((up[i] || down[i]) == (up[j] || down[j])) {
                for (int k = 0; k < 4; ++k)
                    if (up[k]) key = k;
                break;
            }
        }
        if (key < 0) {
            warn();
            return;
        }
        keyUp = true;
    } else if (nu + nd == 1) {
        for (int k = 0; k < 4; ++k)
            if (up[k] || down[k]) key = k;
        keyUp = nu == 1;
    } else {
        // Reached without marks or with four of one sense; neither gives a parity, and no warning
        // is set.
        return;
    }
    // An up mark on the second ligand of an end means the same as a down mark on the first, so
    // slots 1 and 3 count reversed.
    bool u = (key == 0 || key == 2) ? keyUp : !keyUp;
    // The drawn order at the end opposite the key decides the last flip. For key 0 marked up and
    // secondEndTurn false, u goes from true to false and the parity is 2.
    if (key < 2) {
        if (!secondEndTurn) u = !u;
    } else if (!firstEndTurn) {
        u = !u;
    }
    parityOut = u ? 1 : 2;
}

// ---------------------------------------------------------------------------------------------------------
// Parity of the axial family from 3D coordinates

bool mkStereoModel_Axial::PerceiveFrom3D(int) {
    // Works out the parity from the turn between one ligand of each end and writes it to the
    // members. It returns true only when a sense was found; without usable positions the members
    // keep what the drawing gave.
    if (!molecule || !molecule->Has3DCoordinates()) return false;
    bool sense = false;
    int A = ligands[0], aEnd = attachAtoms[0];
    // The second ligand stands in for a missing first one. It lies on the other side of the axis,
    // so the sense is reversed; replacing a ligand at both ends cancels out.
    if (A < 0) {
        A = ligands[1];
        aEnd = attachAtoms[1];
        sense = !sense;
    }
    int B = ligands[2], bEnd = attachAtoms[2];
    if (B < 0) {
        B = ligands[3];
        bEnd = attachAtoms[3];
        sense = !sense;
    }
    if (A < 0 || B < 0) return false;
    for (int atom : {A, aEnd, B, bEnd})
        if (!HasPosition(*molecule, atom)) return false;
    // The turn is taken about the line from the first end to ligand B. One vector runs from that
    // end to A, the other from B to the second end, and only their x and y parts count after the
    // rotation.
    const AxisRotation rotation(Between(*molecule, aEnd, B));
    const Vec va = rotation.Apply(Between(*molecule, aEnd, A));
    const Vec vb = rotation.Apply(Between(*molecule, B, bEnd));
    const double alpha = mkNormalizeAngle(std::atan2(va.y, va.x));
    const double beta = mkNormalizeAngle(std::atan2(vb.y, vb.x));
    double turn = mkNormalizeAngle(beta - alpha);
    // A turn of about zero is set to a full turn, which the test below counts as eclipsed.
    if (turn < kmkAngleEps || kTwoPi - turn < kmkAngleEps) turn = kTwoPi;
    // Ligands that lie in one plane with the axis, on opposite sides (about 180 degrees) or on the same
    // side (about 0 or 360 degrees), show no sense of turn.
    const bool eclipsed = turn < 0.031415926535897934 || turn > kTwoPi - 0.031415926535897934;
    // The limits are 1.01 and 0.99 times pi, so turns from 178.2 to 181.8 degrees count as planar,
    // as do those within 1.8 degrees of 0 or 360. A turn of 270 degrees reverses the sense, and
    // one of 90 degrees keeps it.
    if (turn > 3.173008580125691 && !eclipsed) {
        sense = !sense;
    } else if (turn > 3.1101767270538954 || eclipsed) {
        // A planar arrangement also discards a parity found from the drawing.
        parity = 3;
        SetWarning(new mkErr(kmkErrStereoPlanar, centre));
        return false;
    }
    // A clear sense in 3D overrides a conflict among the drawn marks. With both first ligands
    // present, 90 degrees gives parity 2 and 270 degrees gives 1.
    ambiguous = false;
    parity = sense ? 1 : 2;
    return true;
}
