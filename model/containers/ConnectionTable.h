// The core model: the object set plus what every model needs beyond its atoms and bonds: the atoms' output
// order, the pool of free serial numbers, the display settings, the name, the measurement list, the
// compound store and the hooks through which the viewable and document models learn of edits.
//
// The virtual operations continue the object set's slot order. Slots that do nothing in every class of the
// chain and that nothing calls are left out (the hooks between ClearDerivedData and FinishEdit, after the
// view-port hook, after the progress lines, after RefreshAllInternalCoordinates, and after ReadTables).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "hvutil/Point3D.h"
#include "model/containers/ModelObjectSet.h"
#include "model/display/ModelDisplaySettings.h"
#include "model/geometry/MeasurementList.h"
#include "model/geometry/UnitCell.h"
#include "model/records/Compound.h"
#include "model/standins/ModelConvertor.h"
#include "platform/ErrorCodes.h"

class AtomSet;
class ModelGroup;
class ModelGroupHierarchy;
class VrtPort;
class mkMolecule;
struct AtomTypeEntry;

// Gives the atom its atom type's symbol, type number, charge, pi-bond weight and element colour; without a
// type only the type number and pi-bond weight are reset to 0.
void ApplyAtomTypeProperties(Atom& atom);
// The radius the connection table caches on each atom (kept in the atom's first working double).
double GetCachedAtomRadius(const Atom& atom);
void SetCachedAtomRadius(Atom& atom, double radius);

// Options of the progress lines of iterative computations.
struct ProgressReportOptions {
    double first = 0.1;
    double second = 0.01;
    std::uint8_t flags[3] = {0, 0, 0};
    std::uint8_t reportOn = 1;
};

class ConnectionTable : public ModelObjectSet {
public:
    // Bit 0 of the state flags: element colours and radii are to be recomputed (the viewable model's
    // RequestRecolour sets it, UpdateAtomTypeColors clears it).
    static constexpr std::uint8_t kRecolourFlag = 0x01;

    ConnectionTable();
    ~ConnectionTable() override;

    // --- overrides of the object set ---
    std::int32_t ClearAll() override;
    // Appends the atom; a serial number of 1 or more that stands in the free pool is taken out of it.
    void AddAtom(Atom* atom) override;
    // The atom's name: "C(12)".
    std::string GetAtomLabel(std::int32_t index) const override;
    bool OrderAfterReferences() override;
    void MoveAtom(Atom* atom, std::int32_t target, std::int32_t source) override;
    void CheckConsistancy(std::string_view context) override;

    // --- virtual operations, in slot order ---
    virtual void InvalidateAtomOrder();
    virtual const BuildingOptions& GetBuildingOptions() const = 0;
    virtual double GetAtomRadius(const Atom* atom) const;
    // The document model forwards to its view's model holder; null here.
    virtual void* ForwardToViewHolder();
    virtual std::int32_t MarkDocumentModified();
    virtual std::u16string GetDisplayName() const;
    // 0, or an error code when a command's preconditions (flag bits) fail.
    virtual ErrCode CheckCommand(std::uint32_t flags);
    // Adds an atom bonded to `parent` (or starting a new fragment); 0, or 1 when the bond cannot be made.
    virtual std::int32_t AddBondedAtom(Atom* parent, const AtomTypeEntry* type, std::int32_t unused,
                                       bool place, std::int32_t mode, Atom** newAtom, ModelGroup** group);
    // Takes an atom out of the model with its bonds, measurements, references and selection slots, and
    // returns its serial number to the pool.
    virtual void RemoveAtom(Atom* atom);
    virtual void ClearDerivedData();
    virtual std::int32_t FinishEdit(bool perceive);
    virtual std::int32_t FinishGeometryEdit();
    virtual std::int32_t FinishReorder();
    virtual std::int32_t FinishViewEdit(bool recentre);
    virtual void RequestRecolour();
    virtual void SetAtomTypeAndApply(Atom* atom, const AtomTypeEntry* type);
    virtual void SetAtomVisible(Atom* atom, bool visible);
    // The numeric order of a bond by its type code.
    virtual double GetBondOrderValue(const Bond* bond) const;
    // The model's perception when its perception-needed flag is set, through the installed perception
    // bridge: bond orders from the atom types, a Kekule structure of the delocalised bonds, formal charges,
    // then the chemistry core's bond orders, delocalised marks and partial charges. `changed` (may be null)
    // tells whether a bond that had an order got another. Always null: no atom blocks perception. An error
    // of any step (a table that cannot be read, no bridge installed) leaves the flag set and passes on.
    virtual Atom* Perceive(bool* changed);
    // Perceive for the commands, views and automation calls that refresh the model: an error is reported
    // once by its text (a table's names its file) and the model stays marked for perception; 0.
    virtual ErrCode PerceiveModel();
    virtual void ShowStatusText(std::u16string_view text, Atom* a1, Atom* a2, Atom* a3, Atom* a4);
    virtual void ShowStatusString(std::string_view text, Atom* a1, Atom* a2, Atom* a3, Atom* a4);
    virtual std::int32_t FinishMeasurementEdit();
    virtual void RemeasureAcrossSet(AtomSet& set, bool repositionRectifiers);
    virtual std::int32_t OnDataChanged(bool notify);
    virtual void UpdateMeasurements(bool notify);
    virtual ErrCode TypeAtomsFrom(std::int32_t index);
    // Moves every atom by minus the point.
    virtual void OffsetAtoms(const Point3D& offset);
    virtual void RefreshRings(bool recentre);
    virtual ErrCode ReadModelData(Compound& compound, std::int32_t flags);
    // Adds the compound's atoms and bonds: in place of the `replaced` atoms (all of the model's when a
    // document is read into it), bonded through the compound's attachment points to the `attachTo` atoms
    // in order, or beside the model; then types, perceives, places and fills the new atoms as the building
    // options ask. With `keepStructure` the replaced atoms keep their bonds and no attachment bonds are
    // made; with `keepViewFocus` the view is not recentred; with `keepCoordinates` the stored coordinates
    // are used unshifted.
    virtual ErrCode AddCompound(const ICompound& compound, const std::vector<std::int32_t>& replaced,
                                const std::vector<std::int32_t>& attachTo, bool keepStructure,
                                bool keepViewFocus, bool keepCoordinates);
    // After a build: the model and its view refresh (with automatic centring the view recentres first).
    virtual ErrCode RefreshAfterBuild();
    // The building passes' warnings that name atoms: the text goes to OnBuildWarning.
    virtual void ReportBuildWarning(std::string_view text, Atom* a1, Atom* a2, Atom* a3, Atom* a4);
    // Receives every building warning; no model class shows them.
    virtual void OnBuildWarning(std::u16string_view text, Atom* a1, Atom* a2, Atom* a3, Atom* a4);
    // Hook answering 0 here (the viewable model clears its selection when its clear flag is set).
    virtual std::int32_t ClearSelectionHook();
    // The label in place of the selected atoms (their selected marks), or at the point when none is
    // selected; typed, perceived, placed and filled as the building options ask. 0 or an error.
    virtual ErrCode ApplyAtomLabel(std::string_view label, const Point3D& point);
    // Builds the `count` atoms from the atom's index on again from the atoms they stand for; 0 or an error.
    virtual ErrCode RebuildAtomsFrom(Atom* atom, std::int32_t count);
    // Hook answering 0 here (the viewable model marks its surfaces for recomputation).
    virtual std::int32_t InvalidateSurfacesHook(std::int32_t ignored);
    // View hooks: nothing here; the viewable model redraws its attached view.
    virtual void Redraw(bool invalidateDynViews, bool invalidateDisplayLists, bool refocus);
    virtual void InvalidateDynViews();
    virtual void InvalidateGeometryResults();
    virtual VrtPort* GetViewPort();
    // Progress lines.
    virtual void FormatProgressLine(std::u16string& text, std::int32_t iteration, std::u16string_view label,
                                    std::u16string_view suffix);
    virtual void ReportIterationEnd(std::int32_t iteration, std::int32_t message, std::int32_t reason);
    virtual void ReportProgress(std::int32_t iteration, std::u16string_view label,
                                std::u16string_view suffix);
    virtual std::int32_t RefreshAllInternalCoordinates();
    // Checks the atoms' element symbols from `firstIndex`; null or the first atom reported.
    virtual Atom* ValidateAtomSymbols(void* records, std::int32_t ignored, std::int32_t firstIndex,
                                      std::int32_t ignored2);
    virtual void ShowAllAtoms();
    // Rectification.
    virtual void TrimRectifiers(Atom*& atom, std::int32_t& lowestIndex);
    virtual void RectifyAtom(Atom*& atom);
    virtual void RemoveRectifiers(Atom*& atom, std::int32_t& lowestIndex);
    virtual void RemoveLonePairs(Atom*& atom, std::int32_t& lowestIndex);
    virtual Atom* RectifyAndReorder(Atom*& atom);
    virtual void RegularizeAroundAtom(Atom* atom, bool recompute);
    virtual ErrCode RectifySelectedAtoms();
    virtual std::int32_t AddRectifiersToSelected();
    virtual ModelGroupHierarchy* GetGroupHierarchy() const = 0;
    virtual ErrCode WriteModelData(Compound& compound, std::int32_t flags);
    virtual ErrCode WriteModelDataExtra(Compound& compound, std::int32_t flags);
    // The native table format (written and read by the document layer).
    virtual ErrCode WriteTables(Compound& compound);
    virtual ErrCode ReadTables(Compound& compound);

    // --- non-virtual members ---
    // "C(12)"; the atom the label builder made this one from gives the number when there is one.
    std::string GetAtomName(std::int32_t index) const;
    // The output order; arguments must lie inside the arrays (EnsureAtomOrder first).
    std::int32_t GetOrderedAtomIndex(std::int32_t position) const {
        return m_orderToIndex[static_cast<std::size_t>(position)];
    }
    std::int32_t GetOutputPosition(std::int32_t index) const {
        return m_indexToOrder[static_cast<std::size_t>(index)];
    }
    bool HasAtomOrder() const { return !m_orderToIndex.empty() || m_atoms.empty(); }
    void BuildAtomOrder();
    void EnsureAtomOrder();
    void ClearAtomOrder();

    void SetName(std::string name) { m_name = std::move(name); }
    const std::string& GetName() const { return m_name; }
    std::string* GetNameAddress() { return &m_name; }

    // The automation bond-order code: 1 single, 2 double, 3 triple, 4 delocalised (when shown), else 0.
    std::int32_t GetBondOrderCode(const Bond* bond) const;
    void UpdateRectificationFlags();
    // After a build: ring atoms perceived; with `recentre` (or `fit`) the view is recentred and fitted and
    // the measurements refreshed.
    void UpdateViewAfterBuild(bool fit, bool recentre) { RefreshRings(fit || recentre); }
    void UpdateAtomTypeColors(bool force);
    // Renumbers the atoms so that every atom follows the atoms its z-matrix position is built from.
    void SortAtomsInBuildOrder(std::int32_t mode);
    void RebuildFreeSerialNumbers();
    // Adds a chemistry-core molecule to the model; false for a missing or empty molecule.
    // Takes a core molecule into the model, converting it to 3D when convertMode is 1, or 0 and the molecule
    // has no 3D coordinates. False, with the model unchanged and the reason in GetImportFailure, when the
    // conversion fails. `source` tells what the molecule's source says of it (by default nothing).
    bool ImportMkMolecule(mkMolecule* molecule, std::int32_t convertMode, std::int32_t addMode, bool redraw,
                          const MoleculeImportOptions& source = {});
    const std::string& GetImportFailure() const { return m_importFailure; }
    bool IsAtomAtItsIndex(const Atom* atom) const;
    bool TakeSerialNumber(std::int32_t number);
    bool HasNoFreeSerialNumbers() const { return m_freeSerials.empty(); }
    // The smallest free serial number (taken out of the pool), or the atom count when the pool is empty.
    std::int32_t NextSerialNumber();
    void SwapWithAtom(Atom* atom, Atom* other);
    // Adds the compound in place of the selected atoms (with the hidden rectification atoms of selected
    // atoms when automatic rectification is on), bonded to the atoms they were bonded to; 0 or the error
    // of the step that stopped.
    ErrCode RunLabelExpansion(const ICompound& compound, bool keepCoordinates);
    void RemoveAtomMeasurements(const Atom* atom);

    ModelDisplaySettings& GetDisplaySettings() { return m_displaySettings; }
    const ModelDisplaySettings& GetDisplaySettings() const { return m_displaySettings; }
    Compound& GetCompound() { return m_compound; }
    MeasurementList& GetMeasurements() { return m_measurements; }
    bool IsSerialNumberFree(std::int32_t number) const;
    std::int64_t CountFreeSerialNumbers() const { return m_freeSerialCount; }
    std::int32_t GetSerialUpperBound() const { return m_serialUpperBound; }
    // Puts a serial number of 1 or more back into the free pool.
    void ReleaseSerialNumber(std::int32_t number);

    std::vector<Atom*> m_derivedAtoms;
    std::uint8_t m_stateFlags = 0;
    ModelDisplaySettings m_displaySettings;
    ProgressReportOptions m_progressReport;
    std::map<std::string, std::int32_t> m_labelMap;
    MeasurementList m_measurements;
    Compound m_compound;
    UnitCell m_cell; // the crystal cell the model was read with
    std::vector<std::string> m_textLists[2];

protected:
    // Places a newly added atom at the standard internal coordinates relative to its references.
    void PlaceNewAtom(Atom* atom);

    std::string m_name;
    std::vector<std::int32_t> m_orderToIndex;
    std::vector<std::int32_t> m_indexToOrder;
    // Free serial numbers as disjoint closed ranges (first -> last), so that a huge serial number read from
    // a file costs nothing.
    std::map<std::int32_t, std::int32_t> m_freeSerials;
    std::int64_t m_freeSerialCount = 0;
    std::int32_t m_serialUpperBound = 1;
    std::string m_importFailure; // why the last ImportMkMolecule took nothing in
};

std::int32_t AtomIndexedValue(const std::vector<std::int32_t>& values, const Atom* atom);
// 0x00BBGGRR from three components in [0, 1].
std::uint32_t FloatColorToColorRef(float red, float green, float blue);
