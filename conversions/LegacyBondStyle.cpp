/*
 * Translates a legacy type and style pair into exchange order, display and double position through
 * one switch and copies the result into a bond; a type or single-bond style the switch does not
 * name keeps the defaults of a plain single bond.
 */
#include "conversions/LegacyBondStyle.h"

#include "exchange/structure/PLXBond.h"

PLXBondStyle LegacyBondStyleToPLX(std::int16_t type, std::int16_t style) {
    PLXBondStyle result;
    switch (type) {
    case 1:
        if (style >= 2 && style <= 6) {
            result.display = style - 1; // dash, hash, wedged hash at either end, bold
        } else if (style >= 7 && style <= 11) {
            result.display = style - 1; // wedge at either end, wavy, hollow wedge at either end
        } else if (style == 12 || style == 13) {
            result.order = 4096;
        } else if (style == 14) {
            result.order = -1;
        } else if (style == 15) {
            result.order = 3;
        } else if (style == 16) {
            result.order = 130;
        } else if (style == 17) {
            result.order = 129;
        }
        break;
    case 2:
        result.order = 2;
        // The low two bits pick the position and bit 8 adds the user's mark: style 9 gives 2 + 256
        // = 258, style 8 gives 1 + 256 = 257, and style 2 gives 0.
        result.doublePosition = (style & 3) == 0 ? 1 : (style & 1) ? 2 : 0;
        if (style & 8) result.doublePosition += 256;
        if (style & 0x44) {
            result.order = 128;
            result.display = (style & 0x40) ? 1 : 0;
        } else {
            result.display = (style & 0x10) ? 5 : (style & 0x20) ? 8 : 0;
        }
        break;
    case 3:
        result.order = 4;
        break;
    case 4:
        result.order = 8;
        break;
    default:
        break;
    }
    return result;
}

void SetPLXBondFromLegacy(PLXBond& bond, std::int16_t type, std::int16_t style) {
    const PLXBondStyle mapped = LegacyBondStyleToPLX(type, style);
    bond.order = mapped.order;
    bond.display = mapped.display;
    // A position of 0 is not written, so the bond keeps the one it had before the call.
    if (mapped.doublePosition != 0) bond.doublePosition = mapped.doublePosition;
    if (type == 2) {
        if (style & 0x44) bond.display2 = 1;
        if (style & 0x40) bond.display = 1;
    }
}
