// Standard values for the internal coordinates of an atom relative to its z-matrix reference atoms (bond
// length, bond angle, dihedral or second angle) from measurement targets, atom types and bond orders, and
// the moves that bring atoms to those values. A value of 181.0 means "no value".
#pragma once

#include <cstdint>

#include "model/display/ModelDisplaySettings.h"
#include "platform/ErrorCodes.h"

class Atom;
class ConnectionTable;

class InternalCoordinateBuilder {
public:
    static constexpr double kNoValue = 181.0;

    InternalCoordinateBuilder() = default;
    explicit InternalCoordinateBuilder(ConnectionTable& model) { Init(model); }
    void Init(ConnectionTable& model);
    ConnectionTable* GetModel() const { return m_model; }
    bool IsBusy() const { return m_busy; }
    // The building options the builder obeys: a copy of its model's, taken when it is bound (automatic
    // rectification gates FillAllOpenValences).
    BuildingOptions& GetBuildingOptions() { return m_options; }
    // When set, the ligands of a polyhedral centre keep their bond-list order in IdealAngleAtCentre.
    bool KeepsLigandOrder() const { return m_option != 0; }
    void SetKeepLigandOrder(bool keep) { m_option = keep ? 1 : 0; }

    // Open-valence filling (model/building/OpenValenceFilling.cpp). FillOpenValences adds the atom's
    // missing ligands of its type's rectification type, placed by its geometry; `atom` is rewritten with
    // the atom found again at its index; non-zero when an operation failed (and was reported).
    std::uint8_t FillOpenValences(Atom*& atom);
    // Every open valence of the marked atoms and their fragments (all atoms with `allAtoms`); nothing with
    // automatic rectification off. 0, or the error of the building-order rebuild.
    ErrCode FillAllOpenValences(bool allAtoms);
    // The placement primitives: a new rectification atom bonded to `atom`.
    ErrCode AddRectifier(Atom* atom, Atom*& newAtom);
    ErrCode AddRectifierAt(Atom* atom, Atom* angleReference, Atom* thirdReference, double angle, double third,
                           std::int32_t kind, Atom*& newAtom);
    ErrCode AddRectifierAtRightAngle(Atom* atom, Atom*& newAtom);
    ErrCode AddLigandByBuildingOrder(Atom* atom, Atom*& newAtom);
    void HideIfParentHidden(Atom* newAtom, Atom* atom);
    // Walks out from `neighbour` along real bonds to the first atom not on a line with the previous two.
    Atom* FindNonCollinearReference(Atom* newAtom, Atom* atom, Atom* neighbour);

    // The target of the measurement on these atoms (which may be 181.0), or 181.0 without one. A distance
    // measurement without a target answers 181.0 as well.
    double GetMeasurementTarget(const Atom* a1, const Atom* a2, const Atom* a3 = nullptr,
                                const Atom* a4 = nullptr) const;
    double StandardBondLength(const Atom* a1, const Atom* a2) const;
    double GetStandardValue(const Atom* a1, const Atom* a2, const Atom* a3, const Atom* a4, bool useTarget,
                            bool requireBonds, double fallback, std::int16_t* kind) const;
    double StandardDihedral(Atom* a1, Atom* a2, Atom* a3, Atom* a4, double current) const;
    bool HasStandardGeometry(const Atom* a1, const Atom* a2, const Atom* a3 = nullptr,
                             const Atom* a4 = nullptr, bool useTarget = true, bool allowPlanar = false) const;
    double StandardAngle(Atom* a1, Atom* vertex, Atom* a3, bool strict) const;
    double AngleFromZMatrix(const Atom* a, const Atom* vertex, const Atom* c) const;

    void SetStandardDistance(Atom* atom, bool useCurrentWhenNone);
    // which 0: the first angle (with the angle reference); 1: the second angle (with the dihedral reference).
    void SetStandardAngle(Atom* atom, int which);
    void SetStandardDihedral(Atom* atom);
    void AssignStandardInternalCoordinates(Atom* atom);
    // Brings the atom's z-matrix values to the standard geometry where the selection moved; true when a
    // value was set to a standard one.
    bool UpdateInternalCoordinates(Atom* atom);
    void BalanceAngles(Atom* atom);
    void FlipHandednessIfCrowded(Atom* atom, const Atom* excluded);
    // Moves the atom (with undo through the model) when its z-matrix values changed.
    void MoveAtomToInternalCoordinates(Atom* atom);
    void UpdateSelectionGeometry();
    // Measures from the current positions the z-matrix values of the atom whose references are not joined
    // to it (and to each other) by bonds: those values hold no standard geometry to keep.
    void RefreshUnbondedValues(Atom* atom);
    // Rebuilds the z-matrix references of the atoms bonded to an atom that has a rectification type and
    // more than one real bond, so that its terminal neighbours are built from two of its heavy neighbours
    // on distinct sides; with `recompute` their angles take standard values, else they are measured.
    void RegularizeNeighbours(Atom* atom, bool recompute);

private:
    bool IsInThreeRing(const Atom* a1, const Atom* a3) const;
    // The dihedral reference for a neighbour `n` of `atom` built from `w`: the existing one when it
    // qualifies, else the lowest-indexed heavy neighbour of `w` (real bond, not `atom`) with an index below
    // n's that is not nearly collinear with `atom` and `w`; null when none.
    Atom* ChooseDihedralReference(Atom* n, Atom* atom, Atom* w) const;
    // Moves the atom through the model (undo first) to its internal coordinates, then lets the ordering
    // step place it after its references.
    void MoveAndOrder(Atom* atom);
    // Places the atom from its z-matrix values; a placement that is not finite leaves it where it was.
    void PlaceAtom(Atom* atom);

    ConnectionTable* m_model = nullptr;
    std::int32_t m_option = 0;
    BuildingOptions m_options;
    bool m_busy = false;
};

// Whether the two doubles differ by less than the tolerance (strictly).
bool NearlyEqual(double a, double b, double tolerance);
