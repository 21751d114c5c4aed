// The model as the rest of the control sees it: a simple model that knows its attached view, keeps a
// selection, an undo system, a hydrogen-bond manager, a group hierarchy, per-atom property tables and
// observers, decides what is visible, and wraps every structural edit so that it is undoable and
// invalidates what depends on the old structure (charges, calculation results, surfaces, display lists).
//
// Edit protocol: a command opens an undo command; before each change it calls WillMoveAtom, WillModifyAtom
// or WillModifyBond, which record undo actions while a command is open; a structural change runs
// DiscardDerivedResults (AddAtom, AddBond, RemoveAtom and RemoveBond do so themselves), a geometry change
// InvalidateGeometryResults; the edit ends with FinishEdit or one of its siblings, and the command closes.
//
// Ownership while undo runs: a removed atom or bond belongs to the undo action that can bring it back;
// while the undo system replays commands the model neither destroys removed objects nor records actions.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "hvutil/MatrixTemplate3D.h"
#include "hvutil/Point3D.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/SimpleModel.h"
#include "model/objects/AtomProperties.h"
#include "model/objects/ModelSelectionState.h"
#include "model/records/ESCalcResults.h"
#include "model/records/SpectrumTable.h"
#include "model/undo/UndoRedoSystem.h"

namespace hv {
template <typename T> class MatrixTemplate3D;
}

class ActionMeta;
class HBondManager;
class ModelOutputFilter;
class ModelDisplayProperties;
class ModelGroup;
class ModelGroupHierarchy;
class ModelObject;
class ModelObjectCallback;
class ModelView;
class mkMolecule;

// The view data record the readers attach to a model: the native format's saved views, or the stored view
// of an XML model document. The readers derive their records from this base.
class ViewDataRecord {
public:
    virtual ~ViewDataRecord() = default;
};

// The view an XML model document was saved with, kept by the model until its view window is made: the zoom,
// the two stored window sizes (the first the height, the second the width), the focus centre and view offset
// (when `hasCentre`), the rotation and the atoms outside the focus. An atom leaving the model leaves the set.
class StoredView : public ViewDataRecord {
public:
    double scale = 0.0;
    double firstSize = 0.0;
    double secondSize = 0.0;
    bool hasCentre = false;
    hv::MatrixTemplate3D<double> rotation;
    Point3D centre;
    Point3D offset;
    std::set<Atom*> outOfFocus;
};

// One of the model's own surfaces (solvent-accessible, Connolly).
using ModelSurface = DrawnSurface;

class ViewableModel : public SimpleModel {
public:
    static constexpr std::uint8_t kResultsReadFlag = 0x02;
    static constexpr std::uint8_t kSurfacesDirtyFlag = 0x20;
    static constexpr std::int32_t kUndoLimit = 20;
    // Flags of RebuildAfterEdit.
    static constexpr std::uint32_t kRebuildMeasureAll = 0x1;
    static constexpr std::uint32_t kRebuildFillValences = 0x2;
    static constexpr std::uint32_t kRebuildInvalidateFirst = 0x4;

    ViewableModel();
    ~ViewableModel() override;

    // --- virtual operations introduced here, in slot order ---
    virtual void SelectAtom(Atom* atom, bool on);
    virtual std::int32_t GetNumAtomsSelected(bool recount) const;
    virtual void SelectBond(Bond* bond, bool on);
    virtual std::int32_t GetNumBondsSelected(bool recount) const;
    // Selects the object when the predicate (if any) accepts it, and recurses into a group's members.
    virtual void SelectWithMembers(ModelObject* object, bool on,
                                   const FilterTemplate<ModelObject>* predicate);
    virtual void InvertGroupSelection(ModelGroup* group, bool collapse);
    // Makes a group stand for its members when all of them are selected (with `collapse`).
    virtual void NormalizeGroupSelection(ModelGroup* group, bool collapse);
    virtual void SelectObject(ModelObject* object, bool on);
    virtual bool IsAtomSelected(const Atom* atom, bool deep) const;
    virtual bool IsBondSelected(const Bond* bond, bool deep) const;
    virtual bool IsObjectSelected(const ModelObject* object, bool deep) const;
    virtual std::int32_t GetNumObjectsSelected() const;
    virtual void ClearSelection();
    // Erases the object from the set without counting or notifying (groups being removed).
    virtual void RemoveFromSelectionSet(ModelObject* object);
    // Inverts the atom's selection; with `propagate`, a newly selected atom takes its bonds to selected
    // atoms along, and a deselected one gives up its selected bonds and (with automatic rectification) its
    // selected rectification atoms and lone pairs.
    virtual void ToggleAtomSelection(Atom* atom, bool propagate);
    // Inverts the bond's selection; an end that no longer agrees with it follows (a deselected end only
    // when no selected bond is left to it).
    virtual void ToggleBondSelection(Bond* bond);
    virtual void MarkSelectedAtoms();
    // Every atom's selected mark becomes IsAtomSelected (deep); answers the marked atoms and bonds.
    virtual std::int32_t SyncSelectionMarks(bool deep);
    // Rebuilds the selection from the atoms' selected marks.
    virtual void ApplySelectionMarks();
    virtual bool IsObjectVisible(const ModelObject* object) const;
    virtual std::int32_t GetSelectionOrderCount() const;
    virtual Atom* GetSelectedAtom(std::int32_t i) const;
    virtual void UpdateSelectionOrder(Atom* atom);
    virtual void OrderSelectedAtomsAsChain();
    virtual void ClearSelectionOrder();
    virtual void RemoveFromSelectionOrder(Atom* atom);
    virtual ModelSelectionState& GetSelectionState();
    virtual void SetSelectionState(const ModelSelectionState& state);
    virtual void SetReadingFlag(bool reading);
    // Called on every membership change of the selection; nothing here.
    virtual void OnSelectionChanged(ModelObject* object, bool on);
    virtual void NotifyDataChanged();
    virtual void DeleteSelf();
    virtual void AddObserver(ModelObjectCallback* observer);
    virtual void RemoveObserver(ModelObjectCallback* observer);
    virtual void InvalidateGeometryResultsNow();
    virtual void RefreshViewModel();
    // Before every structural change: drops partial-charge colouring and calculation results (with a
    // view attached only).
    virtual void DiscardDerivedResults();
    // Unless flag 0x200: ClearSelection and true.
    virtual bool ClearSelectionUnlessFlag(std::uint32_t flags);
    virtual ViewDataRecord* GetViewDataRecord();
    virtual void ResetGroupHierarchy();
    virtual HBondManager* GetHBondManager();
    // The model's display properties, held by the hierarchy's root group.
    virtual ModelDisplayProperties* GetDisplayProperties();
    virtual std::int32_t ResetAfterRead(bool mark, std::int32_t code);
    virtual std::string GetObjectLabelText(ModelObject* object, const ModelDisplayProperties& record);
    virtual std::string GetAtomLabelText(const Atom* atom);
    virtual void FinishStructureEdit(bool redraw);
    // Moves the centroid of the atoms that pass the predicate (all with none) to the origin.
    virtual void CenterModel(Point3D& centre, const FilterTemplate<Atom>* predicate);
    virtual bool HasOwnTitle();
    // After an edit: re-measures the internal coordinates (all, or those crossing the border of the atoms
    // with the work mark), optionally completes the marked atoms' neighbours, then refreshes extent,
    // surfaces, measurements and the view. Flags: kRebuild*.
    virtual std::int32_t RebuildAfterEdit(std::uint32_t flags);
    virtual void RestoreQualityDefault();
    virtual void InvalidateSurfaces2(std::int32_t ignored);
    virtual void SelectBondOn(Bond* bond);
    virtual bool HasActiveView();
    virtual bool HasActiveViewForward();
    virtual void UpdateRibbons();
    // Afterwards exactly the atoms on the border of the selection (extended along z-matrix references with
    // automatic standard geometry) carry the work mark; answers their number.
    virtual std::int32_t MarkSelectionBoundary();
    // Draws a caption into the current port; nothing here.
    virtual void DrawCaption();
    virtual void SetDisplayModeByCode(std::uint32_t code);

    // --- overrides of the base classes ---
    void AddAtom(Atom* atom) override;
    void AddBond(Bond* bond) override;
    void RemoveBond(Bond* bond) override;
    void ReplaceBondAtom(Bond* bond, Atom* oldAtom, Atom* newAtom) override;
    void DeleteAtom(Atom* atom) override;
    void DeleteBond(Bond* bond) override;
    void RemoveAtom(Atom* atom) override;
    bool IsAtomVisible(const Atom* atom) const override;
    bool IsBondVisible(const Bond* bond) const override;
    void WillMoveAtom(Atom* atom) override;
    void WillModifyAtom(Atom* atom) override;
    void WillModifyBond(Bond* bond) override;
    void CheckConsistancy(std::string_view context) override;
    const BuildingOptions& GetBuildingOptions() const override { return m_buildingOptions; }
    double GetAtomRadius(const Atom* atom) const override;
    std::u16string GetDisplayName() const override;
    ErrCode CheckCommand(std::uint32_t flags) override;
    std::int32_t AddBondedAtom(Atom* parent, const AtomTypeEntry* type, std::int32_t unused, bool place,
                               std::int32_t mode, Atom** newAtom, ModelGroup** group) override;
    ErrCode ApplyAtomLabel(std::string_view label, const Point3D& point) override;
    ErrCode RebuildAtomsFrom(Atom* atom, std::int32_t count) override;
    ErrCode RefreshAfterBuild() override;
    ErrCode TypeAtomsFrom(std::int32_t index) override;
    void SetAtomTypeAndApply(Atom* atom, const AtomTypeEntry* type) override;
    void RequestRecolour() override;
    std::int32_t FinishEdit(bool perceive) override;
    std::int32_t FinishReorder() override;
    std::int32_t FinishViewEdit(bool recentre) override;
    void RefreshRings(bool recentre) override;
    std::int32_t OnDataChanged(bool notify) override;
    void ShowStatusText(std::u16string_view text, Atom* a1, Atom* a2, Atom* a3, Atom* a4) override;
    ErrCode ReadModelData(Compound& compound, std::int32_t flags) override;
    ErrCode WriteModelData(Compound& compound, std::int32_t flags) override;
    ErrCode WriteTables(Compound& compound) override;
    void ShowAllAtoms() override;
    Atom* ValidateAtomSymbols(void* records, std::int32_t ignored, std::int32_t firstIndex,
                              std::int32_t ignored2) override;
    void InvalidateGeometryResults() override;
    std::int32_t FinishGeometryEdit() override;
    std::int32_t InvalidateSurfacesHook(std::int32_t ignored) override;
    std::int32_t ClearSelectionHook() override;
    void FitCalculationResult(ESCalcResults* result) override;
    void Redraw(bool invalidateDynViews, bool invalidateDisplayLists, bool refocus) override;
    VrtPort* GetViewPort() override;
    void InvalidateDynViews() override;
    void InvalidateDisplayLists() override;
    ModelGroupHierarchy* GetGroupHierarchy() const override { return m_hierarchy.get(); }
    // Moves every atom by minus the offset and keeps the surfaces that hold data, and the current
    // calculation result, attached to the atoms.
    void OffsetAtoms(const Point3D& offset) override;
    // The measurement values follow the geometry.
    void UpdateMeasurements(bool notify) override;
    // After the base writer: with calculation results and no per-atom property table, the atoms'
    // coordinates as the 'pAtC' chunk.
    ErrCode WriteModelDataExtra(Compound& compound, std::int32_t flags) override;

    // --- geometry and output services ---
    // The mean position of the atoms the predicate accepts (all with none); the origin when none.
    void GetCentroid(Point3D& centroid, const FilterTemplate<Atom>* predicate) const;
    // Box of the accepted atoms grown by their cached radii, through the transform (null: identity), and
    // with `withPointSets` the points of the active attached point sets; both corners at the origin when
    // nothing was found.
    void GetBounds(Point3D& min, Point3D& max, const FilterTemplate<Atom>* predicate, bool withPointSets,
                   const hv::MatrixTemplate3D<double>* transform);
    // The largest distance from the point to an accepted atom's surface or an active point, plus 0.1.
    double GetEnclosingRadius(const Point3D& point, const FilterTemplate<Atom>* predicate);
    // The radius the atom is drawn with under the display record.
    double GetAtomDisplayRadius(const Atom* atom, const ModelDisplayProperties& record) const;
    // The point sets attached to the model with their transforms (null: identity): the model surfaces and
    // the current result's surfaces, the active ones holding data only, or with `onlyActive` false all.
    void GetAttachedPointSets(std::vector<const std::vector<Point3D>*>& sets,
                              std::vector<const hv::MatrixTemplate3D<double>*>& transforms, bool onlyActive);
    // At most 19 real atoms, or up to 500 without nitrogen and phosphorus.
    bool IsSmallMolecule() const;
    // Every atom, last first, measures its z-matrix values from the current positions.
    void ComputeAllInternalCoordinates();
    // Writes the model (or only its selected atoms) through the filter into the text; false without an
    // attached view and document, or when the filter failed, with the filter's error (else 0) in `error` when
    // given.
    bool SaveToString(ModelOutputFilter& filter, std::string& text, bool selectedOnly,
                      ErrCode* error = nullptr);
    // Writes x, y, z of each atom as doubles into the compound chunk 'pAtC' (when the model has
    // calculation results and no per-atom property table).
    ErrCode WriteAtomCoordinates(Compound& compound, const std::vector<Atom*>& atoms);
    // Serial numbers 1, 2, ... in output order; undoable.
    void RenumberSerialNumbers(bool redraw);
    // The atoms with the selected mark, in output order.
    void GetSelectedAtomsInOutputOrder(std::vector<Atom*>& out);
    // A new chemistry-core molecule (the caller's) of the root group's real atoms, hydrogens only when
    // included, only those shown when `onlyVisible`, and the bonds between them; `atoms` (when given)
    // receives the converted atoms by core number. Built by the installed core-molecule builder; without
    // one, std::logic_error.
    mkMolecule* MakeCoreMolecule(std::vector<Atom*>* atoms, bool includeHydrogens, bool onlyVisible);
    // The same over one group's atoms (all of them, or those the predicate accepts) in ascending serial
    // number, bonds by their atoms' serial numbers; `atoms` lists the converted atoms by core number and
    // `numbers` gives each one's core number (both emptied first).
    mkMolecule* MakeGroupCoreMolecule(ModelGroup* group, std::vector<Atom*>& atoms,
                                      std::map<Atom*, int>& numbers, const FilterTemplate<Atom>* predicate);

    // --- non-virtual members ---
    // After a geometry change: hierarchy, perception, surfaces and the view's model state.
    void RefreshAfterChange();
    // Marks the two model surfaces (and, with one, the current result's four) for recomputation.
    void InvalidateSurfaces(bool force);
    // The body of SyncSelectionMarks: marks, mark counts and first marked atoms from the selection.
    std::int32_t WriteSelectionMarks(bool deep);
    // The bond check of typed atoms that FinishReorder runs with automatic clean-up on.
    void CheckTypedAtomBonds();

    // The view attached to the model (not owned), or null.
    ModelView* GetAttachedView() const { return m_view; }
    void SetAttachedView(ModelView* view) { m_view = view; }

    UndoRedoSys3D& GetUndoSystem() { return m_undo; }
    // A command is open, recording is on and no command is being replayed.
    bool IsRecordingUndo() const { return m_undo.IsRecording() && !m_undo.IsInUndo(); }
    bool IsReplayingUndo() const { return m_undo.IsInUndo(); }
    // Hands the action to the open command when recording; otherwise it is destroyed.
    void RecordUndo(std::unique_ptr<ActionMeta> action);

    bool GetReadingFlag() const { return m_reading; }
    void SetViewDataRecord(std::unique_ptr<ViewDataRecord> record) { m_viewData = std::move(record); }
    // The owned attached object; TakeAttachment hands it to the caller.
    void SetAttachment(std::unique_ptr<ModelAttachment> object) { m_attachment = std::move(object); }
    std::unique_ptr<ModelAttachment> TakeAttachment() { return std::move(m_attachment); }
    ModelAttachment* GetAttachment() const { return m_attachment.get(); }

    SpectrumTable& GetSpectra() { return m_spectra; }

    BuildingOptions& GetBuildingOptionsRecord() { return m_buildingOptions; }
    MovieSettings& GetMovieSettings() { return m_movieSettings; }
    std::int32_t* GetSettingsPair() { return m_settingsPair; }
    std::int16_t* GetLabelFontPair() { return m_labelFont; }
    const std::string& GetHydrogenSymbol() const { return m_hydrogenSymbol; }

    ModelSurface& GetSolventSurface() { return m_surfaces->Solvent(); }
    ModelSurface& GetConnollySurface() { return m_surfaces->Connolly(); }
    ModelSurfaceSet& GetSurfaceSet() { return *m_surfaces; }
    AtomProperties<Atom*>& GetAtomProperties() { return m_atomProperties; }
    const std::vector<ModelObjectCallback*>& GetObservers() const { return m_observers; }

    // The capture switches of picture export: while set, the dynamic views draw no surfaces (flag 1), or no
    // model list, axes, measurements and labels (flag 2).
    void SetHideSurfaces(bool on) { m_renderFlag1 = on; }
    bool GetHideSurfaces() const { return m_renderFlag1; }
    void SetHideModel(bool on) { m_renderFlag2 = on; }
    bool GetHideModel() const { return m_renderFlag2; }
    void SetRenderFlag1(bool on) { m_renderFlag1 = on; }
    bool GetRenderFlag1() const { return m_renderFlag1; }
    void SetRenderFlag2(bool on) { m_renderFlag2 = on; }
    bool GetRenderFlag2() const { return m_renderFlag2; }

    // Warning boxes of DiscardDerivedResults are skipped while set.
    void SetWarningsSuppressed(bool on) { m_warningsSuppressed = on; }
    bool GetWarningsSuppressed() const { return m_warningsSuppressed; }
    // While set (from construction), ClearSelectionHook clears the selection.
    void SetClearFlag(bool on) { m_clearFlag = on; }

    // Open while a reader takes many molecules into the model one after another: each import then perceives
    // only its new atoms' fragments, and the whole-model steps that an import ends with (element colours and
    // the view's fit) run once when the last batch closes, with a redraw; the reader imports without one.
    class AppendBatch {
    public:
        explicit AppendBatch(ViewableModel& model) : m_model(model) { ++m_model.m_appendBatches; }
        ~AppendBatch();
        AppendBatch(const AppendBatch&) = delete;
        AppendBatch& operator=(const AppendBatch&) = delete;

    private:
        ViewableModel& m_model;
    };
    bool InAppendBatch() const { return m_appendBatches > 0; }
    // Inside a batch: the number of atoms known to hold exactly the serial numbers 1 to that number, so that
    // an import numbers its new atoms on from there; -1 when not known. Forgotten when the batch closes.
    std::int32_t GetBatchSerialRun() const { return m_batchSerialRun; }
    void SetBatchSerialRun(std::int32_t count) { m_batchSerialRun = count; }

protected:
    void InitRootDisplayProperties();

    ModelSelectionState m_selection;
    bool m_reading = true;
    std::unique_ptr<ViewDataRecord> m_viewData;
    SpectrumTable m_spectra;
    std::unique_ptr<ModelGroupHierarchy> m_hierarchy;
    std::unique_ptr<HBondManager> m_hbonds;
    ModelView* m_view = nullptr;
    std::unique_ptr<ModelAttachment> m_attachment;
    std::uint8_t m_spareFlag = 0;
    std::int32_t m_spareValue = 1;
    std::uint8_t m_spareBytes[16] = {};
    std::string m_hydrogenSymbol = "H";
    BuildingOptions m_buildingOptions;
    MovieSettings m_movieSettings;
    std::int32_t m_settingsPair[2] = {0, 0};
    std::int16_t m_labelFont[2] = {0, 0};
    std::unique_ptr<ModelSurfaceSet> m_surfaces;
    UndoRedoSys3D m_undo;
    bool m_renderFlag1 = false;
    bool m_renderFlag2 = false;
    std::set<void*> m_pointerSet;
    std::string m_text;
    std::vector<ModelObjectCallback*> m_observers;
    AtomProperties<Atom*> m_atomProperties;
    bool m_patternFlag = false;
    std::uint8_t m_patternByte = 0;
    std::int32_t m_patternValue = 0;
    std::unique_ptr<ModelAttachment> m_auxiliary;
    bool m_warningsSuppressed = false;
    bool m_clearFlag = true;
    int m_appendBatches = 0;
    std::int32_t m_batchSerialRun = -1;
};

// Where CheckConsistancy reports mismatches (a debugger-output stand-in); empty discards them.
void SetModelDebugOutput(std::function<void(std::string_view)> sink);
