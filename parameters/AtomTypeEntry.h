// Force-field atom types: one row of an atom-type table, and the table that reads them ("Veranth Building
// Atom Types.xml", "MM2 Atom Types.xml", and the filters' translation tables) and answers lookups by name
// and by element symbol.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "parameters/IqvReader.h"

// Geometry codes: positions in the list of geometry names.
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
    std::string Name;
    std::string Symbol;
    double VDW = 0.0;
    std::int32_t TypeNumber = -1; // the key of the force-field parameter tables
    double Charge = 0.0;
    std::int32_t MaxRing = -1;                        // the largest ring the type may sit in
    const AtomTypeEntry* RectificationType = nullptr; // fills an open valence of this type; same table
    const AtomTypeEntry* BoundToType = nullptr;       // a type an atom of this type must be bonded to
    std::int32_t Double = -1;
    std::int32_t Triple = -1;
    std::int32_t Delocalized = -1;
    std::int32_t Geometry = 0;     // AtomTypeGeometry
    std::int32_t BoundToOrder = 0; // order of the bond to the BoundToType partner: 1, 2, 3, 5 or 0

    int GetNumLigands() const;
    // 1 Ligand, linear, bent, trigonal planar, trigonal pyramidal, tetrahedral.
    bool IsSimpleGeometry() const;
    // Square planar, trigonal bipyramidal, square pyramidal, octahedral.
    bool IsPolyhedralGeometry() const;
    // Trigonal planar or square planar.
    bool IsPlanarGeometry() const;
    // Delocalized + 2 x Double + 4 x Triple.
    int GetPiBondWeight() const;
    int GetNumMultipleBonds() const;
    // Degrees by geometry; Bent: 180 from a pi weight of 4, 120 from 2, else 109.5.
    double GetIdealBondAngle() const;
};

// The 17 geometry names, by index.
const std::vector<std::string>& GetGeometryNames();
// The index whose name equals the text exactly; 0 for any other text.
int GeometryFromName(const std::string& text);
// "Single" 1, "Double" 2, "Triple" 3, "Delocalized" 5; 0 for any other text.
int BondOrderFromName(const std::string& text);

class VrtOldAtomTypeSetter;

// How the rule-based typer over a table is made and destroyed; the typing module installs it at start-up.
struct OldTypeSetterHooks {
    // Makes the typer over the table and builds its candidate index.
    VrtOldAtomTypeSetter* (*create)(class CqvTblAtomType& table) = nullptr;
    void (*destroy)(VrtOldAtomTypeSetter* setter) = nullptr;
};
void SetOldTypeSetterHooks(const OldTypeSetterHooks& hooks);

class CqvTblAtomType : public IqvReader {
public:
    explicit CqvTblAtomType(const std::string& path);
    ~CqvTblAtomType() override;

    bool TableFlag() const override { return false; }
    void GetColumnNames(std::vector<std::string>& names) const override;
    void Clear(int rowCount) override;
    bool ReadRow(int rowIndex, const std::vector<std::string>& cells) override;
    void OnEndLoad() override;

    // The rule-based typer over this table, made on the first call (the table is loaded first). Throws
    // std::logic_error when the typing module has not installed its hooks.
    virtual VrtOldAtomTypeSetter* GetOldTypeSetter();

    // The first entry whose name equals `name` apart from case; null when none.
    const AtomTypeEntry* FindByName(const std::string& name);
    // Replaces `out` with every entry of the symbol (exact comparison), in file order; answers their count.
    int FindAllBySymbol(const std::string& symbol, std::vector<const AtomTypeEntry*>& out);
    // True when some entry names `type` as its rectification type.
    bool IsRectificationType(const AtomTypeEntry* type);

    // The entries read, in file order (no load is started).
    const std::vector<AtomTypeEntry*>& GetEntries() const { return entries_; }
    // True when `entry` is one of this table's entries (no load is started).
    bool HoldsEntry(const AtomTypeEntry* entry) const;

private:
    void DeleteEntries();

    std::vector<AtomTypeEntry*> entries_;
    std::map<AtomTypeEntry*, std::string> pendingRectification_;
    std::map<AtomTypeEntry*, std::string> pendingBoundTo_;
    VrtOldAtomTypeSetter* oldTypeSetter_ = nullptr;
    void (*destroyOldTypeSetter_)(VrtOldAtomTypeSetter*) = nullptr;
};
