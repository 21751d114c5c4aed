// Walks and tests over the model's bond graph for the rotation trackers and model building: the side of a
// bond that turns, which end moves, ring and neighbourhood tests, a breadth-first path, chain marking.
#pragma once

#include <cstdint>
#include <vector>

class Atom;
class Bond;
class ConnectionTable;
class ViewableModel;

struct BondSideWalk {
    Atom* fixed = nullptr;      // A
    Atom* turning = nullptr;    // B
    Atom* referenceA = nullptr; // C, bonded to A
    Atom* referenceB = nullptr; // D, bonded to B
    std::vector<Atom*> side;    // B's side of the bond, B excluded, in model order

    // True when the side list is not empty; a bond in a ring or without references fails.
    bool Walk(ViewableModel& model, Atom* A, Atom* B, Atom* C, Atom* D);
    // Sets the visited byte of every atom reached from start; answers how many were newly set.
    static std::int32_t Flood(Atom* start);
};

Atom* ChooseMovingAtom(ViewableModel& model, Bond* bond, bool otherEnd);
Atom* HeaviestNeighbour(Atom* atom, const Atom* except);
bool InThreeRing(const Atom* atom);
Atom* UniqueMarkedNeighbour(Atom* atom, const Atom* except, Bond** outBond);
void MarkChain(Atom* first, Atom* second);
void FindPathBreadthFirst(Atom* start, Atom* goal, std::vector<Atom*>& outAtoms, std::int32_t& outCount);
void MarkConnectionTableChanged(ConnectionTable& table);
bool IsNeighbourBondedTo(const Atom* atom, const Atom* centre, const Atom* except);
std::int32_t RelationToCentre(const Atom* atom, const Atom* centre, const Atom* except, const Atom* extra);
std::uint8_t RecordBondFlag(std::int32_t bondCode);
