// A crystal cell: edges in Å, angles in degrees, and the terms derived from them when the cell is set up.
// A file record carries the cell its reader found; the model keeps the cell it was built with.
#pragma once

#include <cstdint>

struct UnitCell {
    std::uint8_t present = 0; // the positions of the record are fractional
    double a = 0, b = 0, c = 0;
    double alpha = 0, beta = 0, gamma = 0;
    std::int32_t digits = 0; // implied decimal digits of the stored fractional coordinates
    std::int32_t scale = 0;  // 10 to the power of digits
    double cosAlpha = 0, cosBeta = 0, cosGamma = 0, sinGamma = 0;
    double yzTerm = 0;
    double zzTerm = 0;
};
