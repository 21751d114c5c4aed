/*
 * Decides whether an atom of a molecule sits in a small drawn environment, and builds the atoms
 * and bonds such an environment consists of. MatchEnvironment tests the root's bond count, ring
 * size and charge, MatchPatternAtom starts a step budget, and MatchStep then walks pattern and
 * molecule side by side, bond by bond. The mapping ties the two together: it is addressed by
 * pattern atom index, so an atom's index must equal its position in the environment, as AddAtom
 * arranges. Bonds must be listed in both of their atoms, as AddBond does, for the walk to find
 * them.
 */
#include "forcefield/typing/VrtLCEPattern.h"

#include <algorithm>

#include "hvutil/Elements.h"
#include "hvutil/PeriodicTable.h"

namespace {

// The element number of a symbol, isotope symbols ("D") included; 0 for a symbol the table does not know.
int ElementNumberOf(const std::string& symbol) {
    // Without a table the answer is 0, which IsHalogen rejects, so an "X" then admits no element.
    if (!hv::gPeriodicTable) return 0;
    hv::gPeriodicTable->EnsureLoaded();
    return hv::gPeriodicTable->GetAtomicNumber(symbol);
}

// The end of a pattern bond other than `from`, told apart by index as the pattern's atoms are.
const VrtLCEAtom* FarPatternAtom(const VrtLCEBond& bond, const VrtLCEAtom& from) {
    // Atom 2 is also the answer when atom 1 is null, and it may itself be null; MatchStep tests
    // for that.
    const VrtLCEAtom* a1 = bond.GetLCEAtom1();
    return a1 && a1->GetIndex() != from.GetIndex() ? a1 : bond.GetLCEAtom2();
}

const VrtAtom* FarModelAtom(const VrtBond& bond, const VrtAtom& from) {
    const VrtAtom* a1 = bond.GetAtom1();
    return a1 && a1->GetIndex() != from.GetIndex() ? a1 : bond.GetAtom2();
}

// The sign is tested first because a negative index would turn into a huge unsigned value in the
// cast.
bool InMapping(const std::vector<int>& mapping, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < mapping.size();
}

} // namespace

// The copied bonds still name the source atom as their end. Since the index is copied too, the
// far-end lookups above, which compare indexes, work from the copy as well.
VrtAtomImpl& VrtAtomImpl::CopyValues(const VrtAtomImpl& other) {
    symbol_ = other.symbol_;
    bonds_ = other.bonds_;
    distanceAtom_ = other.distanceAtom_;
    angleAtom_ = other.angleAtom_;
    dihedralAtom_ = other.dihedralAtom_;
    dihedralKind_ = other.dihedralKind_;
    zMatrixAngle_ = other.zMatrixAngle_;
    zMatrixDihedral_ = other.zMatrixDihedral_;
    index_ = other.index_;
    position_ = other.position_;
    ringState_ = other.ringState_;
    ringSize_ = other.ringSize_;
    formalCharge_ = other.formalCharge_;
    partialCharge_ = other.partialCharge_;
    serialNumber_ = other.serialNumber_;
    return *this;
}

// The bond is only unlisted, not deleted, and the remaining bonds keep their order.
void VrtAtomImpl::RemoveBond(VrtBond* bond) {
    auto it = std::find(bonds_.begin(), bonds_.end(), bond);
    if (it != bonds_.end()) bonds_.erase(it);
}

// A symbol added twice stands twice in the list, and so counts twice towards the limit in
// HasElementList, but once in the set.
void VrtLCEAtom::AddListElement(const std::string& symbol) {
    elementList_.push_back(symbol);
    elementSet_.insert(symbol);
}

VrtLCEAtom& VrtLCEAtom::CopyValues(const VrtLCEAtom& other) {
    VrtAtomImpl::CopyValues(other);
    elementList_ = other.elementList_;
    elementSet_ = other.elementSet_;
    return *this;
}

// The index must lie in 0 to GetNumBonds() - 1, as GetBond does not check it.
VrtLCEBond* VrtLCEAtom::GetLCEBond(int i) const {
    return dynamic_cast<VrtLCEBond*>(GetBond(static_cast<std::size_t>(i)));
}

// A list takes precedence over the atom's own symbol. Without one, "Q" admits "N" but not "C", and
// a plain "N" admits just "N".
bool VrtLCEAtom::MatchesSymbol(const std::string& symbol) const {
    if (!elementList_.empty()) return elementSet_.count(symbol) != 0;
    const std::string& own = GetSymbol();
    if (own == "R") return true;
    if (own == "A") return symbol != "H";
    if (own == "Q") return symbol != "C" && symbol != "H";
    if (own == "M") return IsMetalElement(ElementNumberOf(symbol));
    if (own == "X") return IsHalogen(ElementNumberOf(symbol));
    return own == symbol;
}

bool VrtLCEAtom::IsGeneric() const {
    const std::string& s = GetSymbol();
    return s == "R" || s == "A" || s == "Q" || s == "M" || s == "X" || !elementList_.empty();
}

// An atom with ten listed symbols is still generic, so MatchStep admits it by its set but without
// comparing charges.
bool VrtLCEAtom::HasElementList() const {
    return !elementList_.empty() && elementList_.size() <= 9;
}

VrtBondImpl& VrtBondImpl::CopyValues(const VrtBondImpl& other) {
    atom1_ = other.atom1_;
    atom2_ = other.atom2_;
    order_ = other.order_;
    delocalized_ = other.delocalized_;
    return *this;
}

VrtLCEBond& VrtLCEBond::CopyValues(const VrtLCEBond& other) {
    VrtBondImpl::CopyValues(other);
    orderSet_ = other.orderSet_;
    return *this;
}

VrtLCEAtom* VrtLCEBond::GetLCEAtom1() const {
    return dynamic_cast<VrtLCEAtom*>(GetAtom1());
}
VrtLCEAtom* VrtLCEBond::GetLCEAtom2() const {
    return dynamic_cast<VrtLCEAtom*>(GetAtom2());
}

// The bond's own order counts even when the set leaves it out: order 1 with a set of 2 accepts
// both 1 and 2.
bool VrtLCEBond::AcceptsOrder(int order) const {
    return order == GetOrder() || orderSet_.IsMember(order) || orderSet_.IsMember(kAnyBond);
}

bool VrtLCEBond::AcceptsDelocalized() const {
    return IsDelocalized() || orderSet_.IsMember(kDelocalizedCode) || orderSet_.IsMember(kAnyBond);
}

VrtFFAtomTypeLCE::~VrtFFAtomTypeLCE() {
    for (VrtLCEAtom* a : atoms_)
        delete a;
    for (VrtLCEBond* b : bonds_)
        delete b;
}

VrtLCEAtom* VrtFFAtomTypeLCE::AddAtom() {
    auto* atom = new VrtLCEAtom;
    // The size before the append is the new atom's position, which MatchStep uses to address the
    // mapping.
    atom->SetIndex(static_cast<std::int32_t>(atoms_.size()));
    atoms_.push_back(atom);
    return atom;
}

// Both atoms must be non-null. The environment owns the bond, while the atoms merely list it.
VrtLCEBond* VrtFFAtomTypeLCE::AddBond(VrtLCEAtom* atom1, VrtLCEAtom* atom2) {
    auto* bond = new VrtLCEBond;
    bonds_.push_back(bond);
    bond->SetAtom1(atom1);
    bond->SetAtom2(atom2);
    atom1->AddBond(bond);
    atom2->AddBond(bond);
    return bond;
}

bool IsHalogen(int elementNumber) {
    return elementNumber == 9 || elementNumber == 17 || elementNumber == 35 || elementNumber == 53 ||
           elementNumber == 85;
}

// An atom with three bonds of which two are delocalised is mixed and gives false; with none or all
// three it gives true.
bool HasUniformDelocalization(const VrtAtom& atom) {
    const int n = atom.GetNumBonds();
    int delocalized = 0;
    for (int i = 0; i < n; ++i)
        if (atom.GetBond(static_cast<std::size_t>(i))->IsDelocalized()) ++delocalized;
    return delocalized == 0 || delocalized == n;
}

// A delocalised molecule bond that the pattern does not accept as such can still match by its
// stored order.
bool PatternBondMatches(const VrtLCEBond& w, const VrtBond& t) {
    if (t.IsDelocalized() && w.AcceptsDelocalized()) return true;
    return w.AcceptsOrder(t.GetOrder());
}

// MatchStep gives a molecule bond to the first free pattern bond that fits, so an "R" tried early
// could take the neighbour a specific atom needs. With three bonds of which bond 0 leads to an
// "R", the order is 1, 2, 0.
std::vector<int> OrderPatternBonds(const VrtLCEAtom& s, int n) {
    std::vector<int> order, toR;
    for (int k = 0; k < n; ++k) {
        const VrtLCEBond* bond = s.GetLCEBond(k);
        const VrtLCEAtom* far = bond ? FarPatternAtom(*bond, s) : nullptr;
        (far && far->GetSymbol() == "R" ? toR : order).push_back(k);
    }
    order.insert(order.end(), toR.begin(), toR.end());
    return order;
}

bool MatchEnvironment(const VrtFFAtomTypeLCE& lce, const VrtLCEAtom& root, const VrtFFModel& model,
                      const VrtAtom& atom, std::vector<int> mapping) {
    // A root drawn without bonds puts no demand on the count; otherwise the counts must be equal,
    // even for a wildcard root.
    if (root.GetNumBonds() > 0 && root.GetNumBonds() != atom.GetNumBonds()) return false;
    if (root.GetRingSize() > 0) {
        // The ring size is left out of the test only for an atom of ring state 2 whose bonds are
        // partly delocalised.
        const bool sizeMatters = atom.GetRingState() != 2 || HasUniformDelocalization(atom);
        if (sizeMatters && root.GetRingSize() != atom.GetRingSize()) return false;
    }
    // The charge is compared here for wildcard roots too, which MatchStep would admit without
    // looking at it.
    if (root.GetFormalCharge() != atom.GetFormalCharge()) return false;
    return MatchPatternAtom(lce, model, root, atom, std::move(mapping), nullptr, nullptr);
}

namespace {

// Matches s to p and then, through their other bonds, what lies beyond them. The budget is one
// counter shared by the whole recursion, whereas each deeper call gets its own copy of the
// mapping.
bool MatchStep(const VrtFFAtomTypeLCE& lce, const VrtFFModel& model, const VrtLCEAtom& s, const VrtAtom& p,
               std::vector<int>& mapping, const VrtLCEBond* fromPattern, const VrtBond* fromModel,
               long& budget) {
    // A wildcard chain over a branched molecule can try exponentially many paths; a match that needs more
    // steps than this is no match.
    if (--budget < 0) return false;
    if (!InMapping(mapping, s.GetIndex())) return false;
    const bool sameCharge = s.GetFormalCharge() == p.GetFormalCharge();
    const bool generic = s.IsGeneric();
    const bool admits = s.MatchesSymbol(p.GetSymbol());
    // A plain symbol or a short list needs the same formal charge; a wildcard symbol without a
    // short list admits the element whatever its charge.
    const bool atomsAgree = (s.GetSymbol() == p.GetSymbol() && sameCharge) ||
                            (s.HasElementList() && admits && sameCharge) ||
                            (generic && !s.HasElementList() && admits);
    if (!atomsAgree) return false;

    const int sBonds = s.GetNumBonds(), pBonds = p.GetNumBonds();
    // Terminal atoms reached through a bond, and terminal wildcards standing for whole substituents.
    if (sBonds == 1 && pBonds == 1 && fromPattern && fromModel) return true;
    // An "R" with one bond thus matches a carbon with four, and nothing beyond that carbon is
    // examined.
    if (generic && admits && sBonds == 1 && pBonds > 1) return true;
    if (generic && admits && sBonds > 1 && pBonds == 1) return false;
    // A plain atom drawn without bonds matches on element and charge alone.
    if (sBonds == 0 && !generic && s.GetSymbol() == p.GetSymbol() && sameCharge) return true;

    // Plain atoms need equal bond counts. Wildcards need at least two bonds on each side, but the
    // counts may differ.
    if (!((!generic && sBonds == pBonds) || (generic && sBonds > 1 && pBonds > 1))) return false;

    // For each pattern bond the number of the molecule bond it was paired with, or -1 while it is
    // free, so that no pattern bond is used twice.
    std::vector<int> partner(static_cast<std::size_t>(sBonds), -1);
    const std::vector<int> order = OrderPatternBonds(s, sBonds);
    int pairs = 0;
    for (int ti = 0; ti < pBonds; ++ti) {
        const VrtBond* t = p.GetBond(static_cast<std::size_t>(ti));
        // The bond the walk came through is already matched and must not be paired again.
        if (!t || t == fromModel) continue;
        for (int k : order) {
            if (partner[static_cast<std::size_t>(k)] != -1) continue;
            const VrtLCEBond* w = s.GetLCEBond(k);
            if (!w || w == fromPattern || !PatternBondMatches(*w, *t)) continue;
            const VrtLCEAtom* h = FarPatternAtom(*w, s);
            const VrtAtom* m = FarModelAtom(*t, p);
            if (!h || !m || !InMapping(mapping, h->GetIndex())) continue;
            const int mapped = mapping[static_cast<std::size_t>(h->GetIndex())];
            bool paired = false;
            if (mapped == -1) {
                // Entered before the copy is made, so that the deeper call can recognise a ring
                // that closes on this atom.
                mapping[static_cast<std::size_t>(s.GetIndex())] = p.GetIndex();
                // What the deeper call enters stays in the copy, so a failed attempt leaves no
                // traces for the next one.
                std::vector<int> copy = mapping;
                paired = MatchStep(lce, model, *h, *m, copy, w, t, budget);
            } else if (mapped == m->GetIndex()) {
                // A ring closing onto an atom matched on the way here.
                mapping[static_cast<std::size_t>(s.GetIndex())] = p.GetIndex();
                paired = true;
            }
            if (paired) {
                partner[static_cast<std::size_t>(k)] = ti;
                ++pairs;
                break;
            }
        }
    }
    // Below the root one pattern bond is the way in and is not counted: an atom with four bonds
    // needs three pairs there and four at the root. A wildcard may leave molecule bonds unpaired.
    return pairs == (fromPattern ? sBonds - 1 : sBonds);
}

} // namespace

bool MatchPatternAtom(const VrtFFAtomTypeLCE& lce, const VrtFFModel& model, const VrtLCEAtom& s,
                      const VrtAtom& p, std::vector<int> mapping, const VrtLCEBond* fromPattern,
                      const VrtBond* fromModel) {
    // Each call from outside starts with a full budget, and the mapping is taken by value, so the
    // caller learns just the verdict.
    long budget = kMatchStepBudget;
    return MatchStep(lce, model, s, p, mapping, fromPattern, fromModel, budget);
}
