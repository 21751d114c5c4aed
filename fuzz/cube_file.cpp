// Gaussian cube files: into one and into two cubes. A read that succeeds fills every point of every cube; a
// failed one leaves them empty.
#include <cstdint>
#include <string_view>

#include "grids/CubeFileReader.h"
#include "grids/DensityCube.h"
#include "grids/IsoSurface.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::int32_t count : {1, 2}) {
        DensityCube cubes[2];
        if (!ReadGaussianCubeText(text, cubes, count)) {
            for (const DensityCube& c : cubes)
                if (c.HasValues()) __builtin_trap();
            continue;
        }
        for (std::int32_t c = 0; c < count; ++c)
            if (std::int64_t(cubes[c].values.size()) !=
                std::int64_t(cubes[c].countX) * cubes[c].countY * cubes[c].countZ)
                __builtin_trap();
        // The extraction walks what was read.
        if (cubes[0].values.size() <= 4096 && !cubes[0].values.empty()) {
            IsoSurface iso;
            std::int32_t triangles = 0;
            iso.Extract(cubes[0], count == 2 ? &cubes[1] : nullptr, cubes[0].values[0], true, true,
                        triangles);
        }
    }
    return 0;
}
