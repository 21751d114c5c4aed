// Rounding to the nearest integer with halves away from zero, as the text formats write numbers.
#pragma once

#include "hvutil/DoubleToInt.h"

// Values beyond the 32-bit range and NaN give INT32_MIN, as the processor's conversion does.
inline int mkRoundToInt(double x) {
    return x > 0.0 ? hv::DoubleToIntX86(x + 0.5) : hv::DoubleToIntX86(x - 0.5);
}
