/*
 * Supplies the bounds and residue positions for the grid; a residue without its o gets a
 * default-constructed point.
 */
#include "model/ResidueGrid.h"

#include "model/Atom.h"
#include "model/BioUnit.h"

void ResidueGrid::ComputeBounds() { m_maxRadius = SetBoundsFromAtoms(m_model, *this); }

Point3D ResidueGrid::GetPosition(const void* object) const {
    // The cast is unchecked, so the object must be an AminoAcidUnit.
    const auto* unit = static_cast<const AminoAcidUnit*>(object);
    if (m_hydrogenMode) return unit->amideHydrogen;
    return unit->o ? unit->o->GetXYZ() : Point3D();
}
