/*
 * Keeps one global decimal character, with no locking around it.
 */
#include "platform/DecimalSeparator.h"

namespace {
char gDecimalSeparator = 0;
}

char GetDecimalSeparator() {
    return gDecimalSeparator;
}
void SetDecimalSeparator(char separator) {
    gDecimalSeparator = separator;
}
