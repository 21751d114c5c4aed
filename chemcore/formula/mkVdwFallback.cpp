/*
 * Looks a radius up in two tables in turn, reading -1.0 from the first as no value, and ends at a
 * constant so that an element unknown to both still gets a number.
 */
#include "chemcore/formula/mkVdwFallback.h"

#include "chemcore/objects/mkCoreSeams.h"

double GetFallbackVdwRadius(const std::string& elementSymbol) {
    constexpr double kDefault = 1.5;
    const mkCoreSeams& seams = mkGetCoreSeams();
    mkRequireSeam(seams.firstAtomTypeVdw != nullptr, "firstAtomTypeVdw");
    mkRequireSeam(seams.elementCovalentRadius != nullptr, "elementCovalentRadius");
    double value = 0.0;
    bool found = false;
    // A first row without a value ends the search in the atom-type table.
    if (seams.firstAtomTypeVdw(elementSymbol, value) && value != -1.0) found = true;
    if (!found) {
        double radius = 0.0;
        if (seams.elementCovalentRadius(elementSymbol, radius)) {
            // A covalent radius of 0.8 gives 1.44.
            value = radius * 1.8;
            found = true;
        }
    }
    if (!found || value == -1.0) return kDefault;
    return value;
}
