/*
 * Derives ligand count, ideal angle and shape class from an entry's geometry code; only the Bent
 * angle also draws on the bond counts, through the pi bond weight. The building table is one
 * shared list of borrowed pointers.
 */
#include "model/standins/AtomTypeEntry.h"

#include <algorithm>

int AtomTypeEntry::GetNumLigands() const {
    static constexpr int kLigands[] = {0, 1, 2, 2, 3, 3, 4, 4, 5, 5, 5, 6, 6, 7, 8, 9, 10};
    // Keeps the index inside kLigands, which needs one element for each code from 0 to 16.
    if (geometry < 0 || geometry > kGeometryTenLigands) return 0;
    return kLigands[geometry];
}

int AtomTypeEntry::GetPiBondWeight() const {
    return delocalizedCount + 2 * doubleCount + 4 * tripleCount;
}

double AtomTypeEntry::GetIdealBondAngle() const {
    switch (geometry) {
    case kGeometryOneLigand:
    case kGeometryLinear: return 180.0;
    case kGeometryBent: {
        // One double bond weighs 2 and gives 120; a triple bond or two double bonds weigh 4 and
        // give 180; a single delocalised bond weighs 1 and gives 109.5.
        const int weight = GetPiBondWeight();
        if (weight > 3) return 180.0;
        if (weight < 2) return 109.5;
        return 120.0;
    }
    case kGeometryTrigonalPlanar: return 120.0;
    case kGeometryTrigonalPyramidal:
    case kGeometryTetrahedral: return 109.5;
    default: return 90.0; // no ligand, square planar and the larger polyhedra
    }
}

bool AtomTypeEntry::IsPolyhedralGeometry() const {
    return geometry == kGeometrySquarePlanar || geometry == kGeometryTrigonalBipyramidal ||
           geometry == kGeometrySquarePyramidal || geometry == kGeometryOctahedral;
}

bool AtomTypeEntry::IsCommonGeometry() const {
    return geometry >= kGeometryOneLigand && geometry <= kGeometryTetrahedral && geometry != kGeometrySquarePlanar;
}

bool AtomTypeEntry::IsPlanarGeometry() const {
    return geometry == kGeometryTrigonalPlanar || geometry == kGeometrySquarePlanar;
}

CqvTblAtomType& CqvTblAtomType::GetBuildingTable() {
    static CqvTblAtomType table;
    return table;
}

bool CqvTblAtomType::HoldsEntry(const AtomTypeEntry* entry) const {
    // Compares addresses, so an equal copy of a listed entry is not found.
    return entry && std::find(m_entries.begin(), m_entries.end(), entry) != m_entries.end();
}
