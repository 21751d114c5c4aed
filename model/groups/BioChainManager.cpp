/*
 * Divides a model's residues into biopolymer chains and owns them through m_chains.
 * BuildBiopolymers works from named residue groups, joining amino acids by the C to N bond and
 * nucleotides by phosphorus distance, then drops lone residues and passes the amino acids on for
 * secondary structure. Without residue groups it scans the bonds for peptide backbones instead.
 * The group registrations, biopolymer marks and atom index describe the same chains and must
 * change together with m_chains. A structure change clears them all until the next build, while
 * detaching and reattaching a group moves its chains out of and back into this ownership.
 */
#include "model/groups/BioChainManager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <set>
#include <string_view>
#include <utility>

#include "model/containers/SimpleModel.h"
#include "model/display/PaletteColor.h"
#include "model/groups/BioChain.h"
#include "model/groups/BioUnit.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/ModelFragment.h"
#include "model/objects/ModelGroup.h"

namespace {

constexpr const char* kChainName = "Chain";
// Consecutive nucleotides whose P atoms lie further apart (squared, 7.746 A) start a new chain.
constexpr double kMaxPhosphateDistanceSquared = 60.0;
// Consecutive residues perceived from bonds whose CA atoms lie further apart (squared, 7 A) split.
constexpr double kMaxAlphaCarbonDistanceSquared = 49.0;

bool Contains(const std::vector<Atom*>& atoms, const Atom* atom) {
    return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

// Neighbours outside the residue group count too, so a carbonyl C joined to the next residue's N
// gives true.
bool IsBondedToNitrogen(const Atom* atom) {
    for (int b = 0; b < atom->GetNumBonds(); ++b) {
        const Atom* other = atom->GetNeighbour(b);
        if (other && other->IsNitrogen()) return true;
    }
    return false;
}

// The first atom of each name, in one pass over the atoms (null where none has the name). Names of four
// characters, a file's atom name columns, are compared as four bytes.
void FindByNames(const std::vector<Atom*>& atoms,
                 std::initializer_list<std::pair<std::string_view, Atom**>> wanted) {
    // The found pointers must start as null, since a slot that is already filled is left as it is.
    constexpr std::size_t kWidth = 4;
    std::uint32_t keys[4] = {};
    std::size_t count = 0;
    for (const auto& [name, found] : wanted) {
        // There is room for four keys, so a fifth name also switches the whole search to text
        // comparison.
        if (name.size() != kWidth || count == std::size(keys)) {
            // Not four bytes: each name compared as text.
            for (Atom* atom : atoms)
                for (const auto& [text, at] : wanted)
                    if (!*at && atom->nameText == text) *at = atom;
            return;
        }
        std::memcpy(&keys[count++], name.data(), kWidth);
    }
    for (Atom* atom : atoms) {
        if (atom->nameText.size() != kWidth) continue;
        std::uint32_t key;
        // Both sides are loaded by the same byte copy, so byte order does not affect the
        // comparison and the text needs no alignment.
        std::memcpy(&key, atom->nameText.data(), kWidth);
        for (std::size_t k = 0; k < count; ++k)
            if (Atom** found = wanted.begin()[k].second; !*found && key == keys[k]) *found = atom;
    }
}

std::uint8_t ColorByte(float component) {
    const float scaled = component * 255.0f;
    // The negated test also sends NaN to 0. Values in range are truncated: 0.5 scales to 127.5 and
    // gives 127.
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<std::uint8_t>(scaled);
}

// Whether some residue of the chain is bonded to the next one through its C and the next one's N: a chain
// of amino acids perceived from bonds alone needs that link to be a polymer and not one motif of a small
// molecule.
bool HasPeptideLink(const BioChain& chain) {
    // One link anywhere in the chain is enough; with fewer than two residues the loop does not run
    // and the answer is false.
    for (std::int32_t i = 0; i + 1 < chain.GetCount(); ++i) {
        const Atom* c = chain.GetResidue(i)->GetAtom(BioUnit::kAtomC);
        const Atom* n = chain.GetResidue(i + 1)->GetAtom(BioUnit::kAtomN);
        if (c && n && c->SharesBondWith(n)) return true;
    }
    return false;
}

// Sets a flag for the lifetime of the scope.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    // The flag goes to false rather than back to its earlier value, so scopes on one flag must not
    // be nested.
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
};

} // namespace

BioChainManager::BioChainManager(SimpleModel* model) : m_model(model) {}

BioChainManager::~BioChainManager() {
    // Chains handed out by DetachGroupChains have left m_chains and stay with whoever holds that
    // list.
    DeleteChains();
}

void BioChainManager::DeleteChains() {
    ChainList chains;
    // The member list is emptied first, so it holds no pointer to a deleted chain while the loop
    // runs.
    chains.swap(m_chains);
    m_connectedAtoms.clear();
    for (BioChain* chain : chains)
        delete chain;
}

// Rebuilds the index from scratch. It holds raw chain pointers, so it has to run again after
// chains join or leave m_chains.
void BioChainManager::IndexChainAtoms() {
    m_connectedAtoms.clear();
    for (const BioChain* chain : m_chains)
        for (const Atom* atom : chain->atoms)
            m_connectedAtoms.emplace(atom, chain);
}

// Chains built from residue groups leave their atom list empty, so their atoms give null here; the
// index covers chains perceived from bonds.
const BioChain* BioChainManager::FindConnectedChain(const Atom* atom) const {
    const auto it = m_connectedAtoms.find(atom);
    return it == m_connectedAtoms.end() ? nullptr : it->second;
}

void BioChainManager::ClearChains() {
    DeleteChains();
    // The registrations point at the deleted chains: a later detach would hand them out again.
    m_chainsByGroup.clear();
    m_biopolymerGroups.clear();
}

void BioChainManager::OnStructureChanged() {
    if (m_building) return; // perception's own group edits
    // Called for every atom and bond a read makes: with nothing held there is nothing to clear.
    if (!m_chains.empty() || !m_connectedAtoms.empty() || !m_chainsByGroup.empty() ||
        !m_biopolymerGroups.empty())
        ClearChains();
    // Nothing is rebuilt here; the next BuildBiopolymers does that, and ReattachGroupChains
    // refuses stashed chains while the flag is set.
    m_stale = true;
}

void BioChainManager::BuildBiopolymers() {
    // An empty result is not remembered: a model that gave no chains is searched again on each
    // call.
    if (!m_chains.empty() && !m_stale) return;
    // (Trace text "Building Secondary Structure ..." goes to the discarding trace hook.)
    FlagScope building(m_building);
    // OnStructureChanged returns early while m_building is set, so group edits made during the
    // build cannot raise this flag again.
    m_stale = false;
    ClearChains();
    // False means no hierarchy or no residue groups. Groups that exist but yield no chain still
    // give true, and the bonds are then not scanned.
    if (BuildChainsFromResidueGroups()) {
        DropSingleResidueChains();
        m_helixCount = 0;
        // Amino acids of every chain go into one list in chain order; nucleic acid chains are left
        // out.
        std::vector<AminoAcidUnit*> residues;
        for (BioChain* chain : m_chains) {
            if (chain->IsNucleicAcid()) continue;
            for (std::int32_t i = 0; i < chain->GetCount(); ++i)
                if (auto* unit = dynamic_cast<AminoAcidUnit*>(chain->GetResidue(i))) residues.push_back(unit);
        }
        AssignSecondaryStructure(residues);
    } else {
        BuildChainsByConnectivity();
    }
}

bool BioChainManager::RegisterGroup(ModelGroup* group, const ChainList& chains) {
    // emplace leaves an existing entry untouched, so registering a group again with an empty list
    // does not lose the chains it has. Callers rely on this and append to the entry afterwards.
    return m_chainsByGroup.emplace(group, chains).second;
}

// Moves the chains registered under a group into the caller's list, which then owns them. The flag
// reports whether the group carried a biopolymer mark, so that ReattachGroupChains can restore it.
// A group without an entry gives false and an empty list.
bool BioChainManager::DetachGroupChains(ModelGroup* group, ChainList& list, bool& flag) {
    // The list is the group's stash and owns what it holds; nothing there may be dropped unowned.
    for (BioChain* chain : list)
        delete chain;
    list.clear();
    auto entry = m_chainsByGroup.find(group);
    if (entry == m_chainsByGroup.end()) {
        flag = false;
        return false;
    }
    list = entry->second;
    m_chainsByGroup.erase(entry);
    flag = m_biopolymerGroups.erase(group) > 0;
    // The chains must leave m_chains as well, or DeleteChains would free what the list now owns.
    // The remaining chains keep their order.
    const std::set<BioChain*> taken(list.begin(), list.end());
    m_chains.erase(std::remove_if(m_chains.begin(), m_chains.end(),
                                  [&taken](BioChain* chain) { return taken.count(chain) != 0; }),
                   m_chains.end());
    IndexChainAtoms();
    return true;
}

bool BioChainManager::ReattachGroupChains(ModelGroup* group, ChainList& list, bool& flag) {
    // Chains that cannot come back would be lost from every owner: delete them. After a structural
    // change the stashed chains may point at atoms that are gone, and perception runs again anyway.
    if (m_chainsByGroup.count(group) != 0 || m_stale) {
        for (BioChain* chain : list)
            delete chain;
        list.clear();
        flag = false;
        return false;
    }
    if (flag) m_biopolymerGroups.insert(group);
    // The entry is new, because a registered group was turned away above. It is made even for an
    // empty list, so a later detach of the group succeeds.
    RegisterGroup(group, ChainList());
    ChainList& entry = m_chainsByGroup[group];
    for (BioChain* chain : list) {
        entry.push_back(chain);
        // Returning chains go to the end, so the order of m_chains can differ from the order
        // before the detach.
        m_chains.push_back(chain);
    }
    // Cleared without deleting, since m_chains owns the chains again.
    list.clear();
    flag = false;
    IndexChainAtoms();
    return true;
}

void BioChainManager::CollectSecondaryStructure(std::map<ModelGroup*, char>& out) const {
    for (const BioChain* chain : m_chains) {
        for (std::int32_t i = 0; i < chain->GetCount(); ++i) {
            const BioUnit* unit = chain->GetResidue(i);
            if (!unit->residueGroup) continue;
            // Helix is tested before bridge, so a residue with both flags is reported as 'H'.
            // emplace keeps an entry that the caller's map already has for the group.
            if (unit->structureFlags & (BioUnit::kHelix310 | BioUnit::kHelixAlpha))
                out.emplace(unit->residueGroup, 'H');
            else if (unit->structureFlags & BioUnit::kBridge)
                out.emplace(unit->residueGroup, 'S');
        }
    }
}

// Walks the residue groups in the hierarchy's order and lets AddResidueGroup extend the last chain
// or start another. Returns whether there were groups at all, not whether a chain came of them.
bool BioChainManager::BuildChainsFromResidueGroups() {
    ModelGroupHierarchy* hierarchy = m_model ? m_model->GetGroupHierarchy() : nullptr;
    if (!hierarchy) return false;
    const std::vector<ModelGroup*> groups = hierarchy->GetResidueGroups(nullptr);
    ModelGroup* previous = nullptr;
    // The chain and molecule above the previous residue taken, found when it was taken.
    const ModelGroup* previousChain = nullptr;
    const ModelGroup* previousMolecule = nullptr;
    const std::string chainName(kChainName);
    for (ModelGroup* group : groups) {
        if (!group) continue;
        m_chainBreak = false;
        const ModelGroup* chain = group->FindAncestorByName(chainName);
        const ModelGroup* molecule = group->FindFlaggedAncestor();
        // The comparison is with the last residue taken, not the last group seen. With a residue
        // of chain A, a skipped group and a residue of chain B, the break is still found between A
        // and B.
        if (previous && (chain != previousChain || molecule != previousMolecule)) m_chainBreak = true;
        if (AddResidueGroup(group)) {
            previous = group;
            previousChain = chain;
            previousMolecule = molecule;
        }
    }
    return !groups.empty();
}

void BioChainManager::DropSingleResidueChains() {
    // A lone residue is no polymer: its atoms are drawn as every atom outside chains is.
    ChainList kept;
    for (BioChain* chain : m_chains) {
        if (chain->GetCount() >= 2) {
            kept.push_back(chain);
            continue;
        }
        // The marks are reached through the chain's residues, so they must be removed before the
        // chain is deleted.
        for (std::int32_t i = 0; i < chain->GetCount(); ++i)
            if (ModelGroup* group = chain->GetResidue(i)->residueGroup) m_biopolymerGroups.erase(group);
        // The chain must leave its registration too, or a later detach would hand out a deleted
        // pointer. An entry left empty is erased, and erase supplies the next valid iterator.
        for (auto entry = m_chainsByGroup.begin(); entry != m_chainsByGroup.end();) {
            ChainList& list = entry->second;
            list.erase(std::remove(list.begin(), list.end(), chain), list.end());
            entry = list.empty() ? m_chainsByGroup.erase(entry) : std::next(entry);
        }
        delete chain;
    }
    m_chains.swap(kept);
}

// Turns one residue group into a unit and appends it. An unknown residue type or an incomplete
// backbone gives false, and then no mark and no chain has been touched.
bool BioChainManager::AddResidueGroup(ModelGroup* group) {
    if (!group) return false;
    // A member buffer reused for each group, which saves an allocation per residue.
    std::vector<Atom*>& atoms = m_residueAtoms;
    atoms.clear();
    atoms.reserve(group->GetChildSet().size());
    group->ForEachMember([&atoms](ModelObject* member) {
        if (auto* atom = AsAtom(member)) atoms.push_back(atom);
    });

    std::string name = group->GetName();
    StringToUpper(name);
    const std::int32_t type = GetResidueTypeIndex(name);

    if (IsNucleotideType(type)) {
        Atom *p = nullptr, *o5 = nullptr, *c5 = nullptr, *c4 = nullptr;
        // The spaces are part of the names, as in the atom name columns of a PDB file, so a name
        // stored without them is not matched and the bonds are searched instead.
        FindByNames(atoms, {{" P  ", &p}, {" O5 ", &o5}, {" C5 ", &c5}, {" C4 ", &c4}});
        if ((!p || !o5 || !c5 || !c4) && !PerceiveNucleotideBackbone(atoms, p, o5, c5, c4)) return false;
        auto unit = std::make_unique<NucleicAcidUnit>(p, o5, c5, c4, type);
        unit->residueGroup = group;
        m_biopolymerGroups.insert(group);
        AppendNucleotide(std::move(unit));
        return true;
    }
    if (IsAminoAcidType(type)) {
        Atom *c = nullptr, *ca = nullptr, *n = nullptr, *o = nullptr;
        FindByNames(atoms, {{" C  ", &c}, {" CA ", &ca}, {" N  ", &n}, {" O  ", &o}});
        // One missing name is enough to search by bonds, and a successful search replaces all four
        // atoms, including those found by name.
        if ((!c || !ca || !n || !o) && !PerceiveAminoAcidBackbone(atoms, ca, c, n, o)) return false;
        // The constructor takes ca, o, c, n while the perception call takes ca, c, n, o. All are
        // Atom pointers, so a swapped pair would still compile.
        auto unit = std::make_unique<AminoAcidUnit>(ca, o, c, n, type);
        unit->residueGroup = group;
        m_biopolymerGroups.insert(group);
        AppendAminoAcid(std::move(unit));
        return true;
    }
    return false;
}

void BioChainManager::AppendAminoAcid(std::unique_ptr<AminoAcidUnit> unit) {
    if (!unit) return;
    BioChain* chain = m_chains.empty() ? nullptr : m_chains.back();
    if (chain && chain->GetCount() > 0) {
        const BioUnit* last = chain->GetLast();
        const Atom* lastC = last->GetAtom(BioUnit::kAtomC);
        // The C to N bond decides, so a gap in the sequence starts a new chain even within one
        // "Chain" group. A nucleotide before this residue or a pending break does the same.
        const bool continues =
            !last->IsNucleotide() && lastC && unit->n && lastC->SharesBondWith(unit->n) && !m_chainBreak;
        if (!continues) chain = nullptr;
    }
    // The atom is read from the unit here, before the unit is moved into the chain.
    if (!chain) chain = NewChain(unit->ca);
    chain->AddResidue(std::move(unit));
}

void BioChainManager::AppendNucleotide(std::unique_ptr<NucleicAcidUnit> unit) {
    if (!unit) return;
    BioChain* chain = m_chains.empty() ? nullptr : m_chains.back();
    if (chain && chain->GetCount() > 0) {
        const BioUnit* last = chain->GetLast();
        const Atom* lastP = last->GetAtom(BioUnit::kAtomP);
        // Distance decides here and no bond is asked for: P atoms 6 A apart give 36 and continue
        // the chain, 8 A apart give 64 and split it. A missing P on either side also splits.
        const bool continues =
            last->IsNucleotide() && lastP && unit->p &&
            lastP->GetXYZ().SquaredDistanceTo(unit->p->GetXYZ()) <= kMaxPhosphateDistanceSquared &&
            !m_chainBreak;
        if (!continues) chain = nullptr;
    }
    if (!chain) chain = NewChain(unit->c4);
    chain->AddResidue(std::move(unit));
}

BioChain* BioChainManager::NewChain(Atom* atom) {
    // The new chain uses up the break, so it does not split the chain again at the next residue.
    m_chainBreak = false;
    m_chains.push_back(new BioChain());
    BioChain* chain = m_chains.back();
    chain->chainGroup = atom ? atom->FindAncestorByName(kChainName) : nullptr;
    ModelGroup* fragment = atom ? atom->GetFragment() : nullptr;
    // The fragment is preferred and the "Chain" group is the fallback. With neither, the chain is
    // owned through m_chains but registered under no group, so it cannot be detached.
    chain->ownerGroup = fragment ? fragment : chain->chainGroup;
    if (chain->ownerGroup) {
        RegisterGroup(chain->ownerGroup, ChainList());
        m_chainsByGroup[chain->ownerGroup].push_back(chain);
    }
    return chain;
}

// Searches the bonds for nitrogen, alpha carbon, carbonyl carbon and oxygen in a row, all within
// the residue, and takes the first match. The four references are written on success and otherwise
// keep their values.
bool BioChainManager::PerceiveAminoAcidBackbone(const std::vector<Atom*>& atoms, Atom*& ca, Atom*& c,
                                                Atom*& n, Atom*& o) {
    std::vector<Atom*> carbons, oxygens, nitrogens;
    for (Atom* atom : atoms) {
        if (atom->IsCarbon())
            carbons.push_back(atom);
        else if (atom->IsOxygen())
            oxygens.push_back(atom);
        else if (atom->IsNitrogen())
            nitrogens.push_back(atom);
    }
    if (carbons.size() < 2 || oxygens.empty() || nitrogens.empty()) return false;

    for (Atom* alpha : carbons) {
        if (alpha->GetNumBonds() <= 1) continue;
        for (int bn = 0; bn < alpha->GetNumBonds(); ++bn) {
            Atom* nitrogen = alpha->GetNeighbour(bn);
            if (!nitrogen || !nitrogen->IsNitrogen() || !Contains(atoms, nitrogen)) continue;
            for (int bc = 0; bc < alpha->GetNumBonds(); ++bc) {
                Atom* carbonyl = alpha->GetNeighbour(bc);
                if (!carbonyl || carbonyl == alpha || !carbonyl->IsCarbon() || !Contains(atoms, carbonyl))
                    continue;
                for (int bo = 0; bo < carbonyl->GetNumBonds(); ++bo) {
                    Atom* oxygen = carbonyl->GetNeighbour(bo);
                    if (!oxygen || !oxygen->IsOxygen() || !Contains(atoms, oxygen)) continue;
                    int k = 0, l = 0;
                    // These counts include neighbours outside the residue, so k sees the N of the
                    // next residue.
                    for (int b = 0; b < carbonyl->GetNumBonds(); ++b) {
                        const Atom* other = carbonyl->GetNeighbour(b);
                        if (!other) continue;
                        if (other->IsNitrogen()) ++k;
                        if (other->IsCarbon()) ++l;
                    }
                    // The alpha carbon must be the sole carbon neighbour. In threonine CB is
                    // bonded to CA and CG2, so l is 2 and CB is not mistaken for the carbonyl.
                    if (l != 1) continue;
                    // This fits serine, where CB has one carbon and one oxygen neighbour just as C
                    // does. Inside a chain C is bonded to the next N and CB is not, so CB is
                    // passed over.
                    if (carbons.size() == 3 && oxygens.size() == 2 && k == 0) {
                        bool otherCarbonOnNitrogen = false;
                        for (const Atom* other : carbons)
                            if (other != alpha && other != carbonyl && IsBondedToNitrogen(other))
                                otherCarbonOnNitrogen = true;
                        if (otherCarbonOnNitrogen) continue;
                    }
                    ca = alpha;
                    c = carbonyl;
                    n = nitrogen;
                    o = oxygen;
                    return true;
                }
            }
        }
    }
    return false;
}

// Follows the bonds from phosphorus over an ester oxygen to C5 and C4, taking the first path
// found. As with amino acids, the references are written on success alone.
bool BioChainManager::PerceiveNucleotideBackbone(const std::vector<Atom*>& atoms, Atom*& p, Atom*& o5,
                                                 Atom*& c5, Atom*& c4) {
    std::vector<Atom*> carbons, oxygens, phosphorus;
    for (Atom* atom : atoms) {
        if (atom->IsCarbon())
            carbons.push_back(atom);
        else if (atom->IsOxygen())
            oxygens.push_back(atom);
        else if (atom->IsPhosphorus())
            phosphorus.push_back(atom);
    }
    if (oxygens.size() < 5 || carbons.size() < 9 || phosphorus.empty()) return false;

    for (Atom* phosphate : phosphorus) {
        if (phosphate->GetNumBonds() <= 2) continue;
        for (int bo = 0; bo < phosphate->GetNumBonds(); ++bo) {
            Atom* oxygen = phosphate->GetNeighbour(bo);
            // Terminal phosphate oxygens have one bond and lead nowhere. The group test keeps out
            // the previous nucleotide's O3, which is bonded to the same P.
            if (!oxygen || !oxygen->IsOxygen() || oxygen->GetNumBonds() <= 1 || !Contains(atoms, oxygen))
                continue;
            for (int bc = 0; bc < oxygen->GetNumBonds(); ++bc) {
                Atom* carbon = oxygen->GetNeighbour(bc);
                if (!carbon || carbon == phosphate || !carbon->IsCarbon() || carbon->GetNumBonds() <= 1 ||
                    !Contains(atoms, carbon))
                    continue;
                for (int b4 = 0; b4 < carbon->GetNumBonds(); ++b4) {
                    Atom* next = carbon->GetNeighbour(b4);
                    // In a nucleotide C5 has C4 as its one carbon neighbour, so the first carbon
                    // found is taken.
                    if (!next || !next->IsCarbon()) continue;
                    p = phosphate;
                    o5 = oxygen;
                    c5 = carbon;
                    c4 = next;
                    return true;
                }
            }
        }
    }
    return false;
}

void BioChainManager::BuildChainsByConnectivity() {
    ModelGroupHierarchy* hierarchy = m_model ? m_model->GetGroupHierarchy() : nullptr;
    std::vector<Atom*> atoms;
    if (hierarchy) {
        for (ModelObject* object : hierarchy->GetBackboneAtoms(nullptr))
            if (auto* atom = AsAtom(object)) atoms.push_back(atom);
    }
    // Without backbone atoms from the hierarchy, every atom of the model is scanned.
    if (atoms.empty() && m_model) atoms = m_model->GetAtoms();

    // The last entry of m_chains is the chain in progress. It is filled by the scan, and a fresh
    // one is added once it has been adopted.
    m_chains.push_back(new BioChain());
    std::int32_t made = 0;
    std::size_t position = 0;
    while (position < atoms.size() && made < kMaxConnectivityChains) {
        BioChain* chain = m_chains.back();
        // position carries over between calls, so each scan resumes where the last one stopped.
        // False means the atoms ran out with no residue added.
        if (!ScanAminoAcids(chain, position, atoms)) break;
        if (chain->GetCount() == 0) continue;
        // Fewer than two linked residues make no chain.
        if (chain->GetCount() < 2 || !HasPeptideLink(*chain)) {
            // The emptied chain object stays in place and is filled by the next scan.
            chain->DeleteResidues();
            continue;
        }
        // The count of chains made so far also selects the colour, so rejected chains use up no
        // palette entry.
        if (!AdoptConnectedChain(chain, made)) break;
        ++made;
        m_chains.push_back(new BioChain());
    }
    // The chain in progress is empty unless it had no fragment to be drawn with; such a chain is of no use
    // to the view and is dropped as well.
    BioChain* last = m_chains.back();
    if (last->GetCount() == 0 || last->atoms.empty()) {
        m_chains.pop_back();
        delete last;
    }
    IndexChainAtoms();
}

// Looks at each atom as a possible carbonyl carbon and adds a residue where one fits. The order of
// the atom list thus becomes the order of the residues.
bool BioChainManager::ScanAminoAcids(BioChain* chain, std::size_t& position,
                                     const std::vector<Atom*>& atoms) {
    bool added = false;
    for (; position < atoms.size(); ++position) {
        Atom* carbonyl = atoms[position];
        // A carbonyl carbon in a peptide has three bonded atoms: its O, its CA and the next N or a
        // terminal oxygen.
        if (!carbonyl || !carbonyl->IsCarbon() || carbonyl->GetNumBonds() < 3) continue;
        Atom* oxygen = nullptr;
        Atom* alpha = nullptr;
        Atom* nitrogen = nullptr;
        for (int b = 0; b < carbonyl->GetNumBonds(); ++b) {
            Atom* other = carbonyl->GetNeighbour(b);
            if (!other) continue;
            if (other->IsOxygen()) oxygen = other;
            if (other->IsCarbon()) {
                Atom* lastNitrogen = nullptr;
                for (int bn = 0; bn < other->GetNumBonds(); ++bn) {
                    Atom* candidate = other->GetNeighbour(bn);
                    if (candidate && candidate->IsNitrogen()) lastNitrogen = candidate;
                }
                // The nitrogen must hang on the neighbouring carbon, which makes that carbon the
                // alpha. The N bonded to the carbonyl itself belongs to the next residue and is
                // not used. If several carbons qualify, the last one wins.
                if (lastNitrogen) {
                    alpha = other;
                    nitrogen = lastNitrogen;
                }
            }
        }
        if (!oxygen || !alpha || !nitrogen) continue;
        if (!AddConnectedAminoAcid(chain, alpha, oxygen, carbonyl, nitrogen)) {
            // The chain is complete; the residue that did not fit starts no chain.
            ++position;
            return true;
        }
        added = true;
    }
    return added;
}

bool BioChainManager::AddConnectedAminoAcid(BioChain* chain, Atom* ca, Atom* o, Atom* c, Atom* n) {
    if (!chain) return false;
    if (const BioUnit* last = chain->GetLast()) {
        const Atom* lastCA = last->GetAtom(BioUnit::kAtomCA);
        // Neighbouring CA atoms lie about 3.8 A apart, which gives some 14.4 and passes; 8 A gives
        // 64 and ends the chain. Bonds are not tested here, but BuildChainsByConnectivity later
        // asks for a peptide link.
        if (!lastCA || lastCA->GetXYZ().SquaredDistanceTo(ca->GetXYZ()) > kMaxAlphaCarbonDistanceSquared)
            return false;
    }
    chain->AddResidue(std::make_unique<AminoAcidUnit>(ca, o, c, n, kUnknownResidueType));
    return true;
}

// Registers a finished chain under its first residue's fragment, gives it a colour and collects
// the atoms drawn as the chain. The checks come first, so a false return leaves the chain
// unregistered.
bool BioChainManager::AdoptConnectedChain(BioChain* chain, std::int32_t index) {
    if (!chain) return false;
    auto* first = dynamic_cast<AminoAcidUnit*>(chain->GetFirst());
    if (!first || !first->ca) return false;
    ModelFragment* fragment = first->ca->GetFragment();
    if (!fragment) return false; // no group draws the chain

    // A "Chain" group the user made keeps its own colour; no group is made or changed here.
    chain->chainGroup = first->ca->FindAncestorByName(kChainName);
    chain->ownerGroup = fragment;
    const PaletteColor color = GetPaletteColor(static_cast<std::uint32_t>(index));
    chain->color = RGBBytes{ColorByte(color.red), ColorByte(color.green), ColorByte(color.blue)};
    RegisterGroup(fragment, ChainList());
    m_chainsByGroup[fragment].push_back(chain);

    // Each residue's backbone, its amide hydrogens and everything hanging off CA stand for the chain.
    std::vector<Atom*> collected;
    std::set<const Atom*> seen;
    auto collect = [&](Atom* atom) {
        if (atom && seen.insert(atom).second) collected.push_back(atom);
    };
    for (std::int32_t i = 0; i < chain->GetCount(); ++i) {
        auto* unit = dynamic_cast<AminoAcidUnit*>(chain->GetResidue(i));
        if (!unit) continue;
        // N, C and O are marked as seen before the walk from CA, which therefore stops at them
        // instead of running along the backbone into the next residue.
        collect(unit->n);
        collect(unit->c);
        collect(unit->o);
        // The walk does not pass through N, so the hydrogens on it have to be collected
        // separately.
        if (unit->n) {
            for (int b = 0; b < unit->n->GetNumBonds(); ++b) {
                Atom* other = unit->n->GetNeighbour(b);
                if (other && other->GetSymbol() == "H") collect(other);
            }
        }
        // A CA that an earlier walk reached has had its branches collected by that walk.
        if (!unit->ca || seen.count(unit->ca)) continue;
        std::vector<Atom*> stack{unit->ca};
        collect(unit->ca);
        while (!stack.empty()) {
            Atom* atom = stack.back();
            stack.pop_back();
            for (int b = 0; b < atom->GetNumBonds(); ++b) {
                Atom* other = atom->GetNeighbour(b);
                if (!other || seen.count(other)) continue;
                // Atoms are marked when pushed, not when popped, so a side chain ring such as that
                // of phenylalanine is entered once and the walk ends.
                collect(other);
                stack.push_back(other);
            }
        }
    }
    chain->atoms = std::move(collected);
    return true;
}
