#include "forcefield/build/RingBlockOpter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "forcefield/build/MinRingClosure.h"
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
} // namespace

RingBlockOpter::RingBlockOpter(Vrt2DStructureConverter* owner, int block) : converter(owner), blockIndex(block) {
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
    for (vrtAtom* atom : atoms) delete atom;
    for (vrtBond* bond : bonds) delete bond;
    atoms.clear();
    bonds.clear();
    sourceToCopy.clear();
}

void RingBlockOpter::Run() {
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
        }
    }
    BuildZMatrix();
    const std::vector<ZMatrixEntry> unturned = KeepZMatrix();
    FixTwoAngleSigns();
    const std::vector<ZMatrixEntry> built = KeepZMatrix();
    Close(built);
    SearchSides(built, unturned);
    SearchChairs(built);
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

void RingBlockOpter::SearchSides(const std::vector<ZMatrixEntry>& built, const std::vector<ZMatrixEntry>& unturned) {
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
        if ((x->dihedralKind != 1 && x->dihedralKind != -1) || !x->dihedralAtom || x->ringState <= 0) continue;
        if (x->dihedralKind != unturned[i].kind) {
            stereo.push_back(i);
            continue;
        }
        const vrtAtom* centre = converter ? FindSourceAtom(static_cast<const vrtAtom*>(x->distanceAtom)) : nullptr;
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
}

std::vector<std::pair<vrtAtom*, vrtAtom*>> RingBlockOpter::OverlappingPairs(double within) const {
    std::vector<std::pair<vrtAtom*, vrtAtom*>> pairs;
    for (std::size_t i = 0; i < atoms.size(); ++i)
        for (std::size_t k = 0; k < i; ++k) {
            if (atoms[i]->GetXYZ().DistanceTo(atoms[k]->GetXYZ()) >= within || FindBond(atoms[i], atoms[k])) continue;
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
    for (const vrtAtom* atom : atoms) kept.push_back({atom->dihedralKind, atom->angle, atom->dihedral, atom->GetXYZ()});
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
    for (vrtAtom* atom : atoms) atom->filler = atom->IsFiller() ? 1 : 0;
    fillerMarksStale = false;
}
