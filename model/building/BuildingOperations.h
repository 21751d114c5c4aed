// The routines the model's building operations share: collecting the atoms a label or compound replaces
// and the atoms it attaches to, resetting the atoms' label fields, taking serial numbers over from the
// atoms the new ones stand for.
#pragma once

#include <cstdint>
#include <vector>

#include "hvutil/Point3D.h"
#include "platform/ErrorCodes.h"

class Atom;
class ConnectionTable;

// The selected atoms (with `rectify` also the hidden rectification atoms of selected atoms) get the replaced
// mark and their indices go to `replaced`; every visible atom bonded to them by a real bond goes to
// `attachments` once per such bond. Both sorted. Without selected atoms only the label fields are reset.
ErrCode CollectReplacedAtoms(ConnectionTable& model, std::vector<std::int32_t>& replaced,
                             std::vector<std::int32_t>& attachments, bool rectify);
// The point that stands for "no insertion point" (a label that replaces atoms goes where they were).
inline constexpr double kNoInsertionCoordinate = 4026531840.0;
inline Point3D NoInsertionPoint() {
    return Point3D(kNoInsertionCoordinate, kNoInsertionCoordinate, 0.0);
}
inline bool IsNoInsertionPoint(const Point3D& p) {
    return p.x == kNoInsertionCoordinate && p.y == kNoInsertionCoordinate;
}

// Every atom loses its substructure link, origin and replacement atom and template mark; its index within
// the substructure becomes its own index.
void ResetLabelFields(ConnectionTable& model);
// Every atom from `first` on takes its origin atom's serial number, or none (-1) without one.
void SetSerialsFromOrigins(ConnectionTable& model, std::int32_t first);
