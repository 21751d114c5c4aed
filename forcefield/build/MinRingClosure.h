// Ring closure by minimisation: a ring block placed from internal coordinates leaves some ring bonds outside
// the z-matrix tree, and after placement these closure bonds are too long or too short and the angles at
// their ends are wrong. The closure varies the z-matrix dihedrals of suitable ring atoms until the closure
// bonds reach their ideal lengths and the angles at their ends their ideal values, from up to 81 starts
// (staggered turns of the dihedrals at bridgeheads), minimising the best three. A ring that no turn of
// dihedrals closes (a bridged system, whose bridge angle is far below the ideal, or a flat fused system with
// no bond to turn about) is closed by bending its ring angles as well, each held to its ideal value.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "forcefield/build/Minimize.h"
#include "forcefield/build/vrtZMatrix.h"

// One angle term: the angle first-vertex-third and its target, in degrees.
struct ClosureAngle {
    vrtAtom* first = nullptr;
    vrtAtom* vertex = nullptr;
    vrtAtom* third = nullptr;
    double target = 0.0;
};

// One start of the minimisation: its objective and values, and the values at the end of its run.
struct ClosureStart {
    double objective = 0.0;
    std::vector<double> values;
    double secondObjective = 0.0;
    std::vector<double> results;
};

struct ClosureStartSet {
    ClosureStart reference;
    std::vector<ClosureStart> starts;
    std::vector<ClosureStart*> ranked;

    // Appends a start; with `isReference` it also becomes the reference start.
    void AddStart(const std::vector<double>& values, double objective, bool isReference);
    // Ranks the starts by objective, lowest first; equal objectives keep their order.
    void Rank();
};

class vrtMinRingClosure : public vrtMinimize, public vrtZMatrix {
public:
    explicit vrtMinRingClosure(RingBlockOpter* opter);
    ~vrtMinRingClosure() override;

    // The objective at `values` (the closure's own array, moved in place) and its gradient: 64 times the
    // derivative by each variable dihedral in degrees.
    int Evaluate(const double* values, double* gradient, int n, double& objective) override;
    virtual void AddCurrentStart(ClosureStartSet& set);
    virtual void AddStaggeredStarts(ClosureStartSet& set);

    // Solves, then places the block's atoms again when anything was varied; 0.
    int Run();
    // The whole closure; the best start's result values end in the variables' dihedrals; 0.
    int Solve();
    // One search of the closure; with `holdDescribed`, the torsions of the described double bonds beside
    // the closure bonds (CollectClosureTorsions) are held from every start.
    void SolveHolding(bool holdDescribed);

    // The steps of Solve.
    void CollectVariables();
    void CollectClosureBonds();
    void CollectClosureAngles();
    void AddClosureAngles(vrtAtom* vertex, vrtAtom* toward);
    // The torsions across every double or delocalised bond between two planar ends that is a closure
    // bond or shares an end with one, and that a ring of at most seven atoms holds cis: its own ring's
    // neighbours at 0 degrees, the other neighbours' pairs at 0 or 180; or, in no such ring, that has a
    // stereo descriptor: each pair at the side the descriptor gives, when `describedOnly` (which takes
    // those alone) or while a search holds them.
    void CollectClosureTorsions(bool describedOnly = false);
    // When such a bond stands twisted, minimises the dihedrals again from the closed values with its
    // torsions held, and keeps that when the rings stay closed and twist less.
    void HoldClosureTorsions();
    double TargetAngle(vrtAtom* p, vrtAtom* v, vrtAtom* s);
    void BuildDependencies();
    void MarkFixedSide(vrtAtom* x);
    // Loads the values, places the atoms and answers the objective.
    double EvaluateObjective(const double* given);
    void ApplyValues();
    // 50 times the mean squared closure-bond error (A^2) plus the mean squared angle error (deg^2) over 50.
    double Objective() const;

    std::vector<vrtBond*> closureBonds;
    std::vector<double> closureLengths;
    std::vector<ClosureAngle> closureAngles;
    std::vector<double> values; // one per atom of the block; the first entries are the variables' values
    std::vector<double> bestValues;
    double bestObjective = 0.0;
    std::map<vrtAtom*, std::vector<vrtAtom*>> dependencies;
    std::vector<vrtAtom*> variables;

    // One bend that the closure may make when turning dihedrals alone cannot close the rings: the angle
    // X-D-A of an atom, or its second angle X-D-T, or, at a planar centre D, both at once in opposite
    // directions, which keeps X in the plane of D's neighbours. Its variable is the bend in degrees from the
    // values the z-matrix gave.
    struct BentAngle {
        vrtAtom* atom = nullptr;
        bool angle = false;  // the bend opens X-D-A
        bool second = false; // the bend closes X-D-T (opens it when alone)
        double angleValue = 0.0;
        double secondValue = 0.0;
    };
    // Whether, at the given values of the dihedral variables, a closure bond is more than 5 % off its
    // ideal length.
    bool ClosureBondsOpen(const std::vector<double>& dihedrals);
    // Whether, at those values, an angle at a closure bond's end is one the quality check rejects.
    bool ClosureAnglesRejected(const std::vector<double>& dihedrals);
    // The largest share by which a closure bond is off its ideal length at those values.
    double WorstClosureShare(const std::vector<double>& dihedrals);
    // Collects the bends: one at every ring atom of the block placed from two ring neighbours of a ring
    // atom D; at a non-planar D the angle and the second angle bend apart.
    void CollectBentAngles();
    // Writes the bends of `values` (after the dihedral variables) into the atoms' angles.
    void ApplyBends();
    // When bending beats `objective` (reached with the dihedral variables at `dihedrals`), keeps the bent
    // angles; else puts the dihedrals and angles back. The objective kept.
    double BendToClose(double objective, const std::vector<double>& dihedrals);
    // The tetrahedral atoms of the block with three bonds in it that lie nearly in one plane, as placed.
    std::size_t FlatTetrahedralCentres() const;
    // Minimises dihedrals and bends together from the values in `values`; the objective reached.
    double RelaxAngles(int iterations);
    // The gradient of every value while angles bend (not scaled): the objective's derivatives by the
    // atoms' positions handed back through the placement, last atom first, to the values that placed them.
    // The positions of the evaluated values are kept.
    void PlacementGradient(int n, double* gradient);
    std::vector<BentAngle> bentAngles;
    // Dihedrals about delocalised bonds may turn (a system of flat atoms that cannot lie in a plane).
    bool turnDelocalized = false;
    // Dihedrals about a single bond between two double bonds may turn (a polyene drawn all s-cis in a large
    // ring, whose path of ideal angles runs round onto itself).
    bool turnConjugated = false;
    // Pairs of atoms that lie on each other as built (the far rings of a fused strip that winds round on
    // itself): each is pushed to kClashDistance apart as part of the objective.
    std::vector<std::pair<vrtAtom*, vrtAtom*>> clashPairs;
    static constexpr double kClashDistance = 3.0;
    // Ring torsions pulled towards a target (degrees) as part of the objective, weighed as the closure
    // angles are: the torsions of a six-membered ring turned towards a chair's.
    struct PulledTorsion {
        vrtAtom* atoms[4];
        double target;
        double weight = 1.0; // a share of an angle term's weight
    };
    std::vector<PulledTorsion> pulledTorsions;
    // The torsions about the double and delocalised bonds at the closure bonds, held as pulled ones are:
    // the z-matrix places the two ends of a closure bond from different paths, so that the angles at the
    // ends keep each end flat but nothing keeps the closure bond, or a double bond beside it whose far
    // neighbour is the closure bond's other end, from twisting.
    std::vector<PulledTorsion> closureTorsions;
    // The search under way holds the described double bonds' torsions (SolveHolding).
    bool holdDescribed_ = false;
    // Only the current values start the minimisation (no staggered, puckered or mirrored starts): the
    // closure settles the block where it stands rather than searching for the best closure anew.
    bool currentStartOnly = false;
    // How far the torsion is from its target, in degrees within -180 to 180.
    static double TorsionOff(const PulledTorsion& term);

private:
    // The derivative of the objective by value k from the objective at k -+ step (the values kept).
    double CentralDifference(int k, double step);
    // What one atom's placement hands back of the objective's derivative by its position: the derivatives
    // by its angle and its third value (per degree) and by the positions of its three references.
    struct PlacementShare {
        double angle = 0.0;
        double third = 0.0;
        Point3D refs[3];
    };
    // From the measures the placement met (false when it did not meet them or they leave the position
    // free); else by central differences of the atom's own placement.
    bool AnalyticShare(vrtAtom* x, const Point3D& g, PlacementShare& share) const;
    void LocalShare(vrtAtom* x, const Point3D& g, PlacementShare& share) const;
    // Writes value k into its atom: a dihedral variable's dihedral, or a bend's angles.
    void ApplyValue(std::size_t k);
    // Places the atoms at the evaluated values again when differences moved them, keeps the best values;
    // 0.
    int EndEvaluation(int n, double objective, bool moved);
    // Per variable, which block atoms turn with its dihedral (those off the fixed side), by list position.
    std::vector<std::vector<char>> moving_;
    std::map<const vrtAtom*, int> positions_;
    RingBlockOpter* opter_;
    bool bent_ = false; // the last Solve kept bent angles
};
