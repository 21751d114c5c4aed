// What the automation objects ask of a model's surfaces. The surfaces module implements it for its surfaces
// and registers the lister at start-up; until then a model lists no surfaces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PartModel;

// One orbital of an orbital surface's list.
struct AutomationOrbital {
    double energy = 0.0;   // in the energy unit of its calculation result
    std::string label;     // "HOMO", "LUMO", "HOMO-n", "LUMO+n" (8-bit)
    std::int32_t type = 0; // stored type: 1 HOMO, 2 LUMO
};

class AutomationSurface {
public:
    virtual ~AutomationSurface() = default;
    // The surface has data to show (the model's solvent-accessible and Connolly surfaces always have).
    virtual bool IsAvailable() const = 0;
    virtual bool IsVisible() const = 0;
    // Shows (computing when needed) or hides the surface with an undo snapshot; refreshes the views.
    virtual bool SetVisible(bool visible) = 0;
    // Stored display modes: 2 solid, 3 wire mesh, 4 dots, 5 translucent.
    virtual std::int32_t GetDisplayMode() const = 0;
    virtual void SetDisplayMode(std::int32_t mode) = 0;
    // Colours as colour values, red in the low byte.
    virtual std::uint32_t GetColor(bool second) const = 0;
    virtual void SetColor(std::uint32_t color, bool second, bool recolour) = 0;
    // Stored mappings: 0 monochrome, 1 atom, 2 element, 3 group, 5 hydrophobicity, 6 atom property,
    // 7 potential, 8 spin density, 9 orbital.
    virtual std::int32_t GetColorMapping() const = 0;
    virtual void SetColorMapping(std::int32_t mapping, bool recolour) = 0;
    virtual double GetRadius() const = 0;
    virtual void SetRadius(double radius) = 0;
    virtual std::int32_t GetResolution() const = 0;
    // Ignores values outside the surface's range (at most 100).
    virtual void SetResolution(std::int32_t resolution) = 0;
    // Orbital surfaces: their orbital list and current orbital (-1 for none).
    virtual bool IsOrbitalSurface() const { return false; }
    virtual std::vector<AutomationOrbital>* GetOrbitals() { return nullptr; }
    virtual std::int32_t GetCurrentOrbital() const { return -1; }
    // Undoable; the orbital's density is recomputed or reused.
    virtual void SetOrbital(std::int32_t index) { (void)index; }
};

// The surfaces of a model in the order the collection lists them: the solvent-accessible surface, the
// Connolly surface, then the current calculation result's total charge density, molecular orbital, spin
// density and electrostatic potential surfaces, each that exists.
using SurfaceLister = std::vector<AutomationSurface*> (*)(PartModel& model);
void SetSurfaceLister(SurfaceLister lister);
std::vector<AutomationSurface*> ListModelSurfaces(PartModel& model);
// Installs the lister of the model's solvent-accessible and Connolly surfaces.
void InstallModelSurfaceLister();
