// The read-only questions asked of the group tree: groups by name and label, residue groups in residue
// order, backbone atoms, whether chains or known residues exist, and the next group number and chain
// label. Nothing here changes the tree; the residue and backbone walks only refill the two result lists.
#include <algorithm>
#include <climits>
#include <string_view>

#include "model/groups/BioUnit.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/ModelFragment.h"
#include "model/objects/ModelGroup.h"

namespace {

constexpr const char* kChainName = "Chain";
constexpr const char* kBackboneName = "Backbone";

std::int32_t ClampToInt32(std::int64_t value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

std::int32_t Difference(std::int32_t a, std::int32_t b) {
    return ClampToInt32(static_cast<std::int64_t>(a) - static_cast<std::int64_t>(b));
}

bool Matches(const ModelGroup* group, const std::string& name, const std::string& label) {
    return (name.empty() || group->GetName() == name) && (label.empty() || group->GetLabel() == label);
}

// Pre-order over the groups below `group` (not the group itself), child-list order. The visitor returns
// true to stop the walk; the result says whether it was stopped.
template <class Visit> bool WalkGroupsBelow(ModelGroup* group, Visit& visit, int depth = 0) {
    if (!group || depth >= ModelGroupHierarchy::kMaxDepth) return false;
    for (ModelObject* child : group->GetChildren()) {
        auto* childGroup = AsGroup(child);
        if (!childGroup) continue;
        if (visit(childGroup)) return true;
        if (WalkGroupsBelow(childGroup, visit, depth + 1)) return true;
    }
    return false;
}

std::int32_t MaxNumberBelow(ModelGroup* group, int depth) {
    if (!group) return 0;
    std::int32_t largest = AsFragment(group) ? 0 : group->GetNumber();
    if (depth >= ModelGroupHierarchy::kMaxDepth) return largest;
    for (ModelObject* child : group->GetChildren())
        if (auto* childGroup = AsGroup(child))
            largest = std::max(largest, MaxNumberBelow(childGroup, depth + 1));
    return largest;
}

bool IsUpperLetter(char c) {
    return c >= 'A' && c <= 'Z';
}

} // namespace

// ---- numbering ----------------------------------------------------------------------------------

std::int32_t ModelGroupHierarchy::NextGroupNumber() {
    if (m_groupNumberCounter != -1) {
        // Saturates instead of overflowing: the counter never wraps round to reuse numbers.
        if (m_groupNumberCounter < INT32_MAX) ++m_groupNumberCounter;
        return m_groupNumberCounter;
    }
    std::int64_t candidate = static_cast<std::int64_t>(m_groupNumberFloor) + 1;
    const std::int64_t largest = MaxGroupNumber(m_root);
    if (largest >= candidate) candidate = largest + 1;
    const std::int32_t result = ClampToInt32(candidate);
    m_groupNumberFloor = ClampToInt32(static_cast<std::int64_t>(result) - 1);
    return result;
}

std::int32_t ModelGroupHierarchy::MaxGroupNumber(ModelGroup* group) {
    return MaxNumberBelow(group, 0);
}

std::string ModelGroupHierarchy::NextChainLabel() {
    std::vector<ModelGroup*> chains;
    FindGroups(chains, kChainName, "", m_root);
    std::string best;
    for (const ModelGroup* chain : chains) {
        const std::string& label = chain->GetLabel();
        if (label.empty()) continue;
        if (IsUpperLetter(label[0])) {
            if (label.size() > 1) continue;
            if (ReadLabelNumber(best) > 0) continue; // numbers win once one above 0 exists
            if (best.empty() || label[0] > best[0]) {
                best = label;
                continue;
            }
        }
        if (ReadLabelNumber(label) > ReadLabelNumber(best)) best = label;
    }
    if (best.empty()) return "A";
    if (best == "Z") return "1";
    if (best[0] >= 'A' && best[0] <= 'Y') return std::string(1, static_cast<char>(best[0] + 1));
    return std::to_string(static_cast<std::int64_t>(ReadLabelNumber(best)) + 1);
}

// ---- finding groups -----------------------------------------------------------------------------

ModelGroup* ModelGroupHierarchy::FindGroup(const std::string& name, const std::string& label) {
    return FindGroupUnder(name, label, m_root);
}

ModelGroup* ModelGroupHierarchy::FindGroupUnder(const std::string& name, const std::string& label,
                                                ModelGroup* group) {
    ModelGroup* found = nullptr;
    auto visit = [&](ModelGroup* candidate) {
        if (!Matches(candidate, name, label)) return false;
        found = candidate;
        return true;
    };
    WalkGroupsBelow(group, visit);
    return found;
}

void ModelGroupHierarchy::FindGroups(std::vector<ModelGroup*>& out, const std::string& name,
                                     const std::string& label, ModelGroup* group) {
    auto visit = [&](ModelGroup* candidate) {
        if (Matches(candidate, name, label)) out.push_back(candidate);
        return false;
    };
    WalkGroupsBelow(group, visit);
}

bool ModelGroupHierarchy::HasChainGroups() {
    return FindGroupUnder(kChainName, "", m_main) != nullptr;
}

bool ModelGroupHierarchy::HasResidueGroups() {
    auto visit = [](ModelGroup* candidate) {
        return GetResidueTypeIndex(candidate->GetName()) < kUnknownResidueType;
    };
    return WalkGroupsBelow(m_main, visit);
}

// ---- residues and backbone ----------------------------------------------------------------------

namespace {

// Post-order: the residue groups below and at `group`, looking through pass-through groups.
void CollectResidueGroups(ModelGroup* group, const ModelGroup* root, std::vector<ModelGroup*>& out,
                          int depth) {
    if (depth >= ModelGroupHierarchy::kMaxDepth) return;
    bool holdsAtom = false;
    group->ForEachMember([&](ModelObject* member) {
        if (auto* memberGroup = AsGroup(member))
            CollectResidueGroups(memberGroup, root, out, depth + 1);
        else if (AsAtom(member))
            holdsAtom = true;
    });
    if (holdsAtom && group->GetFragment() && !group->GetName().empty() && group != root &&
        std::string_view(group->GetName()) != std::string_view(kChainName) && !AsFragment(group))
        out.push_back(group);
}

void CollectBackboneAtoms(ModelGroup* group, std::vector<ModelObject*>& out, int depth) {
    if (depth >= ModelGroupHierarchy::kMaxDepth) return;
    const bool isBackbone = group->GetName() == kBackboneName;
    const ModelGroup::ChildList children(group->GetChildren());
    for (ModelObject* child : children) {
        if (auto* childGroup = AsGroup(child))
            CollectBackboneAtoms(childGroup, out, depth + 1);
        else if (isBackbone && AsAtom(child))
            out.push_back(child);
    }
}

// What the residue order compares of a group: the molecule and chain above it, its fragment, and the first
// serial numbers of its own atoms and of its fragment's.
struct ResidueOrderKey {
    const ModelGroup* group;
    const ModelGroup* molecule;
    const ModelGroup* chain;
    const ModelFragment* fragment;
    std::int32_t firstSerial;
    std::int32_t fragmentFirstSerial;
};

ResidueOrderKey MakeResidueOrderKey(const ModelGroup* g) {
    const ModelFragment* fragment = g->GetFragment();
    return {g,        g->FindFlaggedAncestor(), g->FindAncestorByName(kChainName),
            fragment, FirstAtomSerialNumber(g), fragment ? fragment->GetFirstSerialNumber() : -1};
}

// Molecules by number, then chains by label (groups outside every chain first), then in one fragment by
// number and first serial number, else by the fragments' first serial numbers.
std::int32_t CompareResidueOrderKeys(const ResidueOrderKey& a, const ResidueOrderKey& b) {
    if (a.group == b.group) return 0;
    if (a.molecule != b.molecule) {
        if (!a.molecule) return -1;
        if (!b.molecule) return 1;
        if (a.molecule->GetNumber() != b.molecule->GetNumber())
            return Difference(a.molecule->GetNumber(), b.molecule->GetNumber());
    }
    if (a.chain && !b.chain) return 1;
    if (!a.chain && b.chain) return -1;
    if (a.chain && b.chain) {
        const int order = a.chain->GetLabel().compare(b.chain->GetLabel());
        if (order != 0) return order < 0 ? -1 : 1;
    }
    if (a.fragment == b.fragment) {
        if (a.group->GetNumber() != b.group->GetNumber())
            return Difference(a.group->GetNumber(), b.group->GetNumber());
        return Difference(a.firstSerial, b.firstSerial);
    }
    return Difference(a.fragmentFirstSerial, b.fragmentFirstSerial);
}

} // namespace

const std::vector<ModelGroup*>& ModelGroupHierarchy::GetResidueGroups(ModelGroup* group) {
    if (group) {
        CollectResidueGroups(group, m_root, m_residueList, 0);
        return m_residueList;
    }
    m_residueList.clear();
    if (m_root) CollectResidueGroups(m_root, m_root, m_residueList, 0);
    // The order of CompareResidueGroups, with each group's ancestors, numbers and first serial numbers
    // found once rather than in every comparison.
    std::vector<ResidueOrderKey> keys;
    keys.reserve(m_residueList.size());
    for (ModelGroup* g : m_residueList)
        keys.push_back(MakeResidueOrderKey(g));
    // The keys stay in place and the sort moves pointers to them: the same comparisons in the same order.
    std::vector<const ResidueOrderKey*> order;
    order.reserve(keys.size());
    for (const ResidueOrderKey& key : keys)
        order.push_back(&key);
    std::stable_sort(order.begin(), order.end(), [](const ResidueOrderKey* a, const ResidueOrderKey* b) {
        return CompareResidueOrderKeys(*a, *b) < 0;
    });
    for (std::size_t i = 0; i < order.size(); ++i)
        m_residueList[i] = const_cast<ModelGroup*>(order[i]->group);
    return m_residueList;
}

const std::vector<ModelObject*>& ModelGroupHierarchy::GetBackboneAtoms(ModelGroup* group) {
    if (group) {
        CollectBackboneAtoms(group, m_backboneAtomList, 0);
        return m_backboneAtomList;
    }
    m_backboneAtomList.clear();
    if (m_root) CollectBackboneAtoms(m_root, m_backboneAtomList, 0);
    std::stable_sort(
        m_backboneAtomList.begin(), m_backboneAtomList.end(), [](ModelObject* a, ModelObject* b) {
            return static_cast<Atom*>(a)->GetSerialNumber() < static_cast<Atom*>(b)->GetSerialNumber();
        });
    return m_backboneAtomList;
}

std::int32_t FirstAtomSerialNumber(const ModelGroup* group) {
    if (!group) return 0;
    const auto* atom =
        static_cast<const Atom*>(group->FindChild([](const ModelObject* child) { return AsAtom(child); }));
    return atom ? atom->GetSerialNumber() : 0;
}

std::int32_t CompareResidueGroups(const ModelGroup* a, const ModelGroup* b) {
    if (a == b) return 0;
    if (!a) return -1;
    if (!b) return 1;
    return CompareResidueOrderKeys(MakeResidueOrderKey(a), MakeResidueOrderKey(b));
}
