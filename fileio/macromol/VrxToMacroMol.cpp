#include "fileio/macromol/VrxToMacroMol.h"

#include <algorithm>
#include <set>

#include "hvutil/PeriodicTable.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "xmlmodel/VrxAtom.h"
#include "xmlmodel/VrxAtomProperty.h"
#include "xmlmodel/VrxBond.h"
#include "xmlmodel/VrxDataItem.h"
#include "xmlmodel/VrxDocument.h"
#include "xmlmodel/VrxGroup.h"
#include "xmlmodel/VrxModel.h"
#include "xmlmodel/VrxValueNameTable.h"

namespace {

bool IsModelObject(std::uint16_t tag) {
    return tag == VrxModel::kTag || tag == VrxFragment::kTag || tag == VrxGroup::kTag || tag == VrxAtom::kTag ||
           tag == VrxBond::kTag;
}

// A group number and insertion code from a "groupID": the leading integer, then one character that is not a
// blank ("52A").
void ParseGroupId(const std::string& text, std::int32_t& number, char& insertion) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative || (i < text.size() && text[i] == '+')) ++i;
    long long value = 0;
    std::size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 10; ++i, ++digits)
        value = value * 10 + (text[i] - '0');
    if (digits == 0 || value > INT32_MAX) {
        number = 0;
        insertion = ' ';
        return;
    }
    number = static_cast<std::int32_t>(negative ? -value : value);
    insertion = i < text.size() && text[i] != ' ' && i + 1 == text.size() ? text[i] : ' ';
}

} // namespace

VrxToMacroMol::VrxToMacroMol(VrxObject* doc) : document(doc) { Run(); }

VrxToMacroMol::~VrxToMacroMol() = default;

void VrxToMacroMol::Run() {
    atomsById.clear();
    macroMols.clear();
    pendingBonds.clear();
    pendingProperties.clear();
    result.reset();
    currentMacroMol = nullptr;
    if (!document) return;
    document->Accept(*this);
    // Second pass: every atom is known now.
    for (auto& [element, group] : pendingBonds) {
        auto a = atomsById.find(element->bondAtom1);
        auto b = atomsById.find(element->bondAtom2);
        if (a == atomsById.end() || b == atomsById.end()) continue;
        const int order = element->bondOrder >= 2 && element->bondOrder <= 4 ? element->bondOrder : 1;
        group->AddChild(new ExBond(a->second.first, b->second.first, order));
    }
    for (VrxAtomProperty* element : pendingProperties) {
        const std::int32_t code = VrxValueTypeFromName(element->type);
        std::map<ExMacroMol*, IAtomProperty<const ExAtom*>*> columns;
        for (ExMacroMol* m : macroMols)
            if (auto* column = m->properties.AddProperty(code, element->name, element->source)) {
                column->modelDependent = element->modeldependent;
                columns[m] = column;
            }
        auto [first, last] = element->GetChildrenByTag(VrxAtomPropertyItem::kTag);
        for (auto it = first; it != last; ++it) {
            auto* item = static_cast<VrxAtomPropertyItem*>(it->second);
            auto atom = atomsById.find(item->atom);
            if (atom == atomsById.end()) continue;
            auto column = columns.find(atom->second.second);
            if (column != columns.end()) column->second->SetValueText(atom->second.first, item->value);
        }
    }
    pendingBonds.clear();
    pendingProperties.clear();
    if (result) RejoinAlternateLocations(*result);
}

// The model keeps unbonded atoms in fragments of their own, and the atoms of a second alternate location are
// not bonded: they come back in a copy of their residue outside the chain, or in a chain of its own when the
// model builds chains from the fragments. Each such group goes back into
// its residue of the chain it was read in (a copy left empty is removed), so that it is written there with
// its residue's number and its letter.
void VrxToMacroMol::RejoinAlternateLocations(ExGroup& top) {
    // In document order, so that the atoms keep their order in the residue.
    std::vector<ExGroup*> strays;
    std::vector<std::pair<ExGroup*, std::size_t>> pending{{&top, 0}};
    while (!pending.empty()) {
        auto& [g, next] = pending.back();
        if (next == g->Children().size()) {
            pending.pop_back();
            continue;
        }
        ExObject* child = g->Children()[next++];
        if (child->GetKind() < kExGroup) continue;
        auto* c = static_cast<ExGroup*>(child);
        const ExGroup* chain = g->parent && g->parent->GetKind() == kExChain ? g->parent : nullptr;
        if (c->GetKind() == kExGroup && g->GetKind() == kExGroup && StoredAltLocOf(*c) != ' ' && StoredChainOf(*c) != ' ' &&
            (!chain || static_cast<const ExChain*>(chain)->Identifier() != StoredChainOf(*c)))
            strays.push_back(c);
        else
            pending.emplace_back(c, 0);
    }
    std::set<ExGroup*> rejoined;
    std::map<ExChain*, std::map<std::pair<std::int32_t, char>, ExGroup*>> residuesOf;
    for (ExGroup* alternate : strays) {
        ExGroup* copy = alternate->parent;
        ExGroup* model = copy->parent;
        while (model && model->GetKind() != kExMacroMol) model = model->parent;
        ExChain* chain = model ? model->FindChildChain(StoredChainOf(*alternate)) : nullptr;
        ExGroup* residue = nullptr;
        if (chain) {
            // The chain's residues by number and insertion code, the first of each kept, made once per chain.
            auto [entry, made] = residuesOf.try_emplace(chain);
            if (made)
                for (ExObject* child : chain->Children())
                    if (child->GetKind() == kExGroup)
                        entry->second.emplace(std::make_pair(child->number, static_cast<ExGroup*>(child)->insertionCode),
                                              static_cast<ExGroup*>(child));
            auto found = entry->second.find({copy->number, copy->insertionCode});
            if (found != entry->second.end()) residue = found->second;
        }
        if (!residue || residue->name != copy->name) continue;
        copy->RemoveChild(alternate, false);
        ExGroup* same = nullptr;
        for (ExObject* child : residue->Children())
            if (child->GetKind() == kExGroup && StoredAltLocOf(*static_cast<ExGroup*>(child)) == StoredAltLocOf(*alternate))
                same = static_cast<ExGroup*>(child);
        if (same) {
            alternate->MoveChildrenTo(*same);
            delete alternate;
        } else {
            residue->AddChild(alternate);
        }
        rejoined.insert(same ? same : alternate);
        // The emptied copies up to the first level that holds anything else.
        while (copy && (copy->GetKind() == kExGroup || copy->GetKind() == kExChain) && copy->Children().empty() &&
               copy->parent) {
            ExGroup* parent = copy->parent;
            if (parent->GetKind() == kExChain) residuesOf.erase(static_cast<ExChain*>(parent));
            if (copy->GetKind() == kExChain) residuesOf.erase(static_cast<ExChain*>(copy));
            parent->RemoveChild(copy, true);
            copy = parent;
        }
    }
    // The atoms came back one fragment at a time: put them in the order of their numbers, the file's order.
    for (ExGroup* group : rejoined) {
        std::vector<ExAtom*> atoms;
        for (ExObject* child : group->Children())
            if (child->GetKind() == kExAtom) atoms.push_back(static_cast<ExAtom*>(child));
        std::stable_sort(atoms.begin(), atoms.end(), [](const ExAtom* a, const ExAtom* b) { return a->number < b->number; });
        for (ExAtom* atom : atoms) {
            group->RemoveChild(atom, false);
            group->AddChild(atom);
        }
    }
}

void VrxToMacroMol::VisitDocument(VrxDocument& element) {
    VrxModel* model = FindFirstVrxModel(&element);
    if (!model) return;
    result = std::make_unique<ExMacroMol>();
    currentMacroMol = result.get();
    macroMols.push_back(currentMacroMol);
    VarSwitcher<ExGroup*> scope(currentGroup, result.get());
    model->Accept(*this);
}

void VrxToMacroMol::VisitModelObjectChildren(PLXObject& element, bool withDataItems) {
    for (auto& [tag, child] : element.children) {
        if (IsModelObject(tag)) {
            VarSwitcher<ExGroup*> scope(currentGroup, currentGroup);
            static_cast<VrxObject*>(child)->Accept(*this);
        } else if (tag == VrxAtomProperty::kTag) {
            static_cast<VrxObject*>(child)->Accept(*this);
        } else if (withDataItems && tag == VrxDataItem::kTag) {
            auto* item = static_cast<VrxDataItem*>(child);
            currentGroup->values.SetFromText(item->name, VrxValueTypeFromName(item->type), item->value, true);
        }
    }
}

void VrxToMacroMol::VisitModel(VrxModel& element) { VisitModelObjectChildren(element, false); }

void VrxToMacroMol::VisitFragment(VrxFragment& element) { VisitGroup(element); }

bool VrxToMacroMol::IsChainGroup(const VrxGroup& group) { return group.groupName == "Chain"; }

// The model keeps the import's "SubModel" groups by name; a document made from the model may not carry
// the flag again, so the name counts too.
bool VrxToMacroMol::IsSubModelGroup(const VrxGroup& group) {
    return group.isSubModel || (group.groupName == "SubModel" && !group.groupID.empty());
}

void VrxToMacroMol::VisitGroup(VrxGroup& element) {
    VarSwitcher<ExGroup*> scope(currentGroup, currentGroup);
    const bool isFragment = element.GetTag() == VrxFragment::kTag;
    if (IsChainGroup(element)) {
        const char id = element.groupID.size() == 1 ? element.groupID[0] : ' ';
        ExGroup* parent = currentGroup->GetKind() == kExMacroMol ? currentGroup
                                                                 : (currentGroup->parent ? currentGroup->parent : currentGroup);
        currentGroup = parent->Add(std::make_unique<ExChain>(id));
    } else if (IsSubModelGroup(element)) {
        auto* m = new ExMacroMol();
        macroMols.push_back(m);
        // Sub-models are numbered from 1, as the file they came from numbers its models.
        m->number = static_cast<std::int32_t>(macroMols.size() - 1);
        currentMacroMol = m;
        currentGroup->AddChild(m);
        currentGroup = m;
    } else if (element.isCollapsed && (element.groupName == "Main" || element.groupName == "Backbone")) {
        // contents go into the current group
    } else if (currentGroup->GetKind() == kExChain && isFragment) {
        // a chain segment: its residues go into the chain
    } else {
        std::int32_t number = 0;
        char insertion = ' ';
        ParseGroupId(element.groupID, number, insertion);
        const std::string name = element.groupName == ModelGroupHierarchy::kFragmentWord ? std::string() : element.groupName;
        auto* g = new ExGroup(name, element.groupID.empty() ? -1 : number, insertion);
        g->numbered = !element.groupID.empty();
        g->ssCode = element.ssFlag;
        currentGroup->AddChild(g);
        currentGroup = g;
    }
    VisitModelObjectChildren(element, true);
}

void VrxToMacroMol::VisitAtom(VrxAtom& element) {
    hv::gPeriodicTable->EnsureLoaded();
    const std::int32_t z = hv::gPeriodicTable->GetAtomicNumber(element.symbol);
    if (z < 1) return;
    auto* atom = new ExAtom();
    atom->core->m_type = z;
    atom->core->m_xyz = element.cartCoords;
    atom->core->m_charge = element.formalCharge;
    atom->name = element.pdbSymbol.empty() ? element.symbol : element.pdbSymbol;
    atom->core->m_label = atom->name;
    atom->number = static_cast<std::int32_t>(element.userNum);
    currentGroup->AddChild(atom);
    atomsById.emplace(element.GetID(), std::make_pair(atom, currentMacroMol));
}

void VrxToMacroMol::VisitBond(VrxBond& element) { pendingBonds.emplace_back(&element, currentGroup); }

void VrxToMacroMol::VisitAtomProperty(VrxAtomProperty& element) { pendingProperties.push_back(&element); }
