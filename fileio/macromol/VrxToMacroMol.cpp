#include "fileio/macromol/VrxToMacroMol.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <tuple>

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
    return tag == VrxModel::kTag || tag == VrxFragment::kTag || tag == VrxGroup::kTag ||
           tag == VrxAtom::kTag || tag == VrxBond::kTag;
}

} // namespace

VrxToMacroMol::VrxToMacroMol(VrxObject* doc) : document(doc) {
    Run();
}

VrxToMacroMol::~VrxToMacroMol() = default;

void VrxToMacroMol::Run() {
    atomsById.clear();
    macroMols.clear();
    pendingBonds.clear();
    pendingProperties.clear();
    fragmentChains.clear();
    pieces.clear();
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
        group->AddChild(new ExBond(a->second, b->second, order));
    }
    // The copies go back first: a value belongs to the column of the model its atom is written in.
    GiveChainsToPieces();
    if (result) RejoinResidueCopies();
    auto modelOf = [](const ExAtom* atom) -> ExMacroMol* {
        for (ExGroup* g = atom->parent; g; g = g->parent)
            if (g->GetKind() == kExMacroMol) return static_cast<ExMacroMol*>(g);
        return nullptr;
    };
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
            auto column = columns.find(modelOf(atom->second));
            if (column != columns.end()) column->second->SetValueText(atom->second, item->value);
        }
    }
    pendingBonds.clear();
    pendingProperties.clear();
    fragmentChains.clear();
    pieces.clear();
}

namespace {

bool IsAlternateGroup(const ExObject* child, const ExGroup& holder) {
    return IsAlternateLocationOf(*child, holder);
}

// A residue: a numbered group that holds atoms, or only alternate locations of itself.
bool IsResidue(const ExGroup& group) {
    if (group.GetKind() != kExGroup || !group.numbered || group.Children().empty()) return false;
    for (const ExObject* child : group.Children())
        if (child->GetKind() >= kExGroup && !IsAlternateGroup(child, group)) return false;
    return true;
}

// The chain a residue was read in: the one it keeps, else the one its alternate locations keep, else the
// chain that holds it (the model may have moved it into a chain of its own).
char ChainOfResidue(const ExGroup& residue) {
    if (StoredChainOf(residue) != ' ') return StoredChainOf(residue);
    for (const ExObject* child : residue.Children())
        if (IsAlternateGroup(child, residue) && StoredChainOf(*static_cast<const ExGroup*>(child)) != ' ')
            return StoredChainOf(*static_cast<const ExGroup*>(child));
    if (residue.parent && residue.parent->GetKind() == kExChain)
        return static_cast<const ExChain*>(residue.parent)->Identifier();
    return ' ';
}

// A residue in the chain it was read in.
bool IsInItsChain(const ExGroup& residue) {
    return residue.parent && residue.parent->GetKind() == kExChain &&
           static_cast<const ExChain*>(residue.parent)->Identifier() == ChainOfResidue(residue);
}

} // namespace

// The model keeps the atoms of a residue that are not bonded to each other in fragments of their own: a
// ligand or water without bonds, or the atoms of a second alternate location, come back in copies of their
// residue outside the chain, and outside the model of a file of several models. Each atom goes back into the
// model it was read in (atoms are listed model by model), and each copy into the residue it was copied from
// (the same chain, number, insertion code and name in that model), its alternate locations merged by letter,
// so that a save writes every atom in its model, chain and residue with its letter.
void VrxToMacroMol::RejoinResidueCopies() {
    ExMacroMol& top = *result;
    std::vector<std::pair<std::uint32_t, ExMacroMol*>> firstIds;
    std::map<const ExAtom*, std::uint32_t> idOf;
    for (const auto& [id, atom] : atomsById)
        idOf.emplace(atom, id);
    for (ExMacroMol* m : macroMols) {
        if (m == &top) continue;
        std::uint32_t first = UINT32_MAX;
        std::vector<const ExGroup*> pending{m};
        while (!pending.empty()) {
            const ExGroup* g = pending.back();
            pending.pop_back();
            for (const ExObject* child : g->Children())
                if (child->GetKind() == kExAtom) {
                    auto it = idOf.find(static_cast<const ExAtom*>(child));
                    if (it != idOf.end()) first = std::min(first, it->second);
                } else if (child->GetKind() >= kExGroup) {
                    pending.push_back(static_cast<const ExGroup*>(child));
                }
        }
        if (first != UINT32_MAX) firstIds.emplace_back(first, m);
    }
    std::sort(firstIds.begin(), firstIds.end());
    if (!firstIds.empty()) {
        auto modelOfAtom = [&](const ExAtom* atom) -> ExMacroMol* {
            auto it = idOf.find(atom);
            if (it == idOf.end()) return nullptr;
            auto after = std::upper_bound(firstIds.begin(), firstIds.end(),
                                          std::make_pair(it->second, (ExMacroMol*)nullptr),
                                          [](const auto& a, const auto& b) { return a.first < b.first; });
            // An atom listed before every model's atoms is none of theirs: it stays where it is.
            return after == firstIds.begin() ? nullptr : std::prev(after)->second;
        };
        // The one model all atoms of a group were read in, or null when they come from several (or none).
        std::function<ExMacroMol*(const ExGroup&, bool&)> modelOf = [&](const ExGroup& g,
                                                                        bool& mixed) -> ExMacroMol* {
            ExMacroMol* found = nullptr;
            for (const ExObject* child : g.Children()) {
                ExMacroMol* m = child->GetKind() == kExAtom ? modelOfAtom(static_cast<const ExAtom*>(child))
                                : child->GetKind() >= kExGroup
                                    ? modelOf(*static_cast<const ExGroup*>(child), mixed)
                                    : nullptr;
                if (mixed) return nullptr;
                if (m && found && m != found) {
                    mixed = true;
                    return nullptr;
                }
                if (m) found = m;
            }
            return found;
        };
        std::function<void(ExGroup&)> distribute = [&](ExGroup& holder) {
            std::vector<ExObject*> children = holder.Children();
            for (ExObject* child : children) {
                if (child->GetKind() < kExGroup || child->GetKind() == kExMacroMol) continue;
                auto* g = static_cast<ExGroup*>(child);
                bool mixed = false;
                if (ExMacroMol* m = modelOf(*g, mixed)) {
                    holder.RemoveChild(g, false);
                    m->AddChild(g);
                } else if (mixed) {
                    distribute(*g);
                }
            }
        };
        distribute(top);
    }
    std::vector<ExGroup*> models;
    for (const auto& [id, m] : firstIds)
        models.push_back(m);
    if (models.empty()) models.push_back(&top);
    for (ExGroup* model : models)
        RejoinCopiesIn(*model);
}

void VrxToMacroMol::RejoinCopiesIn(ExGroup& model) {
    // The model's residues in document order; those in the chain they were read in are the ones copies go
    // back to.
    std::vector<ExGroup*> residues;
    std::vector<ExGroup*> pending{&model};
    while (!pending.empty()) {
        ExGroup* g = pending.back();
        pending.pop_back();
        const auto& children = g->Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if ((*it)->GetKind() < kExGroup || (*it)->GetKind() == kExMacroMol) continue;
            auto* c = static_cast<ExGroup*>(*it);
            if (IsResidue(*c))
                residues.push_back(c);
            else
                pending.push_back(c);
        }
    }
    std::reverse(residues.begin(), residues.end());
    using Key = std::tuple<char, std::int32_t, char, std::string>;
    std::map<Key, ExGroup*> firstOf;
    for (int pass = 0; pass < 2; ++pass)
        for (ExGroup* r : residues)
            if (IsInItsChain(*r) == (pass == 0))
                firstOf.emplace(Key(ChainOfResidue(*r), r->number, r->insertionCode, r->name), r);
    std::set<ExGroup*> rejoined;
    for (ExGroup* copy : residues) {
        ExGroup* residue = firstOf[Key(ChainOfResidue(*copy), copy->number, copy->insertionCode, copy->name)];
        if (!residue || residue == copy) continue;
        std::vector<ExObject*> children = copy->Children();
        for (ExObject* child : children) {
            if (!IsAlternateGroup(child, *copy)) continue;
            auto* alternate = static_cast<ExGroup*>(child);
            ExGroup* same = nullptr;
            for (ExObject* c : residue->Children())
                if (IsAlternateGroup(c, *residue) &&
                    StoredAltLocOf(*static_cast<ExGroup*>(c)) == StoredAltLocOf(*alternate))
                    same = static_cast<ExGroup*>(c);
            if (!same) continue;
            alternate->MoveChildrenTo(*same);
            copy->RemoveChild(alternate, true);
            rejoined.insert(same);
        }
        for (ExObject* child : copy->Children())
            if (child->GetKind() >= kExGroup) rejoined.insert(static_cast<ExGroup*>(child));
        // A copy that holds the residue's atoms of its first alternate location keeps that location's
        // letter; the residue takes it, so that those atoms are written with it.
        if (StoredAltLocOf(*residue) == ' ' && StoredAltLocOf(*copy) != ' ')
            residue->values.SetText(kAltLocValue, std::string(1, StoredAltLocOf(*copy)), true);
        copy->MoveChildrenTo(*residue);
        rejoined.insert(residue);
        // The emptied copy and the groups that held only it.
        ExGroup* empty = copy;
        while (empty && empty != &model && empty->GetKind() != kExMacroMol && empty->Children().empty() &&
               empty->parent) {
            ExGroup* parent = empty->parent;
            parent->RemoveChild(empty, true);
            empty = parent;
        }
    }
    // The atoms came back one fragment at a time: put them in the order of their numbers, the file's order.
    for (ExGroup* group : rejoined) {
        std::vector<ExAtom*> atoms;
        for (ExObject* child : group->Children())
            if (child->GetKind() == kExAtom) atoms.push_back(static_cast<ExAtom*>(child));
        std::stable_sort(atoms.begin(), atoms.end(),
                         [](const ExAtom* a, const ExAtom* b) { return a->number < b->number; });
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

namespace {

// The smallest number of the atoms of an element's subtree (UINT32_MAX without atoms).
std::uint32_t FirstAtomNumber(const PLXObject& element) {
    std::uint32_t first = UINT32_MAX;
    std::vector<const PLXObject*> pending{&element};
    while (!pending.empty()) {
        const PLXObject* e = pending.back();
        pending.pop_back();
        for (const auto& [tag, child] : e->children)
            if (tag == VrxAtom::kTag)
                first = std::min(first, static_cast<const VrxAtom*>(child)->userNum);
            else
                pending.push_back(child);
    }
    return first;
}

} // namespace

void VrxToMacroMol::VisitModelObjectChildren(PLXObject& element, bool withDataItems) {
    // A chain's segments in the order of their atoms, the file's: the model names the pieces a chain's
    // breaks make by their sizes, and the document orders them by those names.
    std::vector<std::pair<std::uint32_t, PLXObject*>> segments;
    if (currentGroup->GetKind() == kExChain) {
        auto [first, last] = element.GetChildrenByTag(VrxFragment::kTag);
        for (auto it = first; it != last; ++it)
            segments.emplace_back(FirstAtomNumber(*it->second), it->second);
        std::stable_sort(segments.begin(), segments.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    std::size_t nextSegment = 0;
    for (auto& [tag, listed] : element.children) {
        PLXObject* child = tag == VrxFragment::kTag && nextSegment < segments.size()
                               ? segments[nextSegment++].second
                               : listed;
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

void VrxToMacroMol::VisitModel(VrxModel& element) {
    VisitModelObjectChildren(element, false);
}

void VrxToMacroMol::VisitFragment(VrxFragment& element) {
    VisitGroup(element);
}

namespace {

// The label of the fragment a piece was split off: "A" for the piece "A.1", "127-283" for "127-283.2", "A.1"
// for "A.1.1"; empty for a label of no piece.
std::string SplitFromLabel(const std::string& label) {
    const std::size_t dot = label.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == label.size()) return {};
    for (std::size_t k = dot + 1; k < label.size(); ++k)
        if (label[k] < '0' || label[k] > '9') return {};
    return label.substr(0, dot);
}

} // namespace

// The model keeps atoms without bonds to the rest of their fragment in pieces of their own, named after the
// fragment, with its label, a point and a number, and holding copies of the atoms' residues. A piece of a
// chain's fragment (the chain "A" or a segment of it between breaks) gives its residue copies that chain, so
// that they go back into their residues; a name and label that several chains' fragments share leaves them.
void VrxToMacroMol::GiveChainsToPieces() {
    for (auto& [piece, key] : pieces)
        for (std::string from = SplitFromLabel(key.second); !from.empty(); from = SplitFromLabel(from)) {
            auto found = fragmentChains.find({key.first, from});
            if (found == fragmentChains.end()) continue;
            const char chain = found->second.size() == 1 ? *found->second.begin() : ' ';
            for (ExObject* child : piece->Children()) {
                if (chain == ' ' || child->GetKind() != kExGroup) continue;
                auto* residue = static_cast<ExGroup*>(child);
                if (StoredChainOf(*residue) == ' ')
                    residue->values.SetText(kSolventChainValue, std::string(1, chain), true);
            }
            break;
        }
}

bool VrxToMacroMol::IsChainGroup(const VrxGroup& group) {
    return group.groupName == "Chain";
}

// The model keeps the import's "SubModel" groups by name; a document made from the model may not carry
// the flag again, so the name counts too, as does the name of the group of each model that a record reader
// of a file of several models makes ("Model 2").
bool VrxToMacroMol::IsSubModelGroup(const VrxGroup& group) {
    if (group.isSubModel || (group.groupName == "SubModel" && !group.groupID.empty())) return true;
    return group.GetTag() != VrxFragment::kTag && group.groupName.rfind("Model ", 0) == 0;
}

void VrxToMacroMol::VisitGroup(VrxGroup& element) {
    VarSwitcher<ExGroup*> scope(currentGroup, currentGroup);
    const bool isFragment = element.GetTag() == VrxFragment::kTag;
    const std::string splitFrom = isFragment ? SplitFromLabel(element.groupID) : std::string();
    if (IsChainGroup(element) && splitFrom.empty()) {
        const char id = element.groupID.size() == 1 ? element.groupID[0] : ' ';
        ExGroup* parent = currentGroup->GetKind() == kExMacroMol
                              ? currentGroup
                              : (currentGroup->parent ? currentGroup->parent : currentGroup);
        currentGroup = parent->Add(std::make_unique<ExChain>(id));
        fragmentChains[{element.groupName, element.groupID}].insert(id);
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
        fragmentChains[{element.groupName, element.groupID}].insert(
            static_cast<ExChain*>(currentGroup)->Identifier());
    } else {
        std::int32_t number = 0;
        char insertion = ' ';
        ParseGroupId(element.groupID, number, insertion);
        const std::string name =
            element.groupName == ModelGroupHierarchy::kFragmentWord ? std::string() : element.groupName;
        auto* g = new ExGroup(name, element.groupID.empty() ? -1 : number, insertion);
        g->numbered = !element.groupID.empty();
        g->ssCode = element.ssFlag;
        currentGroup->AddChild(g);
        currentGroup = g;
        if (!splitFrom.empty()) pieces.push_back({g, {element.groupName, element.groupID}});
    }
    VisitModelObjectChildren(element, true);
}

void VrxToMacroMol::VisitAtom(VrxAtom& element) {
    hv::gPeriodicTable->EnsureLoaded();
    const std::int32_t z = hv::gPeriodicTable->GetAtomicNumber(element.symbol);
    if (z < 1) return;
    auto* atom = new ExAtom();
    atom->core.m_type = z;
    atom->core.m_xyz = element.cartCoords;
    atom->core.m_charge = element.formalCharge;
    atom->name = element.pdbSymbol.empty() ? element.symbol : element.pdbSymbol;
    atom->core.m_label = atom->name;
    atom->number = static_cast<std::int32_t>(element.userNum);
    currentGroup->AddChild(atom);
    atomsById.emplace(element.GetID(), atom);
}

void VrxToMacroMol::VisitBond(VrxBond& element) {
    pendingBonds.emplace_back(&element, currentGroup);
}

void VrxToMacroMol::VisitAtomProperty(VrxAtomProperty& element) {
    pendingProperties.push_back(&element);
}
