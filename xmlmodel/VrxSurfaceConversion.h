// The surface and calculation parts of the XML model conversions, both ways: a surface element's settings,
// a "surfaceData" element as a mesh, a "gridData" element as grid values, and a "waveFunction" element as a
// wave function.
#pragma once

#include <cstdint>
#include <memory>

#include "model/display/DrawnSurface.h"

class SurfaceMesh;
class VrxGridData;
class VrxSurfaceCalculation;
class VrxSurfaceData;
class VrxWaveFunction;
class WaveFunction;
struct SurfaceGridValues;

// The surface's settings with those of the element laid over them: visibility only with `visibility`, the
// contour value only with `isocontour`, opacity and specular value only where the element gives them (not
// negative), the mapped property with its spectrum and range only for colouring by an atom property.
SurfaceSettings SettingsFromElement(const VrxSurfaceCalculation& element, const DrawnSurface& surface,
                                    bool isocontour, bool visibility);
// The inverse, unconditional: the colour with an opaque alpha; the mapped property's name and source only
// when `propertyKept` (the model still has that property), else both empty.
void FillSurfaceSettings(const SurfaceSettings& settings, bool propertyKept, VrxSurfaceCalculation& element);

// Vertices, normals, triangles, vertex colours (packed values unpacked), vertex values and the excluded
// vertices (the mesh's set cleared first) into the mesh. False, with the mesh emptied, when a triangle names
// a vertex the list does not have (such a mesh would not read back from the model's stored form).
bool LoadSurfaceMesh(const VrxSurfaceData& element, SurfaceMesh& mesh);
// A "surfaceData" element of the mesh; a mesh of consecutive triangles gets the triangle list 0, 1, 2, ...
std::unique_ptr<VrxSurfaceData> MakeSurfaceDataElement(const SurfaceMesh& mesh, std::uint32_t id);

// The element's "gridData" child as grid values; false without one.
bool LoadGridData(const VrxSurfaceCalculation& element, SurfaceGridValues& grid);
// A "gridData" element of the grid values.
std::unique_ptr<VrxGridData> MakeGridDataElement(const SurfaceGridValues& grid, std::uint32_t id);

// The element's counts, flags, occupations, eigenvectors and eigenvalues, exponents, matrices and frontier
// orbitals into the wave function (its atomic numbers are the caller's).
void LoadWaveFunction(const VrxWaveFunction& element, WaveFunction& waveFunction);
// The inverse; the beta occupations are written empty when none is above 0, the beta eigenvalues when there
// are no beta eigenvectors.
void FillWaveFunctionElement(const WaveFunction& waveFunction, VrxWaveFunction& element);
