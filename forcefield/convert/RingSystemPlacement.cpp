// Ring systems in the placement pass: each ring-system block is taken from a ring template or, when none
// matches, built by the ring-block optimiser; its atoms then count as placed.
//
// TEMPORARY: the template lookup and the optimiser are being built beside this file; until they are
// merged, a ring system keeps its drawn coordinates. This file is replaced by the version that calls them.
#include "forcefield/convert/Vrt2DStructureConverter.h"

bool Vrt2DStructureConverter::ApplyRingTemplates() {
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        if (blocks[b].kind != kRingSystemBlock) continue;
        RunRingBlockOptimiser(static_cast<int>(b));
        blocks[b].SetAtomsVisited(true);
    }
    return true;
}

void Vrt2DStructureConverter::RunRingBlockOptimiser(int) {}
