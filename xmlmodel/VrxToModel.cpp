// The XML model document read into the model: a visitor over the first "model" element that makes the
// groups, fragments, atoms and bonds, and carries named values, property columns, measurements and the
// model's settings.
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "grids/SurfaceMesh.h"
#include "hvutil/OpenTable.h"
#include "hvutil/TextUtil.h"
#include "model/building/CalcSortBuilder.h"
#include "model/containers/ModelObjectSet.h"
#include "model/containers/ViewableModel.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelFragment.h"
#include "model/objects/ModelGroup.h"
#include "model/records/ESCalcResults.h"
#include "model/records/WaveFunction.h"
#include "model/standins/ModelBuildingServices.h"
#include "parameters/ParameterSet.h"
#include "platform/FileIO.h"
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

std::uint32_t ColorRef(const VrxColor& c) {
    return MakeColorRef(c.c[0], c.c[1], c.c[2]);
}

// Element IDs of groups and fragments, each with the object made for it, the first of an ID kept; sized for
// the group elements counted beforehand: filing one takes no allocation, and the IDs may come in any order.
struct GroupIdHash {
    std::size_t operator()(std::uint32_t id) const { return (id * std::size_t{0x9E3779B97F4A7C15}) >> 32; }
};
using GroupIdTable = OpenTable<std::uint32_t, ModelObject*, GroupIdHash>;

class VrxToModelConverter final : public VrxObjectVisitor {
public:
    // With `owned`, the document that holds the element is handed over: it goes piece by piece as the
    // conversion no longer needs it (see ReleaseAtomElements and ReleaseDocument).
    VrxToModelConverter(VrxModel& element, ViewableModel& model, VrxConversionReport* report,
                        std::unique_ptr<VrxDocument>* owned = nullptr)
        : element_(element), model_(model), hierarchy_(model.GetGroupHierarchy()), report_(report),
          owned_(owned && *owned ? owned : nullptr) {}

    void Convert(double version) {
        version_ = version;
        emptyModel_ = model_.GetNumAtoms() == 0;
        for (const Atom* atom : model_.GetAtoms())
            serialOffset_ = std::max(serialOffset_, atom->GetSerialNumber());
        CollectAtomIdsAndView();
        StoreView();
        // Atoms are made in ascending ID order, which is the writer's atom-list order.
        for (std::uint32_t id : atomIds_)
            GetAtomForID(id);
        element_.Accept(*this);
        const bool macroMol = element_.macroMol;
        std::vector<std::unique_ptr<PLXObject>> bondElements;
        if (owned_) ReleaseDocument(bondElements);
        // A written document lists its bonds in that order already.
        const auto byId = [](const VrxBond* a, const VrxBond* b) { return a->GetID() < b->GetID(); };
        if (!std::is_sorted(bonds_.begin(), bonds_.end(), byId))
            std::stable_sort(bonds_.begin(), bonds_.end(), byId);
        for (VrxBond* bond : bonds_)
            MakeBond(*bond);
        bonds_.clear();
        if (!bondElements.empty()) {
            bondElements.clear();
            ReleaseUnusedVrxPools();
        }
        // An atom element where this conversion reads no atoms (in a fragment inside a fragment, say) leaves
        // no atom behind.
        for (std::size_t k = 0; k < atomIds_.size(); ++k) {
            Atom* atom = made_[k];
            if (!atom || filled_[k]) continue;
            made_[k] = nullptr;
            model_.RemoveAtom(atom);
            Drop("the atom element of ID " + std::to_string(atomIds_[k]) + " lies where no atom is read");
        }
        if (version_ < 11.0) model_.ApplyFormalCharges();
        // Colouring by atom property is taken once the structure is built: every atom and bond made on the
        // way drops colouring by the model's derived values.
        if (colorByAtomProperty_) model_.GetDisplaySettings().colorByType = kVrxColorByAtomProp;
        if (macroMol) {
            if (ModelDisplayProperties* root = model_.GetDisplayProperties()) {
                root->displayMode = 6;
                root->NotifyOwner();
            }
        }
    }

    void VisitDocument(VrxDocument&) override {}
    void VisitView(VrxView&) override {}
    void VisitAttachmentPoint(VrxAttachmentPoint&) override {}
    void VisitAttachmentCoordinates(VrxAttachmentCord&) override {}
    void VisitSurfaceData(VrxSurfaceData&) override {}
    void VisitGridData(VrxGridData&) override {}
    void VisitWaveFunction(VrxWaveFunction&) override {}
    void VisitMolecularOrbital(VrxMolecularOrbital&) override {}
    void VisitChargeDensity(VrxChargeDensity&) override {}
    void VisitSpinDensity(VrxSpinDensity&) override {}
    void VisitElectrostaticPotential(VrxElectrostaticPotential&) override {}
    // A spectrum joins the model's table unless one of its name is there; an active one becomes current.
    void VisitSpectrum(VrxSpectrum& element) override {
        model_.GetSpectra().Add(element.spectrumName, element.spectrumData);
        if (element.spectrumActive) model_.GetSpectra().SetCurrent(element.spectrumName);
    }
    // A calculation: its name, atom positions, partial charges, MOPAC keywords, wave function, checkpoint
    // text, orbitals and its density and potential surfaces with their grids.
    void VisitElectronicStructureCalculation(VrxElectStructureCalc& element) override {
        if (!emptyModel_) return;
        auto results = std::make_unique<ESCalcResults>(&model_);
        results->name = element.calcName;
        results->sourceKind = ESCalcResults::kSourceXmlWithoutData;
        const std::size_t n = static_cast<std::size_t>(model_.GetNumAtoms());
        // The model index of each position of the element's lists, -1 where its ID names no atom.
        std::vector<std::int64_t> indexOf;
        if (element.calcAtoms.size() == n)
            for (std::size_t k = 0; k < n; ++k) {
                const Atom* atom = MadeAtom(static_cast<std::uint32_t>(element.calcAtoms[k]));
                indexOf.push_back(atom && atom->GetIndex() >= 0 ? atom->GetIndex() : -1);
            }
        if (!indexOf.empty() && element.calcAtomicCoordinates.size() == 3 * n) {
            results->calcPositions.assign(n, Point3D());
            for (std::size_t k = 0; k < n; ++k)
                if (indexOf[k] >= 0)
                    results->calcPositions[static_cast<std::size_t>(indexOf[k])] = Point3D(
                        element.calcAtomicCoordinates[3 * k], element.calcAtomicCoordinates[3 * k + 1],
                        element.calcAtomicCoordinates[3 * k + 2]);
        }
        if (!indexOf.empty() && element.calcPartialCharges.size() == n) {
            std::vector<double> charges(n, 0.0);
            for (std::size_t k = 0; k < n; ++k)
                if (indexOf[k] >= 0)
                    charges[static_cast<std::size_t>(indexOf[k])] = element.calcPartialCharges[k];
            NamedProperty property("Partial Charges");
            property.SetData(charges.data(), charges.size() * sizeof(double), MakeFourCC("doub"));
            results->Add(std::move(property));
        }
        if (const VrxWaveFunction* wave = element.GetWaveFunction()) {
            auto function = std::make_unique<SemiEmpirical>();
            LoadWaveFunction(*wave, *function);
            std::vector<std::int32_t> numbers;
            for (const Atom* atom : model_.GetAtoms()) {
                const CqvTblElement::Record* record = FindElementRecord(atom->GetSymbol());
                numbers.push_back(record ? record->AtomicNumber : 1);
            }
            function->SetAtomicNumbers(numbers);
            results->waveFunction = std::move(function);
            results->sourceKind = ESCalcResults::kSourceNone;
        }
        if (!element.calcGaussianCheckpointData.empty()) {
            results->sourceKind = ESCalcResults::kSourceCheckpoint;
            HVWFileInfo file;
            if (results->checkpointStore.Reset(element.calcGaussianCheckpointData) != 0 ||
                results->checkpointStore.GetFile(file) != 0 || results->ReadCheckpoint(file, false) != 0)
                Drop("the checkpoint text of the calculation \"" + element.calcName + "\" does not read");
        }
        if (!element.calcMOPACKeywords.empty()) {
            NamedProperty property("MOPACKeywords");
            property.SetData(element.calcMOPACKeywords.data(), element.calcMOPACKeywords.size(),
                             MakeFourCC("TEXT"));
            results->Add(std::move(property));
        }
        LoadOrbitals(element, *results);
        LoadCalculationSurfaces(element, *results);
        if (!results->calcPositions.empty()) results->FitToModelAtoms();
        results->ComputeSurfaceBox();
        ESCalcResultsList& list = model_.GetCalculationResults();
        const bool first = list.GetCurrentIndex() < 0;
        list.Insert(-1, std::move(results));
        if (first) list.SetCurrent(static_cast<std::int32_t>(list.Count()) - 1);
    }

    // A stored surface of the model: the Connolly surface takes its mesh (an empty one without "surfaceData")
    // and counts as computed; the solvent-accessible surface takes a stored mesh, or without one is computed
    // again from the atoms.
    void VisitMolecularSurface(VrxMolecularSurface& element) override {
        if (!emptyModel_) return;
        const bool connolly = element.molSurfType == 1;
        if (!connolly && element.molSurfType != 0) return;
        DrawnSurface& surface = connolly ? model_.GetConnollySurface() : model_.GetSolventSurface();
        const VrxSurfaceData* data = element.GetSurfaceData();
        SurfaceSettings probe;
        if (!surface.GetSettings(probe)) {
            // Nothing is lost of a solvent-accessible surface without a mesh: it is computed from the atoms.
            if (!connolly && !data) {
                surface.MarkForRecompute(true);
                return;
            }
            Drop(std::string("the ") + (connolly ? "Connolly" : "solvent-accessible") +
                 " surface (this model keeps no surfaces)");
            return;
        }
        SurfaceSettings settings = SettingsFromElement(element, surface, false, true);
        settings.probeRadius = element.molSurfProbeRadius;
        surface.StoreSettings(settings);
        if (!connolly && !data) {
            surface.MarkComputed(false);
            surface.MarkForRecompute(true);
            return;
        }
        SurfaceMesh* mesh = surface.ResetForStoredMesh();
        if (mesh && data && !LoadSurfaceMesh(*data, *mesh))
            Drop(std::string("the mesh of the ") + (connolly ? "Connolly" : "solvent-accessible") +
                 " surface (a triangle names a vertex the mesh does not have)");
        surface.MarkComputed(true);
        if (!mesh) return;
        if (settings.colorMapping != 0)
            mesh->vertexColorsInUse = true;
        else
            mesh->SetColor(ColorRGBAf::FromColorRef(settings.color));
    }

    void VisitModel(VrxModel& element) override {
        if (modelDone_) return;
        modelDone_ = true;
        const std::int32_t firstNew = model_.GetNumAtoms();
        if (emptyModel_ && view_) ApplyModelSettings(element);

        bool looseAtoms = false;
        for (const auto& [tag, child] : element.children)
            if (tag == VrxTag::atom && child) looseAtoms = true;
        if (looseAtoms) {
            // Atoms straight under the model element form one fragment with everything beside them.
            ModelFragment* fragment = hierarchy_ ? hierarchy_->CreateFragment("", "", false) : nullptr;
            VisitMembers(element, fragment, true);
        } else {
            for (const auto& [tag, child] : element.children)
                if (tag == VrxTag::group && IsBackbone(child)) Visit(child, nullptr);
            for (const auto& [tag, child] : element.children) {
                switch (tag) {
                case VrxTag::group:
                    if (!IsBackbone(child)) Visit(child, nullptr);
                    break;
                case VrxTag::fragment:
                case VrxTag::atomprop:
                case VrxTag::molecularSurface:
                case VrxTag::electronicStructureCalculation:
                case VrxTag::measurementsTable:
                case VrxTag::spectrum:
                    Visit(child, nullptr);
                    break;
                default:
                    break;
                }
            }
        }
        if (model_.GetNumAtoms() > firstNew) {
            // The z-matrix order of the new atoms comes from the building code's order builder.
            if (!element.macroMol) SortAtomsForZMatrixFrom(model_, firstNew, 0);
        }
    }

    void VisitFragment(VrxFragment& element) override {
        if (inFragment_ || !hierarchy_) return;
        ModelFragment* fragment =
            hierarchy_->CreateFragment(element.groupName, element.groupID, element.isSolvent);
        if (!fragment) return;
        if (current_ && fragment->GetParent() != current_) hierarchy_->MoveObject(fragment, current_);
        if (fragment && !MadeAtom(element.GetID())) groupIds_.Insert(element.GetID(), fragment);
        ApplyVrxDisplayAttributes(element, *fragment);
        VisitMembers(element, fragment, true);
    }

    void VisitGroup(VrxGroup& element) override {
        if (!hierarchy_) return;
        ModelGroup* group = nullptr;
        if (element.groupName == "Main" && !current_) {
            group = hierarchy_->GetMainGroup();
        } else if (element.groupName == "Backbone" && element.GetParent() == &element_) {
            group = hierarchy_->GetBackboneGroup();
        } else {
            ModelGroup* source = nullptr;
            if (element.altPropsObj != 0)
                if (ModelObject* const* named = groupIds_.Find(element.altPropsObj))
                    source = dynamic_cast<ModelGroup*>(*named);
            group = new ModelGroup(hierarchy_, nullptr, element.groupName, element.groupID, source);
            group->SetPassThrough(element.isCollapsed);
            hierarchy_->AddObject(group, current_ ? current_ : hierarchy_->GetMainGroup());
            if (element.isSubModel) ++subModels_;
        }
        if (!group) return;
        if (group && !MadeAtom(element.GetID())) groupIds_.Insert(element.GetID(), group);
        ApplyVrxDisplayAttributes(element, *group);
        if (element.isSubModel && subModels_ > 1) {
            // Every sub-model after the first starts hidden.
            group->GetDisplayProperties().visibility = ModelDisplayProperties::kHidden;
            group->GetDisplayProperties().NotifyOwner();
        }
        VisitMembers(element, group, inFragment_);
    }

    void VisitAtom(VrxAtom& element) override {
        Atom* atom = GetAtomForID(element.GetID());
        if (!atom) return;
        const std::ptrdiff_t slot = AtomSlot(element.GetID());
        if (filled_[static_cast<std::size_t>(slot)])
            return; // an ID given to two atom elements: the first wins
        filled_[static_cast<std::size_t>(slot)] = true;
        const Point3D& p = element.cartCoords;
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            throw std::runtime_error("the atom of ID " + std::to_string(element.GetID()) +
                                     " has a position that is not a number");
        ApplyVrxDisplayAttributes(element, *atom);
        const AtomTypeEntry* type = nullptr;
        if (!element_.macroMol && !element.atType.empty() && gBuildingAtomTypeTable)
            type = LookupOrReport([&] { return gBuildingAtomTypeTable->FindByName(element.atType); },
                                  static_cast<const AtomTypeEntry*>(nullptr));
        if (type) atom->SetAtomType(type);
        // The symbol brings the element's colours; colours the element gives itself are kept.
        ModelDisplayProperties& d = atom->GetDisplayProperties();
        const RGBBytes colour = d.color, defaultColour = d.defaultColor;
        atom->SetSymbol(element.symbol);
        if (element.colorsGiven || element.objectColorIsApplied) {
            d.color = colour;
            d.defaultColor = defaultColour;
        }
        atom->nameText = element.pdbSymbol;
        atom->SetSerialNumber(static_cast<std::int32_t>(element.userNum) + serialOffset_);
        atom->SetXYZ(p);
        atom->SetPartialCharge(element.charge);
        if (version_ >= 11.0) atom->SetFormalCharge(element.formalCharge);
        atom->SetRingState(0);
        if (current_ && hierarchy_) hierarchy_->AddObject(atom, current_);
        if (element.notInFocus && storedView_) storedView_->outOfFocus.insert(atom);
    }

    // Bonds are made once every atom is read, in ascending ID order, which is the writer's bond-list order.
    void VisitBond(VrxBond& element) override { bonds_.push_back(&element); }

    void MakeBond(VrxBond& element) {
        Atom* a1 = GetAtomForID(element.bondAtom1, "bond", element.GetID());
        Atom* a2 = GetAtomForID(element.bondAtom2, "bond", element.GetID());
        if (!a1 || !a2 || a1 == a2 || FindBondBetween(a1, a2)) return;
        // Filed once, when the bonds are filed after the groups are settled, not here and again there.
        Bond* bond = model_.CreateBond(a1, a2, false);
        if (!bond) return;
        ApplyVrxDisplayAttributes(element, *bond);
        bond->SetBondType(element.bondOrderType);
        bond->SetStoredOrder(element.bondOrder);
    }

    void VisitAtomProperty(VrxAtomProperty& element) override {
        if (element.name == kVrxMassNumberProperty && element.source == kVrxMassNumberSource) {
            massNumbers_ = true;
            for (const auto& [tag, child] : element.children)
                if (tag == VrxTag::prop && child) Visit(child, current_);
            massNumbers_ = false;
            return;
        }
        std::int32_t type = VrxValueTypeFromName(element.type);
        if (type == 0) type = kNameValueString;
        // Sub-models of one file each carry their values of a column: a column this conversion made already
        // takes them in; any other column of that name and source is replaced.
        IAtomProperty<Atom*>* column = model_.GetAtomProperties().FindProperty(element.name, element.source);
        if (!column || !madeColumns_.count(column) || column->valueType != type) {
            column = model_.GetAtomProperties().AddProperty(type, element.name, element.source);
            if (!column) return;
            madeColumns_.insert(column);
        }
        column->modelDependent = element.modeldependent;
        column_ = column;
        for (const auto& [tag, child] : element.children)
            if (tag == VrxTag::prop && child) Visit(child, current_);
        column_ = nullptr;
    }

    void VisitAtomPropertyItem(VrxAtomPropertyItem& element) override {
        if (!column_ && !massNumbers_) return;
        Atom* atom = GetAtomForID(element.atom, "property value", element.GetID());
        if (!atom) return;
        if (massNumbers_) {
            int mass = 0;
            if (hv::TryParseInt(element.value, &mass) && mass > 0 && mass <= 0xFFFF)
                atom->SetMassNumber(mass);
            else
                Drop("the mass number \"" + element.value + "\" (ID " + std::to_string(element.GetID()) +
                     ")");
            return;
        }
        if (!column_->SetValueText(atom, element.value) && !column_->HasValue(atom))
            Drop("the value \"" + element.value + "\" of property \"" + column_->name + "\" (ID " +
                 std::to_string(element.GetID()) + ") is not a " + VrxValueTypeName(column_->valueType));
    }

    void VisitMeasurementsTable(VrxMeasurementsTable& element) override {
        if (!emptyModel_) return;
        const std::size_t n = element.measureTableActual.size();
        if (element.measureTableOptimal.size() != n || element.measureTableAtoms.size() != 4 * n ||
            (!element.measureTableVisible.empty() && element.measureTableVisible.size() != n))
            return;
        MeasurementList& list = model_.GetMeasurements();
        list.records.clear();
        for (std::size_t i = 0; i < n; ++i) {
            std::vector<Atom*> atoms;
            for (std::size_t k = 0; k < 4; ++k) {
                const std::uint32_t id = element.measureTableAtoms[4 * i + k];
                Atom* atom = id == 0 ? nullptr : GetAtomForID(id, "measurement", element.GetID());
                if (!atom) break;
                atoms.push_back(atom);
            }
            if (atoms.size() < 2) continue;
            MeasurementRecord record;
            record.SetAtoms(atoms[0], atoms[1], atoms.size() > 2 ? atoms[2] : nullptr,
                            atoms.size() > 3 ? atoms[3] : nullptr);
            record.value = element.measureTableActual[i];
            record.target = element.measureTableOptimal[i];
            record.visible = !element.measureTableVisible.empty() && element.measureTableVisible[i] != 0;
            list.records.push_back(std::move(record));
        }
    }

private:
    // The orbital list, its energy units and current orbital, the orbital surface's settings and colours and
    // each orbital's grid. Without a current orbital from the document: the first HOMO when its grid holds
    // values, else the first orbital whose grid holds values, else the first.
    void LoadOrbitals(const VrxElectStructureCalc& element, ESCalcResults& results) {
        std::vector<const VrxMolecularOrbital*> orbitals;
        for (const auto& [tag, child] : element.children)
            if (tag == VrxTag::molecularOrbital)
                if (const auto* orbital = dynamic_cast<const VrxMolecularOrbital*>(child))
                    orbitals.push_back(orbital);
        if (orbitals.empty()) return;
        ESCalcSurfaces& set = results.GetSurfaces();
        const auto n = static_cast<std::int32_t>(std::min<std::size_t>(orbitals.size(), INT32_MAX));
        set.ResetOrbitals(n);
        if (set.CountOrbitals() != n) {
            Drop("the " + std::to_string(n) + (n == 1 ? " orbital" : " orbitals") + " of the calculation \"" +
                 element.calcName + "\" (this model keeps no orbital surfaces)");
            return;
        }
        if (element.calcOrbitalEnergyUnits >= 0) results.energyUnits = element.calcOrbitalEnergyUnits;
        std::int32_t current = element.calcCurrentOrbital >= 0 && element.calcCurrentOrbital < n
                                   ? element.calcCurrentOrbital
                                   : -1;
        std::vector<bool> holdsValues(static_cast<std::size_t>(n), false);
        DrawnSurface* surface = set.Get(ESCalcResults::kOrbital);
        for (const VrxMolecularOrbital* orbital : orbitals) {
            const std::int32_t i = orbital->molOrbitalIndex;
            if (i < 0 || i >= n) continue;
            set.SetOrbitalEntry(i, orbital->molOrbitalName, orbital->molOrbitalType,
                                orbital->molOrbitalEnergy);
            SurfaceGridValues grid;
            const bool hasGrid = LoadGridData(*orbital, grid);
            if (surface) {
                SurfaceSettings s = SettingsFromElement(*orbital, *surface, hasGrid, true);
                s.color = ColorRef(orbital->molOrbitalPositiveAmplitudeColor);
                s.secondColor = ColorRef(orbital->molOrbitalNegativeAmplitudeColor);
                surface->StoreSettings(s);
            }
            if (hasGrid) {
                holdsValues[static_cast<std::size_t>(i)] = !grid.values.empty();
                if (!set.LoadGrid(ESCalcResults::kOrbital, i, grid))
                    Drop("the grid of orbital " + std::to_string(i) + " of the calculation \"" +
                         element.calcName + "\" (this model keeps no orbital grids)");
            }
        }
        if (current < 0) {
            for (const VrxMolecularOrbital* orbital : orbitals) {
                const std::int32_t i = orbital->molOrbitalIndex;
                if (i < 0 || i >= n || orbital->molOrbitalType != 1) continue;
                if (holdsValues[static_cast<std::size_t>(i)]) current = i;
                break;
            }
        }
        if (current < 0) {
            auto it = std::find(holdsValues.begin(), holdsValues.end(), true);
            current = it == holdsValues.end() ? 0 : static_cast<std::int32_t>(it - holdsValues.begin());
        }
        set.SelectOrbital(current, false);
    }

    // The charge density (with its mapped orbital), spin density and electrostatic potential (with its two
    // colours): settings, grid and mesh, in child order.
    void LoadCalculationSurfaces(const VrxElectStructureCalc& element, ESCalcResults& results) {
        ESCalcSurfaces& set = results.GetSurfaces();
        for (const auto& [tag, child] : element.children) {
            std::int32_t kind = -1;
            const char* what = "";
            if (tag == VrxTag::chargeDensity) kind = ESCalcResults::kChargeDensity, what = "charge density";
            if (tag == VrxTag::spinDensity) kind = ESCalcResults::kSpinDensity, what = "spin density";
            if (tag == VrxTag::electrostaticPotential)
                kind = ESCalcResults::kPotential, what = "electrostatic potential";
            const auto* e = dynamic_cast<const VrxSurfaceCalculation*>(child);
            if (kind < 0 || !e) continue;
            DrawnSurface* surface = set.Get(kind);
            SurfaceGridValues grid;
            const bool hasGrid = LoadGridData(*e, grid);
            if (!surface || (hasGrid && !set.LoadGrid(kind, -1, grid))) {
                Drop(std::string("the ") + what + " of the calculation \"" + element.calcName +
                     "\" (this model keeps no " + what + " surface)");
                continue;
            }
            SurfaceSettings s = SettingsFromElement(*e, *surface, hasGrid, true);
            if (const auto* potential = dynamic_cast<const VrxElectrostaticPotential*>(e)) {
                s.color = ColorRef(potential->electPotPositiveColor);
                s.secondColor = ColorRef(potential->electPotNegativeColor);
            }
            surface->StoreSettings(s);
            if (const auto* density = dynamic_cast<const VrxChargeDensity*>(e))
                set.SetMappedOrbital(density->chargeDensityMappedOrbital);
            if (const VrxSurfaceData* data = e->GetSurfaceData())
                if (SurfaceMesh* mesh = surface->ResetForStoredMesh(); mesh && !LoadSurfaceMesh(*data, *mesh))
                    Drop(std::string("the mesh of the ") + what + " of the calculation \"" +
                         element.calcName + "\" (a triangle names a vertex the mesh does not have)");
        }
    }

    static bool IsBackbone(const PLXObject* child) {
        const auto* group = dynamic_cast<const VrxGroup*>(child);
        return group && group->tag == VrxTag::group && group->groupName == "Backbone";
    }

    void Visit(PLXObject* child, ModelGroup* group) {
        if (!child) return;
        ModelGroup* saved = current_;
        current_ = group;
        // Atoms, bonds and groups, nearly every element of a large model, without the cast through the
        // element classes. The tag picks the one class to compare the element's with: a comparison of two
        // types that differ costs a comparison of their names.
        const std::uint16_t tag = child->tag;
        if (tag == VrxTag::atom && typeid(*child) == typeid(VrxAtom))
            VisitAtom(static_cast<VrxAtom&>(*child));
        else if (tag == VrxTag::bond && typeid(*child) == typeid(VrxBond))
            VisitBond(static_cast<VrxBond&>(*child));
        else if (tag == VrxTag::group && typeid(*child) == typeid(VrxGroup))
            VisitGroup(static_cast<VrxGroup&>(*child));
        else if (auto* element = dynamic_cast<VrxObject*>(child))
            element->Accept(*this);
        current_ = saved;
    }

    // A group's or fragment's children: data items become its named values, every other child is visited
    // with the group as the current group. `fragment` marks that fragment elements below are not entered.
    void VisitMembers(VrxObject& element, ModelGroup* group, bool fragment) {
        const bool saved = inFragment_;
        inFragment_ = fragment;
        for (const auto& [tag, child] : element.children) {
            if (!child) continue;
            if (tag == VrxTag::dataitem) {
                if (const auto* item = dynamic_cast<const VrxDataItem*>(child); item && group)
                    group->GetValues().SetFromText(item->name, VrxValueTypeFromName(item->type), item->value,
                                                   true);
                continue;
            }
            Visit(child, group);
        }
        inFragment_ = saved;
        ReleaseAtomElements(element);
    }

    // The document's view replaces the model's stored view: its zoom, window sizes, focus centre and offset,
    // and its rotation without the translation and projective parts. Without a view element the model keeps
    // none.
    void StoreView() {
        model_.SetViewDataRecord(nullptr);
        storedView_ = nullptr;
        if (!view_) return;
        auto stored = std::make_unique<StoredView>();
        auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
        stored->scale = finite(view_->viewScaleFactor);
        stored->firstSize = finite(view_->viewWidthPixels);
        stored->secondSize = finite(view_->viewHeightPixels);
        stored->hasCentre = view_->focusSet;
        for (std::size_t k = 0; k < 16; ++k)
            stored->rotation[k] = finite(view_->viewTransform.m[k]);
        for (std::size_t k : {3u, 7u, 11u, 12u, 13u, 14u})
            stored->rotation[k] = 0.0;
        stored->rotation[15] = 1.0;
        const Point3D& c = view_->viewFocusCenter;
        const Point3D& o = view_->viewOffset;
        stored->centre = Point3D(finite(c.x), finite(c.y), finite(c.z));
        stored->offset = Point3D(finite(o.x), finite(o.y), finite(o.z));
        storedView_ = stored.get();
        model_.SetViewDataRecord(std::move(stored));
    }

    // The IDs of the model element's "atom" elements (only these name atoms) and its first view element in
    // document order, in one walk of the model element: it visits every element of a large model.
    void CollectAtomIdsAndView() {
        view_ = nullptr;
        // Depth first, each element before its children and the children in their order. Childless elements
        // other than views (the atoms and bonds) are taken on the spot: only the view's place in the order
        // counts, and the IDs are sorted below.
        std::vector<PLXObject*> pending{&element_};
        std::size_t bondElements = 0, groupElements = 0; // room for the bonds and groups read
        while (!pending.empty()) {
            PLXObject* element = pending.back();
            pending.pop_back();
            if (element->tag == VrxTag::atom) atomIds_.push_back(element->GetID());
            if (!view_ && element->tag == VrxTag::view) view_ = dynamic_cast<VrxView*>(element);
            const std::size_t firstChild = pending.size();
            for (const auto& [tag, child] : element->children) {
                if (!child) continue;
                if (tag == VrxTag::bond) ++bondElements;
                if (tag == VrxTag::group || tag == VrxTag::fragment) ++groupElements;
                if (!child->children.empty() || child->tag == VrxTag::view)
                    pending.push_back(child);
                else if (child->tag == VrxTag::atom)
                    atomIds_.push_back(child->GetID());
            }
            std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(firstChild), pending.end());
        }
        bonds_.reserve(bondElements);
        groupIds_.Reserve(groupElements);
        // IDs that lie close together (a written document numbers its elements in turn) are put in order by
        // marking them in a table as wide as their range, others by sorting.
        const auto [lowest, highest] = std::minmax_element(atomIds_.begin(), atomIds_.end());
        if (!atomIds_.empty() && *highest - *lowest < 4 * atomIds_.size() + 64) {
            const std::uint32_t low = *lowest;
            std::vector<std::uint8_t> present(*highest - low + 1, 0);
            for (std::uint32_t id : atomIds_)
                present[id - low] = 1;
            atomIds_.clear();
            for (std::size_t k = 0; k < present.size(); ++k)
                if (present[k]) atomIds_.push_back(low + static_cast<std::uint32_t>(k));
        } else {
            std::sort(atomIds_.begin(), atomIds_.end());
            atomIds_.erase(std::unique(atomIds_.begin(), atomIds_.end()), atomIds_.end());
        }
        made_.assign(atomIds_.size(), nullptr);
        filled_.assign(atomIds_.size(), false);
        // IDs that lie close together (a written document numbers its elements in turn) also get a table
        // from ID to place, as wide as their range.
        slotById_.clear();
        if (!atomIds_.empty() && atomIds_.back() - atomIds_.front() < 4 * atomIds_.size() + 64) {
            firstId_ = atomIds_.front();
            slotById_.assign(atomIds_.back() - firstId_ + 1, -1);
            for (std::size_t k = 0; k < atomIds_.size(); ++k)
                slotById_[atomIds_[k] - firstId_] = static_cast<std::int32_t>(k);
        }
    }

    // The place of an ID among the atom elements' IDs, or -1 when no atom element carries it.
    std::ptrdiff_t AtomSlot(std::uint32_t id) const {
        if (!slotById_.empty())
            return id < firstId_ || id - firstId_ >= slotById_.size() ? -1 : slotById_[id - firstId_];
        const auto it = std::lower_bound(atomIds_.begin(), atomIds_.end(), id);
        return it != atomIds_.end() && *it == id ? it - atomIds_.begin() : -1;
    }

    // The model atom made for an atom element's ID, or null.
    Atom* MadeAtom(std::uint32_t id) const {
        const std::ptrdiff_t slot = AtomSlot(id);
        return slot < 0 ? nullptr : made_[static_cast<std::size_t>(slot)];
    }

    // The model atom of an atom element's ID, made on first use so that a bond may come before its atoms.
    // An ID that no atom element carries names no atom: the reference is dropped and reported.
    Atom* GetAtomForID(std::uint32_t id, const char* what = nullptr, std::uint32_t owner = 0) {
        const std::ptrdiff_t slot = AtomSlot(id);
        if (slot >= 0 && made_[static_cast<std::size_t>(slot)]) return made_[static_cast<std::size_t>(slot)];
        if (slot < 0) {
            if (groupIds_.Find(id)) return nullptr; // a group's ID (a group never takes an atom element's)
            if (what)
                Drop("the " + std::string(what) + " of ID " + std::to_string(owner) + " names atom ID " +
                     std::to_string(id) + ", which no atom element has");
            return nullptr;
        }
        Atom* atom = model_.CreateAtom();
        if (!atom) throw std::runtime_error("the model cannot take another atom");
        made_[static_cast<std::size_t>(slot)] = atom;
        return atom;
    }

    // With the document handed over, the atom elements of a group or fragment go once its members are
    // read (the atoms made for them hold all they gave), and the pages they leave empty go back to the
    // system in batches: the document's atoms and the model's are then not both whole at the end of the walk.
    void ReleaseAtomElements(VrxObject& element) {
        if (!owned_ || &element == &element_) return;
        released_ += element.TakeChildren(VrxTag::atom).size();
        if (released_ >= kReleaseBatch) {
            ClassPool<VrxAtom>().ReleaseFreePages();
            released_ = 0;
        }
    }

    // Once the walk is done only the bond elements are read: they are taken out of the document into
    // `bondElements`, and the rest of the document goes, its pools and free heap back to the system,
    // before the model's bonds are made.
    void ReleaseDocument(std::vector<std::unique_ptr<PLXObject>>& bondElements) {
        std::vector<PLXObject*> parents;
        for (const VrxBond* bond : bonds_)
            if (PLXObject* parent = bond->GetParent();
                parent && (parents.empty() || parents.back() != parent))
                parents.push_back(parent);
        std::sort(parents.begin(), parents.end());
        parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
        for (PLXObject* parent : parents)
            for (std::unique_ptr<PLXObject>& bond : parent->TakeChildren(VrxTag::bond))
                bondElements.push_back(std::move(bond));
        view_ = nullptr;
        owned_->reset();
        ReleaseUnusedVrxPools();
        malloc_trim(0);
    }

    void Drop(std::string line) {
        if (report_) report_->dropped.push_back(std::move(line));
    }

    void ApplyModelSettings(VrxModel& element) {
        if (ModelGroup* root = hierarchy_ ? hierarchy_->GetRoot() : nullptr) {
            ApplyVrxDisplayAttributes(element, *root);
            root->GetDisplayProperties().visibility = ModelDisplayProperties::kAsParent;
            root->GetDisplayProperties().NotifyOwner();
        }
        ModelDisplaySettings& s = model_.GetDisplaySettings();
        colorByAtomProperty_ = element.colorByMode == kVrxColorByAtomProp;
        if (!colorByAtomProperty_) s.colorByType = element.colorByMode;
        if (colorByAtomProperty_) {
            ColorRamp& ramp = s.atomPropertyRamp;
            ramp.propertyName = element.colorByAtomPropName;
            ramp.propertyQualifier = element.colorByAtomPropSrc;
            ramp.spectrum = element.colorByAtomPropSpectraType;
            ramp.minimum = element.colorByAtomPropRangeLow;
            ramp.maximum = element.colorByAtomPropRangeUp;
        } else {
            s.atomPropertyRamp.propertyName.clear();
        }
        s.backgroundColor = ColorRef(element.backgroundColor);
        s.backgroundShape = element.backgroundShape;
        s.backgroundShapeColor = ColorRef(element.backgroundShapeColor);
        if (!element.backgroundPic.empty()) s.backgroundPicture.LoadBytes(element.backgroundPic);
        s.backgroundPictureAlign = element.backgroundPicAlign;
        s.backgroundPictureAlpha = element.backgroundPicAlpha;
        s.backgroundPictureTransparent = element.backgroundPicTransparent ? 1 : 0;
        s.highlightedColor = ColorRef(element.selectedColor);
        s.helixColor = ColorRef(element.alphaHelixColor);
        s.sheetsColor = ColorRef(element.betaSheetColor);
        s.turnColor = ColorRef(element.coilColor);
        s.nucleoColor = ColorRef(element.nucleicAcidColor);
        if (element.labelFontSize > 0)
            s.labelFontSize = static_cast<std::int16_t>(std::min(element.labelFontSize, 999u));
        s.labelColor = ColorRef(element.labelFontColor);
        s.atomSphere = MakeFourCC(element.sphereSizeBy == 1 ? "pQ  " : "pVDW");
        s.dotSurface = MakeFourCC(element.dotsSizeBy == 1 ? "pQ  " : "pVDW");
        s.hydrogenAtomDisplay = element.hydrogenAtomDisplayMode;
        s.hydrogenBondDisplay = element.hydrogenBondDisplayMode;
        s.lonePairDisplay = element.lonePairDisplayMode;
        s.residueLabelDisplay = element.showResidueLabels ? 1 : 0;
        s.displayDelocalizedSystems = element.displayDelocalizedSystems ? 1 : 0;
        if (view_) {
            s.depthFading = view_->depthFading ? 1 : 0;
            s.perspective = view_->perspective ? 1 : 0;
            s.modelAxes = view_->showModelAxes ? 1 : 0;
            s.viewAxes = view_->showViewAxes ? 1 : 0;
            if (std::isfinite(view_->fieldOfView) && view_->fieldOfView > 0)
                s.fieldOfView = view_->fieldOfView;
            s.showStereoView = static_cast<std::uint8_t>(std::clamp(view_->stereoMode, 0, 3));
        }
        model_.SetName(element.comments);
    }

    VrxModel& element_;
    VrxView* view_ = nullptr; // the model element's first view element
    ViewableModel& model_;
    ModelGroupHierarchy* hierarchy_;
    VrxConversionReport* report_;
    std::unique_ptr<VrxDocument>* owned_; // the document handed over, or null
    static constexpr std::size_t kReleaseBatch = 1024;
    std::size_t released_ = 0; // atom elements released since their pages were last given back
    double version_ = 0.0;
    // Element IDs of the groups and fragments made (the first wins), and of the atoms apart, in a sorted
    // table beside the atoms made: atom IDs are looked up for every bond.
    GroupIdTable groupIds_;
    std::vector<std::uint32_t> atomIds_; // ascending, each once
    std::vector<Atom*> made_;            // the atom made for each of atomIds_, or null
    std::vector<bool> filled_;           // whether an atom element of each of atomIds_ was read
    std::vector<std::int32_t> slotById_; // place in atomIds_ of each ID from firstId_ on, -1 for none
    std::uint32_t firstId_ = 0;
    std::vector<VrxBond*> bonds_;
    ModelGroup* current_ = nullptr;
    IAtomProperty<Atom*>* column_ = nullptr;
    bool massNumbers_ = false; // the items visited are the atoms' mass numbers
    std::set<const IAtomProperty<Atom*>*> madeColumns_;
    StoredView* storedView_ = nullptr;
    bool modelDone_ = false;
    bool colorByAtomProperty_ = false;
    bool inFragment_ = false;
    std::int32_t serialOffset_ = 0;
    bool emptyModel_ = true;
    std::int32_t subModels_ = 0;
};

} // namespace

namespace {

// The elements of the document's first "model" child into the model; 1 when there was one. With `owned`
// (the document handed over) the document is gone when this returns.
int ConvertModelElement(VrxObject& document, ViewableModel& model, VrxConversionReport* report,
                        std::unique_ptr<VrxDocument>* owned = nullptr) {
    double version = 0.0;
    if (const auto* root = dynamic_cast<const VrxDocument*>(&document))
        hv::TryParseDouble(root->version, &version);
    int converted = 0;
    for (const auto& [tag, child] : document.children) {
        auto* element = tag == VrxTag::model ? dynamic_cast<VrxModel*>(child) : nullptr;
        if (!element) continue;
        VrxToModelConverter converter(*element, model, report, owned);
        converter.Convert(version);
        converted = 1;
        break;
    }
    if (owned) owned->reset();
    return converted;
}

// What follows from the converted elements: fragments, bond parents, serial numbers, perception.
void SettleConvertedModel(ViewableModel& model) {
    if (ModelGroupHierarchy* hierarchy = model.GetGroupHierarchy()) {
        hierarchy->UpdateFragments();
        hierarchy->UpdateBondParents();
    }
    model.RebuildFreeSerialNumbers();
    if (model.GetNumAtoms() > 0) model.ApplyPerception();
}

} // namespace

int ConvertVrxToModel(VrxObject& document, ViewableModel& model, VrxConversionReport* report) {
    const int converted = ConvertModelElement(document, model, report);
    SettleConvertedModel(model);
    return converted;
}

int ConvertVrxToModel(std::unique_ptr<VrxDocument> document, ViewableModel& model,
                      VrxConversionReport* report) {
    // The document goes while its elements are converted, before the fragments and the perception take
    // their memory.
    const int converted = document ? ConvertModelElement(*document, model, report, &document) : 0;
    ReleaseUnusedVrxPools();
    SettleConvertedModel(model);
    return converted;
}
