/*
 * Tests the number against fixed ranges; zero and negatives match none.
 */
#include "hvutil/Elements.h"

bool IsMetalElement(std::int32_t n) {
    return n == 3 || n == 4 || (n >= 11 && n <= 13) || (n >= 19 && n <= 32) || (n >= 37 && n <= 51) ||
           (n >= 55 && n <= 84) || n >= 87;
}
