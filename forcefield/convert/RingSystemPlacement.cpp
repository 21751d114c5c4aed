// Ring systems in the placement pass: each ring-system block is taken from a ring template or, when none
// matches, built by the ring-block optimiser; its atoms then count as placed.
#include "forcefield/build/RingBlockOpter.h"
#include "forcefield/build/RingTemplate.h"
#include "forcefield/convert/Vrt2DStructureConverter.h"

bool Vrt2DStructureConverter::ApplyRingTemplates() {
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        if (blocks[b].kind != kRingSystemBlock) continue;
        const int index = static_cast<int>(b);
        if (!gRingTemplates || !gRingTemplates->ApplyTemplate(this, index)) RunRingBlockOptimiser(index);
        blocks[b].SetAtomsVisited(true);
    }
    return true;
}

void Vrt2DStructureConverter::RunRingBlockOptimiser(int blockIndex) {
    RingBlockOpter opter(this, blockIndex);
    opter.Run();
}
