// The operations on the ring-block optimiser's copied atom set that the atom ordering, the z-matrix builder
// and the ring closure share.
#include <algorithm>
#include <deque>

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
    for (vrtAtom* atom : atoms) atom->placed = flag;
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
    auto inList = [this](vrtAtom** slot) { return !atoms.empty() && slot >= &atoms.front() && slot <= &atoms.back(); };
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
