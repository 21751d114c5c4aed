// The atom-type rectifier of the building layer as the model calls it after a structural edit. The
// building layer registers its implementation at start-up; the neutral default changes nothing and
// reports success.
#pragma once

#include <cstdint>

#include "platform/ErrorCodes.h"

class ViewableModel;

class AtomTypeRectifier {
public:
    virtual ~AtomTypeRectifier() = default;
    // Re-types the model's atoms in the given mode (`standardGeometry`: also apply the standard geometry to
    // re-typed atoms); 0 or an error code.
    virtual ErrCode RectifyAtomTypes(ViewableModel& model, std::int32_t mode, bool standardGeometry);
};

// The registered rectifier (never null: the neutral default when none is registered).
AtomTypeRectifier& GetAtomTypeRectifier();
// Registers the rectifier (the caller keeps ownership); null restores the neutral default.
void SetAtomTypeRectifier(AtomTypeRectifier* rectifier);
