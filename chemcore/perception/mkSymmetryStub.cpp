/*
 * Provides symmetry entry points that do nothing; GetSymmetry returns null.
 */
#include "chemcore/perception/mkPercep.h"

void mkDestroySymmetry(mkSymmetry*) {}
void mkRebindSymmetry(mkSymmetry*, mkMolecule*) {}
mkSymmetry* mkPercep::GetSymmetry(std::int32_t, std::uint16_t) {
    return nullptr;
}
