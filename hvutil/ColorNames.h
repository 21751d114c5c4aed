// The colour-name map "Colors": colour values packed as 0x00BBGGRR and their names.
#pragma once

#include "hvutil/CodeNamesMap.h"

namespace hv {

// Built at load in the element table's start-up unit, destroyed at exit.
extern const hvCodeNamesMap<unsigned long> gColorNames;

} // namespace hv
