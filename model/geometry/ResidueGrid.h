// Grid of amino-acid residues for the backbone hydrogen-bond search: a residue sits at its amide hydrogen
// (hydrogen mode) or at its O atom; the bounds are those of all atoms of the model.
#pragma once

#include <cstdint>

#include "model/geometry/AtomGrid.h"

class AminoAcidUnit;

class ResidueGrid : public VeranthModelGrid<AminoAcidUnit> {
public:
    ResidueGrid(const ModelObjectSet* model, bool hydrogenMode)
        : VeranthModelGrid<AminoAcidUnit>(model), m_hydrogenMode(hydrogenMode ? 1 : 0) {}

    void ComputeBounds() override;
    Point3D GetPosition(const void* object) const override;
    // SetCellSize over the atoms' box, then one more layer of cells past its upper corner on each axis. An
    // amide hydrogen lies up to 1 A from its nitrogen and so may fall past the box: below it, it still rounds
    // into the first cell; above it, it would be dropped or land in a cell of another row. Every point inside
    // the box keeps the cell it has without the layer.
    void SetCellSizeWithHydrogenMargin(double edge);

    bool IsHydrogenMode() const { return m_hydrogenMode != 0; }

private:
    std::uint8_t m_hydrogenMode;
};
