// The converter the model uses and its last step: the converted atoms and bonds become atoms and bonds of
// the control's model, with symbols, types, charges, ring marks, z-matrix references and unique serial
// numbers, optionally put to the right of what the model's view shows.
#include <algorithm>
#include <map>
#include <vector>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkNicknameExpansion.h"
#include "chemcore/objects/mkSuperatom.h"
#include "forcefield/convert/Vrt2DStructureConverter.h"
#include "forcefield/perception/PseudoAtomText.h"
#include "hvutil/MatrixTemplate3D.h"
#include "model/containers/ConnectionTable.h"
#include "model/containers/ModelView.h"
#include "model/containers/ProcessSwitches.h"
#include "model/containers/ViewableModel.h"
#include "model/groups/BuildParentHelper.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelFragment.h"
#include "model/objects/ModelGroup.h"
#include "parameters/AtomTypeEntry.h"
#include "parameters/ParameterSet.h"

namespace {

// Expands the molecule's superatoms (a file's abbreviated groups) one at a time, nested ones as they come
// out, and gives each group's atoms back the positions they had inside the superatom (the expansion lays a
// group out in the plane). The groups in expansion order, their atoms numbered as in the final molecule. A
// superatom that cannot be expanded stays one atom.
std::vector<ModelStructureConvertor::ExpandedSuperatom> ExpandSuperatoms(mkMolecule& molecule) {
    std::vector<ModelStructureConvertor::ExpandedSuperatom> groups;
    // The group each atom came from (-1 for none), renumbered with every expansion.
    std::vector<int> groupOf(static_cast<std::size_t>(std::max(molecule.GetNA(), 0)), -1);
    auto next = [&]() {
        for (int i = 0; i < molecule.GetNA(); ++i)
            if (const mkAtom* atom = molecule.GetAtom(i); atom && atom->IsSuperatom()) return i;
        return -1;
    };
    // Each expansion takes one superatom away; nested groups count once more each.
    for (int s = next(), guard = 0; s >= 0 && guard < 100000; s = next(), ++guard) {
        auto* superatom = static_cast<mkSuperatom*>(molecule.GetAtom(s));
        const std::string label = superatom->m_label;
        std::vector<Point3D> inner;
        for (int k = 0; k < superatom->GetMolecule().GetNA(); ++k)
            inner.push_back(superatom->GetMolecule().GetAtom(k)
                                ? superatom->GetMolecule().GetAtom(k)->GetXYZ()
                                : Point3D());
        mkNumberTable step, placed;
        mkSet atoms(0);
        mkExpandNicknameRequest request;
        request.superatom = s;
        request.atomTable = &step;
        request.innerTable = &placed;
        request.atomSet = &atoms;
        try {
            molecule.ExpandNickname(request);
        } catch (const std::exception&) {
            break;
        }
        for (std::size_t k = 0; k < placed.size() && k < inner.size(); ++k)
            if (placed[k] >= 0 && placed[k] < molecule.GetNA() && molecule.GetAtom(placed[k]))
                molecule.GetAtom(placed[k])->XYZ() = inner[k];
        std::vector<int> renumbered(static_cast<std::size_t>(std::max(molecule.GetNA(), 0)), -1);
        for (std::size_t old = 0; old < step.size() && old < groupOf.size(); ++old)
            if (step[old] >= 0 && static_cast<std::size_t>(step[old]) < renumbered.size())
                renumbered[static_cast<std::size_t>(step[old])] = groupOf[old];
        for (int a = atoms.Next(); a >= 0; a = atoms.Next(a))
            if (static_cast<std::size_t>(a) < renumbered.size())
                renumbered[static_cast<std::size_t>(a)] = static_cast<int>(groups.size());
        groupOf = std::move(renumbered);
        groups.push_back({label, {}});
    }
    for (std::size_t a = 0; a < groupOf.size(); ++a)
        if (groupOf[a] >= 0)
            groups[static_cast<std::size_t>(groupOf[a])].atoms.push_back(static_cast<int>(a));
    return groups;
}

} // namespace

ModelStructureConvertor::ModelStructureConvertor(mkMolecule* core, bool keepGeometry, ConvertOptions options)
    : Vrt2DStructureConverter(nullptr, std::move(options)) {
    if (core) superatoms_ = ExpandSuperatoms(*core);
    Setup(core, keepGeometry);
}

bool ModelStructureConvertor::Convert2DTo3D() {
    return Convert(false, false);
}

void ModelStructureConvertor::PrepareRectification() {
    try {
        AddAllHydrogens();
    } catch (const std::exception& e) {
        failure_ = e.what();
    }
}

void ModelStructureConvertor::TransferToModel(ConnectionTable& model, std::int32_t addMode) {
    WriteToModel(model, addMode != 0);
}

namespace {
const AtomTypeEntry* TypeByName(const char* name) {
    return gBuildingAtomTypeTable ? gBuildingAtomTypeTable->FindByName(name) : nullptr;
}

// Gives every atom whose serial is below 1 or taken by an earlier atom the next free number, rising from 1.
// True when the atoms then hold exactly the numbers 1 to their count.
bool AssignFreeSerials(ModelObjectSet& model) {
    const std::int32_t count = model.GetNumAtoms(); // every atom, lone pairs and dummies included
    std::vector<bool> taken(static_cast<std::size_t>(count) + 1, false);
    for (std::int32_t i = 0; i < count; ++i) {
        Atom* atom = model.GetAtom(i);
        const std::int32_t serial = atom->GetSerialNumber();
        if (serial < 1) continue;
        if (static_cast<std::size_t>(serial) >= taken.size())
            taken.resize(static_cast<std::size_t>(serial) + 10, false);
        if (taken[static_cast<std::size_t>(serial)])
            atom->SetSerialNumber(-1);
        else
            taken[static_cast<std::size_t>(serial)] = true;
    }
    auto* table = dynamic_cast<ConnectionTable*>(&model);
    std::size_t next = 1;
    for (std::int32_t i = 0; i < count; ++i) {
        Atom* atom = model.GetAtom(i);
        if (atom->GetSerialNumber() >= 1) continue;
        while (next < taken.size() && taken[next])
            ++next;
        if (next >= taken.size()) taken.resize(next + 10, false);
        taken[next] = true;
        atom->SetSerialNumber(static_cast<std::int32_t>(next));
        if (table) table->TakeSerialNumber(static_cast<std::int32_t>(next));
    }
    std::int32_t largest = 0;
    for (std::int32_t i = 0; i < count; ++i)
        largest = std::max(largest, model.GetAtom(i)->GetSerialNumber());
    return largest == count;
}

// The same for atoms appended to a model whose `before` atoms hold exactly the numbers 1 to `before`: the
// new atoms, none numbered yet, take the numbers that follow in atom order, as the whole pass gives them.
// False, with nothing done, when some new atom already has a number.
bool NumberAppendedAtoms(ModelObjectSet& model, std::int32_t before, const std::vector<Atom*>& created) {
    for (const Atom* atom : created)
        if (atom->GetSerialNumber() >= 1) return false;
    auto* table = dynamic_cast<ConnectionTable*>(&model);
    std::int32_t next = before;
    for (Atom* atom : created) {
        atom->SetSerialNumber(++next);
        if (table) table->TakeSerialNumber(next);
    }
    return true;
}
} // namespace

void ModelStructureConvertor::GroupExpandedSuperatoms(ModelGroupHierarchy& hierarchy,
                                                      const std::vector<Atom*>& created) {
    std::int32_t number = 0;
    for (const ExpandedSuperatom& superatom : superatoms_) {
        std::vector<Atom*> members;
        for (int a : superatom.atoms)
            if (a >= 0 && static_cast<std::size_t>(a) < created.size() &&
                created[static_cast<std::size_t>(a)])
                members.push_back(created[static_cast<std::size_t>(a)]);
        ModelFragment* fragment = members.empty() ? nullptr : members.front()->GetFragment();
        if (!fragment || superatom.label.empty()) continue;
        auto* group =
            new ModelGroup(&hierarchy, fragment, superatom.label, std::to_string(++number), nullptr);
        fragment->AddChild(group);
        for (Atom* atom : members) {
            if (atom->GetFragment() != fragment) continue;
            hierarchy.MoveObject(atom, group);
            atom->RefileBondParents();
        }
    }
}

void ModelStructureConvertor::WriteToModel(ModelObjectSet& model, bool placeBesideModel) {
    auto* viewable = dynamic_cast<ViewableModel*>(&model);
    BuildParentHelper parents(viewable);
    ModelView* view = viewable ? viewable->GetAttachedView() : nullptr;
    std::vector<Atom*> created;
    // In an append batch the fragments of a model that were up to date before the write are extended by
    // the new atoms' own, and the whole-model steps wait for the batch's end.
    const bool batched = viewable && viewable->InAppendBatch();
    ModelGroupHierarchy* hierarchy = viewable ? viewable->GetGroupHierarchy() : nullptr;
    const bool fragmentsCurrent = hierarchy && !hierarchy->AreFragmentsDirty();
    if (!atoms.empty()) {
        const std::int32_t before = model.GetNumAtoms();
        // The atoms already shown, counted only where the new ones are placed beside them.
        const std::int32_t existing = placeBesideModel && view ? model.CountAtoms(false, false, false) : 0;
        Point3D centre(0.0, 0.0, 0.0);
        if (placeBesideModel) {
            for (const vrtAtom* atom : atoms)
                centre = centre + atom->GetXYZ();
            centre *= 1.0 / static_cast<double>(atoms.size());
        }
        // Symbols and types are settled before the first model atom exists: a lookup that throws (a
        // missing data file) then leaves the model as it was.
        std::vector<std::string> symbols(atoms.size());
        std::vector<const AtomTypeEntry*> types(atoms.size());
        for (std::size_t i = 0; i < atoms.size(); ++i) {
            const vrtAtom* u = atoms[i];
            const mkAtom* core = u->coreAtom;
            if (u->symbol == "?") {
                symbols[i] = "Du";
                types[i] = TypeByName("Du");
            } else if (core && core->m_type == 1 && core->m_mass == 2) {
                symbols[i] = "D";
                types[i] = TypeByName("D");
            } else {
                symbols[i] = u->symbol;
                types[i] = u->atomType;
            }
        }
        // The model atom made for each converter atom, by the converter atom's place in `atoms`.
        std::vector<Atom*> made(atoms.size(), nullptr);
        auto madeFor = [&](const VrtAtom* r) -> Atom* {
            const auto found = std::find(atoms.begin(), atoms.end(), r);
            return found == atoms.end() ? nullptr : made[static_cast<std::size_t>(found - atoms.begin())];
        };
        auto reference = [&](const VrtAtom* r) -> Atom* {
            if (!r) return nullptr;
            const std::int32_t index = r->GetIndex(); // the atom's place in `atoms`, checked
            if (index >= 0 && static_cast<std::size_t>(index) < atoms.size() &&
                atoms[static_cast<std::size_t>(index)] == r)
                return made[static_cast<std::size_t>(index)];
            return madeFor(r);
        };
        for (std::size_t i = 0; i < atoms.size(); ++i) {
            vrtAtom* u = atoms[i];
            Atom* v = model.CreateAtom();
            v->SetSymbol(symbols[i]);
            // Deuterium is the model's own element "D"; every other isotope is its element with a mass
            // number.
            if (const mkAtom* core = u->coreAtom; core && symbols[i] != "D" && symbols[i] != "Du")
                v->SetMassNumber(core->m_mass);
            // A file's R, list, query or pseudo atom is a dummy atom that keeps, as its name, what it was.
            if (const mkAtom* core = u->coreAtom; core && symbols[i] == "Du")
                v->SetPseudoAtomText(PseudoAtomText(*core));
            if (const AtomTypeEntry* type = types[i]) {
                v->SetAtomType(type);
                v->typeNumber = type->TypeNumber;
            }
            v->SetPartialCharge(u->GetPartialCharge());
            v->SetFormalCharge(u->GetFormalCharge());
            v->SetRingSize(u->GetRingSize());
            v->SetRingState(u->GetRingState());
            v->SetXYZ(u->GetXYZ() - centre);
            v->stereoLeftOpen = i < atomStereoOpen.size() && atomStereoOpen[i] ? 1 : 0;
            if (const mkAtom* core = u->coreAtom; core && core->m_radical >= 1 && core->m_radical <= 3)
                v->radical = static_cast<std::uint8_t>(core->m_radical);
            made[i] = v;
            created.push_back(v);
        }
        // In a batch whose earlier atoms are numbered 1 to their count the new ones are numbered on from
        // there.
        if (batched && viewable->GetBatchSerialRun() == before && NumberAppendedAtoms(model, before, created))
            viewable->SetBatchSerialRun(model.GetNumAtoms());
        else if (AssignFreeSerials(model) && batched)
            viewable->SetBatchSerialRun(model.GetNumAtoms());
        else if (batched)
            viewable->SetBatchSerialRun(-1);

        if (placeBesideModel && view) {
            hv::MatrixTemplate3D<double> rotation = view->GetViewRotation();
            if (GetProcessSwitches().suppressResetOrientationOnPutData) rotation.SetIdentity();
            double minX = 100000.0;
            for (Atom* v : created) {
                Point3D p;
                rotation.InverseTransformPoint(v->GetXYZ(), p);
                v->SetXYZ(p);
                minX = std::min(minX, p.x);
            }
            double screenX = 0.0;
            for (std::int32_t i = 0; i < existing && i < model.GetNumAtoms(); ++i) {
                const auto found = view->atomScreen.find(model.GetAtom(i));
                if (found != view->atomScreen.end()) screenX = std::max(screenX, double(found->second.x[0]));
            }
            screenX -= (view->clientRect.left + view->clientRect.right) / 2.0;
            const double scale = view->zoom > 0.0 ? view->zoom : 1.0;
            Point3D offset;
            rotation.InverseTransformPoint(Point3D(screenX / scale - minX + 0.5, 0.0, 0.0), offset);
            for (Atom* v : created)
                v->SetXYZ(v->GetXYZ() + offset);
        }

        for (std::size_t i = 0; i < atoms.size(); ++i) {
            const vrtAtom* u = atoms[i];
            Atom* v = made[i];
            v->SetZMatrixDistance(u->distance);
            v->SetZMatrixAngle(u->angle);
            v->SetZMatrixDihedral(u->dihedral);
            v->SetDihedralKind(u->dihedralKind);
            if (Atom* r = reference(u->distanceAtom)) v->SetDistanceAtom(r);
            if (Atom* r = reference(u->angleAtom)) v->SetAngleAtom(r);
            if (Atom* r = reference(u->dihedralAtom)) v->SetDihedralAtom(r);
        }
        for (int j = 0; molecule && j < molecule->GetNB() && static_cast<std::size_t>(j) < bonds.size();
             ++j) {
            const vrtBond* source = bonds[static_cast<std::size_t>(j)];
            const mkBond* core = molecule->GetBond(j);
            if (!core || core->m_iatm1 < 0 || core->m_iatm2 < 0 || core->m_iatm1 >= GetNumAtoms() ||
                core->m_iatm2 >= GetNumAtoms())
                continue;
            Atom* a = made[static_cast<std::size_t>(core->m_iatm1)];
            Atom* b = made[static_cast<std::size_t>(core->m_iatm2)];
            Bond* bond = model.CreateBond(a, b);
            if (!bond) continue;
            bond->SetOrder(source->GetOrder());
            bond->SetDelocalized(source->IsDelocalized());
            // Atom 1 of the model's bond is the core bond's first atom, the donor of a dative bond.
            bond->SetDative(core->m_order == kmkOrderDative && bond->GetBondType() == kBondZeroOrder);
            bond->stereoLeftOpen =
                static_cast<std::size_t>(j) < bondStereoOpen.size() && bondStereoOpen[std::size_t(j)] ? 1 : 0;
        }
        for (Atom* v : created)
            v->rectificationFlag = v->IsRectificationAtom() ? 1 : 0;
    }
    if (viewable) {
        if (view) viewable->InvalidateDisplayLists();
        if (hierarchy && !(batched && fragmentsCurrent && hierarchy->AddFragmentsOfAppendedAtoms(created))) {
            hierarchy->MarkFragmentsDirty();
            hierarchy->UpdateFragments();
            hierarchy->UpdateBondParents();
        }
        if (hierarchy) GroupExpandedSuperatoms(*hierarchy, created);
        if (placeBesideModel && view) view->CenterOnVisibleFocus();
        if (!batched) viewable->UpdateAtomTypeColors(true);
        viewable->InvalidateSurfaces(true);
        if (view && !batched) view->FitToWindow();
    }
    parents.AssignParents();
}
