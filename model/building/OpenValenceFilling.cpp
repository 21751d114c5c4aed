#include "model/geometry/InternalCoordinateBuilder.h"

#include "model/containers/ConnectionTable.h"
#include "model/objects/Atom.h"

std::uint8_t InternalCoordinateBuilder::FillOpenValences(Atom*&) { return 0; }
