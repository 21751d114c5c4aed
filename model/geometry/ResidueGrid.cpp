/*
 * Gives the grid base class its bounds, its cell counts and the point at which a residue is filed.
 */
#include "model/geometry/ResidueGrid.h"

#include "model/groups/BioUnit.h"
#include "model/objects/Atom.h"

void ResidueGrid::ComputeBounds() {
    m_maxRadius = SetBoundsFromAtoms(m_model, *this);
}

void ResidueGrid::SetCellSizeWithHydrogenMargin(double edge) {
    // The cells are sized once, with the extra layer.
    if (!FitCellCounts(edge)) return;
    const Point3D layer(m_cellEdge, m_cellEdge, m_cellEdge);
    m_max += layer;
    m_extent += layer;
    ++m_nx;
    ++m_ny;
    ++m_nz;
    // Allocated after the counts have grown, so that the added layer has entries too: 4 x 3 x 2
    // cells become 5 x 4 x 3 = 60.
    m_cells.assign(static_cast<std::size_t>(m_nx) * static_cast<std::size_t>(m_ny) *
                       static_cast<std::size_t>(m_nz),
                   nullptr);
}

Point3D ResidueGrid::GetPosition(const void* object) const {
    const auto* unit = static_cast<const AminoAcidUnit*>(object);
    if (m_hydrogenMode) return unit->amideHydrogen;
    return unit->o ? unit->o->GetXYZ() : Point3D();
}
