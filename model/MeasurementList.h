// The model's measurements as the connection table keeps them: distances, angles and dihedrals over two to
// four atoms, each with its current value, target and visibility.
#pragma once

#include <vector>

class Atom;

struct MeasurementRecord {
    std::vector<Atom*> atoms;  // two to four, first to last along the chain
    double value = 0.0;
    double target = -1.0;      // no target: -1.0 for a distance, 181.0 for an angle or dihedral
    bool visible = false;

    bool RefersTo(const Atom* atom) const;
};

class MeasurementList {
public:
    // Removes every record that refers to the atom.
    void RemoveRecordsWith(const Atom* atom);

    std::vector<MeasurementRecord> records;
};
