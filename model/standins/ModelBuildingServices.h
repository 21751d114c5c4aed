// What the model asks of the model-building code (the label builder and the rebuild steps). The building code
// lives above the model and registers its implementation at start-up; the defaults here are neutral: nothing
// is built, reordered or filled.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ErrorCodes.h"

class Atom;
class Bond;
class ConnectionTable;

class ModelBuildingServices {
public:
    virtual ~ModelBuildingServices() = default;

    // The builder's check step after a reorder; 0 or an error code.
    virtual ErrCode CheckBuildOrder(ConnectionTable& model);
    // Makes the atom the first of its fragment (whose first atom stands at `fragmentStart`).
    virtual ErrCode MakeFirstOfFragment(ConnectionTable& model, Atom* atom, std::int32_t fragmentStart);
    // The removal test: whether this terminal neighbour is the one to remove first.
    virtual bool PrefersRemoval(const Atom* atom, const Atom* neighbour);
    // The atom check of the completion pass after an edit: whether the atom may be completed at all.
    virtual bool PassesBuildCheck(const Atom* atom);
    // Completes the atom from a neighbour that carries the work mark (places what the edit left open).
    virtual void CompleteAtomFrom(ConnectionTable& model, Atom* atom, Atom* markedNeighbour);
    // The order of an atom's bonds for z-matrix building: negative when (bondA, neighbourA) comes first.
    // By default lower-indexed neighbours first.
    virtual int CompareBondsForZMatrix(const Atom* atom, const Bond* bondA, const Atom* neighbourA,
                                       const Bond* bondB, const Atom* neighbourB);
};

// The caller keeps ownership; null restores the default.
void SetModelBuildingServices(ModelBuildingServices* services);
ModelBuildingServices& GetModelBuildingServices();
