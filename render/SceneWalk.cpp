// The scene walk: display records inherited down the group tree, group and chain colours, selected groups,
// residue labels, groups drawn as their chains, and the order of the children (atoms before bonds).
#include <algorithm>
#include <limits>
#include <vector>

#include "model/containers/PartModel.h"
#include "model/groups/BioChain.h"
#include "model/groups/BioChainManager.h"
#include "model/groups/BioUnit.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelFragment.h"
#include "model/objects/ModelGroup.h"
#include "render/ModelDynView.h"

namespace {

bool IsBackboneMode(std::int32_t mode) {
    return mode == 5 || mode == 6 || mode == 7;
}

// Unpacks a colour whose lowest byte comes first: 0x00FF8040 gives 64, 128, 255. The top byte is
// dropped.
RGBBytes BytesOf(std::uint32_t c) {
    return {static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF),
            static_cast<std::uint8_t>((c >> 16) & 0xFF)};
}

// The atoms below a group in child order (lone pairs left out).
void CollectSubtreeAtoms(const ModelGroup& group, std::vector<Atom*>& out, int depth) {
    // Bounds the recursion; the first call passes depth 0.
    if (depth > 256) return;
    for (ModelObject* child : group.GetChildren()) {
        if (auto* atom = dynamic_cast<Atom*>(child)) {
            if (!atom->IsLonePair()) out.push_back(atom);
        } else if (auto* sub = dynamic_cast<ModelGroup*>(child)) {
            CollectSubtreeAtoms(*sub, out, depth + 1);
        }
    }
}

} // namespace

// Negative when a comes first: bonds after everything else; fragments by their number of children.
int CompareVisitOrder(ModelObject* a, ModelObject* b) {
    // A null pointer casts to null and so counts as something other than a bond.
    const bool aBond = dynamic_cast<Bond*>(a) != nullptr, bBond = dynamic_cast<Bond*>(b) != nullptr;
    if (aBond != bBond) return aBond ? 1 : -1;
    auto* fa = dynamic_cast<ModelFragment*>(a);
    auto* fb = dynamic_cast<ModelFragment*>(b);
    if (fa && fb) {
        const auto na = fa->GetChildren().size(), nb = fb->GetChildren().size();
        return na < nb ? -1 : na > nb ? 1 : 0;
    }
    return 0;
}

int ModelDyn3DObjView::VisitFragment(ModelFragment& fragment) {
    return VisitGroup(fragment);
}

// Looks at the mode stored on each group itself, not at the one inherited during the walk, and
// stops at the first match found going down the tree.
bool ModelDyn3DObjView::HasBackboneGroup(ModelGroup& group) const {
    if (IsBackboneMode(static_cast<std::uint8_t>(group.GetDisplayProperties().displayMode))) return true;
    for (ModelObject* child : group.GetChildren())
        if (auto* sub = dynamic_cast<ModelGroup*>(child); sub && HasBackboneGroup(*sub)) return true;
    return false;
}

// Deletes the display records that earlier walks left on an object and everything below it. The
// keep flag protects only the object passed in: the recursion hands down false, so descendants
// lose their records either way. The pointer is cleared after the delete so that it cannot be used
// or deleted again.
void ModelDyn3DObjView::DropCachedDisplay(ModelObject& object, bool keep) {
    if (!keep) {
        ModelDisplayProperties& own = object.GetDisplayProperties();
        delete own.overrideRecord;
        own.overrideRecord = nullptr;
    }
    if (auto* group = dynamic_cast<ModelGroup*>(&object))
        for (ModelObject* child : group->GetChildren())
            if (child) DropCachedDisplay(*child, false);
}

// Draws one group and walks its children. The group's properties are built from the top of
// propertyStack, so the stack must hold at least one entry before the walk starts. The result is
// pushed while the children are visited, which is how they inherit it, and popped at the end.
int ModelDyn3DObjView::VisitGroup(ModelGroup& group) {
    // The inline stack holds 256 open groups; deeper levels are not drawn.
    if (propertyStack.Size() >= 256) return 0;
    const ModelDisplaySettings& settings = model->GetDisplaySettings();
    // Saved so that the flag set for a selected group reaches its descendants but not the siblings
    // visited after it.
    const bool savedInSelected = inSelectedGroup;
    if (model->IsObjectSelected(&group, false)) inSelectedGroup = true;
    // The inherited values are copied first and the group's own settings applied on top, so the
    // group wins over its parents.
    ModelDisplayProperties R(propertyStack.Back());
    group.GetDisplayProperties().ApplyTo(R);
    const std::string& name = group.GetName();
    const std::int32_t mode = static_cast<std::uint8_t>(R.displayMode);
    // A group without a colour of its own (a residue the substructure table does not know) keeps the
    // inherited colour rather than painting its atoms black.
    const bool groupColour =
        group.GetDisplayProperties().HasOwnColor() &&
        ((settings.colorByType == 4 && name == "Chain") ||
         (settings.colorByType == 2 && !IsBackboneMode(mode) && name != "Chain" && name != "Root" &&
          name != "Backbone" && group.GetDisplayProperties().IsDefault()));
    // Selection outranks the group colour and also forces the group visible, so a hidden group
    // shows while it is selected.
    if (model->IsObjectSelected(&group, true)) {
        R.visibility = 1;
        R.color = BytesOf(settings.highlightedColor);
        R.colorApplied = true;
    } else if (groupColour) {
        R.color = group.GetDisplayProperties().color;
        R.colorApplied = true;
    }
    // Stays -1 when no labels are wanted or the name is longer than three characters; the range
    // tests below then fail.
    std::int32_t residueType = -1;
    if ((settings.residueLabelDisplay || R.groupLabels == 1 || R.groupLabels == 3) && name.size() <= 3)
        residueType = GetResidueTypeIndex(name);
    // Residue labels are switched on only where neither the group nor a parent has decided about
    // labels, so an explicit setting is kept.
    if (settings.residueLabelDisplay && R.groupLabels == ModelDisplayProperties::kAsParent &&
        residueType >= 0 && residueType <= 42)
        R.groupLabels = 1;
    group.GetDisplayProperties().SetOverride(R);
    BioChainManager* chains = model->GetBioChainManager();
    const bool chainOnly = chains && chains->GetBiopolymerGroups().count(&group) != 0;
    // Changed after the override was set and before the push, so children inherit mode 0 in the
    // wire-frame pass. It also makes the backbone tests below fail, so the children of a
    // chain-only group are walked in this pass.
    if (wireFramePass) R.displayMode = 0;
    propertyStack.PushBack(R);

    if (IsBackboneMode(static_cast<std::uint8_t>(R.displayMode)) && !wireFramePass && R.visibility != 0 &&
        chains) {
        const auto& byGroup = chains->GetChainsByGroup();
        if (auto it = byGroup.find(&group); it != byGroup.end()) {
            // The colour for each chain is chosen in this order: the highlight of a selected chain
            // group when R brings no colour, then the chain's own colour when colouring by type 4,
            // then R's colour, or null if it has none.
            const bool hasColour = R.colorApplied;
            std::uint8_t colour[3] = {R.color.red, R.color.green, R.color.blue};
            for (BioChain* chain : it->second) {
                if (!chain || chain->GetCount() < 1) continue;
                BioUnit* first = chain->GetFirst();
                Atom* trace = first ? first->GetTraceAtom() : nullptr;
                // A chain is drawn here only if its trace atom is linked to this view; chains
                // without a trace atom are skipped.
                if (!trace || static_cast<ModelDynView*>(trace->GetViewLink()) != this) continue;
                ModelGroup* chainGroup = chain->chainGroup;
                if (!hasColour && chainGroup && chainGroup != &group &&
                    model->IsObjectSelected(chainGroup, true)) {
                    const RGBBytes h = BytesOf(settings.highlightedColor);
                    const std::uint8_t highlight[3] = {h.red, h.green, h.blue};
                    DrawChain(*chain, static_cast<std::uint8_t>(R.displayMode), highlight);
                    continue;
                }
                // A chain perceived from bonds is coloured by chain here, as no group of its own is walked.
                if (settings.colorByType == 4 && !chain->atoms.empty() &&
                    !model->IsObjectSelected(&group, true)) {
                    const RGBBytes c = chainGroup ? chainGroup->GetDisplayProperties().color : chain->color;
                    const std::uint8_t own[3] = {c.red, c.green, c.blue};
                    DrawChain(*chain, static_cast<std::uint8_t>(R.displayMode), own);
                    continue;
                }
                DrawChain(*chain, static_cast<std::uint8_t>(R.displayMode), hasColour ? colour : nullptr);
            }
        }
    }

    if ((R.groupLabels == 1 || R.groupLabels == 3) && !group.GetPassThrough() && R.visibility != 0) {
        std::vector<Atom*> atoms;
        CollectSubtreeAtoms(group, atoms, 0);
        Atom* anchor = nullptr;
        // For these residue types the label sits on the first atom whose name contains CA. If
        // there is none, the search below takes over.
        if (residueType >= 0 && residueType <= 23)
            for (Atom* a : atoms)
                if (a->nameText.find("CA") != std::string::npos) {
                    anchor = a;
                    break;
                }
        // Otherwise the label goes to the non-hydrogen atom nearest the centroid, the earlier one
        // on a tie. Atoms at x = 0, 1 and 5 have their centroid at 2 and squared distances 4, 1
        // and 9, so the one at 1 is taken.
        if (!anchor && !atoms.empty()) {
            Point3D c;
            for (Atom* a : atoms)
                c += a->GetXYZ();
            c *= 1.0 / static_cast<double>(atoms.size());
            double best = std::numeric_limits<double>::max();
            for (Atom* a : atoms) {
                if (a->IsHydrogen()) continue;
                const double d = a->GetXYZ().SquaredDistanceTo(c);
                if (d < best) {
                    best = d;
                    anchor = a;
                }
            }
            // Reached when the group holds hydrogens only.
            if (!anchor) anchor = atoms.front();
        }
        if (anchor) {
            groupLabelAtoms.insert(anchor);
            const RGBBytes l = BytesOf(settings.labelColor);
            const std::uint8_t colour[3] = {l.red, l.green, l.blue};
            AddLabel(group.GetFullName(), colour, anchor->GetXYZ(), Point3D(0, 0, 3.0), false);
        }
    }

    // The chain drawing stands in for the whole group, so its children are not visited. Their
    // records from an earlier walk would be out of date and are dropped, while the group keeps the
    // one set above.
    if (IsBackboneMode(static_cast<std::uint8_t>(R.displayMode)) && chainOnly) {
        DropCachedDisplay(group, true);
    } else {
        // A copy is sorted, so the group's own child order is left alone.
        std::vector<ModelObject*> children(group.GetChildren().begin(), group.GetChildren().end());
        std::stable_sort(children.begin(), children.end(),
                         [](ModelObject* a, ModelObject* b) { return CompareVisitOrder(a, b) < 0; });
        for (ModelObject* child : children)
            if (child) child->Accept(*this);
    }
    // Undoes the push and the selection flag. A return added between the push and this point would
    // leave the group's properties in force for its siblings.
    propertyStack.PopBack();
    inSelectedGroup = savedInSelected;
    return 0;
}
