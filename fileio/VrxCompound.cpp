/*
 * Answers compound queries from parsed XML elements and builds the matching atoms, bonds and
 * groups in a model. The constructor walks the document once, sorts the atoms and maps element ids
 * to sorted positions; queries and bond creation depend on that order. CreateAtoms has to run
 * before CreateBonds, which finds the atoms by position from firstAtom, and before GroupForAtom,
 * which looks up the element each atom came from. The maps of atoms and groups grow during these
 * const calls and are kept for the object's life.
 */
#include "fileio/VrxCompound.h"

#include <algorithm>

#include "model/containers/ConnectionTable.h"
#include "model/containers/ModelObjectSet.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelGroup.h"
#include "platform/ErrorCodes.h"
#include "xmlmodel/VrxAtom.h"
#include "xmlmodel/VrxAttachmentPoint.h"
#include "xmlmodel/VrxBond.h"
#include "xmlmodel/VrxDisplayAttributes.h"
#include "xmlmodel/VrxElementNames.h"
#include "xmlmodel/VrxGroup.h"
#include "xmlmodel/VrxModel.h"

namespace {

// Checks the class as well as the tag, because MakeGroup later casts on the tag alone. Null gives
// false.
bool IsGroupOrFragment(const PLXObject* element) {
    return element && (element->tag == VrxTag::group || element->tag == VrxTag::fragment) &&
           dynamic_cast<const VrxGroup*>(element);
}

// Appends the element to the list when it is of the list's class; the element, or null.
template <class T> const T* Collect(const PLXObject* element, std::vector<const T*>& list) {
    // An element with the right tag but another class is not collected, and Gather then descends
    // into its children.
    const auto* e = dynamic_cast<const T*>(element);
    if (e) list.push_back(e);
    return e;
}

// One value per atom element, in the compound's atom order, in place of what the list held.
template <class T, class F>
ErrCode FromAtoms(const std::vector<const VrxAtom*>& atoms, std::vector<T>& out, F value) {
    out.clear();
    for (const VrxAtom* atom : atoms)
        out.push_back(value(*atom));
    return 0;
}

} // namespace

VrxCompound::VrxCompound(const VrxObject* document) {
    if (document) Gather(document);
    // A stable sort keeps atoms with equal numbers in document order.
    std::stable_sort(atoms.begin(), atoms.end(),
                     [](const VrxAtom* a, const VrxAtom* b) { return a->userNum < b->userNum; });
    // Built after sorting, since it stores sorted positions. If an id occurs twice, emplace keeps
    // the first, lower position.
    for (std::size_t i = 0; i < atoms.size(); ++i)
        atomIndexById.emplace(atoms[i]->GetID(), i);
}

// Depth first from the document, children in the order of their collection; only the first model element
// is entered. Walked with a stack of its own, so deep documents cost no call depth.
void VrxCompound::Gather(const PLXObject* root) {
    std::vector<const PLXObject*> pending{root};
    while (!pending.empty()) {
        const PLXObject* element = pending.back();
        pending.pop_back();
        bool enter = true;
        switch (element->tag) {
        case VrxTag::model:
            // A further model element is passed over with its whole subtree. One of an unexpected
            // class is too, but it leaves the pointer null, so a later one can still be taken.
            if (model || !(model = dynamic_cast<const VrxModel*>(element))) {
                enter = false;
                break;
            }
            hasAtomTypeNames = true;
            break;
        case VrxTag::atom:
            if (const auto* atom = Collect(element, atoms)) {
                // One atom without a type name is enough to withdraw the names for the whole
                // compound.
                if (atom->atType.empty()) hasAtomTypeNames = false;
                enter = false;
            }
            break;
        case VrxTag::bond:
            enter = !Collect(element, bonds);
            break;
        case VrxTag::attachmentPoint:
            enter = !Collect(element, attachmentPoints);
            break;
        case VrxTag::attachmentCoordinates:
            enter = !Collect(element, attachmentCoordinates);
            break;
        default:
            break;
        }
        if (!enter) continue;
        // Pushed in reverse, so that the first child is taken next.
        for (auto it = element->children.rbegin(); it != element->children.rend(); ++it)
            if (it->second) pending.push_back(it->second);
    }
}

ErrCode VrxCompound::GetCartesianCoordinates(std::vector<Point3D>& points) const {
    return FromAtoms(atoms, points, [](const VrxAtom& a) { return a.cartCoords; });
}

ErrCode VrxCompound::GetAttachments(std::vector<AttachmentEntry>& entries) const {
    entries.clear();
    for (const VrxAttachmentPoint* point : attachmentPoints) {
        // The attachment point names its atom by element id; the entry holds the sorted position
        // instead.
        auto it = atomIndexById.find(point->attAtom);
        if (it == atomIndexById.end()) continue;
        entries.push_back(AttachmentEntry{static_cast<std::int32_t>(it->second), point->attBondOrder, 0});
    }
    return 0;
}

ErrCode VrxCompound::GetSymbols(std::vector<std::string>& symbols) const {
    return FromAtoms(atoms, symbols, [](const VrxAtom& a) { return a.symbol; });
}

ErrCode VrxCompound::GetSerialNumbers(std::vector<std::int32_t>& numbers) const {
    return FromAtoms(atoms, numbers, [](const VrxAtom& a) { return static_cast<std::int32_t>(a.userNum); });
}

ErrCode VrxCompound::GetAtomTypeNames(std::vector<std::string>& names) const {
    return FromAtoms(atoms, names, [](const VrxAtom& a) { return a.atType; });
}

ErrCode VrxCompound::CreateAtoms(ModelObjectSet& set, const Point3D& offset) const {
    for (const VrxAtom* element : atoms) {
        Atom* atom = set.CreateAtom();
        if (!atom) return 1;
        // Remembered so that GroupForAtom can find the element's parent later.
        elementByAtom.emplace(atom, element);
        ApplyVrxDisplayAttributes(*element, *atom);
        atom->workMark = 0;
        atom->selectedMark = 0;
        // The document's number is not put on the atom; callers get it through GetSerialNumbers.
        atom->SetSerialNumber(-1);
        // The symbol brings the element's colours; colours the element gives itself are kept.
        ModelDisplayProperties& d = atom->GetDisplayProperties();
        // Copied before SetSymbol, which changes the colours in the same display record. Either
        // flag restores both colours.
        const RGBBytes colour = d.color, defaultColour = d.defaultColor;
        atom->SetSymbol(element->symbol);
        if (element->colorsGiven || element->objectColorIsApplied) {
            d.color = colour;
            d.defaultColor = defaultColour;
        }
        atom->SetPartialCharge(element->charge);
        const Point3D& p = element->cartCoords;
        // Written as a negated range so that NaN, which fails every comparison, is refused too.
        // The limits are inclusive and apply before the offset: 1990 with an offset of 100 is
        // accepted and placed at 2090. The atom being checked is already in the set when this
        // fails.
        for (double c : {p.x, p.y, p.z})
            if (!(c >= -2000.0 && c <= 2000.0)) return SetErrorTextFromList(ErrInvalidData(), 7310, 0);
        atom->SetXYZ(p + offset);
        atom->SetRingState(0);
        atom->extraIntegers[0] = atom->extraIntegers[1] = 0;
    }
    return 0;
}

ErrCode VrxCompound::CreateBonds(ModelObjectSet& set, std::int32_t firstAtom) const {
    // A compound without atoms gives error 1 even when it has no bonds.
    if (atomIndexById.empty()) return 1;
    const std::int64_t atomsInSet = set.GetNumAtoms();
    for (const VrxBond* element : bonds) {
        auto it1 = atomIndexById.find(element->bondAtom1);
        auto it2 = atomIndexById.find(element->bondAtom2);
        if (it1 == atomIndexById.end() || it2 == atomIndexById.end()) return 1;
        // Added in 64 bits so that a large firstAtom cannot overflow before the range check. With
        // firstAtom 10, the third sorted atom is atom 12. This relies on the atoms lying in the
        // set one after another in compound order.
        const std::int64_t i1 = std::int64_t{firstAtom} + static_cast<std::int64_t>(it1->second);
        const std::int64_t i2 = std::int64_t{firstAtom} + static_cast<std::int64_t>(it2->second);
        if (i1 < 0 || i2 < 0 || i1 >= atomsInSet || i2 >= atomsInSet) return 1;
        Atom* a1 = set.GetAtom(static_cast<std::int32_t>(i1));
        Atom* a2 = set.GetAtom(static_cast<std::int32_t>(i2));
        Bond* bond = set.CreateBond(a1, a2); // null also for an atom bonded to itself
        if (!bond) return 1;
        bond->SetStoredOrder(element->bondOrder);
        bond->SetBondType(element->bondOrderType);
        // A bond counts as selected when both its ends are. The mark is set directly, so the set's
        // counter must be raised along with it.
        if (a1->selectedMark && a2->selectedMark) {
            bond->selectedMark = 1;
            ++set.m_numBondsSelected;
        }
    }
    return 0;
}

ModelGroup* VrxCompound::GroupForAtom(ConnectionTable& model, ModelGroup* group, Atom* atom) const {
    auto it = elementByAtom.find(atom);
    if (it == elementByAtom.end()) return group;
    const PLXObject* parent = it->second->GetParent();
    if (!IsGroupOrFragment(parent)) return group;
    // A null result, from a chain that does not close, falls back to the caller's group.
    ModelGroup* made = MakeGroup(model, group, parent);
    return made ? made : group;
}

// The model group of a group element: made once per element, nested like the group elements around it up to
// the nearest fragment element, which stands for `top`. Null when the chain of groups is not closed by a
// fragment or a group made before.
ModelGroup* VrxCompound::MakeGroup(ConnectionTable& model, ModelGroup* top, const PLXObject* element) const {
    // For fragment > A > B > atom the chain becomes B, A with `top` as base; A is then made under
    // `top` and B under A, and B is returned. The next atom in B finds it at once and makes
    // nothing.
    std::vector<const VrxGroup*> chain; // innermost first
    ModelGroup* base = nullptr;
    for (const PLXObject* e = element;;) {
        if (e->tag == VrxTag::fragment) {
            base = top;
            break;
        }
        if (e->tag != VrxTag::group) return nullptr;
        const auto* g = static_cast<const VrxGroup*>(e);
        if (auto found = groupByElement.find(g); found != groupByElement.end()) {
            base = found->second;
            break;
        }
        chain.push_back(g);
        e = e->GetParent();
        // Reaching another kind of element, or the root, gives up before any group has been made,
        // so no partial nesting is left behind.
        if (!IsGroupOrFragment(e)) return nullptr;
    }
    if (!base) return nullptr;
    // Outermost first, because each new group needs its parent to exist.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const VrxGroup* g = *it;
        auto* made = new ModelGroup(model.GetGroupHierarchy(), nullptr, g->groupName, g->groupID, nullptr);
        groupByElement.emplace(g, made);
        if (g->isCollapsed) made->SetPassThrough(true);
        base->AddChild(made);
        base = made;
    }
    return base;
}
