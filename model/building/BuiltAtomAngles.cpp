/*
 * Picks ideal angles around a centre atom from its type geometry and then tidies the angles stored
 * on built atoms. For a pair x and r at centre c, the ligands are put in order, the pairs that
 * come before x are sorted into opposite and adjacent ones, and the sites still open decide the
 * angle, with the measured or stored angle settling what remains ambiguous. The second half
 * changes z-matrix values instead: ring angles are capped first, then the three angles of a
 * trigonal planar centre are spread to total 360 degrees. Both halves read an angle from whichever
 * ligand defines it against the other.
 */
#include "model/building/BuiltAtomAngles.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/containers/ConnectionTable.h"
#include "model/geometry/InternalCoordinateBuilder.h"
#include "model/geometry/PointGeometry.h"
#include "model/geometry/RingPerception.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "parameters/AtomTypeEntry.h"

namespace {

// Shares its value with the builder's marker, so the result of GetMeasurementTarget can be
// compared with it directly.
constexpr double kNoTarget = InternalCoordinateBuilder::kNoValue;

// The ligands of a polyhedral centre in the order its ideal angles are decided, with the classification
// of the pairs of earlier ligands.
struct CentreLigands {
    std::vector<Atom*> list;
    // Doubles as the number of ligands decided before X, which is why the geometry routines branch
    // on it: 0 to position - 1 are the earlier ligands.
    std::size_t position = 0; // X's position (the list length when X is not in it)
    double measured = 0.0;    // the angle X-C-R from the positions

    Atom* At(std::size_t i) const { return list[i]; }
    bool Contains(const Atom* atom) const { return std::find(list.begin(), list.end(), atom) != list.end(); }
};

// Takes x and r by reference because it may exchange them; the caller must go on with the
// exchanged pair, since position and the later z-matrix tests refer to the new x. A centre without
// a type gets an empty list and position 0, which leads the geometry routines past their site
// rules.
CentreLigands CollectCentreLigands(const InternalCoordinateBuilder& builder, Atom*& x, Atom* c, Atom*& r) {
    // Makes x the atom with the higher index, so that in an index-sorted list r stands before x
    // and can be found among the earlier ligands.
    if (r && x && r->GetIndex() > x->GetIndex()) std::swap(x, r);
    CentreLigands out;
    const AtomTypeEntry* type = c->GetAtomType();
    const int n = type ? type->GetNumLigands() : 0;
    // The limit counts bonds looked at, not ligands accepted, so a skipped bond still uses up one
    // of the n places.
    for (int i = 0; i < c->GetNumBonds() && i < n; ++i) {
        const Bond* bond = c->GetBond(i);
        Atom* other = bond->GetOtherAtom(c);
        if (!other || other == c) continue;
        if (bond->IsRealBond() || other->IsLonePair()) out.list.push_back(other);
    }
    // When the builder keeps the ligand order, bond order decides which ligands count as earlier;
    // otherwise atom index does.
    if (!builder.KeepsLigandOrder()) std::stable_sort(out.list.begin(), out.list.end(), AtomIndexLess);
    out.position =
        static_cast<std::size_t>(std::find(out.list.begin(), out.list.end(), x) - out.list.begin());
    out.measured = AtomAngleDegrees(x, c, r);
    return out;
}

// The angle at c between two earlier ligands: a z-matrix value when one is defined against the other.
double PairAngle(Atom* c, Atom* g, Atom* i, bool* fromZMatrix = nullptr) {
    // Tries i as the defining atom first, then g. A stored value counts only if that atom's
    // distance is taken from c, because otherwise its angle has another vertex.
    for (int pass = 0; pass < 2; ++pass) {
        Atom* defined = pass == 0 ? i : g;
        Atom* other = pass == 0 ? g : i;
        if (defined->GetDistanceAtom() != c) continue;
        if (defined->GetAngleAtom() == other) {
            if (fromZMatrix) *fromZMatrix = true;
            return defined->GetZMatrixAngle();
        }
        // With a nonzero dihedral kind the dihedral field holds a second bond angle at c, not a
        // torsion, so it can be returned as an angle here.
        if (defined->GetDihedralKind() != 0 && defined->GetDihedralAtom() == other) {
            if (fromZMatrix) *fromZMatrix = true;
            return defined->GetZMatrixDihedral();
        }
    }
    if (fromZMatrix) *fromZMatrix = false;
    return AtomAngleDegrees(g, c, i);
}

// Splits at 135 degrees, halfway between the two answers: 134.9 gives 90, while 135 itself gives
// 180.
double ByMeasure(double m) {
    return m < 135.0 ? 90.0 : 180.0;
}

// Trans pairs (above 135 degrees, at most `limit`) and the symmetric cis table of the earlier ligands, cis
// relations completed through the trans pairs and further trans pairs inferred from pairwise-cis triples.
struct CisTransTable {
    std::vector<std::pair<std::size_t, std::size_t>> trans;
    std::vector<std::vector<bool>> cis;

    // An index k beyond the recorded pairs gives false, so callers may ask about pair 0 without
    // checking that one exists.
    bool InTrans(std::size_t k, std::size_t position) const {
        return k < trans.size() && (trans[k].first == position || trans[k].second == position);
    }
    bool InAnyTrans(std::size_t position) const {
        for (std::size_t k = 0; k < trans.size(); ++k)
            if (InTrans(k, position)) return true;
        return false;
    }
};

// Positions refer to the ligand list, and only pairs before X are read. A pair can end up in
// neither group: a trans pair past the limit is dropped, not turned into cis.
CisTransTable ClassifyPairs(Atom* c, const CentreLigands& ligands, std::size_t n, std::size_t limit,
                            bool zeroIsUnclassified) {
    CisTransTable table;
    table.cis.assign(n, std::vector<bool>(n, false));
    const std::size_t p = std::min(ligands.position, ligands.list.size());
    for (std::size_t g = 0; g < p; ++g)
        for (std::size_t i = g + 1; i < p; ++i) {
            bool fromZMatrix = false;
            const double a = PairAngle(c, ligands.At(g), ligands.At(i), &fromZMatrix);
            // A measured angle of exactly 0 says nothing about the pair, so it stays open for the
            // inference below; a stored z-matrix 0 is still taken as cis.
            if (zeroIsUnclassified && !fromZMatrix && a == 0.0) continue;
            if (a > 135.0) {
                if (table.trans.size() < limit) table.trans.emplace_back(g, i);
            } else if (g < n && i < n) {
                table.cis[g][i] = table.cis[i][g] = true;
            }
        }
    // Opposite ligands share their neighbours, so a ligand cis to one end is cis to the other.
    // With trans pair (0, 1) and 2 known to be cis to 0, the entry for 1 and 2 is filled in as
    // well.
    for (const auto& [a, b] : table.trans)
        for (std::size_t j = 0; j < n; ++j) {
            if (j == a || j == b || a >= n || b >= n) continue;
            if (table.cis[a][j] != table.cis[b][j])
                table.cis[a][j] = table.cis[j][a] = table.cis[b][j] = table.cis[j][b] = true;
        }
    // Three mutually cis ligands occupy one face, so a fourth that is cis to exactly two of them
    // must lie opposite the third. If 0, 1 and 2 are pairwise cis and 3 is cis to 0 and 1 only,
    // the pair (2, 3) is added. The search stops at two trans pairs.
    for (std::size_t a = 0; a < n && table.trans.size() < 2; ++a)
        for (std::size_t b = a + 1; b < n; ++b)
            for (std::size_t cc = b + 1; cc < n; ++cc) {
                if (!table.cis[a][b] || !table.cis[a][cc] || !table.cis[b][cc]) continue;
                for (std::size_t j = 0; j < n; ++j) {
                    if (table.trans.size() >= 2) break;
                    if (j == a || j == b || j == cc) continue;
                    // Without this skip the same pair would return mirrored: after (2, 3), the
                    // triple 0, 1, 3 with j = 2 would add (3, 2) and use up the second place.
                    if (table.trans.size() == 1 && (table.trans[0].first == j || table.trans[0].second == j))
                        continue;
                    const int count = table.cis[j][a] + table.cis[j][b] + table.cis[j][cc];
                    if (count != 2) continue;
                    const std::size_t third = !table.cis[j][a] ? a : (!table.cis[j][b] ? b : cc);
                    table.trans.emplace_back(third, j);
                }
            }
    return table;
}

// Gives the list length for an atom that is not a ligand in the list; no trans pair holds that
// position, so the trans tests then fail.
std::size_t PositionOf(const CentreLigands& ligands, const Atom* atom) {
    return static_cast<std::size_t>(std::find(ligands.list.begin(), ligands.list.end(), atom) -
                                    ligands.list.begin());
}

} // namespace

// Works by elimination over the four sites. At p = 3 with trans pair (0, 1), X must go opposite
// ligand 2: the angle is 90 if r is 0 or 1, and 180 if r is 2.
double IdealAngleSquarePlanar(const InternalCoordinateBuilder& builder, Atom* x, Atom* c, Atom* r) {
    const CentreLigands L = CollectCentreLigands(builder, x, c, r);
    const std::size_t p = L.position;
    const double m = L.measured;
    std::vector<std::pair<Atom*, Atom*>> trans;
    for (std::size_t g = 0; g < p && g < L.list.size(); ++g)
        for (std::size_t i = g + 1; i < p && i < L.list.size(); ++i)
            if (PairAngle(c, L.At(g), L.At(i)) > 135.0 && trans.size() < 2)
                trans.emplace_back(L.At(g), L.At(i));
    if (p >= 4) return 90.0;
    if (p == 1) return ByMeasure(m);
    // X is already opposite its angle atom, so it is at right angles to its second reference r.
    if (x->GetDihedralAtom() == r && x->GetZMatrixAngle() > 135.0) return 90.0;
    // Without a trans pair the two earlier ligands are cis. If r is X's dihedral atom, the test
    // above has shown that X is not opposite its angle atom, so it must be opposite r.
    if (p == 2) return (!trans.empty() || (x->GetDihedralAtom() != r && m < 135.0)) ? 90.0 : 180.0;
    if (p == 3) {
        if (!trans.empty()) return (trans[0].first == r || trans[0].second == r) ? 90.0 : 180.0;
        return ByMeasure(m);
    }
    return m;
}

// Pairs above 150 degrees mark the axis and pairs above 105 the equator; which of the two is
// already filled tells where X goes. Two known axial ligands make X equatorial, three known
// equatorial ones make it axial.
double IdealAngleTrigonalBipyramidal(const InternalCoordinateBuilder& builder, Atom* x, Atom* c, Atom* r) {
    const CentreLigands L = CollectCentreLigands(builder, x, c, r);
    const std::size_t p = L.position;
    const double m = L.measured;
    Atom* axial[2] = {nullptr, nullptr};
    Atom* e1 = nullptr;
    Atom* e2 = nullptr;
    Atom* e3 = nullptr;
    for (std::size_t g = 0; g < p && g < L.list.size(); ++g)
        for (std::size_t i = g + 1; i < p && i < L.list.size(); ++i) {
            const double a = PairAngle(c, L.At(g), L.At(i));
            if (a > 150.0 && !axial[0]) {
                axial[0] = L.At(g);
                axial[1] = L.At(i);
            } else if (a > 105.0) {
                if (!e1) {
                    e1 = L.At(g);
                    e2 = L.At(i);
                } else if (L.At(g) != e1 && L.At(g) != e2) {
                    e3 = L.At(g);
                } else if (L.At(i) != e1 && L.At(i) != e2) {
                    e3 = L.At(i);
                }
            }
        }
    const bool rAxial = axial[0] && (r == axial[0] || r == axial[1]);
    const bool rEquatorial = e1 && (r == e1 || r == e2);
    if (p >= 5) return 90.0;
    // One earlier ligand leaves only the measured angle to go by: 100 gives 90, 118 gives 120, and
    // 160 gives 180.
    if (p == 1) return m < 105.0 ? 90.0 : (m < 150.0 ? 120.0 : 180.0);
    if (p == 2) {
        if (axial[0]) return 90.0;
        if (e1) {
            if (r == x->GetDihedralAtom()) return x->GetZMatrixAngle() > 1.0 ? 120.0 : 90.0;
            return m > 105.0 ? 120.0 : 90.0;
        }
        if (m < 105.0) return (r == x->GetAngleAtom() || x->GetZMatrixAngle() > 105.0) ? 90.0 : 120.0;
        return m < 150.0 ? 120.0 : 180.0;
    }
    if (p == 3) {
        if (axial[0]) return rAxial ? 90.0 : 120.0;
        if (!e1) return 120.0;
        if (e3) return 90.0;
        if (rEquatorial) {
            // X's angle to its other reference tells its site. Against an equatorial atom, more
            // than 105 means X is equatorial too, so 120 to r; against the remaining ligand, up to
            // 135 means equatorial and more means opposite it, so 90 to r.
            if (r != x->GetDihedralAtom()) return m > 105.0 ? 120.0 : 90.0;
            const Atom* angleReference = x->GetAngleAtom();
            if (angleReference == e1 || angleReference == e2)
                return x->GetZMatrixAngle() > 105.0 ? 120.0 : 90.0;
            return x->GetZMatrixAngle() <= 135.0 ? 120.0 : 90.0;
        }
        // Here r is the ligand outside the equatorial pair. If X's own angle refers to another
        // atom, a value such as 120 puts X in the equator, 90 from r, while 90 puts it on the
        // axis, 180 from r.
        if (r == x->GetAngleAtom()) return m > 135.0 ? 180.0 : 90.0;
        return x->GetZMatrixAngle() > 105.0 ? 90.0 : 180.0;
    }
    if (p == 4) {
        if (axial[0]) return rAxial ? 90.0 : 120.0;
        // With all three equatorial sites taken, X is axial: 90 to each of them and 180 to the one
        // ligand left over.
        if (e3) return (rEquatorial || r == e3) ? 90.0 : 180.0;
        return rEquatorial ? 120.0 : 90.0;
    }
    return m;
}

// A ligand that already has an opposite partner cannot have X opposite it, so r in a trans pair
// gives 90. Otherwise X's references or the measured angle decide.
double IdealAngleSquarePyramidal(const InternalCoordinateBuilder& builder, Atom* x, Atom* c, Atom* r) {
    const CentreLigands L = CollectCentreLigands(builder, x, c, r);
    const std::size_t p = L.position;
    const double m = L.measured;
    const CisTransTable table = ClassifyPairs(c, L, 5, 3, false);
    const std::size_t rp = PositionOf(L, r);
    if (p >= 5) return 90.0;
    if (p == 1) return ByMeasure(m);
    if (x->GetDihedralAtom() == r && x->GetZMatrixAngle() > 135.0) return 90.0;
    if (p == 2) return !table.trans.empty() ? 90.0 : ByMeasure(m);
    if (p == 3) return (!table.trans.empty() && table.InTrans(0, rp)) ? 90.0 : ByMeasure(m);
    if (p == 4) {
        if (table.InAnyTrans(rp)) return 90.0;
        if (x->GetDihedralAtom() == r) return 180.0;
        return ByMeasure(m);
    }
    return m;
}

double IdealAngleOctahedral(const InternalCoordinateBuilder& builder, Atom* x, Atom* c, Atom* r) {
    const CentreLigands L = CollectCentreLigands(builder, x, c, r);
    const std::size_t p = L.position;
    const double m = L.measured;
    const CisTransTable table = ClassifyPairs(c, L, 6, 3, true);
    const std::size_t rp = PositionOf(L, r);
    if (p >= 6) return 90.0;
    if (p == 1) return ByMeasure(m);
    if (x->GetDihedralAtom() == r && x->GetZMatrixAngle() > 135.0) return 90.0;
    if (p == 2) return !table.trans.empty() ? 90.0 : ByMeasure(m);
    if (p == 3) return table.InTrans(0, rp) ? 90.0 : ByMeasure(m);
    if (p == 4) {
        if (table.InAnyTrans(rp)) return 90.0;
        // Neither r nor an angle atom that is cis to the three other ligands has an opposite
        // partner yet. X is known not to be opposite its angle atom, so it takes the site opposite
        // r.
        if (x->GetDihedralAtom() == r) {
            const std::size_t ap = PositionOf(L, x->GetAngleAtom());
            int cisCount = 0;
            for (std::size_t j = 0; ap < 6 && j < p && j < 6; ++j)
                if (j != ap && table.cis[ap][j]) ++cisCount;
            if (cisCount == 3) return 180.0;
        }
        return ByMeasure(m);
    }
    // Five placed ligands form two trans pairs and one single ligand; X fills the last site,
    // opposite the single one. This relies on both pairs being in the table, which the inference
    // in ClassifyPairs helps to complete.
    if (p == 5) return table.InAnyTrans(rp) ? 90.0 : 180.0;
    return m;
}

// A null atom gives the no-value marker, so callers must test for it before using the result as an
// angle. Geometries without a case of their own get 90 or 180 from the measured angle.
double IdealAngleAtCentre(const InternalCoordinateBuilder& builder, Atom* x, Atom* c, Atom* r) {
    if (!x || !c || !r) return kNoTarget;
    switch (c->GetTypeGeometry()) {
    case kGeometrySquarePlanar:
        return IdealAngleSquarePlanar(builder, x, c, r);
    case kGeometryTrigonalBipyramidal:
        return IdealAngleTrigonalBipyramidal(builder, x, c, r);
    case kGeometrySquarePyramidal:
        return IdealAngleSquarePyramidal(builder, x, c, r);
    case kGeometryOctahedral:
        return IdealAngleOctahedral(builder, x, c, r);
    default:
        return ByMeasure(AtomAngleDegrees(x, c, r));
    }
}

namespace {

// The centre's substructure link holds both atoms (a group inserted whole keeps its own angles).
bool SharesSubstructure(const Atom* c, const Atom* a, const Atom* b) {
    const ISubstructure* link = c->GetSubstructure();
    return link && a->GetSubstructure() == link && b->GetSubstructure() == link;
}

// A fixed pair keeps its value when a planar centre is balanced, but that value still counts
// towards the 360 degrees. Substructure membership, a measurement target or a shared ring each
// suffices.
bool IsFixedPair(const InternalCoordinateBuilder& builder, Atom* c, Atom* a, Atom* b) {
    if (SharesSubstructure(c, a, b)) return true;
    if (builder.GetMeasurementTarget(a, c, b) != kNoTarget) return true;
    return builder.GetModel() && AreThreeAtomsInRing(*builder.GetModel(), a, c, b, 8, nullptr);
}

// The atom and the field that define the angle a-C-b, or null.
Atom* DefiningAtom(Atom* c, Atom* a, Atom* b, bool& secondAngle) {
    for (Atom* defined : {a, b}) {
        Atom* partner = defined == a ? b : a;
        if (defined->GetDistanceAtom() != c) continue;
        if (defined->GetAngleAtom() == partner) {
            secondAngle = false;
            return defined;
        }
        if (defined->GetDihedralKind() != 0 && defined->GetDihedralAtom() == partner) {
            secondAngle = true;
            return defined;
        }
    }
    return nullptr;
}

double ValueOf(const Atom* atom, bool secondAngle) {
    return secondAngle ? atom->GetZMatrixDihedral() : atom->GetZMatrixAngle();
}

void SetValue(Atom* atom, bool secondAngle, double value) {
    if (secondAngle)
        atom->SetZMatrixDihedral(value);
    else
        atom->SetZMatrixAngle(value);
}

// With `only` null, all three angles may change and each must be defined by an atom. With `only`
// set, just the angles that involve that atom may change, and the third is held.
void Balance(const InternalCoordinateBuilder& builder, Atom* centre, Atom* only) {
    if (!centre || centre->GetNumBonds() != 3 || centre->GetTypeGeometry() != kGeometryTrigonalPlanar) return;
    Atom* n[3];
    for (int i = 0; i < 3; ++i)
        n[i] = centre->GetNeighbour(i);
    struct Pair {
        Atom* defined;
        bool second;
        bool fixed;
        double value;
    };
    Pair pairs[3];
    for (int k = 0; k < 3; ++k) {
        Atom* a = n[k];
        // The pairs run (0, 1), (1, 2), (2, 0), so each angle around the centre is counted once.
        Atom* b = n[(k + 1) % 3];
        bool second = false;
        Atom* defined = DefiningAtom(centre, a, b, second);
        const bool withX = !only || a == only || b == only;
        if (!defined) {
            // An angle no atom defines is measured, which only means something once both atoms stand
            // where they are built: an atom still at its drawing's place (a stored group's atom hung
            // from a label atom that has moved) would give the others a wrong share of the 360 degrees.
            if (!only || withX || !a->workMark || !b->workMark) return;
            pairs[k] = {nullptr, false, true, AtomAngleDegrees(a, centre, b)};
            continue;
        }
        const bool fixed = !withX || IsFixedPair(builder, centre, a, b);
        pairs[k] = {defined, second, fixed, ValueOf(defined, second)};
    }
    double sum = 0.0;
    int free = 0;
    for (const Pair& pair : pairs) {
        sum += pair.value;
        if (!pair.fixed) ++free;
    }
    // Also prevents the division by zero below when all three angles are held.
    if (free == 0) return;
    // The excess or shortfall is shared equally by the free angles. With 130 fixed and two free
    // angles of 120 the sum is 370, the step 5, and both become 115.
    const double step = (sum - 360.0) / free;
    for (Pair& pair : pairs)
        if (!pair.fixed) SetValue(pair.defined, pair.second, pair.value - step);
}

} // namespace

// `which` selects the field of x to cap: 1 for the second angle, otherwise the first. The caller
// must pass as y the atom that field refers to, since this is not checked here.
void CapRingAngle(const InternalCoordinateBuilder& builder, Atom* x, Atom* c, Atom* y, std::int32_t which) {
    if (!x || !c || !y || !builder.GetModel()) return;
    if (c->GetSubstructure()) {
        if (SharesSubstructure(c, x, y) || builder.GetMeasurementTarget(x, c, y) != kNoTarget) return;
    }
    std::int32_t size = 0;
    if (!FindRingThroughThreeAtoms(*builder.GetModel(), x, c, y, 5, nullptr, &size) || size < 3) return;
    double cap = 0.0;
    if (size == 3)
        cap = 60.0;
    else if (size == 4)
        cap = 90.0;
    else
        cap = c->HasTypePlanarGeometry() ? 111.0 : 104.0;
    const bool second = which == 1;
    // Only ever lowers the value: in a five-membered ring at a centre without planar type, 109.5
    // becomes 104 while 100 stays.
    if (ValueOf(x, second) > cap) SetValue(x, second, cap);
}

void BalancePlanarCentre(const InternalCoordinateBuilder& builder, Atom* centre) {
    Balance(builder, centre, nullptr);
}

void BalancePlanarCentreFor(const InternalCoordinateBuilder& builder, Atom* centre, Atom* x) {
    if (x) Balance(builder, centre, x);
}

// Caps come before balancing because ring angles count as fixed there. If one of three 120 degree
// angles is capped to 111, the sum is 351 and the two free ones each grow by 4.5 to 124.5.
void AdjustLabelAngles(const InternalCoordinateBuilder& builder, std::int32_t first) {
    ConnectionTable* model = builder.GetModel();
    if (!model) return;
    const std::int32_t count = model->GetNumAtoms();
    for (std::int32_t i = std::max(first, 0); i < count; ++i) {
        Atom* x = model->GetAtom(i);
        // Ends the whole pass, not just this atom, so the atoms to adjust must follow one another
        // from `first` without a gap. The second pass stops by the same rule.
        if (!x->IsBuildMarkClear()) break;
        Atom* d = x->GetDistanceAtom();
        Atom* a = x->GetAngleAtom();
        if (!d || !a) continue;
        const ISubstructure* link = x->GetSubstructure();
        if (!(link && d->GetSubstructure() == link && a->GetSubstructure() == link))
            CapRingAngle(builder, x, d, a, 0);
        Atom* t = x->GetDihedralAtom();
        // A dihedral kind of 0 means the field is a true torsion, which must not be capped as a
        // bond angle.
        if (x->GetDihedralKind() != 0 && t &&
            !(link && d->GetSubstructure() == link && t->GetSubstructure() == link))
            CapRingAngle(builder, x, d, t, 1);
    }
    for (std::int32_t i = std::max(first, 0); i < count; ++i) {
        Atom* x = model->GetAtom(i);
        if (!x->IsBuildMarkClear()) break;
        if (x->GetNumBonds() == 3 && x->GetTypeGeometry() == kGeometryTrigonalPlanar)
            BalancePlanarCentre(builder, x);
    }
}
