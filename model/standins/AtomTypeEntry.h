// One row of an atom-type table, and the building atom-type table that the model consults.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Geometry codes: positions in an atom-type table's geometry list.
enum AtomTypeGeometry : std::int32_t {
    kGeometryNoLigand = 0,          // "0 Ligand"
    kGeometryOneLigand = 1,         // "1 Ligand"
    kGeometryLinear = 2,            // "Linear"
    kGeometryBent = 3,              // "Bent"
    kGeometryTrigonalPlanar = 4,    // "Trigonal planar"
    kGeometryTrigonalPyramidal = 5, // "Trigonal pyramidal"
    kGeometrySquarePlanar = 6,      // "Square planar"
    kGeometryTetrahedral = 7,       // "Tetrahedral"
    kGeometryTrigonalBipyramidal = 8,
    kGeometrySquarePyramidal = 9,
    kGeometryFiveLigands = 10,
    kGeometryOctahedral = 11,
    kGeometrySixLigands = 12, // then "7 Ligands" ... "10 Ligands" up to 16
    kGeometryTenLigands = 16,
};

struct AtomTypeEntry {
    std::string symbol;
    double vdwRadius = 0.0;
    std::int32_t typeNumber = 0;
    double charge = 0.0;
    const AtomTypeEntry* rectificationType = nullptr; // another entry of the same table, or null
    std::int32_t geometry = 0;                        // AtomTypeGeometry
    std::int32_t boundToOrder = 1;
    std::int32_t delocalizedCount = 0;
    std::int32_t doubleCount = 0;
    std::int32_t tripleCount = 0;

    // Ligand count of the geometry: 0, 1, 2, 2, 3, 3, 4, 4, 5, 5, 5, 6, then 6 to 10; 0 outside the list.
    int GetNumLigands() const;
    // delocalised + 2 x double + 4 x triple.
    int GetPiBondWeight() const;
    // Degrees by geometry; Bent depends on the pi weight (180 above 3, 109.5 below 2, else 120).
    double GetIdealBondAngle() const;
    // Square planar, trigonal bipyramidal, square pyramidal, octahedral.
    bool IsPolyhedralGeometry() const;
    // 1 Ligand, linear, bent, trigonal planar, trigonal pyramidal, tetrahedral.
    bool IsCommonGeometry() const;
    // Trigonal planar or square planar.
    bool IsPlanarGeometry() const;
};

// The building atom-type table. Until the building subsystem loads it, its entry list is empty.
class CqvTblAtomType {
public:
    // The process-wide building table.
    static CqvTblAtomType& GetBuildingTable();

    bool HoldsEntry(const AtomTypeEntry* entry) const;
    // Entries are owned by whoever fills the table; the table lists pointers.
    void AddEntry(const AtomTypeEntry* entry) { m_entries.push_back(entry); }
    void ClearEntries() { m_entries.clear(); }
    const std::vector<const AtomTypeEntry*>& GetEntries() const { return m_entries; }

private:
    std::vector<const AtomTypeEntry*> m_entries;
};
