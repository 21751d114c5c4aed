// The ring-block optimiser: builds 3D coordinates for one ring-system block of the 2D-to-3D converter that no
// ring template covers. It works on copies of the block's atoms and of the bonds between them, so that the
// atom ordering, the z-matrix and the ring closure may reorder, mark and reference the atoms freely; a copy
// shares its source atom's core atom, so every position written lands in the core molecule.
#pragma once

#include <map>
#include <vector>

class vrtAtom;
class vrtBond;
class Vrt2DStructureConverter;

class RingBlockOpter {
public:
    // Copies the atoms of block `blockIndex` of the converter, and two bond copies for every bond inside the
    // block (one in each end's list); bonds that leave the block are not copied.
    RingBlockOpter(Vrt2DStructureConverter* converter, int blockIndex);
    virtual ~RingBlockOpter();

    RingBlockOpter(const RingBlockOpter&) = delete;
    RingBlockOpter& operator=(const RingBlockOpter&) = delete;

    // Spreads coinciding start positions, builds and refines the z-matrix, fixes two-angle sides at fused
    // stereo centres and closes the rings by minimisation.
    void Run();
    // Orders the copies, gives each its references and values and places them; true.
    bool BuildZMatrix();
    // Re-reads every copy's filler mark when the marks are stale.
    void RefreshFillerMarks();

    // Shared operations on the atom list, used by the ordering, the z-matrix and the ring closure.
    vrtBond* FindBond(vrtAtom* atom, vrtAtom* other) const;
    // A bond of a and b that no z-matrix distance link holds.
    bool IsClosureBond(vrtAtom* a, vrtAtom* b) const;
    void SetAllPlaced(int flag);
    // Places every atom from its internal coordinates in list order.
    void PlaceAllAtoms();
    // Every bond between two listed atoms, once.
    void CollectBonds(std::vector<vrtBond*>& out) const;
    // Exchanges the two atoms' places in the list; afterwards both references name the second atom.
    void SwapAtoms(vrtAtom*& a, vrtAtom*& b);
    vrtAtom* FindSourceAtom(const vrtAtom* copy) const;
    // Whether a ring of at most `maxRingSize` atoms (0: any) contains the path, searched breadth-first from
    // the path's last atom through ring atoms of its block.
    bool FindRingPath(const std::vector<vrtAtom*>& path, int maxRingSize, int* ringSize = nullptr,
                      vrtAtom** closingAtom = nullptr) const;
    void FixTwoAngleSigns();

    Vrt2DStructureConverter* converter = nullptr;
    std::map<vrtAtom*, vrtAtom*> sourceToCopy;
    int blockIndex = -1;
    // The copies, first in the block's order; the atom ordering reorders them in place. Owned.
    std::vector<vrtAtom*> atoms;
    // The bond copies, two per bond inside the block. Owned.
    std::vector<vrtBond*> bonds;
    int bondCount = 0;
    unsigned char fillerMarksStale = 0;
};
