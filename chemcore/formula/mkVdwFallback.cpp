#include "chemcore/formula/mkVdwFallback.h"

mkVdwTableHooks& mkGetVdwTableHooks() {
    static mkVdwTableHooks hooks;
    return hooks;
}

double GetFallbackVdwRadius(const std::string& elementSymbol) {
    constexpr double kDefault = 1.5;
    const mkVdwTableHooks& hooks = mkGetVdwTableHooks();
    double value = 0.0;
    bool found = false;
    // A first row without a value ends the search in the atom-type table.
    if (hooks.firstAtomTypeVdw && hooks.firstAtomTypeVdw(elementSymbol, value) && value != -1.0) found = true;
    if (!found) {
        double radius = 0.0;
        if (hooks.elementCovalentRadius && hooks.elementCovalentRadius(elementSymbol, radius)) {
            value = radius * 1.8;
            found = true;
        }
    }
    if (!found || value == -1.0) return kDefault;
    return value;
}
