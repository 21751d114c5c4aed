/*
 * Keeps an atom's own state consistent while groups, fragments and bonds change around it, and
 * answers questions by walking its bond list. SetParent stores the group, caches the nearest
 * enclosing fragment and leaves a pending mark; RefileBondParents later consumes that mark by
 * having the bonds re-file themselves. Copying goes through CopyFields, and Clone then empties the
 * copied bond list, since those bonds belong to the source. The bond counts feed the valence and
 * rectification checks. The type queries forward to the atom type entry and fall back to neutral
 * values without one.
 */
#include "model/objects/Atom.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "model/building/ElementCharges.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelFragment.h"
#include "model/objects/ModelGroup.h"
#include "model/standins/ISubstructure.h"
#include "parameters/ParameterSet.h"

VERANTH_DEFINE_POOLED_ALLOCATOR(Atom)

VrtBond* AtomInterfaceBase::GetBondAt(std::size_t i) const {
    return GetBond(i);
}

VrtBond* AtomInterfaceBase::GetBond(std::size_t i) const {
    // The downcast is unchecked: it holds only while the object really is an Atom, so no other
    // class may derive from AtomInterfaceBase. Both interface slots end here.
    return static_cast<const Atom*>(this)->m_bonds.At(static_cast<int>(i));
}

Atom::Atom() : m_displayProperties(this) {
    // AsAtom relies on this kind for its static_cast, so each constructor has to set it.
    m_treeKind = kAtomObject;
}

Atom::Atom(const Atom& other) : AtomInterfaceBase(), ModelObject(), m_displayProperties(nullptr) {
    // The base is default-constructed and CopyFields does not carry the kind over, so it is set
    // again here.
    m_treeKind = kAtomObject;
    *this = other;
}

Atom& Atom::operator=(const Atom& other) {
    if (this != &other) CopyFields(other);
    return *this;
}

// A member added to the class must be added here as well, or copies silently keep its initial
// value. The index is left out on purpose and stays as it was in the target.
void Atom::CopyFields(const Atom& other) {
    m_symbol = other.m_symbol;
    m_distanceAtom = other.m_distanceAtom;
    m_angleAtom = other.m_angleAtom;
    m_dihedralAtom = other.m_dihedralAtom;
    m_dihedralKind = other.m_dihedralKind;
    m_distance = other.m_distance;
    m_angle = other.m_angle;
    m_dihedral = other.m_dihedral;
    m_ringState = other.m_ringState;
    m_ringSize = other.m_ringSize;
    m_position = other.m_position;
    m_partialCharge = other.m_partialCharge;
    m_formalCharge = other.m_formalCharge;
    m_formalChargeSet = other.m_formalChargeSet;
    m_massNumber = other.m_massNumber;
    m_pseudoAtom = other.m_pseudoAtom;
    m_serialNumber = other.m_serialNumber;
    workMark = other.workMark;
    secondMark = other.secondMark;
    // Copies pointers only: the bonds still have the source atom as their end, not this one. Clone
    // clears the list for that reason.
    m_bonds.AssignFrom(other.m_bonds);
    nameText = other.nameText;
    typeNumber = other.typeNumber;
    elementColor = other.elementColor;
    typePiWeight = other.typePiWeight;
    // Goes through the setter rather than a plain assignment so that the reference count follows
    // the new holder and the old reference is released.
    SetSubstructure(other.m_substructure);
    secondCode = other.secondCode;
    sourceAtom = other.sourceAtom;
    secondLink = other.secondLink;
    buildingMark = other.buildingMark;
    rectificationFlag = other.rectificationFlag;
    rectifyingMark = other.rectifyingMark;
    selectedMark = other.selectedMark;
    spareMark = other.spareMark;
    stereoLeftOpen = other.stereoLeftOpen;
    radical = other.radical;
    hydrogensComplete = other.hydrogensComplete;
    spareInteger = other.spareInteger;
    m_parent = other.m_parent;
    m_displayProperties = other.m_displayProperties;
    m_bondParentsPending = other.m_bondParentsPending;
    for (int i = 0; i < 5; ++i)
        workIntegers[i] = other.workIntegers[i];
    workDoubles[0] = other.workDoubles[0];
    workDoubles[1] = other.workDoubles[1];
    m_viewLink = other.m_viewLink;
    m_fragment = other.m_fragment;
    m_atomType = other.m_atomType;
    extraIntegers[0] = other.extraIntegers[0];
    extraIntegers[1] = other.extraIntegers[1];
}

Atom::~Atom() {
    Atom::Detach();
}

const std::string& Atom::GetPseudoAtomText() const {
    // Static because the method returns a reference, which must outlive the call.
    static const std::string none;
    return m_pseudoAtom ? nameText : none;
}

void Atom::SetSymbol(const std::string& symbol) {
    // Setting the same symbol again keeps the isotope and the pseudo-atom flag. After a real
    // change nameText keeps its text, but GetPseudoAtomText no longer returns it. A reader must
    // therefore set the symbol before the mass number or the pseudo-atom text.
    if (symbol != m_symbol) {
        m_massNumber = 0;
        m_pseudoAtom = false;
    }
    m_symbol = symbol;
    if (const CqvTblElement::Record* record = FindElementRecord(symbol)) {
        // The packed colour has red in the lowest byte: 0x102030 gives r = 0x30, g = 0x20, b =
        // 0x10. A symbol without an element record leaves the present colours alone.
        const std::uint8_t r = record->Color & 0xFF, g = (record->Color >> 8) & 0xFF,
                           b = (record->Color >> 16) & 0xFF;
        m_displayProperties.SetColor(r, g, b);
        m_displayProperties.defaultColor = RGBBytes{r, g, b};
    }
}

void Atom::SetDistanceAtom(VrtAtom* atom) {
    // An atom of another VrtAtom class, like null, clears the reference; the angle and dihedral
    // setters do the same.
    m_distanceAtom = dynamic_cast<Atom*>(atom);
}

void Atom::SetAngleAtom(VrtAtom* atom) {
    m_angleAtom = dynamic_cast<Atom*>(atom);
}

void Atom::SetDihedralAtom(VrtAtom* atom) {
    m_dihedralAtom = dynamic_cast<Atom*>(atom);
}

void Atom::SetFormalCharge(std::int32_t charge) {
    m_formalCharge = charge;
    // The flag tells an explicit charge of 0 from no charge given; GetCharge stops at the explicit
    // one.
    m_formalChargeSet = true;
}

void Atom::ClearFormalCharge() {
    m_formalCharge = 0;
    m_formalChargeSet = false;
}

void Atom::SetSubstructure(ISubstructure* substructure) {
    if (substructure == m_substructure) return;
    // The new reference is taken before the old one is released, so an object kept alive only
    // through the old one cannot vanish in between. Pointers that fail IsSubstructureReference are
    // stored but not counted.
    if (IsSubstructureReference(substructure)) substructure->AddRef();
    ISubstructure* old = m_substructure;
    m_substructure = substructure;
    if (IsSubstructureReference(old)) old->Release();
}

void Atom::Detach() {
    // A clone carries its source's parent pointer without being that group's child, so the copy
    // marker keeps it from asking the group to remove it.
    if (m_parent && !m_copyMarker) m_parent->RemoveChild(this);
    ISubstructure* old = m_substructure;
    // Cleared before the release, so a second Detach, such as the one from the destructor, does
    // not release the reference twice.
    m_substructure = nullptr;
    if (IsSubstructureReference(old)) old->Release();
}

void Atom::RefileBondParents() {
    if (!m_bondParentsPending) return;
    // A copy: re-filing may touch the groups, never this list, but stay safe against it. The copy of an
    // inline list stays on the stack.
    constexpr int kListedInline = 12; // the bond list's inline capacity
    const int count = m_bonds.Size();
    if (count <= kListedInline) {
        Bond* bonds[kListedInline];
        std::copy(m_bonds.begin(), m_bonds.end(), bonds);
        for (int i = 0; i < count; ++i)
            if (bonds[i]) bonds[i]->AssignParent();
    } else {
        const std::vector<Bond*> bonds(m_bonds.begin(), m_bonds.end());
        for (Bond* bond : bonds)
            if (bond) bond->AssignParent();
    }
    // Cleared after the loop, so a mark set on this atom during the re-filing is dropped too.
    m_bondParentsPending = 0;
}

Atom* Atom::Clone() const {
    // Only the copy carries the copy marker; the source stays a member of its model.
    Atom* copy = new Atom(*this);
    copy->ClearBondsAsCopy();
    return copy;
}

void Atom::ClearBondsAsCopy() {
    m_bonds.Clear();
    MarkChanged();
}

void Atom::SetParent(ModelGroup* parent) {
    ModelFragment* oldFragment = m_fragment;
    m_parent = parent;
    // Bonds are not re-filed here; they keep their groups until RefileBondParents runs.
    m_bondParentsPending = 1;

    ModelFragment* newFragment = nullptr;
    // The search starts at the parent itself and stops at the innermost fragment; a null parent
    // leaves the atom without one.
    for (ModelGroup* group = parent; group; group = group->GetParent()) {
        if (ModelFragment* fragment = AsFragment(group)) {
            newFragment = fragment;
            break;
        }
    }
    m_fragment = newFragment;
    // Moving between groups of one fragment keeps its cached first serial number; a move across
    // fragments invalidates it on both sides.
    if (newFragment != oldFragment) {
        if (oldFragment) oldFragment->InvalidateFirstSerialNumber();
        if (newFragment) newFragment->InvalidateFirstSerialNumber();
    }
}

int Atom::Accept(ModelObjectVisitor& visitor) {
    return visitor.VisitAtom(*this);
}

bool Atom::IsHydrogen() const {
    return m_symbol == "H" || m_symbol == "D";
}

// --- bond list ---

Atom* Atom::GetNeighbour(int i) const {
    Bond* bond = m_bonds.At(i);
    return bond ? bond->GetOtherAtom(this) : nullptr;
}

int Atom::CountRealBonds() const {
    int n = 0;
    for (Bond* bond : m_bonds)
        if (bond->IsRealBond()) ++n;
    return n;
}

Bond* Atom::GetFirstRealBond() const {
    for (Bond* bond : m_bonds)
        if (bond->IsRealBond()) return bond;
    return nullptr;
}

int Atom::CountRealNeighbours() const {
    // Counts down from the list size: four bonds, one of them to a lone pair, give 3. The list
    // must hold no null entries here, unlike in GetNeighbour and RefileBondParents.
    int n = m_bonds.Size();
    for (Bond* bond : m_bonds) {
        const Atom* other = bond->GetOtherAtom(this);
        if (!bond->IsRealBond() || !other || !other->IsRealAtom()) --n;
    }
    return n;
}

int Atom::CountHeavyNeighbours() const {
    int n = m_bonds.Size();
    for (Bond* bond : m_bonds) {
        const Atom* other = bond->GetOtherAtom(this);
        if (!bond->IsRealBond() || !other || !other->IsHeavyAtom()) --n;
    }
    return n;
}

int Atom::CountLonePairNeighbours() const {
    int n = 0;
    for (Bond* bond : m_bonds) {
        const Atom* other = bond->GetOtherAtom(this);
        // The kind of bond is not asked, unlike in the real and heavy neighbour counts.
        if (other && other->IsLonePair()) ++n;
    }
    return n;
}

int Atom::CountMultipleBonds() const {
    int n = 0;
    for (Bond* bond : m_bonds)
        if (bond->IsMultipleBond()) ++n;
    return n;
}

namespace {

// A double bond weighs 2 so that a delocalized one can weigh a whole 1: a ring atom with two
// delocalized bonds gets 2, the same as with one double bond.
int PiWeightByType(const Bond* bond) {
    switch (bond->GetBondType()) {
    case kBondDouble:
        return 2;
    case kBondTriple:
        return 4;
    case kBondDelocalized:
        return 1;
    default:
        return 0;
    }
}

} // namespace

int Atom::CountBondMultiplicity(bool byOrder) const {
    int n = 0;
    for (Bond* bond : m_bonds) {
        if (byOrder) {
            const int order = bond->GetOrder();
            if (order == 2)
                n += 2;
            else if (order == 3)
                n += 4;
        } else {
            n += PiWeightByType(bond);
        }
    }
    return n;
}

int Atom::CountPiWeightToUnmarked() const {
    int n = 0;
    for (Bond* bond : m_bonds) {
        const Atom* a1 = bond->GetAtom1();
        const Atom* a2 = bond->GetAtom2();
        // This atom is itself an end of its bonds, so while its own work mark is 0 every bond
        // counts; once it is marked, the neighbours' marks decide.
        if ((a1 && a1->workMark == 0) || (a2 && a2->workMark == 0)) n += PiWeightByType(bond);
    }
    return n;
}

// Compares bond pointers, so an atom with at least one bond also shares a bond with itself.
bool Atom::SharesBondWith(const Atom* other) const {
    if (!other) return false;
    for (Bond* bond : m_bonds)
        for (Bond* theirs : other->m_bonds)
            if (bond == theirs) return true;
    return false;
}

// Takes out the first match only and leaves the bond, its other atom and the pending mark
// untouched.
void Atom::RemoveBondFromList(Bond* bond) {
    for (int i = 0; i < m_bonds.Size(); ++i) {
        if (m_bonds.At(i) == bond) {
            m_bonds.Erase(i);
            return;
        }
    }
}

// --- atom type ---

void Atom::SetAtomType(const AtomTypeEntry* entry) {
    if (entry == m_atomType) return;
    // Handled before the table is consulted, so a type can be cleared even when no table is
    // loaded. An entry the table does not hold leaves the old type in place.
    if (!entry) {
        m_atomType = nullptr;
        return;
    }
    if (gBuildingAtomTypeTable && gBuildingAtomTypeTable->HoldsEntry(entry)) m_atomType = entry;
}

int Atom::GetTypeLigandCount() const {
    return m_atomType ? m_atomType->GetNumLigands() : 0;
}

int Atom::GetTypeGeometry() const {
    return m_atomType ? m_atomType->Geometry : 0;
}

int Atom::GetTypePiBondWeight() const {
    return m_atomType ? m_atomType->GetPiBondWeight() : 0;
}

double Atom::GetTypeIdealBondAngle() const {
    return m_atomType ? m_atomType->GetIdealBondAngle() : 0.0;
}

double Atom::GetTypeCharge() const {
    return m_atomType ? m_atomType->Charge : 0.0;
}

int Atom::GetTypeNumber() const {
    return m_atomType ? m_atomType->TypeNumber : 0;
}

int Atom::GetTypeBoundToOrder() const {
    // The neutral answer is 1 here, not 0 as in the other numeric queries.
    return m_atomType ? m_atomType->BoundToOrder : 1;
}

const AtomTypeEntry* Atom::GetRectificationType() const {
    return m_atomType ? m_atomType->RectificationType : nullptr;
}

bool Atom::HasTypeCommonGeometry() const {
    return m_atomType && m_atomType->IsSimpleGeometry();
}

bool Atom::HasTypePolyhedralGeometry() const {
    return m_atomType && m_atomType->IsPolyhedralGeometry();
}

bool Atom::HasTypePlanarGeometry() const {
    return m_atomType && m_atomType->IsPlanarGeometry();
}

double Atom::GetTypeRadius() const {
    if (m_atomType) return m_atomType->VDW;
    return ElementCovalentRadius(m_symbol) * 1.72430698;
}

bool Atom::HasFreeValenceFor(const AtomTypeEntry* entry) const {
    if (!entry) return false;
    // Geometry 0 sets no limit. Otherwise an entry with 4 ligands accepts an atom with 3 real
    // bonds and refuses one with 4.
    return entry->Geometry == 0 || CountRealBonds() < entry->GetNumLigands();
}

bool Atom::CanBeRectified() const {
    return m_atomType && m_atomType->RectificationType && m_atomType->Geometry != 0 && IsRealAtom();
}

bool Atom::IsRectificationAtom() const {
    Bond* only = nullptr;
    int realBonds = 0;
    for (Bond* bond : m_bonds) {
        if (bond->IsRealBond()) {
            ++realBonds;
            only = bond;
        }
    }
    if (realBonds != 1) return false;
    if (rectifyingMark) return true;
    // Without this test an untyped atom would match a neighbour whose type has no rectification
    // type, since both pointers would be null.
    if (!m_atomType) return false;
    const Atom* neighbour = only->GetOtherAtom(this);
    return neighbour && neighbour->m_atomType && neighbour->m_atomType->RectificationType == m_atomType;
}

// --- charges and names ---

int Atom::GetCharge() const {
    if (m_formalChargeSet) return m_formalCharge;
    const double p = m_partialCharge;
    // The default partial charge 0.0 is integral, so an atom with no charge set gives 0, while
    // -0.4 goes on to the valence guess. The range test keeps the cast defined for huge or
    // infinite values.
    if (std::trunc(p) == p && p >= std::numeric_limits<int>::min() && p <= std::numeric_limits<int>::max())
        return static_cast<int>(p);
    return ChargeFromValence();
}

int Atom::ChargeFromValence() const {
    if (!IsRealAtom()) return 0;
    // Summed in half bonds so that a delocalized bond counts 1.5: two of them and a single bond
    // give 3 + 3 + 2 = 8, valence 4. The final halving drops an odd half, so one delocalized and
    // one single bond (5) give 2.
    long long s = 0;
    for (Bond* bond : m_bonds) {
        const int order = bond->GetOrder();
        if (order >= 1)
            s += 2LL * order;
        else if (bond->IsDelocalized())
            s += 3;
    }
    return GuessFormalCharge(m_symbol, static_cast<int>(s / 2));
}

std::string Atom::GetNameWithSerial() const {
    return m_symbol + "(" + std::to_string(m_serialNumber) + ")";
}
