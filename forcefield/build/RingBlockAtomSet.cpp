// The operations on the ring-block optimiser's copied atom set that the atom ordering, the z-matrix builder
// and the ring closure share.
#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <unordered_map>
#include <utility>

#include "forcefield/build/RingBlockOpter.h"
#include "forcefield/build/vrtZMatrix.h"
#include "forcefield/convert/ConverterAtom.h"
#include "forcefield/convert/Vrt2DStructureConverter.h"

vrtBond* RingBlockOpter::FindBond(const vrtAtom* a, const vrtAtom* b) const {
    if (!a || !b) return nullptr;
    for (vrtBond* bond : a->bonds)
        if (bond->Other(a) == b) return bond;
    return nullptr;
}

bool RingBlockOpter::IsClosureBond(const vrtAtom* a, const vrtAtom* b) const {
    return FindBond(a, b) && a->distanceAtom != b && b->distanceAtom != a;
}

void RingBlockOpter::SetAllPlaced(int flag) {
    for (vrtAtom* atom : atoms)
        atom->placed = flag;
}

void RingBlockOpter::PlaceAllAtoms() {
    if (atoms.empty()) return;
    placements += atoms.size();
    for (std::size_t i = atoms.front()->distanceAtom ? 0 : 1; i < atoms.size(); ++i)
        vrtZMatrix::PlaceAtom(atoms[i]);
}

void RingBlockOpter::CollectBonds(std::vector<vrtBond*>& out) const {
    out.clear();
    for (const vrtAtom* atom : atoms)
        for (vrtBond* bond : atom->bonds)
            if (atom->index < bond->Other(atom)->index) out.push_back(bond);
}

void RingBlockOpter::SwapAtoms(vrtAtom*& first, vrtAtom*& second) {
    vrtAtom* a = first;
    vrtAtom* b = second;
    if (a == b) return;
    auto pa = std::find(atoms.begin(), atoms.end(), a);
    auto pb = std::find(atoms.begin(), atoms.end(), b);
    if (pa == atoms.end() || pb == atoms.end()) return;
    *pa = b;
    *pb = a;
    // A reference into the list already names what its slot holds now; only outside references move.
    auto inList = [this](vrtAtom** slot) {
        return !atoms.empty() && slot >= &atoms.front() && slot <= &atoms.back();
    };
    if (!inList(&first)) first = b;
    if (!inList(&second)) second = b;
}

vrtAtom* RingBlockOpter::FindSourceAtom(const vrtAtom* copy) const {
    for (const auto& [source, atomCopy] : sourceToCopy)
        if (atomCopy == copy) return source;
    return nullptr;
}

bool RingBlockOpter::FindRingPath(const std::vector<vrtAtom*>& path, int maxRingSize, int* ringSize,
                                  vrtAtom** closingAtom) const {
    if (path.empty()) return false;
    // Numbers by atom index: the path atoms 1 ... k, then the breadth-first distance from the path's end.
    std::vector<int> numbers;
    auto number = [&numbers](const vrtAtom* atom) -> int& {
        const std::size_t i = static_cast<std::size_t>(std::max(atom->index, 0));
        if (i >= numbers.size()) numbers.resize(i + 1, 0);
        return numbers[i];
    };
    const int block = path.front()->block;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i]->block != block) return false;
        number(path[i]) = static_cast<int>(i) + 1;
    }
    std::deque<const vrtAtom*> queue{path.back()};
    while (!queue.empty()) {
        const vrtAtom* taken = queue.front();
        queue.pop_front();
        const int takenNumber = number(taken);
        if (maxRingSize > 0 && takenNumber > maxRingSize) return false;
        for (vrtBond* bond : taken->bonds) {
            vrtAtom* t = bond->Other(taken);
            if (!t || t->block != block) continue;
            int& n = number(t);
            if (n != 0) {
                if (n == 1) {
                    if (ringSize) *ringSize = takenNumber;
                    if (closingAtom) *closingAtom = const_cast<vrtAtom*>(taken);
                    return true;
                }
                continue;
            }
            if (t->ringState > 0) {
                n = takenNumber + 1;
                queue.push_back(t);
            }
        }
    }
    return false;
}

void RingBlockOpter::FixTwoAngleSigns() {
    if (!converter) return;
    std::vector<vrtAtom*> fusion;
    converter->GetFusionAtoms(blockIndex, fusion);
    fusion.erase(std::remove_if(fusion.begin(), fusion.end(),
                                [this](const vrtAtom* atom) { return atom->block != blockIndex; }),
                 fusion.end());
    for (vrtAtom* q : atoms) {
        auto* d = static_cast<vrtAtom*>(q->distanceAtom);
        if (!d) continue;
        vrtAtom* centre = FindSourceAtom(d);
        if (!centre || !converter->IsStereoCentre(centre)) continue;
        if (std::find(fusion.begin(), fusion.end(), centre) == fusion.end()) continue;
        if (!q->dihedralAtom || (q->dihedralKind != 1 && q->dihedralKind != -1)) continue;
        vrtAtom* x1 = FindSourceAtom(q);
        vrtAtom* x2 = FindSourceAtom(static_cast<vrtAtom*>(q->angleAtom));
        vrtAtom* x3 = FindSourceAtom(static_cast<vrtAtom*>(q->dihedralAtom));
        if (!x1 || !x2 || !x3) continue;
        const int kind = converter->CheckCentreStereo(centre, x1, x2, x3) ? 1 : -1;
        if (kind != q->dihedralKind) sidesTurned = true;
        q->dihedralKind = kind;
    }
}

namespace {
// The unit direction from a tetrahedral atom away from its three placed neighbours: where its fourth bond
// points.
bool FreeDirection(const vrtAtom* atom, Point3D& out) {
    if (atom->bonds.size() != 3) return false;
    Point3D sum;
    for (const vrtBond* bond : atom->bonds) {
        Point3D u = bond->Other(atom)->GetXYZ() - atom->GetXYZ();
        const double l = u.Length();
        if (!(l > 1e-6)) return false;
        u *= 1.0 / l;
        sum += u;
    }
    const double l = sum.Length();
    if (!(l > 1e-6)) return false;
    sum *= 1.0 / l;
    out = atom->GetXYZ() - sum;
    return true;
}
} // namespace

std::vector<vrtAtom*> RingBlockOpter::CisJunctionSides() const {
    std::vector<vrtAtom*> out;
    if (!converter) return out;
    // The converter's rings at each atom, and those that hold each bond with the size of the smallest,
    // counted once rather than for every atom asked about.
    std::unordered_map<const vrtAtom*, int> atomRings;
    std::map<std::pair<const vrtAtom*, const vrtAtom*>, std::pair<int, std::size_t>> bondRings;
    for (const Vrt2DStructureConverter::ConverterRing& ring : converter->rings) {
        const std::size_t n = ring.atoms.size();
        for (std::size_t k = 0; k < n; ++k) {
            ++atomRings[ring.atoms[k]];
            const vrtAtom* a = ring.atoms[k];
            const vrtAtom* b = ring.atoms[(k + 1) % n];
            std::pair<int, std::size_t>& entry = bondRings[std::minmax(a, b)];
            ++entry.first;
            entry.second = entry.second == 0 ? n : std::min(entry.second, n);
        }
    }
    const auto ringsOfBond = [&bondRings](const vrtAtom* a, const vrtAtom* b, std::size_t& smallest) {
        const auto found = bondRings.find(std::minmax(a, b));
        smallest = found == bondRings.end() ? 0 : found->second.second;
        return found == bondRings.end() ? 0 : found->second.first;
    };
    const auto ringsOfAtom = [&atomRings](const vrtAtom* a) {
        const auto found = atomRings.find(a);
        return found == atomRings.end() ? 0 : found->second;
    };
    std::vector<const vrtAtom*> fused; // the junctions met, once each
    for (vrtAtom* x : atoms) {
        auto* d = static_cast<vrtAtom*>(x->distanceAtom);
        if (!d || (x->dihedralKind != 1 && x->dihedralKind != -1) || d->bonds.size() != 3 ||
            d->geometryClass != kGeometryClassTetrahedral)
            continue;
        vrtAtom* centre = FindSourceAtom(d);
        if (!centre || converter->IsStereoCentre(centre) || ringsOfAtom(centre) != 2) continue;
        // The bond D-J that the two rings share.
        vrtAtom* j = nullptr;
        for (const vrtBond* bond : d->bonds) {
            vrtAtom* other = bond->Other(d);
            vrtAtom* source = FindSourceAtom(other);
            std::size_t smallest = 0;
            if (source && bond->IsTrueSingle() && ringsOfBond(centre, source, smallest) == 2 &&
                smallest >= 6 && ringsOfAtom(source) == 2 &&
                other->geometryClass == kGeometryClassTetrahedral)
                j = other;
        }
        Point3D freeD, freeJ;
        if (!j || std::find(fused.begin(), fused.end(), j) != fused.end() || !FreeDirection(d, freeD) ||
            !FreeDirection(j, freeJ))
            continue;
        // Trans: the fourth bonds of D and J anti across their shared bond.
        if (std::fabs(DihedralAngle(freeD, d->GetXYZ(), j->GetXYZ(), freeJ)) > 0.5 * 3.14159265358979323846)
            continue;
        fused.push_back(d);
        out.push_back(x);
    }
    return out;
}

void RingBlockOpter::FuseUnspecifiedJunctionsTrans(const std::vector<ZMatrixEntry>& built,
                                                   const std::vector<ZMatrixEntry>& unturned,
                                                   std::size_t placedWhenBuilt) {
    const std::size_t cis = CisJunctionSides().size();
    if (cis == 0 || HalfTimeSpent()) return;
    const BlockQuality before = Judge();
    // The chairs counted are those of every six-ring of single bonds between atoms that do not lie flat:
    // a piperidine beside a cyclohexane must stay a chair as well.
    std::vector<std::vector<vrtAtom*>> rings = ChordlessRings(6);
    rings.erase(std::remove_if(rings.begin(), rings.end(),
                               [this](const std::vector<vrtAtom*>& ring) {
                                   if (ring.size() != 6) return true;
                                   for (std::size_t i = 0; i < 6; ++i) {
                                       const vrtBond* bond = FindBond(ring[i], ring[(i + 1) % 6]);
                                       if (ring[i]->HasPlanarGeometry() || !bond || !bond->IsTrueSingle())
                                           return true;
                                   }
                                   return false;
                               }),
                rings.end());
    const std::size_t chairs = CountChairs(rings), met = StereoJunctionsMet();
    const std::vector<ZMatrixEntry> kept = KeepZMatrix();
    // From the z-matrix as built, in list order, each such side turned over as the atoms then stand, the
    // dihedrals after it alternating round their rings again; then closed and searched.
    RestoreZMatrix(built);
    for (std::size_t i = 1; i < atoms.size(); ++i) {
        const std::vector<vrtAtom*> sides = CisJunctionSides();
        if (std::find(sides.begin(), sides.end(), atoms[i]) == sides.end()) continue;
        atoms[i]->dihedralKind = -atoms[i]->dihedralKind;
        vrtZMatrix zmatrix(this);
        zmatrix.RealignRingDihedrals(i + 1);
    }
    const std::vector<ZMatrixEntry> turned = KeepZMatrix();
    const std::size_t spent = placements;
    placements = placedWhenBuilt;
    CloseAndSearch(turned, unturned);
    placements += spent - placedWhenBuilt;
    // Kept when fewer junctions stand cis and the block closes, crowds, meets its stereo centres and keeps
    // its chairs no worse.
    const BlockQuality now = Judge();
    const bool closes = !now.open || (before.open && now.worst <= before.worst);
    if (CisJunctionSides().size() >= cis || !closes || now.crowded > before.crowded ||
        CountChairs(rings) < chairs || StereoJunctionsMet() < met)
        RestoreZMatrix(kept);
}
