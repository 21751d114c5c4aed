// One electronic-structure calculation attached to a model: its name and properties, the atom positions it
// was computed for and the transform that fits them onto the model, its wave function or the text of a
// formatted checkpoint file, and its four grid surfaces (total charge density, molecular orbitals with the
// orbital list, spin density and electrostatic potential).
//
// The grid surfaces are the surfaces module's: it registers the maker of a result's surface set at start-up
// (SetESCalcSurfacesFactory). Without one a result has the neutral set, which holds no orbitals, draws
// nothing and stores nothing; the control refuses to start without the real one.
//
// No value on a grid is ever computed from the wave function: the density cubes receive their values only
// from a cube file, the model record store or the XML model format.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "grids/SurfaceMesh.h"
#include "hvutil/MatrixTemplate3D.h"
#include "hvutil/Point3D.h"
#include "model/display/DrawnSurface.h"
#include "model/objects/NamedPropertyList.h"
#include "model/records/WaveFunction.h"
#include "platform/BackEndStore.h"
#include "platform/ErrorCodes.h"

class Atom;
class Compound;
class ElectronDensitySurface;
class HVWFileInfo;
class HVWStorageRecord;
class MEPSurface;
class OrbitalSurface;
class SimpleModel;
class SpinDensitySurface;

// The values of a calculation on a regular grid as a document carries them: the points along each axis, the
// grid's extent along each axis and its origin (Angstrom), and one value per point.
struct SurfaceGridValues {
    std::int32_t points[3] = {0, 0, 0};
    Point3D extent;
    Point3D origin;
    std::vector<double> values;
    bool HasPoints() const { return points[0] > 0 && points[1] > 0 && points[2] > 0; }
};

// The four grid surfaces of one result, made by the surfaces module. The neutral set has none.
class ESCalcSurfaces {
public:
    virtual ~ESCalcSurfaces() = default;

    // The surfaces by kind (ESCalcResults::SurfaceKind) as the model and drawing see them; null for none.
    virtual DrawnSurface* Get(std::int32_t kind) {
        (void)kind;
        return nullptr;
    }
    virtual ElectronDensitySurface* ChargeDensity() { return nullptr; }
    virtual OrbitalSurface* Orbitals() { return nullptr; }
    virtual SpinDensitySurface* SpinDensity() { return nullptr; }
    virtual MEPSurface* Potential() { return nullptr; }

    // The orbital list of the orbital surface: its length, a reset to `count` new entries, an entry's
    // label, type (0 unknown, 1 HOMO, 2 LUMO) and energy (eV), and the selection.
    virtual std::int32_t CountOrbitals() const { return 0; }
    virtual void ResetOrbitals(std::int32_t count) { (void)count; }
    virtual void SetOrbitalEntry(std::int32_t index, const std::string& label, std::int32_t type,
                                 double energy) {
        (void)index, (void)label, (void)type, (void)energy;
    }
    virtual bool SelectOrbital(std::int32_t index, bool redisplay) {
        (void)index, (void)redisplay;
        return false;
    }
    // An entry as SetOrbitalEntry left it; false outside the list. The selected entry, -1 for none.
    virtual bool GetOrbitalEntry(std::int32_t index, std::string& label, std::int32_t& type,
                                 double& energy) const {
        (void)index, (void)label, (void)type, (void)energy;
        return false;
    }
    virtual std::int32_t GetSelectedOrbital() const { return -1; }
    // The orbital mapped onto the charge-density surface.
    virtual std::int32_t GetMappedOrbital() const { return 0; }
    virtual void SetMappedOrbital(std::int32_t index) { (void)index; }
    // The grid of surface `kind` (ESCalcResults::SurfaceKind), for the orbital surface that of orbital
    // `orbital`: LoadGrid takes a grid read from a document (false when the set keeps none), GetGrid gives
    // it (false when there is none).
    virtual bool LoadGrid(std::int32_t kind, std::int32_t orbital, const SurfaceGridValues& grid) {
        (void)kind, (void)orbital, (void)grid;
        return false;
    }
    virtual bool GetGrid(std::int32_t kind, std::int32_t orbital, SurfaceGridValues& grid) const {
        (void)kind, (void)orbital, (void)grid;
        return false;
    }
    // Gives every surface the grid box (origin and extent, Angstrom).
    virtual void SetGridBox(const Point3D& origin, const Point3D& extent) { (void)origin, (void)extent; }
    // The surfaces' chunks of the result's compound: the settings of each visible surface and its cubes.
    virtual ErrCode WriteChunks(Compound& compound) {
        (void)compound;
        return 0;
    }
    virtual ErrCode ReadChunks(const Compound& compound) {
        (void)compound;
        return 0;
    }
};

class ESCalcResults;
using ESCalcSurfacesFactory = std::unique_ptr<ESCalcSurfaces> (*)(ESCalcResults& result);
// Installs the maker of every new result's surfaces; null restores the neutral set.
void SetESCalcSurfacesFactory(ESCalcSurfacesFactory factory);
bool HasESCalcSurfacesFactory();

class ESCalcResults : public NamedPropertyList {
public:
    enum SurfaceKind { kChargeDensity = 0, kOrbital = 1, kSpinDensity = 2, kPotential = 3 };
    // Where the data came from: 0 nothing or a wave function, 1 the checkpoint store, -1 an XML model
    // document that brought neither.
    static constexpr std::int32_t kSourceNone = 0;
    static constexpr std::int32_t kSourceCheckpoint = 1;
    static constexpr std::int32_t kSourceXmlWithoutData = -1;
    static constexpr double kBohrToAngstrom = 0.52917715;
    static constexpr double kHartreeToEV = 27.2107;

    // An empty result for the model (no name, no wave function, the store in memory).
    explicit ESCalcResults(SimpleModel* model);
    // A result with its own copy of the wave function, its orbital list labelled and given the alpha
    // eigenvalues, the HOMO selected.
    ESCalcResults(SimpleModel* model, std::string name, const WaveFunction& waveFunction);
    // A result whose store is built on the file; source kind 1 reads the checkpoint at once (a failed read
    // leaves the result without orbitals) and gives the store CR LF line ends.
    ESCalcResults(SimpleModel* model, std::string name, std::int32_t sourceKind, const HVWFileInfo& file,
                  bool fileOrder);
    // A checkpoint result whose store holds the text in memory (data that came without a file); read at
    // once as the file's form is, with CR LF line ends.
    ESCalcResults(SimpleModel* model, std::string name, const std::string& checkpointText, bool fileOrder);
    ESCalcResults(const ESCalcResults&) = delete;
    ESCalcResults& operator=(const ESCalcResults&) = delete;
    virtual ~ESCalcResults();

    bool HasCalculationData();
    bool IsOpenShell() const;
    bool HasOrderedPositions() const;
    void SetOrderedPositions(std::uint8_t flag);
    std::int32_t GetEnergyUnits() const;
    bool IsJaguarResult() const;
    bool IsGAMESSResult() const;
    // The store's commit: afterwards the result no longer depends on the file it was read from.
    ErrCode Commit();
    // 0 when the store holds its data (after committing it), else the error.
    ErrCode GetStoreStatus();

    // The grid box of the four surfaces: 1.6 times the atoms' extent (with their radii), centred on the
    // mean atom centre. A model without atoms leaves the box as it is.
    void ComputeSurfaceBox();
    // The transform that carries the calculation positions onto the model's atoms.
    void FitToModelAtoms();

    // The result's compound in the model record store, preceded by its length; with `withSurfaces` the
    // visible surfaces' settings and cubes too.
    ErrCode Write(HVWStorageRecord& record, bool withSurfaces);
    // Reads a result written by Write into this result, which must be empty.
    ErrCode Read(HVWStorageRecord& record);
    // Reads the atom positions, multiplicity, electron count and orbital energies of a formatted checkpoint
    // and builds the orbital list from them. With `fileOrder` atom k of the text is position k, otherwise it
    // goes to the position of model atom k in the output order.
    ErrCode ReadCheckpoint(const HVWFileInfo& file, bool fileOrder);
    ErrCode ReadCheckpoint(HVWStorageRecord& record, bool fileOrder);

    // The orbital label rule: orbital number i (from 1) of a list whose HOMO is number h and LUMO number l.
    static void OrbitalLabel(std::int32_t i, std::int32_t h, std::int32_t l, std::string& label,
                             std::int32_t& type);

    ESCalcSurfaces& GetSurfaces() { return *surfaceSet_; }
    ElectronDensitySurface* GetChargeDensitySurface() { return surfaceSet_->ChargeDensity(); }
    OrbitalSurface* GetOrbitalSurface() { return surfaceSet_->Orbitals(); }
    SpinDensitySurface* GetSpinDensitySurface() { return surfaceSet_->SpinDensity(); }
    MEPSurface* GetPotentialSurface() { return surfaceSet_->Potential(); }
    hv::MatrixTemplate3D<double>* GetTransform() { return &fitTransform; }
    // InvalidateGeometry on each of the four surfaces that exists.
    void InvalidateSurfaces(bool reapply);
    bool HasAtomPositions() const { return !calcPositions.empty(); }

    SimpleModel* ownerModel = nullptr;
    std::vector<Point3D> calcPositions; // Angstrom; one per model atom when present
    hv::MatrixTemplate3D<double> fitTransform;
    // The set's four surfaces as the model and drawing see them, in the order of SurfaceKind.
    std::array<DrawnSurface*, 4> surfaces{};
    bool openShell = false;
    TextBackEndStore checkpointStore;
    std::unique_ptr<SemiEmpirical> waveFunction;
    std::int32_t sourceKind = kSourceNone;
    std::int32_t energyUnits = 0; // 0 eV, 1 hartree
    std::uint32_t serialId = 0;   // from a process-wide counter

private:
    void MakeSurfaces();
    // The model atom that calculation position i pairs with, or null when the lists do not reach.
    Atom* PairedAtom(std::int32_t i) const;

    std::unique_ptr<ESCalcSurfaces> surfaceSet_;
};
