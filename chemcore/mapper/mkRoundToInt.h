// Rounding to the nearest integer with halves away from zero, as the text formats write numbers.
#pragma once

inline int mkRoundToInt(double x) {
    return x > 0.0 ? static_cast<int>(x + 0.5) : static_cast<int>(x - 0.5);
}
