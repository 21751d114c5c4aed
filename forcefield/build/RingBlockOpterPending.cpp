// Stand-in for the ring-block optimiser's own source (construction, the run and the filler marks) until it
// lands: the copies are made as the optimiser makes them; the run builds the z-matrix only.
#include "forcefield/build/RingBlockOpter.h"
#include "forcefield/build/vrtZMatrix.h"
#include "forcefield/convert/ConverterAtom.h"
#include "forcefield/convert/Vrt2DStructureConverter.h"

// Copies one converter block in two passes, atoms before bonds, since a bond copy needs the copies
// of both its ends. The z-matrix build then works on those copies, and the destructor frees them.
RingBlockOpter::RingBlockOpter(Vrt2DStructureConverter* owner, int block) : converter(owner), blockIndex(block) {
    if (!converter || block < 0 || block >= static_cast<int>(converter->blocks.size())) return;
    const auto& sources = converter->blocks[static_cast<std::size_t>(block)].atoms;
    for (vrtAtom* source : sources) {
        auto* copy = new vrtAtom(*source);
        // Emptied so that the second pass fills the list with this object's own bond copies alone.
        copy->bonds.clear();
        atoms.push_back(copy);
        sourceToCopy.emplace(source, copy);
    }
    for (vrtAtom* source : sources)
        for (vrtBond* bond : source->bonds) {
            vrtAtom* other = bond->Other(source);
            // Tested before the map lookups below, where operator[] would insert a null copy for
            // an atom outside the block.
            if (other->block != block) continue;
            auto* copy = new vrtBond(sourceToCopy[source], sourceToCopy[other], bond->coreBond);
            copy->order = bond->CoreOrder();
            bonds.push_back(copy);
            sourceToCopy[source]->AddBond(copy);
            ++bondCount;
        }
    // Each inner bond was met from both ends: a lone six-membered ring gives 12 copies and a count
    // of 6.
    bondCount /= 2;
}

RingBlockOpter::~RingBlockOpter() {
    for (vrtAtom* atom : atoms) delete atom;
    for (vrtBond* bond : bonds) delete bond;
}

void RingBlockOpter::Run() {
    BuildZMatrix();
}

bool RingBlockOpter::BuildZMatrix() {
    vrtZMatrix zmatrix(this);
    zmatrix.BuildZMatrix();
    zmatrix.RefineZMatrix();
    return true;
}

void RingBlockOpter::RefreshFillerMarks() {
    // Code that changes bonds or types must set the flag, or the old marks stay.
    if (!fillerMarksStale) return;
    for (vrtAtom* atom : atoms) atom->filler = atom->IsFiller() ? 1 : 0;
    fillerMarksStale = false;
}
