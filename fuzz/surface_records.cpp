// The stored surfaces of a model file: a stored mesh, the four surface chunks of a compound read into a
// model's solvent-accessible and Connolly surfaces, and the eight chunks of a calculation result's grid
// surfaces. The outside surface program never runs while reading.
#include <cstdint>
#include <string>
#include <string_view>

#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "model/records/Compound.h"
#include "model/records/ESCalcResults.h"
#include "platform/FileIO.h"
#include "platform/FourCC.h"
#include "surfaces/ModelSurfaces.h"
#include "surfaces/SurfaceServices.h"

// The first byte chooses the chunk that the rest is; the rest is also read as a stored mesh.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (size < 1) return 0;
    {
        HVWMemIO io;
        io.BeginRead(bytes.substr(1));
        SurfaceMesh mesh;
        if (mesh.Read(*io.GetStorage()) == 0)
            for (std::int32_t i : mesh.indices)
                if (i < 0 || i >= mesh.GetVertexCount()) __builtin_trap();
    }
    const std::uint32_t tags[] = {SolventParameterTag(), ConnollyParameterTag(), SolventGeometryTag(),
                                  ConnollyGeometryTag()};
    InstallSurfaceServices();
    ConnollySurface::SetRunner([](const ConnollyProgramRun&, const std::function<bool()>&,
                                  std::string&) -> int { __builtin_trap(); });
    ViewableModel model;
    Atom* atom = model.CreateAtom();
    atom->SetSymbol("O");
    Compound compound;
    compound.SetChunkData(tags[data[0] % 4], std::string(bytes.substr(1)));
    ModelSurfaces* surfaces = GetModelSurfaces(model);
    surfaces->GetSolventSurface().SetResolution(10);
    surfaces->LoadParameters(compound);
    surfaces->LoadGeometry(compound);

    // A result of two orbitals reads the chunk as one of its surfaces' chunks.
    static constexpr char calcTags[][5] = {"PMOd", "pMOs", "P+-d", "p+-s", "PMPd", "pMPs", "PSpd", "pSps"};
    ESCalcResults result(&model);
    ESCalcSurfaces& set = result.GetSurfaces();
    set.ResetOrbitals(2);
    Compound calc;
    calc.SetChunkData(MakeFourCC(calcTags[data[0] % 8]), std::string(bytes.substr(1)));
    set.ReadChunks(calc);
    SurfaceGridValues grid;
    for (std::int32_t kind = 0; kind < 4; ++kind)
        if (set.GetGrid(kind, kind == ESCalcResults::kOrbital ? 0 : -1, grid) &&
            grid.values.size() !=
                static_cast<std::size_t>(std::int64_t(grid.points[0]) * grid.points[1] * grid.points[2]))
            __builtin_trap();
    return 0;
}
