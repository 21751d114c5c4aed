// The ring-block optimiser: builds 3D coordinates for one ring-system block of the 2D-to-3D converter that no
// ring template covers. It works on copies of the block's atoms and of the bonds between them, so that the
// atom ordering, the z-matrix and the ring closure can reorder, mark and reference them freely; a copy stands
// for the same core atom as its source, so every position written lands in the core molecule.
//
// The operations on the copied atom set (bond search, closure bonds, marks, placement from internal
// coordinates, ring paths) are shared by the ordering, the z-matrix builder and the ring closure.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "hvutil/Point3D.h"

class Vrt2DStructureConverter;
class vrtAtom;
class vrtBond;
class vrtMinRingClosure;

class RingBlockOpter {
public:
    // Copies the atoms of block `blockIndex` of the converter and the bonds between them.
    RingBlockOpter(Vrt2DStructureConverter* converter, int blockIndex);
    // Deletes the copies; the source atoms and the core molecule are not touched.
    virtual ~RingBlockOpter();
    RingBlockOpter(const RingBlockOpter&) = delete;
    RingBlockOpter& operator=(const RingBlockOpter&) = delete;

    // Spreads coinciding start positions, builds and refines a z-matrix, fixes two-angle sides at fused
    // stereo centres and closes the rings.
    void Run();
    // Whether a ring whose atoms stand at `ring`, in ring order, is a chair: its torsions alternate in
    // sign, each 40 to 75 degrees in size (widened by `slack` degrees at both ends).
    static bool IsChairShape(const std::vector<Point3D>& ring, double slack = 0.0);
    // One z-matrix build and refinement over the copies; true.
    bool BuildZMatrix();
    // When the marks are stale, every copy's filler mark from its current bonds and type.
    void RefreshFillerMarks();

    // The first bond of a's list whose other end is b, or null.
    vrtBond* FindBond(const vrtAtom* a, const vrtAtom* b) const;
    // A bond between a and b that no z-matrix distance link holds (neither is the other's distance atom).
    bool IsClosureBond(const vrtAtom* a, const vrtAtom* b) const;
    void SetAllPlaced(int flag);
    // Places every atom from its internal coordinates in list order, from the first atom when it has a
    // distance atom, else from the second.
    void PlaceAllAtoms();
    // Every bond between two listed atoms once (from its end of lower index), in list and bond order.
    void CollectBonds(std::vector<vrtBond*>& out) const;
    // Exchanges the list positions of the two atoms; afterwards both references name the second atom.
    void SwapAtoms(vrtAtom*& first, vrtAtom*& second);
    // The source atom whose copy `copy` is, or null.
    vrtAtom* FindSourceAtom(const vrtAtom* copy) const;
    // Whether a ring of at most maxRingSize atoms (0: any) through ring atoms of the path's block contains
    // the path p1 ... pk, searched breadth-first from pk back to p1. On success the ring's size and its
    // closing atom (the ring atom bonded to p1 through which it closed) when asked.
    bool FindRingPath(const std::vector<vrtAtom*>& path, int maxRingSize, int* ringSize = nullptr,
                      vrtAtom** closingAtom = nullptr) const;
    // Checks the side of each two-angle placement at a fused stereo centre against the centre's descriptor.
    void FixTwoAngleSigns();
    // Whether FixTwoAngleSigns turned a side the z-matrix gave (the dihedrals then may start folded).
    bool sidesTurned = false;
    // Every chordless ring of at most `largest` atoms, each once, from its first listed atom on.
    std::vector<std::vector<vrtAtom*>> ChordlessRings(std::size_t largest) const;
    // Whether every atom of the block is a ring atom of planar geometry (an aromatic system, a fullerene).
    bool IsFlatAtomSystem() const;
    // Gives the two-angle placements at atoms of three ring bonds the sides that one orientation of the
    // block's rings asks of a surface bent one way throughout (a cage, a bowl); false when the rings cannot
    // be so oriented.
    bool OrientCurvedSides();
    // The sum over the block's bonds of the squared share by which their lengths are off the tables';
    // with `open`, whether any is more than 5 % off; with `worst`, the largest share (raised to it).
    double BondLengthStrain(bool* open, double* worst = nullptr) const;
    // The pairs of the block's atoms closer than `within`, neither bonded nor sharing a neighbour.
    std::vector<std::pair<vrtAtom*, vrtAtom*>> OverlappingPairs(double within) const;
    // Closes a closed block again, pushing apart the atoms that lie on each other, when that keeps it
    // closed and leaves fewer of them.
    void UnfoldClosedBlock();
    // The closure run while it pushes the atoms that lie on each other apart, with the dihedrals about the
    // single bonds between double bonds free, then again without the pushes when that left the rings open.
    // With `held`, those rings' torsions are held where they stand.
    void CloseTurningConjugated(const std::vector<std::vector<vrtAtom*>>& held = {});
    // Closes an open block whose atoms lie on each other again with its conjugated chains free to turn,
    // when that is better.
    void FreeConjugatedChains();
    // Whether half the conversion's time limit is spent: the repairs that may be left out stop there.
    bool HalfTimeSpent() const;
    // The copies' z-matrix values that the closure changes, and their positions.
    struct ZMatrixEntry {
        std::int32_t kind;
        double angle, dihedral;
        Point3D where;
    };
    std::vector<ZMatrixEntry> KeepZMatrix() const;
    void RestoreZMatrix(const std::vector<ZMatrixEntry>& kept);
    // The closure from the given z-matrix values: the dihedrals first, then, by the kind of block, a flat
    // system wound out of the plane, a curved one oriented and bent, or a crowded one unfolded.
    void Close(const std::vector<ZMatrixEntry>& built);
    // How well the block closed: any bond more than 5 % off, the pairs crowding each other, the worst
    // bond's share; Beats orders closed before open, then fewer crowded pairs, then a smaller worst share.
    struct BlockQuality {
        bool open = false;
        std::size_t crowded = 0;
        double worst = 0.0;
        bool Beats(const BlockQuality& other) const;
    };
    BlockQuality Judge() const;
    // When the block stays open or crowded, turns the sides of two-angle placements one at a time and
    // closes again from `built`, keeping the best closure; `unturned` holds the sides before the stereo
    // centres' descriptors were applied.
    void SearchSides(const std::vector<ZMatrixEntry>& built, const std::vector<ZMatrixEntry>& unturned);
    // When the block stays far open or lays atoms on each other, takes the drawing (`drawn`, the input
    // positions by atom, all in one plane) relaxed in its plane to the tables' lengths and ideal angles,
    // if that closes the block better with nothing lying on anything.
    void TakeDrawingWhenBetter(const std::vector<std::pair<vrtAtom*, Point3D>>& drawn);
    // When the block stays open past what the quality check allows, or lays two atoms within a bond's
    // length of each other, relaxes its atoms in space towards the tables' lengths and ideal angles, pushing
    // the crowding pairs apart, then once more with its aromatic rings pulled onto their planes when that
    // left them bent; kept when that closes it better with nothing lying on anything and no stereo centre
    // mirrored.
    void RelaxOpenBlock();
    // The block's chordless six-membered rings of tetrahedral atoms joined by single bonds.
    std::vector<std::vector<vrtAtom*>> SaturatedSixRings() const;
    // How many stereo centres with three or more block neighbours have them arranged as their descriptors
    // ask, as the atoms now stand; `junctions`, when given, gets how many such centres there are.
    std::size_t StereoJunctionsMet(std::size_t* junctions = nullptr) const;
    // When some of them stand mirrored, turns the dihedral of one atom placed at or from a stereo centre
    // at a time by half a turn and closes again from `built`, keeping a closure that meets more of them
    // and closes no worse; then tries the mirror image of the closure from the `unturned` sides.
    void SearchJunctions(const std::vector<ZMatrixEntry>& built, const std::vector<ZMatrixEntry>& unturned);
    // Those stereo centres: the atom, its first three block neighbours, and whether the descriptor puts the
    // third on the side of (first - atom) x (second - atom).
    struct StereoJunction {
        const vrtAtom* atom;
        const vrtAtom* neighbours[3];
        bool wanted;
    };
    std::vector<StereoJunction> StereoJunctions() const;
    // How many of the rings are chairs as the atoms now stand.
    static std::size_t CountChairs(const std::vector<std::vector<vrtAtom*>>& rings);
    // The largest amount, in degrees, by which an angle between two bonds of a block atom is off the
    // tables' ideal (in a ring of up to six atoms, at most the regular polygon's angle).
    double WorstAngleOff() const;
    // Those of the rings that are chairs as the atoms now stand.
    static std::vector<std::vector<vrtAtom*>> Chairs(const std::vector<std::vector<vrtAtom*>>& rings);
    // When a block closed or nearly so has such a ring that is no chair, closes it again pulled towards
    // chairs: as it stands, then with the side of one of the ring's dihedrals turned at a time, from its
    // closed dihedrals and from the `built` ones. Keeps a closure that stays closed (or no further open),
    // crowds no more, mirrors no stereo centre and has more chairs: the plain closure's from the pulled
    // one, or else the pulled one settled where it stands when that bends no angle further than before.
    void SearchChairs(const std::vector<ZMatrixEntry>& built);
    // One closure whose objective also pulls every ring of `rings` that is no chair towards the chair its
    // torsions' signs are nearer, or with `other` towards the other chair, and holds the chairs.
    void PullTowardsChairs(const std::vector<std::vector<vrtAtom*>>& rings, bool other);
    // Has the closure hold the torsions of each of `rings` where they stand.
    static void HoldRingTorsions(vrtMinRingClosure& closure, const std::vector<std::vector<vrtAtom*>>& rings);
    // The atoms whose two-angle side at a ring junction without a descriptor fuses two rings of six or more
    // atoms cis, as the atoms now stand: at a single bond between two tetrahedral atoms, each in those two
    // rings alone, one side for each such junction.
    std::vector<vrtAtom*> CisJunctionSides() const;
    // The closure from `built` and the searches of sides, stereo junctions and chairs after it.
    void CloseAndSearch(const std::vector<ZMatrixEntry>& built, const std::vector<ZMatrixEntry>& unturned);
    // When a closed block has such junctions, turns those sides over in the `built` z-matrix and closes
    // and searches it again as from the start (the work done since `placedWhenBuilt` not counted against
    // the searches); kept when fewer junctions stand cis and it closes, crowds, keeps its chairs and meets
    // its stereo centres no worse. The z-matrix gives such a side as the drawing or the alternation of sides
    // falls, and rings fused cis on both sides of one ring fold the system back onto itself (a triterpene
    // drawn without stereo at two junctions lays its first ring's methyl on its third ring's hydrogens).
    void FuseUnspecifiedJunctionsTrans(const std::vector<ZMatrixEntry>& built,
                                       const std::vector<ZMatrixEntry>& unturned,
                                       std::size_t placedWhenBuilt);
    // The block's chordless rings of up to eight atoms of planar geometry joined by delocalised bonds,
    // those that close a conjugated cycle though the core does not take them as aromatic (a pyranone, a
    // ring thione: Vrt2DStructureConverter::FlatConjugatedRings), and those of the converter's rings that
    // its perception takes as aromatic.
    std::vector<std::vector<vrtAtom*>> AromaticRings() const;
    // When a closed block has an aromatic ring bent out of its plane, closes it again with those rings'
    // torsions pulled towards zero, from its closed values and from the `built` ones; keeps the closure
    // that stays closed, crowds no more, keeps its chairs and stereo centres and bends the rings least.
    void FlattenAromaticRings(const std::vector<ZMatrixEntry>& built);

    Vrt2DStructureConverter* converter = nullptr;
    std::map<vrtAtom*, vrtAtom*> sourceToCopy;
    int blockIndex = -1;
    std::vector<vrtAtom*> atoms; // owned copies, in placement order once ordered
    std::vector<vrtBond*> bonds; // owned bond copies, two per bond inside the block
    int bondCount = 0;
    bool fillerMarksStale = false;
    // Whether the block came without a drawing (its atoms on one point, as a line notation gives them):
    // the z-matrix then reads no configuration from the input positions.
    bool undrawn = false;
    // Atoms placed from internal coordinates so far: the work the closures have done.
    std::size_t placements = 0;
};
