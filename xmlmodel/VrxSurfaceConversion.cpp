/*
 * Copies display settings, meshes, grid values and wave functions between XML elements and the
 * model's records, with one function per direction. The loading side caps unsigned counts at the
 * signed maximum, cuts number lists to whole points and triangles, and leaves out matrices whose
 * size does not fit. The making side builds new elements under an ID the caller gives, or fills
 * one the caller owns. No state is kept between calls, and nothing here attaches an element to a
 * parent.
 */
#include "xmlmodel/VrxSurfaceConversion.h"

#include <algorithm>
#include <cmath>

#include "grids/SurfaceMesh.h"
#include "model/records/ESCalcResults.h"
#include "model/records/WaveFunction.h"
#include "xmlmodel/VrxElectStructureCalc.h"
#include "xmlmodel/VrxSurfaceCalculation.h"
#include "xmlmodel/VrxSurfaceData.h"
#include "xmlmodel/VrxValueNameTable.h"

namespace {

// Takes the numbers in threes and drops an incomplete rest: 7 numbers give two points, and an
// empty list gives none.
std::vector<Point3D> Points(const std::vector<double>& flat) {
    std::vector<Point3D> points;
    points.reserve(flat.size() / 3);
    for (std::size_t k = 0; k + 2 < flat.size(); k += 3)
        points.emplace_back(flat[k], flat[k + 1], flat[k + 2]);
    return points;
}

std::vector<double> Flat(const std::vector<Point3D>& points) {
    std::vector<double> flat;
    flat.reserve(3 * points.size());
    for (const Point3D& p : points)
        flat.insert(flat.end(), {p.x, p.y, p.z});
    return flat;
}

// A colour channel in [0, 1] as a byte, rounded.
std::uint32_t Channel(float v) {
    // Anything not finite becomes 0 before the clamp, because std::clamp lets a NaN through and
    // lround of it has no defined result. 0.5 gives 127.5 and rounds to 128.
    return static_cast<std::uint32_t>(
        std::lround(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 255.0f));
}

RealMatrix ToRealMatrix(const VrxMatrix& m) {
    RealMatrix out;
    // A matrix whose value count does not match its dimensions comes out empty: 2 rows by 3
    // columns must bring exactly 6 values. The factors are widened before multiplying so that
    // large dimensions do not overflow 32 bits.
    if (m.rows <= 0 || m.columns <= 0 ||
        m.values.size() != static_cast<std::size_t>(m.rows) * static_cast<std::size_t>(m.columns))
        return out;
    out.rows = m.rows;
    out.columns = m.columns;
    out.values = m.values;
    return out;
}

VrxMatrix ToVrxMatrix(const RealMatrix& m) {
    VrxMatrix out;
    out.rows = m.rows;
    out.columns = m.columns;
    out.values = m.values;
    return out;
}

} // namespace

SurfaceSettings SettingsFromElement(const VrxSurfaceCalculation& e, const DrawnSurface& surface,
                                    bool isocontour, bool visibility) {
    SurfaceSettings s;
    // Starting from the surface's present settings keeps whatever the element does not carry, such
    // as the probe radius and the second colour.
    surface.GetSettings(s);
    if (visibility) s.visible = e.surfIsVisible;
    s.resolution = static_cast<std::int32_t>(std::min<std::uint32_t>(e.surfGridResolution, INT32_MAX));
    s.displayMode = e.surfDisplayMode;
    s.colorMapping = e.surfColorMapMode;
    if (e.surfColorMapMode == kVrxAtomPropertyColors) {
        s.propertyName = e.colorByAtomPropName;
        s.propertySource = e.colorByAtomPropSrc;
        s.spectrum = e.colorByAtomPropSpectraType;
        s.rangeLow = e.colorByAtomPropRangeLow;
        s.rangeHigh = e.colorByAtomPropRangeUp;
    }
    s.color = RGBColorRef(e.surfColor.c[0], e.surfColor.c[1], e.surfColor.c[2]);
    if (isocontour) s.contour = e.surfIsocontour;
    if (e.surfAlphaBlending >= 0) s.opacity = e.surfAlphaBlending;
    if (e.surfSpecular >= 0) s.specular = e.surfSpecular;
    return s;
}

void FillSurfaceSettings(const SurfaceSettings& s, bool propertyKept, VrxSurfaceCalculation& e) {
    e.surfIsVisible = s.visible;
    e.surfGridResolution = static_cast<std::uint32_t>(std::max(s.resolution, 0));
    e.surfDisplayMode = s.displayMode;
    // Bits above the low 24 are replaced by a full alpha: 0x00123456 becomes 0xFF123456.
    e.surfColor = VrxColor::FromValue((s.color & 0xFFFFFFu) | 0xFF000000u);
    e.surfIsocontour = s.contour;
    e.surfColorMapMode = s.colorMapping;
    // In another colouring mode the element's five property fields stay as they were, which for a
    // new element means their defaults.
    if (s.colorMapping == kVrxAtomPropertyColors) {
        e.colorByAtomPropName = propertyKept ? s.propertyName : std::string();
        e.colorByAtomPropSrc = propertyKept ? s.propertySource : std::string();
        e.colorByAtomPropSpectraType = s.spectrum;
        e.colorByAtomPropRangeLow = s.rangeLow;
        e.colorByAtomPropRangeUp = s.rangeHigh;
    }
    e.surfAlphaBlending = s.opacity;
    e.surfSpecular = s.specular;
}

bool LoadSurfaceMesh(const VrxSurfaceData& e, SurfaceMesh& mesh) {
    // Nine numbers make 3 vertices, so indices 0 to 2 pass. The whole list is checked before the
    // mesh is filled, including indices that the cut to whole triangles would drop below.
    const std::size_t count = e.surfDatVertexList.size() / 3;
    for (std::uint32_t index : e.surfDatTriangleList)
        if (index >= count) {
            mesh.Clear();
            return false;
        }
    mesh.vertices = Points(e.surfDatVertexList);
    mesh.normals = Points(e.surfDatNormalList);
    mesh.normalsOmitted = mesh.normals.empty();
    mesh.indices.assign(e.surfDatTriangleList.begin(), e.surfDatTriangleList.end());
    mesh.indices.resize(mesh.indices.size() / 3 * 3);
    mesh.triangleCount = static_cast<std::int32_t>(std::min<std::size_t>(mesh.indices.size() / 3, INT32_MAX));
    mesh.vertexColors.clear();
    mesh.vertexColors.reserve(e.surfDatVertexColorList.size());
    // Red lies in the lowest byte and alpha in the highest: 0xFF0000FF unpacks to opaque red.
    // MakeSurfaceDataElement packs in the same order, so both must change together.
    for (std::uint32_t v : e.surfDatVertexColorList)
        mesh.vertexColors.push_back(ColorRGBAf{(v & 0xFF) / 255.0f, ((v >> 8) & 0xFF) / 255.0f,
                                               ((v >> 16) & 0xFF) / 255.0f, ((v >> 24) & 0xFF) / 255.0f});
    // Only the colours are loaded here; whether the mesh uses them is left to the caller, as
    // VisitMolecularSurface does by setting vertexColorsInUse.
    mesh.vertexColorsStale = mesh.vertexColors.empty();
    mesh.values = e.surfDatVertexPropertyList;
    mesh.excludedVertices.clear();
    mesh.excludedVertices.insert(e.surfDatVertexExclusionList.begin(), e.surfDatVertexExclusionList.end());
    return true;
}

std::unique_ptr<VrxSurfaceData> MakeSurfaceDataElement(const SurfaceMesh& mesh, std::uint32_t id) {
    auto e = std::make_unique<VrxSurfaceData>(id);
    e->surfDatVertexList = Flat(mesh.vertices);
    e->surfDatNormalList = Flat(mesh.normals);
    if (!mesh.indices.empty()) {
        e->surfDatTriangleList.assign(mesh.indices.begin(), mesh.indices.end());
    } else {
        // Without indices, every three vertices in turn are a triangle; the list is cut to a
        // multiple of three, so 7 vertices get 0 to 5.
        e->surfDatTriangleList.resize(mesh.vertices.size() / 3 * 3);
        for (std::size_t k = 0; k < e->surfDatTriangleList.size(); ++k)
            e->surfDatTriangleList[k] = static_cast<std::uint32_t>(k);
    }
    // Colours the mesh holds but does not use are left out, so loading the element again marks its
    // colours stale.
    if (mesh.vertexColorsInUse && !mesh.vertexColors.empty())
        for (const ColorRGBAf& c : mesh.vertexColors)
            e->surfDatVertexColorList.push_back(Channel(c.r) | (Channel(c.g) << 8) | (Channel(c.b) << 16) |
                                                (Channel(c.a) << 24));
    e->surfDatVertexPropertyList = mesh.values;
    e->surfDatVertexExclusionList.assign(mesh.excludedVertices.begin(), mesh.excludedVertices.end());
    return e;
}

bool LoadGridData(const VrxSurfaceCalculation& e, SurfaceGridValues& grid) {
    const VrxGridData* data = e.GetGridData();
    // The result tells more than success: the converter also uses it to decide whether the
    // element's contour value applies. On false, the grid is untouched.
    if (!data) return false;
    const std::uint32_t dims[3] = {data->gridDatXDim, data->gridDatYDim, data->gridDatZDim};
    for (int k = 0; k < 3; ++k)
        grid.points[k] = static_cast<std::int32_t>(std::min<std::uint32_t>(dims[k], INT32_MAX));
    grid.extent = Point3D(data->gridDatXSize, data->gridDatYSize, data->gridDatZSize);
    grid.origin = data->gridDatOrigin;
    grid.values = data->gridDatData;
    return true;
}

std::unique_ptr<VrxGridData> MakeGridDataElement(const SurfaceGridValues& grid, std::uint32_t id) {
    auto e = std::make_unique<VrxGridData>(id);
    e->gridDatXDim = static_cast<std::uint32_t>(grid.points[0]);
    e->gridDatYDim = static_cast<std::uint32_t>(grid.points[1]);
    e->gridDatZDim = static_cast<std::uint32_t>(grid.points[2]);
    e->gridDatXSize = grid.extent.x;
    e->gridDatYSize = grid.extent.y;
    e->gridDatZSize = grid.extent.z;
    e->gridDatOrigin = grid.origin;
    e->gridDatData = grid.values;
    return e;
}

void LoadWaveFunction(const VrxWaveFunction& e, WaveFunction& w) {
    w.isSemiEmpirical = e.wfIsSemiEmpirical;
    w.isOpenShell = e.wfIsOpenShell;
    auto count = [](std::uint32_t v) {
        return static_cast<std::int32_t>(std::min<std::uint32_t>(v, INT32_MAX));
    };
    w.numOrbitals = count(e.wfNumOrbitals);
    w.numElectrons = count(e.wfNumElectrons);
    w.numAlphaElectrons = count(e.wfNumAlphaElectrons);
    // The element has no beta count, so it is what alpha leaves of the total: 9 electrons with 5
    // alpha give 4. An alpha count above the total gives 0.
    w.numBetaElectrons = std::max(w.numElectrons - w.numAlphaElectrons, 0);
    w.SetOccupations(e.wfAlphaOccupation, e.wfBetaOccupation);
    w.alphaEigenvectors = ToRealMatrix(e.wfAlphaEigenvectors);
    w.betaEigenvectors = ToRealMatrix(e.wfBetaEigenvectors);
    w.SetEigenvalues(e.wfAlphaEigenvalues, e.wfBetaEigenvalues);
    w.SetZetaExponents(e.wfPrincipleZetaExponents);
    w.densityMatrix = ToRealMatrix(e.wfDensityMatrix);
    w.spinDensityMatrix = ToRealMatrix(e.wfSpinDensityMatrix);
    w.overlapMatrix = ToRealMatrix(e.wfOverlapMatrix);
    w.homoIndex = e.wfHOMOIndex;
    w.lumoIndex = e.wfLUMOIndex;
}

void FillWaveFunctionElement(const WaveFunction& w, VrxWaveFunction& e) {
    e.wfIsSemiEmpirical = w.isSemiEmpirical;
    e.wfIsOpenShell = w.isOpenShell;
    e.wfNumOrbitals = static_cast<std::uint32_t>(std::max(w.numOrbitals, 0));
    e.wfNumElectrons = static_cast<std::uint32_t>(std::max(w.numElectrons, 0));
    e.wfNumAlphaElectrons = static_cast<std::uint32_t>(std::max(w.numAlphaElectrons, 0));
    w.GetOccupations(e.wfAlphaOccupation, e.wfBetaOccupation);
    // Must follow GetOccupations, which is handed both lists; a beta list of zeros holds no
    // electrons and is left out.
    if (std::none_of(e.wfBetaOccupation.begin(), e.wfBetaOccupation.end(), [](double v) { return v > 0; }))
        e.wfBetaOccupation.clear();
    e.wfAlphaEigenvectors = ToVrxMatrix(w.alphaEigenvectors);
    e.wfBetaEigenvectors = ToVrxMatrix(w.betaEigenvectors);
    w.GetEigenvalues(e.wfAlphaEigenvalues, e.wfBetaEigenvalues);
    if (w.betaEigenvectors.values.empty()) e.wfBetaEigenvalues.clear();
    e.wfPrincipleZetaExponents = w.GetZetaExponents();
    e.wfDensityMatrix = ToVrxMatrix(w.densityMatrix);
    e.wfSpinDensityMatrix = ToVrxMatrix(w.spinDensityMatrix);
    e.wfOverlapMatrix = ToVrxMatrix(w.overlapMatrix);
    e.wfHOMOIndex = w.homoIndex;
    e.wfLUMOIndex = w.lumoIndex;
}
