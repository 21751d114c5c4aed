// The atoms and bonds the 2D-to-3D converter works on: one vrtAtom per atom and one vrtBond per bond of the
// core molecule being converted. A vrtAtom keeps no coordinates of its own: its position is that of the core
// atom it stands for, so every position written through it lands in the core molecule. Besides the
// interface's data both carry the converter's working fields, public, by the names the converter's steps use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hvutil/Point3D.h"
#include "model/objects/FixedSizePool.h"
#include "model/objects/VrtAtom.h"
#include "model/objects/VrtBond.h"

class mkAtom;
class mkBond;
class mkMolecule;
struct AtomTypeEntry;
class vrtBond;

// The value of an ideal length, angle or z-matrix value that is not known or not set.
inline constexpr double kZMatrixUnset = 181.0;

// One atom's z-matrix entry: the distance, angle and dihedral reference atoms, the kind of the third value
// (0 a dihedral, else a second bond angle whose sign gives the side) and the three values (length, degrees,
// degrees).
struct ZMatrixRecord {
    VrtAtom* distanceAtom = nullptr;
    VrtAtom* angleAtom = nullptr;
    VrtAtom* dihedralAtom = nullptr;
    std::int32_t dihedralKind = 0;
    double distance = kZMatrixUnset;
    double angle = kZMatrixUnset;
    double dihedral = kZMatrixUnset;
};

// Placement classes of the placement engine.
enum ConverterGeometryClass : std::int32_t {
    kGeometryClassNone = 0,
    kGeometryClassOctahedral = 1, // octahedral or hypervalent
    kGeometryClassTetrahedral = 2,
    kGeometryClassTrigonal = 3,
    kGeometryClassLinear = 4,
    kGeometryClassTerminal = 5,
};

class vrtAtom : public VrtAtom, public ZMatrixRecord {
public:
    // The atom of core atom `index` (below the molecule's atom count).
    vrtAtom(mkMolecule* molecule, int index);
    vrtAtom(const vrtAtom& other) = default; // every member, the core atom and the bond list included
    vrtAtom& operator=(const vrtAtom& other) = default;
    virtual ~vrtAtom() = default;

    // VrtAtom
    void SetSymbol(const std::string& text) override { symbol = text; }
    const std::string& GetSymbol() const override { return symbol; }
    int GetNumBonds() const override { return static_cast<int>(bonds.size()); }
    VrtBond* GetBondAt(std::size_t i) const override;
    VrtBond* GetBond(std::size_t i) const override;
    void SetDistanceAtom(VrtAtom* atom) override { distanceAtom = atom; }
    VrtAtom* GetDistanceAtom() const override { return distanceAtom; }
    void SetAngleAtom(VrtAtom* atom) override { angleAtom = atom; }
    VrtAtom* GetAngleAtom() const override { return angleAtom; }
    void SetDihedralAtom(VrtAtom* atom) override { dihedralAtom = atom; }
    VrtAtom* GetDihedralAtom() const override { return dihedralAtom; }
    void SetDihedralKind(std::int32_t kind) override { dihedralKind = kind; }
    std::int32_t GetDihedralKind() const override { return dihedralKind; }
    void SetZMatrixAngle(double degrees) override { angle = degrees; }
    double GetZMatrixAngle() const override { return angle; }
    void SetZMatrixDihedral(double degrees) override { dihedral = degrees; }
    double GetZMatrixDihedral() const override { return dihedral; }
    void SetIndex(std::int32_t value) override { index = value; }
    std::int32_t GetIndex() const override { return index; }
    void SetXYZ(double x, double y, double z) override;
    void SetXYZ(const Point3D& position) override;
    // The core atom's position, copied into positionCache (valid until the next call on this atom).
    const Point3D& GetXYZ() const override;
    void SetRingState(std::int32_t state) override { ringState = state; }
    std::int32_t GetRingState() const override { return ringState; }
    void SetRingSize(std::int32_t size) override { ringSize = size; }
    std::int32_t GetRingSize() const override { return ringSize; }
    void SetFormalCharge(std::int32_t charge) override { formalCharge = charge; }
    std::int32_t GetFormalCharge() const override { return formalCharge; }
    void SetPartialCharge(double charge) override { partialCharge = charge; }
    double GetPartialCharge() const override { return partialCharge; }
    void SetSerialNumber(std::int32_t serial) override { serialNumber = serial; }
    std::int32_t GetSerialNumber() const override { return serialNumber; }

    // The bond at a position below GetNumBonds, as the converter's own bond type.
    vrtBond* GetBond(int i) const { return bonds[static_cast<std::size_t>(i)]; }

    // Type-based answers: 0, 0.0 or false without a type.
    std::int32_t GetGeometryIndex() const;
    bool HasPolyhedralGeometry() const;
    bool HasSimpleGeometry() const;
    bool HasPlanarGeometry() const;
    double GetIdealBondAngle() const; // degrees

    bool IsRealAtom() const { return symbol != "Lp" && symbol != "Du"; }
    bool IsDummy() const { return symbol == "Du"; }
    bool IsHydrogen() const { return symbol == "H"; }
    bool IsHeavyAtom() const { return IsRealAtom() && !IsHydrogen(); }
    // Bonds whose two ends are real atoms; the first of them or null.
    int CountRealBonds() const;
    vrtBond* GetFirstRealBond() const;
    // Exactly one real bond, a type, and the type is the rectification type of the neighbour across it.
    bool IsFiller() const;
    int CountLonePairs() const;
    // Over the bonds' core order codes: 2 adds 2, 3 adds 4, 6 (delocalised) adds 1.
    int GetPiBondWeight() const;
    vrtBond* FindBondTo(const VrtAtom* neighbour) const;
    // Empties `out`, then appends the bonds in order: mode 0 all, 1 those whose other end is visited, any
    // other mode those whose other end is not; with sameBlockOnly only bonds to atoms of this atom's block.
    bool CollectBonds(std::vector<vrtBond*>& out, int mode, bool sameBlockOnly) const;
    // Empties `out`, then appends the other end of every bond except `excluded`; answers the bond count.
    int GetNeighbours(std::vector<vrtAtom*>& out, const VrtAtom* excluded) const;
    void MarkInBlockBonds();
    void AddBond(vrtBond* bond) { bonds.push_back(bond); }

    mkAtom* coreAtom = nullptr;
    std::uint8_t sameTurn = 0;
    std::int32_t block = -1;
    std::uint8_t ringJunction = 0;
    std::int32_t geometryClass = kGeometryClassNone;
    std::int32_t typeNumber = 0;
    std::int32_t formalCharge = 0;
    std::string symbol;
    std::int32_t ringSize = 0;
    std::int32_t placed = 0;
    std::uint8_t filler = 0;
    std::int32_t sortKey = -1;
    std::int32_t ringState = 0; // 0 in no ring, 1 ring atom, 2 ring junction
    std::int32_t serialNumber = 0;
    std::int32_t index = -1;
    std::uint8_t visited = 0;
    std::vector<vrtBond*> bonds; // not owned
    const AtomTypeEntry* atomType = nullptr;
    const AtomTypeEntry* rectificationType = nullptr;
    double partialCharge = 0.0;
    mutable Point3D positionCache;

    // From a pool: a molecule's atoms are made and freed together, record after record.
    VERANTH_POOLED_ALLOCATOR()
};
VERANTH_DECLARE_CLASS_POOL(vrtAtom)

class vrtBond : public VrtBond {
public:
    vrtBond() = default;
    vrtBond(vrtAtom* first, vrtAtom* second, mkBond* core, std::int32_t position = -1);
    vrtBond(const vrtBond& other) = default;
    vrtBond& operator=(const vrtBond& other) = default;
    virtual ~vrtBond() = default;

    // VrtBond. Every end is a converter atom.
    void SetAtom1(VrtAtom* atom) override { atom1 = static_cast<vrtAtom*>(atom); }
    void SetAtom2(VrtAtom* atom) override { atom2 = static_cast<vrtAtom*>(atom); }
    VrtAtom* GetFirstAtom() const override { return GetAtom1(); }
    VrtAtom* GetAtom1() const override { return atom1; }
    VrtAtom* GetSecondAtom() const override { return GetAtom2(); }
    VrtAtom* GetAtom2() const override { return atom2; }
    VrtAtom* OtherAtom(const VrtAtom* atom) const override { return GetOtherAtom(atom); }
    VrtAtom* GetOtherAtom(const VrtAtom* atom) const override { return Other(atom); }
    void SetOrder(int value) override { order = value; }
    int GetOrder() const override { return order; }
    void SetDelocalized(bool value) override { delocalized = value ? 1 : 0; }
    bool IsDelocalized() const override { return delocalized != 0; }

    // The other end as a converter atom: atom2 when `atom` is atom1, else atom1.
    vrtAtom* Other(const VrtAtom* atom) const { return atom == atom1 ? atom2 : atom1; }
    // The core bond's order code (0 without a core bond).
    int CoreOrder() const;
    bool IsNotSingle() const { return CoreOrder() != 1; }
    // A single bond that the perception does not take as delocalised: a written single bond of an aromatic
    // ring is half a double bond, and the ring does not turn about it.
    bool IsTrueSingle() const { return CoreOrder() == 1 && !delocalized; }
    // The length of this bond when it is a true single bond between two trigonal carbons and `tableLength`
    // (the length the type pair gives, 0 for none) is shorter or unknown: the pair's table row holds the
    // double or aromatic bond between such types, and the single bond of a conjugated system (a diene's
    // middle bond, an enone's C-C, the bond between two aryl rings) is 1.46-1.48 A. Else `tableLength`;
    // so too for two aromatic carbons of one block, a written single bond of a Kekule ring.
    double ConjugatedSingleLength(double tableLength) const;
    // The natural length of this bond from the one its type pair's table row gives (0: none): a true
    // single bond between trigonal carbons as ConjugatedSingleLength says; a bond between atoms of a
    // conjugated pi system that the pi-system table lists at its own order (the row's length is that of pi
    // order 1): a double bond 2, a triple 3, a delocalised bond or a written single bond between the
    // aromatic atoms of one ring system 1.5, any other single bond 1. A row's length is kept otherwise.
    double NaturalLength(double tableLength) const;
    bool JoinsRealAtoms() const;
    bool HasNoDummyEnd() const;

    vrtAtom* atom1 = nullptr;
    vrtAtom* atom2 = nullptr;
    mkBond* coreBond = nullptr;
    std::uint8_t inBlock = 0;
    std::int32_t index = -1;
    std::int32_t order = 0;
    std::uint8_t delocalized = 0;

    VERANTH_POOLED_ALLOCATOR()
};
VERANTH_DECLARE_CLASS_POOL(vrtBond)
