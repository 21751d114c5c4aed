// The reaction's data model: construction, copying, exchange, clearing and invalidation; the scheme read
// from the role bits (separators, ranges, sides) and the component atom indexes and molecules.
#include "chemcore/objects/mkReaction.h"

#include <utility>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkGlobals.h"
#include "chemcore/perception/mkRingInfo.h"
#include "chemcore/rgroup/mkRGroup.h"

// Keeps a molecule together with the data that splits it into components: atom sets, role bytes,
// names and the atom map. The role bytes drive the scheme: GetSeparator reads them,
// BuildComponentRanges cuts the row of components at each arrow, and the range methods serve from
// that list, which is built on first use. Component molecules are likewise built on request and
// kept. Edits have to drop what was derived: InvalidatePerception clears component molecules,
// ranges and records, and SetRole clears the ranges.
mkReaction::mkReaction() {
    Init();
}

mkReaction::mkReaction(const mkReaction& other) : mkMolecule() {
    Init();
    CopyFrom(other);
}

// The base calls are qualified so that only the molecule part is copied or exchanged; this class's
// own Assign and Swap would set up components themselves, while here the caller supplies them. The
// roles need an entry for each component, because Role indexes them unchecked.
mkReaction::mkReaction(mkMolecule& molecule, const mkSetArray& components,
                       const std::vector<std::uint8_t>& roles, bool takeOver)
    : mkMolecule() {
    if (!takeOver) mkMolecule::Assign(molecule);
    Init();
    m_amap.Resize(molecule.GetNA(), molecule.GetNA(), true);
    if (takeOver) {
        // Suspended for the exchange only; the former setting returns when this block is left.
        ValueRestorer<bool> suspend(mkGetGlobals().m_validationSuspended, true);
        mkMolecule::Swap(molecule);
    }
    m_frags.Assign(components);
    m_involvedAs = roles;
    m_compNames.assign(components.Count(), std::string());
    m_amap.Resize(GetNA(), GetNA(), true);
    for (int k = 0; k < NComponents(); ++k)
        IndexComponentAtoms(k);
}

mkReaction::~mkReaction() {
    ClearComponents();
}

void mkReaction::Init() {
    m_rxnCenterFlags = 0;
    m_rxnCenterVersion = 0;
    m_pendingArrow = false;
    m_centerIsSuitableForScreening = true;
    ClearStepRecords();
    ResetMapAndCenter();
}

void mkReaction::ClearComponents() {
    m_compMols.clear();
    m_frags.Resize(0, -1, true);
    m_involvedAs.clear();
    m_compNames.clear();
    m_amap.ClearAll();
    m_compAtomIndex.clear();
    m_atomCompIndex.clear();
}

// Component molecules are not copied; the copy builds its own when GetComponent asks. Step and
// centre records come along with their current indexes, so a perceived centre stays perceived in
// the copy.
mkReaction& mkReaction::CopyFrom(const mkReaction& other) {
    // Without this test ClearComponents would wipe the very data that is to be copied.
    if (this == &other) return *this;
    ClearComponents();
    mkMolecule::Assign(other);
    m_involvedAs = other.m_involvedAs;
    m_frags.Assign(other.m_frags);
    m_amap.Assign(other.m_amap);
    m_compNames = other.m_compNames;
    m_rxnCenterFlags = other.m_rxnCenterFlags;
    m_rxnCenterVersion = other.m_rxnCenterVersion;
    m_centerIsSuitableForScreening = other.m_centerIsSuitableForScreening;
    m_stepRecsSteps = other.m_stepRecsSteps;
    m_stepRecs = other.m_stepRecs;
    m_curStepRec = other.m_curStepRec;
    m_centerRecsSteps = other.m_centerRecsSteps;
    m_centerRecs = other.m_centerRecs;
    m_curCenterRec = other.m_curCenterRec;
    m_compAtomIndex = other.m_compAtomIndex;
    m_atomCompIndex = other.m_atomCompIndex;
    return *this;
}

void mkReaction::Assign(const mkMolecule& source) {
    if (source.IsReaction()) {
        CopyFrom(static_cast<const mkReaction&>(source));
        return;
    }
    Clear();
    // A copy does not change the source.
    AppendMolecule(const_cast<mkMolecule&>(source), 0);
}

// The caller owns the result. Adjacency is duplicated only when the option asks for it and it
// exists here, and the duplicate is bound to the copy, not to this reaction.
mkMolecule* mkReaction::Clone(int options) const {
    auto* copy = new mkReaction(*this);
    if ((options & kmkCloneWithAdj) && m_adj) {
        copy->m_adj = new mkAdj(*m_adj, copy);
        if (m_adj->HasRingInfo()) copy->m_adj->SetRingInfo(*m_adj->GetRingInfo());
    }
    return copy;
}

// References handed out by GetComponent end here. The emptied range list makes the next NumRanges
// call rebuild it.
void mkReaction::InvalidatePerception() {
    m_compMols.clear();
    ClearStepRecords();
    m_compRanges.clear();
    mkMolecule::InvalidatePerception();
}

// Covers this class's members only. The molecule parts must be exchanged too, since the sets, the
// map and the indexes hold atom numbers of the molecule they belong to.
void mkReaction::SwapReactionMembers(mkReaction& other) {
    std::swap(m_involvedAs, other.m_involvedAs);
    m_frags.Swap(other.m_frags);
    m_amap.Swap(other.m_amap);
    std::swap(m_compNames, other.m_compNames);
    std::swap(m_compMols, other.m_compMols);
    std::swap(m_rxnCenterFlags, other.m_rxnCenterFlags);
    std::swap(m_rxnCenterVersion, other.m_rxnCenterVersion);
    std::swap(m_centerIsSuitableForScreening, other.m_centerIsSuitableForScreening);
    std::swap(m_stepRecsSteps, other.m_stepRecsSteps);
    std::swap(m_stepRecs, other.m_stepRecs);
    std::swap(m_curStepRec, other.m_curStepRec);
    std::swap(m_centerRecsSteps, other.m_centerRecsSteps);
    std::swap(m_centerRecs, other.m_centerRecs);
    std::swap(m_curCenterRec, other.m_curCenterRec);
    std::swap(m_compRanges, other.m_compRanges);
    std::swap(m_compAtomIndex, other.m_compAtomIndex);
    std::swap(m_atomCompIndex, other.m_atomCompIndex);
}

void mkReaction::Swap(mkMolecule& other) {
    if (this == &other) return;
    mkMolecule::Swap(other);
    if (other.IsReaction()) {
        SwapReactionMembers(static_cast<mkReaction&>(other));
        return;
    }
    // The plain molecule's atoms arrived: they become one reactant component; the other side gets this
    // reaction's drawing as a plain molecule.
    mkMolecule incoming;
    // This object now holds the plain molecule's atoms but still its old components and map.
    // Parking the atoms in a local molecule lets Clear drop the old data without losing them.
    mkMolecule::Swap(incoming);
    Clear();
    if (incoming.GetNA() > 0) AppendMolecule(incoming, kmkFragmentMove);
    // Set after the append, so the incoming flags replace whatever it left, with the perception
    // bits masked out.
    MolFlags = incoming.MolFlags & ~kmkMolPerceptionMask;
}

std::unique_ptr<mkMolecule> mkReaction::Extract() {
    auto result = std::make_unique<mkReaction>();
    result->Swap(*this);
    return result;
}

void mkReaction::Clear() {
    ClearComponents();
    mkMolecule::Clear();
    ResetMapAndCenter();
    ClearBondCenterMarks();
}

// Empty step records make PerceiveReactionCenter go through EnsureAtomMap, and empty centre
// records mean that the centre is not perceived. Both go together because centre record i is
// worked out from step record i. While the indexes are -1, the current-record accessors must not
// be called.
void mkReaction::ClearStepRecords() {
    m_stepRecs.clear();
    m_stepRecsSteps = 0;
    m_curStepRec = -1;
    m_centerRecs.clear();
    m_centerRecsSteps = 0;
    m_curCenterRec = -1;
}

// The step records stay, because PerceiveReactionCenter calls this after they are built and still
// reads them.
void mkReaction::ClearBondCenterMarks() {
    for (int b = 0; b < GetNB(); ++b)
        if (mkBond* bond = GetBond(b)) bond->rxnCtrStatus = mkBond::kRxnNone;
    m_centerRecs.clear();
    m_centerRecsSteps = 0;
    m_curCenterRec = -1;
}

// The separators, and so the ranges, follow from the role bits. The component number is not
// checked.
void mkReaction::SetRole(int k, std::uint8_t role) {
    m_involvedAs[static_cast<std::size_t>(k)] = role;
    m_compRanges.clear();
}

// ---- the scheme
// ---------------------------------------------------------------------------------------------

int mkReaction::GetSeparator(int p) const {
    // For A + B -> C with roles 1, 5 and 2, positions 0 to 3 give none, plus, arrow, none.
    const int n = NComponents();
    if (n == 0) return kRxnArrowSep;
    // An arrow at an end means that side is empty: nothing precedes a first component with the
    // product bit, and nothing follows a last one with the reactant bit.
    if (p == 0) return (Role(0) & kRxnProduct) ? kRxnArrowSep : kRxnNoSep;
    if (p == n) return (Role(n - 1) & kRxnReactant) ? kRxnArrowSep : kRxnNoSep;
    // Past this test p lies between 1 and n - 1, so Role(p) stays in bounds.
    if (p < 0 || p > n) return kRxnNoSep;
    return (Role(p) & kRxnPlus) ? kRxnPlusSep : kRxnArrowSep;
}

// A component counts only if it has every bit of the mask: mask 1 counts reactants and
// intermediates, mask 3 intermediates alone.
int mkReaction::CountComponentsWithRole(std::uint8_t mask) const {
    int count = 0;
    for (int k = NComponents(); k-- > 0;)
        if ((Role(k) & mask) == mask) ++count;
    return count;
}

// Each arrow closes a range and the rest forms the last one. A + B -> C gives (0,1) and (2,2); a
// lone product gives the empty range (0,-1) and then (0,0). At least one range is stored even
// without components, so an empty list can stand for "not built".
void mkReaction::BuildComponentRanges() const {
    m_compRanges.clear();
    const int n = NComponents();
    int start = 0;
    for (int p = 0; p <= n; ++p) {
        if (GetSeparator(p) != kRxnArrowSep) continue;
        m_compRanges.emplace_back(start, p - 1);
        start = p;
    }
    m_compRanges.emplace_back(start, n - 1);
}

int mkReaction::NumRanges() const {
    if (m_compRanges.empty()) BuildComponentRanges();
    return static_cast<int>(m_compRanges.size());
}

std::pair<int, int> mkReaction::GetRange(int range) const {
    // The empty pair makes a loop from first to last run zero times.
    if (range < 0 || range >= NumRanges()) return {0, -1};
    return m_compRanges[static_cast<std::size_t>(range)];
}

int mkReaction::FirstProductRange() const {
    if (NComponents() == 0) return -1;
    return GetSeparator(0) == kRxnArrowSep ? 0 : 1;
}

int mkReaction::LastReactantRange() const {
    if (NComponents() == 0) return -1;
    return GetSeparator(NComponents()) == kRxnArrowSep ? NumRanges() - 1 : NumRanges() - 2;
}

mkSet mkReaction::GetRangeAtoms(int range) const {
    mkSet atoms(GetNA());
    const auto [first, last] = GetRange(range);
    for (int k = first; k <= last; ++k)
        atoms.UniteWith(GetComponentAtoms(k));
    return atoms;
}

// An intermediate has both role bits, so its atoms belong to both sides.
mkSet mkReaction::GetSideAtoms(int side) const {
    const std::uint8_t bit = side == 0 ? kRxnReactant : kRxnProduct;
    mkSet atoms(GetNA());
    for (int k = 0; k < NComponents(); ++k)
        if (Role(k) & bit) atoms.UniteWith(GetComponentAtoms(k));
    return atoms;
}

mkSet mkReaction::GetSideBonds(int side) const {
    const mkSet atoms = GetSideAtoms(side);
    mkSet bonds(GetNB());
    for (int b = 0; b < GetNB(); ++b) {
        const mkBond* bond = GetBond(b);
        if (bond && atoms.IsMember(bond->m_iatm1) && atoms.IsMember(bond->m_iatm2)) bonds.SetMember(b);
    }
    return bonds;
}

mkSet mkReaction::GetComponentsAtoms(const mkSet& components) const {
    mkSet atoms(GetNA());
    // Numbers come in ascending order, so stopping at the first one beyond the last component
    // skips no valid one.
    for (int k = components.Next(-1); k >= 0 && k < NComponents(); k = components.Next(k))
        atoms.UniteWith(GetComponentAtoms(k));
    return atoms;
}

// Stops at the first component with the product bit, so an intermediate ends the run. With roles
// 1, 3, 2 this gives component 0, and GetTrailingComponents gives component 2.
mkSet mkReaction::GetLeadingComponents() const {
    const int n = NComponents();
    mkSet members(n);
    for (int k = 0; k < n && !(Role(k) & kRxnProduct); ++k)
        members.SetMember(k);
    return members;
}

mkSet mkReaction::GetTrailingComponents() const {
    const int n = NComponents();
    mkSet members(n);
    for (int k = n - 1; k >= 0 && !(Role(k) & kRxnReactant); --k)
        members.SetMember(k);
    return members;
}

int mkReaction::FindComponent(int atom) const {
    return m_frags.FindContaining(atom);
}

// ---- component atom indexes and molecules
// ---------------------------------------------------------------------------------------------

void mkReaction::IndexComponentAtoms(int k) {
    // The local number is the atom's rank in the component: atoms 4, 7 and 9 get 0, 1 and 2.
    // Entries are added or overwritten but not removed, so a component that lost atoms needs
    // ReindexComponent.
    const mkSet& atoms = GetComponentAtoms(k);
    int local = 0;
    for (int a = atoms.Next(-1); a >= 0; a = atoms.Next(a), ++local) {
        m_compAtomIndex[{k, local}] = a;
        m_atomCompIndex[a] = {k, local};
    }
}

void mkReaction::ReindexComponent(int k) {
    // Keys sort by component first, so all entries of component k lie in one run starting here.
    for (auto it = m_compAtomIndex.lower_bound({k, 0});
         it != m_compAtomIndex.end() && it->first.first == k;) {
        auto back = m_atomCompIndex.find(it->second);
        // An atom that has since been indexed under another component keeps that newer entry.
        if (back != m_atomCompIndex.end() && back->second.first == k) m_atomCompIndex.erase(back);
        it = m_compAtomIndex.erase(it);
    }
    IndexComponentAtoms(k);
}

void mkReaction::RebuildComponentIndex() {
    m_compAtomIndex.clear();
    m_atomCompIndex.clear();
    for (int k = 0; k < NComponents(); ++k)
        IndexComponentAtoms(k);
}

int mkReaction::LookupReactionAtom(int k, int local) const {
    auto it = m_compAtomIndex.find({k, local});
    return it == m_compAtomIndex.end() ? -1 : it->second;
}

std::pair<int, int> mkReaction::LookupComponentAtom(int atom) const {
    auto it = m_atomCompIndex.find(atom);
    return it == m_atomCompIndex.end() ? std::pair<int, int>(-1, -1) : it->second;
}

// The list may be shorter than the number of components and may have null slots, as it grows only
// up to the highest component requested.
bool mkReaction::HasComponentMolecule(int k) const {
    return k >= 0 && static_cast<std::size_t>(k) < m_compMols.size() &&
           m_compMols[static_cast<std::size_t>(k)];
}

mkMolecule& mkReaction::GetComponent(int k) {
    if (HasComponentMolecule(k)) return *m_compMols[static_cast<std::size_t>(k)];
    return *BuildComponentMolecule(k);
}

mkMolecule* mkReaction::BuildComponentMolecule(int k) {
    // The copy is made without the R-group table: a component carries no R-groups.
    std::unique_ptr<mkMolecule> copy;
    // Moved aside so that the copy below does not take it along, and put back on both the normal
    // and the exception path.
    std::unique_ptr<mkRGroupTable> table = std::move(m_rgroups);
    try {
        copy = std::make_unique<mkMolecule>(static_cast<const mkMolecule&>(*this));
    } catch (...) {
        m_rgroups = std::move(table);
        throw;
    }
    m_rgroups = std::move(table);
    // Starts from all atom slots and takes out the component's own, which leaves the atoms to
    // delete.
    mkSet atoms(copy->GetNA());
    atoms.Fill();
    atoms.RemoveAll(GetComponentAtoms(k));
    mkSet bonds(copy->GetNB());
    for (int b = 0; b < copy->GetNB(); ++b) {
        const mkBond* bond = copy->GetBond(b);
        if (bond && atoms.IsMember(bond->m_iatm1) && atoms.IsMember(bond->m_iatm2)) bonds.SetMember(b);
    }
    // The copy is a plain molecule, so this runs the base deletion without any component or map
    // bookkeeping. Compaction renumbers the remaining atoms; m_compAtomIndex leads from local
    // numbers back to this reaction's atoms.
    copy->DeleteAtomsAndBonds(atoms, bonds, true, true);
    copy->m_name = GetComponentName(k);
    // Growing the list moves only the owning pointers, so references to component molecules built
    // earlier stay valid.
    if (m_compMols.size() <= static_cast<std::size_t>(k)) m_compMols.resize(static_cast<std::size_t>(k) + 1);
    m_compMols[static_cast<std::size_t>(k)] = std::move(copy);
    IndexComponentAtoms(k);
    return m_compMols[static_cast<std::size_t>(k)].get();
}
