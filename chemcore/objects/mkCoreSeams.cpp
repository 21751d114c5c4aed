/*
 * Keeps one seam table in a function-local static and turns a missing entry into a thrown core
 * error.
 */
#include "chemcore/objects/mkCoreSeams.h"

#include "chemcore/objects/mkErr.h"

mkCoreSeams& mkGetCoreSeams() {
    static mkCoreSeams seams;
    return seams;
}

void mkRequireSeam(bool installed, const char* name) {
    if (installed) return;
    throw mkErr2(mkErr::FromText(std::string("the chemistry core's seam ") + name + " is not installed"));
}
