// The bond type and style code of the legacy drawing format and of the model's file record, as the three
// bond attributes of an exchange document.
#pragma once

#include <cstdint>

class PLXBond;

struct PLXBondStyle {
    std::int32_t order = 1;          // exchange order bits
    std::int32_t display = 0;        // exchange bond display
    std::int32_t doublePosition = 0; // 0 to 2 automatic, plus 256 when set by the user
};

// Type 1 single family (style picks the form), 2 double (style is a set of bits), 3 triple, 4 quadruple;
// any other type is single. Both values are taken as signed 16-bit numbers.
PLXBondStyle LegacyBondStyleToPLX(std::int16_t type, std::int16_t style);

// Order and display from the mapping, the double position when it is not 0; a double bond whose style has
// a bit of 0x44 also gets a dashed second line, and a dashed first one with the bit 0x40.
void SetPLXBondFromLegacy(PLXBond& bond, std::int16_t type, std::int16_t style);
