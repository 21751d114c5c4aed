// The model's atom: element symbol, position, bond list, z-matrix references and values, charges, serial
// number and index, display record, parent group with cached fragment, building atom type and the marks
// that building, typing and selection set on it. Atoms come from the atom pool.
#pragma once

#include <cstdint>
#include <string>

#include "hvutil/Point3D.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/objects/FixedSizePool.h"
#include "model/objects/ModelObject.h"
#include "model/objects/VrtAtom.h"
#include "model/standins/VrtStaticVector.h"

class Bond;
class ISubstructure;
struct AtomTypeEntry;

// True when the whole text is "Lp" (lone pair) / "Du" (dummy).
// Inline: asked of both atoms of every bond made and of every atom of many walks.
inline bool IsLonePairSymbol(const std::string& symbol) {
    return symbol.size() == 2 && symbol[0] == 'L' && symbol[1] == 'p';
}
inline bool IsDummySymbol(const std::string& symbol) {
    return symbol.size() == 2 && symbol[0] == 'D' && symbol[1] == 'u';
}

// Supplies the bond-list slots of the VrtAtom interface, so that Atom itself offers GetBond with the
// model's Bond type (Atom::GetBond hides these on an Atom).
class AtomInterfaceBase : public VrtAtom {
public:
    VrtBond* GetBondAt(std::size_t i) const override;
    VrtBond* GetBond(std::size_t i) const override;
};

// The one-line accessors are final: a call through an Atom is then direct (and inlined), which the walks over
// every atom of a large model make millions of.
class Atom : public AtomInterfaceBase, public ModelObject {
public:
    using BondList = VrtStaticVectorWithBackup<Bond*, 12>;
    static constexpr double kNoValue = 181.0;

    Atom();
    // Fields at their initial values, display record without owner, then assignment.
    Atom(const Atom& other);
    // Copies every field except the copy marker and the index. The parent and fragment are copied as
    // plain pointers; the substructure reference is retained.
    Atom& operator=(const Atom& other);
    ~Atom() override;

    // VrtAtom
    void SetSymbol(const std::string& symbol) override;
    const std::string& GetSymbol() const final { return m_symbol; }
    int GetNumBonds() const final { return m_bonds.Size(); }
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif
    // Hides the interface's GetBond on purpose (above): through an Atom it gives the model's Bond.
    Bond* GetBond(int i) const {
        return m_bonds.At(i);
    }
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
    void SetDistanceAtom(VrtAtom* atom) override;
    Atom* GetDistanceAtom() const final {
        return m_distanceAtom;
    }
    void SetAngleAtom(VrtAtom* atom) override;
    Atom* GetAngleAtom() const final {
        return m_angleAtom;
    }
    void SetDihedralAtom(VrtAtom* atom) override;
    Atom* GetDihedralAtom() const final {
        return m_dihedralAtom;
    }
    // Kept in 16 bits, read back sign-extended.
    void SetDihedralKind(std::int32_t kind) final {
        m_dihedralKind = static_cast<std::int16_t>(kind);
    }
    std::int32_t GetDihedralKind() const final {
        return m_dihedralKind;
    }
    void SetZMatrixAngle(double degrees) final {
        m_angle = degrees;
    }
    double GetZMatrixAngle() const final {
        return m_angle;
    }
    void SetZMatrixDihedral(double degrees) final {
        m_dihedral = degrees;
    }
    double GetZMatrixDihedral() const final {
        return m_dihedral;
    }
    void SetIndex(std::int32_t index) final {
        m_index = index;
    }
    std::int32_t GetIndex() const final {
        return m_index;
    }
    void SetXYZ(double x, double y, double z) final {
        m_position.Set(x, y, z);
    }
    void SetXYZ(const Point3D& position) final {
        m_position = position;
    }
    const Point3D& GetXYZ() const final {
        return m_position;
    }
    void SetRingState(std::int32_t state) final {
        m_ringState = state;
    }
    std::int32_t GetRingState() const final {
        return m_ringState;
    }
    void SetRingSize(std::int32_t size) final {
        m_ringSize = size;
    }
    std::int32_t GetRingSize() const final {
        return m_ringSize;
    }
    void SetFormalCharge(std::int32_t charge) override;
    std::int32_t GetFormalCharge() const final {
        return m_formalCharge;
    }
    void SetPartialCharge(double charge) final {
        m_partialCharge = charge;
    }
    double GetPartialCharge() const final {
        return m_partialCharge;
    }
    void SetSerialNumber(std::int32_t serial) final {
        m_serialNumber = serial;
    }
    std::int32_t GetSerialNumber() const final {
        return m_serialNumber;
    }
    // The isotope's mass number a file gave the atom (13 for carbon-13); 0 for the natural element. A new
    // element symbol clears it.
    std::int32_t GetMassNumber() const {
        return m_massNumber;
    }
    // Numbers outside 1 to 65535 clear it.
    void SetMassNumber(std::int32_t mass) {
        m_massNumber = mass > 0 && mass <= 0xFFFF ? static_cast<std::uint16_t>(mass) : 0;
    }
    // For a dummy atom that stands for a file's R-group, list, query or pseudo atom: the text that says
    // which ("R1", "[C,N,O]", "*"), kept as the atom's name; empty for every other atom. A new element
    // symbol clears it.
    const std::string& GetPseudoAtomText() const;
    void SetPseudoAtomText(const std::string& text) {
        nameText = text;
        m_pseudoAtom = !text.empty();
    }

    // Own slots.
    // Leaves the parent (unless this is a copy) and releases the substructure reference.
    virtual void Detach();
    // When the parent changed, asks every bond to re-file itself under the right group.
    virtual void RefileBondParents();
    virtual bool IsFormalChargeSet() const {
        return m_formalChargeSet;
    }
    virtual void ClearFormalCharge();
    // A copy from the atom pool with an empty bond list and the copy marker set.
    virtual Atom* Clone() const;
    // Empties the bond list and sets the copy marker.
    virtual void ClearBondsAsCopy();

    // ModelObject
    void SetParent(ModelGroup* parent) override;
    ModelGroup* GetParent() const final {
        return m_parent;
    }
    bool CanHaveChildren() const final {
        return false;
    }
    ModelDisplayProperties& GetDisplayProperties() final {
        return m_displayProperties;
    }
    int Accept(ModelObjectVisitor& visitor) override;
    ModelFragment* GetFragment() const final {
        return m_fragment;
    }

    // Element and kind queries (exact, case-sensitive).
    bool IsHydrogen() const;
    bool IsCarbon() const {
        return m_symbol == "C";
    }
    bool IsNitrogen() const {
        return m_symbol == "N";
    }
    bool IsOxygen() const {
        return m_symbol == "O";
    }
    bool IsPhosphorus() const {
        return m_symbol == "P";
    }
    bool IsLonePair() const {
        return IsLonePairSymbol(m_symbol);
    }
    bool IsDummy() const {
        return IsDummySymbol(m_symbol);
    }
    bool IsRealAtom() const {
        return !IsLonePair() && !IsDummy();
    }
    bool IsHeavyAtom() const {
        return IsRealAtom() && !IsHydrogen();
    }

    // Bond-list queries.
    BondList& GetBondList() {
        return m_bonds;
    }
    const BondList& GetBondList() const {
        return m_bonds;
    }
    Atom* GetNeighbour(int i) const;
    int CountRealBonds() const;
    Bond* GetFirstRealBond() const;
    int CountRealNeighbours() const;
    int CountHeavyNeighbours() const;
    int CountLonePairNeighbours() const;
    int CountMultipleBonds() const;
    // By order: order 2 counts 2, order 3 counts 4. Else by type code: 13 counts 2, 14 counts 4, 15 counts 1.
    int CountBondMultiplicity(bool byOrder) const;
    // By type code, over bonds with at least one end whose work mark is 0.
    int CountPiWeightToUnmarked() const;
    bool SharesBondWith(const Atom* other) const;
    void AddBondToList(Bond* bond) {
        m_bonds.PushBack(bond);
    }
    void RemoveBondFromList(Bond* bond);

    // Atom-type queries; neutral answers without a type.
    const AtomTypeEntry* GetAtomType() const {
        return m_atomType;
    }
    // Ignored unless the building atom-type table holds the entry; null clears the type.
    void SetAtomType(const AtomTypeEntry* entry);
    int GetTypeLigandCount() const;
    int GetTypeGeometry() const;
    int GetTypePiBondWeight() const;
    double GetTypeIdealBondAngle() const;
    double GetTypeCharge() const;
    int GetTypeNumber() const;
    int GetTypeBoundToOrder() const;
    const AtomTypeEntry* GetRectificationType() const;
    bool HasTypeCommonGeometry() const;
    bool HasTypePolyhedralGeometry() const;
    bool HasTypePlanarGeometry() const;
    // The type's van der Waals radius; without a type the covalent radius of the symbol times 1.72430698.
    double GetTypeRadius() const;
    bool HasFreeValenceFor(const AtomTypeEntry* entry) const;
    bool CanBeRectified() const;
    bool IsRectificationAtom() const;
    bool IsRectifierOrLonePair() const {
        return rectificationFlag != 0 || IsLonePair();
    }
    bool IsBuildMarkClear() const {
        return buildingMark == 0;
    }

    // Charges and names.
    // Explicit formal charge, else an integral partial charge, else ChargeFromValence.
    int GetCharge() const;
    int ChargeFromValence() const;
    // "C(12)".
    std::string GetNameWithSerial() const;

    // Internal coordinates (point geometry).
    double GetZMatrixDistance() const {
        return m_distance;
    }
    void SetZMatrixDistance(double d) {
        m_distance = d;
    }
    void ComputeInternalCoordinates();
    void PlaceFromInternalCoordinates();
    void PlaceNearReferences();

    // Substructure reference (counted): setting retains the new one and releases the old one.
    ISubstructure* GetSubstructure() const {
        return m_substructure;
    }
    void SetSubstructure(ISubstructure* substructure);

    void* GetViewLink() const {
        return m_viewLink;
    }
    void SetViewLink(void* view) {
        m_viewLink = view;
    }
    // The bonds-changed mark: set when the parent or the bond list changed; RefileBondParents consumes it.
    bool AreBondParentsPending() const {
        return m_bondParentsPending != 0;
    }
    void SetBondParentsPending(bool pending) {
        m_bondParentsPending = pending ? 1 : 0;
    }

private:
    friend class AtomInterfaceBase;
    void CopyFields(const Atom& other);

    // The members are ordered by size (the first two fill the tail of the object base), so that an atom,
    // of which a model holds hundreds of thousands, carries no padding.
    std::int16_t m_dihedralKind = 0;
    std::int32_t m_index = -1;
    std::string m_symbol;
    Atom* m_distanceAtom = nullptr;
    Atom* m_angleAtom = nullptr;
    Atom* m_dihedralAtom = nullptr;
    double m_distance = kNoValue;
    double m_angle = kNoValue;
    double m_dihedral = kNoValue;
    Point3D m_position;
    double m_partialCharge = 0.0;
    BondList m_bonds;
    ISubstructure* m_substructure = nullptr;
    ModelGroup* m_parent = nullptr;
    ModelDisplayProperties m_displayProperties;
    void* m_viewLink = nullptr;
    ModelFragment* m_fragment = nullptr;
    const AtomTypeEntry* m_atomType = nullptr;

public:
    std::string nameText;
    Atom* sourceAtom = nullptr; // first label-expansion link: the atom this one was made from
    Atom* secondLink = nullptr;
    double workDoubles[2] = {0.0, 0.0};

private:
    std::int32_t m_ringState = 0;
    std::int32_t m_ringSize = 0;
    std::int32_t m_formalCharge = 0;
    std::int32_t m_serialNumber = -1;

public:
    // Working values that building, walks and typing set; plain members copied with the atom.
    std::int32_t workMark = 0;
    std::int32_t secondMark = 0;
    std::int32_t typeNumber = 0; // force-field (MM2) atom-type number
    std::int32_t typePiWeight = -1;
    std::int32_t secondCode = -1;
    std::int32_t spareInteger = 0;
    std::int32_t workIntegers[5] = {0, 0, 0, 0, 0};
    std::int32_t extraIntegers[2] = {0, 0};
    RGBBytes elementColor;
    std::uint8_t buildingMark = 0;
    std::uint8_t rectificationFlag = 0; // cached IsRectificationAtom, kept by the connection table
    std::uint8_t rectifyingMark = 0;
    std::uint8_t selectedMark = 0;
    std::uint8_t spareMark = 0;
    // Set on a centre built from a structure that left its configuration open (a line notation or a
    // drawing without a wedge there): its place in 3D is the builder's pick, which writers do not report.
    std::uint8_t stereoLeftOpen = 0;
    // The radical of an atom whose source gave it (a SMILES bracket atom short of hydrogens, a molfile's
    // radical): 0 none, 1 doublet, 2 singlet, 3 triplet. The model holds the atom's hydrogens as atoms, and
    // writers pass the radical on instead of filling the open valence with hydrogens.
    std::uint8_t radical = 0;
    // Set on an atom read from a file of coordinates that writes every hydrogen as an atom (a calculation
    // input or checkpoint, a crystal's sites): the hydrogens bonded to it are all it has, so an open valence
    // is a radical or carbene centre, never implicit hydrogens.
    std::uint8_t hydrogensComplete = 0;

private:
    bool m_formalChargeSet = false;
    std::uint8_t m_bondParentsPending = 0;
    std::uint16_t m_massNumber = 0;
    bool m_pseudoAtom = false; // nameText is the pseudo atom's text

public:
    VERANTH_POOLED_ALLOCATOR()
};
VERANTH_DECLARE_CLASS_POOL(Atom)

// The object as an atom, or null when it is none; by the object's tree kind.
inline Atom* AsAtom(ModelObject* object) {
    return object && object->GetTreeKind() == ModelObject::kAtomObject ? static_cast<Atom*>(object) : nullptr;
}
inline const Atom* AsAtom(const ModelObject* object) {
    return object && object->GetTreeKind() == ModelObject::kAtomObject ? static_cast<const Atom*>(object)
                                                                       : nullptr;
}
