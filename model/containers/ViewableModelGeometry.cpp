// The viewable model's geometric services (centroid, centring with undo, bounds, enclosing radius, drawn
// atom radius, attached point sets), the whole-model passes run after edits (rebuild, selection border,
// renumbering), and the output services (writing through a filter into memory, the coordinate chunk).
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>

#include "hvutil/MatrixTemplate3D.h"
#include "model/building/VarSwitcher.h"
#include "model/containers/ModelView.h"
#include "model/containers/ViewableModel.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/geometry/InternalCoordinateBuilder.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/AtomSet.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelFragment.h"
#include "model/records/ModelOutputFilter.h"
#include "model/standins/CoreMoleculeBuilder.h"
#include "model/standins/ModelBuildingServices.h"
#include "model/undo/UndoViewActions.h"
#include "platform/FileIO.h"
#include "platform/FourCC.h"
#include "platform/StorageRecord.h"

namespace {

constexpr std::uint32_t kTagAtomCoordinates = MakeFourCC("pAtC");

bool Accepts(const FilterTemplate<Atom>* predicate, Atom* atom) {
    return !predicate || predicate->Test(atom);
}

bool IsIdentity(const hv::MatrixTemplate3D<double>* transform) {
    if (!transform) return true;
    const hv::MatrixTemplate3D<double> identity;
    for (std::size_t i = 0; i < 16; ++i)
        if ((*transform)[i] != identity[i]) return false;
    return true;
}

Point3D Through(const hv::MatrixTemplate3D<double>* transform, const Point3D& p) {
    return transform ? transform->TransformPoint(p) : p;
}

// Composes a translation by minus the offset after the transform.
void ComposeOffset(hv::MatrixTemplate3D<double>* transform, const Point3D& offset) {
    if (!transform) return;
    (*transform)[12] -= offset.x;
    (*transform)[13] -= offset.y;
    (*transform)[14] -= offset.z;
}

void GrowBox(Point3D& min, Point3D& max, const Point3D& p, double r) {
    min.x = std::min(min.x, p.x - r);
    min.y = std::min(min.y, p.y - r);
    min.z = std::min(min.z, p.z - r);
    max.x = std::max(max.x, p.x + r);
    max.y = std::max(max.y, p.y + r);
    max.z = std::max(max.z, p.z + r);
}

} // namespace

void ViewableModel::GetCentroid(Point3D& centroid, const FilterTemplate<Atom>* predicate) const {
    Point3D sum;
    std::int64_t count = 0;
    for (Atom* atom : m_atoms) {
        if (!Accepts(predicate, atom)) continue;
        sum = sum + atom->GetXYZ();
        ++count;
    }
    centroid =
        count > 0 ? Point3D(sum.x / double(count), sum.y / double(count), sum.z / double(count)) : Point3D();
}

void ViewableModel::CenterModel(Point3D& centre, const FilterTemplate<Atom>* predicate) {
    GetCentroid(centre, predicate);
    if (!(centre.SquaredLength() > 0.0)) return;
    OffsetAtoms(centre);
    InvalidateDisplayLists();
    InvalidateDynViews();
    if (IsRecordingUndo()) RecordUndo(std::make_unique<UndoOffsetModel>(this, centre));
}

void ViewableModel::OffsetAtoms(const Point3D& offset) {
    ConnectionTable::OffsetAtoms(offset);
    for (ModelSurface* surface : {&m_surfaces->Solvent(), &m_surfaces->Connolly()})
        if (surface->HasData()) {
            ComposeOffset(surface->GetTransform(), offset);
            if (!surface->GetTransform()) surface->OffsetBy(offset);
        }
    if (ESCalcResults* current = m_calcResults.GetCurrent()) {
        ComposeOffset(current->GetTransform(), offset);
        // Surfaces with a transform of their own are placed by it, not by the result's.
        for (auto& surface : current->surfaces)
            if (surface && surface->HasData()) ComposeOffset(surface->GetTransform(), offset);
    }
}

void ViewableModel::GetAttachedPointSets(std::vector<const std::vector<Point3D>*>& sets,
                                         std::vector<const hv::MatrixTemplate3D<double>*>& transforms,
                                         bool onlyActive) {
    sets.clear();
    transforms.clear();
    auto add = [&](DrawnSurface* surface, const hv::MatrixTemplate3D<double>* fallback) {
        const hv::MatrixTemplate3D<double>* transform = surface->GetTransform();
        if (!transform) transform = fallback;
        for (std::size_t i = 0; i < surface->CountPointSets(); ++i) {
            if (const std::vector<Point3D>* points = surface->GetPointSet(i)) {
                sets.push_back(points);
                transforms.push_back(transform);
            }
        }
    };
    if (!onlyActive || m_surfaces->Solvent().HasData()) add(&m_surfaces->Solvent(), nullptr);
    if (!onlyActive || (m_surfaces->Connolly().IsActive() && m_surfaces->Connolly().HasData()))
        add(&m_surfaces->Connolly(), nullptr);
    if (ESCalcResults* current = m_calcResults.GetCurrent()) {
        for (auto& surface : current->surfaces)
            if (surface && (!onlyActive || surface->IsActive())) add(surface, current->GetTransform());
    }
}

void ViewableModel::GetBounds(Point3D& min, Point3D& max, const FilterTemplate<Atom>* predicate,
                              bool withPointSets, const hv::MatrixTemplate3D<double>* transform) {
    const double big = std::numeric_limits<double>::max();
    min = Point3D(big, big, big);
    max = Point3D(-big, -big, -big);
    const hv::MatrixTemplate3D<double>* applied = IsIdentity(transform) ? nullptr : transform;
    for (Atom* atom : m_atoms) {
        if (!Accepts(predicate, atom)) continue;
        GrowBox(min, max, Through(applied, atom->GetXYZ()), GetCachedAtomRadius(*atom));
    }
    if (withPointSets) {
        std::vector<const std::vector<Point3D>*> sets;
        std::vector<const hv::MatrixTemplate3D<double>*> transforms;
        GetAttachedPointSets(sets, transforms, true);
        for (std::size_t s = 0; s < sets.size(); ++s)
            for (const Point3D& p : *sets[s])
                GrowBox(min, max, Through(applied, Through(transforms[s], p)), 0.0);
    }
    if (min.x == big) {
        min = Point3D();
        max = Point3D();
    }
}

double ViewableModel::GetEnclosingRadius(const Point3D& point, const FilterTemplate<Atom>* predicate) {
    double radius = 0.0;
    for (Atom* atom : m_atoms) {
        if (!Accepts(predicate, atom)) continue;
        radius = std::max(radius, (atom->GetXYZ() - point).Length() + GetCachedAtomRadius(*atom));
    }
    std::vector<const std::vector<Point3D>*> sets;
    std::vector<const hv::MatrixTemplate3D<double>*> transforms;
    GetAttachedPointSets(sets, transforms, true);
    for (std::size_t s = 0; s < sets.size(); ++s)
        for (const Point3D& p : *sets[s])
            radius = std::max(radius, (Through(transforms[s], p) - point).Length());
    return radius + 0.1;
}

double ViewableModel::GetAtomDisplayRadius(const Atom* atom, const ModelDisplayProperties& record) const {
    const double r = GetAtomRadius(atom);
    const double s = record.atomSizeApplied ? record.atomSize : GetDisplaySettings().atomScale;
    const std::uint8_t radiusMode = record.atomSpheres;
    switch (record.displayMode) {
    case 1:
    case 2:
        return radiusMode == 0 ? 0.0 : r * s / 100.0;
    case 3:
        return radiusMode == 0 ? 0.0 : r;
    case 4:
        return radiusMode == 1 ? r : r * s / 100.0;
    default:
        return radiusMode == 1 ? r : 0.0;
    }
}

bool ViewableModel::IsSmallMolecule() const {
    std::int64_t real = 0;
    bool nitrogenOrPhosphorus = false;
    for (const Atom* atom : m_atoms) {
        if (!atom->IsRealAtom()) continue;
        ++real;
        if (atom->GetSymbol() == "N" || atom->GetSymbol() == "P") nitrogenOrPhosphorus = true;
    }
    if (real <= 19) return true;
    if (real > 500) return false;
    return !nitrogenOrPhosphorus;
}

void ViewableModel::ComputeAllInternalCoordinates() {
    for (auto it = m_atoms.rbegin(); it != m_atoms.rend(); ++it)
        (*it)->ComputeInternalCoordinates();
}

bool ViewableModel::SaveToString(ModelOutputFilter& filter, std::string& text, bool selectedOnly,
                                 ErrCode* error) {
    HVWDocument* document = m_view ? m_view->GetDocument() : nullptr;
    if (error) *error = 0;
    if (!document) return false;
    HVWMemIO stream;
    stream.BeginWrite();
    ErrCode err = 0;
    {
        std::unique_ptr<SelectedAtomBuffer> restrictToSelection;
        if (selectedOnly) restrictToSelection = std::make_unique<SelectedAtomBuffer>(this, true, false);
        err = filter.WriteDocument(*document, stream);
    }
    if (error) *error = err;
    if (err) return false;
    text = stream.buffer;
    return true;
}

ErrCode ViewableModel::WriteModelDataExtra(Compound& compound, std::int32_t flags) {
    if (ErrCode err = SimpleModel::WriteModelDataExtra(compound, flags)) return err;
    return WriteAtomCoordinates(compound, m_atoms);
}

ErrCode ViewableModel::WriteAtomCoordinates(Compound& compound, const std::vector<Atom*>& atoms) {
    if (m_atomProperties.GetNumProperties() != 0 || m_calcResults.Empty()) return 0;
    HVWMemIO io;
    io.BeginWrite();
    HVWStorageRecord& record = *io.GetStorage();
    for (const Atom* atom : atoms) {
        if (!atom) continue;
        const Point3D& p = atom->GetXYZ();
        for (double v : {p.x, p.y, p.z})
            if (ErrCode err = WriteDouble(v, record)) return err;
    }
    compound.SetChunkData(kTagAtomCoordinates, io.buffer);
    return 0;
}

void ViewableModel::UpdateMeasurements(bool notify) {
    ConnectionTable::UpdateMeasurements(notify);
    m_measurements.UpdateAllValues();
}

void ViewableModel::GetSelectedAtomsInOutputOrder(std::vector<Atom*>& out) {
    out.clear();
    for (Atom* atom : m_atoms)
        if (atom->selectedMark) out.push_back(atom);
    std::stable_sort(out.begin(), out.end(),
                     [](const Atom* a, const Atom* b) { return CompareAtomsForOutput(a, b) < 0; });
}

mkMolecule* ViewableModel::MakeCoreMolecule(std::vector<Atom*>* atoms, bool includeHydrogens,
                                            bool onlyVisible) {
    const GetMkMolAtomF filter(this, includeHydrogens, false, onlyVisible);
    std::vector<Atom*> converted;
    std::map<Atom*, int> numbers;
    mkMolecule* molecule = MakeGroupCoreMolecule(m_hierarchy->GetRoot(), converted, numbers, &filter);
    if (atoms) *atoms = std::move(converted);
    return molecule;
}

mkMolecule* ViewableModel::MakeGroupCoreMolecule(ModelGroup* group, std::vector<Atom*>& atoms,
                                                 std::map<Atom*, int>& numbers,
                                                 const FilterTemplate<Atom>* predicate) {
    atoms.clear();
    numbers.clear();
    const CoreMoleculeBuilder builder = GetCoreMoleculeBuilder();
    if (!builder)
        throw std::logic_error("the model's core-molecule builder for the writers is not installed");
    return builder(*this, *group, atoms, numbers, predicate);
}

std::int32_t ViewableModel::RebuildAfterEdit(std::uint32_t flags) {
    const bool measureAll = (flags & kRebuildMeasureAll) != 0;
    const bool fillValences = (flags & kRebuildFillValences) != 0;
    if (flags & kRebuildInvalidateFirst) InvalidateGeometryResults();
    InvalidateSurfaces2(0);

    if (measureAll) {
        ComputeAllInternalCoordinates();
    } else {
        AtomSet marked(this);
        for (auto it = m_atoms.rbegin(); it != m_atoms.rend(); ++it)
            if ((*it)->workMark) marked.SetMember(*it, true);
        RemeasureAcrossSet(marked, fillValences);
    }

    if (fillValences) {
        InternalCoordinateBuilder builder(*this);
        ModelBuildingServices& services = GetModelBuildingServices();
        // Walk a copy: completing an atom may add atoms.
        const std::vector<Atom*> atoms = m_atoms;
        for (Atom* atom : atoms) {
            if (atom->rectificationFlag || !services.PassesBuildCheck(atom)) continue;
            for (int i = 0; i < atom->GetNumBonds(); ++i) {
                Bond* bond = atom->GetBond(i);
                if (!bond || !bond->IsRealBond()) continue;
                Atom* other = bond->GetOtherAtom(atom);
                if (other && other->workMark) services.CompleteAtomFrom(*this, atom, other);
            }
        }
    }

    double largest = 0.0;
    for (const Atom* atom : m_atoms)
        largest = std::max(largest, atom->GetXYZ().Length());
    GetDisplaySettings().modelExtent = 2.0 * largest;
    m_surfaces->Solvent().MarkForRecompute(false);
    UpdateMeasurements(true);
    OnDataChanged(true);
    MarkDocumentModified();

    {
        VarSwitcher<std::uint8_t> noCentring(m_buildingOptions.autoCenter, 0);
        if (m_view) m_view->UpdateFocus();
        RefreshViewModel();
    }
    return 0;
}

std::int32_t ViewableModel::MarkSelectionBoundary() {
    for (Atom* atom : m_atoms)
        atom->workMark = atom->selectedMark ? 1 : 0;
    if (m_buildingOptions.autoApplyStandards) {
        // The selection grows along the z-matrix: an atom built from a marked atom moves with it.
        for (bool changed = true; changed;) {
            changed = false;
            for (auto it = m_atoms.rbegin(); it != m_atoms.rend(); ++it) {
                Atom* atom = *it;
                if (atom->workMark) continue;
                for (const Atom* reference :
                     {atom->GetDistanceAtom(), atom->GetAngleAtom(), atom->GetDihedralAtom()}) {
                    if (reference && reference->workMark) {
                        atom->workMark = 1;
                        changed = true;
                        break;
                    }
                }
            }
        }
    }
    std::set<Atom*> border;
    for (Atom* atom : m_atoms) {
        if (atom->workMark) continue;
        for (int i = 0; i < atom->GetNumBonds(); ++i) {
            const Atom* other = atom->GetNeighbour(i);
            if (other && other != atom && other->workMark) {
                border.insert(atom);
                break;
            }
        }
    }
    for (Atom* atom : m_atoms)
        atom->workMark = border.count(atom) ? 1 : 0;

    InvalidateDynViews();
    if (m_view) {
        m_view->RefreshModelState(*this);
        m_view->RenderFrame();
    }
    MarkDocumentModified();
    return static_cast<std::int32_t>(border.size());
}

void ViewableModel::RenumberSerialNumbers(bool redraw) {
    ClearAtomOrder();
    BuildAtomOrder();
    std::vector<Atom*> sorted = m_atoms;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Atom* a, const Atom* b) { return CompareAtomsForOutput(a, b) < 0; });
    bool changed = false;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        Atom* atom = sorted[i];
        const auto serial = static_cast<std::int32_t>(i + 1);
        if (atom->GetSerialNumber() == serial) continue;
        WillModifyAtom(atom);
        atom->SetSerialNumber(serial);
        atom->GetDisplayProperties().NotifyOwner();
        changed = true;
    }
    if (changed) {
        if (m_hierarchy) {
            // The fragments cache their lowest serial number; the bonds follow their atoms' groups.
            std::vector<ModelFragment*> fragments;
            m_hierarchy->GetFragments(fragments);
            for (ModelFragment* fragment : fragments)
                fragment->InvalidateFirstSerialNumber();
            m_hierarchy->UpdateBondParents();
        }
        RebuildFreeSerialNumbers();
        ClearAtomOrder();
        BuildAtomOrder();
        // The per-atom property tables are keyed by atom, so they follow the atoms without remapping.
        if (redraw) Redraw(false, false, true);
        m_measurements.records.clear();
        if (m_buildingOptions.autoRectify) UpdateRectificationFlags();
        MarkDocumentModified();
    }
}
