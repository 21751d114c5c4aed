// The model's measurements as the connection table keeps them: distances, angles and dihedrals over two to
// four atoms, each with its current value, target and visibility; and the moves that bring the model to a
// measurement's value.
#pragma once

#include <vector>

class Atom;
class ConnectionTable;

struct MeasurementRecord {
    static constexpr double kNoDistanceTarget = -1.0;
    static constexpr double kNoAngleTarget = 181.0;

    std::vector<Atom*> atoms; // two to four, first to last along the chain
    double value = 0.0;
    double target = -1.0; // no target: -1.0 for a distance, 181.0 for an angle or dihedral
    bool visible = false;

    bool RefersTo(const Atom* atom) const;
    // The non-null atoms given (up to four) in order; the target is cleared.
    void SetAtoms(Atom* a1, Atom* a2, Atom* a3 = nullptr, Atom* a4 = nullptr);
    void ClearTarget();
    // The record lies on these atoms, given in either direction.
    bool Matches(const Atom* a1, const Atom* a2, const Atom* a3 = nullptr, const Atom* a4 = nullptr) const;
    // Measures the current value; false (value unchanged) for fewer than two or more than four atoms.
    bool UpdateValue();
    // Moves atoms of the model so that the measurement takes the value, refreshes the model, then measures.
    void ApplyValue(ConnectionTable& model, double value);
};

class MeasurementList {
public:
    // The first record on these atoms (either direction), or null.
    MeasurementRecord* Find(const Atom* a1, const Atom* a2, const Atom* a3 = nullptr,
                            const Atom* a4 = nullptr);
    // Adds a record unless a1 or a2 is missing, a3 is missing before a4, or a record on these atoms exists;
    // its target is the standard value of the model's geometry when there is one.
    bool Add(ConnectionTable& model, Atom* a1, Atom* a2, Atom* a3, Atom* a4, bool visible);
    bool AddShown(ConnectionTable& model, Atom* a1, Atom* a2, Atom* a3 = nullptr, Atom* a4 = nullptr) {
        return Add(model, a1, a2, a3, a4, true);
    }
    void UpdateAllValues();
    // Removes every record that refers to the atom.
    void RemoveRecordsWith(const Atom* atom);

    std::vector<MeasurementRecord> records;
};

// Whether the tuple is stored reversed in its canonical (serial-number) form.
bool NeedsReversal(const Atom* a1, const Atom* a2, const Atom* a3, const Atom* a4);

// The moves behind setting a measurement. Each moving atom is announced through WillMoveAtom first (which
// records its position for undo while a command is open). A move whose result would not be finite, or
// whose axis is degenerate, moves nothing.
void MoveToDistance(ConnectionTable& model, Atom* a1, Atom* a2, double distance);
void MoveToAngle(ConnectionTable& model, Atom* a1, Atom* a2, Atom* a3, double degrees);
void MoveToDihedral(ConnectionTable& model, Atom* a1, Atom* a2, Atom* a3, Atom* a4, double degrees);
