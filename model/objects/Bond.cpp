/*
 * Keeps a bond's two atoms, its type code and its stored order in step, and files the bond under a
 * group of the model tree. The order setters rewrite the type code along with the stored order,
 * and GetOrder falls back on the type when the stored order is -1. AssignParent picks the group
 * from where the atoms sit; changing the atoms or the order later does not run it again. The free
 * functions at the end count delocalized bonds around an atom and give bonds a sort order that
 * ignores which atom comes first.
 */
#include "model/objects/Bond.h"

#include <cstdint>
#include <set>
#include <utility>

#include "model/objects/ModelFragment.h"
#include "model/objects/ModelGroup.h"

VERANTH_DEFINE_POOLED_ALLOCATOR(Bond)

namespace {

bool IsLonePairEnd(const Atom* atom) {
    return atom && atom->IsLonePair();
}

bool IsDummyEnd(const Atom* atom) {
    return atom && atom->IsDummy();
}

bool IsNonRealEnd(const Atom* atom) {
    return atom && !atom->IsRealAtom();
}

} // namespace

// Files the bond at once, while type and order still have their initial values, so AssignParent
// judges a bond between two fragments by those.
Bond::Bond(Atom* atom1, Atom* atom2) : m_atom1(atom1), m_atom2(atom2), m_displayProperties(this) {
    AssignParent();
}

Bond::Bond(Atom* atom1, Atom* atom2, Unfiled) : m_atom1(atom1), m_atom2(atom2), m_displayProperties(this) {}

// The bases start from their defaults, and the assignment then carries over the bond's own state.
// That includes the parent pointer, but the copy is not added to the parent's children here.
Bond::Bond(const Bond& other)
    : VrtBond(), ModelObject(), m_atom1(nullptr), m_atom2(nullptr), m_displayProperties(nullptr) {
    *this = other;
}

Bond& Bond::operator=(const Bond& other) {
    if (this == &other) return *this;
    m_atom1 = other.m_atom1;
    m_atom2 = other.m_atom2;
    m_typeCode = other.m_typeCode;
    m_storedOrder = other.m_storedOrder;
    m_displayProperties = other.m_displayProperties;
    m_parent = other.m_parent;
    counters[0] = other.counters[0];
    counters[1] = other.counters[1];
    ringFlag = other.ringFlag;
    selectedMark = other.selectedMark;
    secondFlag = other.secondFlag;
    stereoLeftOpen = other.stereoLeftOpen;
    m_dative = other.m_dative;
    return *this;
}

Bond::~Bond() {
    Bond::Detach();
}

void Bond::SetAtom1(VrtAtom* atom) {
    // Becomes null when the given object is not an Atom.
    m_atom1 = dynamic_cast<Atom*>(atom);
}

void Bond::SetAtom2(VrtAtom* atom) {
    m_atom2 = dynamic_cast<Atom*>(atom);
}

// The argument must be one of the two ends: anything other than the first atom, even an unrelated
// one, yields the first atom.
Atom* Bond::GetOtherAtom(const VrtAtom* atom) const {
    return atom == static_cast<const VrtAtom*>(m_atom1) ? m_atom2 : m_atom1;
}

void Bond::SetOrder(int order) {
    // Read before the order changes, because SetDelocalized would otherwise rebuild the type from
    // the new order. A delocalized bond given order 2 thus stores 2 and stays delocalized.
    const bool delocalized = IsDelocalized();
    m_storedOrder = order;
    if (order != 0) m_dative = 0;
    SetDelocalized(delocalized);
}

int Bond::GetOrder() const {
    // A stored -1 means that the type decides; a delocalized bond without a stored order therefore
    // answers -1.
    if (m_storedOrder != -1) return m_storedOrder;
    switch (m_typeCode) {
    case kBondSingle:
        return 1;
    case kBondDouble:
        return 2;
    case kBondTriple:
        return 3;
    default:
        return -1;
    }
}

// Switching delocalization off rebuilds the type from the stored order, which itself is left
// alone. A stored -1 becomes a single bond, and GetOrder then answers 1.
void Bond::SetDelocalized(bool delocalized) {
    if (delocalized) {
        m_typeCode = kBondDelocalized;
        return;
    }
    switch (m_storedOrder) {
    case 0:
        m_typeCode = (IsLonePairEnd(m_atom1) || IsLonePairEnd(m_atom2)) ? kBondNotReal : kBondZeroOrder;
        break;
    case 2:
        m_typeCode = kBondDouble;
        break;
    case 3:
        m_typeCode = kBondTriple;
        break;
    default:
        m_typeCode = kBondSingle;
        break;
    }
}

bool Bond::IsDelocalized() const {
    return m_typeCode == 4 || m_typeCode == 5 || m_typeCode == 6 || m_typeCode == kBondDelocalized;
}

void Bond::Detach() {
    if (m_parent && !m_copyMarker) m_parent->RemoveChild(this);
}

namespace {

// The lowest group that holds both groups, when both lead up to `fragment` (else null): the walks up from
// the two are made equally long below the fragment and then go up side by side until they meet.
ModelGroup* LowestCommonGroup(ModelGroup* first, ModelGroup* second, ModelGroup* fragment) {
    auto depth = [fragment](const ModelGroup* g) -> std::int64_t {
        std::int64_t steps = 0;
        for (; g; g = g->GetParent(), ++steps)
            if (g == fragment) return steps;
        return -1;
    };
    std::int64_t d1 = depth(first), d2 = depth(second);
    if (d1 < 0 || d2 < 0) return nullptr;
    for (; d1 > d2; --d1)
        first = first->GetParent();
    for (; d2 > d1; --d2)
        second = second->GetParent();
    // Both are now equally many steps below the fragment, so they meet there at the latest and
    // neither becomes null on the way.
    while (first != second) {
        first = first->GetParent();
        second = second->GetParent();
    }
    return first;
}

} // namespace

void Bond::AssignParent() {
    // Without both atoms, or with an atom outside any fragment, the current parent stays.
    if (!m_atom1 || !m_atom2) return;
    ModelFragment* f1 = m_atom1->GetFragment();
    ModelFragment* f2 = m_atom2->GetFragment();
    if (!f1 || !f2) return;

    ModelGroup* target = nullptr;
    if (f1 == f2 && m_atom1->GetParent() == m_atom2->GetParent()) {
        target = m_atom1->GetParent(); // the usual case: the lowest group holding both is their parent
    } else if (f1 == f2) {
        target = LowestCommonGroup(m_atom1->GetParent(), m_atom2->GetParent(), f1);
        if (!target) {
            // Groups that do not both lead up to the fragment: the first of the second atom's groups that
            // also holds the first.
            std::set<const ModelGroup*> ancestors;
            for (ModelGroup* g = m_atom1->GetParent(); g; g = g->GetParent()) {
                ancestors.insert(g);
                if (g == static_cast<ModelGroup*>(f1)) break;
            }
            for (ModelGroup* g = m_atom2->GetParent(); g; g = g->GetParent()) {
                if (ancestors.count(g)) {
                    target = g;
                    break;
                }
            }
        }
    } else {
        // Between fragments only zero-order bonds and bonds to lone pairs or dummies are re-filed.
        if (m_storedOrder != 0 && m_typeCode != kBondNotReal) return;
        // The first atom's fragment takes the bond, so the order of the two atoms matters here.
        target = f1;
    }
    if (!target || target == m_parent) return;
    // A bond that already has a parent is moved through it rather than simply added to the target,
    // which would leave the old parent out of the change.
    if (m_parent)
        m_parent->MoveChild(this, target);
    else
        target->AddChild(this);
}

// The clone keeps the source's type, order and parent pointer; only the atoms are replaced, and no
// group is chosen for the new ones. The caller receives the new object as a raw pointer.
Bond* Bond::CloneWithAtoms(Atom* atom1, Atom* atom2) const {
    Bond* copy = new Bond(*this);
    copy->SetAtoms(atom1, atom2);
    return copy;
}

void Bond::SetAtoms(Atom* atom1, Atom* atom2) {
    m_atom1 = atom1;
    m_atom2 = atom2;
}

int Bond::Accept(ModelObjectVisitor& visitor) {
    return visitor.VisitBond(*this);
}

// Kinds 4 and 5 both give a delocalized type; the last argument only selects the stored order, so
// GetOrder answers 2 with it and -1 without. A lone pair at either end overrides the requested
// kind and gives order 0.
void Bond::SetOrderAndType(int orderKind, bool noOrder, bool delocalized) {
    m_dative = 0;
    if (!noOrder && !IsLonePairEnd(m_atom1) && !IsLonePairEnd(m_atom2)) {
        if (orderKind == 4 || orderKind == 5) {
            m_typeCode = kBondDelocalized;
            m_storedOrder = delocalized ? 2 : -1;
        } else {
            m_storedOrder = orderKind;
            m_typeCode = orderKind == 2 ? kBondDouble : orderKind == 3 ? kBondTriple : kBondSingle;
        }
    } else {
        m_storedOrder = 0;
        m_typeCode = kBondNotReal;
    }
}

// Kind 0 tests the stored order, the others the type: a delocalized bond with stored order 2
// matches kind 5, not kind 2. Kind 4 matches nothing.
bool Bond::MatchesOrderKind(int kind) const {
    switch (kind) {
    case 0:
        return m_storedOrder == 0;
    case 1:
        return m_typeCode == kBondSingle;
    case 2:
        return m_typeCode == kBondDouble;
    case 3:
        return m_typeCode == kBondTriple;
    case 5:
        return m_typeCode == kBondDelocalized;
    default:
        return false;
    }
}

// True when neither atom has the other as its distance atom.
bool Bond::IsNonZMatrixBond() const {
    const bool oneToTwo = m_atom1 && m_atom1->GetDistanceAtom() == m_atom2;
    const bool twoToOne = m_atom2 && m_atom2->GetDistanceAtom() == m_atom1;
    return !oneToTwo && !twoToOne;
}

bool Bond::HasLonePairAtom() const {
    return IsLonePairEnd(m_atom1) || IsLonePairEnd(m_atom2);
}

bool Bond::HasDummyAtom() const {
    return IsDummyEnd(m_atom1) || IsDummyEnd(m_atom2);
}

bool Bond::HasNonRealAtom() const {
    return IsNonRealEnd(m_atom1) || IsNonRealEnd(m_atom2);
}

bool Bond::IsRealOrNonRealEnd() const {
    return IsRealBond() || HasNonRealAtom();
}

// A dummy at either end rules the bond out, even when the other end is a lone pair.
bool Bond::IsShownBond() const {
    return !HasDummyAtom() && (IsRealBond() || HasLonePairAtom());
}

bool Bond::IsRealOrLonePairBond() const {
    return IsRealBond() || HasLonePairAtom();
}

bool IsNonNullRealBond(const Bond* bond) {
    return bond && bond->IsRealBond();
}

int CountDelocalizedBonds(const Atom* atom) {
    if (!atom) return 0;
    int n = 0;
    for (Bond* bond : atom->GetBondList())
        if (bond->GetBondType() == kBondDelocalized) ++n;
    return n;
}

// Looks at the stored orders of the delocalized bonds only. Orders 1 and 2 answer true; 1 and 1,
// or 2 and 2, answer false. Two bonds without a stored order (-1) answer true, and an atom with no
// delocalized bond answers false.
bool HasIrregularDelocalization(const Atom* atom) {
    if (!atom) return false;
    bool allOrderOne = true;
    int orderTwo = 0;
    for (Bond* bond : atom->GetBondList()) {
        if (bond->GetBondType() != kBondDelocalized) continue;
        if (bond->GetStoredOrder() != 1) allOrderOne = false;
        if (bond->GetStoredOrder() == 2) ++orderTwo;
    }
    return !allOrderOne && orderTwo < 2;
}

// Compares the lower-ranked ends first, then the higher ones: ends 5 and 2 against 2 and 7 become
// (2, 5) and (2, 7), giving -1. A missing atom ranks as -1, and without a rank function the atom
// index is used.
int CompareBondsForSort(const Bond* a, const Bond* b, AtomRankFunction rank) {
    auto rankOf = [rank](const Atom* atom) -> long long {
        if (!atom) return -1;
        return rank ? rank(atom) : atom->GetIndex();
    };
    auto ends = [&](const Bond* bond) {
        long long r1 = rankOf(bond->GetAtom1()), r2 = rankOf(bond->GetAtom2());
        return r1 <= r2 ? std::pair(r1, r2) : std::pair(r2, r1);
    };
    const auto ea = ends(a), eb = ends(b);
    if (ea.first != eb.first) return ea.first < eb.first ? -1 : 1;
    if (ea.second != eb.second) return ea.second < eb.second ? -1 : 1;
    return 0;
}

// Both bonds must have both atoms. With serials 9 and 4 against 4 and 6 sharing the atom numbered
// 4, the other ends decide, and the second bond comes first since 6 is below 9.
bool BondLessByAtomSerials(const Bond* a, const Bond* b) {
    auto ends = [](const Bond* bond) {
        Atom* a1 = bond->GetAtom1();
        Atom* a2 = bond->GetAtom2();
        return a2->GetSerialNumber() < a1->GetSerialNumber() ? std::pair(a2, a1) : std::pair(a1, a2);
    };
    const auto ea = ends(a), eb = ends(b);
    if (ea.first == eb.first) return ea.second->GetSerialNumber() < eb.second->GetSerialNumber();
    return ea.first->GetSerialNumber() < eb.first->GetSerialNumber();
}
