// Rebuilds the geometry of one ring block from internal coordinates: orders the block's atoms and picks their
// references (vrtGetNextAtom), gives every atom a bond length, a bond angle and either a dihedral or a second
// bond angle from the parameter tables and geometry rules, decides on which side of its references each atom
// lies, and places each atom from its references as soon as its values are known. Positions are read from
// and written to the block's atoms, so they land in the core molecule.
//
// Per atom the z-matrix record holds the references D (distance), A (angle), T (dihedral), the kind k of
// the third value (0 dihedral X-D-A-T; 1 or -1 second angle X-D-T on one side of the plane D, A, T; 3 a
// second angle whose side is not decided yet) and the values; 181 means not set. Angles are degrees.
#pragma once

#include "forcefield/build/vrtGetNextAtom.h"
#include "model/geometry/ZMatrixMeasures.h"

class vrtZMatrix : public vrtGetNextAtom {
public:
    explicit vrtZMatrix(RingBlockOpter* block);
    ~vrtZMatrix() override;

    std::uint32_t GetPriority(vrtAtom* atom, vrtAtom* anchor) override;
    bool IsLinear(vrtAtom* a, vrtAtom* b, vrtAtom* c) override;
    // `flag` is `closes` here: set once a candidate of class 8 or more closes its ring by trial.
    bool IsBetter(int classA, vrtAtom* a, vrtAtom* anchorA, int classB, vrtAtom* b, vrtAtom* anchorB,
                  bool& closes) override;
    void Consider(int placementClass, vrtAtom* atom, vrtAtom* anchor, int& bestClass, vrtAtom*& best,
                  vrtAtom*& bestAnchor, bool& closes, bool requireBetter) override;

    // Orders the block, gives every atom references and values and places the atoms; 0.
    int BuildZMatrix();
    // Recomputes every value from the tables and places the atoms again; 0.
    int RefineZMatrix();
    // Places the atoms again in order, giving each ring dihedral from list place `from` on the side
    // opposite to the ring torsion beyond it as the atoms then stand: once one dihedral was turned, those
    // after it alternate round their rings again.
    void RealignRingDihedrals(std::size_t from);
    // Ideal length: the bond-stretching record's length, else the covalent radii's sum (shortened for double
    // and triple bonds).
    double BondLengthFromTables(vrtAtom* a, vrtAtom* b);
    // Ideal angle X-D-A in degrees; with `measure`, unknown values become the current angle.
    double BondAngle(vrtAtom* x, vrtAtom* d, vrtAtom* a, bool measure);
    // Stores every block atom's current position as the pass's input; 0.
    int SnapshotPositions();
    double InputDistance(vrtAtom* a, vrtAtom* b) const;
    double InputAngle(vrtAtom* a, vrtAtom* vertex, vrtAtom* c) const;
    double InputDihedral(vrtAtom* a, vrtAtom* b, vrtAtom* c, vrtAtom* d) const;
    int InputSide(vrtAtom* x, vrtAtom* d, vrtAtom* a, vrtAtom* t) const;
    // The atom's position from its references and values.
    static void PlaceAtom(vrtAtom* x);

    // The steps of the two passes.
    void MeasureFromInput(vrtAtom* x);
    double StandardAngle(vrtAtom* x, vrtAtom* d, vrtAtom* a);
    void SetZMatrixValues(vrtAtom* x);
    void SetBondLength(vrtAtom* x, bool measure);
    vrtAtom* SubstituteAngleAtom(vrtAtom* x, vrtAtom* d, vrtAtom* r);
    // A run of linear atoms (C-C#C-C, C=C=C) from `from` on through `first`: the atom at its far end, the
    // first one not linear (or `first` itself when it is not), with the run's last atom before it in `last`.
    // Only placed atoms are walked.
    vrtAtom* LinearRunEnd(vrtAtom* from, vrtAtom* first, vrtAtom** last);
    // A dihedral X-D-A-T whose D, A and T lie on one line (A linear) has no plane to turn in: T becomes a
    // neighbour of the far end of the linear run, off its line, so the dihedral is the torsion across the
    // whole run.
    void ReachAcrossLinearRun(vrtAtom* x);
    double PolyhedralAngle(vrtAtom* x, vrtAtom* d, vrtAtom* a);
    void AdjustRingAngles();
    double CapRingAngle(vrtAtom* x, vrtAtom* d, vrtAtom* r, double value);
    void PlanarAngleSum(vrtAtom* q);
    void FixPlanarJunction(vrtAtom* x);
    void ChooseDihedralValue(vrtAtom* x, bool refining);
    // Side decisions: true when decided, with `positive` the side.
    bool RingWalkSide(vrtAtom* x, vrtAtom* d, vrtAtom* a, vrtAtom* t, vrtAtom* c, bool& positive);
    bool SideFromNeighbours(vrtAtom* x, vrtAtom* d, vrtAtom* a, vrtAtom* t, bool cis, bool& positive);
    bool CisInDrawing(vrtAtom* x, vrtAtom* d, vrtAtom* a, vrtAtom* t, int& angleX, int& angleT);
    bool DecideSide(vrtAtom* x, vrtAtom* d, vrtAtom* a, vrtAtom* t, bool cis, int angleX, int angleT,
                    bool& undecided, bool recurse);
    bool TrialRingClosure(vrtAtom* x, vrtAtom* anchor);
    void ResolveSide(vrtAtom* x);
    static int Orientation(vrtAtom* a, vrtAtom* b, vrtAtom* c, vrtAtom* d);
    void ApplyJunctionStereo(vrtAtom* x);
    void ApplyBridgeheadParity(vrtAtom* x);

    bool choosingFirst = false;
    bool alternateSide = false;
    AtomPointMap inputPositions;
};
