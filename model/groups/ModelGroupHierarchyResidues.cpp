// Building chain, residue and backbone groups from the residue records of a record-based file: one
// "Chain" group per chain identifier and fragment, one residue group per record (and fragment), a
// pass-through "Backbone" group inside each residue for its backbone atoms, chain colours from the
// view's colour table and residue colours from the substructure table.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "model/containers/ViewableModel.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/display/PaletteColor.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelFragment.h"
#include "model/objects/ModelGroup.h"
#include "model/records/ModelFileRecord.h"
#include "model/standins/ResidueColorLookup.h"

namespace {

const ResidueColorLookup gNoRecords;
const ResidueColorLookup* gLookup = &gNoRecords;

// Sets both the colour and the default colour of the group's own record, then notifies the group.
void SetBothColors(ModelGroup* group, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    ModelDisplayProperties& props = group->GetOwnDisplayProperties();
    props.color = {r, g, b};
    props.defaultColor = {r, g, b};
    props.NotifyOwner();
}

} // namespace

bool ResidueColorLookup::FindRecordColor(const std::string&, ResidueRecordColor&) const {
    return false;
}

void SetResidueColorLookup(const ResidueColorLookup* lookup) {
    gLookup = lookup ? lookup : &gNoRecords;
}

const ResidueColorLookup& GetResidueColorLookup() {
    return *gLookup;
}

void ModelGroupHierarchy::BuildResidueGroups(const std::vector<ModelFileResidue>& residues) {
    static const std::vector<Atom*> kNoAtoms;
    const std::vector<Atom*>& atoms = m_model ? m_model->GetAtoms() : kNoAtoms;
    // The records come from a file: an index outside the model's atom list is dropped, never used.
    auto atomAt = [&](std::int32_t index) -> Atom* {
        if (index < 0 || static_cast<std::int64_t>(index) >= static_cast<std::int64_t>(atoms.size()))
            return nullptr;
        return atoms[static_cast<std::size_t>(index)];
    };

    std::map<ModelFragment*, std::map<std::string, ModelGroup*>> chainGroups;
    std::map<ModelGroup*, std::map<const ModelFileResidue*, ModelGroup*>> residuesInChains;
    std::map<ModelFragment*, std::map<const ModelFileResidue*, ModelGroup*>> residuesWithoutChain;
    std::map<ModelGroup*, ModelGroup*> backboneGroups;
    std::vector<ModelGroup*> mergedParents;
    const ModelFileResidue* backboneRecord = nullptr;
    std::uint32_t chainCounter = 0;
    const ResidueColorLookup& lookup = GetResidueColorLookup();

    auto makeResidue = [&](const ModelFileResidue& record, ModelGroup* parent, bool inChain) {
        auto* group = new ModelGroup(this, parent, record.residueName, record.residueNumber, nullptr);
        ResidueRecordColor color;
        if (lookup.FindRecordColor(record.residueName, color) && (inChain || !color.HasNoColor()))
            SetBothColors(group, color.red, color.green, color.blue);
        parent->AddChild(group);
        return group;
    };

    // Residues: each atom goes into the residue group of its record, made once per chain group (or
    // fragment, without a chain identifier).
    for (const ModelFileResidue& record : residues) {
        if (record.residueName == "Backbone") {
            backboneRecord = &record;
            continue;
        }
        for (std::int32_t index : record.atoms) {
            Atom* atom = atomAt(index);
            ModelFragment* fragment = atom ? atom->GetFragment() : nullptr;
            if (!fragment) continue;
            ModelGroup* residue = nullptr;
            if (!record.chainId.empty()) {
                ModelGroup*& chain = chainGroups[fragment][record.chainId];
                if (!chain) {
                    chain = new ModelGroup(this, fragment, "Chain", record.chainId, nullptr);
                    ++chainCounter;
                    const std::array<std::uint8_t, 3> c = GetPaletteColorBytes(chainCounter);
                    SetBothColors(chain, c[0], c[1], c[2]);
                    fragment->AddChild(chain);
                }
                ModelGroup*& made = residuesInChains[chain][&record];
                if (!made) made = makeResidue(record, chain, true);
                residue = made;
            } else {
                ModelGroup*& made = residuesWithoutChain[fragment][&record];
                if (!made) made = makeResidue(record, fragment, false);
                residue = made;
            }
            MoveObject(atom, residue);
            atom->RefileBondParents();
        }
    }

    // Hydrogens that no record listed join the group of the atom they are bonded to.
    for (Atom* atom : atoms) {
        if (!atom || atom->GetSymbol() != "H" || atom->GetNumBonds() < 1) continue;
        if (!dynamic_cast<ModelFragment*>(atom->GetParent())) continue;
        Bond* bond = atom->GetBond(0);
        Atom* other = bond ? bond->GetOtherAtom(atom) : nullptr;
        if (!other || !other->GetParent() || other->GetParent() == atom->GetParent()) continue;
        MoveObject(atom, other->GetParent());
        atom->RefileBondParents();
    }

    // Backbone atoms go into a pass-through "Backbone" group inside their group, shown through the top
    // backbone group's display record.
    if (backboneRecord) {
        for (std::int32_t index : backboneRecord->atoms) {
            Atom* atom = atomAt(index);
            ModelGroup* parent = atom ? atom->GetParent() : nullptr;
            if (!parent) continue;
            ModelGroup*& backbone = backboneGroups[parent];
            if (!backbone) {
                backbone = new ModelGroup(this, parent, "Backbone", "", m_topBackbone);
                backbone->SetPassThrough(true);
                parent->AddChild(backbone);
            }
            MoveObject(atom, backbone);
            atom->RefileBondParents();
        }
    }

    // A fragment whose only member is a chain group is turned around: Q > "Chain" > fragment > residues.
    std::vector<ModelFragment*> fragments;
    GetFragments(fragments);
    for (ModelFragment* fragment : fragments) {
        if (fragment->GetChildSet().size() != 1) continue;
        auto* chain = dynamic_cast<ModelGroup*>(*fragment->GetChildSet().begin());
        if (!chain || chain->GetName() != "Chain") continue;
        ModelGroup* q = fragment->GetParent();
        if (!q) continue;
        const ModelGroup::ChildList members(chain->GetChildren());
        for (ModelObject* member : members)
            MoveObject(member, fragment);
        if (std::find(mergedParents.begin(), mergedParents.end(), q) == mergedParents.end())
            mergedParents.push_back(q);
        MoveObject(chain, q);
        MoveObject(fragment, chain);
    }
    // Pieces of one chain (several fragments with the same chain identifier) become one chain group.
    for (ModelGroup* parent : mergedParents)
        MergeDuplicateGroups(parent);
    PlaceBackboneGroup();
}
