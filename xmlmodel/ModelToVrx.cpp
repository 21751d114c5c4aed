// The model written as an XML model document: the model element's settings, a view element, the group
// tree under "Backbone" and "Main" with its atoms and bonds, the property columns, the model's surfaces with
// their meshes, the calculation results (wave function, checkpoint text, orbitals, density and potential
// surfaces with their grids), the measurements and the spectra. Attachment records are not written.
#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "grids/SurfaceMesh.h"
#include "model/containers/ModelObjectSet.h"
#include "model/containers/ModelView.h"
#include "model/containers/ViewableModel.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/groups/BioChainManager.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelFragment.h"
#include "model/objects/ModelGroup.h"
#include "model/records/ESCalcResults.h"
#include "model/records/WaveFunction.h"
#include "parameters/AtomTypeEntry.h"
#include "platform/FourCC.h"
#include "xmlmodel/VrxAtom.h"
#include "xmlmodel/VrxAtomProperty.h"
#include "xmlmodel/VrxBond.h"
#include "xmlmodel/VrxDataItem.h"
#include "xmlmodel/VrxDisplayAttributes.h"
#include "xmlmodel/VrxDocument.h"
#include "xmlmodel/VrxElectStructureCalc.h"
#include "xmlmodel/VrxGroup.h"
#include "xmlmodel/VrxMeasurementsTable.h"
#include "xmlmodel/VrxModel.h"
#include "xmlmodel/VrxModelConversion.h"
#include "xmlmodel/VrxSpectrum.h"
#include "xmlmodel/VrxSurfaceCalculation.h"
#include "xmlmodel/VrxSurfaceConversion.h"
#include "xmlmodel/VrxSurfaceData.h"
#include "xmlmodel/VrxValueNameTable.h"
#include "xmlmodel/VrxView.h"

namespace {

// Builds an XML element tree from a ViewableModel. ConvertModelToVrx creates the document and its
// model element, then runs one converter whose WriteModel sets the order: IDs for atoms and bonds
// are reserved first, then the group tree is visited, then come the parts that refer to atoms by
// ID. The visitor methods hand their result back through last_, which the caller moves into the
// parent element. The steps are tied together by the ID maps, the set of written atom IDs and the
// counter nextId_. Colours are unpacked lowest byte first, so 0x00332211 gives 0x11, 0x22, 0x33.
VrxColor FromColorRef(std::uint32_t value) {
    VrxColor c;
    c.c[0] = static_cast<std::uint8_t>(value & 0xFF);
    c.c[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    c.c[2] = static_cast<std::uint8_t>((value >> 16) & 0xFF);
    return c;
}

// Good for one conversion: the maps are filled by WriteModel and partly used up by the visits. The
// model and the element are held by reference and must outlive the converter.
class ModelToVrxConverter final : public ModelObjectVisitor {
public:
    ModelToVrxConverter(ViewableModel& model, VrxModel& element) : model_(model), element_(element) {}

    // The order of the steps matters. Atom and bond IDs and firstAtom_ must exist before the tree
    // is visited, because VisitBond and FillGroupElement look them up. written_ is complete only
    // after both top groups are done, and the bond clean-up, the property columns and the
    // measurements depend on it.
    void WriteModel() {
        // The biopolymer chains, perceived on demand from the residue groups, mark a macromolecule and give
        // the residues their secondary structure.
        if (BioChainManager* chains = model_.GetBioChainManager()) {
            chains->BuildBiopolymers();
            element_.macroMol = !chains->GetChains().empty();
            // Must come before the tree is visited, since FillGroupElement looks up each group's
            // flag in secondary_.
            chains->CollectSecondaryStructure(secondary_);
        }
        // Numbering goes on from the model element. With model ID 1 the view gets 2 and the first
        // atom 3; with ten atoms the bonds start at 13.
        nextId_ = element_.GetID() + 1;
        // Null when no view is attached or the view does not implement IViewFocus; no atom is then
        // marked as out of focus.
        focus_ = dynamic_cast<const IViewFocus*>(model_.GetAttachedView());
        auto view = std::make_unique<VrxView>(nextId_++);
        FillView(*view);
        element_.AddChild(std::move(view));
        FillModelSettings();
        // Atom and bond elements take their IDs in atom-list and bond-list order, so that a reader that makes
        // atoms and bonds by ascending ID restores the model's order.
        for (Atom* atom : model_.GetAtoms()) {
            // The finished element waits in atomElements_ until VisitAtom places it in its group.
            // Groups are numbered later, so their IDs are higher than those of the atoms inside
            // them.
            auto made = std::make_unique<VrxAtom>(nextId_++);
            atomIds_.emplace(atom, made->GetID());
            atomElements_.emplace(atom, std::move(made));
        }
        // Bonds only reserve an ID here; VisitBond makes the element.
        for (std::int32_t i = 0; i < model_.GetNumBonds(); ++i)
            bondIds_.emplace(model_.GetBond(i), nextId_++);
        // Each group's first atom in the atom list: groups of one number are written in the order of their
        // atoms, which is the order the file they came from gave them (their child sets are ordered by
        // address, which differs from run to run).
        for (Atom* atom : model_.GetAtoms())
            for (ModelGroup* g = atom->GetParent(); g && firstAtom_.emplace(g, atom->GetIndex()).second;
                 g = g->GetParent()) {
            }
        ModelGroupHierarchy* hierarchy = model_.GetGroupHierarchy();
        if (hierarchy) {
            // "Backbone" goes before "Main" so that source groups written under it already have an
            // entry in groupIds_ when the groups of "Main" look them up. A backbone group that
            // sits in the parking group is not written.
            ModelGroup* backbone = hierarchy->GetBackboneGroup();
            if (backbone && backbone->GetParent() != hierarchy->GetParkingGroup())
                AddVisited(*backbone, element_);
            if (ModelGroup* main = hierarchy->GetMainGroup()) AddVisited(*main, element_);
        }
        // Has to wait for both trees: a bond may be visited before one of its atoms, for example
        // when that atom belongs to a group written later.
        DropBondsToUnwrittenAtoms();
        WriteAtomProperties();
        WriteSurfaces();
        WriteCalculations();
        WriteMeasurements();
        WriteSpectra();
    }

    // The ID is taken before the children are visited, so a group's number is lower than those of
    // the groups nested in it.
    int VisitFragment(ModelFragment& fragment) override {
        auto element = std::make_unique<VrxFragment>(nextId_++);
        element->isSolvent = fragment.IsSolvent();
        return FillGroupElement(fragment, std::move(element));
    }

    int VisitGroup(ModelGroup& group) override {
        return FillGroupElement(group, std::make_unique<VrxGroup>(nextId_++));
    }

    // Hands over the element prepared in WriteModel. Its map entry stays behind with a null
    // pointer, so a second visit leaves last_ empty and the caller adds nothing.
    int VisitAtom(Atom& atom) override {
        auto it = atomElements_.find(&atom);
        if (it == atomElements_.end() || !it->second) return 0; // not the model's, or written already
        std::unique_ptr<VrxAtom> element = std::move(it->second);
        ReadVrxDisplayAttributes(atom, *element);
        if (const AtomTypeEntry* type = atom.GetAtomType()) element->atType = type->Name;
        element->symbol = atom.GetSymbol();
        element->pdbSymbol = atom.nameText;
        element->userNum = static_cast<std::uint32_t>(atom.GetSerialNumber());
        element->cartCoords = atom.GetXYZ();
        element->charge = atom.GetPartialCharge();
        // A formal charge that was set explicitly wins, even if it is zero; otherwise the atom's
        // general charge is written.
        element->formalCharge = atom.IsFormalChargeSet() ? atom.GetFormalCharge() : atom.GetCharge();
        if (focus_ && !focus_->IsAtomInFocus(&atom)) element->notInFocus = true;
        // The ID can be recorded before the element has a parent, because a group with at least
        // one written child is kept by FillGroupElement.
        written_.insert(element->GetID());
        last_ = std::move(element);
        return 0;
    }

    // Both atoms must belong to the model and the bond must still have its reserved ID. Whether
    // the atoms are written is not tested here, as that is not yet known;
    // DropBondsToUnwrittenAtoms settles it.
    int VisitBond(Bond& bond) override {
        auto it1 = atomIds_.find(bond.GetAtom1()), it2 = atomIds_.find(bond.GetAtom2());
        auto id = bondIds_.find(&bond);
        if (it1 == atomIds_.end() || it2 == atomIds_.end() || id == bondIds_.end()) return 0;
        auto element = std::make_unique<VrxBond>(id->second);
        bondIds_.erase(id); // written once
        ReadVrxDisplayAttributes(bond, *element);
        element->bondAtom1 = it1->second;
        element->bondAtom2 = it2->second;
        element->bondOrderType = static_cast<std::uint8_t>(bond.GetBondType());
        element->bondOrder = static_cast<std::int8_t>(bond.GetStoredOrder());
        // A plain pointer that stays good when ownership moves from last_ to the parent, since the
        // element itself does not move in memory.
        bonds_.push_back(element.get());
        last_ = std::move(element);
        return 0;
    }

private:
    // Clearing last_ first makes it tell whether this visit produced anything: an object that
    // writes nothing leaves it null and the parent unchanged.
    void AddVisited(ModelObject& object, VrxObject& parent) {
        last_.reset();
        object.Accept(*this);
        if (last_) parent.AddChild(std::move(last_));
    }

    // Named values as data items, then the children (atoms and bonds in list order, groups by ascending
    // number); a group none of whose children was written, unless it has none at all, is left out.
    int FillGroupElement(ModelGroup& group, std::unique_ptr<VrxGroup> element) {
        for (const NameValueCollection::Entry& entry : group.GetValues()) {
            // Data items all carry ID 0 and use up no number of nextId_.
            auto item = std::make_unique<VrxDataItem>(0);
            item->name = entry.name;
            item->type = VrxValueTypeName(entry.value->GetType());
            item->value = entry.value->ToString(RoundTripRealFormat(entry.value->GetType()));
            element->AddChild(std::move(item));
        }
        // A copy, so sorting does not touch the group's own children.
        std::vector<ModelObject*> children = group.GetChildren();
        // Sort key: atoms first, then bonds, then groups. Groups compare by number, then by first
        // atom: of two groups numbered 5 with first atoms 40 and 12, the second comes first, and a
        // group 5 without atoms follows both. The static_cast needs every child that is neither
        // atom nor bond to be a ModelGroup.
        auto rank = [this](const ModelObject* o) {
            using Rank = std::tuple<int, std::int64_t, std::int64_t>;
            if (const auto* a = dynamic_cast<const Atom*>(o)) return Rank(0, a->GetIndex(), 0);
            if (const auto* b = dynamic_cast<const Bond*>(o)) return Rank(1, b->GetIndex(), 0);
            const auto* g = static_cast<const ModelGroup*>(o);
            const auto first = firstAtom_.find(g);
            return Rank(2, g->GetNumber(), first == firstAtom_.end() ? INT64_MAX : first->second);
        };
        std::stable_sort(children.begin(), children.end(),
                         [&](const ModelObject* a, const ModelObject* b) { return rank(a) < rank(b); });
        bool any = false;
        for (ModelObject* child : children) {
            // Nested groups run through this same function and overwrite last_. The element being
            // built is therefore held in the local `element` and goes into last_ only at the end.
            last_.reset();
            child->Accept(*this);
            if (!last_) continue;
            element->AddChild(std::move(last_));
            any = true;
        }
        // Dropping works its way up: a group that holds nothing but dropped groups is dropped as
        // well. Its data items go with it and its ID stays unused, so the numbering can have gaps.
        if (!any && !children.empty()) {
            last_.reset();
            return 0;
        }
        ReadVrxDisplayAttributes(group, *element);
        element->isCollapsed = group.GetPassThrough();
        element->groupName = group.GetName();
        element->groupID = group.GetLabel();
        if (auto it = secondary_.find(&group); it != secondary_.end()) element->ssFlag = it->second;
        // The reference is set only if the source group has been written already; otherwise
        // altPropsObj keeps its default, so no missing ID is named.
        if (group.GetName() != "Backbone")
            if (ModelGroup* source = group.GetSourceGroup())
                if (auto it = groupIds_.find(source); it != groupIds_.end())
                    element->altPropsObj = it->second;
        // Entered after the children, and only for a group that is kept, so each ID found in this
        // map belongs to a finished element.
        groupIds_.emplace(&group, element->GetID());
        last_ = std::move(element);
        return 0;
    }

    // A bond whose atom was not written (it lies outside "Main" and "Backbone") would name a missing ID.
    void DropBondsToUnwrittenAtoms() {
        // One unwritten end is enough to remove the bond. The group that held it stays, even if
        // this leaves it without children.
        for (VrxBond* bond : bonds_)
            if (!written_.count(bond->bondAtom1) || !written_.count(bond->bondAtom2))
                if (PLXObject* parent = bond->GetParent()) parent->RemoveChild(bond, true);
    }

    // Each column is written even if no atom has a value in it; items are made only for written
    // atoms that do. The mass numbers follow as one more column.
    void WriteAtomProperties() {
        AtomProperties<Atom*>& columns = model_.GetAtomProperties();
        for (int i = 0; i < columns.GetNumProperties(); ++i) {
            const IAtomProperty<Atom*>* column = columns.GetPropertyAt(i);
            auto element = std::make_unique<VrxAtomProperty>(nextId_++);
            element->name = column->name;
            element->source = column->source;
            element->type = VrxValueTypeName(column->valueType);
            element->modeldependent = column->modelDependent;
            for (Atom* atom : model_.GetAtoms()) {
                auto id = atomIds_.find(atom);
                if (id == atomIds_.end() || !written_.count(id->second) || !column->HasValue(atom)) continue;
                auto item = std::make_unique<VrxAtomPropertyItem>(nextId_++);
                item->atom = id->second;
                item->value = column->GetValueText(atom, RoundTripRealFormat(column->valueType));
                element->AddChild(std::move(item));
            }
            element_.AddChild(std::move(element));
        }
        WriteMassNumbers();
    }

    // Mass numbers live on the atoms, not in the property table, so they are turned into a column
    // of their own. Zero counts as not set. The column is made at the first atom that has a
    // number: if only the atom with ID 7 has mass number 13, the result is one column with one
    // item, atom 7 and value "13"; with none, there is no column.
    void WriteMassNumbers() {
        std::unique_ptr<VrxAtomProperty> element;
        for (Atom* atom : model_.GetAtoms()) {
            auto id = atomIds_.find(atom);
            if (atom->GetMassNumber() == 0 || id == atomIds_.end() || !written_.count(id->second)) continue;
            if (!element) {
                element = std::make_unique<VrxAtomProperty>(nextId_++);
                element->name = kVrxMassNumberProperty;
                element->source = kVrxMassNumberSource;
                element->type = VrxValueTypeName(kNameValueUShort);
            }
            auto item = std::make_unique<VrxAtomPropertyItem>(nextId_++);
            item->atom = id->second;
            item->value = std::to_string(atom->GetMassNumber());
            element->AddChild(std::move(item));
        }
        if (element) element_.AddChild(std::move(element));
    }

    // The surface's settings as the element's; false for a surface that keeps none.
    bool FillSettings(const DrawnSurface& surface, VrxSurfaceCalculation& element) {
        SurfaceSettings s;
        if (!surface.GetSettings(s)) return false;
        // True only if the surface is coloured by an atom property and the model still has a
        // column with that name and source.
        const bool kept = s.colorMapping == kVrxAtomPropertyColors &&
                          model_.GetAtomProperties().FindProperty(s.propertyName, s.propertySource);
        FillSurfaceSettings(s, kept, element);
        return true;
    }

    // The Connolly surface when its mesh has points, the solvent-accessible surface when it is shown or has a
    // mesh; each with its settings, probe radius and mesh.
    void WriteSurfaces() {
        struct Item {
            DrawnSurface& surface;
            std::int32_t type;
        } items[] = {{model_.GetConnollySurface(), 1}, {model_.GetSolventSurface(), 0}};
        for (const Item& item : items) {
            // Only the first mesh is used, and it is asked for only when the surface has one.
            const SurfaceMesh* mesh = item.surface.CountMeshes() ? item.surface.GetMesh(0) : nullptr;
            const bool points = mesh && !mesh->vertices.empty();
            // The two types differ when there are no points: a Connolly surface (1) is skipped
            // even if active, while an active solvent surface (0) is written with its settings but
            // no mesh.
            if (item.type == 1 ? !points : !(points || item.surface.IsActive())) continue;
            auto element = std::make_unique<VrxMolecularSurface>(nextId_++);
            if (!FillSettings(item.surface, *element)) continue;
            SurfaceSettings s;
            // FillSettings keeps its copy to itself, so the settings are read again for the probe
            // radius.
            item.surface.GetSettings(s);
            element->surfIsocontour = 0;
            if (item.type == 0) element->surfIsVisible = true;
            element->molSurfType = item.type;
            element->molSurfProbeRadius = s.probeRadius;
            if (points) element->SetSurfaceData(MakeSurfaceDataElement(*mesh, nextId_++));
            element_.AddChild(std::move(element));
        }
    }

    // The orbital records with the orbital surface's settings and colours and each orbital's grid.
    void WriteOrbitals(ESCalcResults& results, VrxElectStructureCalc& element) {
        ESCalcSurfaces& set = results.GetSurfaces();
        const std::int32_t n = set.CountOrbitals();
        // The set has one orbital surface, so all orbitals get the same settings and colours; only
        // the record and the grid differ. If it is null, the orbitals are written without them.
        const DrawnSurface* surface = set.Get(ESCalcResults::kOrbital);
        for (std::int32_t i = 0; i < n; ++i) {
            auto orbital = std::make_unique<VrxMolecularOrbital>(nextId_++);
            std::string label;
            std::int32_t type = 0;
            double energy = 0;
            set.GetOrbitalEntry(i, label, type, energy);
            orbital->molOrbitalType = type;
            orbital->molOrbitalIndex = i;
            orbital->molOrbitalName = label;
            orbital->molOrbitalEnergy = energy;
            if (surface && FillSettings(*surface, *orbital)) {
                SurfaceSettings s;
                surface->GetSettings(s);
                orbital->molOrbitalPositiveAmplitudeColor = FromColorRef(s.color);
                orbital->molOrbitalNegativeAmplitudeColor = FromColorRef(s.secondColor);
            }
            AddGrid(set, ESCalcResults::kOrbital, i, *orbital);
            element.AddChild(std::move(orbital));
        }
        // With three orbitals only 0 to 2 are accepted; a selection such as -1 leaves
        // calcCurrentOrbital at its default.
        const std::int32_t current = set.GetSelectedOrbital();
        if (current >= 0 && current < n) element.calcCurrentOrbital = current;
        if (n > 0) element.calcOrbitalEnergyUnits = results.energyUnits;
    }

    // A "gridData" child when the set has a grid of points for the surface.
    void AddGrid(const ESCalcSurfaces& set, std::int32_t kind, std::int32_t orbital,
                 VrxSurfaceCalculation& element) {
        // An ID is used only when there is a grid to write.
        SurfaceGridValues grid;
        if (set.GetGrid(kind, orbital, grid) && grid.HasPoints())
            element.SetGridData(MakeGridDataElement(grid, nextId_++));
    }

    // The charge density, spin density and potential surfaces that hold a grid of points and are present.
    void WriteCalculationSurfaces(ESCalcResults& results, VrxElectStructureCalc& element) {
        ESCalcSurfaces& set = results.GetSurfaces();
        for (std::int32_t kind :
             {ESCalcResults::kChargeDensity, ESCalcResults::kSpinDensity, ESCalcResults::kPotential}) {
            const DrawnSurface* surface = set.Get(kind);
            SurfaceGridValues grid;
            // These surfaces belong to no single orbital, hence the -1. All tests come before the
            // first ID is taken, so a skipped surface leaves no gap.
            if (!surface || !surface->HasData() || !set.GetGrid(kind, -1, grid) || !grid.HasPoints())
                continue;
            std::unique_ptr<VrxSurfaceCalculation> child;
            if (kind == ESCalcResults::kChargeDensity) {
                auto density = std::make_unique<VrxChargeDensity>(nextId_++);
                density->chargeDensityMappedOrbital = set.GetMappedOrbital();
                child = std::move(density);
            } else if (kind == ESCalcResults::kSpinDensity) {
                child = std::make_unique<VrxSpinDensity>(nextId_++);
            } else {
                auto potential = std::make_unique<VrxElectrostaticPotential>(nextId_++);
                SurfaceSettings s;
                if (surface->GetSettings(s)) {
                    potential->electPotPositiveColor = FromColorRef(s.color);
                    potential->electPotNegativeColor = FromColorRef(s.secondColor);
                }
                child = std::move(potential);
            }
            // The result is ignored on purpose of the grid: a surface without settings is still
            // written with its points.
            FillSettings(*surface, *child);
            child->SetGridData(MakeGridDataElement(grid, nextId_++));
            element.AddChild(std::move(child));
        }
    }

    // Each calculation's name, atom positions, partial charges and MOPAC keywords, with the IDs of the atoms
    // they belong to, its wave function, checkpoint text, orbitals and density and potential surfaces.
    void WriteCalculations() {
        ESCalcResultsList& list = model_.GetCalculationResults();
        // The number of atoms in the model now. Positions and charges are written only if their
        // size matches it, because they are paired with calcAtoms by place: entry k belongs to
        // atom k of the list. For three atoms that means 3 positions, written as 9 numbers, and 24
        // bytes of charges.
        const std::size_t n = static_cast<std::size_t>(model_.GetNumAtoms());
        for (std::size_t i = 0; i < list.Count(); ++i) {
            ESCalcResults* results = list.At(static_cast<std::int64_t>(i));
            auto element = std::make_unique<VrxElectStructureCalc>(nextId_++);
            element->calcName = results->name;
            for (Atom* atom : model_.GetAtoms())
                element->calcAtoms.push_back(static_cast<std::int32_t>(atomIds_[atom]));
            if (results->calcPositions.size() == n)
                for (const Point3D& p : results->calcPositions)
                    element->calcAtomicCoordinates.insert(element->calcAtomicCoordinates.end(),
                                                          {p.x, p.y, p.z});
            if (const NamedProperty* charges = results->Find("Partial Charges");
                charges && charges->data.size() == n * sizeof(double)) {
                element->calcPartialCharges.assign(n, 0.0);
                // The charges are stored as raw bytes, so each double is copied out by its index.
                for (std::size_t k = 0; k < n; ++k)
                    charges->GetElement(&element->calcPartialCharges[k], k, sizeof(double));
            }
            if (const NamedProperty* keywords = results->Find("MOPACKeywords"))
                element->calcMOPACKeywords = keywords->data;
            if (results->waveFunction) {
                auto wave = std::make_unique<VrxWaveFunction>(nextId_++);
                FillWaveFunctionElement(*results->waveFunction, *wave);
                element->SetWaveFunction(std::move(wave));
            }
            // LockText returns 0 on success, and only then is the matching UnlockText called. The
            // text is copied while locked, by size and not up to a terminating zero.
            if (results->checkpointStore.HasData() && results->checkpointStore.LockText() == 0) {
                const char* text = results->checkpointStore.TextData();
                if (text) element->calcGaussianCheckpointData.assign(text, results->checkpointStore.Size());
                results->checkpointStore.UnlockText();
            }
            WriteOrbitals(*results, *element);
            WriteCalculationSurfaces(*results, *element);
            element_.AddChild(std::move(element));
        }
    }

    // The model's spectra in table order, the current one marked active.
    void WriteSpectra() {
        const SpectrumTable& spectra = model_.GetSpectra();
        for (const SpectrumTable::Entry& entry : spectra.Entries()) {
            auto element = std::make_unique<VrxSpectrum>(nextId_++);
            element->spectrumName = entry.name;
            element->spectrumData = entry.data;
            // Matched by name; if the current name fits no entry, no spectrum is marked active.
            element->spectrumActive = entry.name == spectra.GetCurrent();
            element_.AddChild(std::move(element));
        }
    }

    // The atoms go into one flat list with four places per record, so record r starts at place 4r.
    // A distance between atoms 3 and 5 is written as 3, 5, 0, 0. Zero can stand for no atom
    // because atom IDs start above the model's own ID; an atom that was not written also becomes
    // 0.
    void WriteMeasurements() {
        const MeasurementList& list = model_.GetMeasurements();
        if (list.records.empty()) return;
        auto table = std::make_unique<VrxMeasurementsTable>(nextId_++);
        for (const MeasurementRecord& record : list.records) {
            for (std::size_t k = 0; k < 4; ++k) {
                std::uint32_t id = 0;
                if (k < record.atoms.size())
                    if (auto it = atomIds_.find(record.atoms[k]);
                        it != atomIds_.end() && written_.count(it->second))
                        id = it->second;
                table->measureTableAtoms.push_back(id);
            }
            table->measureTableActual.push_back(record.value);
            table->measureTableOptimal.push_back(record.target);
            table->measureTableVisible.push_back(record.visible ? 1 : 0);
        }
        element_.AddChild(std::move(table));
    }

    // The view's scale, window sizes (its height first), rotation, focus centre and offset, then the model's
    // view settings.
    void FillView(VrxView& view) {
        // Without an attached view, the scale, sizes, rotation and focus keep the element's
        // defaults and focusSet is left alone; the display settings below are written either way.
        if (const ModelView* shown = model_.GetAttachedView()) {
            view.viewScaleFactor = shown->zoom;
            view.viewWidthPixels = shown->viewRect.bottom - shown->viewRect.top;
            view.viewHeightPixels = shown->viewRect.right - shown->viewRect.left;
            const hv::MatrixTemplate3D<double> rotation = shown->GetViewRotation();
            for (std::size_t k = 0; k < 16; ++k)
                view.viewTransform.m[k] = rotation[k];
            view.focusSet = true;
            view.viewFocusCenter = shown->center;
            view.viewOffset = shown->translation;
        }
        const ModelDisplaySettings& s = model_.GetDisplaySettings();
        view.depthFading = s.depthFading != 0;
        view.perspective = s.perspective != 0;
        view.showModelAxes = s.modelAxes != 0;
        view.showViewAxes = s.viewAxes != 0;
        view.fieldOfView = s.fieldOfView;
        view.stereoMode = s.showStereoView;
    }

    void FillModelSettings() {
        // The root group is not written as an element itself; its display attributes go on the
        // model element instead.
        if (ModelGroupHierarchy* hierarchy = model_.GetGroupHierarchy())
            if (ModelGroup* root = hierarchy->GetRoot()) ReadVrxDisplayAttributes(*root, element_);
        const ModelDisplaySettings& s = model_.GetDisplaySettings();
        element_.colorByMode = s.colorByType;
        // The ramp is written only when it is in use; in other colour modes its fields keep their
        // defaults.
        if (s.colorByType == kVrxColorByAtomProp) {
            const ColorRamp& ramp = s.atomPropertyRamp;
            element_.colorByAtomPropName = ramp.propertyName;
            element_.colorByAtomPropSrc = ramp.propertyQualifier;
            element_.colorByAtomPropSpectraType = ramp.spectrum;
            element_.colorByAtomPropRangeLow = ramp.minimum;
            element_.colorByAtomPropRangeUp = ramp.maximum;
        }
        element_.backgroundColor = FromColorRef(s.backgroundColor);
        element_.backgroundShape = s.backgroundShape;
        element_.backgroundShapeColor = FromColorRef(s.backgroundShapeColor);
        element_.backgroundPic = s.backgroundPicture.FileBytes();
        element_.backgroundPicAlign = s.backgroundPictureAlign;
        element_.backgroundPicAlpha = s.backgroundPictureAlpha;
        element_.backgroundPicTransparent = s.backgroundPictureTransparent != 0;
        element_.selectedColor = FromColorRef(s.highlightedColor);
        element_.alphaHelixColor = FromColorRef(s.helixColor);
        element_.betaSheetColor = FromColorRef(s.sheetsColor);
        element_.coilColor = FromColorRef(s.turnColor);
        element_.nucleicAcidColor = FromColorRef(s.nucleoColor);
        // A negative size is raised to 0 first, since the cast to unsigned would turn -1 into
        // 4294967295.
        element_.labelFontSize = static_cast<std::uint32_t>(std::max<std::int16_t>(s.labelFontSize, 0));
        element_.labelFontColor = FromColorRef(s.labelColor);
        // Reduced to a flag: the code "pQ  ", with its two trailing spaces, gives 1 and any other
        // value 0.
        element_.sphereSizeBy = s.atomSphere == MakeFourCC("pQ  ") ? 1 : 0;
        element_.dotsSizeBy = s.dotSurface == MakeFourCC("pQ  ") ? 1 : 0;
        element_.hydrogenAtomDisplayMode = s.hydrogenAtomDisplay;
        element_.hydrogenBondDisplayMode = s.hydrogenBondDisplay;
        element_.lonePairDisplayMode = s.lonePairDisplay;
        element_.showResidueLabels = s.residueLabelDisplay != 0;
        element_.displayDelocalizedSystems = s.displayDelocalizedSystems != 0;
        element_.comments = model_.GetName();
    }

    ViewableModel& model_;
    VrxModel& element_;
    // The next free ID. It only goes up, so IDs stay unique even where some are left unused.
    std::uint32_t nextId_ = 0;
    // The result of the latest visit, null if it wrote nothing. It owns the element until the
    // caller moves it into a parent.
    std::unique_ptr<VrxObject> last_;
    std::map<const Atom*, std::unique_ptr<VrxAtom>> atomElements_;
    std::map<const Atom*, std::uint32_t> atomIds_;
    std::map<const Bond*, std::uint32_t> bondIds_;
    // IDs, not pointers, of the atoms that have been placed in a group. atomIds_ covers every atom
    // of the model, so an entry there does not prove that the atom was written.
    std::set<std::uint32_t> written_;
    std::map<const ModelGroup*, std::uint32_t> groupIds_;
    // Index of the first atom in or below each group. The climb from an atom stops at the first
    // group that already has an entry, because that group's ancestors got theirs at the same time.
    std::unordered_map<const ModelGroup*, std::int64_t> firstAtom_;
    const IViewFocus* focus_ = nullptr;
    std::vector<VrxBond*> bonds_;
    std::map<ModelGroup*, char> secondary_;
};

} // namespace

// The document has ID 0 and the model element 1. `target` stays valid after the move, as only
// ownership passes to the document.
std::unique_ptr<VrxDocument> ConvertModelToVrx(ViewableModel& model) {
    auto document = std::make_unique<VrxDocument>(0);
    auto element = std::make_unique<VrxModel>(1);
    VrxModel& target = *element;
    document->AddChild(std::move(element));
    ModelToVrxConverter converter(model, target);
    converter.WriteModel();
    return document;
}
