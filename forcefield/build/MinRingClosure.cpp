#include "forcefield/build/MinRingClosure.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>

#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkRingInfo.h"
#include "forcefield/build/AngleGradient.h"
#include "forcefield/build/RingBlockOpter.h"
#include "forcefield/convert/ConverterAtom.h"
#include "forcefield/convert/Vrt2DStructureConverter.h"

namespace {

constexpr double kDegrees = 57.29577951308232;
// The minimiser's limits, given as single-precision values.
constexpr double kMinimumError = static_cast<double>(0.001f);
constexpr double kMinimumRmsGradient = static_cast<double>(0.001f);
constexpr int kMostIterations = 100;
constexpr int kMostRuns = 3;
// Staggered starts turn the dihedrals at up to four bridgeheads by 0, 120 or 240 degrees.
constexpr int kMostStaggeredVariables = 4;
// A closure whose objective is below this is good enough to end the search.
constexpr double kGoodClosure = 1.0;
// The turn of the puckered starts of a ring built flat, degrees.
constexpr double kPuckerTurn = 30.0;
constexpr double kGradientScale = 64.0;
// A closure bond more than this share off its ideal length (half the quality check's bound) leaves its
// ring open: then the angles may bend.
constexpr double kOpenBond = 0.05;
// A closure bond more than this share off its length (an eighth, past the tenth the quality check
// accepts) is one the later relaxation in space does not bring back (a bicyclic dienone's cyclobutene 14 %
// long); a bond a little more than a tenth off comes right there with the chairs beside it kept.
constexpr double kRejectedBond = 0.125;
// Atoms of a block closer than this (A), neither bonded nor sharing a neighbour, lie folded on each other.
constexpr double kFolded = 1.0;
constexpr int kMostBendingIterations = 200;
// The largest bend a closure may keep, degrees.
constexpr double kLargestBend = 20.0;
// The triple product of three unit legs of a tetrahedral centre below which they lie nearly in one plane:
// 0.77 at the tetrahedral angle, 0.2 with the legs about 4.5 degrees out of their plane (angles summing
// to about 358 degrees).
constexpr double kFlatCentreVolume = 0.2;
constexpr double kDifferenceStep = 0.0001;
// A closure bond's torsion further than this (degrees) from cis or trans is held; the weights of the hold,
// beside an angle term's, tried in turn.
constexpr double kHeldTwist = 5.0;
constexpr double kHeldTorsionWeights[] = {1.0, 0.1};

vrtAtom* AsAtom(VrtAtom* atom) {
    return static_cast<vrtAtom*>(atom);
}

Point3D Scaled(const Point3D& p, double s) {
    return {p.x * s, p.y * s, p.z * s};
}

Point3D CrossOf(const Point3D& a, const Point3D& b) {
    Point3D out;
    a.Cross(b, out);
    return out;
}

double AngleDegrees(const Point3D& a, const Point3D& vertex, const Point3D& c) {
    return AngleBetweenVectors(a - vertex, c - vertex) * kDegrees;
}

// The rate of change of the angle a-vertex-c (radians per radian of turn) when the three points move with
// the given velocities; NaN when the angle is straight or a leg has no length.
double AngleRate(const Point3D& a, const Point3D& vertex, const Point3D& c, const Point3D& va,
                 const Point3D& vv, const Point3D& vc) {
    const Point3D e1 = a - vertex, e2 = c - vertex;
    const Point3D d1 = va - vv, d2 = vc - vv;
    const double l1 = e1.SquaredLength(), l2 = e2.SquaredLength();
    if (l1 == 0.0 || l2 == 0.0) return std::numeric_limits<double>::quiet_NaN();
    const double norm = std::sqrt(l1 * l2);
    const double cosine = e1.Dot(e2) / norm;
    const double sine = std::sqrt(std::max(0.0, 1.0 - cosine * cosine));
    if (sine < 1e-9) return std::numeric_limits<double>::quiet_NaN();
    const double dCos = (d1.Dot(e2) + e1.Dot(d2)) / norm - cosine * (e1.Dot(d1) / l1 + e2.Dot(d2) / l2);
    return -dCos / sine;
}

struct DihedralGradient {
    double angle = 0.0;
    Point3D p1, p2, p3, p4;
};

// The dihedral p1-p2-p3-p4 as DihedralAngle gives it (radians) and its derivatives by the four points;
// false when three of them lie on a line.
bool DihedralGradientOf(const Point3D& p1, const Point3D& p2, const Point3D& p3, const Point3D& p4,
                        DihedralGradient& out) {
    const Point3D f = p1 - p2, g = p2 - p3, h = p4 - p3;
    const Point3D a = CrossOf(f, g), b = CrossOf(h, g);
    const double a2 = a.SquaredLength(), b2 = b.SquaredLength(), gl = g.Length();
    if (!(a2 > 1e-16) || !(b2 > 1e-16) || !(gl > 1e-10)) return false;
    out.angle = DihedralAngle(p1, p2, p3, p4);
    const double fg = f.Dot(g) / (a2 * gl), hg = h.Dot(g) / (b2 * gl);
    out.p1 = Scaled(a, -gl / a2);
    out.p4 = Scaled(b, gl / b2);
    out.p2 = Scaled(a, gl / a2 + fg) - Scaled(b, hg);
    out.p3 = Scaled(b, -gl / b2) - Scaled(a, fg) + Scaled(b, hg);
    return true;
}

} // namespace

void ClosureStartSet::AddStart(const std::vector<double>& values, double objective, bool isReference) {
    ClosureStart start;
    start.objective = start.secondObjective = objective;
    start.values = start.results = values;
    starts.push_back(start);
    if (isReference) reference = start;
}

void ClosureStartSet::Rank() {
    ranked.clear();
    for (ClosureStart& start : starts)
        ranked.push_back(&start);
    std::stable_sort(ranked.begin(), ranked.end(), [](const ClosureStart* a, const ClosureStart* b) {
        return a->objective < b->objective;
    });
}

vrtMinRingClosure::vrtMinRingClosure(RingBlockOpter* opter) : vrtZMatrix(opter), opter_(opter) {}

vrtMinRingClosure::~vrtMinRingClosure() = default;

int vrtMinRingClosure::Run() {
    Solve();
    if (!variables.empty() || bent_) opter_->PlaceAllAtoms();
    return 0;
}

int vrtMinRingClosure::Solve() {
    // A double bond of a large ring beside a closure bond has its side from the closure alone. A closure
    // that leaves it on the side opposite its descriptor is searched again with the descriptor's torsions
    // held from every start (from the closed values no hold turns it back over), and that is kept when it
    // puts every such bond on its side and leaves the rings no further open.
    const std::vector<RingBlockOpter::ZMatrixEntry> start = opter_->KeepZMatrix();
    SolveHolding(false);
    if (turnDelocalized || closureBonds.empty()) return 0;
    CollectClosureTorsions(true);
    if (closureTorsions.empty()) return 0;
    const auto dihedrals = [this] {
        std::vector<double> out;
        for (const vrtAtom* q : variables)
            out.push_back(q->dihedral);
        return out;
    };
    const auto opposite = [this] {
        for (const PulledTorsion& term : closureTorsions)
            if (std::fabs(TorsionOff(term)) > 90.0) return true;
        return false;
    };
    const std::vector<RingBlockOpter::ZMatrixEntry> solved = opter_->KeepZMatrix();
    // Measured where the closure's values place the atoms.
    const double open = std::max(kOpenBond, WorstClosureShare(dihedrals()));
    bool held = false;
    if (opposite()) {
        opter_->RestoreZMatrix(start);
        SolveHolding(true);
        CollectClosureTorsions(true);
        held = WorstClosureShare(dihedrals()) <= open && !opposite();
    }
    closureTorsions.clear();
    holdDescribed_ = false;
    // Else the atoms and values stand where the first search left them.
    if (!held) opter_->RestoreZMatrix(solved);
    return 0;
}

void vrtMinRingClosure::SolveHolding(bool holdDescribed) {
    dependencies.clear();
    variables.clear();
    closureBonds.clear();
    closureLengths.clear();
    bestValues.clear();
    moving_.clear();
    positions_.clear();
    bent_ = false;
    values.assign(opter_->atoms.size(), 0.0);
    for (std::size_t i = 0; i < opter_->atoms.size(); ++i)
        positions_.emplace(opter_->atoms[i], static_cast<int>(i));

    CollectVariables();
    CollectClosureBonds();
    CollectClosureAngles();
    holdDescribed_ = holdDescribed;
    closureTorsions.clear();
    if (holdDescribed) CollectClosureTorsions(true);
    BuildDependencies();
    if (closureBonds.empty()) return;
    const int n = static_cast<int>(variables.size());
    if (n == 0) {
        // Nothing turns (a flat fused system whose bonds are all delocalised): only bending can close it.
        if (ClosureBondsOpen({})) BendToClose(std::numeric_limits<double>::max(), {});
        return;
    }

    ClosureStartSet set;
    AddCurrentStart(set);
    if (!currentStartOnly) AddStaggeredStarts(set);
    set.Rank();

    const int runs = std::min(static_cast<int>(set.ranked.size()), kMostRuns);
    const double thresholds[kMostRuns] = {0.0, 1.0, 1.0};
    double overall = std::numeric_limits<double>::max();
    const ClosureStart* chosen = set.ranked.front();
    const unsigned char stop = 0;
    // Minimises from one start; the best closure so far is kept.
    const auto runFrom = [&](ClosureStart& start) {
        if (opter_->converter) opter_->converter->Checkpoint("ring closure");
        bestObjective = EvaluateObjective(start.values.data());
        int iterations = 0;
        Minimize(n, values.data(), kMinimumError, kMinimumRmsGradient, kMostIterations, iterations, 18, 64.0,
                 &stop, nullptr);
        start.results.assign(values.begin(), values.begin() + n);
        if (overall > bestObjective) {
            overall = bestObjective;
            chosen = &start;
        }
    };
    for (int i = 0; i < runs; ++i) {
        runFrom(*set.ranked[static_cast<std::size_t>(i)]);
        // A second start always runs; after it, a good enough closure ends the search.
        if (thresholds[i] > overall) break;
    }
    // A ring built flat (a saturated ring drawn flat beside an aromatic one) starts where every variable
    // dihedral is 0: the objective is then mirror-symmetric in each of them, its gradient vanishes and no
    // start above moves off the plane. When none closed the ring, start again from puckered values: the
    // flat dihedrals turned by 30 degrees, all one way, all the other, and alternating both ways.
    std::vector<ClosureStart> puckered;
    if (overall >= kGoodClosure && !currentStartOnly) {
        for (int pattern = 0; pattern < 4; ++pattern) {
            ClosureStart candidate;
            candidate.values = set.reference.values;
            bool turned = false;
            for (std::size_t k = 0; k < candidate.values.size(); ++k) {
                if (std::fabs(candidate.values[k]) >= 1.0) continue;
                const bool positive = pattern < 2 ? pattern == 0 : (k % 2 == 0) == (pattern == 2);
                candidate.values[k] = positive ? kPuckerTurn : -kPuckerTurn;
                turned = true;
            }
            if (!turned) break;
            puckered.push_back(candidate);
        }
    }
    for (ClosureStart& start : puckered) {
        runFrom(start);
        if (overall < kGoodClosure) break;
    }
    // A ring fused at stereo centres whose sides were turned after the z-matrix gave its dihedrals can end
    // folded onto its neighbour ring (atoms on atoms, at a low objective) or open. Then the mirror image of
    // the built dihedrals starts once more; its closure is taken when it has nothing folded and either the
    // other had, or it closes better.
    ClosureStart mirrored;
    if (!turnDelocalized && !currentStartOnly && opter_->sidesTurned) {
        EvaluateObjective(chosen->results.data());
        const bool folded = !opter_->OverlappingPairs(kFolded).empty();
        if (folded || ClosureBondsOpen(chosen->results)) {
            mirrored.values = set.reference.values;
            for (double& value : mirrored.values)
                value = -value;
            const ClosureStart* before = chosen;
            const double keep = overall;
            overall = std::numeric_limits<double>::max();
            runFrom(mirrored);
            EvaluateObjective(mirrored.results.data());
            const bool better = folded ? overall < kGoodClosure : overall < keep;
            if (!better || !opter_->OverlappingPairs(kFolded).empty()) {
                chosen = before;
                overall = keep;
            }
        }
    }
    for (int k = 0; k < n; ++k)
        variables[static_cast<std::size_t>(k)]->dihedral = chosen->results[static_cast<std::size_t>(k)];
    // A closure may reach a low objective with a few closure bonds still open (corannulene's rim 11 % long,
    // the cyclobutene of a bicyclic dienone 14 %): it bends when a bond stays open and the objective is
    // not good, or the bond is one the relaxation does not bring back.
    // A closure whose bonds closed by turning alone may leave the angles at their ends far from their
    // targets (a bridgehead pinched to 90 degrees): it bends too when such an angle is one the quality check
    // rejects, so that the strain spreads over the ring's angles.
    if (((overall >= kGoodClosure || turnDelocalized) && ClosureBondsOpen(chosen->results)) ||
        WorstClosureShare(chosen->results) > kRejectedBond || ClosureAnglesRejected(chosen->results))
        overall = BendToClose(overall, chosen->results);
    HoldClosureTorsions();
}

void vrtMinRingClosure::HoldClosureTorsions() {
    // A closure that turns the delocalised bonds bends a system of flat atoms that cannot lie flat.
    if (turnDelocalized) return;
    CollectClosureTorsions();
    if (closureTorsions.empty()) return;
    const auto largestTwist = [this] {
        double largest = 0.0;
        for (const PulledTorsion& term : closureTorsions)
            largest = std::max(largest, std::fabs(TorsionOff(term)));
        return largest;
    };
    const std::size_t n = variables.size();
    std::vector<double> closed(n);
    for (std::size_t k = 0; k < n; ++k)
        closed[k] = variables[k]->dihedral;
    const double open = std::max(kOpenBond, WorstClosureShare(closed));
    double least = largestTwist();
    std::vector<double> kept = closed;
    // From the closed values, held hard first, then more lightly: a ring that closes only twisted at its
    // closure bond closes a little less flat under a lighter hold. Taken when it stays closed (or no
    // further open) and twists less.
    for (const double weight : kHeldTorsionWeights) {
        if (!(least > kHeldTwist)) break;
        if (opter_->converter) opter_->converter->Checkpoint("ring closure");
        for (PulledTorsion& term : closureTorsions)
            term.weight = weight;
        std::copy(closed.begin(), closed.end(), values.begin());
        bestObjective = EvaluateObjective(values.data());
        int iterations = 0;
        const unsigned char stop = 0;
        Minimize(static_cast<int>(n), values.data(), kMinimumError, kMinimumRmsGradient, kMostIterations,
                 iterations, 18, 64.0, &stop, nullptr);
        const std::vector<double> held(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n));
        // The closure's share places the atoms at the held values, where the twist is then measured.
        const double share = WorstClosureShare(held);
        const double twist = largestTwist();
        if (share > open || !(twist < least)) continue;
        least = twist;
        kept = held;
    }
    closureTorsions.clear();
    for (std::size_t k = 0; k < n; ++k)
        variables[k]->dihedral = kept[k];
}

void vrtMinRingClosure::CollectVariables() {
    const auto& atoms = opter_->atoms;
    auto ring = [](const vrtAtom* a) { return a && a->ringState > 0; };
    // A delocalised bond counts as not single: the dihedral about an aromatic ring's bond stays as built.
    auto order = [this](const vrtBond* b) {
        if (!b || !b->coreBond) return 0;
        if (b->delocalized || b->coreBond->m_order == 6) return turnDelocalized ? 1 : 0;
        return static_cast<int>(b->coreBond->m_order);
    };
    for (std::size_t i = 3; i < atoms.size(); ++i) {
        vrtAtom* q = atoms[i];
        vrtAtom* t = AsAtom(q->dihedralAtom);
        vrtAtom* s = AsAtom(q->distanceAtom);
        vrtAtom* r = AsAtom(q->angleAtom);
        if (!t || !s || !r || q->dihedralKind != 0) continue;
        const vrtBond* qs = opter_->FindBond(q, s);
        const vrtBond* sr = opter_->FindBond(s, r);
        // A dihedral across a run of linear atoms turns about the whole run: its last bond is the one to T.
        const vrtBond* rt = opter_->FindBond(r, t);
        if (!rt && sr) rt = opter_->FindBond(LinearRunEnd(s, r, nullptr), t);
        if (!qs || !sr || !rt || !ring(q) || !ring(s) || !ring(r) || !ring(t)) continue;
        const bool conjugated = turnConjugated && order(rt) == 2 && order(qs) == 2;
        if (order(sr) != 1 || (order(rt) != 1 && order(qs) != 1 && !conjugated)) continue;
        const double value = std::isnan(q->dihedral) ? 0.0 : q->dihedral;
        values[variables.size()] = value;
        bestValues.push_back(value);
        variables.push_back(q);
    }
}

void vrtMinRingClosure::CollectClosureBonds() {
    closureBonds.clear();
    closureLengths.clear();
    std::vector<vrtBond*> all;
    opter_->CollectBonds(all);
    for (vrtBond* bond : all) {
        const double length = BondLengthFromTables(bond->atom1, bond->atom2);
        if (!opter_->IsClosureBond(bond->atom1, bond->atom2) || length == kZMatrixUnset) continue;
        closureBonds.push_back(bond);
        closureLengths.push_back(length);
    }
}

void vrtMinRingClosure::CollectClosureAngles() {
    for (std::size_t i = closureBonds.size(); i-- > 0;) {
        AddClosureAngles(closureBonds[i]->atom1, closureBonds[i]->atom2);
        AddClosureAngles(closureBonds[i]->atom2, closureBonds[i]->atom1);
    }
}

void vrtMinRingClosure::AddClosureAngles(vrtAtom* vertex, vrtAtom* toward) {
    for (vrtBond* bond : vertex->bonds) {
        vrtAtom* s = bond->Other(vertex);
        if (!s || s == toward || s->ringState <= 0) continue;
        const double target = TargetAngle(toward, vertex, s);
        if (target != kZMatrixUnset) closureAngles.push_back({toward, vertex, s, target});
    }
}

void vrtMinRingClosure::CollectClosureTorsions(bool describedOnly) {
    closureTorsions.clear();
    std::vector<vrtAtom*> sideA, sideB;
    std::set<const vrtAtom*> closureEnds;
    for (const vrtBond* bond : closureBonds) {
        closureEnds.insert(bond->atom1);
        closureEnds.insert(bond->atom2);
    }
    std::vector<vrtBond*> all;
    opter_->CollectBonds(all);
    for (vrtBond* bond : all) {
        vrtAtom* a = bond->atom1;
        vrtAtom* b = bond->atom2;
        if (bond->IsTrueSingle() || !a->HasPlanarGeometry() || !b->HasPlanarGeometry()) continue;
        if (!closureEnds.count(a) && !closureEnds.count(b)) continue;
        a->GetNeighbours(sideA, b);
        b->GetNeighbours(sideB, a);
        // The first pair that a small ring through the bond joins is cis; every other neighbour of an end
        // stands across from that end's member of the pair.
        const vrtAtom* cisA = nullptr;
        const vrtAtom* cisB = nullptr;
        for (vrtAtom* x : sideA)
            for (vrtAtom* y : sideB)
                if (!cisA && x != y && opter_->FindRingPath({x, a, b, y}, 7)) {
                    cisA = x;
                    cisB = y;
                }
        if (!cisA) {
            // In no small ring the bond's descriptor gives each pair's side.
            Vrt2DStructureConverter* converter = opter_->converter;
            if (!(describedOnly || holdDescribed_) || !converter || !converter->HasBondStereo(a, b)) continue;
            for (vrtAtom* x : sideA)
                for (vrtAtom* y : sideB)
                    if (x != y)
                        closureTorsions.push_back(
                            {{x, a, b, y}, converter->IsCisAcrossBond(x, a, b, y) ? 0.0 : 180.0});
            continue;
        }
        if (describedOnly) continue;
        for (vrtAtom* x : sideA)
            for (vrtAtom* y : sideB)
                if (x != y)
                    closureTorsions.push_back({{x, a, b, y}, (x == cisA) == (y == cisB) ? 0.0 : 180.0});
    }
}

double vrtMinRingClosure::TargetAngle(vrtAtom* p, vrtAtom* v, vrtAtom* s) {
    if (!(v->HasPolyhedralGeometry() || v->HasSimpleGeometry()) || v->GetGeometryIndex() == 0)
        return kZMatrixUnset;
    // A ring angle of a small ring aims where the z-matrix's own ring angles are capped: the table's 120
    // or 126 degrees at a five-ring's closure would pull against the 108 its other angles keep.
    const double angle = BondAngle(p, v, s, false);
    return angle == kZMatrixUnset ? angle : CapRingAngle(p, v, s, angle);
}

void vrtMinRingClosure::BuildDependencies() {
    const std::size_t count = opter_->atoms.size();
    for (vrtAtom* q : variables) {
        opter_->SetAllPlaced(0);
        vrtAtom* s = AsAtom(q->distanceAtom);
        vrtAtom* r = AsAtom(q->angleAtom);
        s->placed = 1;
        MarkFixedSide(r);
        std::vector<vrtAtom*> entries;
        for (const vrtBond* bond : closureBonds) {
            vrtAtom* a = bond->atom1;
            vrtAtom* b = bond->atom2;
            vrtAtom* entry = nullptr;
            if (a != s && b != s && a != r && b != r) {
                if (a->placed && !b->placed)
                    entry = b;
                else if (b->placed && !a->placed)
                    entry = a;
            }
            entries.push_back(entry);
        }
        dependencies.emplace(q, std::move(entries));
        std::vector<char> moving(count, 0);
        for (std::size_t i = 0; i < count; ++i)
            moving[i] = opter_->atoms[i]->placed ? 0 : 1;
        moving_.push_back(std::move(moving));
    }
    opter_->SetAllPlaced(0);
}

void vrtMinRingClosure::MarkFixedSide(vrtAtom* x) {
    // Depth first along z-matrix links through ring atoms, with a stack of our own.
    std::vector<vrtAtom*> stack{x};
    x->placed = 1;
    while (!stack.empty()) {
        vrtAtom* atom = stack.back();
        stack.pop_back();
        for (vrtBond* bond : atom->bonds) {
            vrtAtom* y = bond->Other(atom);
            if (!y || y->placed || y->ringState <= 0) continue;
            if (y->distanceAtom != atom && atom->distanceAtom != y) continue;
            y->placed = 1;
            stack.push_back(y);
        }
    }
}

void vrtMinRingClosure::ApplyValues() {
    for (std::size_t k = 0; k < variables.size(); ++k)
        variables[k]->dihedral = values[k];
    ApplyBends();
}

void vrtMinRingClosure::ApplyBends() {
    for (std::size_t k = 0; k < bentAngles.size(); ++k)
        ApplyValue(variables.size() + k);
}

double vrtMinRingClosure::EvaluateObjective(const double* given) {
    if (given != values.data())
        std::copy(given, given + variables.size() + bentAngles.size(), values.begin());
    ApplyValues();
    opter_->PlaceAllAtoms();
    return Objective();
}

double vrtMinRingClosure::Objective() const {
    double distances = 0.0, angles = 0.0;
    for (std::size_t i = 0; i < closureBonds.size(); ++i) {
        const double d = closureBonds[i]->atom1->GetXYZ().DistanceTo(closureBonds[i]->atom2->GetXYZ());
        distances += (d - closureLengths[i]) * (d - closureLengths[i]);
    }
    for (const ClosureAngle& term : closureAngles) {
        const double a = AngleDegrees(term.first->GetXYZ(), term.vertex->GetXYZ(), term.third->GetXYZ());
        angles += (a - term.target) * (a - term.target);
    }
    std::size_t angleTerms = closureAngles.size();
    for (std::size_t k = 0; k < bentAngles.size(); ++k) {
        // A coupled bend changes two angles by as much.
        const double bend = values[variables.size() + k];
        const int changed = (bentAngles[k].angle ? 1 : 0) + (bentAngles[k].second ? 1 : 0);
        angles += changed * bend * bend;
        angleTerms += static_cast<std::size_t>(changed);
    }
    double objective = 0.0;
    if (!closureBonds.empty()) objective += 50.0 * distances / static_cast<double>(closureBonds.size());
    for (const auto& [a, b] : clashPairs) {
        const double short_ = kClashDistance - a->GetXYZ().DistanceTo(b->GetXYZ());
        if (short_ > 0.0) objective += 50.0 * short_ * short_ / static_cast<double>(clashPairs.size());
    }
    if (angleTerms > 0) objective += angles / 50.0 / static_cast<double>(angleTerms);
    for (const std::vector<PulledTorsion>* terms : {&pulledTorsions, &closureTorsions}) {
        double torsions = 0.0;
        for (const PulledTorsion& term : *terms) {
            const double off = TorsionOff(term);
            torsions += term.weight * off * off;
        }
        if (!terms->empty()) objective += torsions / 50.0 / static_cast<double>(terms->size());
    }
    return objective;
}

double vrtMinRingClosure::TorsionOff(const PulledTorsion& term) {
    const double t = DihedralAngle(term.atoms[0]->GetXYZ(), term.atoms[1]->GetXYZ(), term.atoms[2]->GetXYZ(),
                                   term.atoms[3]->GetXYZ()) *
                     kDegrees;
    return std::remainder(t - term.target, 360.0);
}

int vrtMinRingClosure::Evaluate(const double* given, double* gradient, int n, double& objective) {
    // A minimisation of a large block runs hundreds of evaluations: the time limit is checked at every one.
    if (opter_->converter) opter_->converter->Checkpoint("ring closure");
    objective = EvaluateObjective(given);
    if (!bentAngles.empty() || !clashPairs.empty() || !pulledTorsions.empty()) {
        // Bent angles move atoms in ways the rigid turns below do not describe, and the pushed pairs' share
        // has no rigid-turn form there: the gradient goes back through the placement.
        PlacementGradient(n, gradient);
        return EndEvaluation(n, objective, false);
    }
    const std::size_t atomCount = opter_->atoms.size();
    std::vector<Point3D> where(atomCount);
    for (std::size_t i = 0; i < atomCount; ++i)
        where[i] = opter_->atoms[i]->GetXYZ();
    auto at = [&](const vrtAtom* a) -> const Point3D& {
        return where[static_cast<std::size_t>(positions_.at(a))];
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();

    for (int k = 0; k < n; ++k) {
        vrtAtom* q = variables[static_cast<std::size_t>(k)];
        const vrtAtom* s = AsAtom(q->distanceAtom);
        const vrtAtom* r = AsAtom(q->angleAtom);
        const vrtAtom* t = AsAtom(q->dihedralAtom);
        const std::vector<char>& moving = moving_[static_cast<std::size_t>(k)];
        // The moving part turns about the axis through s and r; a turn of one radian changes the dihedral
        // q-s-r-t by one radian, in the direction found by a small trial turn of q.
        Point3D axis = at(s) - at(r);
        double sense = nan;
        if (axis.Normalize() > 1e-10) {
            const Point3D step = CrossOf(axis, at(q) - at(s));
            if (step.Length() > 1e-10) {
                const double before = DihedralAngle(at(q), at(s), at(r), at(t));
                double change = DihedralAngle(at(q) + Scaled(step, 1e-4), at(s), at(r), at(t)) - before;
                if (change > M_PI) change -= 2 * M_PI;
                if (change < -M_PI) change += 2 * M_PI;
                sense = change > 0 ? 1.0 : -1.0;
            }
        }
        auto velocity = [&](const vrtAtom* a) {
            const std::size_t i = static_cast<std::size_t>(positions_.at(a));
            if (!moving[i]) return Point3D();
            return Scaled(CrossOf(axis, where[i] - at(s)), sense);
        };
        auto termRate = [&](const ClosureAngle& term) {
            const double angle = AngleDegrees(at(term.first), at(term.vertex), at(term.third));
            return (angle - term.target) * AngleRate(at(term.first), at(term.vertex), at(term.third),
                                                     velocity(term.first), velocity(term.vertex),
                                                     velocity(term.third));
        };
        const std::vector<vrtAtom*>& entries = dependencies.at(q);
        std::set<std::size_t> terms;
        for (std::size_t j = 0; j < closureAngles.size(); ++j) {
            const ClosureAngle& term = closureAngles[j];
            if (term.vertex == s && (term.first == q || term.third == q)) terms.insert(j);
        }
        double distancePart = 0.0;
        for (std::size_t b = 0; b < closureBonds.size(); ++b) {
            const vrtAtom* end = entries[b];
            if (!end) continue;
            const vrtAtom* a1 = closureBonds[b]->atom1;
            const vrtAtom* a2 = closureBonds[b]->atom2;
            const vrtAtom* other = end == a1 ? a2 : a1;
            Point3D along = at(end) - at(other);
            const double d = along.Normalize();
            distancePart += (d - closureLengths[b]) * along.Dot(velocity(end));
            for (std::size_t j = 0; j < closureAngles.size(); ++j) {
                const ClosureAngle& term = closureAngles[j];
                if ((term.first == a1 && term.vertex == a2) || (term.first == a2 && term.vertex == a1))
                    terms.insert(j);
            }
        }
        double anglePart = 0.0;
        for (std::size_t j : terms)
            anglePart += termRate(closureAngles[j]);
        const double angleComponent = closureAngles.empty()
                                          ? anglePart
                                          : anglePart / (static_cast<double>(closureAngles.size()) * 25.0);
        const double distanceComponent =
            closureBonds.empty() ? 0.0
                                 : distancePart * 100.0 / static_cast<double>(closureBonds.size()) / kDegrees;
        // A held torsion changes by its derivatives by the four positions along their velocities.
        double torsionPart = 0.0;
        for (const PulledTorsion& term : closureTorsions) {
            DihedralGradient turn;
            if (!DihedralGradientOf(at(term.atoms[0]), at(term.atoms[1]), at(term.atoms[2]),
                                    at(term.atoms[3]), turn))
                continue;
            const double rate = turn.p1.Dot(velocity(term.atoms[0])) + turn.p2.Dot(velocity(term.atoms[1])) +
                                turn.p3.Dot(velocity(term.atoms[2])) + turn.p4.Dot(velocity(term.atoms[3]));
            torsionPart += 2.0 * term.weight * TorsionOff(term) * rate;
        }
        const double torsionComponent =
            closureTorsions.empty() ? 0.0 : torsionPart / 50.0 / static_cast<double>(closureTorsions.size());
        gradient[k] = (angleComponent + distanceComponent + torsionComponent) * kGradientScale;
    }

    // Components that cannot be computed so come from central differences.
    bool moved = false;
    for (int k = 0; k < n; ++k) {
        if (!std::isnan(gradient[k])) continue;
        gradient[k] = CentralDifference(k, kDifferenceStep);
        moved = true;
    }
    return EndEvaluation(n, objective, moved);
}

double vrtMinRingClosure::CentralDifference(int k, double step) {
    const double keep = values[static_cast<std::size_t>(k)];
    values[static_cast<std::size_t>(k)] = keep - step;
    const double low = EvaluateObjective(values.data());
    values[static_cast<std::size_t>(k)] = keep + step;
    const double high = EvaluateObjective(values.data());
    values[static_cast<std::size_t>(k)] = keep;
    return (high - low) / (2.0 * step);
}

void vrtMinRingClosure::PlacementGradient(int n, double* gradient) {
    const std::size_t count = opter_->atoms.size();
    std::vector<Point3D> where(count);
    for (std::size_t i = 0; i < count; ++i)
        where[i] = opter_->atoms[i]->GetXYZ();
    const auto place = [this](const VrtAtom* atom) {
        const auto found = positions_.find(static_cast<const vrtAtom*>(atom));
        return found == positions_.end() ? -1 : found->second;
    };

    // The objective's derivatives by the positions.
    std::vector<Point3D> byPosition(count);
    std::size_t angleTerms = closureAngles.size();
    for (const BentAngle& bent : bentAngles)
        angleTerms += (bent.angle ? 1 : 0) + (bent.second ? 1 : 0);
    for (std::size_t b = 0; b < closureBonds.size(); ++b) {
        const int i1 = place(closureBonds[b]->atom1), i2 = place(closureBonds[b]->atom2);
        if (i1 < 0 || i2 < 0) continue;
        Point3D along = where[static_cast<std::size_t>(i1)] - where[static_cast<std::size_t>(i2)];
        const double d = along.Normalize();
        const double rate = 100.0 * (d - closureLengths[b]) / static_cast<double>(closureBonds.size());
        byPosition[static_cast<std::size_t>(i1)] += Scaled(along, rate);
        byPosition[static_cast<std::size_t>(i2)] += Scaled(along, -rate);
    }
    for (const auto& [a, b] : clashPairs) {
        const int ia = place(a), ib = place(b);
        if (ia < 0 || ib < 0) continue;
        Point3D apart = where[static_cast<std::size_t>(ia)] - where[static_cast<std::size_t>(ib)];
        const double short_ = kClashDistance - apart.Normalize();
        if (!(short_ > 0.0)) continue;
        const double rate = -100.0 * short_ / static_cast<double>(clashPairs.size());
        byPosition[static_cast<std::size_t>(ia)] += Scaled(apart, rate);
        byPosition[static_cast<std::size_t>(ib)] += Scaled(apart, -rate);
    }
    for (const ClosureAngle& term : closureAngles) {
        const int ip = place(term.first), iv = place(term.vertex), iq = place(term.third);
        if (ip < 0 || iv < 0 || iq < 0) continue;
        AngleGradient terms;
        // A straight angle has no direction to move in; it adds nothing.
        if (!AngleGradientOf(where[static_cast<std::size_t>(ip)], where[static_cast<std::size_t>(iv)],
                             where[static_cast<std::size_t>(iq)], terms))
            continue;
        const double rate =
            2.0 * (terms.angle * kDegrees - term.target) * kDegrees / 50.0 / static_cast<double>(angleTerms);
        byPosition[static_cast<std::size_t>(ip)] += Scaled(terms.first, rate);
        byPosition[static_cast<std::size_t>(iv)] += Scaled(terms.vertex, rate);
        byPosition[static_cast<std::size_t>(iq)] += Scaled(terms.third, rate);
    }

    for (const std::vector<PulledTorsion>* terms : {&pulledTorsions, &closureTorsions})
        for (const PulledTorsion& term : *terms) {
            int at[4];
            for (int k = 0; k < 4; ++k)
                at[k] = place(term.atoms[k]);
            if (at[0] < 0 || at[1] < 0 || at[2] < 0 || at[3] < 0) continue;
            DihedralGradient turn;
            if (!DihedralGradientOf(
                    where[static_cast<std::size_t>(at[0])], where[static_cast<std::size_t>(at[1])],
                    where[static_cast<std::size_t>(at[2])], where[static_cast<std::size_t>(at[3])], turn))
                continue;
            const double rate =
                2.0 * term.weight * TorsionOff(term) * kDegrees / 50.0 / static_cast<double>(terms->size());
            const Point3D* by[4] = {&turn.p1, &turn.p2, &turn.p3, &turn.p4};
            for (int k = 0; k < 4; ++k)
                byPosition[static_cast<std::size_t>(at[k])] += Scaled(*by[k], rate);
        }

    // Back through the placement, last atom first: each atom hands its share on to its references and
    // to its own angle and third value (per degree).
    std::vector<double> byAngle(count, 0.0), byThird(count, 0.0);
    std::vector<char> owns(count, 0);
    const std::size_t dihedrals = variables.size();
    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) {
        const int i = place(k < dihedrals ? variables[k] : bentAngles[k - dihedrals].atom);
        if (i >= 0) owns[static_cast<std::size_t>(i)] = 1;
    }
    const std::size_t first = opter_->atoms.front()->distanceAtom ? 0 : 1;
    for (std::size_t i = count; i-- > first;) {
        const Point3D g = byPosition[i];
        if (!owns[i] && g.x == 0.0 && g.y == 0.0 && g.z == 0.0) continue;
        vrtAtom* x = opter_->atoms[i];
        const VrtAtom* refs[3] = {x->distanceAtom, x->angleAtom, x->dihedralAtom};
        PlacementShare share;
        if (!AnalyticShare(x, g, share)) LocalShare(x, g, share);
        byAngle[i] += share.angle;
        byThird[i] += share.third;
        for (int r = 0; r < 3; ++r) {
            const int j = place(refs[r]);
            // A reference listed later was placed after x: x used its earlier position, which no value moves.
            if (j >= 0 && static_cast<std::size_t>(j) < i)
                byPosition[static_cast<std::size_t>(j)] += share.refs[r];
        }
    }
    for (std::size_t i = 0; i < count; ++i)
        opter_->atoms[i]->SetXYZ(where[i]);

    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) {
        if (k < dihedrals) {
            const int i = place(variables[k]);
            gradient[k] = i < 0 ? 0.0 : byThird[static_cast<std::size_t>(i)];
            continue;
        }
        const BentAngle& bent = bentAngles[k - dihedrals];
        const int i = place(bent.atom);
        double value = 0.0;
        if (i >= 0) {
            if (bent.angle) value += byAngle[static_cast<std::size_t>(i)];
            if (bent.second)
                value +=
                    bent.angle ? -byThird[static_cast<std::size_t>(i)] : byThird[static_cast<std::size_t>(i)];
        }
        const int changed = (bent.angle ? 1 : 0) + (bent.second ? 1 : 0);
        gradient[k] = value + 2.0 * changed * values[k] / 50.0 / static_cast<double>(angleTerms);
    }
}

bool vrtMinRingClosure::AnalyticShare(vrtAtom* x, const Point3D& g, PlacementShare& share) const {
    const vrtAtom* d = AsAtom(x->distanceAtom);
    const vrtAtom* a = AsAtom(x->angleAtom);
    const vrtAtom* t = AsAtom(x->dihedralAtom);
    if (!d || !a || !t || x->distance < 0.003891) return false;
    const Point3D px = x->GetXYZ(), pd = d->GetXYZ(), pa = a->GetXYZ(), pt = t->GetXYZ();
    // x sits where its three values are met: its length, its angle and its third value (a dihedral or a
    // second angle) as functions of its own and its references' positions. Where the placement met them
    // exactly and they fix x's position (the rows below are independent), the implicit function theorem
    // gives the derivatives; the placement's fall-backs (a second angle out of reach, a straight angle)
    // do not meet them and are left to the local differences.
    Point3D bond = px - pd;
    const double length = bond.Normalize();
    if (std::fabs(length - x->distance) > 1e-6 * std::max(1.0, x->distance)) return false;
    AngleGradient first;
    if (!AngleGradientOf(px, pd, pa, first) || std::fabs(first.angle * kDegrees - x->angle) > 1e-5)
        return false;
    Point3D rows[3] = {bond, first.first, Point3D()};
    Point3D third[3]; // by d, a (or nothing), t
    double sign = 1.0;
    if (x->dihedralKind == 0) {
        DihedralGradient turn;
        if (!DihedralGradientOf(px, pd, pa, pt, turn)) return false;
        double off = turn.angle * kDegrees - x->dihedral;
        off -= 360.0 * std::round(off / 360.0);
        if (std::fabs(off) > 1e-5) {
            double mirrored = turn.angle * kDegrees + x->dihedral;
            mirrored -= 360.0 * std::round(mirrored / 360.0);
            if (std::fabs(mirrored) > 1e-5) return false;
            sign = -1.0;
        }
        rows[2] = Scaled(turn.p1, sign);
        third[0] = Scaled(turn.p2, sign);
        third[1] = Scaled(turn.p3, sign);
        third[2] = Scaled(turn.p4, sign);
    } else {
        AngleGradient second;
        if (!AngleGradientOf(px, pd, pt, second) || std::fabs(second.angle * kDegrees - x->dihedral) > 1e-5)
            return false;
        rows[2] = second.first;
        third[0] = second.vertex;
        third[2] = second.third;
    }
    const Point3D c12 = CrossOf(rows[1], rows[2]), c20 = CrossOf(rows[2], rows[0]),
                  c01 = CrossOf(rows[0], rows[1]);
    const double det = rows[0].Dot(c12);
    if (std::fabs(det) < 1e-3 * rows[0].Length() * rows[1].Length() * rows[2].Length()) return false;
    // w solves J^T w = g, J the rows above: w_i = g . (r_j x r_k) / det.
    const double w[3] = {g.Dot(c12) / det, g.Dot(c20) / det, g.Dot(c01) / det};
    share.angle = w[1] / kDegrees;
    share.third = w[2] / kDegrees;
    // The references move the measures by the negatives of what x does, in their own measures' terms.
    share.refs[0] = Scaled(bond, w[0]) - Scaled(first.vertex, w[1]) - Scaled(third[0], w[2]);
    share.refs[1] = Point3D() - (Scaled(first.third, w[1]) + Scaled(third[1], w[2]));
    share.refs[2] = Point3D() - Scaled(third[2], w[2]);
    return true;
}

void vrtMinRingClosure::LocalShare(vrtAtom* x, const Point3D& g, PlacementShare& share) const {
    // Central differences of the atom's own placement, by each coordinate of each reference and by its
    // angle and third value; x and the references are put back after each.
    constexpr double kStep = 1e-6;
    const Point3D kept = x->GetXYZ();
    const auto placedWith = [&](const std::function<void(double)>& change, double step) {
        change(step);
        vrtZMatrix::PlaceAtom(x);
        const Point3D high = x->GetXYZ();
        x->SetXYZ(kept);
        change(-step);
        vrtZMatrix::PlaceAtom(x);
        const Point3D low = x->GetXYZ();
        x->SetXYZ(kept);
        change(0.0);
        return g.Dot(high - low) / (2.0 * step);
    };
    const double angle = x->angle, dihedral = x->dihedral;
    share.angle = placedWith([&](double h) { x->angle = angle + h; }, kStep);
    share.third = x->dihedralAtom ? placedWith([&](double h) { x->dihedral = dihedral + h; }, kStep) : 0.0;
    VrtAtom* refs[3] = {x->distanceAtom, x->angleAtom, x->dihedralAtom};
    for (int r = 0; r < 3; ++r) {
        share.refs[r] = Point3D();
        if (!refs[r] || refs[r] == x) continue;
        vrtAtom* ref = AsAtom(refs[r]);
        const Point3D at = ref->GetXYZ();
        double parts[3];
        for (int c = 0; c < 3; ++c)
            parts[c] = placedWith(
                [&](double h) {
                    Point3D moved = at;
                    (c == 0 ? moved.x : c == 1 ? moved.y : moved.z) += h;
                    ref->SetXYZ(moved);
                },
                kStep);
        share.refs[r] = Point3D(parts[0], parts[1], parts[2]);
    }
}

void vrtMinRingClosure::ApplyValue(std::size_t k) {
    if (k < variables.size()) {
        variables[k]->dihedral = values[k];
        return;
    }
    const BentAngle& bent = bentAngles[k - variables.size()];
    const double bend = values[k];
    if (bent.angle) bent.atom->angle = bent.angleValue + bend;
    if (bent.second) bent.atom->dihedral = bent.secondValue + (bent.angle ? -bend : bend);
}

int vrtMinRingClosure::EndEvaluation(int n, double objective, bool moved) {
    // Differences moved the atoms: they go back to the point evaluated.
    if (moved) {
        ApplyValues();
        opter_->PlaceAllAtoms();
    }
    if (bestObjective > objective) {
        bestObjective = objective;
        bestValues.assign(values.begin(), values.begin() + n);
    }
    return 0;
}

bool vrtMinRingClosure::ClosureBondsOpen(const std::vector<double>& dihedrals) {
    return WorstClosureShare(dihedrals) > kOpenBond;
}

bool vrtMinRingClosure::ClosureAnglesRejected(const std::vector<double>& dihedrals) {
    EvaluateObjective(dihedrals.data());
    for (const ClosureAngle& term : closureAngles)
        if (Vrt2DStructureConverter::IsWrongAngle(
                term.first, term.vertex, term.third,
                AngleDegrees(term.first->GetXYZ(), term.vertex->GetXYZ(), term.third->GetXYZ())))
            return true;
    return false;
}

double vrtMinRingClosure::WorstClosureShare(const std::vector<double>& dihedrals) {
    EvaluateObjective(dihedrals.data());
    double worst = 0.0;
    for (std::size_t b = 0; b < closureBonds.size(); ++b) {
        const double d = closureBonds[b]->atom1->GetXYZ().DistanceTo(closureBonds[b]->atom2->GetXYZ());
        worst = std::max(worst, std::fabs(d - closureLengths[b]) / closureLengths[b]);
    }
    return worst;
}

void vrtMinRingClosure::CollectBentAngles() {
    bentAngles.clear();
    for (vrtAtom* x : opter_->atoms) {
        vrtAtom* d = AsAtom(x->distanceAtom);
        vrtAtom* a = AsAtom(x->angleAtom);
        if (!d || !a || x->ringState <= 0 || d->ringState <= 0 || a->ringState <= 0) continue;
        if (!opter_->FindBond(x, d) || !opter_->FindBond(d, a)) continue;
        vrtAtom* t = AsAtom(x->dihedralAtom);
        const bool second = t && x->dihedralKind != 0 && opter_->FindBond(d, t);
        if (d->HasPlanarGeometry()) {
            // In the plane: a dihedral keeps X there whatever its angle; two angles keep it there while they
            // add up to what they did.
            if (x->dihedralKind == 0 || second)
                bentAngles.push_back({x, true, second, x->angle, x->dihedral});
            continue;
        }
        bentAngles.push_back({x, true, false, x->angle, x->dihedral});
        if (second) bentAngles.push_back({x, false, true, x->angle, x->dihedral});
    }
}

double vrtMinRingClosure::BendToClose(double objective, const std::vector<double>& dihedrals) {
    CollectBentAngles();
    if (bentAngles.empty()) return objective;
    const std::size_t n = variables.size();
    values.assign(n + bentAngles.size(), 0.0);
    std::copy(dihedrals.begin(), dihedrals.begin() + static_cast<std::ptrdiff_t>(n), values.begin());
    if (opter_->converter) opter_->converter->Checkpoint("ring closure");
    EvaluateObjective(values.data()); // the atoms where the unbent closure puts them
    const std::size_t flatBefore = FlatTetrahedralCentres();
    const double bent = RelaxAngles(kMostBendingIterations);
    // A bend far beyond what strain gives a ring (norbornane's bridge bends by about 10 degrees) turns a
    // centre inside out, against its stereo: such a closure is not taken. Nor is one that bends the three
    // ring bonds of a tetrahedral centre into one plane (a cage's quaternary carbon): its fourth bond then
    // has no room beside them and its substituent lands on a ring atom.
    double largest = 0.0;
    for (std::size_t k = 0; k < bentAngles.size(); ++k)
        largest = std::max(largest, std::fabs(values[n + k]));
    bent_ = bent < objective && largest <= kLargestBend && FlatTetrahedralCentres() <= flatBefore;
    if (!bent_) {
        // No better: the angles and dihedrals go back to what the z-matrix and the starts gave.
        std::fill(values.begin() + static_cast<std::ptrdiff_t>(n), values.end(), 0.0);
        std::copy(dihedrals.begin(), dihedrals.begin() + static_cast<std::ptrdiff_t>(n), values.begin());
    }
    ApplyValues();
    bentAngles.clear();
    return bent_ ? bent : objective;
}

std::size_t vrtMinRingClosure::FlatTetrahedralCentres() const {
    std::size_t flat = 0;
    for (const vrtAtom* c : opter_->atoms) {
        if (c->geometryClass != kGeometryClassTetrahedral || c->bonds.size() != 3) continue;
        Point3D legs[3];
        for (std::size_t k = 0; k < 3; ++k) {
            legs[k] = c->bonds[k]->Other(c)->GetXYZ() - c->GetXYZ();
            legs[k].Normalize();
        }
        if (std::fabs(legs[0].Dot(CrossOf(legs[1], legs[2]))) < kFlatCentreVolume) ++flat;
    }
    return flat;
}

double vrtMinRingClosure::RelaxAngles(int iterations) {
    const int n = static_cast<int>(variables.size() + bentAngles.size());
    bestObjective = EvaluateObjective(values.data());
    int count = 0;
    const unsigned char stop = 0;
    Minimize(n, values.data(), kMinimumError, kMinimumRmsGradient, iterations, count, 18, 64.0, &stop,
             nullptr);
    return EvaluateObjective(values.data());
}

void vrtMinRingClosure::AddCurrentStart(ClosureStartSet& set) {
    std::vector<double> start;
    for (vrtAtom* q : variables)
        start.push_back(std::isnan(q->dihedral) ? 0.0 : q->dihedral);
    const double objective = EvaluateObjective(start.data());
    set.AddStart(start, objective, true);
}

void vrtMinRingClosure::AddStaggeredStarts(ClosureStartSet& set) {
    mkMolecule* molecule = opter_->converter ? opter_->converter->molecule : nullptr;
    mkRingInfo* rings = molecule ? molecule->GetRingInfo() : nullptr;
    if (!rings) return;
    const mkSet& bridgeheads = rings->m_bridgeheadAtoms;
    auto isBridgehead = [&](VrtAtom* a) { return a && bridgeheads.IsMember(AsAtom(a)->index); };
    std::vector<std::size_t> listed;
    for (std::size_t k = 0; k < variables.size(); ++k) {
        vrtAtom* q = variables[k];
        if (isBridgehead(q) || isBridgehead(q->distanceAtom) || isBridgehead(q->angleAtom))
            listed.push_back(k);
    }
    const int turned = std::min(static_cast<int>(listed.size()), kMostStaggeredVariables);
    int combinations = 1;
    for (int p = 0; p < turned; ++p)
        combinations *= 3;
    for (int c = 1; c < combinations; ++c) {
        std::vector<double> start = set.reference.values;
        int scale = 1;
        for (int p = 0; p < turned; ++p, scale *= 3)
            start[listed[static_cast<std::size_t>(p)]] += (c / scale % 3) * 120.0;
        const double objective = EvaluateObjective(start.data());
        set.AddStart(start, objective, false);
    }
}
