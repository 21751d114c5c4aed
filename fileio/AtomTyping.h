// Typing atoms read from a file record: bond orders from bond lengths and per-atom capacities, and
// force-field atom types that fit what the record carried (geometry codes, charges, multiple-bond counts).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ErrorCodes.h"

class Atom;
class Bond;
class ConnectionTable;
class ViewableModel;
struct AtomTypeEntry;
struct ModelFileRecord;

class ModelFileAtomTypeSetter {
public:
    ModelFileAtomTypeSetter(ConnectionTable& model, ModelFileRecord& record);
    virtual ~ModelFileAtomTypeSetter() = default;

    // Neighbour counts, doubled valence capacities and (without bond information) mean bond angles.
    ErrCode PrepareAtoms(const std::vector<Atom*>& sortedAtoms);
    void BondOrdersFromDistances();
    // The largest doubled valence any atom type of the element allows ("O" 4, "N" 6, "C" 8).
    int MaxDoubledValence(const std::string& symbol) const;
    virtual bool MatchesAtom(const Atom* atom, int wantedPiWeight, const AtomTypeEntry& type,
                             bool strict) const;
    virtual bool IsBetterType(const Atom* atom, const AtomTypeEntry& candidate, const AtomTypeEntry* best,
                              int wantedPiWeight, bool& tie) const;
    // Types every atom from the last to the first with the best fitting type of the building table.
    ErrCode TypeAtoms();

    bool HasBondInformation() const;

    ConnectionTable& model;
    ModelFileRecord& record;
    std::int32_t recordAtomCount;
    std::int32_t recordBondCount;
    std::int32_t firstAtom;
    std::int32_t firstBond;
    std::vector<std::int32_t> capacity;
    std::vector<std::int32_t> neighbourCount;
    std::vector<double> meanAngle;

private:
    // The smallest doubled valence above the bound among the element's types that hold `ligands` neighbours.
    int DoubledValenceCapacity(const std::string& symbol, int lowerBound, int ligands) const;
};

// The record route of typing: symbols checked, bond orders derived, atoms typed and rectified.
ErrCode TypeRecordAtoms(ViewableModel& model, ModelFileRecord& record, bool flag, std::int32_t firstAtom,
                        std::int32_t firstBond);
// Atoms sorted by element symbol (string order), for PrepareAtoms.
std::vector<Atom*> AtomsSortedBySymbol(const ConnectionTable& model);
