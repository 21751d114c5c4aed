// Surfaces: an orbital-like iso-surface cut from grids of n^3 points, n growing so that the points grow
// tenfold and a hundredfold, beside scikit-image's marching cubes on the same grid; and the solvent-accessible
// surface of a protein of about 5,000 atoms (rdkit-data's 6c83) at the default resolution, and of ten copies
// of it, beside freesasa's solvent-accessible areas of the same atoms.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "compat/ui/HeadlessBackend.h"
#include "model/containers/ConnectionTable.h"
#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "surfaces/ModelSurfaces.h"
#include "surfaces/SurfaceServices.h"
#include "surfaces/grid/DensityCube.h"
#include "surfaces/grid/IsoSurface.h"

using namespace bench;

namespace {

// A p-like orbital: x exp(-r), on a grid from -6 to 6.
DensityCube Orbital(int n) {
    DensityCube cube;
    const double step = 12.0 / (n - 1);
    cube.SetGeometry({-6, -6, -6}, {step * n, step * n, step * n}, n, n, n);
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const Point3D p = cube.PointAt(i, j, k);
                cube.At(i, j, k) = p.x * std::exp(-std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z));
            }
    return cube;
}

const char* kProtein = "/usr/share/RDKit/Contrib/CalcLigRMSD/data/6c83.pdb";

std::vector<Point3D> ProteinAtoms() {
    std::vector<Point3D> atoms;
    std::ifstream in(kProtein);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("ATOM", 0) == 0 && line.size() > 54)
            atoms.emplace_back(std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)), std::stod(line.substr(46, 8)));
    return atoms;
}

} // namespace

int main() {
    compat::ui::Headless().Reset();
    InstallSurfaceServices();
    std::printf("iso-surface of x exp(-r) at 0.02 (normals on) beside scikit-image marching_cubes (same grid)\n");
    for (int n : {46, 100, 215}) {
        const DensityCube cube = Orbital(n);
        std::int32_t triangles = 0;
        const double ours = BestOf(3, [&] {
            IsoSurface iso;
            iso.Extract(cube, nullptr, 0.02, true, false, triangles);
        });
        int peerTriangles = 0;
        const double peer = PeerPythonSeconds(
            "import time, numpy as np\nfrom skimage import measure\nn=" + std::to_string(n) +
                "\na=np.linspace(-6,6,n)\nz,y,x=np.meshgrid(a,a,a,indexing='ij')\nv=x*np.exp(-np.sqrt(x*x+y*y+z*z))\n"
                "best=1e9\nfor _ in range(3):\n t=time.perf_counter()\n vs,f,_,_=measure.marching_cubes(v,0.02)\n"
                " best=min(best,time.perf_counter()-t)\nprint(len(f), best)\n",
            peerTriangles);
        std::printf("  %3d^3 points: ours %.4f s (%d triangles), scikit-image %.4f s (%d triangles), ratio %.2f\n", n,
                    ours, triangles, peer, peerTriangles, peer > 0 ? ours / peer : 0.0);
    }
    const std::vector<Point3D> protein = ProteinAtoms();
    std::printf("solvent-accessible surface, resolution 30, probe 1.4, beside freesasa (Lee-Richards) on the atoms\n");
    for (int copies : {1, 10}) {
        ViewableModel model;
        for (int c = 0; c < copies; ++c)
            for (const Point3D& p : protein) {
                Atom* atom = model.CreateAtom();
                atom->SetSymbol("C");
                atom->SetXYZ(Point3D(p.x + 80.0 * c, p.y, p.z));
                SetCachedAtomRadius(*atom, atom->GetTypeRadius());
            }
        SolventAccessSurface& s = GetModelSurfaces(model)->GetSolventSurface();
        std::size_t vertices = 0;
        const double ours = BestOf(3, [&] { s.InvalidateGeometry(false); }, [&] {
            s.SetVisible(true);
            vertices = s.GetMesh(0) ? s.GetMesh(0)->vertices.size() : 0;
        });
        double peer = -1;
        if (copies == 1) peer = TimeCommand(std::string("freesasa --probe-radius=1.4 ") + kProtein + " > /dev/null");
        std::printf("  %zu atoms: ours %.4f s (%zu vertices)", model.GetAtoms().size(), ours, vertices);
        if (peer > 0) std::printf(", freesasa %.4f s (with its start-up), ratio %.2f", peer, ours / peer);
        std::printf("\n");
    }
    return 0;
}
